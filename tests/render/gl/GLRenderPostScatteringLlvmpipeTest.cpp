// The library's scattering program drawn by the OpenGL post pass on Mesa's llvmpipe, over a
// deferred depth of near ground, far ground and sky (with the sun disc in it) and a frame of
// varied colours: in one dual-source pass where blend func extended is in use, in the base's
// two passes where it is switched off. Both give the frame numpy works out from the pass's
// parameters (target x extinction + light scattered in), within 1/255, and so each other.

#include "image/Image.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/RenderRenderer.h"
#include "render/gl/GLTexture.h"
#include "tests/render/gl/GLCoreLibrary.h"
#include "tests/render/gl/GLCoreLlvmpipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SCATTER_SIZE = 64;
// Rows from here up are sky, at the far distance.
constexpr int SCATTER_SKY_ROW = 44;

// The parameters the pass sets and the program reads, in the order the oracle takes them.
const char *const SCATTER_PARAMETERS[] = {
    "power",          "sun_color",  "sun_angle", "projection", "up_direction", "light_direction",
    "height_falloff", "greenstein", "ray_beta",  "mie_beta",   "ray_dash",     "mie_dash"};

/* numpy's evaluation of the program at every pixel centre: the depth (float32) and the frame
 * (RGBA8) on standard input, bottom row first; the parameters as 48 numbers on the command
 * line; the sun disc is on. Prints the frame after the pass, one value from 0 to 1 a
 * channel, into a float target that neither rounds nor clamps.
 */
const char *const SCATTER_ORACLE = R"(
import sys
import numpy as np
n = int(sys.argv[1])
p = np.array([float(v) for v in sys.argv[2:]]).reshape(12, 4)
power, sun_color, sun_angle, projection, up, light, falloff, green, ray_beta, mie_beta, ray_dash, mie_dash = p
data = sys.stdin.buffer.read()
depth = np.frombuffer(data[:n * n * 4], dtype=np.float32).reshape(n, n).astype(np.float64)
frame = np.frombuffer(data[n * n * 4:], dtype=np.uint8).reshape(n, n, 4) / 255.0
t = (np.arange(n) + 0.5) / n
ndc = np.stack(np.meshgrid(t, t), axis=-1) * 2.0 - 1.0
xy = (ndc + projection[2:]) / projection[:2]
ray = np.concatenate([xy, -np.ones((n, n, 1))], axis=-1) * depth[..., None]
distance = np.linalg.norm(ray, axis=-1)
direction = ray / np.maximum(distance, 1e-6)[..., None]
rise = ray @ up[:3]
density = np.exp(-falloff[:2] * np.maximum(rise * 0.5, -falloff[2])[..., None])
beta = ray_beta[:3] * density[..., :1] + mie_beta[:3] * density[..., 1:]
extinction = np.exp(-beta * distance[..., None])
cosine = direction @ light[:3]
mie = green[0] * np.maximum(green[1] - green[2] * cosine, 1e-4) ** -1.5
scatter = ray_dash[:3] * density[..., :1] * (1.0 + cosine * cosine)[..., None] + mie_dash[:3] * density[..., 1:] * mie[..., None]
color = scatter / np.maximum(beta, 1e-6) * (1.0 - extinction) * power[0]
disc = np.clip((1.0 - (1.0 - cosine) * sun_angle[0]) * sun_angle[1], 0.0, 1.0)
color += sun_color[:3] * (disc * (depth >= 0.999))[..., None] * extinction
out = np.concatenate([frame[..., :3] * extinction + color, frame[..., 3:]], axis=-1)
print(' '.join('%.6f' % v for v in out.ravel()))
)";

// Ground rising from near to far along the columns and the rows, sky above, as the deferred
// buffer holds them.
std::vector<float> scatterDepths() {
    std::vector<float> depths(SCATTER_SIZE * SCATTER_SIZE);
    for (int y = 0; y < SCATTER_SIZE; y++) {
        for (int x = 0; x < SCATTER_SIZE; x++)
            depths[y * SCATTER_SIZE + x] = coreStoredDepth(
                y >= SCATTER_SKY_ROW ? 1.0f : 0.02f + 0.9f * float(x + y) / (2 * SCATTER_SIZE));
    }
    return depths;
}

