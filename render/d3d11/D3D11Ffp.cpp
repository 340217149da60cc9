#include "render/d3d11/D3D11Ffp.h"

#include "corelib/Log.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr UINT VERTEX_SIZE = sizeof(Ffp::Vertex);
constexpr UINT INDEX_SIZE = sizeof(unsigned short);
// Feature level 10.0: below it the programs are compiled for the level-9.1 profiles.
constexpr int LEVEL_10_0 = 0xa000;

// Pixel program of each enable mode: modes 0 to 5 share texture times colour.
const int MODE_PIXEL_SHADERS[D3D11Ffp::NUM_MODES] = {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5};

const char VERTEX_TEXT[] = R"(cbuffer parameters { float4x4 transform; };
struct Varyings {
    float4 position : SV_POSITION;
    float4 texcoord : TEXCOORD0;
    float4 color : COLOR0;
};
Varyings main(float3 position : POSITION, float4 texcoord : TEXCOORD, float4 color : COLOR) {
    Varyings result;
    result.position = mul(transform, float4(position, 1));
    result.texcoord = texcoord;
    result.color = color;
    return result;
}
)";

// What every pixel program starts with; its body leaves the colour in "result".
const char PIXEL_HEAD[] = R"(Texture2D s_texture_0 : register(t0);
SamplerState s_sampler_0 : register(s0);
struct Targets { float4 color0 : SV_TARGET0; float4 color1 : SV_TARGET1; };
Targets main(float4 position : SV_POSITION, float4 t : TEXCOORD0, float4 c : COLOR0) {
)";
const char PIXEL_TAIL[] = R"(    Targets targets;
    targets.color0 = result;
    targets.color1 = result;
    return targets;
}
)";

const char *const PIXEL_BODIES[D3D11Ffp::NUM_PIXEL_SHADERS] = {
    // Texture times colour.
    "    float4 result = s_texture_0.Sample(s_sampler_0, t.xy) * c;\n",
    // Two halves: the lower half's alpha times p plus q weighs the upper half against it.
    "    float4 a = s_texture_0.Sample(s_sampler_0, t.xy);\n"
    "    float4 b = s_texture_0.Sample(s_sampler_0, t.xy + float2(0, 0.5));\n"
    "    float w = clamp(b.a * t.z + t.w, 0, 1);\n"
    "    float4 result = float4(b.rgb + w * (a.rgb - b.rgb), a.a) * c;\n",
    // Colour only.
    "    float4 result = c;\n",
    // Radial lookup: twice the distance from (p, 0.5) samples row 0.5, mixed by q.
    "    float4 a = s_texture_0.Sample(s_sampler_0, t.xy);\n"
    "    float r = 2 * length(t.xy - float2(t.z, 0.5));\n"
    "    float4 b = s_texture_0.Sample(s_sampler_0, float2(r, 0.5));\n"
    "    float4 result = (a + t.w * (b - a)) * c;\n",
    // Gamma 1 / 2.2 on the colour channels.
    "    float4 a = s_texture_0.Sample(s_sampler_0, t.xy);\n"
    "    float4 result = float4(pow(max(a.rgb, 0), 0.454545), a.a) * c;\n",
    // YUV to RGB: the texture holds Y, U, V and alpha.
    "    float4 a = s_texture_0.Sample(s_sampler_0, t.xy);\n"
    "    float3 rgb = float3(1.596 * a.z - 0.872, 0.534 - 0.813 * a.z - 0.392 * a.y,\n"
    "                        2.017 * a.y - 1.083) + 1.164 * a.x;\n"
    "    float4 result = float4(rgb, a.a) * c;\n",
};

const std::string &shaderText(int index) {
    static const std::string texts[1 + D3D11Ffp::NUM_PIXEL_SHADERS] = {
        VERTEX_TEXT,
        std::string(PIXEL_HEAD) + PIXEL_BODIES[0] + PIXEL_TAIL,
        std::string(PIXEL_HEAD) + PIXEL_BODIES[1] + PIXEL_TAIL,
        std::string(PIXEL_HEAD) + PIXEL_BODIES[2] + PIXEL_TAIL,
        std::string(PIXEL_HEAD) + PIXEL_BODIES[3] + PIXEL_TAIL,
        std::string(PIXEL_HEAD) + PIXEL_BODIES[4] + PIXEL_TAIL,
        std::string(PIXEL_HEAD) + PIXEL_BODIES[5] + PIXEL_TAIL,
    };
    return texts[index];
}

