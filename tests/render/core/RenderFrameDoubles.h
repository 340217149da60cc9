/* Doubles of a whole frame of the frame driver: one trace that the render state, the pooled
 * textures and targets, the light passes, the post effects, the profiler and the driver's own
 * pass hooks write to, in the order of the calls.
 *
 * Trace lines: a profiler section is its label without ": " ("RPDeferred"); the driver's hooks
 * and the light and post calls are their names with their texture arguments ("post.composite",
 * "hook.deferred 0"); the state writes "clear <mask>", "blend <src> <dest>" and
 * "viewport <w> <h>"; targets write "enable <target>", "flush <target>", "disable <target>"
 * and "attach <target> <index> <texture>", and "layer <target> <face>" for the face drawn into. Textures and targets are named by kind and creation order ("deferred0",
 * "ldr1", "screen_target0"); "null" is no texture.
 *
 * Rules of use: FrameFixture makes the render (after the test set its quality variables), the
 * driver and the host; sections() filters the trace by line prefixes.
 */

#pragma once

#include "corelib/Xml.h"
#include "objects/RenderSurface.h"
#include "render/core/Material.h"
#include "render/core/NULLQuery.h"
#include "render/core/NULLRenderManager.h"
#include "render/core/RenderScene.h"
#include "render/core/RenderSceneHost.h"
#include "tests/render/core/NULLBackEnd.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Trace = std::vector<std::string>;

// A query whose answer the test sets per object: available or not, samples or none.
class ScriptedQuery : public NULLQuery {
public:
    explicit ScriptedQuery(const int *answer) : answer(answer) {}
    int isAvailable() override { return *answer >= 0; }
    int getResult() override { return *answer > 0; }

private:
    const int *answer;
};

class ScriptedQueryManager : public NULLRenderManager {
public:
    // What the next query made answers: -1 no result yet, 0 no sample, 1 visible.
    int next_answer = 1;
    std::vector<std::unique_ptr<int>> answers;

protected:
    Query *create_query() override {
        answers.push_back(std::make_unique<int>(next_answer));
        return new ScriptedQuery(answers.back().get());
    }
};

// Names textures and targets by their kind and the order they were made in.
class FrameNames {
public:
    std::string next(const std::string &kind) { return kind + std::to_string(serials[kind]++); }
    void add(const void *object, const std::string &name, int width, int height) {
        names[object] = name;
        sizes[object] = {width, height};
    }
    std::string operator()(const void *object) const {
        if (object == nullptr)
            return "null";
        auto it = names.find(object);
        return it == names.end() ? "?" : it->second;
    }
    std::pair<int, int> size(const void *object) const { return sizes.at(object); }

private:
    std::map<const void *, std::string> names;
    std::map<const void *, std::pair<int, int>> sizes;
    std::map<std::string, int> serials;
};

// Names itself in the trace; its colour attachments are what was last attached.
class FrameTarget : public FakeTextureRender {
public:
    FrameTarget(Trace *trace, FrameNames *names, std::string name)
        : FakeTextureRender(trace, nullptr), trace(trace), names(names), name(std::move(name)) {
        names->add(&depth, this->name + ".depth", 0, 0);
    }

    void setColorTexture(int index, Texture *texture) override {
        colors[index] = texture;
        trace->push_back("attach " + name + " " + std::to_string(index) + " " + (*names)(texture));
    }
    Texture *getColorTexture(int index) const override { return colors[index]; }
    Texture *getDepthTexture() const override { return const_cast<FakeTexture *>(&depth); }
    void setLayer(int value) override {
        layer = value;
        trace->push_back("layer " + name + " " + std::to_string(value));
    }
    int getLayer() const override { return layer; }
    void flush() override { trace->push_back("flush " + name); }
    void enable() override { trace->push_back("enable " + name); }
    void disable() override { trace->push_back("disable " + name); }

private:
    Trace *trace;
    FrameNames *names;
    std::string name;
    Texture *colors[4] = {};
    FakeTexture depth;
    int layer = 0;
};

class FrameState : public RecordingRenderState {
public:
    explicit FrameState(Trace *trace) : trace(trace) {}
    void clear(int mask, const vec4 *color, float depth, int stencil) override {
        trace->push_back("clear " + std::to_string(mask));
        RecordingRenderState::clear(mask, color, depth, stencil);
    }
    void setBlendFunc(int src, int dest) override {
        trace->push_back("blend " + std::to_string(src) + " " + std::to_string(dest));
        RecordingRenderState::setBlendFunc(src, dest);
    }
    void setViewport(int x, int y, int w, int h) override {
        trace->push_back("viewport " + std::to_string(w) + " " + std::to_string(h));
        RecordingRenderState::setViewport(x, y, w, h);
    }

private:
    Trace *trace;
};

