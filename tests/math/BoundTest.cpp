/*
 * Checks bounding boxes and spheres against independent evidence: points sampled from random
 * volumes, brute-force recomputation and small cases worked by hand. The helpers in the anonymous
 * namespace draw volumes and points and test containment with slack; the tests then push those
 * points through expansion, transforms, overlap, segment and distance queries. Sampling proves one
 * direction only: a shared point forces an overlap query to pass, but finding none does not force
 * it to fail. Within a test the draws come from one MathRandom, so adding or moving a draw changes
 * the volumes that follow it.
 */
#include "MathTestUtil.h"

#include "math/BoundBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A point of the box or the sphere, uniformly in its volume or on its boundary.
vec3 sampleBox(MathRandom &random, const vec3 &lo, const vec3 &hi) {
    return vec3(random(lo.x, hi.x), random(lo.y, hi.y), random(lo.z, hi.z));
}

// Works by rejection: a vector is drawn again until its length lies between 0.01 and 1, then
// scaled by the radius. The accepted vector is not normalised, so the samples fill the ball
// instead of sitting on its surface.
vec3 sampleSphere(MathRandom &random, const vec3 &center, float radius) {
    vec3 d;
    // length2 is the squared length, so the lower limit of 1e-4 cuts out a core of 0.01 radii
    // around the centre.
    do {
        d = random.vector();
    } while (length2(d) > 1.0f || length2(d) < 1e-4f);
    return center + d * radius;
}

// Expects a non-empty sphere. The cleared one has radius -1, which would not fail here but would
// yield points of the unit ball around its centre.
vec3 sampleSphere(MathRandom &random, const BoundSphere &bs) {
    return sampleSphere(random, bs.getCenter(), bs.getRadius());
}

// The edges start at 0.1 and are added to lo, so min stays below max on each axis and the box is
// neither empty nor flat.
BoundBox randomBox(MathRandom &random, float range = 3.0f) {
    vec3 lo = random.vector(range);
    return BoundBox(lo, lo + vec3(random(0.1f, 2.0f), random(0.1f, 2.0f), random(0.1f, 2.0f)));
}

// The radius starts at 0.1 because a sphere of radius 0 counts as empty and would fail the queries
// made on it.
BoundSphere randomSphere(MathRandom &random, float range = 3.0f) {
    return BoundSphere(random.vector(range), random(0.1f, 2.0f));
}

// Containment with room for rounding, relative to the volume's size.
bool encloses(const BoundSphere &bs, const vec3 &p) {
    // The relative part covers rounding that grows with the radius; the absolute part leaves some
    // slack when the radius is tiny.
    return length(p - bs.getCenter()) <= bs.getRadius() * (1.0f + tolerance) + tolerance;
}

// Here the slack grows with the point's distance from the origin, as the rounding of its
// coordinates does, and not with the size of the box.
bool encloses(const BoundBox &bb, const vec3 &p) {
    return bb.inside(p, tolerance * (1.0f + length(p)));
}

using BoxTest = std::function<int(const BoundBox &)>;
using SphereTest = std::function<int(const BoundSphere &)>;

// Queries that must return 1 for the box from -2 to 2 and 0 for an empty one. The closures capture
// by value because they outlive this function's locals; capturing by reference would leave them
// dangling once the vector is returned.
std::vector<BoxTest> boxTests() {
    BoundSphere bs(vec3(0.5f), 2.0f);
    BoundBox bb(vec3(-1.0f), vec3(1.0f));
    // The reciprocals of d are exactly 1, 2 and 4, the vector given to the
    // irayDirectionIntersection query, so both direction queries describe the same ray.
    vec3 o(0.0f), d(1.0f, 0.5f, 0.25f);
    std::vector<BoxTest> tests = {
        [=](const BoundBox &b) { return b.inside(o); },
        [=](const BoundBox &b) { return b.inside(o, 5.0f); },
        [=](const BoundBox &b) { return b.inside(vec3(-5.0f), vec3(5.0f)); },
        [=](const BoundBox &b) { return b.inside(bs); },
        [=](const BoundBox &b) { return b.inside(bb); },
        [=](const BoundBox &b) { return b.insideAll(BoundSphere(o, 0.01f)); },
        [=](const BoundBox &b) { return b.insideAll(BoundBox(o, o)); },
        [=](const BoundBox &b) { return b.rayDirectionIntersection(o, d); },
        [=](const BoundBox &b) { return b.irayDirectionIntersection(o, vec3(1, 2, 4)); },
        [=](const BoundBox &b) { return b.rayIntersection(vec3(-9.0f), vec3(9.0f)); },
    };
    // One query per cube face. The face number is copied into each closure, so the six keep their
    // own value after the loop variable has moved on.
    for (int face = 0; face < 6; face++)
        tests.push_back([=](const BoundBox &b) { return b.insideCube(face, o); });
    return tests;
}

