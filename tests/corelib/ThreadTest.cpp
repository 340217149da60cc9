// Start, stop and wake-up of Thread, and mutual exclusion of SpinLock.

#include "corelib/Thread.h"
#include "corelib/SpinLock.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Gives a faulty thread the time to run ahead, so that the checks after it can catch it.
void letOthersRun() {
    Thread::usleep(10000);
}

constexpr int STACK_SIZE = 0x100000;

// The usual engine body: wait for work, then note which step of the test released the wait.
class Sleeper : public Thread {
public:
    // Stops the body here, while the members it uses still exist; a base class destructor would
    // run only after they are gone.
    ~Sleeper() override { stop(); }

    std::atomic<int> stage{0};
    std::atomic<int> seen{-1};
    std::atomic<int> wakes{0};
    std::atomic<int> runs{0};
    std::atomic<int> finished{0};
    std::atomic<size_t> stack_size{0};

protected:
    void process() override {
        runs++;
        stack_size = currentStackSize();
        // A stop has to release the wait as well, because the body looks at isRunning only between
        // waits. That release also counts as a wake.
        while (isRunning()) {
            wait();
            // Stored before wakes is raised: the tests wait for wakes and then read seen, which
            // with the opposite order could still be the old value.
            seen = stage.load();
            wakes++;
        }
        finished = 1;
    }

private:
    static size_t currentStackSize() {
        pthread_attr_t attr;
        size_t size = 0;
        // Asks the running thread itself, so the test sees the size really in effect; 0 stands for
        // a failed query.
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &size);
            pthread_attr_destroy(&attr);
        }
        return size;
    }
};

TEST(Thread, StartsOnceAndStopJoinsAWaitingBody) {
    Sleeper thread;
    EXPECT_EQ(thread.isRunning(), 0);
    EXPECT_EQ(thread.isWaiting(), 0);
    ASSERT_EQ(thread.start(STACK_SIZE), 1);
    EXPECT_EQ(thread.isRunning(), 1);
    EXPECT_EQ(thread.start(STACK_SIZE), 0);
    waitUntil([&] { return thread.isWaiting(); });
    finishes([&] { thread.stop(); });
    EXPECT_EQ(thread.finished.load(), 1);
    EXPECT_EQ(thread.runs.load(), 1);
    EXPECT_EQ(thread.isRunning(), 0);
    EXPECT_EQ(thread.isWaiting(), 0);
    EXPECT_EQ(thread.stack_size.load(), size_t(STACK_SIZE));
}

TEST(Thread, SignalReleasesOneWaitAndClearsWaiting) {
    Sleeper thread;
    ASSERT_EQ(thread.start(STACK_SIZE), 1);
    waitUntil([&] { return thread.isWaiting(); });
    // Set before the signal, so seen becomes 1 only if the wait ended after this point; an earlier
    // release would have stored 0.
    thread.stage = 1;
    thread.signal();
    waitUntil([&] { return thread.wakes.load() >= 1; });
    EXPECT_EQ(thread.seen.load(), 1);
    waitUntil([&] { return thread.isWaiting(); });
    letOthersRun();
    EXPECT_EQ(thread.wakes.load(), 1);
}

// The signal comes before the start and must leave nothing behind: the first wait still blocks,
// and only the later signal, sent at stage 1, ends it. signalEvent behaves differently, as the
// ThreadEvent test below shows.
TEST(Thread, SignalToAThreadThatIsNotWaitingIsDropped) {
    Sleeper thread;
    thread.signal();
    ASSERT_EQ(thread.start(STACK_SIZE), 1);
    waitUntil([&] { return thread.isWaiting(); });
    letOthersRun();
    EXPECT_EQ(thread.wakes.load(), 0);
    thread.stage = 1;
    thread.signal();
    waitUntil([&] { return thread.wakes.load() >= 1; });
    EXPECT_EQ(thread.seen.load(), 1);
}

TEST(Thread, DestructorStopsAThreadThatWaits) {
    finishes([] {
        Sleeper thread;
        thread.start(STACK_SIZE);
        waitUntil([&] { return thread.isWaiting(); });
    });
}

