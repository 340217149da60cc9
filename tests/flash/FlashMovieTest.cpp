// The movie: loading and its errors, the tag loop, the display-list tags, the dictionary,
// exports and imports, the object registry, fonts and bitmaps, and the passes over the
// clips' frames with recording characters (order, steps, masks, nesting, bounds), over
// movies that the Python writer makes.

#include "corelib/CRC32.h"
#include "flash/Flash.h"
#include "flash/FlashAction.h"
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
// The hooks are declared by hand and exist only when the address sanitizer is on.
// SnapshotsStopAtTheInstanceLimit uses them to watch the heap during a load; other builds leave
// that measurement out and check just the result of the load.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void *, size_t), void (*free_hook)(const volatile void *));
#endif

namespace {

// A Python script in which w is the movie writer; each save() writes one file that
// MoviesLoadOrSayWhyNot opens by name, so a file renamed here must be renamed in its table too. In
// overrun.swf the sprite tag declares its body two bytes short, so the sprite's End lies outside
// its tag and the parser ends 2 bytes past it, hence the -2 in the expected message. nested(n)
// wraps a one-frame clip in n sprite definitions, to stand on both sides of the limit of 64.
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

// The folder of movies is shared by the suite, while gtest makes a new fixture object for each
// test, so events and log start empty every time. Tests that write further files into the folder
// use file names of their own, because files stay there until the suite ends.
class FlashMovieTest : public testing::Test {
protected:
    // Runs once before the first test, so the load cases are written a single time. Later python()
    // calls in the tests add to the same folder.
    static void SetUpTestSuite() {
        folder = new SwfFolder("flash_movie");
        folder->python(LOAD_CASES);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    static SwfFolder *folder;
    // Filled by the movies and characters that are given its address, in the order of their calls.
    // A test clears it between passes when it wants to compare one pass alone.
    std::vector<std::string> events;
    // Collects what the engine logs while the test runs. Comparing log.errors with a whole string
    // also proves that nothing else was reported as an error.
    LogRecorder log;
};

SwfFolder *FlashMovieTest::folder = nullptr;

// A movie's messages with its path as %s.
std::string named(const std::string &text, const std::string &path) {
    // Replaces the first %s only, which is enough as no expected text holds more than one. A text
    // without %s comes back unchanged, so cases with no path in their message go through the same
    // call.
    std::string out = text;
    if (size_t at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, path);
    return out;
}

TEST_F(FlashMovieTest, MoviesLoadOrSayWhyNot) {
    // The general message of load(). It comes after the specific one from the tag that failed,
    // which is why the table appends it at the end.
    const std::string unparsed = "Flash::load(): can't parse \"%s\" file\n";
    struct Case {
        const char *file;
        // Compared with both the result of load() and isLoaded(), so the two must agree after a
        // failure as well.
        int loaded;
        std::string reports; // errors and warnings in order
        int frames;          // of the root sprite
        // 0 for a movie that failed to load, 3 when the file attributes ask for it as in
        // v8_as3.swf, and 2 for the other movies that load.
        int script_version;
    };
    // Two kinds of fault are told apart. An unknown tag, a tag of the wrong length or a repeated
    // character id is reported and the load goes on; a missing End, a display-list tag that
    // contradicts the list, or too deep nesting fails the whole movie. Version 8 also wants the
    // file attributes as its first tag, so v8_background.swf fails on tag 9, while version 7 files
    // may carry them.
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
        // The log belongs to the test and not to the case, so the messages of the case before
        // would otherwise be counted again.
        log.clear();
        RecordingMovie movie;
        EXPECT_EQ(movie.load(path.c_str()), c.loaded) << c.file;
        EXPECT_EQ(movie.isLoaded(), c.loaded) << c.file;
        std::string reports;
        // Errors and warnings are joined in the order they came, so the table checks their
        // sequence as well as their text.
        for (const std::string &text : log.texts("we"))
            reports += text;
        EXPECT_EQ(reports, named(c.reports, path)) << c.file;
        // A movie that failed must not show frames it had parsed before the fault: either the
        // count is 0 or the load succeeded.
        EXPECT_EQ(movie.getNumFrames() == 0 || c.loaded, true) << c.file;
        // The root may be null after a failed load, which the table writes as 0 frames.
        FlashCharacterSprite *root = movie.getRootSprite();
        EXPECT_EQ(root ? root->getNumFrames() : 0, c.frames) << c.file;
        EXPECT_EQ(movie.getScriptVersion(), c.script_version) << c.file;
    }
    // The first definition won; the scaling grid reached its sprite.
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder->path("duplicates.swf").c_str()));
    auto *five = static_cast<FlashCharacterSprite *>(movie.getCharacter(5));
    // The first definition of 5 has two ShowFrames and the second has one, so 2 tells which of
    // them was kept.
    EXPECT_EQ(five->getNumFrames(), 2);
    // Id 0 belongs to the root sprite from the start, which is why defining a sprite 0 is reported
    // as a duplicate.
    EXPECT_EQ(movie.getCharacter(0), movie.getRootSprite());
    // The same movie object is loaded a second time: character 5 must now be the sprite of the new
    // file and not the one from duplicates.swf.
    ASSERT_TRUE(movie.load(folder->path("grid_sprite.swf").c_str()));
    EXPECT_EQ(static_cast<FlashCharacterSprite *>(movie.getCharacter(5))->getScalingGrid(),
              FlashRect(1, 9, -1, 9));
}


