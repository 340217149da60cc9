/*
 * Draws batches of coloured, textured vertices with built-in shader programs, streaming them
 * through two ring buffers. enable makes the programs and buffers on first use and binds them with
 * the mode's pixel program; a batch is then copied behind the last one and drawn from there, and
 * the ring positions move on. While the enabled flag is set, batches count on those bindings and
 * new matrices go straight to the vertex program; while it is clear, each batch binds its buffers
 * itself. enable does not send the stored matrix, so set the matrix after it.
 */
#include "render/d3d9/D3D9Ffp.h"

#include "corelib/Log.h"
#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr UINT VERTEX_SIZE = sizeof(Ffp::Vertex);
constexpr UINT INDEX_SIZE = sizeof(unsigned short);
constexpr DWORD DYNAMIC_USAGE = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
// A ring that starts again discards its old contents; one written behind them keeps them.
constexpr DWORD WRAP_LOCK = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
constexpr DWORD APPEND_LOCK = D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;

// Pixel program of each enable mode: modes 0 to 5 share texture times colour.
const int MODE_PIXEL_SHADERS[D3D9Ffp::NUM_MODES] = {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5};

// Entry 0 is the vertex program, so pixel program n is entry n + 1. Each pixel program writes the
// same colour to oC0 and oC1, so a second bound target receives it too. In the YUV program, U = V
// = 128/255 with Y = 16/255 comes out near 0 in all three colour channels, and Y = 235/255 near 1.
const char *const SHADER_TEXTS[1 + D3D9Ffp::NUM_PIXEL_SHADERS] = {
    // Position times the transform in c0 to c3; texture coordinates and colour passed on.
    "vs.2.0\ndcl_position v0\ndcl_texcoord v1\ndcl_color v2\nmul r0, c0, v0.x\n"
    "mad r0, c1, v0.y, r0\nmad r0, c2, v0.z, r0\nmad oPos, c3, v0.w, r0\nmov oT0, v1\n"
    "mov oD0, v2\n",
    // Texture times colour.
    "ps.2.0\ndcl t0\ndcl v0\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, v0\nmov oC0, r0\n"
    "mov oC1, r0\n",
    // Two halves: the lower half's alpha times p plus q weighs the upper half against it.
    "ps.2.0\ndcl t0\ndcl v0\ndcl_2d s0\ndef c0, 0.0, 0.5, 0.0, 0.0\nadd r1.xy, t0, c0\n"
    "texld r0, t0, s0\ntexld r1, r1, s0\nmad_sat r1.w, r1.w, t0.z, t0.w\n"
    "lrp r0.xyz, r1.w, r0, r1\nmul r0, r0, v0\nmov oC0, r0\nmov oC1, r0\n",
    // Colour only.
    "ps.2.0\ndcl v0\nmov oC0, v0\nmov oC1, v0\n",
    // Radial lookup: twice the distance from (p, 0.5) samples row 0.5, mixed by q.
    "ps.2.0\ndcl t0\ndcl v0\ndcl_2d s0\ndef c0, 0.0, 0.5, 2.0, 0.0\nsub r1.x, t0, t0.z\n"
    "sub r1.y, t0, c0.y\nmov r1.z, c0.x\ndp3 r1.x, r1, r1\nrsq r1.x, r1.x\nrcp r1.x, r1.x\n"
    "mul r1.x, r1.x, c0.z\nmov r1.y, c0\ntexld r0, t0, s0\ntexld r1, r1, s0\n"
    "lrp r1, t0.w, r1, r0\nmul r0, r1, v0\nmov oC0, r0\nmov oC1, r0\n",
    // Gamma 1 / 2.2 on the colour channels.
    "ps.2.0\ndcl t0\ndcl v0\ndcl_2d s0\ndef c0, 0.4545, 0.0, 0.0, 0.0\ntexld r0, t0, s0\n"
    "pow r0.x, r0.x, c0.x\npow r0.y, r0.y, c0.x\npow r0.z, r0.z, c0.x\nmul r0, r0, v0\n"
    "mov oC0, r0\nmov oC1, r0\n",
    // YUV to RGB: the texture holds Y, U, V and alpha.
    "ps.2.0\ndcl t0\ndcl v0\ndcl_2d s0\ndef c0, -0.872, 0.534, -1.083, 1.164\n"
    "def c1, 1.596, -0.813, -0.392, 2.017\ntexld r0, t0, s0\nmad r1, r0.x, c0.w, c0\n"
    "mad r1.x, r0.z, c1.x, r1.x\nmad r1.y, r0.z, c1.y, r1.y\nmad r1.y, r0.y, c1.z, r1.y\n"
    "mad r1.z, r0.y, c1.w, r1.z\nmov r1.w, r0.w\nmul r1, r1, v0\nmov oC0, r1\nmov oC1, r1\n",
};

