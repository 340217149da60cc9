/* Doubles of the light passes' surroundings: a fake world whose lights carry what the passes
 * read of them, a render state and post effects that write one trace, and the light passes with
 * their shadow steps recorded.
 *
 * Trace lines: "blend <src> <dest>", "scissor <x> <y> <w> <h>" (two decimals), "front <face>",
 * "shader <name>", "offset <bias> <slope>" (two decimals), "viewport <x> <y> <w> <h>",
 * "projection <f>" (the sign of the
 * projection's y scale), "post.projection <material>", "rect" (a scissor shown by the
 * visualizer), "shadow.<step> <light>", "draw <pass> <light depth>", "release <texture>" and
 * "layer <face>" (the cube face a shadow target draws into).
 * Once a test hands the world its trace (traceDraws), each surface or decal piece drawn writes
 * "lit <pass> <item> <reach> receive <r> depth <texture> color <texture> cull <face> z <func>":
 * the reach is "sphere", the light's name or "-" (a world light's draw), r the material's
 * shadow reception for the pass; a drawn item consumes itself alone.
 * Lights, textures and materials are named by the test.
 *
 * Rules of use: LightsFixture makes the render, the driver over the trace state and the light
 * passes, and installs the world; tests add lights with addLight and materials with
 * addLightMaterial.
 */

#pragma once

#include "corelib/Xml.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/Material.h"
#include "render/core/RenderLights.h"
#include "render/core/RenderPost.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderScene.h"
#include "tests/render/core/FakeScene.h"
#include "tests/render/core/FakeTexture.h"
#include "tests/render/core/NULLBackEnd.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using LightsTrace = std::vector<std::string>;

// What the forward passes read of a surface beyond its record.
struct FakeSurfaceLighting {
    int light_mask = 1;
    int receive_shadow = 1;
    int receive_world_shadow = 1;
    int outside = 0;
};

// What a light of the fake world is beyond its node.
struct FakeLightRecord {
    std::string name;
    RenderLightSource source;
    FakeNode *sector = nullptr;
    Texture *image = nullptr;
    Texture *color = nullptr;
    Texture *depth = nullptr;
    int split_updates = 0;
};

class LightsWorld : public FakeWorld {
public:
    FakeLightRecord &record(const void *light) { return records_of[light]; }
    const FakeLightRecord &record(const void *light) const { return records_of.at(light); }

    void getLightSource(const Light *light, RenderLightSource &source) const override {
        source = record(light).source;
    }
    Texture *getLightImage(Light *light) override { return record(light).image; }
    const Node *getLightSector(const Light *light) const override {
        FakeNode *sector = record(light).sector;
        return sector != nullptr ? node(*sector) : nullptr;
    }
    void updateLightShadowSplits(Light *light) override { record(light).split_updates++; }
    void takeLightTextures(Light *light, Texture *&color, Texture *&depth) override {
        FakeLightRecord &r = record(light);
        color = r.color;
        depth = r.depth;
        r.color = nullptr;
        r.depth = nullptr;
    }
    void getLightTextures(const Light *light, Texture *&color, Texture *&depth) const override {
        color = record(light).color;
        depth = record(light).depth;
    }
    void setLightTextures(Light *light, Texture *color, Texture *depth) override {
        record(light).color = color;
        record(light).depth = depth;
    }

