// Shattering a closed mesh of 5120 triangles (a sphere of radius 2) into 32 pieces: the fracture
// body's whole break (seeds, hull cells, mesh cuts with their caps, the pieces' bodies) next to
// CGAL's clip of the same mesh by the same cell planes, piece by piece (positions only, exact
// predicates, inexact constructions; the cuts left open, as CGAL closes them only through a
// corefinement that fails on these cells).
#include "math/Random.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyFracture.h"
#include "physics/collision/ShapeConvex.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLRenderManager.h"
#include "world/NodeWorld.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

constexpr int PIECES = 32;
constexpr float RADIUS = 2.0f;

// The game's generator, restarted for every break so that each draws the same pattern.
class FractureBenchWorld : public NodeWorld {
public:
    Property *findProperty(const char *) override { return nullptr; }
    int getIntersectionNodes(const BoundBox &, int, Vector<Node *> &) override { return 0; }
    int isPhysicsFlushing() const override { return 0; }
    int getRandomInt(int from, int to) override { return random.getInt(from, to); }
    float getRandomFloat(float from, float to) override { return random.getFloat(from, to); }
    // BM_FractureShatter and cellPlanes both reset this to Random(1), so that CGAL clips by the
    // cells of the same break that the fracture body is timed on. Changing one seed alone would
    // compare different patterns.
    Random random{1};
};

struct Sphere {
    std::vector<vec3> points;
    std::vector<std::array<int, 3>> triangles;
};