// The counterpart for spheres, meant to pass for radius 3 around the origin. The direction query
// starts at -9 and adds 18 on each axis, so it covers the same segment from -9 to 9 as the
// end-point query after it.
std::vector<SphereTest> sphereTests() {
    BoundBox bb(vec3(-1.0f), vec3(1.0f));
    vec3 o(0.0f);
    return {
        [=](const BoundSphere &s) { return s.inside(o); },
        [=](const BoundSphere &s) { return s.inside(o, 5.0f); },
        [=](const BoundSphere &s) { return s.inside(vec3(-5.0f), vec3(5.0f)); },
        [=](const BoundSphere &s) { return s.inside(BoundSphere(o, 1.0f)); },
        [=](const BoundSphere &s) { return s.inside(bb); },
        [=](const BoundSphere &s) { return s.insideAll(BoundSphere(o, 0.01f)); },
        [=](const BoundSphere &s) { return s.insideAll(BoundBox(vec3(-0.1f), vec3(0.1f))); },
        [=](const BoundSphere &s) { return s.rayDirectionIntersection(vec3(-9.0f), vec3(18.0f)); },
        [=](const BoundSphere &s) { return s.rayIntersection(vec3(-9.0f), vec3(9.0f)); },
    };
}

} // namespace

// Every test passes for a volume around the origin and fails for the empty ones, including a
// box whose x range alone is inverted.
TEST(BoundInvalid, EveryTestFailsForAnEmptyVolume) {
    // The inverted box needs an explicit emptiness check. Its x range has min 1 and max 0, so
    // against the query range -5 to 5 a plain interval comparison finds 1 <= 5 and 0 >= -5 and
    // would report an overlap.
    BoundBox valid(vec3(-2.0f), vec3(2.0f)), cleared, inverted_x(vec3(1, -2, -2), vec3(0, 2, 2));
    for (const BoxTest &test : boxTests()) {
        EXPECT_EQ(test(valid), 1);
        EXPECT_EQ(test(cleared), 0);
        EXPECT_EQ(test(inverted_x), 0);
    }
    // An empty volume reports MATH_INFINITY as its distance, both from the origin and from a given
    // point.
    EXPECT_EQ(cleared.distance(), MATH_INFINITY);
    EXPECT_EQ(inverted_x.distance(vec3(5.0f)), MATH_INFINITY);
    // A zero radius is treated like the cleared radius of -1. Boxes differ: BoundBox(o, o) in the
    // list above has no extent either, yet counts as a valid box that can be contained.
    BoundSphere sphere(vec3(0.0f), 3.0f), empty, zero(vec3(0.0f), 0.0f);
    for (const SphereTest &test : sphereTests()) {
        EXPECT_EQ(test(sphere), 1);
        EXPECT_EQ(test(empty), 0);
        EXPECT_EQ(test(zero), 0);
    }
    EXPECT_EQ(empty.distance(), MATH_INFINITY);
    EXPECT_EQ(zero.distance(vec3(1.0f)), MATH_INFINITY);
    // Valid volumes tested against empty ones fail as well.
    EXPECT_EQ(valid.inside(cleared) || valid.inside(empty) || valid.insideAll(cleared) ||
                  valid.insideAll(empty),
              0);
    EXPECT_EQ(sphere.inside(cleared) || sphere.inside(empty) || sphere.insideAll(cleared) ||
                  sphere.insideAll(empty),
              0);
}

