// The shadow caster gathering: which surfaces of the objects a light reaches cast into its maps,
// when the maps stay with the light for the view, and which splits of a world light list each
// caster (against a brute force in Python).

#include "tests/render/core/CasterWorld.h"
#include "tests/render/core/LightsDoubles.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using CasterLightsWorld = CasterWorld<LightsWorld>;

// The light passes with the real caster gathering and its lists in view.
class CasterLights : public TraceLights {
public:
    using TraceLights::TraceLights;
    int intersection_shadow_omni(Light *light, const Vector<Node *> &excluded) override {
        return RenderLights::intersection_shadow_omni(light, excluded);
    }
    int intersection_shadow_proj(Light *light, const Vector<Node *> &excluded) override {
        return RenderLights::intersection_shadow_proj(light, excluded);
    }
    int intersection_shadow_world(Light *light, const Vector<Node *> &excluded) override {
        return RenderLights::intersection_shadow_world(light, excluded);
    }
    const Vector<RenderSurface> &records() const { return caster_records; }
    // Per record, the splits that list it as bits.
    std::vector<int> splitMasks() const {
        std::vector<int> masks(caster_records.size(), 0);
        for (int i = 0; i < NUM_SPLITS; i++) {
            for (const RenderSurface *record : split_casters[i])
                masks[record - caster_records.begin()] |= 1 << i;
        }
        return masks;
    }
    int numListed(int split) const { return split_casters[split].size(); }
    // What the pre-passes take from the renderer.
    void setViewportMask(int mask) { viewport_mask = mask; }
};

// The trace driver with the stereo frame's flag.
class CasterStereoRenderer : public LightsRenderer {
public:
    using LightsRenderer::LightsRenderer;
    void setStereo(int flag) { stereo_flag = uint8_t(flag); }
};

class ShadowCastersTest : public LightsFixture {
protected:
    void SetUp() override {
        LightsFixture::SetUp();
        lights.reset();
        auto driver = std::make_unique<CasterStereoRenderer>(lights_render, &trace_state, &trace);
        stereo = driver.get();
        trace_renderer = std::move(driver);
        trace_renderer->setProjection(perspective(60.0f, 16.0f / 9.0f, 0.5f, 400.0f));
        trace_renderer->setModelview(modelview);
        casters_lights =
            std::make_unique<CasterLights>(lights_render, &trace_state, trace_renderer.get(),
                                           trace_post.get(), &casters, &trace, &names);
        trace_renderer->setLights(casters_lights.get());
        casters_lights->setViewportMask(1);
        RenderSceneHost::set(&casters);
        render->setShadowDistance(100.0f);
    }
    void TearDown() override {
        casters_lights.reset();
        LightsFixture::TearDown();
    }

    // A light of the type in the casters' world.
    Light *addCasterLight(int type, const vec3 &position) {
        FakeNode &node = addLight(type, "l", position);
        casters.record(&node) = world.record(&node);
        return light(node);
    }
    // The split caster cases' sun.
    Light *addSun() {
        Light *sun = addCasterLight(Node::LIGHT_WORLD, vec3(0.0f));
        setCasterSun(casters.record(sun).source);
        casters_lights->set_light_world(sun);
        return sun;
    }
    // A material that casts and receives both kinds of shadows, in the first light mask.
    Material *addCasterMaterial() {
        Material *material = materials.emplace_back(std::make_unique<Material>()).get();
        material->setCastShadow(1);
        material->setReceiveShadow(1);
        material->setCastWorldShadow(1);
        material->setReceiveWorldShadow(1);
        material->setLightMask(1);
        material->setViewportMask(1);
        return material;
    }
    // A shadow casting object of cubes of the half size at the position, each surface of its own
    // material unless one is given.
    FakeNode &addCaster(const vec3 &position, int num_surfaces = 1, float half = 0.5f,
                        Material *material = nullptr) {
        FakeNode &object = casters.add(Node::OBJECT_MESH, position);
        object.box = BoundBox(vec3(-half), vec3(half));
        for (int s = 0; s < num_surfaces; s++) {
            FakeSurface &surface = object.surfaces.emplace_back();
            surface.material = material != nullptr ? material : addCasterMaterial();
            surface.box = object.box;
        }
        return object;
    }
    int gather(int type, Light *l) {
        if (type == Node::LIGHT_OMNI)
            return casters_lights->intersection_shadow_omni(l, excluded);
        if (type == Node::LIGHT_PROJ)
            return casters_lights->intersection_shadow_proj(l, excluded);
        return casters_lights->intersection_shadow_world(l, excluded);
    }
    // Sets the light up and gathers its casters.
    int setUpAndGather(int type, Light *l) {
        if (type == Node::LIGHT_OMNI)
            casters_lights->set_light_omni(l);
        else if (type == Node::LIGHT_PROJ)
            casters_lights->set_light_proj(l);
        else
            casters_lights->set_light_world(l);
        return gather(type, l);
    }

