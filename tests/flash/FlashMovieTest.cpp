// The movie: loading and its errors, the tag loop, the display-list tags, the dictionary,
// exports and imports, the object registry, fonts and bitmaps, and the passes over the
// clips' frames with recording characters (order, steps, masks, nesting, bounds), over
// movies that the Python writer makes.

#include "flash/Flash.h"
#include "flash/FlashCharacterBitmap.h"
#include "flash/FlashCharacterSprite.h"
#include "flash/FlashFrame.h"
#include "flash/FlashInstance.h"
#include "flash/FlashObjectSprite.h"
#include "tests/flash/RecordingMovie.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void *, size_t), void (*free_hook)(const volatile void *));
#endif

namespace {

const char *const LOAD_CASES = R"(
def save(name, tags, version=6, **args):
    open(name, 'wb').write(w.movie(tags, version=version, **args))
def place(depth, character, **args):
    return w.place_object2(depth, character, **args)
show, end = w.show_frame(), w.end()
save('v7_attributes.swf', [w.file_attributes(), show, end], version=7)
save('v8_background.swf', [w.set_background_color((1, 2, 3)), show, end], version=8)
save('v8_as3.swf', [w.file_attributes(True), show, end], version=8)
save('two_frames.swf', [show, show, end])
save('no_end.swf', [show])
inner = w.u16(5) + w.u16(1) + show + end
save('overrun.swf', [show, w.tag(39, inner[:-2]) + inner[-2:]])
save('protect.swf', [w.tag(24, b'abc'), show, end])
save('grid_shape.swf', [w.define_shape(2, (0, 10, 0, 10), [w.solid((0, 0, 0))], [],
                                       w.rectangle_records(0, 0, 10, 10)),
                        w.define_scaling_grid(2, (1, 9, 1, 9)), show, end])
save('grid_sprite.swf', [w.define_sprite(5, [show, end]), w.define_scaling_grid(5, (1, 9, -1, 9)),
                         show, end])
save('duplicates.swf', [w.define_sprite(5, [show, show, end]), w.define_sprite(5, [show, end]),
                        w.define_sprite(0, [show, end]), show, end])
def nested(depth):
    tags = [show, end]
    for level in range(depth):
        tags = [w.define_sprite(1000 + level, tags), show, end]
    return tags
save('nested64.swf', nested(64))
save('nested65.swf', nested(65))
save('move_missing.swf', [w.place_object2(1, move=True), show, end])
save('place_twice.swf', [place(1, 100), place(1, 101), show, end])
save('place1_twice.swf', [place(1, 100), w.place_object(100, 1), show, end])
save('place_nothing.swf', [w.place_object2(1), show, end])
save('remove_other.swf', [place(1, 100), w.remove_object(101, 1), show, end])
save('remove_missing.swf', [w.remove_object(100, 1), show, end])
save('remove2_missing.swf', [w.remove_object2(4), show, end])
save('place3_twice.swf', [place(1, 100), w.place_object3(1, 100), show, end])
save('place3_missing.swf', [w.place_object3(1, move=True), show, end])
save('place3_nothing.swf', [w.place_object3(1), show, end])
)";

class FlashMovieTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new SwfFolder("flash_movie");
        folder->python(LOAD_CASES);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    static SwfFolder *folder;
    std::vector<std::string> events;
    LogRecorder log;
};

SwfFolder *FlashMovieTest::folder = nullptr;

// A movie's messages with its path as %s.
std::string named(const std::string &text, const std::string &path) {
    std::string out = text;
    if (size_t at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, path);
    return out;
}

