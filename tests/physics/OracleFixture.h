/* What the tests of colliders against peer libraries share: random poses, sizes and vectors,
 * the answer a peer gives for a pair, the deepest of our contacts, tallies that make sure a
 * sample holds both outcomes, Bullet's forms of our vectors, transforms and primitive shapes
 * (double precision, as the tests link Bullet's float64 build), and libccd's penetration of two
 * shapes given by their support functions.
 */

#pragma once

#include "math/Transform.h"
#include "physics/collision/ShapeAxial.h"
#include "tests/physics/ShapeFixture.h"

#include <btBulletCollisionCommon.h>
#include <ccd/ccd.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>

inline btVector3 bulletVector(const vec3 &v) {
    return btVector3(v.x, v.y, v.z);
}

inline vec3 fromBullet(const btVector3 &v) {
    return vec3(float(v.x()), float(v.y()), float(v.z()));
}

inline btTransform bulletTransform(const mat4 &m) {
    btMatrix3x3 basis(m.element(0, 0), m.element(0, 1), m.element(0, 2), m.element(1, 0),
                      m.element(1, 1), m.element(1, 2), m.element(2, 0), m.element(2, 1),
                      m.element(2, 2));
    return btTransform(basis, btVector3(m.element(0, 3), m.element(1, 3), m.element(2, 3)));
}

// A place within the extent along every axis, turned about a random axis.
inline mat4 randomPose(std::mt19937 &random, float extent) {
    std::uniform_real_distribution<float> place(-extent, extent), unit(-1.0f, 1.0f),
        angle(0.0f, 360.0f);
    vec3 axis(unit(random), unit(random), unit(random));
    if (length2(axis) < 1e-4f)
        axis = vec3(0.0f, 0.0f, 1.0f);
    return translate(vec3(place(random), place(random), place(random))) *
           rotate(axis, angle(random));
}

inline vec3 randomVector(std::mt19937 &random, float extent) {
    std::uniform_real_distribution<float> place(-extent, extent);
    return vec3(place(random), place(random), place(random));
}

// The corners of a random triangle within the extent, not too thin; its plane, the front normal
// following the corners' winding.
inline vec4 randomTriangle(std::mt19937 &random, float extent, vec3 vertices[3]) {
    do {
        for (int k = 0; k < 3; k++)
            vertices[k] = randomVector(random, extent);
    } while (length(cross(vertices[1] - vertices[0], vertices[2] - vertices[0])) <
             extent * extent * 0.5f);
    vec3 n = normalize(cross(vertices[1] - vertices[0], vertices[2] - vertices[0]));
    return vec4(n, -dot(n, vertices[0]));
}

// Bullet's shape of a primitive, grown or shrunk by offset on every side. The capsule is the
// union of its end balls and the cylinder between them: Bullet's own capsule is a segment with
// a margin, whose cast misses the surface by up to a hundredth of its radius.
inline std::unique_ptr<btCollisionShape> bulletShape(const Shape &shape, float offset) {
    switch (shape.getType()) {
    case Shape::SHAPE_SPHERE:
        return std::make_unique<btSphereShape>(static_cast<const ShapeSphere &>(shape).getRadius() +
                                               offset);
    case Shape::SHAPE_CAPSULE: {
        const ShapeCapsule &capsule = static_cast<const ShapeCapsule &>(shape);
        float r = capsule.getRadius() + offset, h = capsule.getHeight() * 0.5f;
        auto compound = std::make_unique<btCompoundShape>();
        for (float end : {-h, h}) {
            btTransform at(btMatrix3x3::getIdentity(), btVector3(0.0, 0.0, end));
            compound->addChildShape(at, new btSphereShape(r));
        }
        auto *side = new btCylinderShapeZ(btVector3(r, r, h));
        side->setMargin(0.0);
        compound->addChildShape(btTransform::getIdentity(), side);
        return compound;
    }
    case Shape::SHAPE_CYLINDER: {
        const ShapeCylinder &cylinder = static_cast<const ShapeCylinder &>(shape);
        float r = cylinder.getRadius() + offset, h = cylinder.getHeight() * 0.5f + offset;
        auto ret = std::make_unique<btCylinderShapeZ>(btVector3(r, r, h));
        ret->setMargin(0.0);
        return ret;
    }
    default: {
        vec3 half = static_cast<const ShapeBox &>(shape).getHalfSize() + vec3(offset);
        auto ret = std::make_unique<btBoxShape>(bulletVector(half));
        ret->setMargin(0.0);
        return ret;
    }
    }
}

// The children of a compound shape belong to it.
inline void deleteBulletShape(btCollisionShape *shape) {
    if (auto *compound = dynamic_cast<btCompoundShape *>(shape)) {
        for (int i = 0; i < compound->getNumChildShapes(); i++)
            delete compound->getChildShape(i);
    }
    delete shape;
}

