// One box mesh in every kind of object: placed at the same world poses as a static mesh, as the
// copies of a mesh cluster or of a mesh clutter, as a posed skinned mesh and as a dynamic mesh,
// it gives spheres and capsules the same world contacts; and spheres around a corner of the
// static mesh overlap it as deep as FCL's bounding-volume mesh says.

#include "tests/physics/SurfaceFixture.h"

#include "math/Transform.h"
#include "objects/MeshInstances.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshCluster.h"
#include "objects/ObjectMeshClutter.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "render/resources/MeshSkinned.h"

#include <fcl/fcl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

namespace {

// Shapes around one copy of the box [-1, 1]^3, in the copy's space: spheres on a face, over an
// edge and at a corner, a capsule lying on a face by an edge and one standing tilted on a face.
// They keep away from the faces' diagonals, which meshes with edge flags leave inactive and the
// kinds without flags make active.
struct BoxProbe {
    int capsule;
    float radius;
    mat4 local;
};

const BoxProbe *boxProbes(int &num) {
    static const BoxProbe probes[] = {
        {0, 0.4f, translate(vec3(0.7f, 0.0f, 1.3f))},
        {0, 0.4f, translate(vec3(1.2f, 0.0f, 1.2f))},
        {0, 0.5f, translate(vec3(1.2f, 1.2f, 1.2f))},
        {1, 0.25f, translate(vec3(0.75f, 0.0f, 1.2f)) * rotateX(90.0f)},
        {1, 0.3f, translate(vec3(0.0f, 0.6f, 1.6f)) * rotateX(30.0f)},
    };
    num = int(std::size(probes));
    return probes;
}

std::unique_ptr<Shape> probeShape(const BoxProbe &probe, const mat4 &pose) {
    std::unique_ptr<Shape> shape;
    if (probe.capsule)
        shape = std::make_unique<ShapeCapsule>(probe.radius, 1.0f);
    else
        shape = std::make_unique<ShapeSphere>(probe.radius);
    shape->setTransform(pose * probe.local);
    return shape;
}

std::unique_ptr<Mesh> boxMesh() {
    auto mesh = std::make_unique<Mesh>();
    mesh->addBoxSurface(vec3(2.0f));
    return mesh;
}

class SurfaceKindsTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        path = save(*boxMesh(), "box.mesh");
    }

    // Every probe around every pose meets the object as it meets static meshes at the poses.
    void expectLikeStaticMeshes(Object &object, const std::vector<mat4> &poses, const char *title) {
        auto all = [&](const Shape &) { return poses; };
        int num = 0;
        boxProbes(num);
        EXPECT_EQ(expectProbesLike(object, poses, all, title), num * int(poses.size())) << title;
    }

    // The same with the static meshes at the poses that near gives for each probe; the number
    // of probes that touch any.
    int expectProbesLike(Object &object, const std::vector<mat4> &anchors,
                         const std::function<std::vector<mat4>(const Shape &)> &near,
                         const char *title) {
        int touching = 0;
        int num = 0;
        const BoxProbe *probes = boxProbes(num);
        for (size_t k = 0; k < anchors.size(); k++) {
            for (int p = 0; p < num; p++) {
                std::unique_ptr<Shape> shape = probeShape(probes[p], anchors[k]);
                std::vector<ShapeContact> expected;
                for (const mat4 &pose : near(*shape)) {
                    ObjectMesh reference(path.c_str());
                    reference.setWorldTransform(pose);
                    std::vector<ShapeContact> some = surfaceContacts(*shape, reference, 0.1f);
                    expected.insert(expected.end(), some.begin(), some.end());
                }
                std::string item = std::string(title) + " pose " + std::to_string(k) + " probe " +
                                   std::to_string(p);
                touching += !expected.empty();
                expectSameContacts(surfaceContacts(*shape, object, 0.1f), expected, item);
            }
        }
        return touching;
    }

    std::string path;
};

