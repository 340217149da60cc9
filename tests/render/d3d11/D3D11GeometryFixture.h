/* D3D11GeometryFixture: what the terrain, grass, particle and billboard tests share: the shader
 * fixture's device, a SIZE x SIZE RGBA8 target without culling (blending on request), the test
 * programs of tests/data/geometry/ and, through hooks of the real device's and context's method
 * tables, every buffer the device makes, every map type and every DrawIndexed call with its
 * arguments; a refused buffer or map scripted on request.
 *
 * Rules of use: main thread only, under Wine. The records are emptied at SetUp; the hooks go
 * before the shader fixture's own.
 */

#pragma once

#include "render/d3d11/D3D11Release.h"
#include "tests/render/d3d11/D3D11DrawTarget.h"
#include "tests/render/d3d11/D3D11Readback.h"
#include "tests/render/d3d11/D3D11ShaderFixture.h"
#include "tests/render/d3d11/GeometryScenes.h"

#include "render/d3d11/D3D11Query.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace d3d11_geometry_test {

using namespace d3d11_shader_test;

// Lets a test draw through the real device while plain functions, put in place of three entries of
// the method tables, note what was asked before passing it on. SetUp makes the target and states,
// empties the records and then installs the hooks; TearDown takes the hooks away before anything
// else. The hook functions have no object to work with, so records and real entry points live in
// function-local statics shared by the whole program. A test normally clears the target, binds a
// program with useProgram, draws, and then compares the records or the pixels read back. Refusals
// are scripted by setting a result in the records.
constexpr int DEVICE_METHODS = 43;
constexpr int SIZE = 128;

struct CreatedBuffer {
    UINT bytes;
    D3D11_USAGE usage;
    UINT bind;
    bool operator==(const CreatedBuffer &) const = default;
};

// The arguments of one DrawIndexed call in their own order, so a list of expected calls compares
// directly with the recorded one.
struct DrawCall {
    UINT count;
    UINT start;
    INT base;
    bool operator==(const DrawCall &) const = default;
};

// Gives a failed comparison readable values: a dynamic vertex buffer of 256 bytes prints as {256,
// usage 2, bind 1}.
inline std::ostream &operator<<(std::ostream &out, const CreatedBuffer &b) {
    return out << "{" << b.bytes << ", usage " << int(b.usage) << ", bind " << b.bind << "}";
}

inline std::ostream &operator<<(std::ostream &out, const DrawCall &d) {
    return out << "{" << d.count << ", " << d.start << ", " << d.base << "}";
}

struct GeometryRecords {
    std::vector<CreatedBuffer> created;
    std::vector<D3D11_MAP> maps;
    std::vector<DrawCall> draws;
    // Anything but S_OK makes the hooked call return this value without reaching the device, until
    // the records are emptied again.
    HRESULT map_result = S_OK;
    HRESULT create_result = S_OK;
};

inline GeometryRecords &records() {
    static GeometryRecords r;
    return r;
}

using CreateBufferFunc = HRESULT(WINAPI *)(ID3D11Device *, const D3D11_BUFFER_DESC *,
                                           const D3D11_SUBRESOURCE_DATA *, ID3D11Buffer **);
using MapFunc = HRESULT(WINAPI *)(ID3D11DeviceContext *, ID3D11Resource *, UINT, D3D11_MAP, UINT,
                                  D3D11_MAPPED_SUBRESOURCE *);
using DrawIndexedFunc = void(WINAPI *)(ID3D11DeviceContext *, UINT, UINT, INT);

// Null until SetUp stores the entry it replaced; recordCreateBuffer calls through it, so it has to
// be set before the first buffer is made under the hook.
inline CreateBufferFunc &realCreateBuffer() {
    static CreateBufferFunc real = nullptr;
    return real;
}

inline MapFunc &realMap() {
    static MapFunc real = nullptr;
    return real;
}

inline DrawIndexedFunc &realDrawIndexed() {
    static DrawIndexedFunc real = nullptr;
    return real;
}

inline HRESULT WINAPI recordCreateBuffer(ID3D11Device *device, const D3D11_BUFFER_DESC *desc,
                                         const D3D11_SUBRESOURCE_DATA *data,
                                         ID3D11Buffer **buffer) {
    // Noted before the refusal is looked at, so a refused buffer also appears in the list.
    records().created.push_back({desc->ByteWidth, desc->Usage, desc->BindFlags});
    if (records().create_result != S_OK) {
        *buffer = nullptr;
        return records().create_result;
    }
    return realCreateBuffer()(device, desc, data, buffer);
}

