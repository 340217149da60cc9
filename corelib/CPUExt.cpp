#include "corelib/CPUExt.h"

#include "corelib/CPUShader.h"
#include "corelib/Log.h"

#include <algorithm>
#include <emmintrin.h>

namespace {

int initialized;
int num_sync_threads;
CPUThread *sync_threads[CPUExt::MaxThreads];
int num_async_threads;
CPUThread *async_threads[CPUExt::MaxThreads];

// A thread that fails to start stays in the table, so that shutdown deletes it with the rest.
int startThreads(CPUThread **threads, int &count, int wanted) {
    while (count < wanted) {
        CPUThread *thread = new CPUThread();
        threads[count++] = thread;
        if (!thread->start(CPUExt::StackSize))
            return 0;
    }
    return 1;
}

void deleteThreads(CPUThread **threads, int &count) {
    for (int i = 0; i < count; i++) {
        delete threads[i];
        threads[i] = nullptr;
    }
    count = 0;
}

int isAnyBusy(CPUThread *const *threads, int count) {
    for (int i = 0; i < count; i++) {
        if (!threads[i]->isWaiting())
            return 1;
    }
    return 0;
}

void runParts(CPUShaderBase *shader, int from, int num) {
    for (int part = from; part < num; part++) {
        shader->process(part, num);
        shader->clearPart(part);
    }
}

} // namespace

CPUThread::CPUThread() : read(0), written(0), ring(new Job[RingSize]) {}

CPUThread::~CPUThread() {
    stop();
    delete[] ring;
}

int CPUThread::getNumJobs() const {
    return int(written.load() - read.load());
}

// The full test is repeated under the lock: two threads queueing at once may both have seen
// the last free slot.
void CPUThread::addJob(CPUShaderBase *shader, int part, int num) {
    for (;;) {
        while (getNumJobs() >= RingSize)
            _mm_pause();
        SpinLockGuard guard(lock);
        uint64_t slot = written.load();
        if (slot - read.load() < uint64_t(RingSize)) {
            ring[slot % RingSize] = Job{part, num, shader};
            written.store(slot + 1);
            break;
        }
    }
    // The event stays set if the worker is not blocked yet, so this wake-up is never lost.
    signalEvent();
}

int CPUThread::takeJob(Job &job) {
    SpinLockGuard guard(lock);
    uint64_t slot = read.load();
    if (!isRunning() || slot == written.load())
        return 0;
    job = ring[slot % RingSize];
    read.store(slot + 1);
    return 1;
}

void CPUThread::process() {
    while (isRunning()) {
        while (isRunning() && getNumJobs() == 0) {
            waiting.store(1);
            waitEvent();
            waiting.store(0);
        }
        Job job;
        if (takeJob(job)) {
            job.shader->process(job.part, job.num);
            job.shader->clearPart(job.part);
        }
    }
}

// A second init replaces the running workers instead of leaking them.
int CPUExt::init(int cores) {
    if (initialized)
        shutdown();
    initialized = 1;
    if (!startThreads(sync_threads, num_sync_threads, std::clamp(cores - 1, 0, MaxThreads))) {
        Log::error("CPUExt::init(): can't run sync thread\n");
        shutdown();
        return 0;
    }
    if (!startThreads(async_threads, num_async_threads, std::clamp(cores, 0, MaxThreads))) {
        Log::error("CPUExt::init(): can't run async thread\n");
        shutdown();
        return 0;
    }
    return 1;
}

int CPUExt::shutdown() {
    if (!initialized)
        return 0;
    initialized = 0;
    deleteThreads(sync_threads, num_sync_threads);
    deleteThreads(async_threads, num_async_threads);
    return 1;
}

int CPUExt::isInitialized() {
    return initialized;
}

int CPUExt::getNumSyncThreads() {
    return num_sync_threads;
}

int CPUExt::getNumAsyncThreads() {
    return num_async_threads;
}

int CPUExt::isBusy() {
    return isAnyBusy(sync_threads, num_sync_threads) || isAnyBusy(async_threads, num_async_threads);
}

// Every worker and the caller get the same rounded-up share, the caller the rest, which may be
// smaller or nothing. The caller then spins instead of sleeping: only the tail is left.
void CPUExt::runSync(CPUShaderBase *shader, int num, int reserved) {
    int threads = std::max(num_sync_threads - reserved, 0);
    int per = num / (threads + 1) + (num % (threads + 1) != 0);
    int part = 0;
    for (int i = 0; i < threads && part < num; i++) {
        for (int end = std::min(part + per, num); part < end; part++)
            sync_threads[i]->addJob(shader, part, num);
    }
    runParts(shader, part, num);
    while (shader->isRunning())
        _mm_pause();
}

// Parts go to the workers with the fewest queued jobs, counting what this run gives them, and
// each worker receives its parts in one consecutive range. Without async workers no part
// would ever run, so the caller runs them all.
void CPUExt::runAsync(CPUShaderBase *shader, int num) {
    if (num_async_threads == 0) {
        runParts(shader, 0, num);
        return;
    }
    int load[MaxThreads];
    int given[MaxThreads];
    for (int i = 0; i < num_async_threads; i++) {
        load[i] = async_threads[i]->getNumJobs();
        given[i] = 0;
    }
    for (int part = 0; part < num; part++) {
        int best = 0;
        for (int i = 1; i < num_async_threads; i++) {
            if (load[i] + given[i] < load[best] + given[best])
                best = i;
        }
        given[best]++;
    }
    int part = 0;
    for (int i = 0; i < num_async_threads; i++) {
        for (int end = part + given[i]; part < end; part++)
            async_threads[i]->addJob(shader, part, num);
    }
}
