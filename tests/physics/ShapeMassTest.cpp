// Mass properties and the volume below a plane of the primitive shapes, against closed forms
// and Monte-Carlo integrals of numpy.

#include "tests/physics/ShapeFixture.h"

#include "math/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Checks the primitives' area, volume, inertia, density, bounds and cut volumes against numbers
// from numpy scripts and against exact values. The oracle tests write shape sizes and planes as
// text, pass them to runShapeOracle and read back one flat list, which they cut into fixed
// strides: seven numbers per mass case, four per plane. The order of the input lines therefore has
// to match the order in which the results are indexed. The remaining tests need no script and
// compute their expected values in place.
struct MassCase {
    int type;
    ShapeSizes sizes;
    float mass;
};

// Every row has a volume above zero, so the density, mass over volume, is always defined. The
// capsule of height 0 is the limit where only its two half balls remain.
const MassCase MASS_CASES[] = {
    {Shape::SHAPE_SPHERE, {1.0f, 0.0f, 0.0f}, 2.0f},
    {Shape::SHAPE_SPHERE, {0.125f, 0.0f, 0.0f}, 0.5f},
    {Shape::SHAPE_SPHERE, {37.5f, 0.0f, 0.0f}, 1000.0f},
    {Shape::SHAPE_CAPSULE, {1.0f, 2.0f, 0.0f}, 3.0f},
    {Shape::SHAPE_CAPSULE, {0.3f, 5.0f, 0.0f}, 1.0f},
    {Shape::SHAPE_CAPSULE, {2.0f, 0.0f, 0.0f}, 7.0f},
    {Shape::SHAPE_CAPSULE, {0.05f, 0.01f, 0.0f}, 0.2f},
    {Shape::SHAPE_CYLINDER, {1.0f, 2.0f, 0.0f}, 1.0f},
    {Shape::SHAPE_CYLINDER, {4.0f, 0.5f, 0.0f}, 12.0f},
    {Shape::SHAPE_CYLINDER, {0.2f, 9.0f, 0.0f}, 0.75f},
    {Shape::SHAPE_BOX, {1.0f, 2.0f, 3.0f}, 1.0f},
    {Shape::SHAPE_BOX, {0.1f, 10.0f, 0.5f}, 4.0f},
    {Shape::SHAPE_BOX, {7.0f, 7.0f, 7.0f}, 100.0f},
};

// The allowed error grows with the expected value: for 8 and a tolerance of 1e-5 it is 8e-5. An
// expected 0 leaves only 1e-30, so the value has to be practically exact. A NaN fails too, since
// no comparison with it holds.
void expectRelative(double value, double expected, double tolerance, const std::string &what) {
    EXPECT_LE(std::fabs(value - expected), tolerance * std::fabs(expected) + 1e-30)
        << what << ": " << value << " against " << expected;
}