struct BulletShape {
    std::unique_ptr<btCollisionShape, void (*)(btCollisionShape *)> shape;
    BulletShape(const Shape &primitive, float offset)
        : shape(bulletShape(primitive, offset).release(), deleteBulletShape) {}
};

inline const unsigned char EVERY_EDGE_ACTIVE[3] = {1, 1, 1};

// What a peer says of a pair: whether it overlaps, by how much and along which normal (from
// the second shape towards the first), or how far apart it is.
struct PeerAnswer {
    int overlap = 0;
    double depth = 0.0;
    vec3 normal;
    double distance = 0.0;
};

inline const ShapeContact *deepestContact(const Vector<ShapeContact> &contacts) {
    const ShapeContact *best = nullptr;
    for (const ShapeContact &c : contacts) {
        if (best == nullptr || c.depth > best->depth)
            best = &c;
    }
    return best;
}

// Tallies of one kind of pair, so that a sample that never overlaps (or always does) fails.
struct Tally {
    int overlapping = 0;
    int apart = 0;
};

inline void expectBothOutcomes(const Tally &tally, int num, const char *title) {
    EXPECT_GT(tally.overlapping, num / 5) << title;
    EXPECT_GT(tally.apart, num / 5) << title;
}

// The contacts of a ball against the exact signed distance of its centre from a shape and the
// unit way out from the shape towards it: none when the ball lies apart; else one, as deep as
// the radius less the distance (within the tolerance) and pointing from the centre into the
// shape within a cosine of 0.9999 unless the way is open (a tie of two ways out). Balls that
// just touch, within 1e-5, may go either way.
inline void expectBallContact(const Vector<ShapeContact> &contacts, double distance, double radius,
                              const vec3 &way, double tolerance, bool open, Tally &tally,
                              const std::string &title) {
    if (std::fabs(distance - radius) < 1e-5)
        return;
    if (distance > radius) {
        tally.apart++;
        EXPECT_EQ(contacts.size(), 0) << title;
        return;
    }
    tally.overlapping++;
    ASSERT_EQ(contacts.size(), 1) << title;
    EXPECT_NEAR(contacts[0].depth, radius - distance, tolerance) << title;
    if (!open)
        EXPECT_GT(dot(contacts[0].normal, -way), 0.9999f) << title;
}

// A shape as libccd sees it: its support point in a direction, and a point inside it from which
// MPR starts.
struct CcdShape {
    const void *object;
    ccd_support_fn support;
    ccd_center_fn center;
};

// libccd's penetration of two shapes, by MPR or by GJK with EPA (exact for polytopes). libccd's
// direction of separation points from the first shape into the second; the answer's normal
// points the other way, as our contacts' do.
inline PeerAnswer ccdPenetration(const CcdShape &a, const CcdShape &b, bool epa) {
    ccd_t ccd;
    CCD_INIT(&ccd);
    ccd.support1 = a.support;
    ccd.support2 = b.support;
    ccd.center1 = a.center;
    ccd.center2 = b.center;
    ccd.mpr_tolerance = 1e-9;
    ccd.epa_tolerance = 1e-9;
    ccd.max_iterations = 1000;
    ccd_real_t depth;
    ccd_vec3_t direction, position;
    PeerAnswer answer;
    int hit = epa ? ccdGJKPenetration(a.object, b.object, &ccd, &depth, &direction, &position)
                  : ccdMPRPenetration(a.object, b.object, &ccd, &depth, &direction, &position);
    if (hit == 0) {
        answer.overlap = 1;
        answer.depth = depth;
        answer.normal = -vec3(float(ccdVec3X(&direction)), float(ccdVec3Y(&direction)),
                              float(ccdVec3Z(&direction)));
    }
    return answer;
}

// libccd's view of a capsule or a cylinder: the shape and its radius, with the cylinder's support
// point and the centre as MPR's start.
struct CcdAxial {
    const ShapeAxial *shape;
    double radius;
};

inline void ccdCylinderSupport(const void *object, const ccd_vec3_t *direction, ccd_vec3_t *ret) {
    const CcdAxial &s = *static_cast<const CcdAxial *>(object);
    dvec3 d(ccdVec3X(direction), ccdVec3Y(direction), ccdVec3Z(direction)), a(s.shape->getAxis());
    dvec3 end = dot(d, a) >= 0.0 ? dvec3(s.shape->getEnd1()) : dvec3(s.shape->getEnd0());
    dvec3 radial = d - a * dot(d, a);
    double l = length(radial);
    dvec3 p = l > 1e-12 ? end + radial * (s.radius / l) : end;
    ccdVec3Set(ret, p.x, p.y, p.z);
}

inline void ccdAxialCenter(const void *object, ccd_vec3_t *ret) {
    vec3 c = static_cast<const CcdAxial *>(object)->shape->getCenter();
    ccdVec3Set(ret, c.x, c.y, c.z);
}
