/* What the Direct3D 11 mesh tests share, over D3D11ShaderFixture's device: the buffers the
 * device makes and the indexed draws the context is asked for, recorded through hooks of their
 * method tables; the meshes of data/core_render; the twin test programs of
 * tests/data/render/mesh_programs (hlsl/ for D3D11Shader, glsl/ for GLShader), the vertex format
 * of their dynamic meshes; and a 256 x 256
 * RGBA8 target without depth or culling that draws into it and reads it back.
 *
 * Rules of use: main thread only, under Wine. A recorder lives inside one test, made after the
 * fixture's own hooks and gone before them.
 */

#pragma once

#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/resources/MeshDynamic.h"
#include "tests/render/d3d11/D3D11DrawTarget.h"
#include "tests/render/d3d11/D3D11Readback.h"
#include "tests/render/d3d11/D3D11ShaderFixture.h"
#include "tests/support/MethodHook.h"

#include <functional>
#include <string>
#include <vector>

namespace d3d11_mesh_test {

using namespace d3d11_shader_test;

constexpr int DEVICE_METHODS = 43;
constexpr int TARGET_SIZE = 256;

// The vertices of the dynamic meshes: a position and a colour.
struct ColouredVertex {
    float position[3];
    unsigned char colour[4];
};

inline const MeshDynamicAttribute COLOURED_FORMAT[2] = {{0, MeshDynamic::TYPE_FLOAT, 3},
                                                        {12, MeshDynamic::TYPE_UBYTE, 4}};

inline std::string programPath(const char *name, bool hlsl) {
    return std::string(VELORIN_SOURCE_DIR "/tests/data/render/mesh_programs/") +
           (hlsl ? "hlsl/" : "glsl/") + name + (hlsl ? ".hlsl" : ".glsl");
}

inline std::string meshPath(const char *name) {
    return std::string(VELORIN_SOURCE_DIR "/data/core_render/") + name;
}

/* Buffers made by the device: their descriptions, in order.
 */

using CreateBufferFunc = HRESULT(WINAPI *)(ID3D11Device *, const D3D11_BUFFER_DESC *,
                                           const D3D11_SUBRESOURCE_DATA *, ID3D11Buffer **);

inline std::vector<D3D11_BUFFER_DESC> &createdBuffers() {
    static std::vector<D3D11_BUFFER_DESC> created;
    return created;
}

inline CreateBufferFunc &realCreateBuffer() {
    static CreateBufferFunc real = nullptr;
    return real;
}

inline HRESULT WINAPI recordCreateBuffer(ID3D11Device *device, const D3D11_BUFFER_DESC *desc,
                                         const D3D11_SUBRESOURCE_DATA *data,
                                         ID3D11Buffer **buffer) {
    createdBuffers().push_back(*desc);
    return realCreateBuffer()(device, desc, data, buffer);
}

class BufferCreations {
public:
    explicit BufferCreations(ID3D11Device *device)
        : hook(device, &ID3D11Device::CreateBuffer,
               reinterpret_cast<const void *>(&recordCreateBuffer), d3d11_mesh_test::DEVICE_METHODS) {
        realCreateBuffer() = hook.original<CreateBufferFunc>();
        createdBuffers().clear();
    }
    const std::vector<D3D11_BUFFER_DESC> &list() const { return createdBuffers(); }
    size_t count() const { return createdBuffers().size(); }

private:
    MethodHook hook;
};

/* Indexed draws asked of the context: {index count, instances (0 for a plain draw), start
 * index, base vertex}.
 */

struct IndexedDraw {
    UINT count;
    UINT instances;
    UINT start;
    INT base;
    bool operator==(const IndexedDraw &) const = default;
};

inline std::vector<IndexedDraw> &indexedDraws() {
    static std::vector<IndexedDraw> draws;
    return draws;
}

using DrawIndexedFunc = void(WINAPI *)(ID3D11DeviceContext *, UINT, UINT, INT);
using DrawInstancedFunc = void(WINAPI *)(ID3D11DeviceContext *, UINT, UINT, UINT, INT, UINT);

inline DrawIndexedFunc &realDrawIndexed() {
    static DrawIndexedFunc real = nullptr;
    return real;
}

inline DrawInstancedFunc &realDrawInstanced() {
    static DrawInstancedFunc real = nullptr;
    return real;
}

inline void WINAPI recordDrawIndexed(ID3D11DeviceContext *context, UINT count, UINT start,
                                     INT base) {
    indexedDraws().push_back({count, 0, start, base});
    realDrawIndexed()(context, count, start, base);
}

inline void WINAPI recordDrawInstanced(ID3D11DeviceContext *context, UINT count, UINT instances,
                                       UINT start, INT base, UINT first_instance) {
    indexedDraws().push_back({count, instances, start, base});
    realDrawInstanced()(context, count, instances, start, base, first_instance);
}

class DrawRecorder {
public:
    explicit DrawRecorder(ID3D11DeviceContext *context)
        : plain(context, &ID3D11DeviceContext::DrawIndexed,
                reinterpret_cast<const void *>(&recordDrawIndexed), d3d11_shader_test::CONTEXT_METHODS),
          instanced(context, &ID3D11DeviceContext::DrawIndexedInstanced,
                    reinterpret_cast<const void *>(&recordDrawInstanced), d3d11_shader_test::CONTEXT_METHODS) {
        realDrawIndexed() = plain.original<DrawIndexedFunc>();
        realDrawInstanced() = instanced.original<DrawInstancedFunc>();
        indexedDraws().clear();
    }
    ~DrawRecorder() {
        instanced.restore();
        plain.restore();
    }
    DrawRecorder(const DrawRecorder &) = delete;
    DrawRecorder &operator=(const DrawRecorder &) = delete;

