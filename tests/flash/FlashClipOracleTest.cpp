// Movie clips playing against Ruffle 0.6.0, an independent Flash player: movies with onLoad,
// onEnterFrame, frame actions in nested clips, clips sent to frames before their first
// update, labels, timers, pointer paths and keys trace their events; the player, updated at
// the movie's frame rate, must trace the same lines in the same order, except the rows where
// it differs from Flash on purpose, each checked against the rule it follows.

#include "flash/Flash.h"
#include "flash/FlashObject.h"
#include "flash/FlashObjectSprite.h"
#include "tests/flash/ClipScripts.h"
#include "tests/flash/RecordingMovie.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines up to the first "#end": a player may trace on until the run is stopped.
std::vector<std::string> untilEnd(std::vector<std::string> lines) {
    auto end = std::find(lines.begin(), lines.end(), "#end");
    if (end != lines.end())
        lines.erase(end + 1, lines.end());
    return lines;
}

// The lines the movie traces over its updates at its frame rate, up to "#end".
std::vector<std::string> playClip(const std::string &file, int updates) {
    LogRecorder log;
    RecordingMovie movie;
    EXPECT_TRUE(movie.load(file.c_str())) << log.errors;
    for (int i = 0; i < updates; i++) {
        movie.update(1.0f / movie.getFrameRate());
        movie.render(0, 0, 0);
    }
    return untilEnd(clipLines(log.errors));
}

// What Ruffle traces of the folder's movie, up to "#end".
std::vector<std::string> ruffleLines(const SwfFolder &folder, const std::string &file) {
    return untilEnd(clipLines(folder.ruffleTraces(file)));
}

/* Nested clips, each the only child of its parent: "a" (three frames, the third labelled
 * "three") holds "b" (two frames), which holds "c" (three frames). The root's only frame sends
 * "c" to its third frame before its first update, sets the handlers and starts timeouts of 0
 * and 100 ms and an interval of 100 ms that clears itself when it fired. "a" counts its frames
 * in onEnterFrame: it goes to "three" at 5, stops at 8, plays from frame 2 at 11 and ends at
 * 20. The movie runs at 5 frames per second, so every timer fires between the first frame and
 * the second.
 */
const char *const ORDER_SCRIPT = R"(
c = w.define_sprite(7, [w.do_action(trace(A(), 'c1')), w.show_frame(),
                        w.do_action(trace(A(), 'c2')), w.show_frame(),
                        w.do_action(trace(A(), 'c3')), w.show_frame(), w.end()])
b = w.define_sprite(6, [w.place_object2(1, 7, name='c'), w.do_action(trace(A(), 'b1')),
                        w.show_frame(), w.do_action(trace(A(), 'b2')), w.show_frame(), w.end()])
a = w.define_sprite(5, [w.place_object2(1, 6, name='b'), w.do_action(trace(A(), 'a1')),
                        w.show_frame(), w.do_action(trace(A(), 'a2')), w.show_frame(),
                        w.frame_label('three'), w.do_action(trace(A(), 'a3')), w.show_frame(),
                        w.end()])
r = A()
trace(r, 'root1')
call(r, 'a.b.c', 'gotoAndStop', 3)
handler(r, 'a.b', 'onEnterFrame', trace_value(A(), 'b enter ', 'this._currentframe'))
handler(r, 'a.b.c', 'onEnterFrame', trace_value(A(), 'c enter ', 'this._currentframe'))
r.push('n', 0).op('SetVariable')
body = A()
counter(body, 'n')
trace_value(body, 'a enter ', 'this._currentframe')
trace_value(body, 'n ', 'n')
when(body, 'n', 5, lambda x: call(x, 'a', 'gotoAndPlay', 'three'), 'l5')
when(body, 'n', 8, lambda x: call(x, 'a', 'stop'), 'l8')
when(body, 'n', 11, lambda x: call(x, 'a', 'gotoAndPlay', 2), 'l11')
when(body, 'n', 20, lambda x: trace(x, '#end'), 'l20')
handler(r, 'a', 'onEnterFrame', body)
timer(r, 'setTimeout', 0, trace(A(), 'timeout 0')).op('Pop')
timer(r, 'setTimeout', 100, trace(A(), 'timeout 100')).op('Pop')
cleared = A()
trace(cleared, 'interval')
cleared.push('id').op('GetVariable').push(1, 'clearInterval').op('CallFunction', 'Pop')
r.push('id')
timer(r, 'setInterval', 100, cleared).op('SetVariable')
tags = [w.file_attributes(), c, b, a, w.place_object2(1, 5, name='a'), w.do_action(r),
        w.show_frame(), w.end()]
