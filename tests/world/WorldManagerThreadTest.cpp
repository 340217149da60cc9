// Resolution on several threads at once while the frame's update evicts, with the file system's
// loader reading streamed files on a thread of its own. The checks are the invariants a thread
// can see (a resolved image is whole and is the file's); the ThreadSanitizer build checks the
// locking.

#include "tests/world/WorldManagerFixture.h"

#include "tests/support/Deadline.h"

namespace {

constexpr int FILES = 12;
constexpr int THREADS = 4;

TEST_F(WorldManagerTest, HandlesResolveOnManyThreadsWhileUpdateEvicts) {
    for (int i = 0; i < FILES; i++)
        writeImage("f" + std::to_string(i) + ".tga", i + 1, 2);
    init();
    loader.startLoader();
    // Several handles share each entry, and each handle is shared by every thread.
    std::vector<WorldSharedPtr<Image>> images;
    std::vector<WorldStreamPtr<Image>> streams;
    for (int copy = 0; copy < 3; copy++) {
        for (int i = 0; i < FILES; i++) {
            std::string name = "f" + std::to_string(i) + ".tga";
            images.push_back(manager->loadImage(name.c_str()));
            streams.push_back(manager->loadStreamImage(name.c_str()));
        }
    }

    std::atomic<int> failures = 0;
    auto width = [&](const Image *image, size_t handle) {
        int expected = int(handle % FILES) + 1;
        if (image && (!image->isLoaded() || image->getWidth() != expected))
            failures++;
    };
    // Each frame every thread resolves a different part of the handles, so update meets
    // entries both idle for long and just resolved.
    for (int frame = 1; frame <= 6; frame++) {
        setFrame(frame * 200);
        std::atomic<int> running = THREADS;
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; t++) {
            threads.emplace_back([&, t] {
                for (size_t h = size_t(t + frame) % 3; h < images.size(); h += 2) {
                    width(images[h].get(), h);
                    width(streams[h].getAsync(), h);
                    if ((h + size_t(t)) % 5 == 0)
                        width(streams[h].get(), h);
                    width(images[h].get(), h);
                    streams[h].isLoaded();
                }
                running--;
            });
        }
        finishes([&] {
            while (running != 0)
                manager->update();
        });
        for (std::thread &thread : threads)
            thread.join();
        manager->update();
    }
    EXPECT_EQ(failures, 0);

    // After the run every entry still loads the right file; queued files are waited for.
    setFrame(2000);
    finishes([&] {
        for (size_t h = 0; h < images.size(); h++) {
            ASSERT_NE(images[h].get(), nullptr);
            EXPECT_EQ(images[h].get()->getWidth(), int(h % FILES) + 1);
            ASSERT_NE(streams[h].get(), nullptr);
            EXPECT_EQ(streams[h].get()->getWidth(), int(h % FILES) + 1);
        }
    });
}

} // namespace
