/* The world manager's tests: a manager published in the engine's globals at a frame the test
 * sets, over a data folder of the test's own behind a published file system. The file system's
 * background loader is the test's: pass by pass on the test's thread (process), or on a thread
 * of its own (startLoader) as the engine's file-system thread runs it.
 *
 * Rules of use: write the files first, then init (the file system indexes the data folder
 * once); handles must go before the fixture's TearDown. The working directory is the test's
 * folder, as the engine's is its application folder.
 */

#pragma once

#include "corelib/FileSystem.h"
#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/resources/Spline.h"
#include "tests/support/LogRecorder.h"
#include "world/WorldManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class TestLoader : public FileSystemLoader {
public:
    ~TestLoader() override { stopLoader(); }

    SpinLock &getLoaderLock() override { return lock; }
    void stopLoader() override {
        running = false;
        if (thread.joinable())
            thread.join();
    }
    int getFrame() const override { return 0; }

    void startLoader() {
        running = true;
        thread = std::thread([this] {
            while (running)
                FileSystem::get()->process();
        });
    }

private:
    SpinLock lock;
    std::atomic<bool> running = false;
    std::thread thread;
};

class WorldManagerTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "velorin-worldmanager-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        std::filesystem::create_directory(root + "data");
        cwd = std::filesystem::current_path();
        std::filesystem::current_path(root);
        engine_globals.frame = 0;
        manager = std::make_unique<WorldManager>();
        engine_globals.world_manager = manager.get();
    }
    void TearDown() override {
        engine_globals.world_manager = nullptr;
        manager.reset();
        filesystem.reset();
        FileSystem::setLoader(nullptr);
        engine_globals.frame = 0;
        std::filesystem::current_path(cwd);
        std::filesystem::remove_all(root);
    }

    // The file system over the data folder, with the test's loader unless told otherwise. An
    // empty folder gives an empty index.
    void init(bool with_loader = true) {
        if (with_loader)
            FileSystem::setLoader(&loader);
        filesystem = std::make_unique<FileSystem>("");
        int indexed = std::filesystem::is_empty(root + "data") ? 0 : 1;
        EXPECT_EQ(filesystem->init(root.c_str(), (root + "data/").c_str()), indexed);
        FileSystem::set(filesystem.get());
    }

    std::string path(const std::string &name) const { return root + "data/" + name; }

    // A small picture whose pixels tell the files apart.
    void writeImage(const std::string &name, int width, int height) const {
        Image image;
        ASSERT_EQ(image.create2D(width, height, Image::IMAGE_FORMAT_RGBA8), 1);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++)
                image.set2D(x, y, x, y, width, height);
        }
        ASSERT_EQ(image.save(path(name).c_str()), 1);
    }

    void writeSpline(const std::string &name, int frames) const {
        Spline spline;
        spline.setNumFrames(frames);
        for (int i = 0; i < frames; i++)
            spline.setFrameTime(i, float(i));
        ASSERT_EQ(spline.save(path(name).c_str()), 1);
    }

    void setFrame(int frame) { engine_globals.frame = frame; }
    void update(int frame) {
        setFrame(frame);
        manager->update();
    }

    // The lines the console commands print.
    std::string info() {
        LogRecorder printed;
        manager->world_manager_info();
        return printed.messages;
    }
    std::string list() {
        LogRecorder printed;
        manager->world_manager_list();
        return printed.messages;
    }
    // "slots/loaded memory" of one cache's info line ("ImageManaged:", ...).
    std::string infoOf(const std::string &title) {
        std::istringstream lines(info());
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(title, 0) == 0) {
                std::istringstream words(line.substr(title.size()));
                std::string counts, memory;
                words >> counts >> memory;
                return counts + " " + memory;
            }
        }
        return "no line " + title;
    }

    std::string root;
    std::filesystem::path cwd;
    TestLoader loader;
    std::unique_ptr<FileSystem> filesystem;
    std::unique_ptr<WorldManager> manager;
};

// Two images hold the same pixels in the same layout.
inline bool samePixels(const Image &a, const Image &b) {
    return a.isLoaded() && b.isLoaded() && a.getType() == b.getType() &&
           a.getFormat() == b.getFormat() && a.getWidth() == b.getWidth() &&
           a.getHeight() == b.getHeight() && a.getNumMipmaps() == b.getNumMipmaps() &&
           a.getSize() == b.getSize() &&
           std::memcmp(a.getPixels(), b.getPixels(), a.getSize()) == 0;
}