// The engine's vertex; its colour bytes are red, green, blue, alpha in that order.
const D3DVERTEXELEMENT9 VERTEX_ELEMENTS[] = {
    {0, offsetof(Ffp::Vertex, position), D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT,
     D3DDECLUSAGE_POSITION, 0},
    {0, offsetof(Ffp::Vertex, texcoord), D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT,
     D3DDECLUSAGE_TEXCOORD, 0},
    {0, offsetof(Ffp::Vertex, color), D3DDECLTYPE_UBYTE4N, D3DDECLMETHOD_DEFAULT,
     D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END(),
};

// Texture coordinates 0 to 2 over the triangle put 0 to 1 over the screen inside it.
const Ffp::Vertex SCREEN_TRIANGLE[3] = {
    {{-1.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {255, 255, 255, 255}},
    {{3.0f, -1.0f, 0.0f}, {2.0f, 0.0f, 0.0f, 0.0f}, {255, 255, 255, 255}},
    {{-1.0f, 3.0f, 0.0f}, {0.0f, 2.0f, 0.0f, 0.0f}, {255, 255, 255, 255}},
};

// Nulling the pointer makes a repeated release harmless and shows create_buffers and grow what has
// to be made again.
template <class Object>
void release(Object *&object) {
    if (object)
        object->Release();
    object = nullptr;
}

// The assembled tokens of a text; null (after the message with the assembler's text) on failure.
ID3DXBuffer *assemble(const char *text, const char *message) {
    if (d3d9.D3DXAssembleShader == nullptr)
        return nullptr;
    ID3DXBuffer *code = nullptr;
    ID3DXBuffer *errors = nullptr;
    HRESULT result =
        d3d9.D3DXAssembleShader(text, UINT(strlen(text)), nullptr, nullptr, 0, &code, &errors);
    if (FAILED(result) || code == nullptr) {
        const char *details = errors ? static_cast<const char *>(errors->GetBufferPointer()) : "";
        // The assembler's text lives inside errors, so it is logged before errors is released.
        Log::error(message, details);
        release(code);
    }
    release(errors);
    return code;
}

// Locks count entries at the ring's position (starting it again when they do not fit) and
// copies them in; the message when the lock fails.
template <class Buffer>
void write(Buffer *buffer, int &position, int capacity, const void *data, int count,
           UINT entry_size, const char *message) {
    DWORD flags = APPEND_LOCK;
    // With capacity 400 and position 300, 100 entries still fit behind the old ones, while 101
    // start again at 0. position is the caller's ring field, so the draw reads from the new start.
    if (position + count > capacity) {
        position = 0;
        flags = WRAP_LOCK;
    }
    void *locked = nullptr;
    UINT bytes = UINT(count) * entry_size;
    if (buffer == nullptr ||
        FAILED(buffer->Lock(UINT(position) * entry_size, bytes, &locked, flags)) ||
        locked == nullptr) {
        Log::error("%s", message);
        return;
    }
    memcpy(locked, data, bytes);
    buffer->Unlock();
}

} // namespace

D3D9Ffp::D3D9Ffp() {
    transform.setIdentity();
}

D3D9Ffp::~D3D9Ffp() {
    release(vertex_shader);
    for (IDirect3DPixelShader9 *&shader : pixel_shaders)
        release(shader);
    release(declaration);
    release(vertex_buffer);
    release(index_buffer);
    release(screen_buffer);
    vertex_ring = {};
    index_ring = {};
}

Ffp *D3D9Ffp::create() {
    return new D3D9Ffp();
}

// Mode 6 gives program 1 and modes 0 to 5 give program 0; -1 marks a mode out of range, for which
// enable leaves the bound pixel program alone.
int D3D9Ffp::getPixelShaderIndex(int mode) {
    return mode >= 0 && mode < NUM_MODES ? MODE_PIXEL_SHADERS[mode] : -1;
}

const char *D3D9Ffp::getShaderText(int index) {
    return index >= 0 && index <= NUM_PIXEL_SHADERS ? SHADER_TEXTS[index] : nullptr;
}

/* Programs and buffers.
 */

void D3D9Ffp::create_shaders() {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (shaders_created || device == nullptr)
        return;
    // Set before the work is tried, so a program that fails to assemble is logged once and not
    // tried again at each enable; another attempt takes a new layer.
    shaders_created = 1;
    if (ID3DXBuffer *code = assemble(SHADER_TEXTS[0], "D3D9Ffp::create_vertex_shader(): can't "
                                                      "assembly vertex shader\n%s")) {
        device->CreateVertexShader(static_cast<const DWORD *>(code->GetBufferPointer()),
                                   &vertex_shader);
        code->Release();
    }
    for (int i = 0; i < NUM_PIXEL_SHADERS; i++) {
        ID3DXBuffer *code = assemble(SHADER_TEXTS[i + 1], "D3D9Ffp::create_fragment_shader(): "
                                                          "can't assembly fragment shader\n%s");
        if (code == nullptr)
            continue;
        device->CreatePixelShader(static_cast<const DWORD *>(code->GetBufferPointer()),
                                  &pixel_shaders[i]);
        code->Release();
    }
}

void D3D9Ffp::create_buffers() {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (device == nullptr)
        return;
    if (declaration == nullptr)
        device->CreateVertexDeclaration(VERTEX_ELEMENTS, &declaration);
    // Once both buffers exist, calling this before every batch costs only the tests.
    if (vertex_buffer == nullptr || index_buffer == nullptr)
        grow(START_CAPACITY, START_CAPACITY);
}

/* A ring below twice the batch becomes four times the batch, made anew and bound; the screen
 * triangle is made with the first rings.
 */
void D3D9Ffp::grow(int num_vertices, int num_indices) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (device == nullptr)
        return;
    // A ring whose buffer could not be made has no capacity, so the next batch tries again.
    if (vertex_ring.capacity < 2 * num_vertices) {
        release(vertex_buffer);
        // For 300 vertices a ring of 500 is below the 600 asked for and gives way to one of 1200,
        // written from 0.
        vertex_ring = {4 * num_vertices, 0};
        if (FAILED(device->CreateVertexBuffer(UINT(vertex_ring.capacity) * VERTEX_SIZE,
                                              DYNAMIC_USAGE, 0, D3DPOOL_DEFAULT, &vertex_buffer,
                                              nullptr)))
            vertex_ring = {};
        // Bound at once because upload does not bind again while enabled; stream 0 would otherwise
        // not follow the change of buffer.
        device->SetStreamSource(0, vertex_buffer, 0, VERTEX_SIZE);
    }
    if (index_ring.capacity < 2 * num_indices) {
        release(index_buffer);
        index_ring = {4 * num_indices, 0};
        if (FAILED(device->CreateIndexBuffer(UINT(index_ring.capacity) * INDEX_SIZE, DYNAMIC_USAGE,
                                             D3DFMT_INDEX16, D3DPOOL_DEFAULT, &index_buffer,
                                             nullptr)))
            index_ring = {};
        device->SetIndices(index_buffer);
    }
    if (screen_buffer)
        return;
    device->CreateVertexBuffer(sizeof(SCREEN_TRIANGLE), D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                               &screen_buffer, nullptr);
    void *locked = nullptr;
    if (screen_buffer && SUCCEEDED(screen_buffer->Lock(0, 0, &locked, 0)) && locked) {
        memcpy(locked, SCREEN_TRIANGLE, sizeof(SCREEN_TRIANGLE));
        screen_buffer->Unlock();
    }
}

