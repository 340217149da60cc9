// The room as tools/run shows it, on a private X server through OpenGL (llvmpipe): the host
// loads it with tools/run's console command, and its world script makes the room's own camera
// the game's. After 60 frames the window's screenshot (ImageMagick's import) is mostly the
// room: fewer than half of its pixels have the colour a frame without a camera clears to. The
// world script binds the keys and the mouse to the camera: w held (xdotool) flies it forward
// at the spectator's walking speed, as a copy of the script that logs the camera every frame
// shows, and the window's picture changes; a move of the pointer turns it. Without input the
// camera keeps the view its node has in the world file, wherever the pointer stands.

#include "tests/host/HostFolder.h"
#include "tests/host/HostWindow.h"
#include "tests/host/OpenGLRuns.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const int ROOM_CAMERA_LIMIT_MS = 240000;

class HostRoomCamera : public testing::Test {
public:
    // Held keys do not repeat: a key held down is one press.
    static void SetUpTestSuite() { server.start({"-r"}); }
    static void TearDownTestSuite() { server.stop(); }

protected:
    static XvfbServer server;
    HostFolder folder;
};

XvfbServer HostRoomCamera::server;

// The background colour the plugin reported, as 8-bit channels.
bool roomBackground(const std::vector<std::string> &entries, int rgb[3]) {
    const std::string start = "m frame: 60 background ";
    for (const std::string &entry : entries) {
        float r, g, b, a;
        if (entry.rfind(start, 0) == 0 &&
            std::sscanf(entry.c_str() + start.size(), "%f %f %f %f", &r, &g, &b, &a) == 4) {
            float channels[3] = {r, g, b};
            for (int i = 0; i < 3; i++)
                rgb[i] = int(std::lround(std::fmin(std::fmax(channels[i], 0.0f), 1.0f) * 255.0f));
            return true;
        }
    }
    return false;
}

