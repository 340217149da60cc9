/*
 * Collects vertices and 16-bit indices into one static batch that all Ffp objects share, then
 * hands it to the newest object's renderLines or renderTriangles. A begin call empties the batch,
 * the add calls append to it, and the matching end call checks it and draws. Live objects form a
 * chain through previous, and the last one to go releases the storage. Requests the batch cannot
 * hold are logged and add nothing.
 */
#include "platform/Ffp.h"

#include "corelib/Log.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>

Ffp::Batch Ffp::batch;

struct FfpBatch {
    static constexpr Ffp::Batch &get() { return Ffp::batch; }
};

namespace {

// The reference is bound by constant initialization, before any static constructor runs.
auto &batch = FfpBatch::get();

enum {
    MODE_NONE = 0,
    MODE_LINES,
    MODE_TRIANGLES,
};

// Far past what 16-bit indices reach, and small enough that the growth never overflows.
constexpr int MAX_ENTRIES = 1 << 22;
constexpr int MIN_CAPACITY = 1024;

template <class Type>
bool reserve(std::unique_ptr<Type[]> &data, int count, int &capacity, int needed,
             const char *function) {
    if (count + needed <= capacity)
        return true;
    // Comparing against the room left avoids a sum, and bounds the growth: a capacity that falls
    // short here is below MAX_ENTRIES, so grown stays under four times that.
    if (needed < 0 || needed > MAX_ENTRIES - count) {
        Log::error("Ffp::%s(): batch is full\n", function);
        return false;
    }
    // A full batch of 1024 asked for one more grows to 2050, so repeated single adds rarely copy.
    int grown = std::max(2 * capacity + 2 * needed, MIN_CAPACITY);
    std::unique_ptr<Type[]> storage(new Type[grown]);
    if (count)
        memcpy(storage.get(), data.get(), sizeof(Type) * size_t(count));
    data = std::move(storage);
    capacity = grown;
    return true;
}

// Room for needed more vertices; null when the batch refuses them.
Ffp::Vertex *reserveVertices(int needed, const char *function) {
    if (!reserve(batch.vertices, batch.num_vertices, batch.vertex_capacity, needed, function))
        return nullptr;
    // The pointer holds only until the next growth, which moves the array.
    Ffp::Vertex *vertices = batch.vertices.get() + batch.num_vertices;
    batch.num_vertices += needed;
    return vertices;
}

unsigned short *reserveIndices(int needed, const char *function) {
    if (!reserve(batch.indices, batch.num_indices, batch.index_capacity, needed, function))
        return nullptr;
    unsigned short *indices = batch.indices.get() + batch.num_indices;
    batch.num_indices += needed;
    return indices;
}

void addIndexList(std::initializer_list<int> list) {
    unsigned short *indices = reserveIndices(int(list.size()), "addIndices");
    if (!indices)
        return;
    // The cast keeps just the low 16 bits, so max_index remembers what was lost. An index of -1 is
    // stored as 65535 but recorded as MAX_ENTRIES, which makes drawable refuse the batch.
    for (int index : list) {
        *indices++ = (unsigned short)index;
        batch.max_index = std::max(batch.max_index,
                                   index >= 0 && index < Ffp::MAX_VERTICES ? index : MAX_ENTRIES);
    }
}

// Indices of n primitives of the given corners each, numbered from the vertex count.
template <int num_corners>
void addPrimitiveIndices(int n, const int (&corners)[num_corners], int stride,
                         const char *function) {
    if (n <= 0)
        return;
    // Bounding n first keeps n * num_corners from overflowing.
    if (n > Ffp::MAX_VERTICES) {
        Log::error("Ffp::%s(): bad count %d\n", function, n);
        return;
    }
    unsigned short *indices = reserveIndices(n * num_corners, function);
    if (!indices)
        return;
    // Numbering starts at the next vertex to be added, so call this before adding the vertices it
    // refers to. With 10 vertices present, two quads give 10 11 12 12 13 10 and 14 15 16 16 17 14.
    int v = batch.num_vertices;
    for (int i = 0; i < n; i++, v += stride) {
        for (int corner : corners)
            *indices++ = (unsigned short)(v + corner);
    }
    // The loop leaves v one stride past the last primitive; in the quad example v is 18 and last
    // is 17.
    int last = v - 1;
    batch.max_index = std::max(batch.max_index, last < Ffp::MAX_VERTICES ? last : MAX_ENTRIES);
}

// The arrays keep their capacity, so later batches reuse the storage. A max_index of -1 means no
// index yet.
void begin(int mode) {
    batch.mode = mode;
    batch.num_vertices = 0;
    batch.num_indices = 0;
    batch.max_index = -1;
}

// Whether the collected batch can be drawn: something to draw, and every index inside it.
bool drawable(const char *function) {
    if (batch.num_vertices == 0 || batch.num_indices == 0 || batch.owner == nullptr)
        return false;
    if (batch.num_vertices > Ffp::MAX_VERTICES) {
        Log::error("Ffp::%s(): %d vertices are more than 16-bit indices reach\n", function,
                   batch.num_vertices);
        return false;
    }
    // Indices may precede their vertices, so they can be checked only here. Four vertices allow
    // indices up to 3, and a single one beyond that drops the whole batch.
    if (batch.max_index >= batch.num_vertices) {
        Log::error("Ffp::%s(): indices past the %d vertices\n", function, batch.num_vertices);
        return false;
    }
    return true;
}

} // namespace

