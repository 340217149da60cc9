// The SWF reader against outside oracles: yaswfp (python3-yaswfp, an independent parser) reads
// the writer's movies and files that ffmpeg writes, and must see the same header, tags, RECT,
// MATRIX, CXFORM, display-list fields and action records as the reader (through the test
// dumper, tests/flash/SwfDump.h); every one of those files cut at every byte loads cleanly or
// fails with one error.

#include "tests/flash/SwfDump.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

namespace {

// The writer's movies: every tag and record the dumper decodes, in plain and compressed files
// and in SWF versions 4 to 10, with negative fields, wide bit counts and long tag headers.
const char *const MOVIES = R"(
a = w.Actions()
a.constant_pool(['alpha', 'beta', 'gamma'])
a.push('text', w.Float(-1.25), None, w.Register(3), True, False, 2.5, -1e300, 7, -7,
       0x7fffffff, w.Constant(2), w.Constant(300))
a.op('Trace', 'Add2', 'Equals2', 'Less2', 'Greater', 'ToNumber', 'ToString', 'GetVariable')
a.get_url('http://example.invalid/', '_self').goto_frame(3).goto_frame2(True, 2)
a.goto_frame2(False).store_register(2).wait_for_frame(4, 1).set_target('/clip')
a.goto_label('start').wait_for_frame2(2).get_url2(0x40).with_block(0).raw(0x9e)
a.label('loop').push(1).if_('out').jump('loop').label('out').if_(-3)
a.define_function('f', ['x', 'y'], w.Actions().push('x').op('GetVariable', 'Return'))
a.define_function2('g', [(1, 'p'), (0, 'q')], w.Actions().push(w.Register(1)).op('Return'),
                   registers=4, flags=0x2a, flags2=1)
a.raw(0x8f, b'\x00' * 7)
for name, code in w.ACTION_CODES.items():
    if 0 < code < 0x80 and name != 'FSCommand2':
        a.op(name)
square = w.rectangle_records(-400, -200, 400, 200)
grid = [w.bitmap_fill(7, w.matrix((20.0, -20.0), (0.5, -0.25), (-100, 3000))),
        w.linear([(0, (255, 0, 0)), (255, (0, 0, 255))], w.matrix((0.05, 0.05), None, (-1, 1))),
        w.radial([(0, (0, 0, 0, 0)), (128, (9, 9, 9, 9))], w.matrix(None, (1.0, -1.0))),
        w.solid((1, 2, 3, 4))]
sprite = w.define_sprite(9, [
    w.place_object2(1, 2, matrix_bytes=w.matrix(None, None, (1, -1))),
    w.do_action(w.Actions().op('Stop')), w.frame_label('inner'), w.show_frame(),
    w.remove_object2(1), w.show_frame(), w.end()])
display = [
    w.file_attributes(), w.set_background_color((10, 20, 30)),
    w.define_shape(2, (-400, 400, -200, 200), [w.solid((255, 0, 0, 128))],
                   [w.Line(20, (0, 0, 0, 255))], square, version=3),
    w.define_shape(3, (-65536, 65535, 0, 1), grid[:2], [], square, version=2),
    w.define_shape(4, (0, 1, -1, 0), grid, [], square, version=3),
    w.define_shape(5, (0, 10, 0, 10), [w.solid((1, 2, 3))], [], square, version=1),
    sprite,
    w.place_object2(1, 2, matrix_bytes=w.matrix((1.5, -0.5), (0.25, -0.25), (20, -40)),
                    cxform_bytes=w.cxform((256, -128, 0, 200), (0, 10, -20, -255), True),
                    name='first', ratio=65535, clip_depth=3),
    w.place_object2(2, 9, matrix_bytes=w.matrix(), name='clip'),
    w.place_object3(3, 4, matrix_bytes=w.matrix((-16384.0, 0.0), None, (-2 ** 20, 2 ** 20)),
                    cxform_bytes=w.cxform(None, (1, 2, 3, 4), True), name='third',
                    filters=w.filter_list([w.blur_filter(), w.color_matrix_filter(),
                                           w.convolution_filter(2, 3)]), blend_mode=3),
    w.place_object3(4, 5, blend_mode=1, cache_as_bitmap=1),
    w.frame_label('start'), w.do_action(a), w.show_frame(),
    w.remove_object2(3), w.place_object2(1, move=True, matrix_bytes=w.matrix((2.0, 2.0))),
    w.remove_object(9, 2), w.show_frame(), w.end()]
open('display.swf', 'wb').write(w.movie(display, version=8))
open('display_packed.swf', 'wb').write(w.movie(display, version=10, compressed=True))
old = [w.set_background_color((255, 255, 255)), w.define_shape(1, (0, 20, 0, 20),
       [w.solid((0, 255, 0))], [w.Line(1, (0, 0, 0))], square, version=1),
       w.place_object2(1, 1, matrix_bytes=w.matrix(None, None, (100, 100))),
       w.do_action(w.Actions().op('Play', 'NextFrame')), w.show_frame(), w.end()]
open('old.swf', 'wb').write(w.movie(old, version=4, frame=(0, 2000, 0, 1000), rate=12.5))
open('sprites.swf', 'wb').write(w.movie([sprite, w.place_object2(1, 9), w.show_frame(),
                                         w.end()], version=6, rate=0.5))
# Lists yaswfp cannot read (Push of undefined, an unknown code): compared by length.
unreadable = [w.do_action(w.Actions().push(w.UNDEFINED)),
              w.do_action(w.Actions().raw(0x85, b'abcd')), w.show_frame(), w.end()]
open('unreadable.swf', 'wb').write(w.movie(unreadable, version=7))
)";

class FlashReaderOracleTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new SwfFolder("flash_oracle");
        folder->python(MOVIES);
        const std::vector<std::string> ffmpeg = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi",
                                                 "-i", "testsrc=size=16x16:rate=4", "-t", "0.75"};
        std::vector<std::string> mjpeg = ffmpeg, flv = ffmpeg;
        mjpeg.insert(mjpeg.end(), {"-c:v", "mjpeg", "-f", "swf", "ffmpeg_mjpeg.swf"});
        flv.insert(flv.end(), {"-c:v", "flv1", "-f", "swf", "ffmpeg_flv.swf"});
        folder->run(mjpeg);
        folder->run(flv);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    static SwfFolder *folder;
    LogRecorder log;
};

SwfFolder *FlashReaderOracleTest::folder = nullptr;

const char *const FILES[] = {
    "display.swf", "display_packed.swf", "old.swf", "sprites.swf", "unreadable.swf",
    "ffmpeg_mjpeg.swf", "ffmpeg_flv.swf",
};

TEST_F(FlashReaderOracleTest, YaswfpReadsWhatTheReaderReads) {
    std::vector<std::string> args = {"/usr/bin/python3",
                                     SwfFolder::source("tests/flash/yaswfp_compare.py")};
    for (const char *file : FILES) {
        std::string json = swf_dump::movie(folder->path(file).c_str());
        ASSERT_FALSE(json.empty()) << file;
        folder->write(std::string(file) + ".json", json);
        args.push_back(folder->path(std::string(file) + ".json"));
        args.push_back(folder->path(file));
    }
    std::string output = folder->run(args);
    EXPECT_NE(output.find("7 files compared, 0 differences"), std::string::npos) << output;
    // ffmpeg's movies: version 4, no frame count, a JPEG per frame under id 0, FreeCharacter.
    std::string mjpeg = folder->read("ffmpeg_mjpeg.swf.json");
    EXPECT_EQ(mjpeg.rfind("{\"version\": 4,", 0), 0u) << mjpeg.substr(0, 200);
    EXPECT_NE(mjpeg.find("{\"code\": 21,"), std::string::npos);
    EXPECT_NE(mjpeg.find("{\"code\": 3,"), std::string::npos);
}

// Cut at every byte, a movie fails to load with one error (its header declares more than the
// file holds); with the header's length mended to the cut, it loads and every decoder stops at
// the end of the data.
TEST_F(FlashReaderOracleTest, EveryCutLoadsCleanlyOrFailsOnce) {
    for (const char *file : FILES) {
        const std::string bytes = folder->read(file);
        ASSERT_GT(bytes.size(), 8u) << file;
        const bool plain = bytes[0] == 'F';
        for (size_t cut = 0; cut < bytes.size(); cut++) {
            std::string part = bytes.substr(0, cut);
            folder->write("cut.swf", part);
            log.clear();
            FlashParser parser;
            EXPECT_FALSE(parser.load(folder->path("cut.swf").c_str())) << file << " " << cut;
            EXPECT_EQ(log.texts("e").size(), 1u) << file << " " << cut << ": " << log.errors;
            if (!plain || cut < 8)
                continue;
            for (int i = 0; i < 4; i++)
                part[4 + size_t(i)] = char(cut >> (8 * i));
            folder->write("cut.swf", part);
            std::string json = swf_dump::movie(folder->path("cut.swf").c_str());
            EXPECT_FALSE(json.empty()) << file << " " << cut;
        }
    }
}

} // namespace
