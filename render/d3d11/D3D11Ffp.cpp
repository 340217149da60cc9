/*
 * Streams caller geometry into two dynamic buffers and draws it with embedded programs standing in
 * for a fixed-function pipeline. Device objects are made lazily: enabling a mode or drawing first
 * runs create_buffers, which fills in whatever is missing. A batch then goes through grow, two
 * writes and one indexed draw, and only after the draw do the ring positions move on. The enabled
 * flag decides who binds: while it is set, the layout and ring buffers are taken to be on the
 * context already, so code that replaces a ring or binds another vertex buffer must put the
 * binding right itself.
 */
#include "render/d3d11/D3D11Ffp.h"

#include "corelib/Log.h"
#include "corelib/Resource.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"
#include "render/d3d11/ffp/programs.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// The stride of the vertex ring and of the screen triangle; the offsets in VERTEX_ELEMENTS are
// taken from the same struct, so a change to Ffp::Vertex moves both together.
constexpr UINT VERTEX_SIZE = sizeof(Ffp::Vertex);
constexpr UINT INDEX_SIZE = sizeof(unsigned short);
// Feature level 10.0: below it the level-9.1 set of programs is used.
constexpr int LEVEL_10_0 = 0xa000;

// The programs of the two sets: the vertex program, then the pixel program of each mode.
// Below level 10.0 modes 1 to 5 share mode 0's program.
const char **const LEVEL_10_PROGRAMS[1 + D3D11Ffp::NUM_MODES] = {
    vertex_4_0, mode0_4_0, mode1_4_0, mode2_4_0, mode3_4_0, mode4_4_0,
    mode5_4_0,  mode6_4_0, mode7_4_0, mode8_4_0, mode9_4_0, mode10_4_0,
};
// The repeats must stand next to each other: create_shaders finds a shared program by comparing an
// entry's pointer with the one before it.
const char **const LEVEL_9_PROGRAMS[1 + D3D11Ffp::NUM_MODES] = {
    vertex_4_0_level_9_1, mode0_4_0_level_9_1, mode0_4_0_level_9_1, mode0_4_0_level_9_1,
    mode0_4_0_level_9_1,  mode0_4_0_level_9_1, mode0_4_0_level_9_1, mode6_4_0_level_9_1,
    mode7_4_0_level_9_1,  mode8_4_0_level_9_1, mode9_4_0_level_9_1, mode10_4_0_level_9_1,
};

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

// Maps count entries at the ring's position (starting it again when they do not fit) and
// copies them in; the message when the map fails.
void write(ID3D11DeviceContext *context, ID3D11Buffer *buffer, int &position, int capacity,
           const void *data, int count, UINT entry_size, const char *message) {
    // No-overwrite promises the driver that entries the GPU may still read stay untouched. That
    // holds because render moves the position past each batch it has drawn.
    D3D11_MAP type = D3D11_MAP_WRITE_NO_OVERWRITE;
    // With capacity 1024, position 900 and 200 entries, 1100 exceeds 1024, so the batch goes to
    // entry 0 of fresh storage. A batch that ends exactly at the capacity still fits. The
    // restarted position goes back through the reference, and render draws from it.
    if (position + count > capacity) {
        position = 0;
        type = D3D11_MAP_WRITE_DISCARD;
    }
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // A null buffer, left by a failed creation, takes the same error path as a failed map.
    if (buffer == nullptr || FAILED(context->Map(buffer, 0, type, 0, &mapped)) ||
        mapped.pData == nullptr) {
        Log::error("%s", message);
        return;
    }
    // The position counts entries, so it is scaled to bytes here; the cast to size_t comes first,
    // which keeps the product out of int arithmetic.
    memcpy(static_cast<unsigned char *>(mapped.pData) + size_t(position) * entry_size, data,
           size_t(count) * entry_size);
    context->Unmap(buffer, 0);
}

} // namespace

// No device call is made here, so an instance can exist before there is anything to draw. The
// identity gives getTransform a defined answer before the first set.
D3D11Ffp::D3D11Ffp() {
    transform.setIdentity();
}

