// The clips' display-list methods against Ruffle 0.6.0: coordinates under rotated and scaled
// parents, depths, clips made, attached, duplicated and removed, and hit tests of clips; then
// the rows that follow rules of their own (the point hit test, clamped depths, bad counts).

#include "flash/Flash.h"
#include "flash/FlashCharacterBitmap.h"
#include "flash/FlashContext.h"
#include "flash/FlashHost.h"
#include "image/Image.h"
#include "script/Interpreter.h"
#include "tests/flash/ClipScripts.h"
#include "tests/flash/RecordingMovie.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/* "p" (sprite 6, at (100, 50) px, scaled by 2) holds "a" (depth 1) and "b" (depth 5, turned by
 * a quarter and moved 10 px right), both the 20 px square clip 5, exported as "box". The root's
 * script `r` runs in its only frame; `tail` closes it.
 */
const char *const DISPLAY_MOVIE = R"(
def point(a, name, x, y):
    return a.push(name, 'x', x, 'y', y, 2).op('InitObject', 'SetVariable')

def display_movie(file, r):
    square = w.define_shape(1, (0, 400, 0, 400), [w.solid((255, 0, 0))], [],
                            w.rectangle_records(0, 0, 400, 400))
    box = w.define_sprite(5, [w.place_object2(1, 1), w.show_frame(), w.end()])
    turned = w.matrix(scale=(0.0, 0.0), rotate=(1.0, -1.0), translate=(200, 0))
    holder = w.define_sprite(6, [w.place_object2(1, 5, name='a'),
                                 w.place_object2(5, 5, name='b', matrix_bytes=turned),
                                 w.show_frame(), w.end()])
    placed = w.matrix(scale=(2.0, 2.0), translate=(2000, 1000))
    tags = [w.file_attributes(), square, box, holder, w.export_assets([(5, 'box')]),
            w.place_object2(1, 6, name='p', matrix_bytes=placed), w.do_action(r),
            w.show_frame(), w.end()]
    open(file, 'wb').write(w.movie(tags, version=8, rate=12.0, frame=(0, 8000, 0, 6000)))
)";

// The expected values can be worked out from the movie's matrices. The point q (5, 5) goes into
// p's space as ((5 - 100) / 2, (5 - 50) / 2) = (-47.5, -22.5), and pt, taken to the root through b
// and back again, ends where it began, at (10, 0). Among the depths, c starts at 3, moves to 7,
// then trades with e and stands at 9 while e takes 7. The clip f at 11, moved 200 px aside, is the
// one a cannot touch, whereas c lies right over a. With c removed, depth 9 is empty and the next
// highest is 12, one above f.
const char *const DISPLAY_SCRIPT = R"(
r = A()
trace_call(r, 'p', 'getNextHighestDepth'); trace_call(r, 'p.b', 'getDepth')
point(r, 'pt', 10, 0)
r.push('pt').op('GetVariable').push(1, 'p').op('GetVariable').push('b').op('GetMember')
r.push('localToGlobal').op('CallMethod', 'Pop')
trace_value(r, 'global x ', 'pt.x'); trace_value(r, 'global y ', 'pt.y')
r.push('pt').op('GetVariable').push(1, 'p').op('GetVariable').push('b').op('GetMember')
r.push('globalToLocal').op('CallMethod', 'Pop')
trace_value(r, 'local x ', 'pt.x'); trace_value(r, 'local y ', 'pt.y')
point(r, 'q', 5, 5)
r.push('q').op('GetVariable').push(1, 'p').op('GetVariable').push('globalToLocal')
r.op('CallMethod', 'Pop')
trace_value(r, 'p local x ', 'q.x'); trace_value(r, 'p local y ', 'q.y')
call(r, 'p', 'createEmptyMovieClip', 'e', 9); trace_call(r, 'p', 'getNextHighestDepth')
call(r, 'p', 'attachMovie', 'box', 'c', 3); trace_call(r, 'p.c', 'getDepth')
trace_call(r, 'p', 'getInstanceAtDepth', 3); trace_call(r, 'p', 'getInstanceAtDepth', 9)
call(r, 'p.c', 'swapDepths', 7); trace_call(r, 'p.c', 'getDepth')
r.push('p').op('GetVariable').push('e').op('GetMember').push(1, 'p').op('GetVariable')
r.push('c').op('GetMember').push('swapDepths').op('CallMethod', 'Pop')
trace_call(r, 'p.c', 'getDepth'); trace_call(r, 'p.e', 'getDepth')
call(r, 'p.a', 'duplicateMovieClip', 'd', 4); trace_call(r, 'p.d', 'getDepth')
trace_call(r, 'p', 'getNextHighestDepth')
call(r, 'p', 'attachMovie', 'box', 'f', 11)
get(r, 'p.f').push('_x', 200).op('SetMember')
for other in ['b', 'c', 'f']:
    r.push('p').op('GetVariable').push(other).op('GetMember').push(1, 'p').op('GetVariable')
    r.push('a').op('GetMember').push('hitTest').op('CallMethod', 'Trace')
