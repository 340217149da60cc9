// The render room through the Direct3D back ends, the host's engine started in this program
// inside Wine on each video app in turn. The reduced room (tests/data/core_render_reduced:
// the room's meshes, lights and camera with programs written for every back end, no shadows,
// a plain copy for the composite) at 1280x720: Direct3D 11's frame differs from OpenGL's by at
// most 2 per channel on 99.5 % of the pixels, and the primitives its pipeline-statistics query
// counted equal the triangles OpenGL's frame drew; so does Direct3D 9's frame, drawn with the
// programs' shader-model 3 texts (HLSL vertex programs of products and sums, assembly pixel
// programs, since Wine's compiler drops texture samples and has no dot product). The room
// with its own materials, which Wine's HLSL compiler does not take: under Direct3D 11 each
// program logs its compile error with the compiler's text once and the frames go on; with the
// Direct3D libraries withheld from the process (a child run) OpenGL draws the room whole.

#include "render/d3d11/D3D11Render.h"
#include "tests/host/Direct3DFallback.h"
#include "tests/host/RoomEngine.h"
#include "tests/support/LogFiles.h"
#include "tests/support/WineProgram.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string roomFolder(const std::string &video_app) {
    return testing::TempDir() + "velorin_room_" + video_app + "_" + std::to_string(getpid()) + "/";
}

const int ROOM_WIDTH = 1280;
const int ROOM_HEIGHT = 720;
// The frame read back is the third: the first loads the world, the second settles the caches.
const int ROOM_FRAMES = 3;

struct RoomFrame {
    Image image;
    int triangles = 0;
    int pipeline_triangles = -1;
    std::vector<std::string> log;
};

// One run of the reduced room on the video app, which must be the one the engine chose.
RoomFrame drawReducedRoom(const std::string &video_app, const std::string &chosen) {
    RoomEngine room(roomFolder(video_app), video_app, ROOM_REDUCED_WORLD, ROOM_WIDTH, ROOM_HEIGHT);
    RoomFrame frame;
    EXPECT_TRUE(room.loaded());
    if (!room.loaded())
        return frame;
    frame.image = room.picture(ROOM_FRAMES);
    frame.triangles = engine_globals.render->getNumTriangles();
    // The statistics of a frame are polled without waiting: a frame more has them.
    room.frames(1);
    if (auto *d3d11 = dynamic_cast<D3D11Render *>(engine_globals.render))
        frame.pipeline_triangles = d3d11->getPipelineTriangles();
    frame.log = readLogEntries(room.folder + "log.html");
    EXPECT_TRUE(contains(frame.log, chosen)) << chosen;
    return frame;
}

// The pixels whose channels differ by more than the tolerance in some channel.
int roomPixelsBeyond(const Image &a, const Image &b, int tolerance) {
    const unsigned char *pa = a.getPixels();
    const unsigned char *pb = b.getPixels();
    int count = 0;
    for (int i = 0; i < a.getWidth() * a.getHeight(); i++) {
        int most = 0;
        for (int c = 0; c < 3; c++)
            most = (std::max)(most, std::abs(int(pa[3 * i + c]) - int(pb[3 * i + c])));
        count += most > tolerance;
    }
    return count;
}

// The pixels of the colour of the frame's first pixel (the background where no surface is).
int roomBackgroundPixels(const Image &image) {
    const unsigned char *p = image.getPixels();
    int count = 0;
    for (int i = 0; i < image.getWidth() * image.getHeight(); i++)
        count += std::equal(p, p + 3, p + 3 * i);
    return count;
}

// The log's entries other than messages, less the two of OpenGL without a window system or a
// known GPU.
std::vector<std::string> roomProblems(const std::vector<std::string> &entries) {
    std::vector<std::string> problems;
    for (const std::string &entry : entries) {
        if (entry[0] != 'm' && entry != "e GLRender::GLRender(): Unknown GPU" &&
            entry.find("can't open X display") == std::string::npos)
            problems.push_back(entry);
    }
    return problems;
}

void expectRoomPicture(const Image &image, int width, int height) {
    ASSERT_EQ(image.getWidth(), width);
    ASSERT_EQ(image.getHeight(), height);
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB8);
    // The room's surfaces cover most of the view.
    EXPECT_LT(roomBackgroundPixels(image), width * height / 2);
}

// One process for the three runs: the Direct3D devices come before OpenGL's EGL display.
TEST(HostWineRoom, TheReducedRoomThroughEitherDirect3DIsOpenGLsPicture) {
    RoomFrame d3d11 = drawReducedRoom("direct3d11", "m Direct3D11 desc: NVIDIA GeForce GTX 470");
    EXPECT_EQ(roomProblems(d3d11.log), std::vector<std::string>{});
    RoomFrame d3d9 = drawReducedRoom("direct3d9", "m Direct3D9 desc:   NVIDIA GeForce GTX 470");
    EXPECT_EQ(roomProblems(d3d9.log), std::vector<std::string>{});
    RoomFrame opengl = drawReducedRoom("opengl", "m OpenGL renderer: llvmpipe");
    EXPECT_EQ(roomProblems(opengl.log), std::vector<std::string>{});
    for (const RoomFrame *frame : {&d3d11, &d3d9, &opengl})
        expectRoomPicture(frame->image, ROOM_WIDTH, ROOM_HEIGHT);
    for (const RoomFrame *frame : {&d3d11, &d3d9}) {
        EXPECT_LE(roomPixelsBeyond(frame->image, opengl.image, 2), ROOM_WIDTH * ROOM_HEIGHT / 200);
        EXPECT_EQ(frame->triangles, opengl.triangles);
    }
    EXPECT_GT(opengl.triangles, 0);
    EXPECT_EQ(d3d11.pipeline_triangles, opengl.triangles);
}