    FakeSurfaceLighting &lighting(const void *object, int surface) {
        return lighting_of[{object, surface}];
    }
    int getSurfaceLightMask(const Object *o, int s) const override {
        return lighting_or_default(o, s).light_mask;
    }
    int getSurfaceReceiveShadow(const Object *o, int s) const override {
        return lighting_or_default(o, s).receive_shadow;
    }
    int getSurfaceReceiveWorldShadow(const Object *o, int s) const override {
        return lighting_or_default(o, s).receive_world_shadow;
    }
    int isLightSurfaceOutside(Object *o, Light *, int s) const override {
        return lighting_or_default(o, s).outside;
    }
    // The object draws, shown to on_draw (the light is null for the forms without one); each
    // moves one record on.
    RenderSurface *renderSurface(Object *o, int pass, RenderSurface *s) override {
        return drawn(o, pass, nullptr, s, "-");
    }
    RenderSurface *renderSurface(Object *o, int pass, Light *l, RenderSurface *s) override {
        return drawn(o, pass, l, s, "-");
    }
    RenderSurface *renderShadowSurface(Object *o, int pass, RenderSurface *s) override {
        return drawn(o, pass, nullptr, s, "-");
    }
    RenderSurface *renderShadowSurface(Object *o, int pass, Light *l, RenderSurface *s) override {
        return drawn(o, pass, l, s, "-");
    }
    RenderSurface *renderSphereSurface(Object *o, int pass, const BoundSphere &,
                                       RenderSurface *s) override {
        return drawn(o, pass, nullptr, s, "sphere");
    }
    int getDecalLightMask(const ObjectDecal *d) const override {
        auto it = decal_masks.find(d);
        return it == decal_masks.end() ? 1 : it->second;
    }
    void resetDecalShader(ObjectDecal *d) override {
        decalOf(d).pass = 255;
        decalOf(d).shader = nullptr;
    }
    ObjectDecal *renderDecal(ObjectDecal *d, int pass) override {
        trace_draw(pass, d, decalOf(d).material, "-");
        return reinterpret_cast<ObjectDecal *>(decalOf(d).next);
    }

    // Draws are traced from then on; items are named by the names map.
    void traceDraws(LightsTrace *to, std::map<const void *, std::string> *item_names,
                    RecordingRenderState *draw_state) {
        draws = to;
        names = item_names;
        state = draw_state;
    }
    std::map<const void *, int> decal_masks;
    std::function<void(Object *, int, Light *)> on_draw;

private:
    FakeSurfaceLighting lighting_or_default(const void *object, int surface) const {
        auto it = lighting_of.find({object, surface});
        return it == lighting_of.end() ? FakeSurfaceLighting() : it->second;
    }
    RenderSurface *drawn(Object *o, int pass, Light *l, RenderSurface *s, const char *reach) {
        if (on_draw)
            on_draw(o, pass, l);
        trace_draw(pass, o, s->material, l != nullptr ? record(l).name : reach);
        return s->next;
    }
    void trace_draw(int pass, const void *item, const Material *material,
                    const std::string &reach) {
        if (draws == nullptr)
            return;
        draws->push_back("lit " + std::to_string(pass) + " " + (*names)[item] + " " + reach +
                         " receive " + std::to_string(material->getLightReceiveShadow(pass)) +
                         " depth " + (*names)[material->getLightDepth()] + " color " +
                         (*names)[material->getLightColor()] + " cull " +
                         std::to_string(state->getCullFace()) + " z " +
                         std::to_string(state->getDepthFunc()));
    }

    std::map<const void *, FakeLightRecord> records_of;
    std::map<std::pair<const void *, int>, FakeSurfaceLighting> lighting_of;
    LightsTrace *draws = nullptr;
    std::map<const void *, std::string> *names = nullptr;
    RecordingRenderState *state = nullptr;
};

// A shadow target that traces the cube face it is set to.
class LayerTarget : public FakeTextureRender {
public:
    explicit LayerTarget(LightsTrace *trace) : FakeTextureRender(trace, nullptr), trace(trace) {}
    void setLayer(int layer) override { trace->push_back("layer " + std::to_string(layer)); }

private:
    LightsTrace *trace;
};

