// The OpenGL render state drawing on Mesa's llvmpipe: two full-window quads, the second under
// each blend pair, depth function or depth offset, give the colours that numpy works out from
// the blend equation, the depth test and the offset's scales.

#include "render/gl/GLRenderState.h"

#include "math/MathLib.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLShader.h"
#include "tests/render/gl/GLFakeTexture.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace {

// A quad over the whole window at the depth asked, tilted along x by the tilt (its depth at
// the right edge minus its depth at the centre), with a colour for each fragment output.
const char *const QUAD = R"(
#ifdef VERTEX
##version 330
uniform float depth;
uniform float tilt;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    gl_Position = vec4(corner, depth + tilt * corner.x, 1.0);
}
#endif
#ifdef FRAGMENT
##version 330
uniform vec4 colour;
uniform vec4 second;
layout(location = 0, index = 0) out vec4 s_frag_color;
layout(location = 0, index = 1) out vec4 second_colour;
void main() {
    s_frag_color = colour;
    second_colour = second;
}
#endif
)";

// Colours in steps of 1/255, which the 8-bit target holds exactly.
const int DEST[4] = {51, 102, 153, 204};
const int SOURCE[4] = {204, 77, 128, 102};
const int SECOND[4] = {26, 179, 230, 64};

// Prints "b s d r g b a" for every blend pair and "d f z r g b a" for every depth function
// and depth of the second quad, in 8-bit values.
const char *const ORACLE = R"(
import numpy as np
dest = np.array([51, 102, 153, 204]) / 255.0
src = np.array([204, 77, 128, 102]) / 255.0
src1 = np.array([26, 179, 230, 64]) / 255.0
one = np.ones(4)
factors = {1: 0 * one, 2: one, 3: src, 4: one - src, 5: src[3] * one, 6: (1 - src[3]) * one,
           7: dest, 8: one - dest, 9: dest[3] * one, 10: (1 - dest[3]) * one,
           11: src1, 12: one - src1, 13: src1[3] * one, 14: (1 - src1[3]) * one}
for s in range(1, 15):
    for d in range(1, 15):
        out = src * factors[s] + dest * factors[d]
        out[3] = src[3] + dest[3] * factors[d][3]
        print('b', s, d, *np.rint(np.clip(out, 0, 1) * 255).astype(int))
tests = {0: np.greater_equal, 1: lambda a, b: False, 2: np.less, 3: np.equal,
         4: np.less_equal, 5: np.greater, 6: np.not_equal, 7: np.greater_equal,
         8: lambda a, b: True}
first = 0.0
for f in range(9):
    for z in (-0.5, 0.0, 0.5):
        # Window depth from the quad's depth; function 0 switches the test off: all pass.
        passed = True if f == 0 else tests[f](z * 0.5 + 0.5, first * 0.5 + 0.5)
        print('d', f, z, *(np.rint(src * 255).astype(int) if passed else np.rint(dest * 255).astype(int)))
)";

using Pixel = std::array<int, 4>;

// The oracle's lines by their first three words.
std::map<std::string, Pixel> oracle() {
    ProcessResult result = runProgram({"/usr/bin/python3", "-c", ORACLE});
    EXPECT_EQ(result.status, 0) << result.output;
    std::map<std::string, Pixel> pixels;
    std::istringstream lines(result.output);
    std::string kind, a, b;
    Pixel p;
    while (lines >> kind >> a >> b >> p[0] >> p[1] >> p[2] >> p[3])
        pixels[kind + " " + a + " " + b] = p;
    return pixels;
}

vec4 colour(const int (&c)[4]) {
    return vec4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
}

class GLRenderStatePixels : public GLRenderLlvmpipe {
protected:
    void SetUp() override {
        GLRenderLlvmpipe::SetUp();
        makeGL();
        state = static_cast<GLRenderState *>(gl_render->getState());
        state->restore();
        state->setViewport(0, 0, 64, 48);
        gl.glGenVertexArrays(1, &vertex_array);
        gl.glBindVertexArray(vertex_array);
        shader = std::make_unique<GLShader>(QUAD, nullptr);
        ASSERT_NE(shader->getProgramID(), 0u);
        state->setShader(shader.get());
    }
    void TearDown() override {
        state->restore();
        shader.reset();
        gl.glBindVertexArray(0);
        gl.glDeleteVertexArrays(1, &vertex_array);
        GLRenderLlvmpipe::TearDown();
    }

