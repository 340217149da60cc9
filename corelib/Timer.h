/* Timer: the engine clock in microseconds.
 *
 * Timer::getTime counts microseconds from its own first call in the process, on a monotonic
 * clock, so it starts near 0 and never decreases; every frame time, profiler sample and timing
 * log is taken from it. A Timer object measures one interval: begin() notes the time, end()
 * returns the microseconds since then (since 0 when begin() was never called).
 *
 * Timer::usleep sleeps whole milliseconds: usec / 1000, rounded down, so a request below 1000
 * only gives up the rest of the time slice. Negative requests do not sleep either.
 * getTime may be called from any thread; a Timer object belongs to one.
 */

#pragma once

class Timer {
public:
    Timer();

    static long long getTime();
    static double getSeconds();
    static void usleep(int usec);

    void begin();
    long long end() const;

private:
    long long start;
};