void D3D9Ffp::bind_batch() const {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, vertex_buffer, 0, VERTEX_SIZE);
    device->SetIndices(index_buffer);
}

/* State.
 */

int D3D9Ffp::isEnabled() const {
    return enabled;
}

void D3D9Ffp::enable(int mode) {
    enabled = 1;
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (device == nullptr)
        return;
    // Both calls must come before the bindings below, which would otherwise set null programs and
    // buffers. A program that could not be made stays null, and setting null puts that stage on
    // the device's fixed pipeline.
    create_shaders();
    create_buffers();
    device->SetVertexShader(vertex_shader);
    int index = getPixelShaderIndex(mode);
    if (index >= 0)
        device->SetPixelShader(pixel_shaders[index]);
    bind_batch();
}

// Only the flag changes: the device keeps the programs and buffers bound until something else
// replaces them.
void D3D9Ffp::disable() {
    enabled = 0;
}

// Maps pixels to clip space with y downwards, moved by half a pixel because Direct3D 9 pixel
// centres lie on whole numbers. At width 800, x = 0 gives -1.00125 and x = 800 gives 0.99875: a
// shift of 0.00125 where a pixel is 0.0025 wide. Depth becomes 0 for any z. Both sizes must be
// above zero.
void D3D9Ffp::setOrtho(int width, int height) {
    mat4 ortho;
    ortho.setIdentity();
    ortho.mat[0] = 2.0f / float(width);
    ortho.mat[5] = -2.0f / float(height);
    ortho.mat[10] = 0.0f;
    ortho.mat[12] = -1.0f - 1.0f / float(width);
    ortho.mat[13] = 1.0f + 1.0f / float(height);
    setTransform(ortho);
}