    std::vector<IndexedDraw> take() { return std::move(indexedDraws()); }

private:
    MethodHook plain;
    MethodHook instanced;
};

// The bound index buffer (not kept) and its format.
inline ID3D11Buffer *boundIndexBuffer(ID3D11DeviceContext *context,
                                      DXGI_FORMAT *format = nullptr) {
    ID3D11Buffer *buffer = nullptr;
    DXGI_FORMAT bound_format = DXGI_FORMAT_UNKNOWN;
    UINT offset = 0;
    context->IAGetIndexBuffer(&buffer, &bound_format, &offset);
    if (buffer)
        buffer->Release();
    if (format)
        *format = bound_format;
    return buffer;
}

inline int boundTopology(ID3D11DeviceContext *context) {
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    context->IAGetPrimitiveTopology(&topology);
    return topology;
}

inline UINT bufferSize(ID3D11Buffer *buffer) {
    D3D11_BUFFER_DESC desc = {};
    if (buffer)
        buffer->GetDesc(&desc);
    return desc.ByteWidth;
}

/* A colour target without depth, drawn without culling.
 */

class MeshTarget {
public:
    explicit MeshTarget(ID3D11Device *device) : device(device) {
        createDrawTarget(device, TARGET_SIZE, &colour, &view);
        D3D11_RASTERIZER_DESC desc = {};
        desc.FillMode = D3D11_FILL_SOLID;
        desc.CullMode = D3D11_CULL_NONE;
        desc.DepthClipEnable = TRUE;
        device->CreateRasterizerState(&desc, &rasterizer);
    }
    ~MeshTarget() {
        for (IUnknown *object : std::initializer_list<IUnknown *>{rasterizer, view, colour}) {
            if (object)
                object->Release();
        }
    }
    MeshTarget(const MeshTarget &) = delete;
    MeshTarget &operator=(const MeshTarget &) = delete;

    bool isCreated() const { return view && rasterizer; }

    // The target cleared to zero and bound, draw called; the pixels, top row first.
    std::vector<unsigned char> draw(ID3D11DeviceContext *context,
                                    const std::function<void()> &draw_calls) {
        const float clear[4] = {0, 0, 0, 0};
        context->ClearRenderTargetView(view, clear);
        context->OMSetRenderTargets(1, &view, nullptr);
        context->RSSetState(rasterizer);
        D3D11Ext::setViewport(0, 0, TARGET_SIZE, TARGET_SIZE);
        draw_calls();
        return readTexture(device, context, colour);
    }

private:
    ID3D11Device *device;
    ID3D11Texture2D *colour = nullptr;
    ID3D11RenderTargetView *view = nullptr;
    ID3D11RasterizerState *rasterizer = nullptr;
};

} // namespace d3d11_mesh_test
