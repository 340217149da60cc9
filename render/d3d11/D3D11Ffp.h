/* D3D11Ffp: the Direct3D 11 fixed-function layer. One vertex program and a pixel program per
 * drawing mode stand in for the fixed-function pipeline Direct3D 11 lacks: 0 texture times
 * colour, 1 to 4 sample 0 of a 2-, 4-, 8- or 16-sample texture at the texel the texture size
 * times the coordinate falls in, 5 a depth comparison against 0.99, 6 two-half blend, 7 colour
 * only, 8 radial lookup, 9 gamma, 10 YUV to RGB. Every pixel program writes its colour to
 * targets 0 and 1. The programs are bytecode embedded as resources (render/d3d11/ffp/, made
 * by the build): one set for feature level 10.0 and above, one for the level-9.1 profiles
 * below it, where modes 1 to 5 draw as mode 0.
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
        NUM_MODES = 11,
        START_CAPACITY = 1024,
    };

    D3D11Ffp();
    ~D3D11Ffp() override;

    // The creator that D3D11Ext::init calls.
    static Ffp *create();
    // The bytecode resource of a program of the set for the feature level: 0 the vertex
    // program, 1 + mode the pixel program of a mode; null past them.
    static const char **getProgram(int feature_level, int index);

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
    ID3D11PixelShader *pixel_shaders[NUM_MODES] = {};
    ID3D11InputLayout *layout = nullptr;
    ID3D11Buffer *constant_buffer = nullptr;
    ID3D11Buffer *screen_buffer = nullptr;
    Ring vertex_ring;
    Ring index_ring;
};
