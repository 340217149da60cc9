/* D3D11ScriptFfp: what the render-state scripts need of a fixed-function layer on Direct3D 11,
 * independent of the back end's own D3D11Ffp: the colour-only program (mode 7) drawing indexed triangles of Ffp
 * vertices under the transform, each draw preceded by the render state's flush, into an RGBA8
 * target of the test's own with a D24S8 depth buffer; and that target read back. A fragment
 * program of the caller's (main taking the position and COLOR0) may stand for the colour-only
 * one.
 *
 * Rules of use: main thread only, with D3D11Ext holding the device and Wine's compiler bound;
 * bindTarget before the script. Lines and the screen triangle are not drawn.
 */

#pragma once

#include "math/Mat4.h"
#include "platform/Ffp.h"
#include "render/core/RenderState.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"
#include "tests/render/d3d11/D3D11Readback.h"

#include <cstring>
#include <vector>

/* Each renderTriangles call is self-contained: it makes its own vertex and index buffers, uploads
   the current transform, binds shaders and layout, flushes the render state and draws. Only the
   target is bound apart, by bindTarget, so a draw lands in whatever target the context holds at
   that moment. */
class D3D11ScriptFfp : public Ffp {
public:
    /* Nothing here reports a failure: an object that can't be made stays null, and the caller
       learns of it from isReady. The render state is borrowed and must outlive this object, as
       each draw calls it. */
    D3D11ScriptFfp(RenderState *state, int size, const char *fragment_program = FRAGMENT_PROGRAM)
        : state(state), size(size) {
        ID3D11Device *device = D3D11Ext::getDevice();
        ID3DBlob *vertex = compile(VERTEX_PROGRAM, "vs_4_0");
        ID3DBlob *fragment = compile(fragment_program, "ps_4_0");
        if (vertex && fragment) {
            device->CreateVertexShader(vertex->GetBufferPointer(), vertex->GetBufferSize(),
                                       nullptr, &vertex_shader);
            device->CreatePixelShader(fragment->GetBufferPointer(), fragment->GetBufferSize(),
                                      nullptr, &pixel_shader);
            /* The position takes bytes 0 to 11 of a vertex and the colour the four bytes from 28;
               the bytes between them are not read. CreateInputLayout checks these elements against
               the input signature in the vertex bytecode, so that blob is released only
               afterwards. */
            const D3D11_INPUT_ELEMENT_DESC elements[] = {
                {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
                {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 28, D3D11_INPUT_PER_VERTEX_DATA, 0},
            };
            device->CreateInputLayout(elements, 2, vertex->GetBufferPointer(),
                                      vertex->GetBufferSize(), &layout);
        }
        releaseObject(vertex);
        releaseObject(fragment);
        /* 64 bytes hold the one float4x4 of the vertex program: 16 floats of 4 bytes. */
        D3D11_BUFFER_DESC constants = {64, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
        device->CreateBuffer(&constants, nullptr, &transform_buffer);
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = desc.Height = UINT(size);
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.BindFlags = D3D11_BIND_RENDER_TARGET;
        device->CreateTexture2D(&desc, nullptr, &color);
        /* The rest of the description is kept from the colour texture, so both have the same size
           and sample count, which Direct3D requires of views bound together. */
        desc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
        desc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
        device->CreateTexture2D(&desc, nullptr, &depth);
        if (color)
            device->CreateRenderTargetView(color, nullptr, &color_view);
        if (depth)
            device->CreateDepthStencilView(depth, nullptr, &depth_view);
    }
    ~D3D11ScriptFfp() override {
        releaseObject(depth_view);
        releaseObject(color_view);
        releaseObject(depth);
        releaseObject(color);
        releaseObject(transform_buffer);
        releaseObject(layout);
        releaseObject(pixel_shader);
        releaseObject(vertex_shader);
    }

    /* The layout stands for both programs having compiled, since it is made only when both blobs
       exist. */
    bool isReady() const {
        return layout && pixel_shader && color_view && depth_view && transform_buffer;
    }
    /* Neither clears the target nor sets a viewport; both are left to the caller. */
    void bindTarget() { D3D11Ext::getContext()->OMSetRenderTargets(1, &color_view, depth_view); }
    std::vector<unsigned char> read() {
        return readTexture(D3D11Ext::getDevice(), D3D11Ext::getContext(), color);
    }

    /* The flag is only kept and reported; renderTriangles draws whatever its value. */
    int isEnabled() const override { return enabled; }
    void enable(int) override { enabled = 1; }
    void disable() override { enabled = 0; }
    void setOrtho(int, int) override {}
    /* Only stores the matrix. It reaches the GPU with the next renderTriangles, so the last value
       set before a draw is the one that counts. */
    void setTransform(const mat4 &value) override { transform = value; }
    void getTransform(mat4 &value) const override { value = transform; }
    void renderLines(const Vertex *, int, const unsigned short *, int) override {}
    void renderScreen() override {}

    /* Both counts must be above zero, because Direct3D refuses a buffer of no bytes. Indices are
       16 bits wide and taken three to a triangle. */
    void renderTriangles(const Vertex *vertices, int num_vertices, const unsigned short *indices,
                         int num_indices) override {
        ID3D11Device *device = D3D11Ext::getDevice();
        ID3D11DeviceContext *context = D3D11Ext::getContext();
        D3D11_BUFFER_DESC desc = {UINT(sizeof(Vertex) * num_vertices), D3D11_USAGE_DEFAULT,
                                  D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        D3D11_SUBRESOURCE_DATA data = {vertices, 0, 0};
        ID3D11Buffer *vertex_buffer = nullptr;
        device->CreateBuffer(&desc, &data, &vertex_buffer);
        /* Two bytes an index, matching the R16 format bound below: 6 indices make a 12-byte
           buffer. */
        desc = {UINT(2 * num_indices), D3D11_USAGE_DEFAULT, D3D11_BIND_INDEX_BUFFER, 0, 0, 0};
        data = {indices, 0, 0};
        ID3D11Buffer *index_buffer = nullptr;
        device->CreateBuffer(&desc, &data, &index_buffer);
        /* Copies all 64 bytes in memory order. The program is compiled without packing flags, so
           HLSL reads each run of four floats as one column, which is what mul(transform, vector)
           needs. */
        context->UpdateSubresource(transform_buffer, 0, nullptr, transform.mat, 0, 0);
        UINT stride = sizeof(Vertex), offset = 0;
        context->IASetVertexBuffers(0, 1, &vertex_buffer, &stride, &offset);
        context->IASetIndexBuffer(index_buffer, DXGI_FORMAT_R16_UINT, 0);
        context->IASetInputLayout(layout);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->VSSetShader(vertex_shader, nullptr, 0);
        context->VSSetConstantBuffers(0, 1, &transform_buffer);
        context->PSSetShader(pixel_shader, nullptr, 0);
        /* Must stay ahead of DrawIndexed, or the draw would run with the states of an earlier
           flush. */
        state->flushShader();
        context->DrawIndexed(UINT(num_indices), 0, 0);
        /* Gives up only this method's references; the context keeps a bound buffer alive until
           another takes its slot. */
        releaseObject(index_buffer);
        releaseObject(vertex_buffer);
    }

    /* Public because it is the constructor's default argument. A replacement has to accept the
       outputs of the vertex program, SV_POSITION and COLOR0. */
    static constexpr const char *FRAGMENT_PROGRAM = R"(
float4 main(float4 position : SV_POSITION, float4 color : COLOR0) : SV_TARGET { return color; }
)";

private:
    static constexpr const char *VERTEX_PROGRAM = R"(
cbuffer parameters { float4x4 transform; };
struct Varyings { float4 position : SV_POSITION; float4 color : COLOR0; };
Varyings main(float3 position : POSITION, float4 color : COLOR) {
    Varyings result;
    result.position = mul(transform, float4(position, 1));
    result.color = color;
    return result;
}
)";
    /* Returns a blob the caller must release, or null when no compiler is bound or the text
       doesn't compile. The compiler's messages are dropped, so a bad program shows up only as
       isReady being false. */
    static ID3DBlob *compile(const char *text, const char *profile) {
        ID3DBlob *code = nullptr;
        ID3DBlob *errors = nullptr;
        if (d3d11.D3DCompile == nullptr ||
            FAILED(d3d11.D3DCompile(text, strlen(text), "script", nullptr, nullptr, "main",
                                    profile, 0, 0, &code, &errors)))
            code = nullptr;
        releaseObject(errors);
        return code;
    }

    RenderState *state;
    int size;
    int enabled = 0;
    mat4 transform;
    ID3D11VertexShader *vertex_shader = nullptr;
    ID3D11PixelShader *pixel_shader = nullptr;
    ID3D11InputLayout *layout = nullptr;
    ID3D11Buffer *transform_buffer = nullptr;
    ID3D11Texture2D *color = nullptr;
    ID3D11Texture2D *depth = nullptr;
    ID3D11RenderTargetView *color_view = nullptr;
    ID3D11DepthStencilView *depth_view = nullptr;
};
