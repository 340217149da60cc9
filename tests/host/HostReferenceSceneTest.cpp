// The reference scene of tests/data/reference on screen: boxes of flat colour and boxes lit by
// one omni light, seen by the camera plugin's camera placed through its variables. The host
// draws it through OpenGL (llvmpipe) on a private X server and grabs frame 30 with
// video_grab; a numpy model of the same scene (reference_scene.py) computes the image apart,
// and ImageMagick compares the two. The world's script renders the same view into an image
// with engine.render.renderImage2D and a WidgetSpriteViewport's renderImage, each compared
// with the model the same way, and the six faces of engine.render.renderImageCube in a
// coloured room. A traced run shows what its second frame sends to OpenGL again.

#include "tests/host/HostFolder.h"
#include "tests/host/OpenGLRuns.h"
#include "tests/support/ImageMagickCount.h"
#include "tests/support/XvfbServer.h"
#include "world/LightProb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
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
    ProcessResult compared = runProgram(args, {.errors_too = true});
    // compare exits with 1 when the images differ at all, 2 on a failure.
    std::string numbers = imageMagickNumberLine(compared.output);
    size_t open = numbers.find('(');
    if (compared.status == 2 || numbers.empty() || (share && open == std::string::npos))
        return -1.0;
    return std::strtod(numbers.c_str() + (share ? open + 1 : 0), nullptr);
}

// The model's image of the scene in the folder's data, seen by the camera of the variables.
ProcessResult referenceModel(const HostFolder &folder, int width, int height,
                             const std::string &output) {
    return runProgram({"/usr/bin/python3", REFERENCE_SCENE_SCRIPT, folder.path + "data",
                       std::to_string(width), std::to_string(height), output},
                      {.errors_too = true});
}

// Where an image a world script saved by a bare name went: beside the data, or the folder.
std::string savedByScript(const HostFolder &folder, const std::string &name) {
    std::string image = folder.path + "data/" + name;
    return std::filesystem::exists(image) ? image : folder.path + name;
}

