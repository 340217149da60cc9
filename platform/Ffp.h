/* Ffp: the engine's immediate-mode drawing layer. Callers collect one batch of lines or
 * triangles as 32-byte vertices and 16-bit indices, and the graphics back end draws it in one
 * call with one of its built-in programs (chosen by number with enable) and a 4 x 4 transform.
 *
 * The batch is one process-wide record kept here; every back end derives its own Ffp and
 * implements the nine drawing operations. Constructing a back end's Ffp makes it the one that
 * get returns (and that the batches go to); destroying it restores the one it replaced, or
 * none; a layer destroyed while a later one is current just leaves the chain, so the later
 * one restores the layer before it. Without one, get is null and batches are collected and
 * dropped.
 *
 * A batch is built like this: beginTriangles (or beginLines); the indices of whole primitives,
 * numbered from the current vertex count (so added before their vertices), or explicit
 * indices; each vertex with addVertex, then setTexCoord and setColor on that last vertex;
 * endTriangles (or endLines) draws the batch with whatever texture and state the caller bound.
 * A vertex made from a position alone has texture coordinates 0 and an opaque white colour.
 *
 * Rules of use:
 * - Main thread only (the render thread of the frame); one batch at a time: beginning a batch
 *   discards whatever was collected.
 * - The storage grows to 2 x capacity + 2 x needed entries (at least 1024) and stays between
 *   batches, so a steady frame allocates nothing.
 * - Indices are 16-bit: a batch of more than 65536 vertices draws nothing and logs an error;
 *   callers end their batches well before (per texture, per glyph page).
 */

#pragma once

#include "math/Mat4.h"

#include <memory>

class Ffp {
public:
    struct Vertex {
        float position[3];
        float texcoord[4];
        unsigned char color[4];
    };

    // Indices are 16-bit.
    static constexpr int MAX_VERTICES = 65536;

    Ffp();
    virtual ~Ffp();
    Ffp(const Ffp &) = delete;
    Ffp &operator=(const Ffp &) = delete;

    // The back end's layer, or null before the render manager made one.
    static Ffp *get();
    // The transform of setOrtho for back ends that sample at pixel centres: x from 0 to width
    // and y from 0 to height onto -1 to 1 and 1 to -1, z dropped.
    static mat4 getPixelOrtho(int width, int height);

    // Non-zero between enable and disable.
    virtual int isEnabled() const = 0;
    // Binds the back end's built-in program number mode (0 to 10) and its buffers.
    virtual void enable(int mode) = 0;
    virtual void disable() = 0;
    // Pixel coordinates, origin at the top left and y downwards, onto the viewport.
    virtual void setOrtho(int width, int height) = 0;
    virtual void setTransform(const mat4 &transform) = 0;
    virtual void getTransform(mat4 &transform) const = 0;
    virtual void renderLines(const Vertex *vertices, int num_vertices,
                             const unsigned short *indices, int num_indices) = 0;
    virtual void renderTriangles(const Vertex *vertices, int num_vertices,
                                 const unsigned short *indices, int num_indices) = 0;
    // One triangle covering the viewport with texture coordinates 0 to 1 over it.
    virtual void renderScreen() = 0;

    static void beginLines();
    static void endLines();
    static int isLines();
    static void beginTriangles();
    static void endTriangles();
    static int isTriangles();

    static void addVertex(const Vertex &vertex);
    static void addVertex(const Vertex *vertices, int count);
    // A position of count components (1 to 3; missing ones 0).
    static void addVertex(const float *position, int count);
    static void addVertex(float x, float y, float z) {
        // The common case inline: drawing code adds vertices one by one, many per frame.
        if (batch.num_vertices < batch.vertex_capacity)
            batch.vertices[batch.num_vertices++] = {
                {x, y, z}, {0.0f, 0.0f, 0.0f, 0.0f}, {255, 255, 255, 255}};
        else
            add_vertex_growing(x, y, z);
    }
    // A new vertex at the origin for the caller to fill.
    static Vertex *addVertex();
    // count new vertices for the caller to fill whole; null for a count below 1, and (with an
    // error) when the batch cannot grow.
    static Vertex *addVertices(int count);
    // n triangles of vertices of their own: their indices, and 3 n vertices for the caller to
    // fill whole; null for a count below 1, and (with an error) when the batch cannot take them.
    static Vertex *addTriangles(int n);
    // The last vertex, or null in an empty batch.
    static Vertex *getVertex() {
        return batch.num_vertices ? &batch.vertices[batch.num_vertices - 1] : nullptr;
    }
    static int getNumVertices() { return batch.num_vertices; }
    static int getVertexCapacity();

    // On the last vertex: up to 4 coordinates, missing ones 0.
    static void setTexCoord(const float *texcoord, int count);
    static void setTexCoord(float s, float t, float p, float q) {
        if (Vertex *v = getVertex()) {
            v->texcoord[0] = s;
            v->texcoord[1] = t;
            v->texcoord[2] = p;
            v->texcoord[3] = q;
        }
    }
    // On the last vertex: floats are scaled by 255 and truncated, bytes taken as they are;
    // missing components are 255.
    static void setColor(const float *color, int count);
    static void setColor(float r, float g, float b, float a);
    static void setColor(const unsigned char *color, int count);
    // A float colour component as the float setters store it (NaN and below 0 give 0).
    static unsigned char toByte(float value) {
        const float scaled = value * 255.0f;
        if (!(scaled > 0.0f))
            return 0;
        return scaled >= 255.0f ? 255 : (unsigned char)scaled;
    }
    static void setColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
        if (Vertex *v = getVertex()) {
            v->color[0] = r;
            v->color[1] = g;
            v->color[2] = b;
            v->color[3] = a;
        }
    }

    static void addIndex(int i0);
    static void addIndices(int i0, int i1);
    static void addIndices(int i0, int i1, int i2);
    static void addIndices(int i0, int i1, int i2, int i3);
    // n lines (v, v + 1), n triangles (v, v + 1, v + 2) or n quads of two triangles
    // (v, v + 1, v + 2, v + 2, v + 3, v), v starting at the current vertex count.
    static void addLineIndices(int n);
    static void addTriangleIndices(int n);
    static void addQuadIndices(int n);
    static int getNumIndices();
    static int getIndexCapacity();

private:
    // Gives the helpers of Ffp.cpp the batch.
    friend struct FfpBatch;

    struct Batch {
        Ffp *owner = nullptr;
        int mode = 0; // 0 none, 1 lines, 2 triangles
        int num_vertices = 0;
        int vertex_capacity = 0;
        std::unique_ptr<Vertex[]> vertices;
        int num_indices = 0;
        int index_capacity = 0;
        std::unique_ptr<unsigned short[]> indices;
        // The largest index added; past 16 bits for one that they cannot hold.
        int max_index = -1;
    };

    static void add_vertex_growing(float x, float y, float z);

    // The process-wide batch.
    static Batch batch;

    Ffp *previous = nullptr;
};

static_assert(sizeof(Ffp::Vertex) == 32);
