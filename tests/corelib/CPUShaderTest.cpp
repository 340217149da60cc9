// How the CPU workers share out the parts of a job, when a run is complete, how a full queue
// holds its producers back, and how jobs keep their arguments.

#include "corelib/CPUShader.h"
#include "corelib/CPUExt.h"
#include "corelib/Thread.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <sched.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Notes, for every part, the thread that ran it, how often, with which num and in which order
// among all parts. Parts listed as held wait until release() is called.
class Recorder {
public:
    explicit Recorder(int num, std::set<int> held = {})
        : threads(num), runs(num), nums(num), order(num), held(std::move(held)) {}

    // Called at the same time from several threads. It needs no lock because each part writes its
    // own elements, and the vectors keep the size they got in the constructor.
    void run(int part, int num) {
        threads[part] = std::this_thread::get_id();
        nums[part] = num;
        // The shared counter hands out tickets: the first part to start gets 0, the next 1,
        // whichever threads they run on.
        order[part] = started.fetch_add(1);
        runs[part].fetch_add(1);
        if (held.count(part)) {
            // Tells the test that this worker is now stuck here, after the part's notes are
            // written. A held part therefore already counts in runs and started.
            entered.fetch_add(1);
            while (!released.load())
                sched_yield();
        }
    }

    void release() { released.store(1); }

    // Plain elements, so a test reads them once the run is over and no worker can still be
    // writing.
    std::vector<std::thread::id> threads;
    std::vector<std::atomic<int>> runs;
    std::vector<int> nums;
    std::vector<int> order;
    std::atomic<int> started{0};
    std::atomic<int> entered{0};

private:
    std::set<int> held;
    std::atomic<int> released{0};
};

using RecordJob = CPUShaderObject0<Recorder, void (Recorder::*)(int, int)>;

// The job is built with the address of the recorder beside it, so a Recording has to stay alive
// and in place until its run has ended.
struct Recording {
    explicit Recording(int num, std::set<int> held = {})
        : recorder(num, std::move(held)), job(&recorder, &Recorder::run) {}
    Recorder recorder;
    RecordJob job;
};

// A layout names, part by part, who ran it: 'C' the calling thread, any other letter one
// worker, a different letter a different worker.
void expectLayout(const Recorder &recorder, const std::string &layout, std::thread::id caller) {
    // Stops here on a mismatch, since the loop indexes the recorder's vectors by the length of the
    // layout.
    ASSERT_EQ(recorder.threads.size(), layout.size());
    std::map<char, std::thread::id> workers;
    std::set<std::thread::id> distinct;
    int num = int(layout.size());
    for (int part = 0; part < num; part++) {
        SCOPED_TRACE("part " + std::to_string(part));
        EXPECT_EQ(recorder.runs[part].load(), 1);
        EXPECT_EQ(recorder.nums[part], num);
        std::thread::id thread = recorder.threads[part];
        if (layout[part] == 'C') {
            EXPECT_EQ(thread, caller);
            continue;
        }
        EXPECT_NE(thread, caller);
        // The first part with a given letter decides which thread the letter stands for. Later
        // parts with that letter are compared with it.
        if (workers.emplace(layout[part], thread).second)
            distinct.insert(thread);
        EXPECT_EQ(thread, workers[layout[part]]);
    }
    // Catches two letters that share a thread: if one worker ran all of "aabb", the map would hold
    // two letters but the set one thread.
    EXPECT_EQ(distinct.size(), workers.size());
}

// The calling thread works through its share in increasing order.
void expectCallerInOrder(const Recorder &recorder, std::thread::id caller) {
    // Tickets need not be consecutive, because workers draw from the same counter. A caller with
    // tickets 3, 7 and 9 passes, one with 7 and then 3 fails.
    int last = -1;
    for (size_t part = 0; part < recorder.threads.size(); part++) {
        if (recorder.threads[part] != caller)
            continue;
        EXPECT_GT(recorder.order[part], last);
        last = recorder.order[part];
    }
}

// The workers are shared static state, so they are shut down after each test, even one that an
// ASSERT ended early. Tests that call no init rely on this to start without workers.
class CPUExtTest : public ::testing::Test {
protected:
    void TearDown() override { CPUExt::shutdown(); }
};