TEST(BoundInvalid, ClearedStatesAndGrowingThemBack) {
    BoundBox bb;
    EXPECT_TRUE(near(bb.getMin(), vec3_infinity, 1e-12));
    EXPECT_TRUE(near(bb.getMax(), -vec3_infinity, 1e-12));
    BoundSphere bs;
    EXPECT_TRUE(near(bs.getCenter(), vec3_zero, 1e-12));
    EXPECT_EQ(bs.getRadius(), -1.0f);

    vec3 p(1, 2, 3);
    // Growing by a single point pads the box by 0.0001 on every side, so an empty box becomes one
    // with a small volume. The array constructor below adds no padding.
    bb.expand(p);
    EXPECT_TRUE(near(bb.getMin(), p - vec3(0.0001f), 1e-7));
    EXPECT_TRUE(near(bb.getMax(), p + vec3(0.0001f), 1e-7));
    BoundBox exact(&p, 1);
    EXPECT_TRUE(near(exact.getMin(), p, 1e-12) && near(exact.getMax(), p, 1e-12));
    // A count of 0 gives the cleared box, whatever the pointer holds.
    EXPECT_TRUE(BoundBox(&p, 0).compare(BoundBox()));

    // The first point gives the sphere a radius of 0.0001, not 0, because a zero radius would
    // still count as empty.
    bs.expand(p);
    EXPECT_FLOAT_EQ(bs.getRadius(), 0.0001f);
    // Coinciding points span no distance, and in both construction modes the result is the cleared
    // radius of -1, unlike growing by the same point.
    vec3 same[3] = {p, p, p};
    EXPECT_EQ(BoundSphere(same, 3, 0).getRadius(), -1.0f);
    EXPECT_EQ(BoundSphere(same, 3, 1).getRadius(), -1.0f);
    BoundSphere grown;
    grown.expandRadius(p);
    EXPECT_FLOAT_EQ(grown.getRadius(), 0.0001f);

    // Transforming an empty box by an ordinary transform leaves it empty.
    MathRandom random;
    for (int i = 0; i < 20; i++)
        EXPECT_FALSE(BoundBox(BoundBox(), random.affine()).isValid());
}

TEST(BoundBox, ExpansionEnclosesEverythingAdded) {
    MathRandom random;
    for (int trial = 0; trial < 50; trial++) {
        // The size cycles from 1 to 7 points, so the single point is covered as well.
        std::vector<vec3> points(1 + trial % 7);
        for (vec3 &p : points)
            p = random.vector(5);
        BoundBox bb(points.data(), int(points.size()));
        BoundBox grown;
        for (const vec3 &p : points)
            grown.expand(p);
        BoundSphere bs = randomSphere(random);
        BoundBox other = randomBox(random);
        bb.expand(bs);
        bb.expand(other);
        // The points were already added one by one; adding them again as an array must not push
        // any of them out.
        grown.expand(points.data(), int(points.size()));
        for (const vec3 &p : points) {
            EXPECT_TRUE(bb.inside(p));
            EXPECT_TRUE(grown.inside(p));
        }
        // The box is tested without slack here, and the samples come from the two volumes added
        // after the points.
        for (int k = 0; k < 50; k++) {
            EXPECT_TRUE(bb.inside(sampleSphere(random, bs)));
            EXPECT_TRUE(bb.inside(sampleBox(random, other.getMin(), other.getMax())));
        }
        EXPECT_TRUE(bb.insideAll(other) && bb.insideAll(bs));
        // Growing by an empty volume must change nothing. If the cleared sphere, centre 0 and
        // radius -1, were taken as data, min would be compared with 0 - (-1) = 1 and max with 0 +
        // (-1) = -1, which would stretch a box lying wholly beyond 1 on some axis.
        BoundBox copy(bb);
        copy.expand(BoundBox());
        copy.expand(BoundSphere());
        EXPECT_TRUE(copy.compare(bb));
    }
}