open('order.swf', 'wb').write(w.movie(tags, version=8, rate=5.0))
)";

// A row where the player differs from Ruffle on purpose: Ruffle traces `line` right after
// `after`, the player leaves it out by the rule.
struct ClipRow {
    const char *after;
    const char *line;
    const char *rule;
};

// Ruffle's lines without the rows the player leaves out; each row must be there to remove.
std::vector<std::string> withoutRows(std::vector<std::string> lines,
                                     const std::vector<ClipRow> &rows) {
    for (const ClipRow &row : rows) {
        bool found = false;
        for (size_t i = 0; i + 1 < lines.size() && !found; i++) {
            if (lines[i] == row.after && lines[i + 1] == row.line) {
                lines.erase(lines.begin() + long(i) + 1);
                found = true;
            }
        }
        EXPECT_TRUE(found) << row.rule;
    }
    return lines;
}

TEST(FlashClipOracle, FramesAndEventsInRufflesOrder) {
    SwfFolder folder("flash_clip_order");
    folder.python(CLIP_SCRIPT_PREFIX + ORDER_SCRIPT);
    std::vector<std::string> ours = playClip(folder.path("order.swf"), 21);
    std::vector<std::string> ruffle = ruffleLines(folder, "order.swf");
    ASSERT_FALSE(ruffle.empty());
    ASSERT_EQ(ruffle.back(), "#end");
    const std::vector<ClipRow> rows = {
        {"n 8", "a3",
         "a clip that its onEnterFrame stops runs no frame actions in that update: the frame "
         "it moved to runs only while it plays"},
    };
    EXPECT_EQ(ours, withoutRows(ruffle, rows));
}

} // namespace

namespace {

/* A clip of a 100-pixel square at (100, 60) with every pointer handler, a root onEnterFrame
 * that traces "|" (one group of lines per frame) and a Key listener that traces getCode and
 * getAscii; "#ready" when the handlers are set.
 */
const char *const POINTER_SCRIPT = R"(
pointer_movie('pointer.swf', (2000, 1200), POINTER_EVENTS + ['onMouseDown', 'onMouseUp'],
              keys='key ', marks=True, ready=True, frame=(0, 6400, 0, 4800))
)";

// One step of the input path: the pointer (pixels) and button, or a key pressed and released
// (the engine code that the movie queues, the DevTools code and key name Ruffle gets).
struct InputStep {
    int x, y, down;
    int engine_key;
    int browser_key;
    const char *key_name;
    const char *code_name;
};

const InputStep INPUT_PATH[] = {
    {150, 110, 0, 0, 0, nullptr, nullptr}, {150, 110, 1, 0, 0, nullptr, nullptr},
    {150, 110, 0, 0, 0, nullptr, nullptr}, {150, 110, 1, 0, 0, nullptr, nullptr},
    {300, 220, 1, 0, 0, nullptr, nullptr}, {300, 220, 0, 0, 0, nullptr, nullptr},
    {300, 220, 0, 'a', 65, "a", "KeyA"},   {300, 220, 0, 256, 27, "Escape", "Escape"},
};

// The lines between "|" marks, each group sorted, empty groups left out.
std::vector<std::vector<std::string>> frameGroups(const std::vector<std::string> &lines) {
    std::vector<std::vector<std::string>> groups(1);
    for (const std::string &line : lines) {
        if (line == "|")
            groups.emplace_back();
        else if (line != "#ready")
            groups.back().push_back(line);
    }
    std::vector<std::vector<std::string>> kept;
    for (std::vector<std::string> &group : groups) {
        std::sort(group.begin(), group.end());
        if (!group.empty())
            kept.push_back(group);
    }
    return kept;
}

// What Ruffle traces of the movie given the input path, each step two frame periods after
// the last.
std::vector<std::string> ruffleInputTraces(const SwfFolder &folder, const std::string &file) {
    std::string events;
    auto add = [&events](const std::string &event) {
        events += (events.empty() ? "" : ", ") + event;
    };
    int was_down = 0;
    for (const InputStep &step : INPUT_PATH) {
        add("{\"wait\": 0.2}");
        std::string at = ", \"x\": " + std::to_string(step.x) + ", \"y\": " + std::to_string(step.y);
        if (step.browser_key) {
            for (const char *kind : {"down", "up"})
                add(std::string("{\"key\": \"") + kind + "\", \"code\": " +
                    std::to_string(step.browser_key) + ", \"key_name\": \"" + step.key_name +
                    "\", \"code_name\": \"" + step.code_name + "\"}");
        } else if (step.down != was_down) {
            add(std::string("{\"mouse\": \"") + (step.down ? "down" : "up") + "\"" + at + "}");
        } else {
            add("{\"mouse\": \"move\"" + at + "}");
        }
        was_down = step.down;
    }
    std::string job = "{\"movies\": [{\"file\": \"" + folder.path(file) +
                      "\", \"until\": \"#ready\", \"events\": [" + events + "]}]}";
    std::string output =
        folder.run({"/usr/bin/python3", SwfFolder::support("ruffle_oracle.py")}, job);
    std::string traces = folder.run(
        {"/usr/bin/python3", "-c",
         "import json, sys\nfor line in json.load(sys.stdin)[0]['traces']: print(line)"},
        output);
    std::vector<std::string> ruffle = clipLines(traces);
    EXPECT_FALSE(ruffle.empty()) << output;
    EXPECT_TRUE(!ruffle.empty() && ruffle[0] == "#ready") << output;
    return ruffle;
}

