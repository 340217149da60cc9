// The fixed-function layer's programs drawing on Mesa's llvmpipe. Each mode draws one batch of
// random rectangles on pixel edges, each with its own random texture coordinates and colour,
// over a 4 x 4 random texture sampled at texel centres (no filtering in play); numpy fills
// the same rectangles with the mode's formula, and the two images agree within 1 per channel.
// Modes 1-4 read a 4-sample texture whose sample 0 alone differs from the others.

#include "render/gl/GLFfp.h"

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Draws with the real layer into an offscreen framebuffer and compares the pixels with an image
// computed by a Python program or with a second drawing. The Python program's input is gathered in
// a stream along the way: the mode, then the texels, then the rectangles. makeTexture therefore
// has to run before draw, and both before compare. Random values come from one seeded generator in
// the fixture, so a run can be repeated, but adding or moving a call to it changes the data of
// everything after.
constexpr int WIDTH = 64;
constexpr int HEIGHT = 48;
constexpr int CELL = 8;
// The Python text has the image size and this count written into it as 48, 64 and n = 4, so they
// have to change together.
constexpr int TEXELS = 4;

// Reads "mode", the texture's texels (RGBA bytes row by row, or depths for mode 5) and the
// rectangles "x0 y0 x1 y1 s t p q r g b a" from standard input; prints the image row by row
// from the top, RGBA bytes.
const char *const FFP_PIXELS_ORACLE = R"(
import sys
import numpy as np
words = sys.stdin.read().split()
mode = int(words[0]); n = 4
if mode == 5:
    depth = np.array(words[1:1 + n * n], dtype=float).reshape(n, n); rest = words[1 + n * n:]
else:
    tex = np.array(words[1:1 + n * n * 4], dtype=float).reshape(n, n, 4) / 255; rest = words[1 + n * n * 4:]
def fetch(u, v):
    return tex[min(max(int(np.floor(v * n)), 0), n - 1), min(max(int(np.floor(u * n)), 0), n - 1)]
image = np.zeros((48, 64, 4))
quads = np.array(rest, dtype=float).reshape(-1, 12)
for x0, y0, x1, y1, s, t, p, q, *c in quads:
    c = np.array(c) / 255
    if mode == 0:
        out = fetch(s, t) * c
    elif mode in (1, 2, 3, 4):
        out = fetch(s, t) * c
    elif mode == 5:
        d = depth[int(np.floor(t * n)), int(np.floor(s * n))]
        out = (1.0 if 0.99 <= d else 0.0) * c
    elif mode == 6:
        a = fetch(s, t); b = fetch(s, t + 0.5)
        w = np.clip(b[3] * p + q, 0, 1)
        out = np.append(b[:3] * (1 - w) + a[:3] * w, a[3]) * c
    elif mode == 7:
        out = c
    elif mode == 8:
        r = 2 * np.hypot(s - p, t - 0.5)
        out = (fetch(s, t) * (1 - q) + fetch(r, 0.5) * q) * c
    elif mode == 9:
        x = fetch(s, t)
        out = np.append(x[:3] ** (1 / 2.2), x[3]) * c
    elif mode == 10:
        y, u, v, a = fetch(s, t)
        rgb = np.array([1.596 * v - 0.872, 0.534 - 0.813 * v - 0.392 * u, 2.017 * u - 1.083]) + 1.164 * y
        out = np.append(rgb, a) * c
    image[int(y0):int(y1), int(x0):int(x1)] = np.clip(out, 0, 1)
for row in np.rint(image * 255).astype(int):
    print(*row.flatten())
)";

// Pixel edges with y counted downwards; x1 and y1 are exclusive, as the oracle's array slices take
// them. The twelve numbers go to the oracle in the order of the fields.
struct Rectangle {
    int x0, y0, x1, y1;
    float texcoord[4];
    unsigned char color[4];
};

