// The visualizer's queues and drawing: what each operation queues, how the queues are drawn
// into a recording fixed-function layer (batches, order, colour bytes), the handler frame
// delay, the screen scale, the shapes against glm transforms of their closed-form points, the
// arrow head against numpy, and adding from eight threads while the main thread draws.

#include "render/core/Visualizer.h"
#include "corelib/DestroyListeners.h"
#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "render/core/RenderSceneHost.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/Process.h"
#include "tests/support/RecordingFfp.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

namespace {

const vec4 WHITE(1.0f);

// Each test queues shapes on the visualizer, calls render(4) and reads what reached the recording
// layer. Drawing leaves the queues as they are; visualizer.clear() empties them. The recorder in
// turn keeps its batches over several draws, so a test that draws more than once clears
// ffp->batches as well, or it would read the earlier shapes again.
class VisualizerTest : public NULLBackEndFixture {
protected:
    // The base set-up comes first, then the window, the null render and the recorder. The
    // projection's aspect of 16 / 9 is that of the 1600 x 900 window, so a world unit spans as
    // many pixels across as down. The identity modelview puts the camera at the origin looking
    // along -z.
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        makeWindow(1600, 900);
        makeNullRender();
        ffp = std::make_unique<RecordingFfp>();
        visualizer.setEnabled(1);
        visualizer.setProjection(perspective(90.0f, 16.0f / 9.0f, 0.1f, 1000.0f));
        visualizer.setModelview(mat4_identity);
    }
    // The recorder goes before the base fixture takes down the rest, the reverse of the order in
    // SetUp.
    void TearDown() override {
        ffp.reset();
        NULLBackEndFixture::TearDown();
    }

    // The vertices of every batch of one kind, in drawing order.
    std::vector<Ffp::Vertex> drawn(bool lines) const {
        // The vertices are copied, so the result stays usable after ffp->batches is cleared. The
        // order between lines and triangles is lost here; batchSizes() keeps it.
        std::vector<Ffp::Vertex> out;
        for (const RecordingFfp::Batch &batch : ffp->batches) {
            if (batch.lines == lines)
                out.insert(out.end(), batch.vertices.begin(), batch.vertices.end());
        }
        return out;
    }
    // Lines and triangles are listed together in drawing order, so the sizes also show which kind
    // was drawn first.
    std::vector<int> batchSizes() const {
        std::vector<int> sizes;
        for (const RecordingFfp::Batch &batch : ffp->batches)
            sizes.push_back(int(batch.vertices.size()));
        return sizes;
    }

    std::unique_ptr<RecordingFfp> ffp;
};

// Recorded 3D vertices are in camera space. Tests that move the camera multiply them by the
// inverse modelview to get world positions; under SetUp's identity modelview both are the same.
vec3 position(const Ffp::Vertex &v) {
    return vec3(v.position[0], v.position[1], v.position[2]);
}

// glm indexes the column first while element() takes the row first, hence the swapped indices:
// element(0, 3), the x translation, lands in g[3][0].
glm::mat4 toGlm(const mat4 &m) {
    glm::mat4 g;
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            g[c][r] = m.element(r, c);
    return g;
}

