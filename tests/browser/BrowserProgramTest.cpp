// The launcher itself on a private X server: the window its configuration asks for as the X
// tools see it, the error box, the page's JavaScript object and its text against chromium's
// reading of the same page, the links the page's user clicks (xdotool) and dragging the window.
// Programs the page starts are a Python recorder that writes its arguments to a file.

#include "tests/support/Process.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// How long a wait for the browser, its windows or its programs may take: far beyond what a
// loaded machine needs, so that only a hung run fails it.
const int BROWSER_WAIT_MS = 120000;

// The recorder appends its arguments as a JSON list, a line per run, to the file RECORDS names;
// with "slow" first it waits a while before it writes.
const char *const RECORDER = R"(#!/usr/bin/python3
import json, os, sys, time
if sys.argv[1:2] == ['slow']:
    time.sleep(0.5)
with open(os.environ['RECORDS'], 'a') as f:
    f.write(json.dumps(sys.argv[1:]) + '\n')
)";

ProcessResult tool(const std::vector<std::string> &args, const ProcessOptions &options = {}) {
    ProcessOptions bounded = options;
    bounded.errors_too = true;
    bounded.timeout_ms = BROWSER_WAIT_MS;
    return runProgram(args, bounded);
}

std::string firstLine(const std::string &text) {
    return text.substr(0, text.find('\n'));
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A launcher copied into a folder of its own, with the recorder beside it, started there.
class BrowserProgram : public testing::Test {
protected:
    static void SetUpTestSuite() { server.start(); }
    static void TearDownTestSuite() { server.stop(); }

    void SetUp() override {
        const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
        folder = testing::TempDir() + "browser_" + info->name() + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "config");
        std::filesystem::copy_file(BROWSER_PROGRAM, folder + "launcher");
        write("recorder", RECORDER);
        std::filesystem::permissions(folder + "recorder", std::filesystem::perms::owner_all);
        // Desktop and documents where the page and xdg-user-dir both look for them.
        write("config/user-dirs.dirs",
              "XDG_DESKTOP_DIR=\"$HOME/Desk top\"\nXDG_DOCUMENTS_DIR=\"" + folder + "papers\"\n");
        setenv("RECORDS", (folder + "records").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder + "data").c_str(), 1);
        std::filesystem::create_directories(folder + "run");
        std::filesystem::permissions(folder + "run", std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (folder + "run").c_str(), 1);
        // The pointer rests where no window will be.
        tool({"xdotool", "mousemove", "1020", "760"});
    }

    void TearDown() override {
        if (launcher != nullptr)
            launcher->signal(SIGTERM);
        launcher.reset();
        unsetenv("RECORDS");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(folder);
    }

    void write(const std::string &name, const std::string &text) const {
        std::ofstream(folder + name, std::ios::binary) << text;
    }

    void start(const std::vector<std::string> &args = {}) {
        std::vector<std::string> command = {folder + "launcher"};
        command.insert(command.end(), args.begin(), args.end());
        launcher = std::make_unique<ChildProcess>(command, ProcessOptions{.directory = folder});
        ASSERT_TRUE(launcher->isStarted());
    }

    // The id of the visible window of that title, once it is mapped.
    std::string window(const std::string &title) {
        ProcessResult found =
            tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
        EXPECT_EQ(found.status, 0) << found.output;
        return firstLine(found.output);
    }

    // The window's properties as xprop prints them.
    std::string property(const std::string &id, const std::string &name) {
        return tool({"xprop", "-id", id, name}).output;
    }

    // The absolute position of the window's top-left corner.
    std::pair<int, int> position(const std::string &id) {
        std::string info = tool({"xwininfo", "-id", id}).output;
        auto number = [&info](const std::string &key) {
            size_t at = info.find(key);
            return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + key.size());
        };
        return {number("Absolute upper-left X:"), number("Absolute upper-left Y:")};
    }

    void click(const std::string &id, int x, int y) {
        tool({"xdotool", "mousemove", "--window", id, std::to_string(x), std::to_string(y)});
        tool({"xdotool", "click", "1"});
    }

    // The recorder's lines once there are at least count of them.
    std::vector<std::string> records(size_t count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(BROWSER_WAIT_MS);
        std::vector<std::string> lines;
        while (std::chrono::steady_clock::now() < deadline) {
            std::istringstream text(readFile(folder + "records"));
            lines.clear();
            for (std::string line; std::getline(text, line);)
                lines.push_back(line);
            if (lines.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return lines;
    }

    // Answers the "Error" box with Return and gives the launcher's exit code.
    // Keys go to the window under the pointer: no window manager gives the box the focus.
    int answerError() {
        std::string box = window("Error");
        EXPECT_FALSE(box.empty());
        tool({"xdotool", "mousemove", "--window", box, "20", "20"});
        tool({"xdotool", "key", "Return"});
        int status = launcher->wait(BROWSER_WAIT_MS);
        launcher.reset();
        return status;
    }

    // Waits for a file that another program writes in the folder; its text.
    std::string waitForFile(const std::string &name, const std::string &containing = "") {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(BROWSER_WAIT_MS);
        std::string text;
        while (std::chrono::steady_clock::now() < deadline) {
            text = readFile(folder + name);
            if (!text.empty() && text.find(containing) != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return text;
    }

    static XvfbServer server;
    std::string folder;
    std::unique_ptr<ChildProcess> launcher;
};

XvfbServer BrowserProgram::server;

// A web server on loopback that serves the launcher's folder and writes each request's line to
// the file "requests" there; its port is in the file "port" once it listens.
const char *const SERVER = R"(import http.server, os, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        with open('requests', 'a') as f:
            f.write(self.requestline + '\n')
server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
with open('port.part', 'w') as f:
    f.write(str(server.server_port))
os.rename('port.part', 'port')
server.serve_forever()
)";

// A page of large links, one under the other, each 30 pixels high.
std::string linkPage(const std::vector<std::string> &links) {
    std::string page = "<html><head><style>a { position: absolute; left: 0; width: 300px; "
                       "height: 30px; display: block }</style></head><body>\n";
    for (size_t i = 0; i < links.size(); i++)
        page += "<a style=\"top: " + std::to_string(i * 40) + "px\" href=\"" + links[i] +
                "\">link " + std::to_string(i) + "</a>\n";
    return page + "</body></html>\n";
}

// Where a click falls on link number i of a link page.
int linkY(int i) {
    return i * 40 + 15;
}

std::string configText(const std::string &window, const std::string &rest) {
    return "<?xml version=\"1.0\"?>\n<velorin>\n<window>" + window + "</window>\n" + rest +
           "\n</velorin>\n";
}

TEST_F(BrowserProgram, AFixedFramelessCentredWindowWithItsTitleIconAndMask) {
    // A 40 x 24 icon, and a mask that keeps a 100 x 80 rectangle at (50, 40) of the window.
    ASSERT_EQ(tool({"convert", "-size", "40x24", "xc:red", folder + "icon.png"}).status, 0);
    ASSERT_EQ(tool({"convert", "-size", "400x300", "xc:white", "-fill", "black", "-draw",
                    "rectangle 50,40 149,119", "-monochrome", folder + "mask.png"})
                  .status,
              0);
    write("launcher.xml",
          configText("<width>400</width><height>300</height><sizeable>0</sizeable>"
                     "<centered>1</centered><frame>0</frame><mask>mask.png</mask>"
                     "<icon>icon.png</icon><title>Fixed Launcher</title>",
                     "<interface><html><body>page</body></html></interface>"));
    start();
    std::string id = window("Fixed Launcher");
    ASSERT_FALSE(id.empty());

    std::string hints = property(id, "WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("minimum size: 400 by 300"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 400 by 300"), std::string::npos) << hints;
    // Motif hints with the decorations flag and no decorations.
    EXPECT_NE(property(id, "_MOTIF_WM_HINTS").find("= 0x2, 0x1, 0x0"), std::string::npos);

    std::string screen = tool({"xdpyinfo"}).output;
    size_t at = screen.find("dimensions:");
    ASSERT_NE(at, std::string::npos);
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(screen.c_str() + at, "dimensions: %dx%d", &width, &height), 2);
    EXPECT_EQ(position(id), std::make_pair((width - 400) / 2, (height - 300) / 2));

    // The icon property holds an icon of the icon file's size.
    std::string icon = property(id, "_NET_WM_ICON");
    std::string size = tool({"identify", "-format", "%w x %h", folder + "icon.png"}).output;
    EXPECT_NE(icon.find("Icon (" + size + "):"), std::string::npos) << icon.substr(0, 80);

    // The window's shape is the mask's black pixels: their box, as numpy finds it.
    std::string box =
        tool({"/usr/bin/python3", "-c",
              "import sys, numpy as np\nfrom PIL import Image\n"
              "a = np.asarray(Image.open(sys.argv[1]).convert('L')) < 128\n"
              "ys, xs = np.nonzero(a)\n"
              "print('%dx%d+%d+%d' % (xs.max() - xs.min() + 1, ys.max() - ys.min() + 1, "
              "xs.min(), ys.min()))",
              folder + "mask.png"})
            .output;
    std::string shape = tool({"xwininfo", "-shape", "-id", id}).output;
    size_t bounding = shape.find("Window shape extents:");
    ASSERT_NE(bounding, std::string::npos) << shape;
    std::string extents = firstLine(shape.substr(bounding));
    int sw = 0, sh = 0, sx = 0, sy = 0;
    ASSERT_EQ(std::sscanf(extents.c_str(), "Window shape extents: %dx%d+%d+%d", &sw, &sh,
                          &sx, &sy),
              4)
        << shape;
    EXPECT_EQ(firstLine(box), std::to_string(sw) + "x" + std::to_string(sh) + "+" +
                                  std::to_string(sx) + "+" + std::to_string(sy));
}