call(r, 'p.c', 'removeMovieClip'); trace_value(r, 'c ', 'p.c')
trace_call(r, 'p', 'getInstanceAtDepth', 9); trace_call(r, 'p', 'getNextHighestDepth')
trace(r, '#end')
display_movie('display.swf', r)
)";

// Plays one movie for a single frame and returns what it logged, the scripts' traces as well as
// the player's own errors, in the order they came. The recorder is declared before the movie, so
// it still listens while the movie is destroyed.
std::vector<std::string> displayLines(const std::string &file) {
    LogRecorder log;
    RecordingMovie movie;
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so cannot
    // stand in a function that returns one.
    EXPECT_TRUE(movie.load(file.c_str())) << log.errors;
    movie.render(0, 0, 0);
    // One frame's time at the rate of 12 that display_movie writes into the header.
    movie.update(1.0f / 12.0f);
    return clipLines(log.errors);
}

// Both players run the same file and their lines are compared by position, so a trace added to the
// script needs no expected value here unless it comes before the first two, which are checked
// apart.
TEST(FlashDisplayMethods, AsInRuffle) {
    SwfFolder folder("flash_display_methods");
    // The order of the three pieces matters: the script calls the helpers and display_movie, so
    // Python must have met their definitions first.
    folder.python(CLIP_SCRIPT_PREFIX + DISPLAY_MOVIE + DISPLAY_SCRIPT);
    std::vector<std::string> ours = displayLines(folder.path("display.swf"));
    std::vector<std::string> ruffle = clipLines(folder.ruffleTraces("display.swf"));
    // Two empty lists would compare equal, so a Ruffle run that printed nothing has to fail here.
    ASSERT_FALSE(ruffle.empty());
    // Equal lengths come first, since the comparisons below pair the two lists from fixed offsets;
    // on a mismatch the raw Ruffle output is printed.
    ASSERT_EQ(ours.size(), ruffle.size()) << folder.ruffleTraces("display.swf");
    // Timeline depths are the tags' own 16-bit depths here (Flash offsets them by -16384 and
    // counts only its non-negative depths for the next highest): 5 + 1 and 5.
    const std::vector<std::string> own = {"6", "5"};
    // Ruffle's own two answers are pinned as well, so that the difference stays a known one: b's
    // tag depth 5 becomes 5 - 16384 = -16379, and with a and b both below zero the next highest
    // depth is 0.
    EXPECT_EQ(std::vector<std::string>(ruffle.begin(), ruffle.begin() + 2),
              (std::vector<std::string>{"0", "-16379"}));
    EXPECT_EQ(std::vector<std::string>(ours.begin(), ours.begin() + 2), own);
    // From the third line on no offset shows: the script asks only for depths it has set itself,
    // and the next highest depth is then decided by such a clip, for instance e at 9, which gives
    // 10 in both players.
    EXPECT_EQ(std::vector<std::string>(ours.begin() + 2, ours.end()),
              std::vector<std::string>(ruffle.begin() + 2, ruffle.end()));
}