class LightsState : public RecordingRenderState {
public:
    LightsState(LightsTrace *trace, std::map<const void *, std::string> *names)
        : trace(trace), names(names) {}
    void setBlendFunc(int src, int dest) override {
        trace->push_back("blend " + std::to_string(src) + " " + std::to_string(dest));
        RecordingRenderState::setBlendFunc(src, dest);
    }
    void setScissor(float x, float y, float w, float h) override {
        char line[96];
        std::snprintf(line, sizeof(line), "scissor %.2f %.2f %.2f %.2f", x, y, w, h);
        trace->push_back(line);
    }
    void setFrontFace(int face) override {
        trace->push_back("front " + std::to_string(face));
        RecordingRenderState::setFrontFace(face);
    }
    void setViewport(int x, int y, int w, int h) override {
        trace->push_back("viewport " + std::to_string(x) + " " + std::to_string(y) + " " +
                         std::to_string(w) + " " + std::to_string(h));
        RecordingRenderState::setViewport(x, y, w, h);
    }
    void setPolygonOffset(float bias, float slope, Texture *depth) override {
        char line[64];
        std::snprintf(line, sizeof(line), "offset %.2f %.2f", bias, slope);
        trace->push_back(line);
        RecordingRenderState::setPolygonOffset(bias, slope, depth);
    }
    void setShader(Shader *value) override {
        if (value != nullptr)
            trace->push_back("shader " + (*names)[value]);
        RecordingRenderState::setShader(value);
    }

private:
    LightsTrace *trace;
    std::map<const void *, std::string> *names;
};

// The driver over the trace state; a projection it is given is traced by its y scale's sign.
class LightsRenderer : public RenderRenderer {
public:
    LightsRenderer(Render *render, RenderState *trace_state, LightsTrace *trace)
        : RenderRenderer(render), trace(trace) {
        state = trace_state;
    }
    void setProjection(const mat4 &projection) override {
        if (trace_projection)
            trace->push_back(projection.m11 > 0.0f ? "projection 1" : "projection -1");
        RenderRenderer::setProjection(projection);
    }
    void setNodeFlag(int flag) { node_flag = uint8_t(flag); }
    void setLights(RenderLights *passes) { lights = passes; }
    int trace_projection = 0;

private:
    LightsTrace *trace;
};

// Draws through the trace state, the one render state it shares with the light passes.
class LightsPost : public RenderPost {
public:
    LightsPost(Render *render, RenderState *trace_state, LightsTrace *trace,
               std::map<const void *, std::string> *names)
        : RenderPost(render), trace(trace), names(names) {
        state = trace_state;
    }
    void set_projection_parameter(Material *material, Texture *) override {
        trace->push_back("post.projection " + (*names)[material]);
    }

private:
    LightsTrace *trace;
    std::map<const void *, std::string> *names;
};

// The light passes with their shadow steps recorded: a rendered map is the light's named
// depth (and colour) texture, kept with the light when keep is set.
class TraceLights : public RenderLights {
public:
    TraceLights(Render *render, RenderState *trace_state, RenderRenderer *trace_renderer,
                RenderPost *trace_post, LightsWorld *world, LightsTrace *trace,
                std::map<const void *, std::string> *names)
        : RenderLights(render), world(world), trace(trace), names(names) {
        state = trace_state;
        renderer = trace_renderer;
        post = trace_post;
    }

    int intersection_shadow_omni(Light *light, const Vector<Node *> &) override {
        return step("intersection", light);
    }
    int intersection_shadow_proj(Light *light, const Vector<Node *> &) override {
        return step("intersection", light);
    }
    int intersection_shadow_world(Light *light, const Vector<Node *> &) override {
        return step("intersection", light);
    }
    void render_shadow_omni(Light *light, Vector<RenderSurface *> &) override { map(light); }
    void render_shadow_proj(Light *light, Vector<RenderSurface *> &) override { map(light); }
    void render_shadow_world(Light *light, Vector<RenderSurface *> *) override { map(light); }

    void render_light_pass(int pass, Material *material, Shader *shader,
                           const RenderDeferredTextures *deferred) override {
        trace->push_back("draw " + std::to_string(pass) + " " +
                         (*names)[material != nullptr ? material->getLightDepth() : nullptr]);
        RenderLights::render_light_pass(pass, material, shader, deferred);
    }