TEST_F(BrowserProgram, ASizeableFramedWindowHasNoSizeLimits) {
    write("other.xml", configText("<width>300</width><height>200</height><sizeable>1</sizeable>"
                                  "<title>Free</title>",
                                  "<interface><html><body>page</body></html></interface>"));
    start({"-config", "other.xml"});
    std::string id = window("Free");
    std::string hints = property(id, "WM_NORMAL_HINTS");
    EXPECT_EQ(hints.find("minimum size"), std::string::npos) << hints;
    EXPECT_EQ(hints.find("maximum size"), std::string::npos) << hints;
    EXPECT_EQ(property(id, "_MOTIF_WM_HINTS").find("= 0x2, 0x1, 0x0"), std::string::npos);
    std::string info = tool({"xwininfo", "-id", id}).output;
    EXPECT_NE(info.find("Width: 300"), std::string::npos) << info;
    EXPECT_NE(info.find("Height: 200"), std::string::npos) << info;
}

TEST_F(BrowserProgram, AConfigurationErrorShowsTheErrorBoxAndEndsWithCodeOne) {
    // No interface: the window's settings alone are not enough.
    write("launcher.xml", configText("<title>Never</title>", ""));
    start();
    EXPECT_EQ(answerError(), 1);
    // A page file that is not there.
    write("launcher.xml", configText("<title>Never</title>", "<interface src=\"gone.html\"/>"));
    start();
    EXPECT_EQ(answerError(), 1);
}

