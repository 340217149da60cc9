// The null back end's render object, render state, window and fixed-function layer: what the
// render object reports and logs, the frame textures it makes, the viewport it follows, the
// values the render state keeps, and the window that keeps what it is told.

#include "math/Transform.h"
#include "render/core/NULLFfp.h"
#include "render/core/NULLLayer.h"
#include "render/core/NULLRenderState.h"
#include "render/core/NULLTexture.h"
#include "render/resources/TextureRender.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the null back end through the fixture's window, render and log, and compares each answer
// with a fixed expectation. Texture and target checks run from tables: every row pairs a creation
// call with the properties its result must have, and one loop creates, checks and frees them in
// turn. Render-state checks need no fixture and read the cached values through a small derived
// class. Viewport and sample count live in static NULLLayer state that window, render and render
// state share, so several tests first set it to odd values to make a later reset visible.
class NULLRenderTest : public NULLBackEndFixture {};

TEST_F(NULLRenderTest, TheRenderLogsItsNameAndReportsItsLimits) {
    // Clearing first leaves just the messages of the render's own creation; the whole list is
    // compared, so an extra line or another order fails too.
    log.clear();
    NULLRender &r = makeNullRender();
    EXPECT_EQ(log.texts("m"), (std::vector<std::string>{"---- Render ----\n", "NULL\n", "\n"}));
    EXPECT_EQ(r.getAPI(), Render::API_NULL);
    EXPECT_EQ(r.getInstancing(), 1);
    EXPECT_EQ(r.hasDepthTextures(), 1);
    EXPECT_EQ(r.isInstancedSingle(), 1);
    EXPECT_EQ(r.getMaxTextureSize(), 4096);
    EXPECT_EQ(r.getMaxTextureUnits(), 16);
    EXPECT_EQ(r.getMaxTextureRenders(), 4);
    EXPECT_EQ(r.getMaxInstances(), 32);
    EXPECT_EQ(r.getMaxBones(), 96);
    EXPECT_EQ(r.getMaxSkinnedInstances(), 32);
    EXPECT_EQ(r.isDeferredUnsupported(), 0);
    // The buffers are the render's own, whole and writable (ASan checks their ends).
    static_cast<unsigned char *>(r.getInstanceData())[1535] = 1;
    // Index 31 is the last of 32 values, one for each instance that getMaxInstances() allows;
    // likewise 3071 below is the last byte of a 3072-byte block.
    r.getInstanceValues()[31] = 1;
    static_cast<unsigned char *>(r.getBoneData())[3071] = 1;
    // getState() returns a base pointer, so the dynamic_cast is what proves that the null render
    // brings the null state with it.
    EXPECT_NE(dynamic_cast<NULLRenderState *>(r.getState()), nullptr);
}

// Each frame starts on the whole window with its samples, and the render state measures it.
TEST_F(NULLRenderTest, EachFrameStartsOnTheWholeWindow) {
    NULLAppWindow &w = makeWindow(1280, 720, App::VIDEO_DEFAULT | App::VIDEO_MULTISAMPLE_8);
    NULLRender &r = makeNullRender();
    // Viewport and samples are moved away from the window's values here, so a beginFrame() that
    // left them alone could not pass.
    r.getState()->setViewport(10, 20, 30, 40);
    NULLLayer::setMultisample(0);
    r.beginFrame();
    // getViewport() gives a pointer to four ints; copying them into a vector makes the comparison
    // cover the contents and not the address.
    EXPECT_EQ(std::vector<int>(NULLLayer::getViewport(), NULLLayer::getViewport() + 4),
              (std::vector<int>{0, 0, 1280, 720}));
    EXPECT_EQ(NULLLayer::getMultisample(), 8);
    EXPECT_EQ(r.getState()->getWidth(), 1280);
    EXPECT_EQ(r.getState()->getHeight(), 720);
    // No beginFrame() follows this mode change: the state must report 640x360 at once, which shows
    // that setVideoMode() itself writes the viewport the state measures. The flags name no
    // multisampling, so the samples fall from 8 to 0.
    w.setVideoMode(640, 360, App::VIDEO_DEFAULT, 0);
    EXPECT_EQ(r.getState()->getWidth(), 640);
    EXPECT_EQ(r.getState()->getHeight(), 360);
    EXPECT_EQ(NULLLayer::getMultisample(), 0);
}

