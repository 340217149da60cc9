// The GLSL of the core material library and of the room's mesh materials on Mesa's llvmpipe.
// Every written record compiles and links through its material, with the render's defines of
// shader qualities 0 to 2, with and without deferred shading, multisampling and blend func
// extended, the mesh records also with and without instancing, skinning ahead of drawing and
// dual quaternions, and nothing is logged. The copy, the two blurs, the luminance average and the composite draw
// small test textures as numpy evaluates their kernels: within 1/255 into 8-bit targets, within
// 1e-3 into 16-bit float ones. A lit texel of the bokeh spreads into the disc numpy works out
// for its blur. The omni light lights a flat deferred buffer as numpy does, and a mesh drawn
// into the deferred buffers under it, or lit forward by the mesh omni program, as numpy lights
// the plane of the mesh; so too leaning vertex normals, made unit per pixel or not, an
// anisotropic material's highlight in the mesh's tangent axes, and a light map's tiles.

#include "math/Transform.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLShader.h"
#include "render/resources/Shader.h"
#include "tests/render/gl/GLCoreLibrary.h"
#include "tests/render/gl/GLCoreLlvmpipe.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using GLCoreQualityRender = CoreSwitchedRender<GLRender>;

// The engine's full-screen triangle: clip-space positions, texture coordinates 0 to 2.
const std::vector<float> CORE_SCREEN_TRIANGLE = {-1.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                 3.0f,  -1.0f, 0.0f, 1.0f, 2.0f, 0.0f, 0.0f, 0.0f,
                                                 -1.0f, 3.0f,  0.0f, 1.0f, 0.0f, 2.0f, 0.0f, 0.0f};

/* numpy's evaluation of a pass over the bytes on standard input (height x width x 4, bottom row
 * first): the same texels the pass reads, weighed as its kernel says, printed one value a
 * channel. Edges repeat the border texel as the clamped inputs do.
 */
const char *const CORE_ORACLE = R"(
import sys
import numpy as np
kind, h, w = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
a = np.frombuffer(sys.stdin.buffer.read(), dtype=np.uint8).reshape(h, w, 4).astype(np.float64)
if kind in ('hblur', 'vblur'):
    axis = 1 if kind == 'hblur' else 0
    weights = np.array([1, 8, 28, 56, 70, 56, 28, 8, 1]) / 256.0
    pad = [(0, 0)] * 3
    pad[axis] = (4, 4)
    p = np.pad(a, pad, mode='edge')
    n = a.shape[axis]
    out = sum(wt * np.take(p, range(i, i + n), axis=axis) for i, wt in enumerate(weights))
elif kind == 'copy':
    out = a
elif kind.startswith('composite'):
    # The screen, glow and bloom one after the other; the adapted luminance's logarithm.
    screen, glow, bloom = np.split(a, 3, axis=0)
    lum = float(kind.split(':')[1])
    out = screen.copy()
    out[..., :3] = (screen[..., :3] + glow[..., :3]) / np.exp(lum) + bloom[..., :3]
    out = np.clip(out, 0.0, 255.0)
else:
    # The 256 x 256 pixel centres read their nearest texel, then the mean of them all.
    ys = np.floor((np.arange(256) + 0.5) * h / 256).astype(int)
    xs = np.floor((np.arange(256) + 0.5) * w / 256).astype(int)
    s = a[ys][:, xs] / 255.0
    lum = np.maximum(s[..., :3] @ np.array([0.2125, 0.7154, 0.0721]), 0.0)
    v = lum * lum if kind == 'quadratic' else np.log(lum + 1e-4)
    out = np.full(4, v.mean())
print(' '.join('%.6f' % x for x in np.ravel(out)))
)";

std::vector<float> coreOracle(const char *kind, int width, int height,
                              const std::vector<unsigned char> &pixels) {
    return runCoreOracle(
        {"/usr/bin/python3", "-c", CORE_ORACLE, kind, std::to_string(height), std::to_string(width)},
        std::string(pixels.begin(), pixels.end()));
}

// A test picture of its size: random bytes from lowest to 255 in every channel.
std::vector<unsigned char> corePicture(int width, int height, int lowest) {
    std::mt19937 random(uint32_t(width * 7919 + height));
    std::uniform_int_distribution<int> value(lowest, 255);
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    for (unsigned char &pixel : pixels)
        pixel = static_cast<unsigned char>(value(random));
    return pixels;
}

class GLCoreShadersLlvmpipe : public GLCoreLlvmpipe {
protected:
    void SetUp() override {
        GLCoreLlvmpipe::SetUp();
        materials = loadCoreMaterials();
        screen = std::make_unique<CoreVertexArray>(CORE_SCREEN_TRIANGLE, 2);
    }
    void TearDown() override {
        screen.reset();
        materials.clear();
        GLCoreLlvmpipe::TearDown();
    }

    GLCoreQualityRender &makeQualityRender(int video_flags) {
        materials.clear();
        gl_render.reset();
        EXPECT_EQ(gl_window->setVideoMode(64, 48, video_flags, 0), 1);
        auto render = std::make_unique<GLCoreQualityRender>();
        GLCoreQualityRender &made = *render;
        gl_render = std::move(render);
        engine_globals.render = &made;
        materials = loadCoreMaterials();
        return made;
    }

    // A render object of its own, its start-up report dropped, and a test picture (as
    // corePicture) uploaded; the picture's texture.
    GLuint startWithPicture(int width, int height, int lowest, std::vector<unsigned char> &pixels) {
        makeGL();
        log.clear();
        pixels = corePicture(width, height, lowest);
        return makeCoreTexture(width, height, GL_RGBA8, GL_UNSIGNED_BYTE, pixels.data());
    }

    // Draws the record over the target with the inputs on units 0 up (0: none), compiling it on
    // first use.
    void drawPass(const char *name, int record, const std::vector<GLuint> &inputs,
                  const CorePassTarget &target) {
        Material *material = findCoreMaterial(materials, name);
        ASSERT_NE(material, nullptr);
        if (material->getShaderRecord(record)->shader == nullptr)
            material->compileShader(record);
        auto *shader = static_cast<GLShader *>(material->getShaderRecord(record)->shader);
        ASSERT_NE(shader, nullptr);
        ASSERT_NE(shader->getProgramID(), 0u) << name;
        GLExt::setProgram(shader->getProgramID());
        for (size_t unit = 0; unit < inputs.size(); unit++)
            GLExt::setTexture(int(unit), GL_TEXTURE_2D, inputs[unit]);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, target.frame_buffer);
        GLExt::setViewport(0, 0, target.width, target.height);
        gl.glBindVertexArray(screen->array);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
    }

    std::unique_ptr<CoreVertexArray> screen;
    std::vector<std::unique_ptr<Material>> materials;
};

// The stages a record names a file for.
int namedStages(const Material::ShaderRecord &record) {
    int count = 0;
    for (const String &file : record.files)
        count += !file.empty();
    return count;
}

// The record's stage files as the render would compile them now, preprocessed, one after another.
std::string coreRecordText(const Material::ShaderRecord &record) {
    String defines = Material::getShaderDefines(record);
    std::string text;
    for (const String &file : record.files) {
        if (file.empty())
            continue;
        char *stage = Shader::load(file.get(), defines.get());
        text += stage != nullptr ? stage : "";
        text += '\0';
        delete[] stage;
    }
    return text;
}

// Compiles the material's records from first up to (not including) end whose texts are not
// among the linked ones yet; each links every stage it names.
void compileCoreRecords(Material &material, int first, int end, std::set<std::string> &linked) {
    for (int i = first; i < std::min(end, material.getNumShaders()); i++) {
        if (!linked.insert(coreRecordText(*material.getShaderRecord(i))).second)
            continue;
        material.compileShader(i);
        const Material::ShaderRecord *record = material.getShaderRecord(i);
        auto *shader = static_cast<GLShader *>(record->shader);
        EXPECT_EQ(record->num_stages, namedStages(*record)) << material.getName() << " " << i;
        EXPECT_NE(shader->getProgramID(), 0u) << material.getName() << " " << i;
    }
}

/* The composite's 288 effect combinations do not change with the switches, so its first four
 * stand for them here and the next test links them all once. The room's mesh materials link
 * every record. A text linked once is not linked again.
 */
constexpr int CORE_RECORDS_PER_SWITCH = 4;

int coreRecordsPerSwitch(const Material &material) {
    return std::string(material.getName()) == "render_composite" ? CORE_RECORDS_PER_SWITCH
                                                                   : material.getNumShaders();
}

// Blend func extended on and off: scattering's one-pass and two-pass programs.
TEST_F(GLCoreShadersLlvmpipe, EveryWrittenRecordLinksUnderEveryQualityAndSwitchSilently) {
    std::set<std::string> linked;
    for (int blend_func_extended : {1, 0}) {
        CoreConsoleSwitch dual_source("gl_render_use_arb_blend_func_extended", blend_func_extended);
        for (int video_flags : {int(App::VIDEO_DEFAULT), int(App::VIDEO_MULTISAMPLE_4)}) {
            GLCoreQualityRender &render = makeQualityRender(video_flags);
            for (int quality = 0; quality <= 2; quality++) {
                for (int deferred = 0; deferred <= 1; deferred++) {
                    render.quality = quality;
                    render.deferred = deferred;
                    log.clear();
                    for (const auto &material : materials)
                        compileCoreRecords(*material, 0, coreRecordsPerSwitch(*material), linked);
                    EXPECT_EQ(log.texts("we"), std::vector<std::string>{})
                        << "quality " << quality << ", deferred " << deferred << ", flags "
                        << video_flags << ", blend func extended " << blend_func_extended;
                }
            }
        }
        // The render saves its switches as it goes, so it goes before the switch is put back.
        materials.clear();
        gl_render.reset();
        engine_globals.render = nullptr;
    }
}