// What the player traces of the movie given the input path: each step is rendered and
// updated for two frames.
std::vector<std::string> playerInputTraces(const SwfFolder &folder, const std::string &file) {
    LogRecorder log;
    RecordingMovie movie;
    EXPECT_TRUE(movie.load(folder.path(file).c_str())) << log.errors;
    movie.render(0, 0, 0);
    movie.update(0.1f);
    for (const InputStep &step : INPUT_PATH) {
        if (step.engine_key)
            movie.addKey(step.engine_key);
        for (int frame = 0; frame < 2; frame++) {
            movie.render(step.x, step.y, step.down ? 1 : 0);
            movie.update(0.1f);
        }
    }
    return clipLines(log.errors);
}

TEST(FlashClipOracle, PointerAndKeysAsInRuffle) {
    SwfFolder folder("flash_clip_pointer");
    folder.python(CLIP_SCRIPT_PREFIX + POINTER_SCRIPT);
    std::vector<std::string> ruffle = ruffleInputTraces(folder, "pointer.swf");
    // The player's getAscii gives the engine code as it is: Escape is 256.
    for (std::string &line : ruffle) {
        if (line == "key 27 27")
            line = "key 27 256";
    }
    EXPECT_EQ(frameGroups(playerInputTraces(folder, "pointer.swf")), frameGroups(ruffle));
}

/* A DefineButton2 button over the same square as the pointer movie's clip, with a record per
 * state and a hit-test record, whose condition actions trace their transitions and the key
 * "a"; the root traces "|" every frame and "#ready" when set.
 */
const char *const BUTTON_SCRIPT = R"(
def square(i, c):
    return w.define_shape(i, (0, 2000, 0, 2000), [w.solid(c)], [],
                          w.rectangle_records(0, 0, 2000, 2000))
names = [(w.COND_IDLE_TO_OVER_UP, 'roll over'), (w.COND_OVER_UP_TO_IDLE, 'roll out'),
         (w.COND_OVER_UP_TO_OVER_DOWN, 'press'), (w.COND_OVER_DOWN_TO_OVER_UP, 'release'),
         (w.COND_OVER_DOWN_TO_OUT_DOWN, 'drag out'), (w.COND_OUT_DOWN_TO_IDLE, 'release outside'),
         (w.COND_OUT_DOWN_TO_OVER_DOWN, 'drag over'), (w.cond_key_press(ord('a')), 'key a')]
button = w.define_button2(3, [w.button_record(w.BUTTON_UP, 2, 1, version=2),
                              w.button_record(w.BUTTON_OVER, 6, 2, version=2),
                              w.button_record(w.BUTTON_DOWN, 7, 3, version=2),
                              w.button_record(w.BUTTON_HIT, 2, 4, version=2)],
                          [(bits, trace(A(), 'cond ' + name)) for bits, name in names])
r = A()
handler(r, 'this', 'onEnterFrame', trace(A(), '|'))
trace(r, '#ready')
tags = [w.file_attributes(), square(2, (0, 0, 255)), square(6, (0, 255, 0)),
        square(7, (255, 0, 0)), button,
        w.place_object2(1, 3, name='b', matrix_bytes=w.matrix(translate=(2000, 1200))),
        w.do_action(r), w.show_frame(), w.end()]
open('button.swf', 'wb').write(w.movie(tags, version=8, rate=10.0, frame=(0, 6400, 0, 4800)))
)";

TEST(FlashClipOracle, ButtonConditionsAsInRuffle) {
    SwfFolder folder("flash_clip_button2");
    folder.python(CLIP_SCRIPT_PREFIX + BUTTON_SCRIPT);
    std::vector<std::string> ruffle = ruffleInputTraces(folder, "button.swf");
    EXPECT_EQ(frameGroups(playerInputTraces(folder, "button.swf")), frameGroups(ruffle));
}

} // namespace

