// Building a dynamic mesh of 10^6 vertices (position and colour, 16 bytes) into storage kept
// from the previous build, as procedural geometry is rebuilt every frame: MeshDynamic's
// appenders next to std::vector of vertex structs and of raw bytes. The index patterns are
// measured next to the same indices pushed into a std::vector.
#include "tests/render/resources/CpuMeshDynamic.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <vector>

namespace {

constexpr int NUM_VERTICES = 1000000;

struct Vertex {
    float position[3];
    unsigned char colour[4];
};

static_assert(sizeof(Vertex) == 16);

const MeshDynamicAttribute FORMAT[] = {{0, MeshDynamic::TYPE_FLOAT, 3},
                                       {12, MeshDynamic::TYPE_UBYTE, 4}};

Vertex vertexAt(int i) {
    float f = float(i);
    return Vertex{{f, f * 0.5f, -f}, {(unsigned char)i, 1, 2, 255}};
}

void report(benchmark::State &state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * NUM_VERTICES);
}

// Builds once untimed, so that every timed build finds the storage at its full size: otherwise
// the first build's growth and page faults weigh on the result as much as the run is short.
template <class Build>
void intoKeptStorage(benchmark::State &state, Build build) {
    build();
    for (auto _ : state)
        build();
    report(state);
}

void MeshDynamicAddVertex(benchmark::State &state) {
    CpuMeshDynamic mesh(1, FORMAT, 2);
    intoKeptStorage(state, [&] {
        mesh.clearVertex();
        for (int i = 0; i < NUM_VERTICES; i++) {
            Vertex v = vertexAt(i);
            mesh.addVertex(&v);
        }
        benchmark::DoNotOptimize(mesh.getVertex());
    });
}

void MeshDynamicAttributeWriters(benchmark::State &state) {
    CpuMeshDynamic mesh(1, FORMAT, 2);
    intoKeptStorage(state, [&] {
        mesh.clearVertex();
        for (int i = 0; i < NUM_VERTICES; i++) {
            Vertex v = vertexAt(i);
            mesh.addVertexFloat(0, v.position, 3);
            mesh.setVertexUByte(1, v.colour, 4);
        }
        benchmark::DoNotOptimize(mesh.getVertex());
    });
}

void MeshDynamicAddVertexBlock(benchmark::State &state) {
    CpuMeshDynamic mesh(1, FORMAT, 2);
    intoKeptStorage(state, [&] {
        mesh.clearVertex();
        Vertex *v = static_cast<Vertex *>(mesh.addVertex(NUM_VERTICES));
        for (int i = 0; i < NUM_VERTICES; i++)
            v[i] = vertexAt(i);
        benchmark::DoNotOptimize(mesh.getVertex());
    });
}

void StdVectorPushBack(benchmark::State &state) {
    std::vector<Vertex> vertices;
    intoKeptStorage(state, [&] {
        vertices.clear();
        for (int i = 0; i < NUM_VERTICES; i++)
            vertices.push_back(vertexAt(i));
        benchmark::DoNotOptimize(vertices.data());
    });
}

void StdVectorBytes(benchmark::State &state) {
    std::vector<unsigned char> bytes;
    intoKeptStorage(state, [&] {
        bytes.clear();
        for (int i = 0; i < NUM_VERTICES; i++) {
            Vertex v = vertexAt(i);
            const unsigned char *p = reinterpret_cast<const unsigned char *>(&v);
            bytes.insert(bytes.end(), p, p + sizeof(v));
        }
        benchmark::DoNotOptimize(bytes.data());
    });
}

// Growth from empty storage each time: the doubling itself.
void MeshDynamicAddVertexFresh(benchmark::State &state) {
    for (auto _ : state) {
        CpuMeshDynamic mesh(1, FORMAT, 2);
        for (int i = 0; i < NUM_VERTICES; i++) {
            Vertex v = vertexAt(i);
            mesh.addVertex(&v);
        }
        benchmark::DoNotOptimize(mesh.getVertex());
    }
    report(state);
}

void StdVectorPushBackFresh(benchmark::State &state) {
    for (auto _ : state) {
        std::vector<Vertex> vertices;
        for (int i = 0; i < NUM_VERTICES; i++)
            vertices.push_back(vertexAt(i));
        benchmark::DoNotOptimize(vertices.data());
    }
    report(state);
}

// Quads over 10^6 vertices: 1.5 * 10^6 indices.
void MeshDynamicQuads(benchmark::State &state) {
    CpuMeshDynamic mesh(1, FORMAT, 2);
    intoKeptStorage(state, [&] {
        mesh.clearIndices();
        mesh.addQuads(NUM_VERTICES / 4);
        benchmark::DoNotOptimize(mesh.getIndices());
    });
}

void StdVectorQuads(benchmark::State &state) {
    std::vector<unsigned short> indices;
    intoKeptStorage(state, [&] {
        indices.clear();
        for (int q = 0; q < NUM_VERTICES / 4; q++) {
            for (int corner : {0, 1, 2, 2, 3, 0})
                indices.push_back((unsigned short)(4 * q + corner));
        }
        benchmark::DoNotOptimize(indices.data());
    });
}

} // namespace

BENCHMARK(MeshDynamicAddVertex)->Unit(benchmark::kMillisecond);
BENCHMARK(MeshDynamicAttributeWriters)->Unit(benchmark::kMillisecond);
BENCHMARK(MeshDynamicAddVertexBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(StdVectorPushBack)->Unit(benchmark::kMillisecond);
BENCHMARK(StdVectorBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(MeshDynamicAddVertexFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(StdVectorPushBackFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(MeshDynamicQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(StdVectorQuads)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
