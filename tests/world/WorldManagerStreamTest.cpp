// Streamed images through the file system's background loader: getAsync queues and gives null
// until the loader has read the file, get waits for a queued file, the last handle drops the
// file from the loader, and a wait for a file the file system has lost ends with an error.

#include "tests/world/WorldManagerFixture.h"

#include "tests/support/Deadline.h"

namespace {

class WorldManagerStream : public WorldManagerTest {
protected:
    // The image as read directly.
    std::unique_ptr<Image> direct(const char *name) {
        auto image = std::make_unique<Image>();
        EXPECT_EQ(image->load(name), 1) << name;
        return image;
    }
};

TEST_F(WorldManagerStream, AsyncIsNullUntilTheLoaderHasReadTheFile) {
    writeImage("a.tga", 5, 3);
    init();
    LogRecorder log;
    WorldStreamPtr<Image> ptr = manager->loadStreamImage("a.tga");
    EXPECT_EQ(ptr.getAsync(), nullptr);
    EXPECT_EQ(filesystem->checkFile("a.tga"), 1) << "queued";
    EXPECT_EQ(ptr.isLoaded(), 0);
    EXPECT_EQ(infoOf("ImageStream:"), "1/0 0B");
    EXPECT_EQ(ptr.getAsync(), nullptr) << "a null result is asked for again";

    filesystem->process();
    EXPECT_EQ(filesystem->validateFile("a.tga"), 1);
    Image *image = ptr.getAsync();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(samePixels(*image, *direct("a.tga")));
    EXPECT_EQ(ptr.isLoaded(), 1);
    EXPECT_EQ(filesystem->validateFile("a.tga"), 0) << "the image took the loaded block";
    EXPECT_EQ(ptr.get(), image);
    EXPECT_EQ(ptr.getAsync(), image);
    EXPECT_EQ(infoOf("ImageStream:"), "1/1 60B");
    EXPECT_EQ(log.texts("we"), std::vector<std::string>());
}

// Between the request and the loader's read, get puts the file first in the queue and waits
// for the loader's thread.
TEST_F(WorldManagerStream, GetWaitsForAQueuedFile) {
    writeImage("a.tga", 5, 3);
    writeImage("b.tga", 7, 2);
    init();
    LogRecorder log;
    WorldStreamPtr<Image> a = manager->loadStreamImage("a.tga");
    WorldStreamPtr<Image> b = manager->loadStreamImage("b.tga");
    EXPECT_EQ(b.getAsync(), nullptr);
    EXPECT_EQ(a.getAsync(), nullptr);
    loader.startLoader();
    Image *image = nullptr;
    finishes([&] { image = a.get(); });
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(samePixels(*image, *direct("a.tga")));
    EXPECT_EQ(a.isLoaded(), 1);
    waitUntil([&] { return b.getAsync() != nullptr; });
    EXPECT_TRUE(samePixels(*b.getAsync(), *direct("b.tga")));
    loader.stopLoader();
    EXPECT_EQ(log.texts("we"), std::vector<std::string>());
}

// The last handle takes a queued file out of the loader's queue; an entry evicted after 128
// idle frames leaves the loader alone, and the next getAsync queues it again.
TEST_F(WorldManagerStream, TheLastHandleDropsTheFileFromTheLoader) {
    writeImage("a.tga", 5, 3);
    init();
    {
        WorldStreamPtr<Image> ptr = manager->loadStreamImage("a.tga");
        EXPECT_EQ(ptr.getAsync(), nullptr);
        EXPECT_EQ(filesystem->checkFile("a.tga"), 1);
    }
    EXPECT_EQ(filesystem->checkFile("a.tga"), 0);

    WorldStreamPtr<Image> ptr = manager->loadStreamImage("a.tga");
    EXPECT_EQ(ptr.getAsync(), nullptr);
    filesystem->process();
    ASSERT_NE(ptr.getAsync(), nullptr);
    update(129);
    EXPECT_EQ(ptr.isLoaded(), 0);
    EXPECT_EQ(ptr.getAsync(), nullptr);
    EXPECT_EQ(filesystem->checkFile("a.tga"), 1) << "queued again";
    filesystem->process();
    EXPECT_NE(ptr.getAsync(), nullptr);
}

// A file the file system does not index is read at once, also by getAsync.
TEST_F(WorldManagerStream, AFileOutsideTheIndexIsReadAtOnce) {
    writeImage("early.tga", 2, 2);
    init();
    writeImage("late.tga", 3, 3);
    LogRecorder log;
    WorldStreamPtr<Image> ptr = manager->loadStreamImage("late.tga");
    Image *image = ptr.getAsync();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(samePixels(*image, *direct("late.tga")));
    EXPECT_EQ(log.texts("we"), std::vector<std::string>());
}

// With no loader to read the queue, get gives up the wait at once and reads the file itself.
TEST_F(WorldManagerStream, GetGivesUpWhenNoLoaderRuns) {
    writeImage("a.tga", 5, 3);
    init(false);
    LogRecorder log;
    WorldStreamPtr<Image> ptr = manager->loadStreamImage("a.tga");
    EXPECT_EQ(ptr.getAsync(), nullptr);
    Image *image = nullptr;
    finishes([&] { image = ptr.get(); });
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(samePixels(*image, *direct("a.tga")));
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{
                                   "WorldStreamImage::request(): can't stream \"a.tga\" file\n"});
}

// The loader is registered but never reads; the file system loses the file while get waits
// (here another thread takes it out of the queue, as an eviction or another reader would).
TEST_F(WorldManagerStream, GetGivesUpWhenTheFileSystemLosesTheFile) {
    writeImage("a.tga", 5, 3);
    init();
    LogRecorder log;
    WorldStreamPtr<Image> ptr = manager->loadStreamImage("a.tga");
    EXPECT_EQ(ptr.getAsync(), nullptr);
    std::atomic<bool> done = false;
    std::thread remover([&] {
        while (!done)
            filesystem->removeFile("a.tga");
    });
    Image *image = nullptr;
    finishes([&] { image = ptr.get(); });
    done = true;
    remover.join();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(samePixels(*image, *direct("a.tga")));
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{
                                   "WorldStreamImage::request(): can't stream \"a.tga\" file\n"});
}

} // namespace