// Ten frames of the render register no handle and leave the registry as they found it.
TEST_F(NULLRenderTest, FramesLeaveNoHandleBehind) {
    makeWindow(320, 200);
    NULLRender &r = makeNullRender();
    for (int frame = 0; frame < 10; frame++) {
        // The test advances the engine's frame counter by hand, so that each pass counts as a new
        // frame for code that compares frame numbers.
        engine_globals.frame++;
        r.beginFrame();
        r.update();
        r.renderWorld();
        r.endFrame();
    }
    // The count is compared with zero and not with an earlier reading, so the test relies on the
    // fixture starting with an empty registry.
    EXPECT_EQ(manager.getNumRenderPtrs(), 0);
}

// One row of the texture table. The create function returns a raw pointer that the caller must
// free, and takes the render as an argument, so a row holds no reference to a render that may be
// dropped later.
struct FrameTextureCase {
    const char *name;
    std::function<Texture *(NULLRender &)> create;
    int type;
    // A single number serves for both dimensions, so a row can only describe a square texture.
    int size; // width and height
    int format;
    int flags;
};

// Clamping on all three axes is shared by the two flag sets below, which differ only in their
// filter.
constexpr int NULL_CLAMP = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;
constexpr int NULL_POINT = NULL_CLAMP | Texture::FILTER_POINT;
constexpr int NULL_LINEAR = NULL_CLAMP | Texture::FILTER_LINEAR;

// What each frame texture is, under the settings of the case.
void checkFrameTextures(NULLRender &r, const std::vector<FrameTextureCase> &cases,
                        const char *settings) {
    for (const FrameTextureCase &c : cases) {
        // The unique_ptr takes ownership, so each texture is gone before the next row creates its
        // own, and all are gone before the caller drops the render.
        std::unique_ptr<Texture> texture(c.create(r));
        // ASSERT_NE returns from this helper alone, which therefore has to return void. The
        // remaining rows are skipped, but the caller still goes on to its next settings.
        ASSERT_NE(texture, nullptr) << c.name << " " << settings;
        EXPECT_EQ(texture->getType(), c.type) << c.name << " " << settings;
        EXPECT_EQ(texture->getWidth(), c.size) << c.name << " " << settings;
        EXPECT_EQ(texture->getHeight(), c.size) << c.name << " " << settings;
        // The wrapped std::string makes this a comparison of characters; two C strings would be
        // compared by address.
        EXPECT_EQ(texture->getFormatName(), std::string(Texture::getFormatName(c.format)))
            << c.name << " " << settings;
        EXPECT_EQ(texture->getFlags(), c.flags) << c.name << " " << settings;
        // Only a nonzero size is asked for, since the exact amount is no part of the table.
        EXPECT_GT(texture->getMemoryUsage(), 0u) << c.name << " " << settings;
    }
}

