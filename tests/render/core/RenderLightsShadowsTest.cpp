// The shadow maps: their sizes, when a light's shadow step runs, and the projected light's maps
// as they are taken from the pools, drawn and given back.

#include "render/core/RenderScene.h"
#include "tests/render/core/LightsDoubles.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ShadowMapsTest : public LightsFixture {
protected:
    void SetUp() override {
        LightsFixture::SetUp();
        proj_lights = useLights<MapLights>();
        opaque.setCastShadow(1);
        translucent.setCastShadow(1);
        translucent.setCastTranslucent(1);
    }
    LightsTrace lines(const std::vector<std::string> &prefixes) const {
        return traceLines(trace, prefixes);
    }
    // Casters of the opaque and the translucent material, in that order.
    void addCasters(int num_opaque, int num_translucent) {
        records.clear();
        for (int i = 0; i < num_opaque + num_translucent; i++) {
            RenderSurface record;
            record.material = i < num_opaque ? &opaque : &translucent;
            records.append(record);
        }
        casters.clear();
        for (RenderSurface &record : records)
            casters.append(&record);
    }
    Light *addProjLight(const std::string &name) {
        Light *l = light(addLight(Node::LIGHT_PROJ, name, vec3(0.0f)));
        EXPECT_EQ(lights->set_light_proj(l), 1);
        return l;
    }

    RenderLightSource &source_of(FakeNode &node) { return world.record(&node).source; }

    MapLights *proj_lights = nullptr;
    Material opaque;
    Material translucent;
    Vector<RenderSurface> records;
    Vector<RenderSurface *> casters;
    RenderScene scene;
    Vector<Node *> excluded;
};

} // namespace

// Each halving of the map pairs with a doubling of the distance in light radii; sizes of 16 or
// less stay as they are.
TEST_F(ShadowMapsTest, MapSizesDropWithDistance) {
    struct Case {
        int size;
        float radius;
        float distance;
        int expected;
    };
    const Case cases[] = {
        {512, 10.0f, 100.0f, 64}, {512, 10.0f, 20.0f, 512}, {512, 10.0f, 20.5f, 256},
        {32, 1.0f, 100.0f, 16},   {16, 1.0f, 100.0f, 16},   {8, 1.0f, 100.0f, 8},
        {512, 10.0f, -5.0f, 512},
    };
    vec3 camera = vec3(trace_renderer->getCameraPosition());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        BoundSphere sphere(camera + vec3(c.distance + c.radius, 0.0f, 0.0f), c.radius);
        EXPECT_EQ(lights->get_shadow_size(sphere, c.size), c.expected);
    }
}

// A light's shadow step runs with depth textures, without render_force_no_shadows, with the
// light's flag, and, for omni and projected lights, within both distance limits.
TEST_F(ShadowMapsTest, ShadowStepsRunOnlyWhenAllowed) {
    struct Case {
        const char *what;
        int depth_textures;
        int force;
        int flag;
        float camera_distance;
        float render_distance;
        int local_drawn;
    };
    const Case cases[] = {
        {"allowed", 1, 0, 1, 5.0f, 100.0f, 1},
        {"no depth textures", 0, 0, 1, 5.0f, 100.0f, 0},
        {"forced off", 1, 1, 1, 5.0f, 100.0f, 0},
        {"light without shadows", 1, 0, 0, 5.0f, 100.0f, 0},
        {"at the light's reach", 1, 0, 1, 60.0f, 100.0f, 1},
        {"past the light's reach", 1, 0, 1, 60.5f, 100.0f, 0},
        {"past the render's distance", 1, 0, 1, 5.0f, 4.0f, 0},
    };
    const int types[] = {Node::LIGHT_OMNI, Node::LIGHT_PROJ, Node::LIGHT_WORLD};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lights_render->depth_textures = c.depth_textures;
        ScopedVariable force("render_force_no_shadows", c.force);
        render->setShadowDistance(c.render_distance);
        for (int type : types) {
            SCOPED_TRACE(type);
            FakeNode &node = addLight(type, "l", vec3(0.0f));
            world.record(&node).source.shadow = c.flag;
            world.record(&node).source.camera_distance = c.camera_distance;
            lights->keep = 1;
            trace.clear();
            if (type == Node::LIGHT_OMNI)
                lights->shadow_omni(light(node), excluded);
            else if (type == Node::LIGHT_PROJ)
                lights->shadow_proj(light(node), excluded);
            else
                lights->shadow_world(light(node), excluded);
            // A world light knows no distance limits.
            int drawn = type == Node::LIGHT_WORLD ? c.depth_textures && !c.force && c.flag
                                                  : c.local_drawn;
            LightsTrace expected;
            if (drawn)
                expected = {"shadow.intersection l"};
            EXPECT_EQ(lines({"shadow.intersection"}), expected);
        }
    }
}

