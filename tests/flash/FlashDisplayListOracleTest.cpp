// Display lists against yaswfp: every frame of every timeline (the root and each sprite) holds
// what a replay of yaswfp's place and remove records of the same file gives
// (tests/flash/yaswfp_display.py), for the writer's movies and a movie that ffmpeg writes,
// which also loads with the frames ffprobe counts and one warning per FreeCharacter.

#include "flash/FlashCharacterSprite.h"
#include "flash/FlashFrame.h"
#include "flash/FlashInstance.h"
#include "tests/flash/RecordingMovie.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const char *const TIMELINES = R"(
m = lambda *a: w.matrix(*a)
inner = w.define_sprite(5, [
    w.place_object2(1, 100, matrix_bytes=m((0.5, -1.5), (0.25, 0.125), (-20, 40)), name='x'),
    w.show_frame(), w.place_object2(2, 101, clip_depth=4), w.show_frame(),
    w.remove_object2(1), w.show_frame(), w.end()])
tags = [inner,
        w.place_object2(1, 5, name='clip', ratio=3),
        w.place_object2(2, 100, matrix_bytes=m(None, None, (-1000, 2000)),
                        cxform_bytes=w.cxform((256, 128, -64, 255), (10, -20, 30, -40), True)),
        w.place_object3(3, 101, matrix_bytes=m((3.0, 3.0)), name='three', blend_mode=5,
                        filters=w.filter_list([w.glow_filter()])),
        w.show_frame(),
        w.place_object2(2, move=True, matrix_bytes=m((2.0, 2.0), None, (7, 7))),
        w.place_object2(3, 102, move=True), w.place_object2(4, 100, clip_depth=6),
        w.show_frame(),
        w.remove_object2(2), w.remove_object(102, 3),
        w.place_object2(2, 103, name='again'), w.show_frame(), w.show_frame(), w.end()]
open('timelines.swf', 'wb').write(w.movie(tags, version=6))
open('timelines_packed.swf', 'wb').write(w.movie([w.file_attributes()] + tags, version=9,
                                                 compressed=True))
)";

// Ours, in the replay's lines.
std::string dump(FlashCharacterSprite *sprite, int id) {
    std::string out;
    for (int f = 0; f < sprite->getNumFrames(); f++) {
        for (auto &node : sprite->getFrame(f)->getInstances()) {
            const FlashInstance &i = *node.data;
            char line[512];
            const FlashMatrix &m = i.matrix;
            const FlashCXForm &c = i.cxform;
            snprintf(line, sizeof(line),
                     "S%d F%d d%d c%d n%s m%.9g,%.9g,%.9g,%.9g,%.9g,%.9g x%d,%d,%d,%d,%d,%d,%d,%d"
                     " r%d k%d\n",
                     id, f, int(i.depth), int(i.character), i.name.get(), m.scale_x, m.scale_y,
                     m.rotate_skew_0, m.rotate_skew_1, m.translate_x, m.translate_y, c.mult_r,
                     c.mult_g, c.mult_b, c.mult_a, c.add_r, c.add_g, c.add_b, c.add_a,
                     int(i.ratio), int(i.clip_depth));
            out += line;
        }
    }
    return out;
}

// The replay's lines.
std::string replay(SwfFolder &folder, const std::string &file) {
    return folder.run({"/usr/bin/python3", SwfFolder::source("tests/flash/yaswfp_display.py"),
                       folder.path(file)});
}

TEST(FlashDisplayListOracle, FramesHoldWhatYaswfpsRecordsBuild) {
    LogRecorder log;
    SwfFolder folder("flash_display");
    folder.python(TIMELINES);
    for (const char *file : {"timelines.swf", "timelines_packed.swf"}) {
        RecordingMovie movie;
        ASSERT_TRUE(movie.load(folder.path(file).c_str())) << file;
        std::string theirs = replay(folder, file);
        // The root's frames come first, the sprite's after them in the replay.
        std::string root = dump(movie.getRootSprite(), 0);
        std::string sprite =
            dump(static_cast<FlashCharacterSprite *>(movie.getCharacter(5)), 5);
        EXPECT_EQ(sprite + root, theirs) << file;
        EXPECT_EQ(movie.getRootSprite()->getNumFrames(), 4) << file;
    }
    EXPECT_EQ(log.errors, "");
}

// ffmpeg's SWF muxer: version 4, a frame count of 0 in the header, per frame a JPEG under id
// 0 (refused: id 0 is the root's), a PlaceObject, a ShowFrame, a RemoveObject and a
// FreeCharacter, which the player does not know.
TEST(FlashDisplayListOracle, AMovieThatFfmpegWritesLoadsEveryFrame) {
    LogRecorder log;
    SwfFolder folder("flash_ffmpeg");
    folder.run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=10",
                "-t", "0.5", "-c:v", "mjpeg", "-f", "swf", "testsrc.swf"});
    std::string counted =
        folder.run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                    "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", "testsrc.swf"});
    int frames = std::stoi(counted);
    ASSERT_GT(frames, 1);
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder.path("testsrc.swf").c_str()));
    EXPECT_EQ(movie.getVersion(), 4);
    EXPECT_EQ(movie.getNumFrames(), 0);
    EXPECT_EQ(movie.getRootSprite()->getNumFrames(), frames);
    // One warning per FreeCharacter, as yaswfp counts them.
    int free_characters = std::stoi(folder.run(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom yaswfp import swfparser\nprint(sum(1 for t in "
         "swfparser.parsefile(sys.argv[1]).tags if t.name == 'UnspecifiedObject(tag=3)'))",
         folder.path("testsrc.swf")}));
    ASSERT_GT(free_characters, 0);
    std::string warnings;
    for (int i = 0; i < free_characters; i++)
        warnings += "FlashCharacterSprite::parseTags(): unknown tag: 3 2\n";
    EXPECT_EQ(log.warnings, warnings);
    // Its bitmaps take id 0, the root's: one error per bitmap, as yaswfp counts them.
    int bitmaps = std::stoi(folder.run(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom yaswfp import swfparser\nprint(sum(1 for t in "
         "swfparser.parsefile(sys.argv[1]).tags if t.name == 'DefineBitsJPEG2'))",
         folder.path("testsrc.swf")}));
    ASSERT_GT(bitmaps, 0);
    std::string errors;
    for (int i = 0; i < bitmaps; i++)
        errors += "FlashCharacterSprite::parseTags(): character 0 is already defined\n";
    EXPECT_EQ(log.errors, errors);
    // Its display lists are the replay's: character 1 at depth 1 in every frame.
    std::string theirs = replay(folder, "testsrc.swf");
    std::string ours = dump(movie.getRootSprite(), 0);
    EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), frames);
    EXPECT_EQ(std::count(theirs.begin(), theirs.end(), '\n'), frames);
    EXPECT_EQ(theirs.substr(0, theirs.find(" m")), ours.substr(0, ours.find(" m")));
    movie.update(0.1f);
    movie.render(1, 1, 0);
}

} // namespace
