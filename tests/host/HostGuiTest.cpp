// The GUI in a whole OpenGL run on a private X server, driven by the real mouse: the gui plugin
// puts two fixture widgets on the engine's GUI and logs their events, the test skin gives the
// GUI its cursor and tooltip images. xdotool's moves, presses, releases and double clicks give
// the events of the mouse rules; the cursor drawn at the pointer is the skin's cell (the arrow,
// or the move cursor a widget asks for) as ImageMagick crops it; the tooltip shows after 0.4 s
// of rest, placed by the rule for the width Pillow measures in the same font; a focused edit
// line with a selection is drawn as numpy composes it from the skin's images (flat where the
// line samples them) and FreeType's glyphs (tests/gui/scripts/edit_line_pixels.py); list and
// tree rows take modified clicks and Alt-drags, and an edit text typed keys and the clipboard.

#include "platform/App.h"
#include "tests/host/HostFolder.h"
#include "tests/host/OpenGLRuns.h"
#include "tests/support/ImageMagickCount.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Seconds where a sanitized run on a loaded machine takes a few.
const int HOST_GUI_LIMIT_MS = 120000;

#define HOST_GUI_EDIT_LINE_PIXELS VELORIN_SOURCE_DIR "/tests/gui/scripts/edit_line_pixels.py"
#define HOST_GUI_SPRITE_PIXELS VELORIN_SOURCE_DIR "/tests/gui/scripts/sprite_canvas_pixels.py"

// The fixture widgets of the plugin and the pointer's places.
constexpr int HOST_GUI_A[2] = {60, 55};
// Inside A too, further from the first place than a double click reaches.
constexpr int HOST_GUI_A_AGAIN[2] = {75, 58};
constexpr int HOST_GUI_B[2] = {160, 55};
constexpr int HOST_GUI_EMPTY[2] = {120, 150};

ProcessResult hostGuiTool(const std::vector<std::string> &args, int timeout_ms = 20000) {
    return runProgram(args, {.errors_too = true, .timeout_ms = timeout_ms});
}

class HostGui : public testing::Test {
public:
    static void SetUpTestSuite() { server.start(); }
    static void TearDownTestSuite() { server.stop(); }

protected:
    // The engine's data, with the test skin and the GUI font as the GUI directory "test_gui/".
    void SetUp() override {
        const auto options = std::filesystem::copy_options::recursive |
                             std::filesystem::copy_options::overwrite_existing;
        std::string data = std::string(VELORIN_SOURCE_DIR) + "/data/core";
        std::filesystem::copy(data, folder.path + "data/core", options);
        std::filesystem::copy(std::string(VELORIN_SOURCE_DIR) + "/tests/data/gui",
                              folder.path + "data/test_gui", options);
        std::filesystem::copy_file(GUI_FONT, folder.path + "data/test_gui/font.ttf");
        // The edit line's images flat where it samples them, so that the pixel model holds
        // under any filtering.
        ProcessResult skin = runProgram({"/usr/bin/python3", HOST_GUI_EDIT_LINE_PIXELS, "skin",
                                         folder.path + "data/test_gui"},
                                        {.errors_too = true});
        ASSERT_EQ(skin.status, 0) << skin.output;
        folder.write("velorin.cfg",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config version=\"1.00\"/>\n");
    }

    void startHost(const char *plugin = GUI_PLUGIN, const char *ready = "m gui: ready") {
        startWith({"-extern_plugin", plugin}, ready);
    }
    // The system script scripts/NAME.cpp of tests/host/scripts in place of the plugin, with the
    // worlds (NAME.cpp and NAME.world each) it loads.
    void startScript(const std::string &name, const char *ready,
                     const std::vector<std::string> &worlds = {}) {
        const std::filesystem::path from = SCRIPTS_DIR, into = folder.path + "data/scripts";
        std::filesystem::create_directories(into);
        for (const std::string &file : {name + ".cpp", std::string("gui_input.h")})
            std::filesystem::copy_file(from / file, into / file);
        for (const std::string &world : worlds) {
            for (const char *extension : {".cpp", ".world"})
                std::filesystem::copy_file(from / (world + extension), into / (world + extension));
        }
        // The pointer away from where the window opens, not where a test before left it.
        xdotool({"mousemove", "1000", "740"});
        startWith({"-system_script", "scripts/" + name + ".cpp"}, ready);
    }
    void startWith(const std::vector<std::string> &more, const char *ready) {
        OpenGLRunOptions options;
        std::vector<std::string> args = {"-video_app",    "opengl", "-sound_app",   "null",
                                         "-video_mode",   "-1",     "-video_width", "320",
                                         "-video_height", "200",    "-gui_path",    "test_gui/"};
        args.insert(args.end(), more.begin(), more.end());
        host = folder.start(args);
        ProcessResult found =
            hostGuiTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Velorin"},
                        HOST_GUI_LIMIT_MS);
        ASSERT_EQ(found.status, 0) << found.output;
        window = found.output.substr(0, found.output.find('\n'));
        ASSERT_TRUE(folder.waitForEntry(ready, HOST_GUI_LIMIT_MS));
    }

    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        ProcessResult done = hostGuiTool(args);
        EXPECT_EQ(done.status, 0) << done.output;
    }
    // Clicks and waits for the entry that the click gives, before keys can follow.
    void click(const int (&at)[2], const std::string &entry) {
        moveTo(at);
        xdotool({"click", "1"});
        ASSERT_TRUE(folder.waitForEntry(entry, HOST_GUI_LIMIT_MS)) << entry;
    }
    // A press at the place, with the key (if any) held around it: the widgets take the keys'
    // state while the button is down.
    void pressWith(const int (&at)[2], const char *key) {
        moveTo(at);
        if (*key)
            xdotool({"keydown", key});
        press();
        release();
        if (*key)
            xdotool({"keyup", key});
    }
    // The left button pressed or released, once a frame has seen it: a frame that read the
    // press together with the moves or clicks after it would see none of them where they were.
    // Only for runs whose plugin or script logs its input ("input: X Y BUTTONS").
    void press() { pressOrRelease("mousedown", true); }
    void release() { pressOrRelease("mouseup", false); }
    void clickSeen() {
        press();
        release();
    }
    // Waits for an input entry logged after the button was sent whose left button is down (up).
    void pressOrRelease(const char *action, bool down) {
        const size_t before = folder.logEntries().size();
        xdotool({action, "1"});
        bool seen = folder.eventually([&] {
            std::vector<std::string> entries = folder.logEntries();
            for (size_t at = before; at < entries.size(); at++) {
                int x = 0, y = 0, buttons = 0;
                if (std::sscanf(entries[at].c_str(), "m input: %d %d %d", &x, &y, &buttons) ==
                        3 &&
                    ((buttons & App::BUTTON_LEFT) != 0) == down)
                    return true;
            }
            return false;
        }, HOST_GUI_LIMIT_MS);
        EXPECT_TRUE(seen) << "no frame saw the left button " << (down ? "down" : "up");
    }
    void moveTo(const int (&at)[2]) {
        xdotool({"mousemove", "--window", window, "--sync", std::to_string(at[0]),
                 std::to_string(at[1])});
    }

    // The numbers of the entries "PREFIX ready NAME N..." a script logged, by name.
    std::map<std::string, std::vector<int>> readyNumbers(const std::string &prefix) const {
        std::map<std::string, std::vector<int>> numbers;
        for (const std::string &entry : folder.logEntries()) {
            if (entry.rfind(prefix + "ready ", 0) != 0)
                continue;
            std::istringstream words(entry.substr(prefix.size() + 6));
            std::string name;
            words >> name;
            for (int value; words >> value;)
                numbers[name].push_back(value);
        }
        return numbers;
    }
    // The events logged so far, a repeat of the same event (a press held over frames) once.
    std::vector<std::string> events(const std::string &prefix = "m gui: ") const {
        std::vector<std::string> logged;
        for (const std::string &entry : folder.logEntries()) {
            if (entry.rfind(prefix, 0) != 0)
                continue;
            std::string event = entry.substr(prefix.size());
            while (!event.empty() && event.back() == '\n')
                event.pop_back();
            if (event == "ready" || event.rfind("ready ", 0) == 0 ||
                event.find(" SHOW") != std::string::npos || event.rfind("tooltip", 0) == 0)
                continue;
            if (logged.empty() || logged.back() != event)
                logged.push_back(event);
        }
        return logged;
    }
    // Waits until as many events as expected are logged, then compares.
    void expectEvents(const std::vector<std::string> &expected,
                      const std::string &prefix = "m gui: ") {
        std::vector<std::string> logged;
        folder.eventually([&] {
            logged = events(prefix);
            return logged.size() >= expected.size();
        }, HOST_GUI_LIMIT_MS);
        EXPECT_EQ(logged, expected);
    }

    // The window as it is shown now.
    std::string screenshot() {
        std::string file = folder.path + "shot.png";
        ProcessResult taken = hostGuiTool({"import", "-window", window, file});
        EXPECT_EQ(taken.status, 0) << taken.output;
        return file;
    }

    /* The edit line at (x, y), size x size font, arranged w x h, equals the model of
     * edit_line_pixels.py with its selection and cursor, with the caret blinking on or off:
     * screenshots are taken until one matches (bounded), ImageMagick counting the pixels that
     * differ by more than 3 %: fewer than 0.5 % of the field's.
     */
    bool editLineShows(const int (&at)[2], int w, int h, int size, const std::string &text,
                       int from, int to, int cursor) {
        std::vector<std::string> models;
        for (int caret : {0, 1}) {
            models.push_back(folder.path + "model" + std::to_string(caret) + ".png");
            ProcessResult made = runProgram(
                {"/usr/bin/python3", HOST_GUI_EDIT_LINE_PIXELS, "composite", models.back(),
                 GUI_FONT, std::to_string(size), std::to_string(w), std::to_string(h), text,
                 std::to_string(from), std::to_string(to), std::to_string(cursor),
                 std::to_string(caret)},
                {.errors_too = true});
            EXPECT_EQ(made.status, 0) << made.output;
        }
        const double allowed = 0.005 * w * h;
        std::string last;
        bool shown = folder.eventually([&] {
            std::string shot = screenshot() + "[" + std::to_string(w) + "x" + std::to_string(h) +
                               "+" + std::to_string(at[0]) + "+" + std::to_string(at[1]) + "]";
            for (const std::string &model : models) {
                ProcessResult compared =
                    hostGuiTool({"compare", "-metric", "AE", "-fuzz", "3%", shot, model, "null:"});
                last = compared.output;
                long count = imageMagickCountIn(last);
                if (compared.status >= 0 && compared.status <= 1 && count >= 0 && count < allowed)
                    return true;
            }
            return false;
        }, HOST_GUI_LIMIT_MS);
        if (!shown)
            ADD_FAILURE() << "pixels that differ: " << last << " of " << w * h;
        return shown;
    }

    /* The cursor drawn at the pointer equals the skin's mouse cell (8 x 8 from (at - 4)): the
     * screenshot is taken until a frame after the move shows it (bounded). The cell's outer
     * pixels are left out: the GUI's textures ask for 16x anisotropic filtering, which
     * llvmpipe applies at a quad's edges even where a texel covers a pixel.
     */
    bool cursorShows(const int (&at)[2], int cell_x, int cell_y) {
        const std::string cell = std::string(VELORIN_SOURCE_DIR) +
                                 "/tests/data/gui/gui_mouse.png[6x6+" +
                                 std::to_string(cell_x * 8 + 1) + "+" +
                                 std::to_string(cell_y * 8 + 1) + "]";
        return folder.eventually([&] {
            std::string shot = screenshot() + "[6x6+" + std::to_string(at[0] - 3) + "+" +
                               std::to_string(at[1] - 3) + "]";
            ProcessResult compared =
                hostGuiTool({"compare", "-metric", "AE", "-fuzz", "1%", shot, cell, "null:"});
            return compared.status == 0 && compared.output == "0";
        }, HOST_GUI_LIMIT_MS);
    }

    static XvfbServer server;
    HostFolder folder;
    HostRun *host = nullptr;
    std::string window;
};