    void quad(float depth, const vec4 &first, const vec4 &second, float tilt = 0.0f) {
        shader->setParameterFloat("depth", &depth, 1);
        shader->setParameterFloat("tilt", &tilt, 1);
        shader->setParameterFloat("colour", &first.x, 4);
        shader->setParameterFloat("second", &second.x, 4);
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // The destination quad at depth 0 with blending off, its depth written.
    void drawDestination() {
        vec4 black(0.0f, 0.0f, 0.0f, 0.0f);
        state->clear(RenderState::BUFFER_COLOR | RenderState::BUFFER_DEPTH, &black, 1.0f, 0);
        state->setBlendFunc(0, 0);
        state->setDepthFunc(RenderState::DEPTH_ALWAYS);
        quad(0.0f, colour(DEST), colour(SECOND));
    }
    Pixel centre() const {
        unsigned char p[4] = {};
        gl.glReadPixels(32, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }

    GLRenderState *state = nullptr;
    std::unique_ptr<GLShader> shader;
    GLuint vertex_array = 0;
};

void expectNear(const Pixel &got, const Pixel &expected, const std::string &what) {
    for (int c = 0; c < 4; c++)
        EXPECT_LE(std::abs(got[c] - expected[c]), 1) << what << " channel " << c;
}

TEST_F(GLRenderStatePixels, EveryBlendPairGivesTheColourOfTheEquation) {
    std::map<std::string, Pixel> expected = oracle();
    for (int s = 1; s <= 14; s++) {
        for (int d = 1; d <= 14; d++) {
            drawDestination();
            state->setBlendFunc(s, d);
            quad(0.0f, colour(SOURCE), colour(SECOND));
            std::string key = "b " + std::to_string(s) + " " + std::to_string(d);
            ASSERT_EQ(expected.count(key), 1u) << key;
            expectNear(centre(), expected[key], key);
        }
    }
}

TEST_F(GLRenderStatePixels, EveryDepthFunctionPassesWhereTheTestDoes) {
    std::map<std::string, Pixel> expected = oracle();
    const std::pair<float, const char *> depths[] = {{-0.5f, "-0.5"}, {0.0f, "0.0"}, {0.5f, "0.5"}};
    for (int f = 0; f <= 8; f++) {
        for (const auto &[depth, name] : depths) {
            drawDestination();
            state->setDepthFunc(f);
            quad(depth, colour(SOURCE), colour(SECOND));
            std::string key = "d " + std::to_string(f) + " " + name;
            ASSERT_EQ(expected.count(key), 1u) << key;
            expectNear(centre(), expected[key], key);
        }
    }
}

/* Depth offsets. The second quad's window depth rises by 1/128 a pixel across the 64 pixels
 * of the window and meets the flat first one between columns 31 and 32; an offset of f x scale
 * x 1/128 moves that meeting by f x scale columns. Units move a flat quad by units x scale x
 * 2^-bits and, being the render's slope, the tilted quad's meeting by units x scale columns
 * too. Each line the oracle reads: factor, units, factor scale, units scale, tilt, depth bits;
 * it prints for each column 1 where the second quad passes GL_LESS.
 */
const char *const OFFSET_ORACLE = R"(
import sys
import numpy as np
for line in sys.stdin:
    factor, units, factor_scale, units_scale, tilt, bits = map(float, line.split())
    x = np.arange(64) + 0.5
    first = 0.5
    second = 0.5 + tilt * 0.5 * (x - 32) / 32
    slope = abs(tilt * 0.5 / 32)
    offset = (factor * factor_scale + units * units_scale) * slope + units * units_scale * 2.0 ** -bits
    print(''.join('1' if z else '0' for z in (second + offset < first)))
)";

struct OffsetPixelsCase {
    float factor;
    float units;
    int d16;
    float tilt;
};

TEST_F(GLRenderStatePixels, OffsetsMoveACoplanarQuadWhereTheScalesSay) {
    // llvmpipe names no GPU: the scales of any other GPU.
    const float scales[2][2] = {{10.0f, 1.0f}, {0.5f, 1.0f}};
    const OffsetPixelsCase cases[] = {
        {0.0f, 0.0f, 0, 0.5f},  {-0.3f, 0.0f, 0, 0.5f}, {0.2f, 0.0f, 0, 0.5f},
        {-4.0f, 0.0f, 1, 0.5f}, {-2.0f, 0.0f, 0, 0.0f}, {2.0f, 0.0f, 0, 0.0f},
        {0.0f, -2.0f, 0, 0.0f}, {0.0f, 2.0f, 1, 0.0f},  {0.0f, -2.0f, 0, 0.5f},
        {0.0f, 3.0f, 1, 0.5f},  {-0.3f, -1.0f, 0, 0.5f},
    };
    GLint bits = 0;
    gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH,
                                             GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
    std::string input;
    for (const OffsetPixelsCase &c : cases) {
        std::ostringstream line;
        line << c.factor << " " << c.units << " " << scales[c.d16][0] << " " << scales[c.d16][1]
             << " " << c.tilt << " " << bits << "\n";
        input += line.str();
    }
    ProcessResult result = runProgram({"/usr/bin/python3", "-c", OFFSET_ORACLE}, {.input = input});
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream expected(result.output);
    GLFakeTexture d16(GL_TEXTURE_2D, 0, 0, Texture::FORMAT_D16);
    for (const OffsetPixelsCase &c : cases) {
        drawDestination();
        state->setDepthFunc(RenderState::DEPTH_LESS);
        state->setPolygonOffset(c.factor, c.units, c.d16 ? &d16 : nullptr);
        quad(0.0f, colour(SOURCE), colour(SECOND), c.tilt);
        state->setPolygonOffset(0.0f, 0.0f, nullptr);
        unsigned char row[64][4] = {};
        gl.glReadPixels(0, 24, 64, 1, GL_RGBA, GL_UNSIGNED_BYTE, row);
        std::string passed;
        for (const auto &p : row)
            passed += p[0] == SOURCE[0] ? '1' : '0';
        std::string line;
        std::getline(expected, line);
        EXPECT_EQ(passed, line) << c.factor << " " << c.units << " " << c.d16 << " " << c.tilt;
    }
}

} // namespace