    CasterLightsWorld casters;
    CasterStereoRenderer *stereo = nullptr;
    std::unique_ptr<CasterLights> casters_lights;
    std::vector<std::unique_ptr<Material>> materials;
    Vector<Node *> excluded;
};

// What a case changes in the scene of one caster and its light.
struct CasterScene {
    CasterLightsWorld &world;
    FakeNode &object;
    FakeCasterSurface &flags;
    Material &material;
    Vector<Node *> &excluded;
    Render &render;
};

struct CasterCase {
    const char *what;
    std::function<void(CasterScene &)> change;
    int records;
};

} // namespace

// An omni or projected light's caster passes every test; the objects its sphere meets are
// queued for the update whether they cast or not, and those not skipped are marked.
TEST_F(ShadowCastersTest, LocalCastersPassEveryTest) {
    const CasterCase cases[] = {
        {"casts", [](CasterScene &) {}, 1},
        {"not a caster type", [](CasterScene &s) { s.world.caster(s.object).caster = 0; }, 0},
        {"surface flag off",
         [](CasterScene &s) { s.flags.flags = RenderSceneHost::SURFACE_CAST_WORLD_SHADOW; }, 0},
        {"material option off", [](CasterScene &s) { s.material.setCastShadow(0); }, 0},
        {"other surface light mask", [](CasterScene &s) { s.flags.light_mask = 2; }, 0},
        {"other material light mask", [](CasterScene &s) { s.material.setLightMask(2); }, 0},
        {"other viewport", [](CasterScene &s) { s.object.surfaces[0].viewport_mask = 0; }, 0},
        {"other material viewport", [](CasterScene &s) { s.material.setViewportMask(2); }, 0},
        {"no material", [](CasterScene &s) { s.object.surfaces[0].material = nullptr; }, 0},
        {"surface disabled", [](CasterScene &s) { s.object.surfaces[0].enabled = 0; }, 0},
        {"out of its distances",
         [](CasterScene &s) {
             s.object.uses_distances = 1;
             s.object.surfaces[0].visible = 0;
         },
         0},
        {"out of distances unused", [](CasterScene &s) { s.object.surfaces[0].visible = 0; }, 1},
        {"outside the light", [](CasterScene &s) { s.flags.outside = 1; }, 0},
        {"excluded", [](CasterScene &s) { s.excluded.append(FakeWorld::node(s.object)); }, 0},
        {"not loaded", [](CasterScene &s) { s.object.loaded = 0; }, 0},
        {"past the shadow distance", [](CasterScene &s) { s.render.setShadowDistance(9.0f); }, 0},
        {"within the shadow distance", [](CasterScene &s) { s.render.setShadowDistance(11.0f); },
         1},
    };
    for (int type : {Node::LIGHT_OMNI, Node::LIGHT_PROJ}) {
        for (const CasterCase &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (type == Node::LIGHT_OMNI ? " omni" : " proj"));
            casters.top.clear();
            casters.updated.clear();
            excluded.clear();
            render->setShadowDistance(100.0f);
            // The camera stands 10 units in front of the caster; the light shines down on it.
            FakeNode &object = addCaster(vec3(0.0f));
            FakeNode &beside = addCaster(vec3(50.0f, 0.0f, 0.0f));
            Light *l = addCasterLight(type, vec3(0.0f, 0.0f, 1.2f));
            CasterScene scene{
                casters,  object, casters.surface(object, 0), *object.surfaces[0].material,
                excluded, *render};
            c.change(scene);
            setUpAndGather(type, l);
            EXPECT_EQ(casters_lights->records().size(), c.records);
            EXPECT_EQ(casters_lights->numListed(0), c.records);
            EXPECT_EQ(casters.updated, std::vector<Object *>{reinterpret_cast<Object *>(&object)})
                << "the other object lies beyond the light's sphere";
            int skipped = !object.loaded || excluded.size() > 0;
            EXPECT_EQ(casters.caster(object).shadow_marks, skipped ? 0 : 1);
            EXPECT_EQ(casters.caster(beside).shadow_marks, 0);
        }
    }
}