// What each operation adds to the primitive count: points and quads are two triangles.
TEST_F(VisualizerTest, EachOperationQueuesItsPrimitives) {
    // The operation is kept as a function because each case runs twice, once enabled and once
    // disabled.
    struct Case {
        const char *name;
        std::function<void(Visualizer &)> add;
        int primitives;
    };
    // a is the camera's own position; b, c and d lie 5 units ahead of it. The quads take them as
    // a, b, d, c, which goes round the outline in x and y instead of crossing it.
    const vec3 a(0.0f), b(1.0f, 0.0f, -5.0f), c(0.0f, 1.0f, -5.0f), d(1.0f, 1.0f, -5.0f);
    // Lines and triangles count alike, one each. A full circle is 32 lines, so a sphere of three
    // circles gives 96, and a sector of 90 degrees gives 32 for its arc plus 2 radii. A vector is
    // 1 shaft line plus 32 head triangles. Its head needs room: at depth 5 a size of 128 pixels is
    // 128 * 5 / 450 = 1.42 units, a quarter of that is 0.36, so a length of 3 gets a head and
    // 0.001 does not.
    const Case cases[] = {
        {"line 2D", [&](Visualizer &v) { v.renderLine2D(a, b, WHITE); }, 1},
        {"line 3D", [&](Visualizer &v) { v.renderLine3D(a, b, WHITE); }, 1},
        {"triangle 2D", [&](Visualizer &v) { v.renderTriangle2D(a, b, c, WHITE); }, 1},
        {"triangle 3D", [&](Visualizer &v) { v.renderTriangle3D(a, b, c, WHITE); }, 1},
        {"quad 2D", [&](Visualizer &v) { v.renderQuad2D(a, b, d, c, WHITE); }, 2},
        {"quad 3D", [&](Visualizer &v) { v.renderQuad3D(a, b, d, c, WHITE); }, 2},
        {"point 2D", [&](Visualizer &v) { v.renderPoint2D(a, 0.1f, WHITE); }, 2},
        {"point 3D", [&](Visualizer &v) { v.renderPoint3D(b, 0.1f, WHITE); }, 2},
        {"box", [&](Visualizer &v) { v.renderBox(vec3(1.0f), mat4_identity, WHITE); }, 12},
        {"solid box", [&](Visualizer &v) { v.renderSolidBox(vec3(1.0f), mat4_identity, WHITE); },
         24},
        {"sphere", [&](Visualizer &v) { v.renderSphere(1.0f, mat4_identity, WHITE); }, 96},
        {"sector 360", [&](Visualizer &v) { v.renderSector(1.0f, 360.0f, mat4_identity, WHITE); },
         32},
        {"sector 90", [&](Visualizer &v) { v.renderSector(1.0f, 90.0f, mat4_identity, WHITE); },
         34},
        {"cone 180", [&](Visualizer &v) { v.renderCone(1.0f, 180.0f, mat4_identity, WHITE); }, 96},
        {"cone 120", [&](Visualizer &v) { v.renderCone(1.0f, 120.0f, mat4_identity, WHITE); },
         64 + 32 + 4 + 32},
        {"cone 45", [&](Visualizer &v) { v.renderCone(1.0f, 45.0f, mat4_identity, WHITE); },
         64 + 32 + 4},
        {"capsule", [&](Visualizer &v) { v.renderCapsule(1.0f, 2.0f, mat4_identity, WHITE); },
         64 + 64 + 4},
        {"cylinder", [&](Visualizer &v) { v.renderCylinder(1.0f, 2.0f, mat4_identity, WHITE); },
         64 + 8},
        // 16 longitudes x (2 pole bands of 3 lines and a triangle, 14 of 4 lines and a quad).
        {"solid sphere", [&](Visualizer &v) { v.renderSolidSphere(1.0f, mat4_identity, WHITE); },
         16 * (2 * 4 + 14 * 6)},
        {"solid cylinder",
         [&](Visualizer &v) { v.renderSolidCylinder(1.0f, 2.0f, mat4_identity, WHITE); },
         32 * 6 + 8},
        {"rectangle", [&](Visualizer &v) { v.renderRectangle(0.1f, 0.1f, 0.5f, 0.5f, WHITE); }, 4},
        {"empty bound box",
         [&](Visualizer &v) { v.renderBoundBox(BoundBox(), mat4_identity, WHITE); }, 0},
        {"bound box reversed in y",
         [&](Visualizer &v) {
             // Only y is reversed (1 down to 0) while x and z are in order: one reversed axis is
             // enough for the box to count as empty, so looking at x alone would not do.
             v.renderBoundBox(BoundBox(vec3(0.0f, 1.0f, 0.0f), vec3(1.0f, 0.0f, 1.0f)),
                              mat4_identity, WHITE);
         },
         0},
        {"bound box reversed in z",
         [&](Visualizer &v) {
             // The same for z, this time with a rotation, which must not turn the empty box into
             // one that is drawn.
             v.renderBoundBox(BoundBox(vec3(0.0f, 0.0f, 1.0f), vec3(1.0f, 1.0f, 0.0f)),
                              rotateZ(30.0f), WHITE);
         },
         0},
        {"bound sphere of radius 0",
         [&](Visualizer &v) {
             // A radius of exactly 0 counts as empty, so not even a degenerate circle is queued.
             v.renderBoundSphere(BoundSphere(vec3(0.0f), 0.0f), mat4_identity, WHITE);
         },
         0},
        {"vector of length 0", [&](Visualizer &v) { v.renderVector(b, b, WHITE); }, 0},
        // The head is a quarter of 128 pixels: 0.001 world units are far too short for it.
        {"vector without head",
         [&](Visualizer &v) { v.renderVector(b, b + vec3(0.001f, 0.0f, 0.0f), WHITE); }, 1},
        {"vector with head",
         [&](Visualizer &v) { v.renderVector(b, b + vec3(3.0f, 0.0f, 0.0f), WHITE); }, 33},
        {"direction behind the camera",
         [&](Visualizer &v) { v.renderDirection(vec3(0.0f, 0.0f, 5.0f), b, WHITE); }, 0},
    };
    // Clearing first keeps the previous case out of the count.
    for (const Case &test : cases) {
        visualizer.clear();
        test.add(visualizer);
        EXPECT_EQ(visualizer.getNumPrimitives(), test.primitives) << test.name;
        // While disabled the same call must add nothing, yet what was queued before stays and is
        // still counted. Handlers differ: they are reported as 0 while disabled.
        visualizer.setEnabled(0);
        test.add(visualizer);
        EXPECT_EQ(visualizer.getNumPrimitives(), test.primitives) << test.name << " disabled";
        visualizer.setEnabled(1);
    }
}

TEST_F(VisualizerTest, ColoursAreStoredAsTruncatedClampedBytes) {
    struct Case {
        vec4 color;
        unsigned char bytes[4];
    };
    // The byte is the component times 255 with the fraction cut off: 0.5 gives 127.5 and so 127,
    // 0.999 gives 254.7 and so 254, 0.003 gives 0.77 and so 0, 0.004 gives 1.02 and so 1. Values
    // outside 0 to 1 are clamped first, and NaN must come out as 0.
    const Case cases[] = {
        {vec4(1.2f, 0.5f, -0.1f, 0.999f), {255, 127, 0, 254}},
        {vec4(0.0f, 1.0f, 0.25f, 2.0f), {0, 255, 63, 255}},
        {vec4(NAN, 0.003f, 0.004f, 1.0f), {0, 0, 1, 255}},
    };
    for (const Case &test : cases) {
        // Without this the first line found below would still be the previous case's.
        ffp->batches.clear();
        visualizer.renderLine2D(vec3(0.0f), vec3(1.0f), test.color);
        visualizer.render(4);
        visualizer.clear();
        std::vector<Ffp::Vertex> lines = drawn(true);
        ASSERT_EQ(lines.size(), 2u);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(lines[0].color[i], test.bytes[i]) << i;
    }
}