inline HRESULT WINAPI recordMap(ID3D11DeviceContext *context, ID3D11Resource *resource, UINT index,
                                D3D11_MAP type, UINT flags, D3D11_MAPPED_SUBRESOURCE *mapped) {
    // A refused map is listed too, and its mapped structure is left as the caller passed it.
    records().maps.push_back(type);
    if (records().map_result != S_OK)
        return records().map_result;
    return realMap()(context, resource, index, type, flags, mapped);
}

inline void WINAPI recordDrawIndexed(ID3D11DeviceContext *context, UINT count, UINT start,
                                     INT base) {
    records().draws.push_back({count, start, base});
    realDrawIndexed()(context, count, start, base);
}

// The bytes of a bound buffer as the device describes it (0 for none).
inline UINT describedBytes(ID3D11Buffer *buffer) {
    // Nothing bound comes back from the input assembler as null.
    if (buffer == nullptr)
        return 0;
    D3D11_BUFFER_DESC desc = {};
    buffer->GetDesc(&desc);
    // The IAGet calls add a reference to the buffer they return; without this release each query
    // would keep the buffer alive.
    buffer->Release();
    return desc.ByteWidth;
}

class D3D11GeometryFixture : public D3D11ShaderFixture {
protected:
    void SetUp() override {
        D3D11ShaderFixture::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this return
        // the code below would use a device that may not exist.
        if (HasFatalFailure())
            return;
        ID3D11Device *d = device->device;
        createDrawTarget(d, SIZE, &target, &view);
        ASSERT_NE(view, nullptr);
        D3D11_RASTERIZER_DESC rasterizer = {};
        rasterizer.FillMode = D3D11_FILL_SOLID;
        rasterizer.CullMode = D3D11_CULL_NONE;
        rasterizer.DepthClipEnable = TRUE;
        d->CreateRasterizerState(&rasterizer, &no_culling);
        D3D11_BLEND_DESC blend = {};
        // Source alpha over the target, for colour and alpha alike: a channel of 200 with alpha
        // 0.25 over 100 gives 50 + 75 = 125.
        blend.RenderTarget[0] = {TRUE,
                                 D3D11_BLEND_SRC_ALPHA,
                                 D3D11_BLEND_INV_SRC_ALPHA,
                                 D3D11_BLEND_OP_ADD,
                                 D3D11_BLEND_SRC_ALPHA,
                                 D3D11_BLEND_INV_SRC_ALPHA,
                                 D3D11_BLEND_OP_ADD,
                                 D3D11_COLOR_WRITE_ENABLE_ALL};
        d->CreateBlendState(&blend, &blending);
        // Also puts both scripted results back to S_OK, so a refusal set by an earlier test can't
        // reach this one.
        records() = {};
        create_hook = std::make_unique<MethodHook>(
            d, &ID3D11Device::CreateBuffer, reinterpret_cast<const void *>(&recordCreateBuffer),
            d3d11_geometry_test::DEVICE_METHODS);
        // Stored at once after the hook is in, because from here on every CreateBuffer of the
        // device goes through recordCreateBuffer, which needs it.
        realCreateBuffer() = create_hook->original<CreateBufferFunc>();
        map_hook = std::make_unique<MethodHook>(device->context, &ID3D11DeviceContext::Map,
                                                reinterpret_cast<const void *>(&recordMap),
                                                d3d11_shader_test::CONTEXT_METHODS);
        realMap() = map_hook->original<MapFunc>();
        draw_hook = std::make_unique<MethodHook>(device->context, &ID3D11DeviceContext::DrawIndexed,
                                                 reinterpret_cast<const void *>(&recordDrawIndexed),
                                                 d3d11_shader_test::CONTEXT_METHODS);
        realDrawIndexed() = draw_hook->original<DrawIndexedFunc>();
        clearTarget();
    }

    void TearDown() override {
        // The hooks go in the reverse order of their making, while the device and context they
        // were put on still exist.
        draw_hook.reset();
        map_hook.reset();
        create_hook.reset();
        program.reset();
        // Unbinds the objects released below, so that the context doesn't hold on to them; the
        // device may be missing when SetUp stopped early.
        if (device)
            device->context->ClearState();
        releaseObject(blending);
        releaseObject(no_culling);
        releaseObject(view);
        releaseObject(target);
        D3D11ShaderFixture::TearDown();
    }