// The mesh programs' vertex stages under each switch of instancing, skinning and bone encoding.
TEST_F(GLCoreShadersLlvmpipe, TheMeshRecordsLinkUnderEverySwitchSilently) {
    std::set<std::string> linked;
    GLCoreQualityRender &render = makeQualityRender(App::VIDEO_DEFAULT);
    for (const CoreShaderSwitches &switches : CORE_SHADER_SWITCHES) {
        CoreConsoleSwitch dual("render_use_dual_quaternions", switches.dual_quaternions);
        render.instancing = switches.instancing;
        render.transforming = switches.transforming;
        for (render.quality = 0; render.quality <= 2; render.quality++) {
            log.clear();
            for (const auto &material : materials) {
                if (isCoreMeshMaterial(material->getName()))
                    compileCoreRecords(*material, 0, 1 << 10, linked);
            }
            EXPECT_EQ(log.texts("we"), std::vector<std::string>{})
                << "quality " << render.quality << ", instancing " << switches.instancing
                << ", transforming " << switches.transforming << ", dual quaternions "
                << switches.dual_quaternions;
        }
    }
}

/* The render's own switches, each alone, all of them off and all on: every program of the
 * mesh, light and post materials links under each, and nothing is logged. A program that does
 * not read a switch gives the same text under it and is linked once.
 */
TEST_F(GLCoreShadersLlvmpipe, EveryProgramLinksUnderEachRenderSwitchSilently) {
    std::set<std::string> linked;
    GLCoreQualityRender &render = makeQualityRender(App::VIDEO_DEFAULT);
    render.quality = 2;
    const int count = int(std::size(CORE_RENDER_SWITCHES));
    for (int setting = -2; setting < count; setting++) {
        std::vector<std::unique_ptr<CoreConsoleSwitch>> switches;
        for (int i = 0; i < count; i++) {
            int on = setting == -1 || setting == i;
            switches.push_back(std::make_unique<CoreConsoleSwitch>(CORE_RENDER_SWITCHES[i], on));
        }
        log.clear();
        for (const auto &material : materials)
            compileCoreRecords(*material, 0, coreRecordsPerSwitch(*material), linked);
        EXPECT_EQ(log.texts("we"), std::vector<std::string>{})
            << (setting == -2 ? "all off" : setting == -1 ? "all on" : CORE_RENDER_SWITCHES[setting]);
    }
}

TEST_F(GLCoreShadersLlvmpipe, EveryCombinationOfTheCompositesEffectsLinksSilently) {
    makeGL();
    log.clear();
    Material *composite = findCoreMaterial(materials, "render_composite");
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->getNumShaders(), 2 * 2 * 3 * 2 * 2 * 3 * 2);
    std::set<std::string> linked;
    compileCoreRecords(*composite, 0, composite->getNumShaders(), linked);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// The same picture with every byte divided by four.
std::vector<unsigned char> coreDimPicture(int width, int height) {
    std::vector<unsigned char> pixels = corePicture(width, height, 0);
    for (unsigned char &pixel : pixels)
        pixel = static_cast<unsigned char>(pixel / 4);
    return pixels;
}

// Every 8-bit value of ours within 1/255 of numpy's.
void expectWithinOneByte(const std::vector<float> &ours, const std::vector<float> &theirs) {
    ASSERT_EQ(ours.size(), theirs.size());
    int wrong = 0;
    for (size_t i = 0; i < ours.size(); i++)
        wrong += std::fabs(ours[i] - theirs[i]) > 1.0f;
    EXPECT_EQ(wrong, 0) << "first value " << ours[0] << " against " << theirs[0];
}

struct CoreKernelCase {
    const char *material;
    const char *kernel; // the oracle's name of it
};

class GLCoreKernels : public GLCoreShadersLlvmpipe,
                      public testing::WithParamInterface<CoreKernelCase> {};

TEST_P(GLCoreKernels, DrawTheirKernelAsNumpyEvaluatesIt) {
    const CoreKernelCase &c = GetParam();
    constexpr int WIDTH = 24, HEIGHT = 20;
    std::vector<unsigned char> pixels;
    GLuint input = startWithPicture(WIDTH, HEIGHT, 0, pixels);
    CorePassTarget target(WIDTH, HEIGHT, GL_RGBA8);
    drawPass(c.material, 0, {input}, target);
    std::vector<float> ours = target.read(GL_UNSIGNED_BYTE);
    std::vector<float> theirs = coreOracle(c.kernel, WIDTH, HEIGHT, pixels);
    expectWithinOneByte(ours, theirs);
    GLExt::deleteTexture(input);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Passes, GLCoreKernels,
                         testing::Values(CoreKernelCase{"render_copy", "copy"},
                                         CoreKernelCase{"render_background", "copy"},
                                         CoreKernelCase{"render_filter_hblur", "hblur"},
                                         CoreKernelCase{"render_filter_vblur", "vblur"},
                                         CoreKernelCase{"render_glow_hblur", "hblur"},
                                         CoreKernelCase{"render_hdr_vblur", "vblur"}));

struct CoreAverageCase {
    int record; // of "render_hdr_average": 0 logarithmic, 1 quadratic
    const char *kernel;
};

class GLCoreAverage : public GLCoreShadersLlvmpipe,
                      public testing::WithParamInterface<CoreAverageCase> {};

// The luminance at 256 x 256, then reduced by 4 x 4 down to one pixel, as the HDR pass does.
TEST_P(GLCoreAverage, ReducesTheImageToTheMeanOfItsLuminance) {
    const CoreAverageCase &c = GetParam();
    constexpr int WIDTH = 64, HEIGHT = 48;
    /* llvmpipe cuts floats to half floats towards zero, at each of the five levels: bytes from
     * 160 up keep the logarithms within half a unit, where five such cuts stay below 1e-3.
     */
    std::vector<unsigned char> pixels;
    GLuint input = startWithPicture(WIDTH, HEIGHT, 160, pixels);
    auto level = std::make_unique<CorePassTarget>(256, 256, GL_RGBA16F);
    drawPass("render_hdr_average", c.record, {input}, *level);
    for (int size = 64; size >= 1; size /= 4) {
        auto next = std::make_unique<CorePassTarget>(size, size, GL_RGBA16F);
        drawPass("render_hdr_scale", 0, {level->texture}, *next);
        level = std::move(next);
    }
    std::vector<float> ours = level->read(GL_FLOAT);
    std::vector<float> theirs = coreOracle(c.kernel, WIDTH, HEIGHT, pixels);
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); i++)
        EXPECT_NEAR(ours[i], theirs[i], 1e-3) << i;
    GLExt::deleteTexture(input);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Modes, GLCoreAverage,
                         testing::Values(CoreAverageCase{0, "logarithmic"},
                                         CoreAverageCase{1, "quadratic"}));

/* The composite with glow and bloom and nothing else: its record among the 288 is the one of
 * glow 1 and hdr 1 (bloom), the states counted in their declared order with the last fastest.
 * Glow is light of the scene: with it the screen is exposed for an adapted luminance of 1.6,
 * then the bloom, exposed already, is added.
 */
