/*
 * Draws a particle system as camera-dependent quads, written afresh at each render into a vertex
 * ring that all systems share. render reserves room, lets createGeometry fill the locked memory,
 * then draws in chunks and moves the ring's position past what it drew.
 */
#include "render/d3d9/D3D9Particles.h"

#include "render/d3d9/D3D9Buffers.h"

#include <algorithm>

namespace {

// The position in floats, then the texture coordinate and age as normalised bytes.
const D3DVERTEXELEMENT9 PARTICLE_ELEMENTS[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_UBYTE4N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};

struct SharedParticles {
    IDirect3DVertexDeclaration9 *declaration = nullptr;
    D3D9Buffers::D3D9Ring<IDirect3DVertexBuffer9> ring; // in vertices
    D3D9Buffers::D3D9QuadIndices indices;
};

SharedParticles shared_particles;
int num_particle_systems = 0;

void releaseSharedParticles() {
    releaseObject(shared_particles.declaration);
    shared_particles.ring.release();
    shared_particles.indices.release();
}

} // namespace

D3D9Particles::D3D9Particles() {
    num_particle_systems++;
}

// The count guards the shared objects: they are freed when it falls to zero.
D3D9Particles::~D3D9Particles() {
    if (--num_particle_systems == 0)
        releaseSharedParticles();
}

void D3D9Particles::destroy() {
    releaseSharedParticles();
}

int D3D9Particles::render(const mat4 &modelview, const vec3 &camera) {
    int num = getNumParticles();
    if (num == 0)
        return 0;
    SharedParticles &s = shared_particles;
    int num_vertices = 4 * num;
    s.ring.reserve(num_vertices, sizeof(Vertex));
    s.ring.write(
        num_vertices, sizeof(Vertex), "D3D9Particles::render(): can't lock vertices buffer\n",
        [&](void *locked) { createGeometry(static_cast<Vertex *>(locked), modelview, camera); });
    // Each chunk starts again at index 0, so indices for one chunk suffice: at most 65536 / 4 =
    // 16384 quads.
    s.indices.reserve(std::min(num_vertices, MAX_CHUNK_VERTICES) / 4,
                      "D3D9Particles::render(): can't lock indices buffer\n");
    if (s.ring.buffer == nullptr || s.indices.buffer == nullptr)
        return 0;
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    device->SetVertexDeclaration(D3D9Buffers::ensureDeclaration(s.declaration, PARTICLE_ELEMENTS));
    device->SetStreamSource(0, s.ring.buffer, 0, sizeof(Vertex));
    device->SetIndices(s.indices.buffer);
    // 20000 particles give 80000 vertices, drawn as 65536 and 14464, or 32768 and 7232 triangles.
    for (int first = 0; first < num_vertices; first += MAX_CHUNK_VERTICES) {
        int chunk = std::min(num_vertices - first, MAX_CHUNK_VERTICES);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, s.ring.position, 0, UINT(chunk), 0,
                                     UINT(chunk / 2));
        // Serves as the next chunk's base vertex and, after the loop, leaves the position behind
        // this system's vertices.
        s.ring.position += chunk;
    }
    return 2 * num;
}

size_t D3D9Particles::getMemoryUsage() const {
    const SharedParticles &s = shared_particles;
    // Two bytes per index plus the ring, split evenly between the live systems so that their sum
    // is not counted repeatedly.
    size_t memory = 2 * size_t(s.indices.num_indices) + sizeof(Vertex) * size_t(s.ring.capacity);
    return memory / size_t(num_particle_systems);
}