TEST(BoundSphere, ExpansionEnclosesEverythingAdded) {
    MathRandom random;
    for (int trial = 0; trial < 50; trial++) {
        std::vector<vec3> points(1 + trial % 7);
        for (vec3 &p : points)
            p = random.vector(5);
        int n = int(points.size());
        // Four ways to cover the same points: the pair search (mode 1), mode 0, expand, which is
        // free to move the centre, and expandRadius, which is not.
        BoundSphere optimal(points.data(), n, 1), quick(points.data(), n, 0), moving, radial;
        for (const vec3 &p : points) {
            moving.expand(p);
            radial.expandRadius(p);
        }
        // The first expandRadius call places the empty sphere on its point; later ones only
        // enlarge the radius, so the centre is still points[0].
        EXPECT_TRUE(near(radial.getCenter(), points[0], 1e-12));
        BoundSphere other = randomSphere(random);
        BoundBox box = randomBox(random);
        // The merged spheres are copies, which leaves moving and radial as they were for the
        // containment loop below.
        BoundSphere merged = moving, merged_radius = radial;
        merged.expand(other);
        merged.expand(box);
        merged_radius.expandRadius(other);
        merged_radius.expandRadius(box);
        EXPECT_TRUE(near(merged_radius.getCenter(), radial.getCenter(), 1e-12));
        // A single point set from an array has no radius and stays empty.
        std::vector<const BoundSphere *> spheres = {&moving, &radial, &merged, &merged_radius};
        // With n = 1, as in trials 0, 7 and 14, only the grown spheres are checked; growing gives
        // them a positive radius even for one point.
        if (n > 1)
            spheres.insert(spheres.end(), {&optimal, &quick});
        for (const vec3 &p : points) {
            for (const BoundSphere *s : spheres)
                EXPECT_TRUE(encloses(*s, p)) << trial;
        }
        for (int k = 0; k < 50; k++) {
            vec3 in_other = sampleSphere(random, other);
            vec3 in_box = sampleBox(random, box.getMin(), box.getMax());
            EXPECT_TRUE(encloses(merged, in_other) && encloses(merged, in_box));
            EXPECT_TRUE(encloses(merged_radius, in_other) && encloses(merged_radius, in_box));
        }
    }
}

// The pair search: two antipodal points define the sphere; far-apart points are still
// enclosed when every candidate costs more than 1e9.
TEST(BoundSphere, SmallestPairSphere) {
    // The outer pair on the x axis gives centre 0 and radius 2. The other two points lie at
    // distances 1 and about 1.41 from it, so that pair already encloses everything.
    vec3 points[] = {vec3(-2, 0, 0), vec3(0, 1, 0), vec3(2, 0, 0), vec3(0, -1, 1)};
    BoundSphere bs(points, 4, 1);
    EXPECT_TRUE(near(bs.getCenter(), vec3(0, 0, 0), 1e-6));
    EXPECT_FLOAT_EQ(bs.getRadius(), 2.0f);
    // The widest pair has a squared radius of 1e10, and even the shorter pairs reach about 2.7e9,
    // so a search starting from a best cost of 1e9 would accept none of them.
    vec3 far[] = {vec3(-1e5f, 0, 0), vec3(0, 3e4f, 0), vec3(1e5f, 0, 0)};
    BoundSphere wide(far, 3, 1);
    for (const vec3 &p : far)
        EXPECT_TRUE(encloses(wide, p));
    EXPECT_FLOAT_EQ(wide.getRadius(), 1e5f);
}

TEST(BoundSphere, ExpandBySphereCases) {
    // Each step expands the result of the step before it, so the order of the calls matters.
    BoundSphere bs(vec3(0.0f), 1.0f);
    bs.expand(BoundSphere(vec3(0.0f), 2.0f)); // same centre, larger
    EXPECT_FLOAT_EQ(bs.getRadius(), 2.0f);
    bs.expand(BoundSphere(vec3(0.5f, 0, 0), 0.5f)); // already inside
    EXPECT_TRUE(bs.compare(BoundSphere(vec3(0.0f), 2.0f)));
    bs.expand(BoundSphere(vec3(1, 0, 0), 5.0f)); // swallows this one
    EXPECT_TRUE(bs.compare(BoundSphere(vec3(1, 0, 0), 5.0f)));
    // The far sides are 1 - 5 = -4 and 9 + 1 = 10, so the new sphere has its centre at 3 and a
    // radius of 7.
    bs.expand(BoundSphere(vec3(9, 0, 0), 1.0f)); // apart: spans both far sides
    EXPECT_TRUE(bs.compare(BoundSphere(vec3(3, 0, 0), 7.0f)));
}