// The stereo pre-pass renders every light of the scene in order, fitting world lights' splits
// first; the mono one renders only the main world light.
TEST_F(ShadowMapsTest, PrePassesWalkTheirLights) {
    FakeNode &omni = addLight(Node::LIGHT_OMNI, "omni", vec3(0.0f));
    FakeNode &proj = addLight(Node::LIGHT_PROJ, "proj", vec3(0.0f));
    FakeNode &sun = addLight(Node::LIGHT_WORLD, "sun", vec3(0.0f));
    FakeNode &moon = addLight(Node::LIGHT_WORLD, "moon", vec3(0.0f));
    for (FakeNode *node : {&omni, &proj, &sun, &moon})
        scene.lights.append(light(*node));
    scene.worldLight = light(sun);

    lights->renderShadows(&scene, excluded);
    EXPECT_EQ(lines({"shadow.intersection"}),
              (LightsTrace{"shadow.intersection omni", "shadow.intersection proj",
                           "shadow.intersection sun", "shadow.intersection moon"}));
    EXPECT_EQ(world.record(&sun).split_updates, 1);

    trace.clear();
    lights->renderWorldShadows(&scene, excluded);
    EXPECT_EQ(lines({"shadow.intersection"}), LightsTrace{"shadow.intersection sun"});
    EXPECT_EQ(world.record(&sun).split_updates, 2);
    EXPECT_EQ(world.record(&moon).split_updates, 1);
}