D3D11Ffp::~D3D11Ffp() {
    // Slots that share a pixel program each hold a reference of their own, taken in
    // create_shaders, so releasing slot by slot balances the count.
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

// Valid indices run from 0 to NUM_MODES inclusive, because the vertex program takes the first
// place. Index 4 is thus mode 3: mode3_4_0 at level 0xb000, and mode 0's program below level 10.0.
const char **D3D11Ffp::getProgram(int feature_level, int index) {
    if (index < 0 || index > NUM_MODES)
        return nullptr;
    return (feature_level >= LEVEL_10_0 ? LEVEL_10_PROGRAMS : LEVEL_9_PROGRAMS)[index];
}

/* Programs and buffers.
 */

/* The programs of the device's level from their resources. Modes sharing a resource share
 * its program object.
 */
void D3D11Ffp::create_shaders() {
    ID3D11Device *device = D3D11Ext::getDevice();
    if (shaders_created || device == nullptr)
        return;
    // Set before anything is loaded, so the work is tried once per instance. A program that fails
    // to load or compile into an object stays null and is not tried again at each draw.
    shaders_created = 1;
    const int level = D3D11Ext::getFeatureLevel();
    int size = 0;
    std::unique_ptr<char[]> code(Resource::load(getProgram(level, 0), size));
    if (code) {
        device->CreateVertexShader(code.get(), SIZE_T(size), nullptr, &vertex_shader);
        // Direct3D checks the layout against the input signature in the vertex program's bytecode,
        // so this must happen while code still holds that program, before the loop replaces it.
        device->CreateInputLayout(VERTEX_ELEMENTS, UINT(std::size(VERTEX_ELEMENTS)), code.get(),
                                  SIZE_T(size), &layout);
    }
    for (int mode = 0; mode < NUM_MODES; mode++) {
        const char **program = getProgram(level, 1 + mode);
        // Index 1 + mode is this mode's program, so index mode is the previous mode's. Below level
        // 10.0 modes 1 to 5 match in turn and copy the pointer along, leaving one object with six
        // references; mode 6 differs and loads its own.
        if (mode > 0 && program == getProgram(level, mode)) {
            pixel_shaders[mode] = pixel_shaders[mode - 1];
            if (pixel_shaders[mode])
                pixel_shaders[mode]->AddRef();
            continue;
        }
        code.reset(Resource::load(program, size));
        if (code)
            device->CreatePixelShader(code.get(), SIZE_T(size), nullptr, &pixel_shaders[mode]);
    }
    // Default usage, since upload_transform fills it with UpdateSubresource and not through a map.
    D3D11_BUFFER_DESC desc = {sizeof(transform.mat), D3D11_USAGE_DEFAULT,
                              D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    device->CreateBuffer(&desc, nullptr, &constant_buffer);
}

// Runs before every draw and at enable, so each part is made only when it is missing. A ring or
// screen buffer whose creation failed is therefore tried again at the next call.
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
    // An immutable buffer can't be written later, so the triangle has to be handed over at
    // creation.
    D3D11_BUFFER_DESC desc = {sizeof(SCREEN_TRIANGLE), D3D11_USAGE_IMMUTABLE,
                              D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    D3D11_SUBRESOURCE_DATA data = {SCREEN_TRIANGLE, 0, 0};
    device->CreateBuffer(&desc, &data, &screen_buffer);
}

/* A ring made anew for capacity entries and bound; one whose buffer could not be made has no
 * capacity, so the next batch tries again.
 */
void D3D11Ffp::make_ring(Ring &ring, int capacity, int vertices) {
    // The old buffer may still be bound or in use by earlier draws; the runtime keeps it alive for
    // those, so only this class's reference is dropped.
    releaseObject(ring.buffer);
    ID3D11Device *device = D3D11Ext::getDevice();
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    const UINT entry_size = vertices ? VERTEX_SIZE : INDEX_SIZE;
    D3D11_BUFFER_DESC desc = {UINT(capacity) * entry_size, D3D11_USAGE_DYNAMIC,
                              UINT(vertices ? D3D11_BIND_VERTEX_BUFFER : D3D11_BIND_INDEX_BUFFER),
                              D3D11_CPU_ACCESS_WRITE, 0, 0};
    device->CreateBuffer(&desc, nullptr, &ring.buffer);
    ring.capacity = ring.buffer ? capacity : 0;
    // A new buffer holds nothing yet, so writing starts at entry 0.
    ring.position = 0;
    UINT stride = VERTEX_SIZE, offset = 0;
    // Binding here is what lets a ring grow while the layer is enabled: render skips bind_batch
    // then, and without this the draw would read the old buffer.
    if (vertices)
        context->IASetVertexBuffers(0, 1, &ring.buffer, &stride, &offset);
    else
        context->IASetIndexBuffer(ring.buffer, DXGI_FORMAT_R16_UINT, 0);
}

// A ring below twice the batch becomes four times the batch.
void D3D11Ffp::grow(int num_vertices, int num_indices) {
    // A batch of 512 keeps a ring of 1024, as 1024 is not below 1024; a batch of 600 needs 1200
    // and gets a ring of 2400. Afterwards a batch fits even when write has to start again at entry
    // 0.
    if (vertex_ring.capacity < 2 * num_vertices)
        make_ring(vertex_ring, 4 * num_vertices, 1);
    if (index_ring.capacity < 2 * num_indices)
        make_ring(index_ring, 4 * num_indices, 0);
}

// Both buffers are bound from their start. The place of a batch is passed to DrawIndexed instead,
// so nothing has to be bound again between batches.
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

// The matrix is not uploaded here: one set while disabled reaches only the member, so callers set
// the transform after enabling. A mode out of range leaves the bound pixel program as it is.
void D3D11Ffp::enable(int mode) {
    enabled = 1;
    ID3D11DeviceContext *context = D3D11Ext::getContext();
    if (context == nullptr)
        return;
    create_buffers();
    context->VSSetShader(vertex_shader, nullptr, 0);
    context->GSSetShader(nullptr, nullptr, 0);
    if (mode >= 0 && mode < NUM_MODES)
        context->PSSetShader(pixel_shaders[mode], nullptr, 0);
    context->VSSetConstantBuffers(0, 1, &constant_buffer);
    bind_batch();
}

// Only the flag changes and the context keeps its bindings. From here on each batch binds its own
// layout and buffers, but no programs, so it draws with whichever programs are bound.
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

// The null box means the whole constant buffer is replaced, as Direct3D 11.0 expects for constant
// buffers.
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
    // This order matters: the rings must exist before grow compares capacities, and must have
    // their final size before write picks a position.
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
    // The vertex position is the base added to each index: with the batch at vertex 900, index 3
    // reads vertex 903. The index position selects where reading starts.
    context->DrawIndexed(UINT(num_indices), UINT(index_ring.position), INT(vertex_ring.position));
    vertex_ring.position += num_vertices;
    index_ring.position += num_indices;
}

// Sets no programs, so the caller enables a mode or binds its own first.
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
    // Batches drawn while enabled rely on the vertex ring being in slot 0, where the triangle now
    // sits. The index ring needs no such repair, as Draw doesn't touch it.
    if (enabled)
        context->IASetVertexBuffers(0, 1, &vertex_ring.buffer, &stride, &offset);
}
