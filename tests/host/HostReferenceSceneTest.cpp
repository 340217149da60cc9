// The reference scene of tests/data/reference on screen: boxes of flat colour and boxes lit by
// one omni light, seen by the camera plugin's camera placed through its variables. The host
// draws it through OpenGL (llvmpipe) on a private X server and grabs frame 30 with
// video_grab; a numpy model of the same scene (reference_scene.py) computes the image apart,
// and ImageMagick compares the two. The world's script renders the same view into an image
// with engine.render.renderImage2D, compared with the model the same way. A traced run shows what
// its second frame sends to OpenGL again.

#include "tests/host/HostFolder.h"
#include "tests/host/OpenGLRuns.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const int REFERENCE_WIDTH = 160;
const int REFERENCE_HEIGHT = 120;

/* What the model leaves out is off, whatever the defaults: the deferred lighting (the scene's
 * materials have no deferred pass, and their light is added in the light pass), HDR, glow,
 * screen-space occlusion, motion blur and depth of field; the window has no multisampling
 * (the arguments), the light casts no shadow and no world light scatters (the scene).
 */
const std::string REFERENCE_LOAD =
    "render_deferred 0 && render_hdr 0 && render_glow 0 && render_occlusion 0 && "
    "render_motion_blur 0 && render_dof 0 && render_restart && world_load reference/reference";

// The camera plugin's camera for the scene, while the object lives; the model reads the same.
class ReferenceCamera {
public:
    ReferenceCamera() {
        setenv("VELORIN_CAMERA_EYE", "0 -8 4", 1);
        setenv("VELORIN_CAMERA_TARGET", "0 0 0.5", 1);
        setenv("VELORIN_CAMERA_FOV", "50", 1);
    }
    ~ReferenceCamera() {
        for (const char *name :
             {"VELORIN_CAMERA_EYE", "VELORIN_CAMERA_TARGET", "VELORIN_CAMERA_FOV"})
            unsetenv(name);
    }
    ReferenceCamera(const ReferenceCamera &) = delete;
    ReferenceCamera &operator=(const ReferenceCamera &) = delete;
};

/* The core library with its shaders, the scene, the box mesh it shares with the room, and an
 * empty configuration: the run starts from the defaults, and finds the file it would
 * otherwise miss (an error of its own).
 */
void referenceCopyData(const HostFolder &folder) {
    folder.write("velorin.cfg",
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config version=\"1.00\"/>\n");
    std::string source = std::string(VELORIN_SOURCE_DIR);
    const auto options = std::filesystem::copy_options::recursive |
                         std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy(source + "/data/core", folder.path + "data/core", options);
    std::filesystem::copy(source + "/tests/data/reference", folder.path + "data/reference",
                          options);
    std::filesystem::create_directories(folder.path + "data/core_render");
    std::filesystem::copy_file(source + "/data/core_render/box.mesh",
                               folder.path + "data/core_render/box.mesh");
}

std::vector<std::string> referenceArgs(const char *plugin) {
    return {"-video_app",         "opengl",
            "-sound_app",         "null",
            "-video_mode",        "-1",
            "-video_multisample", "0",
            "-video_width",       std::to_string(REFERENCE_WIDTH),
            "-video_height",      std::to_string(REFERENCE_HEIGHT),
            "-extern_plugin",     plugin,
            "-console_command",   REFERENCE_LOAD};
}

/* The numbers that ImageMagick's compare writes for a metric on standard error: the count of
 * pixels for AE, the share of the full range in parentheses for RMSE ("absolute (share)");
 * -1 when it wrote none.
 */
double referenceMetric(const std::vector<std::string> &options, const std::string &first,
                       const std::string &second, bool share) {
    std::vector<std::string> args = {"compare"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {first, second, "null:"});
    ProcessResult compared = runProgram(args, {.errors_too = true, .timeout_ms = 20000});
    // compare exits with 1 when the images differ at all, 2 on a failure.
    size_t open = compared.output.find('(');
    if (compared.status == 2 || compared.output.empty() || (share && open == std::string::npos))
        return -1.0;
    return std::stod(share ? compared.output.substr(open + 1) : compared.output);
}