// Opaque casters go into the depth map and translucent ones into the colour map, which is made
// only when translucent shadows are on for the view, the render and the light. Every target
// goes back to its pool once drawn; the maps stay with the light.
TEST_F(ShadowMapsTest, ProjectedMapsSplitTheirCasters) {
    struct Case {
        const char *what;
        int skip;
        int render_translucent;
        int light_translucent;
        int num_translucent;
        LightsTrace drawn;
        int color;
    };
    const Case cases[] = {
        {"translucent", 0, 1, 1, 2, {"shadow.casters 3", "shadow.translucent 2"}, 1},
        {"skipped", 1, 1, 1, 2, {"shadow.casters 3"}, 0},
        {"render without", 0, 0, 1, 2, {"shadow.casters 3"}, 0},
        {"light without", 0, 1, 0, 2, {"shadow.casters 3"}, 0},
        {"no translucent casters", 0, 1, 1, 0, {"shadow.casters 3"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedVariable skip("render_skip_translucent", c.skip);
        lights_render->translucent = c.render_translucent;
        Light *l = addProjLight("p");
        world.record(l).source.translucent = c.light_translucent;
        addCasters(3, c.num_translucent);
        trace.clear();
        lights->render_shadow_proj(l, casters);
        EXPECT_EQ(lines({"shadow."}), c.drawn);
        int maps = 1 + c.color;
        EXPECT_EQ(lines({"enable", "flush", "disable"}).size(), size_t(3 * maps));
        EXPECT_NE(world.record(l).depth, nullptr);
        EXPECT_EQ(world.record(l).color != nullptr, c.color != 0);
        EXPECT_EQ(render->getNumTakenTextures(), maps);
        EXPECT_EQ(render->getNumTakenTargets(), 0);
        releaseMaps(l);
    }
}

// A light without casters still gets a map cleared to depth 1, and draws no list.
TEST_F(ShadowMapsTest, ALightWithoutCastersGetsAClearedMap) {
    Light *l = addProjLight("p");
    addCasters(0, 0);
    trace.clear();
    trace_state.clears.clear();
    lights->render_shadow_proj(l, casters);
    EXPECT_TRUE(lines({"shadow."}).empty());
    ASSERT_EQ(trace_state.clears.size(), 1u);
    EXPECT_EQ(trace_state.clears[0].mask, RenderState::BUFFER_DEPTH);
    EXPECT_EQ(trace_state.clears[0].depth, 1.0f);
    EXPECT_NE(world.record(l).depth, nullptr);
}

// A new map gives the light's previous one back first; three shadowed lights of a steady scene
// make their maps in the first frame and reuse them after.
TEST_F(ShadowMapsTest, MapsComeFromThePools) {
    Light *first = addProjLight("a");
    world.record(first).source.translucent = 1;
    addCasters(1, 1);
    lights->render_shadow_proj(first, casters);
    lights->render_shadow_proj(first, casters);
    EXPECT_EQ(render->getNumTakenTextures(), 2);
    releaseMaps(first);
    EXPECT_EQ(render->getNumTakenTextures(), 0);

    std::vector<Light *> steady = {addProjLight("b"), addProjLight("c"), addProjLight("d")};
    int saved_frame = engine_globals.frame;
    int made = 0;
    for (int frame = 1; frame <= 4; frame++) {
        SCOPED_TRACE(frame);
        engine_globals.frame = frame;
        for (Light *l : steady) {
            world.record(l).source.translucent = 1;
            lights->set_light_proj(l);
            lights->render_shadow_proj(l, casters);
        }
        for (Light *l : steady)
            releaseMaps(l);
        EXPECT_EQ(render->getNumTakenTextures(), 0);
        if (frame >= 2)
            EXPECT_EQ(lights_render->made, made);
        made = lights_render->made;
    }
    engine_globals.frame = saved_frame;
}

// The depth map draws with the light's bias, turned off after; a flipped target toggles the
// winding around each draw.
TEST_F(ShadowMapsTest, CasterDrawsAreBracketed) {
    struct Case {
        int flipped;
        LightsTrace expected;
    };
    const Case cases[] = {
        {0,
         {"offset 0.50 2.00", "shadow.casters 1", "offset 0.00 0.00", "shadow.translucent 1"}},
        {1,
         {"offset 0.50 2.00", "front 2", "shadow.casters 1", "front 2", "offset 0.00 0.00",
          "front 2", "shadow.translucent 1", "front 2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flipped);
        lights_render->flipped = c.flipped;
        FakeNode &node = addLight(Node::LIGHT_PROJ, "p", vec3(0.0f));
        // Maps of another size: the pools must not hand back those of the other case.
        world.record(&node).source.shadow_size = c.flipped;
        world.record(&node).source.translucent_size = c.flipped;
        world.record(&node).source.shadow_bias = 0.5f;
        world.record(&node).source.shadow_slope = 2.0f;
        world.record(&node).source.translucent = 1;
        ASSERT_EQ(lights->set_light_proj(light(node)), 1);
        addCasters(1, 1);
        trace.clear();
        lights->render_shadow_proj(light(node), casters);
        EXPECT_EQ(lines({"offset", "front", "shadow."}), c.expected);
        releaseMaps(light(node));
    }
}

// The light looks down its own axes from its shadow origin, mirrored in x, and in y unless the
// map is flipped.
TEST_F(ShadowMapsTest, ProjectedCastersSeeTheLightsView) {
    const glm::mat4 world = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(3, 1, 2)),
                                        glm::radians(30.0f), glm::normalize(glm::vec3(1, 2, 3)));
    const glm::vec3 offset(0.25f, -0.5f, 0.75f);
    for (int flipped : {0, 1}) {
        SCOPED_TRACE(flipped);
        lights_render->flipped = flipped;
        FakeNode &node = addLight(Node::LIGHT_PROJ, "p", vec3(0.0f));
        node.transform = mat4(glm::value_ptr(world));
        source_of(node).shadow_offset = vec3(offset.x, offset.y, offset.z);
        source_of(node).shadow_size = flipped;
        lights->set_light_proj(light(node));
        addCasters(1, 0);
        lights->render_shadow_proj(light(node), casters);
        glm::vec3 origin = glm::vec3(world * glm::vec4(offset, 1.0f));
        glm::mat4 expected = glm::scale(glm::mat4(1.0f), glm::vec3(-1, flipped ? 1 : -1, 1)) *
                             glm::mat4(glm::mat3(glm::inverse(world))) *
                             glm::translate(glm::mat4(1.0f), -origin);
        const float *got = proj_lights->modelviews.back().mat;
        for (int i = 0; i < 16; i++)
            EXPECT_NEAR(got[i], glm::value_ptr(expected)[i], 1e-5f) << i;
        releaseMaps(light(node));
    }
}

// Each split draws into its quadrant of the atlas, twice the split size; translucent casters go
// into the same quadrant of the colour atlas, drawn only for splits that have them.
TEST_F(ShadowMapsTest, WorldSplitsFillTheirQuadrants) {
    FakeNode &node = addLight(Node::LIGHT_WORLD, "sun", vec3(0.0f));
    RenderLightSource &source = source_of(node);
    source.shadow_size = 1;
    source.translucent_size = 0;
    source.translucent = 1;
    ASSERT_EQ(lights->set_light_world(light(node)), 1);
    // Splits of 2 opaque, 1 opaque and 1 translucent, none, and 1 translucent caster.
    addCasters(3, 2);
    Vector<RenderSurface *> splits[RenderLights::NUM_SPLITS];
    splits[0].append(casters[0]);
    splits[0].append(casters[1]);
    splits[1].append(casters[2]);
    splits[1].append(casters[3]);
    splits[3].append(casters[4]);
    trace.clear();
    lights->render_shadow_world(light(node), splits);

    auto viewport = [](int x, int y, int size) {
        return "viewport " + std::to_string(x * size) + " " + std::to_string(y * size) + " " +
               std::to_string(size) + " " + std::to_string(size);
    };
    int s = render->getShadowSizeWorld(1);
    int t = render->getShadowSizeWorld(0);
    ASSERT_NE(s, t);
    EXPECT_EQ(lines({"viewport", "shadow."}),
              (LightsTrace{viewport(0, 0, s), "shadow.casters 2", viewport(1, 0, s),
                           "shadow.casters 1", viewport(0, 1, s), viewport(1, 1, s),
                           viewport(1, 0, t), "shadow.translucent 1", viewport(1, 1, t),
                           "shadow.translucent 1"}));
    EXPECT_EQ(render->getNumTakenTextures(), 2);
    EXPECT_EQ(render->getNumTakenTargets(), 0);
    releaseMaps(light(node));
}