// Builds the expected properties for one group of settings. Any nonzero hdr selects the float
// light format, high_shaders changes the two occlusion formats for sample and ambient, and
// multisample reaches only the deferred row. The other rows expect the same result under all
// settings.
std::vector<FrameTextureCase> frameTextureCases(int hdr, int high_shaders, int multisample) {
    using T = Texture;
    // Five rows use this format: deferred light, transparent, DOF and both reflections. With hdr 2
    // they expect RGBA16F just as with hdr 1, and with hdr 0 they expect RGBA8. Screen HDR, glow
    // and HDR name RGBA16F themselves, so they stay float even when hdr is 0.
    const int light = hdr ? T::FORMAT_RGBA16F : T::FORMAT_RGBA8;
    const int c2D = T::TEXTURE_2D, cube = T::TEXTURE_CUBE;
    // The lambdas capture nothing, so the table stays valid across renders. Volumetric is the one
    // row that clamps to a white border instead of to the edge flags of NULL_CLAMP.
    return {
        {"deferred", [](NULLRender &r) { return r.createTextureDeferred(64, 64); }, c2D, 64,
         T::FORMAT_RGBA8, NULL_POINT | multisample},
        {"deferred ambient", [](NULLRender &r) { return r.createTextureDeferredAmbient(64, 64); },
         c2D, 64, T::FORMAT_RGBA8, NULL_POINT},
        {"deferred light", [](NULLRender &r) { return r.createTextureDeferredLight(64, 64); }, c2D,
         64, light, NULL_POINT},
        {"screen LDR", [](NULLRender &r) { return r.createTextureScreenLDR(64, 64); }, c2D, 64,
         T::FORMAT_RGBA8, NULL_LINEAR},
        {"screen HDR", [](NULLRender &r) { return r.createTextureScreenHDR(64, 64); }, c2D, 64,
         T::FORMAT_RGBA16F, NULL_LINEAR},
        {"occlusion sample", [](NULLRender &r) { return r.createTextureOcclusionSample(64, 64); },
         c2D, 64, high_shaders ? T::FORMAT_RGBA32F : T::FORMAT_RGBA16F, NULL_POINT},
        {"occlusion ambient", [](NULLRender &r) { return r.createTextureOcclusionAmbient(64, 64); },
         c2D, 64, high_shaders ? T::FORMAT_RG32F : T::FORMAT_RGBA16F, NULL_POINT},
        {"occlusion light", [](NULLRender &r) { return r.createTextureOcclusionLight(64, 64); },
         c2D, 64, T::FORMAT_RGBA16F, NULL_POINT},
        {"transparent", [](NULLRender &r) { return r.createTextureTransparent(64, 64); }, c2D, 64,
         light, NULL_LINEAR},
        {"volumetric", [](NULLRender &r) { return r.createTextureVolumetric(64, 64); }, c2D, 64,
         T::FORMAT_RGBA8,
         T::CLAMP_BORDER_X | T::CLAMP_BORDER_Y | T::CLAMP_BORDER_Z | T::BORDER_WHITE |
             T::FILTER_LINEAR},
        {"glow", [](NULLRender &r) { return r.createTextureGlow(64, 64); }, c2D, 64,
         T::FORMAT_RGBA16F, NULL_LINEAR},
        {"DOF", [](NULLRender &r) { return r.createTextureDOF(64, 64); }, c2D, 64, light,
         NULL_LINEAR},
        {"HDR", [](NULLRender &r) { return r.createTextureHDR(1, 1); }, c2D, 1, T::FORMAT_RGBA16F,
         NULL_LINEAR},
        {"shadow depth omni", [](NULLRender &r) { return r.createTextureShadowDepthOmni(128); },
         cube, 128, T::FORMAT_D24, NULL_LINEAR},
        {"shadow depth proj", [](NULLRender &r) { return r.createTextureShadowDepthProj(128); },
         c2D, 128, T::FORMAT_D24, NULL_LINEAR},
        {"shadow color omni", [](NULLRender &r) { return r.createTextureShadowColorOmni(128); },
         cube, 128, T::FORMAT_RGBA16F, NULL_LINEAR},
        {"shadow color proj", [](NULLRender &r) { return r.createTextureShadowColorProj(128); },
         c2D, 128, T::FORMAT_RGBA16F, NULL_LINEAR},
        {"reflection 2D", [](NULLRender &r) { return r.createTextureReflection2D(256); }, c2D, 256,
         light, NULL_LINEAR},
        {"reflection cube", [](NULLRender &r) { return r.createTextureReflectionCube(256); }, cube,
         256, light, NULL_LINEAR},
        {"procedural",
         [](NULLRender &r) { return r.createTextureProcedural(32, 32, T::FORMAT_RG16F); }, c2D, 32,
         T::FORMAT_RG16F, NULL_LINEAR},
    };
}