// A queue draws in batches of 1024 triangles (3072 vertices) or 1024 lines (2048 vertices),
// the 3D triangles before the 3D lines, then the 2D ones.
TEST_F(VisualizerTest, QueuesAreDrawnInBatches) {
    struct Case {
        int triangles, lines;
        std::vector<int> sizes;
    };
    // 5000 triangles are four full batches and 904 left over, 904 * 3 = 2712 vertices. 1025 lines
    // are one full batch and a single line of 2 vertices. An empty queue draws no batch at all,
    // not one of size 0.
    const Case cases[] = {
        {5000, 0, {3072, 3072, 3072, 3072, 2712}},
        {1024, 1024, {3072, 2048}},
        {1, 1025, {3, 2048, 2}},
        {0, 0, {}},
    };
    for (const Case &test : cases) {
        ffp->batches.clear();
        for (int i = 0; i < test.triangles; i++)
            visualizer.renderTriangle3D(vec3(0.0f, 0.0f, -1.0f - i), vec3(1.0f, 0.0f, -2.0f),
                                        vec3(0.0f, 1.0f, -2.0f), WHITE);
        for (int i = 0; i < test.lines; i++)
            visualizer.renderLine3D(vec3(0.0f), vec3(1.0f, 1.0f, -1.0f - i), WHITE);
        visualizer.render(4);
        visualizer.clear();
        EXPECT_EQ(batchSizes(), test.sizes) << test.triangles << " " << test.lines;
        // Drawing must leave the layer as it was found, also in the case where nothing was queued.
        EXPECT_EQ(ffp->enabled, 0);
        for (const RecordingFfp::Batch &batch : ffp->batches)
            EXPECT_EQ(batch.mode, 0);
    }
    // The blend state must be back at none after drawing, or it would carry over to whatever the
    // render draws next.
    EXPECT_EQ(engine_globals.render->getState()->getBlendSrc(), RenderState::BLEND_NONE);
}