// Points of the original volume, transformed, stay inside the transformed volume.
TEST(BoundTransform, TransformedVolumesEncloseTransformedContents) {
    MathRandom random;
    for (int trial = 0; trial < 100; trial++) {
        mat4 m = random.affine();
        dmat4 dm(m);
        BoundBox bb = randomBox(random);
        BoundSphere bs = randomSphere(random);
        // The promise for narrowed is weaker than for the other two: only points lying in both the
        // box and the sphere have to stay enclosed, hence the bb.inside filter further down.
        BoundBox moved_box(bb, m), narrowed(bb);
        narrowed.setTransform(bs, m);
        BoundSphere moved_sphere(bs, m);
        BoundBox dbox;
        BoundSphere dsphere;
        // The double-precision matrix must lead to the same volumes as the single-precision one,
        // within the tolerance of compare.
        EXPECT_TRUE(mul(dbox, dm, bb).compare(moved_box));
        EXPECT_TRUE(mul(dsphere, dm, bs).compare(moved_sphere));
        for (int k = 0; k < 100; k++) {
            vec3 in_box = sampleBox(random, bb.getMin(), bb.getMax());
            vec3 in_sphere = sampleSphere(random, bs);
            EXPECT_TRUE(encloses(moved_box, m * in_box));
            EXPECT_TRUE(encloses(moved_sphere, m * in_sphere));
            if (bb.inside(in_sphere)) {
                EXPECT_TRUE(encloses(narrowed, m * in_sphere));
            }
        }
    }
    // A stretch of 3 along x alone scales the radius by 3.
    mat4 stretch;
    stretch.setScale(vec3(3, 1, 1));
    // The centre moves from 1 to 3 and the radius grows from 2 to 6. A sphere cannot stretch along
    // one axis alone, so the largest scale is applied to the whole radius.
    BoundSphere bs(vec3(1, 0, 0), 2.0f);
    bs.setTransform(stretch);
    EXPECT_TRUE(bs.compare(BoundSphere(vec3(3, 0, 0), 6.0f)));
}

// The four-lane transforms give, bit for bit, what the component-wise forms give: each row
// summed x, y, z, then the translation; the box's half size through the absolute rotation; the
// sphere's radius times the largest column length; the half diagonal's length. The matrices
// include full fourth rows, infinities and NaN.
TEST(BoundTransform, FourLaneFormsEqualTheComponentForms) {
    MathRandom random;
    // Compares representations, not values: a NaN equals a NaN with the same bits, and 0 differs
    // from -0, where the == operator would decide both the other way.
    auto bits = [](float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; };
    for (int trial = 0; trial < 300; trial++) {
        mat4 m = random.affine();
        // A third of the trials overwrite all sixteen entries, so the fourth row is no longer that
        // of an affine matrix.
        if (trial % 3 == 1) {
            for (float &e : m.mat)
                e = random(-4.0f, 4.0f);
        }
        // Trial 2 puts an infinity in entry 2, trial 12 a NaN in entry 12, and so on in turn.
        if (trial % 10 == 2)
            m.mat[trial % 16] = trial % 20 == 2 ? INFINITY : NAN;
        BoundBox bb = randomBox(random);
        // The half size is max minus the rounded centre. Half of max minus min can round
        // differently and would break the bitwise comparison.
        vec3 center = (bb.getMin() + bb.getMax()) * 0.5f, half = bb.getMax() - center;
        BoundBox moved(bb, m);
        BoundSphere bs = randomSphere(random);
        BoundSphere moved_sphere(bs, m);
        float scale2 = 0.0f;
        for (int c = 0; c < 3; c++) {
            const float *col = &m.mat[4 * c];
            // The order of the arguments matters with NaN: std::max returns its first argument
            // unless that one is less than the second, so a column whose sum is NaN leaves scale2
            // as it was. The sum includes the fourth row, and the translation column is not looked
            // at.
            scale2 = std::max(scale2, col[0] * col[0] + col[1] * col[1] + col[2] * col[2] +
                                          col[3] * col[3]);
        }
        ASSERT_TRUE(bits(moved_sphere.getRadius(), bs.getRadius() * std::sqrt(scale2)));
        for (int r = 0; r < 3; r++) {
            // The additions run from left to right. Floating-point addition is not associative, so
            // regrouping them could change the last bit.
            auto row = [&](const vec3 &p) {
                return m.element(r, 0) * p.x + m.element(r, 1) * p.y + m.element(r, 2) * p.z +
                       m.element(r, 3);
            };
            // Absolute values are needed because a negative entry would otherwise shrink the box:
            // a row of 0, -2, 0 with a half height of 3 must give an extent of 6, not -6.
            float extent = std::fabs(m.element(r, 0)) * half.x +
                           std::fabs(m.element(r, 1)) * half.y +
                           std::fabs(m.element(r, 2)) * half.z;
            ASSERT_TRUE(bits(moved.getMin()[r], row(center) - extent)) << trial << " " << r;
            ASSERT_TRUE(bits(moved.getMax()[r], row(center) + extent)) << trial << " " << r;
            ASSERT_TRUE(bits(moved_sphere.getCenter()[r], row(bs.getCenter()))) << trial;
        }
        BoundSphere around(bb);
        vec3 d = bb.getMax() - center;
        ASSERT_TRUE(bits(around.getRadius(), std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)));
        ASSERT_TRUE(bits(around.getCenter().y, center.y));
    }
}