TEST_F(NULLRenderTest, FrameTexturesFollowTheSettingsAndTheWindow) {
    // The first three values are inputs; multisample is the texture flag expected to result from
    // window_flags, so the two must be changed together.
    struct Settings {
        const char *name;
        int hdr;
        int shaders;
        int window_flags;
        int multisample;
    };
    // The rows cross the settings. The second expects RGBA16F light, RGBA32F occlusion samples and
    // RG32F occlusion ambient. The third has hdr 2 but shaders 0, so its light is RGBA16F while
    // both occlusion textures drop to RGBA16F as well.
    const Settings settings[] = {
        {"defaults", 0, 1, App::VIDEO_DEFAULT, 0},
        {"hdr, high shaders, 4 samples", 1, 2, App::VIDEO_DEFAULT | App::VIDEO_MULTISAMPLE_4,
         Texture::MULTISAMPLE_4},
        {"quadratic hdr, 16 samples", 2, 0, App::VIDEO_DEFAULT | App::VIDEO_MULTISAMPLE_16,
         Texture::MULTISAMPLE_16},
    };
    for (const Settings &s : settings) {
        // Variables and window are in place before the render is made, so the case holds whether a
        // setting is read at construction or on each call.
        ScopedVariable hdr("render_hdr", s.hdr);
        ScopedVariable shaders("render_shaders", s.shaders);
        makeWindow(640, 360, s.window_flags);
        NULLRender &r = makeNullRender();
        // Only shaders equal to 2 counts as high; 0 and 1 expect the same occlusion formats.
        checkFrameTextures(r, frameTextureCases(s.hdr, s.shaders == 2, s.multisample), s.name);
        // The render goes while this pass's variables are still in scope, so the next pass creates
        // its own under new settings.
        dropNullRender();
    }
}

// Like the texture rows, but without a size, because every target is created at 64. The flags are
// the complete set expected, so 0 means that no buffer of the target's own is requested.
struct FrameTargetCase {
    const char *name;
    std::function<TextureRender *(NULLRender &)> create;
    int type;
    int flags;
};

TEST_F(NULLRenderTest, FrameRenderTargetsAskForTheirBuffers) {
    // The hdr value and the window's 2 samples are what the screen flags below expect to find
    // again as COLOR_RGBA16F and MULTISAMPLE_2.
    ScopedVariable hdr("render_hdr", 1);
    makeWindow(640, 360, App::VIDEO_DEFAULT | App::VIDEO_MULTISAMPLE_2);
    NULLRender &r = makeNullRender();
    using TR = TextureRender;
    const int target_2d = TR::TEXTURE_RENDER_2D, target_cube = TR::TEXTURE_RENDER_CUBE;
    const int screen = TR::COLOR_RGBA16F | TR::DEPTH_24 | TR::DEPTH_STENCIL | TR::MULTISAMPLE_2;
    // Only the deferred and screen rows carry color and sample flags. The shadow depth rows expect
    // no depth buffer, the shadow color rows expect one, and the reflection rows add a stencil to
    // it.
    const FrameTargetCase cases[] = {
        {"deferred", [](NULLRender &r) { return r.createTextureRenderDeferred(64, 64); }, target_2d,
         screen},
        {"screen", [](NULLRender &r) { return r.createTextureRenderScreen(64, 64); }, target_2d,
         screen},
        {"post", [](NULLRender &r) { return r.createTextureRenderPost(64, 64); }, target_2d, 0},
        {"shadow depth omni",
         [](NULLRender &r) { return r.createTextureRenderShadowDepthOmni(64); }, target_cube, 0},
        {"shadow depth proj",
         [](NULLRender &r) { return r.createTextureRenderShadowDepthProj(64); }, target_2d, 0},
        {"shadow color omni",
         [](NULLRender &r) { return r.createTextureRenderShadowColorOmni(64); }, target_cube,
         TR::DEPTH_24},
        {"shadow color proj",
         [](NULLRender &r) { return r.createTextureRenderShadowColorProj(64); }, target_2d,
         TR::DEPTH_24},
        {"reflection 2D", [](NULLRender &r) { return r.createTextureRenderReflection2D(64); },
         target_2d, TR::DEPTH_24 | TR::DEPTH_STENCIL},
        {"reflection cube", [](NULLRender &r) { return r.createTextureRenderReflectionCube(64); },
         target_cube, TR::DEPTH_24 | TR::DEPTH_STENCIL},
        {"procedural", [](NULLRender &r) { return r.createTextureRenderProcedural(64, 64); },
         target_2d, 0},
    };
    for (const FrameTargetCase &c : cases) {
        std::unique_ptr<TextureRender> target(c.create(r));
        ASSERT_NE(target, nullptr) << c.name;
        EXPECT_EQ(target->getType(), c.type) << c.name;
        // Flags are compared for equality and not masked, so a buffer too many fails as surely as
        // one too few.
        EXPECT_EQ(target->getFlags(), c.flags) << c.name;
        EXPECT_EQ(target->getWidth(), 64) << c.name;
    }
    dropNullRender();
}

