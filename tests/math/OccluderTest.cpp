/*
 * Checks an occlusion buffer on hand-built scenes with known answers, then on random scenes
 * against a double-precision reference. The helpers fix one projection, turn lists of vertices
 * into indexed draws and hand back an occluder ready for queries. Matrices are set first,
 * triangles are drawn next and volumes are queried last; a result of 0 means hidden and 1 means
 * not hidden. The reference projects the same triangles into the buffer's units and decides which
 * sample points are plainly visible. Its comparison goes one way only: a hidden volume with such a
 * sample is an error, while a volume reported visible without need is accepted.
 */
#include "MathTestUtil.h"

#include "math/Occluder.h"
#include "math/Projection.h"
#include "math/Transform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// The expected depths in the tests below are computed from these two, so they follow when the
// planes are changed.
constexpr float ZNEAR = 1.0f, ZFAR = 100.0f;

// The aspect of 2 matches the 128 by 64 buffer. At distance 10 the view reaches about 11.5 to each
// side and 5.8 up and down, so walls that extend to 30 cover it completely.
mat4 cameraProjection() {
    return perspective(60.0f, 2.0f, ZNEAR, ZFAR);
}

// Draws the triangles vertices[0..2], vertices[3..5], ...
void draw(Occluder &occluder, const std::vector<vec3> &vertices) {
    // The indices simply count up, so no vertex is shared between triangles. They are unsigned
    // short, which limits one call to 65536 vertices.
    std::vector<unsigned short> indices;
    for (size_t i = 0; i < vertices.size(); i++)
        indices.push_back((unsigned short)i);
    occluder.addTriangles(vertices.data(), int(vertices.size()), indices.data(),
                          int(indices.size()));
}

// A rectangle x0..x1, y0..y1 facing the camera at depth z, as two triangles.
std::vector<vec3> wall(float x0, float x1, float y0, float y1, float z) {
    vec3 a(x0, y0, z), b(x1, y0, z), c(x1, y1, z), d(x0, y1, z);
    // The two triangles share the diagonal from a to c and run in the same direction around the
    // rectangle.
    return {a, b, c, a, c, d};
}

// With an identity modelview the triangles are given directly in camera space: the eye is at the
// origin and looks down the negative z axis.
Occluder wallOccluder(const std::vector<vec3> &triangles) {
    Occluder occluder(cameraProjection(), mat4_identity);
    draw(occluder, triangles);
    return occluder;
}

// Depth is stored as 100 (1 - z), which is 0 at the far plane and grows to 200 at the near plane.
// Larger means nearer, and 0 marks an empty cell.
int filledCells(const Occluder &occluder) {
    int num = 0;
    for (int i = 0; i < Occluder::WIDTH * Occluder::HEIGHT; i++)
        num += occluder.getBuffer()[i] != 0.0f;
    return num;
}

// A box with its expected answers. inside is 0 only when the whole box is hidden, while insideAll
// is already 0 when part of it is, so a box across the edge of a wall expects 1 and 0.
struct BoxCase {
    const char *name;
    vec3 min, max;
    int inside, inside_all;
};

// Asks each question through two overloads, which must agree. The boxes passed in all have min
// below max, so the variant for valid boxes may be used on them.
void expectCases(const Occluder &occluder, const std::vector<BoxCase> &cases) {
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(occluder.inside(c.min, c.max), c.inside);
        EXPECT_EQ(occluder.inside(BoundBox(c.min, c.max)), c.inside);
        EXPECT_EQ(occluder.insideAll(c.min, c.max), c.inside_all);
        EXPECT_EQ(occluder.insideAllValid(BoundBox(c.min, c.max)), c.inside_all);
    }
}

TEST(Occluder, NothingDrawnHidesNothing) {
    // One occluder was never given matrices and the other has them but no triangles. Both must
    // report everything as visible, since an unused buffer holds no depth to compare with.
    Occluder fresh, set(cameraProjection(), mat4_identity);
    for (const Occluder *occluder : {&fresh, &set}) {
        EXPECT_FALSE(occluder->isEnabled());
        EXPECT_EQ(occluder->inside(vec3(-1.0f, -1.0f, -30.0f), vec3(1.0f, 1.0f, -29.0f)), 1);
        EXPECT_EQ(occluder->insideAll(BoundSphere(vec3(0.0f, 0.0f, -50.0f), 1.0f)), 1);
        EXPECT_EQ(occluder->insideValid(BoundSphere(vec3(0.0f, 0.0f, -50.0f), 1.0f)), 1);
    }
}

