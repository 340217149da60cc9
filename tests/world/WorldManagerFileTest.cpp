// Image files that ImageMagick writes, through each of the manager's routes (read whole,
// streamed and read at once, streamed through the loader's queue): each gives the image a
// direct load gives. A truncated and a missing file give the direct load's errors and an empty
// image.

#include "tests/world/WorldManagerFixture.h"

#include "tests/support/Process.h"

#include <fstream>

namespace {

struct FileCase {
    const char *name;
    std::vector<std::string> options; // what convert makes the picture from
};

void PrintTo(const FileCase &c, std::ostream *os) {
    *os << c.name;
}

class WorldManagerFile : public WorldManagerTest {
protected:
    // convert runs without a shell, on one thread: the machine is shared.
    void magick(const std::vector<std::string> &options, const std::string &name) {
        std::vector<std::string> args = {"env", "MAGICK_THREAD_LIMIT=1", "convert"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(path(name));
        ProcessResult result = runProgram(args, {.errors_too = true, .timeout_ms = 300000});
        ASSERT_EQ(result.status, 0) << result.output;
    }

    // Checks the image of each route in turn: read whole, streamed and read at once, and
    // streamed again after an eviction, through the loader's queue.
    template <class Check>
    void eachRoute(const char *name, Check check) {
        WorldSharedPtr<Image> image = manager->loadImage(name);
        check(image.get());
        WorldStreamPtr<Image> stream = manager->loadStreamImage(name);
        check(stream.get());
        update(engine_globals.frame + 129);
        ASSERT_EQ(stream.isLoaded(), 0);
        if (stream.getAsync() == nullptr)
            filesystem->process();
        check(stream.getAsync());
        EXPECT_EQ(stream.isLoaded(), 1);
    }

    // The direct load's errors.
    std::vector<std::string> directErrors(const char *name, Image &image) {
        LogRecorder log;
        image.load(name);
        return log.texts("we");
    }
};

class WorldManagerMagick : public WorldManagerFile, public testing::WithParamInterface<FileCase> {};

TEST_P(WorldManagerMagick, EveryRouteGivesTheDirectlyLoadedImage) {
    const FileCase &c = GetParam();
    magick(c.options, c.name);
    init();
    Image direct;
    ASSERT_EQ(directErrors(c.name, direct), std::vector<std::string>());
    ASSERT_TRUE(direct.isLoaded());
    LogRecorder log;
    int routes = 0;
    eachRoute(c.name, [&](Image *image) {
        routes++;
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(samePixels(*image, direct)) << "route " << routes;
    });
    EXPECT_EQ(routes, 3);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WorldManagerMagick,
    testing::Values(
        FileCase{"rose.png", {"rose:"}}, FileCase{"rose.jpg", {"rose:", "-quality", "90"}},
        FileCase{"rose.tga", {"rose:"}}, FileCase{"rose.ppm", {"rose:"}},
        FileCase{"rose.psd", {"rose:"}}, FileCase{"rose.sgi", {"rose:", "-compress", "RLE"}},
        FileCase{"logo.dds", {"logo:", "-resize", "64x32!", "-define", "dds:compression=dxt1"}}));

// The loaders report the damage; the manager still gives an (empty) image on every route.
class WorldManagerDamage : public WorldManagerFile,
                           public testing::WithParamInterface<const char *> {};

TEST_P(WorldManagerDamage, AFileThatCannotBeReadGivesTheLoadersErrorsOnEveryRoute) {
    const char *name = GetParam();
    if (std::string(name) == "cut.png") {
        magick({"rose:"}, name);
        std::filesystem::resize_file(path(name), std::filesystem::file_size(path(name)) / 2);
    }
    init();
    Image direct;
    std::vector<std::string> errors = directErrors(name, direct);
    ASSERT_FALSE(errors.empty());
    EXPECT_FALSE(direct.isLoaded());
    LogRecorder log;
    std::vector<std::string> expected;
    eachRoute(name, [&](Image *image) {
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->isLoaded());
        expected.insert(expected.end(), errors.begin(), errors.end());
    });
    EXPECT_EQ(expected.size(), 3 * errors.size());
    EXPECT_EQ(log.texts("we"), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, WorldManagerDamage, testing::Values("cut.png", "missing.png"));

} // namespace
