/* FramePause: pauses the application's frame timer for a scope.
 *
 * Console commands that may take long (file listings, reloads, the analyzer's report) run
 * inside a FramePause so that their time does not count as one long frame. The core library
 * has no frame timer of its own: the application's window registers itself as the FrameTimer
 * while it exists, and without one a pause does nothing.
 *
 * Rules of use:
 * - Main thread only, like the frame timer itself. Pauses nest.
 * - The registered timer must outlive every pause taken while it was registered.
 */

#pragma once

class FrameTimer {
public:
    virtual ~FrameTimer() = default;
    virtual void stopFps() = 0;
    virtual void startFps() = 0;
};

class FramePause {
public:
    FramePause();
    ~FramePause();
    FramePause(const FramePause &) = delete;
    FramePause &operator=(const FramePause &) = delete;

    // Null detaches the timer.
    static void setTimer(FrameTimer *timer);

private:
    FrameTimer *timer;
};
