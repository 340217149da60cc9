// The frame-texture pools of the render object: what a frame takes and gives back, the sizes
// it asks for, the end of the frame that frees and expires, and the shadow-map sizes.

#include "math/Occluder.h"
#include "math/Projection.h"
#include "render/core/NULLFfp.h"
#include "render/core/NULLTexture.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/support/FixedFontGui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// A pooled texture that knows its size and format and notes its release and deletion.
class PoolTexture : public FakeTexture {
public:
    PoolTexture(Events *events, const std::string &name, int size_x, int size_y, int fmt)
        : FakeTexture(events, name.c_str()) {
        width = size_x;
        height = size_y;
        format = fmt;
    }
    void setSampleFlags(int value) { flags = value; }
};

class NamedPoolTarget : public FakeTextureRender {
public:
    NamedPoolTarget(Events *events, const std::string &name, int size_x, int size_y)
        : FakeTextureRender(events, nullptr), events(events), name(name) {
        width = size_x;
        height = size_y;
    }
    ~NamedPoolTarget() override { events->push_back(name + " deleted"); }
    void destroy() override { events->push_back(name + " destroyed"); }

private:
    Events *events;
    std::string name;
};

// A render whose creators make textures named after their kind and creation number.
class NamedPoolRender : public TestRender {
public:
    explicit NamedPoolRender(Events *events) : events(events) {}

    int getMaxTextureSize() const override { return max_texture_size; }
    int getTextureArray() const override { return texture_array; }
    int isDeferredUnsupported() const override { return deferred_unsupported; }

    Texture *createOccluderTexture(const Image &image) override {
        return new KeptTexture(image, events, "occluder");
    }
    Texture *createTextureGlow(int w, int h) override { return make("glow", w, h, 0); }
    Texture *createTextureHDR(int w, int h) override { return make("hdr", w, h, 0); }
    Texture *createTextureShadowDepthOmni(int size) override { return make("omni", size, size, 0); }
    Texture *createTextureReflection2D(int size) override {
        return make("reflection 2d", size, size, 0);
    }
    Texture *createTextureReflectionCube(int size) override {
        return make("reflection cube", size, size, 0);
    }
    Texture *createTextureProcedural(int w, int h, int fmt) override {
        return make("procedural", w, h, fmt);
    }
    TextureRender *createTextureRenderPost(int w, int h) override {
        return new NamedPoolTarget(events, "post " + std::to_string(++created), w, h);
    }
    TextureRender *createTextureRenderShadowDepthOmni(int size) override {
        return new NamedPoolTarget(events, "omni target " + std::to_string(++created), size, size);
    }
    TextureRender *createTextureRenderProcedural(int w, int h) override {
        return new NamedPoolTarget(events, "procedural target " + std::to_string(++created), w, h);
    }

    int max_texture_size = 4096;
    int texture_array = 0;
    int deferred_unsupported = 0;
    int created = 0;

private:
    Texture *make(const char *kind, int w, int h, int fmt) {
        return new PoolTexture(events, kind + (" " + std::to_string(++created)), w, h, fmt);
    }

    Events *events;
};

class RenderFrameTexturesTest : public RenderFixture {
protected:
    NamedPoolRender &makePoolRender() {
        destroyRender();
        pool_render.reset();
        events.clear();
        pool_render = std::make_unique<NamedPoolRender>(&events);
        engine_globals.render = pool_render.get();
        return *pool_render;
    }
    void TearDown() override {
        pool_render.reset();
        RenderFixture::TearDown();
    }
    // Ends the frame and starts the one count frames later.
    void endFrames(int count) {
        pool_render->endFrame();
        engine_globals.frame += count;
    }
    int deleted(const std::string &name) const {
        return int(std::count(events.begin(), events.end(), name + " deleted"));
    }

    std::unique_ptr<NamedPoolRender> pool_render;
};