XvfbServer HostGui::server;

// Pixels of an image as "r g b" lines, in the order asked.
std::vector<std::vector<int>> hostGuiPixels(const std::string &file,
                                            const std::vector<std::vector<int>> &places) {
    std::ostringstream script;
    script << "from PIL import Image\nimage = Image.open('" << file << "').convert('RGB')\n";
    for (const std::vector<int> &place : places)
        script << "print(*image.getpixel((" << place[0] << ", " << place[1] << ")))\n";
    ProcessResult read = runProgram({"/usr/bin/python3", "-c", script.str()});
    EXPECT_EQ(read.status, 0) << read.output;
    std::istringstream numbers(read.output);
    std::vector<std::vector<int>> pixels;
    for (size_t i = 0; i < places.size(); i++) {
        std::vector<int> rgb(3);
        numbers >> rgb[0] >> rgb[1] >> rgb[2];
        pixels.push_back(rgb);
    }
    return pixels;
}

// The width of a text as the GUI's font lays it out: Pillow's advances of its characters at
// the size, each alone, in the same DejaVu Sans.
int hostGuiTextWidth(const std::string &text, int size) {
    std::string codes;
    for (char c : text)
        codes += (codes.empty() ? "" : ",") + std::to_string(int(c));
    ProcessResult measured =
        runProgram({"/usr/bin/python3",
                    std::string(VELORIN_SOURCE_DIR) + "/tests/gui/scripts/font_advances.py",
                    GUI_FONT, std::to_string(size), codes});
    EXPECT_EQ(measured.status, 0) << measured.output;
    std::istringstream lines(measured.output);
    double width = 0.0;
    for (int s, code; lines >> s >> code;) {
        double advance = 0.0;
        lines >> advance;
        width += advance;
    }
    return int(width);
}

} // namespace

TEST_F(HostGui, MouseEventsCursorAndTooltip) {
    startHost();
    moveTo(HOST_GUI_A);
    expectEvents({"A ENTER"});
    EXPECT_TRUE(cursorShows(HOST_GUI_A, 0, 0)) << "the arrow";

    // The tooltip: after 0.4 s of rest, below A, centred on the mouse, in the tooltip image's
    // box (corners of 4 x 4 pixels around the text): the box's edges are where the rule puts
    // them, the background just outside.
    ASSERT_TRUE(folder.waitForEntry("m gui: tooltip after", HOST_GUI_LIMIT_MS));
    double after = 0.0;
    for (const std::string &entry : folder.logEntries()) {
        if (entry.rfind("m gui: tooltip after ", 0) == 0)
            after = std::stod(entry.substr(21));
    }
    EXPECT_GT(after, 0.4);
    const int w = hostGuiTextWidth("Tip text", 12);
    const int x = HOST_GUI_A[0] - w / 2, y = 40 + 30 + 12 / 2;
    bool placed = folder.eventually([&] {
        std::vector<std::vector<int>> pixels =
            hostGuiPixels(screenshot(), {{300, 190},
                                         {x - 5, y},
                                         {x + w + 4, y},
                                         {x, y - 5},
                                         {x - 4, y},
                                         {x + w + 3, y},
                                         {x, y - 4}});
        const std::vector<int> &background = pixels[0];
        bool edges = true;
        for (int i = 1; i < 7; i++)
            edges = edges && (pixels[size_t(i)] == background) == (i <= 3);
        return edges;
    }, HOST_GUI_LIMIT_MS);
    EXPECT_TRUE(placed) << "box from " << x - 4 << "," << y - 4 << " for a text " << w << " wide";

    // Presses, releases, a double click; another widget; a press on empty space that keeps the
    // widget it is dragged over from the focus until the release.
    xdotool({"mousedown", "1"});
    expectEvents({"A ENTER", "A FOCUS_IN", "A PRESSED"});
    xdotool({"mouseup", "1"});
    expectEvents({"A ENTER", "A FOCUS_IN", "A PRESSED", "A CLICKED", "A RELEASED"});
    // A double click: away from the last press, so that its first press starts the pair. Its
    // second press is well inside the double-click time; the window gives it a frame of its own.
    moveTo(HOST_GUI_A_AGAIN);
    xdotool({"click", "--repeat", "2", "--delay", "100", "1"});
    std::vector<std::string> expected = {"A ENTER",        "A FOCUS_IN",  "A PRESSED",
                                         "A CLICKED",      "A RELEASED",  "A PRESSED",
                                         "A CLICKED",      "A RELEASED",  "A DOUBLE_CLICKED",
                                         "A PRESSED",      "A CLICKED",   "A RELEASED"};
    expectEvents(expected);
    moveTo(HOST_GUI_B);
    expected.insert(expected.end(), {"A LEAVE", "B ENTER"});
    expectEvents(expected);
    EXPECT_TRUE(cursorShows(HOST_GUI_B, 0, 2)) << "the move cursor B asks for";
    xdotool({"click", "1"});
    expected.insert(expected.end(),
                    {"A FOCUS_OUT", "B FOCUS_IN", "B PRESSED", "B CLICKED", "B RELEASED"});
    expectEvents(expected);
    moveTo(HOST_GUI_EMPTY);
    xdotool({"mousedown", "1"});
    expected.insert(expected.end(), {"B LEAVE", "B FOCUS_OUT"});
    expectEvents(expected);
    moveTo(HOST_GUI_A);
    xdotool({"mouseup", "1"});
    expected.insert(expected.end(), {"A ENTER"});
    expectEvents(expected);

    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_GUI_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_GUI_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {}), std::vector<std::string>{});
}

namespace {

// The widgets plugin's places: the edit lines E, P and V, the scroll bar's thumb and a place
// further down its track, the spin box's upper half.
constexpr int HOST_WIDGETS_E[2] = {60, 28};
constexpr int HOST_WIDGETS_E_FIELD[2] = {40, 20};
constexpr int HOST_WIDGETS_P[2] = {60, 68};
constexpr int HOST_WIDGETS_V[2] = {60, 108};
constexpr int HOST_WIDGETS_THUMB[2] = {200, 15};
constexpr int HOST_WIDGETS_TRACK[2] = {200, 70};
constexpr int HOST_WIDGETS_SPIN[2] = {240, 21};

std::string hostClipboard() {
    ProcessResult read = hostGuiTool({"xclip", "-o", "-selection", "clipboard"});
    return read.status == 0 ? read.output : "<no clipboard: " + read.output + ">";
}

} // namespace