class HostReferenceScene : public testing::Test {
public:
    static void SetUpTestSuite() { server.start(); }
    static void TearDownTestSuite() { server.stop(); }

protected:
    void SetUp() override { referenceCopyData(folder); }
    // A run of the scene with the world's script under OpenGL.
    ProcessResult runWithScript(const char *script) {
        folder.write("data/reference/reference.cpp", script);
        OpenGLRunOptions options;
        return folder.run(referenceArgs(REFERENCE_PLUGIN));
    }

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

/* The editor's player takes the camera while it is set, without any editor script: from frame 35
 * to 55 the screen shows the scene from the editor player's pose, as the model draws it from
 * there, and afterwards the game's view again.
 */
TEST_F(HostReferenceScene, TheEditorsPlayerTakesTheCameraAndGivesItBack) {
    setenv("VELORIN_EDITOR_EYE", "5 -5 3", 1);
    setenv("VELORIN_EDITOR_TARGET", "0 0 0.5", 1);
    ProcessResult run;
    {
        OpenGLRunOptions options;
        run = folder.run(referenceArgs(EDITOR_PLUGIN));
    }
    unsetenv("VELORIN_EDITOR_EYE");
    unsetenv("VELORIN_EDITOR_TARGET");
    ASSERT_EQ(run.status, 0) << run.output;
    std::string game_model = folder.path + "game.ppm";
    ProcessResult modelled = referenceModel(folder, REFERENCE_WIDTH, REFERENCE_HEIGHT, game_model);
    ASSERT_EQ(modelled.status, 0) << modelled.output;
    std::string editor_model = folder.path + "editor.ppm";
    {
        setenv("VELORIN_CAMERA_EYE", "5 -5 3", 1);
        modelled = referenceModel(folder, REFERENCE_WIDTH, REFERENCE_HEIGHT, editor_model);
        setenv("VELORIN_CAMERA_EYE", "0 -8 4", 1);
    }
    ASSERT_EQ(modelled.status, 0) << modelled.output;
    const struct {
        const char *screenshot;
        const std::string &model;
    } views[] = {
        {"frame30.png", game_model}, {"editor.png", editor_model}, {"back.png", game_model}};
    for (const auto &view : views) {
        SCOPED_TRACE(view.screenshot);
        double rmse = referenceMetric(
            {"-metric", "RMSE"}, folder.path + "screenshots/" + view.screenshot, view.model, true);
        EXPECT_GE(rmse, 0.0) << "no comparison";
        EXPECT_LT(rmse, 0.02);
    }
    // The two poses see the scene differently.
    EXPECT_GT(referenceMetric({"-metric", "RMSE"}, game_model, editor_model, true), 0.05);
}

/* The reference camera (ReferenceCamera, as the camera plugin builds it: a square-view
 * projection, which the render corrects for the target's aspect) rendered off screen by the
 * world's script at frame 20: by the render's function, then by a viewport sprite's
 * renderImage into a texture of the same size (and once more after a width change).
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
	WidgetSpriteViewport sprite = new WidgetSpriteViewport(engine.getGui(), 160, 120);
	sprite.setProjection(projection);
	sprite.setModelview(modelview);
	Image shown = new Image();
	sprite.renderImage(shown);
	shown.save("viewport.png");
	sprite.setTextureWidth(80);
	sprite.renderImage(shown);
	log.message("viewport image %d %d\n", shown.getWidth(), shown.getHeight());
	delete shown;
	delete sprite;
	log.message("render api %d\n", engine.render.getAPI());
	return 1;
}
)";

TEST_F(HostReferenceScene, ScriptRenderImage2DEqualsTheModelOfTheScene) {
    ProcessResult run = runWithScript(RENDER_IMAGE_SCRIPT);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> entries = folder.logEntries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::string &entry) {
        return entry.find("render api 2") != std::string::npos;
    }));
    std::string model = folder.path + "model.ppm";
    ASSERT_EQ(referenceModel(folder, REFERENCE_WIDTH, REFERENCE_HEIGHT, model).status, 0);
    // The viewport sprite's next image after a width change takes the new width.
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::string &entry) {
        return entry.find("viewport image 80 120") != std::string::npos;
    }));
    // The render function's image, then the viewport sprite's of the same camera.
    for (const char *name : {"script.png", "viewport.png"}) {
        SCOPED_TRACE(name);
        std::string image = savedByScript(folder, name);
        ASSERT_TRUE(std::filesystem::exists(image)) << run.output;
        double rmse = referenceMetric({"-metric", "RMSE"}, image, model, true);
        EXPECT_GE(rmse, 0.0) << "no comparison";
        EXPECT_LT(rmse, 0.02);
    }
}

/* A node sprite's renderImage of the scene's red box alone, and a material sprite's of its box
 * primitive (2 units wide, so halved) with the same flat red material under the box's
 * transform, by the reference camera: the model of a scene that holds only that box (and the
 * lamp), the material sprite's on its grey background.
 */
const char *const NODE_SPRITE_SCRIPT = R"(
int frame = 0;
int update() {
	frame++;
	if(frame != 20) return 1;
	WidgetSpriteNode sprite = new WidgetSpriteNode(engine.getGui(), 160, 120);
	sprite.setProjection(perspective(50.0f, 1.0f, 0.1f, 200.0f));
	sprite.setModelview(lookAt(vec3(0.0f, -8.0f, 4.0f), vec3(0.0f, 0.0f, 0.5f), vec3(0.0f, 0.0f, 1.0f)));
	sprite.setNode(engine.world.getNode(2));
	Image shown = new Image();
	sprite.renderImage(shown);
	shown.save("node.png");
	delete sprite;
	WidgetSpriteMaterial preview = new WidgetSpriteMaterial(engine.getGui(), 160, 120);
	preview.setProjection(perspective(50.0f, 1.0f, 0.1f, 200.0f));
	preview.setModelview(lookAt(vec3(0.0f, -8.0f, 4.0f), vec3(0.0f, 0.0f, 0.5f), vec3(0.0f, 0.0f, 1.0f)) * translate(-2.0f, 0.0f, 0.5f) * scale(0.5f, 0.5f, 0.5f));
	preview.setPrimitive(WIDGET_SPRITE_MATERIAL_PRIMITIVE_BOX);
	preview.setMaterial(engine.materials.findMaterial("reference_red"));
	preview.renderImage(shown);
	shown.save("material.png");
	delete shown;
	delete preview;
	return 1;
}
)";

