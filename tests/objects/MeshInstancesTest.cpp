// The instance lists of objects that draw one mesh many times: the distance bands of a surface,
// the approximate distances, the view cache, and 10^5 copies distributed like a brute-force
// loop over world-space spheres and frustum.

#include "tests/objects/ObjectFixture.h"

#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "objects/MeshInstances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct InstanceBandCase {
    float min_visible, max_visible, min_fade, max_fade, scale;
    int alpha_fade;
    float distance;
    int list;
};

int instanceBandList(const InstanceBandCase &c) {
    SurfaceObject object({"body"});
    object.setMinVisibleDistance(c.min_visible, 0);
    object.setMaxVisibleDistance(c.max_visible, 0);
    object.setMinFadeDistance(c.min_fade, 0);
    object.setMaxFadeDistance(c.max_fade, 0);
    return MeshInstanceBand(object, 0, c.scale, c.alpha_fade).getList(c.distance);
}

MeshInstance instanceAt(const vec3 &position, float radius) {
    MeshInstance instance;
    instance.transform = translate(position);
    instance.bound_sphere = BoundSphere(position, radius);
    return instance;
}

} // namespace

using MeshInstancesTest = ObjectTest;

TEST_F(MeshInstancesTest, DistanceBands) {
    constexpr int D = MeshInstanceBand::DROPPED, I = MeshInstanceBand::INSTANCES,
                  F = MeshInstanceBand::FADE_INSTANCES;
    const InstanceBandCase cases[] = {
        // A fade band above hi: hi itself still draws plainly, its far end is dropped.
        {-1e9f, 10.0f, 0.0f, 5.0f, 1.0f, 1, 10.0f, I},
        {-1e9f, 10.0f, 0.0f, 5.0f, 1.0f, 1, 10.001f, F},
        {-1e9f, 10.0f, 0.0f, 5.0f, 1.0f, 1, 14.99f, F},
        {-1e9f, 10.0f, 0.0f, 5.0f, 1.0f, 1, 15.0f, D},
        {-1e9f, 10.0f, 0.0f, 5.0f, 2.0f, 1, 29.9f, F},
        {-1e9f, 10.0f, 0.0f, 5.0f, 2.0f, 1, 30.0f, D},
        // No band: hi is dropped.
        {-1e9f, 10.0f, 0.0f, 0.0f, 1.0f, 1, 10.0f, D},
        {-1e9f, 10.0f, 0.0f, 0.0f, 1.0f, 1, 9.99f, I},
        // Alpha fade off: the fade distances are ignored.
        {-1e9f, 10.0f, 0.0f, 5.0f, 1.0f, 0, 12.0f, D},
        {2.0f, 10.0f, 1.0f, 5.0f, 1.0f, 0, 2.5f, I},
        // A band above lo.
        {2.0f, 10.0f, 1.0f, 0.0f, 1.0f, 1, 1.99f, D},
        {2.0f, 10.0f, 1.0f, 0.0f, 1.0f, 1, 2.0f, F},
        {2.0f, 10.0f, 1.0f, 0.0f, 1.0f, 1, 2.99f, F},
        {2.0f, 10.0f, 1.0f, 0.0f, 1.0f, 1, 3.0f, I},
        {2.0f, 10.0f, 1.0f, 0.0f, 1.0f, 1, 10.0f, D},
        // Without limits every distance draws plainly, fades or not.
        {-1e9f, 1e9f, 1.0f, 5.0f, 1.0f, 1, 5e9f, I},
    };
    for (const InstanceBandCase &c : cases) {
        EXPECT_EQ(instanceBandList(c), c.list)
            << c.min_visible << " " << c.max_visible << " " << c.min_fade << " " << c.max_fade
            << " x" << c.scale << " fade " << c.alpha_fade << " at " << c.distance;
    }
}