TEST(Occluder, InvalidVolumesAreHidden) {
    Occluder occluder = wallOccluder(wall(-30.0f, 30.0f, -30.0f, 30.0f, -10.0f));
    // The walled occluder and an empty one must both answer 0. For an empty occluder a valid
    // volume gives 1, so the validity of the volume has to be decided before the state of the
    // buffer.
    for (const Occluder &o : {occluder, Occluder()}) {
        EXPECT_EQ(o.inside(BoundBox()), 0);
        EXPECT_EQ(o.insideAll(BoundBox()), 0);
        EXPECT_EQ(o.inside(BoundSphere(vec3(0.0f, 0.0f, -5.0f), 0.0f)), 0);
        EXPECT_EQ(o.insideAll(BoundSphere(vec3(0.0f, 0.0f, -5.0f), -1.0f)), 0);
    }
}

TEST(Occluder, FullWall) {
    Occluder occluder = wallOccluder(wall(-30.0f, 30.0f, -30.0f, 30.0f, -10.0f));
    EXPECT_TRUE(occluder.isEnabled());
    EXPECT_EQ(filledCells(occluder), Occluder::WIDTH * Occluder::HEIGHT);
    // A box is compared by its nearest point: with the wall at distance 10, a front face at 10.05
    // is hidden and one at 9.95 is not. Boxes that reach the eye plane or pass behind it cannot be
    // projected to a bounded rectangle and must count as visible.
    expectCases(
        occluder,
        {
            {"behind", vec3(-0.5f, -0.5f, -21.0f), vec3(0.5f, 0.5f, -20.0f), 0, 0},
            {"larger than the view", vec3(-90.0f), vec3(90.0f, 90.0f, -20.0f), 0, 0},
            {"in front", vec3(-0.5f, -0.5f, -6.0f), vec3(0.5f, 0.5f, -5.0f), 1, 1},
            {"just behind", vec3(-0.5f, -0.5f, -11.0f), vec3(0.5f, 0.5f, -10.05f), 0, 0},
            {"just in front", vec3(-0.5f, -0.5f, -11.0f), vec3(0.5f, 0.5f, -9.95f), 1, 1},
            {"through the wall", vec3(-0.5f, -0.5f, -12.0f), vec3(0.5f, 0.5f, -8.0f), 1, 1},
            {"corner behind the eye", vec3(-0.5f, -0.5f, -30.0f), vec3(0.5f, 0.5f, 0.5f), 1, 1},
            {"corner on the eye plane", vec3(-0.5f, -0.5f, -30.0f), vec3(0.5f, 0.5f, 0.0f), 1, 1},
        });
    EXPECT_EQ(occluder.inside(BoundSphere(vec3(0.0f, 0.0f, -20.0f), 1.0f)), 0);
    // With radius 25 at distance 20 the sphere contains the eye, so no wall can hide it, although
    // its centre lies behind this one.
    EXPECT_EQ(occluder.inside(BoundSphere(vec3(0.0f, 0.0f, -20.0f), 25.0f)), 1);
}

TEST(Occluder, HalfWall) {
    // Covers the right half of the view from x = 0 on; the box's rectangle reaches a cell
    // further than its projection, so "at the edge" must stay a full cell off the border.
    Occluder occluder = wallOccluder(wall(0.0f, 30.0f, -30.0f, 30.0f, -10.0f));
    // At distance 20 the box "at the edge" starts about 1.4 cells right of the middle column, so
    // widening its rectangle by one cell still stays on the wall.
    expectCases(occluder,
                {
                    {"behind", vec3(3.0f, -1.0f, -21.0f), vec3(4.0f, 1.0f, -20.0f), 0, 0},
                    {"at the edge", vec3(0.5f, -1.0f, -21.0f), vec3(1.5f, 1.0f, -20.0f), 0, 0},
                    {"across the edge", vec3(-0.5f, -1.0f, -21.0f), vec3(1.5f, 1.0f, -20.0f), 1, 0},
                    {"beside", vec3(-4.0f, -1.0f, -21.0f), vec3(-3.0f, 1.0f, -20.0f), 1, 1},
                });
}