// One row of the table: a fragment of script that gets a movie of its own, and the full log
// expected from it.
struct DisplayCase {
    // Shown when the row fails; it plays no part in the movie.
    const char *name;
    // Python that adds to the root script `r`.
    const char *script;
    // Matched whole and in order, errors included. A call that fails while being traced gives two
    // lines, its error and then the "undefined" it returned; one whose result is popped gives the
    // error alone.
    std::vector<std::string> lines;
};

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<DisplayCase> &displayCases() {
    // The numbers follow from the movie. Depths are held to 0..65535, so -1 becomes 0 and 70000
    // becomes 65535. For the point hit test, a covers 0 to 20 px in p's space: (5, 5) is inside,
    // while (110, 60), the same spot in the root's coordinates since 2 * 5 + 100 = 110 and 2 * 5 +
    // 50 = 60, is outside. Two timeline children trade places, a going to 5 and b to 1, but a clip
    // made by script that moves to 5 leaves b there too, and b is still found by its name.
    static const std::vector<DisplayCase> cases = {
        {"depths beyond 16 bits are clamped",
         "call(r, 'p', 'createEmptyMovieClip', 'lo', -1); trace_call(r, 'p.lo', 'getDepth')\n"
         "call(r, 'p', 'attachMovie', 'box', 'hi', 70000); trace_call(r, 'p.hi', 'getDepth')\n"
         "call(r, 'p.lo', 'swapDepths', 99999); trace_call(r, 'p.lo', 'getDepth')\n"
         "call(r, 'p.hi', 'swapDepths', -5); trace_call(r, 'p.hi', 'getDepth')",
         {"0", "65535", "65535", "0"}},
        {"a point hit test is in the parent's space",
         "trace_call(r, 'p.a', 'hitTest', 5, 5); trace_call(r, 'p.a', 'hitTest', 110, 60)\n"
         "trace_call(r, 'p.a', 'hitTest', 1, 2, 3)",
         {"true", "false", "flash_sprite_hit_test(): bad number of arguments", "undefined"}},
        {"bad counts and missing characters",
         "trace_call(r, 'p', 'createEmptyMovieClip', 'x')\n"
         "trace_call(r, 'p', 'duplicateMovieClip', 'x')\n"
         "trace_call(r, 'p', 'attachMovie', 'none', 'x', 1)\n"
         "trace_call(r, 'p', 'getInstanceAtDepth')",
         {"flash_sprite_create_empty_movie_clip(): bad number of arguments", "undefined",
          "flash_sprite_duplicate_movie_clip(): bad number of arguments", "undefined",
          "flash_sprite_attach_movie(): can't find \"none\" character", "undefined",
          "FlashFunction51(): bad number of arguments", "undefined"}},
        {"a dynamic child swapped to a timeline depth shares it",
         "call(r, 'p', 'createEmptyMovieClip', 'e', 9); call(r, 'p.e', 'swapDepths', 5)\n"
         "trace_call(r, 'p.e', 'getDepth'); trace_call(r, 'p.b', 'getDepth')\n"
         "trace_value(r, '', 'p.b._name')",
         {"5", "5", "b"}},
        {"timeline children swap in the snapshot",
         "call(r, 'p.a', 'swapDepths', 5); trace_call(r, 'p.a', 'getDepth')\n"
         "trace_call(r, 'p.b', 'getDepth'); call(r, 'p.b', 'swapDepths', 8)\n"
         "trace_call(r, 'p.b', 'getDepth'); trace_call(r, 'p', 'getNextHighestDepth')",
         {"5", "1", "8", "9"}},
        {"a point without x and y",
         "r.push('o', 0).op('InitObject', 'SetVariable')\n"
         "r.push('o').op('GetVariable').push(1, 'p').op('GetVariable')\n"
         "r.push('localToGlobal').op('CallMethod', 'Pop')",
         {"flash_sprite_local_to_global(): bad argument"}},
    };
    return cases;
}

