// Movie clips over movies that tests/flash/script_actions.py writes: playback, frame clock,
// timers, events, children by name, Key, Mouse, Stage and Color, each case the lines its movie
// traces over a few updates at the movie's frame rate; then what scripts may remove while the
// player walks it.

#include "flash/Flash.h"
#include "flash/FlashCharacterSprite.h"
#include "flash/FlashContext.h"
#include "flash/FlashFrame.h"
#include "flash/FlashInstance.h"
#include "flash/FlashCharacterButton.h"
#include "flash/FlashCharacterEdit.h"
#include "flash/FlashObjectButton.h"
#include "flash/FlashObjectColor.h"
#include "flash/FlashObjectEdit.h"
#include "flash/FlashObjectKey.h"
#include "flash/FlashObjectSprite.h"
#include "platform/App.h"
#include "tests/flash/ClipScripts.h"
#include "tests/flash/RecordingMovie.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

/* Every case's movie: "k" (sprite 5, three frames tracing k1, k2, k3, the second labelled
 * "two", exported as "kk") at depth 1, "e" (sprite 6, no frames) at depth 2, the sprite 7 of
 * one frame exported as "one", and the case's root script `r` in the root's only frame. `extra` adds tags to the
 * root's first frame; `rate` is the frame rate.
 */
const char *const CLIP_CASE_MOVIE = R"(
def clip_movie(file, r, extra=(), rate=12.0):
    k = w.define_sprite(5, [w.do_action(trace(A(), 'k1')), w.show_frame(), w.frame_label('two'),
                            w.do_action(trace(A(), 'k2')), w.show_frame(),
                            w.do_action(trace(A(), 'k3')), w.show_frame(), w.end()])
    e = w.define_sprite(6, [w.end()])
    one = w.define_sprite(7, [w.show_frame(), w.end()])
    tags = [w.file_attributes(), k, e, one, w.export_assets([(7, 'one'), (5, 'kk')]),
            w.place_object2(1, 5, name='k'), w.place_object2(2, 6, name='e')] + list(extra) + \
           [w.do_action(r), w.show_frame(), w.end()]
    open(file, 'wb').write(w.movie(tags, version=8, rate=rate, frame=(0, 11000, 0, 8000)))
)";

struct ClipCase {
    const char *name;
    // Python that builds the root script `r` (and may set `extra` and `rate`).
    const char *script;
    int updates;
    std::vector<std::string> lines;
};