/* The edit lines, the scroll bar and the spin box under the real keyboard, mouse and
 * clipboard: typed text; two characters selected with Shift+Right, drawn as the pixel model
 * has them, and copied with Ctrl+C,
 * which a password line never copies out; a clipboard pasted with its line breaks dropped and
 * the integer validator applied; the thumb dragged by (y - offset - arrow) x 900 / 90; a spin
 * box held for half a second, stepping as often as the repeat rule gives for the logged frame
 * times.
 */
TEST_F(HostGui, EditLinesScrollBarAndSpinBox) {
    startHost(WIDGETS_PLUGIN);
    click(HOST_WIDGETS_E, "=m widgets: E focused");
    xdotool({"type", "--delay", "40", "hello"});
    ASSERT_TRUE(folder.waitForEntry("=m widgets: E hello", HOST_GUI_LIMIT_MS));
    xdotool({"key", "--delay", "40", "Home", "shift+Right", "shift+Right"});
    // The GUI's cursor away from the field.
    moveTo(HOST_GUI_EMPTY);
    // The field: 120 pixels asked for plus the border, one 14-pixel line, an eighth of it and
    // the border high.
    EXPECT_TRUE(editLineShows(HOST_WIDGETS_E_FIELD, 124, 19, 14, "hello", 0, 2, 2));
    xdotool({"key", "ctrl+c"});
    std::string copied;
    folder.eventually([&] { return (copied = hostClipboard()) == "he"; }, HOST_GUI_LIMIT_MS);
    EXPECT_EQ(copied, "he");

    click(HOST_WIDGETS_P, "=m widgets: P focused");
    xdotool({"type", "--delay", "40", "secret"});
    ASSERT_TRUE(folder.waitForEntry("=m widgets: P secret", HOST_GUI_LIMIT_MS));
    xdotool({"key", "--delay", "40", "shift+Home", "ctrl+c", "x"});
    ASSERT_TRUE(folder.waitForEntry("=m widgets: P x", HOST_GUI_LIMIT_MS));
    EXPECT_EQ(hostClipboard(), "he") << "a password is not copied";

    // xclip owns the clipboard in the foreground until the test ends.
    ChildProcess owner({"xclip", "-quiet", "-i", "-selection", "clipboard"}, {.errors_too = true});
    ASSERT_TRUE(owner.isStarted());
    owner.write("12\r\n-3a4");
    owner.closeInput();
    ASSERT_TRUE(folder.eventually([] { return hostClipboard() == "12\r\n-3a4"; },
                                  HOST_GUI_LIMIT_MS));
    click(HOST_WIDGETS_V, "=m widgets: V focused");
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(folder.waitForEntry("=m widgets: V 1234", HOST_GUI_LIMIT_MS));

    // The thumb (1 .. 10 on a value of 0) taken 5 pixels down the bar: offset 5 - 1. The bar
    // logs "grabbed" for any widget's press (the lines' too): the one after this press counts.
    moveTo(HOST_WIDGETS_THUMB);
    const size_t before_press = folder.logEntries().size();
    press();
    ASSERT_TRUE(folder.waitForEntryAfter(before_press, "=m widgets: S grabbed"));
    moveTo(HOST_WIDGETS_TRACK);
    ASSERT_TRUE(folder.waitForEntry("=m widgets: S " + std::to_string((60 - 4 - 1) * 900 / 90),
                                    HOST_GUI_LIMIT_MS));
    xdotool({"mouseup", "1"});

    // Held until a frame has stepped it by the first repeat and one more: however slow the
    // frames, the hold then spans the repeats the rule is checked on.
    struct Frame {
        float time;
        int y, left, value;
    };
    std::vector<Frame> frames;
    auto spinFrames = [&] {
        frames.clear();
        for (const std::string &entry : folder.logEntries()) {
            Frame frame;
            if (std::sscanf(entry.c_str(), "m widgets: N %f %d %d %d", &frame.time, &frame.y,
                            &frame.left, &frame.value) == 4)
                frames.push_back(frame);
        }
        return frames;
    };
    moveTo(HOST_WIDGETS_SPIN);
    xdotool({"mousedown", "1"});
    EXPECT_TRUE(folder.eventually(
        [&] { return !spinFrames().empty() && frames.back().left && frames.back().value >= 3; },
        HOST_GUI_LIMIT_MS));
    xdotool({"mouseup", "1"});
    folder.eventually([&] { return !spinFrames().empty() && !frames.back().left; },
                      HOST_GUI_LIMIT_MS);
    ASSERT_FALSE(frames.empty());
    ASSERT_EQ(frames.back().left, 0) << "the release";
    // A press steps at once and sets the repeat 0.15 s ahead; while held, a step whenever the
    // clock passed it by the interval 0.05 / (e + 1), e = (|y| - 4) * 2 / 8 on the 8-high box.
    float repeat = frames[0].time + 0.15f;
    int expected = 1;
    for (size_t i = 0; i < frames.size() && frames[i].left; i++) {
        if (i > 0) {
            int e = (std::abs(frames[i].y) - 4) * 2 / 8;
            float interval = 0.05f / float(e + 1);
            if (frames[i].time - repeat > interval) {
                repeat = frames[i].time + interval;
                expected++;
            }
        }
        EXPECT_EQ(frames[i].value, expected) << "frame " << i << " at " << frames[i].time;
    }
    EXPECT_GE(expected, 3) << "the hold spans the first repeat and more";
    EXPECT_EQ(frames.back().value, expected);

    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_GUI_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_GUI_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {}), std::vector<std::string>{});
}

namespace {

// The buttons plugin's places (the GUI's 14-pixel DejaVu Sans, the test skin's 8 x 8 images):
// the toggle, the radio buttons and the check box near their top-left corners; the combo
// boxes' fields (19 high) and K's third row (rows of 14 from 21 below the field's top); the
// menu bar's first title.
constexpr int HOST_BUTTONS_T[2] = {15, 15};
// A second place on the toggle and on L's field: xdotool's synchronous move waits for a motion
// that a move to where the pointer already is never makes.
constexpr int HOST_BUTTONS_T_AGAIN[2] = {18, 16};
constexpr int HOST_BUTTONS_R1[2] = {12, 44};
constexpr int HOST_BUTTONS_R2[2] = {12, 64};
constexpr int HOST_BUTTONS_C[2] = {12, 94};
constexpr int HOST_BUTTONS_K[2] = {105, 15};
constexpr int HOST_BUTTONS_K_THIRD[2] = {105, 10 + 21 + 2 * 14 + 7};
constexpr int HOST_BUTTONS_L[2] = {105, 135};
constexpr int HOST_BUTTONS_L_AGAIN[2] = {108, 137};
constexpr int HOST_BUTTONS_FILE[2] = {205, 15};
// Rows of the menu (14 high from 2 down; "Sep" has the 8-pixel spacer below it), from its
// top-left corner: "Open", "Save", the separator's gap and "Quit".
constexpr int HOST_MENU_OPEN = 2 + 7;
constexpr int HOST_MENU_SAVE = 16 + 7;
constexpr int HOST_MENU_GAP = 30 + 14 + 4;
constexpr int HOST_MENU_QUIT = 52 + 7;

} // namespace

/* Buttons, check boxes, combo boxes and a menu under the real mouse: a toggle clicked on and
 * off, a radio group whose second member unchecks the first (its events first), a check box,
 * a combo box's third row chosen (GUI_CLICKED, then GUI_CHANGED with the new current item), a
 * long list rolled by the wheel three rows a notch, a menu opened from its bar, whose enabled
 * row is chosen, while a disabled row and a separator's gap keep it open.
 */
TEST_F(HostGui, ButtonsComboBoxesAndMenus) {
    startHost(BUTTONS_PLUGIN);
    std::vector<std::string> expected;
    auto clickExpecting = [&](const int(&at)[2], std::vector<std::string> more) {
        expected.insert(expected.end(), more.begin(), more.end());
        click(at, "=m gui: " + expected.back());
        expectEvents(expected);
    };
    clickExpecting(HOST_BUTTONS_T, {"T CLICKED 1", "T CHANGED 1"});
    clickExpecting(HOST_BUTTONS_T_AGAIN, {"T CLICKED 0", "T CHANGED 0"});
    clickExpecting(HOST_BUTTONS_R1, {"R1 CLICKED 1", "R1 CHANGED 1"});
    clickExpecting(HOST_BUTTONS_R2,
                   {"R1 CLICKED 0", "R1 CHANGED 0", "R2 CLICKED 1", "R2 CHANGED 1"});
    clickExpecting(HOST_BUTTONS_C, {"C CLICKED 1", "C CHANGED 1"});
    clickExpecting(HOST_BUTTONS_K, {"K CLICKED 0"});
    clickExpecting(HOST_BUTTONS_K_THIRD, {"K CLICKED 2", "K CHANGED 2"});

    clickExpecting(HOST_BUTTONS_L, {"L CLICKED 0"});
    xdotool({"click", "5"});
    ASSERT_TRUE(folder.waitForEntry("=m buttons: L scroll 42", HOST_GUI_LIMIT_MS));
    xdotool({"click", "5"});
    ASSERT_TRUE(folder.waitForEntry("=m buttons: L scroll 84", HOST_GUI_LIMIT_MS));
    moveTo(HOST_BUTTONS_L_AGAIN);
    clickSeen(); // closes the list, choosing nothing

    // The menu opens under its title; where it is shown is logged.
    auto openMenu = [&](int times) {
        moveTo(HOST_BUTTONS_FILE);
        clickSeen();
        std::vector<int> at;
        folder.eventually([&] {
            at.clear();
            for (const std::string &entry : folder.logEntries()) {
                int x = 0, y = 0;
                if (std::sscanf(entry.c_str(), "m buttons: M at %d %d", &x, &y) == 2)
                    at.insert(at.end(), {x, y});
            }
            return int(at.size()) >= 2 * times;
        }, HOST_GUI_LIMIT_MS);
        EXPECT_EQ(int(at.size()), 2 * times);
        return at.size() >= 2 ? std::vector<int>(at.end() - 2, at.end()) : std::vector<int>{0, 0};
    };
    std::vector<int> menu = openMenu(1);
    EXPECT_EQ(menu[0], 200);
    clickExpecting({menu[0] + 10, menu[1] + HOST_MENU_OPEN}, {"M CLICKED 0"});
    menu = openMenu(2);
    for (int row : {HOST_MENU_SAVE, HOST_MENU_GAP}) {
        moveTo({menu[0] + 10, menu[1] + row});
        clickSeen();
    }
    clickExpecting({menu[0] + 10, menu[1] + HOST_MENU_QUIT}, {"M CLICKED 3"});

    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_GUI_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_GUI_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {}), std::vector<std::string>{});
}