// Within a frame each request gets its own object until one is given back; the next frame
// finds everything free again.
TEST_F(RenderFrameTexturesTest, AFrameTakesEachPooledObjectOnce) {
    NamedPoolRender &r = makePoolRender();
    Texture *first = r.getTextureGlow(512, 512);
    Texture *second = r.getTextureGlow(512, 512);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    r.releaseTexture(first);
    EXPECT_EQ(r.getTextureGlow(512, 512), first);
    EXPECT_EQ(r.created, 2);
    Texture *other_size = r.getTextureGlow(256, 512);
    EXPECT_EQ(other_size->getWidth(), 256);
    EXPECT_EQ(other_size->getHeight(), 512);
    // Another kind of the same size has its own pool.
    EXPECT_NE(r.getTextureHDR(512, 512), first);
    EXPECT_EQ(r.created, 4);

    endFrames(1);
    EXPECT_EQ(r.getTextureGlow(512, 512), first);
    EXPECT_EQ(r.getTextureGlow(512, 512), second);
    EXPECT_EQ(r.created, 4);
}

TEST_F(RenderFrameTexturesTest, RenderTargetsArePooledByTheirTexture) {
    NamedPoolRender &r = makePoolRender();
    Texture *omni = r.getTextureShadowDepthOmni(256);
    TextureRender *target = r.getTextureRenderShadowDepthOmni(omni);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getWidth(), 256);
    EXPECT_EQ(target->getHeight(), 256);
    EXPECT_NE(r.getTextureRenderShadowDepthOmni(omni), target);
    r.releaseTextureRender(target);
    EXPECT_EQ(r.getTextureRenderShadowDepthOmni(omni), target);
    // A failed texture gets no target.
    EXPECT_EQ(r.getTextureRenderShadowDepthOmni(nullptr), nullptr);
    EXPECT_EQ(r.getTextureRenderProcedural(nullptr), nullptr);

    Texture *procedural = r.getTextureProcedural(64, 32, Texture::FORMAT_RGBA8);
    TextureRender *procedural_target = r.getTextureRenderProcedural(procedural);
    EXPECT_EQ(procedural_target->getWidth(), 64);
    EXPECT_EQ(procedural_target->getHeight(), 32);
}

// The procedural pool matches the image format as well as the size.
TEST_F(RenderFrameTexturesTest, ProceduralTexturesMatchTheirFormat) {
    NamedPoolRender &r = makePoolRender();
    Texture *rgba = r.getTextureProcedural(64, 64, Texture::FORMAT_RGBA8);
    r.releaseTexture(rgba);
    Texture *half = r.getTextureProcedural(64, 64, Texture::FORMAT_RGBA16F);
    EXPECT_NE(half, rgba);
    EXPECT_EQ(half->getFormat(), Texture::FORMAT_RGBA16F);
    EXPECT_EQ(r.getTextureProcedural(64, 64, Texture::FORMAT_RGBA8), rgba);
}

// A back end whose creator fails hands out null and keeps nothing.
TEST_F(RenderFrameTexturesTest, AFailedCreatorGivesNull) {
    NamedPoolRender &r = makePoolRender();
    EXPECT_EQ(r.getTextureDeferred(64, 64), nullptr);
    EXPECT_EQ(r.getTextureRenderDeferred(64, 64), nullptr);
    r.releaseTexture(nullptr);
    r.releaseTextureRender(nullptr);
    endFrames(300);
    EXPECT_EQ(r.getTextureDeferred(64, 64), nullptr);
}

struct ExpiryCase {
    int frames; // from the frame that last took the objects to the frame that ends
    int deleted;
};

// Objects last taken more than 256 frames ago are deleted; the luminance textures stay.
TEST_F(RenderFrameTexturesTest, UnusedObjectsExpireAfter256Frames) {
    for (ExpiryCase c : {ExpiryCase{1, 0}, {256, 0}, {257, 1}, {1000, 1}}) {
        SCOPED_TRACE(c.frames);
        NamedPoolRender &r = makePoolRender();
        r.getTextureGlow(128, 128);
        r.getTextureRenderPost(128, 128);
        r.getTextureHDRLuminance(1, 1);
        endFrames(c.frames);
        r.endFrame();
        EXPECT_EQ(deleted("glow 1"), c.deleted);
        EXPECT_EQ(deleted("post 2"), c.deleted);
        EXPECT_EQ(deleted("hdr 3"), 0);
    }
}