struct ThreadCounts {
    int cores;
    int sync;
    int async;
};

TEST_F(CPUExtTest, StartsAndEndsItsWorkersTwice) {
    // The expected sync count leaves one core for the calling thread, as in 4 cores and 3 workers,
    // while the async count equals the cores. With 64 cores both stop at 32, and 0 cores give no
    // workers.
    const ThreadCounts cases[] = {{4, 3, 4}, {1, 0, 1}, {64, 32, 32}, {2, 1, 2}, {0, 0, 0}};
    for (const ThreadCounts &counts : cases) {
        SCOPED_TRACE("cores " + std::to_string(counts.cores));
        // The second round shows that init works again after a shutdown.
        for (int round = 0; round < 2; round++) {
            ASSERT_EQ(CPUExt::init(counts.cores), 1);
            EXPECT_EQ(CPUExt::isInitialized(), 1);
            EXPECT_EQ(CPUExt::getNumSyncThreads(), counts.sync);
            EXPECT_EQ(CPUExt::getNumAsyncThreads(), counts.async);
            waitUntil([] { return !CPUExt::isBusy(); });

            Recording recording(40);
            finishes([&] { recording.job.runSync(40, 0); });
            for (auto &runs : recording.recorder.runs)
                EXPECT_EQ(runs.load(), 1);

            EXPECT_EQ(CPUExt::shutdown(), 1);
            EXPECT_EQ(CPUExt::isInitialized(), 0);
            EXPECT_EQ(CPUExt::getNumSyncThreads(), 0);
            EXPECT_EQ(CPUExt::getNumAsyncThreads(), 0);
            // A second shutdown finds nothing to stop and reports 0.
            EXPECT_EQ(CPUExt::shutdown(), 0);
        }
    }
}

TEST_F(CPUExtTest, SecondInitReplacesTheWorkers) {
    ASSERT_EQ(CPUExt::init(4), 1);
    ASSERT_EQ(CPUExt::init(2), 1);
    // The counts are those of 2 cores alone, so the workers of the first init are not added to the
    // new ones.
    EXPECT_EQ(CPUExt::getNumSyncThreads(), 1);
    EXPECT_EQ(CPUExt::getNumAsyncThreads(), 2);
    waitUntil([] { return !CPUExt::isBusy(); });
}

// Reserved sync workers take no part in the run. With 4 cores and 1 reserved, 2 of the 3 sync
// workers remain.
struct SyncCase {
    int cores;
    int reserved;
    std::string layout;
};

TEST_F(CPUExtTest, SyncRunGivesEachWorkerARoundedUpShareAndTheCallerTheRest) {
    // A share is the number of parts divided by the workers plus the caller, rounded up. Ten parts
    // among 3 workers and the caller give 10 / 4, so 3 each and 1 for the caller. Forty parts
    // among 32 workers and the caller give shares of 2, which 20 workers use up, leaving the
    // caller none. Reserving 3 or more of 3 workers leaves everything to the caller. The last
    // layout skips the letter C among its workers, as it marks the caller.
    const SyncCase cases[] = {
        {4, 0, "aaabbbcccC"},
        {4, 0, "aabbccCC"},
        {4, 0, "abcC"},
        {4, 0, "ab"},
        {4, 0, ""},
        {4, 1, "aaaabbbbCC"},
        {4, 3, "CCCCC"},
        {4, 9, "CCCCC"},
        {1, 0, "CCCCCCC"},
        {64, 0, "aabbccddeeffgghhiijjkkllmmnnooppqqrrsstt"},
        {64, 0, std::string("abcdefghijklmnopqrstuvwxyzABDEFG") + "C"},
    };
    for (const SyncCase &test : cases) {
        SCOPED_TRACE(std::to_string(test.cores) + " cores, reserved " +
                     std::to_string(test.reserved) + ", layout " + test.layout);
        ASSERT_EQ(CPUExt::init(test.cores), 1);
        int num = int(test.layout.size());
        Recording recording(num);
        // Set inside the body, so it names the thread that calls runSync, whichever thread the
        // body runs on.
        std::thread::id caller;
        finishes([&] {
            caller = std::this_thread::get_id();
            recording.job.runSync(num, test.reserved);
            // Checked straight after the call, without polling: a sync run returns when its last
            // part is done.
            EXPECT_EQ(recording.job.isRunning(), 0);
        });
        expectLayout(recording.recorder, test.layout, caller);
        expectCallerInOrder(recording.recorder, caller);
    }
}

