// The OpenGL GUI on Mesa's llvmpipe: two nested clipping regions drawn through the
// fixed-function layer leave 2 in the stencil where both shapes lie and 1 in the rest of the
// outer one, and colour passes exactly where numpy's masks of the two rectangles say, at
// level 2 and again at level 1 after the inner region closed; the skin box of an image of
// distinct texels, cut from the whole image and from two of its quarters, equals numpy's model
// of the nine quads sampled bilinearly; frames and slider bars of such images equal the same
// model of their quads; two nested stencil boxes let their children colour exactly where
// numpy's masks say; a removed window fades by its expose factor frame by frame and goes; a
// button in its states, a check box mid-fade, an open combo list, a sprite of three layers
// (transforms, a tint, a write mask, a repeated texture window, additive blending) and a
// canvas of textured polygons (a concave fan, a repeated texture, additive and alpha blending)
// equal numpy composites of the test skin's cells; an edit text's tokens, tab and colour
// escapes equal a composite of FreeType's glyphs.

#include "render/gl/GLGui.h"

#include "gui/WidgetButton.h"
#include "gui/WidgetCanvas.h"
#include "gui/WidgetCheckBox.h"
#include "gui/WidgetComboBox.h"
#include "gui/WidgetEditText.h"
#include "gui/WidgetSprite.h"
#include "math/Transform.h"
#include "gui/WidgetVBox.h"
#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFfp.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLRenderManager.h"
#include "render/gl/GLTexture.h"
#include "render/resources/TextureImage.h"
#include "tests/gui/GuiEvents.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int GUI_WIDTH = 64;
constexpr int GUI_HEIGHT = 48;

// The inner rectangle reaches past the outer one: clipping keeps only their overlap.
const int OUTER[4] = {8, 6, 40, 30};
const int INNER[4] = {24, 18, 56, 42};

// Reads the two rectangles (x0 y0 x1 y1, rows from the top); prints the stencil rows, then
// the red rows (255 where the level-2 fill passed) and the green rows (the level-1 fill).
const char *const GUI_ORACLE = R"(
import sys
import numpy as np
o = list(map(int, sys.stdin.readline().split())); i = list(map(int, sys.stdin.readline().split()))
def mask(r):
    m = np.zeros((48, 64), dtype=int); m[r[1]:r[3], r[0]:r[2]] = 1; return m
outer, inner = mask(o), mask(i)
stencil = outer + outer * inner
for image in (stencil, (stencil >= 2) * 255, (stencil >= 1) * 255):
    for row in image:
        print(*row)
)";

class ClipGui : public GLGui {
public:
    ClipGui() : GLGui(nullptr) {}
    using GLGui::beginStencil;
    using GLGui::decrementStencil;
    using GLGui::endStencil;
    using GLGui::incrementStencil;
    using GLGui::testStencil;
};

class GLGuiClipping : public GLRenderLlvmpipe {
protected:
    void SetUp() override {
        GLRenderLlvmpipe::SetUp();
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glGenRenderbuffers(2, renderbuffers);
        attach(renderbuffers[0], GL_RGBA8, GL_COLOR_ATTACHMENT0);
        attach(renderbuffers[1], GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT);
        GLExt::setViewport(0, 0, GUI_WIDTH, GUI_HEIGHT);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        // Left over from earlier drawing: the GUI's first beginStencil clears it, to the
        // window's clear value 0.
        gl.glClearStencil(7);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.glClearStencil(0);
        ffp = Ffp::get();
    }
    void TearDown() override {
        ffp->disable();
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &framebuffer);
        gl.glDeleteRenderbuffers(2, renderbuffers);
        GLRenderLlvmpipe::TearDown();
    }
    void attach(GLuint renderbuffer, GLenum format, GLenum attachment) {
        gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, format, GUI_WIDTH, GUI_HEIGHT);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
    }

    void rectangle(const int (&r)[4], unsigned char red, unsigned char green) {
        Ffp::beginTriangles();
        Ffp::addQuadIndices(1);
        const float corners[4][2] = {{float(r[0]), float(r[1])},
                                     {float(r[2]), float(r[1])},
                                     {float(r[2]), float(r[3])},
                                     {float(r[0]), float(r[3])}};
        for (const auto &corner : corners) {
            Ffp::addVertex(corner[0], corner[1], 0.0f);
            Ffp::setColor(red, green, (unsigned char)0, (unsigned char)255);
        }
        Ffp::endTriangles();
    }
    void fill(unsigned char red, unsigned char green) {
        const int screen[4] = {0, 0, GUI_WIDTH, GUI_HEIGHT};
        rectangle(screen, red, green);
    }

    // Rows from the top of the given component: the stencil, or one colour channel.
    std::vector<int> read(GLenum format, int channel) {
        std::vector<unsigned char> pixels(GUI_WIDTH * GUI_HEIGHT * 4);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, GUI_WIDTH, GUI_HEIGHT, format, GL_UNSIGNED_BYTE, pixels.data());
        int step = format == GL_RGBA ? 4 : 1;
        std::vector<int> values;
        for (int y = GUI_HEIGHT - 1; y >= 0; y--) {
            for (int x = 0; x < GUI_WIDTH; x++)
                values.push_back(pixels[size_t(y * GUI_WIDTH + x) * step + channel]);
        }
        return values;
    }

    // The widget model's comparison with what the Gui draws, and the drawing (below).
    int worstAgainstModel(Gui &gui, const std::string &input, int *uncertain = nullptr);
    void drawTree(Gui &gui, std::vector<int> (&drawn)[3]);

    Ffp *ffp = nullptr;
    GLuint framebuffer = 0, renderbuffers[2] = {};
};

std::vector<int> guiPixelsOracle() {
    std::ostringstream input;
    for (const int *r : {OUTER, INNER})
        input << r[0] << ' ' << r[1] << ' ' << r[2] << ' ' << r[3] << '\n';
    ProcessResult result = runProgram({"/usr/bin/python3", "-c", GUI_ORACLE}, {.input = input.str()});
    EXPECT_EQ(result.status, 0) << result.output;
    std::istringstream numbers(result.output);
    std::vector<int> values;
    for (int v; numbers >> v;)
        values.push_back(v);
    return values;
}