TEST(Occluder, BufferLayout) {
    // Upper left of the view: high rows, low columns.
    Occluder occluder = wallOccluder(wall(-30.0f, -8.0f, 3.0f, 30.0f, -10.0f));
    const float *buffer = occluder.getBuffer();
    // Cells are stored row by row from the bottom, at row * WIDTH + column, so this index is the
    // top left cell. The last cell of row 0 and index 0 are the two bottom corners.
    EXPECT_GT(buffer[(Occluder::HEIGHT - 1) * Occluder::WIDTH], 0.0f);
    EXPECT_EQ(buffer[Occluder::WIDTH - 1], 0.0f);
    EXPECT_EQ(buffer[0], 0.0f);
    // Depth 100 (1 - z) of the plane at distance 10.
    float expected = 100.0f * (1.0f - (ZFAR + ZNEAR) / (ZFAR - ZNEAR) +
                               2.0f * ZFAR * ZNEAR / ((ZFAR - ZNEAR) * 10.0f));
    // With planes at 1 and 100 the expression comes to 100 * (1 - 1.0202 + 0.2020), about 18.18.
    EXPECT_NEAR(buffer[(Occluder::HEIGHT - 1) * Occluder::WIDTH], expected, 1e-3);
}

TEST(Occluder, TrianglesThatDrawNothing) {
    struct Case {
        const char *name;
        std::vector<vec3> triangle;
    } cases[] = {
        {"behind the eye",
         {vec3(-5.0f, -5.0f, 5.0f), vec3(5.0f, -5.0f, 5.0f), vec3(0.0f, 5.0f, 5.0f)}},
        {"left of the view",
         {vec3(-90.0f, -5.0f, -10.0f), vec3(-60.0f, -5.0f, -10.0f), vec3(-70.0f, 5.0f, -10.0f)}},
        {"nearer than twice the near distance",
         {vec3(-5.0f, -5.0f, -1.5f), vec3(5.0f, -5.0f, -1.5f), vec3(0.0f, 5.0f, -1.9f)}},
        {"beyond the far plane",
         {vec3(-50.0f, -50.0f, -150.0f), vec3(50.0f, -50.0f, -150.0f), vec3(0.0f, 50.0f, -150.0f)}},
        {"inside one cell",
         {vec3(0.01f, 0.01f, -10.0f), vec3(0.02f, 0.01f, -10.0f), vec3(0.015f, 0.02f, -10.0f)}},
        {"a line",
         {vec3(-5.0f, -5.0f, -10.0f), vec3(0.0f, 0.0f, -10.0f), vec3(5.0f, 5.0f, -10.0f)}},
    };
    // An occluder becomes enabled only by a triangle that fills a cell. If one of these enabled
    // it, queries would run against an empty buffer for nothing. The triangle beyond the far
    // plane, for example, would have a depth of about -0.67, below that of an empty cell.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Occluder occluder = wallOccluder(c.triangle);
        EXPECT_FALSE(occluder.isEnabled());
        EXPECT_EQ(filledCells(occluder), 0);
        EXPECT_EQ(occluder.inside(vec3(-1.0f, -1.0f, -99.0f), vec3(1.0f, 1.0f, -98.0f)), 1);
    }
}

TEST(Occluder, TriangleCrossingTheNearPlaneIsClipped) {
    Occluder occluder = wallOccluder(
        {vec3(-5.0f, -5.0f, -0.5f), vec3(5.0f, -5.0f, -0.5f), vec3(0.0f, 5.0f, -20.0f)});
    ASSERT_TRUE(occluder.isEnabled());
    // Nothing nearer than twice the near distance: depth 100 (1 - z) there.
    float limit = 100.0f * (1.0f - (ZFAR + ZNEAR) / (ZFAR - ZNEAR) +
                            2.0f * ZFAR * ZNEAR / ((ZFAR - ZNEAR) * 2.0f * ZNEAR));
    // The limit is about 98.99, the depth at distance 2. A corner at distance 0.5 projected
    // without clipping would give about 402 and make the occluder seem far nearer than it may be.
    for (int i = 0; i < Occluder::WIDTH * Occluder::HEIGHT; i++) {
        ASSERT_TRUE(std::isfinite(occluder.getBuffer()[i]));
        ASSERT_LE(occluder.getBuffer()[i], limit + 1e-3f);
    }
    EXPECT_GT(filledCells(occluder), 100);
}