namespace {

/* Clips that remove themselves while the player runs them, one way per frame in turn, counted
 * by the root's onEnterFrame (n, mode n % 4): 0 an empty clip whose onEnterFrame removes it;
 * 1 an attached clip whose first frame removes it; 2 an empty clip that a timeout removes;
 * 3 an interval that clears itself. "#end" at frame 40, and the movie goes on. Ruffle's timers
 * run on the clock, so the movie plays at 10 frames a second: a busy machine then still fires a
 * timer of 0 ms before the next frame.
 */
const char *const REMOVAL_SCRIPT = R"(
remover = w.define_sprite(5, [w.do_action(call(trace(A(), 'frame self'), 'this',
                                               'removeMovieClip')), w.show_frame(), w.end()])
r = A()
r.push('n', 0).op('SetVariable')
body = A()
counter(body, 'n')
body.push('m').push('n').op('GetVariable').push(4).op('Modulo', 'SetVariable')

def on_enter_frame(a):
    a.push('x', 1, 'x', 2, 'this').op('GetVariable').push('createEmptyMovieClip')
    a.op('CallMethod', 'SetVariable')
    handler(a, 'x', 'onEnterFrame', call(trace(A(), 'enter self'), 'this', 'removeMovieClip'))

def in_its_frame(a):
    a.push(2, 'y', 'remover', 3, 'this').op('GetVariable').push('attachMovie')
    a.op('CallMethod', 'Pop')

def by_timer(a):
    a.push(3, 'z', 2, 'this').op('GetVariable').push('createEmptyMovieClip')
    a.op('CallMethod', 'Pop')
    timer(a, 'setTimeout', 0, call(trace(A(), 'timer'), 'z', 'removeMovieClip')).op('Pop')

def own_interval(a):
    tick = trace(A(), 'tick')
    tick.push('iid').op('GetVariable').push(1, 'clearInterval').op('CallFunction', 'Pop')
    a.push('iid')
    timer(a, 'setInterval', 0, tick).op('SetVariable')

for mode, way in enumerate([on_enter_frame, in_its_frame, by_timer, own_interval]):
    when(body, 'm', mode, way, 'mode%d' % mode)
when(body, 'n', 40, lambda x: trace(x, '#end'), 'end')
handler(r, 'this', 'onEnterFrame', body)
tags = [w.file_attributes(), remover, w.export_assets([(5, 'remover')]), w.do_action(r),
        w.show_frame(), w.end()]
open('removal.swf', 'wb').write(w.movie(tags, version=8, rate=10.0))
)";

TEST(FlashClipOracle, ClipsRemovingThemselvesAsInRuffle) {
    SwfFolder folder("flash_clip_removal");
    folder.python(CLIP_SCRIPT_PREFIX + REMOVAL_SCRIPT);
    std::vector<std::string> ruffle = ruffleLines(folder, "removal.swf");
    ASSERT_FALSE(ruffle.empty());
    ASSERT_EQ(ruffle.back(), "#end");

    LogRecorder log;
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder.path("removal.swf").c_str()));
    for (int i = 0; i < 1000; i++) {
        movie.update(0.1f);
        movie.render(0, 0, 0);
    }
    std::vector<std::string> ours = clipLines(log.errors);
    auto end = std::find(ours.begin(), ours.end(), "#end");
    ASSERT_NE(end, ours.end());
    EXPECT_EQ(std::vector<std::string>(ours.begin(), end + 1), ruffle);
    // Past frame 40 the four ways keep their turns to the last frame.
    std::vector<std::string> after(end + 1, ours.end());
    ASSERT_GE(after.size(), 950u);
    for (size_t i = 4; i < after.size(); i++)
        ASSERT_EQ(after[i], after[i - 4]) << i;
    // Nothing removed is left: the root keeps no child and no timer.
    FlashObjectSprite *root = static_cast<FlashObjectSprite *>(movie.getRootObject().get());
    EXPECT_LE(root->getChildren().size(), 1);
    EXPECT_LE(root->getNumTimers(), 1);
}

} // namespace

