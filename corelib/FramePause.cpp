/*
 * Keeps the timer found at construction, so stop and start reach the same one even if setTimer()
 * intervenes.
 */
#include "corelib/FramePause.h"

namespace {

FrameTimer *current_timer = nullptr;

} // namespace

void FramePause::setTimer(FrameTimer *timer) {
    current_timer = timer;
}

FramePause::FramePause() : timer(current_timer) {
    if (timer)
        timer->stopFps();
}

FramePause::~FramePause() {
    if (timer)
        timer->startFps();
}