// The batch distances take four copies at a time with 12-bit estimates, the rest exactly; a
// tree node's or cell's distance is the estimate of the lanes.
TEST_F(MeshInstancesTest, ApproximateDistances) {
    Random random(3);
    std::vector<MeshInstance> instances;
    for (int i = 0; i < 1003; i++) {
        vec3 position(random.getFloat(-500.0f, 500.0f), random.getFloat(-500.0f, 500.0f),
                      random.getFloat(-50.0f, 50.0f));
        instances.push_back(instanceAt(position, random.getFloat(0.1f, 5.0f)));
    }
    std::vector<const MeshInstance *> pointers;
    for (const MeshInstance &instance : instances)
        pointers.push_back(&instance);
    std::vector<float> distances(pointers.size());
    vec3 point(3.0f, -7.0f, 1.0f);
    getInstanceDistances(distances.data(), pointers.data(), int(pointers.size()), point);
    for (size_t i = 0; i < pointers.size(); i++) {
        const BoundSphere &bs = instances[i].bound_sphere;
        double exact = std::sqrt(double(dot(bs.getCenter() - point, bs.getCenter() - point)));
        EXPECT_NEAR(distances[i], exact - bs.getRadius(), exact * 1e-3) << i;
    }
    EXPECT_EQ(distances[1002], getInstanceDistance(instances[1002], point));
    for (int i : {0, 1, 2, 3, 999})
        EXPECT_EQ(distances[i], getApproximateDistance(instances[i].bound_sphere, point)) << i;
}

// A modelview that moved less than 1e-6 in every element is the same view; flush forgets it.
TEST_F(MeshInstancesTest, CacheKeepsTheView) {
    MeshInstanceCache cache;
    mat4 modelview = translate(1.0f, 2.0f, 3.0f);
    BoundFrustum frustum(perspective(60.0f, 1.0f, 0.1f, 100.0f), mat4_identity);
    EXPECT_TRUE(cache.isChanged(modelview, frustum)) << "a new cache has no view";
    cache.setView(modelview, frustum);
    EXPECT_FALSE(cache.isChanged(modelview, frustum));
    mat4 nudged = modelview;
    nudged.mat[12] += 5e-7f;
    EXPECT_FALSE(cache.isChanged(nudged, frustum));
    nudged.mat[12] += 2e-6f;
    EXPECT_TRUE(cache.isChanged(nudged, frustum));
    EXPECT_TRUE(cache.isChanged(modelview,
                                BoundFrustum(perspective(61.0f, 1.0f, 0.1f, 100.0f),
                                             mat4_identity)));
    cache.flush();
    EXPECT_TRUE(cache.isChanged(modelview, frustum));
}