class HostReferenceScene : public testing::Test {
public:
    static void SetUpTestSuite() { server.start(); }
    static void TearDownTestSuite() { server.stop(); }

protected:
    void SetUp() override { referenceCopyData(folder); }

    static XvfbServer server;
    HostFolder folder;
    ReferenceCamera camera;
};

XvfbServer HostReferenceScene::server;

TEST_F(HostReferenceScene, TheScreenshotEqualsTheModelOfTheScene) {
    ProcessResult run;
    {
        OpenGLRunOptions options;
        run = folder.run(referenceArgs(REFERENCE_PLUGIN));
    }
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(openGLRunProblems(folder.logEntries(), {REFERENCE_LOAD, "video_grab frame30.png",
                                                      "video_grab frame31.png"}),
              std::vector<std::string>{});

    std::string model = folder.path + "model.ppm";
    ProcessResult modelled =
        runProgram({"/usr/bin/python3", REFERENCE_SCENE_SCRIPT, folder.path + "data",
                    std::to_string(REFERENCE_WIDTH), std::to_string(REFERENCE_HEIGHT), model},
                   {.errors_too = true});
    ASSERT_EQ(modelled.status, 0) << modelled.output;

    std::string screenshot = folder.path + "screenshots/frame30.png";
    double rmse = referenceMetric({"-metric", "RMSE"}, screenshot, model, true);
    double differing = referenceMetric({"-metric", "AE", "-fuzz", "3%"}, screenshot, model, false);
    EXPECT_GE(rmse, 0.0) << "no comparison";
    EXPECT_LT(rmse, 0.02);
    EXPECT_GE(differing, 0.0) << "no comparison";
    EXPECT_LT(differing, 0.005 * REFERENCE_WIDTH * REFERENCE_HEIGHT);
}

/* The reference camera (ReferenceCamera, as the camera plugin builds it: a square-view
 * projection, which the render corrects for the target's aspect) rendered off screen by the
 * world's script at frame 20.
 */
const char *const RENDER_IMAGE_SCRIPT = R"(
int frame = 0;
int update() {
	frame++;
	if(frame != 20) return 1;
	mat4 projection = perspective(50.0f, 1.0f, 0.1f, 200.0f);
	mat4 modelview = lookAt(vec3(0.0f, -8.0f, 4.0f), vec3(0.0f, 0.0f, 0.5f), vec3(0.0f, 0.0f, 1.0f));
	Image image = new Image();
	engine.render.renderImage2D(projection, modelview, image, 160, 120, "", 0);
	image.save("script.png");
	delete image;
	log.message("render api %d\n", engine.render.getAPI());
	return 1;
}
)";

TEST_F(HostReferenceScene, ScriptRenderImage2DEqualsTheModelOfTheScene) {
    folder.write("data/reference/reference.cpp", RENDER_IMAGE_SCRIPT);
    ProcessResult run;
    {
        OpenGLRunOptions options;
        run = folder.run(referenceArgs(REFERENCE_PLUGIN));
    }
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> entries = folder.logEntries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::string &entry) {
        return entry.find("render api 2") != std::string::npos;
    }));
    std::string model = folder.path + "model.ppm";
    ASSERT_EQ(runProgram({"/usr/bin/python3", REFERENCE_SCENE_SCRIPT, folder.path + "data",
                          std::to_string(REFERENCE_WIDTH), std::to_string(REFERENCE_HEIGHT), model},
                         {.errors_too = true})
                  .status,
              0);
    std::string image = folder.path + "data/script.png";
    if (!std::filesystem::exists(image))
        image = folder.path + "script.png";
    ASSERT_TRUE(std::filesystem::exists(image)) << run.output;
    double rmse = referenceMetric({"-metric", "RMSE"}, image, model, true);
    EXPECT_GE(rmse, 0.0) << "no comparison";
    EXPECT_LT(rmse, 0.02);
}

// Ten frames traced by apitrace: the calls of the second frame that set a program, a texture
// binding or a uniform to what it already was.
TEST(HostReferenceSceneTrace, TheSecondFrameSetsNoValueAgain) {
    HostFolder folder;
    referenceCopyData(folder);
    ReferenceCamera camera;
    expectSecondFrameSetsNoValueAgain(folder, referenceArgs(TRACED_PLUGIN));
}

} // namespace
