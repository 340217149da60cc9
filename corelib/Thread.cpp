#include "corelib/Thread.h"

#include "corelib/Timer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

// The event is an eventfd: a write adds to its counter and a read blocks until the counter is
// non-zero and then empties it, which is exactly an auto-reset event.
Thread::Thread() : running(0), waiting(0), thread(), joinable(0), event(eventfd(0, EFD_CLOEXEC)) {}

Thread::~Thread() {
    signal();
    stop();
    if (event >= 0)
        close(event);
}

int Thread::start(int stack_size) {
    if (running.load() || event < 0)
        return 0;
    join();
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return 0;
    if (stack_size > 0) {
        size_t size = std::max<size_t>(stack_size, PTHREAD_STACK_MIN);
        pthread_attr_setstacksize(&attr, size);
    }
    running.store(1);
    joinable = pthread_create(&thread, &attr, run, this) == 0;
    pthread_attr_destroy(&attr);
    if (!joinable)
        running.store(0);
    return joinable;
}

void *Thread::run(void *data) {
    Thread *self = static_cast<Thread *>(data);
    if (self->running.load())
        self->process();
    self->running.store(0);
    return nullptr;
}

void Thread::stop() {
    if (running.load()) {
        running.store(0);
        waiting.store(0);
        signalEvent();
    }
    join();
}

// Also reaps a body that returned by itself, whose thread would otherwise keep its stack.
void Thread::join() {
    if (joinable)
        pthread_join(thread, nullptr);
    joinable = 0;
}

void Thread::wait() {
    if (!running.load() || waiting.exchange(1))
        return;
    waitEvent();
}

// Exchanging the flag lets only one of several signallers set the event, so it is not left set
// for a later wait.
void Thread::signal() {
    if (waiting.exchange(0))
        signalEvent();
}

void Thread::signalEvent() {
    uint64_t one = 1;
    while (write(event, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

void Thread::waitEvent() {
    uint64_t count;
    while (read(event, &count, sizeof(count)) < 0 && errno == EINTR) {
    }
}

void Thread::usleep(int usec) {
    Timer::usleep(usec);
}
