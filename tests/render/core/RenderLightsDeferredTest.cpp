// The deferred light pass as one trace: which lights draw with which shader and textures, their
// shadow steps, blending, scissors and statistics.

#include "render/core/RenderScene.h"
#include "tests/render/core/LightsDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

extern ConsoleVariableBool render_use_scissors;
extern ConsoleVariableBool render_show_scissors;

namespace {

class DeferredLightsTest : public LightsFixture {
protected:
    void SetUp() override {
        LightsFixture::SetUp();
        names[&depth] = "deferred.depth";
        deferred.depth = &depth;
    }

    // The four built-in materials, their shaders named "<kind>" or "<kind>.shadow".
    void addMaterials(const std::vector<std::string> &skip = {}) {
        struct Kind {
            const char *material;
            const char *pass;
            int num;
            const char *name;
        };
        const Kind kinds[] = {{"render_light_spot", "light_spot", Material::PASS_LIGHT_SPOT, "spot"},
                              {"render_light_omni", "light_omni", Material::PASS_LIGHT_OMNI, "omni"},
                              {"render_light_proj", "light_proj", Material::PASS_LIGHT_PROJ, "proj"},
                              {"render_light_world", "light_world", Material::PASS_LIGHT_WORLD,
                               "world"}};
        for (const Kind &kind : kinds) {
            if (std::find(skip.begin(), skip.end(), kind.name) != skip.end())
                continue;
            Material *material = addLightMaterial(kind.material, kind.pass);
            material->setLightReceiveShadow(kind.num, 1);
            names[material->getAmbientShader(kind.num)] = std::string(kind.name) + ".shadow";
            material->setLightReceiveShadow(kind.num, 0);
            names[material->getAmbientShader(kind.num)] = kind.name;
        }
    }
    void run(int shadows) {
        trace.clear();
        lights->renderDeferred(&scene, &deferred, excluded, shadows);
    }
    LightsTrace lines(const std::vector<std::string> &prefixes) const {
        return traceLines(trace, prefixes);
    }
    int drawnLights() const { return render->getStatistics(Render::STATISTICS_LIGHTS); }

    RenderScene scene;
    RenderDeferredTextures deferred = {};
    FakeTexture depth;
    Vector<Node *> excluded;
};

} // namespace

// Without "render_light_omni" the omni light alone is left out, view after view, with one
// error for them all.
TEST_F(DeferredLightsTest, AMissingMaterialSkipsItsLightsOnly) {
    addMaterials({"omni"});
    const int types[] = {Node::LIGHT_SPOT, Node::LIGHT_OMNI, Node::LIGHT_PROJ, Node::LIGHT_WORLD};
    const char *kinds[] = {"spot", "omni", "proj", "world"};
    for (int i = 0; i < 4; i++)
        scene.deferredLights.append(light(addLight(types[i], kinds[i], vec3(0.0f))));
    run(0);
    EXPECT_EQ(lines({"draw", "shader"}),
              (LightsTrace{"draw 7 null", "shader spot", "draw 9 empty.depth", "shader proj",
                           "draw 10 empty.depth", "shader world"}));
    EXPECT_EQ(log.texts("e"),
              std::vector<std::string>{
                  "RenderLights::get_material(): can't find \"render_light_omni\" material\n"});
    EXPECT_EQ(lines({"post.projection"}),
              (LightsTrace{"post.projection render_light_spot", "post.projection render_light_proj",
                           "post.projection render_light_world"}));
    EXPECT_EQ(drawnLights(), 3);
    run(0);
    EXPECT_EQ(log.texts("e").size(), 1u);
}

// Five spot lights of one mask draw as four and one; the one's other slots are black lights
// of radius 1. Each draw adds blended, and the node view adds no lights to the statistics.
TEST_F(DeferredLightsTest, SpotLightsDrawInBatchesOfFour) {
    addMaterials();
    for (int i = 0; i < 5; i++)
        scene.deferredLights.append(
            light(addLight(Node::LIGHT_SPOT, "spot" + std::to_string(i), vec3(float(i), 0, 0))));
    run(1);
    EXPECT_EQ(lines({"draw", "blend"}), (LightsTrace{"blend 2 2", "draw 7 null", "blend 0 0",
                                                     "blend 2 2", "draw 7 null", "blend 0 0"}));
    EXPECT_EQ(drawnLights(), 5);
    const RenderLights::LightParameters &p = lights->getLightParameters();
    EXPECT_EQ(p.position[0].x, 4.0f);
    EXPECT_EQ(p.radius[0], 2.0f);
    for (int i = 1; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.color[i], vec4(0.0f));
        EXPECT_EQ(p.position[i], vec4(0.0f));
        EXPECT_EQ(p.radius[i], 1.0f);
        EXPECT_EQ(p.attenuation[i], 1.0f);
        EXPECT_EQ(p.diffuse[i], 1.0f);
        EXPECT_EQ(p.specular[i], 1.0f);
        EXPECT_EQ(p.power[i], 1.0f);
    }

    trace_renderer->setNodeFlag(1);
    run(1);
    EXPECT_EQ(lines({"draw"}).size(), 2u);
    EXPECT_EQ(drawnLights(), 5);
}