TEST(ShapeMass, ClosedFormsOfNumpy) {
    std::ostringstream input;
    // Nine significant digits bring a float back unchanged from text; the stream's default of six
    // would hand the script slightly different sizes.
    input.precision(9);
    std::vector<std::unique_ptr<Shape>> shapes;
    for (const MassCase &c : MASS_CASES) {
        shapes.push_back(makePrimitive(c.type, c.sizes));
        shapes.back()->setMass(c.mass);
        input << c.type << " " << c.sizes.a << " " << c.sizes.b << " " << c.sizes.c << " "
              << c.mass << "\n";
    }
    std::vector<double> expected = runShapeOracle("mass_properties", input.str());
    // Stops the test before any indexing when the script failed or printed too little; the 13
    // cases need 91 numbers.
    ASSERT_EQ(expected.size(), shapes.size() * 7);
    for (size_t i = 0; i < shapes.size(); i++) {
        const Shape &shape = *shapes[i];
        // The seven numbers of a case are the three areas, the volume at 3 and the inertia
        // diagonal at 4 to 6.
        const double *e = &expected[i * 7];
        std::string what = std::string(shape.getTypeName()) + " #" + std::to_string(i);
        vec3 area = shape.getArea();
        mat3 inertia = shape.getInertia();
        for (int k = 0; k < 3; k++) {
            expectRelative(area[k], e[k], 1e-5, what + " area");
            expectRelative(inertia.getDiagonal()[k], e[4 + k], 1e-5, what + " inertia");
        }
        expectRelative(shape.getVolume(), e[3], 1e-5, what + " volume");
        // The shape's own axes are its principal axes, so the products of inertia have to be
        // exactly zero, not just small.
        EXPECT_EQ(inertia.m01, 0.0f) << what;
        EXPECT_EQ(inertia.m02, 0.0f) << what;
        EXPECT_EQ(inertia.m12, 0.0f) << what;
        EXPECT_EQ(shape.getCenterOfMass(), vec3(0.0f)) << what;
        // Density follows from the mass set above: the box of 1 by 2 by 3 with mass 1 has 1/6.
        expectRelative(shape.getDensity(), shape.getMass() / e[3], 1e-5, what + " density");
    }
}

TEST(ShapeMass, CapsuleInertiaAgainstMonteCarlo) {
    for (ShapeSizes s : {ShapeSizes{1.0f, 2.0f, 0.0f}, ShapeSizes{0.5f, 3.0f, 0.0f}}) {
        ShapeCapsule capsule(s.a, s.b);
        capsule.setMass(2.5f);
        // std::to_string keeps six decimals, which is exact for the radii and heights used here.
        std::vector<double> sampled = runShapeOracle(
            "capsule_inertia",
            std::to_string(s.a) + " " + std::to_string(s.b) + " 2.5\n");
        ASSERT_EQ(sampled.size(), 3u);
        for (int k = 0; k < 3; k++)
            expectRelative(capsule.getInertia().getDiagonal()[k], sampled[k], 0.01, "axis");
    }
}

// Planes through the shape at random directions, cutting it at a random depth.
std::vector<vec4> randomPlanes(std::mt19937 &random, const vec3 &center, float reach, int num) {
    // Three independent normal components, once normalized, give directions spread evenly over the
    // sphere; uniform components would favour the corners of a cube.
    std::normal_distribution<float> gauss;
    std::uniform_real_distribution<float> depth(-0.9f, 0.9f);
    std::vector<vec4> planes;
    while (int(planes.size()) < num) {
        vec3 n(gauss(random), gauss(random), gauss(random));
        // A vector this short has no dependable direction, so it is drawn again. The loop counts
        // planes rather than draws, so num planes still come out.
        if (length(n) < 1e-3f)
            continue;
        n = normalize(n);
        float t = depth(random) * reach;
        // The plane's value at the center becomes t. With a reach of 1.5, t lies between -1.35 and
        // 1.35, and a positive t puts the center on the side that counts as below, the one the
        // normal points to.
        planes.push_back(vec4(n, t - dot(n, center)));
    }
    return planes;
}

// The volume within 0.5 % of the part (of a quarter of the whole for small parts, whose sampled
// volume is coarse), the centroid within 1 % of the shape's reach where the part is not tiny.
void expectSampledVolumes(const Shape &shape, const std::string &head,
                          const std::vector<vec4> &planes, float reach) {
    std::ostringstream input;
    input.precision(9);
    input << head << "\n";
    for (const vec4 &p : planes)
        input << p.x << " " << p.y << " " << p.z << " " << p.w << "\n";
    std::vector<double> sampled = runShapeOracle("volume_below", input.str());
    // Four numbers per plane: the volume, then the centroid. A failure here leaves only this
    // helper; the calling test goes on with its next shape.
    ASSERT_EQ(sampled.size(), planes.size() * 4);
    double whole = shape.getVolume();
    for (size_t i = 0; i < planes.size(); i++) {
        const double *e = &sampled[i * 4];
        // A value far from every shape used, so a centroid that was never written fails the
        // comparison.
        vec3 centroid(-100.0f);
        float volume = shape.get_volume_below(planes[i], centroid);
        SCOPED_TRACE(std::string(shape.getTypeName()) + " plane " + std::to_string(i));
        // For the box of volume 6 the floor is a part of 1.5, which allows 0.0075; a part of 4
        // allows 0.02.
        EXPECT_NEAR(volume, e[0], 0.005 * std::max(e[0], 0.25 * whole));
        if (e[0] > 0.05 * whole) {
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(centroid[k], e[1 + k], 0.01 * reach) << "axis " << k;
        }
    }
}

