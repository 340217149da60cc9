/* The post passes' fixtures: a render whose frame textures are named by their pool and size,
 * render targets that note what they draw into, and materials found by name through the host.
 *
 * Rules of use: RenderPostPoolTest draws into a 1280 x 720 viewport; a test that changes a
 * quality goes through setQuality, which the fixture undoes before the render goes.
 */

#pragma once

#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/Material.h"
#include "tests/render/core/FakeScene.h"
#include "tests/render/core/FakeTexture.h"
#include "tests/render/core/HostMaterials.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/support/RecordingFfp.h"

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Counts the full-screen draws; on_screen runs at each, to look at what the pass set.
class CountingFfp : public RecordingFfp {
public:
    void renderScreen() override {
        screens++;
        if (on_screen)
            on_screen();
    }
    int screens = 0;
    std::function<void()> on_screen;
};

// Frame textures named by their pool and size; render targets that note what they draw into.
class NamedTexture : public FakeTexture {
public:
    NamedTexture(const std::string &name, int w, int h)
        : label(name + " " + std::to_string(w) + "x" + std::to_string(h)) {
        width = w;
        height = h;
    }
    std::string label;
};

class PoolTarget : public FakeTextureRender {
public:
    explicit PoolTarget(Events *events) : FakeTextureRender(events, nullptr), events(events) {}
    void setColorTexture(int, Texture *texture) override {
        events->push_back("into " + static_cast<NamedTexture *>(texture)->label);
    }

private:
    Events *events;
};

class PoolRender : public TestRender {
public:
    explicit PoolRender(Events *events) : events(events) {}

    Texture *createTextureOcclusionSample(int w, int h) override { return make("sample", w, h); }
    Texture *createTextureOcclusionAmbient(int w, int h) override { return make("ambient", w, h); }
    Texture *createTextureOcclusionLight(int w, int h) override { return make("light", w, h); }
    Texture *createTextureDeferredAmbient(int w, int h) override {
        return make("deferred ambient", w, h);
    }
    Texture *createTextureScreenLDR(int w, int h) override { return make("screen", w, h); }
    Texture *createTextureVolumetric(int w, int h) override { return make("volumetric", w, h); }
    Texture *createTextureGlow(int w, int h) override { return make("glow", w, h); }
    Texture *createTextureDOF(int w, int h) override { return make("dof", w, h); }
    Texture *createTextureHDR(int w, int h) override { return make("hdr", w, h); }
    Texture *createColorTexture(const Image &) override { return make("color", 32, 32); }
    TextureRender *createTextureRenderPost(int, int) override { return new PoolTarget(events); }

private:
    Texture *make(const char *name, int w, int h) { return new NamedTexture(name, w, h); }
    Events *events;
};

inline void expectMatrix(const mat4 &actual, const glm::mat4 &expected) {
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(actual.mat[i], glm::value_ptr(expected)[i], 1e-5f) << "element " << i;
}

class RenderPostTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        TestRender &test_render = makeRender();
        post = test_render.recording_post;
        state = test_render.recording_state;
        renderer = test_render.getRenderer();
        RenderSceneHost::set(&world);
        renderer->setProjection(perspective(60.0f, 16.0f / 9.0f, 0.5f, 400.0f));
        renderer->setModelview(
            lookAt(vec3(1.0f, 2.0f, 3.0f), vec3(4.0f, 10.0f, 2.0f), vec3(0.0f, 0.0f, 1.0f)));
    }
    void TearDown() override {
        RenderSceneHost::set(nullptr);
        materials.clear();
        NULLBackEndFixture::TearDown();
    }

    // A material of that name and content, found by name through the host.
    Material &addMaterial(const char *name, const std::string &content) {
        return addHostMaterial(host, materials, name, content);
    }
    Material &addPostMaterial(const char *name, const std::string &textures = "") {
        return addMaterial(name, "<shader pass=\"post\" vertex=\"p.vert\" fragment=\"p.frag\"/>" +
                                     textures);
    }
    int counter(int kind) const { return render->getStatistics(kind); }

    CountingFfp ffp;
    FakeWorld world;
    RecordingPost *post = nullptr;
    RecordingRenderState *state = nullptr;
    RenderRenderer *renderer = nullptr;
    std::vector<std::unique_ptr<Material>> materials;
};

class RenderPostPoolTest : public RenderPostTest {
protected:
    void SetUp() override {
        RenderPostTest::SetUp();
        destroyRender();
        auto pool_render = std::make_unique<PoolRender>(&pool_events);
        post = pool_render->recording_post;
        state = pool_render->recording_state;
        renderer = pool_render->getRenderer();
        render = std::move(pool_render);
        engine_globals.render = render.get();
        state->setViewport(0, 0, 1280, 720);
        renderer->setProjection(perspective(60.0f, 16.0f / 9.0f, 0.5f, 400.0f));
        renderer->setModelview(lookAt(vec3(0.0f), vec3(0.0f, 10.0f, 2.0f), vec3(0.0f, 0.0f, 1.0f)));
        for (const char *name :
             {"render_occlusion_sample", "render_occlusion_ambient",
              "render_occlusion_ambient_hblur", "render_occlusion_ambient_vblur",
              "render_occlusion_color", "render_occlusion_light", "render_occlusion_light_hblur",
              "render_occlusion_light_vblur", "render_volumetric_sample",
              "render_volumetric_shadow", "render_copy"})
            addPostMaterial(name);
    }
    void TearDown() override {
        // Newest first, so that each variable ends with the value it had before the test.
        if (!qualities.empty()) {
            while (!qualities.empty())
                qualities.pop_back();
            render->restart();
        }
        RenderPostTest::TearDown();
    }
    void setQuality(const char *name, int value) {
        qualities.push_back(std::make_unique<ScopedVariable>(name, value));
        render->restart();
    }
    // What the passes drew into, without the targets' own flushes and switches.
    std::vector<std::string> drawnInto() const {
        std::vector<std::string> into;
        for (const std::string &event : pool_events)
            if (event.rfind("into ", 0) == 0)
                into.push_back(event.substr(5));
        return into;
    }

    Events pool_events;
    std::vector<std::unique_ptr<ScopedVariable>> qualities;
    RenderDeferredTextures deferred = {};
    RenderScreenTextures screen = {};
};
