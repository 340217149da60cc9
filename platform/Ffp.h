/* Ffp: the fixed-function drawing layer, for the few things drawn without a material (textures
 * shown on the screen, debug overlays).
 *
 * A batch is built like this: beginTriangles; for each vertex setTexCoord then addVertex (the
 * texture coordinate is remembered, so it applies to every following vertex until changed);
 * addIndices or addTriangleIndices over the vertices just added; endTriangles draws the batch
 * with whatever texture and state the caller bound, and empties it.
 *
 * The engine's layer keeps the batch; a graphics back end derives from it, implements render
 * and installs itself with set while it runs. Without one, batches are built and dropped.
 *
 * Around the batches a back end keeps its drawing state: whether the layer is switched on (and
 * in which mode: 0 draws vertex colours, 1 to 5 a texture without or with 2, 4, 8 or 16
 * samples), the transform that takes the following vertices to clip space, and the one
 * triangle that covers the screen for full-screen passes. The engine's own layer is never on
 * and ignores them.
 *
 * Rules of use:
 * - Used by the rendering thread only; one batch at a time.
 * - addIndices (count) makes quads of the last count vertices (count a multiple of 4): 0, 1, 2,
 *   2, 3, 0 for each; addTriangleIndices (count) makes triangles 0, 1, 2 of the last count
 *   vertices. Indices are 16-bit: a batch holds at most 65536 vertices.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Mat4.h"

class Ffp {
public:
    struct Vertex {
        float position[3];
        float texcoord[4];
    };

    Ffp() = default;
    virtual ~Ffp() = default;
    Ffp(const Ffp &) = delete;
    Ffp &operator=(const Ffp &) = delete;

    // The installed layer, or the engine's own one that draws nothing. Null restores that one.
    static Ffp *get();
    static void set(Ffp *ffp);

    virtual int isEnabled() const;
    virtual void enable(int mode);
    virtual void disable();
    // The transform of a 2D overlay of width x height pixels.
    virtual void setOrtho(int width, int height);
    virtual void setTransform(const mat4 &transform);
    virtual void getTransform(mat4 &transform) const;
    virtual void renderScreen();

    void beginTriangles();
    void endTriangles();

    void setTexCoord(float x, float y, float z, float w);
    void addVertex(float x, float y, float z);
    void addIndices(int count);
    void addTriangleIndices(int count);

protected:
    // Draws one finished batch; the engine's own layer draws nothing.
    virtual void render(const Vertex *vertices, int num_vertices, const unsigned short *indices,
                        int num_indices);

private:
    Vector<Vertex> vertices;
    Vector<unsigned short> indices;
    float texcoord[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