// Lights behind the camera, or whose portals hide them, draw nothing and count nothing.
TEST_F(DeferredLightsTest, CulledLightsAreNotCounted) {
    addMaterials();
    FakeNode &sector = world.add(Node::WORLD_SECTOR);
    FakePortal portal;
    // A portal far off to the side of the view.
    const vec3 corners[] = {{500, 0, -1}, {502, 0, -1}, {502, 0, 1}, {500, 0, 1}};
    std::copy(std::begin(corners), std::end(corners), portal.points);
    sector.portals.push_back(portal);
    struct Case {
        int type;
        vec3 position;
        int in_sector;
    };
    const Case cases[] = {
        {Node::LIGHT_SPOT, vec3(0, -40, 2), 0},
        {Node::LIGHT_SPOT, vec3(0, 0, 0), 1},
        {Node::LIGHT_OMNI, vec3(0, -40, 2), 0},
        {Node::LIGHT_OMNI, vec3(0, 0, 0), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        scene.deferredLights.clear();
        FakeNode &node = addLight(c.type, "culled", c.position);
        if (c.in_sector)
            world.record(&node).sector = &sector;
        scene.deferredLights.append(light(node));
        run(0);
        EXPECT_TRUE(lines({"draw"}).empty());
        EXPECT_EQ(drawnLights(), 0);
    }
}

// render_force_no_shadows turns every light to its plain shader and the empty depth texture.
TEST_F(DeferredLightsTest, ForcedOffShadowsUseThePlainShaders) {
    addMaterials();
    const int types[] = {Node::LIGHT_OMNI, Node::LIGHT_PROJ, Node::LIGHT_WORLD};
    for (int i = 0; i < 3; i++)
        scene.deferredLights.append(light(addLight(types[i], "l" + std::to_string(i), vec3(0.0f))));
    const LightsTrace shadowed = {
        "shadow.intersection l0", "shadow.render l0", "draw 8 l0.depth", "shader omni.shadow",
        "shadow.intersection l1", "shadow.render l1", "draw 9 l1.depth", "shader proj.shadow",
        "shadow.intersection l2", "shadow.render l2", "draw 10 l2.depth", "shader world.shadow"};
    const LightsTrace plain = {"draw 8 empty.depth", "shader omni", "draw 9 empty.depth",
                               "shader proj", "draw 10 empty.depth", "shader world"};
    struct Case {
        int force;
        const LightsTrace *expected;
    };
    for (const Case &c : {Case{0, &shadowed}, Case{1, &plain}}) {
        SCOPED_TRACE(c.force);
        ScopedVariable force("render_force_no_shadows", c.force);
        run(1);
        EXPECT_EQ(lines({"shadow.", "draw", "shader"}), *c.expected);
    }
}

// Maps rendered for the pass alone go back to the pool after it; kept ones stay with the light.
TEST_F(DeferredLightsTest, MapsGoBackUnlessKept) {
    addMaterials();
    FakeNode &omni = addLight(Node::LIGHT_OMNI, "omni", vec3(0.0f));
    scene.deferredLights.append(light(omni));
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        lights->keep = keep;
        world.record(&omni).depth = nullptr;
        world.record(&omni).color = nullptr;
        run(1);
        EXPECT_EQ(world.record(&omni).depth != nullptr, keep != 0);
        EXPECT_EQ(world.record(&omni).color != nullptr, keep != 0);
        // The material forgets the light's textures after the pass either way.
        Material *material = host.materials["render_light_omni"];
        EXPECT_EQ(material->getLightDepth(), nullptr);
        EXPECT_EQ(material->getLightColor(), nullptr);
        EXPECT_EQ(material->getLightImage(), nullptr);
    }
}

