/* The stop signals as a user's shell hands them to a program it starts in the foreground: SIGINT,
 * SIGTERM and SIGQUIT with their default action and not blocked. A test runner started in the
 * background of a script inherits SIGINT and SIGQUIT ignored, and a program that was started
 * ignoring a signal rightly goes on ignoring it; tests of what a signal does must not depend on
 * how their runner was started.
 *
 * Rules of use:
 * - DefaultSignals gives the calling process those dispositions, and the calling thread an
 *   unblocked mask for them, until it is destroyed, which puts back what was there before.
 *   Children forked or started meanwhile inherit the defaults.
 * - ChildProcess starts every program with the defaults and an empty mask by itself, through
 *   setDefaultsFor.
 */

#pragma once

#include <signal.h>
#include <spawn.h>

class DefaultSignals {
public:
    static constexpr int NUMBERS[] = {SIGINT, SIGTERM, SIGQUIT};
    static constexpr int COUNT = sizeof(NUMBERS) / sizeof(NUMBERS[0]);

    DefaultSignals() {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < COUNT; i++)
            sigaction(NUMBERS[i], &action, &saved_actions[i]);
        sigset_t stops = set();
        pthread_sigmask(SIG_UNBLOCK, &stops, &saved_mask);
    }
    ~DefaultSignals() {
        pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
        for (int i = 0; i < COUNT; i++)
            sigaction(NUMBERS[i], &saved_actions[i], nullptr);
    }
    DefaultSignals(const DefaultSignals &) = delete;
    DefaultSignals &operator=(const DefaultSignals &) = delete;

    // A program spawned with these attributes starts as DefaultSignals would leave it, and with
    // no signal blocked at all, whatever the spawning thread had blocked.
    static void setDefaultsFor(posix_spawnattr_t &attributes) {
        sigset_t stops = set();
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &stops);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }

private:
    static sigset_t set() {
        sigset_t stops;
        sigemptyset(&stops);
        for (int number : NUMBERS)
            sigaddset(&stops, number);
        return stops;
    }

    struct sigaction saved_actions[COUNT];
    sigset_t saved_mask;
};