const std::vector<ClipCase> &clipCases() {
    static const std::vector<ClipCase> cases = {
        {"a clip without frames",
         "trace_value(r, '', 'e._currentframe'); trace_value(r, '', 'e._totalframes')\n"
         "handler(r, 'e', 'onEnterFrame', trace(A(), 'e enter'))",
         3,
         {"k1", "0", "0", "k2", "e enter", "k3", "e enter"}},
        {"sent to a frame before its first update",
         "r.push(3, 'late', 'kk', 3, 'this').op('GetVariable').push('attachMovie')\n"
         "r.op('CallMethod', 'Pop')\n"
         "handler(r, 'late', 'onLoad', trace(A(), 'load'))\n"
         "call(r, 'late', 'gotoAndStop', 3)",
         3,
         {"k1", "k1", "k3", "k2", "k3"}},
        {"a stopped clip still enters frames",
         "call(r, 'k', 'stop')\n"
         "handler(r, 'k', 'onEnterFrame', trace_value(A(), 'enter ', 'this._currentframe'))",
         3,
         {"k1", "enter 1", "enter 1"}},
        {"gotoAndPlay of the current frame and of a missing label",
         "call(r, 'k', 'stop'); call(r, 'k', 'gotoAndPlay', 1)\n"
         "trace_value(r, '', 'k._currentframe')\n"
         "call(r, 'k', 'stop'); call(r, 'k', 'gotoAndPlay', 'none')",
         2,
         {"k1", "1", "k2"}},
        {"setFrame counts from 0, gotoAndStop from 1",
         "call(r, 'k', 'setFrame', 2); trace_value(r, '', 'k._currentframe')\n"
         "call(r, 'k', 'gotoAndStop', 2); trace_value(r, '', 'k._currentframe')\n"
         "call(r, 'k', 'gotoAndStop', 'two'); trace_value(r, '', 'k._currentframe')",
         1,
         {"k1", "k3", "3", "k2", "2", "2"}},
        {"nextFrame on the last frame and prevFrame on the first",
         "call(r, 'k', 'prevFrame'); trace_value(r, '', 'k._currentframe')\n"
         "call(r, 'k', 'gotoAndStop', 3); call(r, 'k', 'nextFrame')\n"
         "trace_value(r, '', 'k._currentframe')",
         1,
         {"k1", "1", "k3", "3"}},
        {"_currentframe written",
         "call(r, 'k', 'stop')\n"
         "get(r, 'k').push('_currentframe', 2.7).op('SetMember')\n"
         "trace_value(r, '', 'k._currentframe')",
         1,
         {"k1", "k2", "2"}},
        {"timeouts and intervals of 0",
         "timer(r, 'setTimeout', 0, trace(A(), 't')).op('Pop')\n"
         "timer(r, 'setInterval', 0, trace(A(), 'i')).op('Pop')",
         4,
         {"k1", "t", "i", "k2", "i", "k3", "i", "k1"}},
        {"clearInterval reaches only its own clip's timers",
         "call(r, 'k', 'stop')\n"
         "r.push(0).define_function('', [], trace(A(), 'k timer')).push(2, 'k')\n"
         "r.op('GetVariable').push('setInterval').op('CallMethod')\n"
         "r.push(1, 'clearInterval').op('CallFunction', 'Pop')",
         3,
         {"k1", "k timer", "k timer"}},
        {"a timer of too few arguments",
         "r.push(0).define_function('', [], trace(A(), 'never')).push(1, 'k')\n"
         "r.op('GetVariable').push('setTimeout').op('CallMethod', 'Trace')",
         2,
         {"k1", "flash_sprite_set_timeout(): bad number of arguments", "undefined", "k2"}},
        {"onEnterFrame of the clip, then of its prototype",
         "handler(r, 'k', 'onEnterFrame', trace(A(), 'own'))\n"
         "r.push('p', 0, 'Object').op('NewObject', 'SetVariable')\n"
         "handler(r, 'p', 'onEnterFrame', trace(A(), 'proto'))\n"
         "get(r, 'k').push('prototype').push('p').op('GetVariable', 'SetMember')",
         2,
         {"k1", "own", "proto", "k2"}},
        {"children of one name: the deepest, then the script's",
         "trace_value(r, '', 'd._totalframes')\n"
         "r.push(10, 'd', 2, 'this').op('GetVariable').push('createEmptyMovieClip')\n"
         "r.op('CallMethod', 'Pop')\n"
         "trace_value(r, '', 'd._totalframes')\n"
         "extra = [w.place_object2(3, 6, name='d'), w.place_object2(4, 5, name='d')]",
         1,
         {"k1", "k1", "3", "1"}},
        {"a renamed child is found by its new name",
         "get(r, 'k').push('_name', 'q').op('SetMember')\n"
         "trace_value(r, '', 'q._totalframes')",
         1,
         {"k1", "3"}},
        {"the stage's size",
         "trace_value(r, '', 'Stage.width'); trace_value(r, '', 'Stage.height')",
         1,
         {"k1", "550", "400"}},
        {"setRGB and the transform it leaves",
         "r.push('c', 'k').op('GetVariable').push(1, 'Color').op('NewObject', 'SetVariable')\n"
         "r.push(0xff8000, 1, 'c').op('GetVariable').push('setRGB').op('CallMethod', 'Pop')\n"
         "r.push(0, 'c').op('GetVariable').push('getRGB').op('CallMethod', 'Trace')\n"
         "r.push('t', 0, 'c').op('GetVariable').push('getTransform')\n"
         "r.op('CallMethod', 'SetVariable')\n"
         "trace_value(r, '', 't.aa'); trace_value(r, '', 't.ab')",
         1,
         {"k1", "16744448", "0", "255"}},
        {"setTransform in percent",
         "r.push('c', 'k').op('GetVariable').push(1, 'Color').op('NewObject', 'SetVariable')\n"
         "r.push('ra', 50, 'bb', -20, 2).op('InitObject')\n"
         "r.push(1, 'c').op('GetVariable').push('setTransform').op('CallMethod', 'Pop')\n"
         "r.push('t', 0, 'c').op('GetVariable').push('getTransform')\n"
         "r.op('CallMethod', 'SetVariable')\n"
         "for m in ['ra', 'ga', 'bb', 'ab']: trace_value(r, '', 't.' + m)",
         1,
         {"k1", "50", "100", "-20", "0"}},
        {"a Color whose clip was removed",
         "r.push('m', 5, 'm', 2, 'this').op('GetVariable').push('createEmptyMovieClip')\n"
         "r.op('CallMethod', 'SetVariable')\n"
         "r.push('c', 'm').op('GetVariable').push(1, 'Color').op('NewObject', 'SetVariable')\n"
         "call(r, 'm', 'removeMovieClip')\n"
         "r.push(255, 1, 'c').op('GetVariable').push('setRGB').op('CallMethod', 'Pop')\n"
         "r.push(0, 'c').op('GetVariable').push('getRGB').op('CallMethod', 'Trace')",
         1,
         {"k1", "undefined"}},
        {"a movie of frame rate 0 advances no frame",
         "rate = 0.0\n"
         "handler(r, 'k', 'onEnterFrame', trace(A(), 'enter'))",
         3,
         {"k1"}},
        // At 24 frames per second an engine step of 0.1 s advances 1/24 s: the timeout of 50
        // ms fires at the third update, and the clip moves one frame per update.
        {"the advance step is at most one frame period",
         "rate = 24.0\n"
         "timer(r, 'setTimeout', 50, trace(A(), 't')).op('Pop')",
         3,
         {"k1", "k2", "t", "k3"}},
        {"Key listeners: codes, a repeated add, a remove of a stranger",
         "r.push('o', 0, 'Object').op('NewObject', 'SetVariable')\n"
         "keys = A().push('')\n"
         "keys.push(0, 'Key').op('GetVariable').push('getCode').op('CallMethod', 'Add2')\n"
         "keys.push(' ').op('Add2')\n"
         "keys.push(0, 'Key').op('GetVariable').push('getAscii').op('CallMethod', 'Add2')\n"
         "keys.op('Trace')\n"
         "handler(r, 'o', 'onKeyDown', keys)\n"
         "for i in range(2):\n"
         "    r.push('o').op('GetVariable').push(1, 'Key').op('GetVariable')\n"
         "    r.push('addListener').op('CallMethod', 'Pop')\n"
         "r.push('q', 0, 'Object').op('NewObject', 'SetVariable')\n"
         "r.push('q').op('GetVariable').push(1, 'Key').op('GetVariable')\n"
         "r.push('removeListener').op('CallMethod', 'Trace')\n"
         "r.push('q2', 0, 'Object').op('NewObject', 'SetVariable')\n"
         "handler(r, 'q2', 'onKeyDown', trace(A(), 'k listener'))\n"
         "r.push('q2').op('GetVariable').push(1, 'k').op('GetVariable').push('Key')\n"
         "r.op('GetMember').push('addListener').op('CallMethod', 'Pop')",
         2,
         {"k1", "false", "k listener", "k listener", "65 97", "27 256", "k2"}},
        // A clip that the timeline placed loses its context, timers and handlers when it is
        // removed, and stays on the stage running nothing.
        {"removeMovieClip of a timeline clip",
         "r.push(0).define_function('', [], trace(A(), 'k timer')).push(2, 'k')\n"
         "r.op('GetVariable').push('setInterval').op('CallMethod', 'Pop')\n"
         "handler(r, 'k', 'onEnterFrame', trace(A(), 'enter'))\n"
         "call(r, 'k', 'removeMovieClip')\n"
         "trace_value(r, '', 'k._totalframes')",
         3,
         {"k1", "3"}},
        {"paths with '..' and children by name",
         "r.push(5, 'm', 2, 'this').op('GetVariable').push('createEmptyMovieClip')\n"
         "r.op('CallMethod', 'Pop')\n"
         "r.push(1, 'n', 2, 'm').op('GetVariable').push('createEmptyMovieClip')\n"
         "r.op('CallMethod', 'Pop')\n"
         "r.push('m/n:v', 7).op('SetVariable').push('m:w', 3).op('SetVariable')\n"
         "r.push('m/n:v').op('GetVariable', 'Trace')\n"
         "r.push('/m/n/..:w').op('GetVariable', 'Trace')\n"
         "r.push('_level0/m/n:v').op('GetVariable', 'Trace')\n"
         "r.push('m/x:v').op('GetVariable', 'Trace')\n"
         "trace_value(r, '', 'm.n.v')\n"
         "r.push('k:v', 4).op('SetVariable').push('/k:v').op('GetVariable', 'Trace')\n"
         "r.push('k/..:k').op('GetVariable', 'Trace')",
         1,
         {"k1", "7", "3", "7", "FlashContext::getObject(): can't get \"m/x\" object",
          "FlashContext::getVariable(): can't get \"m/x:v\" variable", "undefined", "7", "4",
          "_level0.k"}},
        // The class registered for an exported sprite gives its clips their prototype and
        // runs on each new clip; clips made before keep theirs.
        {"registered classes",
         "ctor = trace_value(A(), 'made ', 'this._name')\n"
         "r.define_function('K', [], ctor)\n"
         "r.push('K').op('GetVariable').push('prototype', 0, 'Object').op('NewObject')\n"
         "r.op('SetMember')\n"
         "get(r, 'K.prototype').push('hello')\n"
         "r.define_function('', [], trace_value(A(), 'hello ', 'this._name')).op('SetMember')\n"
         "r.push('K').op('GetVariable').push('kk', 2, 'Object').op('GetVariable')\n"
         "r.push('registerClass')\n"
         "r.op('CallMethod', 'Pop')\n"
         "r.push(3, 'q', 'kk', 3, 'this').op('GetVariable').push('attachMovie')\n"
         "r.op('CallMethod', 'Pop')\n"
         "call(r, 'q', 'hello')\n"
         "call(r, 'k', 'hello')",
         1,
         {"k1", "made q", "hello q", "FlashObject::runFunction(): can't find \"hello\" function"}},
        // The first listener removes the second and adds a third while a key is dispatched:
        // the second is skipped, the third hears the next key.
        {"listeners that change the list while it is dispatched",
         "for name in ['o1', 'o2', 'o3']:\n"
         "    r.push(name, 0, 'Object').op('NewObject', 'SetVariable')\n"
         "    if name != 'o1': handler(r, name, 'onKeyDown', trace(A(), name))\n"
         "change = trace(A(), 'o1')\n"
         "change.push('o2').op('GetVariable').push(1, 'Key').op('GetVariable')\n"
         "change.push('removeListener').op('CallMethod', 'Pop')\n"
         "change.push('o3').op('GetVariable').push(1, 'Key').op('GetVariable')\n"
         "change.push('addListener').op('CallMethod', 'Pop')\n"
         "handler(r, 'o1', 'onKeyDown', change)\n"
         "for name in ['o1', 'o2']:\n"
         "    r.push(name).op('GetVariable').push(1, 'Key').op('GetVariable')\n"
         "    r.push('addListener').op('CallMethod', 'Pop')",
         2,
         {"k1", "o1", "o1", "o3", "k2"}},
    };
    return cases;
}

