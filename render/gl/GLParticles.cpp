/*
 * Streams the quads of all live particle systems through one set of shared OpenGL objects.
 * Constructors only count systems; the first render that has particles creates the objects, and
 * the last destructor releases them. Each render writes its vertices to the ring, makes the index
 * buffer large enough for one chunk, then draws. Drawing advances the ring offset that also serves
 * as base vertex, so a system's write and draw must stay paired.
 */
#include "render/gl/GLParticles.h"

#include "corelib/Log.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLQuadIndices.h"
#include "render/gl/GLRing.h"
#include "render/gl/GLVertexLayout.h"

#include <algorithm>

namespace {

// The position in floats, then the texture coordinate and age as normalised bytes.
const GLVertexAttribute PARTICLE_ATTRIBUTES[] = {{0, 3, GL_FLOAT, GL_FALSE, 0},
                                                 {1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 12}};
const GLVertexLayout PARTICLE_LAYOUT = {PARTICLE_ATTRIBUTES, 2, sizeof(Particles::Vertex)};

struct SharedParticles {
    // Doubles as the created flag: while it is zero, the next render with particles builds
    // everything.
    unsigned int vertex_array = 0;
    unsigned int vertex_buffer = 0;
    GLRing ring; // in vertices
    GLQuadIndices indices;
};

SharedParticles shared_particles;
int num_particle_systems = 0;

void createSharedParticles() {
    SharedParticles &s = shared_particles;
    gl.glGenBuffers(1, &s.vertex_buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, s.vertex_buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STREAM_DRAW);
    s.indices.create();
    s.vertex_array = PARTICLE_LAYOUT.createArray(s.vertex_buffer);
}

void releaseSharedParticles() {
    SharedParticles &s = shared_particles;
    if (s.vertex_array && gl.glIsVertexArray(s.vertex_array))
        gl.glDeleteVertexArrays(1, &s.vertex_array);
    if (s.vertex_buffer && gl.glIsBuffer(s.vertex_buffer))
        gl.glDeleteBuffers(1, &s.vertex_buffer);
    s.indices.release();
    // Back to zero names and an empty ring, so a system constructed later starts afresh.
    s = SharedParticles();
}

} // namespace

GLParticles::GLParticles() {
    num_particle_systems++;
}

GLParticles::~GLParticles() {
    if (--num_particle_systems == 0)
        releaseSharedParticles();
}

void GLParticles::destroy() {
    // The system count stays, because the objects it counts are still alive.
    shared_particles = SharedParticles();
}

int GLParticles::render(const mat4 &modelview, const vec3 &camera) {
    int num_particles = getNumParticles();
    if (num_particles == 0)
        return 0;
    SharedParticles &s = shared_particles;
    if (!s.vertex_array)
        createSharedParticles();
    gl.glBindVertexArray(s.vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, s.vertex_buffer);
    // The element buffer binding is part of the vertex array's state, so this must follow
    // glBindVertexArray.
    s.indices.bind();
    long long num_vertices = 4LL * num_particles;
    write_vertices(num_vertices, modelview, camera);
    // One chunk's indices are enough, as the base vertex shifts them: 20000 particles make 80000
    // vertices but need only 65536 / 4 = 16384 quads.
    long long quads = std::min(num_vertices, (long long)MAX_CHUNK_VERTICES) / 4;
    s.indices.reserve(int(quads), "GLParticles::render(): can't map indices buffer\n");
    draw(num_vertices);
    gl.glBindVertexArray(0);
    return 2 * num_particles;
}

size_t GLParticles::getMemoryUsage() const {
    const SharedParticles &s = shared_particles;
    size_t memory = s.indices.getMemoryUsage() + sizeof(Vertex) * size_t(s.ring.capacity);
    // An even share for each live system, so that adding up all systems counts the shared buffers
    // about once.
    return memory / size_t(num_particle_systems);
}

void GLParticles::write_vertices(long long num_vertices, const mat4 &modelview,
                                 const vec3 &camera) {
    GLRing &ring = shared_particles.ring;
    ring.reserve(GL_ARRAY_BUFFER, num_vertices, sizeof(Vertex));
    void *mapped = ring.map(GL_ARRAY_BUFFER, num_vertices, sizeof(Vertex));
    if (!mapped) {
        Log::error("GLParticles::render(): can't map vertices buffer\n");
        return;
    }
    createGeometry(static_cast<Vertex *>(mapped), modelview, camera);
    gl.glUnmapBuffer(GL_ARRAY_BUFFER);
}

void GLParticles::draw(long long num_vertices) {
    GLRing &ring = shared_particles.ring;
    // 80000 vertices go out as 65536 with 98304 indices, then 14464 with 21696.
    for (long long first = 0; first < num_vertices; first += MAX_CHUNK_VERTICES) {
        int chunk = int(std::min(num_vertices - first, (long long)MAX_CHUNK_VERTICES));
        gl.glDrawRangeElementsBaseVertex(GL_TRIANGLES, 0, GLuint(chunk), chunk / 4 * 6,
                                         GL_UNSIGNED_SHORT, nullptr, GLint(ring.offset));
        ring.offset += chunk;
    }
}