// A render whose frame pools make named textures and targets of their real sizes.
class FrameRender : public TestRender {
public:
    FrameRender(Trace *trace, FrameNames *names) : TestRender({0, 4}), trace(trace), names(names) {}

    Texture *createTextureDeferred(int w, int h) override { return texture("deferred", w, h); }
    Texture *createTextureDeferredLight(int w, int h) override { return texture("light", w, h); }
    Texture *createTextureScreenLDR(int w, int h) override { return texture("ldr", w, h); }
    Texture *createTextureScreenHDR(int w, int h) override { return texture("hdr", w, h); }
    Texture *createTextureTransparent(int w, int h) override {
        return texture("transparent", w, h);
    }
    Texture *createTextureOcclusionSample(int w, int h) override {
        return texture("sample", w, h);
    }
    Texture *createTextureOcclusionAmbient(int w, int h) override {
        return texture("ambient", w, h);
    }
    TextureRender *createTextureRenderDeferred(int w, int h) override {
        return target("deferred_target", w, h);
    }
    TextureRender *createTextureRenderScreen(int w, int h) override {
        return target("screen_target", w, h);
    }
    TextureRender *createTextureRenderPost(int w, int h) override {
        return target("post_target", w, h);
    }
    int isDeferredUnsupported() const override { return deferred_unsupported; }

    int deferred_unsupported = 0;

protected:
    Texture *texture(const char *kind, int w, int h) {
        std::string name = names->next(kind);
        auto *ret = new KeptTexture(nullptr, name, w, h);
        names->add(ret, name, w, h);
        return ret;
    }
    TextureRender *target(const char *kind, int w, int h) {
        std::string name = names->next(kind);
        auto *ret = new FrameTarget(trace, names, name);
        names->add(ret, name, w, h);
        return ret;
    }

private:
    Trace *trace;
    FrameNames *names;
};

class FrameLights : public RenderLights {
public:
    FrameLights(Render *render, Trace *trace) : RenderLights(render), trace(trace) {}
    void renderShadows(RenderScene *, const Vector<Node *> &) override {
        trace->push_back("lights.shadows");
    }
    void renderWorldShadows(RenderScene *, const Vector<Node *> &) override {
        trace->push_back("lights.world_shadows");
    }
    void renderLightProbs(const RenderDeferredTextures *, const Vector<Node *> &) override {
        trace->push_back("lights.probs");
    }
    void renderOpacity(RenderScene *, Vector<RenderSurface *> &, const Vector<Node *> &,
                       int shadows) override {
        trace->push_back("lights.opacity " + std::to_string(shadows));
    }
    void renderDecals(RenderScene *, Vector<ObjectDecal *> &) override {
        trace->push_back("lights.decals");
    }
    void renderDeferred(RenderScene *, const RenderDeferredTextures *, const Vector<Node *> &,
                        int shadows) override {
        trace->push_back("lights.deferred " + std::to_string(shadows));
    }
    void renderTransparent(RenderScene *, Vector<RenderSurface *> &surfaces,
                           const Vector<Node *> &) override {
        trace->push_back("lights.transparent " + std::to_string(surfaces.size()));
    }

private:
    Trace *trace;
};

// The post effects; the composite releases the effect textures it is given, as the real one.
class FramePost : public RenderPost {
public:
    FramePost(Render *render, Trace *trace, FrameNames *names, std::map<Material *, std::string> *materials)
        : RenderPost(render), trace(trace), names(names), materials(materials) {}