TEST_F(GLGuiClipping, NestedRegionsHoldTwoInsideAndOneInTheOuterRing) {
    LogRecorder log; // the default font of the missing skin can't be opened
    ClipGui gui;
    std::vector<int> expected = guiPixelsOracle();
    ASSERT_EQ(expected.size(), size_t(3 * GUI_WIDTH * GUI_HEIGHT));
    const size_t plane = GUI_WIDTH * GUI_HEIGHT;
    std::vector<int> stencil(expected.begin(), expected.begin() + plane);
    std::vector<int> inner_colour(expected.begin() + plane, expected.begin() + 2 * plane);
    std::vector<int> outer_colour(expected.begin() + 2 * plane, expected.end());

    gui.render(); // starts the frame: the next beginStencil clears the stencil
    ffp->enable(7);
    ffp->setOrtho(GUI_WIDTH, GUI_HEIGHT);
    gui.beginStencil();
    gui.incrementStencil();
    rectangle(OUTER, 0, 0);
    gui.beginStencil();
    gui.incrementStencil();
    rectangle(INNER, 0, 0);
    EXPECT_EQ(read(GL_STENCIL_INDEX, 0), stencil);
    EXPECT_EQ(read(GL_RGBA, 0), std::vector<int>(plane, 0)) << "no colour while clipping";

    gui.testStencil();
    fill(255, 0);
    EXPECT_EQ(read(GL_RGBA, 0), inner_colour) << "level 2: the overlap only";

    gui.decrementStencil();
    rectangle(INNER, 0, 0);
    gui.endStencil();
    gui.testStencil();
    fill(0, 255);
    EXPECT_EQ(read(GL_RGBA, 1), outer_colour) << "level 1: the whole outer region again";
    gui.endStencil();
    EXPECT_FALSE(gl.glIsEnabled(GL_STENCIL_TEST));
}

// A GUI frame that ends inside a clipping region leaves the stencil test on behind the render
// state's cache; the restore at the start of the next view turns it off, so that view is not
// clipped to the region.
TEST_F(GLGuiClipping, RestoreAfterAClipLeftOpenDrawsTheWholeView) {
    LogRecorder log; // the default font of the missing skin can't be opened
    RenderState *state = makeGL().getState();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLExt::setViewport(0, 0, GUI_WIDTH, GUI_HEIGHT);
    ClipGui gui;
    gui.render();
    ffp->enable(7);
    ffp->setOrtho(GUI_WIDTH, GUI_HEIGHT);
    gui.beginStencil();
    gui.incrementStencil();
    rectangle(OUTER, 0, 0);
    gui.testStencil();
    ASSERT_TRUE(gl.glIsEnabled(GL_STENCIL_TEST));
    state->restore();
    ffp->enable(7);
    ffp->setOrtho(GUI_WIDTH, GUI_HEIGHT);
    fill(255, 0);
    EXPECT_EQ(read(GL_RGBA, 0), std::vector<int>(size_t(GUI_WIDTH * GUI_HEIGHT), 255));
}

/* The skin box's model: for each case "a b w h s0 t0 s1 t1" the texture columns and rows are
 * s0, the middle less and plus (s1 - s0) / 4a (rows: (t1 - t0) / 4b), and s1; each pixel centre
 * takes the coordinates linearly within its quad, and the 8 x 8 image is sampled bilinearly
 * with clamped edges. Prints each case's pixels, rows from the top, RGBA.
 */
const char *const BOX_ORACLE = R"(
import sys
import numpy as np
image = np.array(sys.stdin.readline().split(), dtype=float).reshape(8, 8, 4)
def texel(i, j):
    return image[np.clip(j, 0, 7), np.clip(i, 0, 7)]
def sample(s, t):
    x, y = s * 8 - 0.5, t * 8 - 0.5
    i, j = int(np.floor(x)), int(np.floor(y))
    fx, fy = x - i, y - j
    top = texel(i, j) * (1 - fx) + texel(i + 1, j) * fx
    bottom = texel(i, j + 1) * (1 - fx) + texel(i + 1, j + 1) * fx
    return top * (1 - fy) + bottom * fy
def along(p, edges, coords):
    k = max(k for k in range(3) if edges[k] <= p)
    return coords[k] + (coords[k + 1] - coords[k]) * (p - edges[k]) / (edges[k + 1] - edges[k])
for line in sys.stdin:
    a, b, w, h = map(int, line.split()[:4]); s0, t0, s1, t1 = map(float, line.split()[4:])
    sm, tm, ds, dt = (s0 + s1) / 2, (t0 + t1) / 2, (s1 - s0) / (4 * a), (t1 - t0) / (4 * b)
    xs, ys = [0, a, w - a, w], [0, b, h - b, h]
    ss, ts = [s0, sm - ds, sm + ds, s1], [t0, tm - dt, tm + dt, t1]
    for y in range(h):
        for x in range(w):
            print(*np.rint(sample(along(x + 0.5, xs, ss), along(y + 0.5, ys, ts))).astype(int))
)";

struct BoxCase {
    int a, b, w, h;
    float s0, t0, s1, t1;
};

TEST_F(GLGuiClipping, SkinBoxEqualsTheBilinearModel) {
    LogRecorder log;
    ClipGui gui;
    Image image;
    image.create2D(8, 8, Image::IMAGE_FORMAT_RGBA8);
    std::ostringstream input;
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            const int rgba[4] = {x * 33 + 7, y * 29 + 3, (x * 5 + y * 11) * 3 % 256, 255};
            image.set2D(x, y, rgba[0], rgba[1], rgba[2], rgba[3]);
            input << rgba[0] << ' ' << rgba[1] << ' ' << rgba[2] << ' ' << rgba[3] << ' ';
        }
    }
    input << '\n';
    const BoxCase cases[] = {
        {4, 4, 24, 20, 0.0f, 0.0f, 1.0f, 1.0f},
        {2, 2, 20, 12, 0.0f, 0.5f, 0.5f, 1.0f},
        {2, 3, 16, 22, 0.5f, 0.5f, 1.0f, 1.0f},
    };
    for (const BoxCase &c : cases)
        input << c.a << ' ' << c.b << ' ' << c.w << ' ' << c.h << ' ' << c.s0 << ' ' << c.t0
              << ' ' << c.s1 << ' ' << c.t1 << '\n';
    ProcessResult model =
        runProgram({"/usr/bin/python3", "-c", BOX_ORACLE}, {.input = input.str()});
    ASSERT_EQ(model.status, 0) << model.output;
    std::istringstream expected(model.output);

    GLTexture texture(image, Texture::CLAMP_X | Texture::CLAMP_Y | Texture::FILTER_LINEAR);
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.s0) + " " + std::to_string(c.t0));
        gl.glClear(GL_COLOR_BUFFER_BIT);
        gui.render(); // a frame without a tree: the cached blending is reset
        gui.setBlendFunc(0, 0);
        ffp->enable(0);
        ffp->setOrtho(GUI_WIDTH, GUI_HEIGHT);
        gui.beginTriangles(&texture);
        gui.renderBox(c.a, c.b, c.w, c.h, c.s0, c.t0, c.s1, c.t1, vec4(1.0f));
        gui.endTriangles();
        std::vector<int> channels[4];
        for (int k = 0; k < 4; k++)
            channels[k] = read(GL_RGBA, k);
        int worst = 0, compared = 0;
        for (int y = 0; y < c.h; y++) {
            for (int x = 0; x < c.w; x++) {
                for (int k = 0; k < 4; k++) {
                    int value = -1;
                    expected >> value;
                    int drawn = channels[k][size_t(y * GUI_WIDTH + x)];
                    worst = std::max(worst, std::abs(drawn - value));
                    compared++;
                }
            }
        }
        EXPECT_EQ(compared, c.w * c.h * 4);
        EXPECT_LE(worst, 1) << "within 1/255 of the model";
    }
    EXPECT_TRUE(expected.good());
}


