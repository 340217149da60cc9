// The per-surface distance test, the fade factor, the surface distances and bounds, and the
// sectors that hold an object or its surfaces.

#include "tests/objects/ObjectFixture.h"

#include "math/MathConstants.h"
#include "math/Transform.h"
#include "world/NodeDummy.h"
#include "world/SpatialDistance.h"
#include "world/WorldSector.h"

#include <gtest/gtest.h>

namespace {

// Surfaces with bounds of their own: each a unit box and sphere around its centre.
class PlacedObject : public SurfaceObject {
public:
    explicit PlacedObject(std::vector<vec3> centres)
        : SurfaceObject(std::vector<std::string>(centres.size(), "s")) {
        for (const vec3 &c : centres) {
            boxes.push_back(BoundBox(c - vec3(1.0f), c + vec3(1.0f)));
            spheres.push_back(BoundSphere(c, 1.0f));
            all.expand(boxes.back());
        }
        all_sphere = BoundSphere(all);
        update_spatial();
    }
    const BoundBox &getBoundBox() const override { return all; }
    const BoundSphere &getBoundSphere() const override { return all_sphere; }
    const BoundBox &getBoundBox(int surface) const override { return boxes[surface]; }
    const BoundSphere &getBoundSphere(int surface) const override { return spheres[surface]; }

    std::vector<BoundBox> boxes;
    std::vector<BoundSphere> spheres;
    BoundBox all;
    BoundSphere all_sphere;
};

// The object's measured distance from a camera on the x axis at about 50.
const vec3 object_visibility_camera(51.0f, 0.0f, 0.0f);

float measured(const Object &object, const vec3 &camera) {
    return SpatialDistance::surface(object.getWorldBoundSphere(), camera);
}

} // namespace

using ObjectVisibilityTest = ObjectTest;

// The bands of a surface seen from a distance t: the surface's distances are shifted by the
// measured distance so that each row sits exactly on or just beside its threshold.
TEST_F(ObjectVisibilityTest, DistanceBandsAndFades) {
    struct Case {
        float t;
        float min_fade, max_fade;
        int alpha_fade;
        int visible, fading;
    };
    const Case cases[] = {
        {9.99f, 0, 0, 1, 0, 0},   {10.0f, 0, 0, 1, 1, 0},   {99.99f, 0, 0, 1, 1, 0},
        {100.0f, 0, 0, 1, 0, 0},  {110.0f, 0, 20, 1, 1, 1}, {120.0f, 0, 20, 1, 0, 0},
        {12.0f, 5, 20, 1, 1, 1},  {15.0f, 5, 20, 1, 1, 0},  {99.0f, 5, 20, 1, 1, 0},
        {110.0f, 0, 20, 0, 0, 0}, {100.0f, 5, 20, 0, 0, 0}, {12.0f, 5, 20, 0, 1, 0},
    };
    for (const Case &c : cases) {
        SurfaceObject object({"only", "other"});
        float d = measured(object, object_visibility_camera);
        object.setMinVisibleDistance(d + (10.0f - c.t), 0);
        object.setMaxVisibleDistance(d + (100.0f - c.t), 0);
        object.setMinFadeDistance(c.min_fade, 0);
        object.setMaxFadeDistance(c.max_fade, 0);
        object.update_surfaces_visibility(ObjectCamera{object_visibility_camera, 1.0f,
                                                       c.alpha_fade});
        SCOPED_TRACE(testing::Message() << "t " << c.t << " fades " << c.min_fade << "/"
                                        << c.max_fade << " alpha " << c.alpha_fade);
        EXPECT_EQ(object.isVisible(0), c.visible);
        EXPECT_EQ(object.isFading(0), c.fading);
        EXPECT_EQ(object.isVisible(1), 1);
        EXPECT_EQ(object.isFading(1), 0);
    }
}