// Triangles are drawn farthest first: the depths of the drawn triangles, in drawing order,
// are those of the queued ones sorted in decreasing order.
TEST_F(VisualizerTest, TrianglesAreDrawnBackToFront) {
    // An oblique camera, so that depth order is not the order along any world axis.
    visualizer.setModelview(lookAt(vec3(3.0f, -2.0f, 5.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
    // The fixed seed gives the same triangles on each run. 3000 of them fill two batches and part
    // of a third, so the order has to hold over the whole queue and not just within a batch.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    std::vector<float> depths;
    for (int i = 0; i < 3000; i++) {
        vec3 p[3];
        for (vec3 &point : p)
            point = vec3(coordinate(random), coordinate(random), coordinate(random));
        visualizer.renderTriangle3D(p[0], p[1], p[2], WHITE);
        vec3 center = (p[0] + p[1] + p[2]) * 0.33333334f;
        // The sort key is the distance of the triangle's centre along the view axis, not its
        // straight distance from the camera. It grows with the distance ahead.
        depths.push_back(dot(visualizer.getPosition() - center, visualizer.getDirection()));
    }
    std::sort(depths.begin(), depths.end(), std::greater<float>());
    visualizer.render(4);
    std::vector<Ffp::Vertex> triangles = drawn(false);
    // 3000 * 3 vertices: triangles behind the camera are drawn too, none is dropped by the sort.
    ASSERT_EQ(triangles.size(), 9000u);
    mat4 iview;
    // The drawn vertices are in camera space; the inverse takes them back to world space, where
    // the key can be computed by the same formula as above.
    inverse(iview, visualizer.getModelview());
    for (int i = 0; i < 3000; i++) {
        vec3 center = (iview * position(triangles[3 * i]) + iview * position(triangles[3 * i + 1]) +
                       iview * position(triangles[3 * i + 2])) *
                      0.33333334f;
        float depth = dot(visualizer.getPosition() - center, visualizer.getDirection());
        // Depths are compared instead of vertices, so two triangles of nearly equal depth may
        // change places without failing. The tolerance covers the rounding of the way to camera
        // space and back.
        EXPECT_NEAR(depth, depths[i], 1e-3f) << i;
    }
}

// The size reaches to both sides of the point: 0.01 covers 0.02 of each axis, which is 0.02 * 1600
// = 32 pixels across and 0.02 * 900 = 18 down. A 2D point is therefore not square in a wide
// window.
TEST_F(VisualizerTest, APointCoversItsSizeAsAFractionOfEachAxis) {
    visualizer.renderPoint2D(vec3(0.5f, 0.5f, 0.0f), 0.01f, WHITE);
    visualizer.render(4);
    std::vector<Ffp::Vertex> triangles = drawn(false);
    ASSERT_EQ(triangles.size(), 6u);
    // The minima start at the high end of the 2D space and the maxima at the low end, so the first
    // vertex replaces them; this works for points within 0 to 1.
    float min_x = 1.0f, max_x = 0.0f, min_y = 1.0f, max_y = 0.0f;
    for (const Ffp::Vertex &v : triangles) {
        min_x = std::min(min_x, v.position[0]);
        max_x = std::max(max_x, v.position[0]);
        min_y = std::min(min_y, v.position[1]);
        max_y = std::max(max_y, v.position[1]);
    }
    EXPECT_NEAR((max_x - min_x) * 1600.0f, 32.0f, 1e-3f);
    EXPECT_NEAR((max_y - min_y) * 900.0f, 18.0f, 1e-3f);
    // The 2D space's projection: (0, 0) top left, (1, 1) bottom right.
    EXPECT_TRUE(compare(ffp->transform, ortho(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f)));
}

// What counts is the depth along the view axis: 10 units ahead a unit spans 45 pixels, so 128
// pixels are 2.84 units, and the point at (3, 1, -4.5) uses 4.5 whatever its x and y are. At the
// camera or behind it the scale is 0.
TEST_F(VisualizerTest, ScaleIsTheWorldLengthOfItsSizeInPixels) {
    struct Case {
        vec3 point;
        int size;
        float scale;
    };
    // 90 degrees over 900 pixels: at distance z one world unit spans 450 / z pixels.
    const Case cases[] = {
        {vec3(0.0f, 0.0f, -10.0f), 128, 128.0f * 10.0f / 450.0f},
        {vec3(3.0f, 1.0f, -4.5f), 45, 45.0f * 4.5f / 450.0f},
        {vec3(0.0f, 0.0f, 0.0f), 128, 0.0f},
        {vec3(0.0f, 0.0f, 10.0f), 128, 0.0f},
    };
    for (const Case &test : cases) {
        visualizer.setSize(test.size);
        EXPECT_NEAR(visualizer.getScale(test.point), test.scale, 1e-4f) << test.point.z;
    }
    // A projection that flattens everything onto one pixel has no scale, not an infinite one.
    mat4 flat = mat4_zero;
    // With m33 as its one entry the matrix sends every point to x = y = 0 with w = 1. A world unit
    // then spans 0 pixels, and dividing by that span must be avoided.
    flat.m33 = 1.0f;
    visualizer.setProjection(flat);
    EXPECT_EQ(visualizer.getScale(vec3(0.0f, 0.0f, -10.0f)), 0.0f);
}

// Handlers live in two lists: the one being queued and the one reported. clear() makes the queued
// list the reported one and starts an empty one, so a caller sees the handlers of the frame
// before.
TEST_F(VisualizerTest, HandlersAreReportedAfterTheNextClear) {
    // No Node is ever constructed here. The storage only provides two distinct, aligned addresses,
    // which must not be read as nodes.
    alignas(16) static char storage[2][64];
    Node *first = reinterpret_cast<Node *>(storage[0]);
    Node *second = reinterpret_cast<Node *>(storage[1]);
    vec4 half;
    // The base scene host places every node at the origin, here 10 units ahead of the camera.
    visualizer.setModelview(translate(vec3(0.0f, 0.0f, -10.0f)));
    visualizer.renderBoxHandler(first, vec3(2.0f), WHITE);
    EXPECT_EQ(visualizer.getNumHandlers(), 0);
    visualizer.clear();
    ASSERT_EQ(visualizer.getNumHandlers(), 1);
    EXPECT_EQ(visualizer.getHandler(0, half), first);
    // Half the handler's size times the scale: for size 2 that is 2 * 0.5 * scale, the scale
    // itself, taken at the node's origin 10 units ahead.
    EXPECT_NEAR(half.x, visualizer.getScale(vec3(0.0f)), 1e-5f);
    EXPECT_EQ(half.w, 0.0f);
    // Queuing the second handler must not disturb the reported list; the first is still the answer
    // until the next clear.
    visualizer.renderSphereHandler(second, 2.0f, WHITE);
    EXPECT_EQ(visualizer.getHandler(0, half), first);
    visualizer.clear();
    ASSERT_EQ(visualizer.getNumHandlers(), 1);
    EXPECT_EQ(visualizer.getHandler(0, half), second);
    // Disabled, the visualizer reports no handlers and answers a null node, although the list was
    // not cleared.
    visualizer.setEnabled(0);
    EXPECT_EQ(visualizer.getNumHandlers(), 0);
    EXPECT_EQ(visualizer.getHandler(0, half), nullptr);
    visualizer.setEnabled(1);
    // Nothing was queued since the last clear, so this one replaces the second handler with an
    // empty list: a handler has to be queued again each frame to stay.
    visualizer.clear();
    EXPECT_EQ(visualizer.getNumHandlers(), 0);
}

// A node or object that dies leaves the lists at once, so nobody reads it afterwards.
TEST_F(VisualizerTest, ADeletedNodeLeavesTheHandlersAndObjectSurfaces) {
    alignas(16) static char storage[2][64];
    Node *node = reinterpret_cast<Node *>(storage[0]);
    Object *object = reinterpret_cast<Object *>(storage[1]);
    // Queuing, clearing and queuing again puts the node into both lists, the reported and the
    // queued one, so that its removal from each is tested. The object likewise has two entries,
    // and both have to go.
    visualizer.renderBoxHandler(node, vec3(1.0f), WHITE);
    visualizer.clear();
    visualizer.renderBoxHandler(node, vec3(1.0f), WHITE);
    visualizer.renderObjectSurface(object, 2, WHITE);
    visualizer.renderObjectSurface(object, 3, WHITE);
    ASSERT_EQ(visualizer.getNumHandlers(), 1);
    ASSERT_EQ(visualizer.getNumObjectSurfaces(), 2);
    // Stands in for the destructors, as there are no real objects behind these addresses.
    DestroyListeners::notify(node);
    DestroyListeners::notify(object);
    EXPECT_EQ(visualizer.getNumHandlers(), 0);
    EXPECT_EQ(visualizer.getNumObjectSurfaces(), 0);
    // This clear would bring up the queued handler if only the reported one had been removed.
    visualizer.clear();
    EXPECT_EQ(visualizer.getNumHandlers(), 0) << "the frame's handler went too";
    // Once nothing refers to the node any more, the visualizer must not go on watching its
    // address.
    EXPECT_FALSE(DestroyListeners::isWatched(node));
}

// Unlike handlers, object surfaces are readable as soon as they are queued and gone after the next
// clear. They count as primitives, and the surface number -1 is handed back as given.
TEST_F(VisualizerTest, ObjectSurfacesAreKeptWithTheirColours) {
    alignas(16) static char storage[64];
    Object *object = reinterpret_cast<Object *>(storage);
    visualizer.renderObjectSurface(object, -1, vec4(0.5f));
    int surface = 0;
    vec4 color;
    ASSERT_EQ(visualizer.getNumObjectSurfaces(), 1);
    EXPECT_EQ(visualizer.getNumPrimitives(), 1);
    EXPECT_EQ(visualizer.getObjectSurface(0, surface, color), object);
    EXPECT_EQ(surface, -1);
    EXPECT_EQ(color, vec4(0.5f));
    visualizer.clear();
    EXPECT_EQ(visualizer.getNumObjectSurfaces(), 0);
}

// A sector of two members, one of them an object of three surfaces, that owns surface 5 of
// another object. Addresses stand for the nodes: the visualizer only keeps them.
class SectorHost : public RenderSceneHost {
public:
    alignas(16) char storage[4][64];
    Node *sector_node = reinterpret_cast<Node *>(storage[0]);
    Node *dummy = reinterpret_cast<Node *>(storage[1]);
    Node *member = reinterpret_cast<Node *>(storage[2]);
    Object *owner = reinterpret_cast<Object *>(storage[3]);

    // The argument is ignored, which lets the test pass a made-up sector pointer that nobody may
    // follow.
    const Node *getNode(const WorldSector *) const override { return sector_node; }
    int getNumSectorNodes(const Node *) const override { return 2; }
    Node *getSectorNode(const Node *, int num) const override { return num ? member : dummy; }
    // Only the member is an object, at the same address as its node. The other node answers null
    // and must add no surface.
    Object *getObject(Node *node) const override {
        return node == member ? reinterpret_cast<Object *>(member) : nullptr;
    }
    int getNumSurfaces(const Object *) const override { return 3; }
    int getNumSectorSurfaces(const Node *) const override { return 1; }
    // Both results go out through the references: the object that owns the surface and the
    // surface's number.
    void getSectorSurface(const Node *, int, Object *&object, int &surface) const override {
        object = owner;
        surface = 5;
    }
};

TEST_F(VisualizerTest, SectorsHighlightTheirObjectsAndTheSurfacesTheyOwn) {
    SectorHost host;
    // The host lives on this test's stack, so it is taken out again right after the one call that
    // needs it and before the first ASSERT, which could leave the test early.
    RenderSceneHost::set(&host);
    visualizer.renderWorldSectorObjectSurfaces(reinterpret_cast<const WorldSector *>(1), WHITE);
    RenderSceneHost::set(nullptr);
    // First each surface of the sector's member object in order, then the single surface the
    // sector owns itself.
    const std::pair<const void *, int> expected[4] = {
        {host.member, 0}, {host.member, 1}, {host.member, 2}, {host.owner, 5}};
    ASSERT_EQ(visualizer.getNumObjectSurfaces(), 4);
    for (int i = 0; i < 4; i++) {
        // -2 is none of the expected numbers, so a call that leaves the surface unwritten fails
        // the check.
        int surface = -2;
        vec4 color;
        EXPECT_EQ(visualizer.getObjectSurface(i, surface, color), expected[i].first) << i;
        EXPECT_EQ(surface, expected[i].second) << i;
    }
}

// A bound box is drawn as the axis-aligned box around the transformed box.
TEST_F(VisualizerTest, BoundsAreDrawnAroundTheirTransformedShape) {
    visualizer.setModelview(translate(vec3(0.0f, 0.0f, -10.0f)));
    mat4 iview;
    inverse(iview, visualizer.getModelview());
    // Draws what was queued since the last call, clears it and measures its world-space size. Each
    // call thus sees one shape, but tells only how large it is, not where it lies.
    auto extent = [&] {
        ffp->batches.clear();
        visualizer.render(4);
        visualizer.clear();
        vec3 min(1e9f), max(-1e9f);
        for (const Ffp::Vertex &v : drawn(true)) {
            vec3 p = iview * position(v);
            for (int i = 0; i < 3; i++) {
                min[i] = std::min(min[i], p[i]);
                max[i] = std::max(max[i], p[i]);
            }
        }
        return max - min;
    };
    // A cube from -1 to 1 turned by 45 degrees about z has its corners sqrt(2) from the axis, so
    // the box around it is 2.83 wide in x and y and still 2 in z.
    float diagonal = 2.0f * std::sqrt(2.0f);
    visualizer.renderBoundBox(BoundBox(vec3(-1.0f), vec3(1.0f)), rotateZ(45.0f), WHITE);
    EXPECT_LT(length(extent() - vec3(diagonal, diagonal, 2.0f)), 1e-5f);
    // The scale of 2 makes the radius 3 and so the extent 6 on each axis. The circles have points
    // at each quarter turn, so they reach the full diameter.
    visualizer.renderBoundSphere(BoundSphere(vec3(1.0f, 0.0f, 0.0f), 1.5f), scale(vec3(2.0f)),
                                 WHITE);
    EXPECT_LT(length(extent() - vec3(6.0f)), 1e-5f);
}

// Seen along its +x axis a box handler shows only its +x face, at k = 1^16 + 1 = 2.
TEST_F(VisualizerTest, ABoxHandlerSeenAlongXShowsOneFaceTwiceAsBright) {
    alignas(16) static char storage[64];
    visualizer.setModelview(lookAt(vec3(10.0f, 0.0f, 0.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f)));
    visualizer.renderBoxHandler(reinterpret_cast<Node *>(storage), vec3(1.0f),
                                vec4(0.5f, 0.25f, 0.75f, 0.5f));
    visualizer.render(4);
    std::vector<Ffp::Vertex> triangles = drawn(false);
    // Two triangles, one face: those seen edge-on or from behind are not drawn.
    ASSERT_EQ(triangles.size(), 6u);
    mat4 iview;
    inverse(iview, visualizer.getModelview());
    // The handler's size is 1, so its face stands half a scale from the node's origin.
    float half = visualizer.getScale(vec3(0.0f)) * 0.5f;
    for (const Ffp::Vertex &v : triangles) {
        EXPECT_NEAR((iview * position(v)).x, half, 1e-4f);
        // Doubled, the colour (0.5, 0.25, 0.75) becomes (1, 0.5, 1.5), which is clamped and
        // truncated to 255, 127, 255. Alpha is not doubled: 0.5 stays 127.
        const unsigned char expected[4] = {255, 127, 255, 127};
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(v.color[i], expected[i]) << i;
    }
}

TEST_F(VisualizerTest, MessagesAreCentredAndThe3DOnesBehindTheCameraSkipped) {
    FixedFontGui gui;
    engine_globals.gui = &gui;
    visualizer.renderMessage2D(vec3(0.5f, 0.5f, 0.0f), "abcd", WHITE, 0);
    visualizer.renderMessage3D(vec3(0.0f, 0.0f, -5.0f), "ab", WHITE, 1);
    visualizer.renderMessage3D(vec3(0.0f, 0.0f, 5.0f), "behind", WHITE, 0);
    // The message behind the camera is still queued and counted; it is left out only when the
    // messages are drawn.
    EXPECT_EQ(visualizer.getNumMessages(), 3);
    visualizer.renderMessages();
    // The fixed font's characters are half its size wide, so n characters take n * size / 2 pixels
    // and start half of that left of the window's centre at x = 800.
    int size = gui.getDefaultSize();
    ASSERT_EQ(gui.drawn.size(), 2u);
    EXPECT_EQ(gui.drawn[0].text, "ab") << "3D messages first";
    EXPECT_EQ(gui.drawn[0].x, 800 - (2 * size / 2) / 2);
    EXPECT_EQ(gui.drawn[1].text, "abcd");
    EXPECT_EQ(gui.drawn[1].x, 800 - (4 * size / 2) / 2);
    EXPECT_EQ(gui.drawn[1].y, 450 - size / 2);
    visualizer.clear();
    EXPECT_EQ(visualizer.getNumMessages(), 0);
}

// The shapes' points equal glm transforms of their closed-form points.
TEST_F(VisualizerTest, ShapesPlaceTheirPointsByTheTransform) {
    // An offset and a turn about an uneven axis, so that swapped axes or a transposed matrix would
    // show.
    const mat4 placed =
        translate(vec3(1.0f, -2.0f, -20.0f)) * rotate(vec3(0.3f, 0.5f, 0.8f), 37.0f);
    const glm::mat4 g = toGlm(placed);
    // Compares the drawn lines point by point with the local points sent through glm. The order
    // must match as well, so each list below is built in the order in which the shape draws its
    // lines. Clearing the batches at the end leaves the recorder empty for the next shape.
    auto expect = [&](const std::vector<glm::vec3> &local, const char *name) {
        std::vector<Ffp::Vertex> lines = drawn(true);
        ASSERT_EQ(lines.size(), local.size()) << name;
        for (size_t i = 0; i < local.size(); i++) {
            glm::vec4 w = g * glm::vec4(local[i], 1.0f);
            vec3 p = position(lines[i]);
            // 1e-5 relative to the point's magnitude (the transform moves it 20 units away).
            float tolerance = 1e-5f * std::max(1.0f, glm::length(glm::vec3(w)));
            EXPECT_NEAR(p.x, w.x, tolerance) << name << " " << i;
            EXPECT_NEAR(p.y, w.y, tolerance) << name << " " << i;
            EXPECT_NEAR(p.z, w.z, tolerance) << name << " " << i;
        }
        ffp->batches.clear();
    };
    // Step k of a circle of 32, as 360 / 32 = 11.25 degrees. x holds the sine and y the cosine.
    auto sincos = [](int k) {
        double a = glm::radians(11.25 * k);
        return glm::vec2(float(std::sin(a)), float(std::cos(a)));
    };

    visualizer.renderBox(vec3(2.0f, 4.0f, 6.0f), placed, WHITE);
    visualizer.render(4);
    visualizer.clear();
    // Corner k has its x sign in bit 0, y in bit 1 and z in bit 2, so the two ends of an edge
    // differ in one bit: 1 to 3 runs along y at x = +1. First come the four edges of each z face,
    // then the four joining them. The frustum below uses the same table.
    const int edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                              {7, 6}, {6, 4}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
    std::vector<glm::vec3> box;
    for (const int *edge : edges) {
        for (int k : {edge[0], edge[1]})
            box.push_back(
                glm::vec3(k & 1 ? 1.0f : -1.0f, k & 2 ? 2.0f : -2.0f, k & 4 ? 3.0f : -3.0f));
    }
    expect(box, "box");

    visualizer.renderEllipse(vec3(1.0f, 2.0f, 3.0f), placed, WHITE);
    visualizer.render(4);
    visualizer.clear();
    // The three circles are interleaved: each step adds one line in the yz plane, one in xz and
    // one in xy, not one whole circle after another.
    std::vector<glm::vec3> ellipse;
    for (int k = 0; k < 32; k++) {
        glm::vec2 a = sincos(k), b = sincos(k + 1);
        ellipse.insert(ellipse.end(),
                       {{0.0f, 2.0f * a.x, 3.0f * a.y}, {0.0f, 2.0f * b.x, 3.0f * b.y}});
        ellipse.insert(ellipse.end(), {{a.x, 0.0f, 3.0f * a.y}, {b.x, 0.0f, 3.0f * b.y}});
        ellipse.insert(ellipse.end(), {{a.x, 2.0f * a.y, 0.0f}, {b.x, 2.0f * b.y, 0.0f}});
    }
    expect(ellipse, "ellipse");

    // The frustum's corners are the unprojected cube corners.
    mat4 projection = perspective(60.0f, 1.5f, 1.0f, 10.0f);
    visualizer.renderFrustum(projection, placed, WHITE);
    visualizer.render(4);
    visualizer.clear();
    glm::mat4 iprojection = glm::inverse(glm::perspective(glm::radians(60.0f), 1.5f, 1.0f, 10.0f));
    std::vector<glm::vec3> frustum;
    for (const int *edge : edges) {
        for (int k : {edge[0], edge[1]}) {
            // Bit 2 picks the near (-1) or far (1) plane of the clip cube. The division by w is
            // needed because the inverse projection leaves w different from 1.
            glm::vec4 c =
                iprojection * glm::vec4(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1, 1);
            frustum.push_back(glm::vec3(c) / c.w);
        }
    }
    expect(frustum, "frustum");

    // An arc of 90 degrees centred on +y, then its two radii.
    visualizer.renderSector(2.0f, 90.0f, placed, WHITE);
    visualizer.render(4);
    visualizer.clear();
    std::vector<glm::vec3> sector;
    // The start angle of 180 + 135 = 315 degrees is 45 to the left of +y, at (-1.41, 1.41); 32
    // steps of 2.8125 degrees lead to (1.41, 1.41).
    auto arc = [](int i) {
        double t = glm::pi<double>() + glm::radians(135.0) + i * glm::radians(90.0) / 32.0;
        return glm::vec3(float(2.0 * std::sin(t)), float(2.0 * std::cos(t)), 0.0f);
    };
    for (int i = 0; i < 32; i++)
        sector.insert(sector.end(), {arc(i), arc(i + 1)});
    // 2 * sin 45 = 1.414 gives both ends of the arc, and as sine and cosine are equal there it
    // serves below as the cone rim's height and radius too.
    float s45 = float(2.0 * std::sin(glm::radians(45.0)));
    sector.insert(sector.end(),
                  {{-s45, s45, 0.0f}, glm::vec3(0.0f), {s45, s45, 0.0f}, glm::vec3(0.0f)});
    expect(sector, "sector");

    // A cone of 45 degrees: its rim lies at z = r cos 45 with radius r sin 45.
    visualizer.renderCone(2.0f, 45.0f, placed, WHITE);
    visualizer.render(4);
    visualizer.clear();
    std::vector<Ffp::Vertex> cone = drawn(true);
    // 100 lines: 64 of arcs, 32 of the rim and 4 sides. The rim is therefore at vertices 128 to
    // 191, which are brought back to the cone's local space for the check.
    ASSERT_EQ(cone.size(), 200u);
    glm::mat4 iplaced = glm::inverse(g);
    for (int i = 128; i < 192; i++) {
        glm::vec4 local = iplaced * glm::vec4(cone[i].position[0], cone[i].position[1],
                                              cone[i].position[2], 1.0f);
        EXPECT_NEAR(local.z, s45, 1e-4f) << i;
        EXPECT_NEAR(std::hypot(local.x, local.y), s45, 1e-4f) << i;
    }
    ffp->batches.clear();
}

// The arrow head's ring lies in the plane through its base centre orthogonal to the shaft, at
// a fifth of the head's length from the axis; numpy checks the drawn ring.
TEST_F(VisualizerTest, TheArrowHeadRingIsOrthogonalToTheShaft) {
    const vec3 p0(-1.0f, 0.5f, -12.0f);
    // An oblique shaft, one nearly along z and one exactly along it: the ring needs two axes
    // orthogonal to the shaft, and they must exist for each direction.
    const vec3 directions[] = {vec3(3.0f, 1.0f, 0.5f), vec3(0.1f, -0.2f, 4.0f),
                               vec3(0.0f, 0.0f, -4.0f)};
    std::ostringstream input;
    for (const vec3 &d : directions) {
        ffp->batches.clear();
        visualizer.renderVector(p0, p0 + d, WHITE);
        visualizer.render(4);
        visualizer.clear();
        std::vector<Ffp::Vertex> triangles = drawn(false);
        // 32 triangles, each with the tip and two ring points, which makes the 64 ring points the
        // script insists on.
        ASSERT_EQ(triangles.size(), 96u);
        // The head's length is a quarter of the scale at the tip, not at the start: the first tip
        // is at depth 11.5, where the scale is 128 * 11.5 / 450 = 3.27 and the head 0.82 long.
        float f = visualizer.getScale(p0 + d) * 0.25f;
        input << p0.x << " " << p0.y << " " << p0.z << " " << d.x << " " << d.y << " " << d.z << " "
              << f;
        // Every corner but the tip is a ring point (the triangles come sorted by depth).
        for (const Ffp::Vertex &v : triangles) {
            vec3 p = position(v);
            if (length(p - (p0 + d)) > 1e-6f)
                input << " " << p.x << " " << p.y << " " << p.z;
        }
        input << "\n";
    }
    // For each line the script prints the ring's largest distance from the base plane, its largest
    // error in radius and the head's length. A wrong number of ring points trips its assert, which
    // shows below as a nonzero status.
    const char *script = R"(
import sys, numpy as np
for line in sys.stdin:
    v = np.array(line.split(), dtype=float)
    p0, d, f, ring = v[0:3], v[3:6], v[6], v[7:].reshape(-1, 3)
    assert len(ring) == 64
    n = d / np.linalg.norm(d)
    c = p0 + d - f * n
    off = ring - c
    print(np.max(np.abs(off @ n)), np.max(np.abs(np.linalg.norm(off, axis=1) - 0.2 * f)), f)
)";
    ProcessOptions options;
    options.input = input.str();
    ProcessResult python = runProgram({"/usr/bin/python3", "-c", script}, options);
    ASSERT_EQ(python.status, 0) << python.output;
    std::istringstream lines(python.output);
    for (int i = 0; i < 3; i++) {
        double along = 1.0, radius = 1.0, f = 0.0;
        ASSERT_TRUE(lines >> along >> radius >> f) << python.output;
        // The tolerance is relative to the points' distance of about 12 units. It also has to hold
        // the rounding of the text input, which carries six significant digits.
        EXPECT_LT(along, 1e-5 * 12.0) << i;
        EXPECT_LT(radius, 1e-5 * 12.0) << i;
        EXPECT_GT(f, 0.0) << i;
    }
}

// Eight threads add lines and triangles while the main thread draws: every record arrives
// whole (its three points and colour from one call) and the counts add up.
TEST_F(VisualizerTest, EightThreadsAddWhileTheMainThreadDraws) {
    constexpr int THREADS = 8, RECORDS = 2000;
    std::atomic<int> running = 0;
    std::vector<std::thread> threads;
    // Thread t adds triangles (and lines when asked) at x = t in the colour byte t + 1.
    auto start = [&](bool lines) {
        // Set before the first thread starts, so the main loop cannot see 0 while threads are
        // still to be made.
        running = THREADS;
        for (int t = 0; t < THREADS; t++) {
            // t is captured by value because the loop changes it while the thread runs.
            threads.emplace_back([&, t, lines] {
                // The extra quarter keeps truncation on the intended byte: for t = 7, 8.25 / 255
                // becomes 8 even after float rounding.
                vec4 color((float(t + 1) + 0.25f) / 255.0f, 0.0f, 0.0f, 1.0f);
                for (int i = 0; i < RECORDS; i++) {
                    vec3 p(float(t), float(i), -1.0f);
                    visualizer.renderTriangle3D(p, p, p, color);
                    if (lines)
                        visualizer.renderLine3D(p, p, color);
                }
                // Counted down after the thread's last record, so once running is 0 nothing more
                // is added.
                running--;
            });
        }
    };
    // Emptying the vector after joining lets start() be used for the second round.
    auto join = [&] {
        for (std::thread &thread : threads)
            thread.join();
        threads.clear();
    };
    // Counts vertices whose colour byte is not their x plus 1, which means that position and
    // colour come from different calls. Comparing x this way relies on the identity modelview.
    auto torn = [](const std::vector<Ffp::Vertex> &vertices) {
        int count = 0;
        for (const Ffp::Vertex &v : vertices)
            count += v.color[0] != (unsigned char)(v.position[0] + 1.0f);
        return count;
    };

    start(true);
    int torn_records = 0;
    // Only the main thread touches the recorder; the threads do no more than queue. Each pass
    // draws whatever has arrived so far.
    while (running > 0) {
        ffp->batches.clear();
        visualizer.render(4);
        torn_records += torn(drawn(false)) + torn(drawn(true));
    }
    join();
    EXPECT_EQ(torn_records, 0);
    // 8 * 2000 triangles and as many lines, 32000 in all: the draws in between removed nothing and
    // no record was lost.
    EXPECT_EQ(visualizer.getNumPrimitives(), THREADS * RECORDS * 2);

    // Clearing while they add drops whole records only.
    visualizer.clear();
    // Triangles only, so that the primitive count times 3 is the number of vertices to expect.
    start(false);
    while (running > 0)
        visualizer.clear();
    join();
    ffp->batches.clear();
    // How many records came after the last clear depends on timing, so the test takes the count as
    // it is and checks that the drawing agrees with it.
    int left = visualizer.getNumPrimitives();
    visualizer.render(4);
    EXPECT_EQ(int(drawn(false).size()), left * 3);
    EXPECT_EQ(torn(drawn(false)), 0);
}

} // namespace