TEST_F(FlashMovieTest, MoviesLoadOrSayWhyNot) {
    const std::string unparsed = "Flash::load(): can't parse \"%s\" file\n";
    struct Case {
        const char *file;
        int loaded;
        std::string reports; // errors and warnings in order
        int frames;          // of the root sprite
        int script_version;
    };
    const Case cases[] = {
        {"v7_attributes.swf", 1, "", 1, 2},
        {"v8_background.swf", 0, "Flash::load(): bad first tag type 9\n", 0, 0},
        {"v8_as3.swf", 1, "", 1, 3},
        {"two_frames.swf", 1, "", 2, 2},
        {"no_end.swf", 0, unparsed, 0, 0},
        {"overrun.swf", 1, "FlashCharacterSprite::parseTags(): can't parse 39 tag -2\n", 1, 2},
        {"protect.swf", 1, "FlashCharacterSprite::parseTags(): unknown tag: 24 3\n", 1, 2},
        {"grid_shape.swf", 0, unparsed, 0, 0},
        {"grid_sprite.swf", 1, "", 1, 2},
        {"duplicates.swf", 1,
         "FlashCharacterSprite::parseTags(): character 5 is already defined\n"
         "FlashCharacterSprite::parseTags(): character 0 is already defined\n",
         1, 2},
        {"nested64.swf", 1, "", 1, 2},
        {"nested65.swf", 0,
         "FlashCharacterSprite::parseTags(): sprites are nested too deep\n" + unparsed, 0, 0},
        {"move_missing.swf", 0, "FlashFrame::parsePlaceObject2(): can't find instance\n" + unparsed,
         0, 0},
        {"place_twice.swf", 0,
         "FlashFrame::parsePlaceObject2(): instance is already defined\n" + unparsed, 0, 0},
        {"place1_twice.swf", 0,
         "FlashFrame::parsePlaceObject(): instance is already defined\n" + unparsed, 0, 0},
        {"place_nothing.swf", 0, "FlashFrame::parsePlaceObject2(): unknown instance\n" + unparsed,
         0, 0},
        {"remove_other.swf", 0, "FlashFrame::parseRemoveObject(): bad character\n" + unparsed, 0,
         0},
        {"remove_missing.swf", 0,
         "FlashFrame::parseRemoveObject(): can't find instance\n" + unparsed, 0, 0},
        {"remove2_missing.swf", 0,
         "FlashFrame::parseRemoveObject2(): can't find instance\n" + unparsed, 0, 0},
        {"place3_twice.swf", 0,
         "FlashFrame::parsePlaceObject3(): instance is already defined\n" + unparsed, 0, 0},
        {"place3_missing.swf", 0,
         "FlashFrame::parsePlaceObject3(): can't find instance\n" + unparsed, 0, 0},
        {"place3_nothing.swf", 0, "FlashFrame::parsePlaceObject3(): unknown instance\n" + unparsed,
         0, 0},
    };
    for (const Case &c : cases) {
        std::string path = folder->path(c.file);
        log.clear();
        RecordingMovie movie;
        EXPECT_EQ(movie.load(path.c_str()), c.loaded) << c.file;
        EXPECT_EQ(movie.isLoaded(), c.loaded) << c.file;
        std::string reports;
        for (const std::string &text : log.texts("we"))
            reports += text;
        EXPECT_EQ(reports, named(c.reports, path)) << c.file;
        EXPECT_EQ(movie.getNumFrames() == 0 || c.loaded, true) << c.file;
        FlashCharacterSprite *root = movie.getRootSprite();
        EXPECT_EQ(root ? root->getNumFrames() : 0, c.frames) << c.file;
        EXPECT_EQ(movie.getScriptVersion(), c.script_version) << c.file;
    }
    // The first definition won; the scaling grid reached its sprite.
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder->path("duplicates.swf").c_str()));
    auto *five = static_cast<FlashCharacterSprite *>(movie.getCharacter(5));
    EXPECT_EQ(five->getNumFrames(), 2);
    EXPECT_EQ(movie.getCharacter(0), movie.getRootSprite());
    ASSERT_TRUE(movie.load(folder->path("grid_sprite.swf").c_str()));
    EXPECT_EQ(static_cast<FlashCharacterSprite *>(movie.getCharacter(5))->getScalingGrid(),
              FlashRect(1, 9, -1, 9));
}

} // namespace