    void begin() override { trace->push_back("post.begin"); }
    void end() override { trace->push_back("post.end"); }
    void renderDeferred(const RenderDeferredTextures *) override {
        trace->push_back("post.deferred");
    }
    void renderOcclusionAmbient(const RenderDeferredTextures *, Texture *&sample,
                                Texture *&ambient) override {
        sample = render->getTextureOcclusionSample(4, 4);
        ambient = render->getTextureOcclusionAmbient(4, 4);
        trace->push_back("post.occlusion_ambient " + (*names)(ambient));
    }
    void renderOcclusionLight(const RenderDeferredTextures *, Texture *sample,
                              const RenderScreenTextures *) override {
        trace->push_back("post.occlusion_light " + (*names)(sample));
    }
    void renderRefraction(const RenderScreenTextures *screen, Texture *refraction) override {
        trace->push_back("post.refraction " + (*names)(screen->color) + " " +
                         (*names)(refraction));
    }
    void renderScattering(Light *, const RenderDeferredTextures *) override {
        trace->push_back("post.scattering");
    }
    void renderVolumetric(Light *, const RenderDeferredTextures *) override {
        trace->push_back("post.volumetric");
    }
    void renderGlow(const RenderDeferredTextures *, const RenderScreenTextures *,
                    Texture *&) override {
        trace->push_back("post.glow");
    }
    void renderDOF(const RenderDeferredTextures *, const RenderScreenTextures *,
                   Texture *&) override {
        trace->push_back("post.dof");
    }
    void renderHDR(Light *, const RenderDeferredTextures *, const RenderScreenTextures *,
                   Texture *, Texture **) override {
        trace->push_back("post.hdr");
    }
    void renderComposite(const RenderDeferredTextures *, const RenderScreenTextures *screen,
                         Texture *const *effects) override {
        trace->push_back("post.composite " + (*names)(screen->color));
        for (int i = 0; i < 5 + NUM_HDR_TEXTURES; i++)
            render->releaseTexture(effects[i]);
    }
    void render_fade() override { trace->push_back("post.fade"); }
    void set_projection_parameter(Material *material, Texture *texture) override {
        trace->push_back("post.projection " + (*materials)[material] + " " + (*names)(texture));
    }
    void renderPostMaterial(Material *material, const RenderDeferredTextures *, Texture *color,
                            Texture *) override {
        trace->push_back("post.material " + (*materials)[material] + " " + (*names)(color));
    }
    void renderPostMaterial2D(Material *material, const RenderNamedTexture *textures) override {
        std::string line = "post.material2d " + (*materials)[material];
        for (; textures->name != nullptr; textures++)
            line += std::string(" ") + textures->name + "=" + (*names)(textures->texture);
        trace->push_back(line);
    }
    void renderRenderMaterial(Material *material, const RenderDeferredTextures *,
                              const RenderScreenTextures *screen, Texture *) override {
        trace->push_back("post.render_material " + (*materials)[material] + " " +
                         (*names)(screen->color));
    }
    Material *renderMaterial(const char *material, const char *name, Texture *texture) override {
        trace->push_back(std::string("post.") + material + " " + name + "=" + (*names)(texture));
        return nullptr;
    }
    void renderMaterial(Material *material, const char *name, Texture *texture) override {
        trace->push_back("post.named " + (*materials)[material] + " " + name + "=" +
                         (*names)(texture));
    }
    void renderPostMaterialCube(Material *material, int face, const char *name,
                                Texture *texture) override {
        trace->push_back("post.cube " + (*materials)[material] + " " + std::to_string(face) +
                         " " + name + "=" + (*names)(texture));
    }

private:
    Trace *trace;
    FrameNames *names;
    std::map<Material *, std::string> *materials;
};

// The frame driver with its later passes recorded; the pool textures they would make are left
// null, but for the refraction buffer, which a test can ask for.
class FrameProbe : public RenderRenderer {
public:
    FrameProbe(Render *render, RenderState *probe_state, RenderLights *probe_lights,
               RenderPost *probe_post, Trace *trace)
        : RenderRenderer(render), trace(trace) {
        state = probe_state;
        lights = probe_lights;
        post = probe_post;
    }

    using RenderRenderer::render_ambient_queries;
    using RenderRenderer::renderTransparentSurfaces;

    RenderScene *getScene() { return scene; }

    // Runs when the deferred pass draws the opaque surfaces: the lists are final then.
    std::function<void(RenderScene *)> fill_scene;
    int make_refraction = 0;
    int deepest = 0;
    int visualizer_enabled = -1;
    // The frustum the scene was intersected with.
    BoundFrustum intersected;