std::string clipCaseFile(size_t index) {
    return "case" + std::to_string(index) + ".swf";
}

TEST(FlashClip, CasesTraceTheirLines) {
    SwfFolder folder("flash_clip_cases");
    std::string code = CLIP_SCRIPT_PREFIX + CLIP_CASE_MOVIE;
    const std::vector<ClipCase> &cases = clipCases();
    for (size_t i = 0; i < cases.size(); i++) {
        code += "r = A()\nextra = []\nrate = 12.0\n";
        code += std::string(cases[i].script) + "\n";
        code += "clip_movie('" + clipCaseFile(i) + "', r, extra, rate)\n";
    }
    folder.python(code);
    for (size_t i = 0; i < cases.size(); i++) {
        const ClipCase &c = cases[i];
        LogRecorder log;
        RecordingMovie movie;
        ASSERT_TRUE(movie.load(folder.path(clipCaseFile(i)).c_str())) << c.name << log.errors;
        for (int update = 0; update < c.updates; update++) {
            // Keys reach the listeners of the second update.
            if (update == 1) {
                movie.addKey('a');
                movie.addKey(App::KEY_ESC);
            }
            movie.render(0, 0, 0);
            movie.update(0.1f);
        }
        EXPECT_EQ(clipLines(log.errors), c.lines) << c.name;
    }
}