class OneStep : public Thread {
public:
    ~OneStep() override { stop(); }

    std::atomic<int> steps{0};

protected:
    void process() override { steps++; }
};

TEST(Thread, BodyThatReturnsClearsRunning) {
    // The body returns by itself, without a stop, and a stack size of 0 must be accepted as well.
    for (int stack_size : {STACK_SIZE, 0}) {
        OneStep thread;
        ASSERT_EQ(thread.start(stack_size), 1);
        waitUntil([&] { return !thread.isRunning(); });
        EXPECT_EQ(thread.steps.load(), 1);
    }
}

// Waits on the event directly, as a class that queues its own work does.
class EventWaiter : public Thread {
public:
    ~EventWaiter() override { stop(); }

    using Thread::signalEvent;

    std::atomic<int> stage{0};
    std::atomic<int> second_seen{-1};
    std::atomic<int> wakes{0};

protected:
    void process() override {
        waitEvent();
        wakes++;
        waitEvent();
        // As in Sleeper, the value is stored before the count that the test waits for.
        second_seen = stage.load();
        wakes++;
    }
};

// Two signals before the start release one wait only, so the event is a flag and not a counter:
// wakes stays at 1 until the third signal. second_seen is 1 only if that third signal, sent after
// the stage changed, released the second wait.
TEST(ThreadEvent, SignalBeforeTheWaitIsKeptAndReleasesOneWait) {
    EventWaiter thread;
    thread.signalEvent();
    thread.signalEvent();
    ASSERT_EQ(thread.start(STACK_SIZE), 1);
    waitUntil([&] { return thread.wakes.load() >= 1; });
    letOthersRun();
    EXPECT_EQ(thread.wakes.load(), 1);
    thread.stage = 1;
    thread.signalEvent();
    waitUntil([&] { return thread.wakes.load() >= 2; });
    EXPECT_EQ(thread.second_seen.load(), 1);
}

// Constant initialisation is what lets the allocator and the log lock before main.
constinit SpinLock global_lock;

TEST(SpinLock, ExcludesEveryOtherHolder) {
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 20000;
    int counter = 0;
    std::atomic<int> holders{0};
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; i++) {
        threads.emplace_back([&] {
            for (int round = 0; round < ROUNDS; round++) {
                SpinLockGuard guard(global_lock);
                // fetch_add returns the previous value, so anything but 0 means that another
                // thread is inside the guarded section at the same time.
                if (holders.fetch_add(1) != 0)
                    overlaps++;
                // A plain int on purpose: without exclusion, increments could get lost and the
                // total would miss 4 * 20000 = 80000.
                counter++;
                holders.fetch_sub(1);
            }
        });
    }
    finishes([&] {
        for (std::thread &thread : threads)
            thread.join();
    });
    EXPECT_EQ(counter, THREADS * ROUNDS);
    EXPECT_EQ(overlaps.load(), 0);
}

TEST(SpinLock, GuardReleasesAtScopeEndAndOnUnwinding) {
    SpinLock lock;
    finishes([&] {
        { SpinLockGuard guard(lock); }
        try {
            SpinLockGuard guard(lock);
            throw 1;
        } catch (int) {
        }
    });
    // Taking the lock once more shows that the unwinding released it; a lock still held would make
    // this guard spin for ever.
    finishes([&] { SpinLockGuard guard(lock); });
}

TEST(SpinLock, HeldLockKeepsOtherThreadsOut) {
    SpinLock lock;
    std::atomic<int> entered{0};
    // Declared outside the block because the join must follow the guard's end: joining while the
    // lock is held would wait for a thread that waits for the lock.
    std::thread other;
    {
        SpinLockGuard guard(lock);
        other = std::thread([&] {
            SpinLockGuard inner(lock);
            entered = 1;
        });
        letOthersRun();
        EXPECT_EQ(entered.load(), 0);
    }
    finishes([&] { other.join(); });
    EXPECT_EQ(entered.load(), 1);
}

} // namespace