// These creation calls build from an image, so a row lists only flags; the type is the same for
// all of them.
struct BuiltinCase {
    const char *name;
    std::function<Texture *(NULLRender &, const Image &)> create;
    int flags;
};

TEST_F(NULLRenderTest, BuiltInTexturesFromImages) {
    NULLRender &r = makeNullRender();
    Image image;
    // A cube image goes to every method, even those whose textures one might expect to be flat:
    // the type checked below is the image's, not one that the method picks.
    image.createCube(16, 16, Image::IMAGE_FORMAT_RGBA8);
    // Alpha fade and light noise expect point filtering with no clamp flag, so their coordinates
    // are left to repeat; the other four clamp on every axis.
    const BuiltinCase cases[] = {
        {"occluder", [](NULLRender &r, const Image &i) { return r.createOccluderTexture(i); },
         NULL_POINT},
        {"alpha fade", [](NULLRender &r, const Image &i) { return r.createAlphaFadeTexture(i); },
         Texture::FILTER_POINT},
        {"environment", [](NULLRender &r, const Image &i) { return r.createEnvironmentTexture(i); },
         NULL_LINEAR},
        {"light noise", [](NULLRender &r, const Image &i) { return r.createLightNoiseTexture(i); },
         Texture::FILTER_POINT},
        {"light vcube", [](NULLRender &r, const Image &i) { return r.createLightVCubeTexture(i); },
         NULL_LINEAR},
        {"color", [](NULLRender &r, const Image &i) { return r.createColorTexture(i); },
         NULL_LINEAR},
    };
    for (const BuiltinCase &c : cases) {
        std::unique_ptr<Texture> texture(c.create(r, image));
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->getType(), Texture::TEXTURE_CUBE) << c.name;
        EXPECT_EQ(texture->getFlags(), c.flags) << c.name;
    }
}

/* The render state.
 */

// The state's cache, as a test reads it.
class NULLStateProbe : public NULLRenderState {
public:
    int scissorOn() const { return scissor; }
    // The target indexes the array unchecked, so callers must keep it below
    // RenderState::NUM_TARGETS.
    int mask(int target) const { return buffer_masks[target]; }
    int depthFunc() const { return depth_func; }
    // Returning both factors as a pair lets one comparison catch a state where only one of them
    // changed.
    std::pair<int, int> blend() const { return {blend_src, blend_dest}; }
    int frontFace() const { return front_face; }
    std::pair<float, float> offset() const { return {polygon_offset_bias, polygon_offset_slope}; }
};