// An icosahedron split four times, its points pushed onto the sphere.
const Sphere &sphere() {
    // Built on the first call and shared afterwards. Each level turns a triangle into four, so 20
    // become 20 * 256 = 5120, over 2562 shared points.
    static Sphere made = [] {
        Sphere s;
        // The golden ratio, which makes all edges of the twelve-point solid equal. The points'
        // length doesn't matter here, as they are scaled to RADIUS at the end.
        const float t = 1.6180339887f;
        s.points = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                    {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
        s.triangles = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
        for (int level = 0; level < 4; level++) {
            // Middle points by edge, for one level. Two neighbouring triangles walk their common
            // edge in opposite directions; ordering the key lets (5, 0) find the point made for
            // (0, 5). Otherwise each edge would get two points and the mesh would fall apart into
            // loose triangles.
            std::map<std::pair<int, int>, int> middles;
            auto middle = [&](int a, int b) {
                auto key = std::minmax(a, b);
                auto found = middles.find(key);
                if (found != middles.end())
                    return found->second;
                // The middle is computed into a temporary before push_back can move the array that
                // both operands live in.
                s.points.push_back((s.points[a] + s.points[b]) * 0.5f);
                return middles[key] = int(s.points.size()) - 1;
            };
            std::vector<std::array<int, 3>> finer;
            for (const auto &tri : s.triangles) {
                int ab = middle(tri[0], tri[1]), bc = middle(tri[1], tri[2]);
                int ca = middle(tri[2], tri[0]);
                // Three corner triangles and the central one, all wound like their parent, so that
                // the faces keep pointing outwards.
                finer.push_back({tri[0], ab, ca});
                finer.push_back({tri[1], bc, ab});
                finer.push_back({tri[2], ca, bc});
                finer.push_back({ab, bc, ca});
            }
            s.triangles = finer;
        }
        // Only now do the middles leave the flat faces of the icosahedron. Scaling the direction
        // works because the sphere is centred on the origin.
        for (vec3 &p : s.points)
            p = normalize(p) * RADIUS;
        return s;
    }();
    return made;
}

std::unique_ptr<ObjectMeshDynamic> sphereMesh() {
    const Sphere &s = sphere();
    auto mesh = std::make_unique<ObjectMeshDynamic>();
    mesh->addTriangles(int(s.triangles.size()));
    for (const auto &tri : s.triangles) {
        // Corners are written out unshared: 5120 triangles give 15360 vertices, each with the
        // radial direction as its normal.
        for (int corner : tri) {
            mesh->addVertex(s.points[corner]);
            mesh->addNormal(normalize(s.points[corner]));
        }
    }
    mesh->addSurface("sphere");
    mesh->updateBounds();
    return mesh;
}

// Puts the render manager and the world into the engine's globals. The globals keep pointers to
// these members, so the object has to outlive its users; setup() holds it in a static and has to
// be called before a body is made.
struct Setup {
    Setup() {
        engine_globals.render_manager = &manager;
        NodeWorld::set(&world);
    }
    NULLRenderManager manager;
    FractureBenchWorld world;
};

Setup &setup() {
    static Setup made;
    return made;
}

void BM_FractureShatter(benchmark::State &state) {
    setup();
    std::unique_ptr<ObjectMeshDynamic> mesh = sphereMesh();
    auto *body = new BodyFracture(mesh.get());
    body->setThreshold(0.0f);
    int pieces = 0;
    for (auto _ : state) {
        setup().world.random = Random(1);
        benchmark::DoNotOptimize(body->createShatterPieces(PIECES));
        pieces = body->getNumPieces();
        // Mending the body for the next iteration stays outside the measured time. The number of
        // pieces is read before that, while the body is still broken.
        state.PauseTiming();
        body->setBroken(0);
        state.ResumeTiming();
    }
    state.counters["pieces"] = pieces;
}
BENCHMARK(BM_FractureShatter)->Unit(benchmark::kMillisecond);

// The planes of every piece's hull that cut through the sphere (the faces on its surface lie
// at the radius and clip nothing away).
std::vector<std::vector<Kernel::Plane_3>> cellPlanes() {
    setup().world.random = Random(1);
    std::unique_ptr<ObjectMeshDynamic> mesh = sphereMesh();
    auto *body = new BodyFracture(mesh.get());
    body->setThreshold(0.0f);
    body->createShatterPieces(PIECES);
    std::vector<std::vector<Kernel::Plane_3>> cells;
    for (int i = 0; i < body->getNumPieces(); i++) {
        // The cast relies on the body's first getNumPieces() children being its pieces, themselves
        // fracture bodies.
        const ShapeConvex *hull = static_cast<BodyFracture *>(body->getChild(i))->getIntactShape();
        std::vector<Kernel::Plane_3> planes;
        for (int f = 0; f < hull->getNumFaces(); f++) {
            const vec4 &p = hull->getPlane(f);
            // With a unit normal, |w| is the plane's distance from the centre, and the limit is
            // 1.9. Flat triangles with corners on the sphere lie slightly inside radius 2, hence
            // the margin: a face at 1.99 is left out, a cut at 0.7 is kept.
            if (std::fabs(p.w) < RADIUS * 0.95f)
                planes.emplace_back(p.x, p.y, p.z, p.w);
        }
        cells.push_back(planes);
    }
    return cells;
}

void BM_CgalClipCells(benchmark::State &state) {
    // Breaks a body once to get the planes, before the loop, so none of that is timed.
    const std::vector<std::vector<Kernel::Plane_3>> cells = cellPlanes();
    const Sphere &s = sphere();
    SurfaceMesh source;
    std::vector<SurfaceMesh::Vertex_index> vertices;
    for (const vec3 &p : s.points)
        vertices.push_back(source.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    // Triangles share vertices here, unlike in sphereMesh, so CGAL sees one connected closed
    // surface. add_face needs neighbours wound consistently and refuses a face that doesn't fit.
    for (const auto &tri : s.triangles)
        source.add_face(vertices[tri[0]], vertices[tri[1]], vertices[tri[2]]);
    size_t faces = 0;
    for (auto _ : state) {
        faces = 0;
        for (const auto &planes : cells) {
            // clip changes the mesh in place, so every cell starts from a fresh copy, and that
            // copy is part of the measured time. Each plane keeps its negative side, which leaves
            // the inside of the cell when the hull's normals point outwards.
            SurfaceMesh piece = source;
            for (const Kernel::Plane_3 &plane : planes)
                CGAL::Polygon_mesh_processing::clip(piece, plane);
            faces += piece.number_of_faces();
        }
        benchmark::DoNotOptimize(faces);
    }
    // Faces of one pass over all cells, as the sum restarts in each iteration.
    state.counters["faces"] = double(faces);
}
BENCHMARK(BM_CgalClipCells)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