const std::vector<mat4> &fourPoses() {
    static const std::vector<mat4> poses = {
        mat4_identity,
        translate(vec3(10.0f, 0.0f, 0.0f)) * rotateZ(30.0f),
        translate(vec3(0.0f, 10.0f, 2.0f)) * rotate(vec3(1.0f, 1.0f, 0.0f), 45.0f),
        translate(vec3(10.0f, 10.0f, -1.0f)) * rotateX(90.0f),
    };
    return poses;
}

TEST_F(SurfaceKindsTest, ClusterCopies) {
    ObjectMeshCluster cluster(path.c_str());
    cluster.setWorldTransform(translate(vec3(1.0f, 2.0f, 3.0f)) * rotateZ(10.0f));
    Vector<mat4> transforms;
    for (const mat4 &pose : fourPoses())
        transforms.append(pose);
    cluster.createMeshes(transforms);
    expectLikeStaticMeshes(cluster, fourPoses(), "cluster");
}

// The clutter places its own copies, upright and unscaled here, and answers for a box the
// copies of the cells under it (none for a box beyond its rectangle): each probe meets the
// static meshes at those.
TEST_F(SurfaceKindsTest, ClutterCopies) {
    ObjectMeshClutter clutter(path.c_str());
    clutter.setSizeX(12.0f);
    clutter.setSizeY(12.0f);
    clutter.setStep(4.0f);
    clutter.setDensity(0.1f);
    clutter.setThreshold(0.0f);
    clutter.setMinScale(1.0f, 0.0f);
    clutter.setMaxScale(1.0f, 0.0f);
    clutter.setWorldTransform(translate(vec3(-3.0f, 4.0f, 1.0f)) * rotateZ(20.0f));
    auto copies = [&](const BoundBox &box) {
        Vector<const MeshInstance *> found;
        clutter.getCollisionTransforms(box, found);
        std::vector<mat4> poses;
        for (const MeshInstance *copy : found)
            poses.push_back(clutter.getWorldTransform() * copy->transform);
        return poses;
    };
    std::vector<mat4> anchors = copies(BoundBox(vec3(-1e3f), vec3(1e3f)));
    ASSERT_GE(anchors.size(), 3u);
    auto near = [&](const Shape &shape) {
        BoundBox local;
        mul(local, clutter.getIWorldTransform(), shape.getBoundBox());
        return copies(local);
    };
    EXPECT_GT(expectProbesLike(clutter, anchors, near, "clutter"), 20);
}

// A skinned box of one bone, posed by its second frame.
TEST_F(SurfaceKindsTest, PosedSkinnedMesh) {
    const mat4 bone = translate(vec3(0.5f, -0.3f, 0.8f)) * rotate(vec3(0.0f, 1.0f, 1.0f), 35.0f);
    MeshSkinned skinned;
    skinned.addBone("root", -1);
    MeshSkinnedTransform frames[2] = {MeshSkinnedTransform::identity(),
                                      MeshSkinnedTransform::identity()};
    frames[1].position = vec4(bone.getColumn3(3), 1.0f);
    frames[1].rotation = quat(bone);
    skinned.addFrame(&frames[0]);
    skinned.addFrame(&frames[1]);
    std::unique_ptr<Mesh> box = boxMesh();
    const MeshSurface &s = box->getSurface(0);
    std::vector<MeshSkinnedVertex> vertices(s.num_vertex);
    for (int i = 0; i < s.num_vertex; i++) {
        static_cast<MeshVertex &>(vertices[i]) = s.vertex[i];
        vertices[i].num_weights = 1;
        vertices[i].weights[0] = {0, 1.0f};
    }
    skinned.addSurface("box", vertices.data(), s.num_vertex, s.indices, s.num_indices);
    std::string skinned_path = root + "box.smesh";
    ASSERT_EQ(skinned.save(skinned_path.c_str()), 1);
    ObjectMeshSkinned object(skinned_path.c_str());
    const mat4 world = translate(vec3(4.0f, -2.0f, 1.0f)) * rotateZ(-40.0f);
    object.setWorldTransform(world);
    object.setFrame(1.0f);
    expectLikeStaticMeshes(object, {world * bone}, "skinned");
}