// The engine's vertex; its colour bytes are red, green, blue, alpha in that order.
const D3D11_INPUT_ELEMENT_DESC VERTEX_ELEMENTS[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, offsetof(Ffp::Vertex, position),
     D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(Ffp::Vertex, texcoord),
     D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(Ffp::Vertex, color),
     D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// Texture coordinates 0 to 2 over the triangle put 0 to 1 over the screen inside it.
const Ffp::Vertex SCREEN_TRIANGLE[3] = {
    {{-1.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {255, 255, 255, 255}},
    {{3.0f, -1.0f, 0.0f}, {2.0f, 0.0f, 0.0f, 0.0f}, {255, 255, 255, 255}},
    {{-1.0f, 3.0f, 0.0f}, {0.0f, 2.0f, 0.0f, 0.0f}, {255, 255, 255, 255}},
};

// The compiled program of a text; null (after the message with the compiler's text) on failure.
ID3DBlob *compile(const std::string &text, const char *profile, const char *message) {
    if (d3d11.D3DCompile == nullptr)
        return nullptr;
    ID3DBlob *code = nullptr;
    ID3DBlob *errors = nullptr;
    HRESULT result = d3d11.D3DCompile(text.data(), SIZE_T(text.size()), "ffp", nullptr, nullptr,
                                      "main", profile, 0, 0, &code, &errors);
    if (FAILED(result) || code == nullptr) {
        const char *details = errors ? static_cast<const char *>(errors->GetBufferPointer()) : "";
        Log::error(message, details);
        releaseObject(code);
    }
    releaseObject(errors);
    return code;
}

// Maps count entries at the ring's position (starting it again when they do not fit) and
// copies them in; the message when the map fails.
void write(ID3D11DeviceContext *context, ID3D11Buffer *buffer, int &position, int capacity,
           const void *data, int count, UINT entry_size, const char *message) {
    D3D11_MAP type = D3D11_MAP_WRITE_NO_OVERWRITE;
    if (position + count > capacity) {
        position = 0;
        type = D3D11_MAP_WRITE_DISCARD;
    }
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (buffer == nullptr || FAILED(context->Map(buffer, 0, type, 0, &mapped)) ||
        mapped.pData == nullptr) {
        Log::error("%s", message);
        return;
    }
    memcpy(static_cast<unsigned char *>(mapped.pData) + size_t(position) * entry_size, data,
           size_t(count) * entry_size);
    context->Unmap(buffer, 0);
}

} // namespace

D3D11Ffp::D3D11Ffp() {
    transform.setIdentity();
}

D3D11Ffp::~D3D11Ffp() {
    releaseObject(vertex_shader);
    for (ID3D11PixelShader *&shader : pixel_shaders)
        releaseObject(shader);
    releaseObject(layout);
    releaseObject(constant_buffer);
    releaseObject(screen_buffer);
    releaseObject(vertex_ring.buffer);
    releaseObject(index_ring.buffer);
    vertex_ring = {};
    index_ring = {};
}

Ffp *D3D11Ffp::create() {
    return new D3D11Ffp();
}

int D3D11Ffp::getPixelShaderIndex(int mode) {
    return mode >= 0 && mode < NUM_MODES ? MODE_PIXEL_SHADERS[mode] : -1;
}

const char *D3D11Ffp::getShaderText(int index) {
    return index >= 0 && index <= NUM_PIXEL_SHADERS ? shaderText(index).c_str() : nullptr;
}

/* Programs and buffers.
 */

void D3D11Ffp::create_shaders() {
    ID3D11Device *device = D3D11Ext::getDevice();
    if (shaders_created || device == nullptr)
        return;
    shaders_created = 1;
    const bool level_10 = D3D11Ext::getFeatureLevel() >= LEVEL_10_0;
    if (ID3DBlob *code = compile(shaderText(0), level_10 ? "vs_4_0" : "vs_4_0_level_9_1",
                                 "D3D11Ffp::create_vertex_shader(): can't compile vertex "
                                 "shader\n%s")) {
        device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr,
                                   &vertex_shader);
        device->CreateInputLayout(VERTEX_ELEMENTS, UINT(std::size(VERTEX_ELEMENTS)),
                                  code->GetBufferPointer(), code->GetBufferSize(), &layout);
        code->Release();
    }
    for (int i = 0; i < NUM_PIXEL_SHADERS; i++) {
        ID3DBlob *code = compile(shaderText(i + 1), level_10 ? "ps_4_0" : "ps_4_0_level_9_1",
                                 "D3D11Ffp::create_fragment_shader(): can't compile fragment "
                                 "shader\n%s");
        if (code == nullptr)
            continue;
        device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr,
                                  &pixel_shaders[i]);
        code->Release();
    }
    D3D11_BUFFER_DESC desc = {sizeof(transform.mat), D3D11_USAGE_DEFAULT,
                              D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    device->CreateBuffer(&desc, nullptr, &constant_buffer);
}