// Overlap tests never say "apart" for volumes sharing a sampled point; the exact box-box test
// says "apart" whenever the boxes are apart.
TEST(BoundTests, OverlapIsConservativeAgainstSampling) {
    MathRandom random;
    for (int trial = 0; trial < 300; trial++) {
        BoundBox a = randomBox(random, 2.0f), b = randomBox(random, 2.0f);
        BoundSphere s = randomSphere(random, 2.0f), t = randomSphere(random, 2.0f);
        bool boxes_apart = false;
        // The boxes are apart if a gap exists on at least one axis. The comparison is strict, so
        // boxes that merely touch count as overlapping.
        for (int i = 0; i < 3; i++)
            boxes_apart |= a.getMin()[i] > b.getMax()[i] || b.getMin()[i] > a.getMax()[i];
        EXPECT_EQ(a.inside(b), !boxes_apart);
        EXPECT_EQ(a.inside(b.getMin(), b.getMax()), !boxes_apart);
        float gap = length(s.getCenter() - t.getCenter()) - s.getRadius() - t.getRadius();
        // Near contact, rounding may decide either way, so those pairs are skipped.
        if (std::fabs(gap) > tolerance) {
            EXPECT_EQ(s.inside(t), gap < 0);
        }
        // A sample of the sphere that lies in the box proves that they overlap, so both directions
        // of the query have to pass.
        for (int k = 0; k < 200; k++) {
            vec3 p = sampleSphere(random, s);
            if (a.inside(p)) {
                EXPECT_TRUE(a.inside(s));
                EXPECT_TRUE(s.inside(a));
            }
            EXPECT_TRUE(a.inside(p, 0.0f) == a.inside(p));
        }
        // insideAll is sound: everything sampled from the inner volume is inside.
        if (a.insideAll(s)) {
            for (int k = 0; k < 50; k++)
                EXPECT_TRUE(a.inside(sampleSphere(random, s)));
        }
        if (s.insideAll(a)) {
            for (int k = 0; k < 50; k++)
                EXPECT_TRUE(s.inside(sampleBox(random, a.getMin(), a.getMax())));
        }
        if (s.insideAll(t)) {
            for (int k = 0; k < 50; k++)
                EXPECT_TRUE(encloses(s, sampleSphere(random, t)));
        }
    }
    // The sphere-box test compares boxes: beside a corner it passes without touching.
    BoundSphere corner(vec3(1.5f), 0.6f);
    BoundBox unit(vec3(0.0f), vec3(1.0f));
    // The sphere's own box spans 0.9 to 2.1 and overlaps the unit box on each axis, while its
    // centre is about 0.866 from the corner, more than the radius of 0.6.
    EXPECT_GT(length(corner.getCenter() - vec3(1.0f)), corner.getRadius());
    EXPECT_EQ(corner.inside(unit), 1);
    EXPECT_EQ(unit.inside(corner), 1);
}