/* Frames and bars of the skin: the model cuts each into quads by the drawing rules (integer
 * pixel divisions), gives each pixel centre inside a quad its texture coordinates linearly,
 * and samples the image bilinearly with clamped edges; pixels outside every quad stay clear.
 * Input: the image "w h" and its RGBA texels, then one case per line; prints each case's
 * 64 x 48 pixels, rows from the top, RGBA.
 */
const char *const SKIN_ORACLE = R"(
import sys
import numpy as np
iw, ih = map(int, sys.stdin.readline().split())
image = np.array(sys.stdin.readline().split(), dtype=float).reshape(ih, iw, 4)
def sample(s, t):
    x, y = s * iw - 0.5, t * ih - 0.5
    i, j = int(np.floor(x)), int(np.floor(y))
    fx, fy = x - i, y - j
    def texel(a, b):
        return image[min(max(b, 0), ih - 1), min(max(a, 0), iw - 1)]
    top = texel(i, j) * (1 - fx) + texel(i + 1, j) * fx
    bottom = texel(i, j + 1) * (1 - fx) + texel(i + 1, j + 1) * fx
    return top * (1 - fy) + bottom * fy
def frame(a, b, x0, y0, x1, y1):
    e, f = 0.25 / a, 0.25 / b
    return [(x0, y0, x0 + a, y0 + b, 0, 0, 0.5, 0.5), (x1 - a, y0, x1, y0 + b, 0.5, 0, 1, 0.5),
            (x0, y1 - b, x0 + a, y1, 0, 0.5, 0.5, 1), (x1 - a, y1 - b, x1, y1, 0.5, 0.5, 1, 1),
            (x0 + a, y0, x1 - a, y0 + b, 0.5 - e, 0, 0.5 + e, 0.5),
            (x0 + a, y1 - b, x1 - a, y1, 0.5 - e, 0.5, 0.5 + e, 1),
            (x0, y0 + b, x0 + a, y1 - b, 0, 0.5 - f, 0.5, 0.5 + f),
            (x1 - a, y0 + b, x1, y1 - b, 0.5, 0.5 - f, 1, 0.5 + f)]