// A frame of every level of red along the columns, of green along the rows, blue mixed.
std::vector<unsigned char> scatterFrame() {
    std::vector<unsigned char> frame(SCATTER_SIZE * SCATTER_SIZE * 4);
    for (int y = 0; y < SCATTER_SIZE; y++) {
        for (int x = 0; x < SCATTER_SIZE; x++) {
            unsigned char *pixel = &frame[(y * SCATTER_SIZE + x) * 4];
            pixel[0] = static_cast<unsigned char>(x * 4);
            pixel[1] = static_cast<unsigned char>(255 - y * 4);
            pixel[2] = static_cast<unsigned char>((x * 37 + y * 11) % 256);
            pixel[3] = 255;
        }
    }
    return frame;
}

// What the pass drew and the parameters it drew with.
struct ScatterResult {
    std::vector<float> frame;
    std::vector<float> parameters;
    int draws = 0;
};

class GLRenderPostScatteringLlvmpipe : public GLCoreLlvmpipe {
protected:
    void SetUp() override {
        GLCoreLlvmpipe::SetUp();
        Image image;
        ASSERT_EQ(image.create2D(SCATTER_SIZE, SCATTER_SIZE, Image::IMAGE_FORMAT_RGBA8), 1);
        unsigned char *texel = image.getPixels();
        for (float value : scatterDepths()) {
            const std::array<unsigned char, 4> bytes = coreDepthTexel(value);
            texel = std::copy(bytes.begin(), bytes.end(), texel);
        }
        depths = image;
    }
    // The scattering pass over the frame with blend func extended switched on or off, through
    // a render object and a library material of its own.
    ScatterResult drawScattering(int blend_func_extended) {
        CoreConsoleSwitch dual_source("gl_render_use_arb_blend_func_extended", blend_func_extended);
        GLRender &r = makeGL();
        EXPECT_EQ(r.useBlendFuncExtended(), blend_func_extended);
        setAtmosphere(r);
        std::vector<std::unique_ptr<Material>> library;
        loadCoreLibrary(
            "core/render.mat",
            [](const std::string &name) { return name == "render_scattering_sample"; }, library);
        EXPECT_EQ(library.size(), 1u);
        Material *material = library.front().get();
        host.materials["render_scattering_sample"] = material;
        // Without a world light the pass keeps the direction the material has: up and to the
        // right of the view's centre, inside the sky.
        material->setParameterValue(material->findParameter("light_direction"),
                                    vec4(normalize(vec3(0.15f, 0.35f, -1.0f)), 1.0f));

        ScatterResult result;
        {
            GLTexture depth(depths, Texture::CLAMP_X | Texture::CLAMP_Y | Texture::FILTER_POINT);
            // A float target: the blend works in floats there, as on the engine's HDR screen,
            // where 8-bit targets blend in fixed point, a level or so from any exact evaluation.
            CorePassTarget target(SCATTER_SIZE, SCATTER_SIZE, GL_RGBA16F);
            std::vector<unsigned char> frame = scatterFrame();
            GLExt::setTexture(0, GL_TEXTURE_2D, target.texture);
            gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, SCATTER_SIZE, SCATTER_SIZE, GL_RGBA,
                               GL_UNSIGNED_BYTE, frame.data());
            GLExt::setViewport(0, 0, SCATTER_SIZE, SCATTER_SIZE);
            RenderDeferredTextures deferred = {};
            deferred.depth = &depth;
            log.clear();
            int dips = r.getStatistics(Render::STATISTICS_DIPS);
            r.getPost()->renderScattering(nullptr, &deferred);
            result.draws = r.getStatistics(Render::STATISTICS_DIPS) - dips;
            EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
            EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
            result.frame = target.read(GL_FLOAT);
            r.getState()->clearTextures();
        }
        for (const char *name : SCATTER_PARAMETERS) {
            const vec4 &value = material->getParameterValue(material->findParameter(name));
            result.parameters.insert(result.parameters.end(), {value.x, value.y, value.z, value.w});
        }
        host.materials.erase("render_scattering_sample");
        library.clear();
        // The render goes before its switch is put back, as it saves its switches when it goes.
        gl_render.reset();
        engine_globals.render = nullptr;
        return result;
    }

    // A camera looking along the ground through a 60-degree lens; an atmosphere thick enough
    // to take a good part of the far ground's colour and to glow, with a sun disc of 12 degrees.
    static void setAtmosphere(GLRender &r) {
        r.getRenderer()->setProjection(perspective(60.0f, 1.0f, 1.0f, 2000.0f));
        r.getRenderer()->setModelview(rotateX(-90.0f));
        r.setScatteringRefractive(1.0003f);
        r.setScatteringDensity(2.545e25f);
        r.setScatteringDepolarization(0.035f);
        r.setScatteringTurbidity(2.0f);
        r.setScatteringRay(40.0f);
        r.setScatteringMie(0.1f);
        r.setScatteringRayHeight(8000.0f);
        r.setScatteringMieHeight(1200.0f);
        r.setScatteringEnergy(1.0f);
        r.setScatteringRayColor(vec4(1.0f));
        r.setScatteringMieColor(vec4(1.0f, 0.9f, 0.8f, 1.0f));
        r.setScatteringPower(1.5f);
        r.setScatteringSun(0.6f);
        r.setScatteringInnerAngle(6.0f);
        r.setScatteringOuterAngle(12.0f);
    }

    std::vector<float> oracle(const std::vector<float> &parameters) const {
        std::vector<std::string> args = {"/usr/bin/python3", "-c", SCATTER_ORACLE,
                                         std::to_string(SCATTER_SIZE)};
        for (float value : parameters) {
            char text[32];
            std::snprintf(text, sizeof(text), "%.9g", value);
            args.push_back(text);
        }
        std::vector<float> values = scatterDepths();
        std::vector<unsigned char> frame = scatterFrame();
        std::string input(reinterpret_cast<const char *>(values.data()),
                          values.size() * sizeof(float));
        input.append(frame.begin(), frame.end());
        return runCoreOracle(args, input);
    }

    Image depths;
};

