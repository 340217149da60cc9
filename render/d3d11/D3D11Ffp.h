/* D3D11Ffp: the Direct3D 11 fixed-function layer. One vertex program and a pixel program per
 * drawing mode stand in for the fixed-function pipeline Direct3D 11 lacks: 0 texture times
 * colour, 6 two-half blend, 7 colour only, 8 radial lookup, 9 gamma, 10 YUV to RGB. Every pixel
 * program writes its colour to targets 0 and 1. Modes 1 to 5 (multisampled and depth-compared
 * textures) use the texture times colour program: the platform's compiler takes neither
 * multisampled textures nor comparison samplers. Below feature level 10.0 the programs are
 * compiled for the level-9.1 profiles.
 *
 * Batches stream through one dynamic vertex buffer and one dynamic index buffer filled like
 * rings: a batch is written behind the earlier ones (no-overwrite maps), and the buffer is
 * discarded only when a batch does not fit in what is left. A ring whose capacity is below
 * twice a batch grows to four times that batch. Each batch is drawn with its base vertex, so
 * the caller's 16-bit indices are copied as they are and never wrap.
 *
 * The transform lives in a 64-byte constant buffer at vertex slot 0: the vertex program takes
 * x, y, z and 1 times the matrix's four columns. It is uploaded when set while enabled only.
 *
 * Rules of use:
 * - Main thread only. D3D11Ext::init makes the one instance (through create) for every device
 *   it adopts, and D3D11Ext::shutdown deletes it.
 * - Programs, layout and buffers appear on first use, not at construction.
 * - Callers of renderScreen set the identity transform first: the triangle is transformed too.
 */

#pragma once

#include "math/Mat4.h"
#include "platform/Ffp.h"

struct ID3D11Buffer;
struct ID3D11InputLayout;
struct ID3D11PixelShader;
struct ID3D11VertexShader;

class D3D11Ffp : public Ffp {
public:
    enum {
        NUM_PIXEL_SHADERS = 6,
        NUM_MODES = 11,
        START_CAPACITY = 1024,
    };

    D3D11Ffp();
    ~D3D11Ffp() override;

    // The creator that D3D11Ext::init calls.
    static Ffp *create();
    // The pixel program index of an enable mode; -1 for modes outside 0-10.
    static int getPixelShaderIndex(int mode);
    // The program texts: 0 the vertex program, 1 to 6 the pixel programs; null past them.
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
        ID3D11Buffer *buffer = nullptr;
        int capacity = 0;
        int position = 0;
    };

    void create_shaders();
    void create_buffers();
    // vertices: 1 for the vertex ring, 0 for the index ring.
    void make_ring(Ring &ring, int capacity, int vertices);
    void grow(int num_vertices, int num_indices);
    void bind_batch() const;
    void upload_transform() const;
    void render(int topology, const Vertex *vertices, int num_vertices,
                const unsigned short *indices, int num_indices);

    int enabled = 0;
    mat4 transform;
    int shaders_created = 0;
    ID3D11VertexShader *vertex_shader = nullptr;
    ID3D11PixelShader *pixel_shaders[NUM_PIXEL_SHADERS] = {};
    ID3D11InputLayout *layout = nullptr;
    ID3D11Buffer *constant_buffer = nullptr;
    ID3D11Buffer *screen_buffer = nullptr;
    Ring vertex_ring;
    Ring index_ring;
};