TEST_F(CPUExtTest, SyncRunWithoutWorkersRunsEveryPartInOrderOnTheCaller) {
    // No init comes first, so this is the case of no workers at all. With a single thread drawing
    // tickets, each ticket equals its part number.
    Recording recording(6);
    recording.job.runSync(6, 0);
    for (int part = 0; part < 6; part++) {
        EXPECT_EQ(recording.recorder.threads[part], std::this_thread::get_id());
        EXPECT_EQ(recording.recorder.order[part], part);
    }
}

struct AsyncCase {
    int cores;
    std::string layout;
};

TEST_F(CPUExtTest, AsyncRunSpreadsPartsOverIdleWorkersInConsecutiveRanges) {
    // Unlike a sync run, the caller takes no share while there are async workers. Ten parts on 4
    // workers split into 3, 3, 2 and 2, the earlier workers taking the extra ones, and 3 parts on
    // 4 workers leave one idle.
    const AsyncCase cases[] = {
        {2, "aaabb"},
        {4, "aaabbbccdd"},
        {4, "abc"},
        {1, "aaaa"},
        // Without async workers nothing would ever run the parts, so the caller does.
        {0, "CCC"},
    };
    for (const AsyncCase &test : cases) {
        SCOPED_TRACE(std::to_string(test.cores) + " cores, layout " + test.layout);
        ASSERT_EQ(CPUExt::init(test.cores), 1);
        int num = int(test.layout.size());
        Recording recording(num);
        recording.job.runAsync(num);
        // An async run may return before its parts have run, so the end has to be polled for
        // before the notes are read.
        waitUntil([&] { return !recording.job.isRunning(); });
        expectLayout(recording.recorder, test.layout, std::this_thread::get_id());
    }
}

// Two workers: the first holds part 0 with part 1 still queued, the second holds part 2 with
// nothing queued. The next run's parts go to the lesser load first, lowest index on ties.
TEST_F(CPUExtTest, AsyncRunCountsJobsAlreadyQueued) {
    ASSERT_EQ(CPUExt::init(2), 1);
    Recording busy(3, {0, 2});
    busy.job.runAsync(3);
    // Both workers must be held before the next run is queued, or the loads it is shared out by
    // would not be the intended 2 and 1.
    waitUntil([&] { return busy.recorder.entered.load() == 2; });
    EXPECT_EQ(busy.job.isRunning(), 1);
    EXPECT_EQ(CPUExt::isBusy(), 1);

    Recording next(3);
    next.job.runAsync(3);
    busy.recorder.release();
    waitUntil([&] { return !busy.job.isRunning() && !next.job.isRunning(); });

    expectLayout(busy.recorder, "aab", std::this_thread::get_id());
    // The loads start at 2 and 1. The second worker takes one part, making 2 and 2, the tie goes
    // to the first worker, making 3 and 2, and the last goes to the second. That is 1 part and 2
    // parts, handed out as consecutive ranges: part 0, then parts 1 and 2.
    EXPECT_EQ(next.recorder.threads[0], busy.recorder.threads[0]);
    EXPECT_EQ(next.recorder.threads[1], busy.recorder.threads[2]);
    EXPECT_EQ(next.recorder.threads[2], busy.recorder.threads[2]);
    waitUntil([] { return !CPUExt::isBusy(); });
}

