/* GLFfp: the OpenGL fixed-function layer. A core-profile context has no fixed-function
 * pipeline, so this layer brings one vertex program and eight fragment programs of its own
 * (GLSL 1.50, see GLFfpShaders), streams every batch through one vertex ring and one index
 * ring, and keeps a static triangle that covers the screen.
 *
 * The rings: a batch is written after the previous one with unsynchronised mapping, so the
 * driver never waits for the GPU to finish with earlier batches. A ring grows to four times a
 * batch that fills more than half of it; a batch that does not fit in what is left orphans the
 * ring (a fresh store of the same size) and starts again at 0. Indices are 16-bit and address
 * the vertex ring from its start, so a batch whose vertices would end past vertex 65536 also
 * starts the ring again: its indices plus the position would wrap.
 *
 * The transform goes to the programs as the constant vertex attributes 3-6 (its rows), so no
 * program needs a uniform for it; it is sent when set while enabled, and again by every enable.
 *
 * Rules of use:
 * - Main thread only, with the context that created it current; GLExt::init makes the one
 *   instance, GLExt::shutdown deletes it before the context goes.
 * - Programs and buffers appear on the first enable or draw, not at construction.
 * - Callers of renderScreen set the identity transform first: the triangle is transformed too.
 */

#pragma once

#include "math/Mat4.h"
#include "platform/Ffp.h"

class GLFfp : public Ffp {
public:
    enum {
        NUM_PROGRAMS = 8,
        NUM_MODES = 11,
        START_CAPACITY = 1024,
    };

    GLFfp();
    ~GLFfp() override;

    // The creator that GLExt::init calls.
    static Ffp *create();
    // The program index of an enable mode; -1 for modes outside 0-10.
    static int getProgramIndex(int mode);
    // The program of a mode once created; 0 before, for a failed link or an unknown mode.
    unsigned int getProgram(int mode) const;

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
    // One streaming buffer; capacity and position count entries of the given size.
    struct Ring {
        int capacity = 0;
        int position = 0;
        unsigned int buffer = 0;
    };

    void create_programs();
    void create_buffers();
    void bind_batch() const;
    void upload_transform() const;
    void render(unsigned int primitive, const Vertex *vertices, int num_vertices,
                const unsigned short *indices, int num_indices);
    // Maps room for count entries of the ring (growing or orphaning it first); null on failure.
    static void *map(Ring &ring, unsigned int target, int count, int entry_size, int limit);

    int enabled = 0;
    mat4 transform;
    unsigned int programs[NUM_PROGRAMS] = {};
    int programs_created = 0;
    Ring vertex_ring;
    Ring index_ring;
    unsigned int batch_array = 0;
    unsigned int screen_array = 0;
    unsigned int screen_buffer = 0;
};