// The display-list tags frame by frame: what each frame's snapshot holds afterwards.
TEST_F(FlashMovieTest, FramesHoldTheirDisplayLists) {
    // Each ShowFrame closes a frame, and the list carries over into the next one, so a frame's
    // tags are changes to the frame before. Depth 1 is moved to another character, depth 3 is
    // emptied and refilled within one frame, and depth 1 is later removed and placed again under
    // another name.
    folder->python(R"(
m = w.matrix((2.0, 0.5), None, (100, -100))
tags = [w.place_object2(1, 100, name='a'), w.place_object2(2, 101), w.place_object2(3, 102),
        w.frame_label('first', 1), w.show_frame(),
        w.place_object2(1, 103, move=True), w.remove_object2(2), w.show_frame(),
        w.remove_object(102, 3), w.place_object(104, 3, m),
        w.place_object(105, 4, m, w.cxform((128, 128, 128), None)), w.show_frame(),
        w.remove_object2(1), w.place_object2(1, 103, name='b'),
        w.place_object3(5, 106, filters=w.u8(1) + w.u8(9), name='f'),
        w.show_frame(), w.end()]
open('lists.swf', 'wb').write(w.movie(tags, version=6))
)");
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder->path("lists.swf").c_str()));
    // An unknown filter costs just the filter: the load succeeds and the instance that carries it
    // is still placed, as 5:106f in the last frame shows.
    EXPECT_EQ(log.errors, "FlashFilterList::FlashFilterList(): unknown filter 9\n");
    FlashCharacterSprite *root = movie.getRootSprite();
    ASSERT_EQ(root->getNumFrames(), 4);
    // Writes a frame as "depth:character" plus name, in the order of the container, whose key is
    // the depth. An instance without a name adds nothing after the character, as in "2:101 ".
    auto contents = [&](int frame) {
        std::string out;
        for (auto &node : root->getFrame(frame)->getInstances())
            out += std::to_string(node.key) + ":" + std::to_string(node.data->character) +
                   node.data->name.get() + " ";
        return out;
    };
    EXPECT_EQ(contents(0), "1:100a 2:101 3:102 ");
    // The move gave no name, so the instance keeps "a" while its character goes from 100 to 103.
    EXPECT_EQ(contents(1), "1:103a 3:102 ");
    // Nothing touched depth 1 in this frame, yet it is still listed: a snapshot holds the complete
    // list and not the changes.
    EXPECT_EQ(contents(2), "1:103a 3:104 4:105 ");
    EXPECT_EQ(contents(3), "1:103b 3:104 4:105 5:106f ");
    EXPECT_EQ(root->getFrame(0)->getLabel(), String("first"));
    // A label belongs to the one frame it was written in and does not carry over as the instances
    // do.
    EXPECT_EQ(root->getFrame(1)->getLabel(), String(""));
    // A new character gives the instance a new id; the name is part of it too.
    FlashInstance *first = root->getFrame(0)->getInstance(1);
    FlashInstance *moved = root->getFrame(1)->getInstance(1);
    FlashInstance *renamed = root->getFrame(3)->getInstance(1);
    EXPECT_NE(first->getID(), moved->getID());
    EXPECT_NE(moved->getID(), renamed->getID());
    // The two frames hold separate instances, but their name, character and depth are equal, so
    // their ids are equal too. Objects found by id therefore last from frame to frame.
    EXPECT_EQ(moved->getID(), root->getFrame(2)->getInstance(1)->getID());
    // The id is the CRC32 of a text built from name, character and depth: "n" + "a", "c" + "100"
    // and "d" + "1", joined by colons, 10 bytes in all. Changing this text changes the ids of all
    // instances. The cast lets the id be compared as an unsigned value.
    EXPECT_EQ(unsigned(first->getID()), CRC32::calc("na:c100:d1", 10));
    // PlaceObject without a colour transform keeps the identity; with one, it reads it.
    FlashInstance *plain = root->getFrame(2)->getInstance(3);
    FlashInstance *tinted = root->getFrame(2)->getInstance(4);
    EXPECT_EQ(plain->cxform, FlashCXForm());
    EXPECT_EQ(plain->matrix.scale_x, 2.0f);
    EXPECT_EQ(plain->matrix.translate_y, -100.0f);
    // A multiplier of 256 stands for 1.0, so 128 halves the colour. The transform of the old
    // PlaceObject tag has no alpha part, and mult_a stays at 256.
    EXPECT_EQ(tinted->cxform.mult_g, 128);
    EXPECT_EQ(tinted->cxform.mult_a, 256);
}

