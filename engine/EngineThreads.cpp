#include "engine/EngineThreads.h"

#include "corelib/FileSystem.h"
#include "corelib/Log.h"
#include "corelib/Thread.h"
#include "corelib/Timer.h"
#include "engine/Engine.h"

namespace {

constexpr int STACK_SIZE = 0x100000;

// The sound scene is updated about a hundred times a second.
constexpr int SOUND_SLEEP = 10000;

// Without a file system there is nothing to load; the loader's own idle pause.
constexpr int FILESYSTEM_SLEEP = 1000;

} // namespace

class SoundThread : public Thread {
public:
    explicit SoundThread(EngineThreads *threads) : threads(threads) {}
    ~SoundThread() override { stop(); }

protected:
    void process() override {
        while (isRunning())
            threads->sound_step();
    }

private:
    EngineThreads *threads;
};

class FileSystemThread : public Thread {
public:
    ~FileSystemThread() override { stop(); }

protected:
    void process() override {
        while (isRunning()) {
            if (FileSystem *filesystem = FileSystem::get())
                filesystem->process();
            else
                Timer::usleep(FILESYSTEM_SLEEP);
        }
    }
};

EngineThreads::EngineThreads()
    : sound_thread(new SoundThread(this)), filesystem_thread(new FileSystemThread()),
      sound_update(nullptr) {
    engine_globals.threads = this;
    FileSystem::setLoader(this);
}

// The threads are stopped before the file system forgets this object: until then it takes
// filesystem_lock through it.
EngineThreads::~EngineThreads() {
    delete sound_thread;
    delete filesystem_thread;
    if (FileSystem::getLoader() == this)
        FileSystem::setLoader(nullptr);
    if (engine_globals.threads == this)
        engine_globals.threads = nullptr;
}

void EngineThreads::runSound() {
    if (!sound_thread->start(STACK_SIZE))
        Log::fatal("EngineThreads::runSound(): can't run sound thread\n");
}

void EngineThreads::runFileSystem() {
    if (!filesystem_thread->start(STACK_SIZE))
        Log::fatal("EngineThreads::runFileSystem(): can't run filesystem thread\n");
}

void EngineThreads::stopSound() {
    sound_thread->stop();
}

void EngineThreads::stopFileSystem() {
    filesystem_thread->stop();
}

void EngineThreads::setSoundUpdate(SoundUpdate update) {
    sound_update.store(update);
}

// The frame update advances the frame number on the main thread while the loader stamps its
// files with it.
int EngineThreads::getFrame() const {
    return std::atomic_ref<int>(engine_globals.frame).load(std::memory_order_relaxed);
}

// The sleep comes after the lock is released, so the main thread is never kept waiting by it.
void EngineThreads::sound_step() {
    {
        SpinLockGuard guard(sound_lock);
        if (SoundUpdate update = sound_update.load())
            update();
    }
    Timer::usleep(SOUND_SLEEP);
}