/* A clip "p" of a 100-pixel square at (100, 60) whose pointer handlers trace their names, and
 * a Mouse listener of the button's edges; each path is the pointer (pixels) and button per
 * update, and what the updates trace.
 */
const char *const CLIP_POINTER_MOVIE = R"(
pointer_movie('pointer.swf', (2000, 1200), mouse=True)
)";

struct PointerStep {
    int over, down;
    const char *lines;
};

struct PointerPath {
    const char *name;
    std::vector<PointerStep> steps;
};

TEST(FlashClip, PointerPathsFollowTheStateMachine) {
    // Within an update the pointer's event comes before the button's edge.
    const std::vector<PointerPath> paths = {
        {"press, drag out, release outside",
         {{1, 0, "onRollOver"}, {1, 1, "onPress\nlistener down"}, {0, 1, "onDragOut"},
          {0, 0, "onReleaseOutside\nlistener up"}}},
        {"released back over after a drag out, then leaving",
         {{1, 0, "onRollOver"}, {1, 1, "onPress\nlistener down"}, {0, 1, "onDragOut"},
          {1, 0, "listener up"}, {1, 0, ""}, {0, 0, "onReleaseOutside"}}},
        {"released back over after a drag out, then pressed over",
         {{1, 0, "onRollOver"}, {1, 1, "onPress\nlistener down"}, {0, 1, "onDragOut"},
          {1, 0, "listener up"}, {1, 1, "onDragOver\nlistener down"},
          {1, 0, "onRelease\nlistener up"}, {0, 0, "onRollOut"}}},
        {"pressed elsewhere, moved over, released over",
         {{0, 1, "listener down"}, {1, 1, ""}, {1, 0, "onRollOver\nlistener up"}}},
        {"press and leave in one update",
         {{1, 0, "onRollOver"}, {0, 1, "listener down"}, {0, 0, "onRollOut\nlistener up"}}},
    };
    SwfFolder folder("flash_clip_pointer_paths");
    folder.python(CLIP_SCRIPT_PREFIX + CLIP_POINTER_MOVIE);
    for (const PointerPath &path : paths) {
        RecordingMovie movie;
        ASSERT_TRUE(movie.load(folder.path("pointer.swf").c_str()));
        movie.render(0, 0, 0);
        movie.update(0.1f);
        std::vector<std::string> traced, expected;
        for (const PointerStep &step : path.steps) {
            LogRecorder log;
            movie.render(step.over ? 150 : 300, step.over ? 110 : 220, step.down);
            movie.update(0.1f);
            std::string lines = log.errors;
            if (!lines.empty() && lines.back() == '\n')
                lines.pop_back();
            traced.push_back(lines);
            expected.push_back(step.lines);
        }
        EXPECT_EQ(traced, expected) << path.name;
    }
}