// The new object takes over drawing at once and remembers whom to give it back to.
Ffp::Ffp() : previous(batch.owner) {
    batch.owner = this;
}

Ffp::~Ffp() {
    if (batch.owner != this) {
        // A layer that goes before a later one: the later one must not restore it.
        for (Ffp *layer = batch.owner; layer; layer = layer->previous) {
            if (layer->previous == this) {
                layer->previous = previous;
                break;
            }
        }
        return;
    }
    batch.owner = previous;
    if (previous)
        return;
    // No owner is left. Each capacity must drop to zero with its array, or reserve would report
    // room in storage that is gone.
    begin(MODE_NONE);
    batch.vertices.reset();
    batch.vertex_capacity = 0;
    batch.indices.reset();
    batch.index_capacity = 0;
}

Ffp *Ffp::get() {
    return batch.owner;
}

// Maps pixels with the origin at the top left to clip space, with y flipped and z flattened to 0.
// For 800 by 600, pixel (0, 0) lands on (-1, 1) and (400, 300) on (0, 0). Neither size may be
// zero.
mat4 Ffp::getPixelOrtho(int width, int height) {
    mat4 ortho;
    ortho.setIdentity();
    ortho.mat[0] = 2.0f / float(width);
    ortho.mat[5] = -2.0f / float(height);
    ortho.mat[10] = 0.0f;
    ortho.mat[12] = -1.0f;
    ortho.mat[13] = 1.0f;
    return ortho;
}

void Ffp::beginLines() {
    begin(MODE_LINES);
}

void Ffp::endLines() {
    // Cleared before drawing, so the mode is reset even when the batch is refused.
    batch.mode = MODE_NONE;
    if (drawable("endLines"))
        batch.owner->renderLines(batch.vertices.get(), batch.num_vertices, batch.indices.get(),
                                 batch.num_indices);
}

int Ffp::isLines() {
    return batch.mode == MODE_LINES;
}

void Ffp::beginTriangles() {
    begin(MODE_TRIANGLES);
}

void Ffp::endTriangles() {
    batch.mode = MODE_NONE;
    if (drawable("endTriangles"))
        batch.owner->renderTriangles(batch.vertices.get(), batch.num_vertices, batch.indices.get(),
                                     batch.num_indices);
}

int Ffp::isTriangles() {
    return batch.mode == MODE_TRIANGLES;
}

// The source must lie outside the batch, because growth frees the old array before the copy.
void Ffp::addVertex(const Vertex &vertex) {
    if (Vertex *v = reserveVertices(1, "addVertex"))
        *v = vertex;
}

void Ffp::addVertex(const Vertex *vertices, int count) {
    if (count <= 0)
        return;
    if (Vertex *v = reserveVertices(count, "addVertex"))
        memcpy(v, vertices, sizeof(Vertex) * size_t(count));
}