void D3D9Ffp::setTransform(const mat4 &value) {
    transform = value;
    // While disabled, constants c0 to c3 may belong to another program, so the matrix is only
    // kept, readable through getTransform.
    if (enabled)
        upload_transform();
}

void D3D9Ffp::getTransform(mat4 &value) const {
    value = transform;
}

// The columns are the constants that the vertex program multiplies by x, y, z and w.
void D3D9Ffp::upload_transform() const {
    // Four registers of four floats take the 16 values in memory order, so the translation in
    // elements 12 to 14 lands in c3.
    if (IDirect3DDevice9 *device = D3D9Ext::getDevice())
        device->SetVertexShaderConstantF(0, transform.mat, 4);
}

/* Drawing.
 */

void D3D9Ffp::renderLines(const Vertex *vertices, int num_vertices, const unsigned short *indices,
                          int num_indices) {
    render(D3DPT_LINELIST, 2, vertices, num_vertices, indices, num_indices);
}

void D3D9Ffp::renderTriangles(const Vertex *vertices, int num_vertices,
                              const unsigned short *indices, int num_indices) {
    render(D3DPT_TRIANGLELIST, 3, vertices, num_vertices, indices, num_indices);
}

void D3D9Ffp::upload(const Vertex *vertices, int num_vertices, const unsigned short *indices,
                     int num_indices) {
    create_buffers();
    // grow may replace a buffer and reset its position, so it has to run before the writes. A ring
    // it leaves in place holds at least twice the batch, which therefore fits when writing starts
    // again at 0.
    grow(num_vertices, num_indices);
    write(vertex_buffer, vertex_ring.position, vertex_ring.capacity, vertices, num_vertices,
          VERTEX_SIZE, "D3D9Ffp::render(): can't lock vertices buffer\n");
    write(index_buffer, index_ring.position, index_ring.capacity, indices, num_indices, INDEX_SIZE,
          "D3D9Ffp::render(): can't lock indices buffer\n");
    // While enabled, the bindings of enable and grow still hold, provided nothing else rebinds the
    // declaration, stream 0 or the indices in between.
    if (!enabled)
        bind_batch();
}

void D3D9Ffp::render(int primitive, int primitive_size, const Vertex *vertices, int num_vertices,
                     const unsigned short *indices, int num_indices) {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (num_vertices <= 0 || num_indices <= 0 || device == nullptr)
        return;
    if (num_vertices > MAX_VERTICES) {
        Log::error("D3D9Ffp::render(): %d vertices are more than 16-bit indices reach\n",
                   num_vertices);
        return;
    }
    upload(vertices, num_vertices, indices, num_indices);
    if (vertex_buffer == nullptr || index_buffer == nullptr)
        return;
    // The vertex position is the base that the device adds to each index, so the caller's indices
    // stay relative to their batch: at position 500, index 3 reads vertex 503. Seven triangle
    // indices draw two triangles, and the leftover one is dropped.
    device->DrawIndexedPrimitive(D3DPRIMITIVETYPE(primitive), INT(vertex_ring.position), 0,
                                 UINT(num_vertices), UINT(index_ring.position),
                                 UINT(num_indices / primitive_size));
    // Moved only after the draw, which needs the start of the batch.
    vertex_ring.position += num_vertices;
    index_ring.position += num_indices;
}

// Sets no programs or matrix: with the built-in vertex program, the triangle covers the screen
// when the matrix leaves its -1 to 3 span unchanged.
void D3D9Ffp::renderScreen() {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (device == nullptr)
        return;
    create_buffers();
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, screen_buffer, 0, VERTEX_SIZE);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    // The triangle took stream 0, and an enabled batch would not bind it again, so the ring is put
    // back here; when disabled, the next batch binds its own.
    if (enabled)
        device->SetStreamSource(0, vertex_buffer, 0, VERTEX_SIZE);
}