TEST_F(FlashMovieTest, ClipActionsKeepTheirEventsAndLists) {
    // The same records are written for versions 5 and 6 because the event flags take 16 bits up to
    // version 5 and 32 bits from version 6. A parser that read the wrong width would lose its
    // place in the records that follow.
    folder->python(R"(
records = [(w.EVENT_ENTER_FRAME | w.EVENT_PRESS, w.Actions().op('Stop')),
           (w.EVENT_KEY_DOWN, w.Actions().op('Play', 'NextFrame'), 65)]
for version in (5, 6):
    tags = [w.place_object2(1, 5, actions=records, version=version), w.show_frame(), w.end()]
    open('clip%d.swf' % version, 'wb').write(w.movie(tags, version=version))
)");
    for (int version : {5, 6}) {
        RecordingMovie movie;
        std::string file = "clip" + std::to_string(version) + ".swf";
        ASSERT_TRUE(movie.load(folder->path(file).c_str())) << file;
        FlashInstance *instance = movie.getRootSprite()->getFrame(0)->getInstance(1);
        ASSERT_TRUE(instance->clip_actions) << file;
        const FlashClipActions &clip = *instance->clip_actions;
        // The instance's own flags are the union of its records' flags: 0x02 for enter frame in
        // the first and 0x40 for key down in the second give 0x42. The press bit, 0x04, is in the
        // second byte.
        EXPECT_EQ(clip.flags[0], 0x42) << file;
        EXPECT_EQ(clip.flags[1], 0x04) << file;
        ASSERT_EQ(clip.records.size(), 2) << file;
        EXPECT_EQ(clip.records[0].flags[0], 0x02) << file;
        EXPECT_EQ(clip.records[0].flags[1], 0x04) << file;
        // The count is one more than the operations given to the writer: one gives 2 here, two
        // give 3 below.
        EXPECT_EQ(clip.records[0].actions->getNumRecords(), 2) << file;
        EXPECT_EQ(clip.records[1].flags[0], 0x40) << file;
        EXPECT_EQ(clip.records[1].actions->getNumRecords(), 3) << file;
        // A copy shares the lists.
        FlashInstance copy(*instance);
        EXPECT_EQ(copy.clip_actions->records[1].actions.get(), clip.records[1].actions.get());
        EXPECT_EQ(log.errors, "") << file;
    }
}