TEST_F(GLCoreShadersLlvmpipe, TheCompositeExposesScreenAndGlowAndAddsBloomAsNumpyDoes) {
    constexpr int WIDTH = 16, HEIGHT = 12;
    constexpr int GLOW_AND_BLOOM = (((((0 * 2 + 0) * 3 + 0) * 2 + 1) * 2 + 0) * 3 + 1) * 2 + 0;
    std::vector<unsigned char> screen_pixels;
    GLuint screen_texture = startWithPicture(WIDTH, HEIGHT, 0, screen_pixels);
    std::vector<unsigned char> glow_pixels = coreDimPicture(WIDTH, HEIGHT);
    // As many pixels as the glow, from another seed.
    std::vector<unsigned char> bloom_pixels = coreDimPicture(HEIGHT, WIDTH);
    GLuint glow = makeCoreTexture(WIDTH, HEIGHT, GL_RGBA8, GL_UNSIGNED_BYTE, glow_pixels.data());
    GLuint bloom = makeCoreTexture(WIDTH, HEIGHT, GL_RGBA8, GL_UNSIGNED_BYTE, bloom_pixels.data());
    const float adapted[4] = {std::log(1.6f), 0.0f, 0.0f, 0.0f};
    GLuint luminance = makeCoreTexture(1, 1, GL_RGBA16F, GL_FLOAT, adapted);
    Material *composite = findCoreMaterial(materials, "render_composite");
    ASSERT_NE(composite, nullptr);
    EXPECT_STREQ(composite->getShaderRecord(GLOW_AND_BLOOM)->defines.get(),
                 ",NO_AUXILIARY,NO_REFRACTION,NO_MOTION_BLUR,GLOW,NO_DOF,HDR_BLOOM,NO_LUT");
    CorePassTarget target(WIDTH, HEIGHT, GL_RGBA8);
    // Units: 0 screen, 5 glow, 7 luminance, 8 bloom.
    drawPass("render_composite", GLOW_AND_BLOOM,
             {screen_texture, 0, 0, 0, 0, glow, 0, luminance, bloom}, target);
    std::vector<float> ours = target.read(GL_UNSIGNED_BYTE);
    std::vector<unsigned char> inputs = screen_pixels;
    inputs.insert(inputs.end(), glow_pixels.begin(), glow_pixels.end());
    inputs.insert(inputs.end(), bloom_pixels.begin(), bloom_pixels.end());
    std::vector<float> theirs =
        coreOracle(("composite:" + std::to_string(adapted[0])).c_str(), WIDTH, HEIGHT * 3, inputs);
    expectWithinOneByte(ours, theirs);
    for (GLuint texture : {screen_texture, glow, bloom, luminance})
        GLExt::deleteTexture(texture);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

/* numpy's evaluation of an omni light over a plane of the camera's view, pixel by pixel where
 * the pixel centre's ray meets the plane (given by its normal towards the camera and a point of
 * it), with the albedo given on standard input (height x width x 4 bytes, bottom row first).
 * The light's axes are the camera's and its image and translucent colour are white, so the
 * light is its colour, faded over its radius, by Lambert's and Phong's terms.
 */
const char *const CORE_OMNI_ORACLE = R"(
import sys
import numpy as np
h, w = int(sys.argv[1]), int(sys.argv[2])
p0, p5 = float(sys.argv[3]), float(sys.argv[4])
n = np.array([float(x) for x in sys.argv[5:8]])
n = n / np.linalg.norm(n)
point = np.array([float(x) for x in sys.argv[8:11]])
light = np.array([float(x) for x in sys.argv[11:14]])
color = np.array([float(x) for x in sys.argv[14:17]])
iradius, diffuse_scale, specular_scale, power = (float(x) for x in sys.argv[17:21])
albedo = np.frombuffer(sys.stdin.buffer.read(), dtype=np.uint8).reshape(h, w, 4)[..., :3] / 255.0
y, x = np.mgrid[0:h, 0:w]
ray = np.stack([((x + 0.5) / w * 2 - 1) / p0, ((y + 0.5) / h * 2 - 1) / p5, -np.ones((h, w))], axis=-1)
pos = ray * (point @ n / (ray @ n))[..., None]
to_light = light - pos
dist = np.linalg.norm(to_light, axis=-1, keepdims=True)
l = to_light / dist
falloff = np.clip(1 - (dist * iradius) ** 2, 0, 1)
view = -pos / np.linalg.norm(pos, axis=-1, keepdims=True)
extra = sys.argv[22:]
if 'lean' in extra:
    # Vertex normals leaning apart along x by the sine, interpolated across the half width,
    # made unit length again at each pixel or not.
    i = extra.index('lean')
    lean, half = float(extra[i + 1]), float(extra[i + 2])
    n = np.stack([lean * pos[..., 0] / half, np.zeros((h, w)), np.full((h, w), np.sqrt(1 - lean * lean))], axis=-1)
    if extra[i + 3] == 'normalized':
        n = n / np.linalg.norm(n, axis=-1, keepdims=True)
ndotl = np.sum(l * n, axis=-1)
reflected = 2 * ndotl[..., None] * n - l
lambert = np.maximum(ndotl, 0)[..., None] * diffuse_scale
highlight = np.maximum(np.sum(reflected * view, axis=-1), 0)
if 'anisotropy' in extra:
    # Blinn's half vector, its part along the surface in the texture's axes scaled by the matrix.
    i = extra.index('anisotropy')
    t = np.array([float(x) for x in extra[i + 1:i + 4]])
    t = t - n * (t @ n)
    t = t / np.linalg.norm(t)
    b = np.cross(n, t) * float(extra[i + 4])
    a = np.array([float(x) for x in extra[i + 5:i + 9]]).reshape(2, 2)
    half_vector = l + view
    half_vector = half_vector / np.linalg.norm(half_vector, axis=-1, keepdims=True)
    along = np.stack([half_vector @ t, half_vector @ b], axis=-1) @ a.T
    across = half_vector @ n
    highlight = np.maximum(across / np.sqrt(np.sum(along * along, axis=-1) + across * across), 0)
phong = highlight[..., None] ** power * specular_scale
if sys.argv[21] == 'lit':
    out = np.concatenate([(albedo * lambert + phong) * color * falloff, np.zeros((h, w, 1))], axis=-1)
else:
    luminance = color @ np.array([0.2126, 0.7152, 0.0722])
    out = np.concatenate([0.5 * lambert * color * falloff, 0.25 * phong * luminance * falloff], axis=-1)
print(' '.join('%.6f' % v for v in out.ravel()))
)";

// A cube texture of one white texel a face, as a light without an image or a translucent
// caster reads.
GLuint makeWhiteCube() {
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    GLExt::setTexture(0, GL_TEXTURE_CUBE_MAP, texture);
    const unsigned char white[4] = {255, 255, 255, 255};
    for (GLenum face = 0; face < 6; face++)
        gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 1, 1, 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, white);
    gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

// The record of the material whose defines are those given.
int findCoreRecord(const Material &material, const char *defines) {
    for (int i = 0; i < material.getNumShaders(); i++) {
        if (std::string(material.getShaderRecord(i)->defines.get()) == defines)
            return i;
    }
    ADD_FAILURE() << "no record " << defines << " in " << material.getName();
    return 0;
}

// An omni light in the camera's axes, of attenuation 1, and the shading of what it lights.
struct CoreOmniLight {
    float p0, p5, zfar;
    float position[3];
    float color[3];
    float radius;
    float shading[3];
};

// The light's, the view's and the shading's parameters, on the program, which is made current.
void setCoreOmniParameters(GLuint program, const CoreOmniLight &light) {
    GLExt::setProgram(program);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto uniform = [program](const char *name) { return gl.glGetUniformLocation(program, name); };
    gl.glUniform4f(uniform("projection"), light.p0, light.p5, 0.0f, 0.0f);
    gl.glUniform4f(uniform("s_depth_range"), 0.1f, light.zfar, 10.0f, 1.0f / light.zfar);
    gl.glUniformMatrix4fv(uniform("s_imodelview"), 1, GL_FALSE, identity);
    gl.glUniformMatrix4fv(uniform("s_light_transform"), 1, GL_FALSE, identity);
    gl.glUniform3fv(uniform("s_light_position"), 1, light.position);
    gl.glUniform4f(uniform("s_light_color"), light.color[0], light.color[1], light.color[2], 1.0f);
    // Attenuation 1: the radius alone sets the fade.
    float inverse = 1.0f / light.radius;
    gl.glUniform4f(uniform("s_light_iradius"), inverse, inverse, inverse, 1.0f);
    gl.glUniform3fv(uniform("s_material_shading"), 1, light.shading);
}

// numpy's light on the plane through the point with the normal: lit, the colour over the albedo
// picture with the pass's alpha left 0; else as the deferred light buffer holds it, half the
// diffuse light in rgb and a quarter of the specular light's luminance in alpha.
std::vector<float> coreOmniOracle(int width, int height, const CoreOmniLight &light,
                                  const float normal[3], const float point[3],
                                  const std::vector<unsigned char> &albedo, bool lit,
                                  const std::vector<std::string> &extra = {}) {
    std::vector<std::string> command = {"/usr/bin/python3", "-c", CORE_OMNI_ORACLE,
                                        std::to_string(height), std::to_string(width)};
    std::vector<float> values = {light.p0, light.p5};
    values.insert(values.end(), normal, normal + 3);
    values.insert(values.end(), point, point + 3);
    values.insert(values.end(), light.position, light.position + 3);
    values.insert(values.end(), light.color, light.color + 3);
    values.push_back(1.0f / light.radius);
    values.insert(values.end(), light.shading, light.shading + 3);
    for (float value : values)
        command.push_back(std::to_string(value));
    command.push_back(lit ? "lit" : "buffer");
    command.insert(command.end(), extra.begin(), extra.end());
    ProcessResult result =
        runProgram(command, {.input = std::string(albedo.begin(), albedo.end())});
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<float> theirs;
    std::istringstream in(result.output);
    for (float value; in >> value;)
        theirs.push_back(value);
    return theirs;
}

// Every colour value within the tolerance of numpy's, and alpha too where it is the light
// buffer's and not the pass's own; the case means something only when part of the picture is
// lit and part is not.
void expectCoreLightPicture(const std::vector<float> &ours, const std::vector<float> &theirs,
                            float tolerance, const char *what, bool alpha = true) {
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    size_t lit = 0, wrong = 0;
    for (size_t i = 0; i < ours.size(); i++) {
        if (i % 4 == 3 && !alpha)
            continue;
        wrong += std::fabs(ours[i] - theirs[i]) > tolerance;
        lit += theirs[i] > 0.01f;
    }
    EXPECT_EQ(wrong, 0u) << what;
    EXPECT_GT(lit, 0u) << what;
    EXPECT_LT(lit, ours.size() * 3 / 4) << what;
}

// The depth buffer of a wall facing the camera: every texel at the same depth, in the RGBA8
// texture the render makes.
GLuint makeWallDepth(int width, int height, float depth) {
    const std::array<unsigned char, 4> texel = coreDepthTexel(depth);
    std::vector<unsigned char> texels;
    for (int i = 0; i < width * height; i++)
        texels.insert(texels.end(), texel.begin(), texel.end());
    return makeCoreTexture(width, height, GL_RGBA8, GL_UNSIGNED_BYTE, texels.data());
}

// Its normals, towards the camera, packed into 0 to 1 exactly, of a surface whose specular power
// is 1 (step 128 of the buffer's alpha): the light's alone raises its highlight.
GLuint makeWallNormals(int width, int height) {
    std::vector<float> texels;
    for (int i = 0; i < width * height; i++)
        texels.insert(texels.end(), {0.5f, 0.5f, 1.0f, 128.0f / 255.0f});
    return makeCoreTexture(width, height, GL_RGBA32F, GL_FLOAT, texels.data());
}

/* A light near a wall facing the camera: the pixels nearest it are lit, its radius ends the
 * light before the far corners, and its highlight sits where the reflection meets the eye.
 */
