// The forward light passes as one trace: which surfaces and decal pieces each light draws, with
// which shadow reception and maps, and when a light's maps are rendered, kept and given back.

#include "corelib/Xml.h"
#include "math/Transform.h"
#include "render/core/LightScissor.h"
#include "render/core/RenderScene.h"
#include "tests/render/core/LightsDoubles.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

class ForwardLightsTest : public LightsFixture {
protected:
    void SetUp() override {
        LightsFixture::SetUp();
        world.traceDraws(&trace, &names, &trace_state);
        lit_material = addSurfaceMaterial("lit");
    }
    void TearDown() override {
        world.releaseInherited();
        LightsFixture::TearDown();
    }

    // A surface material with a shadowed and a plain shader for each light pass.
    Material *addSurfaceMaterial(const std::string &name) {
        auto *material = new Material();
        owned_materials.push_back(material);
        std::string text = "<material name=\"" + name + "\">";
        for (const char *pass : {"light_spot", "light_omni", "light_proj", "light_world"}) {
            std::string option = std::string(pass) == "light_world" ? "receive_world_shadow"
                                                                    : "receive_shadow";
            text += std::string("<shader pass=\"") + pass + "\" " + option +
                    "_defines=\"1 SHADOW\" vertex=\"s.vert\"/><shader pass=\"" + pass +
                    "\" vertex=\"p.vert\"/>";
        }
        text += "</material>";
        Xml xml;
        EXPECT_TRUE(xml.parse(text.c_str()));
        EXPECT_EQ(material->load(&xml), 1);
        names[material] = name;
        return material;
    }
    // An object of one surface with a box of half size r at the position, in the list.
    FakeNode &addSurface(Vector<RenderSurface *> &list, const std::string &name,
                         const vec3 &position, float r = 0.5f, Material *material = nullptr) {
        FakeNode &object = world.add(Node::OBJECT_DUMMY, position);
        FakeSurface &surface = object.surfaces.emplace_back();
        surface.material = material != nullptr ? material : lit_material;
        surface.box = BoundBox(vec3(-r), vec3(r));
        names[&object] = name;
        RenderSurface &record = records.emplace_back();
        world.setSurface(record, reinterpret_cast<Object *>(&object), 0);
        list.append(&record);
        return object;
    }
    FakeSurfaceLighting &lighting(FakeNode &object) { return world.lighting(&object, 0); }
    FakeNode &addForwardLight(int type, const std::string &name, const vec3 &position) {
        FakeNode &node = addLight(type, name, position);
        scene.forwardLights.append(light(node));
        scene.lights.append(light(node));
        return node;
    }
    // A light that holds maps a pass before this one left with it.
    void giveMaps(FakeNode &node) {
        auto depth = std::make_unique<KeptTexture>(nullptr, "held");
        names[depth.get()] = world.record(&node).name + ".held";
        world.record(&node).depth = depth.get();
        held.push_back(std::move(depth));
    }
    void opaque(int shadows) {
        trace.clear();
        lights->renderOpacity(&scene, scene.opaqueSurfaces, excluded, shadows);
    }
    void transparent() {
        trace.clear();
        lights->renderTransparent(&scene, scene.transparentSurfaces, excluded);
    }
    LightsTrace lines(const std::vector<std::string> &prefixes) const {
        return traceLines(trace, prefixes);
    }

    RenderScene scene;
    Vector<Node *> excluded;
    Material *lit_material = nullptr;
    std::deque<RenderSurface> records;
    std::vector<std::unique_ptr<KeptTexture>> held;
};

// The test render's empty colour map of omni lights.
const std::string NO_OMNI_COLOR = "cube.color";

std::string lit(int pass, const std::string &item, const std::string &reach, int receive,
                const std::string &depth, const std::string &color,
                int z = RenderState::DEPTH_EQUAL, int cull = RenderState::CULL_BACK) {
    return "lit " + std::to_string(pass) + " " + item + " " + reach + " receive " +
           std::to_string(receive) + " depth " + depth + " color " + color + " cull " +
           std::to_string(cull) + " z " + std::to_string(z);
}

} // namespace