namespace {

// The containers plugin's places: the paned's bar (its second box starts 20 + 50 + 8 down), the
// second tab's button, a stripe of the inner scroll box, a place in neither view (where the
// GUI's cursor hides nothing compared), the outer scroll box's empty box.
constexpr int HOST_CONTAINERS_BAR[2] = {20, 10 + 74};
constexpr int HOST_CONTAINERS_BAR_DOWN[2] = {20, 10 + 84};
constexpr int HOST_CONTAINERS_STRIPE[2] = {200, 18};
constexpr int HOST_CONTAINERS_ASIDE[2] = {20, 190};
constexpr int HOST_CONTAINERS_EMPTY[2] = {250, 140};
constexpr int HOST_CONTAINERS_EMPTY_MOVED[2] = {240, 130};

} // namespace

/* The containers under the real mouse: the paned's bar dragged 10 pixels with 100 extra pixels
 * moves the value by 10 x 65535 / 100 (one GUI_CHANGED, GUI_CLICKED on the release); a click on
 * a tab makes it current; one wheel notch over a focused stripe of the inner scroll box scrolls
 * it by four font sizes, its view then showing the rows the unscrolled view showed that far
 * down (ImageMagick: no pixel differs); a left drag on the outer box's empty area pans both of
 * its bars with the mouse.
 */
TEST_F(HostGui, ContainersUnderTheMouse) {
    startHost(CONTAINERS_PLUGIN);
    moveTo(HOST_CONTAINERS_BAR);
    xdotool({"mousedown", "1"});
    ASSERT_TRUE(folder.waitForEntry("=m containers: paned grabbed", HOST_GUI_LIMIT_MS));
    moveTo(HOST_CONTAINERS_BAR_DOWN);
    ASSERT_TRUE(folder.waitForEntry("=m containers: paned " + std::to_string(10 * 65535 / 100),
                                    HOST_GUI_LIMIT_MS));
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(folder.waitForEntry("=m containers: paned clicked", HOST_GUI_LIMIT_MS));
    int changes = 0;
    for (const std::string &entry : folder.logEntries())
        changes += entry.rfind("m containers: paned ", 0) == 0 && std::isdigit(entry[20]);
    EXPECT_EQ(changes, 1);

    // "ab" is wider than 5 pixels: its button ends left of the place.
    const int tab[2] = {100 + hostGuiTextWidth("ab", 14) + 14 / 4 + 5, 15};
    click(tab, "=m containers: tabs 1");

    const std::string view = "[60x20+186+";
    moveTo(HOST_CONTAINERS_ASIDE);
    const std::string before = folder.path + "before.png";
    std::filesystem::copy_file(screenshot(), before);
    click(HOST_CONTAINERS_STRIPE, "=m containers: stripe 0 focused");
    xdotool({"click", "5"});
    ASSERT_TRUE(folder.waitForEntry("=m containers: inner 0 " + std::to_string(4 * 14 * 32),
                                    HOST_GUI_LIMIT_MS));
    moveTo(HOST_CONTAINERS_ASIDE);
    std::string differ;
    folder.eventually([&] {
        ProcessResult compared =
            hostGuiTool({"compare", "-metric", "AE", "-fuzz", "1%", before + view + "72]",
                         screenshot() + view + "16]", "null:"});
        return (differ = compared.output) == "0";
    }, HOST_GUI_LIMIT_MS);
    EXPECT_EQ(differ, "0") << "the view shifted by four font sizes";

    moveTo(HOST_CONTAINERS_EMPTY);
    xdotool({"mousedown", "1"});
    // A move that came in the press's own frame would go before the box takes the drag.
    ASSERT_TRUE(folder.waitForEntry("=m containers: outer panning", HOST_GUI_LIMIT_MS));
    moveTo(HOST_CONTAINERS_EMPTY_MOVED);
    ASSERT_TRUE(folder.waitForEntry("=m containers: outer 320 320", HOST_GUI_LIMIT_MS));
    xdotool({"mouseup", "1"});

    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_GUI_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_GUI_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {}), std::vector<std::string>{});
}

/* Script widgets (tests/host/scripts/gui_mouse_keys.cpp) under the real mouse and keyboard:
 * the pointer entering and leaving a sized paned raises its GUI_ENTER and GUI_LEAVE callbacks;
 * Tab and Shift+Tab follow the setNextFocus links; Ctrl+S raises the accelerator's event
 * (whichever box has the focus, none taking the key), S alone does not; dragging the paned's bar 10
 * pixels changes its value once, to the share of the 100 spare pixels the drag gives, and nothing
 * more when the release follows.
 */
TEST_F(HostGui, ScriptWidgetsUnderMouseAndKeys) {
    startScript("gui_mouse_keys", "m script: ready");
    int bar[2] = {0, 0};
    for (const std::string &entry : folder.logEntries()) {
        if (entry.rfind("m script: ready ", 0) == 0)
            std::istringstream(entry.substr(16)) >> bar[0] >> bar[1];
    }
    ASSERT_GT(bar[1], 20);
    const std::string prefix = "m script: ";
    std::vector<std::string> expected = {"F1 FOCUS_IN"};
    expectEvents(expected, prefix);
    const int inside[2] = {50, 40}, outside[2] = {300, 100};
    moveTo(inside);
    expected.push_back("P ENTER");
    expectEvents(expected, prefix);
    moveTo(outside);
    expected.push_back("P LEAVE");
    expectEvents(expected, prefix);

    xdotool({"key", "--delay", "100", "Tab"});
    expected.push_back("F2 FOCUS_IN");
    expectEvents(expected, prefix);
    xdotool({"key", "--delay", "100", "Tab"});
    expected.push_back("F3 FOCUS_IN");
    expectEvents(expected, prefix);
    xdotool({"key", "--delay", "100", "shift+Tab"});
    expected.push_back("F2 FOCUS_IN");
    expectEvents(expected, prefix);
    // S alone between two focus changes: an event of it would stand between them.
    xdotool({"key", "--delay", "100", "ctrl+s", "Tab", "s", "shift+Tab", "ctrl+s"});
    expected.insert(expected.end(), {"F3 ctrl+s", "F3 FOCUS_IN", "F2 FOCUS_IN", "F3 ctrl+s"});
    expectEvents(expected, prefix);

    // The move waits for a frame that saw the press on the bar, which a frame reading both
    // would see 10 pixels lower.
    moveTo(bar);
    press();
    expected.push_back("P ENTER");
    expectEvents(expected, prefix);
    const int down[2] = {bar[0], bar[1] + 10};
    moveTo(down);
    expected.push_back("P " + std::to_string(10 * 65535 / 100));
    expectEvents(expected, prefix);
    release();
    moveTo(outside);
    expected.push_back("P LEAVE");
    expectEvents(expected, prefix);

    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_GUI_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_GUI_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {}), std::vector<std::string>{});
}

/* Script choice widgets (tests/host/scripts/gui_leaf_clicks.cpp, in the buttons plugin's
 * places) under the real mouse: of three attached check boxes one stays checked, the old one's
 * events first; a combo box's third row gives GUI_CLICKED, then GUI_CHANGED with the new current
 * item and text; the bar's title opens its menu box in the bar's parent, an enabled row raises
 * GUI_CLICKED with getCurrentItem while a disabled row and a separator's gap choose nothing; the
 * title whose menu box the script deleted names none and does nothing when clicked; list rows
 * clicked plainly, with Shift and with Ctrl select as the list's rules say; the run ends clean.
 */