// Writes the movies of the whole table in one Python run, then plays them one by one, each in a
// fresh movie with a fresh log, so no row sees another's clips or errors.
TEST(FlashDisplayMethods, CasesOfTheirOwn) {
    SwfFolder folder("flash_display_cases");
    std::string code = CLIP_SCRIPT_PREFIX + DISPLAY_MOVIE;
    const std::vector<DisplayCase> &cases = displayCases();
    for (size_t i = 0; i < cases.size(); i++) {
        // Each row starts from a new `r`; without that its movie would also run the scripts of the
        // rows before it. The line break after the fragment is needed because the fragments don't
        // end with one.
        code += "r = A()\n" + std::string(cases[i].script) + "\n";
        // The row's index names its file, and the loop below builds the same name from it.
        code += "display_movie('case" + std::to_string(i) + ".swf', r)\n";
    }
    folder.python(code);
    for (size_t i = 0; i < cases.size(); i++)
        EXPECT_EQ(displayLines(folder.path("case" + std::to_string(i) + ".swf")), cases[i].lines)
            << cases[i].name;
}

// The system interpreter alone.
class ImageFlashHost : public FlashHost {
public:
    // The one lookup that is overridden. The world and the editor keep the answers of the base
    // class, which is why the test below expects both to be reported as not loaded.
    Interpreter *getSystemInterpreter() const override { return system; }
    // Borrowed: the test owns the interpreter and keeps it alive for as long as the host is in
    // use.
    Interpreter *system = nullptr;
};

/* loadMovie: a 64 x 32 PNG that ImageMagick makes (a left half red, the right half blue),
 * through "img://" and through an Image of the system script; what it refuses leaves the clip.
 */
