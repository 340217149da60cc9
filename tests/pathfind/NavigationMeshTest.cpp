// Navigation mesh: the polygons built from small triangle lists, the limits and faults of mesh
// files, elements and states, the bound tree, the point queries, routes on small floors, the
// drawing and the copies.

#include "corelib/Xml.h"
#include "math/Intersection.h"
#include "render/resources/StateStream.h"
#include "tests/pathfind/NavigationMeshFixture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/VisualizerScene.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <set>

namespace {

// Unit squares of two triangles each, at the given corners, on the plane z = 0.
TriangleSoup unitSquares(std::initializer_list<std::pair<int, int>> squares) {
    TriangleSoup soup;
    auto at = [&](int x, int y) { return soup.shared(vec3(float(x), float(y), 0.0f)); };
    for (auto [x, y] : squares)
        soup.quad(at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1), true);
    return soup;
}

// Two triangles over the edge (0, 0)-(1, 0): one towards +y, one towards -y with its far
// corner given.
TriangleSoup twoTriangles(const vec3 &far) {
    TriangleSoup soup;
    int a = soup.vertex(vec3(0.0f, 0.0f, 0.0f)), b = soup.vertex(vec3(1.0f, 0.0f, 0.0f));
    int c = soup.vertex(vec3(0.5f, 1.0f, 0.0f)), d = soup.vertex(far);
    soup.triangle(a, b, c);
    soup.triangle(b, a, d);
    return soup;
}

// Every turn of the loop goes left (or straight) seen from above.
bool convexFromAbove(const std::vector<vec3> &loop) {
    for (size_t k = 0; k < loop.size(); k++) {
        const vec3 &a = loop[k], &b = loop[(k + 1) % loop.size()], &c = loop[(k + 2) % loop.size()];
        if (cross(b - a, c - b).z < -1e-6f)
            return false;
    }
    return true;
}

float polygonsArea(const NavigationMesh &mesh) {
    float sum = 0.0f;
    for (int i = 0; i < mesh.getNumPolygons(); i++) {
        std::vector<vec3> loop = polygonLoop(mesh, i);
        for (size_t k = 1; k + 1 < loop.size(); k++)
            sum += length(cross(loop[k] - loop[0], loop[k + 1] - loop[0])) * 0.5f;
    }
    return sum;
}