// The movie's services: queries of an empty movie, exports, fonts, JPEG tables, the
// dictionary and the bitmaps that exports name.
TEST_F(FlashMovieTest, MovieServices) {
    // A movie that was never loaded has to answer all of its calls. It counts as stopped, drops
    // keys instead of queueing them, and its update and render do nothing that needs a root
    // sprite.
    RecordingMovie empty(&events);
    EXPECT_EQ(empty.isLoaded(), 0);
    EXPECT_EQ(empty.getWidth(), 0);
    EXPECT_EQ(empty.getNumFrames(), 0);
    EXPECT_EQ(empty.isStopped(), 1);
    EXPECT_EQ(empty.isPlaying(), 0);
    empty.addKey(65);
    EXPECT_EQ(empty.getNumKeys(), 0);
    empty.update(0.1f);
    empty.render(1, 1, 1);
    EXPECT_EQ(empty.getMouseX(), 0);

    folder->python(R"(
tags = [w.export_assets([(5, 'clip'), (9, 'picture'), (5, 'again'), (9, 'again')]),
        w.jpeg_tables(b''), w.define_sprite(5, [w.show_frame(), w.end()]), w.show_frame(),
        w.show_frame(), w.end()]
open('services.swf', 'wb').write(w.movie(tags, version=6, frame=(0, 6410, -20, 4780),
                                         rate=12.5))
open('tables.swf', 'wb').write(w.movie([w.jpeg_tables(b'\xff\xd8tables'), w.show_frame(),
                                       w.end()], version=6))
)");
    RecordingMovie movie(&events);
    ASSERT_TRUE(movie.load(folder->path("services.swf").c_str()));
    // Sizes come from the frame rectangle in twips, 20 to a pixel, with the fraction dropped: 6410
    // / 20 = 320.5 gives 320. The height is the difference of the edges, (4780 + 20) / 20 = 240,
    // so a top edge other than 0 must be subtracted.
    EXPECT_EQ(movie.getWidth(), 320);
    EXPECT_EQ(movie.getHeight(), 240);
    EXPECT_EQ(movie.getFrameRate(), 12.5f);
    EXPECT_EQ(movie.getExportID("clip"), 5);
    // The name was exported twice, first for 5 and then for 9; the later export replaces the
    // earlier.
    EXPECT_EQ(movie.getExportID("again"), 9);
    EXPECT_EQ(movie.getExportID("nothing"), -1);
    // Empty tables are replaced by the shortest JPEG stream, a start marker ff d8 followed by an
    // end marker ff d9. Tables with content, checked next, come back byte for byte.
    ASSERT_EQ(movie.getJPEGTablesSize(), 4);
    EXPECT_EQ(std::vector<unsigned char>(movie.getJPEGTables(), movie.getJPEGTables() + 4),
              std::vector<unsigned char>({0xff, 0xd8, 0xff, 0xd9}));
    RecordingMovie tables;
    ASSERT_TRUE(tables.load(folder->path("tables.swf").c_str()));
    // The bytes are taken with their size, so the comparison covers the length and does not count
    // on a closing zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(tables.getJPEGTables()),
                          size_t(tables.getJPEGTablesSize())),
              "\xff\xd8tables");

    // The root plays frames set from outside; stopped, it keeps them.
    EXPECT_EQ(movie.isPlaying(), 1);
    movie.stop();
    EXPECT_EQ(movie.isStopped(), 1);
    movie.setFrame(1);
    EXPECT_EQ(movie.getFrame(), 1);
    // The root has two frames, 0 and 1. A frame out of range is ignored and not clamped; the movie
    // stays where it was.
    movie.setFrame(7);
    EXPECT_EQ(movie.getFrame(), 1);
    movie.play();
    EXPECT_EQ(movie.isPlaying(), 1);
    // Negative scales are clamped to 0.
    movie.setFontScale(-2.0f);
    EXPECT_EQ(movie.getFontScale(), 0.0f);
    movie.addKey(65);
    EXPECT_EQ(movie.getNumKeys(), 1);
    // Keys wait in a queue until the next update, which empties it.
    movie.update(0.01f);
    EXPECT_EQ(movie.getNumKeys(), 0);
    // The mouse comes in pixels and is kept in twips, so 3 becomes 60 and -2 becomes -40. The
    // button value 32 is read back as 1.
    movie.render(3, -2, 32);
    EXPECT_EQ(movie.getMouseX(), 60);
    EXPECT_EQ(movie.getMouseY(), -40);
    EXPECT_EQ(movie.getMouseButton(), 1);

    // Device fonts by file name, each asked of the renderer once; a name that would be a
    // path asks for nothing.
    EXPECT_EQ(Flash::getFontFile("_sans", 1, 1), String("sansib.ttf"));
    EXPECT_EQ(Flash::getFontFile("_typewriter", 0, 1), String("typewriterb.ttf"));
    EXPECT_EQ(Flash::getFontFile("Arial", 0, 0), String("arial.ttf"));
    // Drops what the calls above may have recorded, so that just the font requests are compared.
    // Six calls follow and two requests are expected: the second "_serif" is answered from what is
    // already held, and names with a slash or backslash never reach the renderer.
    events.clear();
    movie.getFont("_serif", 1, 0);
    movie.getFont("_serif", 1, 0);
    movie.getFont("Arial", 0, 0);
    movie.getFont("../fonts/x", 0, 0);
    movie.getFont("a/b", 0, 0);
    movie.getFont("a\\b", 0, 0);
    EXPECT_EQ(events, std::vector<std::string>({"font serifi.ttf", "font arial.ttf"}));

    // The dictionary: free ids, removal, bitmaps by export name.
    EXPECT_EQ(movie.getFreeCharacterID(), 2);
    // The pointer is not kept, since constructing the character enters it in the movie's
    // dictionary under id 9. The exports "picture" and "again" now have a character to lead to.
    new FlashCharacterBitmap(&movie, 9);
    FlashCharacterSprite *five = static_cast<FlashCharacterSprite *>(movie.getCharacter(5));
    Image image;
    log.clear();
    // "clip" is exported but leads to a sprite, and "nothing" is not exported at all; the two
    // failures have different messages.
    EXPECT_FALSE(movie.getBitmapImage("clip", image));
    EXPECT_FALSE(movie.setBitmapImage("nothing", image));
    EXPECT_EQ(log.errors, "Flash::getBitmapImage(): bad \"clip\" character type 7\n"
                          "Flash::setBitmapImage(): can't find \"nothing\" character\n");
    Image picture;
    ASSERT_TRUE(picture.create2D(3, 2, Image::IMAGE_FORMAT_RGBA8));
    // Set under one name and read under the other: both names lead to id 9, so the width of 3 has
    // to come back.
    EXPECT_TRUE(movie.setBitmapImage("picture", picture));
    EXPECT_TRUE(movie.getBitmapImage("again", image));
    EXPECT_EQ(image.getWidth(), 3);
    EXPECT_EQ(movie.removeCharacter(five), 1);
    EXPECT_EQ(movie.getCharacter(5), nullptr);
    // The second removal finds no such character in the dictionary and returns 0 without any other
    // effect on the result.
    EXPECT_EQ(movie.removeCharacter(five), 0);
}