/* An omni light renders its map only for a receiver or when a later pass keeps it; a map
 * rendered for this pass alone goes back after it. Non-receivers draw with reception off.
 */
TEST_F(ForwardLightsTest, OmniMapsFollowTheReceivers) {
    FakeNode &omni = addForwardLight(Node::LIGHT_OMNI, "omni", vec3(0.0f));
    FakeNode &wall = addSurface(scene.opaqueSurfaces, "wall", vec3(0.5f, 0.0f, 0.0f));
    struct Case {
        int receives;
        int keep;
        LightsTrace expected;
        int kept;
    };
    const Case cases[] = {
        {0, 0,
         {"shadow.intersection omni", lit(8, "wall", "omni", 0, "empty.depth", NO_OMNI_COLOR)},
         0},
        {1, 0,
         {"shadow.intersection omni", "shadow.render omni",
          lit(8, "wall", "omni", 1, "omni.depth", "omni.color")},
         0},
        {0, 1,
         {"shadow.intersection omni", lit(8, "wall", "omni", 0, "empty.depth", NO_OMNI_COLOR),
          "shadow.render omni"},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.receives * 2 + c.keep);
        lighting(wall).receive_shadow = c.receives;
        lights->keep = c.keep;
        world.record(&omni).depth = nullptr;
        world.record(&omni).color = nullptr;
        opaque(1);
        EXPECT_EQ(lines({"shadow.", "lit"}), c.expected);
        EXPECT_EQ(world.record(&omni).depth != nullptr, c.kept != 0);
        // Every material is left receiving shadows, without light textures.
        EXPECT_EQ(lit_material->getLightReceiveShadow(Material::PASS_LIGHT_OMNI), 1);
        EXPECT_EQ(lit_material->getLightDepth(), nullptr);
    }
}

// The main world light's maps come from the pre-pass: it draws with the maps it holds and leaves
// its splits alone; another world light fits its splits, renders its maps and gives them back.
TEST_F(ForwardLightsTest, MainWorldLightNeverRendersItsMaps) {
    FakeNode &sun = addForwardLight(Node::LIGHT_WORLD, "sun", vec3(0.0f));
    FakeNode &moon = addForwardLight(Node::LIGHT_WORLD, "moon", vec3(0.0f));
    scene.worldLight = light(sun);
    giveMaps(sun);
    addSurface(scene.opaqueSurfaces, "ground", vec3(0.0f));
    opaque(1);
    EXPECT_EQ(lines({"shadow.", "lit"}),
              (LightsTrace{lit(10, "ground", "-", 1, "sun.held", "empty.color"),
                           "shadow.intersection moon", "shadow.render moon",
                           lit(10, "ground", "-", 1, "moon.depth", "moon.color")}));
    EXPECT_EQ(world.record(&sun).split_updates, 0);
    EXPECT_EQ(world.record(&moon).split_updates, 1);
    EXPECT_EQ(world.record(&moon).depth, nullptr);
    EXPECT_NE(world.record(&sun).depth, nullptr);
    // World lights reach everything and use no scissor.
    ScopedVariable use("render_use_scissors", 1);
    opaque(0);
    EXPECT_TRUE(lines({"scissor"}).empty());
    EXPECT_EQ(lines({"lit"}).size(), 2u);
}

/* A batch of four spot lights draws each surface it reaches once, whichever of its lights
 * reach it; a light's mask must meet both the surface's and its material's. Two-sided surfaces
 * are drawn again with the front faces culled.
 */