TEST_F(HostReferenceScene, NodeAndMaterialSpritesImagesEqualTheModelOfTheirBoxAlone) {
    ProcessResult run = runWithScript(NODE_SPRITE_SCRIPT);
    ASSERT_EQ(run.status, 0) << run.output;
    // The scene without its other boxes.
    std::ifstream in(folder.path + "data/reference/reference.world");
    std::stringstream whole;
    whole << in.rdbuf();
    std::string world = whole.str(), kept;
    for (size_t at = 0; at < world.size();) {
        const size_t node = world.find("<node type=\"ObjectMesh\"", at);
        if (node == std::string::npos) {
            kept += world.substr(at);
            break;
        }
        const size_t end = world.find("</node>", node) + 7;
        kept += world.substr(at, node - at);
        if (world.substr(node, end - node).find("id=\"2\"") != std::string::npos)
            kept += world.substr(node, end - node);
        at = end;
    }
    folder.write("data/reference/reference.world", kept);
    std::string model = folder.path + "node_model.ppm";
    ASSERT_EQ(referenceModel(folder, REFERENCE_WIDTH, REFERENCE_HEIGHT, model).status, 0);
    std::string grey = folder.path + "material_model.png";
    ASSERT_EQ(runProgram({"convert", model, "-fill", "rgb(128,128,128)", "-opaque", "black", grey})
                  .status,
              0);
    // Each box shows (some 330 pixels): no empty image meeting an empty one.
    const std::string empty[2] = {folder.path + "black.png", folder.path + "grey.png"};
    ASSERT_EQ(runProgram({"convert", "-size", "160x120", "xc:black", empty[0]}).status, 0);
    ASSERT_EQ(runProgram({"convert", "-size", "160x120", "xc:rgb(128,128,128)", empty[1]}).status,
              0);
    const std::tuple<const char *, std::string, std::string> images[] = {
        {"node.png", model, empty[0]}, {"material.png", grey, empty[1]}};
    for (const auto &[name, expected, background] : images) {
        SCOPED_TRACE(name);
        std::string image = savedByScript(folder, name);
        ASSERT_TRUE(std::filesystem::exists(image)) << run.output;
        double rmse = referenceMetric({"-metric", "RMSE"}, image, expected, true);
        EXPECT_GE(rmse, 0.0) << "no comparison";
        EXPECT_LT(rmse, 0.02);
        EXPECT_GT(referenceMetric({"-metric", "AE", "-fuzz", "3%"}, image, background, false),
                  200.0);
    }
}

/* A room of six flat colours (their diffuse textures under the white ambient light) with a
 * small box on its floor; the lamp the model needs lights none of them. Each box: its name,
 * material and transform (column by column).
 */
const char *const ROOM_BOXES[][3] = {
    {"east", "reference_red", "0.2 0 0 0 0 6.4 0 0 0 0 6.4 0 3.1 0 0 1"},
    {"west", "room_green", "0.2 0 0 0 0 6.4 0 0 0 0 6.4 0 -3.1 0 0 1"},
    {"north", "reference_blue", "6.4 0 0 0 0 0.2 0 0 0 0 6.4 0 0 3.1 0 1"},
    {"south", "room_yellow", "6.4 0 0 0 0 0.2 0 0 0 0 6.4 0 0 -3.1 0 1"},
    {"ceiling", "room_cyan", "6.4 0 0 0 0 6.4 0 0 0 0 0.2 0 0 0 3.1 1"},
    {"floor", "room_magenta", "6.4 0 0 0 0 6.4 0 0 0 0 0.2 0 0 0 -3.1 1"},
    {"crate", "room_green", "1 0 0 0 0 1 0 0 0 0 1 0 1.5 1.5 -2.5 1"},
};