// The page's slots and its placeholders: every value as this machine and the configuration
// give it, and the page's text as chromium reads the same page with the values put in by
// Python. A process started with detached 0 has ended when runProcess returns.
TEST_F(BrowserProgram, ThePageSeesTheMachineTheArgumentsAndItsPlaceholders) {
    write("page.html", R"(<html><head><script>
function quoted(word) { return '"' + word + '"'; }
function run(words, detached) { Browser.runProcess(words.map(quoted).join(' '), detached); }
window.onload = function () {
  run(['recorder', 'slots', String(Browser.getWidth()), String(Browser.getHeight()),
       Browser.getDirectory(), Browser.getPlatform(), Browser.getArch(),
       String(Browser.isArgument('world')), String(Browser.isArgument('none')),
       Browser.getArgument('world'), '[' + Browser.getArgument('none') + ']'], 0);
  run(['recorder', 'slow'], 0);
  run(['recorder', 'text', encodeURIComponent(document.body.textContent)], 0);
  run(['recorder', 'after'], 1);
};
</script></head>
<body><p>$width x $height, caf)"
                         "\xe9"
                         R"(</p>
<p>$data|$home|$desktop|$documents|$directory|$platform|$arch|$dataset|$ARCH</p></body></html>
)");
    write("launcher.xml", configText("<title>Page</title>",
                                     "<interface src=\"page.html\"/>\n<arguments><world>room"
                                     "</world><video>opengl</video></arguments>"));
    start();
    std::vector<std::string> lines = records(4);
    ASSERT_EQ(lines.size(), 4u);
    std::string screen = tool({"xdpyinfo"}).output;
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(screen.c_str() + screen.find("dimensions:"), "dimensions: %dx%d", &width,
                          &height),
              2);
    std::string directory = std::filesystem::canonical(folder).string();
    EXPECT_EQ(lines[0], "[\"slots\", \"" + std::to_string(width) + "\", \"" +
                            std::to_string(height) + "\", \"" + directory +
                            "\", \"linux\", \"x64\", \"1\", \"0\", \"room\", \"[]\"]");
    EXPECT_EQ(lines[1], "[\"slow\"]");
    EXPECT_EQ(lines[3], "[\"after\"]");

    ProcessResult compared = tool(
        {"/usr/bin/python3", PAGE_TEXT_SCRIPT, "text", "page.html", "records", "2", "1"},
        {.directory = folder});
    EXPECT_EQ(compared.output, "same\n");
}