namespace {

/* _width and _height of a clip of a shape ("a", its 100 x 50 square moved inside it) and of a
 * clip of a scaled clip and a shape ("b"), read after each write of a size or a scale; "#end"
 * last. (Sizes written to rotated clips scale the matrix by the ratio of the sizes in the
 * parent's space, which FlashObjectTest checks.)
 */
const char *const SIZE_SCRIPT = R"(
shape = w.define_shape(2, (0, 2000, 0, 1000), [w.solid((0, 0, 255))], [],
                       w.rectangle_records(0, 0, 2000, 1000))
a = w.define_sprite(5, [w.place_object2(1, 2, matrix_bytes=w.matrix(translate=(200, 100))),
                        w.show_frame(), w.end()])
b = w.define_sprite(6, [w.place_object2(1, 5, matrix_bytes=w.matrix(scale=(2.0, 0.5))),
                        w.place_object2(2, 2, matrix_bytes=w.matrix(translate=(-400, 600))),
                        w.show_frame(), w.end()])
r = A()
def show(r, clip):
    trace_value(r, clip + ' w ', clip + '._width')
    trace_value(r, clip + ' h ', clip + '._height')
for clip, writes in [('a', [('_width', 150), ('_height', 20), ('_xscale', -50), ('_width', 80),
                            ('_height', 12.34)]),
                     ('b', [('_width', 300), ('_height', 99.5), ('_yscale', 300),
                            ('_width', 0.5)])]:
    show(r, clip)
    for name, value in writes:
        get(r, clip).push(name, value).op('SetMember')
        show(r, clip)
trace(r, '#end')
tags = [w.file_attributes(), shape, a, b,
        w.place_object2(1, 5, name='a', matrix_bytes=w.matrix(translate=(1000, 1000))),
        w.place_object2(2, 6, name='b', matrix_bytes=w.matrix(translate=(4000, 3000))),
        w.do_action(r), w.show_frame(), w.end()]
open('size.swf', 'wb').write(w.movie(tags, version=8))
)";

TEST(FlashClipOracle, WidthAndHeightAsInRuffle) {
    SwfFolder folder("flash_clip_size");
    folder.python(CLIP_SCRIPT_PREFIX + SIZE_SCRIPT);
    std::vector<std::string> ours = playClip(folder.path("size.swf"), 1);
    std::vector<std::string> ruffle = ruffleLines(folder, "size.swf");
    ASSERT_EQ(ours.size(), ruffle.size()) << folder.ruffleTraces("size.swf");
    for (size_t i = 0; i < ours.size(); i++) {
        size_t split = ours[i].rfind(' ');
        ASSERT_EQ(ours[i].substr(0, split), ruffle[i].substr(0, split)) << i;
        if (split == std::string::npos)
            continue;
        // The player truncates transformed bounds to whole twips where Ruffle rounds: a size
        // may differ by one twip.
        EXPECT_NEAR(std::stod(ours[i].substr(split + 1)), std::stod(ruffle[i].substr(split + 1)),
                    0.05 + 1e-4)
            << ours[i] << " / " << ruffle[i];
    }
}

} // namespace

namespace {

// A class registered for an exported sprite: the clip attached after it gets the constructor's
// run and the prototype's method, a clip placed before does not (the player's error line for
// that call aside).
const char *const CLASS_SCRIPT = R"(
k = w.define_sprite(5, [w.do_action(trace(A(), 'k1')), w.show_frame(), w.end()])
r = A()
r.define_function('K', [], trace_value(A(), 'made ', 'this._name'))
r.push('K').op('GetVariable').push('prototype', 0, 'Object').op('NewObject').op('SetMember')
get(r, 'K.prototype').push('hello')
r.define_function('', [], trace_value(A(), 'hello ', 'this._name')).op('SetMember')
r.push('K').op('GetVariable').push('kk', 2, 'Object').op('GetVariable').push('registerClass')
r.op('CallMethod', 'Pop')
r.push(3, 'q', 'kk', 3, 'this').op('GetVariable').push('attachMovie').op('CallMethod', 'Pop')
call(r, 'q', 'hello')
call(r, 'k', 'hello')
trace(r, '#end')
tags = [w.file_attributes(), k, w.export_assets([(5, 'kk')]), w.place_object2(1, 5, name='k'),
        w.do_action(r), w.show_frame(), w.end()]
open('class.swf', 'wb').write(w.movie(tags, version=8))
)";

TEST(FlashClipOracle, RegisteredClassesAsInRuffle) {
    SwfFolder folder("flash_clip_class");
    folder.python(CLIP_SCRIPT_PREFIX + CLASS_SCRIPT);
    std::vector<std::string> ours;
    for (const std::string &line : playClip(folder.path("class.swf"), 1)) {
        if (line.rfind("Flash", 0) != 0)
            ours.push_back(line);
    }
    EXPECT_EQ(ours, ruffleLines(folder, "class.swf"));
    EXPECT_EQ(ours, (std::vector<std::string>{"k1", "made q", "hello q", "#end"}));
}

} // namespace
