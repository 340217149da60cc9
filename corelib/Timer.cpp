/*
 * Turns the monotonic clock into process-relative timestamps, which the interval methods subtract.
 */
#include "corelib/Timer.h"

#include <cerrno>
#include <sched.h>
#include <time.h>

namespace {

long long readClock() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

} // namespace

Timer::Timer() : start(0) {}

long long Timer::getTime() {
    // Initialised once even if threads race here, so all share one origin.
    static const long long origin = readClock();
    return readClock() - origin;
}

double Timer::getSeconds() {
    return getTime() * 1e-6;
}

void Timer::usleep(int usec) {
    int msec = usec / 1000;
    if (msec <= 0) {
        sched_yield();
        return;
    }
    // 1500999 usec gives msec 1500: 1 s plus 500000000 ns.
    timespec rest = {msec / 1000, (msec % 1000) * 1000000L};
    // An interrupting signal leaves the unslept time in rest, so the retry sleeps only that.
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

void Timer::begin() {
    start = getTime();
}

long long Timer::end() const {
    return getTime() - start;
}
