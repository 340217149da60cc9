/* Thread: an operating-system thread with one body and one wake-up event.
 *
 * A derived class implements process(), the body. Every body loops while isRunning() and calls
 * wait() when it has nothing to do; the owner publishes new work under its own spin lock and
 * then calls signal(). The running and waiting flags are read without locks, which works
 * because each thread has exactly one waiter, the thread itself:
 * - wait() announces the wait in the waiting flag and then blocks on the event;
 * - signal() wakes only a thread that announced a wait (and clears the flag), so a signal given
 *   while the thread works is dropped: the body must look for work again before it waits.
 *
 * The event is auto-reset: one signal releases one wait, and a signal that arrives between the
 * announcement and the block is kept for that wait, so no wake-up is lost. A class that queues
 * work itself and cannot tell whether the thread is about to wait uses signalEvent(), which
 * leaves the event set for the next wait, and blocks its body with waitEvent().
 *
 * stop() clears both flags, wakes the thread and waits until the body returns, so the thread
 * always ends between two steps and never leaves a spin lock held. A derived class stops its
 * thread in its own destructor: once ~Thread runs, the body's object is already gone.
 * The engine starts its threads with 1 MB stacks (0x100000).
 */

#pragma once

#include <atomic>
#include <pthread.h>

class Thread {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    int start(int stack_size);
    void stop();

    void wait();
    void signal();

    int isRunning() const { return running.load(); }
    int isWaiting() const { return waiting.load(); }

    static void usleep(int usec);

protected:
    virtual void process() = 0;

    void signalEvent();
    void waitEvent();

    std::atomic<int> running;
    std::atomic<int> waiting;

private:
    static void *run(void *data);
    void join();

    pthread_t thread;
    int joinable;
    int event;
};