std::string roomWorld(bool crate = true) {
    std::string world = R"(<?xml version="1.0" encoding="utf-8"?>
<world version="1.17">
	<materials>
		<library>core/render.mat</library>
		<library>reference/reference.mat</library>
		<library>reference/room.mat</library>
	</materials>
	<render>
		<ambient_color>1 1 1 1</ambient_color>
	</render>
	<editor>
)";
    int id = 1;
    for (const auto &[name, material, transform] : ROOM_BOXES) {
        if (!crate && std::string(name) == "crate")
            continue;
        world += "\t\t<node type=\"ObjectMesh\" id=\"" + std::to_string(id++) + "\" name=\"" +
                 name + "\"><mesh>core_render/box.mesh</mesh><surface name=\"box\" material=\"" +
                 material + "\"/><transform>" + transform + "</transform></node>\n";
    }
    return world + "\t\t<node type=\"LightOmni\" id=\"" + std::to_string(id) +
           "\" name=\"lamp\"><radius>1 1 1</radius><shadow>0</shadow>"
           "<transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</transform></node>\n\t</editor>\n</world>\n";
}

const char *const ROOM_COLORS[][2] = {{"green", "40 190 60"},
                                      {"yellow", "230 210 40"},
                                      {"cyan", "30 200 210"},
                                      {"magenta", "200 40 180"}};

const int CUBE_SIZE = 64;

// The room's cube image from a point off its centre, its faces stacked from +x to -z.
const char *const RENDER_CUBE_SCRIPT = R"(
int frame = 0;
int update() {
	frame++;
	if(frame != 20) return 1;
	Image image = new Image();
	engine.render.renderImageCube(perspective(90.0f, 1.0f, 0.1f, 200.0f), vec3(0.7f, -0.4f, 0.3f), image, 64, "", 0);
	image.convertToType(IMAGE_2D_ARRAY);
	image.convertToType(IMAGE_2D);
	image.save("cube.png");
	delete image;
	return 1;
}
)";

// The room's colours as materials of its own library: the first one's flat-colour pass, and
// each child's diffuse texture.
void writeRoom(const HostFolder &folder) {
    folder.write("data/reference/reference.world", roomWorld());
    folder.write("data/reference/reference.cpp", RENDER_CUBE_SCRIPT);
    std::string materials =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<materials version=\"1.10\">\n"
        "<material name=\"room\"><shader pass=\"ambient\" object=\"mesh\" defines=\"DIFFUSE\" "
        "vertex=\"core/shaders/mesh/mesh.vert\" fragment=\"core/shaders/mesh/ambient.frag\"/>"
        "<texture name=\"diffuse\" pass=\"ambient\" unit=\"0\">reference/black.ppm</texture>"
        "</material>\n";
    for (const auto &[name, color] : ROOM_COLORS) {
        folder.write("data/reference/" + std::string(name) + ".ppm",
                     "P3\n1 1\n255\n" + std::string(color) + "\n");
        materials += "<material name=\"room_" + std::string(name) +
                     "\" parent=\"room\"><texture name=\"diffuse\">reference/" + name +
                     ".ppm</texture></material>\n";
    }
    folder.write("data/reference/room.mat", materials + "</materials>\n");
}

/* The camera of each cube face as OpenGL's cube maps take it, from the script's point: the
 * point one ahead and the up axis. A face's rows run as the cube texture's t does, from the
 * bottom of that camera's image, so each is flipped to meet the model's rows from the top.
 */