TEST(Occluder, EnableClearsOnceAndAcceptsWrittenDepth) {
    Occluder occluder = wallOccluder(wall(-30.0f, 30.0f, -30.0f, 30.0f, -10.0f));
    // Setting the matrices again ends the use of the buffer, so the old wall must no longer hide
    // anything.
    occluder.set(cameraProjection(), mat4_identity);
    EXPECT_FALSE(occluder.isEnabled());
    occluder.enable();
    EXPECT_TRUE(occluder.isEnabled());
    // Enabling by hand has to clear the cells, because the wall drawn before would otherwise still
    // be in them.
    EXPECT_EQ(filledCells(occluder), 0);
    vec3 min(-0.5f, -0.5f, -21.0f), max(0.5f, 0.5f, -20.0f);
    EXPECT_EQ(occluder.inside(min, max), 1);
    std::fill(occluder.getBuffer(), occluder.getBuffer() + Occluder::WIDTH * Occluder::HEIGHT,
              150.0f);
    // The front face of the box at distance 20 has a depth of about 8.08, well below the 150
    // written by hand, so the box is hidden without any triangle drawn.
    EXPECT_EQ(occluder.inside(min, max), 0);
    // No second clear while the buffer is in use.
    occluder.enable();
    EXPECT_EQ(occluder.inside(min, max), 0);
}

TEST(Occluder, LocalSpaceMatchesFrustumSpace) {
    // A quarter turn and a shift keep boxes axis-aligned in both spaces.
    mat4 transform = translate(2.0f, 1.0f, -3.0f) * rotateY(90.0f);
    std::vector<vec3> local = wall(-30.0f, 30.0f, -30.0f, 30.0f, 8.0f), world;
    // Swapping x and z turns the wall to face along local x, at x = 8. The transform then maps
    // local (x, z) to world (z + 2, -x - 3), which puts the wall at world z = -11, facing the
    // camera.
    for (size_t i = 0; i < 6; i++)
        local[i] = vec3(local[i].z, local[i].y, local[i].x);
    for (const vec3 &v : local)
        world.push_back(transform * v);
    // The reference gets world vertices and no transform, so the two buffers must agree cell by
    // cell.
    Occluder reference = wallOccluder(world);
    Occluder occluder(cameraProjection(), mat4_identity);
    occluder.setTransform(transform);
    draw(occluder, local);
    ASSERT_EQ(filledCells(occluder), filledCells(reference));
    for (int i = 0; i < Occluder::WIDTH * Occluder::HEIGHT; i++)
        ASSERT_NEAR(occluder.getBuffer()[i], reference.getBuffer()[i], 1e-3f);
    // Local (x, z) = (18, 0) is world (2, -21): behind the wall; local (2, 0) is world (2, -5).
    EXPECT_EQ(occluder.inside(vec3(17.0f, -0.5f, -0.5f), vec3(18.0f, 0.5f, 0.5f)), 0);
    EXPECT_EQ(occluder.inside(vec3(2.0f, -0.5f, -0.5f), vec3(3.0f, 0.5f, 0.5f)), 1);
    // Changing the transform keeps the drawn depth and alters only the space of later queries.
    // This box is given in world coordinates and still lies behind the wall at -11.
    occluder.setTransform(mat4_identity);
    EXPECT_EQ(occluder.inside(vec3(1.5f, -0.5f, -22.0f), vec3(2.5f, 0.5f, -21.0f)), 0);
}

TEST(Occluder, CopyAssignSwap) {
    Occluder walled = wallOccluder(wall(-30.0f, 30.0f, -30.0f, 30.0f, -10.0f));
    vec3 min(-0.5f, -0.5f, -21.0f), max(0.5f, 0.5f, -20.0f);
    Occluder copy(walled), assigned;
    assigned = walled;
    EXPECT_EQ(copy.inside(min, max), 0);
    EXPECT_EQ(assigned.inside(min, max), 0);
    // A copy must have a buffer of its own; with a shared one, drawing into either occluder would
    // change the answers of both.
    EXPECT_NE(copy.getBuffer(), walled.getBuffer());

    Occluder disabled(cameraProjection(), mat4_identity);
    // Assigning an unused occluder over one in use must also take over the disabled state, or the
    // old wall would keep hiding boxes.
    assigned = disabled;
    EXPECT_FALSE(assigned.isEnabled());
    EXPECT_EQ(assigned.inside(min, max), 1);

    const float *buffer = walled.getBuffer();
    disabled.swap(walled);
    // Swapping exchanges the buffers themselves, not their contents, so the pointer taken before
    // is now found in the other object.
    EXPECT_EQ(disabled.getBuffer(), buffer);
    EXPECT_EQ(disabled.inside(min, max), 0);
    EXPECT_EQ(walled.inside(min, max), 1);
}