/* The colour channels of two frames further apart than 1/255. Alpha is left out: the render
 * state blends it with a source factor of one, so the two passes add the outputs' alphas twice
 * where the one pass adds them once.
 */
int countScatterDifferences(const std::vector<float> &a, const std::vector<float> &b) {
    EXPECT_EQ(a.size(), b.size());
    int count = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); i++)
        count += i % 4 != 3 && std::fabs(a[i] - b[i]) > 1.0f / 255.0f;
    return count;
}

TEST_F(GLRenderPostScatteringLlvmpipe, OnePassAndTwoPassesDrawTheFrameNumpyWorksOut) {
    ScatterResult one = drawScattering(1);
    ScatterResult two = drawScattering(0);
    EXPECT_EQ(one.draws, 1);
    EXPECT_EQ(two.draws, 2);
    EXPECT_EQ(one.parameters, two.parameters);
    std::vector<float> expected = oracle(one.parameters);
    EXPECT_EQ(countScatterDifferences(one.frame, expected), 0);
    EXPECT_EQ(countScatterDifferences(two.frame, expected), 0);
    EXPECT_EQ(countScatterDifferences(one.frame, two.frame), 0);
    // The atmosphere shows: the far ground's colour is mostly gone, the sun brightens the sky.
    std::vector<unsigned char> bytes = scatterFrame();
    std::vector<float> frame(bytes.begin(), bytes.end());
    for (float &value : frame)
        value /= 255.0f;
    EXPECT_GT(countScatterDifferences(one.frame, frame), SCATTER_SIZE * SCATTER_SIZE);
}

} // namespace