// Segment tests against sampling: a hit comes within a step of the volume, a miss keeps
// every sample outside. The sphere includes the segment's end points, the box does not.
TEST(BoundTests, SegmentTestsMatchSampling) {
    MathRandom random;
    constexpr int samples = 1000;
    for (int trial = 0; trial < 500; trial++) {
        BoundBox bb = randomBox(random, 2.0f);
        BoundSphere bs = randomSphere(random, 2.0f);
        vec3 p0 = random.vector(4), p1 = random.vector(4);
        // Every tenth segment has no length. The box checks below skip it, because they need a
        // difference in x; the sphere is still tested with it.
        if (trial % 10 == 0)
            p1 = p0;
        double box_gap = 1e30, sphere_gap = 1e30;
        for (int i = 0; i <= samples; i++) {
            vec3 q = p0 + (p1 - p0) * (float(i) / samples);
            if (i > 0 && i < samples)
                box_gap = std::min(box_gap, double(bb.distance(q)));
            sphere_gap = std::min(sphere_gap, double(bs.distance(q)));
        }
        // Neighbouring samples are this far apart, so a segment that meets the volume has a sample
        // within one step of it. A segment of length 6 gives 0.006 plus the tolerance.
        double step = length(p1 - p0) / samples + tolerance;
        int box_hit = bb.rayIntersection(p0, p1), sphere_hit = bs.rayIntersection(p0, p1);
        if (p0.x != p1.x) {
            // A miss demands that each inner sample has a positive distance, since the box's
            // distance is 0 inside.
            EXPECT_EQ(box_hit ? box_gap <= step : box_gap > 0, true) << trial;
            EXPECT_EQ(bb.rayDirectionIntersection(p0, p1 - p0), box_hit);
        }
        // The sphere's distance is negative inside, so a miss tolerates a grazing sample down to
        // -tolerance.
        EXPECT_EQ(sphere_hit ? sphere_gap <= step : sphere_gap > -tolerance, true) << trial;
        EXPECT_EQ(bs.rayDirectionIntersection(p0, p1 - p0), sphere_hit);
    }
}

TEST(BoundTests, DistancesMatchClosedForms) {
    MathRandom random;
    for (int trial = 0; trial < 200; trial++) {
        BoundBox bb = randomBox(random);
        BoundSphere bs = randomSphere(random);
        vec3 p = random.vector(6);
        // At most one of the two differences is positive. For a range from 1 to 2 and p at 3.5
        // they are -2.5 and 1.5, giving 1.5; inside the range the 0 wins.
        double dx = std::max({0.0f, bb.getMin().x - p.x, p.x - bb.getMax().x});
        double dy = std::max({0.0f, bb.getMin().y - p.y, p.y - bb.getMax().y});
        double dz = std::max({0.0f, bb.getMin().z - p.z, p.z - bb.getMax().z});
        EXPECT_NEAR(bb.distance(p), std::sqrt(dx * dx + dy * dy + dz * dz), tolerance);
        EXPECT_NEAR(bs.distance(p), length(p - bs.getCenter()) - bs.getRadius(), tolerance);
        EXPECT_NEAR(bs.distance(), length(bs.getCenter()) - bs.getRadius(), tolerance);
    }
    EXPECT_EQ(BoundBox(vec3(-1.0f), vec3(1.0f)).distance(), 0.0f);
}