TEST_F(ObjectVisibilityTest, DistanceScaleStretchesTheBands) {
    SurfaceObject object({"only"});
    object.setWorldTransform(mat4_identity);
    object.setMinVisibleDistance(10.0f, 0);
    object.setMaxVisibleDistance(100.0f, 0);
    for (auto [x, visible] : {std::pair{199.0f, 1}, {202.0f, 0}, {19.0f, 0}, {22.0f, 1}}) {
        object.update_surfaces_visibility(ObjectCamera{vec3(x, 0.0f, 0.0f), 0.5f, 0});
        EXPECT_EQ(object.isVisible(0), visible) << x;
    }
}

// A disabled surface keeps its bytes; one surface may be tested alone, enabled or not.
TEST_F(ObjectVisibilityTest, DisabledSurfacesKeepTheirBytes) {
    SurfaceObject object({"a", "b"});
    object.setMaxVisibleDistance(10.0f, 0);
    object.setMaxVisibleDistance(10.0f, 1);
    object.setEnabled(0, 1);
    object.update_surfaces_visibility(ObjectCamera{vec3(50.0f, 0.0f, 0.0f)});
    EXPECT_EQ(object.isVisible(0), 0);
    EXPECT_EQ(object.isVisible(1), 1);
    object.update_surface_visibility(ObjectCamera{vec3(50.0f, 0.0f, 0.0f)}, 1);
    EXPECT_EQ(object.isVisible(1), 0);
}

// Min parent 0 measures from the surface's own bounds; the other surfaces still measure from
// the object, which is no longer cut as a whole.
TEST_F(ObjectVisibilityTest, MinParentZeroMeasuresFromTheSurface) {
    PlacedObject object({vec3(-40.0f, 0.0f, 0.0f), vec3(40.0f, 0.0f, 0.0f)});
    object.setWorldTransform(mat4_identity);
    object.update_surfaces_bounds();
    const ObjectCamera camera{vec3(60.0f, 0.0f, 0.0f)};
    for (int s : {0, 1}) {
        object.setMinVisibleDistance(15.0f, s);
        object.setMinParent(0, s);
    }
    object.setMinParent(1, 1);
    object.update_surfaces_visibility(camera);
    // Surface 0 is 99 away; surface 1 takes the object's distance (19 at most), not its own 19.
    EXPECT_EQ(object.isVisible(0), 1);
    EXPECT_EQ(object.isVisible(1), 1);
    object.setMinVisibleDistance(25.0f, 1);
    object.setMinParent(0, 1);
    object.update_surfaces_visibility(camera);
    EXPECT_EQ(object.isVisible(1), 0);
}

// Max parent 3 from a surface without a parent surface: the object, its parent, its
// grandparent; without a grandparent the highest node reached.
TEST_F(ObjectVisibilityTest, MaxParentClimbsTheNodes) {
    NodeDummy grandparent, parent;
    SurfaceObject object({"a", "b"});
    grandparent.setWorldTransform(translate(vec3(1000.0f, 0.0f, 0.0f)));
    parent.setWorldTransform(translate(vec3(500.0f, 0.0f, 0.0f)));
    object.setWorldTransform(mat4_identity);
    parent.setWorldParent(&grandparent);
    object.setWorldParent(&parent);
    object.setMaxVisibleDistance(700.0f, 0);
    object.setMaxParent(3, 0);
    const ObjectCamera camera{vec3(0.0f)};
    object.update_surfaces_visibility(camera);
    EXPECT_EQ(object.isVisible(0), 0);
    object.setMaxVisibleDistance(1100.0f, 0);
    object.update_surfaces_visibility(camera);
    EXPECT_EQ(object.isVisible(0), 1);
    parent.setWorldParent(nullptr);
    object.setMaxVisibleDistance(700.0f, 0);
    object.update_surfaces_visibility(camera);
    EXPECT_EQ(object.isVisible(0), 1);
    object.setWorldParent(nullptr);
}