// An omni light's caster whose shadow falls behind the camera is dropped; a projected light's
// caster must also lie in the light's own frustum.
TEST_F(ShadowCastersTest, LocalCastersMustShadowTheView) {
    struct Case {
        const char *what;
        int type;
        vec3 light;
        vec3 object;
        int records;
    };
    const Case cases[] = {
        {"omni, shadow into the view", Node::LIGHT_OMNI, vec3(0.0f, 0.0f, 1.2f), vec3(0.0f), 1},
        {"omni, shadow behind the camera", Node::LIGHT_OMNI, vec3(0.0f, -29.0f, 2.0f),
         vec3(0.0f, -30.0f, 2.0f), 0},
        {"proj, below the light", Node::LIGHT_PROJ, vec3(0.0f, 0.0f, 1.2f), vec3(0.0f), 1},
        {"proj, beside the light's cone", Node::LIGHT_PROJ, vec3(0.0f, 0.0f, 0.0f),
         vec3(0.0f, 0.0f, 1.3f), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        casters.top.clear();
        addCaster(c.object);
        setUpAndGather(c.type, addCasterLight(c.type, c.light));
        EXPECT_EQ(casters_lights->records().size(), c.records);
    }
}

// The maps stay with the light for the view when a transparent receiver or a decal receiver in
// view reads them later, and always in the stereo frame.
TEST_F(ShadowCastersTest, ReceiversInViewKeepTheMaps) {
    const CasterCase cases[] = {
        {"opaque receiver", [](CasterScene &) {}, 0},
        {"transparent receiver", [](CasterScene &s) { s.material.setBlendFunc(1, 1); }, 1},
        {"transparent, surface flag off",
         [](CasterScene &s) {
             s.material.setBlendFunc(1, 1);
             s.flags.flags =
                 RenderSceneHost::SURFACE_CAST_SHADOW | RenderSceneHost::SURFACE_CAST_WORLD_SHADOW;
         },
         0},
        {"transparent, material option off",
         [](CasterScene &s) {
             s.material.setBlendFunc(1, 1);
             s.material.setReceiveShadow(0);
             s.material.setReceiveWorldShadow(0);
         },
         0},
        {"transparent, out of view",
         [](CasterScene &s) {
             s.material.setBlendFunc(1, 1);
             s.object.transform.m13 = -30.0f;
         },
         0},
        {"decal receiver", [](CasterScene &s) { s.world.decal(s.object, 0, &s.material); }, 1},
    };
    for (int type : {Node::LIGHT_OMNI, Node::LIGHT_PROJ, Node::LIGHT_WORLD}) {
        for (const CasterCase &c : cases) {
            for (int stereo_flag : {0, 1}) {
                SCOPED_TRACE(std::string(c.what) + " type " + std::to_string(type) +
                             (stereo_flag ? " stereo" : ""));
                casters.top.clear();
                stereo->setStereo(stereo_flag);
                FakeNode &object = addCaster(vec3(0.0f));
                Material &material = *object.surfaces[0].material;
                Light *l = type == Node::LIGHT_WORLD ? addSun()
                                                     : addCasterLight(type, vec3(0.0f, 0.0f, 1.2f));
                CasterScene scene{casters,  object,   casters.surface(object, 0),
                                  material, excluded, *render};
                c.change(scene);
                EXPECT_EQ(setUpAndGather(type, l), stereo_flag ? 1 : c.records);
            }
        }
    }
}

// A decal piece keeps the maps only when it is drawn in the viewport, lit by the light and its
// material receives this kind of shadow.
TEST_F(ShadowCastersTest, DecalReceiversMatchTheLight) {
    struct Case {
        const char *what;
        int viewport_mask;
        int light_mask;
        int receive;
        int receive_world;
        int keep_omni;
        int keep_world;
    };
    const Case cases[] = {
        {"receives both", 1, 1, 1, 1, 1, 1},      {"other viewport", 0, 1, 1, 1, 0, 0},
        {"other light mask", 1, 2, 1, 1, 0, 0},   {"local shadows only", 1, 1, 1, 0, 1, 0},
        {"world shadows only", 1, 1, 0, 1, 0, 1},
    };
    for (const Case &c : cases) {
        for (int type : {Node::LIGHT_OMNI, Node::LIGHT_WORLD}) {
            SCOPED_TRACE(std::string(c.what) + " type " + std::to_string(type));
            casters.top.clear();
            FakeNode &object = addCaster(vec3(0.0f));
            Material *piece_material = addCasterMaterial();
            piece_material->setReceiveShadow(c.receive);
            piece_material->setReceiveWorldShadow(c.receive_world);
            FakeDecal &piece = casters.decal(object, 0, piece_material);
            piece.viewport_mask = c.viewport_mask;
            casters.decal_light_masks[reinterpret_cast<ObjectDecal *>(&piece)] = c.light_mask;
            Light *l =
                type == Node::LIGHT_WORLD ? addSun() : addCasterLight(type, vec3(0.0f, 0.0f, 1.2f));
            EXPECT_EQ(setUpAndGather(type, l),
                      type == Node::LIGHT_WORLD ? c.keep_world : c.keep_omni);
        }
    }
}

// World light casters: none inside sectors, the distance test only for objects of several
// surfaces, and the world flags and options instead of the local ones.
TEST_F(ShadowCastersTest, WorldCastersOutsideSectors) {
    const CasterCase cases[] = {
        {"casts", [](CasterScene &) {}, 1},
        {"object in a sector", [](CasterScene &s) { s.world.caster(s.object).sector = 1; }, 0},
        {"surface of a sector", [](CasterScene &s) { s.object.surfaces[0].sector = 1; }, 0},
        {"world flag off",
         [](CasterScene &s) { s.flags.flags = RenderSceneHost::SURFACE_CAST_SHADOW; }, 0},
        {"world option off", [](CasterScene &s) { s.material.setCastWorldShadow(0); }, 0},
        {"local option off", [](CasterScene &s) { s.material.setCastShadow(0); }, 1},
        {"single surface past the distance",
         [](CasterScene &s) { s.render.setShadowDistance(5.0f); }, 1},
        {"excluded", [](CasterScene &s) { s.excluded.append(FakeWorld::node(s.object)); }, 0},
    };
    for (const CasterCase &c : cases) {
        SCOPED_TRACE(c.what);
        casters.top.clear();
        excluded.clear();
        render->setShadowDistance(100.0f);
        FakeNode &object = addCaster(vec3(0.0f));
        CasterScene scene{
            casters,  object, casters.surface(object, 0), *object.surfaces[0].material,
            excluded, *render};
        c.change(scene);
        Light *sun = addSun();
        gather(Node::LIGHT_WORLD, sun);
        EXPECT_EQ(casters_lights->records().size(), c.records);
        EXPECT_EQ(casters.caster(object).shadow_marks,
                  casters.caster(object).sector || excluded.size() > 0 ? 0 : 1);
    }
}

// An object of several surfaces past the shadow distance casts none of them; one surface alone
// casts at any distance.
TEST_F(ShadowCastersTest, OnlyObjectsOfSeveralSurfacesStopAtTheDistance) {
    struct Case {
        int surfaces;
        float distance;
        int records;
    };
    const Case cases[] = {{1, 100.0f, 1}, {1, 5.0f, 1}, {2, 100.0f, 2}, {2, 5.0f, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.surfaces) + " at " + std::to_string(c.distance));
        casters.top.clear();
        render->setShadowDistance(c.distance);
        addCaster(vec3(0.0f, 20.0f, 0.0f), c.surfaces);
        gather(Node::LIGHT_WORLD, addSun());
        EXPECT_EQ(casters_lights->records().size(), c.records);
    }
}