// The passes over a root that places 101 at depth 1, sprite 5 at depth 2 (holding 102) and 100
// at depth 3: children in depth order, the sprite's own before the next depth, the time step
// of one frame period at most, and a mask at depth 10 clipping to 12 over 11, 12 and 13.
TEST_F(FlashMovieTest, PassesWalkTheFramesInDepthOrder) {
    // The tags place depth 3 before depths 1 and 2, so the expected order can come only from the
    // depths and not from the order of the file.
    folder->python(R"(
sprite = w.define_sprite(5, [w.place_object2(1, 102), w.show_frame(), w.end()])
tags = [sprite, w.place_object2(3, 100), w.place_object2(1, 101), w.place_object2(2, 5),
        w.place_object2(10, 110, clip_depth=12), w.place_object2(11, 111),
        w.place_object2(12, 112, clip_depth=12), w.place_object2(13, 113), w.show_frame(),
        w.end()]
open('passes.swf', 'wb').write(w.movie(tags, version=6, rate=24.0))
)");
    RecordingMovie movie(&events);
    ASSERT_TRUE(movie.load(folder->path("passes.swf").c_str()));
    // The file places these ids without defining them. The characters are added after the load,
    // and the placements find them by id once the passes run.
    for (int id : {100, 101, 102, 110, 111, 112, 113})
        new RecordingCharacter(&movie, id, FlashRect(0, 100, 0, 100));
    // At 24 frames a second a period is 1 / 24 = 0.041667 s. The 0.1 s given here is longer, so
    // the characters are advanced by one period and the rest is not passed on.
    movie.update(0.1f);
    std::vector<std::string> expected;
    // Updating and advancing are two separate walks: all instances are updated before the first is
    // advanced. The path number counts the instances from the root's child down, so 102 inside the
    // sprite has 2.
    for (const char *pass : {"update", "advance 0.041667"}) {
        std::string p = pass;
        for (std::string child : {" 101 depth 1 path 1", " 102 depth 1 path 2",
                                  " 100 depth 3 path 1", " 110 depth 10 path 1",
                                  " 111 depth 11 path 1", " 112 depth 12 path 1",
                                  " 113 depth 13 path 1"})
            expected.push_back(p + child);
    }
    EXPECT_EQ(events, expected);
    events.clear();
    movie.render(0, 0, 0);
    // Mask 110 is drawn between "mask write" and "mask test", and what follows up to depth 12 is
    // drawn against it. 112 lies in that range but is a mask itself, with a clip depth equal to
    // its own depth: it covers nothing and leaves no event, though update and advance did reach
    // it. 113 lies beyond the clip depth and is drawn after the mask has ended.
    EXPECT_EQ(events, std::vector<std::string>({
                          "render 101 depth 1 path 1", "render 102 depth 1 path 2",
                          "render 100 depth 3 path 1", "begin mask", "mask write",
                          "render 110 depth 10 path 1", "mask test", "render 111 depth 11 path 1",
                          "end mask", "render 113 depth 13 path 1"}));
    // The mask's bounds clipped the masked instances and are given back afterwards.
    EXPECT_EQ(movie.getClipRect(), FlashRect(-1000000, 1000000, -1000000, 1000000));

    // An invisible instance is not drawn, but counts in its sprite's bounds.
    FlashCharacterSprite *root = movie.getRootSprite();
    // The instance of sprite 5 in the root's frame. Bounds and hit tests take the instance along
    // with the character, because a character can be placed many times.
    FlashInstance *sprite = root->getFrame(0)->getInstance(2);
    static_cast<FlashCharacterSprite *>(movie.getCharacter(5))
        ->getFrame(0)->getInstance(1)->visible = 0;
    events.clear();
    movie.render(0, 0, 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "render 102 depth 1 path 2"), 0);
    FlashRect bounds;
    movie.getCharacter(5)->getBounds(bounds, sprite);
    EXPECT_EQ(bounds, FlashRect(0, 100, 0, 100));
    // The left and top edges belong to the rectangle and the right edge does not, so x = 99 hits
    // and x = 100 misses. The only child is invisible here and the test still hits.
    EXPECT_TRUE(movie.getCharacter(5)->hitTest(sprite, 99, 0));
    EXPECT_FALSE(movie.getCharacter(5)->hitTest(sprite, 100, 0));
    EXPECT_EQ(log.errors, "");
}

