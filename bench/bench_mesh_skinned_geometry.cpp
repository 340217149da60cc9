// Skinned mesh geometry: posing the positions and normals of a surface of about 10^5 vertices
// (a height field weighted between neighbouring bones of a 16-bone chain) next to the same
// linear blend written with Eigen, and nearest segment hits on a posed surface of 2·10^4
// triangles next to Embree on the same posed triangles.
#include "render/resources/MeshSkinned.h"

#include "math/Random.h"
#include "math/Transform.h"
#include "tests/support/EmbreeScene.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The chain covers x from 0 to 15, and the grid is sized to match it.
constexpr int BONES = 16;

// A side x side grid in the xy plane along a chain of bones one unit apart in x; each column
// is weighted between its two nearest bones.
std::unique_ptr<MeshSkinned> grid(int side) {
    auto mesh = std::make_unique<MeshSkinned>();
    // Identity transforms with an x offset of 1 from the parent put bone i at x = i in the bind
    // pose.
    std::vector<MeshSkinnedTransform> frame(BONES, MeshSkinnedTransform::identity());
    for (int i = 0; i < BONES; i++) {
        mesh->addBone(("bone" + std::to_string(i)).c_str(), i - 1);
        if (i)
            frame[i].position.x = 1.0f;
    }
    // Only a pointer is passed, so all bones have to be added first and the array must hold one
    // transform for each.
    mesh->addFrame(frame.data());
    std::vector<MeshSkinnedVertex> vertices;
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            MeshSkinnedVertex v;
            // Maps column 0 to x = 0 and the last column to x = 15, so side must be at least 2 to
            // avoid dividing by zero. With 317 columns, column 158 lands on 7.5.
            float fx = float(x) * (BONES - 1) / float(side - 1);
            v.position = vec3(fx, float(y) * (BONES - 1) / float(side - 1), std::sin(fx));
            v.normal = vec3(0.0f, 0.0f, 1.0f);
            // The clamp keeps bone + 1 valid in the last column: fx = 15 gives bone 14 with weight
            // 0 and bone 15 with weight 1. At fx = 7.5, bones 7 and 8 get half each.
            int bone = std::min(int(fx), BONES - 2);
            v.num_weights = 2;
            v.weights[0] = {bone, 1.0f - (fx - bone)};
            v.weights[1] = {bone + 1, fx - bone};
            vertices.push_back(v);
        }
    }
    std::vector<int> indices;
    // The last row and column start no quad, which leaves (side - 1) squared quads of two
    // triangles each.
    for (int y = 0; y + 1 < side; y++) {
        for (int x = 0; x + 1 < side; x++) {
            int i = y * side + x;
            // Both triangles share the diagonal and wind the same way. For side 101 and i = 0 the
            // indices are 0, 1, 102 and 0, 102, 101.
            for (int k : {i, i + 1, i + side + 1, i, i + side + 1, i + side})
                indices.push_back(k);
        }
    }
    mesh->addSurface("grid", vertices.data(), int(vertices.size()), indices.data(),
                     int(indices.size()));
    // The benchmarks address this instance as 0 and not through the id, so it has to stay the
    // first one added.
    int id = mesh->addInstance();
    // Bend every joint a little about y.
    for (int i = 1; i < BONES; i++)
        frame[i].rotation = quat(vec3(0.0f, 1.0f, 0.0f), 5.0f);
    mesh->addFrame(frame.data());
    // Time 0.5 lies between the flat frame 0 and the bent frame 1, so the bones are really blended
    // and the surface is not in its bind pose.
    mesh->setFrame(0.5f, -1, -1, id);
    mesh->getBoundBox(id);
    return mesh;
}

MeshSkinned &skinGrid() {
    // 317 x 317 = 100489 vertices. The grid is built and posed on first use, and both skinning
    // benchmarks then read the same pose.
    static std::unique_ptr<MeshSkinned> mesh = grid(317);
    return *mesh;
}

MeshSkinned &hitGrid() {
    // 100 x 100 quads give 20000 triangles.
    static std::unique_ptr<MeshSkinned> mesh = grid(101);
    return *mesh;
}