TEST_F(ForwardLightsTest, SpotBatchDrawsASurfaceOnce) {
    for (int i = 0; i < 4; i++)
        addForwardLight(Node::LIGHT_SPOT, "spot" + std::to_string(i), vec3(float(i), 0.0f, 0.0f));
    Material *two_sided = addSurfaceMaterial("two_sided");
    two_sided->setTwoSided(1);
    Material *masked = addSurfaceMaterial("masked");
    masked->setLightMask(2);
    addSurface(scene.opaqueSurfaces, "near_all", vec3(1.5f, 0.0f, 0.0f));
    addSurface(scene.opaqueSurfaces, "last_only", vec3(5.0f, 0.0f, 0.0f));
    lighting(addSurface(scene.opaqueSurfaces, "other_mask", vec3(1.5f, 0.0f, 0.0f))).light_mask =
        64;
    addSurface(scene.opaqueSurfaces, "masked_material", vec3(1.5f, 0.0f, 0.0f), 0.5f, masked);
    addSurface(scene.opaqueSurfaces, "far", vec3(40.0f, 0.0f, 0.0f));
    addSurface(scene.opaqueSurfaces, "sides", vec3(0.0f), 0.5f, two_sided);
    opaque(1);
    EXPECT_EQ(lines({"lit"}),
              (LightsTrace{lit(7, "near_all", "sphere", 1, "null", "null"),
                           lit(7, "last_only", "sphere", 1, "null", "null"),
                           lit(7, "sides", "sphere", 1, "null", "null"),
                           lit(7, "sides", "sphere", 1, "null", "null", RenderState::DEPTH_EQUAL,
                               RenderState::CULL_FRONT)}));
    EXPECT_EQ(render->getStatistics(Render::STATISTICS_LIGHTS), 4);
    EXPECT_EQ(trace_state.getCullFace(), RenderState::CULL_BACK);
    EXPECT_EQ(trace_state.getBlendSrc(), RenderState::BLEND_NONE);
}

/* A transparent receiver in an omni light's volume makes the opaque pass keep the map; the
 * transparent pass lights it with that map and renders none, and a light that holds no map
 * lights its receivers unshadowed.
 */
TEST_F(ForwardLightsTest, TransparentReceiverKeepsTheMap) {
    FakeNode &omni = addForwardLight(Node::LIGHT_OMNI, "omni", vec3(0.0f));
    FakeNode &bare = addForwardLight(Node::LIGHT_OMNI, "bare", vec3(0.0f));
    addSurface(scene.opaqueSurfaces, "floor", vec3(0.5f, 0.0f, 0.0f));
    addSurface(scene.transparentSurfaces, "glass", vec3(0.0f, 0.5f, 0.0f));
    lights->keep = 1;
    opaque(1);
    EXPECT_NE(world.record(&omni).depth, nullptr);
    // "bare" renders no map in the transparent pass, whatever it held after the opaque one.
    world.record(&bare).depth = nullptr;
    world.record(&bare).color = nullptr;
    transparent();
    const int z = RenderState::DEPTH_LEQUAL;
    EXPECT_EQ(lines({"shadow.", "lit"}),
              (LightsTrace{lit(8, "glass", "omni", 1, "omni.depth", "omni.color", z),
                           lit(8, "glass", "bare", 1, "empty.depth", NO_OMNI_COLOR, z)}));
}

/* With render_force_no_shadows every forward light draws all it lights with reception off. A
 * world light reaches every surface; omni and projected lights only those within their volume
 * that their objects do not leave out.
 */
TEST_F(ForwardLightsTest, ForcedOffShadowsTakeTheNonReceiverPath) {
    addForwardLight(Node::LIGHT_OMNI, "omni", vec3(0.0f));
    addForwardLight(Node::LIGHT_PROJ, "proj", vec3(0.0f));
    addForwardLight(Node::LIGHT_WORLD, "world", vec3(0.0f));
    addSurface(scene.opaqueSurfaces, "box", vec3(0.0f, 0.0f, -1.0f));
    addSurface(scene.opaqueSurfaces, "behind", vec3(0.0f, 0.0f, 3.0f));
    lighting(addSurface(scene.opaqueSurfaces, "left_out", vec3(0.0f, 0.0f, -1.0f))).outside = 1;
    ScopedVariable force("render_force_no_shadows", 1);
    opaque(1);
    EXPECT_EQ(lines({"shadow.", "lit"}),
              (LightsTrace{lit(8, "box", "omni", 0, "empty.depth", NO_OMNI_COLOR),
                           lit(9, "box", "proj", 0, "empty.depth", "empty.color"),
                           lit(10, "box", "-", 0, "empty.depth", "empty.color"),
                           lit(10, "behind", "-", 0, "empty.depth", "empty.color"),
                           lit(10, "left_out", "-", 0, "empty.depth", "empty.color")}));
}

