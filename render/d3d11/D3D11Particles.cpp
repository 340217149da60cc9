/*
 * Draws every particle system through one set of shared objects: an input layout, a vertex ring
 * and a quad index buffer, made when a system first renders. render() reserves room, has the
 * vertices written into the ring, binds everything and hands over to draw(), which splits the
 * quads into chunks. A count of live systems decides when the shared objects go and how their
 * memory is shared out.
 */
#include "render/d3d11/D3D11Particles.h"

#include "corelib/Log.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11QuadIndices.h"
#include "render/d3d11/D3D11Release.h"
#include "render/d3d11/D3D11Ring.h"

#include <algorithm>
#include <iterator>

namespace {

// The position in floats, then the texture coordinate and age as normalised bytes.
const D3D11_INPUT_ELEMENT_DESC PARTICLE_ELEMENTS[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

struct SharedParticles {
    ID3D11InputLayout *layout = nullptr;
    D3D11Ring vertices{sizeof(Particles::Vertex), D3D11_BIND_VERTEX_BUFFER};
    D3D11QuadIndices indices;

    void release() {
        releaseObject(layout);
        vertices.release();
        indices.release();
    }
};

SharedParticles shared_particles;
// Live systems, counted by the constructor and destructor. It also divides the memory in
// getMemoryUsage(), where it is at least 1 because the asking object is counted.
int num_particle_systems = 0;

} // namespace

D3D11Particles::D3D11Particles() {
    num_particle_systems++;
}

D3D11Particles::~D3D11Particles() {
    if (--num_particle_systems == 0)
        shared_particles.release();
}

void D3D11Particles::destroy() {
    shared_particles.release();
}

// Returns the triangles drawn, two per particle, or 0 when there is nothing to draw or no device
// objects to draw with.
int D3D11Particles::render(const mat4 &modelview, const vec3 &camera) {
    int num_particles = getNumParticles();
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (num_particles == 0 || context == nullptr)
        return 0;
    SharedParticles &s = shared_particles;
    int num_vertices = 4 * num_particles;
    s.vertices.reserve(num_vertices);
    write_vertices(num_vertices, modelview, camera);
    // The indices need to cover one chunk only: 20000 particles have 80000 vertices, but
    // min(80000, 65536) / 4 asks for 16384 quads.
    s.indices.reserve(std::min(num_vertices, MAX_CHUNK_VERTICES) / 4);
    if (s.layout == nullptr)
        s.layout =
            D3D11Ext::createInputLayout(PARTICLE_ELEMENTS, int(std::size(PARTICLE_ELEMENTS)));
    ID3D11Buffer *buffer = s.vertices.getBuffer();
    // Buffers the device refused draw nothing; the next frame asks for them again.
    if (buffer == nullptr || s.indices.getBuffer() == nullptr)
        return 0;
    UINT stride = sizeof(Vertex), offset = 0;
    context->IASetInputLayout(s.layout);
    context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    // reserve() binds only a buffer it has just made, so one that was already large enough must be
    // bound here.
    s.indices.bind();
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    draw(num_vertices);
    return 2 * num_particles;
}

size_t D3D11Particles::getMemoryUsage() const {
    const SharedParticles &s = shared_particles;
    size_t memory = s.indices.getMemoryUsage() + s.vertices.getMemoryUsage();
    return memory / size_t(num_particle_systems);
}

// A failed map leaves the ring's old contents to be drawn.
void D3D11Particles::write_vertices(int num_vertices, const mat4 &modelview, const vec3 &camera) {
    D3D11Ring &ring = shared_particles.vertices;
    void *mapped = ring.map(num_vertices);
    if (mapped == nullptr) {
        Log::error("D3D11Particles::render(): can't lock vertices buffer\n");
        return;
    }
    createGeometry(static_cast<Vertex *>(mapped), modelview, camera);
    ring.unmap();
}

void D3D11Particles::draw(int num_vertices) {
    D3D11Ring &ring = shared_particles.vertices;
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    for (int first = 0; first < num_vertices; first += MAX_CHUNK_VERTICES) {
        int chunk = std::min(num_vertices - first, MAX_CHUNK_VERTICES);
        // Indices start at 0 in each chunk and the ring position is added as base vertex. For
        // 80000 vertices the draws are 98304 indices, then 14464 / 4 * 6 = 21696.
        context->DrawIndexed(UINT(chunk / 4 * 6), 0, ring.getPosition());
        ring.advance(chunk);
    }
}
