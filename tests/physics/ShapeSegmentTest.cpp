// Segment tests of the primitive shapes: random segments against Bullet's ray test on the same
// shapes (double precision, no margins), ball and capsule entries against numpy's roots, and the
// cases with exact answers.

#include "tests/physics/OracleFixture.h"

#include "math/Transform.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr int NUM_SEGMENTS = 10000;
// The band around a surface within which a segment grazes it, and hit or miss may differ.
constexpr float GRAZING = 1e-4f;

struct BulletHit {
    bool hit;
    btVector3 point;
    btVector3 normal;
};

BulletHit bulletRay(const BulletShape &shape, const btTransform &placed, const vec3 &p0,
                    const vec3 &p1) {
    btCollisionObject object;
    object.setCollisionShape(shape.shape.get());
    object.setWorldTransform(placed);
    btTransform from(btMatrix3x3::getIdentity(), bulletVector(p0)),
        to(btMatrix3x3::getIdentity(), bulletVector(p1));
    btCollisionWorld::ClosestRayResultCallback result(bulletVector(p0), bulletVector(p1));
    btCollisionWorld::rayTestSingle(from, to, &object, shape.shape.get(), placed, result);
    return {result.hasHit(), result.m_hitPointWorld, result.m_hitNormalWorld.normalized()};
}

// Whether the point lies within distance offset of the shape or inside it, exactly, from the
// shape's own world data.
bool insideGrown(const Shape &shape, const vec3 &p, float offset) {
    switch (shape.getType()) {
    case Shape::SHAPE_SPHERE: {
        const ShapeSphere &s = static_cast<const ShapeSphere &>(shape);
        return length(p - s.getCenter()) <= s.getRadius() + offset;
    }
    case Shape::SHAPE_CAPSULE: {
        const ShapeCapsule &s = static_cast<const ShapeCapsule &>(shape);
        float o = std::clamp(dot(p - s.getCenter(), s.getAxis()), -s.getHeight() * 0.5f,
                             s.getHeight() * 0.5f);
        return length(p - s.getCenter() - s.getAxis() * o) <= s.getRadius() + offset;
    }
    case Shape::SHAPE_CYLINDER: {
        const ShapeCylinder &s = static_cast<const ShapeCylinder &>(shape);
        float o = dot(p - s.getCenter(), s.getAxis());
        return std::fabs(o) <= s.getHeight() * 0.5f + offset &&
               length(p - s.getCenter() - s.getAxis() * o) <= s.getRadius() + offset;
    }
    default: {
        const ShapeBox &s = static_cast<const ShapeBox &>(shape);
        for (int k = 0; k < 3; k++) {
            if (std::fabs(dot(p - s.getCenter(), s.getAxis(k))) > s.getHalfSize()[k] + offset)
                return false;
        }
        return true;
    }
    }
}

struct Segment {
    vec3 p0, p1;
};

// The parameters of the segment p0 + t d inside a slab |n.(p - c)| <= h, or inside a quadratic
// a t^2 + 2 b t + c <= 0, intersected with [lo, hi] (empty when lo > hi), in double precision.
struct Interval {
    double lo = 0.0, hi = 1.0;

    void slab(double offset, double speed, double half) {
        if (speed == 0.0) {
            if (std::fabs(offset) > half)
                lo = 2.0, hi = -1.0;
            return;
        }
        double t0 = (-half - offset) / speed, t1 = (half - offset) / speed;
        lo = std::max(lo, std::min(t0, t1));
        hi = std::min(hi, std::max(t0, t1));
    }
    void quadratic(double a, double b, double c) {
        double q = b * b - a * c;
        if (a <= 0.0 || q < 0.0) {
            if (a > 0.0 || c > 0.0)
                lo = 2.0, hi = -1.0;
            return;
        }
        lo = std::max(lo, (-b - std::sqrt(q)) / a);
        hi = std::min(hi, (-b + std::sqrt(q)) / a);
    }
    bool empty() const { return lo > hi; }
};

struct Vector3d {
    double x, y, z;
    Vector3d(const vec3 &v) : x(v.x), y(v.y), z(v.z) {}
    Vector3d(double x, double y, double z) : x(x), y(y), z(z) {}
    Vector3d operator-(const Vector3d &o) const { return {x - o.x, y - o.y, z - o.z}; }
    double dot(const Vector3d &o) const { return x * o.x + y * o.y + z * o.z; }
};

bool meetsBall(const Vector3d &p0, const Vector3d &d, const Vector3d &center, double r) {
    Interval in;
    Vector3d m = p0 - center;
    in.quadratic(d.dot(d), d.dot(m), m.dot(m) - r * r);
    return !in.empty();
}