def hbar(a, b, x, y, l, s, t):
    q = [(x, y, x + a // 4, y + b, s, t, s + 1 / 32, t + 0.25)]
    if l < 3 * a // 2:
        q.append((x + a // 4, y, x + l - a // 4, y + b, s + 1 / 32, t, s + 1 / 32, t + 0.25))
    else:
        g0, g1 = x + l // 2 - a // 2, x + l // 2 + a // 2
        q += [(x + a // 4, y, g0, y + b, s + 1 / 32, t, s + 1 / 32, t + 0.25),
              (g0, y, g1, y + b, s + 0.25, t, s + 0.375, t + 0.25),
              (g1, y, x + l - a // 4, y + b, s + 1 / 32, t, s + 1 / 32, t + 0.25)]
    q.append((x + l - a // 4, y, x + l, y + b, s + 1 / 32, t, s + 1 / 16, t + 0.25))
    return q
def vbar(a, b, x, y, l, s, t):
    return [(qy0, qx0, qy1, qx1, qt0, qs0, qt1, qs1)
            for qx0, qy0, qx1, qy1, qs0, qt0, qs1, qt1 in hbar(b, a, y, x, l, t, s)]
for line in sys.stdin:
    kind, *args = line.split()
    quads = {"frame": frame, "hbar": hbar, "vbar": vbar}[kind](
        *[int(v) for v in args[:5 if kind != "frame" else 6]],
        *[float(v) for v in args[5 if kind != "frame" else 6:]])
    out = np.zeros((48, 64, 4))
    for x0, y0, x1, y1, s0, t0, s1, t1 in quads:
        for y in range(max(y0, 0), min(y1, 48)):
            for x in range(max(x0, 0), min(x1, 64)):
                fx, fy = (x + 0.5 - x0) / (x1 - x0), (y + 0.5 - y0) / (y1 - y0)
                out[y, x] = sample(s0 + (s1 - s0) * fx, t0 + (t1 - t0) * fy)
    for row in np.rint(out).astype(int):
        for pixel in row:
            print(*pixel)
)";

// Exposes the skin drawing of widgets.
class SkinWidget : public Widget {
public:
    explicit SkinWidget(Gui *gui) : Widget(WIDGET_UNKNOWN, gui) {}
    using Widget::renderFrame;
    using Widget::renderHBar;
    using Widget::renderVBar;
};

// An image whose every texel differs, and its texels as the model's input line.
Image distinctImage(int w, int h, std::ostringstream &input) {
    Image image;
    image.create2D(w, h, Image::IMAGE_FORMAT_RGBA8);
    input << w << ' ' << h << '\n';
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const int rgba[4] = {(x * 7 + 5) % 256, (y * 7 + 3) % 256, (x * 3 + y * 5) * 9 % 256, 255};
            image.set2D(x, y, rgba[0], rgba[1], rgba[2], rgba[3]);
            input << rgba[0] << ' ' << rgba[1] << ' ' << rgba[2] << ' ' << rgba[3] << ' ';
        }
    }
    input << '\n';
    return image;
}

TEST_F(GLGuiClipping, FramesAndBarsEqualTheBilinearModel) {
    LogRecorder log;
    ClipGui gui;
    SkinWidget widget(&gui);
    struct Case {
        const char *line;
        std::function<void()> draw;
    };
    const vec4 white(1.0f);
    // Frames of the whole 8 x 8 image, bars of cells of the 32 x 32 one (magnified only).
    const Case frames[] = {
        {"frame 4 4 5 4 45 30", [&] { widget.renderFrame(4, 4, 5, 4, 45, 30, white); }},
        {"frame 4 3 20 10 60 46", [&] { widget.renderFrame(4, 3, 20, 10, 60, 46, white); }},
    };
    const Case bars[] = {
        {"hbar 16 8 2 4 50 0 0.25", [&] { widget.renderHBar(16, 8, 2, 4, 50, 0.0f, 0.25f, white); }},
        {"hbar 16 12 6 20 20 0.5 0.5",
         [&] { widget.renderHBar(16, 12, 6, 20, 20, 0.5f, 0.5f, white); }},
        {"vbar 8 16 40 2 44 0.25 0", [&] { widget.renderVBar(8, 16, 40, 2, 44, 0.25f, 0.0f, white); }},
        {"vbar 10 20 52 6 25 0.75 0.25",
         [&] { widget.renderVBar(10, 20, 52, 6, 25, 0.75f, 0.25f, white); }},
    };
    for (auto [cases, size] : {std::pair{frames, 8}, std::pair{bars, 32}}) {
        std::ostringstream input;
        Image image = distinctImage(size, size, input);
        for (const Case *c = cases; c != (size == 8 ? std::end(frames) : std::end(bars)); c++)
            input << c->line << '\n';
        ProcessResult model =
            runProgram({"/usr/bin/python3", "-c", SKIN_ORACLE}, {.input = input.str()});
        ASSERT_EQ(model.status, 0) << model.output;
        std::istringstream expected(model.output);
        GLTexture texture(image, Texture::CLAMP_X | Texture::CLAMP_Y | Texture::FILTER_LINEAR);
        for (const Case *c = cases; c != (size == 8 ? std::end(frames) : std::end(bars)); c++) {
            SCOPED_TRACE(c->line);
            gl.glClear(GL_COLOR_BUFFER_BIT);
            gui.render();
            gui.setBlendFunc(0, 0);
            ffp->enable(0);
            ffp->setOrtho(GUI_WIDTH, GUI_HEIGHT);
            gui.beginTriangles(&texture);
            c->draw();
            gui.endTriangles();
            std::vector<int> channels[4];
            for (int k = 0; k < 4; k++)
                channels[k] = read(GL_RGBA, k);
            int worst = 0;
            for (size_t i = 0; i < size_t(GUI_WIDTH * GUI_HEIGHT); i++) {
                for (int k = 0; k < 4; k++) {
                    int value = -1000;
                    expected >> value;
                    worst = std::max(worst, std::abs(channels[k][i] - value));
                }
            }
            EXPECT_LE(worst, 1) << "within 1/255 of the model";
        }
        EXPECT_TRUE(expected.good());
    }
}

// A pad of one colour whose alpha fades with its expose factor.
class FadingPad : public GuiPad {
public:
    using GuiPad::GuiPad;
    using GuiPad::render;
    void render() override {
        color = vec4(1.0f, 1.0f, 1.0f, get_expose());
        setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
        GuiPad::render();
    }
};

// A Gui with the tests' skin, whose white image leaves colours as they are.
class SkinGui : public GLGui {
public:
    SkinGui() : GLGui(VELORIN_SOURCE_DIR "/tests/data/gui/") {}
};

// While it lives, the Gui's skin textures are made by the OpenGL back end (the fixture's manager
// is the null one).
class GLSkinTextures {
public:
    GLSkinTextures() : saved(engine_globals.render_manager) {
        engine_globals.render_manager = &manager;
    }
    ~GLSkinTextures() { engine_globals.render_manager = saved; }

private:
    GLRenderManager manager;
    RenderManager *saved;
};

// Draws the Gui's tree as a frame does, which starts with the GUI's blending.
void renderTree(Gui &gui, Ffp *ffp, int x = 0, int y = 0, int buttons = 0) {
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ffp->enable(0);
    ffp->setOrtho(GUI_WIDTH, GUI_HEIGHT);
    gui.setSize(GUI_WIDTH, GUI_HEIGHT);
    gui.render(x, y, buttons, 0);
}

// Two stencil boxes, the inner one reaching past the outer: a pad in the inner box colours
// only where numpy's masks of both overlap, one in the outer box the rest of the outer box.
TEST_F(GLGuiClipping, NestedStencilBoxesClipTheirChildren) {
    LogRecorder log; // the tests' skin has no font
    GLSkinTextures textures;
    SkinGui gui;
    std::vector<int> expected = guiPixelsOracle();
    const size_t plane = GUI_WIDTH * GUI_HEIGHT;
    std::vector<int> both(expected.begin() + plane, expected.begin() + 2 * plane);
    std::vector<int> outer_only(plane);
    for (size_t i = 0; i < plane; i++)
        outer_only[i] = expected[2 * plane + i] - both[i];

    WidgetVBox outer(&gui), inner(&gui);
    for (auto [box, r] : {std::pair{&outer, OUTER}, std::pair{&inner, INNER}}) {
        box->setStencil(1);
        box->setWidth(r[2] - r[0]);
        box->setHeight(r[3] - r[1]);
    }
    outer.setPosition(OUTER[0], OUTER[1]);
    inner.setPosition(INNER[0] - OUTER[0], INNER[1] - OUTER[1]);
    GuiPad green(&gui, -100, -100, 300, 300, 0), red(&gui, -100, -100, 300, 300, 0);
    green.color = vec4(0.0f, 1.0f, 0.0f, 1.0f);
    red.color = vec4(1.0f, 0.0f, 0.0f, 1.0f);
    gui.addChild(&outer, GUI_ALIGN_OVERLAP);
    outer.addChild(&green, GUI_ALIGN_OVERLAP);
    outer.addChild(&inner, GUI_ALIGN_OVERLAP);
    inner.addChild(&red, GUI_ALIGN_OVERLAP);
    gui.update(1.0f);
    renderTree(gui, ffp);
    EXPECT_EQ(read(GL_RGBA, 0), both) << "red: inside both boxes";
    EXPECT_EQ(read(GL_RGBA, 1), outer_only) << "green: the rest of the outer box";
    EXPECT_FALSE(gl.glIsEnabled(GL_STENCIL_TEST));
    inner.removeChild(&red);
    outer.removeChild(&green);
    outer.removeChild(&inner);
    gui.removeChild(&outer);
}

// A removed window fades by its expose factor from frame to frame on the Gui clock, and is
// then gone.
TEST_F(GLGuiClipping, RemovedWindowFadesFrameByFrame) {
    LogRecorder log; // the tests' skin has no font
    GLSkinTextures textures;
    SkinGui gui;
    gui.setExposeSpeed(4.0f);
    FadingPad window(&gui, 10, 8, 20, 16, 0, WIDGET_WINDOW);
    gui.addChild(&window, GUI_ALIGN_OVERLAP);
    gui.update(1.0f);
    gui.removeChild(&window);
    const size_t inside = size_t(12 * GUI_WIDTH + 15);
    for (int frame = 0; frame <= 5; frame++) {
        SCOPED_TRACE(frame);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        renderTree(gui, ffp);
        const float e = std::max(0.0f, 1.0f - 0.05f * 4.0f * float(frame));
        std::vector<int> red = read(GL_RGBA, 0);
        EXPECT_NEAR(red[inside], 255.0f * e, 1.0f);
        EXPECT_EQ(red[0], 0);
        gui.update(0.05f);
    }
    gl.glClear(GL_COLOR_BUFFER_BIT);
    renderTree(gui, ffp);
    renderTree(gui, ffp);
    EXPECT_EQ(read(GL_RGBA, 0), std::vector<int>(size_t(GUI_WIDTH * GUI_HEIGHT), 0));
    EXPECT_EQ(window.getParent(), nullptr);
}

/* Widgets of the tests' skin against numpy composites of its cells. The model reads the skin
 * images with Pillow and draws, in order, quads, skin boxes (nine quads: corners of a x b, the
 * edges and centre stretched from the one-texel cross) and frames (the eight quads around a
 * rectangle) of the current image, each sampled bilinearly (edges clamped, or repeated) and
 * blended over what lies below, on a clear black 64 x 48 screen. Lines: "image NAME" (a skin
 * image) or "solid R G B" (an image of one colour), "quad x0 y0 x1 y1 s0 t0 s1 t1 alpha",
 * "box a b x y w h s0 t0 s1 t1 alpha", "frame a b x0 y0 x1 y1 alpha", "polygon x y C P n
 * (x y s t) * n alpha" (the fan of triangles (0, i - 1, i) of n points with their texture
 * coordinates through the translation (x, y) times the matrices C and P, 16 numbers each column
 * by column; a pixel is covered when its centre lies inside a triangle, and one whose centre
 * lies within 0.01 of a triangle's edge is uncertain); the state for what
 * follows: "color r g b a" (the texels' tint, its alpha times the shape's), "blend SRC DEST"
 * (the GUI's factors ZERO 1, ONE 2, SRC_ALPHA 5, ONE_MINUS_SRC_ALPHA 6, DEST_COLOR 7; 5 6 at
 * first), "mask M" (GUI_BUFFER_* bits of the channels written), "wrap repeat" or "wrap clamp"; "end" (prints the
 * composite's RGB, rows from the top, -1 -1 -1 for an uncertain pixel, and clears it and the
 * state).
 */
const char *const WIDGET_ORACLE = R"(
import sys
import numpy as np
from PIL import Image
folder = sys.argv[1]
screen = np.zeros((48, 64, 3))
uncertain = np.zeros((48, 64), dtype=bool)
image = None
def reset():
    global tint, factors, mask, repeat
    tint, factors, mask, repeat = np.ones(4), (5, 6), 15, False
reset()
def factor(f, a, below):
    return {1: 0.0, 2: 1.0, 5: a, 6: 1.0 - a, 7: below / 255.0}[f]
def sample(s, t):
    ih, iw = image.shape[:2]
    x, y = s * iw - 0.5, t * ih - 0.5
    i, j = int(np.floor(x)), int(np.floor(y))
    fx, fy = x - i, y - j
    def texel(a, b):
        if repeat:
            return image[b % ih, a % iw]
        return image[min(max(b, 0), ih - 1), min(max(a, 0), iw - 1)]
    top = texel(i, j) * (1 - fx) + texel(i + 1, j) * fx
    bottom = texel(i, j + 1) * (1 - fx) + texel(i + 1, j + 1) * fx
    return top * (1 - fy) + bottom * fy
def quad(x0, y0, x1, y1, s0, t0, s1, t1, alpha):
    for y in range(max(y0, 0), min(y1, 48)):
        for x in range(max(x0, 0), min(x1, 64)):
            fx, fy = (x + 0.5 - x0) / (x1 - x0), (y + 0.5 - y0) / (y1 - y0)
            src = sample(s0 + (s1 - s0) * fx, t0 + (t1 - t0) * fy) * tint[:3]
            a = alpha * tint[3]
            below = screen[y, x].copy()
            out = np.minimum(src * factor(factors[0], a, below) + below * factor(factors[1], a, below), 255)
            for k in range(3):
                if mask & (1 << k):
                    screen[y, x, k] = out[k]
def box(a, b, x, y, w, h, s0, t0, s1, t1, alpha):
    sm, tm, ds, dt = (s0 + s1) / 2, (t0 + t1) / 2, (s1 - s0) / (4 * a), (t1 - t0) / (4 * b)
    xs, ys = [0, a, w - a, w], [0, b, h - b, h]
    ss, ts = [s0, sm - ds, sm + ds, s1], [t0, tm - dt, tm + dt, t1]
    for j in range(3):
        for i in range(3):
            quad(x + xs[i], y + ys[j], x + xs[i + 1], y + ys[j + 1], ss[i], ts[j], ss[i + 1],
                 ts[j + 1], alpha)
def frame(a, b, x0, y0, x1, y1, alpha):
    e, f = 0.25 / a, 0.25 / b
    for q in [(x0, y0, x0 + a, y0 + b, 0, 0, 0.5, 0.5), (x1 - a, y0, x1, y0 + b, 0.5, 0, 1, 0.5),
              (x0, y1 - b, x0 + a, y1, 0, 0.5, 0.5, 1), (x1 - a, y1 - b, x1, y1, 0.5, 0.5, 1, 1),
              (x0 + a, y0, x1 - a, y0 + b, 0.5 - e, 0, 0.5 + e, 0.5),
              (x0 + a, y1 - b, x1 - a, y1, 0.5 - e, 0.5, 0.5 + e, 1),
              (x0, y0 + b, x0 + a, y1 - b, 0, 0.5 - f, 0.5, 0.5 + f),
              (x1 - a, y0 + b, x1, y1 - b, 0.5, 0.5 - f, 1, 0.5 + f)]:
        quad(*q, alpha)
def edge(a, b, c):
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
def triangle(p, uv, alpha):
    area = edge(p[0], p[1], p[2])
    if area == 0:
        return
    lengths = [np.hypot(p[(k + 2) % 3][0] - p[(k + 1) % 3][0], p[(k + 2) % 3][1] - p[(k + 1) % 3][1])
               for k in range(3)]
    xs, ys = [q[0] for q in p], [q[1] for q in p]
    for y in range(max(int(np.floor(min(ys))), 0), min(int(np.ceil(max(ys))), 48)):
        for x in range(max(int(np.floor(min(xs))), 0), min(int(np.ceil(max(xs))), 64)):
            c = (x + 0.5, y + 0.5)
            e = [edge(p[(k + 1) % 3], p[(k + 2) % 3], c) for k in range(3)]
            w = [v / area for v in e]
            d = [e[k] / lengths[k] * np.sign(area) for k in range(3)]
            if min(d) < -0.01:
                continue
            if min(d) < 0.01:
                uncertain[y, x] = True
                continue
            s = sum(w[k] * uv[k][0] for k in range(3))
            t = sum(w[k] * uv[k][1] for k in range(3))
            src = sample(s, t) * tint[:3]
            a = alpha * tint[3]
            below = screen[y, x].copy()
            out = np.minimum(src * factor(factors[0], a, below) + below * factor(factors[1], a, below), 255)
            for k in range(3):
                if mask & (1 << k):
                    screen[y, x, k] = out[k]
def polygon(*args):
    px, py = args[0], args[1]
    m = np.array(args[2:18], dtype=float).reshape(4, 4).T @ np.array(args[18:34], dtype=float).reshape(4, 4).T
    m = np.array([[1, 0, 0, px], [0, 1, 0, py], [0, 0, 1, 0], [0, 0, 0, 1]]) @ m
    n = int(args[34])
    v = args[35:35 + 4 * n]
    points = [(m @ [v[4 * k], v[4 * k + 1], 0.0, 1.0])[:2] for k in range(n)]
    uv = [(v[4 * k + 2], v[4 * k + 3]) for k in range(n)]
    for i in range(2, n):
        triangle([points[0], points[i - 1], points[i]], [uv[0], uv[i - 1], uv[i]], args[35 + 4 * n])
def number(v):
    return float(v) if "." in v or "e" in v else int(v)
for line in sys.stdin:
    kind, *args = line.split()
    if kind == "image":
        image = np.asarray(Image.open(folder + args[0] + ".png").convert("RGB"), dtype=float)
    elif kind == "solid":
        image = np.array([[list(map(float, args))]])
    elif kind == "color":
        tint = np.array(list(map(float, args)))
    elif kind == "blend":
        factors = tuple(map(int, args))
    elif kind == "mask":
        mask = int(args[0])
    elif kind == "wrap":
        repeat = args[0] == "repeat"
    elif kind == "end":
        for row, unsure in zip(np.rint(screen).astype(int), uncertain):
            for pixel, skip in zip(row, unsure):
                print(*([-1] * 3 if skip else pixel))
        screen[:] = 0
        uncertain[:] = False
        reset()
    else:
        {"quad": quad, "box": box, "frame": frame, "polygon": polygon}[kind](*map(number, args))
)";

// The greatest difference of a red, green or blue from the model's, over the pixels the model
// is sure of; uncertain counts the others.
int widgetWorst(const std::vector<int> (&drawn)[3], std::istream &model, int *uncertain = nullptr) {
    int worst = 0;
    for (size_t i = 0; i < size_t(GUI_WIDTH * GUI_HEIGHT); i++) {
        int value[3] = {-1000, -1000, -1000};
        model >> value[0] >> value[1] >> value[2];
        if (value[0] == -1) {
            if (uncertain)
                ++*uncertain;
            continue;
        }
        for (int k = 0; k < 3; k++)
            worst = std::max(worst, std::abs(drawn[k][i] - value[k]));
    }
    return worst;
}

// The share of pixels whose colour lies further than 3 % from the model's, as ImageMagick's
// compare -metric AE -fuzz 3% counts them.
double widgetMismatch(const std::vector<int> (&drawn)[3], std::istream &model) {
    int differing = 0;
    for (size_t i = 0; i < size_t(GUI_WIDTH * GUI_HEIGHT); i++) {
        int sum = 0;
        for (int k = 0; k < 3; k++) {
            int value = -1000;
            model >> value;
            sum += (drawn[k][i] - value) * (drawn[k][i] - value);
        }
        // ImageMagick's fuzz: the colour distance over the greatest one.
        differing += std::sqrt(double(sum) / 3.0) > 0.03 * 255.0;
    }
    return double(differing) / double(GUI_WIDTH * GUI_HEIGHT);
}

/* A toggle button (40 x 14 with a 4 x 12 image of one colour, panel corners of 2) off, on,
 * hovered (the highlight panel over it after a second) and held down (the pressed highlight,
 * the image a pixel right and down); a check box a quarter of a second into its fade from
 * unchecked to checked at fade-in speed 2; a combo box of one item whose list is open
 * (background and border at the transparent alpha 0.8, the current row's selection, the
 * arrow's open look over it).
 */
TEST_F(GLGuiClipping, WidgetsEqualCompositesOfTheSkin) {
    LogRecorder log; // the tests' skin has no font: captions stay empty
    GLSkinTextures textures;
    SkinGui gui;
    gui.setFadeInSpeed(2.0f);
    Image solid;
    solid.create2D(4, 12, Image::IMAGE_FORMAT_RGBA8);
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 4; x++)
            solid.set2D(x, y, 200, 40, 90, 255);
    }
    struct Case {
        const char *name;
        std::function<std::unique_ptr<Widget>()> make;
        // The mouse (x, y) and its buttons in each frame, a second of Gui time apart; the
        // last frame is compared.
        int x, y;
        std::vector<int> buttons;
        std::string model;
    };
    auto button = [&](int on) {
        auto made = std::make_unique<WidgetButton>(&gui);
        made->setImage(solid);
        made->setToggleable(1);
        made->setWidth(40);
        made->setToggled(on);
        return std::unique_ptr<Widget>(std::move(made));
    };
    const int left = App::BUTTON_LEFT;
    // The image sits in the middle of the 40 x 14 panel (the caption and the gap of a quarter
    // font size after the image take no room), a pixel right and down while the button is on.
    const std::string image = "solid 200 40 90\nquad 24 7 28 19 0 0 1 1 1\nend\n";
    const std::string moved = "solid 200 40 90\nquad 25 8 29 20 0 0 1 1 1\nend\n";
    const std::string off = "image gui_button\nbox 2 2 8 6 40 14 0 0 0.5 0.5 1\n";
    const std::string on = "image gui_button\nbox 2 2 8 6 40 14 0 0.5 0.5 1 1\n";
    const Case cases[] = {
        {"off", [&] { return button(0); }, 0, 47, {0}, off + image},
        {"on", [&] { return button(1); }, 0, 47, {0}, on + moved},
        {"hovered", [&] { return button(0); }, 20, 12, {0, 0},
         off + "box 2 2 8 6 40 14 0.5 0 1 0.5 1\n" + image},
        {"held", [&] { return button(0); }, 20, 12, {left, left},
         on + "box 2 2 8 6 40 14 0.5 0.5 1 1 1\n" + moved},
        {"check box", [&] { return std::make_unique<WidgetCheckBox>(&gui); }, 0, 47, {0},
         "image gui_checkbox\nquad 8 6 12 10 0 0 0.5 0.5 1\nquad 8 6 12 10 0 0.5 0.5 1 0.5\n"
         "end\n"},
        {"combo box", [&] {
             auto made = std::make_unique<WidgetComboBox>(&gui);
             made->addItem("item");
             return std::unique_ptr<Widget>(std::move(made));
         }, 10, 10, {left, 0},
         // The field 24 x 19 at (8, 6): 2 of arrow column, 15 of arrow, 3 of gap, 4 of border,
        // the arrow image centred on the last 15 (at 10 across: (8 - 15) / 2 truncates to -3);
         // the list of one row of 14 below it, 18 high with its border.
         "image gui_combobox\nquad 18 13 26 17 0 0 1 0.5 1\nquad 18 13 26 17 0 0.5 1 1 1\n"
         "image gui_background\nquad 8 25 32 43 0 0 1 1 0.8\n"
         "image gui_selection\nquad 10 27 30 42 0.5 0 1 1 1\n"
         "image gui_border\nframe 4 4 8 25 32 43 0.8\nframe 4 4 8 6 32 25 1\nend\n"},
    };
    // llvmpipe's anisotropic filtering averages the test skin's distinct texels; the model
    // samples bilinearly, as the texture does without it.
    for (int id = 0; id < Gui::NUM_SKIN_TEXTURES; id++) {
        static_cast<GLTexture *>(gui.getTexture(id))->bind(0);
        gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, 1.0f);
    }
    std::string input;
    for (const Case &c : cases)
        input += c.model;
    ProcessResult model = runProgram(
        {"/usr/bin/python3", "-c", WIDGET_ORACLE, VELORIN_SOURCE_DIR "/tests/data/gui/"},
        {.input = input});
    ASSERT_EQ(model.status, 0) << model.output;
    std::istringstream expected(model.output);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Widget> widget = c.make();
        widget->setPosition(8, 6);
        gui.addChild(widget.get(), GUI_ALIGN_OVERLAP);
        for (int buttons : c.buttons) {
            gui.update(1.0f);
            gl.glClear(GL_COLOR_BUFFER_BIT);
            renderTree(gui, ffp, c.x, c.y, buttons);
        }
        // A quarter of a second into the fade from unchecked to checked.
        if (auto *box = dynamic_cast<WidgetCheckBox *>(widget.get())) {
            box->setChecked(1);
            gui.update(0.25f);
            gl.glClear(GL_COLOR_BUFFER_BIT);
            renderTree(gui, ffp, c.x, c.y);
        }
        std::vector<int> drawn[3];
        for (int k = 0; k < 3; k++)
            drawn[k] = read(GL_RGBA, k);
        EXPECT_LT(widgetMismatch(drawn, expected), 0.005);
        gui.removeChild(widget.get());
        widget->removeFocus();
    }
    EXPECT_TRUE(expected.good());
}

// The texture of a skin file as the Gui caches it, without the anisotropy that llvmpipe would
// apply to the images' distinct texels.
void skinWithoutAnisotropy(Gui &gui, const std::string &file) {
    const int anisotropy = Texture::ANISOTROPY_2 | Texture::ANISOTROPY_4 |
                           Texture::ANISOTROPY_8 | Texture::ANISOTROPY_16;
    TextureImage *cached = gui.loadTexture(file.c_str());
    Texture *texture = cached->getTexture();
    texture->setFlags(texture->getFlags() & ~anisotropy);
    Gui::releaseTexture(cached);
}

std::string modelNumbers(const float *values, int count) {
    std::ostringstream out;
    out.precision(9);
    for (int i = 0; i < count; i++)
        out << ' ' << std::showpoint << values[i];
    return out.str();
}

/* The greatest difference of a red, green or blue from the widget model of the input (over the
 * pixels it is sure of, counting the others into uncertain) once the Gui's tree is drawn a
 * second into its life, the mouse in the corner.
 */
int GLGuiClipping::worstAgainstModel(Gui &gui, const std::string &input, int *uncertain) {
    ProcessResult model = runProgram(
        {"/usr/bin/python3", "-c", WIDGET_ORACLE, VELORIN_SOURCE_DIR "/tests/data/gui/"},
        {.input = input});
    EXPECT_EQ(model.status, 0) << model.output;
    std::istringstream expected(model.output);
    std::vector<int> drawn[3];
    drawTree(gui, drawn);
    const int worst = widgetWorst(drawn, expected, uncertain);
    EXPECT_TRUE(expected.good());
    return worst;
}

// The red, green and blue rows of the Gui's tree drawn a second into its life, the mouse in
// the corner.
void GLGuiClipping::drawTree(Gui &gui, std::vector<int> (&drawn)[3]) {
    gui.update(1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    renderTree(gui, ffp, 63, 47);
    for (int k = 0; k < 3; k++)
        drawn[k] = read(GL_RGBA, k);
}

/* A canvas at (4, 4), 56 x 40, with a background and the canvas transform over its polygons:
 * a concave arrow of its own texture, repeated by coordinates beyond 0..1 and added (ONE, ONE)
 * to what lies below; then two polygons of the canvas texture sharing one transform (one
 * batch), a translucent pentagon and a tinted quad, blended by their alpha.
 */
TEST_F(GLGuiClipping, CanvasPolygonsEqualTheModel) {
    LogRecorder log; // the tests' skin has no font
    GLSkinTextures textures;
    SkinGui gui;
    const std::string folder = VELORIN_SOURCE_DIR "/tests/data/gui/";
    WidgetCanvas canvas(&gui);
    canvas.setPosition(4, 4);
    canvas.setWidth(56);
    canvas.setHeight(40);
    canvas.setColor(vec4(0.2f, 0.4f, 0.6f, 0.8f));
    canvas.setTexture((folder + "gui_button.png").c_str());
    skinWithoutAnisotropy(gui, folder + "gui_button.png");
    skinWithoutAnisotropy(gui, folder + "gui_checkbox.png");
    const mat4 transform = translate(1.37f, 0.61f, 0.0f) * scale(1.1f, 0.9f, 1.0f);
    canvas.setTransform(transform);
    struct Shape {
        int order;
        mat4 transform;
        vec4 color;
        std::vector<vec4> points; // x, y, s, t
    };
    const mat4 turned = translate(27.3f, 20.2f, 0.0f) * rotateZ(17.0f);
    const Shape shapes[] = {
        {0, translate(6.23f, 5.71f, 0.0f), vec4(1.0f, 0.8f, 0.6f, 1.0f),
         {{0.0f, 10.0f, -0.5f, 0.3f}, {14.1f, 0.3f, 1.2f, -0.4f}, {14.2f, 6.1f, 1.3f, 0.2f},
          {30.1f, 6.2f, 2.4f, 0.1f}, {30.3f, 14.1f, 2.3f, 1.1f}, {14.3f, 14.2f, 1.1f, 1.2f},
          {14.4f, 19.8f, 1.2f, 1.7f}}},
        {1, turned, vec4(1.0f, 1.0f, 1.0f, 0.8f),
         {{-12.1f, -3.3f, 0.0f, 0.2f}, {-2.2f, -14.1f, 0.5f, 0.0f}, {11.3f, -8.2f, 1.0f, 0.3f},
          {9.6f, 7.7f, 0.9f, 1.0f}, {-6.4f, 10.3f, 0.1f, 0.8f}}},
        {2, turned, vec4(0.6f, 1.0f, 0.4f, 1.0f),
         {{4.1f, 3.2f, 0.0f, 0.0f}, {19.7f, 3.4f, 1.0f, 0.0f}, {19.6f, 15.3f, 1.0f, 1.0f},
          {4.3f, 15.2f, 0.0f, 1.0f}}},
    };
    std::string input = "solid 255 255 255\ncolor 0.2 0.4 0.6 0.8\nquad 4 4 60 44 0 0 1 1 1\n";
    for (const Shape &shape : shapes) {
        const int id = canvas.addPolygon(shape.order);
        canvas.setPolygonTransform(id, shape.transform);
        canvas.setPolygonColor(id, shape.color);
        for (const vec4 &point : shape.points) {
            canvas.addPolygonPoint(id, vec3(point.x, point.y, 0.0f));
            canvas.setPolygonTexCoord(id, vec3(point.z, point.w, 0.0f));
        }
        if (shape.order == 0) {
            canvas.setPolygonTexture(id, (folder + "gui_checkbox.png").c_str());
            canvas.setPolygonWrapRepeat(id, 1);
            canvas.setPolygonBlendFunc(id, GUI_BLEND_ONE, GUI_BLEND_ONE);
            input += "image gui_checkbox\nblend 2 2\nwrap repeat\n";
        } else if (shape.order == 1) {
            input += "image gui_button\nblend 5 6\nwrap clamp\n";
        }
        input += "color" + modelNumbers(&shape.color.x, 4) + "\npolygon 4 4" +
                 modelNumbers(transform.mat, 16) + modelNumbers(shape.transform.mat, 16) + " " +
                 std::to_string(shape.points.size());
        for (const vec4 &point : shape.points)
            input += modelNumbers(&point.x, 4);
        input += " 1\n";
    }
    input += "end\n";
    gui.addChild(&canvas, GUI_ALIGN_OVERLAP);
    int uncertain = 0;
    EXPECT_LE(worstAgainstModel(gui, input, &uncertain), 2);
    EXPECT_LT(uncertain, 40) << "pixel centres on an edge, left out";
    gui.removeChild(&canvas);
}

/* An edit text of DejaVu Sans at 12 pixels in white, without background, at (2, 2): a token of
 * its own colour and a tab on the first line, an ESC [ 31 m turning the rest red into the next
 * line, where another token keeps its colour, and ESC [ 0 m back to white. The model
 * (tests/gui/scripts/edit_text_pixels.py) cuts the lines into runs by its own reading of the
 * rules and draws FreeType's glyphs as llvmpipe samples them; ImageMagick's measure: fewer than
 * 0.5 % of the pixels further than 3 % apart.
 */
TEST_F(GLGuiClipping, EditTextTokensAndEscapesEqualTheModel) {
    LogRecorder log; // the tests' skin has no font
    GLSkinTextures textures;
    SkinGui gui;
    const char *const lines[] = {"if\tab;", "x\x1b[31m(red)", "y int\x1b[0m z"};
    WidgetEditText text(&gui, (std::string(lines[0]) + "\n" + lines[1] + "\n" + lines[2]).c_str());
    text.setFont(TEST_TTF_FONT);
    text.setFontSize(12);
    text.setFontColor(vec4(1.0f));
    text.setBackground(0);
    text.setTokenColor("if", vec4(0.0f, 0.0f, 1.0f, 1.0f));
    text.setTokenColor("int", vec4(0.0f, 1.0f, 0.0f, 1.0f));
    text.setPosition(2, 2);
    gui.addChild(&text, GUI_ALIGN_OVERLAP);
    std::string input = "token if 0 0 1\ntoken int 0 1 0\n";
    for (const char *line : lines) {
        input += "line '";
        for (const char *c = line; *c; c++) {
            char code[8];
            std::snprintf(code, sizeof(code), "\\x%02x", (unsigned char)*c);
            input += code;
        }
        input += "'\n";
    }
    ProcessResult model = runProgram(
        {"/usr/bin/python3", VELORIN_SOURCE_DIR "/tests/gui/scripts/edit_text_pixels.py",
         TEST_TTF_FONT, "12", "2", "2", std::to_string(GUI_WIDTH), std::to_string(GUI_HEIGHT)},
        {.input = input});
    ASSERT_EQ(model.status, 0) << model.output;
    std::istringstream expected(model.output);
    std::vector<int> drawn[3];
    drawTree(gui, drawn);
    EXPECT_LT(widgetMismatch(drawn, expected), 0.005);
    EXPECT_TRUE(expected.good());
    gui.removeChild(&text);
}

/* A sprite of three skin images at (4, 4), 32 wide (four times layer 0's 8 pixels): layer 0 as
 * it is; layer 1 moved by (2, 4), tinted (1, 0.5, 0.5) at alpha 0.5 and writing red and green
 * only; layer 2 moved by (1, 6), its texture window twice across with the texture repeated,
 * added (ONE, ONE) to what lies below. The texture flags lose their anisotropy first, which
 * llvmpipe would apply to the images' distinct texels.
 */
TEST_F(GLGuiClipping, SpriteLayersEqualTheModel) {
    LogRecorder log; // the tests' skin has no font
    GLSkinTextures textures;
    SkinGui gui;
    const std::string folder = VELORIN_SOURCE_DIR "/tests/data/gui/";
    const char *const names[] = {"gui_button", "gui_checkbox", "gui_border"};
    WidgetSprite sprite(&gui);
    sprite.addLayer();
    sprite.addLayer();
    for (int layer = 0; layer < 3; layer++) {
        const std::string file = folder + names[layer] + ".png";
        sprite.setLayerTexture(layer, file.c_str());
        skinWithoutAnisotropy(gui, file);
    }
    sprite.setWidth(32);
    sprite.setLayerTransform(1, translate(2.0f, 4.0f, 0.0f));
    sprite.setLayerColor(1, vec4(1.0f, 0.5f, 0.5f, 0.5f));
    sprite.setLayerBufferMask(1, GUI_BUFFER_RED | GUI_BUFFER_GREEN);
    sprite.setLayerTransform(2, translate(1.0f, 6.0f, 0.0f));
    sprite.setLayerTexCoord(2, vec4(0.0f, 0.0f, 2.0f, 1.0f));
    sprite.setLayerWrapRepeat(2, 1);
    sprite.setLayerBlendFunc(2, GUI_BLEND_ONE, GUI_BLEND_ONE);
    sprite.setPosition(4, 4);
    gui.addChild(&sprite, GUI_ALIGN_OVERLAP);
    const std::string input = "image gui_button\nquad 4 4 36 12 0 0 1 1 1\n"
                              "image gui_checkbox\ncolor 1 0.5 0.5 0.5\nmask 3\n"
                              "quad 12 8 44 16 0 0 1 1 1\n"
                              "image gui_border\ncolor 1 1 1 1\nmask 15\nblend 2 2\nwrap repeat\n"
                              "quad 8 10 40 18 0 0 2 1 1\nend\n";
    EXPECT_LE(worstAgainstModel(gui, input), 2);
    gui.removeChild(&sprite);
}

/* A sprite whose layer multiplies what lies below (DEST_COLOR, ZERO) at (4, 4), then a canvas
 * at (8, 20), 40 x 20, of a translucent background: the canvas blends it by its alpha, not by
 * the sprite's factors, which would leave it black on the black screen.
 */
TEST_F(GLGuiClipping, CanvasAfterAMultiplyingSpriteBlendsByItsAlpha) {
    LogRecorder log; // the tests' skin has no font
    GLSkinTextures textures;
    SkinGui gui;
    const std::string folder = VELORIN_SOURCE_DIR "/tests/data/gui/";
    WidgetSprite sprite(&gui);
    sprite.setLayerTexture(0, (folder + "gui_button.png").c_str());
    skinWithoutAnisotropy(gui, folder + "gui_button.png");
    sprite.setWidth(32);
    sprite.setLayerBlendFunc(0, GUI_BLEND_DEST_COLOR, GUI_BLEND_ZERO);
    sprite.setPosition(4, 4);
    WidgetCanvas canvas(&gui);
    canvas.setPosition(8, 20);
    canvas.setWidth(40);
    canvas.setHeight(20);
    canvas.setColor(vec4(0.2f, 0.4f, 0.6f, 0.8f));
    gui.addChild(&sprite, GUI_ALIGN_OVERLAP);
    gui.addChild(&canvas, GUI_ALIGN_OVERLAP);
    const std::string input = "image gui_button\nblend 7 1\nquad 4 4 36 12 0 0 1 1 1\n"
                              "solid 255 255 255\nblend 5 6\ncolor 0.2 0.4 0.6 0.8\n"
                              "quad 8 20 48 40 0 0 1 1 1\nend\n";
    EXPECT_LE(worstAgainstModel(gui, input), 2);
    gui.removeChild(&canvas);
    gui.removeChild(&sprite);
}

} // namespace