// The key codes both ways: the named keys by their table, letters by case, the rest as they are.
TEST(FlashClip, KeyCodesMapBothWays) {
    const int named[][2] = {
        {8, App::KEY_BACKSPACE}, {9, App::KEY_TAB},    {13, App::KEY_RETURN}, {16, App::KEY_SHIFT},
        {17, App::KEY_CTRL},     {20, App::KEY_CAPS},  {27, App::KEY_ESC},    {33, App::KEY_PGUP},
        {34, App::KEY_PGDOWN},   {35, App::KEY_END},   {36, App::KEY_HOME},   {37, App::KEY_LEFT},
        {38, App::KEY_UP},       {39, App::KEY_RIGHT}, {40, App::KEY_DOWN},   {45, App::KEY_INSERT},
        {46, App::KEY_DELETE},
    };
    for (const auto &pair : named) {
        EXPECT_EQ(FlashObjectKey::toEngineCode(pair[0]), pair[1]) << pair[0];
        EXPECT_EQ(FlashObjectKey::toFlashCode(pair[1]), pair[0]) << pair[1];
    }
    // isDown of 65 and of 97 both ask for the engine's 97.
    EXPECT_EQ(FlashObjectKey::toEngineCode('A'), 'a');
    EXPECT_EQ(FlashObjectKey::toEngineCode('a'), 'a');
    EXPECT_EQ(FlashObjectKey::toFlashCode('z'), 'Z');
    for (int code : {32, 48, 57, 91, 300, -1})
        EXPECT_EQ(FlashObjectKey::toEngineCode(code), code);
    // Codes outside the window's key range are never down, whatever App answers.
    RecordingMovie movie;
    FlashRef<FlashObject> key(new FlashObjectKey(&movie));
    for (int code : {1 << 20, -5, int(App::NUM_KEYS)}) {
        FlashVariable result;
        key->runFunction(result, "isDown", nullptr, FlashVariable(code));
        EXPECT_EQ(result.getType(), FlashVariable::TYPE_BOOL);
        EXPECT_FALSE(result.getBoolSafe()) << code;
    }
}