TEST_F(HostGui, ScriptChoicesUnderTheMouse) {
    startScript("gui_leaf_clicks", "=m script: ready 1");
    const std::string prefix = "m script: ";
    // The first click once a frame has seen the pointer in the window.
    const size_t before_move = folder.logEntries().size();
    moveTo(HOST_BUTTONS_R1);
    ASSERT_TRUE(folder.waitForEntryAfter(
        before_move, "m input: " + std::to_string(HOST_BUTTONS_R1[0]) + " " +
                         std::to_string(HOST_BUTTONS_R1[1]) + " "));
    std::vector<std::string> expected;
    auto clickExpecting = [&](const int(&at)[2], std::vector<std::string> more) {
        expected.insert(expected.end(), more.begin(), more.end());
        click(at, "=" + prefix + expected.back());
        expectEvents(expected, prefix);
    };
    constexpr int C3[2] = {12, 94};
    clickExpecting(HOST_BUTTONS_R1, {"C1 CLICKED 1", "C1 CHANGED 1"});
    clickExpecting(C3, {"C1 CLICKED 0", "C1 CHANGED 0", "C3 CLICKED 1", "C3 CHANGED 1"});
    clickExpecting(HOST_BUTTONS_R2,
                   {"C3 CLICKED 0", "C3 CHANGED 0", "C2 CLICKED 1", "C2 CHANGED 1"});
    clickExpecting(HOST_BUTTONS_K, {"K CLICKED 0 Alpha"});
    clickExpecting(HOST_BUTTONS_K_THIRD, {"K CLICKED 2 Gamma", "K CHANGED 2 Gamma"});

    // Shown under its title; where, logged at each show.
    auto openMenu = [&]() {
        moveTo(HOST_BUTTONS_FILE);
        clickSeen();
        int shows = 0;
        for (const std::string &event : expected)
            shows += event.rfind("M at ", 0) == 0;
        std::vector<int> at;
        folder.eventually([&] {
            at.clear();
            for (const std::string &entry : folder.logEntries()) {
                int x = 0, y = 0, inside = 0;
                if (std::sscanf(entry.c_str(), "m script: M at %d %d in the bar's parent %d",
                                &x, &y, &inside) == 3) {
                    EXPECT_EQ(inside, 1);
                    at.insert(at.end(), {x, y});
                }
            }
            return int(at.size()) > 2 * shows;
        }, HOST_GUI_LIMIT_MS);
        EXPECT_EQ(int(at.size()), 2 * (shows + 1));
        at.resize(2 * (shows + 1));
        std::vector<int> last(at.end() - 2, at.end());
        expected.push_back("M at " + std::to_string(last[0]) + " " + std::to_string(last[1]) +
                           " in the bar's parent 1");
        return last;
    };
    std::vector<int> menu = openMenu();
    EXPECT_EQ(menu[0], 200);
    clickExpecting({menu[0] + 10, menu[1] + HOST_MENU_OPEN}, {"M CLICKED 0 Open"});
    menu = openMenu();
    for (int row : {HOST_MENU_SAVE, HOST_MENU_GAP}) {
        moveTo({menu[0] + 10, menu[1] + row});
        clickSeen();
    }
    clickExpecting({menu[0] + 10, menu[1] + HOST_MENU_QUIT}, {"M CLICKED 3 Quit"});

    const int gone[2] = {265, 15};
    moveTo(gone);
    clickSeen();
    // Rows of 14 from the list's top.
    auto pressRow = [&](int row, const char *key, const std::string &event) {
        pressWith({110, 110 + 14 * row + 7}, key);
        expected.push_back(event);
        ASSERT_TRUE(folder.waitForEntry("=" + prefix + event, HOST_GUI_LIMIT_MS)) << event;
        expectEvents(expected, prefix);
    };
    pressRow(1, "", "L 1 current 1");
    pressRow(3, "shift", "L 1,2,3 current 1");
    pressRow(2, "ctrl", "L 1,3 current 2");

    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_GUI_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_GUI_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {}), std::vector<std::string>{});
}

/* Script containers, a window and a dialog (tests/host/scripts/gui_windows.cpp) under the real
 * keyboard and mouse: in the dialog, its Ok button focused, Return clicks Ok, Escape Cancel and
 * space the focused Ok, each reaching the dialog's own GUI_CLICKED with the new result and
 * isDone once; so does a click on the Ok button. A drag of the moveable window's title by
 * (40, 30) moves it by that, and once unmoveable the same drag leaves it; a click on the second
 * tab makes it current with one GUI_CHANGED (which focuses the scroll box's button); wheel
 * notches over the scroll box move its value four font sizes (its step size) each, up to object
 * size - frame size.
 */
TEST_F(HostGui, ScriptWindowsUnderMouseAndKeys) {
    startScript("gui_windows", "=m script: ready");
    const std::string prefix = "m script: ";
    std::map<std::string, std::vector<int>> at = readyNumbers(prefix);
    for (const char *name : {"window", "tabs", "scroll", "ok"})
        ASSERT_EQ(at[name].size(), 4u) << name;
    ASSERT_EQ(at["sizes"].size(), 3u);
    auto centre = [&](const char *name) {
        const std::vector<int> &box = at[name];
        return std::array<int, 2>{box[0] + box[2] / 2, box[1] + box[3] / 2};
    };
    // The events without the presses the window raises in every frame it is held.
    std::vector<std::string> expected;
    auto expectNow = [&](const std::vector<std::string> &more) {
        expected.insert(expected.end(), more.begin(), more.end());
        std::vector<std::string> logged;
        folder.eventually([&] {
            logged.clear();
            for (const std::string &event : events(prefix)) {
                if (event != "window pressed" && (logged.empty() || logged.back() != event))
                    logged.push_back(event);
            }
            return logged.size() >= expected.size();
        }, HOST_GUI_LIMIT_MS);
        EXPECT_EQ(logged, expected);
    };
    auto pressed = [&] {
        int count = 0;
        for (const std::string &entry : folder.logEntries())
            count += entry == prefix + "window pressed\n" || entry == prefix + "window pressed";
        return count;
    };
    auto move = [&](int x, int y) {
        int to[2] = {x, y};
        moveTo(to);
    };

    for (const char *key : {"Return", "Escape", "space"}) {
        xdotool({"key", "--delay", "100", key});
        expectNow({std::string(key) == "Escape" ? "clicked 0 1" : "clicked 1 0", "done"});
    }
    auto ok = centre("ok");
    move(ok[0], ok[1]);
    xdotool({"click", "1"});
    expectNow({"clicked 1 0", "done"});

    const std::vector<int> &window = at["window"];
    // Waits for COUNT more frames that saw the window held.
    auto heldFor = [&](int count) {
        const int before = pressed();
        return folder.eventually([&] { return pressed() >= before + count; }, HOST_GUI_LIMIT_MS);
    };
    for (int drag = 0; drag < 2; drag++) {
        const int x = window[0] + window[2] / 2 + 40 * drag, y = window[1] + 4 + 30 * drag;
        move(x, y);
        xdotool({"mousedown", "1"});
        ASSERT_TRUE(heldFor(1));
        move(x + 40, y + 30);
        // A frame that read the move and the release together would see no drag: release only
        // after a whole frame has seen the pointer held at its new place.
        ASSERT_TRUE(heldFor(2));
        xdotool({"mouseup", "1"});
        if (drag == 0) {
            expectNow({"window " + std::to_string(window[0] + 40) + " " +
                           std::to_string(window[1] + 30),
                       "fixed"});
        }
    }
    // The tab's button lies after the first one ("ab", the font's 14 pixels).
    const std::vector<int> &tabs = at["tabs"];
    move(tabs[0] + hostGuiTextWidth("ab", 14) + 14 / 4 + 5, tabs[1] + 5);
    xdotool({"click", "1"});
    expectNow({"tab 1", "button focused"});

    auto scroll = centre("scroll");
    move(scroll[0], scroll[1]);
    const int object = at["sizes"][0], frame = at["sizes"][1], step = at["sizes"][2];
    ASSERT_GT(object - frame, 4 * step);
    int value = 0;
    while (value < object - frame) {
        xdotool({"click", "5"});
        value = std::min(value + 4 * step, object - frame);
        expectNow({"scroll " + std::to_string(value)});
        if (HasFailure())
            break;
    }
    xdotool({"click", "5"});
    xdotool({"click", "4"});
    expectNow({"scroll " + std::to_string(object - frame - 4 * step)});
    if (HasFailure()) {
        for (const std::string &entry : folder.logEntries())
            std::cout << entry;
    }

    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_GUI_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_GUI_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {}), std::vector<std::string>{});
}

/* A user-interface file loaded by a script (tests/host/scripts/gui_user_interface.cpp, .ui)
 * under the real mouse: a click on the file's exported button runs the prefixed function at
 * the next update, with the panel, the file's string and the variable's value at load time;
 * the run ends clean, the script removing the file's widgets at shutdown.
 */
TEST_F(HostGui, ScriptUserInterfaceUnderTheMouse) {
    std::filesystem::create_directories(folder.path + "data/scripts");
    std::filesystem::copy_file(std::string(SCRIPTS_DIR) + "/gui_user_interface.ui",
                               folder.path + "data/scripts/gui_user_interface.ui");
    startScript("gui_user_interface", "=m script: ready Press");
    const int button[2] = {28, 28};
    moveTo(button);
    xdotool({"click", "1"});
    std::string pressed;
    folder.eventually([&] {
        for (const std::string &entry : folder.logEntries()) {
            if (entry.rfind("m script: pressed ", 0) == 0)
                pressed = entry;
        }
        return !pressed.empty();
    }, HOST_GUI_LIMIT_MS);
    int frame = 0;
    ASSERT_EQ(std::sscanf(pressed.c_str(), "m script: pressed WidgetVBox pressed 5 frame %d",
                          &frame),
              1)
        << pressed;
    EXPECT_GT(frame, 3);

    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_GUI_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_GUI_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {}), std::vector<std::string>{});
}