/* The room with its own materials. Its programs are GLSL alone, which Wine's compiler refuses:
 * each program's compile error is one entry with the compiler's text (an error code) below the
 * file and its defines, logged when the program is made and not again in the later frames.
 */
const int OWN_WIDTH = 320;
const int OWN_HEIGHT = 240;
const std::regex OWN_ERROR(
    R"re(e D3D11Shader::load(Vertex|Fragment)\(\): error in "core/shaders/[a-z/_]+\.(vert|frag)" file\n(defines: [^\n]*\n)?[\s\S]*: E[0-9]{4}: [\s\S]*)re");

std::vector<std::string> ownCompileErrors(const std::vector<std::string> &entries) {
    std::vector<std::string> errors;
    for (const std::string &entry : entries) {
        if (entry.rfind("e D3D11Shader::", 0) == 0)
            errors.push_back(entry);
    }
    return errors;
}

TEST(HostWineRoom, TheRoomsOwnMaterialsLogTheirCompileErrorsOnceUnderDirect3D11) {
    RoomEngine room(roomFolder("direct3d11"), "direct3d11", ROOM_WORLD, OWN_WIDTH, OWN_HEIGHT, "");
    ASSERT_TRUE(room.loaded());
    Image image = room.picture(ROOM_FRAMES);
    std::vector<std::string> errors = ownCompileErrors(readLogEntries(room.folder + "log.html"));
    room.frames(2);
    EXPECT_EQ(ownCompileErrors(readLogEntries(room.folder + "log.html")), errors);
    EXPECT_EQ(image.getWidth(), OWN_WIDTH);
    EXPECT_EQ(image.getHeight(), OWN_HEIGHT);
    ASSERT_FALSE(errors.empty());
    bool fragment = false;
    for (const std::string &entry : errors) {
        EXPECT_TRUE(std::regex_match(entry, OWN_ERROR)) << entry;
        fragment = fragment || entry.rfind("e D3D11Shader::loadFragment()", 0) == 0;
    }
    EXPECT_TRUE(fragment);
}

/* With the Direct3D libraries withheld (a child run without a display, as OpenGL draws inside
 * Wine), the same runs end at OpenGL: the room with its own materials under direct3d11, and the
 * reduced room under direct3d9, each drawn whole without an error.
 */
struct RoomFallbackCase {
    const char *video_app;
    const char *world;
    const char *settings;
};

class HostWineRoomFallback : public testing::TestWithParam<RoomFallbackCase> {};

TEST_P(HostWineRoomFallback, EndsAtOpenGLWhichDrawsTheRoom) {
    ProcessResult child =
        WineProgram::runChild("WineChildHostWineRoom.FallsBackToOpenGL", "d3d11,d3d9=",
                              {{"VELORIN_WINE_HEADLESS", "1"},
                               {"VELORIN_ROOM_VIDEO_APP", GetParam().video_app},
                               {"VELORIN_ROOM_WORLD", GetParam().world},
                               {"VELORIN_ROOM_SETTINGS", GetParam().settings}});
    EXPECT_EQ(child.status, 0) << child.output;
}

INSTANTIATE_TEST_SUITE_P(VideoApp, HostWineRoomFallback,
                         testing::Values(RoomFallbackCase{"direct3d11", ROOM_WORLD.c_str(), ""},
                                         RoomFallbackCase{"direct3d9", ROOM_REDUCED_WORLD.c_str(),
                                                          ROOM_REDUCED_SETTINGS.c_str()}));

TEST(WineChildHostWineRoom, FallsBackToOpenGL) {
    RoomEngine room(roomFolder("fallback"), getenv("VELORIN_ROOM_VIDEO_APP"),
                    getenv("VELORIN_ROOM_WORLD"), OWN_WIDTH, OWN_HEIGHT,
                    getenv("VELORIN_ROOM_SETTINGS"));
    ASSERT_TRUE(room.loaded());
    expectRoomPicture(room.picture(ROOM_FRAMES), OWN_WIDTH, OWN_HEIGHT);
    std::vector<std::string> entries = readLogEntries(room.folder + "log.html");
    EXPECT_TRUE(contains(entries, OPENGL_CHOSEN_REPORT));
    EXPECT_TRUE(contains(entries, "m OpenGL renderer: llvmpipe"));
    std::vector<std::string> problems;
    for (const std::string &entry : roomProblems(entries)) {
        if (direct3DReports({entry}).empty())
            problems.push_back(entry);
    }
    EXPECT_EQ(problems, std::vector<std::string>{});
}

} // namespace