    // The target cleared to zero and bound with the viewport, no culling and the blending asked.
    void clearTarget(bool blend = false) {
        ID3D11DeviceContext *context = device->context;
        const float zero[4] = {};
        context->ClearRenderTargetView(view, zero);
        context->OMSetRenderTargets(1, &view, nullptr);
        context->RSSetState(no_culling);
        const float factor[4] = {};
        // A null state means Direct3D's default, where the source simply replaces the target. The
        // factor has no effect on the blending state either, as none of its terms use it.
        context->OMSetBlendState(blend ? blending : nullptr, factor, 0xffffffff);
        D3D11Ext::setViewport(0, 0, SIZE, SIZE);
    }

    // The test program "d3d11/NAME.hlsl", bound; the records start after it.
    D3D11Shader &useProgram(const std::string &name) {
        text = geometry_scenes::programText("d3d11/" + name + ".hlsl");
        program = std::make_unique<D3D11Shader>(text.c_str(), nullptr);
        // An ASSERT can't be used in a function that returns a value, so a program that failed to
        // compile is reported here and the code goes on.
        EXPECT_NE(program->getFragmentShader(), nullptr) << name;
        program->bind();
        program->flush();
        // Drops whatever bind and flush made or mapped. It resets the scripted results as well, so
        // a test sets its refusal after calling this.
        records() = {};
        return *program;
    }

    std::vector<unsigned char> read() {
        return readTexture(device->device, device->context, target);
    }

    // The size of the whole buffer, not of the part in use; format and offset are asked for but
    // ignored.
    UINT boundIndexBytes() {
        ID3D11Buffer *buffer = nullptr;
        DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
        UINT offset = 0;
        device->context->IAGetIndexBuffer(&buffer, &format, &offset);
        return describedBytes(buffer);
    }

    // Looks at vertex slot 0 only.
    UINT boundVertexBytes() {
        ID3D11Buffer *buffer = nullptr;
        UINT stride = 0, offset = 0;
        device->context->IAGetVertexBuffers(0, 1, &buffer, &stride, &offset);
        return describedBytes(buffer);
    }

    // The input assembler's primitives of what draw draws, through a pipeline-statistics query
    // polled as the renderer polls, for at most ten seconds; -1 when the count never came.
    template <class Draw>
    static long long primitivesOf(Draw draw) {
        D3D11QueryAsync statistics(D3D11_QUERY_PIPELINE_STATISTICS);
        statistics.begin();
        draw();
        statistics.end();
        auto start = std::chrono::steady_clock::now();
        // The result arrives some time after end, so it is polled; the deadline turns a count that
        // never comes into -1 instead of a hanging test.
        while (!statistics.isAvailable()) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
                return -1;
        }
        D3D11_QUERY_DATA_PIPELINE_STATISTICS data = {};
        if (!statistics.getData(&data, sizeof(data)))
            return -1;
        // Counts whole primitives, not indices: a triangle list of 6 indices gives 2.
        return (long long)data.IAPrimitives;
    }

    static int maxDifference(const std::vector<unsigned char> &a,
                             const std::vector<unsigned char> &b) {
        // One more than two bytes can differ by, so a missing or wrongly sized picture fails
        // whatever tolerance the caller uses.
        if (a.size() != b.size() || a.empty())
            return 256;
        int worst = 0;
        for (size_t i = 0; i < a.size(); i++)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        return worst;
    }

    static int covered(const std::vector<unsigned char> &pixels) {
        int count = 0;
        // Alpha is left out: a pixel of 0, 0, 0, 255 doesn't count, one of 1, 0, 0, 0 does. After
        // clearTarget this is the number of pixels that were given a colour.
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            count += pixels[i] || pixels[i + 1] || pixels[i + 2];
        return count;
    }

    // Owned by the fixture as plain references and let go in TearDown.
    ID3D11Texture2D *target = nullptr;
    ID3D11RenderTargetView *view = nullptr;
    ID3D11RasterizerState *no_culling = nullptr;
    ID3D11BlendState *blending = nullptr;
    std::string text;
    std::unique_ptr<D3D11Shader> program;

private:
    std::unique_ptr<MethodHook> create_hook;
    std::unique_ptr<MethodHook> map_hook;
    std::unique_ptr<MethodHook> draw_hook;
};

} // namespace d3d11_geometry_test