    int keep = 0;

private:
    int step(const char *name, Light *light) {
        trace->push_back(std::string("shadow.") + name + " " + world->record(light).name);
        return keep;
    }
    void map(Light *light) {
        FakeLightRecord &r = world->record(light);
        trace->push_back("shadow.render " + r.name);
        auto depth = std::make_unique<KeptTexture>(nullptr, r.name + ".depth");
        auto color = std::make_unique<KeptTexture>(nullptr, r.name + ".color");
        (*names)[depth.get()] = r.name + ".depth";
        (*names)[color.get()] = r.name + ".color";
        r.depth = depth.get();
        r.color = color.get();
        maps.push_back(std::move(depth));
        maps.push_back(std::move(color));
    }

    LightsWorld *world;
    LightsTrace *trace;
    std::map<const void *, std::string> *names;
    std::vector<std::unique_ptr<KeptTexture>> maps;
};

// The real shadow maps of every light kind. Their caster lists are drawn for real, or, while
// record is set, recorded as "shadow.casters <n>" and "shadow.translucent <n>" with the view
// each depth list was drawn with.
class MapLights : public TraceLights {
public:
    MapLights(Render *render, RenderState *trace_state, RenderRenderer *trace_renderer,
              RenderPost *trace_post, LightsWorld *world, LightsTrace *trace,
              std::map<const void *, std::string> *names)
        : TraceLights(render, trace_state, trace_renderer, trace_post, world, trace, names),
          drawn(trace) {}

    void render_shadow_omni(Light *light, Vector<RenderSurface *> &casters) override {
        RenderLights::render_shadow_omni(light, casters);
    }
    void render_shadow_proj(Light *light, Vector<RenderSurface *> &casters) override {
        RenderLights::render_shadow_proj(light, casters);
    }
    void render_shadow_world(Light *light, Vector<RenderSurface *> *splits) override {
        RenderLights::render_shadow_world(light, splits);
    }
    void render_shadow_surfaces(Light *light, Vector<RenderSurface *> &list) override {
        if (!record) {
            RenderLights::render_shadow_surfaces(light, list);
            return;
        }
        drawn->push_back("shadow.casters " + std::to_string(list.size()));
        modelviews.push_back(renderer->getModelview());
        projections.push_back(renderer->getProjection());
    }
    void render_translucent_surfaces(Light *light, Vector<RenderSurface *> &list) override {
        if (!record)
            RenderLights::render_translucent_surfaces(light, list);
        else
            drawn->push_back("shadow.translucent " + std::to_string(list.size()));
    }

    int record = 1;
    std::vector<mat4> modelviews;
    std::vector<mat4> projections;

private:
    LightsTrace *drawn;
};

// A render whose depth textures, texture arrays, translucent shadows and flipped textures a test
// switches. Its shadow targets write "enable", "flush", "disable" and "layer" to the trace;
// made counts the textures it created.
class LightsRender : public TestRender {
public:
    int hasDepthTextures() const override { return depth_textures; }
    int getTextureArray() const override { return texture_array; }
    int getTranslucent() const override { return translucent; }
    Texture *createTextureShadowDepthProj(int size) override { return make("empty.depth", size); }
    Texture *createTextureShadowColorProj(int size) override { return make("empty.color", size); }
    TextureRender *createTextureRenderShadowDepthProj(int) override { return target(); }
    TextureRender *createTextureRenderShadowColorProj(int) override { return target(); }
    Texture *createTextureShadowDepthOmni(int size) override { return make("cube.depth", size); }
    Texture *createTextureShadowColorOmni(int size) override { return make("cube.color", size); }
    TextureRender *createTextureRenderShadowDepthOmni(int) override { return target(); }
    TextureRender *createTextureRenderShadowColorOmni(int) override { return target(); }

    int depth_textures = 1;
    int texture_array = 0;
    int translucent = 1;
    // Whether the textures it makes from then on are flipped.
    int flipped = 0;
    int made = 0;
    std::map<const void *, std::string> *names = nullptr;
    LightsTrace *trace = nullptr;

private:
    Texture *make(const char *name, int size) {
        auto *texture = new KeptTexture(nullptr, name, size, size);
        texture->flipped = flipped;
        (*names)[texture] = name;
        made++;
        return texture;
    }
    TextureRender *target() { return new LayerTarget(trace); }
};

