// The engine's service threads: the sound step runs under sound_lock until the thread stops,
// and the file-system thread loads queued files for the published file system, sharing its
// tables through filesystem_lock. Run under ThreadSanitizer, a step outside its lock shows.

#include "engine/EngineThreads.h"

#include "corelib/FileInterface.h"
#include "corelib/FileSystem.h"
#include "engine/Engine.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Written by the sound update and read by the test only under sound_lock, deliberately not
// atomic.
int sound_steps = 0;

void countStep() {
    sound_steps++;
}

int soundSteps(EngineThreads &threads) {
    SpinLockGuard guard(threads.sound_lock);
    return sound_steps;
}

TEST(EngineThreadsTest, PublishesItselfWhileItExists) {
    {
        EngineThreads threads;
        EXPECT_EQ(engine_globals.threads, &threads);
    }
    EXPECT_EQ(engine_globals.threads, nullptr);
}

TEST(EngineThreadsTest, SoundUpdateRunsUnderItsLockUntilStopped) {
    sound_steps = 0;
    EngineThreads threads;
    threads.setSoundUpdate(countStep);
    threads.runSound();
    waitUntil([&] { return soundSteps(threads) >= 3; });
    {
        // Holding the lock keeps the update out: the count stays put meanwhile.
        SpinLockGuard guard(threads.sound_lock);
        int steps = sound_steps;
        usleep(20000);
        EXPECT_EQ(sound_steps, steps);
    }
    finishes([&] { threads.stopSound(); });
    int steps = sound_steps;
    usleep(30000);
    EXPECT_EQ(sound_steps, steps) << "no step after the stop returned";
    threads.runSound();
    waitUntil([&] { return soundSteps(threads) > steps; });
}

TEST(EngineThreadsTest, SoundThreadRunsWithoutASoundScene) {
    EngineThreads threads;
    threads.runSound();
    threads.stopSound();
    threads.runSound();
}

class EngineThreadsFileSystemTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "velorin-threads-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        cwd = fs::current_path();
        fs::current_path(root);
        fs::create_directory(root + "data");
        for (int i = 0; i < FILES; i++)
            std::ofstream(root + "data/" + name(i), std::ios::binary) << "file " << i;
        threads = std::make_unique<EngineThreads>();
        filesystem = std::make_unique<FileSystem>("");
        ASSERT_EQ(filesystem->init(root.c_str(), (root + "data/").c_str()), 1);
        FileSystem::set(filesystem.get());
    }
    void TearDown() override {
        filesystem.reset();
        EXPECT_EQ(FileSystem::get(), nullptr);
        threads.reset();
        fs::current_path(cwd);
        fs::remove_all(root);
    }

    static std::string name(int i) { return "file" + std::to_string(i) + ".txt"; }

    static constexpr int FILES = 8;
    std::string root;
    fs::path cwd;
    std::unique_ptr<EngineThreads> threads;
    std::unique_ptr<FileSystem> filesystem;
};

TEST_F(EngineThreadsFileSystemTest, LoadsQueuedFilesInTheBackground) {
    threads->runFileSystem();
    for (int i = 0; i < FILES; i++)
        ASSERT_EQ(filesystem->loadFile(name(i).c_str(), i, 0.0f), 1);
    for (int i = FILES - 1; i >= 0; i--) {
        filesystem->forceFile(name(i).c_str());
        waitUntil([&] { return filesystem->validateFile(name(i).c_str()) == 1; });
        std::unique_ptr<FileInterface> file(filesystem->getFile(name(i).c_str(), "rb"));
        ASSERT_NE(file, nullptr);
        std::string text(static_cast<size_t>(file->getSize()), '\0');
        file->read(text.data(), 1, text.size());
        EXPECT_EQ(text, "file " + std::to_string(i));
    }
}

TEST_F(EngineThreadsFileSystemTest, RemoveFileWaitsForTheReadInProgress) {
    threads->runFileSystem();
    for (int i = 0; i < FILES; i++) {
        ASSERT_EQ(filesystem->loadFile(name(i).c_str(), 0, 0.0f), 1);
        filesystem->checkFile(name(i).c_str());
        EXPECT_EQ(filesystem->removeFile(name(i).c_str()), 1);
        EXPECT_EQ(filesystem->checkFile(name(i).c_str()), 0);
    }
}

// What the holder of filesystem_lock wrote is seen by the file system's next locked call.
TEST_F(EngineThreadsFileSystemTest, FileSystemTakesTheEngineThreadsLock) {
    int written = 0;
    int seen = -1;
    std::thread reader;
    {
        SpinLockGuard guard(threads->filesystem_lock);
        reader = std::thread([&] {
            filesystem->isCacheFile("file0.txt");
            seen = written;
        });
        written = 1;
    }
    finishes([&] { reader.join(); });
    EXPECT_EQ(seen, 1);
}

// The file system stops the loader itself, with files still queued and perhaps one being read.
TEST_F(EngineThreadsFileSystemTest, DeletingTheFileSystemStopsTheLoader) {
    threads->runFileSystem();
    for (int i = 0; i < FILES; i++)
        ASSERT_EQ(filesystem->loadFile(name(i).c_str(), 0, 0.0f), 1);
    finishes([&] { filesystem.reset(); });
}

} // namespace