// Shadows are rendered only within the light's reach (shadow distance 50 plus fade distance
// 10) and the render's shadow distance, with depth textures, for a view that asks for them.
TEST_F(DeferredLightsTest, ShadowDistanceLimits) {
    addMaterials();
    FakeNode &omni = addLight(Node::LIGHT_OMNI, "omni", vec3(0.0f));
    scene.deferredLights.append(light(omni));
    struct Case {
        float camera_distance;
        float render_distance;
        int depth_textures;
        int shadow;
        int shadows;
        size_t rendered;
    };
    const Case cases[] = {
        {60.0f, 100.0f, 1, 1, 1, 1}, {60.5f, 100.0f, 1, 1, 1, 0}, {30.0f, 30.0f, 1, 1, 1, 1},
        {30.5f, 30.0f, 1, 1, 1, 0},  {5.0f, 100.0f, 0, 1, 1, 0},  {5.0f, 100.0f, 1, 0, 1, 0},
        {5.0f, 100.0f, 1, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.camera_distance);
        FakeLightRecord &r = world.record(&omni);
        r.source.camera_distance = c.camera_distance;
        r.source.shadow = c.shadow;
        lights_render->setShadowDistance(c.render_distance);
        lights_render->depth_textures = c.depth_textures;
        run(c.shadows);
        EXPECT_EQ(lines({"shadow.render"}).size(), c.rendered);
        EXPECT_EQ(lines({"draw"}).size(), 1u);
    }
}

// The main world light's maps come from the pre-pass: it never renders them here and leaves
// its splits alone; another world light fits its splits to the view and renders its maps.
TEST_F(DeferredLightsTest, MainWorldLightIsDrawnWithoutShadows) {
    addMaterials();
    FakeNode &sun = addLight(Node::LIGHT_WORLD, "sun", vec3(0.0f));
    FakeNode &moon = addLight(Node::LIGHT_WORLD, "moon", vec3(0.0f));
    scene.deferredLights.append(light(sun));
    scene.deferredLights.append(light(moon));
    scene.worldLight = light(sun);
    run(1);
    EXPECT_EQ(lines({"shadow.", "draw"}),
              (LightsTrace{"draw 10 empty.depth", "shadow.intersection moon", "shadow.render moon",
                           "draw 10 moon.depth"}));
    EXPECT_EQ(world.record(&sun).split_updates, 0);
    EXPECT_EQ(world.record(&moon).split_updates, 1);
    // World lights draw over the whole screen.
    EXPECT_TRUE(lines({"scissor"}).empty());
}

// A flipped depth texture turns the projection's y and the winding around the draw.
TEST_F(DeferredLightsTest, FlippedDepthFlipsTheWinding) {
    addMaterials();
    scene.deferredLights.append(light(addLight(Node::LIGHT_SPOT, "spot", vec3(0.0f))));
    trace_renderer->trace_projection = 1;
    for (int flipped : {0, 1}) {
        SCOPED_TRACE(flipped);
        depth.flipped = flipped;
        run(0);
        LightsTrace expected = flipped ? LightsTrace{"projection -1", "front 2", "front 2"}
                                       : LightsTrace{"projection 1"};
        EXPECT_EQ(lines({"projection", "front"}), expected);
    }
}

// With scissors on, a light's pass is limited to its rectangle and the rectangle shown on
// request; the full rectangle comes back after it.
TEST_F(DeferredLightsTest, ScissorsLimitTheLightPass) {
    addMaterials();
    scene.deferredLights.append(light(addLight(Node::LIGHT_OMNI, "omni", vec3(0.0f))));
    struct Case {
        int use;
        int show;
        size_t scissors;
        int shown;
    };
    for (const Case &c : {Case{0, 1, 0, 0}, Case{1, 0, 2, 0}, Case{1, 1, 2, 1}}) {
        SCOPED_TRACE(c.use * 2 + c.show);
        ScopedVariable use("render_use_scissors", c.use);
        ScopedVariable show("render_show_scissors", c.show);
        visualizer.setEnabled(1);
        visualizer.clear();
        run(0);
        LightsTrace scissors = lines({"scissor"});
        ASSERT_EQ(scissors.size(), c.scissors);
        if (c.scissors != 0) {
            EXPECT_NE(scissors[0], "scissor 0.00 0.00 1.00 1.00");
            EXPECT_EQ(scissors[1], "scissor 0.00 0.00 1.00 1.00");
        }
        EXPECT_EQ(visualizer.getNumPrimitives() > 0, c.shown != 0);
    }
}