TEST(NULLRenderState, RestoreGoesBackToTheDefaultsButKeepsTheWinding) {
    NULLStateProbe state;
    // Declared after the state, the texture is destroyed before it; restore() below has emptied
    // the slot by then, so the state is not left with a dangling pointer.
    NULLTexture texture;
    // Each call up to restore() moves a value away from its default, since a restore() that did
    // nothing would otherwise look right.
    state.setScissor(0.2f, 0.2f, 0.5f, 0.5f);
    state.setBufferMask(2, 0);
    state.setDepthFunc(RenderState::DEPTH_LESS);
    state.setBlendFunc(RenderState::BLEND_ONE, RenderState::BLEND_ONE);
    state.setAlphaToCoverage(1);
    state.setFrontFace(RenderState::FRONT_CW);
    state.setCullFace(RenderState::CULL_BACK);
    state.setPolygonOffset(2.0f, 3.0f, nullptr);
    state.setTexture(5, 15, &texture);
    state.restore();
    EXPECT_EQ(state.scissorOn(), 0);
    // Only target 2 was masked, but all are checked, so a reset that reached the wrong target or
    // spoiled another one shows.
    for (int target = 0; target < RenderState::NUM_TARGETS; target++)
        EXPECT_EQ(state.mask(target), RenderState::BUFFER_ALL);
    EXPECT_EQ(state.depthFunc(), RenderState::DEPTH_NONE);
    // A pair of zeros means that blending is off.
    EXPECT_EQ(state.blend(), std::pair(0, 0));
    EXPECT_EQ(state.frontFace(), RenderState::FRONT_CW);
    EXPECT_EQ(state.offset(), std::pair(0.0f, 0.0f));
    EXPECT_EQ(state.getTexture(5, 15), nullptr);
}

// The before pair is set first, then the request, and stored is what the cache must hold after
// both.
struct BlendCase {
    std::pair<int, int> before;
    std::pair<int, int> request;
    std::pair<int, int> stored;
};

TEST(NULLRenderState, BlendingNeedsBothFactors) {
    // One zero factor turns blending off instead of being ignored: from {5, 6}, asking for {2, 0}
    // stores {0, 0}, not {5, 6} and not {2, 0}. Equal factors such as {2, 2} are a valid pair, and
    // repeating a request changes nothing.
    const BlendCase cases[] = {
        {{0, 0}, {5, 0}, {0, 0}}, {{0, 0}, {0, 6}, {0, 0}}, {{0, 0}, {5, 6}, {5, 6}},
        {{5, 6}, {5, 6}, {5, 6}}, {{5, 6}, {2, 0}, {0, 0}}, {{5, 6}, {2, 2}, {2, 2}},
    };
    for (const BlendCase &c : cases) {
        // A fresh state for each case keeps one row's factors from becoming the next row's start.
        NULLStateProbe state;
        state.setBlendFunc(c.before.first, c.before.second);
        state.setBlendFunc(c.request.first, c.request.second);
        EXPECT_EQ(state.blend(), c.stored) << c.request.first << " " << c.request.second;
    }
}

// The start value goes through setFrontFace() as well, so current must not be 2, which would be
// taken as a flip.
struct FrontFaceCase {
    int current;
    std::vector<int> requests;
    int stored;
};

// 2 flips a known winding and leaves any other value; other requests are stored.
TEST(NULLRenderState, FrontFaceTwoFlipsTheWinding) {
    // Two flips cancel: from 0, the first request gives 1 and the second gives 0 again. The value
    // 5 is neither winding, so a flip leaves it at 5.
    const FrontFaceCase cases[] = {
        {0, {2}, 1}, {1, {2}, 0}, {0, {2, 2}, 0}, {1, {2, 2}, 1}, {5, {2}, 5}, {0, {1}, 1},
    };
    for (const FrontFaceCase &c : cases) {
        NULLStateProbe state;
        state.setFrontFace(c.current);
        for (int request : c.requests)
            state.setFrontFace(request);
        EXPECT_EQ(state.frontFace(), c.stored) << c.current;
    }
}

