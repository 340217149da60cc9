// BodyRagDoll bones built from the skinned mesh: one convex hull per bone of the vertices it
// carries most, small hulls merged into their parents, optionally capsules in place of the
// hulls, and ball joints between each bone and its nearest ancestor with a body.

#include "physics/BodyRagDoll.h"

#include "corelib/Vector.h"
#include "math/Mat3.h"
#include "math/MathLib.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/BodyRagDollPose.h"
#include "physics/BodyRigid.h"
#include "physics/collision/JointBall.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeConvex.h"
#include "render/resources/MeshSkinned.h"

#include <algorithm>
#include <cmath>

namespace {

// A hull of the points, null when they make none.
ShapeConvex *ragdollHull(const Vector<vec3> &points, float error) {
    if (points.size() == 0)
        return nullptr;
    auto *shape = new ShapeConvex();
    if (!shape->setVertex(points.get(), points.size(), error)) {
        delete shape;
        return nullptr;
    }
    return shape;
}

// The capsule that holds the points along the longest principal axis of the hull's inertia,
// with its placement in the body.
ShapeCapsule *ragdollCapsule(const ShapeConvex *hull, const Vector<vec3> &points, mat4 &local) {
    mat3 diagonal, axes;
    jacobi(diagonal, hull->getInertia(), axes);
    // Points in principal coordinates: the components along the eigenvectors.
    vec3 lo(INFINITY), hi(-INFINITY);
    for (const vec3 &p : points) {
        const vec3 q = p * axes;
        min(lo, lo, q);
        max(hi, hi, q);
    }
    const vec3 middle = (lo + hi) * 0.5f, extent = hi - lo;
    int axis = 2;
    mat4 turn = mat4_identity;
    if (extent.x > extent.y && extent.x > extent.z) {
        axis = 0;
        turn = rotateY(90.0f);
    } else if (extent.y >= extent.x && extent.y > extent.z) {
        axis = 1;
        turn = rotateX(90.0f);
    }
    float radius2 = 0.0f;
    for (const vec3 &p : points) {
        vec3 d = p * axes - middle;
        d[axis] = 0.0f;
        radius2 = std::max(radius2, dot(d, d));
    }
    const float radius = std::sqrt(radius2);
    const float height = std::max(extent[axis] - 2.0f * radius, 0.0f);
    local = mat4(axes, axes * middle) * turn;
    return new ShapeCapsule(radius, height);
}

} // namespace

int BodyRagDoll::createBones(float error, float threshold, int capsules) {
    delete_bones();
    if (ObjectMeshSkinned *mesh = skinned())
        create_bones(mesh, error, threshold, capsules);
    bind_bones();
    update_transform(0);
    return bones.size() > 0;
}

void BodyRagDoll::create_bones(ObjectMeshSkinned *mesh, float error, float threshold,
                               int capsules) {
    MeshSkinned *m = mesh->getMeshSkinned();
    const int num = mesh->getNumBones();
    if (m == nullptr || num == 0)
        return;
    Vector<mat4> current, ibind;
    for (int i = 0; i < num; i++)
        current.append(mesh->getBoneTransform(i));
    Vector<Vector<vec3>> points;
    points.resize(num);
    {
        RagDollBindPose pose(mesh);
        for (int i = 0; i < num; i++)
            ibind.append(inverse4(mesh->getBoneTransform(i)));
        // A vertex belongs to every bone that weighs at least an equal share of it.
        for (int s = 0; s < mesh->getNumSurfaces() && s < m->getNumSurfaces(); s++) {
            if (!mesh->isEnabled(s))
                continue;
            for (int v = 0; v < mesh->getNumVertex(s); v++) {
                const int n = mesh->getNumWeights(v, s);
                if (n <= 0)
                    continue;
                const vec4 weights = mesh->getWeights(v, s);
                const std::array<int, 4> owners = mesh->getBones(v, s);
                MeshVertex skinned_vertex;
                m->getSkinnedVertex(skinned_vertex, v, s, mesh->get_instance());
                for (int k = 0; k < n; k++) {
                    if (owners[k] >= 0 && owners[k] < num &&
                        weights[k] > 1.0f / float(n) - 1e-6f)
                        points[owners[k]].append(skinned_vertex.position);
                }
            }
        }
    }

    // A hull for every bone that carries points.
    float total = 0.0f;
    for (int i = 0; i < num; i++) {
        Bone b;
        b.bone = -1;
        bones.append(b);
        ShapeConvex *hull = ragdollHull(points[i], error);
        if (hull == nullptr)
            continue;
        total += hull->getVolume();
        auto *dummy = new ObjectDummy();
        auto *rigid = new BodyRigid(dummy);
        rigid->setName(mesh->getBoneName(i));
        rigid->addShape(hull);
        rigid->setParent(this);
        bones[i].object = dummy;
        bones[i].body = rigid;
    }
    const float limit = std::clamp(threshold, 0.0f, 1.0f) * (total / float(num));
    for (Bone &b : bones) {
        if (b.object != nullptr && b.body->getShape(0)->getVolume() <= limit)
            drop_bone(b);
    }
    // Points of bones without a body climb to the nearest ancestor, one level per round.
    for (int round = 0; round < num; round++) {
        for (int i = 0; i < num; i++) {
            if (bones[i].object != nullptr || points[i].size() == 0)
                continue;
            const int parent = mesh->getBoneParent(i);
            if (parent >= 0 && parent < num)
                points[parent].append(points[i]);
            points[i].clear();
        }
    }
    for (int i = 0; i < num; i++) {
        Bone &b = bones[i];
        if (b.object == nullptr)
            continue;
        ShapeConvex *hull = ragdollHull(points[i], error);
        if (hull == nullptr) {
            drop_bone(b);
            continue;
        }
        delete b.body->getShape(0);
        if (!capsules) {
            b.body->addShape(hull);
            continue;
        }
        mat4 local;
        ShapeCapsule *capsule = ragdollCapsule(hull, points[i], local);
        delete hull;
        b.body->addShape(capsule, local);
    }

    // The bodies stand in the current pose while the joints take their anchors.
    for (int i = 0; i < num; i++) {
        if (bones[i].body != nullptr)
            bones[i].body->setTransform(current[i] * ibind[i]);
    }
    for (int i = 0; i < num; i++) {
        if (bones[i].body == nullptr)
            continue;
        int ancestor = mesh->getBoneParent(i);
        for (int count = 0; ancestor >= 0 && ancestor < num && bones[ancestor].body == nullptr &&
                            count < num;
             count++)
            ancestor = mesh->getBoneParent(ancestor);
        if (ancestor < 0 || ancestor >= num || bones[ancestor].body == nullptr)
            continue;
        const mat4 &at = current[i];
        auto *joint = new JointBall(bones[ancestor].body, bones[i].body,
                                    vec3(at.m03, at.m13, at.m23));
        joint->setNumIterations(2);
        joint->setAngularDamping(32.0f);
        joint->setAngularLimitAngle(160.0f);
        joint->setAngularLimitFrom(-10.0f);
        joint->setAngularLimitTo(10.0f);
    }
    Vector<Bone> kept;
    for (Bone &b : bones) {
        if (b.body == nullptr)
            continue;
        b.body->setTransform(mat4_identity);
        kept.append(b);
    }
    bones.clear();
    for (const Bone &b : kept)
        bones.append(b);
}

void BodyRagDoll::drop_bone(Bone &b) {
    delete b.object;
    b.object = nullptr;
    b.body = nullptr;
}