// Taking an object again restarts its count, and the frame number's wrap to 0 keeps what was
// taken just before it.
TEST_F(RenderFrameTexturesTest, TakingAnObjectKeepsIt) {
    NamedPoolRender &r = makePoolRender();
    Texture *glow = r.getTextureGlow(128, 128);
    endFrames(200);
    EXPECT_EQ(r.getTextureGlow(128, 128), glow);
    endFrames(200);
    r.endFrame();
    EXPECT_EQ(deleted("glow 1"), 0);

    engine_globals.frame = (1 << 30) - 1;
    EXPECT_EQ(r.getTextureGlow(128, 128), glow);
    r.endFrame();
    engine_globals.frame = 300;
    r.endFrame();
    EXPECT_EQ(deleted("glow 1"), 0);
}

// Each frame's luminance texture is the next frame's previous one: two frames alternate.
TEST_F(RenderFrameTexturesTest, LuminanceTexturesAlternate) {
    NamedPoolRender &r = makePoolRender();
    Texture *even = r.getTextureHDRLuminance(1, 1);
    endFrames(1);
    Texture *odd = r.getTextureHDRLuminance(1, 1);
    EXPECT_NE(odd, even);
    endFrames(1);
    EXPECT_EQ(r.getTextureHDRLuminance(1, 1), even);
    endFrames(1);
    EXPECT_EQ(r.getTextureHDRLuminance(1, 1), odd);
}

TEST_F(RenderFrameTexturesTest, ReloadDeletesAndDeviceLossReleasesFirst) {
    NamedPoolRender &r = makePoolRender();
    r.getTextureGlow(8, 8);
    r.getTextureRenderPost(8, 8);
    r.reload();
    EXPECT_EQ(deleted("glow 1"), 1);
    EXPECT_EQ(deleted("post 2"), 1);
    // The next request after the reload makes a new object.
    r.getTextureGlow(8, 8);
    EXPECT_EQ(r.created, 3);

    events.clear();
    r.getTextureRenderPost(8, 8);
    r.releaseResources();
    EXPECT_EQ(events, (Events{"glow 3 destroyed", "glow 3 deleted", "post 4 destroyed",
                              "post 4 deleted", "target deleted"}));
}

struct ClampCase {
    int max_texture_size;
    int size;
    int expected;
};

TEST_F(RenderFrameTexturesTest, SizesAreClampedToTheBackEnd) {
    NamedPoolRender &r = makePoolRender();
    for (ClampCase c : {ClampCase{4096, 10000, 4096},
                        {4096, 4096, 4096},
                        {4096, 17, 17},
                        {4096, 0, 1},
                        {4096, -5, 1},
                        {0, 10000, 10000},
                        {0, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.max_texture_size << " " << c.size);
        r.max_texture_size = c.max_texture_size;
        EXPECT_EQ(r.clampTextureSize(c.size), c.expected);
        Texture *texture = r.getTextureGlow(c.size, c.size);
        EXPECT_EQ(texture->getWidth(), c.expected);
        EXPECT_EQ(texture->getHeight(), c.expected);
    }
}

class RenderFrameTexturesNullTest : public NULLBackEndFixture {};

// The null back end makes the clamped sizes.
TEST_F(RenderFrameTexturesNullTest, TheNullBackEndMakesClampedTextures) {
    NULLRender &r = makeNullRender();
    Texture *large = r.getTextureGlow(10000, 10000);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->getWidth(), 4096);
    EXPECT_EQ(large->getHeight(), 4096);
    Texture *empty = r.getTextureGlow(0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getWidth(), 1);
    EXPECT_EQ(empty->getHeight(), 1);
    Texture *shadow = r.getTextureShadowDepthProj(r.getShadowSizeProj(2));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->getWidth(), 512);
    TextureRender *target = r.getTextureRenderShadowDepthProj(shadow);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getWidth(), 512);
    r.endFrame();
}

struct ShadowSizeCase {
    int max_texture_size;
    int texture_array;
    int index;
    int omni;
    int proj;
    int world;
};

