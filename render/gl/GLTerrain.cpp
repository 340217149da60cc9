#include "render/gl/GLTerrain.h"

#include "corelib/Log.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLRing.h"
#include "render/gl/GLVertexLayout.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Patch vertices: two groups of four unsigned shorts; coarse vertices: one.
const GLVertexAttribute TERRAIN_ATTRIBUTES[] = {{0, 4, GL_UNSIGNED_SHORT, GL_FALSE, 0},
                                                {1, 4, GL_UNSIGNED_SHORT, GL_FALSE, 8}};
const GLVertexLayout TERRAIN_LAYOUTS[] = {{TERRAIN_ATTRIBUTES, 2, 16},
                                          {TERRAIN_ATTRIBUTES, 1, sizeof(TerrainCoarseVertex)}};

// A streaming index buffer with the CPU scratch the base writes a batch into.
template <class Index>
struct TerrainBatch {
    unsigned int buffer = 0;
    GLRing ring;
    std::vector<Index> scratch;
};

struct SharedTerrain {
    unsigned int static_buffer = 0;
    TerrainPatchSets sets;
    TerrainBatch<unsigned short> patches;
    TerrainBatch<unsigned int> coarse;
};

SharedTerrain shared_terrain;
int num_terrains = 0;

const void *indexOffset(long long offset) {
    return reinterpret_cast<const void *>(static_cast<uintptr_t>(offset));
}

void deleteBuffer(unsigned int buffer) {
    if (buffer && gl.glIsBuffer(buffer))
        gl.glDeleteBuffers(1, &buffer);
}

void releaseSharedTerrain() {
    deleteBuffer(shared_terrain.static_buffer);
    deleteBuffer(shared_terrain.patches.buffer);
    deleteBuffer(shared_terrain.coarse.buffer);
    shared_terrain = SharedTerrain();
}

// Binds the batch's buffer (made when missing) and gives it room for capacity indices.
template <class Index>
Index *beginBatch(TerrainBatch<Index> &batch, long long capacity) {
    if (!batch.buffer)
        gl.glGenBuffers(1, &batch.buffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.buffer);
    batch.ring.allocate(GL_ELEMENT_ARRAY_BUFFER, capacity, sizeof(Index));
    if (batch.scratch.size() < size_t(batch.ring.capacity))
        batch.scratch.resize(size_t(batch.ring.capacity));
    return batch.scratch.data();
}

// Copies the batch written up to end behind the earlier ones; the first index of the copy, or
// -1 when there is nothing to draw.
template <class Index>
long long uploadBatch(TerrainBatch<Index> &batch, const Index *end, const char *message) {
    long long count = end - batch.scratch.data();
    if (batch.scratch.empty() || count < 1 || count > batch.ring.capacity)
        return -1;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.buffer);
    void *mapped = batch.ring.map(GL_ELEMENT_ARRAY_BUFFER, count, sizeof(Index));
    if (!mapped) {
        Log::error("%s", message);
        return -1;
    }
    std::memcpy(mapped, batch.scratch.data(), size_t(count) * sizeof(Index));
    gl.glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    long long first = batch.ring.offset;
    batch.ring.offset += count;
    return first;
}

} // namespace

GLTerrain::GLTerrain() : primitive(GL_TRIANGLES) {
    num_terrains++;
}

GLTerrain::~GLTerrain() {
    clear();
    if (--num_terrains == 0)
        releaseSharedTerrain();
}

void GLTerrain::clear() {
    Terrain::clear();
    for (int id = 0; id < records.size(); id++)
        delete_record(id);
    records.clear();
}

void GLTerrain::update() {
    Terrain::update();
    for (int id = 0; id < records.size(); id++) {
        const BufferRecord *r = records.find(id);
        if (r && !r->in_use && getFrame() - r->released > RELEASE_FRAMES)
            delete_record(id);
    }
}

void GLTerrain::destroy() {
    Terrain::destroy();
    records.clear();
    shared_terrain = SharedTerrain();
}

void GLTerrain::setPatches(int enable) {
    primitive = enable ? GL_PATCHES : GL_TRIANGLES;
}

int GLTerrain::isPatches() const {
    return primitive == GL_PATCHES;
}

size_t GLTerrain::getMemoryUsage() const {
    size_t memory = 0;
    for (const BufferRecord &r : records.getRecords())
        memory += r.occupied ? size_t(r.size) : 0;
    const SharedTerrain &s = shared_terrain;
    size_t shared = 0;
    if (s.patches.buffer)
        shared += 2 * size_t(s.patches.ring.capacity);
    if (s.static_buffer)
        shared += 2 * size_t(s.sets.num_indices);
    if (s.coarse.buffer)
        shared += 4 * size_t(s.coarse.ring.capacity);
    return memory + shared / size_t(num_terrains);
}

