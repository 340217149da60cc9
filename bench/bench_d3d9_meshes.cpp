// The Direct3D 9 static mesh on Wine's device (wined3d on llvmpipe): a frame of 10^4 surface
// draws of a sphere through D3D9Mesh, which sets its declaration and index buffer only when
// they change, against a hand-written loop that sets both and draws each time, with the same
// buffers and programs, in the same run on the same device. The sphere covers a few pixels, so
// the cost is the calls, not the fill.
//
// Runs inside Wine: tools/wine/run build/release/bench/bench_d3d9_meshes.so

#include "bench/BenchD3D9.h"
#include "render/d3d9/D3D9Mesh.h"
#include "render/d3d9/D3D9MeshStreams.h"
#include "render/d3d9/D3D9Shader.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int DRAWS = 10000;
constexpr int SIZE = 64;

const char PROGRAM[] = R"(
#ifdef VERTEX
float4x4 transform;
struct Output {
    float4 position : POSITION;
    float4 color : TEXCOORD0;
};
Output main(float4 a0 : POSITION, float4 a1 : TEXCOORD0, float4 a2 : TEXCOORD1) {
    Output output;
    output.position = mul(transform, float4(a0.x, a0.y, a2.w, 1));
    output.color = a1;
    return output;
}
#endif
#ifdef FRAGMENT
float4 main(float4 color : TEXCOORD0) : COLOR {
    return color;
}
#endif
)";

// The sphere a few pixels wide at the middle, depth in the middle of the range.
const float TRANSFORM[16] = {0.05f, 0, 0, 0, 0, 0.05f, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1};

struct Scene {
    BenchD3D9Device bench{"bench_d3d9_meshes", SIZE};
    IDirect3DDevice9 *device = bench.device;
    std::unique_ptr<D3D9Shader> shader;
    std::unique_ptr<D3D9Mesh> mesh;

    Scene() {
        shader = std::make_unique<D3D9Shader>(PROGRAM, nullptr);
        mesh = std::make_unique<D3D9Mesh>();
        mesh->addSphereSurface(1.0f, 8, 16);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        shader->bind();
        shader->setParameterFloat(shader->findParameter("transform"), TRANSFORM, 16);
        // Buffers, declarations and wined3d's shader variants are made on first use: one
        // frame before any timing keeps them out of both sides' figures.
        frame();
    }
    ~Scene() {
        mesh.reset();
        shader.reset();
    }

    void frame() const {
        device->BeginScene();
        mesh->bind();
        mesh->enable();
        for (int i = 0; i < DRAWS; i++)
            mesh->renderSurface(0);
        mesh->disable();
        mesh->unbind();
        device->EndScene();
        finishBenchD3D9(device);
    }
};

Scene *current_scene = nullptr;

Scene &scene() {
    if (current_scene == nullptr)
        current_scene = new Scene();
    return *current_scene;
}

void BM_MeshSurfaces(benchmark::State &state) {
    Scene &s = scene();
    for (auto _ : state)
        s.frame();
    state.SetItemsProcessed(state.iterations() * DRAWS);
}
BENCHMARK(BM_MeshSurfaces)->Unit(benchmark::kMillisecond);

// Peer: the mesh's own buffers and declaration, set again before every draw.
void BM_SetEveryDraw(benchmark::State &state) {
    Scene &s = scene();
    IDirect3DDevice9 *device = s.device;
    s.mesh->bind();
    s.mesh->enable();
    s.mesh->renderSurface(0);
    IDirect3DVertexDeclaration9 *declaration = nullptr;
    device->GetVertexDeclaration(&declaration);
    const MeshSurface &surface = s.mesh->getSurface(0);
    for (auto _ : state) {
        device->BeginScene();
        device->SetStreamSource(0, s.mesh->getVertexBuffer(), 0, Mesh::HALF_VERTEX_SIZE);
        for (int i = 0; i < DRAWS; i++) {
            device->SetVertexDeclaration(declaration);
            device->SetIndices(s.mesh->getIndexBuffer());
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(surface.num_vertex), 0,
                                         UINT(surface.num_indices / 3));
        }
        device->EndScene();
        finishBenchD3D9(device);
    }
    s.mesh->unbind();
    declaration->Release();
    state.SetItemsProcessed(state.iterations() * DRAWS);
}
BENCHMARK(BM_SetEveryDraw)->Unit(benchmark::kMillisecond);

} // namespace

// The launcher binds the Win32 bridge on this thread and calls in here.
extern "C" __attribute__((visibility("default"))) int velorin_program_main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete current_scene;
    current_scene = nullptr;
    return 0;
}