struct CubeFace {
    const char *target;
    const char *up;
};

TEST_F(HostReferenceScene, ScriptRenderImageCubeFacesEqualTheModelOfARoom) {
    writeRoom(folder);
    ProcessResult run;
    {
        OpenGLRunOptions options;
        run = folder.run(referenceArgs(REFERENCE_PLUGIN));
    }
    ASSERT_EQ(run.status, 0) << run.output;
    std::string cube = savedByScript(folder, "cube.png");
    ASSERT_TRUE(std::filesystem::exists(cube)) << run.output;

    const CubeFace faces[6] = {{"1.7 -0.4 0.3", "0 -1 0"}, {"-0.3 -0.4 0.3", "0 -1 0"},
                               {"0.7 0.6 0.3", "0 0 1"},   {"0.7 -1.4 0.3", "0 0 -1"},
                               {"0.7 -0.4 1.3", "0 -1 0"}, {"0.7 -0.4 -0.7", "0 -1 0"}};
    setenv("VELORIN_CAMERA_FOV", "90", 1);
    setenv("VELORIN_CAMERA_EYE", "0.7 -0.4 0.3", 1);
    for (int face = 0; face < 6; face++) {
        setenv("VELORIN_CAMERA_TARGET", faces[face].target, 1);
        setenv("VELORIN_CAMERA_UP", faces[face].up, 1);
        std::string model = folder.path + "face" + std::to_string(face) + ".ppm";
        ProcessResult modelled = referenceModel(folder, CUBE_SIZE, CUBE_SIZE, model);
        EXPECT_EQ(modelled.status, 0) << modelled.output;
        std::string cropped = folder.path + "cube" + std::to_string(face) + ".png";
        std::string crop = std::to_string(CUBE_SIZE) + "x" + std::to_string(CUBE_SIZE) + "+0+" +
                           std::to_string(CUBE_SIZE * face);
        EXPECT_EQ(runProgram({"convert", cube, "-crop", crop, "+repage", "-flip", cropped}).status,
                  0);
        double rmse = referenceMetric({"-metric", "RMSE"}, cropped, model, true);
        EXPECT_GE(rmse, 0.0) << "no comparison of face " << face;
        EXPECT_LT(rmse, 0.02) << "face " << face;
    }
    unsetenv("VELORIN_CAMERA_UP");
}

/* A probe at the centre of the room without its crate, captured by the editor (near 0.1, far
 * 1000, 64 texels a face): its nine coefficients and its colours along the six axes against
 * numpy's projection of an ideal cube of the six wall colours onto the probe's basis (the real
 * spherical harmonics to the second band, convolved with the cosine lobe, over pi), within 2 %
 * of the brightest channel.
 */
const char *const CAPTURE_SCRIPT = R"(
int frame = 0;
int update() {
	frame++;
	if(frame != 20) return 1;
	LightProb probe = new LightProb(vec4(1.0f), vec3(1.0f));
	int result = engine.editor.renderLightProb(probe, 0.1f, 1000.0f, 64);
	int c[0];
	probe.getCoefficients(c);
	string line = "capture " + string(result);
	for(int i = 0; i < c.size(); i++) {
		vec4 v = c[i];
		line += format(" %.6f %.6f %.6f", v.x, v.y, v.z);
	}
	log.message("%s\n", line);
	delete probe;
	return 1;
}
)";

const char *const CAPTURE_NUMPY = R"(
import sys
import numpy as np
colors = np.array(sys.stdin.read().split(), dtype=np.float64).reshape(6, 3) / 255.0
n = 512
u = (np.arange(n) + 0.5) / n * 2 - 1
U, V = np.meshgrid(u, u)
w = (U * U + V * V + 1) ** -1.5 * (2.0 / n) ** 2
sums = np.zeros((9, 3))
for axis in range(3):
    for sign in (1, -1):
        d = np.zeros((n, n, 3))
        d[..., axis] = sign
        d[..., (axis + 1) % 3] = U
        d[..., (axis + 2) % 3] = V
        d /= np.linalg.norm(d, axis=-1, keepdims=True)
        x, y, z = d[..., 0], d[..., 1], d[..., 2]
        Y = [0.282095 + 0 * x, 0.488603 * y, 0.488603 * z, 0.488603 * x, 1.092548 * x * y,
             1.092548 * y * z, 1.092548 * x * z, 0.315392 * (3 * z * z - 1),
             0.546274 * (x * x - y * y)]
        color = colors[2 * axis + (sign < 0)]
        for k in range(9):
            sums[k] += np.sum(Y[k] * w) * color
