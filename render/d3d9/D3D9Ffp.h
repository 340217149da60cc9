/* D3D9Ffp: the Direct3D 9 fixed-function layer. The engine drives Direct3D 9 without its own
 * fixed-function pipeline: one shader model 2.0 vertex program and six pixel programs,
 * assembled from text by D3DX on first use, stand in for it (modes 0 to 5 share the texture
 * times colour program; 6 two-half blend, 7 colour only, 8 radial lookup, 9 gamma, 10 YUV to
 * RGB). Every pixel program writes its colour to targets 0 and 1.
 *
 * Batches stream through one dynamic vertex buffer and one dynamic index buffer filled like
 * rings: a batch is written behind the earlier ones (no-overwrite locks, so the driver never
 * waits), and the buffer is discarded only when a batch does not fit in what is left. A ring
 * whose capacity is below twice a batch grows to four times that batch. Indices are 16-bit and
 * address the vertex ring from the batch's base vertex, so they are copied as they are.
 *
 * The vertex colour is declared as four normalised bytes read in order (red, green, blue,
 * alpha), which is how the engine's vertex holds it; Direct3D's packed colour type would read
 * them as blue, green, red, alpha and swap red and blue.
 *
 * The transform goes to the vertex program's constants c0 to c3 (the matrix's columns); it is
 * uploaded when set while enabled. The ortho transform shifts by half a pixel, because
 * Direct3D 9 samples pixels at their corners, so that pixel edges land where OpenGL's do.
 *
 * Rules of use:
 * - Main thread only. D3D9Ext::init makes the one instance (through create) after every device
 *   creation and reset, and D3D9Ext::shutdown deletes it: none of its default-pool objects
 *   outlives the device state they were made for.
 * - Programs, declaration and buffers appear on first use, not at construction.
 * - Callers of renderScreen set the identity transform first: the triangle is transformed too.
 */

#pragma once

#include "math/Mat4.h"
#include "platform/Ffp.h"

struct IDirect3DDevice9;
struct IDirect3DVertexShader9;
struct IDirect3DPixelShader9;
struct IDirect3DVertexDeclaration9;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;

class D3D9Ffp : public Ffp {
public:
    enum {
        NUM_PIXEL_SHADERS = 6,
        NUM_MODES = 11,
        START_CAPACITY = 1024,
    };

    D3D9Ffp();
    ~D3D9Ffp() override;

    // The creator that D3D9Ext::init calls.
    static Ffp *create();
    // The pixel program index of an enable mode; -1 for modes outside 0-10.
    static int getPixelShaderIndex(int mode);
    // The assembly texts: 0 the vertex program, 1 to 6 the pixel programs.
    static const char *getShaderText(int index);

    int isEnabled() const override;
    void enable(int mode) override;
    void disable() override;
    void setOrtho(int width, int height) override;
    void setTransform(const mat4 &transform) override;
    void getTransform(mat4 &transform) const override;
    void renderLines(const Vertex *vertices, int num_vertices, const unsigned short *indices,
                     int num_indices) override;
    void renderTriangles(const Vertex *vertices, int num_vertices, const unsigned short *indices,
                         int num_indices) override;
    void renderScreen() override;

private:
    // One dynamic buffer; capacity and position count entries.
    struct Ring {
        int capacity = 0;
        int position = 0;
    };

    void create_shaders();
    void create_buffers();
    void grow(int num_vertices, int num_indices);
    void bind_batch() const;
    void upload_transform() const;
    void upload(const Vertex *vertices, int num_vertices, const unsigned short *indices,
                int num_indices);
    void render(int primitive, int primitive_size, const Vertex *vertices, int num_vertices,
                const unsigned short *indices, int num_indices);

    int enabled = 0;
    mat4 transform;
    int shaders_created = 0;
    IDirect3DVertexShader9 *vertex_shader = nullptr;
    IDirect3DPixelShader9 *pixel_shaders[NUM_PIXEL_SHADERS] = {};
    IDirect3DVertexDeclaration9 *declaration = nullptr;
    IDirect3DVertexBuffer9 *vertex_buffer = nullptr;
    IDirect3DIndexBuffer9 *index_buffer = nullptr;
    IDirect3DVertexBuffer9 *screen_buffer = nullptr;
    Ring vertex_ring;
    Ring index_ring;
};