TEST_F(RenderFrameTexturesTest, ShadowSizesFollowTheIndexAndTheLimits) {
    NamedPoolRender &r = makePoolRender();
    const ShadowSizeCase cases[] = {
        {512, 1, -1, 512, 512, 256},
        {512, 0, -1, 256, 512, 256},
        {4096, 1, -1, 512, 1024, 512},
        {4096, 0, -1, 512, 1024, 512},
        {4096, 1, 0, 64, 128, 64},
        {4096, 0, 2, 256, 512, 256},
        {4096, 1, 5, 2048, 4096, 2048},
        {4096, 0, 6, 2048, 4096, 2048},
        {512, 0, 3, 256, 512, 256},
        // Indices no light should have stay within the limits.
        {4096, 1, 1000, 4096, 4096, 2048},
        {0, 0, 1000, 1 << 29, 1 << 29, 1 << 29},
        {4096, 0, -100, 1, 1, 1},
        {4096, 1, -7, 1, 1, 1},
    };
    for (const ShadowSizeCase &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.max_texture_size << " " << c.texture_array << " " << c.index);
        r.max_texture_size = c.max_texture_size;
        r.texture_array = c.texture_array;
        EXPECT_EQ(r.getShadowSizeOmni(c.index), c.omni);
        EXPECT_EQ(r.getShadowSizeProj(c.index), c.proj);
        EXPECT_EQ(r.getShadowSizeWorld(c.index), c.world);
    }
}

TEST_F(RenderFrameTexturesTest, DeferredPassesAreSkippedByTheBackEndOrTheVariable) {
    NamedPoolRender &r = makePoolRender();
    for (int unsupported : {0, 1}) {
        for (int skip : {0, 1}) {
            ScopedVariable variable("render_skip_deferred", skip);
            r.deferred_unsupported = unsupported;
            EXPECT_EQ(r.skipDeferred(), unsupported || skip ? 1 : 0);
        }
    }
}

struct ReflectionValidCase {
    int state;
    int age; // frames since the last update
    int valid;
};

// Without a record every getter answers the defaults; a setter makes the record, and it is
// valid while its state is set and it is younger than 64 frames.
TEST_F(RenderFrameTexturesTest, ReflectionRecordsAreValidFor64Frames) {
    NamedPoolRender &r = makePoolRender();
    FakeTexture key, second;
    EXPECT_EQ(r.isReflectionValid(&key), 0);
    EXPECT_EQ(r.getReflectionTexture(&key), nullptr);
    EXPECT_EQ(r.getReflectionMatrix(&key), mat4_identity);
    EXPECT_EQ(r.getReflectionVector(&key), vec4(0.0f));
    EXPECT_EQ(r.getReflectionWeight(&key), 1.0f);
    EXPECT_EQ(r.getReflectionState(&key), -1);

    mat4 matrix;
    matrix.setTranslate(vec3(1.0f, 2.0f, 3.0f));
    r.setReflectionTexture(&key, &second);
    r.setReflectionMatrix(&key, matrix);
    r.setReflectionVector(&key, vec4(1.0f, 2.0f, 3.0f, 4.0f));
    r.setReflectionWeight(&key, 0.25f);
    EXPECT_EQ(r.isReflectionValid(&key), 0);
    EXPECT_EQ(r.getReflectionTexture(&key), &second);
    EXPECT_EQ(r.getReflectionMatrix(&key), matrix);
    EXPECT_EQ(r.getReflectionVector(&key), vec4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(r.getReflectionWeight(&key), 0.25f);
    r.removeReflection(&key);
    EXPECT_EQ(r.getReflectionTexture(&key), nullptr);

    for (ReflectionValidCase c : {ReflectionValidCase{0, 0, 1},
                                  {2, 63, 1},
                                  {0, 64, 0},
                                  {-1, 0, 0},
                                  {1, 1000, 0}}) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.age);
        engine_globals.frame = 100;
        r.setReflectionState(&key, c.state);
        engine_globals.frame += c.age;
        EXPECT_EQ(r.isReflectionValid(&key), c.valid);
    }
}