// Missing coordinates become 0 and those past the third are ignored: two values 5 and 7 give (5,
// 7, 0).
void Ffp::addVertex(const float *position, int count) {
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    std::copy_n(position, std::clamp(count, 0, 3), xyz);
    addVertex(xyz[0], xyz[1], xyz[2]);
}

void Ffp::add_vertex_growing(float x, float y, float z) {
    // Every field is written because the slot may still hold a vertex of an earlier batch.
    if (Vertex *v = reserveVertices(1, "addVertex"))
        *v = Vertex{{x, y, z}, {0.0f, 0.0f, 0.0f, 0.0f}, {255, 255, 255, 255}};
}

Ffp::Vertex *Ffp::addVertex() {
    addVertex(0.0f, 0.0f, 0.0f);
    return getVertex();
}

// The vertices count as added at once but hold leftover data, so the caller must fill all of them
// before the batch is drawn.
Ffp::Vertex *Ffp::addVertices(int count) {
    return count > 0 ? reserveVertices(count, "addVertices") : nullptr;
}

int Ffp::getVertexCapacity() {
    return batch.vertex_capacity;
}

void Ffp::setTexCoord(const float *texcoord, int count) {
    float stpq[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::copy_n(texcoord, std::clamp(count, 0, 4), stpq);
    setTexCoord(stpq[0], stpq[1], stpq[2], stpq[3]);
}

void Ffp::setColor(const float *color, int count) {
    // Components not given stay 255, so three floats make an opaque colour.
    unsigned char rgba[4] = {255, 255, 255, 255};
    std::transform(color, color + std::clamp(count, 0, 4), rgba, toByte);
    setColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void Ffp::setColor(float r, float g, float b, float a) {
    setColor(toByte(r), toByte(g), toByte(b), toByte(a));
}

void Ffp::setColor(const unsigned char *color, int count) {
    unsigned char rgba[4] = {255, 255, 255, 255};
    std::copy_n(color, std::clamp(count, 0, 4), rgba);
    setColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void Ffp::addIndex(int i0) {
    addIndexList({i0});
}

void Ffp::addIndices(int i0, int i1) {
    addIndexList({i0, i1});
}

void Ffp::addIndices(int i0, int i1, int i2) {
    addIndexList({i0, i1, i2});
}

void Ffp::addIndices(int i0, int i1, int i2, int i3) {
    addIndexList({i0, i1, i2, i3});
}

void Ffp::addLineIndices(int n) {
    static const int corners[] = {0, 1};
    addPrimitiveIndices(n, corners, 2, "addLineIndices");
}

void Ffp::addTriangleIndices(int n) {
    static const int corners[] = {0, 1, 2};
    addPrimitiveIndices(n, corners, 3, "addTriangleIndices");
}

Ffp::Vertex *Ffp::addTriangles(int n) {
    if (n <= 0)
        return nullptr;
    if (n > MAX_VERTICES) {
        Log::error("Ffp::addTriangles(): bad count %d\n", n);
        return nullptr;
    }
    // Taken before the vertices are reserved, since that moves the count.
    const int first = batch.num_vertices;
    unsigned short *indices = reserveIndices(3 * n, "addTriangles");
    Vertex *vertices = indices ? reserveVertices(3 * n, "addTriangles") : nullptr;
    if (vertices == nullptr) {
        // Takes the indices back, so a refused call leaves none pointing at vertices that were
        // never added.
        if (indices)
            batch.num_indices -= 3 * n;
        return nullptr;
    }
    for (int i = 0; i < 3 * n; i++)
        indices[i] = (unsigned short)(first + i);
    // With 6 vertices present and n of 2, the indices run from 6 to 11.
    const int last = first + 3 * n - 1;
    batch.max_index = std::max(batch.max_index, last < MAX_VERTICES ? last : MAX_ENTRIES);
    return vertices;
}

void Ffp::addQuadIndices(int n) {
    // Two triangles share the diagonal from corner 0 to corner 2, so a quad needs four vertices in
    // order around its edge.
    static const int corners[] = {0, 1, 2, 2, 3, 0};
    addPrimitiveIndices(n, corners, 4, "addQuadIndices");
}

int Ffp::getNumIndices() {
    return batch.num_indices;
}

int Ffp::getIndexCapacity() {
    return batch.index_capacity;
}