// The pointer's object is the last clip drawn under it that handles button events: of two
// overlapping squares the later, of a clip and the clip drawn inside it the inner one; a clip
// without such handlers is passed over.
TEST(FlashClip, TheLastClipDrawnUnderThePointerTakesIt) {
    SwfFolder folder("flash_clip_hits");
    folder.python(CLIP_SCRIPT_PREFIX + R"(
shape = w.define_shape(2, (0, 2000, 0, 2000), [w.solid((0, 0, 255))], [],
                       w.rectangle_records(0, 0, 2000, 2000))
square = w.define_sprite(5, [w.place_object2(1, 2), w.show_frame(), w.end()])
holder = w.define_sprite(6, [w.place_object2(1, 2), w.place_object2(2, 5, name='inner',
                             matrix_bytes=w.matrix(translate=(1000, 1000))), w.show_frame(),
                             w.end()])
r = A()
for clip in ['low', 'high', 'outer', 'outer.inner']:
    handler(r, clip, 'onPress', trace(A(), clip))
tags = [w.file_attributes(), shape, square, holder,
        w.place_object2(1, 5, name='low'),
        w.place_object2(2, 5, name='high', matrix_bytes=w.matrix(translate=(1000, 0))),
        w.place_object2(3, 5, name='plain', matrix_bytes=w.matrix(translate=(1400, 0))),
        w.place_object2(4, 6, name='outer', matrix_bytes=w.matrix(translate=(4000, 4000))),
        w.do_action(r), w.show_frame(), w.end()]
open('hits.swf', 'wb').write(w.movie(tags, version=8, rate=10.0))
)");
    const struct {
        int x, y;
        const char *pressed;
    } points[] = {
        {20, 20, "low"}, {60, 20, "high"}, {140, 20, "high"}, {160, 20, ""},
        {210, 210, "outer"}, {260, 260, "outer.inner"}, {320, 320, "outer.inner"},
    };
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder.path("hits.swf").c_str()));
    movie.render(0, 0, 0);
    movie.update(0.1f);
    for (const auto &point : points) {
        LogRecorder log;
        movie.render(point.x, point.y, 0);
        movie.update(0.1f);
        movie.render(point.x, point.y, 1);
        movie.update(0.1f);
        movie.render(point.x, point.y, 0);
        movie.update(0.1f);
        std::string lines = log.errors;
        if (!lines.empty() && lines.back() == '\n')
            lines.pop_back();
        EXPECT_EQ(lines, point.pressed) << point.x << " " << point.y;
    }
}

