/* CPUExt: the engine's two tables of worker threads, which run every parallel job.
 *
 * The sync workers (one fewer than the processors, at most 32) share synchronous runs with the
 * thread that starts them; the async workers (one per processor, at most 32) run background
 * jobs that the caller collects later. Each worker is a CPUThread with a ring of 512 queued
 * jobs, each job one part of a CPUShaderBase; an idle worker blocks on its event.
 *
 * Rules of use:
 * - init() once at start-up with the processor count and shutdown() last: shutdown ends every
 *   worker after its current part and drops what is still queued, so no job may be running.
 * - Jobs are started through CPUShaderBase::runSync and CPUShaderBase::runAsync, which set the
 *   busy flags that runSync() and runAsync() here rely on.
 * - A thread queues onto a worker only when that worker is not running the queuing job: a
 *   worker with a full ring makes addJob() wait until it has taken a job.
 */

#pragma once

#include "corelib/SpinLock.h"
#include "corelib/Thread.h"

#include <atomic>
#include <cstdint>

class CPUShaderBase;

class CPUThread : public Thread {
public:
    static constexpr int RingSize = 512;

    CPUThread();
    ~CPUThread() override;

    void addJob(CPUShaderBase *shader, int part, int num);
    int getNumJobs() const;

protected:
    void process() override;

private:
    struct Job {
        int part;
        int num;
        CPUShaderBase *shader;
    };

    int takeJob(Job &job);

    SpinLock lock;
    std::atomic<uint64_t> read;
    std::atomic<uint64_t> written;
    Job *ring;
};

class CPUExt {
public:
    static constexpr int MaxThreads = 32;
    static constexpr int StackSize = 0x100000;

    static int init(int cores);
    static int shutdown();

    static int isInitialized();
    static int getNumSyncThreads();
    static int getNumAsyncThreads();
    static int isBusy();

    static void runSync(CPUShaderBase *shader, int num, int reserved);
    static void runAsync(CPUShaderBase *shader, int num);
};