// Double-precision reference of what the camera sees: points in clip space, polygons on the
// screen in buffer units (x in [0, 128], y in [0, 64], depth 100 (1 - z)).
using Clip = std::array<double, 4>;

// Cuts a convex polygon along the line where distance is 0 and keeps the side where it is positive
// or 0. Points stay in order, so the result can be cut again, and an empty polygon stays empty. P
// must consist of doubles only, since all its components are interpolated alike.
template <class P, class Distance>
std::vector<P> clipPolygon(const std::vector<P> &polygon, Distance distance) {
    std::vector<P> ret;
    for (size_t i = 0; i < polygon.size(); i++) {
        const P &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
        double da = distance(a), db = distance(b);
        if (da >= 0.0)
            ret.push_back(a);
        if ((da >= 0.0) != (db >= 0.0)) {
            // The signs differ here, so the divisor is not 0. Distances of 3 and -1 give t = 0.75,
            // three quarters of the way from a to b. If a lies on the line it is added twice,
            // which does not affect the depth test.
            double t = da / (da - db);
            P p = a;
            double *pp = &p[0];
            for (size_t k = 0; k < sizeof(P) / sizeof(double); k++)
                pp[k] = (&a[0])[k] + ((&b[0])[k] - (&a[0])[k]) * t;
            ret.push_back(p);
        }
    }
    return ret;
}

// A point on the screen as x, y and depth. It is a type of its own so that it cannot be mixed up
// with a clip space point.
struct Screen3 : std::array<double, 3> {};

struct ReferenceView {
    double m[4][4];

    explicit ReferenceView(const mat4 &modelview) {
        mat4 pm = cameraProjection() * modelview;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                m[r][c] = pm.element(r, c);
    }

    // Multiplies with an implied fourth coordinate of 1, so column 3 adds the translation.
    Clip clip(const vec3 &p) const {
        Clip ret;
        for (int r = 0; r < 4; r++)
            ret[r] = m[r][0] * p.x + m[r][1] * p.y + m[r][2] * p.z + m[r][3];
        return ret;
    }

    // Divides by w, so callers must first make sure that it is positive. The centre of the view
    // maps to (64, 32).
    static Screen3 screen(const Clip &c) {
        return {
            {64.0 * (c[0] / c[3] + 1.0), 32.0 * (c[1] / c[3] + 1.0), 100.0 * (1.0 - c[2] / c[3])}};
    }

    // The part of the triangle beyond the near plane, on the screen.
    std::vector<Screen3> project(const vec3 *triangle) const {
        std::vector<Clip> polygon = {clip(triangle[0]), clip(triangle[1]), clip(triangle[2])};
        // At the near plane w equals the near distance and it grows beyond, so every remaining
        // point can be divided. The buffer starts only at twice that distance; the extra strip
        // kept here can merely make fewer samples count as visible.
        polygon = clipPolygon(polygon, [](const Clip &c) { return c[2] + c[3]; });
        std::vector<Screen3> ret;
        for (const Clip &c : polygon)
            ret.push_back(screen(c));
        return ret;
    }
};

// A sample is clearly visible when it lies in the view and no occluder comes nearer than it,
// less a depth tolerance, within reach cells of its screen position in x or y. The buffer
// snaps occluder corners to whole cells and tests cell corners, so a visible gap narrower than
// that reach is below its resolution.
struct ReferenceScene {
    ReferenceView view;
    std::vector<std::vector<Screen3>> polygons;
    static constexpr double REACH = 2.5, DEPTH_TOLERANCE = 0.02;

    ReferenceScene(const mat4 &modelview, const std::vector<vec3> &triangles) : view(modelview) {
        for (size_t i = 0; i + 2 < triangles.size(); i += 3)
            polygons.push_back(view.project(&triangles[i]));
    }