TEST(FlashDisplayMethods, LoadMovieReplacesTheTimelineByTheImage) {
    SwfFolder folder("flash_display_load");
    // The two 32 px squares are joined side by side, and the PNG32 prefix makes ImageMagick write
    // an alpha channel, so the pixels can be compared as four components.
    folder.run({"convert", "-size", "32x32", "xc:#ff0000", "-size", "32x32", "xc:#0000ff",
                "+append", "PNG32:" + folder.path("pic.png")});
    // Declared ahead of the host and the movie, and so destroyed after them; `pic` is looked up in
    // it while the movie plays.
    Interpreter system;
    LogRecorder log;
    // `pic` is the variable a load should find, and `number` is there to be refused for its type.
    ASSERT_EQ(system.compile(("Image pic = new Image(\"" + folder.path("pic.png") +
                              "\");\nint number = 3;\n").c_str(), "system.cpp"), 1)
        << log.errors;
    ImageFlashHost host;
    host.system = &system;
    FlashHost::set(&host);
    // Two loads succeed, into p.a and into the new clip p.s; the four aimed at p itself are
    // refused. The closing getNextHighestDepth shows that p kept its children: s is still at 20,
    // so the answer is 21. The widths are in the parent's units, hence 64 for p.a although p is
    // scaled by 2.
    std::string script =
        "r = A()\n"
        "call(r, 'p.a', 'loadMovie', 'img://" + folder.path("pic.png") + "')\n"
        "trace_call(r, 'p.a', 'getNextHighestDepth'); trace_call(r, 'p.a', 'getInstanceAtDepth', 1)\n"
        "trace_value(r, 'w ', 'p.a._width'); trace_value(r, 'h ', 'p.a._height')\n"
        "call(r, 'p', 'createEmptyMovieClip', 's', 20)\n"
        "call(r, 'p.s', 'loadMovie', 'system://pic'); trace_value(r, 'w ', 'p.s._width')\n"
        "call(r, 'p', 'loadMovie', 'world://pic'); call(r, 'p', 'loadMovie', 'editor://pic')\n"
        "call(r, 'p', 'loadMovie', 'system://number'); call(r, 'p', 'loadMovie', 'none.png')\n"
        "trace_call(r, 'p', 'getNextHighestDepth')\n"
        "display_movie('load.swf', r)\n";
    folder.python(CLIP_SCRIPT_PREFIX + DISPLAY_MOVIE + script);
    // Drops what the preparation logged, so that the list below begins with the movie's own lines.
    log.clear();
    {
        // The inner block ends the movie's life while the host is still registered and the
        // interpreter still exists.
        RecordingMovie movie;
        ASSERT_TRUE(movie.load(folder.path("load.swf").c_str()));
        movie.render(0, 0, 0);
        movie.update(1.0f / 12.0f);
        EXPECT_EQ(clipLines(log.errors),
                  (std::vector<std::string>{
                      // The shape's instance never had an object: the value holds none.
                      "2", "object NULL", "w 64", "h 32", "w 64",
                      "flash_sprite_load_movie(): world is not loaded",
                      "flash_sprite_load_movie(): editor is not loaded",
                      "flash_sprite_load_movie(): bad variable type int: 3",
                      "ImageFilePNG::load(): can't open \"none.png\" file",
                      "flash_sprite_load_movie(): can't load \"none.png\"", "21"}));
        // The bitmaps hold the file's pixels: red on the left, blue on the right.
        auto rgba = [](const Image::Pixel &p) {
            // Turns a pixel into a vector of ints, which gtest can compare and print component by
            // component.
            return std::vector<int>{p.i[0], p.i[1], p.i[2], p.i[3]};
        };
        int bitmaps = 0;
        // Ids for loaded images are given out at run time, so the dictionary is searched instead
        // of asking for fixed ones; ids without a character give null and are skipped.
        for (int id = 0; id < 64; id++) {
            FlashCharacter *character = movie.getCharacter(id);
            if (character == nullptr || character->getType() != FlashCharacter::TYPE_BITMAP)
                continue;
            // The cast relies on the type test just above.
            const Image &image = static_cast<FlashCharacterBitmap *>(character)->getImage();
            // The size is fatal when wrong, since (63, 31) below is the last pixel of a 64 x 32
            // image.
            ASSERT_EQ(image.getWidth(), 64);
            ASSERT_EQ(image.getHeight(), 32);
            EXPECT_EQ(rgba(image.get2D(0, 0)), (std::vector<int>{255, 0, 0, 255}));
            EXPECT_EQ(rgba(image.get2D(63, 31)), (std::vector<int>{0, 0, 255, 255}));
            bitmaps++;
        }
        // One bitmap for each load that succeeded, even though both show the same picture; the
        // refused loads left none behind.
        EXPECT_EQ(bitmaps, 2);
    }
    // The host is a local of this test, so its address must not stay registered once the test
    // returns.
    FlashHost::set(nullptr);
}

/* Clips that load an image into themselves and remove themselves from their own frame script,
 * one attached per update for a thousand updates: what they made leaves the dictionary with them.
 */
