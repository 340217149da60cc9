/*
 * Each draw makes missing buffers, uploads changed corners, picks an index source and issues one
 * indexed draw. Vertex and index contents come from the base class; this code decides where they
 * are stored. What the sets have in common sits in one file-level struct, which is released when
 * the count of live sets falls to zero.
 */
#include "render/gl/GLBillboards.h"

#include "corelib/Log.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLQuadIndices.h"
#include "render/gl/GLRing.h"
#include "render/gl/GLVertexLayout.h"

#include <cstdint>
#include <vector>

namespace {

// Position, then width, height and angle in floats; corner and texture coordinate as
// normalised bytes.
const GLVertexAttribute BILLBOARD_ATTRIBUTES[] = {{0, 3, GL_FLOAT, GL_FALSE, 0},
                                                  {1, 3, GL_FLOAT, GL_FALSE, 12},
                                                  {2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24}};
// The stride is the size of the base class's vertex, so its fields must stay at bytes 0, 12 and
// 24.
const GLVertexLayout BILLBOARD_LAYOUT = {BILLBOARD_ATTRIBUTES, 3, sizeof(Billboards::Vertex)};

const char *const BILLBOARD_MAP_ERROR = "GLBillboards::render(): can't map indices buffer\n";

struct SharedBillboards {
    std::vector<Billboards::Vertex> vertices;
    GLQuadIndices quad_indices;
    unsigned int sorted_buffer = 0;
    GLRing sorted_ring; // in indices
};

SharedBillboards shared_billboards;
int num_billboard_sets = 0;

void releaseSharedBillboards() {
    SharedBillboards &s = shared_billboards;
    s.quad_indices.release();
    if (s.sorted_buffer && gl.glIsBuffer(s.sorted_buffer))
        gl.glDeleteBuffers(1, &s.sorted_buffer);
    // A fresh struct also drops the ring's offset and capacity, which described the deleted
    // buffer.
    s = SharedBillboards();
}

} // namespace

GLBillboards::GLBillboards() {
    num_billboard_sets++;
}

GLBillboards::~GLBillboards() {
    if (vertex_array)
        gl.glDeleteVertexArrays(1, &vertex_array);
    if (vertex_buffer)
        gl.glDeleteBuffers(1, &vertex_buffer);
    if (--num_billboard_sets == 0)
        releaseSharedBillboards();
}

// dirty needs no change here: the zero vertex_array sends the next render through create_buffers,
// which sets it.
void GLBillboards::destroy() {
    vertex_array = vertex_buffer = 0;
    shared_billboards = SharedBillboards();
}

int GLBillboards::render(const vec3 &camera) {
    int num = drawn_billboards();
    if (num == 0)
        return 0;
    if (!vertex_array)
        create_buffers();
    // The vertex array is bound first because both index paths bind an element buffer, and OpenGL
    // stores that binding in the current vertex array.
    gl.glBindVertexArray(vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    if (dirty)
        upload(num);
    // create_indices takes no count, so it could not be held to the 6 * num indices mapped for a
    // truncated set.
    bool sorted = depth_sort && num == getNumBillboards();
    long long start = sorted ? sorted_indices(num, camera) : quad_indices(num);
    // Indices take two bytes each: a draw that starts at index 60 has byte offset 120.
    const void *offset = reinterpret_cast<const void *>(static_cast<uintptr_t>(start * 2));
    gl.glDrawRangeElements(GL_TRIANGLES, 0, GLuint(4 * num), 6 * num, GL_UNSIGNED_SHORT, offset);
    gl.glBindVertexArray(0);
    return 2 * num;
}

size_t GLBillboards::getMemoryUsage() const {
    const SharedBillboards &s = shared_billboards;
    size_t shared = s.quad_indices.getMemoryUsage() + 2 * size_t(s.sorted_ring.capacity);
    return 4 * sizeof(Vertex) * size_t(getNumBillboards()) + shared / size_t(num_billboard_sets);
}

void GLBillboards::create_buffers() {
    gl.glGenBuffers(1, &vertex_buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
    vertex_array = BILLBOARD_LAYOUT.createArray(vertex_buffer);
    dirty = 1;
}

// The base writes every billboard's corners; a set over the limit stores only what it draws.
void GLBillboards::upload(int num) {
    std::vector<Vertex> &vertices = shared_billboards.vertices;
    size_t needed = 4 * size_t(getNumBillboards());
    // Doubling leaves room for later sets: 100 billboards need 400 vertices and get 800, enough
    // for 200.
    if (vertices.size() < needed)
        vertices.resize(2 * needed);
    create_vertices(vertices.data());
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(4 * sizeof(Vertex) * size_t(num)),
                    vertices.data(), GL_STATIC_DRAW);
    dirty = 0;
}

int GLBillboards::drawn_billboards() {
    int num = getNumBillboards();
    if (num <= MAX_BILLBOARDS)
        return num;
    if (!limit_reported)
        Log::error("GLBillboards::render(): %d billboards, only the first %d are drawn\n", num,
                   MAX_BILLBOARDS);
    limit_reported = 1;
    return MAX_BILLBOARDS;
}

long long GLBillboards::sorted_indices(int num, const vec3 &camera) {
    SharedBillboards &s = shared_billboards;
    if (!s.sorted_buffer) {
        gl.glGenBuffers(1, &s.sorted_buffer);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.sorted_buffer);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, 0, nullptr, GL_STREAM_DRAW);
    }
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.sorted_buffer);
    long long count = 6LL * num;
    s.sorted_ring.reserve(GL_ELEMENT_ARRAY_BUFFER, count, 2);
    void *mapped = s.sorted_ring.map(GL_ELEMENT_ARRAY_BUFFER, count, 2);
    if (mapped) {
        create_indices(static_cast<unsigned short *>(mapped), camera);
        gl.glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    } else {
        Log::error("%s", BILLBOARD_MAP_ERROR);
    }
    // The draw starts at the offset as it stands after mapping. Moving it on by count keeps the
    // next sorted draw off these indices: with 10 billboards starting at 0, the next offset is 60.
    long long start = s.sorted_ring.offset;
    s.sorted_ring.offset += count;
    return start;
}

// Quad indices do not depend on the set, so the draw starts at the first one.
long long GLBillboards::quad_indices(int num) {
    GLQuadIndices &indices = shared_billboards.quad_indices;
    if (!indices.exists())
        indices.create();
    indices.reserve(num, BILLBOARD_MAP_ERROR);
    indices.bind();
    return 0;
}