// The window's pixels (8-bit RGB) as ImageMagick's import takes them, through the file given.
std::string windowShot(const std::string &window, const std::string &path) {
    ProcessResult taken =
        hostWindowTool({"import", "-window", window, "-depth", "8", "rgb:" + path});
    EXPECT_EQ(taken.status, 0) << taken.output;
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The pointer starts where the search for the window leaves it (the window stands at the
// screen's corner), so its moves there turn the room's camera by nothing in all, whether they
// come before the world loads or after.
void placePointerForRoom() {
    ProcessResult placed = hostWindowTool({"xdotool", "mousemove", "20", "20"});
    EXPECT_EQ(placed.status, 0) << placed.output;
}

TEST_F(HostRoomCamera, TheRoomIsSeenThroughItsOwnCamera) {
    folder.copyEngineData("core");
    folder.copyEngineData("core_render");
    placePointerForRoom();
    HostRun *host = nullptr;
    {
        OpenGLRunOptions options;
        host = folder.start({"-video_app", "opengl", "-sound_app", "null", "-video_mode", "-1",
                             "-video_width", "320", "-video_height", "240", "-extern_plugin",
                             FRAME_PLUGIN, "-console_command",
                             "world_load core_render/core_render"});
    }
    std::string window = pointIntoHostWindow(ROOM_CAMERA_LIMIT_MS);
    ASSERT_TRUE(folder.waitForEntry("m frame: 60 background", ROOM_CAMERA_LIMIT_MS));
    std::string pixels = windowShot(window, folder.path + "room.rgb");
    host->signal(SIGTERM);
    std::string output = host->readAll(ROOM_CAMERA_LIMIT_MS);
    EXPECT_EQ(host->wait(ROOM_CAMERA_LIMIT_MS), 0) << output;

    int background[3];
    ASSERT_TRUE(roomBackground(folder.logEntries(), background));
    ASSERT_EQ(pixels.size(), size_t(320 * 240 * 3));
    size_t cleared = 0;
    for (size_t at = 0; at < pixels.size(); at += 3) {
        bool same = true;
        for (int i = 0; i < 3; i++)
            same = same && std::abs(int((unsigned char)pixels[at + i]) - background[i]) <= 1;
        cleared += same;
    }
    EXPECT_LT(cleared, pixels.size() / 3 / 2)
        << cleared << " pixels of the background " << background[0] << " " << background[1]
        << " " << background[2];
}

// One frame of the room's camera as the logging copy of its script reports it: the time flown
// (the frames' times added up), the camera's place and the way it looks.
struct CameraFrame {
    double time = 0.0;
    double place[3] = {};
    double look[3] = {};
};

std::vector<CameraFrame> cameraFrames(const std::vector<std::string> &entries) {
    std::vector<CameraFrame> frames;
    for (const std::string &entry : entries) {
        CameraFrame f;
        if (std::sscanf(entry.c_str(), "m camera: %lf %lf %lf %lf %lf %lf %lf", &f.time,
                        &f.place[0], &f.place[1], &f.place[2], &f.look[0], &f.look[1],
                        &f.look[2]) == 7)
            frames.push_back(f);
    }
    return frames;
}

const char *const CAMERA_LOG = R"(
float clock;
int update() {
	clock += engine.app.getIFps();
	Player p = engine.game.getPlayer();
	mat4 m = p.getIModelview();
	vec3 t = m.col33;
	vec3 f = -m.col23;
	log.message("camera: %f %f %f %f %f %f %f\n", clock, t.x, t.y, t.z, f.x, f.y, f.z);
	return 1;
}
)";

TEST_F(HostRoomCamera, TheRoomsCameraFliesWithTheKeysAndTurnsWithTheMouse) {
    folder.copyEngineData("core");
    folder.copyEngineData("core_render");
    std::ofstream(folder.path + "data/core_render/core_render.cpp", std::ios::app) << CAMERA_LOG;
    placePointerForRoom();
    HostRun *host = nullptr;
    {
        OpenGLRunOptions options;
        host = folder.start({"-video_app", "opengl", "-sound_app", "null", "-video_mode", "-1",
                             "-video_width", "160", "-video_height", "120", "-console_command",
                             "world_load core_render/core_render"});
    }
    std::string window = pointIntoHostWindow(ROOM_CAMERA_LIMIT_MS);
    ASSERT_TRUE(folder.waitForEntry("m camera:", ROOM_CAMERA_LIMIT_MS));
    auto frames = [&] { return cameraFrames(folder.logEntries()); };
    // Waits until the camera has flown that long since the frame given.
    auto flown = [&](double since, double seconds) {
        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(ROOM_CAMERA_LIMIT_MS);
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<CameraFrame> now = frames();
            if (!now.empty() && now.back().time - since >= seconds)
                return now;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the camera's clock stopped";
        return frames();
    };
    double pressed = frames().back().time;
    std::string still = windowShot(window, folder.path + "still.rgb");
    ProcessResult down = hostWindowTool({"xdotool", "keydown", "w"});
    EXPECT_EQ(down.status, 0) << down.output;
    std::vector<CameraFrame> held = flown(pressed, 1.5);
    ProcessResult up = hostWindowTool({"xdotool", "keyup", "w"});
    EXPECT_EQ(up.status, 0) << up.output;
    std::string flown_to = windowShot(window, folder.path + "flown.rgb");
    ASSERT_EQ(still.size(), size_t(160 * 120 * 3));
    ASSERT_EQ(flown_to.size(), still.size());
    size_t changed = 0;
    for (size_t at = 0; at < still.size(); at++)
        changed += std::abs(int((unsigned char)still[at]) - int((unsigned char)flown_to[at])) > 8;
    EXPECT_GT(changed, still.size() / 4) << "the screen changed as the camera flew";

    // The speed over the last half second of the hold, once the camera has reached its
    // walking speed (2 m/s, reached after 0.5 s at an acceleration of 4), along its view.
    ASSERT_GE(held.size(), 2u);
    const CameraFrame &last = held.back();
    size_t from = held.size() - 1;
    while (from > 0 && last.time - held[from].time < 0.5)
        from--;
    const CameraFrame &first = held[from];
    double moved[3], distance = 0.0, along = 0.0;
    for (int i = 0; i < 3; i++) {
        moved[i] = last.place[i] - first.place[i];
        distance += moved[i] * moved[i];
        along += moved[i] * last.look[i];
    }
    distance = std::sqrt(distance);
    double seconds = last.time - first.time;
    ASSERT_GT(seconds, 0.3);
    EXPECT_NEAR(distance / seconds, 2.0, 0.2) << distance << " m in " << seconds << " s";
    EXPECT_NEAR(along / distance, 1.0, 1e-3) << "forward, along the view";

    ProcessResult turned =
        hostWindowTool({"xdotool", "mousemove_relative", "--sync", "--", "30", "0"});
    EXPECT_EQ(turned.status, 0) << turned.output;
    std::vector<CameraFrame> after = flown(last.time, 0.5);
    const CameraFrame &now = after.back();
    double same = 0.0;
    for (int i = 0; i < 3; i++)
        same += now.look[i] * last.look[i];
    EXPECT_LT(same, 0.999) << "the pointer turned the camera";
    EXPECT_NEAR(now.look[2], last.look[2], 1e-3) << "about the world's up";
    host->signal(SIGTERM);
    std::string output = host->readAll(ROOM_CAMERA_LIMIT_MS);
    EXPECT_EQ(host->wait(ROOM_CAMERA_LIMIT_MS), 0) << output;
}

// The way the room's camera node looks in the world file: the negated z column of its transform.
bool worldFileLook(const std::string &path, double look[3]) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    std::string world = text.str();
    size_t node = world.find("id=\"1100\"");
    size_t at = node == std::string::npos ? node : world.find("<transform>", node);
    if (at == std::string::npos)
        return false;
    std::istringstream numbers(world.substr(at + std::string("<transform>").size()));
    double m[16];
    for (double &value : m)
        if (!(numbers >> value))
            return false;
    for (int i = 0; i < 3; i++)
        look[i] = -m[8 + i];
    return true;
}