class LightsFixture : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        lights_render = new LightsRender();
        lights_render->names = &names;
        lights_render->trace = &trace;
        render.reset(lights_render);
        engine_globals.render = lights_render;
        RenderSceneHost::set(&world);
        trace_state.setViewport(0, 0, 1280, 720);
        trace_renderer = std::make_unique<LightsRenderer>(lights_render, &trace_state, &trace);
        trace_post = std::make_unique<LightsPost>(lights_render, &trace_state, &trace, &names);
        lights = std::make_unique<TraceLights>(lights_render, &trace_state, trace_renderer.get(),
                                               trace_post.get(), &world, &trace, &names);
        trace_renderer->setLights(lights.get());
        trace_renderer->setProjection(perspective(60.0f, 16.0f / 9.0f, 0.5f, 400.0f));
        trace_renderer->setModelview(modelview);
        names[nullptr] = "null";
    }
    void TearDown() override {
        lights.reset();
        trace_post.reset();
        trace_renderer.reset();
        RenderSceneHost::set(nullptr);
        for (auto &material : owned_materials)
            delete material;
        NULLBackEndFixture::TearDown();
    }

    // A light of the type at the position, with the name the trace shows.
    FakeNode &addLight(int type, const std::string &name, const vec3 &position) {
        FakeNode &node = world.add(type, position);
        FakeLightRecord &r = world.record(&node);
        r.name = name;
        r.source.color = vec4(1.0f, 0.5f, 0.25f, 1.0f);
        r.source.radius = vec3(2.0f);
        r.source.shadow = 1;
        r.source.shadow_distance = 50.0f;
        r.source.fade_distance = 10.0f;
        r.source.camera_distance = 5.0f;
        r.source.projection = perspective(45.0f, 1.0f, 0.1f, 2.0f);
        r.source.num_splits = 4;
        return node;
    }
    static Light *light(FakeNode &node) { return reinterpret_cast<Light *>(&node); }

    // Replaces the light passes with others made over the same doubles.
    template <class Passes>
    Passes *useLights() {
        auto passes = std::make_unique<Passes>(lights_render, &trace_state, trace_renderer.get(),
                                               trace_post.get(), &world, &trace, &names);
        Passes *ret = passes.get();
        lights = std::move(passes);
        trace_renderer->setLights(ret);
        return ret;
    }
    // What the end of a view does with a light's maps: both go back to their pools.
    void releaseMaps(Light *l) {
        Texture *color = nullptr;
        Texture *depth = nullptr;
        world.takeLightTextures(l, color, depth);
        render->releaseTexture(color);
        render->releaseTexture(depth);
    }

    // A built-in light material with a shadowed and a plain shader for its pass.
    Material *addLightMaterial(const char *name, const char *pass) {
        auto *material = new Material();
        owned_materials.push_back(material);
        Xml xml;
        std::string option = std::string(pass) == "light_world" ? "receive_world_shadow"
                                                                : "receive_shadow";
        std::string text = std::string("<material name=\"") + name + "\"><shader pass=\"" + pass +
                           "\" " + option + "_defines=\"1 SHADOW\" vertex=\"s.vert\"/>" +
                           "<shader pass=\"" + pass + "\" vertex=\"p.vert\"/></material>";
        EXPECT_TRUE(xml.parse(text.c_str()));
        EXPECT_EQ(material->load(&xml), 1);
        host.materials[name] = material;
        names[material] = name;
        return material;
    }

    const mat4 modelview =
        lookAt(vec3(0.0f, -10.0f, 2.0f), vec3(0.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f));
    LightsTrace trace;
    std::map<const void *, std::string> names;
    LightsWorld world;
    LightsRender *lights_render = nullptr;
    LightsState trace_state{&trace, &names};
    std::unique_ptr<LightsRenderer> trace_renderer;
    std::unique_ptr<LightsPost> trace_post;
    std::unique_ptr<TraceLights> lights;
    std::vector<Material *> owned_materials;
};