/* An edit text "t" of initial text "<p><b>old</b></p>" (an HTML document): its text is the
 * innermost element's data; a value of two lines with an empty one between stores the document
 * twice, once per line; htmlText is the stored text; plain and malformed texts are plain.
 */
TEST(FlashClip, EditTextObjects) {
    SwfFolder folder("flash_clip_edit");
    folder.python(CLIP_SCRIPT_PREFIX + R"(
r = A()
for path in ['t.text', 't.htmlText', 't.textWidth']:
    trace_value(r, '', path)
get(r, 't').push('text', 'one\n\ntwo').op('SetMember')
trace_value(r, '', 't.htmlText')
trace_value(r, '', 't.text')
get(r, 't').push('htmlText', 'plain').op('SetMember')
get(r, 't').push('text', 7).op('SetMember')
trace_value(r, '', 't.text')
get(r, 't').push('htmlText', '<p>open').op('SetMember')
trace_value(r, '', 't.text')
tags = [w.file_attributes(), w.place_object2(1, 9, name='t'), w.do_action(r), w.show_frame(),
        w.end()]
open('edit.swf', 'wb').write(w.movie(tags, version=8))
)");
    LogRecorder log;
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder.path("edit.swf").c_str()));
    (new FlashCharacterEdit(&movie, 9))->setInitialText("<p><b>old</b></p>");
    movie.update(0.1f);
    std::vector<std::string> lines = clipLines(log.errors);
    ASSERT_GE(lines.size(), 7u) << log.errors;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{"old", "<p><b>old</b></p>", "0",
                                        "<p><b>one</b></p><p><b>two</b></p>", "one"}));
    EXPECT_EQ(lines[5], "7");
    // The malformed document is said so by the reader, and read as it is.
    EXPECT_EQ(lines.back(), "<p>open");
    FlashRef<FlashObject> object =
        movie.getObject(movie.getRootSprite()->getFrame(0)->getInstance(1));
    ASSERT_TRUE(object && object->getType() == FlashObject::TYPE_EDIT);
    EXPECT_STREQ(static_cast<FlashObjectEdit *>(object.get())->getEditText().get(), "<p>open");
}

/* A button "b" whose condition actions trace their conditions: press (4), the drags out and
 * releases outside (16 | 64), the release outside from pressed-over (release bit 1), and the
 * key 'A' (65 << 1); its own onPress traces too. Each step is the pointer over it or not, the
 * button, a key queued, whether it is enabled, and what the step traces and leaves.
 */