// A sprite that places itself is walked 64 instances deep and no deeper, with one error for
// the movie; its bounds stop there too.
TEST_F(FlashMovieTest, SelfPlacingSpritesStopAtTheDepthLimit) {
    folder->python(R"(
sprite = w.define_sprite(5, [w.place_object2(1, 100), w.place_object2(2, 5), w.show_frame(),
                             w.end()])
open('self.swf', 'wb').write(w.movie([sprite, w.place_object2(1, 5), w.show_frame(), w.end()],
                                     version=6))
)");
    RecordingMovie movie(&events);
    ASSERT_TRUE(movie.load(folder->path("self.swf").c_str()));
    new RecordingCharacter(&movie, 100, FlashRect(0, 10, 0, 10));
    // Two updates and a render all run into the limit, so the single error expected below proves
    // that it is reported once for the movie and not once for each pass.
    movie.update(0.01f);
    movie.update(0.01f);
    movie.render(0, 0, 0);
    // Counts the events that begin with the given text; rfind() with position 0 can match at the
    // start only. "update 100" therefore leaves out the advance events, which start with another
    // word.
    auto count = [&](const std::string &pass) {
        return std::count_if(events.begin(), events.end(),
                             [&](const std::string &e) { return e.rfind(pass, 0) == 0; });
    };
    // 63 nested clips take part, each holding one 100; the deepest path has 64 ids.
    EXPECT_EQ(count("update 100"), 2 * 63);
    EXPECT_EQ(count("render 100"), 63);
    // The 100 lies at depth 1 and the nested clip at depth 2, so a clip draws its own 100 before
    // it goes deeper, and the deepest one comes last.
    EXPECT_EQ(events.back(), "render 100 depth 1 path 64");
    EXPECT_EQ(log.errors, "FlashCharacterSprite::update(): instances are nested too deep\n");
    FlashRect bounds;
    FlashInstance *top = movie.getRootSprite()->getFrame(0)->getInstance(1);
    movie.getCharacter(5)->getBounds(bounds, top);
    EXPECT_EQ(bounds, FlashRect(0, 10, 0, 10));
}

// A sprite that places itself twice makes a binary tree of instance paths 64 deep: objects are
// made for the first Flash::MAX_PATH_OBJECTS paths, the limit is reported once, and the
// passes end.
TEST_F(FlashMovieTest, SelfPlacingTreesStopAtTheObjectLimit) {
    // The number of paths doubles with each level, so the depth limit alone would still leave
    // about 2^63 of them. It takes a limit on the total to make the passes end.
    folder->python(R"(
sprite = w.define_sprite(5, [w.place_object2(1, 5), w.place_object2(2, 5), w.show_frame(),
                             w.end()])
open('tree.swf', 'wb').write(w.movie([sprite, w.place_object2(1, 5), w.show_frame(), w.end()],
                                     version=6))
)");
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder->path("tree.swf").c_str()));
    movie.update(0.01f);
    // The render meets the same tree as the update, and no further message is expected from it.
    movie.render(0, 0, 0);
    // Depth first: the first branch reaches the depth limit before the objects run out.
    EXPECT_EQ(log.errors, "FlashCharacterSprite::update(): instances are nested too deep\n"
                          "Flash::getPathObject(): too many objects\n");
}

// A button that places itself twice makes a binary tree 64 deep for its bounds: the walk stops
// at the depth and after as many visits as the sprites' walks make, each reported once.
TEST_F(FlashMovieTest, SelfPlacingButtonsStopAtTheVisitLimit) {
    // Both records of button 9 show button 9 again, and there is no shape anywhere below, so the
    // walk has nothing to add to the bounds.
    folder->python(R"(
records = [w.button_record(1, 9, 1), w.button_record(1, 9, 2)]
button = w.define_button(9, records, b'')
open('button.swf', 'wb').write(w.movie([button, w.place_object2(1, 9), w.show_frame(), w.end()],
                                       version=6))
)");
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder->path("button.swf").c_str())) << log.errors;
    FlashInstance *top = movie.getRootSprite()->getFrame(0)->getInstance(1);
    FlashRect bounds;
    movie.getCharacter(9)->getBounds(bounds, top);
    // Asked twice on purpose: the second walk runs into the same limits, and the messages must not
    // appear again.
    movie.getCharacter(9)->getBounds(bounds, top);
    EXPECT_EQ(bounds, FlashRect());
    EXPECT_EQ(log.errors, "FlashCharacterSprite::getBounds(): instances are nested too deep\n"
                          "FlashCharacterSprite::getBounds(): too many instances\n");
}