// Holds the render target, the texture and the oracle's input for one test. GoogleTest makes a new
// object for each test, so each mode starts from the same seed.
class GLFfpPixels : public GLRenderLlvmpipe {
protected:
    void SetUp() override {
        GLRenderLlvmpipe::SetUp();
        // Ffp::get() hands out the general interface; the cast gives null if the current layer is
        // of another class.
        ffp = dynamic_cast<GLFfp *>(Ffp::get());
        ASSERT_NE(ffp, nullptr) << "GLExt::init makes the OpenGL layer";
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glGenRenderbuffers(1, &renderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        // A target without multisampling, so glReadPixels returns the stored bytes with no resolve
        // in between.
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, WIDTH, HEIGHT);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                     renderbuffer);
        GLExt::setViewport(0, 0, WIDTH, HEIGHT);
        // With these three off, no rectangle is dropped for its depth or winding, and the shader's
        // output, alpha included, reaches the target unmixed.
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glDisable(GL_BLEND);
    }
    void TearDown() override {
        // The large batch test makes no texture, so the name can still be 0.
        if (texture)
            GLExt::deleteTexture(texture);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &framebuffer);
        gl.glDeleteRenderbuffers(1, &renderbuffer);
        GLRenderLlvmpipe::TearDown();
    }

    // A 4 x 4 texture of the kind the mode samples, with random contents that go to the oracle.
    void makeTexture(int mode) {
        gl.glGenTextures(1, &texture);
        // Multisample textures have no filter or wrap state, so this branch leaves before the
        // parameters are set. The depth branch leaves after them, because it needs nearest
        // sampling too.
        if (mode >= 1 && mode <= 4)
            return makeMultisample();
        GLExt::bindTexture(0, GL_TEXTURE_2D, texture);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (mode == 5)
            return makeDepth();
        std::vector<unsigned char> texels = randomBytes(TEXELS * TEXELS * 4);
        // The first row of the data is the one at t = 0, which is how the oracle's fetch indexes
        // it, so the texels are passed on in the same order.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, TEXELS, TEXELS, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        texels.data());
        addTexels(texels);
    }
    void makeDepth() {
        // The depths keep well away from the 0.99 in the oracle: one value is 0.995, the others
        // run from 0.5 to 0.5 + 99 / 250 = 0.896. Rounding cannot tip the comparison.
        std::vector<float> depths;
        for (int i = 0; i < TEXELS * TEXELS; i++)
            depths.push_back(random() % 2 ? 0.995f : 0.5f + float(random() % 100) / 250.0f);
        // With comparison on, a lookup gives the result of reference <= depth instead of the
        // depth, which matches the oracle's test 0.99 <= d.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, TEXELS, TEXELS, 0,
                        GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
        for (float depth : depths)
            input << ' ' << depth;
    }
    // Sample 0 of each texel gets a random colour, samples 1-3 white (drawn under a sample mask
    // by the layer's own screen triangle).
    void makeMultisample() {
        GLExt::bindTexture(0, GL_TEXTURE_2D_MULTISAMPLE, texture);
        gl.glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 4, GL_RGBA8, TEXELS, TEXELS,
                                   GL_TRUE);
        GLuint target = 0;
        gl.glGenFramebuffers(1, &target);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, target);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                                  texture, 0);
        gl.glViewport(0, 0, TEXELS, TEXELS);
        std::vector<unsigned char> texels = randomBytes(TEXELS * TEXELS * 4);
        // A clear sets all samples of a texel, and the scissor box narrows it to a single texel: i
        // = 6 is column 2, row 1.
        gl.glEnable(GL_SCISSOR_TEST);
        for (int i = 0; i < TEXELS * TEXELS; i++) {
            const unsigned char *c = &texels[size_t(i) * 4];
            gl.glScissor(i % TEXELS, i / TEXELS, 1, 1);
            gl.glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
            gl.glClear(GL_COLOR_BUFFER_BIT);
        }
        gl.glDisable(GL_SCISSOR_TEST);
        // The sample mask only applies to multisample rasterisation.
        GLExt::setMultisample(1);
        gl.glEnable(GL_SAMPLE_MASK);
        // 0xe is binary 1110, so samples 1 to 3 are overwritten and sample 0 keeps the cleared
        // colour. A shader that read another sample or averaged the four would bring white into
        // the image.
        gl.glSampleMaski(0, 0xe);
        mat4 identity;
        identity.setIdentity();
        // Mode 7 gives the plain vertex colour, so the texture being drawn to is not sampled at
        // the same time.
        ffp->enable(7);
        ffp->setTransform(identity);
        ffp->renderScreen();
        ffp->disable();
        gl.glDisable(GL_SAMPLE_MASK);
        GLExt::setMultisample(0);
        // Back to the fixture's target, because draw and compare work on whatever framebuffer is
        // bound.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glDeleteFramebuffers(1, &target);
        GLExt::setViewport(0, 0, WIDTH, HEIGHT);
        addTexels(texels);
    }
    void addTexels(const std::vector<unsigned char> &texels) {
        // The cast makes the stream write a number; an unsigned char would go out as a character.
        for (unsigned char texel : texels)
            input << ' ' << int(texel);
    }
    std::vector<unsigned char> randomBytes(int count) {
        std::vector<unsigned char> bytes;
        for (int i = 0; i < count; i++)
            bytes.push_back((unsigned char)(random() & 255));
        return bytes;
    }
    // One of 0.125, 0.375, 0.625 and 0.875, where small errors in a coordinate cannot change the
    // texel that is picked.
    float texelCentre() { return (float(random() % TEXELS) + 0.5f) / TEXELS; }

    // One rectangle inside each 8 x 8 cell; coordinates on texel centres, and for the radial
    // gradient a focus whose radius is not near a texel edge.
    std::vector<Rectangle> makeRectangles(int mode) {
        std::vector<Rectangle> rectangles;
        for (int cy = 0; cy < HEIGHT; cy += CELL) {
            for (int cx = 0; cx < WIDTH; cx += CELL) {
                Rectangle r;
                // The edges move in by 0 to 2 pixels, so a rectangle is 4 to 8 pixels wide and
                // high and stays in its cell. No two overlap, and the order of drawing does not
                // matter.
                r.x0 = cx + int(random() % 3);
                r.y0 = cy + int(random() % 3);
                r.x1 = cx + CELL - int(random() % 3);
                r.y1 = cy + CELL - int(random() % 3);
                r.texcoord[0] = texelCentre();
                r.texcoord[1] = texelCentre();
                // This one runs from -0.5 to 1.498 and the next from 0 to 0.999, so mode 6's
                // weight, alpha * p + q, can fall below 0 or rise above 1 and exercise the clamp.
                // Mode 8 takes them as the focus and the share of the gradient.
                r.texcoord[2] = float(random() % 1000) / 500.0f - 0.5f;
                r.texcoord[3] = float(random() % 1000) / 1000.0f;
                // A dropped cell stays empty in both images. The other modes fill all 48 cells, 8
                // across and 6 down.
                if (mode == 8 && !clearOfTexelEdges(r))
                    continue;
                for (unsigned char &c : r.color)
                    c = (unsigned char)(random() & 255);
                rectangles.push_back(r);
            }
        }
        return rectangles;
    }
    // Rejects a radius within 0.05 texel of an edge, where shader and numpy could round to
    // different texels. For s = 0.375, p = 0.374, t = 0.375 the scaled radius is about 1.00003 and
    // the rectangle is dropped; for s = t = 0.625, p = 0.5 it is about 1.414 and the rectangle
    // stays.
    static bool clearOfTexelEdges(const Rectangle &r) {
        float radius = 2.0f * std::hypot(r.texcoord[0] - r.texcoord[2], r.texcoord[1] - 0.5f);
        float scaled = radius * TEXELS;
        return std::fabs(scaled - std::round(scaled)) > 0.05f;
    }

    // Adds the rectangles to the oracle's input while it builds the batch, so a test calls it
    // once. Corners go (x0, y0), (x1, y0), (x1, y1), (x0, y1), and the triangles 0 1 2 and 2 3 0
    // share a diagonal. At most 48 * 4 = 192 vertices come together, well within 16-bit indices.
    void draw(int mode, const std::vector<Rectangle> &rectangles) {
        std::vector<Ffp::Vertex> vertices;
        std::vector<unsigned short> indices;
        for (const Rectangle &r : rectangles) {
            unsigned short base = (unsigned short)vertices.size();
            for (int corner = 0; corner < 4; corner++) {
                Ffp::Vertex v{{float(corner == 1 || corner == 2 ? r.x1 : r.x0),
                               float(corner >= 2 ? r.y1 : r.y0), 0.0f},
                              {},
                              {}};
                std::copy(r.texcoord, r.texcoord + 4, v.texcoord);
                std::copy(r.color, r.color + 4, v.color);
                vertices.push_back(v);
            }
            for (int corner : {0, 1, 2, 2, 3, 0})
                indices.push_back((unsigned short)(base + corner));
            input << ' ' << r.x0 << ' ' << r.y0 << ' ' << r.x1 << ' ' << r.y1;
            for (float t : r.texcoord)
                input << ' ' << t;
            for (unsigned char c : r.color)
                input << ' ' << int(c);
        }
        gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        ffp->enable(mode);
        // One unit per pixel with the origin at the top left, so whole coordinates fall on pixel
        // edges and no pixel is partly covered.
        ffp->setOrtho(WIDTH, HEIGHT);
        // The target is asked for instead of named, so the same line serves the 2D and the
        // multisample textures.
        GLExt::setTexture(0, GLExt::getTextureTarget(0), texture);
        ffp->renderTriangles(vertices.data(), int(vertices.size()), indices.data(),
                             int(indices.size()));
        ffp->disable();
    }

    // The drawn image, rows from the top, against numpy's.
    void compare(int mode) {
        std::vector<unsigned char> pixels(WIDTH * HEIGHT * 4);
        gl.glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The error flag stays set until it is read, so this also catches errors from the drawing
        // before the readback.
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        ProcessResult result =
            runProgram({"/usr/bin/python3", "-c", FFP_PIXELS_ORACLE}, {.input = input.str()});
        // Stops when the Python program fails, before its output is read as pixels.
        ASSERT_EQ(result.status, 0) << result.output;
        std::istringstream expected(result.output);
        int mismatches = 0;
        for (int y = 0; y < HEIGHT; y++) {
            for (int x = 0; x < WIDTH * 4; x++) {
                int want = -1;
                expected >> want;
                // glReadPixels starts at the bottom row, so the oracle's row 0 is row 47 of the
                // data.
                int got = pixels[size_t(HEIGHT - 1 - y) * WIDTH * 4 + size_t(x)];
                // x counts channels: x = 10 is channel 2 of pixel 2. 128 against 127 passes, 129
                // against 127 counts. The counter goes on rising after the first five reports, so
                // the total below is complete.
                if (std::abs(got - want) > 1 && mismatches++ < 5)
                    ADD_FAILURE() << "mode " << mode << " pixel (" << x / 4 << ", " << y
                                  << ") channel " << x % 4 << ": " << got << " against " << want;
            }
        }
        EXPECT_EQ(mismatches, 0) << "mode " << mode;
    }

    GLFfp *ffp = nullptr;
    GLuint framebuffer = 0, renderbuffer = 0, texture = 0;
    std::ostringstream input;
    std::minstd_rand random{2024};
};