TEST(FlashClip, ButtonObjectsFollowTheStateMachine) {
    SwfFolder folder("flash_clip_button");
    // The pointer is over the button while it is inside its hit-test record (id 30).
    folder.python(CLIP_SCRIPT_PREFIX + R"(
conditions = [(w.COND_OVER_UP_TO_OVER_DOWN, trace(A(), 'cond press')),
              (w.COND_OVER_DOWN_TO_OUT_DOWN | w.COND_OUT_DOWN_TO_IDLE, trace(A(), 'cond out')),
              (w.COND_OVER_DOWN_TO_IDLE, trace(A(), 'cond release bit')),
              (w.cond_key_press(ord('A')), trace(A(), 'cond key'))]
button = w.define_button2(9, [w.button_record(w.BUTTON_HIT, 30, 1, version=2)], conditions)
r = A()
handler(r, 'b', 'onPress', trace(A(), 'own press'))
tags = [w.file_attributes(), button, w.place_object2(1, 9, name='b'), w.do_action(r),
        w.show_frame(), w.end()]
open('button.swf', 'wb').write(w.movie(tags, version=8))
)");
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder.path("button.swf").c_str()));
    new RecordingCharacter(&movie, 30, FlashRect(0, 400, 0, 400));
    auto *button = static_cast<FlashCharacterButton *>(movie.getCharacter(9));
    ASSERT_TRUE(button && button->getNumActions() == 4);
    EXPECT_EQ(button->getButtonAction(3).key_condition, 'A' << 1);
    movie.update(0.1f);
    FlashRef<FlashObject> object =
        movie.getObject(movie.getRootSprite()->getFrame(0)->getInstance(1));
    ASSERT_TRUE(object && object->getType() == FlashObject::TYPE_BUTTON);
    auto *b = static_cast<FlashObjectButton *>(object.get());
    // Its first input pass found the pointer away: up.
    EXPECT_EQ(b->getVisualState(), 1);
    const struct {
        int over, down, key, enabled;
        const char *lines;
        int state, visual;
    } steps[] = {
        {1, 0, 0, 1, "", 1, 2},
        {1, 1, 0, 1, "own press\ncond press\n", 3, 4},
        {0, 1, 0, 1, "cond out\n", 2, 1},
        {0, 0, 0, 1, "cond out\n", 0, 1},
        {1, 1, 0, 1, "", 3, 4},
        {0, 0, 0, 1, "cond release bit\n", 0, 1},
        {0, 0, 'a', 1, "cond key\n", 0, 1},
        {1, 1, 0, 1, "", 3, 4},
        // Disabled while pressed over: it keeps its state, fires nothing and ignores keys.
        {1, 1, 'a', 0, "", 3, 4},
        {0, 1, 0, 0, "", 0, 1},
        {1, 0, 0, 0, "", 0, 1},
    };
    for (const auto &step : steps) {
        LogRecorder log;
        object->setMember("enabled", FlashVariable(step.enabled != 0));
        movie.render(step.over ? 10 : 100, 10, step.down);
        if (step.key)
            movie.addKey(step.key);
        movie.update(0.1f);
        EXPECT_EQ(log.errors, step.lines) << step.over << step.down << step.key;
        EXPECT_EQ(b->getPointerState(), step.state);
        EXPECT_EQ(b->getVisualState(), step.visual);
    }
    FlashVariable enabled;
    object->getMember("enabled", enabled);
    EXPECT_EQ(enabled.getType(), FlashVariable::TYPE_BOOL);
    EXPECT_EQ(FlashObjectButton::toEngineKey(1), int(App::KEY_LEFT));
    EXPECT_EQ(FlashObjectButton::toEngineKey(19), int(App::KEY_ESC));
    EXPECT_EQ(FlashObjectButton::toEngineKey(7), 7);
    EXPECT_EQ(FlashObjectButton::toEngineKey('Q'), 'q');
}

} // namespace