TEST(ShapeMass, VolumeBelowAgainstMonteCarlo) {
    // The fixed seed repeats the same planes on each run. Both shapes draw from this one
    // generator, so changing the number of planes for the sphere also changes those of the box.
    std::mt19937 random(1234);
    ShapeSphere sphere(1.5f);
    sphere.setPosition(vec3(1.0f, -2.0f, 0.5f));
    std::ostringstream head;
    head.precision(9);
    // Repeats by hand the center and radius set above; the two have to change together.
    head << "sphere 1 -2 0.5 1.5";
    expectSampledVolumes(sphere, head.str(), randomPlanes(random, sphere.getCenter(), 1.5f, 50),
                         1.5f);

    ShapeBox box(vec3(1.0f, 2.0f, 3.0f));
    box.setTransform(translate(vec3(-1.0f, 0.5f, 2.0f)) * rotate(vec3(1.0f, 2.0f, 3.0f), 40.0f));
    // Empties the text but keeps the precision of nine digits.
    head.str("");
    head << "box";
    // The script gets the center, the half sides and then the three axes, read from the box after
    // it was placed.
    for (float v : {box.getCenter().x, box.getCenter().y, box.getCenter().z, 0.5f, 1.0f, 1.5f})
        head << " " << v;
    for (int k = 0; k < 3; k++)
        head << " " << box.getAxis(k).x << " " << box.getAxis(k).y << " " << box.getAxis(k).z;
    // The planes use the longest half side, 1.5, while the centroid's tolerance uses the bounding
    // radius, sqrt(3.5) or about 1.87, hence about 0.019.
    expectSampledVolumes(box, head.str(), randomPlanes(random, box.getCenter(), 1.5f, 50),
                         box.getRadius());
}

// The capsule and the cylinder take a linear share of their volume along the plane's normal:
// nothing at t = -e, all at t = e, and in between the share of the reach e = r + h/2 |n.axis|.
TEST(ShapeMass, AxialVolumeBelowIsLinearInTheReach) {
    ShapeCapsule capsule(0.5f, 2.0f);
    ShapeCylinder cylinder(0.5f, 2.0f);
    mat4 placed = translate(vec3(3.0f, 1.0f, -2.0f)) * rotate(vec3(0.3f, 1.0f, 0.2f), 70.0f);
    for (ShapeAxial *shape : std::initializer_list<ShapeAxial *>{&capsule, &cylinder}) {
        SCOPED_TRACE(shape->getTypeName());
        shape->setTransform(placed);
        const vec3 axis = shape->getAxis(), center = shape->getCenter();
        // Normals along the axis, against it, and tilted across it.
        for (vec3 n : {axis, -axis, normalize(axis + vec3(0.5f, -0.2f, 0.1f)),
                       normalize(cross(axis, vec3(1.0f, 0.0f, 0.0f)) - axis * 0.3f)}) {
            float along = dot(n, axis);
            // Radius 0.5 and half height 1: a normal along the axis gives 1.5, one square to it
            // would give 0.5.
            float e = 0.5f + 1.0f * std::fabs(along);
            for (float share : {0.0f, 0.1f, 0.5f, 0.75f, 1.0f}) {
                // With e = 1.5 a share of 0.75 gives t = 0.75.
                float t = -e + 2.0f * e * share;
                vec3 centroid(-100.0f);
                float volume = shape->get_volume_below(vec4(n, t - dot(n, center)), centroid);
                EXPECT_NEAR(volume, shape->getVolume() * share, 1e-5f * shape->getVolume())
                    << share;
                // The centroid slides along the axis towards the end the normal points to, so the
                // sign follows that of along. For e = 1.5 and t = 0.75 it is 0.375 from the
                // center; at t = e it is the center itself.
                float s = along >= 0.0f ? (e - t) * 0.5f : (t - e) * 0.5f;
                for (int k = 0; k < 3; k++)
                    EXPECT_NEAR(centroid[k], center[k] + axis[k] * s, 1e-5f) << share;
            }
            // Beyond the reach on either side: nothing, or all of it.
            vec3 untouched(-100.0f);
            EXPECT_EQ(shape->get_volume_below(vec4(n, -e - 0.1f - dot(n, center)), untouched),
                      0.0f);
            EXPECT_EQ(untouched, vec3(-100.0f));
            // Far past the reach the volume has to stop at the whole instead of growing on
            // linearly.
            EXPECT_NEAR(shape->get_volume_below(vec4(n, e + 5.0f - dot(n, center)), untouched),
                        shape->getVolume(), 1e-6f);
        }
    }
}