TEST_F(BrowserProgram, InlineMarkupReachesThePageAsConfigured) {
    const std::string markup =
        "<html><head><title>Inline</title><script>window.onload = function () { "
        "Browser.runProcess('recorder \"' + encodeURIComponent(document.documentElement."
        "outerHTML) + '\"', 1); };</script></head><body class=\"main\"><h1>Launch</h1><p>the "
        "<b>room</b> &amp; <i>hall</i></p><ul><li>one</li><li>two</li></ul></body></html>";
    write("launcher.xml", configText("<title>Inline</title>", "<interface>" + markup +
                                                                   "</interface>"));
    write("configured.html", markup);
    start();
    ASSERT_EQ(records(1).size(), 1u);
    ProcessResult compared = tool(
        {"/usr/bin/python3", PAGE_TEXT_SCRIPT, "dom", "configured.html", "records", "0", "0"},
        {.directory = folder});
    EXPECT_EQ(compared.output, "same\n");
}

// Links: "app://" starts its command line with "?" for spaces and no shell; one that cannot
// start shows the "Error" box; other schemes go to the desktop's handler while the page stays;
// "view://" turns into a web address whose page has no Browser object and starts nothing.
TEST_F(BrowserProgram, LinksStartProgramsOpenTheDesktopsHandlerOrLeaveThePage) {
    ChildProcess web({"/usr/bin/python3", "-c", SERVER}, {.directory = folder});
    ASSERT_TRUE(web.isStarted());
    std::string port = waitForFile("port");
    ASSERT_FALSE(port.empty());
    write("served.html", linkPage({"app://recorder?from-view"}) +
                             "<script>new Image().src = '/report?' + typeof Browser;</script>\n");
    write("page.html", linkPage({"app://recorder?a?b", "app://recorder?$(touch x) `touch y`",
                                 "app://no-such-program?z", "mailto:someone@example.com",
                                 "view://127.0.0.1:" + port + "/served.html"}));
    // The desktop's handler of mail links is the recorder.
    std::filesystem::create_directories(folder + "data/applications");
    write("data/applications/mailrec.desktop",
          "[Desktop Entry]\nType=Application\nName=Mail recorder\nExec=" + folder +
              "recorder mail %u\nMimeType=x-scheme-handler/mailto;\n");
    ASSERT_EQ(tool({"xdg-mime", "default", "mailrec.desktop", "x-scheme-handler/mailto"}).status,
              0);
    write("launcher.xml",
          configText("<width>400</width><height>300</height><title>Links</title>",
                     "<interface src=\"page.html\"/>"));
    start();
    std::string id = window("Links");
    ASSERT_FALSE(id.empty());

    click(id, 20, linkY(0));
    EXPECT_EQ(records(1).back(), "[\"a\", \"b\"]");
    click(id, 20, linkY(1));
    EXPECT_EQ(records(2).back(), "[\"$(touch\", \"x)\", \"`touch\", \"y`\"]");
    EXPECT_FALSE(std::filesystem::exists(folder + "x"));
    EXPECT_FALSE(std::filesystem::exists(folder + "y"));

    click(id, 20, linkY(2));
    std::string box = window("Error");
    ASSERT_FALSE(box.empty());
    tool({"xdotool", "mousemove", "--window", box, "20", "20"});
    tool({"xdotool", "key", "Return"});

    click(id, 20, linkY(3));
    EXPECT_EQ(records(3).back(), "[\"mail\", \"mailto:someone@example.com\"]");
    // The page is still there, its links still start programs.
    click(id, 20, linkY(0));
    EXPECT_EQ(records(4).back(), "[\"a\", \"b\"]");

    click(id, 20, linkY(4));
    std::string requests = waitForFile("requests", "GET /report?");
    EXPECT_NE(requests.find("GET /served.html "), std::string::npos) << requests;
    EXPECT_NE(requests.find("GET /report?undefined "), std::string::npos) << requests;
    // The served page's own app:// link starts nothing.
    click(id, 20, linkY(0));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(records(4).size(), 4u);
    web.signal(SIGTERM);
}