/* Script value widgets (tests/host/scripts/gui_value_keys.cpp) under the real keyboard and
 * mouse: "12a-3.5e+" typed into edit lines with each validator keeps what a Python model of the
 * validator rules keeps, and Return runs GUI_PRESSED with it; Up and Down in an edit line step
 * its attached spin box by one; wheel notches over the focused slider step it by (max - min) / 10.
 */
TEST_F(HostGui, ScriptValueWidgetsUnderKeys) {
    const std::string typed = "12a-3.5e+";
    const std::string model = R"PY(
import sys
def accepts(kind, text, index, c):
    at = text[index] if index < len(text) else ""
    if kind == 0:
        return True
    if kind == 1:
        return (c.isdigit() and at != "-") or (c == "-" and index == 0 and not text.startswith("-"))
    if kind == 2:
        return c.isdigit()
    body = text[1:] if text.startswith("-") else text
    if body[:1].lower() == "i":
        return c.lower() == "inf"[len(body)] if len(body) < 3 else False
    low = text.lower()
    if c.lower() == "i":
        return True
    if c.isdigit():
        return at not in ("-", "+")
    if c == "-" and index == 0 and not text.startswith("-"):
        return True
    if c in "-+" and index >= 2 and low[index - 1] == "e" and at not in ("-", "+"):
        return True
    if c == ".":
        return "." not in text and "e" not in low[:index]
    if c.lower() == "e":
        first = 1 if text.startswith("-") else 0
        return index > first and "." not in text[index:] and "e" not in low
    return False
for kind in range(4):
    text = ""
    for c in sys.argv[1]:
        if accepts(kind, text, len(text), c):
            text += c
    print(text)
)PY";
    std::istringstream kept(runProgram({"/usr/bin/python3", "-c", model, typed}).output);
    startScript("gui_value_keys", "=m script: ready");
    const std::string prefix = "m script: ";
    std::map<std::string, std::vector<int>> at = readyNumbers(prefix);
    auto moveInto = [&](const std::string &name) {
        const std::vector<int> &box = at[name];
        ASSERT_EQ(box.size(), 4u) << name;
        int to[2] = {box[0] + box[2] / 2, box[1] + box[3] / 2};
        moveTo(to);
    };
    std::vector<std::string> expected;
    for (int kind = 0; kind < 4; kind++) {
        std::string text;
        std::getline(kept, text);
        // The keys go to the line only once a frame has seen the click that focuses it.
        moveInto("line" + std::to_string(kind));
        clickSeen();
        xdotool({"type", "--delay", "60", typed});
        xdotool({"key", "Return"});
        expected.push_back("pressed " + std::to_string(kind) + " " + text);
        expectEvents(expected, prefix);
    }
    moveInto("line4");
    clickSeen();
    for (const char *key : {"Up", "Down", "Down"}) {
        xdotool({"key", "--delay", "100", key});
        expected.push_back(std::string("spin ") + (std::string(key) == "Up" ? "51"
                                                   : expected.back() == "spin 51" ? "50"
                                                                                  : "49"));
        expectEvents(expected, prefix);
    }
    moveInto("slider");
    for (const auto &[button, value] : {std::pair{"5", "60"}, {"5", "70"}, {"4", "60"}}) {
        xdotool({"click", button});
        expected.push_back(std::string("slider ") + value);
        expectEvents(expected, prefix);
    }

    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_GUI_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_GUI_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {}), std::vector<std::string>{});
}

/* Console commands and key-press functions (tests/host/scripts/gui_console_keys.cpp) under the
 * real keyboard: the console key opens the console, the typed "greet a b" runs the script's
 * handler with the two words; then the system's key function is asked before the world's and
 * may keep a key from it and from the widgets, the console key reaches neither, a function
 * dropped lets the keys through to the focused box's accelerator, and a world that quits
 * leaves the list.
 */
TEST_F(HostGui, ScriptCommandsAndKeysUnderTheKeyboard) {
    startScript("gui_console_keys", "m script: ready", {"gui_keys_world"});
    const std::string prefix = "m script: ";
    // The console key, and a wait until a frame has seen the console open (or closed) for
    // longer than the time in which it swallows its key.
    auto toggleConsole = [&](int open) {
        const std::string settled = "m console: " + std::to_string(open) + " settled";
        auto count = [&] {
            int found = 0;
            for (const std::string &entry : folder.logEntries())
                found += entry.rfind(settled, 0) == 0;
            return found;
        };
        const int before = count();
        xdotool({"key", "grave"});
        EXPECT_TRUE(folder.eventually([&] { return count() > before; }, HOST_GUI_LIMIT_MS))
            << settled;
    };
    toggleConsole(1);
    xdotool({"type", "--delay", "60", "greet a b"});
    xdotool({"key", "Return"});
    std::vector<std::string> expected = {"greet a b", "world ready"};
    expectEvents(expected, prefix);
    // The console key closes the console and opens it again, unseen by the key functions.
    for (int open : {0, 1, 0})
        toggleConsole(open);
    xdotool({"key", "--delay", "100", "q", "w", "z"});
    expected.insert(expected.end(), {"system 113", "system 119", "world 119", "system 122"});
    expectEvents(expected, prefix);
    xdotool({"key", "--delay", "100", "x", "z"});
    expected.insert(expected.end(), {"system 120", "world 122", "accel z"});
    expectEvents(expected, prefix);
    xdotool({"key", "--delay", "100", "k"});
    expected.insert(expected.end(), {"world 107", "world shutdown"});
    expectEvents(expected, prefix);
    ASSERT_TRUE(folder.waitForEntry("m Velorin~# world_quit", HOST_GUI_LIMIT_MS));
    xdotool({"key", "--delay", "100", "z"});
    expected.push_back("accel z");
    expectEvents(expected, prefix);

    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_GUI_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_GUI_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(),
                                {"greet a b", "world_load scripts/gui_keys_world", "world_quit"}),
              std::vector<std::string>{});
}

namespace {

// The lists plugin's places (the GUI's 14-pixel DejaVu Sans, rows of 14): list rows from 10
// down, the tree's rows beside it (texts from one font size in), the edit text.
int hostListRow(int row) {
    return 10 + 14 * row + 7;
}
constexpr int HOST_LISTS_TREE_X = 110 + 25;
constexpr int HOST_LISTS_LEFT_OF_TREE = 100;
constexpr int HOST_LISTS_EDIT[2] = {250, 40};

} // namespace

/* A script's sprite of six layers and canvas of polygons and lines at orders -2 to 5, both made
 * by tests/gui/scripts/sprite_canvas_pixels.py (the layer textures by ImageMagick), in the grab
 * of the first frame: the sprite equals the script's numpy model of the layer loop (texture
 * windows, repeat and clamp, transforms, tints, blend functions, write masks, a transparent and
 * a disabled layer left out) within 2/255 wherever the model is sure of a pixel; the canvas
 * differs from python3-cairo's drawing of the same items in fewer than 0.5 % of its pixels.
 */
TEST_F(HostGui, SpriteLayersAndCanvasItemsAsDrawn) {
    ProcessResult scene = runProgram({"/usr/bin/python3", HOST_GUI_SPRITE_PIXELS, "scene",
                                      folder.path},
                                     {.errors_too = true});
    ASSERT_EQ(scene.status, 0) << scene.output;
    OpenGLRunOptions options;
    const std::string grab = "video_grab sprites.png && quit";
    ProcessResult run = folder.run({"-video_app", "opengl", "-sound_app", "null", "-video_mode",
                                    "-1", "-video_width", "320", "-video_height", "200",
                                    "-system_script", "scripts/gui_sprites.cpp",
                                    "-console_command", grab});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {grab}), std::vector<std::string>{});
    const std::string shot = folder.path + "screenshots/sprites.png";

    ProcessResult sprite =
        runProgram({"/usr/bin/python3", HOST_GUI_SPRITE_PIXELS, "sprite", shot, folder.path},
                   {.errors_too = true});
    ASSERT_EQ(sprite.status, 0) << sprite.output;
    int checked = 0, differing = -1, worst = -1;
    ASSERT_EQ(std::sscanf(sprite.output.c_str(), "checked %d differing %d worst %d", &checked,
                          &differing, &worst),
              3)
        << sprite.output;
    // Of the 64 x 64 pixels, those away from every layer's edges and texel borders.
    EXPECT_GT(checked, 1500);
    EXPECT_EQ(differing, 0) << "worst " << worst;

    const std::string model = folder.path + "canvas.png";
    ProcessResult drawn = runProgram({"/usr/bin/python3", HOST_GUI_SPRITE_PIXELS, "canvas", model},
                                     {.errors_too = true});
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    const std::string place = drawn.output.substr(0, drawn.output.find('\n'));
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(place.c_str(), "%dx%d", &w, &h), 2) << place;
    ProcessResult compared = hostGuiTool(
        {"compare", "-metric", "AE", "-fuzz", "2%", shot + "[" + place + "]", model, "null:"});
    ASSERT_TRUE(compared.status == 0 || compared.status == 1) << compared.output;
    long count = imageMagickCountIn(compared.output);
    ASSERT_GE(count, 0) << "no pixel count in compare's output:\n" << compared.output;
    EXPECT_LT(count, 0.005 * w * h) << compared.output;
}