TEST_F(SurfaceKindsTest, DynamicMesh) {
    ObjectMeshDynamic object;
    std::unique_ptr<Mesh> box = boxMesh();
    const MeshSurface &s = box->getSurface(0);
    for (int i = 0; i < s.num_vertex; i++)
        object.addVertex(s.vertex[i].position);
    for (int i = 0; i < s.num_indices; i++)
        object.addIndex(s.indices[i]);
    const mat4 world = translate(vec3(-6.0f, 1.0f, 2.0f)) * rotate(vec3(1.0f, 0.0f, 1.0f), 70.0f);
    object.setWorldTransform(world);
    expectLikeStaticMeshes(object, {world}, "dynamic");
}

// Spheres around a corner of a turned box, centres outside it: FCL's collision with the box's
// triangles in an OBBRSS tree tells whether they overlap, its distance from the centre how deep.
TEST_F(SurfaceKindsTest, SpheresAtACornerAgreeWithFcl) {
    const mat4 pose = fourPoses()[2];
    ObjectMesh object(path.c_str());
    object.setWorldTransform(pose);
    Mesh *mesh = object.getMesh();
    ASSERT_NE(mesh, nullptr);
    auto tree = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
    tree->beginModel();
    const vec4 *points = mesh->getSurfacePoints(0);
    const MeshTriangle *triangles = mesh->getSurfaceTriangles(0);
    for (int i = 0; i < mesh->getNumSurfaceTriangles(0); i++) {
        fcl::Vector3d corners[3];
        for (int k = 0; k < 3; k++) {
            vec3 p = pose * vec3(points[triangles[i].point[k]]);
            corners[k] = fcl::Vector3d(p.x, p.y, p.z);
        }
        tree->addTriangle(corners[0], corners[1], corners[2]);
    }
    tree->endModel();
    fcl::CollisionObjectd box(tree, fcl::Transform3d::Identity());
    std::mt19937 random(1652);
    std::uniform_real_distribution<float> offset(-0.5f, 0.7f), radius(0.2f, 0.8f);
    int overlapping = 0, apart = 0;
    for (int i = 0; i < 500; i++) {
        vec3 local(1.0f + offset(random), 1.0f + offset(random), 1.0f + offset(random));
        if (std::max({local.x, local.y, local.z}) < 1.01f)
            continue;
        vec3 center = pose * local;
        float r = radius(random);
        fcl::Transform3d at = fcl::Transform3d::Identity();
        at.translation() = fcl::Vector3d(center.x, center.y, center.z);
        fcl::CollisionObjectd ball(std::make_shared<fcl::Sphered>(r), at);
        fcl::CollisionObjectd point(std::make_shared<fcl::Sphered>(0.0), at);
        fcl::CollisionRequestd request(1, false);
        fcl::CollisionResultd result;
        int overlap = fcl::collide(&ball, &box, request, result) > 0;
        fcl::DistanceRequestd distance_request;
        fcl::DistanceResultd distance_result;
        double distance = fcl::distance(&point, &box, distance_request, distance_result);
        ShapeSphere sphere(r);
        sphere.setPosition(center);
        std::vector<ShapeContact> contacts = surfaceContacts(sphere, object, 0.1f);
        std::string title = "sphere " + std::to_string(i);
        if (std::fabs(distance - r) < 1e-4)
            continue;
        EXPECT_EQ(overlap, distance < r) << title;
        if (!overlap) {
            apart++;
            EXPECT_TRUE(contacts.empty()) << title;
            continue;
        }
        overlapping++;
        ASSERT_FALSE(contacts.empty()) << title;
        float deepest = 0.0f;
        for (const ShapeContact &c : contacts)
            deepest = std::max(deepest, c.depth);
        EXPECT_NEAR(deepest, r - distance, 1e-4) << title;
        if (HasFailure())
            return;
    }
    EXPECT_GT(overlapping, 100);
    EXPECT_GT(apart, 50);
}

} // namespace