// A caster that fits split 0 with room for twice its radius is listed there only; one across
// split 0's border goes on to the next split it meets, as far as its own split limit allows.
TEST_F(ShadowCastersTest, WorldCastersStopAtTheFirstSplitThatHoldsThem) {
    struct Case {
        const char *what;
        vec3 position;
        float half;
        int max_split;
        int splits;
    };
    const Case cases[] = {
        {"inside split 0", vec3(0.0f, 10.0f, 0.0f), 1.0f, 4, 1},
        {"near split 0's border", vec3(17.0f, 10.0f, 0.0f), 1.0f, 4, 3},
        {"across split 0's border", vec3(20.0f, 10.0f, 0.0f), 1.0f, 4, 3},
        {"across, limited to split 0", vec3(20.0f, 10.0f, 0.0f), 1.0f, 1, 1},
        {"no splits at all", vec3(0.0f, 10.0f, 0.0f), 1.0f, 0, 0},
        {"outside split 0", vec3(30.0f, 10.0f, 0.0f), 1.0f, 4, 2},
        {"outside every split", vec3(-140.0f, -140.0f, 0.0f), 1.0f, 4, 0},
    };
    trace_renderer->setModelview(
        lookAt(vec3(0.0f, 0.0f, 400.0f), vec3(0.0f), vec3(0.0f, 1.0f, 0.0f)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        casters.top.clear();
        FakeNode &object = addCaster(c.position, 1, c.half);
        casters.surface(object, 0).max_split = c.max_split;
        gather(Node::LIGHT_WORLD, addSun());
        ASSERT_EQ(casters_lights->records().size(), 1);
        EXPECT_EQ(casters_lights->splitMasks()[0], c.splits);
    }
}

// The split lists of 10^4 random casters equal a brute force over the split rectangles.
TEST_F(ShadowCastersTest, WorldSplitsMatchABruteForce) {
    constexpr int COUNT = 10000;
    trace_renderer->setProjection(perspective(60.0f, 16.0f / 9.0f, 0.5f, 1000.0f));
    trace_renderer->setModelview(
        lookAt(vec3(0.0f, 0.0f, 400.0f), vec3(0.0f), vec3(0.0f, 1.0f, 0.0f)));
    Light *sun = addSun();
    const RenderLightSource &source = casters.record(sun).source;
    std::ostringstream input;
    input.precision(9);
    auto write = [&](const mat4 &m) {
        for (float v : m.mat)
            input << v << " ";
        input << "\n";
    };
    input << 7 << " " << COUNT << "\n";
    write(source.projection);
    write(source.modelview);
    input << source.num_splits << "\n";
    for (int i = 0; i < source.num_splits; i++) {
        write(source.split_projections[i]);
        write(source.split_modelviews[i]);
    }
    ProcessResult python =
        runProgram({"/usr/bin/python3", std::string(VELORIN_SOURCE_DIR) +
                                            "/tests/render/core/scripts/shadow_splits.py"},
                   {.input = input.str()});
    ASSERT_EQ(python.status, 0) << python.output;

    std::istringstream lines(python.output);
    std::vector<int> expected;
    Material *material = addCasterMaterial();
    float x, y, z, half;
    int max_split, mask;
    while (lines >> x >> y >> z >> half >> max_split >> mask) {
        FakeNode &object = addCaster(vec3(x, y, z), 1, half, material);
        casters.surface(object, 0).max_split = max_split;
        expected.push_back(mask);
    }
    ASSERT_EQ(expected.size(), size_t(COUNT));
    gather(Node::LIGHT_WORLD, sun);
    const Vector<RenderSurface> &records = casters_lights->records();
    ASSERT_EQ(records.size(), COUNT) << "every caster lies in view";
    std::vector<int> masks = casters_lights->splitMasks();
    int mismatches = 0;
    for (int i = 0; i < COUNT; i++)
        mismatches += masks[i] != expected[i];
    EXPECT_EQ(mismatches, 0);
}