TEST(NULLRenderState, SmallChangesOfTheDepthOffsetAndTheWholeScissorAreNotTaken) {
    NULLStateProbe state;
    state.setPolygonOffset(1.0f, 2.0f, nullptr);
    // Both numbers differ from 1 and 2 as floats, since neighbours there lie about 1.2e-7 apart,
    // so the exact comparison below proves that the request was dropped and not rounded away.
    state.setPolygonOffset(1.0f + 5e-7f, 2.0f - 5e-7f, nullptr);
    EXPECT_EQ(state.offset(), std::pair(1.0f, 2.0f));
    // A change of 1e-5 in the slope alone is enough for the pair to be taken.
    state.setPolygonOffset(1.0f, 2.0f + 1e-5f, nullptr);
    EXPECT_EQ(state.offset(), std::pair(1.0f, 2.0f + 1e-5f));

    // The fifth number is the expected scissor flag. An offset of 1e-6 still counts as the whole
    // screen while 2e-6 does not; a width short by 5e-7 passes as whole, one short by 1e-5 does
    // not.
    const float scissors[][5] = {
        {0.0f, 0.0f, 1.0f, 1.0f, 0},   {1e-6f, 0.0f, 0.9999995f, 1.0f, 0},
        {2e-6f, 0.0f, 1.0f, 1.0f, 1},  {0.0f, 0.0f, 0.99999f, 1.0f, 1},
        {0.25f, 0.25f, 0.5f, 0.5f, 1},
    };
    for (const float *s : scissors) {
        state.setScissor(s[0], s[1], s[2], s[3]);
        EXPECT_EQ(state.scissorOn(), int(s[4])) << s[0] << " " << s[2];
    }
}

/* The window and its fixed-function layer.
 */

TEST_F(NULLRenderTest, TheWindowKeepsWhatItIsToldWithoutASystemWindow) {
    log.clear();
    NULLAppWindow &w = makeWindow(1280, 720);
    EXPECT_EQ(log.texts("m"), (std::vector<std::string>{"Set 1280x720 windowed video mode\n"}));
    // The window reports itself as uninitialized although the mode was set, because no system
    // window stands behind it.
    EXPECT_EQ(w.isInitialized(), 0);
    EXPECT_STREQ(w.getVideoApp(), "null");
    EXPECT_EQ(w.getWidth(), 1280);
    EXPECT_EQ(w.getHeight(), 720);
    EXPECT_EQ(w.getFlags(), App::VIDEO_DEFAULT);
    EXPECT_EQ(w.setGamma(1.5f), 1);
    // back() picks the newest message, as the video mode line is still in the log; the value is
    // printed with two decimals.
    EXPECT_EQ(log.texts("m").back(), "Set 1.50 gamma value\n");
    w.setUpdate(1);
    w.setMouse(12, 34);
    w.setMouseGrab(1);
    w.setMouseShow(1);
    EXPECT_EQ(w.getUpdate(), 1);
    EXPECT_EQ(std::pair(w.getMouseX(), w.getMouseY()), std::pair(12, 34));
    EXPECT_EQ(w.getMouseGrab(), 1);
    EXPECT_EQ(w.getMouseShow(), 1);
    // Unlike the mouse position and the grab and show settings, buttons and keys are not kept: a
    // press that was just set reads back as 0.
    w.setMouseButton(App::BUTTON_LEFT);
    w.setKeyState('a', 1);
    EXPECT_EQ(w.getMouseButton(), 0);
    EXPECT_EQ(w.getMouseButtonState(App::BUTTON_LEFT), 0);
    EXPECT_EQ(w.getKeyState('a'), 0);
    EXPECT_EQ(w.clearKeyState('a'), 0);
    // Icon and cursor report 0, while the title and the return to the old video mode report 1, so
    // callers that check results see different answers.
    EXPECT_EQ(w.setIcon(nullptr, 0), 0);
    EXPECT_EQ(w.setMouseCursor(nullptr, 0, 0, 0), 0);
    EXPECT_EQ(w.setTitle("title"), 1);
    EXPECT_EQ(w.restoreVideoMode(), 1);
}

