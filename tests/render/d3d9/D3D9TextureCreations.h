/* The textures a real device makes, recorded through a hook of its method table's CreateTexture
 * for as long as a D3D9TextureCreations lives (none at first).
 *
 * Rules of use: main thread only; one at a time, on a device that outlives it.
 */

#pragma once

#include "render/d3d9/D3D9Functions.h"
#include "tests/render/d3d9/D3D9Device.h"
#include "tests/support/MethodHook.h"

#include <algorithm>
#include <vector>

struct D3D9TextureCreation {
    UINT width;
    UINT height;
    UINT levels;
    D3DFORMAT format;
    D3DPOOL pool;
};

class D3D9TextureCreations {
public:
    explicit D3D9TextureCreations(IDirect3DDevice9 *device)
        : hook(device, &IDirect3DDevice9::CreateTexture, reinterpret_cast<const void *>(&record),
               DEVICE9_METHODS) {
        current() = this;
    }
    ~D3D9TextureCreations() { current() = nullptr; }
    D3D9TextureCreations(const D3D9TextureCreations &) = delete;
    D3D9TextureCreations &operator=(const D3D9TextureCreations &) = delete;

    // The textures made in the pool, of the format unless it is D3DFMT_UNKNOWN.
    int count(D3DPOOL pool, D3DFORMAT format = D3DFMT_UNKNOWN) const {
        return int(std::count_if(made.begin(), made.end(), [&](const D3D9TextureCreation &c) {
            return c.pool == pool && (format == D3DFMT_UNKNOWN || c.format == format);
        }));
    }

private:
    using CreateFunc = HRESULT(WINAPI *)(IDirect3DDevice9 *, UINT, UINT, UINT, DWORD, D3DFORMAT,
                                         D3DPOOL, IDirect3DTexture9 **, HANDLE *);

    static D3D9TextureCreations *&current() {
        static D3D9TextureCreations *recording = nullptr;
        return recording;
    }
    static HRESULT WINAPI record(IDirect3DDevice9 *device, UINT width, UINT height, UINT levels,
                                 DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 IDirect3DTexture9 **texture, HANDLE *shared) {
        D3D9TextureCreations *self = current();
        self->made.push_back({width, height, levels, format, pool});
        return self->hook.original<CreateFunc>()(device, width, height, levels, usage, format, pool,
                                                 texture, shared);
    }

    MethodHook hook;
    std::vector<D3D9TextureCreation> made;
};