TEST(NavigationMesh, TrianglesMergeIntoConvexFlatPolygons) {
    struct Case {
        const char *name;
        TriangleSoup soup;
        std::vector<int> sizes; // vertices per polygon, in order
    };
    const Case cases[] = {
        {"square", unitSquares({{0, 0}}), {4}},
        // The middle vertices of the straight walls are dropped.
        {"L strip", unitSquares({{0, 0}, {1, 0}, {0, 1}}), {4, 4}},
        {"row of four", unitSquares({{0, 0}, {1, 0}, {2, 0}, {3, 0}}), {4}},
        {"not convex", twoTriangles(vec3(2.0f, -0.5f, 0.0f)), {3, 3}},
        {"tilted by 0.005", twoTriangles(vec3(0.5f, -1.0f, 0.005f)), {4}},
        {"tilted by 0.02", twoTriangles(vec3(0.5f, -1.0f, 0.02f)), {3, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NavigationMesh> mesh = loadTriangles(c.soup);
        std::vector<int> sizes;
        for (int i = 0; i < mesh->getNumPolygons(); i++)
            sizes.push_back(mesh->getPolygon(i).num_vertices);
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(oneWayLinks(*mesh), 0);
        float area = 0.0f;
        for (int t = 0; t < c.soup.numTriangles(); t++)
            area += getTriangleArea(c.soup.corner(t, 0), c.soup.corner(t, 1), c.soup.corner(t, 2));
        EXPECT_NEAR(mesh->getArea(), area, 1e-5f);
        EXPECT_NEAR(polygonsArea(*mesh), area, 1e-5f);
        for (int i = 0; i < mesh->getNumPolygons(); i++) {
            EXPECT_TRUE(convexFromAbove(polygonLoop(*mesh, i))) << i;
            EXPECT_GT(mesh->getPolygon(i).plane.z, 0.99f) << "counter-clockwise from above";
            EXPECT_EQ(mesh->getPolygon(i).search_id, NavigationMesh::NO_STAMP);
        }
    }
}

// A third triangle on an edge is counted and logged; it links to the edge's first triangle,
// which does not link back.
TEST(NavigationMesh, ThirdTriangleOnAnEdgeIsAWrongEdge) {
    TriangleSoup soup = twoTriangles(vec3(0.5f, -1.0f, 0.0f));
    int fin = soup.vertex(vec3(0.5f, 0.0f, 1.0f));
    soup.triangle(0, 1, fin);
    LogRecorder log;
    std::unique_ptr<NavigationMesh> mesh = loadTriangles(soup);
    EXPECT_EQ(log.errors, "NavigationMesh::create_polygons(): 1 wrong edges\n");
    ASSERT_EQ(mesh->getNumPolygons(), 2);
    EXPECT_EQ(mesh->getPolygon(0).num_vertices, 4) << "the two flat triangles merged";
    EXPECT_EQ(oneWayLinks(*mesh), 1);
    const NavigationMesh::Polygon &third = mesh->getPolygon(1);
    EXPECT_EQ(third.neighbours[0], 0);
}

// A file's distinct positions of every surface together: 65535 load, 65536 are refused.
TEST(NavigationMesh, MeshFilesHoldAtMost65535Positions) {
    for (int num : {65535, 65536}) {
        SCOPED_TRACE(num);
        TriangleSoup soup;
        for (int i = 0; i < num; i++)
            soup.vertex(vec3(float(i / 3), float(i % 3 == 1), float(i % 3 == 2)));
        for (int i = 0; i + 2 < num; i += 3)
            soup.triangle(i, i + 1, i + 2);
        std::string file = meshTestFile("limit.mesh");
        ASSERT_TRUE(writeTriangleMesh(file, soup));
        LogRecorder log;
        NavigationMesh mesh(file.c_str());
        unlink(file.c_str());
        if (num == 65535) {
            EXPECT_EQ(mesh.getNumVertices(), num);
            EXPECT_EQ(mesh.getNumPolygons(), num / 3);
            EXPECT_EQ(log.errors, "");
        } else {
            EXPECT_EQ(log.errors, "NavigationMesh::load(): bad number of vertices 65536 in \"" +
                                      file + "\" file\n");
            EXPECT_EQ(mesh.getNumVertices(), 0);
            EXPECT_EQ(mesh.getNumPolygons(), 0);
            EXPECT_FALSE(mesh.getBoundBox().isValid());
        }
    }
    // A position that is not finite refuses the file the same way.
    TriangleSoup soup = unitSquares({{0, 0}});
    soup.vertices[2].y = INFINITY;
    std::string file = meshTestFile("infinite.mesh");
    ASSERT_TRUE(writeTriangleMesh(file, soup));
    LogRecorder log;
    NavigationMesh mesh(file.c_str());
    unlink(file.c_str());
    EXPECT_TRUE(log.has("NavigationMesh::load(): bad vertex ")) << log.errors;
    EXPECT_EQ(mesh.getNumVertices() + mesh.getNumPolygons(), 0);
}

// The world's node set up around a mesh loaded from the triangles.
struct MeshScene {
    explicit MeshScene(const TriangleSoup &soup) {
        std::unique_ptr<NavigationMesh> loaded = loadTriangles(soup);
        mesh = loaded.release();
        scene.nodes.emplace_back(mesh);
        scene.settle();
    }
    NavigationScene scene;
    NavigationMesh *mesh;
};

// A strip along x: a flat square, a square rising at the given angle, a flat square on top.
TriangleSoup ramp(float degrees) {
    TriangleSoup soup;
    float rise = std::tan(degrees * float(M_PI) / 180.0f);
    const float xs[4] = {0.0f, 1.0f, 2.0f, 3.0f}, zs[4] = {0.0f, 0.0f, rise, rise};
    for (int i = 0; i < 4; i++) {
        soup.vertex(vec3(xs[i], 0.0f, zs[i]));
        soup.vertex(vec3(xs[i], 1.0f, zs[i]));
    }
    for (int i = 0; i < 3; i++) {
        soup.triangle(2 * i, 2 * i + 2, 2 * i + 3);
        soup.triangle(2 * i, 2 * i + 3, 2 * i + 1);
    }
    return soup;
}

// Two rooms joined by a corridor of the given width, along x from 0 to 5.
TriangleSoup corridor(float width) {
    TriangleSoup soup;
    float w = width * 0.5f;
    const vec3 points[] = {{0, -1, 0}, {2, -1, 0}, {2, 1, 0},  {0, 1, 0},  {2, -w, 0}, {3, -w, 0},
                           {3, w, 0},  {2, w, 0},  {3, -1, 0}, {5, -1, 0}, {5, 1, 0},  {3, 1, 0}};
    for (const vec3 &p : points)
        soup.vertex(p);
    const int triangles[][3] = {{0, 1, 4}, {0, 4, 7},   {0, 7, 2},  {0, 2, 3}, {4, 5, 6},
                                {4, 6, 7}, {9, 10, 11}, {9, 11, 6}, {9, 6, 5}, {9, 5, 8}};
    for (const auto &t : triangles)
        soup.triangle(t[0], t[1], t[2]);
    return soup;
}

TEST(NavigationMesh, RoutesKeepToTheSlopesAndWidthsTheyMay) {
    struct Case {
        const char *name;
        TriangleSoup soup;
        float radius, max_angle;
        vec3 start, goal;
        int reached;
    };
    // The goals stand a little above the top, which the search must find them over.
    const float rise30 = std::tan(30.0f * float(M_PI) / 180.0f) + 1e-3f;
    const float rise20 = std::tan(20.0f * float(M_PI) / 180.0f) + 1e-3f;
    const Case cases[] = {
        {"30 degrees, any slope",
         ramp(30.0f),
         0.0f,
         0.0f,
         {0.5f, 0.5f, 0.0f},
         {2.5f, 0.5f, rise30},
         1},
        {"30 degrees, 0.9 at most",
         ramp(30.0f),
         0.0f,
         0.9f,
         {0.5f, 0.5f, 0.0f},
         {2.5f, 0.5f, rise30},
         0},
        {"20 degrees, 0.9 at most",
         ramp(20.0f),
         0.0f,
         0.9f,
         {0.5f, 0.5f, 0.0f},
         {2.5f, 0.5f, rise20},
         1},
        {"wide enough", corridor(0.4f), 0.15f, 0.0f, {1.0f, 0.0f, 0.0f}, {4.0f, 0.5f, 0.0f}, 1},
        {"narrower than the agent",
         corridor(0.4f),
         0.25f,
         0.0f,
         {1.0f, 0.0f, 0.0f},
         {4.0f, 0.5f, 0.0f},
         0},
        {"start below the surface",
         corridor(0.4f),
         0.0f,
         0.0f,
         {1.0f, 0.0f, -0.01f},
         {4.0f, 0.5f, 0.0f},
         0},
        {"start a little above",
         corridor(0.4f),
         0.0f,
         0.0f,
         {1.0f, 0.0f, 0.01f},
         {4.0f, 0.5f, 0.0f},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MeshScene scene(c.soup);
        PathRoute route(c.radius);
        route.setMaxAngle(c.max_angle);
        route.create2D(c.start, c.goal, 0);
        EXPECT_EQ(route.isReady(), 1);
        ASSERT_EQ(route.isReached(), c.reached);
        if (!c.reached)
            continue;
        // The route runs on the surface, from the start projected onto it to the goal.
        EXPECT_EQ(route.getNavigation(0), scene.mesh);
        EXPECT_NEAR(route.getPoint(0).z, 0.0f, 1e-6f);
        EXPECT_LT(length(route.getPoint(route.getNumPoints() - 1) - c.goal), 2e-3f);
        for (int i = 0; i < route.getNumPoints(); i++)
            EXPECT_TRUE(scene.mesh->inside2D(route.getPoint(i), c.radius)) << i;
        EXPECT_NEAR(route.getDistance(), scene.mesh->path_length, 1e-6f);
        EXPECT_TRUE(scene.mesh->hasPath2D(&route, c.start, c.goal));
        // In space the mesh gives no route.
        route.create3D(c.start, c.goal, 0);
        EXPECT_EQ(route.isReady(), 1);
        EXPECT_EQ(route.isReached(), 0);
    }
}

// A box in the middle of one polygon: the hop across goes round it inside the polygon, on the
// shorter side, and the kept points carry the obstacle; an excluded box is not seen.
TEST(NavigationMesh, ObstaclesAreWalkedRoundInsideAPolygon) {
    TriangleSoup soup;
    for (vec3 v : {vec3(-5.0f, -5.0f, 0.0f), vec3(5.0f, -5.0f, 0.0f), vec3(5.0f, 5.0f, 0.0f),
                   vec3(-5.0f, 5.0f, 0.0f)})
        soup.vertex(v);
    soup.triangle(0, 1, 2);
    soup.triangle(0, 2, 3);
    MeshScene scene(soup);
    ObstacleBox *box = scene.scene.addBox(vec3(0.0f, 0.5f, 0.0f), vec3(1.0f, 4.0f, 2.0f));
    scene.scene.settle();
    ASSERT_EQ(scene.mesh->getNumPolygons(), 1);
    PathRoute route(0.25f);
    route.create2D(vec3(-4.0f, 0.0f, 0.0f), vec3(4.0f, 0.0f, 0.0f), 0);
    ASSERT_TRUE(route.isReached());
    ASSERT_GE(route.getNumPoints(), 3);
    int round = 0;
    for (int i = 1; i + 1 < route.getNumPoints(); i++) {
        EXPECT_LT(route.getPoint(i).y, -1.5f) << i; // below the box's lower end at y = -1.5
        round += route.getObstacle(i) == box;
    }
    EXPECT_GT(round, 0);
    vec3 hit;
    int num = -1;
    EXPECT_EQ(route.getIntersection(hit, num), nullptr);
    route.addExcludeObstacle(box);
    route.create2D(vec3(-4.0f, 0.0f, 0.0f), vec3(4.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(route.getNumPoints(), 2);
    // A box covering the whole polygon's width leaves no way round within it.
    route.removeExcludeObstacle(box);
    box->setSize(vec3(1.0f, 12.0f, 2.0f));
    scene.scene.settle();
    route.create2D(vec3(-4.0f, 0.0f, 0.0f), vec3(4.0f, 0.0f, 0.0f), 0);
    EXPECT_TRUE(route.isReady());
    EXPECT_FALSE(route.isReached());
}

// Inside tests on a 2 x 1 rectangle lifted to z = 1: on its edges a point is on the mesh, the
// radius keeps it from the walls, and in space the point must lie within the height above it.
TEST(NavigationMesh, PointQueriesOnTheSurface) {
    TriangleSoup soup = unitSquares({{0, 0}, {1, 0}});
    for (vec3 &v : soup.vertices)
        v.z = 1.0f;
    MeshScene scene(soup);
    NavigationMesh &mesh = *scene.mesh;
    mesh.setHeight(2.0f);
    ASSERT_EQ(mesh.getNumPolygons(), 1);
    // checkInside2D looks along the polygon's normal only, whatever the height.
    struct Case {
        vec3 point;
        float radius;
        int inside2d, inside3d, check;
    };
    const Case cases[] = {
        {{1.0f, 0.5f, 1.0f}, 0.0f, 1, 1, 1}, {{0.0f, 0.0f, 1.0f}, 0.0f, 1, 1, 1},
        {{2.0f, 1.0f, 1.0f}, 0.0f, 1, 1, 1}, {{1.0f, 0.5f, 1.0f}, 0.5f, 1, 1, 1},
        {{1.0f, 0.4f, 1.0f}, 0.5f, 0, 0, 0}, {{2.1f, 0.5f, 1.0f}, 0.0f, 0, 0, 0},
        {{1.0f, 0.5f, 2.9f}, 0.0f, 1, 1, 1}, {{1.0f, 0.5f, 3.1f}, 0.0f, 0, 0, 1},
        {{1.0f, 0.5f, 0.5f}, 0.0f, 1, 0, 1}, {{1.0f, 0.5f, -1.1f}, 0.0f, 0, 0, 1},
        {{NAN, 0.5f, 1.0f}, 0.0f, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.point.x << " " << c.point.y << " " << c.point.z << " r " << c.radius);
        EXPECT_EQ(mesh.inside2D(c.point, c.radius), c.inside2d);
        EXPECT_EQ(mesh.inside3D(c.point, c.radius), c.inside3d);
        EXPECT_EQ(mesh.checkInside2D(c.point, c.radius, 0), c.check);
    }
    EXPECT_EQ(mesh.checkInside2D(vec3(1.0f, 0.5f, 1.0f), 0.0f, 1), 0) << "no polygon 1";
    EXPECT_EQ(mesh.checkInside2D(vec3(1.0f, 0.5f, 1.0f), 0.0f, -1), 0);
    EXPECT_EQ(mesh.checkInside3D(vec3(1.0f, 0.5f, 1.0f), 0.0f, 0), 0);
    EXPECT_EQ(mesh.getMeasure(), mesh.getArea() * 2.0f);
    EXPECT_NEAR(mesh.getArea(), 2.0f, 1e-5f);
    // Moved, the queries follow the node.
    mesh.setWorldTransform(translate(vec3(10.0f, 0.0f, 0.0f)));
    EXPECT_EQ(mesh.inside2D(vec3(11.0f, 0.5f, 1.0f), 0.0f), 1);
    EXPECT_EQ(mesh.inside2D(vec3(1.0f, 0.5f, 1.0f), 0.0f), 0);
}

// Polygons as an element gives them: one whose first three vertices lie on a line still
// answers with its own plane, and one without area holds no point.
TEST(NavigationMesh, PolygonsFromAnElementAnswerWithTheirPlanes) {
    Xml xml("node");
    Xml *vertex = xml.addChild("vertex");
    vertex->setIntArg("num_vertex", 5);
    vertex->setData("0 0 0 1 0 0 2 0 0 2 1 0 0 1 0");
    Xml *polygons = xml.addChild("polygons");
    polygons->setIntArg("num_polygons", 2);
    polygons->setData("5 0 -1 1 -1 2 -1 3 -1 4 -1 3 0 -1 1 -1 2 -1");
    NavigationMesh mesh;
    ASSERT_TRUE(mesh.loadWorld(&xml));
    EXPECT_EQ(mesh.getPolygon(0).plane, vec4(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(mesh.getPolygon(1).plane, vec4(0.0f));
    struct Case {
        vec3 point;
        int inside;
    };
    const Case cases[] = {{{1.0f, 0.5f, 0.0f}, 1},
                          {{3.0f, 0.5f, 0.0f}, 0},
                          {{1.0f, -0.5f, 0.0f}, 0},
                          {{1.0f, 0.0f, 0.0f}, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.point.x + c.point.y);
        EXPECT_EQ(mesh.checkInside2D(c.point, 0.0f, 0), c.inside);
        EXPECT_EQ(mesh.checkInside2D(c.point, 0.0f, 1), 0);
        EXPECT_EQ(mesh.inside2D(c.point, 0.0f), c.inside);
        EXPECT_EQ(mesh.get_polygon(c.point, 0.0f), c.inside ? 0 : -1);
    }
}

TEST(NavigationMesh, HeightBoundsAndFactory) {
    std::unique_ptr<NavigationMesh> mesh = loadTriangles(unitSquares({{0, 0}, {1, 0}}));
    EXPECT_EQ(mesh->getHeight(), 1.0f);
    EXPECT_EQ(mesh->getBoundBox().getMin(), vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mesh->getBoundBox().getMax(), vec3(2.0f, 1.0f, 1.0f));
    const std::pair<float, float> heights[] = {{3.0f, 3.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (auto [value, stored] : heights) {
        mesh->setHeight(value);
        EXPECT_EQ(mesh->getHeight(), stored);
        EXPECT_EQ(mesh->getBoundBox().getMax().z, stored);
        EXPECT_EQ(mesh->getBoundSphere().getCenter(), vec3(1.0f, 0.5f, stored * 0.5f));
    }
    NavigationMesh empty;
    EXPECT_FALSE(empty.getBoundBox().isValid());
    EXPECT_EQ(empty.getMeasure(), 0.0f);
    PathRoute route;
    EXPECT_EQ(empty.findPath2D(&route, vec3(0.0f), vec3(1.0f)), 0);
    for (int by_name = 0; by_name < 2; by_name++) {
        std::unique_ptr<Node> node(by_name ? Node::createNode("NavigationMesh")
                                           : Node::createNode(Node::NAVIGATION_MESH));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getType(), Node::NAVIGATION_MESH);
        EXPECT_STREQ(node->getTypeName(), "NavigationMesh");
        EXPECT_EQ(static_cast<NavigationMesh *>(node.get())->getHeight(), 1.0f);
    }
}

// Meshes past the float range of their measure: a square as wide as the largest node box, whose
// triangles pass it in Heron's formula, and a small mesh of a huge height. Each measures the
// largest float (at zero height nothing), as the largest sectors do, and the wide one's area is
// the largest float too, so that its state brings it back.
TEST(NavigationMesh, MeshesPastTheFloatRangeMeasureTheLargestFloat) {
    TriangleSoup wide;
    const float side = 1e18f;
    wide.quad(wide.shared(vec3(0.0f)), wide.shared(vec3(side, 0.0f, 0.0f)),
              wide.shared(vec3(side, side, 0.0f)), wide.shared(vec3(0.0f, side, 0.0f)), true);
    std::unique_ptr<NavigationMesh> mesh = loadTriangles(wide);
    ASSERT_GT(mesh->getNumPolygons(), 0);
    EXPECT_EQ(mesh->getArea(), FLT_MAX);
    EXPECT_EQ(mesh->getMeasure(), FLT_MAX);
    mesh->setHeight(0.0f);
    EXPECT_EQ(mesh->getMeasure(), 0.0f);
    Buffer state;
    ASSERT_TRUE(mesh->saveState(state));
    mesh.reset();
    state.seekSet(0);
    NavigationMesh restored;
    ASSERT_TRUE(restored.restoreState(state));
    EXPECT_EQ(restored.getArea(), FLT_MAX);

    std::unique_ptr<NavigationMesh> tall = loadTriangles(unitSquares({{0, 0}, {1, 0}}));
    tall->setHeight(3e38f);
    EXPECT_EQ(tall->getMeasure(), FLT_MAX);
    tall->setHeight(1e37f);
    EXPECT_EQ(tall->getMeasure(), tall->getArea() * 1e37f) << "within the range: area x height";
}

// The tree's leaves hold every polygon once, at most 3 each; boxes hold their polygons; nodes
// come in the order of a build that makes both children of a node before the first child's
// subtree: the k-th inner node in pre-order has its children at 2k + 1 and 2k + 2, and the
// leaves follow each other in pre-order.
void checkTree(const NavigationMesh &mesh) {
    std::vector<int> seen(size_t(mesh.getNumPolygons()), 0);
    int inner = 0, next_leaf = 0;
    std::function<void(int)> visit = [&](int n) {
        const NavigationMesh::PolygonNode &node = mesh.getPolygonNode(n);
        if (node.left < 0) {
            EXPECT_EQ(node.first, next_leaf);
            EXPECT_LE(node.last - node.first, NavigationMesh::MAX_LEAF_POLYGONS);
            EXPECT_GT(node.last, node.first);
            next_leaf = node.last;
            for (int i = node.first; i < node.last; i++) {
                int p = mesh.getLeaves()[i];
                seen[size_t(p)]++;
                for (const vec3 &v : polygonLoop(mesh, p))
                    EXPECT_TRUE(node.bound_box.inside(v));
            }
            return;
        }
        EXPECT_EQ(node.left, 2 * inner + 1);
        EXPECT_EQ(node.right, 2 * inner + 2);
        inner++;
        visit(node.left);
        visit(node.right);
    };
    ASSERT_GT(mesh.getNumPolygonNodes(), 0);
    visit(0);
    EXPECT_EQ(next_leaf, mesh.getNumPolygons());
    EXPECT_EQ(mesh.getNumPolygonNodes(), 2 * inner + 1);
    for (int count : seen)
        EXPECT_EQ(count, 1);
}

TEST(NavigationMesh, BoundTreeLeavesAndOrder) {
    std::unique_ptr<NavigationMesh> mesh = loadTriangles(jitteredFloor(3, 10));
    ASSERT_GT(mesh->getNumPolygons(), 10);
    checkTree(*mesh);
    // Every polygon's centre finds its polygon again.
    for (int i = 0; i < mesh->getNumPolygons(); i++)
        EXPECT_EQ(mesh->get_polygon(mesh->getPolygon(i).centre, 0.0f), i);
}

// Copies of one polygon split off one at a time: the tree is as deep as they are many, and it
// is built without recursion.
TEST(NavigationMesh, CoincidentPolygonsBuildADeepTree) {
    const int num = 3000;
    Xml xml("node");
    xml.addChild("vertex")->setIntArg("num_vertex", 3);
    xml.getChild("vertex")->setData("0 0 0 1 0 0 0 1 0");
    Xml *polygons = xml.addChild("polygons");
    polygons->setIntArg("num_polygons", num);
    std::string data;
    for (int i = 0; i < num; i++)
        data += "3 0 -1 1 -1 2 -1 ";
    polygons->setData(data.c_str());
    NavigationMesh mesh;
    ASSERT_TRUE(mesh.loadWorld(&xml));
    ASSERT_EQ(mesh.getNumPolygons(), num);
    EXPECT_EQ(mesh.getNumPolygonNodes(), 2 * (num - 3) + 1);
    checkTree(mesh);
    EXPECT_GE(mesh.get_polygon(vec3(0.25f, 0.25f, 0.0f), 0.0f), 0);
    EXPECT_TRUE(mesh.inside2D(vec3(0.25f, 0.25f, 0.0f), 0.0f));
}

// The polygons' vertex numbers and links, and the vertices within the rounding of the text.
void expectSameSurface(const NavigationMesh &a, const NavigationMesh &b, float tolerance) {
    ASSERT_EQ(a.getNumVertices(), b.getNumVertices());
    for (int i = 0; i < a.getNumVertices(); i++)
        EXPECT_LE(length(a.getVertex(i) - b.getVertex(i)), tolerance) << i;
    ASSERT_EQ(a.getNumIndices(), b.getNumIndices());
    EXPECT_TRUE(std::equal(a.getIndices(), a.getIndices() + a.getNumIndices(), b.getIndices()));
    ASSERT_EQ(a.getNumPolygons(), b.getNumPolygons());
    for (int i = 0; i < a.getNumPolygons(); i++) {
        const NavigationMesh::Polygon &p = a.getPolygon(i), &q = b.getPolygon(i);
        ASSERT_EQ(p.num_vertices, q.num_vertices) << i;
        for (int k = 0; k < p.num_vertices; k++) {
            EXPECT_EQ(p.vertices[k], q.vertices[k]);
            EXPECT_EQ(p.neighbours[k], q.neighbours[k]);
        }
        EXPECT_LE(length(p.centre - q.centre), tolerance);
    }
    EXPECT_NEAR(a.getArea(), b.getArea(), 1e-4f * a.getArea());
    EXPECT_EQ(a.getHeight(), b.getHeight());
    EXPECT_EQ(a.getNumPolygonNodes(), b.getNumPolygonNodes());
}

TEST(NavigationMesh, FilesElementsStatesAndClonesRebuildTheSamePolygons) {
    FakeWorld world;
    std::unique_ptr<NavigationMesh> mesh = loadTriangles(jitteredFloor(11, 8));
    mesh->setHeight(2.5f);
    mesh->setVelocity(3.0f);
    mesh->setDangerous(0.5f);
    mesh->setNavigationMask(6);
    mesh->setWorldTransform(translate(vec3(1.0f, 2.0f, 3.0f)));

    std::string file = meshTestFile("copy.mesh");
    ASSERT_EQ(mesh->save(file.c_str()), 1);
    NavigationMesh from_file(file.c_str());
    unlink(file.c_str());
    from_file.setHeight(2.5f);
    expectSameSurface(*mesh, from_file, 0.0f);
    EXPECT_EQ(polygonListing(*mesh), polygonListing(from_file));

    Xml xml("node");
    ASSERT_TRUE(mesh->saveWorld(&xml));
    EXPECT_TRUE(xml.isChild("height") && xml.isChild("vertex") && xml.isChild("indices") &&
                xml.isChild("polygons"));
    Buffer state;
    ASSERT_TRUE(mesh->saveState(state));
    state.seekSet(0);
    std::unique_ptr<Node> clone(mesh->clone());
    // Elements and states name the mesh's own identifier, free once it is gone.
    NavigationMesh *original = mesh.release();
    std::unique_ptr<NavigationMesh> kept(static_cast<NavigationMesh *>(original->clone()));
    delete original;
    NavigationMesh from_xml, from_state;
    ASSERT_TRUE(from_state.restoreState(state));
    ASSERT_TRUE(from_xml.loadWorld(&xml));
    expectSameSurface(*kept, from_xml, 1e-4f);
    expectSameSurface(*kept, from_state, 0.0f);
    expectSameSurface(*kept, *static_cast<NavigationMesh *>(clone.get()), 0.0f);
    EXPECT_EQ(from_state.getArea(), kept->getArea());
    const NavigationMesh *copies[] = {&from_xml, &from_state,
                                      static_cast<const NavigationMesh *>(clone.get())};
    for (const NavigationMesh *copy : copies) {
        EXPECT_EQ(copy->getVelocity(), 3.0f);
        EXPECT_EQ(copy->getDangerous(), 0.5f);
        EXPECT_EQ(copy->getNavigationMask(), 6);
        EXPECT_EQ(copy->getWorldTransform().getColumn3(3), vec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(copy->getBoundBox().getMax(), kept->getBoundBox().getMax());
    }
    // A route on a copy is the route on the original.
    PathRoute route;
    vec3 from = kept->getPolygon(0).centre + vec3(1.0f, 2.0f, 3.0f);
    vec3 to = kept->getPolygon(kept->getNumPolygons() - 1).centre + vec3(1.0f, 2.0f, 3.0f);
    ASSERT_TRUE(kept->findPath2D(&route, from, to));
    NavigationMesh *copy = static_cast<NavigationMesh *>(clone.get());
    ASSERT_TRUE(copy->findPath2D(&route, from, to));
    ASSERT_EQ(kept->path_points.size(), copy->path_points.size());
    for (int i = 0; i < kept->path_points.size(); i++)
        EXPECT_EQ(kept->path_points[i].point, copy->path_points[i].point);

    NavigationMesh plain;
    Xml defaults("node");
    plain.saveWorld(&defaults);
    EXPECT_TRUE(defaults.isChild("height"));
    EXPECT_FALSE(defaults.isChild("vertex") || defaults.isChild("indices") ||
                 defaults.isChild("polygons") || defaults.isChild("velocity"));

    LogRecorder log;
    NavigationMesh missing(meshTestFile("missing.mesh").c_str());
    EXPECT_TRUE(log.hasError("NavigationMesh::load(): can't load \"" +
                             meshTestFile("missing.mesh") + "\" file\n"));
    EXPECT_EQ(missing.getNumPolygons(), 0);
    EXPECT_EQ(from_xml.load(meshTestFile("missing.mesh").c_str()), 0);
    EXPECT_EQ(from_xml.getNumPolygons(), 0) << "a failed load leaves the mesh empty";
    EXPECT_EQ(kept->save("/nonexistent-folder/x.mesh"), 0);
    EXPECT_TRUE(log.hasError("NavigationMesh::save(): can't save \"/nonexistent-folder/x.mesh\" "
                             "file\n"));
}

// A mesh of one polygon, its element and state written from the parts given.
struct SurfaceParts {
    std::string vertex = "0 0 0 1 0 0 1 1 0 0 1 0";
    int num_vertex = 4;
    std::string indices = "0 1 2 0 2 3";
    int num_indices = 6;
    std::string polygons = "4 0 -1 1 -1 2 -1 3 -1";
    int num_polygons = 1;
};

TEST(NavigationMesh, DamagedElementsAndStatesLeaveTheMeshEmpty) {
    struct Case {
        const char *name;
        std::function<void(SurfaceParts &)> damage;
        const char *error;
    };
    const Case cases[] = {
        {"indices not in threes",
         [](SurfaceParts &s) {
             s.indices = "0 1 2 0";
             s.num_indices = 4;
         },
         "bad number of indices 4"},
        {"index past the vertices", [](SurfaceParts &s) { s.indices = "0 1 2 0 2 4"; },
         "bad index 4"},
        {"index past 16 bits", [](SurfaceParts &s) { s.indices = "0 1 2 0 2 65536"; },
         "bad index 65536"},
        {"fewer indices than counted", [](SurfaceParts &s) { s.num_indices = 9; },
         "bad number of indices 9"},
        {"vertex not finite", [](SurfaceParts &s) { s.vertex = "0 0 0 1 0 0 1 1 1e39 0 1 0"; },
         "bad vertex 2"},
        {"vertex count far beyond the text", [](SurfaceParts &s) { s.num_vertex = 1 << 30; },
         "bad number of vertices 1073741824"},
        {"nine vertices",
         [](SurfaceParts &s) { s.polygons = "9 0 -1 1 -1 2 -1 3 -1 0 -1 1 -1 2 -1 3 -1 0 -1"; },
         "bad polygon 0"},
        {"two vertices", [](SurfaceParts &s) { s.polygons = "2 0 -1 1 -1"; }, "bad polygon 0"},
        {"polygon vertex past the vertices",
         [](SurfaceParts &s) { s.polygons = "4 0 -1 1 -1 2 -1 4 -1"; }, "bad polygon 0"},
        {"neighbour past the polygons",
         [](SurfaceParts &s) { s.polygons = "4 0 -1 1 1 2 -1 3 -1"; }, "bad polygon 0"},
        {"neighbour below -1", [](SurfaceParts &s) { s.polygons = "4 0 -1 1 -2 2 -1 3 -1"; },
         "bad polygon 0"},
        {"more polygons counted than written", [](SurfaceParts &s) { s.num_polygons = 2; },
         "bad polygon 1"},
        {"numbers left after the polygons", [](SurfaceParts &s) { s.polygons += " 3"; },
         "bad number of polygons 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SurfaceParts parts;
        c.damage(parts);
        Xml xml("node");
        Xml *vertex = xml.addChild("vertex");
        vertex->setIntArg("num_vertex", parts.num_vertex);
        vertex->setData(parts.vertex.c_str());
        Xml *indices = xml.addChild("indices");
        indices->setIntArg("num_indices", parts.num_indices);
        indices->setData(parts.indices.c_str());
        Xml *polygons = xml.addChild("polygons");
        polygons->setIntArg("num_polygons", parts.num_polygons);
        polygons->setData(parts.polygons.c_str());
        std::unique_ptr<NavigationMesh> mesh = loadTriangles(unitSquares({{0, 0}}));
        LogRecorder log;
        EXPECT_EQ(mesh->loadWorld(&xml), 0);
        EXPECT_EQ(log.errors, std::string("NavigationMesh::loadWorld(): ") + c.error + "\n");
        EXPECT_EQ(mesh->getNumVertices() + mesh->getNumPolygons() + mesh->getNumPolygonNodes(), 0);
        EXPECT_FALSE(mesh->getBoundBox().isValid());
    }

    // The same faults in a state, and every state cut short.
    std::unique_ptr<NavigationMesh> good = loadTriangles(unitSquares({{0, 0}, {1, 0}}));
    Buffer record;
    good->saveState(record);
    LogRecorder log;
    for (int cut = 0; cut < record.getSize(); cut += 2) {
        Buffer prefix;
        copyStatePrefix(record, cut, prefix);
        NavigationMesh restored;
        EXPECT_FALSE(restored.restoreState(prefix)) << cut;
    }
    struct StateCase {
        const char *name;
        float height;
        std::vector<float> vertices;
        std::vector<int> indices;
        std::vector<std::vector<int>> polygons; // count, then vertices, then neighbours
        const char *error;
    };
    const std::vector<float> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const StateCase states[] = {
        {"height not finite", NAN, square, {0, 1, 2}, {}, "bad height or area"},
        {"vertex not finite", 1.0f, {0, 0, INFINITY, 1, 0, 0, 1, 1, 0}, {}, {}, "bad vertex 0"},
        {"index past the vertices", 1.0f, square, {0, 1, 4}, {}, "bad index 4"},
        {"indices not in threes", 1.0f, square, {0, 1}, {}, "bad number of indices 2"},
        {"nine vertices", 1.0f, square, {}, {{9}}, "bad polygon 0"},
        {"neighbour past the polygons",
         1.0f,
         square,
         {},
         {{3, 0, 1, 2, -1, 1, -1}},
         "bad polygon 0"},
        {"polygon vertex past the vertices",
         1.0f,
         square,
         {},
         {{3, 0, 1, 7, -1, -1, -1}},
         "bad polygon 0"},
    };
    for (const StateCase &c : states) {
        SCOPED_TRACE(c.name);
        Buffer bad;
        StateWriter out(bad);
        out.f32(c.height);
        out.f32(1.0f);
        out.i32(int(c.vertices.size() / 3));
        for (float v : c.vertices)
            out.f32(v);
        out.i32(int(c.indices.size()));
        for (int i : c.indices)
            out.u16((unsigned short)i);
        out.i32(int(c.polygons.size()));
        for (const std::vector<int> &p : c.polygons) {
            out.byte(p[0]);
            for (int k = 0; k < p[0] && size_t(1 + k) < p.size(); k++)
                out.u16((unsigned short)p[size_t(1 + k)]);
            for (int k = 0; k < p[0] && size_t(1 + p[0] + k) < p.size(); k++)
                out.i32(p[size_t(1 + p[0] + k)]);
        }
        out.i32(1);
        out.f32(1.0f);
        out.f32(0.0f);
        bad.seekSet(0);
        NavigationMesh restored;
        restored.setHeight(4.0f);
        log.clear();
        EXPECT_FALSE(restored.restoreState(bad));
        EXPECT_EQ(log.errors, std::string("NavigationMesh::restoreState(): ") + c.error + "\n");
        EXPECT_EQ(restored.getNumVertices() + restored.getNumPolygons(), 0);
    }
    // A vertex count beyond what the bytes hold ends at their end.
    Buffer huge;
    StateWriter out(huge);
    out.f32(1.0f);
    out.f32(1.0f);
    out.i32(60000);
    out.f32(0.0f);
    huge.seekSet(0);
    log.clear();
    NavigationMesh restored;
    EXPECT_FALSE(restored.restoreState(huge));
    EXPECT_EQ(log.errors, "NavigationMesh::restoreState(): unexpected end of stream\n");
}

// Both levels of every triangle, every polygon edge at both levels, and a wall standing on each
// open edge, all in see-through green.
TEST(NavigationMesh, DrawnAtBothLevelsWithItsWalls) {
    std::unique_ptr<NavigationMesh> mesh = loadTriangles(unitSquares({{0, 0}, {1, 0}}));
    mesh->setHeight(0.5f);
    mesh->setWorldTransform(translate(vec3(-1.0f, 0.0f, 2.0f)));
    ASSERT_EQ(mesh->getNumPolygons(), 1);
    VisualizerScene scene;
    mesh->renderVisualizer();
    VisualizerScene::Drawn drawn = scene.draw();
    // 4 triangles at two levels and 4 walls of two triangles; 4 edges at two levels and the
    // two standing edges of each wall.
    EXPECT_EQ(drawn.triangles.size(), size_t(3 * (4 * 2 + 4 * 2)));
    EXPECT_EQ(drawn.lines.size(), size_t(2 * (4 * 2 + 4 * 2)));
    for (const VisualizerScene::Point &p : drawn.triangles) {
        EXPECT_EQ(VisualizerScene::colorOf(p), (std::array<int, 4>{0, 255, 0, 63}));
        EXPECT_TRUE(std::fabs(p.position.z - 2.0f) < 1e-4f ||
                    std::fabs(p.position.z - 2.5f) < 1e-4f);
    }
    EXPECT_LT(length(VisualizerScene::extent(drawn.triangles) - vec3(2.0f, 1.0f, 0.5f)), 1e-4f);
    EXPECT_LT(length(VisualizerScene::center(drawn.lines) - vec3(0.0f, 0.5f, 2.25f)), 1e-4f);
}

} // namespace