TEST_F(GLCoreShadersLlvmpipe, AnOmniLightLightsAFlatDeferredBufferAsNumpyDoes) {
    constexpr int WIDTH = 16, HEIGHT = 12;
    constexpr float DEPTH = 0.05f;
    const CoreOmniLight light = {1.5f, 2.0f, 100.0f, {0.5f, -0.3f, -4.0f}, {1.0f, 0.8f, 0.6f},
                                 3.0f, {0.9f, 0.5f, 16.0f}};
    std::vector<unsigned char> albedo;
    GLuint colour = startWithPicture(WIDTH, HEIGHT, 0, albedo);
    GLuint depth = makeWallDepth(WIDTH, HEIGHT, DEPTH);
    GLuint normal = makeWallNormals(WIDTH, HEIGHT);
    GLuint image = makeWhiteCube(), translucent = makeWhiteCube();
    Material *omni = findCoreMaterial(materials, "render_light_omni");
    ASSERT_NE(omni, nullptr);
    int record = findCoreRecord(*omni, ",NO_SHADOW");
    omni->compileShader(record);
    GLuint program = static_cast<GLShader *>(omni->getShaderRecord(record)->shader)->getProgramID();
    ASSERT_NE(program, 0u);
    setCoreOmniParameters(program, light);
    GLExt::setTexture(3, GL_TEXTURE_CUBE_MAP, image);
    GLExt::setTexture(4, GL_TEXTURE_CUBE_MAP, translucent);
    CorePassTarget target(WIDTH, HEIGHT, GL_RGBA32F);
    drawPass("render_light_omni", record, {depth, colour, normal}, target);
    const float facing[3] = {0.0f, 0.0f, 1.0f}, wall[3] = {0.0f, 0.0f, -DEPTH * light.zfar};
    expectCoreLightPicture(target.read(GL_FLOAT),
                           coreOmniOracle(WIDTH, HEIGHT, light, facing, wall, albedo, false),
                           1e-3f, "deferred");
    for (GLuint texture : {colour, depth, normal, image, translucent})
        GLExt::deleteTexture(texture);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

/* A square of the mesh layout in its z = 0 plane as a triangle strip: attributes 0 position x,
 * y; 1 both sets of texture coordinates, 0 to 1 over the square; 2 normal with position z in w;
 * 3 tangent along x. The normals lean out along x by the sine given at the left and right
 * edges, else they are along z.
 */
std::vector<float> coreMeshSquare(float half, float lean = 0.0f) {
    std::vector<float> vertices;
    for (int corner = 0; corner < 4; corner++) {
        float x = corner & 1 ? 1.0f : 0.0f, y = corner & 2 ? 1.0f : 0.0f;
        vertices.insert(vertices.end(),
                        {(2.0f * x - 1.0f) * half, (2.0f * y - 1.0f) * half, 0, 0, x, y, x, y,
                         (2.0f * x - 1.0f) * lean, 0, std::sqrt(1.0f - lean * lean), 0, 1, 0, 0, 1});
    }
    return vertices;
}

// The square with the program current, whose view and transform rows are set.
void drawCoreMeshSquare(const CoreVertexArray &square) {
    gl.glBindVertexArray(square.array);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

// The mesh program of the stage files and defines, linked, with the projection of the light's
// view, the transform rows and the polygon front set; its program made current.
std::unique_ptr<GLShader> makeCoreMeshProgram(const char *fragment, const char *defines,
                                              const CoreOmniLight &light, const float rows[12]) {
    auto shader = std::make_unique<GLShader>("core/shaders/mesh/mesh.vert", fragment, defines);
    GLuint program = shader->getProgramID();
    EXPECT_NE(program, 0u) << fragment;
    setCoreOmniParameters(program, light);
    const float znear = 0.1f, zfar = light.zfar;
    const float projection[16] = {light.p0, 0, 0, 0, 0, light.p5, 0, 0,
                                  0, 0, -(zfar + znear) / (zfar - znear), -1,
                                  0, 0, -2 * zfar * znear / (zfar - znear), 0};
    auto uniform = [program](const char *name) { return gl.glGetUniformLocation(program, name); };
    gl.glUniformMatrix4fv(uniform("s_projection"), 1, GL_FALSE, projection);
    gl.glUniform4fv(uniform("s_transform[0]"), 3, rows);
    gl.glUniform1f(uniform("s_polygon_front"), 1.0f);
    return shader;
}

// The omni light of the mesh tests near their walls.
const CoreOmniLight CORE_WALL_LIGHT = {1.5f, 1.5f, 100.0f, {-0.6f, 0.4f, -3.8f}, {1.0f, 0.9f, 0.7f},
                                       2.5f, {0.8f, 0.6f, 12.0f}};

// A size x size picture of the one texel.
std::vector<unsigned char> coreSolidPicture(int size, const unsigned char texel[4]) {
    std::vector<unsigned char> picture;
    for (int i = 0; i < size * size; i++)
        picture.insert(picture.end(), texel, texel + 4);
    return picture;
}

/* The turned wall of the mesh tests: the square's rows, of the stretch diag(1.5, 1, 1) after a
 * turn of 25 degrees about y, 5 units ahead; the plane they span, whose normal is the cross
 * product of the rows' first two columns, (1.5 c, 0, -s) and (0, 1, 0); and the mesh tangent
 * (1, 0, 0) through the rows.
 */
struct CoreTurnedWall {
    float rows[12];
    float normal[3];
    float point[3];
    float tangent[3];
};

CoreTurnedWall coreTurnedWall() {
    const float c = std::cos(0.4363323f), s = std::sin(0.4363323f);
    return {{1.5f * c, 0, 1.5f * s, 0, 0, 1, 0, 0, -s, 0, c, -5.0f},
            {s, 0.0f, 1.5f * c},
            {0.0f, 0.0f, -5.0f},
            {1.5f * c, 0.0f, -s}};
}

/* A wall turned about y and stretched along the camera's x, so that its normal is not the
 * transform's image of the mesh normal, near an omni light: the mesh drawn into the deferred
 * buffers with the deferred omni light over them, and lit forward by the mesh light_omni
 * program, equals numpy's light on the plane that the transformed square spans, within 3/255:
 * the deferred light buffer's light, the forward pass's lit colour. The surface's specular power
 * is 4 and the light's 3: the deferred pass keeps the surface's, which the deferred light raises
 * its own by, where the forward pass takes their product (12) at once.
 */
TEST_F(GLCoreShadersLlvmpipe, AMeshLitDeferredAndForwardByAnOmniLightEqualsNumpy) {
    constexpr int SIZE = 64;
    const CoreOmniLight &light = CORE_WALL_LIGHT;
    const CoreTurnedWall wall = coreTurnedWall();
    const float *rows = wall.rows, *normal = wall.normal, *point = wall.point;
    makeGL();
    log.clear();
    const unsigned char texel[4] = {210, 140, 70, 255};
    GLuint albedo = makeCoreTexture(1, 1, GL_RGBA8, GL_UNSIGNED_BYTE, texel);
    const std::vector<unsigned char> picture = coreSolidPicture(SIZE, texel);
    std::vector<float> lit = coreOmniOracle(SIZE, SIZE, light, normal, point, picture, true);
    std::vector<float> buffer = coreOmniOracle(SIZE, SIZE, light, normal, point, picture, false);
    CoreVertexArray square(coreMeshSquare(8.0f), 4);
    GLuint image = makeWhiteCube(), translucent = makeWhiteCube();

    // The depth in the format of the render's deferred buffers.
    CorePassTarget depth(SIZE, SIZE, GL_RGBA8), colour(SIZE, SIZE, GL_RGBA8),
        packed(SIZE, SIZE, GL_RGBA8);
    GLuint buffers = 0;
    gl.glGenFramebuffers(1, &buffers);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, buffers);
    const GLenum attachments[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1,
                                   GL_COLOR_ATTACHMENT2};
    const CorePassTarget *deferred_targets[3] = {&depth, &colour, &packed};
    for (int i = 0; i < 3; i++)
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, attachments[i], GL_TEXTURE_2D,
                                  deferred_targets[i]->texture, 0);
    gl.glDrawBuffers(3, attachments);
    GLExt::setViewport(0, 0, SIZE, SIZE);
    std::unique_ptr<GLShader> deferred =
        makeCoreMeshProgram("core/shaders/mesh/deferred.frag", "DIFFUSE", light, rows);
    gl.glUniform3f(gl.glGetUniformLocation(deferred->getProgramID(), "s_material_shading"), 1.0f,
                   1.0f, 4.0f);
    GLExt::setTexture(0, GL_TEXTURE_2D, albedo);
    drawCoreMeshSquare(square);
    Material *omni = findCoreMaterial(materials, "render_light_omni");
    ASSERT_NE(omni, nullptr);
    int record = findCoreRecord(*omni, ",NO_SHADOW");
    omni->compileShader(record);
    CoreOmniLight deferred_light = light;
    deferred_light.shading[2] = light.shading[2] / 4.0f;
    setCoreOmniParameters(
        static_cast<GLShader *>(omni->getShaderRecord(record)->shader)->getProgramID(),
        deferred_light);
    GLExt::setTexture(3, GL_TEXTURE_CUBE_MAP, image);
    GLExt::setTexture(4, GL_TEXTURE_CUBE_MAP, translucent);
    CorePassTarget lit_deferred(SIZE, SIZE, GL_RGBA32F);
    drawPass("render_light_omni", record, {depth.texture, colour.texture, packed.texture},
             lit_deferred);
    expectCoreLightPicture(lit_deferred.read(GL_FLOAT), buffer, 3.0f / 255.0f, "deferred");

    CorePassTarget lit_forward(SIZE, SIZE, GL_RGBA32F);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, lit_forward.frame_buffer);
    std::unique_ptr<GLShader> forward =
        makeCoreMeshProgram("core/shaders/mesh/light_omni.frag", "DIFFUSE,NO_SHADOW", light, rows);
    GLExt::setTexture(0, GL_TEXTURE_2D, albedo);
    GLExt::setTexture(1, GL_TEXTURE_CUBE_MAP, image);
    GLExt::setTexture(2, GL_TEXTURE_CUBE_MAP, translucent);
    drawCoreMeshSquare(square);
    expectCoreLightPicture(lit_forward.read(GL_FLOAT), lit, 3.0f / 255.0f, "forward", false);

    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &buffers);
    for (GLuint texture : {albedo, image, translucent})
        GLExt::deleteTexture(texture);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

