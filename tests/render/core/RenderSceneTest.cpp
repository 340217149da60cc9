// The visibility pass of RenderScene over a fake world, against tables of cases and a
// brute-force reference.

#include "render/core/RenderScene.h"

#include "corelib/CPUExt.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "tests/render/core/FakeScene.h"
#include "tests/render/core/RenderDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

// A render whose deferred, alpha-fade and tessellation modes a test sets.
class SceneRender : public TestRender {
public:
    // The three modes are plain fields behind the overrides, so a test can change them between two
    // runs of the same scene.
    int getDeferred() const override { return deferred; }
    int getAlphaFade() const override { return alpha_fade; }
    int getTessellation() const override { return tessellation; }

    // Mode 1 is the starting value because in it each light is classified on its own; in the light
    // cases mode 0 keeps a light forward even when forced, and mode 2 defers it without further
    // reason.
    int deferred = 1;
    int alpha_fade = 0;
    int tessellation = 0;
};

using SurfaceSet = std::set<std::pair<const FakeNode *, int>>;

// The camera sits at the origin and looks along +y with z up, 90 degrees wide.
class RenderSceneTest : public RenderFixture {
protected:
    // The order matters: `renderer()` dereferences `scene_render`, and `opaque` comes from
    // `material()`, which relies on nothing set here. The world is installed before any test body
    // can run the pass.
    void SetUp() override {
        RenderFixture::SetUp();
        scene_render = std::make_unique<SceneRender>();
        engine_globals.render = scene_render.get();
        RenderSceneHost::set(&world);
        // With 90 degrees and an aspect of 1, a point is between the side planes when |x| and |z|
        // are no greater than y. At y = 10 the view therefore reaches from x = -10 to 10, which
        // the positions in the tests below count on.
        renderer().setProjection(perspective(90.0f, 1.0f, 0.1f, 1000.0f));
        renderer().setModelview(lookAt(vec3(0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
        opaque = material();
    }
    // The host and the global pointer are cleared before `scene_render` is freed and before the
    // `world` member goes, so neither is left pointing at a destroyed object.
    void TearDown() override {
        RenderSceneHost::set(nullptr);
        engine_globals.render = nullptr;
        scene_render.reset();
        RenderFixture::TearDown();
    }

    RenderRenderer &renderer() { return *scene_render->getRenderer(); }

    // Each call makes a new material. The vector holds owning pointers, so the returned address
    // stays valid when the vector grows. A blend function is what puts a surface in the
    // transparent list.
    Material *material(int transparent = 0) {
        Material *m = materials.emplace_back(std::make_unique<Material>()).get();
        if (transparent)
            m->setBlendFunc(Material::BLEND_SRC_ALPHA, Material::BLEND_ONE_MINUS_SRC_ALPHA);
        return m;
    }
    // Tests keep the returned reference while adding more nodes, so the world must not move its
    // records. Every surface starts with the shared `opaque` material, and a test that needs
    // another one replaces it afterwards.
    FakeNode &object(const vec3 &position, int surfaces = 1, FakeWorld *into = nullptr) {
        FakeNode &node = into == nullptr ? world.add(Node::OBJECT_DUMMY, position)
                                         : world.make(Node::OBJECT_DUMMY, position);
        for (int s = 0; s < surfaces; s++)
            node.surfaces.emplace_back().material = opaque;
        return node;
    }
    FakeNode &light(const vec3 &position, int type = Node::LIGHT_OMNI) {
        return world.add(type, position);
    }

    // The pass works on a local copy of the frustum and may add portals to it while it walks
    // sectors. The check afterwards requires that every portal added was taken off again; one left
    // behind would narrow whatever is tested next.
    void run(const Vector<Node *> &excluded = Vector<Node *>()) {
        BoundFrustum frustum = renderer().getFrustum();
        scene.intersection(frustum, &renderer().getOccluder(), excluded);
        EXPECT_EQ(frustum.getNumPortals(), 0);
    }
    // Both lists are merged into one set of node and surface index, so order is lost and a surface
    // listed twice counts once. Tests that care about duplicates look at the list sizes or use
    // `listed()`.
    SurfaceSet visible() const {
        SurfaceSet set;
        for (const Vector<RenderSurface *> *list : {&scene.opaqueSurfaces, &scene.transparentSurfaces}) {
            for (const RenderSurface *s : *list)
                set.insert({&FakeWorld::of(s->object), s->surface});
        }
        return set;
    }
    // Keeps the order of the list, so comparing the result also checks the order in which lights
    // were collected.
    std::vector<const FakeNode *> lights(const Vector<Light *> &list) const {
        std::vector<const FakeNode *> nodes;
        for (const Light *l : list)
            nodes.push_back(&FakeWorld::of(l));
        return nodes;
    }
    // Keeps the order of the list as well; the slicing test reads the slice borders out of it.
    std::vector<const FakeDecal *> decals() {
        std::vector<const FakeDecal *> found;
        for (ObjectDecal *d : scene.getDecals())
            found.push_back(&FakeWorld::decalOf(d));
        return found;
    }

    std::unique_ptr<SceneRender> scene_render;
    FakeWorld world;
    // The same scene serves every `run()` of a test, and the expectations after a second run
    // describe that run alone, so the pass has to replace its lists and not append to them.
    RenderScene scene;
    // Owns what the nodes, surfaces and pieces refer to by raw pointer.
    std::vector<std::unique_ptr<Material>> materials;
    Material *opaque = nullptr;
};

TEST_F(RenderSceneTest, EmptyWorldGivesEmptyListsAndNoWorldLight) {
    run();
    EXPECT_EQ(scene.opaqueSurfaces.size(), 0);
    EXPECT_EQ(scene.transparentSurfaces.size(), 0);
    EXPECT_EQ(scene.lights.size(), 0);
    EXPECT_EQ(scene.objects.size(), 0);
    EXPECT_EQ(scene.sectors.size(), 0);
    EXPECT_EQ(scene.getDecals().size(), 0);
    EXPECT_EQ(scene.worldLight, nullptr);
}

// Object `a` gives one opaque and one transparent surface and `b` one opaque, hence 2 and 1, while
// `objects` counts 2 because an object is listed once however many of its surfaces are seen.
TEST_F(RenderSceneTest, SplitsSurfacesByTransparencyAndCountsVisibleObjects) {
    FakeNode &a = object(vec3(0.0f, 10.0f, 0.0f), 2);
    a.surfaces[1].material = material(1);
    FakeNode &b = object(vec3(2.0f, 10.0f, 0.0f));
    run();
    EXPECT_EQ(scene.opaqueSurfaces.size(), 2);
    ASSERT_EQ(scene.transparentSurfaces.size(), 1);
    EXPECT_EQ(&FakeWorld::of(scene.transparentSurfaces[0]->object), &a);
    EXPECT_EQ(scene.objects.size(), 2);
    EXPECT_EQ(a.visible, 1);
    EXPECT_EQ(b.visible, 1);
    // The object's scaled camera distance is copied into its records.
    float expected = length(a.worldSphere().getCenter()) - a.worldSphere().getRadius();
    // The camera is at the origin, so the length of the sphere's centre is its distance, and
    // taking off the radius gives the distance to the nearest point of the sphere.
    EXPECT_FLOAT_EQ(a.render_distance, expected);
}

// Object 3k's piece has expired in each slice of 3: removing it moves the slice's last piece
// into its place, so the merged order shows where each part's slice began and ended.
TEST_F(RenderSceneTest, SeventeenObjectsAreSlicedThreeByThree) {
    std::vector<FakeDecal *> pieces;
    for (int i = 0; i < 17; i++) {
        FakeNode &o = object(vec3(float(i) - 8.0f, 20.0f, 0.0f));
        FakeDecal &piece = world.decal(o, 0, opaque);
        piece.expired = i % 3 == 0;
        pieces.push_back(&piece);
    }
    run();
    // The slice 0, 1, 2 loses 0, and 2 moves into its place, giving 2, 1. The last slice holds
    // only 15 and 16 and leaves 16. A single slice of all 17 would begin with 16 instead.
    std::vector<const FakeDecal *> expected;
    for (int i : {2, 1, 5, 4, 8, 7, 11, 10, 14, 13, 16})
        expected.push_back(pieces[i]);
    EXPECT_EQ(decals(), expected);
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(pieces[i]->destroyed, i % 3 == 0 ? 1 : 0) << i;
    // An expired piece takes only itself away; its object is still collected.
    EXPECT_EQ(scene.opaqueSurfaces.size(), 17);
}

TEST_F(RenderSceneTest, FewerObjectsThanPartsAreEachTestedOnce) {
    for (int i = 0; i < 5; i++)
        object(vec3(float(i), 20.0f, 0.0f));
    run();
    EXPECT_EQ(scene.opaqueSurfaces.size(), 5);
    // A count of 2 would mean that two parts shared an object, and 0 that a border skipped one.
    for (const FakeNode &n : world.records)
        EXPECT_EQ(n.distance_updates, 1);
}

// One object at `position` with the given number of surfaces. The number selects the kind of test
// the scene applies to it.
struct CullCase {
    // Used as the suffix of the generated test name, so it must be unique within its suite and
    // hold only letters, digits and underscores.
    const char *name;
    vec3 position;
    int surfaces;
    // Surfaces expected in the lists.
    int visible;
};

class CullTest : public RenderSceneTest, public testing::WithParamInterface<CullCase> {};

TEST_P(CullTest, WorldAnswerThenSurfaceTests) {
    // With culling off, the world hands over objects the camera cannot see, so anything missing
    // from the lists was dropped by the scene's own surface tests.
    world.cull = 0;
    object(GetParam().position, GetParam().surfaces);
    run();
    EXPECT_EQ(int(visible().size()), GetParam().visible);
}

// An object with one surface is taken on the world's answer alone, so it is kept even behind the
// camera. With more surfaces each is tested. The counts 2 and 20 lie on either side of 16, where
// the way of testing changes.
INSTANTIATE_TEST_SUITE_P(
    Objects, CullTest,
    testing::Values(CullCase{"one_surface_behind_kept", vec3(0.0f, -10.0f, 0.0f), 1, 1},
                    CullCase{"two_surfaces_behind_dropped", vec3(0.0f, -10.0f, 0.0f), 2, 0},
                    CullCase{"many_surfaces_behind_dropped", vec3(0.0f, -10.0f, 0.0f), 20, 0},
                    CullCase{"two_surfaces_ahead", vec3(0.0f, 10.0f, 0.0f), 2, 2},
                    CullCase{"many_surfaces_ahead", vec3(0.0f, 10.0f, 0.0f), 20, 20}),
    [](const testing::TestParamInfo<CullCase> &info) { return std::string(info.param.name); });

TEST_F(RenderSceneTest, PartlyVisibleObjectKeepsOnlyItsVisibleSurfaces) {
    std::vector<FakeNode *> partly;
    // One count below 16 and one above, so that both ways of testing surfaces are exercised.
    for (int count : {3, 20}) {
        FakeNode &o = object(vec3(0.0f, 10.0f, float(count) * 0.1f), count);
        // The box is 200 units wide, so the object is never entirely inside the view and its
        // surfaces have to be tested one by one. At y = 9 to 11 the view ends at |x| = 11 at most,
        // far short of the x = 60 where surface 1 begins.
        o.box = BoundBox(vec3(-100.0f, -1.0f, -1.0f), vec3(100.0f, 1.0f, 1.0f));
        // Surface 1 lies far off to the side, outside the 90-degree view.
        o.surfaces[1].box = BoundBox(vec3(60.0f, -1.0f, -1.0f), vec3(62.0f, 1.0f, 1.0f));
        partly.push_back(&o);
    }
    run();
    // The object with 3 surfaces keeps 2 and the one with 20 keeps 19; the loop below checks that
    // the missing one is surface 1 in both.
    EXPECT_EQ(int(visible().size()), 2 + 19);
    for (FakeNode *o : partly)
        EXPECT_EQ(visible().count({o, 1}), 0u) << o->surfaces.size();
}

// `change` gets the node and the material of its only surface, and breaks one rule before the run.
struct DrawableCase {
    const char *name;
    std::function<void(FakeNode &, Material &)> change;
    int visible;
};

class DrawableTest : public RenderSceneTest, public testing::WithParamInterface<DrawableCase> {};

TEST_P(DrawableTest, SurfaceRules) {
    FakeNode &o = object(vec3(0.0f, 10.0f, 0.0f));
    // The surface gets a material of its own, so a case that alters it leaves `opaque` as it was.
    o.surfaces[0].material = material();
    GetParam().change(o, *o.surfaces[0].material);
    run();
    EXPECT_EQ(int(visible().size()), GetParam().visible);
}

// A single failed condition is enough to drop the surface. The surface's `visible` flag counts
// only when the object uses distances, which is why clearing it drops the surface in
// "out_of_distance" but not in "distance_flag_unused".
INSTANTIATE_TEST_SUITE_P(
    Rules, DrawableTest,
    testing::Values(
        DrawableCase{"plain", [](FakeNode &, Material &) {}, 1},
        DrawableCase{"disabled", [](FakeNode &o, Material &) { o.surfaces[0].enabled = 0; }, 0},
        DrawableCase{"owned_by_sector", [](FakeNode &o, Material &) { o.surfaces[0].sector = 1; },
                     0},
        DrawableCase{"out_of_distance",
                     [](FakeNode &o, Material &) {
                         o.uses_distances = 1;
                         o.surfaces[0].visible = 0;
                     },
                     0},
        DrawableCase{"distance_flag_unused", [](FakeNode &o, Material &) { o.surfaces[0].visible = 0; },
                     1},
        DrawableCase{"viewport_mask",
                     [](FakeNode &o, Material &) { o.surfaces[0].viewport_mask = 0; }, 0},
        DrawableCase{"material_viewport_mask",
                     [](FakeNode &, Material &m) { m.setViewportMask(0); }, 0},
        DrawableCase{"no_material", [](FakeNode &o, Material &) { o.surfaces[0].material = nullptr; },
                     0},
        DrawableCase{"particles_empty", [](FakeNode &o, Material &) { o.empty_particles = 1; }, 0},
        DrawableCase{"beyond_max_distance", [](FakeNode &o, Material &) { o.max_distance = 5.0f; },
                     0}),
    [](const testing::TestParamInfo<DrawableCase> &info) { return std::string(info.param.name); });

// `deferred_mode` is the render's setting, `force` the value of the console variable, and
// `deferred` the light's own flag; together with the distance they decide which list the light
// joins.
struct LightCase {
    const char *name;
    int type;
    int deferred_mode;
    int force;
    int deferred;
    // The light's deferred distance minus its camera distance, in float steps: 0 at it, -1 just
    // before it (the light is beyond), or far away.
    int steps;
    vec3 color;
    // In lights, deferred, forward.
    int expected[3];
};

class LightTest : public RenderSceneTest, public testing::WithParamInterface<LightCase> {};

TEST_P(LightTest, ClassifiesTheLight) {
    const LightCase &c = GetParam();
    ScopedVariable force("render_force_deferred", c.force);
    scene_render->deferred = c.deferred_mode;
    FakeNode &l = light(vec3(0.0f, 10.0f, 0.0f), c.type);
    l.color = c.color;
    l.deferred = c.deferred;
    // Computed with the same expression the scene is expected to use, since the cases at the limit
    // differ by a single float step and any other rounding would turn them over.
    float d = length(l.worldSphere().getCenter()) - l.worldSphere().getRadius();
    // For -1, `nextafter` towards zero gives the largest float below `d`, so the light is beyond
    // its deferred distance by the smallest possible amount. Equality leaves the light forward and
    // this one step makes it deferred, which pins the comparison as strict.
    l.deferred_distance = c.steps == 0 ? d : c.steps == -1 ? std::nextafter(d, 0.0f) : 1e9f;
    run();
    int got[3] = {scene.lights.size(), scene.deferredLights.size(), scene.forwardLights.size()};
    EXPECT_EQ(got[0], c.expected[0]);
    EXPECT_EQ(got[1], c.expected[1]);
    EXPECT_EQ(got[2], c.expected[2]);
}

const vec3 white(1.0f);

// A black or nearly black light and a probe are left out altogether. Any other light is in
// `lights` and in exactly one of the two further lists. Mode 0 wins over the forcing variable, the
// light's flag and its distance; in mode 1 any one of those three is enough to defer it.
INSTANTIATE_TEST_SUITE_P(
    Lights, LightTest,
    testing::Values(
        LightCase{"forward", Node::LIGHT_OMNI, 1, 0, 0, 1, white, {1, 0, 1}},
        LightCase{"black", Node::LIGHT_OMNI, 1, 0, 0, 1, vec3(0.0f), {0, 0, 0}},
        LightCase{"almost_black", Node::LIGHT_SPOT, 1, 0, 0, 1, vec3(1e-7f), {0, 0, 0}},
        LightCase{"probe", Node::LIGHT_PROB, 1, 0, 0, 1, white, {0, 0, 0}},
        LightCase{"mode_0_forced", Node::LIGHT_OMNI, 0, 1, 1, -1, white, {1, 0, 1}},
        LightCase{"mode_2", Node::LIGHT_PROJ, 2, 0, 0, 1, white, {1, 1, 0}},
        LightCase{"forced", Node::LIGHT_OMNI, 1, 1, 0, 1, white, {1, 1, 0}},
        LightCase{"deferred_light", Node::LIGHT_WORLD, 1, 0, 1, 1, white, {1, 1, 0}},
        LightCase{"at_deferred_distance", Node::LIGHT_OMNI, 1, 0, 0, 0, white, {1, 0, 1}},
        LightCase{"beyond_deferred_distance", Node::LIGHT_OMNI, 1, 0, 0, -1, white, {1, 1, 0}}),
    [](const testing::TestParamInfo<LightCase> &info) { return std::string(info.param.name); });

TEST_F(RenderSceneTest, LightsOutsideTheViewportMaskOrDistanceAreLeftOut) {
    FakeNode &masked = light(vec3(0.0f, 10.0f, 0.0f));
    masked.viewport_mask = 0;
    FakeNode &far = light(vec3(0.0f, 50.0f, 0.0f));
    FakeNode &beyond_own = light(vec3(0.0f, 15.0f, 0.0f));
    beyond_own.max_distance = 5.0f;
    FakeNode &near = light(vec3(0.0f, 12.0f, 0.0f));
    // With the limit at 20, `far` at y = 50 fails it, `beyond_own` at 15 passes it but fails its
    // own limit of 5, and `near` at 12 passes both.
    scene_render->setLightDistance(20.0f);
    run();
    EXPECT_EQ(lights(scene.lights), (std::vector<const FakeNode *>{&near}));
    EXPECT_EQ(far.camera_distance, -1.0f);
    EXPECT_EQ(masked.camera_distance, -1.0f);
}

TEST_F(RenderSceneTest, WorldLightIsTheFirstWithScatteringElseTheFirst) {
    // With no scattering light in the world the first world light is the fallback. The second run
    // adds one that scatters, and it must win although it comes later.
    FakeNode &first = light(vec3(0.0f), Node::LIGHT_WORLD);
    run();
    // The scene handles a fake node through a `Light` pointer with the same address, so identity
    // can be compared after a cast.
    EXPECT_EQ(scene.worldLight, reinterpret_cast<Light *>(&first));
    FakeNode &scattering = light(vec3(0.0f), Node::LIGHT_WORLD);
    scattering.scattering = 1;
    run();
    EXPECT_EQ(scene.worldLight, reinterpret_cast<Light *>(&scattering));
}

TEST_F(RenderSceneTest, OccludersNearerThanTheirDistanceAreDrawnTerrainNotInReflections) {
    FakeNode &box = world.add(Node::WORLD_OCCLUDER, vec3(0.0f, 10.0f, 0.0f));
    FakeNode &mesh = world.add(Node::WORLD_OCCLUDER_MESH, vec3(0.0f, 10.0f, 0.0f));
    // The mesh is about 10 units away, beyond its limit of 5, so it is never drawn, while the
    // other two are.
    mesh.occluder_distance = 5.0f;
    FakeNode &terrain = world.add(Node::WORLD_OCCLUDER_TERRAIN, vec3(0.0f, 10.0f, 0.0f));
    run();
    EXPECT_EQ(box.occluder_draws, 1);
    EXPECT_EQ(mesh.occluder_draws, 0);
    EXPECT_EQ(terrain.occluder_draws, 1);
    // Drawing counts add up over the runs: in the reflection the box goes from 1 to 2 and the
    // terrain stays at 1.
    renderer().setReflectionFlag(1);
    run();
    EXPECT_EQ(box.occluder_draws, 2);
    EXPECT_EQ(terrain.occluder_draws, 1);
    // The occlusion buffer is used only once something was drawn into it.
    EXPECT_EQ(world.with_occluder, 0);
}

// A sector at y = 20 seen through a 4 x 4 portal at y = 15.
class SectorTest : public RenderSceneTest {
protected:
    // The box is relative to the node, so it spans y = 15 to 30 and the portal lies in its front
    // face. Portal points are given directly in world coordinates. Seen from the origin, the
    // opening lets through |x| up to 2/15 of y, which is about 3.3 at y = 25.
    FakeNode &make_sector() {
        FakeNode &sector = world.add(Node::WORLD_SECTOR, vec3(0.0f, 20.0f, 0.0f));
        sector.box = BoundBox(vec3(-50.0f, -5.0f, -50.0f), vec3(50.0f, 10.0f, 50.0f));
        FakePortal &portal = sector.portals.emplace_back();
        portal.points[0] = vec3(-2.0f, 15.0f, -2.0f);
        portal.points[1] = vec3(2.0f, 15.0f, -2.0f);
        portal.points[2] = vec3(2.0f, 15.0f, 2.0f);
        portal.points[3] = vec3(-2.0f, 15.0f, 2.0f);
        return sector;
    }
    // The node is made without being added to the world's own query, so the pass can reach it only
    // by walking the sector.
    FakeNode &inside(FakeNode &sector, const vec3 &position) {
        FakeNode &o = world.make(Node::OBJECT_DUMMY, position);
        o.surfaces.emplace_back().material = opaque;
        sector.nodes.push_back(&o);
        return o;
    }
};

TEST_F(SectorTest, NodesBehindThePortalAreCollectedAndOthersNot) {
    FakeNode &sector = make_sector();
    FakeNode &seen = inside(sector, vec3(0.0f, 25.0f, 0.0f));
    // At y = 25 the view alone reaches x = 25, so this object is inside the camera's planes and
    // only the portal, which ends near 3.3, rules it out.
    FakeNode &hidden = inside(sector, vec3(20.0f, 25.0f, 0.0f));
    FakeNode &sector_light = world.make(Node::LIGHT_OMNI, vec3(0.5f, 25.0f, 0.0f));
    sector.lights.push_back(&sector_light);
    run();
    EXPECT_EQ(visible(), (SurfaceSet{{&seen, 0}}));
    EXPECT_EQ(hidden.render_distance, -1.0f);
    EXPECT_EQ(lights(scene.lights), (std::vector<const FakeNode *>{&sector_light}));
    EXPECT_EQ(scene.sectors.size(), 1);
}

// A surface marked as owned by a sector is skipped when its object is visited, as
// "owned_by_sector" shows, and is reached through the sector's surface list instead. The other
// drawing rules still hold there, so the disabled surface 1 stays out.
TEST_F(SectorTest, OwnedSurfacesAreTestedWithTheObjectsWholeBox) {
    FakeNode &sector = make_sector();
    FakeNode &owner = world.make(Node::OBJECT_DUMMY, vec3(0.0f, 25.0f, 0.0f));
    owner.surfaces.resize(2);
    for (FakeSurface &s : owner.surfaces) {
        s.material = opaque;
        s.sector = 1;
    }
    owner.surfaces[1].enabled = 0;
    sector.sector_surfaces = {{&owner, 0}, {&owner, 1}};
    FakeNode &outside = world.make(Node::OBJECT_DUMMY, vec3(30.0f, 25.0f, 0.0f));
    outside.surfaces.emplace_back().material = opaque;
    outside.surfaces[0].sector = 1;
    sector.sector_surfaces.push_back({&outside, 0});
    run();
    EXPECT_EQ(visible(), (SurfaceSet{{&owner, 0}}));
    // Two of its surfaces are in the sector's list, yet the object's distance is worked out once.
    EXPECT_EQ(owner.distance_updates, 1);
}

// A sector is appended after the sectors found inside it, so `nested` has index 0 and the parent
// 1. The disabled one sits at the same place and is left out for its flag alone.
TEST_F(SectorTest, NestedSectorsComeBeforeTheirParent) {
    FakeNode &sector = make_sector();
    FakeNode &nested = world.make(Node::WORLD_SECTOR, vec3(0.0f, 30.0f, 0.0f));
    FakeNode &disabled = world.make(Node::WORLD_SECTOR, vec3(0.0f, 30.0f, 0.0f));
    disabled.enabled = 0;
    sector.nodes = {&nested, &disabled};
    run();
    ASSERT_EQ(scene.sectors.size(), 2);
    EXPECT_EQ(scene.sectors[0], FakeWorld::node(nested));
    EXPECT_EQ(scene.sectors[1], FakeWorld::node(sector));
}

// The same object or light reached through the world query and through a sector is collected
// once.
TEST_F(SectorTest, ANodeReachedTwiceIsCollectedOnce) {
    FakeNode &sector = make_sector();
    FakeNode &o = object(vec3(0.0f, 25.0f, 0.0f));
    world.decal(o, 0, opaque).expired = 1;
    FakeNode &l = light(vec3(0.5f, 25.0f, 0.0f));
    sector.nodes = {&o, &l};
    // With a second sector in the same place, the object and the light can each be reached three
    // times: by the world query and through both sectors.
    FakeNode &second = make_sector();
    second.nodes = {&o, &l};
    run();
    EXPECT_EQ(lights(scene.lights), (std::vector<const FakeNode *>{&l}));
    EXPECT_EQ(scene.forwardLights.size(), 1);
    EXPECT_EQ(scene.objects.size(), 1);
    EXPECT_EQ(scene.opaqueSurfaces.size(), 1);
    EXPECT_EQ(o.distance_updates, 1);
    // The expired piece must be destroyed once; a second visit to the object would destroy it
    // again.
    EXPECT_EQ(world.decals.front().destroyed, 1);
}

// Both excluded objects are in view and would be collected otherwise. The list is compared with
// what the world query returns, not with what a sector holds.
TEST_F(SectorTest, ExcludedNodesAreNeitherCollectedNorWalked) {
    FakeNode &excluded_object = object(vec3(0.5f, 26.0f, 0.0f));
    FakeNode &lone = object(vec3(-5.0f, 10.0f, 0.0f));
    FakeNode &sector = make_sector();
    FakeNode &walked = inside(sector, vec3(0.0f, 25.0f, 0.0f));
    Vector<Node *> excluded;
    excluded.append(FakeWorld::node(lone));
    excluded.append(FakeWorld::node(excluded_object));
    run(excluded);
    EXPECT_EQ(visible(), (SurfaceSet{{&walked, 0}}));
    // Reached through the sector as well, where it is not compared with the list.
    sector.nodes.push_back(&excluded_object);
    run(excluded);
    EXPECT_EQ(visible(), (SurfaceSet{{&walked, 0}, {&excluded_object, 0}}));
    // Leaving out the sector cuts off everything reached through it, so `walked` and
    // `excluded_object` disappear although neither of them is hidden.
    excluded.append(FakeWorld::node(sector));
    run(excluded);
    EXPECT_TRUE(visible().empty());
    EXPECT_EQ(scene.sectors.size(), 0);
}

TEST_F(RenderSceneTest, DecalsFollowTheirMasksAndDistance) {
    FakeNode &o = object(vec3(0.0f, 10.0f, 0.0f));
    FakeDecal &shown = world.decal(o, 0, opaque);
    world.decal(o, 0, opaque).viewport_mask = 0;
    world.decal(o, 0, nullptr);
    Material *hidden = material();
    hidden->setViewportMask(0);
    world.decal(o, 0, hidden);
    // Of the pieces other than `shown`, each breaks one rule: its own mask, a missing material,
    // the material's mask, the distance of 40 against a limit of 20, and a place behind the
    // camera. The last is only 15 away, so the distance does not explain its absence.
    world.decal(o, 0, opaque).sphere = BoundSphere(vec3(0.0f, 40.0f, 0.0f), 0.5f);
    // Outside the view, though near.
    world.decal(o, 0, opaque).sphere = BoundSphere(vec3(0.0f, -15.0f, 0.0f), 0.5f);
    scene_render->setDecalDistance(20.0f);
    run();
    EXPECT_EQ(decals(), (std::vector<const FakeDecal *>{&shown}));
    // At 5 the remaining piece, about 10 units away, is too far as well.
    scene_render->setDecalDistance(5.0f);
    run();
    EXPECT_TRUE(decals().empty());
}

TEST_F(RenderSceneTest, PackedSurfacesHoldOpaqueThenTransparentInSortedOrderWithoutPass) {
    Material *glass = material(1);
    for (int i = 0; i < 6; i++) {
        FakeNode &o = object(vec3(float(i) - 3.0f, 10.0f, 0.0f));
        // Objects 1, 3 and 5 are transparent and 0, 2 and 4 opaque, each with its index as
        // distance.
        if (i % 2 == 1)
            o.surfaces[0].material = glass;
        o.surfaces[0].box_distance = float(i);
    }
    run();
    RenderScene::sortSurfaces(scene.opaqueSurfaces, Material::PASS_AMBIENT);
    RenderScene::sortTransparentSurfaces(scene.transparentSurfaces, vec3(0.0f));
    // The order is noted before packing, because `packSurfaces()` makes the lists point at other
    // records and only the object tells which surface a record stands for.
    std::vector<const FakeNode *> order;
    for (const Vector<RenderSurface *> *list : {&scene.opaqueSurfaces, &scene.transparentSurfaces}) {
        for (const RenderSurface *s : *list)
            order.push_back(&FakeWorld::of(s->object));
    }
    scene.packSurfaces();
    // After packing, the records of both lists lie in one contiguous run, so entry `k` counted
    // across the lists is at `base + k`, with the first transparent one right behind the last
    // opaque one.
    const RenderSurface *base = scene.opaqueSurfaces[0];
    int k = 0;
    for (const Vector<RenderSurface *> *list : {&scene.opaqueSurfaces, &scene.transparentSurfaces}) {
        for (const RenderSurface *s : *list) {
            EXPECT_EQ(s, base + k);
            EXPECT_EQ(&FakeWorld::of(s->object), order[k]);
            // 255 is what a record holds when no pass is cached in it. The sort above was made for
            // the ambient pass, and a packed record must not carry a pass, a shader or links over
            // from it.
            EXPECT_EQ(s->pass, 255);
            EXPECT_EQ(s->shader, nullptr);
            EXPECT_EQ(s->next, nullptr);
            k++;
        }
    }
    EXPECT_EQ(k, 6);
    // The far transparent surface is drawn first.
    EXPECT_EQ(order[3], &world.records[5]);
}

// The whole hierarchy is behind the camera, so its collection shows that no view test is applied
// here. The reference is followed to its target, and the disabled child is skipped.
TEST_F(RenderSceneTest, IntersectionNodeCollectsTheHierarchyAndItsLights) {
    FakeNode &root = world.make(Node::OBJECT_DUMMY, vec3(0.0f, -50.0f, 0.0f));
    root.surfaces.emplace_back().material = opaque;
    FakeNode &target = world.make(Node::OBJECT_DUMMY, vec3(0.0f, -52.0f, 0.0f));
    target.surfaces.emplace_back().material = opaque;
    world.decal(target, 0, opaque);
    FakeNode &reference = world.make(Node::NODE_REFERENCE);
    reference.reference = &target;
    FakeNode &disabled = world.make(Node::OBJECT_DUMMY);
    disabled.surfaces.emplace_back().material = opaque;
    disabled.enabled = 0;
    root.children = {&reference, &disabled};
    FakeNode &near_light = light(vec3(0.0f, -51.0f, 0.0f));
    // Despite its deferred flag the light is expected in the forward list, since this way of
    // collecting fills no deferred one. The light at y = 500 is too far from the hierarchy to take
    // part.
    near_light.deferred = 1;
    light(vec3(0.0f, 500.0f, 0.0f));
    scene.intersectionNode(FakeWorld::node(root));
    EXPECT_EQ(visible(), (SurfaceSet{{&root, 0}, {&target, 0}}));
    EXPECT_EQ(scene.objects.size(), 2);
    EXPECT_EQ(scene.getDecals().size(), 1);
    EXPECT_EQ(lights(scene.forwardLights), (std::vector<const FakeNode *>{&near_light}));
    EXPECT_EQ(scene.deferredLights.size(), 0);
    EXPECT_EQ(scene.sectors.size(), 0);
}

// The update chain runs for the records whose object asks for it, with or without the material
// replacements, and each object's hook consumes its own run.
class UpdateChainTest : public RenderSceneTest, public testing::WithParamInterface<int> {};

// Runs once with both material settings off and once with both on, because the hooks must be
// called either way.
TEST_P(UpdateChainTest, ReachesEveryObjectThatAsksForIt) {
    scene_render->alpha_fade = GetParam();
    scene_render->tessellation = GetParam();
    // Three surfaces give three records but a single update, since one call of the hook takes all
    // records of its object. `plain` does not ask for it and gets none.
    FakeNode &skinned = object(vec3(0.0f, 10.0f, 0.0f), 3);
    skinned.prepare = 1;
    FakeNode &plain = object(vec3(1.0f, 10.0f, 0.0f));
    FakeNode &second = object(vec3(-1.0f, 10.0f, 0.0f));
    second.prepare = 1;
    second.surfaces[0].fading = 1;
    run();
    RenderScene::updateSurfaces(scene.opaqueSurfaces, vec3(0.0f));
    EXPECT_EQ(skinned.surface_updates, 1);
    EXPECT_EQ(second.surface_updates, 1);
    EXPECT_EQ(plain.surface_updates, 0);
    // No "alpha_fade" or "tessellation" state: the materials stay.
    for (const RenderSurface *s : scene.opaqueSurfaces)
        EXPECT_EQ(s->material, opaque);
}

INSTANTIATE_TEST_SUITE_P(Settings, UpdateChainTest, testing::Values(0, 1));

struct SceneFadeCase {
    const char *name;
    int alpha_fade;
    int state_value;
    int fading;
    int replaced;
};

class AlphaFadeTest : public RenderSceneTest, public testing::WithParamInterface<SceneFadeCase> {};

// A fading surface whose material has "alpha_fade" off draws with the variant that has it on.
TEST_P(AlphaFadeTest, ReplacesTheMaterialOfAFadingSurface) {
    const SceneFadeCase &c = GetParam();
    scene_render->alpha_fade = c.alpha_fade;
    // The other setting keeps the update running when alpha fade is off.
    scene_render->tessellation = 1;
    Material::State state;
    state.name = "alpha_fade";
    state.type = Material::STATE_SWITCH;
    state.value = c.state_value;
    Material *fade = material();
    fade->addState(state);
    FakeNode &o = object(vec3(0.0f, 10.0f, 0.0f));
    o.surfaces[0].material = fade;
    o.surfaces[0].fading = c.fading;
    run();
    ASSERT_EQ(scene.opaqueSurfaces.size(), 1);
    RenderSurface *record = scene.opaqueSurfaces[0];
    // A cached pass is set beforehand so that its loss can be seen: a new material invalidates the
    // shader chosen for the old one, so the cache must go back to 255, while an unchanged material
    // keeps it.
    record->pass = uint8_t(Material::PASS_AMBIENT);
    RenderScene::updateSurfaces(scene.opaqueSurfaces, vec3(0.0f));
    if (c.replaced) {
        EXPECT_NE(record->material, fade);
        EXPECT_EQ(record->material->isAlphaFade(), 1);
        EXPECT_EQ(record->pass, 255);
    } else {
        EXPECT_EQ(record->material, fade);
        EXPECT_EQ(record->pass, Material::PASS_AMBIENT);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AlphaFadeTest,
                         testing::Values(SceneFadeCase{"fading", 1, 0, 1, 1},
                                         SceneFadeCase{"not_fading", 1, 0, 0, 0},
                                         SceneFadeCase{"setting_off", 0, 0, 1, 0},
                                         SceneFadeCase{"state_on", 1, 1, 1, 0}),
                         [](const testing::TestParamInfo<SceneFadeCase> &info) {
                             return std::string(info.param.name);
                         });

// Records and pieces whose pass cache already holds a shader (1) or none (0) for the pass.
TEST_F(RenderSceneTest, LinksChainTheEntriesWithAShaderForThePass) {
    const int pass = Material::PASS_AMBIENT;
    // The variable only lends a distinct address that is not null; no real shader is needed to
    // tell entries with one from entries without.
    int shader_storage = 0;
    Shader *shader = reinterpret_cast<Shader *>(&shader_storage);
    // Entry 1 has no shader, so the chain must run 0, 2, 3, with the links of 0 and 2 passing over
    // it.
    const std::vector<int> has = {1, 0, 1, 1};
    // Sized up front, because the addresses taken below would dangle if the vector grew.
    std::vector<RenderSurface> records(has.size());
    Vector<RenderSurface *> surfaces;
    FakeNode &o = object(vec3(0.0f));
    Vector<ObjectDecal *> pieces;
    for (size_t i = 0; i < has.size(); i++) {
        records[i].material = opaque;
        records[i].pass = uint8_t(pass);
        // With `pass` already cached in the record, its shader, null or not, is the answer for
        // that pass, so linking has nothing to look up. The piece below is set up the same way.
        records[i].shader = has[i] ? shader : nullptr;
        surfaces.append(&records[i]);
        FakeDecal &piece = world.decal(o, 0, opaque);
        piece.pass = pass;
        piece.shader = records[i].shader;
        pieces.append(reinterpret_cast<ObjectDecal *>(&piece));
    }
    EXPECT_EQ(RenderScene::linkSurfaces(surfaces, pass), &records[0]);
    EXPECT_EQ(records[0].previous, nullptr);
    EXPECT_EQ(records[0].next, &records[2]);
    EXPECT_EQ(records[2].previous, &records[0]);
    EXPECT_EQ(records[2].next, &records[3]);
    EXPECT_EQ(records[3].next, nullptr);
    ObjectDecal *first = RenderScene::linkDecals(pieces, pass);
    ASSERT_EQ(first, pieces[0]);
    const FakeDecal &a = FakeWorld::decalOf(pieces[0]);
    const FakeDecal &c = FakeWorld::decalOf(pieces[2]);
    const FakeDecal &d = FakeWorld::decalOf(pieces[3]);
    EXPECT_EQ(a.next, &c);
    EXPECT_EQ(c.previous, &a);
    EXPECT_EQ(c.next, &d);
    EXPECT_EQ(d.next, nullptr);
    // An empty list and a list whose only entry has no shader both give a null head.
    Vector<RenderSurface *> none;
    EXPECT_EQ(RenderScene::linkSurfaces(none, pass), nullptr);
    none.append(&records[1]);
    EXPECT_EQ(RenderScene::linkSurfaces(none, pass), nullptr);
}

// The count starts at the given index and ends at the first light that is not a spot light or has
// another mask. From 0 it takes `a` and `b`, from 2 only `other`, from 3 nothing because that is
// an omni light, and from 4, one past the end, nothing either.
TEST_F(RenderSceneTest, SpotLightRunsStopAtAnotherMaskOrKind) {
    FakeNode &a = light(vec3(0.0f, 10.0f, 0.0f), Node::LIGHT_SPOT);
    FakeNode &b = light(vec3(0.0f, 10.0f, 0.0f), Node::LIGHT_SPOT);
    FakeNode &other = light(vec3(0.0f, 10.0f, 0.0f), Node::LIGHT_SPOT);
    other.light_mask = 4;
    FakeNode &omni = light(vec3(0.0f, 10.0f, 0.0f));
    run();
    ASSERT_EQ(lights(scene.lights), (std::vector<const FakeNode *>{&a, &b, &other, &omni}));
    EXPECT_EQ(scene.getNumSpotLights(0), 2);
    EXPECT_EQ(scene.getNumSpotLights(2), 1);
    EXPECT_EQ(scene.getNumSpotLights(3), 0);
    EXPECT_EQ(scene.getNumSpotLights(4), 0);
    // All four lights are forward and in the same order, so starting at 1 finds `b` and stops at
    // `other`. The deferred list is empty, and index 0 in it must give 0.
    EXPECT_EQ(scene.getNumForwardSpotLights(1), 1);
    EXPECT_EQ(scene.getNumDeferredSpotLights(0), 0);
}

} // namespace

namespace {

// Random scenes against a reference that applies the same rules with plain loops: objects in
// the world's answer or behind the sector's portal, within their distances, and of those the
// drawable surfaces that the frustum may see.
// The parts run on 4 workers and the calling thread.
class RandomSceneTest : public RenderSceneTest, public testing::WithParamInterface<unsigned> {
protected:
    // The workers are started after the fixture is ready. A failed assertion here keeps the test
    // body from running, so the comparison is never made without them.
    void SetUp() override {
        RenderSceneTest::SetUp();
        ASSERT_EQ(CPUExt::init(4), 1);
        ASSERT_GT(CPUExt::getNumSyncThreads(), 0);
    }
    void TearDown() override {
        // The workers stop before the base class takes down the render and the world they use.
        CPUExt::shutdown();
        RenderSceneTest::TearDown();
    }
    static mat4 product(const mat4 &a, const mat4 &b) {
        mat4 ret;
        return mul(ret, a, b);
    }

    // Fills the world from the seed. The expected result is worked out from the scene that was
    // built, so no numbers have to be kept for a seed.
    void build(unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> across(-120.0f, 120.0f);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_int_distribution<int> surfaces(1, 24);
        Material *glass = material(1);
        Material *hidden = material();
        hidden->setViewportMask(0);
        sector = &world.add(Node::WORLD_SECTOR, vec3(0.0f, 60.0f, 0.0f));
        sector->box = BoundBox(vec3(-100.0f, -10.0f, -100.0f), vec3(100.0f, 100.0f, 100.0f));
        FakePortal &portal = sector->portals.emplace_back();
        portal.points[0] = vec3(-10.0f, 50.0f, -10.0f);
        portal.points[1] = vec3(10.0f, 50.0f, -10.0f);
        portal.points[2] = vec3(10.0f, 50.0f, 10.0f);
        portal.points[3] = vec3(-10.0f, 50.0f, 10.0f);
        // Every tenth object, 100 in all, is reached only through the sector. Of the 28 multiples
        // of 37 below 1000, 3 are also multiples of 10, so 25 objects are met both ways.
        for (int i = 0; i < 1000; i++) {
            vec3 position(across(random), across(random), across(random) * 0.2f);
            int in_sector = i % 10 == 0;
            FakeNode &o = in_sector ? world.make(Node::OBJECT_DUMMY, position)
                                    : world.add(Node::OBJECT_DUMMY, position);
            if (in_sector)
                sector->nodes.push_back(&o);
            // Some objects are also met through the sector.
            if (!in_sector && i % 37 == 0)
                sector->nodes.push_back(&o);
            o.box = BoundBox(vec3(-8.0f), vec3(8.0f));
            o.max_distance = unit(random) < 0.1f ? 30.0f : 1e9f;
            o.uses_distances = unit(random) < 0.3f;
            int n = surfaces(random);
            for (int s = 0; s < n; s++) {
                FakeSurface &surface = o.surfaces.emplace_back();
                // The corner lies within 6 of the centre and the box is 2 wide, so a surface
                // reaches from -6 to 8 at most and stays inside its object's box of 8 each way. A
                // test of the object that rejects it is then right for its surfaces too.
                vec3 min(across(random) / 20.0f, across(random) / 20.0f, across(random) / 20.0f);
                surface.box = BoundBox(min, min + vec3(2.0f));
                surface.enabled = unit(random) < 0.9f;
                surface.visible = unit(random) < 0.8f;
                surface.viewport_mask = unit(random) < 0.9f ? -1 : 0;
                float pick = unit(random);
                // Of the surfaces, about 60 in 100 are opaque, 30 transparent, 5 hidden by the
                // material's mask and 5 without a material.
                surface.material = pick < 0.6f ? opaque : pick < 0.9f ? glass
                                                 : pick < 0.95f ? hidden : nullptr;
            }
        }
    }

    SurfaceSet reference() const {
        BoundFrustum frustum = scene_render->getRenderer()->getFrustum();
        const mat4 &modelview = scene_render->getRenderer()->getModelview();
        // The same view is used in two spaces: this one takes world boxes, while `frustum` takes
        // boxes already carried into camera space by the modelview matrix.
        BoundFrustum world_frustum(frustum, modelview);
        std::vector<const FakeNode *> candidates;
        for (const FakeNode *n : world.top) {
            if (n->type == Node::OBJECT_DUMMY && world_frustum.insidePlanes(n->worldBox()))
                candidates.push_back(n);
        }
        if (world_frustum.insidePlanes(sector->worldBox())) {
            // The portal is added to a copy, so the surface tests further down use the view
            // without it, as a portal decides only about whole objects.
            BoundFrustum portals = frustum;
            const FakePortal &portal = sector->portals[0];
            portals.addPortal(portal.points, 4, product(modelview, portal.transform));
            for (const FakeNode *n : sector->nodes) {
                BoundBox box(n->box, product(modelview, n->transform));
                if (portals.insidePortals(box) && portals.insidePlanes(box))
                    candidates.push_back(n);
            }
        }
        SurfaceSet set;
        // An object met both ways is in the candidates twice, and the set folds it into one.
        for (const FakeNode *n : candidates) {
            BoundSphere ws = n->worldSphere();
            if (length(ws.getCenter()) - ws.getRadius() > n->max_distance)
                continue;
            mat4 transform = product(modelview, n->transform);
            int count = int(n->surfaces.size());
            // A single surface needs no test of its own, nor do the surfaces of an object whose
            // sphere is entirely in view.
            int whole = count == 1 || frustum.insideAll(BoundSphere(BoundSphere(n->box), transform));
            BoundFrustum local(frustum);
            local.setTransform(transform);
            for (int s = 0; s < count; s++) {
                const FakeSurface &surface = n->surfaces[s];
                int drawable = surface.enabled && (!n->uses_distances || surface.visible) &&
                               surface.viewport_mask != 0 && surface.material != nullptr &&
                               surface.material->getViewportMask() != 0;
                // Below 16 surfaces each box is carried into camera space; from 16 on the frustum
                // is carried into object space once. The two can disagree about a box near the
                // edge of the view, so the reference has to switch at the same count as the scene.
                int seen = whole ||
                           (count < 16 ? frustum.inside(BoundBox(surface.box, transform))
                                       : local.inside(surface.box));
                if (drawable && seen)
                    set.insert({n, s});
            }
        }
        return set;
    }

    // Unlike `visible()`, this keeps repeated entries, so that a surface listed twice can be
    // noticed.
    std::vector<std::pair<const FakeNode *, int>> listed() const {
        std::vector<std::pair<const FakeNode *, int>> all;
        for (const Vector<RenderSurface *> *list : {&scene.opaqueSurfaces, &scene.transparentSurfaces}) {
            for (const RenderSurface *s : *list)
                all.push_back({&FakeWorld::of(s->object), s->surface});
        }
        return all;
    }

    // Set by `build()` and dereferenced by `reference()`, so the scene has to be built first.
    FakeNode *sector = nullptr;
};

TEST_P(RandomSceneTest, VisibleSurfacesEqualTheReferenceOnEveryRun) {
    build(GetParam());
    SurfaceSet expected = reference();
    // Guards against a scene so empty that the comparison would prove little.
    ASSERT_GT(expected.size(), 100u);
    // The runs repeat on the same scene, so results that depend on the timing of the workers or on
    // what an earlier run left behind would show up as a difference.
    for (int repeat = 0; repeat < 3; repeat++) {
        run();
        auto all = listed();
        SurfaceSet got(all.begin(), all.end());
        EXPECT_EQ(all.size(), got.size()) << "a surface listed twice";
        EXPECT_EQ(got, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSceneTest, testing::Values(1u, 2u, 3u));

} // namespace