// One worker holds a part while 512 more fill its ring; a further job waits for a free slot and
// runs after all of them.
TEST_F(CPUExtTest, FullRingHoldsTheProducerBack) {
    ASSERT_EQ(CPUExt::init(1), 1);
    Recording holder(1, {0});
    holder.job.runAsync(1);
    // The held part must have left the ring before the filler is queued. Otherwise the filler
    // would lack a slot and block this thread, which is the one that releases the worker.
    waitUntil([&] { return holder.recorder.entered.load() == 1; });

    Recording filler(CPUThread::RingSize);
    filler.job.runAsync(CPUThread::RingSize);
    Recording extra(1);
    std::atomic<int> queued{0};
    std::thread producer([&] {
        extra.job.runAsync(1);
        queued.store(1);
    });
    // Gives the producer time to get through if nothing held it back. A producer that starts late
    // cannot fail the test, as queued is then still 0.
    Thread::usleep(20000);
    EXPECT_EQ(queued.load(), 0);
    EXPECT_EQ(filler.recorder.started.load(), 0);

    holder.recorder.release();
    finishes([&] { producer.join(); });
    waitUntil([&] { return !filler.job.isRunning() && !extra.job.isRunning(); });
    for (int part = 0; part < CPUThread::RingSize; part++) {
        EXPECT_EQ(filler.recorder.runs[part].load(), 1);
        // The single worker takes jobs in the order they were queued, so tickets follow the part
        // numbers.
        EXPECT_EQ(filler.recorder.order[part], part);
    }
    EXPECT_EQ(extra.recorder.runs[0].load(), 1);
    EXPECT_EQ(extra.recorder.threads[0], filler.recorder.threads[0]);
}

// Producers pile up at the full ring of a held worker and then compete for every slot it frees.
TEST_F(CPUExtTest, ProducersAtAFullRingLoseNoJob) {
    ASSERT_EQ(CPUExt::init(1), 1);
    Recording holder(1, {0});
    holder.job.runAsync(1);
    waitUntil([&] { return holder.recorder.entered.load() == 1; });

    constexpr int Producers = 4;
    // Four producers bring 1200 parts for a ring of 512, so they cannot all finish queuing while
    // the worker is held.
    constexpr int Parts = 300;
    std::vector<std::unique_ptr<Recording>> recordings;
    std::vector<std::thread> producers;
    // All recordings exist before the first thread starts, because a growing vector could move its
    // elements while a producer reads them.
    for (int i = 0; i < Producers; i++)
        recordings.push_back(std::make_unique<Recording>(Parts));
    for (int i = 0; i < Producers; i++)
        producers.emplace_back([&, i] { recordings[i]->job.runAsync(Parts); });
    Thread::usleep(20000);
    holder.recorder.release();
    finishes([&] {
        for (std::thread &producer : producers)
            producer.join();
    });
    for (auto &recording : recordings) {
        // Joining the producers shows that their parts were queued, not that they have run.
        waitUntil([&] { return !recording->job.isRunning(); });
        for (auto &runs : recording->recorder.runs)
            EXPECT_EQ(runs.load(), 1);
    }
}

// Arguments as a job sees them in every part, checked after the run.
struct Seen {
    // The pointers are compared by value and never followed, so they may hold made-up addresses.
    const double *first = nullptr;
    const double *second = nullptr;
    int count = 0;
    float scale = 0;
    void *object = nullptr;
};

class Target {
public:
    explicit Target(int num) : seen(num) {}

    void four(int part, int, const double *first, const double *second, int count, Target *object) {
        seen[part] = Seen{first, second, count, 0, object};
    }
    void one(int part, int, float scale) { seen[part].scale = scale; }

    std::vector<Seen> seen;
};

// A free function has no object to write its notes to, so they go here. The test sizes this before
// the run, and each part writes its own element.
std::vector<Seen> lightSeen;

void light(int part, int, Target *object, const int *indices, int first, int count, int pass,
           Target *renderer) {
    // The two other pointers are cast to fit Seen, and the three integers are added up so that one
    // check covers them.
    lightSeen[part] =
        Seen{reinterpret_cast<const double *>(indices), reinterpret_cast<const double *>(renderer),
             first + count + pass, 0, object};
}

using FourJob =
    CPUShaderObject4<Target,
                     void (Target::*)(int, int, const double *, const double *, int, Target *),
                     const double *, const double *, int, Target *>;
using OneJob = CPUShaderObject1<Target, void (Target::*)(int, int, float), float>;
using LightJob = CPUShader6<void (*)(int, int, Target *, const int *, int, int, int, Target *),
                            Target *, const int *, int, int, int, Target *>;

template <class Type>
Type *address(uint64_t value) {
    // The result points to no real object. It may be copied and compared, but not dereferenced.
    return reinterpret_cast<Type *>(uintptr_t(value));
}

// The pointers share their low 32 bits, so a copy of 4 bytes would make them equal.
const double *const Low = address<const double>(0x0000123400001000);
const double *const High = address<const double>(0x00007ff800001000);