// Examples with exact answers, and shapes without size, whose volume below is 0 and whose
// centroid is left as it was.
TEST(ShapeMass, VolumeBelowEdgeCases) {
    ShapeSphere ball(1.0f);
    vec3 centroid;
    EXPECT_NEAR(ball.get_volume_below(vec4(0.0f, 0.0f, 1.0f, 0.0f), centroid),
                0.5f * ball.getVolume(), 1e-6f);
    // The centroid of a half ball lies 3/8 of the radius from its flat face.
    EXPECT_NEAR(centroid.z, 0.375f, 1e-6f);
    EXPECT_NEAR(centroid.x, 0.0f, 1e-6f);
    ShapeBox cube(vec3(2.0f));
    EXPECT_NEAR(cube.get_volume_below(vec4(0.0f, 0.0f, 1.0f, 0.0f), centroid), 4.0f, 1e-5f);
    EXPECT_NEAR(centroid.z, 0.5f, 1e-6f);
    EXPECT_NEAR(centroid.x, 0.0f, 1e-6f);
    // Here -z + 5 is positive over the whole cube, so all 8 units count; the next plane only meets
    // the top face at z = 1.
    EXPECT_NEAR(cube.get_volume_below(vec4(0.0f, 0.0f, -1.0f, 5.0f), centroid), 8.0f, 1e-4f);
    EXPECT_NEAR(cube.get_volume_below(vec4(0.0f, 0.0f, 1.0f, -1.0f), centroid), 0.0f, 1e-6f);

    ShapeSphere point;
    ShapeBox flat(vec3(1.0f, 0.0f, 1.0f));
    ShapeCapsule line;
    ShapeCylinder disc(0.0f, 1.0f);
    const vec4 planes[] = {vec4(0.0f, 0.0f, 1.0f, 0.0f), vec4(0.0f, 1.0f, 0.0f, 0.0f),
                           vec4(0.0f, 0.0f, 1.0f, 2.0f), vec4(1.0f, 0.0f, 0.0f, -2.0f)};
    for (const Shape *shape : std::initializer_list<const Shape *>{&point, &flat, &line, &disc}) {
        for (const vec4 &plane : planes) {
            vec3 untouched(-7.0f);
            EXPECT_EQ(shape->get_volume_below(plane, untouched), 0.0f) << shape->getTypeName();
            // The cylinder of radius 0 still has a height of 1 and so a reach along its axis; its
            // centroid is only required to be finite.
            if (shape != &disc) {
                EXPECT_EQ(untouched, vec3(-7.0f)) << shape->getTypeName();
            }
            EXPECT_TRUE(std::isfinite(untouched.x)) << shape->getTypeName();
        }
    }
    // A ball that only touches the plane has nothing below it either.
    vec3 untouched(-7.0f);
    EXPECT_EQ(ball.get_volume_below(vec4(0.0f, 0.0f, 1.0f, -1.0f), untouched), 0.0f);
    EXPECT_EQ(untouched, vec3(-7.0f));
}