    bool clearlyVisible(const vec3 &point) const {
        Clip c = view.clip(point);
        // The negated comparison also rejects a NaN, and testing w first ensures that the division
        // below is defined.
        if (!(c[3] > 0.0) || std::fabs(c[0]) > c[3] || std::fabs(c[1]) > c[3] ||
            std::fabs(c[2]) > c[3])
            return false;
        Screen3 s = ReferenceView::screen(c);
        // The polygon is taken by value because it is cut down to the window of 5 by 5 cells
        // around the sample, while the stored one is needed for the next sample.
        for (std::vector<Screen3> polygon : polygons) {
            for (int axis = 0; axis < 2; axis++) {
                double lo = s[axis] - REACH, hi = s[axis] + REACH;
                polygon = clipPolygon(polygon, [&](const Screen3 &p) { return p[axis] - lo; });
                polygon = clipPolygon(polygon, [&](const Screen3 &p) { return hi - p[axis]; });
            }
            for (const Screen3 &p : polygon) {
                // Depth after the division is linear across the screen, so its largest value over
                // the cut polygon lies at a corner and checking the corners is enough. An occluder
                // at distance 10 (18.18) thus covers a sample at 20 (8.08).
                if (p[2] > s[2] - DEPTH_TOLERANCE)
                    return false;
            }
        }
        return true;
    }
};

class OccluderOracle : public ::testing::TestWithParam<bool> {};

// Random occluders and volumes seen from random cameras: a volume with a clearly visible
// sample point must never be reported hidden.
TEST_P(OccluderOracle, VisibleSampleNeverHidden) {
    bool spheres = GetParam();
    MathRandom random;
    int num_hidden = 0, num_visible = 0;
    for (int scene = 0; scene < 40; scene++) {
        mat4 camera = mat4(random.rotation(), random.vector(5.0f));
        mat4 modelview = inverse4(camera);
        // Picks a point at a distance between lo and hi. The factors 1.2 and 0.7 are slightly more
        // than the view's half extents of about 1.155 and 0.577 per unit of distance, so some
        // points fall just outside the view.
        auto viewPoint = [&](float lo, float hi) {
            float z = -random(lo, hi);
            return camera * vec3(random(-1.2f, 1.2f) * z, random(-0.7f, 0.7f) * z, z);
        };
        std::vector<vec3> triangles;
        for (int i = 0; i < 8; i++) {
            vec3 centre = viewPoint(3.0f, 25.0f);
            float size = random(1.0f, 8.0f);
            for (int k = 0; k < 3; k++)
                triangles.push_back(centre + random.vector(size));
        }
        Occluder occluder(cameraProjection(), modelview);
        draw(occluder, triangles);
        ReferenceScene reference(modelview, triangles);
        for (int i = 0; i < 60; i++) {
            // Every tenth volume is placed around the eye, where it may contain the eye or cross
            // its plane and cannot be projected in the ordinary way.
            vec3 centre = i % 10 == 0 ? camera * random.vector(2.0f) : viewPoint(2.0f, 50.0f);
            vec3 half(random(0.05f, 2.0f), random(0.05f, 2.0f), random(0.05f, 2.0f));
            std::vector<vec3> samples;
            int visible;
            if (spheres) {
                BoundSphere bs(centre, half.x);
                visible = occluder.inside(bs);
                for (int k = 0; k < 200; k++) {
                    vec3 offset = random.vector(1.0f);
                    // Offsets outside the unit ball are dropped, since a sample beyond the sphere
                    // could be visible while the sphere itself is hidden.
                    if (length(offset) <= 1.0f)
                        samples.push_back(centre + offset * half.x);
                }
            } else {
                BoundBox bb(centre - half, centre + half);
                visible = occluder.inside(bb);
                vec3 corners[8];
                bb.getPoints(corners);
                // The corners go in first because they are the points most likely to stick out
                // from behind an occluder.
                samples.assign(corners, corners + 8);
                for (int k = 0; k < 200; k++)
                    samples.push_back(centre + random.vector(1.0f) * half);
            }
            (visible ? num_visible : num_hidden)++;
            // Reporting a volume as visible is always allowed and costs only drawing time, so just
            // the hidden ones are checked.
            if (visible)
                continue;
            for (const vec3 &sample : samples)
                ASSERT_FALSE(reference.clearlyVisible(sample))
                    << "scene " << scene << " volume " << i;
        }
    }
    // The oracle must have had hidden volumes to check.
    EXPECT_GT(num_hidden, 50);
    // Of the 2400 volumes a fair number must be visible too, so that an occluder hiding nearly
    // everything stands out.
    EXPECT_GT(num_visible, 150);
}

// False runs the test with boxes and true with spheres.
INSTANTIATE_TEST_SUITE_P(BoxesAndSpheres, OccluderOracle, ::testing::Bool());

} // namespace