/* Decal pieces are lit by every visible light, even a spot light whose portals cull it, with
 * the maps the light holds; pieces of materials without reception take the empty maps, and
 * pieces whose masks miss the light's are not drawn.
 */
TEST_F(ForwardLightsTest, DecalsAreLitThroughCullingPortals) {
    FakeNode &sector = world.add(Node::WORLD_SECTOR);
    FakePortal portal;
    const vec3 corners[] = {{500, 0, -1}, {502, 0, -1}, {502, 0, 1}, {500, 0, 1}};
    std::copy(std::begin(corners), std::end(corners), portal.points);
    sector.portals.push_back(portal);
    FakeNode &spot = addForwardLight(Node::LIGHT_SPOT, "spot", vec3(0.0f));
    world.record(&spot).sector = &sector;
    FakeNode &omni = addForwardLight(Node::LIGHT_OMNI, "omni", vec3(0.0f));
    giveMaps(omni);
    FakeNode &wall = addSurface(scene.opaqueSurfaces, "wall", vec3(0.0f));
    Material *plain = addSurfaceMaterial("plain");
    plain->setReceiveShadow(0);
    Vector<ObjectDecal *> decals;
    for (Material *material : {lit_material, plain}) {
        FakeDecal &piece = world.decal(wall, 0, material);
        names[&piece] = "decal." + names[material];
        decals.append(reinterpret_cast<ObjectDecal *>(&piece));
    }
    FakeDecal &masked = world.decal(wall, 0, lit_material);
    world.decal_masks[&masked] = 4;
    decals.append(reinterpret_cast<ObjectDecal *>(&masked));
    // A piece without a material has nothing to be lit with and is passed over.
    decals.append(reinterpret_cast<ObjectDecal *>(&world.decal(wall, 0, nullptr)));

    opaque(0);
    EXPECT_TRUE(lines({"lit 7"}).empty());
    trace.clear();
    lights->renderDecals(&scene, decals);
    const int z = RenderState::DEPTH_LEQUAL;
    EXPECT_EQ(lines({"lit"}),
              (LightsTrace{lit(7, "decal.lit", "-", 1, "null", "null", z),
                           lit(7, "decal.plain", "-", 0, "null", "null", z),
                           lit(8, "decal.lit", "-", 1, "omni.held", NO_OMNI_COLOR, z),
                           lit(8, "decal.plain", "-", 0, "empty.depth", NO_OMNI_COLOR, z)}));
    EXPECT_TRUE(lines({"scissor", "shadow."}).empty());
    EXPECT_EQ(plain->getLightReceiveShadow(Material::PASS_LIGHT_OMNI), 0);
    EXPECT_EQ(lit_material->getLightReceiveShadow(Material::PASS_LIGHT_OMNI), 1);
}

/* The omni light's lit test over random boxes equals a plain overlap of each surface's world
 * box with the light's world box (radius 2 about its centre), written with glm.
 */
TEST_F(ForwardLightsTest, OmniLitTestMatchesABoxOverlap) {
    addForwardLight(Node::LIGHT_OMNI, "omni", vec3(0.5f, 1.0f, 0.0f)).box =
        BoundBox(vec3(-2.0f), vec3(2.0f));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-5.0f, 5.0f);
    std::uniform_real_distribution<float> size(0.05f, 1.5f);
    std::vector<std::string> expected;
    const glm::vec3 light_min(-1.5f, -1.0f, -2.0f);
    const glm::vec3 light_max(2.5f, 3.0f, 2.0f);
    for (int i = 0; i < 200; i++) {
        glm::vec3 p(position(random), position(random), position(random));
        float r = size(random);
        std::string name = "s" + std::to_string(i);
        addSurface(scene.opaqueSurfaces, name, vec3(p.x, p.y, p.z), r);
        glm::bvec3 below = glm::lessThan(p + r, light_min);
        glm::bvec3 above = glm::greaterThan(p - r, light_max);
        if (!glm::any(below) && !glm::any(above))
            expected.push_back(lit(8, name, "omni", 1, "omni.depth", "omni.color"));
    }
    ASSERT_GT(expected.size(), 5u);
    opaque(1);
    EXPECT_EQ(lines({"lit"}), expected);
}

