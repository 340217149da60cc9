// The flag behind Ctrl+C and SIGTERM, and the handlers that raise it.

#include "corelib/Interrupt.h"

#include <csignal>

namespace {

constexpr int SIGNALS[] = {SIGINT, SIGTERM};
constexpr int NUM_SIGNALS = sizeof(SIGNALS) / sizeof(SIGNALS[0]);

volatile sig_atomic_t requested = 0;
struct sigaction interrupt_previous_actions[NUM_SIGNALS];

// A handler may only set the flag, or give the signal back to the system.
void onSignal(int number) {
    if (!requested) {
        requested = 1;
        return;
    }
    signal(number, SIG_DFL);
    raise(number);
}

} // namespace

void Interrupt::catchSignals() {
    requested = 0;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : SIGNALS)
        sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < NUM_SIGNALS; i++) {
        sigaction(SIGNALS[i], nullptr, &interrupt_previous_actions[i]);
        if (interrupt_previous_actions[i].sa_handler != SIG_IGN)
            sigaction(SIGNALS[i], &action, nullptr);
    }
}

void Interrupt::releaseSignals() {
    for (int i = 0; i < NUM_SIGNALS; i++)
        sigaction(SIGNALS[i], &interrupt_previous_actions[i], nullptr);
}

int Interrupt::isRequested() {
    return requested;
}