// A record whose state is -1 is reset at the end of the frame, even one updated in it.
TEST_F(RenderFrameTexturesTest, EmptyReflectionRecordsAreResetAtTheEndOfTheFrame) {
    NamedPoolRender &r = makePoolRender();
    FakeTexture key, second;
    r.setReflectionTexture(&key, &second);
    r.setReflectionWeight(&key, 0.5f);
    r.setReflectionState(&key, -1);
    endFrames(1);
    EXPECT_EQ(r.getReflectionTexture(&key), nullptr);
    EXPECT_EQ(r.getReflectionWeight(&key), 1.0f);

    r.setReflectionTexture(&key, &second);
    r.setReflectionState(&key, 3);
    endFrames(64);
    r.endFrame();
    EXPECT_EQ(r.getReflectionTexture(&key), nullptr);
    EXPECT_EQ(r.getReflectionState(&key), -1);
}

// While a record is valid, neither of its textures is handed out again, and neither expires
// from its pool however long ago a pass last took it; once it lapses both are free again.
TEST_F(RenderFrameTexturesTest, ValidReflectionsKeepTheirTextures) {
    NamedPoolRender &r = makePoolRender();
    Texture *cube = r.getTextureReflectionCube(128);
    Texture *flat = r.getTextureReflection2D(128);
    for (int frame = 0; frame < 300; frame++) {
        r.setReflectionTexture(cube, flat);
        r.setReflectionState(cube, 1);
        endFrames(1);
        ASSERT_TRUE(r.isReflectionValid(cube));
    }
    EXPECT_EQ(deleted("reflection cube 1"), 0);
    EXPECT_EQ(deleted("reflection 2d 2"), 0);
    EXPECT_NE(r.getTextureReflectionCube(128), cube);
    EXPECT_NE(r.getTextureReflection2D(128), flat);

    endFrames(64);
    endFrames(1);
    EXPECT_EQ(r.getTextureReflectionCube(128), cube);
    EXPECT_EQ(r.getTextureReflection2D(128), flat);
}

// A stamped procedural texture stays out of its pool for 64 frames and does not expire while
// it is stamped; then the stamp lapses and the texture is free.
TEST_F(RenderFrameTexturesTest, ProceduralStampsKeepTheirTextures) {
    NamedPoolRender &r = makePoolRender();
    Texture *procedural = r.getTextureProcedural(32, 32, Texture::FORMAT_RGBA8);
    for (int frame = 0; frame < 300; frame++) {
        r.setProceduralRendered(procedural);
        endFrames(1);
    }
    EXPECT_EQ(deleted("procedural 1"), 0);
    EXPECT_EQ(r.isProceduralRendered(procedural), 1);
    Texture *other = r.getTextureProcedural(32, 32, Texture::FORMAT_RGBA8);
    EXPECT_NE(other, procedural);
    r.releaseTexture(other);

    endFrames(62);
    EXPECT_EQ(r.isProceduralRendered(procedural), 1);
    EXPECT_EQ(r.getTextureProcedural(32, 32, Texture::FORMAT_RGBA8), other);
    endFrames(1);
    EXPECT_EQ(r.isProceduralRendered(procedural), 0);
    r.endFrame();
    EXPECT_EQ(r.getTextureProcedural(32, 32, Texture::FORMAT_RGBA8), procedural);
    r.removeProcedural(procedural);
    EXPECT_EQ(r.isProceduralRendered(procedural), 0);
}

// An expired stamp stays expired in the first frames after the frame number wrapped, when
// the frame is still below 64.
TEST_F(RenderFrameTexturesTest, ExpiredStampsStayExpiredNearFrameZero) {
    NamedPoolRender &r = makePoolRender();
    Texture *procedural = r.getTextureProcedural(32, 32, Texture::FORMAT_RGBA8);
    r.setProceduralRendered(procedural);
    endFrames(64);
    r.endFrame();
    engine_globals.frame = 10;
    r.endFrame();
    EXPECT_EQ(r.isProceduralRendered(procedural), 0);
    EXPECT_EQ(r.getTextureProcedural(32, 32, Texture::FORMAT_RGBA8), procedural);
}

// Reload deletes the records and stamps with the textures they name.
TEST_F(RenderFrameTexturesTest, ReloadForgetsReflectionsAndStamps) {
    NamedPoolRender &r = makePoolRender();
    Texture *cube = r.getTextureReflectionCube(64);
    r.setReflectionState(cube, 1);
    r.setProceduralRendered(cube);
    r.reload();
    EXPECT_EQ(deleted("reflection cube 1"), 1);
    EXPECT_EQ(r.getReflectionState(cube), -1);
    EXPECT_EQ(r.isProceduralRendered(cube), 0);
    endFrames(1);
}