bool meetsTube(const Vector3d &p0, const Vector3d &d, const Vector3d &center, const Vector3d &axis,
               double r, double half) {
    Interval in;
    Vector3d m = p0 - center;
    double md = m.dot(axis), dd = d.dot(axis);
    in.slab(md, dd, half);
    in.quadratic(d.dot(d) - dd * dd, d.dot(m) - dd * md, m.dot(m) - md * md - r * r);
    return !in.empty();
}

// Whether any part of the segment lies inside the shape, by clipping it against the shape's
// slabs and quadrics in double precision: another way to the answer than the shapes' own.
bool clipsShape(const Shape &shape, const Segment &s) {
    Vector3d p0(s.p0), d = Vector3d(s.p1) - Vector3d(s.p0);
    switch (shape.getType()) {
    case Shape::SHAPE_SPHERE: {
        const ShapeSphere &ball = static_cast<const ShapeSphere &>(shape);
        return meetsBall(p0, d, ball.getCenter(), ball.getRadius());
    }
    case Shape::SHAPE_CAPSULE: {
        const ShapeCapsule &c = static_cast<const ShapeCapsule &>(shape);
        return meetsBall(p0, d, c.getEnd0(), c.getRadius()) ||
               meetsBall(p0, d, c.getEnd1(), c.getRadius()) ||
               meetsTube(p0, d, c.getCenter(), c.getAxis(), c.getRadius(), c.getHeight() * 0.5);
    }
    case Shape::SHAPE_CYLINDER: {
        const ShapeCylinder &c = static_cast<const ShapeCylinder &>(shape);
        return meetsTube(p0, d, c.getCenter(), c.getAxis(), c.getRadius(), c.getHeight() * 0.5);
    }
    default: {
        const ShapeBox &box = static_cast<const ShapeBox &>(shape);
        Interval in;
        for (int k = 0; k < 3; k++) {
            Vector3d axis(box.getAxis(k));
            in.slab((p0 - Vector3d(box.getCenter())).dot(axis), d.dot(axis), box.getHalfSize()[k]);
        }
        return !in.empty();
    }
    }
}

// Segments between random points of a box around the shape, twice its reach wide, that start
// outside the shape grown by the grazing band.
std::vector<Segment> randomSegments(std::mt19937 &random, const Shape &shape) {
    const BoundSphere &bounds = shape.getBoundSphere();
    float reach = bounds.getRadius() * 2.0f;
    std::uniform_real_distribution<float> coordinate(-reach, reach);
    auto point = [&] {
        return bounds.getCenter() +
               vec3(coordinate(random), coordinate(random), coordinate(random));
    };
    std::vector<Segment> segments;
    while (segments.size() < size_t(NUM_SEGMENTS)) {
        Segment s = {point(), point()};
        if (!insideGrown(shape, s.p0, GRAZING))
            segments.push_back(s);
    }
    return segments;
}

struct Placement {
    ShapeSizes sizes;
    vec3 axis;
    float angle;
    vec3 position;
};

const Placement PLACEMENTS[] = {
    {{1.0f, 2.0f, 1.5f}, vec3(0.0f, 0.0f, 1.0f), 0.0f, vec3(0.0f)},
    {{0.7f, 3.0f, 0.4f}, vec3(1.0f, 2.0f, -0.5f), 35.0f, vec3(2.0f, -1.0f, 4.0f)},
    {{2.5f, 0.5f, 4.0f}, vec3(-0.3f, 0.2f, 1.0f), 120.0f, vec3(-6.0f, 3.0f, 0.5f)},
};

