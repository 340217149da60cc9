// The GUI's render and shader sprites on Mesa's llvmpipe: a material sprite without a material
// reads back its renderer's grey in every pixel; a video sprite's YUV frame drawn through the
// conversion program equals numpy's evaluation of the conversion; a shader sprite gives its
// material's post shader "s_projection" as numpy's products of the GUI's projection and
// transform stack, and its quads cover the pixels those products place them on; a material
// without a post shader is reported and draws nothing.

#include "gui/WidgetSpriteMaterial.h"
#include "gui/WidgetSpriteShader.h"
#include "gui/WidgetSpriteVideo.h"
#include "math/Transform.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFfp.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLGui.h"
#include "render/gl/GLRenderManager.h"
#include "render/gl/GLShader.h"
#include "tests/render/core/HostMaterials.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int SPRITES_WIDTH = 64;
constexpr int SPRITES_HEIGHT = 48;

// A shader of the OpenGL back end that notes every matrix given to it.
class NotingShader : public GLShader {
public:
    explicit NotingShader(std::vector<std::vector<float>> *matrices) : matrices(matrices) {}
    void setParameterFloat(int index, const float *value, int size) override {
        if (size == 16)
            matrices->emplace_back(value, value + 16);
        GLShader::setParameterFloat(index, value, size);
    }

private:
    std::vector<std::vector<float>> *matrices;
};

// The OpenGL factory whose shaders note their matrices.
class NotingManager : public GLRenderManager {
public:
    std::vector<std::vector<float>> matrices;

protected:
    Shader *create_shader() override { return new NotingShader(&matrices); }
};

class SpritesGui : public GLGui {
public:
    SpritesGui() : GLGui(VELORIN_SOURCE_DIR "/tests/data/gui/") {}
};

// The post pass of the shader sprite's material: its quads in one colour where s_projection
// puts them. "##" lines go to the driver.
const char *const SPRITE_VERTEX = R"(##version 150
in vec4 s_attribute_0;
uniform mat4 s_projection;
void main() { gl_Position = s_projection * vec4(s_attribute_0.xyz, 1.0); }
)";
const char *const SPRITE_FRAGMENT = R"(##version 150
out vec4 s_frag_color;
void main() { s_frag_color = vec4(1.0, 0.5, 0.25, 1.0); }
)";

class GLGuiSprites : public GLRenderLlvmpipe {
protected:
    void SetUp() override {
        GLRenderLlvmpipe::SetUp();
        engine_globals.render_manager = &manager;
        makeGL();
        gui = std::make_unique<SpritesGui>();
        GLExt::setViewport(0, 0, SPRITES_WIDTH, SPRITES_HEIGHT);
        ffp = Ffp::get();
    }
    void TearDown() override {
        gui.reset();
        materials.clear();
        for (const std::string &file : files)
            std::remove(file.c_str());
        GLRenderLlvmpipe::TearDown();
    }

    // A frame of the Gui as the engine draws it: a clear black window, the GUI's blending and
    // the plain fixed-function program.
    void drawGui() {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLExt::setViewport(0, 0, SPRITES_WIDTH, SPRITES_HEIGHT);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ffp->enable(0);
        ffp->setOrtho(SPRITES_WIDTH, SPRITES_HEIGHT);
        gui->setSize(SPRITES_WIDTH, SPRITES_HEIGHT);
        Gui &base = *gui;
        base.update(1.0f);
        base.render(SPRITES_WIDTH - 1, SPRITES_HEIGHT - 1, 0, 0);
    }
    // The window's RGB, rows from the top.
    static std::vector<int> readRGB() {
        std::vector<unsigned char> pixels(SPRITES_WIDTH * SPRITES_HEIGHT * 4);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, SPRITES_WIDTH, SPRITES_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels.data());
        std::vector<int> rgb;
        for (int y = SPRITES_HEIGHT - 1; y >= 0; y--) {
            for (int x = 0; x < SPRITES_WIDTH; x++) {
                for (int c = 0; c < 3; c++)
                    rgb.push_back(pixels[size_t(y * SPRITES_WIDTH + x) * 4 + c]);
            }
        }
        return rgb;
    }
    std::string writeStage(const char *name, const char *text) {
        std::string file = testing::TempDir() + "velorin-sprite-" + name;
        std::ofstream(file) << text;
        files.push_back(file);
        return file;
    }
    static std::istringstream runNumpy(const char *program, const std::string &input) {
        ProcessResult result =
            runProgram({"/usr/bin/python3", "-c", program}, {.input = input, .errors_too = true});
        EXPECT_EQ(result.status, 0) << result.output;
        return std::istringstream(result.output);
    }

    NotingManager manager;
    std::unique_ptr<SpritesGui> gui;
    Ffp *ffp = nullptr;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::string> files;
};

} // namespace