struct LuminanceClearCase {
    int hdr;
    float value; // what a new previous-luminance texture is cleared to
};

// A new previous-luminance texture is cleared through a post target to the neutral luminance
// of the HDR mode, with the buffer mask put back; the one written in the last frame is
// returned as it is.
TEST_F(RenderFrameTexturesTest, ANewPreviousLuminanceIsClearedPerHDRMode) {
    for (LuminanceClearCase c : {LuminanceClearCase{1, 0.0f}, {2, 1.0f}}) {
        SCOPED_TRACE(c.hdr);
        ScopedVariable hdr("render_hdr", c.hdr);
        NamedPoolRender &r = makePoolRender();
        RecordingRenderState &state = *r.recording_state;
        ASSERT_EQ(r.getHDR(), c.hdr);
        state.setBufferMask(0, RenderState::BUFFER_RED);
        events.clear();
        Texture *previous = r.getTextureHDRLuminancePrevious(4, 2);
        ASSERT_NE(previous, nullptr);
        EXPECT_EQ(previous->getWidth(), 4);
        EXPECT_EQ(previous->getHeight(), 2);
        EXPECT_EQ(events, (Events{"enable", "flush", "disable"}));
        ASSERT_EQ(state.clears.size(), 1u);
        EXPECT_EQ(state.clears[0].mask, RenderState::BUFFER_COLOR);
        EXPECT_EQ(state.clears[0].color, vec4(c.value));
        EXPECT_EQ(state.clears[0].depth, 1.0f);
        EXPECT_EQ(state.clears[0].stencil, 0);
        EXPECT_EQ(state.getBufferMask(0), RenderState::BUFFER_RED);
        // The post target went back to its pool.
        TextureRender *post = r.getTextureRenderPost(4, 2);
        EXPECT_EQ(post->getWidth(), 4);
        EXPECT_EQ(r.created, 2);

        Texture *current = r.getTextureHDRLuminance(4, 2);
        endFrames(1);
        EXPECT_EQ(r.getTextureHDRLuminancePrevious(4, 2), current);
        EXPECT_EQ(state.clears.size(), 1u);
        pool_render.reset();
    }
}

struct MaterialReflectionCase {
    const char *path;
    int clears;
};

// Every path that deletes the frame textures drops the materials' reflection textures, which
// may name them; device loss as well.
TEST_F(RenderFrameTexturesTest, DeletingFrameTexturesClearsMaterialReflections) {
    const MaterialReflectionCase cases[] = {
        {"reload", 1}, {"device lost", 1}, {"destructor", 1}, {"restart", 0}, {"hdr restart", 1},
    };
    for (const MaterialReflectionCase &c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<ScopedVariable> hdr;
        NamedPoolRender &r = makePoolRender();
        host.material_reflection_clears = 0;
        std::string path = c.path;
        if (path == "reload") {
            r.reload();
        } else if (path == "device lost") {
            r.releaseResources();
        } else if (path == "destructor") {
            pool_render.reset();
        } else {
            if (path == "hdr restart")
                hdr.emplace("render_hdr", 2);
            console.run("render_restart");
        }
        EXPECT_EQ(host.material_reflection_clears, c.clears);
        pool_render.reset();
    }
}

// The fixed-function layer of the texture view's tests: it keeps each program it was enabled
// with and the corners of each quad it drew.
class ViewFfp : public NULLFfp {
public:
    void setTransform(const mat4 &value) override {
        transforms.push_back(value);
        NULLFfp::setTransform(value);
    }
    void enable(int mode) override {
        modes.push_back(mode);
        NULLFfp::enable(mode);
    }
    void renderTriangles(const Vertex *vertices, int num, const unsigned short *, int) override {
        if (num >= 3)
            quads.push_back({vertices[0].position[0], vertices[0].position[1],
                             vertices[2].position[0], vertices[2].position[1]});
    }

