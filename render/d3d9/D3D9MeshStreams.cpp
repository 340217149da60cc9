/*
 * Keeps the vertex declarations, stream frequencies and instance numbers of a mesh class, and
 * skips device calls whose effect is already in place. setPlain and setInstanced compare against
 * current and current_instanced, so these must match the device; forget clears them when other
 * code may draw next.
 */
#include "render/d3d9/D3D9MeshStreams.h"

#include "render/d3d9/D3D9Buffers.h"

namespace {

void resetFrequencies(IDirect3DDevice9 *device) {
    device->SetStreamSourceFreq(1, 1);
    device->SetStreamSourceFreq(0, 1);
}

} // namespace

void D3D9MeshStreams::createDeclarations() {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    for (int i = 0; i < num_declarations && device; i++) {
        if (declarations[i] == nullptr)
            device->CreateVertexDeclaration(elements[i], &declarations[i]);
    }
}

void D3D9MeshStreams::setPlain(IDirect3DVertexDeclaration9 *declaration) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (current_instanced)
        resetFrequencies(device);
    current_instanced = 0;
    if (current != declaration)
        device->SetVertexDeclaration(declaration);
    current = declaration;
}

int D3D9MeshStreams::setInstanced(IDirect3DVertexDeclaration9 *declaration, int num) {
    if (!reserveInstances(num))
        return 0;
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    // Coming from a plain draw, stream 1 needs its frequency and buffer again even if the
    // declaration is the same.
    if (current != declaration || !current_instanced) {
        device->SetVertexDeclaration(declaration);
        device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1);
        device->SetStreamSource(1, instances, 0, sizeof(float));
        current = declaration;
        current_instanced = 1;
    }
    // The instance count sits in this frequency, so it is set for every draw.
    device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | UINT(num));
    return 1;
}

void D3D9MeshStreams::forget() {
    if (current_instanced)
        resetFrequencies(D3D9Ext::getDevice());
    current = nullptr;
    current_instanced = 0;
}

int D3D9MeshStreams::reserveInstances(int num) {
    if (capacity >= num && instances)
        return 1;
    releaseObject(instances);
    // Doubling spares remaking the buffer for slowly rising counts: a first request for 100 makes
    // 200 entries, a later one for 250 makes 500.
    capacity = 2 * num;
    instances =
        D3D9Buffers::makeVertexBuffer(UINT(capacity) * sizeof(float), nullptr, lock_message);
    if (instances == nullptr) {
        capacity = 0;
        return 0;
    }
    D3D9Buffers::write(instances, 0, 0, 0, lock_message, [&](void *locked) {
        auto *out = static_cast<float *>(locked);
        for (int i = 0; i < capacity; i++)
            out[i] = float(i);
    });
    // setInstanced skips binding stream 1 during a run of instanced draws, so a buffer replaced in
    // mid-run has to be bound here.
    D3D9Ext::getDevice()->SetStreamSource(1, instances, 0, sizeof(float));
    return 1;
}

int D3D9MeshStreams::drop() {
    if (--live > 0)
        return 0;
    release();
    return 1;
}

void D3D9MeshStreams::release() {
    for (IDirect3DVertexDeclaration9 *&declaration : declarations)
        releaseObject(declaration);
    releaseObject(instances);
    capacity = 0;
    current = nullptr;
    current_instanced = 0;
}