// Every instance path has one object: the same instance twice, and the same name, character
// and depth in another frame, give the same object; another path another one.
TEST_F(FlashMovieTest, OneObjectForEveryInstancePath) {
    // Sprite 5 places itself, which gives the clip "a" a nested clip. Character 9 is never
    // defined, so its instance can only have a plain object. The second frame moves depth 2 and
    // leaves depth 1 as it was.
    folder->python(R"(
sprite = w.define_sprite(5, [w.place_object2(1, 5, name='inner'), w.show_frame(), w.end()])
tags = [sprite, w.place_object2(1, 5, name='a'), w.place_object2(2, 9), w.show_frame(),
        w.place_object2(2, 9, move=True, matrix_bytes=w.matrix((2.0, 2.0))), w.show_frame(),
        w.end()]
open('objects.swf', 'wb').write(w.movie(tags, version=6))
)");
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder->path("objects.swf").c_str()));
    FlashCharacterSprite *root = movie.getRootSprite();
    FlashInstance *a0 = root->getFrame(0)->getInstance(1);
    FlashInstance *a1 = root->getFrame(1)->getInstance(1);
    // A path lists the instance ids from the root down. The root's own id is -1, so a child of the
    // root has a path of two entries.
    Vector<int> path;
    path.append(-1);
    path.append(a0->getID());
    FlashRef<FlashObject> first = movie.getPathObject(path, a0);
    FlashRef<FlashObject> again = movie.getPathObject(path, a0);
    FlashRef<FlashObject> next_frame = movie.getPathObject(path, a1);
    EXPECT_EQ(first.get(), again.get());
    EXPECT_EQ(first.get(), next_frame.get());
    EXPECT_EQ(first->getType(), FlashObject::TYPE_SPRITE);
    // The object is shared by the copies of the instance in different frames and refers to the one
    // it was last asked for with, here the one from frame 1.
    EXPECT_EQ(first->getInstance(), a1);
    EXPECT_EQ(movie.getObject(movie.getRootInstance()).get(), movie.getRootObject().get());
    // A pass makes the root the parent of its frame's instances: the walk from an instance up
    // its parents then gives the same path.
    movie.update(0.01f);
    // The parent is set by the pass and not by the load, so getObject() on a nested instance needs
    // an update first.
    EXPECT_EQ(a0->parent.get(), movie.getRootObject().get());
    EXPECT_EQ(movie.getObject(a0).get(), first.get());
    FlashInstance *plain = root->getFrame(0)->getInstance(2);
    FlashRef<FlashObject> other = movie.getObject(plain);
    EXPECT_NE(other.get(), first.get());
    EXPECT_EQ(other->getType(), FlashObject::TYPE_OBJECT);
    // The nested clip's object hangs below the outer one.
    FlashInstance *inner = static_cast<FlashCharacterSprite *>(movie.getCharacter(5))
                               ->getFrame(0)->getInstance(1);
    EXPECT_EQ(inner->parent->getType(), FlashObject::TYPE_SPRITE);
    EXPECT_EQ(movie.removeObject(other.get()), 1);
    EXPECT_EQ(movie.removeObject(other.get()), 0);
    // After the removal the path gets a new object. The reference in other still keeps the old one
    // alive, so the new one cannot have the same address and comparing the pointers is meaningful.
    EXPECT_NE(movie.getObject(plain).get(), other.get());
}