    std::vector<mat4> transforms;
    std::vector<int> modes;
    std::vector<std::vector<float>> quads;
};

struct TextureViewCase {
    int page;
    int number;
    int occluder;
    std::vector<int> shown; // which of the frame's textures, in drawing order
};

// Only 2D textures taken in this frame count; page p of n x n cells starts at (p - 1) n^2, a
// cell earlier while the occluder view takes the first one.
TEST_F(RenderFrameTexturesTest, TheTextureViewPagesThroughThisFramesTextures) {
    const TextureViewCase cases[] = {
        {0, 2, 0, {}},
        {1, 2, 0, {0, 1, 2, 3}},
        {1, 2, 1, {0, 1, 2}},
        {2, 2, 0, {4}},
        {2, 2, 1, {3, 4}},
        {3, 2, 0, {}},
        {1, 1, 0, {0}},
        {5, 1, 1, {3}},
    };
    for (const TextureViewCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " " << c.number << " " << c.occluder);
        ScopedVariable page("render_show_textures", c.page);
        ScopedVariable number("render_show_number", c.number);
        ScopedVariable occluder("render_show_occluder", c.occluder);
        NamedPoolRender &r = makePoolRender();
        ViewFfp ffp;
        engine_globals.frame = 99;
        r.getTextureGlow(8, 8);
        r.endFrame();
        engine_globals.frame = 100;
        // Glow comes before HDR in the listing, whatever the order of the requests.
        Texture *textures[5] = {r.getTextureGlow(8, 8), r.getTextureGlow(16, 16),
                                r.getTextureGlow(32, 32), r.getTextureGlow(64, 64),
                                r.getTextureHDR(8, 8)};
        r.recording_state->bindings.clear();
        r.renderWorld();
        std::vector<Texture *> expected;
        for (int i : c.shown)
            expected.push_back(textures[i]);
        std::vector<Texture *> bound;
        int occluder_views = 0;
        for (const RecordingRenderState::Binding &binding : r.recording_state->bindings) {
            if (binding.stage != 4 || binding.unit != 0 || binding.texture == nullptr)
                continue;
            if (dynamic_cast<KeptTexture *>(binding.texture))
                occluder_views++;
            else
                bound.push_back(binding.texture);
        }
        EXPECT_EQ(bound, expected);
        // The occluder view comes after the frame's textures, on every page.
        EXPECT_EQ(occluder_views, c.occluder);
        EXPECT_EQ(ffp.quads.size(), c.shown.size() + c.occluder);
        pool_render.reset();
    }
}

// A cell's quad, flipped for textures stored bottom-up, and the program the texture's samples
// select.
TEST_F(RenderFrameTexturesTest, TheTextureViewDrawsEachCellInItsPlace) {
    ScopedVariable page("render_show_textures", 1);
    ScopedVariable number("render_show_number", 2);
    ScopedVariable occluder("render_show_occluder", 0);
    NamedPoolRender &r = makePoolRender();
    ViewFfp ffp;
    r.getTextureGlow(8, 8);
    auto *flipped = static_cast<PoolTexture *>(r.getTextureGlow(16, 16));
    flipped->flipped = 1;
    auto *sampled = static_cast<PoolTexture *>(r.getTextureGlow(32, 32));
    sampled->setSampleFlags(Texture::MULTISAMPLE_4);
    r.renderWorld();
    ASSERT_EQ(ffp.quads.size(), 3u);
    // Cell 0 at the top left, cell 1 to its right, cell 2 below; all but the texture stored
    // top-down are drawn upside down.
    const std::vector<float> corners[3] = {{-0.975f, -0.025f, -0.025f, -0.975f},
                                           {0.025f, -0.975f, 0.975f, -0.025f},
                                           {-0.975f, 0.975f, -0.025f, 0.025f}};
    for (int quad = 0; quad < 3; quad++) {
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(ffp.quads[quad][i], corners[quad][i], 1e-6f) << quad << " " << i;
    }
    EXPECT_EQ(ffp.modes, (std::vector<int>{0, 0, 2}));
    EXPECT_FALSE(ffp.isEnabled());
}

struct OccluderViewCase {
    int number;   // render_show_number
    float corner; // the far corner of the first cell
};