// Outside the grazing band (where Bullet's shapes grown and shrunk by it agree) the decisions
// equal Bullet's; the points agree within its tolerance and the normals in direction. Bullet's
// cast stops short of the truth near edges now and then: where the segment, clipped against the
// shape in double precision, agrees with us, the fault is Bullet's, once in a thousand at most.
TEST(ShapeSegment, AgreesWithBullet) {
    std::mt19937 random(99);
    for (int type : PRIMITIVE_TYPES) {
        for (const Placement &place : PLACEMENTS) {
            std::unique_ptr<Shape> shape = makePrimitive(type, place.sizes);
            shape->setTransform(translate(place.position) * rotate(place.axis, place.angle));
            SCOPED_TRACE(std::string(shape->getTypeName()) + " of " +
                         std::to_string(place.sizes.a));
            btTransform placed = bulletTransform(shape->getTransform());
            BulletShape grown(*shape, GRAZING), shrunk(*shape, -GRAZING), exact(*shape, 0.0f);
            int compared = 0, hits = 0, bullet_faults = 0;
            for (const Segment &s : randomSegments(random, *shape)) {
                bool outer = bulletRay(grown, placed, s.p0, s.p1).hit;
                if (outer != bulletRay(shrunk, placed, s.p0, s.p1).hit)
                    continue;
                compared++;
                vec3 point, normal;
                bool hit = shape->getIntersection(s.p0, s.p1, point, normal);
                EXPECT_EQ(hit, bool(shape->getIntersection(s.p0, s.p1)));
                if (hit != outer) {
                    bullet_faults++;
                    EXPECT_EQ(hit, clipsShape(*shape, s))
                        << "segment (" << s.p0.x << " " << s.p0.y << " " << s.p0.z << ") to ("
                        << s.p1.x << " " << s.p1.y << " " << s.p1.z << "): " << hit
                        << " against Bullet's " << outer;
                    continue;
                }
                if (!hit)
                    continue;
                hits++;
                BulletHit expected = bulletRay(exact, placed, s.p0, s.p1);
                EXPECT_TRUE(expected.hit);
                EXPECT_LT((bulletVector(point) - expected.point).length(), 1e-3);
                EXPECT_GT(bulletVector(normal).dot(expected.normal), 0.999);
                EXPECT_NEAR(length(normal), 1.0f, 1e-4f);
            }
            EXPECT_LE(bullet_faults, NUM_SEGMENTS / 1000);
            EXPECT_GT(compared, NUM_SEGMENTS * 99 / 100);
            EXPECT_GT(hits, NUM_SEGMENTS / 20);
        }
    }
}

// The first entry of a ball or a capsule solves quadratics: numpy solves them in double
// precision, for the same random segments. The hits agree within 1e-5 across the surface.
TEST(ShapeSegment, BallAndCapsuleEntriesAreTheRoots) {
    std::mt19937 random(5);
    ShapeSphere ball(1.25f);
    ball.setPosition(vec3(0.5f, -1.0f, 2.0f));
    ShapeCapsule capsule(0.75f, 2.5f);
    capsule.setTransform(translate(vec3(-1.0f, 1.0f, 0.0f)) *
                         rotate(vec3(1.0f, 1.0f, 0.0f), 60.0f));
    for (const Shape *shape : std::initializer_list<const Shape *>{&ball, &capsule}) {
        SCOPED_TRACE(shape->getTypeName());
        std::ostringstream input;
        input.precision(9);
        if (shape == &ball) {
            input << "ball " << ball.getCenter().x << " " << ball.getCenter().y << " "
                  << ball.getCenter().z << " " << ball.getRadius() << "\n";
        } else {
            const vec3 &a = capsule.getEnd0(), &b = capsule.getEnd1();
            input << "capsule " << a.x << " " << a.y << " " << a.z << " " << b.x << " " << b.y
                  << " " << b.z << " " << capsule.getRadius() << "\n";
        }
        std::vector<Segment> segments = randomSegments(random, *shape);
        for (const Segment &s : segments) {
            input << s.p0.x << " " << s.p0.y << " " << s.p0.z << " " << s.p1.x << " " << s.p1.y
                  << " " << s.p1.z << "\n";
        }
        std::vector<double> roots = runShapeOracle("segment_roots", input.str());
        ASSERT_EQ(roots.size(), segments.size());
        int hits = 0;
        for (size_t i = 0; i < segments.size(); i++) {
            const Segment &s = segments[i];
            vec3 point, normal;
            if (!shape->getIntersection(s.p0, s.p1, point, normal)) {
                // A miss is a miss of numpy's too, or a graze of the surface.
                if (roots[i] >= 0.0) {
                    vec3 at = s.p0 + (s.p1 - s.p0) * float(roots[i]);
                    EXPECT_TRUE(!insideGrown(*shape, at + (at - s.p0) * 1e-3f, -GRAZING)) << i;
                }
                continue;
            }
            hits++;
            ASSERT_GE(roots[i], 0.0) << i;
            vec3 expected = s.p0 + (s.p1 - s.p0) * float(roots[i]);
            // A root moves along the segment by its error over the cosine of the angle at which
            // the segment meets the surface.
            float cosine = std::fabs(dot(normalize(s.p1 - s.p0), normal));
            EXPECT_LT(length(point - expected) * cosine, 1e-5f * (1.0f + length(expected))) << i;
        }
        EXPECT_GT(hits, NUM_SEGMENTS / 20);
    }
}