class GLFfpModes : public GLFfpPixels, public testing::WithParamInterface<int> {};

TEST_P(GLFfpModes, DrawWhatTheFormulaGives) {
    int mode = GetParam();
    input << mode;
    makeTexture(mode);
    std::vector<Rectangle> rectangles = makeRectangles(mode);
    draw(mode, rectangles);
    compare(mode);
}

// The range ends before NUM_MODES. A new mode joins by itself but needs a branch in the Python
// text: without one, out is undefined there and the status check fails.
INSTANTIATE_TEST_SUITE_P(Modes, GLFfpModes, testing::Range(0, int(GLFfp::NUM_MODES)));

/* Four batches of 20000 vertices, each drawing one square from its last four vertices (the
 * others lie off screen): in one ring they give the image that four fresh rings give, one
 * batch each. Without a restart at vertex 65536 the fourth batch's indices would wrap onto the
 * first batch's vertices and its square would be missing.
 */
constexpr int LARGE_BATCH = 20000;

// The squares are 8 pixels wide and start at x = 8, 20, 32 and 44, so they do not touch. Red is
// 60, 120, 180 or 240, never 255, which lets the test count the 255s of green and alpha.
void drawLargeBatch(GLFfp &ffp, int k) {
    std::vector<Ffp::Vertex> vertices(LARGE_BATCH, Ffp::Vertex{{-100.0f, -100.0f, 0.0f}, {}, {}});
    const float x = float(8 + 12 * k), y = 8.0f;
    const float corners[4][2] = {{x, y}, {x + 8, y}, {x + 8, y + 8}, {x, y + 8}};
    for (int c = 0; c < 4; c++)
        vertices[size_t(LARGE_BATCH - 4 + c)] = {{corners[c][0], corners[c][1], 0.0f},
                                                 {},
                                                 {(unsigned char)(60 * (k + 1)), 255, 0, 255}};
    std::vector<unsigned short> indices;
    // Indices 19996 to 19999 of the batch. At position 60000 the first would become 79996, which
    // is 14460 in 16 bits: one of the first batch's vertices off screen.
    for (int corner : {0, 1, 2, 2, 3, 0})
        indices.push_back((unsigned short)(LARGE_BATCH - 4 + corner));
    ffp.enable(7);
    ffp.setOrtho(WIDTH, HEIGHT);
    ffp.renderTriangles(vertices.data(), LARGE_BATCH, indices.data(), int(indices.size()));
    ffp.disable();
}

TEST_F(GLFfpPixels, LargeBatchesInOneRingDrawWhatFreshRingsDraw) {
    std::vector<unsigned char> fresh(WIDTH * HEIGHT * 4), streamed(fresh.size());
    gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    for (int k = 0; k < 4; k++) {
        // A new layer in each pass brings its own buffers. The squares add up in one image because
        // nothing is cleared between passes.
        GLFfp ring;
        drawLargeBatch(ring, k);
    }
    gl.glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, fresh.data());
    // Without this clear the squares of the first run would remain and hide any that the second
    // run misses.
    gl.glClear(GL_COLOR_BUFFER_BIT);
    for (int k = 0; k < 4; k++)
        drawLargeBatch(*ffp, k);
    gl.glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, streamed.data());
    // 64 pixels a square with two channels at 255. The count is needed because two empty images
    // would be equal too.
    EXPECT_EQ(std::count(fresh.begin(), fresh.end(), 255), 4 * 64 * 2) << "four squares drawn";
    EXPECT_TRUE(streamed == fresh);
}

} // namespace