TEST_F(CPUExtTest, PointerArgumentsArriveWholeInEveryPart) {
    ASSERT_EQ(CPUExt::init(4), 1);
    constexpr int Num = 9;
    Target target(Num);
    FourJob job(&target, &Target::four);
    Target *object = address<Target>(0x00007ffc00000040);
    const struct {
        const double *first;
        const double *second;
        int count;
    } runs[] = {{Low, High, 7}, {High, Low, -3}};
    // The second run swaps the pointers and changes the count on the same job, so an argument left
    // over from the first run would show.
    for (const auto &run : runs) {
        job.setArgument(0, run.first);
        job.setArgument(1, run.second);
        job.setArgument(2, run.count);
        job.setArgument(3, object);
        finishes([&] { job.runSync(Num, 0); });
        for (const Seen &seen : target.seen) {
            EXPECT_EQ(seen.first, run.first);
            EXPECT_EQ(seen.second, run.second);
            EXPECT_EQ(seen.count, run.count);
            EXPECT_EQ(seen.object, object);
        }
    }
}

TEST_F(CPUExtTest, FreeFunctionJobTakesSixArguments) {
    ASSERT_EQ(CPUExt::init(2), 1);
    constexpr int Num = 5;
    lightSeen.assign(Num, Seen{});
    LightJob job(&light);
    Target *object = address<Target>(0x00007ffc00000080);
    Target *renderer = address<Target>(0x0000555500000080);
    job.setArgument(0, object);
    job.setArgument(1, address<const int>(0x0000123400001000));
    job.setArgument(2, 100);
    job.setArgument(3, 20);
    job.setArgument(4, 3);
    job.setArgument(5, renderer);
    job.runAsync(Num);
    waitUntil([&] { return !job.isRunning(); });
    for (const Seen &seen : lightSeen) {
        EXPECT_EQ(seen.first, Low);
        EXPECT_EQ(seen.second, reinterpret_cast<const double *>(renderer));
        // 100 + 20 + 3, the arguments 2, 3 and 4.
        EXPECT_EQ(seen.count, 123);
        EXPECT_EQ(seen.object, object);
    }
}

TEST_F(CPUExtTest, SettersBeyondTheStoredArgumentsChangeNothing) {
    Target target(1);
    OneJob job(&target, &Target::one);
    job.setArgument(0, 0.25f);
    // The job stores one argument, so 0 is its sole valid index. The others lie below and above
    // it, and a write through one of them must not reach the stored 0.25.
    for (int num : {-1, 1, 7, 8})
        job.setArgument(num, 4.0f);
    job.runSync(1, 0);
    EXPECT_EQ(target.seen[0].scale, 0.25f);
}

TEST(CPUShaderTest, CountsItsArguments) {
    Target target(1);
    using ThreeJob =
        CPUShaderObject3<Target, void (Target::*)(int, int, int, int, int), int, int, int>;
    // These jobs are built and asked for their count but never run, which is why null objects and
    // null methods will do here.
    const std::pair<std::unique_ptr<CPUShaderBase>, int> jobs[] = {
        {std::make_unique<RecordJob>(nullptr, &Recorder::run), 0},
        {std::make_unique<OneJob>(&target, &Target::one), 1},
        {std::make_unique<
             CPUShaderObject2<Target, void (Target::*)(int, int, int, float), int, float>>(nullptr,
                                                                                           nullptr),
         2},
        {std::make_unique<ThreeJob>(nullptr, nullptr), 3},
        {std::make_unique<FourJob>(&target, &Target::four), 4},
        {std::make_unique<LightJob>(&light), 6},
    };
    for (const auto &[job, count] : jobs)
        EXPECT_EQ(job->getNumArgs(), count);
}

TEST(CPUShaderTest, EmptyRunsReturnAtOnce) {
    Recording recording(1);
    EXPECT_EQ(recording.job.isRunning(), 0);
    // With no parts there is nothing to wait for: both calls must return without workers, leave
    // the job not running and never call the recorder.
    recording.job.runSync(0, 0);
    recording.job.runAsync(0);
    EXPECT_EQ(recording.job.isRunning(), 0);
    EXPECT_EQ(recording.recorder.runs[0].load(), 0);
}

} // namespace