// The examples of the shape kinds: volumes, bounds and the corners and planes of a box.
TEST(ShapeMass, WorldDataOfTheKinds) {
    ShapeCapsule capsule(1.0f, 2.0f);
    // One ball of radius 1, 4/3 pi, plus a cylinder of height 2, 2 pi: the height leaves out the
    // round ends.
    EXPECT_NEAR(capsule.getVolume(), 4.1887903f + 2.0f * 3.1415927f, 1e-5f);
    EXPECT_EQ(capsule.getBoundSphere().getRadius(), 2.0f);
    ShapeCylinder cylinder(1.0f, 2.0f);
    EXPECT_NEAR(cylinder.getBoundSphere().getRadius(), std::sqrt(5.0f), 1e-6f);
    cylinder.setTransform(translate(vec3(0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(cylinder.getEnd0(), vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(cylinder.getEnd1(), vec3(0.0f, 0.0f, 2.0f));
    // Cap planes face outwards and hold their end point: for the end at z = 2 the offset is -2.
    EXPECT_EQ(cylinder.getCap0(), vec4(0.0f, 0.0f, -1.0f, 0.0f));
    EXPECT_EQ(cylinder.getCap1(), vec4(0.0f, 0.0f, 1.0f, -2.0f));

    ShapeBox box(vec3(2.0f, 4.0f, 6.0f));
    box.setTransform(translate(vec3(10.0f, 0.0f, 0.0f)) * rotateZ(90.0f));
    // Half the diagonal: sqrt(1 + 4 + 9).
    EXPECT_NEAR(box.getRadius(), std::sqrt(14.0f), 1e-6f);
    for (int i = 0; i < 8; i++) {
        // Bit 0 runs along the box's x axis, now world y.
        vec3 expected(10.0f + ((i & 2) ? -2.0f : 2.0f), (i & 1) ? 1.0f : -1.0f,
                      (i & 4) ? 3.0f : -3.0f);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(box.getCorner(i)[k], expected[k], 1e-5f) << i;
        // Each corner lies on three faces and inside the others.
        int on = 0;
        for (int f = 0; f < 6; f++) {
            // Face normals point outwards, so the value is negative inside, zero on the face and
            // positive outside.
            float d = dot(vec3(box.getPlane(f)), box.getCorner(i)) + box.getPlane(f).w;
            EXPECT_LE(d, 1e-5f) << i << " " << f;
            on += std::fabs(d) < 1e-5f;
        }
        EXPECT_EQ(on, 3) << i;
    }
    // Faces come in pairs, plus then minus, for the box's x, y and z. The quarter turn takes its x
    // to world y and its y to world -x.
    const vec3 outward[6] = {vec3(0, 1, 0), vec3(0, -1, 0), vec3(-1, 0, 0),
                             vec3(1, 0, 0), vec3(0, 0, 1),  vec3(0, 0, -1)};
    for (int f = 0; f < 6; f++) {
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(box.getPlane(f)[k], outward[f][k], 1e-6f) << f;
    }
    for (int k = 0; k < 3; k++) {
        // The turn also swaps the extents: the side of 4 now spans world x from 8 to 12, and the
        // side of 2 spans y from -1 to 1.
        float extent = k == 0 ? 2.0f : (k == 1 ? 1.0f : 3.0f);
        float center = k == 0 ? 10.0f : 0.0f;
        EXPECT_NEAR(box.getBoundBox().getMin()[k], center - extent, 1e-5f);
        EXPECT_NEAR(box.getBoundBox().getMax()[k], center + extent, 1e-5f);
    }
}

} // namespace
