// Clipping 10,000 triangles by a decal's box: the piece's plane-by-plane clipper, which also
// carries normals and texture coordinates and fans what is left, next to CGAL's intersection of
// a triangle and an axis-aligned box (positions only, as a polygon).
#include "objects/ObjectDecalPiece.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

constexpr int TRIANGLES = 10000;
// Pieces hold at most 65535 vertices: each takes a share of the triangles.
constexpr int PIECE_TRIANGLES = 2500;

// The six planes of the box [-1, 1]^3, each keeping the side towards the centre.
const vec4 clip_box[6] = {
    vec4(1.0f, 0.0f, 0.0f, 1.0f),  vec4(-1.0f, 0.0f, 0.0f, 1.0f), vec4(0.0f, 1.0f, 0.0f, 1.0f),
    vec4(0.0f, -1.0f, 0.0f, 1.0f), vec4(0.0f, 0.0f, 1.0f, 1.0f),  vec4(0.0f, 0.0f, -1.0f, 1.0f),
};

// Triangles of about half the box's size around points of a volume a little larger than it:
// some inside, some crossing one or more planes, some outside.
std::vector<ObjectDecalPoint> &clipTriangles() {
    static std::vector<ObjectDecalPoint> points = [] {
        std::mt19937 engine(20261217);
        std::uniform_real_distribution<float> centre(-1.4f, 1.4f), offset(-0.5f, 0.5f);
        std::vector<ObjectDecalPoint> made;
        for (int i = 0; i < TRIANGLES; i++) {
            vec3 c(centre(engine), centre(engine), centre(engine));
            for (int k = 0; k < 3; k++) {
                vec3 p = c + vec3(offset(engine), offset(engine), offset(engine));
                made.push_back({vec4(p, 1.0f), vec4(0.0f, 0.0f, 1.0f, 0.0f), vec4(p, 1.0f)});
            }
        }
        return made;
    }();
    return points;
}

void BM_DecalPieceClip(benchmark::State &state) {
    const std::vector<ObjectDecalPoint> &points = clipTriangles();
    int vertices = 0;
    for (auto _ : state) {
        vertices = 0;
        for (int first = 0; first < TRIANGLES; first += PIECE_TRIANGLES) {
            std::unique_ptr<ObjectDecalPiece> piece(new ObjectDecalPiece());
            for (int i = first; i < first + PIECE_TRIANGLES; i++)
                piece->clipPolygon(points.data() + i * 3, 3, clip_box, 6);
            vertices += piece->getNumVertex();
        }
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["vertices"] = vertices;
    state.SetItemsProcessed(state.iterations() * TRIANGLES);
}
BENCHMARK(BM_DecalPieceClip);

void BM_CgalTriangleBox(benchmark::State &state) {
    const std::vector<ObjectDecalPoint> &points = clipTriangles();
    std::vector<Kernel::Triangle_3> triangles;
    auto point = [](const ObjectDecalPoint &p) {
        return Kernel::Point_3(p.position.x, p.position.y, p.position.z);
    };
    for (int i = 0; i < TRIANGLES; i++)
        triangles.emplace_back(point(points[i * 3]), point(points[i * 3 + 1]),
                               point(points[i * 3 + 2]));
    const Kernel::Iso_cuboid_3 box(Kernel::Point_3(-1, -1, -1), Kernel::Point_3(1, 1, 1));
    int polygons = 0;
    for (auto _ : state) {
        polygons = 0;
        for (const Kernel::Triangle_3 &triangle : triangles) {
            auto result = CGAL::intersection(triangle, box);
            polygons += result ? 1 : 0;
        }
        benchmark::DoNotOptimize(polygons);
    }
    state.counters["hits"] = polygons;
    state.SetItemsProcessed(state.iterations() * TRIANGLES);
}
BENCHMARK(BM_CgalTriangleBox);

} // namespace

BENCHMARK_MAIN();