/* The list box, the tree box and the edit text under the real keyboard, mouse and clipboard: a
 * click, a Shift-click and a Ctrl-click on list rows give the selections of the list's rules;
 * an Alt-drag puts a tree item under another while the mouse is over it, then back to the root
 * left of the box, GUI_DRAG_DROP at the release; typed text with Tab and Return (which keeps the
 * indentation), its lines selected with Shift and copied with Ctrl+C as the lines joined with
 * "\n", and a clipboard of two lines pasted over the selection with Ctrl+V.
 */
TEST_F(HostGui, ListsTreesAndEditText) {
    startHost(LISTS_PLUGIN);
    // The range of a Shift press is taken while it is held.
    auto pressRow = [&](int row, const char *key, const std::string &entry) {
        pressWith({20, hostListRow(row)}, key);
        ASSERT_TRUE(folder.waitForEntry(entry, HOST_GUI_LIMIT_MS)) << entry;
    };
    pressRow(2, "", "=m lists: L 2 current 2");
    pressRow(5, "shift", "=m lists: L 2,3,4,5 current 2");
    pressRow(3, "ctrl", "=m lists: L 2,4,5 current 3");

    moveTo({HOST_LISTS_TREE_X, hostListRow(1)});
    xdotool({"keydown", "alt"});
    press();
    moveTo({HOST_LISTS_TREE_X, hostListRow(0)});
    ASSERT_TRUE(folder.waitForEntry("=m lists: T 1 under 0", HOST_GUI_LIMIT_MS));
    moveTo({HOST_LISTS_LEFT_OF_TREE, hostListRow(0)});
    ASSERT_TRUE(folder.waitForEntry("=m lists: T 1 under -1", HOST_GUI_LIMIT_MS));
    xdotool({"mouseup", "1"});
    xdotool({"keyup", "alt"});
    ASSERT_TRUE(folder.waitForEntry("=m lists: T dropped", HOST_GUI_LIMIT_MS));

    click(HOST_LISTS_EDIT, "=m lists: E focused");
    xdotool({"key", "--delay", "40", "Tab"});
    xdotool({"type", "--delay", "40", "ab"});
    xdotool({"key", "--delay", "40", "Return"});
    xdotool({"type", "--delay", "40", "c"});
    ASSERT_TRUE(folder.waitForEntry("=m lists: E \\tab\\n\\tc", HOST_GUI_LIMIT_MS));
    xdotool({"key", "--delay", "40", "shift+Home", "shift+Up", "ctrl+c"});
    std::string copied;
    folder.eventually([&] { return (copied = hostClipboard()) == "\tab\n\tc"; },
                      HOST_GUI_LIMIT_MS);
    EXPECT_EQ(copied, "\tab\n\tc");
    // xclip owns the clipboard in the foreground until the test ends.
    ChildProcess owner({"xclip", "-quiet", "-i", "-selection", "clipboard"}, {.errors_too = true});
    ASSERT_TRUE(owner.isStarted());
    owner.write("x\ny");
    owner.closeInput();
    ASSERT_TRUE(folder.eventually([] { return hostClipboard() == "x\ny"; }, HOST_GUI_LIMIT_MS));
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(folder.waitForEntry("=m lists: E x\\ny", HOST_GUI_LIMIT_MS));

    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_GUI_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_GUI_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {}), std::vector<std::string>{});
}

namespace {

// The last "windows: W X Y W H C" entry, as numbers.
std::vector<int> hostWindowState(const std::vector<std::string> &entries) {
    std::vector<int> state;
    for (const std::string &entry : entries) {
        int v[5];
        if (std::sscanf(entry.c_str(), "m windows: W %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3],
                        &v[4]) == 5)
            state.assign(v, v + 5);
    }
    return state;
}

int hostCount(const std::vector<std::string> &entries, const std::string &entry) {
    return int(std::count(entries.begin(), entries.end(), entry));
}

// A place the GUI's cursor hides nothing compared at.
constexpr int HOST_WINDOWS_ASIDE[2] = {150, 190};

} // namespace

/* A window and a dialog under the real mouse and keyboard: the window's title dragged by (40,
 * 30) moves its frame by exactly that (ImageMagick finds the frame cut from the screen before in
 * the screen after at the new place, texels within 1 %: the title's glyphs may round apart);
 * dragged to 7 pixels from the left edge it snaps to it; its right edge drags its width; a double click on its title collapses it to its frame and
 * title; dragged far to the right it stops with m = 2 pixels (a quarter of the skin's window
 * image) still inside. In the dialog, Return closes it with OK while the dialog holds the
 * focus, not while its edit line does, where Escape cancels; Space clicks the focused Cancel.
 */
TEST_F(HostGui, WindowsAndDialogs) {
    startHost(WINDOWS_PLUGIN);
    // Focused first, so that it looks the same before and after (the click further from the
    // drag's press than a double click reaches); by then it has its size.
    click({20 + 60, 40 + 8}, "=m windows: W focused");
    const std::vector<int> start = hostWindowState(folder.logEntries());
    ASSERT_EQ(start, (std::vector<int>{20, 40, start[2], start[3], 0}));
    const int w = start[2], h = start[3];
    ASSERT_EQ(w, 80 + 4);
    auto waitState = [&](int x, int y, int width, int height, int collapsed) {
        const std::string entry = "=m windows: W " + std::to_string(x) + " " + std::to_string(y) +
                                  " " + std::to_string(width) + " " + std::to_string(height) +
                                  " " + std::to_string(collapsed);
        EXPECT_TRUE(folder.waitForEntry(entry, HOST_GUI_LIMIT_MS))
            << entry << " after " << ::testing::PrintToString(hostWindowState(folder.logEntries()));
    };
    // Waits until COUNT more frames have seen the window held.
    auto heldFor = [&](int count) {
        const int before = hostCount(folder.logEntries(), "m windows: W pressed");
        EXPECT_TRUE(folder.eventually(
            [&] { return hostCount(folder.logEntries(), "m windows: W pressed") >= before + count; },
            HOST_GUI_LIMIT_MS));
    };
    // Each step waits for the frames that see it: a frame that read the press and the moves
    // together, or the moves and the release, would see no drag on a loaded machine.
    auto drag = [&](const int(&from)[2], int dx, int dy) {
        moveTo(from);
        xdotool({"mousedown", "1"});
        heldFor(1);
        moveTo({from[0] + dx / 2, from[1] + dy / 2});
        heldFor(2);
        moveTo({from[0] + dx, from[1] + dy});
        heldFor(2);
        xdotool({"mouseup", "1"});
    };

    // The picture before is taken once a frame has drawn the GUI's arrow away from the window.
    moveTo(HOST_WINDOWS_ASIDE);
    ASSERT_TRUE(cursorShows(HOST_WINDOWS_ASIDE, 0, 0));
    const std::string before = folder.path + "before.png";
    std::filesystem::copy_file(screenshot(), before);
    const std::string frame = folder.path + "frame.png";
    ProcessResult cut = hostGuiTool({"convert", before + "[" + std::to_string(w) + "x" +
                                                    std::to_string(h) + "+20+40]",
                                     "+repage", frame});
    ASSERT_EQ(cut.status, 0) << cut.output;
    drag({20 + 40, 40 + 8}, 40, 30);
    waitState(60, 70, w, h, 0);
    moveTo(HOST_WINDOWS_ASIDE);
    std::string found;
    folder.eventually([&] {
        ProcessResult searched = hostGuiTool(
            {"compare", "-metric", "AE", "-fuzz", "1%", "-subimage-search", screenshot(), frame,
             "null:"},
            60000);
        found = searched.output.substr(0, searched.output.find('\n'));
        return found == "0 @ 60,70";
    }, HOST_GUI_LIMIT_MS);
    EXPECT_EQ(found, "0 @ 60,70");

    drag({60 + 40, 70 + 8}, -53, 0);
    waitState(0, 70, w, h, 0);
    drag({w - 2, 70 + h / 2}, 30, 0);
    waitState(0, 70, w + 30, h, 0);
    moveTo({40, 70 + 8});
    xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    // Collapsed to the frame and the title: the 40 pixels of content go.
    waitState(0, 70, w + 30, h - 40, 1);
    drag({50, 70 + 8}, 700, 0);
    waitState(318, 70, w + 30, h - 40, 1);

    std::vector<int> places;
    for (const std::string &entry : folder.logEntries()) {
        int v[8];
        if (std::sscanf(entry.c_str(), "m windows: places %d %d %d %d %d %d %d %d", &v[0], &v[1],
                        &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) == 8)
            places.assign(v, v + 8);
    }
    ASSERT_EQ(places.size(), 8u);
    const int ok[2] = {places[0] + places[6] / 2, places[1] + places[7] / 2};
    const int cancel[2] = {places[2] + places[6] / 2, places[3] + places[7] / 2};
    const int line[2] = {places[4] + 5, places[5] + 5};
    EXPECT_LT(ok[0], cancel[0]);

    click({150 + 30, 5 + 8}, "=m windows: D focused");
    xdotool({"key", "Return"});
    ASSERT_TRUE(folder.waitForEntry("=m windows: D ok", HOST_GUI_LIMIT_MS));
    click(line, "=m windows: line focused");
    xdotool({"key", "--delay", "80", "Return", "Escape"});
    ASSERT_TRUE(folder.waitForEntry("=m windows: D cancel", HOST_GUI_LIMIT_MS));
    EXPECT_EQ(hostCount(folder.logEntries(), "m windows: D ok"), 1);

    // A press on Cancel released elsewhere focuses it without a click; Space then clicks it.
    moveTo(cancel);
    press();
    ASSERT_TRUE(folder.waitForEntry("=m windows: cancel focused", HOST_GUI_LIMIT_MS));
    moveTo(HOST_WINDOWS_ASIDE);
    release();
    EXPECT_EQ(hostCount(folder.logEntries(), "m windows: D cancel"), 1);
    xdotool({"key", "space"});
    folder.eventually(
        [&] { return hostCount(folder.logEntries(), "m windows: D cancel") == 2; },
        HOST_GUI_LIMIT_MS);
    EXPECT_EQ(hostCount(folder.logEntries(), "m windows: D cancel"), 2);
    EXPECT_EQ(hostCount(folder.logEntries(), "m windows: D ok"), 1);

    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_GUI_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_GUI_LIMIT_MS), 0) << output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {}), std::vector<std::string>{});
}