TEST(FlashDisplayMethods, ClipsReplacingAndRemovingThemselves) {
    SwfFolder folder("flash_display_self");
    folder.run({"convert", "-size", "8x4", "xc:#00ff00", "PNG32:" + folder.path("dot.png")});
    // `body` is the frame script of the exported clip `me`: it loads the image, traces 2, one
    // above the depth 1 where the image sits, and removes its own clip while still running. The
    // root's onEnterFrame attaches `me` as "self" at depth 1 each time, so every new clip takes
    // over the name and depth of the one before it.
    std::string script =
        "body = A()\n"
        "call(body, 'this', 'loadMovie', 'img://" + folder.path("dot.png") + "')\n"
        "trace_call(body, 'this', 'getNextHighestDepth')\n"
        "call(body, 'this', 'removeMovieClip')\n"
        "me = w.define_sprite(7, [w.do_action(body), w.show_frame(), w.show_frame(), w.end()])\n"
        "r = A().push('n', 0).op('SetVariable')\n"
        "enter = counter(A(), 'n')\n"
        "enter.push(1, 'self', 'me', 3, 'this').op('GetVariable').push('attachMovie')\n"
        "enter.op('CallMethod', 'Pop')\n"
        "handler(r, 'this', 'onEnterFrame', enter)\n"
        "tags = [w.file_attributes(), me, w.export_assets([(7, 'me')]), w.do_action(r),\n"
        "        w.show_frame(), w.end()]\n"
        "open('self.swf', 'wb').write(w.movie(tags, version=8, rate=12.0,\n"
        "                                     frame=(0, 2000, 0, 2000)))\n";
    folder.python(CLIP_SCRIPT_PREFIX + DISPLAY_MOVIE + script);
    LogRecorder log;
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder.path("self.swf").c_str()));
    // The baseline is taken after loading and before the first update, when the movie's own
    // characters are in the dictionary but nothing made by a script is.
    int first_free = movie.getFreeCharacterID();
    for (int i = 0; i < 1000; i++) {
        movie.update(1.0f / 12.0f);
        movie.render(0, 0, 0);
    }
    // Every clip but the one attached last ran its frame: the image's two children, then gone.
    EXPECT_EQ(clipLines(log.errors), std::vector<std::string>(999, "2"));
    // The extra one leaves room for the clip attached by the last update, which has not yet run
    // the script that removes it. If the clips left their characters behind, the free id would
    // have climbed by about a thousand.
    EXPECT_LE(movie.getFreeCharacterID(), first_free + 1);
}

// With every id an instance can name taken, the methods that make characters refuse.
TEST(FlashDisplayMethods, NoCharacterPastSixteenBits) {
    SwfFolder folder("flash_display_ids");
    folder.python(CLIP_SCRIPT_PREFIX + DISPLAY_MOVIE + "display_movie('ids.swf', A())\n");
    LogRecorder log;
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder.path("ids.swf").c_str()));
    // Asking for a free id again after each new character steps over the ids the movie already
    // uses, such as 1, 5 and 6, and ends once the lowest free one is 65536, too large for a 16-bit
    // field.
    for (int id = movie.getFreeCharacterID(); id <= 65535; id = movie.getFreeCharacterID())
        new RecordingCharacter(&movie, id);
    // The methods are called on the root directly, without a script or a played frame, so nothing
    // else can add to the log.
    FlashObject *root = movie.getRootObject().get();
    FlashContext *context = root->getContext();
    // The arguments are valid in number and kind, and "box" is a name the movie does export, so
    // the lack of an id is the only reason left to refuse: name and depth for
    // createEmptyMovieClip, then export name, instance name and depth for attachMovie.
    Vector<FlashVariable> two, three;
    two.append(FlashVariable("x"));
    two.append(FlashVariable(1));
    three.append(FlashVariable("box"));
    three.append(FlashVariable("x"));
    three.append(FlashVariable(1));
    // Discards what was logged while loading and filling the dictionary.
    log.clear();
    FlashVariable result;
    root->runFunction(result, "createEmptyMovieClip", context, two);
    EXPECT_TRUE(result.isUndefined());
    root->runFunction(result, "attachMovie", context, three);
    EXPECT_TRUE(result.isUndefined());
    // The whole log is compared: exactly one error per call, in the order of the calls.
    EXPECT_EQ(log.errors, "flash_sprite_create_empty_movie_clip(): can't create character\n"
                          "flash_sprite_attach_movie(): can't create character\n");
}

} // namespace