band = np.array([np.pi] + [2 * np.pi / 3] * 3 + [np.pi / 4] * 5)
constant = np.array([0.282095, 0.488603, 0.488603, 0.488603, 1.092548, 1.092548, 1.092548,
                     0.315392, 0.546274])
sign = np.array([1, -1, 1, 1, 1, 1, 1, 1, 1])
stored = sums * (band * constant * sign / np.pi)[:, None]
for k in range(9):
    print(*stored[k])
)";

// The colour of a 1 x 1 text image.
std::string roomPixel(const HostFolder &folder, const std::string &name) {
    std::ifstream in(folder.path + "data/reference/" + name + ".ppm");
    std::string magic, size, range, r, g, b;
    in >> magic >> size >> size >> range >> r >> g >> b;
    return r + " " + g + " " + b;
}

TEST_F(HostReferenceScene, EditorCapturesAProbeAsTheProjectionOfTheRoom) {
    writeRoom(folder);
    folder.write("data/reference/reference.world", roomWorld(false));
    folder.write("data/reference/reference.cpp", CAPTURE_SCRIPT);
    ProcessResult run;
    {
        OpenGLRunOptions options;
        run = folder.run(referenceArgs(REFERENCE_PLUGIN));
    }
    ASSERT_EQ(run.status, 0) << run.output;
    std::string captured;
    for (const std::string &entry : folder.logEntries()) {
        if (entry.rfind("m capture ", 0) == 0)
            captured = entry.substr(10);
    }
    ASSERT_FALSE(captured.empty()) << run.output;
    // East, west, north, south, ceiling, floor: +x, -x, +y, -y, +z, -z.
    std::string walls;
    for (const char *name : {"red", "green", "blue", "yellow", "cyan", "magenta"})
        walls += roomPixel(folder, name) + " ";
    ProcessResult numpy = runProgram({"/usr/bin/python3", "-c", CAPTURE_NUMPY}, {.input = walls});
    ASSERT_EQ(numpy.status, 0) << numpy.output;

    std::istringstream got(captured), expected(numpy.output);
    int result = 0;
    got >> result;
    EXPECT_EQ(result, 1);
    vec4 coefficients[LightProb::NUM_COEFFICIENTS], model[LightProb::NUM_COEFFICIENTS];
    for (int k = 0; k < LightProb::NUM_COEFFICIENTS; k++) {
        for (int c = 0; c < 3; c++) {
            got >> coefficients[k][c];
            expected >> model[k][c];
        }
        coefficients[k].w = model[k].w = 0.0f;
    }
    ASSERT_TRUE(got && expected) << captured << "\n" << numpy.output;
    float brightest = std::max({model[0].x, model[0].y, model[0].z});
    for (int k = 0; k < LightProb::NUM_COEFFICIENTS; k++) {
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(coefficients[k][c], model[k][c], 0.02f * brightest) << k << " " << c;
    }
    LightProb probe, ideal;
    probe.setCoefficients(coefficients);
    ideal.setCoefficients(model);
    for (const vec3 &axis : {vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0),
                             vec3(0, 0, 1), vec3(0, 0, -1)}) {
        vec3 a = probe.getColor(axis), b = ideal.getColor(axis);
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(a[c], b[c], 0.02f * brightest) << axis.x << axis.y << axis.z << " " << c;
    }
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