// Segments with exact answers: starting inside never hits, the shortest segments never hit a
// ball, a segment along the cylinder's axis hits the cap facing it, and the box's face.
TEST(ShapeSegment, ExactCases) {
    ShapeSphere ball(1.0f);
    ShapeCapsule capsule(1.0f, 2.0f);
    ShapeCylinder cylinder(1.0f, 2.0f);
    ShapeBox box(vec3(2.0f, 2.0f, 2.0f));
    const Shape *shapes[] = {&ball, &capsule, &cylinder, &box};
    // From inside: the centre, near each kind's surface, and the point from which a capsule or a
    // cylinder once reached an end ball or cap from inside.
    const Segment inside[] = {
        {vec3(0.0f), vec3(5.0f, 0.0f, 0.0f)},
        {vec3(0.0f, 0.0f, 0.9f), vec3(0.0f, 0.0f, -5.0f)},
        {vec3(0.95f, 0.0f, 0.3f), vec3(-0.55f, 0.0f, 0.9f)},
        {vec3(0.8f, 0.0f, 0.55f), vec3(0.3f, 0.0f, 1.55f)},
    };
    for (const Shape *shape : shapes) {
        for (const Segment &s : inside) {
            EXPECT_FALSE(shape->getIntersection(s.p0, s.p1))
                << shape->getTypeName() << " from " << s.p0.x << " " << s.p0.z;
        }
    }
    EXPECT_FALSE(ball.getIntersection(vec3(0.0f, 0.0f, 1.0005f), vec3(0.0f, 0.0f, 0.9999f)));

    struct Hit {
        const char *title;
        const Shape *shape;
        Segment segment;
        vec3 point;
        vec3 normal;
    };
    const Hit hits[] = {
        {"ball",
         &ball,
         {vec3(3.0f, 0.0f, 0.0f), vec3(-3.0f, 0.0f, 0.0f)},
         vec3(1.0f, 0.0f, 0.0f),
         vec3(1.0f, 0.0f, 0.0f)},
        {"capsule side",
         &capsule,
         {vec3(0.0f, -4.0f, 0.5f), vec3(0.0f, 4.0f, 0.5f)},
         vec3(0.0f, -1.0f, 0.5f),
         vec3(0.0f, -1.0f, 0.0f)},
        {"capsule end",
         &capsule,
         {vec3(0.0f, 0.0f, 5.0f), vec3(0.0f, 0.0f, 0.0f)},
         vec3(0.0f, 0.0f, 2.0f),
         vec3(0.0f, 0.0f, 1.0f)},
        {"cylinder cap 1",
         &cylinder,
         {vec3(0.2f, 0.0f, 4.0f), vec3(0.2f, 0.0f, -4.0f)},
         vec3(0.2f, 0.0f, 1.0f),
         vec3(0.0f, 0.0f, 1.0f)},
        {"cylinder cap 0",
         &cylinder,
         {vec3(0.0f, 0.3f, -4.0f), vec3(0.0f, 0.3f, 4.0f)},
         vec3(0.0f, 0.3f, -1.0f),
         vec3(0.0f, 0.0f, -1.0f)},
        {"cylinder side",
         &cylinder,
         {vec3(3.0f, 0.0f, 0.5f), vec3(-3.0f, 0.0f, 0.5f)},
         vec3(1.0f, 0.0f, 0.5f),
         vec3(1.0f, 0.0f, 0.0f)},
        {"box",
         &box,
         {vec3(0.5f, 3.0f, 0.5f), vec3(0.5f, -3.0f, 0.5f)},
         vec3(0.5f, 1.0f, 0.5f),
         vec3(0.0f, 1.0f, 0.0f)},
    };
    for (const Hit &h : hits) {
        vec3 point, normal;
        ASSERT_TRUE(h.shape->getIntersection(h.segment.p0, h.segment.p1, point, normal)) << h.title;
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(point[k], h.point[k], 1e-5f) << h.title;
            EXPECT_NEAR(normal[k], h.normal[k], 1e-5f) << h.title;
        }
        // A segment that stops short of the surface does not reach it.
        EXPECT_FALSE(
            h.shape->getIntersection(h.segment.p0, h.point - (h.point - h.segment.p0) * 0.01f))
            << h.title << " stopping short";
    }
    // A ball or a capsule without radius is never hit; a flat box is hit on its face.
    ShapeSphere point;
    ShapeCapsule line(0.0f, 2.0f);
    for (const Shape *shape : std::initializer_list<const Shape *>{&point, &line})
        EXPECT_FALSE(shape->getIntersection(vec3(0.0f, -1.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)));
    ShapeBox flat(vec3(2.0f, 0.0f, 2.0f));
    vec3 at, normal;
    ASSERT_TRUE(flat.getIntersection(vec3(0.5f, -1.0f, 0.0f), vec3(0.5f, 1.0f, 0.0f), at, normal));
    EXPECT_EQ(at, vec3(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(normal, vec3(0.0f, -1.0f, 0.0f));
}

} // namespace