// Imports: a movie's exported character drawn by the importing movie; a movie importing
// itself, two importing each other and a chain deeper than 16 load with the can't-load error.
TEST_F(FlashMovieTest, ImportsLoadOnceAndNeverCycle) {
    // An import is written as url, local id and exported name. The chain has 20 files, more than
    // the limit allows to load, so its end, which names a file that was not written, is never
    // reached.
    folder->python(R"(
def movie(name, imports, exports=()):
    tags = [w.import_assets2(url, [(local, asset)]) for url, local, asset in imports]
    tags += [w.define_sprite(5, [w.show_frame(), w.end()]), w.export_assets(list(exports)),
             w.show_frame(), w.end()]
    open(name, 'wb').write(w.movie(tags, version=6))
movie('library.swf', [], [(5, 'clip')])
movie('user.swf', [('library.swf', 7, 'clip'), ('library.swf', 8, 'none'),
                   ('missing.swf', 9, 'clip')])
movie('self.swf', [('self.swf', 7, 'clip')], [(5, 'clip')])
movie('a.swf', [('b.swf', 7, 'clip')], [(5, 'clip')])
movie('b.swf', [('a.swf', 7, 'clip')], [(5, 'clip')])
for i in range(20):
    movie('chain%d.swf' % i, [('chain%d.swf' % (i + 1), 7, 'clip')], [(5, 'clip')])
)");
    const std::string dir = folder->path("");
    RecordingMovie user;
    ASSERT_TRUE(user.load((dir + "user.swf").c_str()));
    // The url is looked up in the folder of the importing movie. The messages go from the inside
    // out: the file cannot be opened, the load fails, the import is given up. The name "none",
    // which the library does not export, adds no error.
    EXPECT_EQ(log.errors, "FlashParser::load(): can't open \"" + dir + "missing.swf\" file\n"
                          "Flash::load(): can't load \"" + dir + "missing.swf\" file\n"
                          "Flash::parseImportAssets2(): can't load \"missing.swf\" file\n");
    FlashCharacter *clip = user.getCharacter(7);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getType(), FlashCharacter::TYPE_SPRITE);
    // The character belongs to the importing movie and not to the library, since the importing
    // movie draws it.
    EXPECT_EQ(clip->getMovie(), &user);
    // A failed import leaves its local id undefined and does not fail the movie.
    EXPECT_EQ(user.getCharacter(8), nullptr);
    EXPECT_EQ(user.getCharacter(9), nullptr);
    struct Case {
        const char *file;
        std::string error;
    };
    // The message names the file that was refused, at the place where the circle closes: a.swf
    // imports b.swf, whose import of a.swf is turned down. In the chain, chain0 to chain16 load,
    // which is 16 imports below the first movie, and chain17 is refused.
    const Case cases[] = {
        {"self.swf", "Flash::parseImportAssets2(): can't load \"self.swf\" file\n"},
        {"a.swf", "Flash::parseImportAssets2(): can't load \"a.swf\" file\n"},
        {"chain0.swf", "Flash::parseImportAssets2(): can't load \"chain17.swf\" file\n"},
    };
    for (const Case &c : cases) {
        log.clear();
        RecordingMovie movie;
        EXPECT_TRUE(movie.load((dir + c.file).c_str())) << c.file;
        // Compares the end of the log with the expected message. The min() keeps the position from
        // wrapping around when the log is shorter than the message, so a missing error shows as a
        // failed comparison and not as an exception from substr().
        EXPECT_EQ(log.errors.substr(log.errors.size() - std::min(log.errors.size(),
                                                                 c.error.size())),
                  c.error)
            << c.file;
        // One line in the log means one report: the movies above the refused import load normally
        // and add no messages of their own.
        EXPECT_EQ(std::count(log.errors.begin(), log.errors.end(), '\n'), 1)
            << c.file << ": " << log.errors;
    }
}

// N placements and M ShowFrames copy N x M instances from a small file: a movie's frames hold
// at most 2^22, and the load that would pass them fails before it takes a gigabyte.
TEST_F(FlashMovieTest, SnapshotsStopAtTheInstanceLimit) {
    // 1000 instances copied by 10000 ShowFrames would be 10,000,000, against a limit of 2^22 =
    // 4,194,304, which is passed in the 4195th frame.
    folder->python(R"(
tags = [w.place_object2(depth, 100) for depth in range(1, 1001)] + [w.show_frame()] * 10000
open('copies.swf', 'wb').write(w.movie(tags + [w.end()], version=6))
)");
    // Makes sure that the input really is small, so that the memory measured below comes from the
    // copies and not from the file.
    EXPECT_LT(folder->read("copies.swf").size(), 50000u);
    RecordingMovie movie;
#if defined(__SANITIZE_ADDRESS__)
    // Static, because the hooks are plain function pointers: a lambda passed as one cannot capture
    // local variables.
    static size_t peak;
    static bool watching;
    // A static initializer installs the hooks once even when the test is repeated in one process.
    // They stay installed afterwards, so the watching flag decides whether they measure.
    static const int hooks = __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void *, size_t) {
            // Sampled: reading the allocator's total costs more than an allocation.
            static unsigned int calls;
            // Reads the total at every 1024th allocation while watching. A short peak between two
            // samples can be missed, which matters little against a bound of a gigabyte.
            if (watching && (++calls & 1023) == 0)
                peak = std::max(peak, __sanitizer_get_current_allocated_bytes());
        },
        [](const volatile void *) {});
    (void)hooks;
    size_t before = __sanitizer_get_current_allocated_bytes();
    // Starting from the current total keeps peak - before from going below zero, which would wrap
    // around in size_t if no sample were taken.
    peak = before;
    watching = true;
    EXPECT_FALSE(movie.load(folder->path("copies.swf").c_str()));
    watching = false;
    // 2^30 bytes on top of what was in use before the load. The load must give up at the limit,
    // before the copies reach that size.
    EXPECT_LT(peak - before, size_t(1) << 30);
#else
    EXPECT_FALSE(movie.load(folder->path("copies.swf").c_str()));
#endif
    EXPECT_EQ(log.errors, "FlashCharacterSprite::parseTags(): too many instances\n"
                          "Flash::load(): can't parse \"" + folder->path("copies.swf") +
                              "\" file\n");
}

} // namespace