void D3D11Ffp::create_buffers() {
    ID3D11Device *device = D3D11Ext::getDevice();
    if (device == nullptr)
        return;
    create_shaders();
    if (vertex_ring.buffer == nullptr)
        make_ring(vertex_ring, START_CAPACITY, 1);
    if (index_ring.buffer == nullptr)
        make_ring(index_ring, START_CAPACITY, 0);
    if (screen_buffer)
        return;
    D3D11_BUFFER_DESC desc = {sizeof(SCREEN_TRIANGLE), D3D11_USAGE_IMMUTABLE,
                              D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    D3D11_SUBRESOURCE_DATA data = {SCREEN_TRIANGLE, 0, 0};
    device->CreateBuffer(&desc, &data, &screen_buffer);
}

/* A ring made anew for capacity entries and bound; one whose buffer could not be made has no
 * capacity, so the next batch tries again.
 */
void D3D11Ffp::make_ring(Ring &ring, int capacity, int vertices) {
    releaseObject(ring.buffer);
    ID3D11Device *device = D3D11Ext::getDevice();
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    const UINT entry_size = vertices ? VERTEX_SIZE : INDEX_SIZE;
    D3D11_BUFFER_DESC desc = {UINT(capacity) * entry_size, D3D11_USAGE_DYNAMIC,
                              UINT(vertices ? D3D11_BIND_VERTEX_BUFFER : D3D11_BIND_INDEX_BUFFER),
                              D3D11_CPU_ACCESS_WRITE, 0, 0};
    device->CreateBuffer(&desc, nullptr, &ring.buffer);
    ring.capacity = ring.buffer ? capacity : 0;
    ring.position = 0;
    UINT stride = VERTEX_SIZE, offset = 0;
    if (vertices)
        context->IASetVertexBuffers(0, 1, &ring.buffer, &stride, &offset);
    else
        context->IASetIndexBuffer(ring.buffer, DXGI_FORMAT_R16_UINT, 0);
}

// A ring below twice the batch becomes four times the batch.
void D3D11Ffp::grow(int num_vertices, int num_indices) {
    if (vertex_ring.capacity < 2 * num_vertices)
        make_ring(vertex_ring, 4 * num_vertices, 1);
    if (index_ring.capacity < 2 * num_indices)
        make_ring(index_ring, 4 * num_indices, 0);
}

void D3D11Ffp::bind_batch() const {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    UINT stride = VERTEX_SIZE, offset = 0;
    context->IASetInputLayout(layout);
    context->IASetVertexBuffers(0, 1, &vertex_ring.buffer, &stride, &offset);
    context->IASetIndexBuffer(index_ring.buffer, DXGI_FORMAT_R16_UINT, 0);
}

/* State.
 */

int D3D11Ffp::isEnabled() const {
    return enabled;
}

void D3D11Ffp::enable(int mode) {
    enabled = 1;
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context == nullptr)
        return;
    create_buffers();
    context->VSSetShader(vertex_shader, nullptr, 0);
    context->GSSetShader(nullptr, nullptr, 0);
    int index = getPixelShaderIndex(mode);
    if (index >= 0)
        context->PSSetShader(pixel_shaders[index], nullptr, 0);
    context->VSSetConstantBuffers(0, 1, &constant_buffer);
    bind_batch();
}

void D3D11Ffp::disable() {
    enabled = 0;
}

void D3D11Ffp::setOrtho(int width, int height) {
    setTransform(getPixelOrtho(width, height));
}

void D3D11Ffp::setTransform(const mat4 &value) {
    transform = value;
    if (enabled)
        upload_transform();
}

void D3D11Ffp::getTransform(mat4 &value) const {
    value = transform;
}

void D3D11Ffp::upload_transform() const {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context && constant_buffer)
        context->UpdateSubresource(constant_buffer, 0, nullptr, transform.mat, 0, 0);
}

/* Drawing.
 */

void D3D11Ffp::renderLines(const Vertex *vertices, int num_vertices,
                           const unsigned short *indices, int num_indices) {
    render(D3D11_PRIMITIVE_TOPOLOGY_LINELIST, vertices, num_vertices, indices, num_indices);
}

void D3D11Ffp::renderTriangles(const Vertex *vertices, int num_vertices,
                               const unsigned short *indices, int num_indices) {
    render(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, vertices, num_vertices, indices, num_indices);
}

void D3D11Ffp::render(int topology, const Vertex *vertices, int num_vertices,
                      const unsigned short *indices, int num_indices) {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (num_vertices <= 0 || num_indices <= 0 || context == nullptr)
        return;
    if (num_vertices > MAX_VERTICES) {
        Log::error("D3D11Ffp::render(): %d vertices are more than 16-bit indices reach\n",
                   num_vertices);
        return;
    }
    create_buffers();
    grow(num_vertices, num_indices);
    write(context, vertex_ring.buffer, vertex_ring.position, vertex_ring.capacity, vertices,
          num_vertices, VERTEX_SIZE, "D3D11Ffp::render(): can't map vertices buffer\n");
    write(context, index_ring.buffer, index_ring.position, index_ring.capacity, indices,
          num_indices, INDEX_SIZE, "D3D11Ffp::render(): can't map indices buffer\n");
    if (!enabled)
        bind_batch();
    if (vertex_ring.buffer == nullptr || index_ring.buffer == nullptr)
        return;
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(topology));
    context->DrawIndexed(UINT(num_indices), UINT(index_ring.position), INT(vertex_ring.position));
    vertex_ring.position += num_vertices;
    index_ring.position += num_indices;
}

void D3D11Ffp::renderScreen() {
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context == nullptr)
        return;
    create_buffers();
    UINT stride = VERTEX_SIZE, offset = 0;
    context->IASetInputLayout(layout);
    context->IASetVertexBuffers(0, 1, &screen_buffer, &stride, &offset);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->Draw(3, 0);
    if (enabled)
        context->IASetVertexBuffers(0, 1, &vertex_ring.buffer, &stride, &offset);
}