TEST_F(ObjectVisibilityTest, FadeFactor) {
    SurfaceObject object({"only"});
    object.setMinVisibleDistance(10.0f, 0);
    object.setMaxVisibleDistance(100.0f, 0);
    object.setMinFadeDistance(4.0f, 0);
    object.setMaxFadeDistance(20.0f, 0);
    for (auto [d, f] : {std::pair{12.0f, 0.5f}, {5.0f, 0.0f}, {14.0f, 1.0f}, {50.0f, 1.0f},
                        {110.0f, 0.5f}, {130.0f, 0.0f}})
        EXPECT_FLOAT_EQ(object.getFadeFactor(d, 0), f) << d;
    object.setMinFadeDistance(0.0f, 0);
    EXPECT_EQ(object.getFadeFactor(9.99f, 0), 0.0f);
    EXPECT_EQ(object.getFadeFactor(10.0f, 0), 1.0f);
}

// One surface takes the node's world bounds; several are transformed one by one, and the
// distances read the world bounds.
TEST_F(ObjectVisibilityTest, SurfaceBoundsAndDistances) {
    PlacedObject single({vec3(3.0f, 0.0f, 0.0f)});
    single.setWorldTransform(translate(vec3(0.0f, 10.0f, 0.0f)));
    single.update_surfaces_bounds();
    EXPECT_EQ(single.getSurfaceWorldBoundBox(0).getMin(), single.getWorldBoundBox().getMin());
    EXPECT_EQ(single.getSurfaceWorldBoundSphere(0).getRadius(),
              single.getWorldBoundSphere().getRadius());

    PlacedObject object({vec3(-5.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f)});
    object.setWorldTransform(translate(vec3(0.0f, 10.0f, 0.0f)));
    object.update_surfaces_bounds();
    EXPECT_EQ(object.getSurfaceWorldBoundBox(1).getMin(), vec3(4.0f, 9.0f, -1.0f));
    EXPECT_FLOAT_EQ(object.getSurfaceSphereDistance(vec3(5.0f, 10.0f, 3.0f), 1), 2.0f);
    EXPECT_FLOAT_EQ(object.getSurfaceSphereDistance(vec3(5.0f, 10.0f, 0.5f), 1), -0.5f);
    EXPECT_FLOAT_EQ(object.getSurfaceBoxDistance(vec3(9.0f, 15.0f, 0.0f), 1), 5.0f);
    EXPECT_EQ(object.getSurfaceBoxDistance(vec3(4.5f, 10.0f, 0.0f), 1), 0.0f);
}

// Two sectors side by side: an object inside one joins it and its surfaces hold none; an object
// across both leaves each surface with the sector that holds it.
TEST_F(ObjectVisibilityTest, SectorsHoldTheObjectOrItsSurfaces) {
    WorldSector left(vec3(20.0f)), right(vec3(20.0f));
    right.setWorldTransform(translate(vec3(20.0f, 0.0f, 0.0f)));
    world.placed = {&left, &right};
    PlacedObject object({vec3(-5.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f)});
    // The world's spatial pass calls update_transform once the bounds have moved.
    auto move = [&object](float x) {
        object.setWorldTransform(translate(vec3(x, 0.0f, 0.0f)));
        object.update_transform();
    };

    move(10.0f);
    EXPECT_EQ(object.getWorldSector(), nullptr);
    EXPECT_EQ(object.getSurfaceSector(0), &left);
    EXPECT_EQ(object.getSurfaceSector(1), &right);
    EXPECT_EQ(left.getNumObjectSurfaces(), 1);
    EXPECT_EQ(right.getNumObjectSurfaces(), 1);

    move(-2.0f);
    EXPECT_EQ(object.getWorldSector(), &left);
    EXPECT_EQ(object.getSurfaceSector(1), &left);
    EXPECT_EQ(left.getNumNodes(), 1);
    EXPECT_EQ(left.getNumObjectSurfaces(), 0);
    EXPECT_EQ(right.getNumObjectSurfaces(), 0);

    // Across both again, then out of the world: the sweep lets go of what no longer holds.
    move(10.0f);
    EXPECT_EQ(left.getNumNodes(), 0);
    EXPECT_EQ(right.getNumObjectSurfaces(), 1);
    move(100.0f);
    EXPECT_EQ(object.getSurfaceSector(0), nullptr);
    EXPECT_EQ(object.getSurfaceSector(1), nullptr);
    EXPECT_EQ(left.getNumObjectSurfaces() + right.getNumObjectSurfaces(), 0);
    world.placed.clear();
}