// The occlusion buffer as it is, in an R32F texture made once and updated every frame, drawn
// into the first cell with its label; the texture goes with the built-in textures.
TEST_F(RenderFrameTexturesTest, TheOccluderViewShowsTheOcclusionBuffer) {
    const OccluderViewCase cases[] = {{1, 0.975f}, {2, -0.025f}, {4, -0.525f}, {8, -0.775f}};
    for (const OccluderViewCase &c : cases) {
        SCOPED_TRACE(c.number);
        ScopedVariable textures("render_show_textures", 0);
        ScopedVariable number("render_show_number", c.number);
        ScopedVariable occluder("render_show_occluder", 1);
        NamedPoolRender &r = makePoolRender();
        ViewFfp ffp;
        FixedFontGui gui;
        engine_globals.gui = &gui;
        Occluder &buffer = r.getRenderer()->getOccluder();
        buffer.enable();
        for (int i = 0; i < Occluder::WIDTH * Occluder::HEIGHT; i++)
            buffer.getBuffer()[i] = float(i) * 0.25f;
        r.renderWorld();
        buffer.getBuffer()[1] = -3.0f;
        r.renderWorld();

        auto *texture = dynamic_cast<KeptTexture *>(r.recording_state->bindings.back().texture);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->updates, 1);
        const Image &image = texture->image;
        ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_R32F);
        ASSERT_EQ(image.getWidth(), 128);
        ASSERT_EQ(image.getHeight(), 64);
        const float *depths = reinterpret_cast<const float *>(image.getPixels());
        EXPECT_EQ(std::vector<float>(depths, depths + 128 * 64),
                  std::vector<float>(buffer.getBuffer(), buffer.getBuffer() + 128 * 64));
        EXPECT_EQ(r.recording_state->bindings.back().stage, 4);
        ASSERT_EQ(ffp.quads.size(), 2u);
        const std::vector<float> quad = {-0.975f, -0.975f, c.corner, c.corner};
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(ffp.quads[1][i], quad[i], 1e-6f) << i;
        EXPECT_FALSE(ffp.isEnabled());
        ASSERT_EQ(gui.drawn.size(), 2u);
        EXPECT_EQ(gui.drawn[1].text, "Occluder\n128x64");
        EXPECT_EQ(gui.drawn[1].x, 1280 / 64);
        EXPECT_EQ(gui.drawn[1].y, 720 / 64);
        EXPECT_EQ(gui.drawn[1].size, gui.getDefaultSize());
        // The renderer ends the frame after the views: nothing stays bound.
        EXPECT_EQ(r.recording_state->getTexture(4, 0), nullptr);

        r.reload();
        EXPECT_EQ(deleted("occluder"), 1);
        engine_globals.gui = nullptr;
        pool_render.reset();
    }
}

// Without render_show_occluder there is no occluder view and no texture for it.
TEST_F(RenderFrameTexturesTest, TheOccluderViewIsOnlyDrawnWhenShown) {
    ScopedVariable textures("render_show_textures", 0);
    ScopedVariable occluder("render_show_occluder", 0);
    NamedPoolRender &r = makePoolRender();
    ViewFfp ffp;
    r.renderWorld();
    EXPECT_TRUE(ffp.quads.empty());
    EXPECT_TRUE(r.recording_state->bindings.empty());
}

// Both views draw through the back end's form of their projection, at the viewport's size.
TEST_F(RenderFrameTexturesTest, TheViewsUseTheBackEndsProjection) {
    ScopedVariable textures("render_show_textures", 1);
    ScopedVariable occluder("render_show_occluder", 1);
    NamedPoolRender &r = makePoolRender();
    ViewFfp ffp;
    r.recording_state->setViewport(0, 0, 640, 480);
    r.getTextureGlow(8, 8);
    setD3D9Projection();
    r.renderWorld();
    setGLProjection();
    const mat4 expected = d3d9Projection(ortho(-1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f), 640, 480);
    ASSERT_EQ(ffp.transforms.size(), 2u);
    for (const mat4 &transform : ffp.transforms)
        EXPECT_TRUE(compare(transform, expected));
}

} // namespace