/* The forward omni light over the mesh square, drawn by the mesh program with the defines and
 * the rows, its albedo one texel; s_material_anisotropy set when given. The lit picture.
 */
std::vector<float> drawCoreForwardSquare(const char *defines, const CoreOmniLight &light,
                                         const float rows[12], float lean,
                                         const float *anisotropy, const unsigned char texel[4]) {
    constexpr int SIZE = 64;
    GLuint albedo = makeCoreTexture(1, 1, GL_RGBA8, GL_UNSIGNED_BYTE, texel);
    GLuint image = makeWhiteCube(), translucent = makeWhiteCube();
    CoreVertexArray square(coreMeshSquare(8.0f, lean), 4);
    CorePassTarget target(SIZE, SIZE, GL_RGBA32F);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, target.frame_buffer);
    GLExt::setViewport(0, 0, SIZE, SIZE);
    std::unique_ptr<GLShader> forward =
        makeCoreMeshProgram("core/shaders/mesh/light_omni.frag", defines, light, rows);
    if (anisotropy != nullptr)
        gl.glUniform4fv(gl.glGetUniformLocation(forward->getProgramID(), "s_material_anisotropy"),
                        1, anisotropy);
    GLExt::setTexture(0, GL_TEXTURE_2D, albedo);
    GLExt::setTexture(1, GL_TEXTURE_CUBE_MAP, image);
    GLExt::setTexture(2, GL_TEXTURE_CUBE_MAP, translucent);
    drawCoreMeshSquare(square);
    std::vector<float> picture = target.read(GL_FLOAT);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (GLuint texture : {albedo, image, translucent})
        GLExt::deleteTexture(texture);
    return picture;
}

// How many colour values of the two pictures lie further apart than the tolerance.
size_t coreValuesApart(const std::vector<float> &ours, const std::vector<float> &theirs,
                       float tolerance) {
    size_t apart = 0;
    for (size_t i = 0; i < std::min(ours.size(), theirs.size()); i++)
        apart += i % 4 != 3 && std::fabs(ours[i] - theirs[i]) > tolerance;
    return apart;
}

const float CORE_BASIS_TOLERANCE = 3.0f / 255.0f;

/* Vertex normals leaning apart by 37 degrees across a wall facing the camera: with
 * USE_NORMALIZATION each pixel lights by the interpolated normal made unit length again, without
 * it by the interpolated normal as it is, shorter towards the middle, as numpy lights them; the
 * two pictures differ.
 */
