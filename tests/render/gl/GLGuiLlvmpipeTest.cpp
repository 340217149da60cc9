// The OpenGL GUI on Mesa's llvmpipe: two nested clipping regions drawn through the
// fixed-function layer leave 2 in the stencil where both shapes lie and 1 in the rest of the
// outer one, and colour passes exactly where numpy's masks of the two rectangles say, at
// level 2 and again at level 1 after the inner region closed; the skin box of an image of
// distinct texels, cut from the whole image and from two of its quarters, equals numpy's model
// of the nine quads sampled bilinearly.

#include "render/gl/GLGui.h"

#include "image/Image.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFfp.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLTexture.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

    Ffp *ffp = nullptr;
    GLuint framebuffer = 0, renderbuffers[2] = {};
};

std::vector<int> oracle() {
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
    std::vector<int> expected = oracle();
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

} // namespace