void BM_SkinVertices_Velorin(benchmark::State &state) {
    MeshSkinned &mesh = skinGrid();
    const MeshSkinnedSurface &s = mesh.getSurface(0);
    std::vector<MeshVertex> out(s.num_vertex);
    for (auto _ : state) {
        // One call per vertex, so the cost of the call and of finding its bones is part of the
        // result.
        for (int i = 0; i < s.num_vertex; i++)
            mesh.getSkinnedVertex(out[i], i, 0, 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * s.num_vertex);
}
BENCHMARK(BM_SkinVertices_Velorin)->Unit(benchmark::kMillisecond);

void BM_SkinVertices_Eigen(benchmark::State &state) {
    MeshSkinned &mesh = skinGrid();
    const MeshSkinnedSurface &s = mesh.getSurface(0);
    // The skinning matrices are prepared before the timed loop, so this side measures only the
    // blend and the transforms.
    std::vector<Eigen::Matrix4f> skin(BONES);
    for (int i = 0; i < BONES; i++) {
        mat4 m = mesh.getBoneTransform(i, 0) * mesh.getBoneInverseBind(i);
        // The map only views m, which ends with this iteration. Assigning it copies the values,
        // and it relies on mat4 being stored by columns like Eigen's default.
        skin[i] = Eigen::Map<const Eigen::Matrix4f>(m.mat);
    }
    std::vector<Eigen::Vector3f> positions(s.num_vertex), normals(s.num_vertex);
    for (auto _ : state) {
        for (int i = 0; i < s.num_vertex; i++) {
            const MeshSkinnedVertex &v = s.vertex[i];
            // The first weight starts the sum, so a vertex needs at least one. The loop adds the
            // others, here just one more.
            Eigen::Matrix4f m = skin[v.weights[0].bone] * v.weights[0].weight;
            for (int k = 1; k < v.num_weights; k++)
                m += skin[v.weights[k].bone] * v.weights[k].weight;
            positions[i] = m.topLeftCorner<3, 3>() *
                               Eigen::Vector3f(v.position.x, v.position.y, v.position.z) +
                           m.topRightCorner<3, 1>();
            // Normals take only the 3 x 3 part, as a translation must not move a direction. They
            // are not normalised after the blend.
            normals[i] = m.topLeftCorner<3, 3>() *
                         Eigen::Vector3f(v.normal.x, v.normal.y, v.normal.z);
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(normals.data());
    }
    state.SetItemsProcessed(state.iterations() * s.num_vertex);
}
BENCHMARK(BM_SkinVertices_Eigen)->Unit(benchmark::kMillisecond);

// Segments across the posed grid from above, some of them beside it.
const std::vector<vec3> &segments() {
    // Start points are at even indices and end points at odd ones, which is why the loops below
    // step by two. The list is made once, so both benchmarks trace the same 1000 segments.
    static std::vector<vec3> ret = [] {
        std::vector<vec3> s;
        Random random(5);
        for (int i = 0; i < 1000; i++) {
            // The range reaches two units past the grid's 0 to 15 on each side, so that misses are
            // measured too.
            vec3 p(random.getFloat(-2.0f, 17.0f), random.getFloat(-2.0f, 17.0f), 0.0f);
            s.push_back(p + vec3(0.0f, 0.0f, 20.0f));
            // The end point is shifted by up to 3 in x, so the segments lean instead of running
            // straight down.
            s.push_back(p + vec3(random.getFloat(-3.0f, 3.0f), 0.0f, -20.0f));
        }
        return s;
    }();
    return ret;
}

void BM_SegmentHits_Velorin(benchmark::State &state) {
    MeshSkinned &mesh = hitGrid();
    const std::vector<vec3> &s = segments();
    int hits = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counter shows the hits of one pass however many iterations
        // run.
        hits = 0;
        for (size_t i = 0; i < s.size(); i += 2) {
            vec3 point;
            vec4 plane;
            int triangle;
            hits += mesh.getIntersection(s[i], s[i + 1], point, plane, triangle, 0, 0);
        }
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * int64_t(s.size() / 2));
}
BENCHMARK(BM_SegmentHits_Velorin)->Unit(benchmark::kMillisecond);

void BM_SegmentHits_Embree(benchmark::State &state) {
    MeshSkinned &mesh = hitGrid();
    // Built from the already skinned positions and outside the timed loop, so neither posing nor
    // building the scene counts towards the result.
    EmbreeScene embree(mesh.getSurfaceSkinnedData(0, 0), mesh.getNumSurfacePoints(0),
                       mesh.getSurfaceTriangles(0), mesh.getNumSurfaceTriangles(0));
    const std::vector<vec3> &s = segments();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (size_t i = 0; i < s.size(); i += 2) {
            float t;
            int triangle;
            hits += embree.intersect(s[i], s[i + 1], t, triangle);
        }
    }
    // Reported under the same name as in the other run, so the two hit counts can be compared as a
    // check that both answer the same queries alike.
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * int64_t(s.size() / 2));
}
BENCHMARK(BM_SegmentHits_Embree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