    // Traced; run_queries runs the driver's own.
    void render_deferred_queries(RenderScene *s) override {
        trace->push_back("hook.queries");
        if (run_queries)
            RenderRenderer::render_deferred_queries(s);
    }
    int run_queries = 0;

protected:
    void renderDeferredSurfaces(Vector<RenderSurface *> &surfaces, int second) override {
        if (fill_scene && &surfaces == &scene->opaqueSurfaces)
            fill_scene(scene);
        note_depth();
        trace->push_back("hook.deferred " + std::to_string(second));
    }
    void renderAmbientSurfaces(Vector<RenderSurface *> &surfaces, Light *) override {
        note_depth();
        trace->push_back("hook.ambient " + std::to_string(surfaces.size()));
    }
    void renderReflections(RenderScene *) override {
        intersected = getFrustum();
        // A reflection view nests one more level, as the reflection pass does.
        pushView();
        note_depth();
        popView();
        trace->push_back("hook.reflections");
    }
    void releaseReflections() override { trace->push_back("hook.release_reflections"); }
    void render_procedurals(Vector<Material *> &materials) override {
        trace->push_back("hook.procedurals " + std::to_string(materials.size()));
    }
    void renderRefraction(RenderScene *, RenderDeferredTextures *, Texture *&out) override {
        if (make_refraction)
            out = render->getTextureDeferredRefraction(8, 8);
        trace->push_back("hook.refraction");
    }
    void renderDeferredLights(RenderScene *, RenderDeferredTextures *, int) override {
        trace->push_back("hook.deferred_lights");
    }
    void renderVisualizer(RenderScene *) override {
        visualizer_enabled = engine_globals.visualizer->isEnabled();
        note_depth();
        trace->push_back("hook.visualizer");
    }

private:
    void note_depth() { deepest = std::max(deepest, getNumViews()); }

    Trace *trace;
};

// The engine around the frame: its profiler writes the trace and its materials are those the
// test names.
class FrameHost : public FakeHost {
public:
    explicit FrameHost(Trace *trace) : trace(trace) {}
    void beginProfiler(const char *name) override {
        std::string label = name;
        trace->push_back(label.substr(0, label.size() - 2));
        depth++;
    }
    void endProfiler() override { depth--; }
    Material *findMaterial(const char *name) const override {
        auto it = materials.find(name);
        return it == materials.end() ? nullptr : it->second;
    }

    int getVisualizerMode() const override { return visualizer_mode; }

    std::map<std::string, Material *> materials;
    int depth = 0;
    int visualizer_mode = 1;

private:
    Trace *trace;
};

class FrameFixture : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        frame_host.profiler = 1;
        RenderHost::set(&frame_host);
    }
    void TearDown() override {
        probe.reset();
        frame_post.reset();
        frame_lights.reset();
        RenderHost::set(&host);
        destroyRender();
        for (auto &entry : materials)
            delete entry.first;
        NULLBackEndFixture::TearDown();
    }

    // Makes the render with the quality variables in force and the driver over it.
    FrameProbe &makeFrame() {
        render_frame = new FrameRender(&trace, &names);
        render.reset(render_frame);
        engine_globals.render = render_frame;
        frame_lights = std::make_unique<FrameLights>(render_frame, &trace);
        frame_post = std::make_unique<FramePost>(render_frame, &trace, &names, &materials);
        probe = std::make_unique<FrameProbe>(render_frame, &frame_state, frame_lights.get(),
                                             frame_post.get(), &trace);
        return *probe;
    }
    Material *addMaterial(const char *name) {
        auto *material = new Material();
        materials[material] = name;
        frame_host.materials[name] = material;
        return material;
    }
    // A material with one shader for the pass ("deferred", "light_omni"...).
    Material *addShaderMaterial(const char *name, const char *pass) {
        Material *material = addMaterial(name);
        Xml xml;
        std::string text = std::string("<material name=\"") + name + "\"><shader pass=\"" +
                           pass + "\" vertex=\"a.vert\"/></material>";
        EXPECT_TRUE(xml.parse(text.c_str()));
        EXPECT_EQ(material->load(&xml), 1);
        return material;
    }
    // The trace lines that start with one of the prefixes.
    Trace sections(const std::vector<std::string> &prefixes) const {
        return traceLines(trace, prefixes);
    }

    Trace trace;
    FrameNames names;
    FrameHost frame_host{&trace};
    FrameState frame_state{&trace};
    FrameRender *render_frame = nullptr;
    std::unique_ptr<FrameLights> frame_lights;
    std::unique_ptr<FramePost> frame_post;
    std::unique_ptr<FrameProbe> probe;
    std::map<Material *, std::string> materials;
    ScopedVariable profiler{"render_profiler", 1};
};