namespace {

/* The translation manipulator on the engine's GUI (320 x 200) under the real mouse: its arrows
 * where GLM projects them in their colours, yellow under the hover; a drag of the X arrow moves
 * the transform as GLM's mouse lines say, with the move cursor, GUI_CHANGED and GUI_CLICKED; a
 * double click is reported; a press off the handles gives the keyboard back to the edit line.
 */
class HostManipulator : public HostGui {
protected:
    HostManipulator() {
        view = glm::lookAt(glm::vec3(0.0f, -8.0f, 4.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
        projection = glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f);
        projection[0][0] *= 200.0f / 320.0f;
        vec_up = glm::vec3(view[0][1], view[1][1], view[2][1]);
        glm::vec2 a = pixel(glm::vec3(0.0f)), b = pixel(vec_up);
        unit = 64.0f / glm::length(b - a);
    }
    glm::vec2 pixel(const glm::vec3 &p) const {
        glm::vec3 w = glm::project(p, view, projection, glm::vec4(0.0f, 0.0f, 320.0f, 200.0f));
        return glm::vec2(w.x, 200.0f - w.y);
    }
    // Where the mouse line under a pixel meets the plane y = 0 (the plane the X arrow drags in).
    glm::vec3 onPlaneY(const glm::vec2 &p) const {
        glm::vec4 viewport(0.0f, 0.0f, 320.0f, 200.0f);
        glm::vec3 a = glm::unProject(glm::vec3(p.x, 200.0f - p.y, 0.1f), view, projection, viewport);
        glm::vec3 b = glm::unProject(glm::vec3(p.x, 200.0f - p.y, 0.9f), view, projection, viewport);
        return a - (b - a) * (a.y / (b.y - a.y));
    }
    // Whether a pixel within 2 of the place has the colour (each channel within 40 of 255 or 0).
    bool colourNear(const std::string &shot, const glm::vec2 &at, int r, int g, int b) {
        std::string crop = shot + "[5x5+" + std::to_string(int(at.x) - 2) + "+" +
                           std::to_string(int(at.y) - 2) + "]";
        ProcessResult text = hostGuiTool({"convert", crop, "-depth", "8", "txt:-"});
        std::istringstream lines(text.output);
        for (std::string line; std::getline(lines, line);) {
            int x, y, cr, cg, cb;
            if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &cr, &cg, &cb) == 5 &&
                std::abs(cr - r) < 40 && std::abs(cg - g) < 40 && std::abs(cb - b) < 40)
                return true;
        }
        return false;
    }
    void moveTo(const glm::vec2 &p) {
        const int at[2] = {int(p.x), int(p.y)};
        HostGui::moveTo(at);
    }

    glm::mat4 view, projection;
    glm::vec3 vec_up;
    float unit;
};

TEST_F(HostManipulator, ArrowsDragsFocusAndDoubleClicks) {
    startHost(MANIPULATOR_PLUGIN, "m manipulator: ready");
    // The arrows' heads at 0.9 of their unit, in their colours.
    glm::vec2 heads[3] = {pixel(glm::vec3(0.9f * unit, 0.0f, 0.0f)),
                          pixel(glm::vec3(0.0f, 0.9f * unit, 0.0f)),
                          pixel(glm::vec3(0.0f, 0.0f, 0.9f * unit))};
    moveTo(glm::vec2(5.0f, 5.0f));
    // The first frames may not show the manipulator yet on a loaded machine.
    EXPECT_TRUE(folder.eventually([&] {
        std::string shot = screenshot();
        return colourNear(shot, heads[0], 255, 0, 0) && colourNear(shot, heads[1], 0, 255, 0) &&
               colourNear(shot, heads[2], 0, 0, 255);
    }, HOST_GUI_LIMIT_MS));
    // Hovering the X arrow, beyond the squares: its head turns yellow.
    glm::vec2 press = pixel(glm::vec3(0.6f * unit, 0.0f, 0.0f));
    moveTo(press);
    EXPECT_TRUE(folder.eventually([&] { return colourNear(screenshot(), heads[0], 255, 255, 0); },
                                  HOST_GUI_LIMIT_MS));

    // A drag of 30 pixels to the right along the arrow: the last change moves x as far as
    // GLM's mouse lines through the two pixels meet the plane y = 0 apart.
    glm::vec2 to = press + glm::vec2(30.0f, 0.0f);
    float moved = onPlaneY(glm::vec2(int(to.x), int(to.y))).x -
                  onPlaneY(glm::vec2(int(press.x), int(press.y))).x;
    xdotool({"mousedown", "1"});
    ASSERT_TRUE(folder.waitForEntry("m manipulator: cursor 8", HOST_GUI_LIMIT_MS));
    moveTo(to);
    float x = 0.0f;
    folder.eventually([&] {
        for (const std::string &entry : folder.logEntries())
            std::sscanf(entry.c_str(), "m manipulator: changed %f", &x);
        return std::fabs(x - moved) <= 0.02f * unit;
    }, HOST_GUI_LIMIT_MS);
    EXPECT_NEAR(x, moved, 0.02f * unit);
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(folder.waitForEntry("m manipulator: clicked", HOST_GUI_LIMIT_MS));

    // The edit line takes the keys; a press off the handles gives them back to it.
    const int edit[2] = {30, 186};
    click(edit, "m manipulator: cursor 1");
    // Inside the manipulator's square (it moved with the drag), far from its handles.
    glm::vec2 empty = pixel(glm::vec3(moved, 0.0f, 0.0f)) + glm::vec2(-50.0f, -50.0f);
    moveTo(empty);
    xdotool({"click", "1"});
    xdotool({"type", "ab"});
    EXPECT_TRUE(folder.waitForEntry("m manipulator: E ab", HOST_GUI_LIMIT_MS));

    // A double click on the arrow (moved with the drag, as the mouse), far from the last press.
    moveTo(to);
    xdotool({"click", "--repeat", "2", "--delay", "100", "1"});
    EXPECT_TRUE(folder.waitForEntry("m manipulator: double", HOST_GUI_LIMIT_MS));
    if (HasFailure()) {
        for (const std::string &entry : folder.logEntries())
            if (entry.find("manipulator") != std::string::npos)
                std::cout << entry;
    }

    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_GUI_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_GUI_LIMIT_MS), 0) << output;
}

// The same translator made by a script, with a step of 0.5: a drag of about 100 pixels along the
// X arrow moves the transform by GLM's distance between the two mouse lines on the plane y = 0,
// snapped to the step (halves away from zero), under the move cursor, then GUI_CLICKED.
TEST_F(HostManipulator, ScriptTranslatorSnapsToItsStep) {
    startScript("gui_manipulator", "m script: ready");
    glm::vec2 press = pixel(glm::vec3(0.6f * unit, 0.0f, 0.0f));
    press = glm::vec2(int(press.x), int(press.y));
    // A length whose move lies well inside one step, so that the snap is not a coin toss.
    glm::vec2 to;
    float moved = 0.0f;
    for (int length = 100; length < 140; length++) {
        to = press + glm::vec2(float(length), 0.0f);
        moved = onPlaneY(to).x - onPlaneY(press).x;
        float part = moved / 0.5f - std::floor(moved / 0.5f);
        if (std::fabs(part - 0.5f) > 0.15f)
            break;
    }
    const float snapped = std::round(moved / 0.5f) * 0.5f;
    ASSERT_GT(snapped, 0.0f);
    moveTo(press);
    xdotool({"mousedown", "1"});
    ASSERT_TRUE(folder.waitForEntry("m script: cursor 8", HOST_GUI_LIMIT_MS));
    moveTo(to);
    float x = 0.0f, y = 1.0f, z = 1.0f;
    folder.eventually([&] {
        for (const std::string &entry : folder.logEntries())
            std::sscanf(entry.c_str(), "m script: changed %f %f %f", &x, &y, &z);
        return x == snapped;
    }, HOST_GUI_LIMIT_MS);
    EXPECT_EQ(x, snapped) << moved;
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 0.0f);
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(folder.waitForEntry("m script: clicked", HOST_GUI_LIMIT_MS));

    host->signal(SIGTERM);
    std::string output = host->readAll(HOST_GUI_LIMIT_MS);
    EXPECT_EQ(host->wait(HOST_GUI_LIMIT_MS), 0) << output;
}

} // namespace