// The renderer clears the sprite's target to (0.5, 0.5, 0.5, 1) and draws nothing more: the
// image read back holds that grey in every pixel.
TEST_F(GLGuiSprites, AMaterialSpriteWithoutAMaterialIsGrey) {
    WidgetSpriteMaterial sprite(gui.get(), 24, 12);
    Image image;
    sprite.renderImage(image);
    ASSERT_TRUE(image.isLoaded());
    EXPECT_EQ(image.getWidth(), 24);
    EXPECT_EQ(image.getHeight(), 12);
    EXPECT_EQ(image.getFormat(), int(Image::IMAGE_FORMAT_RGBA8));
    int wrong = 0;
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 24; x++) {
            Image::Pixel p = image.get2D(x, y);
            for (int c = 0; c < 3; c++)
                wrong += p.i[c] != 127 && p.i[c] != 128;
            wrong += p.i[3] != 255;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

// Luma, Cb and Cr in blocks of 4 x 4 texels (the inner 2 x 2 pixels of each are compared, so
// that filtering at the blocks' edges plays no part), drawn 1:1 at (8, 6).
const char *const YUV_ORACLE = R"(
import sys
import numpy as np
blocks = np.array([list(map(float, line.split())) for line in sys.stdin]) / 255.0
y, u, v = blocks[:, 0], blocks[:, 1], blocks[:, 2]
rgb = np.stack([1.164 * y + 1.596 * v - 0.872, 1.164 * y - 0.813 * v - 0.392 * u + 0.534,
                1.164 * y + 2.017 * u - 1.083], axis=1)
for pixel in np.rint(np.clip(rgb, 0.0, 1.0) * 255.0).astype(int):
    print(*pixel)
)";

TEST_F(GLGuiSprites, YUVFramesDrawThroughTheConversion) {
    const int blocks[12][3] = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240},  {145, 54, 34},
                               {41, 240, 110}, {170, 166, 16},  {106, 202, 222}, {0, 0, 0},
                               {255, 255, 255}, {128, 16, 240}, {60, 200, 60},  {200, 60, 200}};
    Image frame;
    frame.create2D(16, 12, Image::IMAGE_FORMAT_RGB8);
    std::string input;
    for (int b = 0; b < 12; b++) {
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < 4; x++)
                frame.set2D(b % 4 * 4 + x, b / 4 * 4 + y, blocks[b][0], blocks[b][1],
                            blocks[b][2], 255);
        }
        input += std::to_string(blocks[b][0]) + " " + std::to_string(blocks[b][1]) + " " +
                 std::to_string(blocks[b][2]) + "\n";
    }
    std::istringstream expected = runNumpy(YUV_ORACLE, input);
    WidgetSpriteVideo sprite(gui.get(), nullptr);
    ASSERT_EQ(sprite.getYUV(), 1);
    sprite.setImage(frame, 1);
    sprite.setPosition(8, 6);
    gui->addChild(&sprite, GUI_ALIGN_OVERLAP);
    drawGui();
    std::vector<int> rgb = readRGB();
    int worst = 0;
    for (int b = 0; b < 12; b++) {
        int model[3] = {-1000, -1000, -1000};
        expected >> model[0] >> model[1] >> model[2];
        for (int y = 1; y < 3; y++) {
            for (int x = 1; x < 3; x++) {
                const int px = 8 + b % 4 * 4 + x, py = 6 + b / 4 * 4 + y;
                for (int c = 0; c < 3; c++)
                    worst = std::max(worst,
                                     std::abs(rgb[size_t(py * SPRITES_WIDTH + px) * 3 + c] -
                                              model[c]));
            }
        }
    }
    EXPECT_TRUE(expected.good());
    EXPECT_LE(worst, 1) << "within 1/255";
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
    gui->removeChild(&sprite);
}

/* The GUI's projection (its orthographic pixels onto the 64 x 48 window) times the sprite's
 * translation and scale and each layer's transform, as the shader is given them while the
 * sprite draws: the sprite's place, its scale, layer 0, back, layer 1, back, the place before
 * it. Then the pixels whose centres lie inside the two 8 x 8 quads through their products,
 * rows from the top. Input: x y sx sy, then two layer transforms of 16 column-major numbers.
 */
const char *const PROJECTION_ORACLE = R"(
import sys
import numpy as np
lines = sys.stdin.read().split("\n")
x, y, sx, sy = map(float, lines[0].split())
layers = [np.array(list(map(float, lines[k].split()))).reshape(4, 4, order="F") for k in (1, 2)]
ortho = np.array([[2.0 / 64, 0, 0, -1], [0, -2.0 / 48, 0, 1], [0, 0, 0, 0], [0, 0, 0, 1]])
place = ortho @ np.array([[1, 0, 0, x], [0, 1, 0, y], [0, 0, 1, 0], [0, 0, 0, 1.0]])
scaled = place @ np.diag([sx, sy, 1.0, 1.0])
for m in (place, scaled, scaled @ layers[0], scaled, scaled @ layers[1], scaled, ortho):
    print(*m.flatten(order="F"))