TEST_F(GLCoreShadersLlvmpipe, TheTangentBasisIsNormalizedPerPixelUnderUseNormalization) {
    constexpr int SIZE = 64;
    constexpr float LEAN = 0.6f;
    const CoreOmniLight &light = CORE_WALL_LIGHT;
    const float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -5.0f};
    const float facing[3] = {0.0f, 0.0f, 1.0f}, point[3] = {0.0f, 0.0f, -5.0f};
    const unsigned char texel[4] = {210, 140, 70, 255};
    const std::vector<unsigned char> albedo = coreSolidPicture(SIZE, texel);
    makeGL();
    log.clear();
    struct Case {
        const char *defines;
        const char *basis; // the oracle's word
        const char *other;
    };
    for (const Case &c : {Case{"DIFFUSE,NO_SHADOW,USE_NORMALIZATION", "normalized", "interpolated"},
                          Case{"DIFFUSE,NO_SHADOW", "interpolated", "normalized"}}) {
        std::vector<float> ours = drawCoreForwardSquare(c.defines, light, rows, LEAN, nullptr, texel);
        auto oracle = [&](const char *basis) {
            return coreOmniOracle(SIZE, SIZE, light, facing, point, albedo, true,
                                  {"lean", std::to_string(LEAN), "8", basis});
        };
        expectCoreLightPicture(ours, oracle(c.basis), CORE_BASIS_TOLERANCE, c.basis, false);
        EXPECT_GT(coreValuesApart(ours, oracle(c.other), CORE_BASIS_TOLERANCE), 300u) << c.basis;
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

/* The turned and stretched wall of the test above under the same light, its material
 * anisotropic at 30 degrees with the scale 3 (the matrix the renderer sends for them): the
 * highlight is numpy's of Blinn's half vector scaled along the surface in the texture's axes
 * (the mesh tangent carried by the transform), not Phong's isotropic one.
 */
TEST_F(GLCoreShadersLlvmpipe, AnAnisotropicMaterialStretchesItsHighlightAlongItsTangents) {
    constexpr int SIZE = 64;
    const CoreOmniLight &light = CORE_WALL_LIGHT;
    const CoreTurnedWall wall = coreTurnedWall();
    const float *rows = wall.rows, *normal = wall.normal, *point = wall.point;
    const float angle = 0.5235988f, scale = 3.0f;
    const float sa = std::sin(angle), ca = std::cos(angle);
    const float skew = sa * ca * (1.0f / scale - scale);
    const float anisotropy[4] = {sa * sa / scale + scale * ca * ca, skew, skew,
                                 ca * ca / scale + scale * sa * sa};
    const unsigned char texel[4] = {210, 140, 70, 255};
    const std::vector<unsigned char> albedo = coreSolidPicture(SIZE, texel);
    makeGL();
    log.clear();
    std::vector<float> ours = drawCoreForwardSquare("DIFFUSE,NO_SHADOW,USE_NORMALIZATION,ANISOTROPY",
                                                    light, rows, 0.0f, anisotropy, texel);
    std::vector<std::string> extra = {"anisotropy"};
    for (float value : wall.tangent)
        extra.push_back(std::to_string(value));
    extra.push_back("1");
    for (float value : anisotropy)
        extra.push_back(std::to_string(value));
    expectCoreLightPicture(ours, coreOmniOracle(SIZE, SIZE, light, normal, point, albedo, true, extra),
                           CORE_BASIS_TOLERANCE, "anisotropic", false);
    EXPECT_GT(coreValuesApart(ours, coreOmniOracle(SIZE, SIZE, light, normal, point, albedo, true),
                              CORE_BASIS_TOLERANCE),
              100u);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

/* numpy's light map on a square of half width HALF facing the camera 5 units ahead, over the
 * pixel centres of a size x size target (projection p0, p5): the nearest texel of the tile at
 * the second texture coordinates, kept half a texel inside the tile; without directional light
 * maps the normal's tile, with them the three directional tiles weighed by their directions'
 * squared cosines with the surface's normal (0, 0, 1), over their sum. The light map
 * (2 tile x 2 tile texels of three floats, bottom row first) comes on standard input. Pixels off
 * the square are 0; those within 1e-3 of a texel's edge may read either texel: -1.
 */
const char *const LIGHT_MAP_ORACLE = R"(
import sys
import numpy as np
size, tile, half, p0, p5 = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
directional = sys.argv[6] == '1'
light = np.array([float(x) for x in sys.stdin.read().split()]).reshape(2 * tile, 2 * tile, 3)
c = (np.arange(size) + 0.5) / size * 2 - 1
x, y = np.meshgrid(c / p0 * 5.0, c / p5 * 5.0)
u, v = (x / half + 1) / 2, (y / half + 1) / 2
inside = 0.5 / tile
su = np.clip(u * 0.5, inside / 2, 0.5 - inside / 2) * 2 * tile
sv = np.clip(v * 0.5, inside / 2, 0.5 - inside / 2) * 2 * tile
col, row = np.floor(su).astype(int), np.floor(sv).astype(int)
def at(dx, dy):
    return light[np.clip(row + dy, 0, 2 * tile - 1), np.clip(col + dx, 0, 2 * tile - 1)]
if directional:
    n = np.array([0.0, 0.0, 1.0])
    basis = np.array([[np.sqrt(2 / 3), 0, np.sqrt(1 / 3)], [-np.sqrt(1 / 6), np.sqrt(1 / 2), np.sqrt(1 / 3)],
                      [-np.sqrt(1 / 6), -np.sqrt(1 / 2), np.sqrt(1 / 3)]])
    weights = np.maximum(basis @ n, 0) ** 2
    weights = weights / weights.sum()
    out = weights[0] * at(tile, 0) + weights[1] * at(0, tile) + weights[2] * at(tile, tile)
else:
    out = at(0, 0)
on = (np.abs(u - 0.5) < 0.5) & (np.abs(v - 0.5) < 0.5)
edge = (np.abs(su - np.round(su)) < 1e-3) | (np.abs(sv - np.round(sv)) < 1e-3) | (np.abs(np.abs(u - 0.5) - 0.5) < 0.02) | (np.abs(np.abs(v - 0.5) - 0.5) < 0.02)
out[~on] = 0
out[edge] = -1
out = np.concatenate([out, np.where(edge, -1.0, 0.0)[..., None]], axis=-1)
print(' '.join('%.6f' % x for x in out.ravel()))
)";

/* A light map of four tiles of 4 x 4 texels, every texel's light its own, on a white square
 * facing the camera in the ambient pass of a LIGHTMAP material without ambient colour: the
 * square shows the normal's tile, and under USE_DIRECTIONAL_LIGHTMAPS the three directional
 * tiles' light weighed by the surface's normal, as numpy reads them.
 */
TEST_F(GLCoreShadersLlvmpipe, ALightMapLightsTheSurfaceByItsTilesAsNumpyReadsThem) {
    constexpr int SIZE = 48, TILE = 4;
    constexpr float HALF = 3.0f;
    const CoreOmniLight view = {1.5f, 1.5f, 100.0f, {0, 0, 0}, {0, 0, 0}, 1.0f, {0, 0, 0}};
    const float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -5.0f};
    std::mt19937 random(132);
    std::uniform_real_distribution<float> level(0.0f, 1.0f);
    std::vector<float> texels;
    std::string lights;
    for (int i = 0; i < 4 * TILE * TILE; i++) {
        float rgb[3] = {level(random), level(random), level(random)};
        texels.insert(texels.end(), {rgb[0], rgb[1], rgb[2], 1.0f});
        for (float value : rgb)
            lights += std::to_string(value) + " ";
    }
    makeGL();
    log.clear();
    GLuint light_map = makeCoreTexture(2 * TILE, 2 * TILE, GL_RGBA16F, GL_FLOAT, texels.data());
    CoreVertexArray square(coreMeshSquare(HALF), 4);
    for (int directional = 0; directional <= 1; directional++) {
        SCOPED_TRACE(directional ? "directional" : "normal's tile");
        std::unique_ptr<GLShader> ambient = makeCoreMeshProgram(
            "core/shaders/mesh/ambient.frag",
            directional ? "LIGHTMAP,USE_DIRECTIONAL_LIGHTMAPS" : "LIGHTMAP", view, rows);
        gl.glUniform4f(gl.glGetUniformLocation(ambient->getProgramID(), "s_ambient_color"), 0, 0,
                       0, 1);
        CorePassTarget target(SIZE, SIZE, GL_RGBA32F);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, target.frame_buffer);
        GLExt::setViewport(0, 0, SIZE, SIZE);
        gl.glClearColor(0, 0, 0, 0);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        GLExt::setTexture(7, GL_TEXTURE_2D, light_map);
        drawCoreMeshSquare(square);
        std::vector<float> ours = target.read(GL_FLOAT);
        std::vector<float> theirs = runCoreOracle(
            {"/usr/bin/python3", "-c", LIGHT_MAP_ORACLE, std::to_string(SIZE),
             std::to_string(TILE), std::to_string(HALF), "1.5", "1.5", std::to_string(directional)},
            lights);
        ASSERT_EQ(ours.size(), theirs.size());
        size_t wrong = 0, lit = 0;
        for (size_t i = 0; i < ours.size(); i++) {
            if (i % 4 == 3 || theirs[i] < 0.0f)
                continue;
            // Half floats keep three decimal digits.
            wrong += std::fabs(ours[i] - theirs[i]) > 2e-3f;
            lit += theirs[i] > 0.0f;
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_GT(lit, size_t(SIZE * SIZE));
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    GLExt::deleteTexture(light_map);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

/* A plant of the mesh layout standing on the ground: a quad 2 wide and PLANT_HEIGHT high, its
 * root at the object's origin, facing the camera from DISTANCE units ahead. With ANIMATION the
 * wind moves its top edge sideways by the stem's and the leaves' waves, and the rows between
 * by their share of its height: measured at a row near the top, the quad's middle is where
 * the waves put it, within half a pixel; a whole period later the picture is the same; and
 * without wind it is the picture without ANIMATION.
 */
struct PlantCase {
    const char *name;
    float stem_time, leaf_time, wind;
};

class GLCorePlant : public GLCoreShadersLlvmpipe, public testing::WithParamInterface<PlantCase> {
protected:
    static constexpr int SIZE = 64;
    static constexpr float PLANT_HEIGHT = 4.0f, DISTANCE = 10.0f, STEM_OFFSET = 0.5f,
                           STEM_RADIUS = 4.0f, LEAF_OFFSET = 0.2f, NOISE = 0.3f;
    // The plant's rows: object x to camera x, object z (up) to camera y, 2 below the centre.
    static constexpr float ROWS[12] = {1, 0, 0, 0, 0, 0, 1, -2, 0, -1, 0, -DISTANCE};
    const CoreOmniLight view = {1.5f, 1.5f, 100.0f, {0, 0, 0}, {0, 0, 0}, 1.0f, {0, 0, 1}};

    // The picture's red channel, bottom row first, drawn at the waves' times.
    std::vector<float> draw(const char *defines, float stem_time, float leaf_time, float wind) {
        std::vector<float> vertices;
        for (int corner = 0; corner < 4; corner++) {
            float x = corner & 1 ? 1.0f : -1.0f, z = corner & 2 ? PLANT_HEIGHT : 0.0f;
            vertices.insert(vertices.end(), {x, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, z});
        }
        CoreVertexArray plant(vertices, 3);
        std::unique_ptr<GLShader> shader =
            makeCoreMeshProgram("core/shaders/mesh/ambient.frag", defines, view, ROWS);
        GLuint program = shader->getProgramID();
        auto uniform = [program](const char *name) { return gl.glGetUniformLocation(program, name); };
        gl.glUniform4f(uniform("s_ambient_color"), 1, 1, 1, 1);
        gl.glUniform4f(uniform("s_material_animation_stem"), NOISE, STEM_OFFSET, STEM_RADIUS,
                       stem_time);
        gl.glUniform3f(uniform("s_material_animation_leaf"), NOISE, LEAF_OFFSET, leaf_time);
        gl.glUniform3f(uniform("s_material_animation_wind"), wind, 0, 0);
        CorePassTarget target(SIZE, SIZE, GL_RGBA8);
        GLExt::setViewport(0, 0, SIZE, SIZE);
        gl.glClearColor(0, 0, 0, 0);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        drawCoreMeshSquare(plant);
        std::vector<float> rgba = target.read(GL_UNSIGNED_BYTE), red;
        for (size_t i = 0; i < rgba.size(); i += 4)
            red.push_back(rgba[i]);
        return red;
    }

    // The middle of the plant's pixels in the row, in pixels from the picture's centre.
    static float middle(const std::vector<float> &red, int row) {
        int first = SIZE, last = -1;
        for (int column = 0; column < SIZE; column++) {
            if (red[size_t(row) * SIZE + column] > 128) {
                first = std::min(first, column);
                last = std::max(last, column);
            }
        }
        EXPECT_LE(first, last) << "row " << row;
        return (first + last + 1) * 0.5f - SIZE * 0.5f;
    }
};

TEST_P(GLCorePlant, SwaysWithTheWindByItsWavesAndTheirPeriod) {
    const PlantCase &c = GetParam();
    makeGL();
    log.clear();
    std::vector<float> still = draw("", 0, 0, 0);
    std::vector<float> swaying = draw("ANIMATION", c.stem_time, c.leaf_time, c.wind);
    // The root's place in the world, which keeps neighbouring plants out of step.
    const float seed = 0.61f * -2.0f + 0.83f * -DISTANCE;
    const float rise = PLANT_HEIGHT / STEM_RADIUS;
    const float top = c.wind * (STEM_OFFSET * rise * rise * std::sin(c.stem_time + NOISE * seed) +
                                LEAF_OFFSET * rise * std::sin(c.leaf_time + NOISE * seed));
    // A row near the top, at the height of its pixels' centres.
    const int row = SIZE * 5 / 8;
    const float height = ((row + 0.5f) / SIZE * 2.0f - 1.0f) * DISTANCE / view.p5 + 2.0f;
    const float expected = top * height / PLANT_HEIGHT * view.p0 / DISTANCE * SIZE * 0.5f;
    EXPECT_NEAR(middle(swaying, row) - middle(still, row), expected, 0.5f);
    const float period = 2.0f * float(M_PI);
    std::vector<float> later = draw("ANIMATION", c.stem_time + period, c.leaf_time + period, c.wind);
    size_t moved = 0, same = 0;
    for (size_t i = 0; i < still.size(); i++) {
        moved += std::fabs(later[i] - swaying[i]) > 128;
        same += std::fabs(swaying[i] - still[i]) > 128;
    }
    EXPECT_LE(moved, 2u);
    if (c.wind == 0.0f) {
        EXPECT_EQ(same, 0u);
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Waves, GLCorePlant,
                         testing::Values(PlantCase{"Still", 1.0f, 2.0f, 0.0f},
                                         PlantCase{"StemAndLeaves", 1.0f, 2.0f, 1.5f},
                                         PlantCase{"HalfAPeriodOn", 1.0f + float(M_PI), 2.0f + float(M_PI), 1.5f},
                                         PlantCase{"Gusting", 4.0f, 0.5f, 3.0f}),
                         [](const testing::TestParamInfo<PlantCase> &info) {
                             return std::string(info.param.name);
                         });

/* numpy's bokeh of one lit texel at (x, y) of a size x size bright image, fully blurred: its
 * 2 x 2 block's light spread over a disc of radius size / 8 pixels around the block's corner
 * that the pixel centres inside it share equally; the rest of the target stays black.
 */
const char *const BOKEH_ORACLE = R"(
import sys
import numpy as np
size, x, y = map(int, sys.argv[1:4])
light = np.array([float(v) for v in sys.argv[4:7]])
radius = size / 8.0
centre = np.array([x // 2 * 2 + 1, y // 2 * 2 + 1], dtype=np.float64)
py, px = np.mgrid[0:size, 0:size] + 0.5
inside = (px - centre[0]) ** 2 + (py - centre[1]) ** 2 <= radius * radius
out = np.zeros((size, size, 4))
out[inside, :3] = light / (np.pi * radius * radius)
print(' '.join('%.6f' % v for v in np.ravel(out)))
)";

struct BokehCase {
    const char *name;
    float depth;    // of every pixel, over the far distance
    int blurred;    // 1 when the depth lies beyond the far blur range's end
};

class GLCoreBokeh : public GLCoreShadersLlvmpipe, public testing::WithParamInterface<BokehCase> {};

// One point for each 2 x 2 block, as the OpenGL post pass draws them, into a float target.
TEST_P(GLCoreBokeh, SpreadsALitTexelIntoTheDiscOfItsBlur) {
    const BokehCase &c = GetParam();
    constexpr int SIZE = 64, X = 20, Y = 30;
    const float light[3] = {8.0f, 4.0f, 2.0f};
    makeGL();
    log.clear();
    std::vector<float> bright(size_t(SIZE) * SIZE * 4, 0.0f);
    std::copy(light, light + 3, bright.begin() + (size_t(Y) * SIZE + X) * 4);
    std::vector<float> depths(size_t(SIZE) * SIZE * 4, c.depth);
    GLuint color = makeCoreTexture(SIZE, SIZE, GL_RGBA16F, GL_FLOAT, bright.data());
    GLuint depth = makeCoreTexture(SIZE, SIZE, GL_RGBA16F, GL_FLOAT, depths.data());
    CorePassTarget target(SIZE, SIZE, GL_RGBA16F);
    gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);

    Material *material = findCoreMaterial(materials, "render_hdr_bokeh");
    ASSERT_NE(material, nullptr);
    material->compileShader(0);
    auto *shader = static_cast<GLShader *>(material->getShaderRecord(0)->shader);
    ASSERT_NE(shader->getProgramID(), 0u);
    GLExt::setProgram(shader->getProgramID());
    // Full blur from half the far distance on, a size of 1 at full blur; no near blur.
    const float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f}, threshold[4] = {};
    const float far[4] = {0.5f, 2.0f, 1.0f, 1.0f}, near[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    shader->setParameterFloat("color", tint, 4);
    shader->setParameterFloat("threshold", threshold, 4);
    shader->setParameterFloat("far_blur_range", far, 4);
    shader->setParameterFloat("near_blur_range", near, 4);
    GLExt::setTexture(0, GL_TEXTURE_2D, color);
    GLExt::setTexture(1, GL_TEXTURE_2D, depth);
    GLuint points = 0;
    gl.glGenVertexArrays(1, &points);
    gl.glBindVertexArray(points);
    GLExt::setViewport(0, 0, SIZE, SIZE);
    gl.glDrawArraysInstanced(GL_POINTS, 0, SIZE / 2, SIZE / 2);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));

    std::vector<float> ours = target.read(GL_FLOAT);
    std::vector<float> theirs(ours.size(), 0.0f);
    if (c.blurred) {
        ProcessResult result = runProgram(
            {"/usr/bin/python3", "-c", BOKEH_ORACLE, std::to_string(SIZE), std::to_string(X),
             std::to_string(Y), std::to_string(light[0]), std::to_string(light[1]),
             std::to_string(light[2])});
        ASSERT_EQ(result.status, 0) << result.output;
        std::istringstream in(result.output);
        theirs.clear();
        for (float value; in >> value;)
            theirs.push_back(value);
    }
    ASSERT_EQ(ours.size(), theirs.size());
    int wrong = 0;
    for (size_t i = 0; i < ours.size(); i++)
        wrong += std::fabs(ours[i] - theirs[i]) > 1e-3f;
    EXPECT_EQ(wrong, 0);
    gl.glBindVertexArray(0);
    gl.glDeleteVertexArrays(1, &points);
    for (GLuint texture : {color, depth})
        GLExt::deleteTexture(texture);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

/* numpy's light probes over a flat deferred buffer facing the camera (standard input: the
 * sizes, P0, P5, the depth, the far distance, the attenuation power, the diffuse scale, the
 * probe distance, the depth bounds, the inverse modelview column by column, the entry count,
 * the entries and the albedo, height x width x 4 from the bottom row, which the light buffer
 * leaves out: it takes half the light). Each probe weighs the
 * points inside its ellipsoid by (1 - |q|^2) to the attenuation power and lights them with its
 * coefficients evaluated at the world normal as the probe evaluates them: the terms 1, -y, z,
 * x, xy, yz, xz, 3z^2 - 1 and x^2 - y^2. Nearer probes cover farther ones.
 */
const char *const CORE_PROB_ORACLE = R"(
import sys
import numpy as np
v = np.array(sys.stdin.read().split(), dtype=np.float64)
h, w = int(v[0]), int(v[1])
p0, p5, depth, zfar, power, diffuse, distance, b0, b1 = v[2:11]
imodelview = v[11:27].reshape(4, 4).T
n = int(v[27])
e = v[28:28 + 4 * n].reshape(n, 4)
y, x = np.mgrid[0:h, 0:w]
d = depth * zfar
pos = np.stack([((x + 0.5) / w * 2 - 1) * d / p0, ((y + 0.5) / h * 2 - 1) * d / p5,
                np.full((h, w), -d)], axis=-1)
nx, ny, nz = imodelview[:3, :3] @ np.array([0.0, 0.0, 1.0])
terms = [1, -ny, nz, nx, nx * ny, ny * nz, nx * nz, 3 * nz * nz - 1, nx * nx - ny * ny]
color = np.zeros((h, w, 3))
uncovered = np.ones((h, w))
for base in range(0, n, 11):
    offset = pos - e[base, :3]
    near = np.sum(offset * offset, axis=-1) <= e[base, 3]
    local = np.zeros((h, w, 3))
    for k in range(3):
        axis = e[base + 2 + 3 * k:base + 5 + 3 * k, 3]
        local[..., k] = offset @ axis * np.linalg.norm(axis)
    inside = np.clip(1 - np.sum(local * local, axis=-1), 0, 1)
    weight = np.where(near, inside ** power, 0) * uncovered
    light = np.maximum(sum(e[base + 2 + k, :3] * terms[k] for k in range(9)), 0)
    color += 0.5 * light * diffuse * weight[..., None]
    uncovered -= weight
if -d < b0 or -d > b1 or d > distance:
    color[:] = 0
out = np.concatenate([color, np.zeros((h, w, 1))], axis=-1)
print(' '.join('%.6f' % v for v in out.ravel()))
)";

// A probe's eleven entries in camera space: its axes are turned by the rotation and scaled by
// one over the square root of their radii; the coefficients are those of the probe's colour.
void appendProbEntries(std::vector<float> &entries, const vec3 &centre, const vec3 &radius,
                       const mat4 &rotation, const float (*coefficients)[3]) {
    float m = std::max({radius.x, radius.y, radius.z});
    entries.insert(entries.end(), {centre.x, centre.y, centre.z, m * m, 1, 1, 1, 1});
    for (int k = 0; k < 9; k++) {
        vec3 axis = rotation.getColumn3(k / 3) * (1.0f / std::sqrt(radius[k / 3]));
        entries.insert(entries.end(),
                       {coefficients[k][0], coefficients[k][1], coefficients[k][2], axis[k % 3]});
    }
}

/* Two overlapping probes, one turned and stretched, over a wall in front of the camera seen
 * from a turned camera: each lights the wall inside its ellipsoid from its coefficients at the
 * wall's world normal, the nearer one first.
 */
TEST_F(GLCoreShadersLlvmpipe, LightProbsLightAFlatDeferredBufferAsNumpyDoes) {
    constexpr int WIDTH = 16, HEIGHT = 12;
    constexpr float P0 = 1.5f, P5 = 2.0f, DEPTH = 0.05f, ZFAR = 100.0f, POWER = 1.5f;
    constexpr float DIFFUSE = 0.8f, DISTANCE = 50.0f;
    makeGL();
    log.clear();
    std::vector<float> albedo;
    for (int i = 0; i < WIDTH * HEIGHT; i++)
        albedo.insert(albedo.end(), {0.5f + 0.02f * float(i % WIDTH), 0.7f,
                                     0.9f - 0.05f * float(i / WIDTH), 1.0f});
    GLuint colour = makeCoreTexture(WIDTH, HEIGHT, GL_RGBA32F, GL_FLOAT, albedo.data());
    GLuint depth = makeWallDepth(WIDTH, HEIGHT, DEPTH);
    GLuint normal = makeWallNormals(WIDTH, HEIGHT);

    const float first[9][3] = {{0.8f, 0.6f, 0.4f}, {0.3f, -0.1f, 0.2f}, {-0.2f, 0.4f, 0.1f},
                               {0.25f, 0.1f, -0.3f}, {0.2f, 0.1f, 0.0f}, {-0.1f, 0.2f, 0.3f},
                               {0.15f, -0.2f, 0.1f}, {0.05f, 0.1f, -0.05f}, {0.1f, 0.0f, 0.2f}};
    const float second[9][3] = {{0.3f, 0.5f, 0.9f}, {-0.2f, 0.1f, 0.1f}, {0.1f, 0.1f, -0.2f},
                                {0.2f, -0.3f, 0.1f}, {0.0f, 0.1f, 0.1f}, {0.1f, -0.1f, 0.0f},
                                {-0.1f, 0.0f, 0.2f}, {0.1f, 0.05f, 0.0f}, {0.0f, 0.1f, -0.1f}};
    std::vector<float> entries;
    appendProbEntries(entries, vec3(0.5f, -0.3f, -5.0f), vec3(2.0f, 1.5f, 1.8f),
                      rotate(vec3(1.0f, 2.0f, 3.0f), 35.0f), first);
    appendProbEntries(entries, vec3(-1.5f, 1.0f, -5.2f), vec3(1.6f), mat4_identity, second);
    const int count = int(entries.size() / 4);
    const float bounds[2] = {-7.2f, -3.0f};
    const mat4 imodelview = rotate(vec3(-1.0f, 0.5f, 0.3f), 50.0f);

    Material *prob = findCoreMaterial(materials, "render_light_prob");
    ASSERT_NE(prob, nullptr);
    int record = findCoreRecord(*prob, ",NO_SPECULAR");
    prob->compileShader(record);
    GLuint program = static_cast<GLShader *>(prob->getShaderRecord(record)->shader)->getProgramID();
    ASSERT_NE(program, 0u);
    GLExt::setProgram(program);
    auto uniform = [program](const char *name) { return gl.glGetUniformLocation(program, name); };
    gl.glUniform4f(uniform("projection"), P0, P5, 0.0f, 0.0f);
    gl.glUniform4f(uniform("s_depth_range"), 0.1f, ZFAR, 10.0f, 1.0f / ZFAR);
    gl.glUniformMatrix4fv(uniform("s_imodelview"), 1, GL_FALSE, imodelview.mat);
    gl.glUniform4f(uniform("distance"), DISTANCE, DISTANCE, DISTANCE, DISTANCE);
    gl.glUniform4f(uniform("attenuation"), POWER, POWER, POWER, POWER);
    gl.glUniform4f(uniform("diffuse_scale"), DIFFUSE, DIFFUSE, DIFFUSE, DIFFUSE);
    gl.glUniform2f(uniform("s_light_prob_bounds"), bounds[0], bounds[1]);
    gl.glUniform4fv(uniform("s_light_prob_parameters"), count, entries.data());
    gl.glUniform1i(uniform("s_light_prob_num_parameters"), count);
    // The target binds its texture on unit 0: it comes before the inputs.
    CorePassTarget target(WIDTH, HEIGHT, GL_RGBA32F);
    const GLuint inputs[3] = {depth, colour, normal};
    for (int unit = 0; unit < 3; unit++)
        GLExt::setTexture(unit, GL_TEXTURE_2D, inputs[unit]);

    // A tile's corners carry their device coordinates as texture coordinates too.
    CoreVertexArray tile(
        {-1, -1, 0, 1, -1, -1, 0, 1, 3, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1, -1, 3, 0, 1}, 2);
    gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    GLExt::setViewport(0, 0, WIDTH, HEIGHT);
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
    std::vector<float> ours = target.read(GL_FLOAT);

    std::ostringstream input;
    input.precision(9);
    input << HEIGHT << " " << WIDTH;
    for (float value : {P0, P5, DEPTH, ZFAR, POWER, DIFFUSE, DISTANCE, bounds[0], bounds[1]})
        input << " " << value;
    for (float value : imodelview.mat)
        input << " " << value;
    input << " " << count;
    for (const std::vector<float> *values : {&entries, &albedo}) {
        for (float value : *values)
            input << " " << value;
    }
    ProcessResult result =
        runProgram({"/usr/bin/python3", "-c", CORE_PROB_ORACLE}, {.input = input.str()});
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<float> theirs;
    std::istringstream in(result.output);
    for (float value; in >> value;)
        theirs.push_back(value);
    expectCoreLightPicture(ours, theirs, 1e-3f, "probes");
    for (GLuint texture : {colour, depth, normal})
        GLExt::deleteTexture(texture);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Depths, GLCoreBokeh,
                         testing::Values(BokehCase{"Far", 1.0f, 1},
                                         BokehCase{"InFocus", 0.25f, 0}),
                         [](const auto &info) { return std::string(info.param.name); });


/* numpy's decal over the pixel centres of a size x size target: the vertices' s, q and fade
 * times alpha interpolated linearly in the screen (their clip w is 1), the texel of the
 * 8-texel row at s / q, the alpha the fade clamped to 0 to 1. Pixels whose s / q lies within
 * 1e-3 of a texel's edge may take either texel: -1 marks their colour.
 */
const char *const DECAL_ORACLE = R"(
import sys
import numpy as np
size = int(sys.argv[1])
v = np.array([float(x) for x in sys.argv[2:]]).reshape(3, 16)
row = np.frombuffer(sys.stdin.buffer.read(), dtype=np.uint8).reshape(8, 4) / 255.0
c = (np.arange(size) + 0.5) / size * 2 - 1
x, y = np.meshgrid(c, c)
(x0, y0), (x1, y1), (x2, y2) = v[0, :2], v[1, :2], v[2, :2]
det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
b1 = ((x - x0) * (y2 - y0) - (x2 - x0) * (y - y0)) / det
b2 = ((x1 - x0) * (y - y0) - (x - x0) * (y1 - y0)) / det
b = [1 - b1 - b2, b1, b2]
at = lambda k: sum(b[i] * v[i, k] for i in range(3))
u = at(4) / at(7) * 8
texel = np.clip(np.floor(u), 0, 7).astype(int)
out = np.concatenate([row[texel][..., :3], np.clip(at(6) * v[:, 11].mean(), 0, 1)[..., None]], axis=-1)
edge = np.abs(u - np.round(u)) < 1e-3
out[edge, :3] = -1
print(' '.join('%.6f' % x for x in out.ravel()))
)";