// The pointer stands still and away from the window's corner (where the suite's earlier runs or
// the server's start left it): the view stays the world file's for 60 frames.
TEST_F(HostRoomCamera, TheRoomsCameraStaysWithoutInput) {
    folder.copyEngineData("core");
    folder.copyEngineData("core_render");
    std::ofstream(folder.path + "data/core_render/core_render.cpp", std::ios::app) << CAMERA_LOG;
    double look[3];
    ASSERT_TRUE(worldFileLook(folder.path + "data/core_render/core_render.world", look));
    HostRun *host = nullptr;
    {
        OpenGLRunOptions options;
        host = folder.start({"-video_app", "opengl", "-sound_app", "null", "-video_mode", "-1",
                             "-video_width", "160", "-video_height", "120", "-console_command",
                             "world_load core_render/core_render"});
    }
    std::vector<CameraFrame> frames;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ROOM_CAMERA_LIMIT_MS);
    while ((frames = cameraFrames(folder.logEntries())).size() < 60 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host->signal(SIGTERM);
    std::string output = host->readAll(ROOM_CAMERA_LIMIT_MS);
    EXPECT_EQ(host->wait(ROOM_CAMERA_LIMIT_MS), 0) << output;
    ASSERT_GE(frames.size(), 60u);
    for (size_t frame = 0; frame < frames.size(); frame++)
        for (int i = 0; i < 3; i++)
            ASSERT_NEAR(frames[frame].look[i], look[i], 1e-4)
                << "frame " << frame << " axis " << i;
}

} // namespace
