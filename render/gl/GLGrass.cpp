/*
 * Uploads each grass cell's vertices once and draws a leading part of them as quads.
 * create_geometry puts the buffer and vertex array in a record, whose id render looks up through
 * cell.geometry_id until release_geometry frees it. The index buffer is shared by the whole file:
 * render_begin creates it if missing, so it comes before any render.
 */
#include "render/gl/GLGrass.h"

#include "render/gl/GLFunctions.h"
#include "render/gl/GLQuadIndices.h"
#include "render/gl/GLVertexLayout.h"

#include <algorithm>

namespace {

// Position and size in floats; normal with width, direction with height, and the corner,
// layer, texture and random bytes, all normalised.
const GLVertexAttribute GRASS_ATTRIBUTES[] = {{0, 4, GL_FLOAT, GL_FALSE, 0},
                                              {1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 16},
                                              {2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 20},
                                              {3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24}};
// The offsets end at 28 bytes (16 + 4 + 4 + 4); a change to Grass::Vertex must be matched in the
// table above.
const GLVertexLayout GRASS_LAYOUT = {GRASS_ATTRIBUTES, 4, sizeof(Grass::Vertex)};

GLQuadIndices grass_indices;
int num_grass_objects = 0;

} // namespace

GLGrass::GLGrass() {
    num_grass_objects++;
}

GLGrass::~GLGrass() {
    // Runs here because virtual calls from the base destructor would no longer reach this class,
    // and records would be gone.
    clear();
    if (--num_grass_objects == 0)
        grass_indices.release();
}

void GLGrass::destroy() {
    Grass::destroy();
    records.clear();
    grass_indices.forget();
}

size_t GLGrass::getMemoryUsage() const {
    size_t memory = 0;
    for (const CellRecord &r : records.getRecords())
        memory += r.occupied ? sizeof(Vertex) * size_t(r.num_vertices) : 0;
    // Each field reports an equal share of the common indices; the divisor is at least 1, since
    // this object is counted.
    return memory + grass_indices.getMemoryUsage() / size_t(num_grass_objects);
}

int GLGrass::create_geometry(const Vertex *vertices, int num_vertices) {
    int id = records.take();
    CellRecord &r = *records.find(id);
    r.num_vertices = num_vertices;
    gl.glGenBuffers(1, &r.vertex_buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, r.vertex_buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(num_vertices) * GLsizeiptr(sizeof(Vertex)),
                    vertices, GL_STATIC_DRAW);
    r.vertex_array = GRASS_LAYOUT.createArray(r.vertex_buffer);
    return id;
}

void GLGrass::release_geometry(int id) {
    CellRecord *r = records.find(id);
    if (!r)
        return;
    gl.glDeleteVertexArrays(1, &r->vertex_array);
    gl.glDeleteBuffers(1, &r->vertex_buffer);
    records.release(id);
}

void GLGrass::render_begin() {
    if (!grass_indices.exists())
        grass_indices.create();
}

void GLGrass::render_end() {
    gl.glBindVertexArray(0);
}

int GLGrass::render(const Cell &cell, const vec3 &camera) {
    const CellRecord *r = records.find(cell.geometry_id);
    int num_vertices = std::min(get_num_vertices(cell, camera), MAX_DRAWN_VERTICES);
    if (!r || num_vertices <= 0)
        return 0;
    // A cell's count is the base's; the buffer may hold fewer after a parameter change.
    num_vertices = std::min(num_vertices, r->num_vertices);
    // Four vertices make a quad of two triangles: 400 vertices give 100 quads, 600 indices and a
    // returned count of 200.
    int quads = num_vertices / 4;
    grass_indices.reserve(quads, "GLGrass::render(): can't map indices buffer\n");
    gl.glBindVertexArray(r->vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, r->vertex_buffer);
    // The element buffer binding belongs to the bound vertex array, so this follows
    // glBindVertexArray.
    grass_indices.bind();
    gl.glDrawRangeElements(GL_TRIANGLES, 0, GLuint(num_vertices), 6 * quads, GL_UNSIGNED_SHORT,
                           nullptr);
    return num_vertices / 2;
}