int GLTerrain::create_vertex_buffer(const void *data, int size, int coarse) {
    int kind = coarse ? 1 : 0;
    int id = find_reusable(size, kind);
    int reused = id >= 0;
    if (!reused) {
        id = records.take();
        gl.glGenBuffers(1, &records.find(id)->vertex_buffer);
    }
    BufferRecord &r = *records.find(id);
    r.size = size;
    r.kind = kind;
    r.in_use = 1;
    gl.glBindBuffer(GL_ARRAY_BUFFER, r.vertex_buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, size, data, GL_STATIC_DRAW);
    if (!reused)
        r.vertex_array = TERRAIN_LAYOUTS[kind].createArray(r.vertex_buffer);
    return id;
}

void GLTerrain::release_vertex_buffer(int id) {
    BufferRecord *r = records.find(id);
    if (!r)
        return;
    r->in_use = 0;
    r->released = getFrame();
}

unsigned short *GLTerrain::render_patch_begin() {
    return beginBatch(shared_terrain.patches, PATCH_BATCH_INDICES);
}

void GLTerrain::render_patch_end(int base_vertex, const unsigned short *end) {
    long long first = uploadBatch(shared_terrain.patches, end,
                                  "GLTerrain::render_patch_end(): can't map patch indices buffer\n");
    if (first < 0)
        return;
    int count = int(end - shared_terrain.patches.scratch.data());
    gl.glDrawElementsBaseVertex(primitive, count, GL_UNSIGNED_SHORT, indexOffset(first * 2),
                                base_vertex);
    count_draw(count);
}

const unsigned short *GLTerrain::get_patch_indices() {
    return shared_terrain.sets.indices.get();
}

int GLTerrain::get_patch_offset(int code) {
    return shared_terrain.sets.offset(code);
}

int GLTerrain::get_patch_num_indices(int code) {
    return shared_terrain.sets.count(code);
}

void GLTerrain::render_surface_begin() {
    SharedTerrain &s = shared_terrain;
    if (s.static_buffer)
        return;
    gl.glGenBuffers(1, &s.static_buffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.static_buffer);
    s.sets.make();
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(s.sets.num_indices) * 2,
                    s.sets.indices.get(), GL_STATIC_DRAW);
}

void GLTerrain::render_surface_end() {}

void GLTerrain::render_surface(int id, const char *code) {
    const BufferRecord *r = records.find(id);
    const SharedTerrain &s = shared_terrain;
    if (!r || !s.static_buffer)
        return;
    int set = get_patch_code(code);
    int count = get_patch_num_indices(set);
    bind_record(*r);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.static_buffer);
    gl.glDrawElements(primitive, count, GL_UNSIGNED_SHORT,
                      indexOffset(2LL * get_patch_offset(set)));
    count_draw(count);
}

void GLTerrain::bind_vertex_buffer(int id) {
    if (const BufferRecord *r = records.find(id))
        bind_record(*r);
}

unsigned int *GLTerrain::render_coarse_begin(int) {
    TerrainBatch<unsigned int> &batch = shared_terrain.coarse;
    long long needed = getCoarseIndicesSize();
    long long capacity = batch.ring.capacity < 2 * needed ? 4 * needed : batch.ring.capacity;
    return beginBatch(batch, capacity);
}

void GLTerrain::render_coarse_end(int id, const unsigned int *end) {
    const BufferRecord *r = records.find(id);
    TerrainBatch<unsigned int> &batch = shared_terrain.coarse;
    if (!r || batch.scratch.empty() || end - batch.scratch.data() < 1)
        return;
    bind_record(*r);
    long long first = uploadBatch(batch, end,
                                  "GLTerrain::render_coarse_end(): can't map coarse indices buffer\n");
    if (first >= 0) {
        int count = int(end - batch.scratch.data());
        gl.glDrawElements(primitive, count, GL_UNSIGNED_INT, indexOffset(first * 4));
        count_draw(count);
    }
    gl.glBindVertexArray(0);
}

/******************************************************************************\
*
* Vertex buffer pool
*
\******************************************************************************/

// A released record of the size and kind is taken again with its buffers.
int GLTerrain::find_reusable(int size, int kind) {
    for (int id = 0; id < records.size(); id++) {
        const BufferRecord *r = records.find(id);
        if (r && !r->in_use && r->size == size && r->kind == kind)
            return id;
    }
    return -1;
}

void GLTerrain::delete_record(int id) {
    BufferRecord *r = records.find(id);
    if (!r)
        return;
    gl.glDeleteVertexArrays(1, &r->vertex_array);
    gl.glDeleteBuffers(1, &r->vertex_buffer);
    records.release(id);
}

void GLTerrain::bind_record(const BufferRecord &r) const {
    gl.glBindVertexArray(r.vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, r.vertex_buffer);
}

void GLTerrain::count_draw(int num_indices) {
    num_triangles += num_indices / 3;
    num_dips++;
}