// 10^5 copies in an object placed in the world: the copies the object-space frustum and the
// approximate distances send to each list are those a loop over world-space spheres, the
// world-space frustum and exact distances finds, but for copies within 0.2% of a band edge or
// 0.01 of a plane.
TEST_F(MeshInstancesTest, ListsEqualABruteForceLoop) {
    SurfaceObject object({"near", "far", "off"});
    object.setMaxVisibleDistance(60.0f, 0);
    object.setMaxFadeDistance(20.0f, 0);
    object.setMinVisibleDistance(40.0f, 1);
    object.setMinFadeDistance(10.0f, 1);
    object.setEnabled(0, 2);
    mat4 world_transform = translate(20.0f, -5.0f, 2.0f) * rotateZ(30.0f);
    object.setWorldTransform(world_transform);

    Random random(11);
    std::vector<MeshInstance> instances(100000);
    for (MeshInstance &instance : instances) {
        vec3 position(random.getFloat(-150.0f, 150.0f), random.getFloat(-150.0f, 150.0f),
                      random.getFloat(-20.0f, 20.0f));
        instance = instanceAt(position, random.getFloat(0.2f, 3.0f));
    }
    mat4 projection = perspective(70.0f, 1.0f, 0.5f, 200.0f);
    mat4 view = lookAt(vec3(-30.0f, 10.0f, 5.0f), vec3(40.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f));
    BoundFrustum eye_frustum(projection, mat4_identity);
    MeshInstanceCache cache;
    cache.setView(view * world_transform, eye_frustum);
    BoundFrustum local = cache.getLocalFrustum();
    vec3 camera = object.getIWorldTransform() * vec3(-30.0f, 10.0f, 5.0f);

    Vector<const MeshInstance *> collected;
    for (const MeshInstance &instance : instances) {
        if (local.inside(instance.bound_sphere))
            collected.append(&instance);
    }
    Vector<SurfaceInstances> &surfaces = cache.getSurfaces();
    MeshInstanceFade fade;
    fade.distance_scale = 1.5f;
    fade.alpha_fade = 1;
    updateSurfaceInstances(object, surfaces, camera, collected, fade);
    ASSERT_EQ(surfaces.size(), 3);
    EXPECT_EQ(surfaces[2].instances.size() + surfaces[2].fade_instances.size(), 0);

    BoundFrustum world_frustum(projection, view);
    const float edges[2][3] = {{-1e9f, 90.0f, 120.0f}, {60.0f, 75.0f, 1.5e9f}};
    for (int s = 0; s < 2; s++) {
        std::vector<int> lists(instances.size(), MeshInstanceBand::DROPPED);
        for (const MeshInstance *instance : surfaces[s].instances)
            lists[instance - instances.data()] = MeshInstanceBand::INSTANCES;
        for (const MeshInstance *instance : surfaces[s].fade_instances)
            lists[instance - instances.data()] = MeshInstanceBand::FADE_INSTANCES;
        int compared = 0, taken = 0;
        for (size_t i = 0; i < instances.size(); i++) {
            BoundSphere bs(instances[i].bound_sphere, world_transform);
            // A sphere that touches a plane within rounding may go either way.
            if (world_frustum.inside(BoundSphere(bs.getCenter(), bs.getRadius() + 1e-2f)) !=
                world_frustum.inside(BoundSphere(bs.getCenter(), bs.getRadius() - 1e-2f)))
                continue;
            if (!world_frustum.inside(bs)) {
                EXPECT_EQ(lists[i], MeshInstanceBand::DROPPED) << s << " " << i;
                continue;
            }
            double d = std::sqrt(double(dot(bs.getCenter() - vec3(-30.0f, 10.0f, 5.0f),
                                            bs.getCenter() - vec3(-30.0f, 10.0f, 5.0f)))) -
                       bs.getRadius();
            bool near_edge = false;
            for (float edge : edges[s])
                near_edge = near_edge || std::fabs(d - edge) < 2e-3 * std::fabs(edge);
            if (near_edge)
                continue;
            int expected = d < edges[s][0] || d >= edges[s][2] ? MeshInstanceBand::DROPPED
                           : (s == 0 ? d > edges[s][1] : d < edges[s][1])
                               ? MeshInstanceBand::FADE_INSTANCES
                               : MeshInstanceBand::INSTANCES;
            EXPECT_EQ(lists[i], expected) << s << " " << i << " at " << d;
            compared++;
            taken += expected != MeshInstanceBand::DROPPED;
        }
        EXPECT_GT(compared, 5000) << s;
        EXPECT_GT(taken, 1000) << s;
    }
    // The lists keep the collected order.
    for (int i = 1; i < surfaces[0].instances.size(); i++)
        EXPECT_LT(surfaces[0].instances[i - 1], surfaces[0].instances[i]);
}

TEST_F(MeshInstancesTest, SphereFilter) {
    std::vector<MeshInstance> instances = {instanceAt(vec3(0.0f), 1.0f),
                                           instanceAt(vec3(3.0f, 0.0f, 0.0f), 1.0f),
                                           instanceAt(vec3(3.01f, 0.0f, 0.0f), 1.0f)};
    Vector<const MeshInstance *> list, out;
    for (const MeshInstance &instance : instances)
        list.append(&instance);
    filterInstances(out, list, BoundSphere(vec3(1.0f, 0.0f, 0.0f), 1.0f));
    ASSERT_EQ(out.size(), 2) << "touching spheres overlap";
    EXPECT_EQ(out[0], &instances[0]);
    EXPECT_EQ(out[1], &instances[1]);
    filterInstances(out, list, BoundSphere(vec3(0.0f, 9.0f, 0.0f), 1.0f));
    EXPECT_EQ(out.size(), 0);
}