// An "app://" link names its program as typed, capitals kept: "MyRec" beside the launcher runs
// (there is no "myrec"), with its words as typed too; percent escapes are read as before.
TEST_F(BrowserProgram, AppLinksNameTheirProgramAsTyped) {
    write("MyRec", RECORDER);
    std::filesystem::permissions(folder + "MyRec", std::filesystem::perms::owner_all);
    write("page.html", linkPage({"app://MyRec?As?Typed", "app://MyRec?two%20words"}));
    write("launcher.xml",
          configText("<width>400</width><height>300</height><title>Names</title>",
                     "<interface src=\"page.html\"/>"));
    start();
    std::string id = window("Names");
    ASSERT_FALSE(id.empty());
    click(id, 20, linkY(0));
    EXPECT_EQ(records(1).back(), "[\"As\", \"Typed\"]");
    click(id, 20, linkY(1));
    EXPECT_EQ(records(2).back(), "[\"two\", \"words\"]");
}

// With moveable set, a drag inside the page moves the window with the mouse; without, it stays.
TEST_F(BrowserProgram, DraggingThePageMovesOnlyAMoveableWindow) {
    write("page.html", "<html><body style=\"height: 100%\">drag me</body></html>");
    for (int moveable : {1, 0}) {
        SCOPED_TRACE(moveable);
        write("launcher.xml",
              configText("<width>300</width><height>200</height><title>Drag</title><moveable>" +
                             std::to_string(moveable) + "</moveable>",
                         "<interface src=\"page.html\"/>"));
        start();
        std::string id = window("Drag");
        ASSERT_FALSE(id.empty());
        std::pair<int, int> before = position(id);
        tool({"xdotool", "mousemove", "--window", id, "100", "100"});
        tool({"xdotool", "mousedown", "1"});
        tool({"xdotool", "mousemove_relative", "--", "50", "30"});
        tool({"xdotool", "mouseup", "1"});
        std::pair<int, int> after = position(id);
        if (moveable)
            EXPECT_EQ(after, std::make_pair(before.first + 50, before.second + 30));
        else
            EXPECT_EQ(after, before);
        launcher->signal(SIGTERM);
        launcher->wait(BROWSER_WAIT_MS);
        launcher.reset();
    }
}

} // namespace