/* Kept setups: the transparent batches of a view set every light up again, and between
 * beginKeptSetups and endKeptSetups a light set up again from the same view, light transform,
 * block and scissor takes what its first setup left. Every draw must see the very block and
 * scissor that setting the light up afresh gives, through a spot batch that rewrites the block
 * between the others, a view that changes between batches and a light that moves.
 */
TEST_F(ForwardLightsTest, KeptSetupsGiveWhatEachSetupComputes) {
    FakeNode &omni = addForwardLight(Node::LIGHT_OMNI, "omni", vec3(0.5f, 0.0f, 0.0f));
    addForwardLight(Node::LIGHT_SPOT, "spot", vec3(0.0f, 0.5f, 0.0f));
    FakeNode &proj = addForwardLight(Node::LIGHT_PROJ, "proj", vec3(0.0f, 0.0f, 1.0f));
    addForwardLight(Node::LIGHT_WORLD, "world", vec3(0.0f));
    world.record(&proj).source.projection = perspective(90.0f, 1.0f, 0.1f, 4.0f);
    proj.transform = lookAt(vec3(0.0f, 0.0f, 1.0f), vec3(0.0f), vec3(0.0f, 1.0f, 0.0f));
    addSurface(scene.transparentSurfaces, "near", vec3(0.0f, 0.0f, 0.2f));
    addSurface(scene.transparentSurfaces, "side", vec3(1.0f, 0.0f, 0.0f));
    ScopedVariable use("render_use_scissors", 1);
    // What each draw saw: its trace line, the block's bytes and the scissor's rectangle.
    std::vector<std::string> seen;
    world.on_draw = [&](Object *, int, Light *) {
        const RenderLights::LightParameters &p = lights->getLightParameters();
        const LightScissor &s = trace_renderer->getLightScissor();
        std::string line(reinterpret_cast<const char *>(&p), sizeof(p));
        float rect[4] = {s.getX(), s.getY(), s.getWidth(), s.getHeight()};
        line.append(reinterpret_cast<const char *>(rect), sizeof(rect));
        seen.push_back(line);
    };
    const mat4 turned = lookAt(vec3(3.0f, -9.0f, 2.5f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
    struct Step {
        const char *what;
        std::function<void()> before;
    };
    const Step steps[] = {
        {"again", [] {}},
        {"again", [] {}},
        {"turned view", [&] { trace_renderer->setModelview(turned); }},
        {"again", [] {}},
        {"moved omni", [&] { omni.transform = translate(vec3(0.0f, 0.0f, 0.6f)); }},
        {"moved proj", [&] { proj.transform = translate(vec3(0.2f, 0.0f, 1.0f)); }},
        {"again", [] {}},
    };
    auto run = [&](int keep) {
        trace_renderer->setModelview(modelview);
        omni.transform = translate(vec3(0.5f, 0.0f, 0.0f));
        proj.transform = lookAt(vec3(0.0f, 0.0f, 1.0f), vec3(0.0f), vec3(0.0f, 1.0f, 0.0f));
        std::vector<std::vector<std::string>> batches;
        if (keep)
            lights->beginKeptSetups();
        for (const Step &step : steps) {
            step.before();
            seen.clear();
            transparent();
            std::vector<std::string> batch = lines({"lit", "scissor"});
            batch.insert(batch.end(), seen.begin(), seen.end());
            batches.push_back(batch);
        }
        if (keep)
            lights->endKeptSetups();
        return batches;
    };
    // The block keeps what no setup writes: a first run leaves the state both runs start from.
    run(0);
    std::vector<std::vector<std::string>> fresh = run(0);
    std::vector<std::vector<std::string>> kept = run(1);
    ASSERT_EQ(fresh.size(), kept.size());
    for (size_t i = 0; i < fresh.size(); i++) {
        SCOPED_TRACE(std::to_string(i) + ": " + steps[i].what);
        // Each light drew something, or the test would show nothing.
        EXPECT_GE(fresh[i].size(), 8u);
        EXPECT_EQ(fresh[i], kept[i]);
    }
}