mask = np.zeros((48, 64), dtype=int)
rows, columns = np.mgrid[0:48, 0:64]
for layer in layers:
    m = scaled @ layer
    corners = [m @ np.array([cx, cy, 0.0, 1.0]) for cx, cy in ((0, 0), (8, 0), (8, 8), (0, 8))]
    px = [(c[0] / c[3] + 1) * 32 for c in corners]
    py = [(1 - c[1] / c[3]) * 24 for c in corners]
    cx, cy = columns + 0.5, rows + 0.5
    sides = [(px[b] - px[a]) * (cy - py[a]) - (py[b] - py[a]) * (cx - px[a])
             for a, b in ((0, 1), (1, 2), (2, 3), (3, 0))]
    mask |= np.logical_and.reduce([s >= 0 for s in sides]) | \
        np.logical_and.reduce([s <= 0 for s in sides])
for row in mask:
    print(*row)
)";

TEST_F(GLGuiSprites, TheShaderSpriteGivesItsShaderTheGuiProjection) {
    Material &material = addHostMaterial(
        host, materials, "sprite_post",
        "<shader pass=\"post\" vertex=\"" + writeStage("post.vert", SPRITE_VERTEX) +
            "\" fragment=\"" + writeStage("post.frag", SPRITE_FRAGMENT) + "\"/>");
    Image picture;
    picture.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8);
    WidgetSpriteShader sprite(gui.get());
    sprite.setMaterial(&material);
    sprite.setImage(picture);
    sprite.addLayer();
    sprite.setLayerImage(1, picture);
    const mat4 second = translate(4.0f, 10.0f, 0.0f) * rotateZ(20.0f);
    sprite.setLayerTransform(1, second);
    sprite.setWidth(16);
    sprite.setPosition(8, 6);
    gui->addChild(&sprite, GUI_ALIGN_OVERLAP);
    std::ostringstream input;
    input << "8 6 2 1\n";
    for (const mat4 &layer : {mat4_identity, second}) {
        for (float value : layer.mat)
            input << value << " ";
        input << "\n";
    }
    std::istringstream expected = runNumpy(PROJECTION_ORACLE, input.str());
    log.clear();
    drawGui();
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
    ASSERT_GE(manager.matrices.size(), 7u);
    std::vector<std::vector<float>> given(manager.matrices.end() - 7, manager.matrices.end());
    for (size_t m = 0; m < given.size(); m++) {
        for (int k = 0; k < 16; k++) {
            double value = 0.0;
            expected >> value;
            EXPECT_NEAR(given[m][k], value, 1e-6) << "matrix " << m << " element " << k;
        }
    }
    std::vector<int> rgb = readRGB();
    int wrong = 0;
    for (size_t i = 0; i < size_t(SPRITES_WIDTH * SPRITES_HEIGHT); i++) {
        int inside = -1;
        expected >> inside;
        const int colour[3] = {255, 128, 64};
        for (int c = 0; c < 3; c++)
            wrong += std::abs(rgb[i * 3 + c] - (inside ? colour[c] : 0)) > 1;
    }
    EXPECT_TRUE(expected.good());
    // Pixels whose centres lie on the rotated quad's edges may go either way.
    EXPECT_LE(wrong, 6);
    EXPECT_EQ(gui->getMaterial(), nullptr);
    EXPECT_EQ(ffp->isEnabled(), 1) << "the plain program is back";
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
    gui->removeChild(&sprite);
}

TEST_F(GLGuiSprites, WithoutAPostShaderNothingIsDrawn) {
    Material &material = addHostMaterial(host, materials, "sprite_plain", "");
    Image picture;
    picture.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++)
            picture.set2D(x, y, 255, 255, 255, 255);
    }
    WidgetSpriteShader sprite(gui.get());
    sprite.setImage(picture);
    sprite.setPosition(8, 6);
    gui->addChild(&sprite, GUI_ALIGN_OVERLAP);
    drawGui();
    EXPECT_EQ(readRGB()[size_t(8 * SPRITES_WIDTH + 10) * 3], 255) << "drawn as a plain sprite";
    sprite.setMaterial(&material);
    log.clear();
    drawGui();
    EXPECT_EQ(log.texts("e"),
              std::vector<std::string>{"WidgetSpriteShader::render(): can't find post shader in "
                                       "\"sprite_plain\" material\n"});
    EXPECT_EQ(readRGB(), std::vector<int>(size_t(SPRITES_WIDTH * SPRITES_HEIGHT * 3), 0));
    gui->removeChild(&sprite);
}