// Kept at namespace scope so that the callbacks can reach them without captures, which lets the
// lambdas convert to plain function pointers.
int null_loop_frames = 0;
std::string null_loop_calls;

// The loop runs whole frames and ends after the one in which quit was called.
TEST_F(NULLRenderTest, TheLoopEndsAfterTheFrameThatQuits) {
    NULLAppWindow &w = makeWindow(64, 64);
    // Globals outlive the test, so a repeated run in the same process needs them reset.
    null_loop_frames = 0;
    null_loop_calls.clear();
    App::setUpdateFunc([] {
        null_loop_calls += "u";
        // quit() comes in the third update, yet that frame's render and swap still run, which
        // gives three full "urs" groups.
        if (++null_loop_frames == 3)
            App::get()->quit();
    });
    App::setRenderFunc([] { null_loop_calls += "r"; });
    App::setSwapFunc([] { null_loop_calls += "s"; });
    w.runMainLoop();
    App::setUpdateFunc(nullptr);
    App::setRenderFunc(nullptr);
    App::setSwapFunc(nullptr);
    EXPECT_EQ(null_loop_calls, "ursursurs");
    EXPECT_EQ(w.isDone(), 1);
    // The window is already done and the callbacks are cleared, so this checks that the loop
    // returns at once instead of spinning.
    w.runMainLoop();
    EXPECT_EQ(null_loop_calls, "ursursurs");
}

// The window owns the null layer: it installs the null fixed-function layer and zeroes the
// viewport and the samples when it comes and when it goes.
TEST_F(NULLRenderTest, TheWindowOwnsTheNullLayer) {
    // Remembered so that the end of the test can show that the window puts back the layer it
    // replaced.
    Ffp *before = Ffp::get();
    NULLLayer::setViewport(1, 2, 3, 4);
    NULLLayer::setMultisample(4);
    // The static_cast is unchecked and relies on the fixture's manager creating null windows; the
    // fixture's pointer takes ownership.
    window.reset(static_cast<NULLAppWindow *>(manager.createAppWindow()));
    EXPECT_EQ(NULLLayer::getWidth(), 0);
    EXPECT_EQ(NULLLayer::getMultisample(), 0);
    auto *ffp = dynamic_cast<NULLFfp *>(Ffp::get());
    ASSERT_NE(ffp, nullptr);
    EXPECT_EQ(ffp->isEnabled(), 0);
    // Any nonzero argument reads back as 1: enable(3) does not store the 3.
    ffp->enable(3);
    EXPECT_EQ(ffp->isEnabled(), 1);
    ffp->disable();
    EXPECT_EQ(ffp->isEnabled(), 0);
    // The matrix to read into starts as the identity, so a getTransform() that wrote nothing would
    // fail the byte comparison.
    mat4 transform = translate(1.0f, 2.0f, 3.0f), read(1.0f);
    ffp->setTransform(transform);
    ffp->getTransform(read);
    EXPECT_EQ(memcmp(&read, &transform, sizeof(mat4)), 0);
    // setOrtho() computes no projection here: the earlier translation is replaced by a matrix of
    // zero bytes, so even a negative zero would fail.
    ffp->setOrtho(640, 480);
    ffp->getTransform(read);
    const mat4 zero(0.0f);
    EXPECT_EQ(memcmp(&read, &zero, sizeof(mat4)), 0);
    // Gives the layer nonzero values again; without this the zero checks after the window's end
    // would hold trivially.
    window->setVideoMode(800, 600, App::VIDEO_DEFAULT | App::VIDEO_MULTISAMPLE_2, 0);
    EXPECT_EQ(NULLLayer::getMultisample(), 2);
    window.reset();
    EXPECT_EQ(Ffp::get(), before);
    EXPECT_EQ(NULLLayer::getWidth(), 0);
    EXPECT_EQ(NULLLayer::getMultisample(), 0);
}

} // namespace