/* A decal piece drawn by its vertex program and the world light's fragment program built with
 * DECAL and DIFFUSE, straight on under a white light so that the colour is the decal's image:
 * the projected coordinates divided per pixel (q differs at the corners, so a division per
 * vertex would shift the texels), and the fade times the piece's alpha clamped, as numpy works
 * them out.
 */
TEST_F(GLCoreShadersLlvmpipe, ADecalPieceProjectsItsImageAndFadesAsNumpyDoes) {
    constexpr int SIZE = 64;
    makeGL();
    log.clear();
    std::vector<unsigned char> row;
    for (int i = 0; i < 8; i++)
        row.insert(row.end(), {static_cast<unsigned char>(32 * i + 16),
                               static_cast<unsigned char>(255 - 30 * i),
                               static_cast<unsigned char>(i % 2 ? 200 : 40), 255});
    GLuint image = makeCoreTexture(8, 1, GL_RGBA8, GL_UNSIGNED_BYTE, row.data());
    // Position; s, t, fade, q; normal with the piece's alpha; tangent. s / q is 1 at the right
    // edge of the target and 0 at its left.
    const std::vector<float> piece = {-1, -1, -0.5f, 1, 0, 0, 1.0f,  1, 0, 0, 1, 0.8f, 1, 0, 0, 1,
                                      3,  -1, -0.5f, 1, 4, 0, -0.5f, 3, 0, 0, 1, 0.8f, 1, 0, 0, 1,
                                      -1, 3,  -0.5f, 1, 0, 0, 2.0f,  2, 0, 0, 1, 0.8f, 1, 0, 0, 1};
    CoreVertexArray triangle(piece, 4);
    std::vector<std::string> command = {"/usr/bin/python3", "-c", DECAL_ORACLE,
                                        std::to_string(SIZE)};
    for (float value : piece)
        command.push_back(std::to_string(value));
    const std::vector<float> theirs = runCoreOracle(command, std::string(row.begin(), row.end()));
    // An anisotropic decal takes its piece's tangents; without specular light it draws the same.
    for (const char *defines : {"DECAL,DIFFUSE,NO_SHADOW", "DECAL,DIFFUSE,NO_SHADOW,ANISOTROPY"}) {
        SCOPED_TRACE(defines);
        auto shader = std::make_unique<GLShader>("core/shaders/decal/decal.vert",
                                                 "core/shaders/mesh/light_world.frag", defines);
        GLuint program = shader->getProgramID();
        ASSERT_NE(program, 0u);
        GLExt::setProgram(program);
        auto uniform = [program](const char *name) {
            return gl.glGetUniformLocation(program, name);
        };
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        gl.glUniformMatrix4fv(uniform("s_projection"), 1, GL_FALSE, identity);
        gl.glUniform4fv(uniform("s_transform[0]"), 3, identity);
        gl.glUniform3f(uniform("s_light_direction"), 0.0f, 0.0f, 1.0f);
        gl.glUniform4f(uniform("s_light_color"), 1.0f, 1.0f, 1.0f, 1.0f);
        gl.glUniform3f(uniform("s_material_shading"), 1.0f, 0.0f, 1.0f);
        // The target's texture is made on unit 0 first, so that the image takes the unit after
        // it.
        CorePassTarget target(SIZE, SIZE, GL_RGBA32F);
        GLExt::setTexture(0, GL_TEXTURE_2D, image);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, target.frame_buffer);
        GLExt::setViewport(0, 0, SIZE, SIZE);
        gl.glBindVertexArray(triangle.array);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        std::vector<float> ours = target.read(GL_FLOAT);
        ASSERT_EQ(ours.size(), theirs.size());
        // The fade reaches below the piece's alpha and beyond 1 inside the target.
        size_t wrong = 0, faded = 0, clamped = 0;
        for (size_t i = 0; i < ours.size(); i++) {
            if (theirs[i] >= 0.0f)
                wrong += std::fabs(ours[i] - theirs[i]) > 1e-3f;
            faded += i % 4 == 3 && theirs[i] < 0.8f;
            clamped += i % 4 == 3 && theirs[i] == 1.0f;
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_GT(faded, 0u);
        EXPECT_GT(clamped, 0u);
    }
    GLExt::deleteTexture(image);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

} // namespace