// A sampled box point inside a face's pyramid (the face axis reaching at least as far as the
// other two) forces the face test to pass.
TEST(BoundTests, InsideCubeIsConservative) {
    MathRandom random;
    for (int trial = 0; trial < 300; trial++) {
        BoundBox bb = randomBox(random, 2.0f);
        vec3 offset = random.vector(1.0f);
        int reached[6] = {};
        for (int k = 0; k < 300; k++) {
            vec3 q = sampleBox(random, bb.getMin(), bb.getMax()) - offset;
            for (int face = 0; face < 6; face++) {
                // Faces come in pairs per axis, even for the positive and odd for the negative
                // side. For q = (2, -1, 0.5), face 0 is reached because 2 >= 1 and 2 >= 0.5, while
                // face 1 sees -2 and is not.
                int axis = face / 2;
                float along = (face & 1) ? -q[axis] : q[axis];
                if (along >= std::fabs(q[(axis + 1) % 3]) && along >= std::fabs(q[(axis + 2) % 3]))
                    reached[face] = 1;
            }
        }
        // Unreached faces are not checked, as the samples can miss a thin overlap.
        for (int face = 0; face < 6; face++) {
            if (reached[face]) {
                EXPECT_EQ(bb.insideCube(face, offset), 1) << trial << " face " << face;
            }
        }
    }
    // The second box has x of at least 2 and |y| and |z| of at most 1, so it lies wholly in the
    // pyramid of face 0.
    BoundBox straddling(vec3(-1.0f), vec3(2.0f)), beside(vec3(2, -1, -1), vec3(3, 1, 1));
    for (int face = 0; face < 6; face++) {
        EXPECT_EQ(straddling.insideCube(face, vec3(0.0f)), 1);
        EXPECT_EQ(beside.insideCube(face, vec3(0.0f)), face == 0 ? 1 : 0);
    }
    // Face numbers outside 0 to 5 give 0, even for a box around the apex.
    EXPECT_EQ(straddling.insideCube(6, vec3(0.0f)), 0);
    EXPECT_EQ(straddling.insideCube(-1, vec3(0.0f)), 0);
}

TEST(BoundBox, CornersAndPlanes) {
    BoundBox bb(vec3(1, 2, 3), vec3(4, 5, 6));
    vec3 corners[8];
    bb.getPoints(corners);
    // The bits of the index choose max over min for x, y and z: corner 5 is binary 101, which
    // gives (4, 2, 6).
    const vec3 expected[8] = {vec3(1, 2, 3), vec3(4, 2, 3), vec3(1, 5, 3), vec3(4, 5, 3),
                              vec3(1, 2, 6), vec3(4, 2, 6), vec3(1, 5, 6), vec3(4, 5, 6)};
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(near(corners[i], expected[i], 1e-12)) << i;
    vec4 planes[6];
    bb.getPlanes(planes);
    // The normals point outwards and w makes the value 0 on the face: for the first plane, x = 4
    // gives 0 and x = 1 gives -3. Points of the box are therefore never positive.
    const vec4 expected_planes[6] = {vec4(1, 0, 0, -4), vec4(-1, 0, 0, 1), vec4(0, 1, 0, -5),
                                     vec4(0, -1, 0, 2), vec4(0, 0, 1, -6), vec4(0, 0, -1, 3)};
    for (int i = 0; i < 6; i++)
        EXPECT_TRUE(near(planes[i], expected_planes[i], 1e-12)) << i;
    MathRandom random;
    for (int k = 0; k < 100; k++) {
        vec3 p = sampleBox(random, bb.getMin(), bb.getMax());
        for (const vec4 &plane : planes)
            EXPECT_LE(dot(p, plane), 0.0f);
    }
}

TEST(BoundBox, CompareIsStrictAtTheTolerance) {
    BoundBox a(vec3(0.0f), vec3(1.0f));
    EXPECT_TRUE(a.compare(BoundBox(vec3(0.9e-6f, 0, 0), vec3(1.0f))));
    EXPECT_FALSE(a.compare(BoundBox(vec3(1e-6f, 0, 0), vec3(1.0f))));
    EXPECT_FALSE(a.compare(BoundBox(vec3(0.0f), vec3(1.0f, 1.0f, 1.001f))));
    // Zero-radius spheres count as empty in the queries, but compare still looks at their centre
    // and radius.
    BoundSphere s(vec3(0.0f), 0.0f);
    EXPECT_TRUE(s.compare(BoundSphere(vec3(0.0f), 0.9e-6f)));
    EXPECT_FALSE(s.compare(BoundSphere(vec3(0.0f), 1e-6f)));
    EXPECT_FALSE(s.compare(BoundSphere(vec3(0, 1e-6f, 0), 0.0f)));
}
