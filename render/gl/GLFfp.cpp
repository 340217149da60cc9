/*
 * Draws batches of indexed lines and triangles, or one triangle over the whole screen, with
 * programs compiled on the first enable. enable selects a program through GLExt's cache, binds the
 * batch vertex array and sends the transform; render then copies the batch into the two rings,
 * shifts its indices to where the vertices landed and draws. While disabled, render and
 * renderScreen bind the buffers they need, use whatever program is current and leave vertex array
 * 0 bound. While enabled they leave the batch bindings in place, and the next render relies on
 * them.
 */
#include "render/gl/GLFfp.h"

#include "corelib/Log.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFfpShaders.h"
#include "render/gl/GLFunctions.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int INFO_LOG_SIZE = 32768;
constexpr GLsizei VERTEX_SIZE = sizeof(Ffp::Vertex);
constexpr GLsizei INDEX_SIZE = sizeof(unsigned short);
// What 16-bit indices address from the start of the vertex ring.
constexpr int INDEXED_VERTICES = 65536;
// The index rings have no such bound of their own.
constexpr int UNBOUNDED = 0x7fffffff;

// Program index of each enable mode: modes 1 to 4 share the multisample program.
const int MODE_PROGRAMS[GLFfp::NUM_MODES] = {0, 1, 1, 1, 1, 2, 3, 4, 5, 6, 7};

// The message with the driver's log of a failed compile or link.
template <class GetLog>
void logFailure(GetLog get_log, GLuint object, const char *message) {
    std::unique_ptr<char[]> info(new char[INFO_LOG_SIZE]);
    // Keeps the message a valid string even when the driver writes no log.
    info[0] = '\0';
    get_log(object, INFO_LOG_SIZE, nullptr, info.get());
    Log::error(message, info.get());
}

GLuint createShader(GLenum type, const char *source) {
    GLuint shader = gl.glCreateShader(type);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint status = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return shader;
    logFailure(gl.glGetShaderInfoLog, shader, "GLFfp::create_shader(): can't create shader\n%s");
    gl.glDeleteShader(shader);
    return 0;
}

// Locations given here take effect at the next link, so linkProgram calls this before
// glLinkProgram.
void bindLocations(GLuint program) {
    char name[32];
    for (int i = 0; i < GLFfpShaders::NUM_ATTRIBUTES; i++) {
        snprintf(name, sizeof(name), "s_attribute_%d", i);
        gl.glBindAttribLocation(program, GLuint(i), name);
    }
    for (int i = 0; i < GLFfpShaders::NUM_OUTPUTS; i++) {
        snprintf(name, sizeof(name), "s_frag_data_%d", i);
        gl.glBindFragDataLocation(program, GLuint(i), name);
    }
}

// The sampler reads unit 0; the program is current only for setting it.
void assignSampler(GLuint program) {
    GLint location = gl.glGetUniformLocation(program, "s_texture_0");
    // A location of -1 is normal for program 4, whose fragment text only returns the colour and
    // has no sampler.
    if (location < 0)
        return;
    // glUniform1i writes to the current program, so this one is made current through GLExt, which
    // keeps the cache right, and the former one is put back.
    unsigned int previous = GLExt::getProgram();
    GLExt::setProgram(program);
    gl.glUniform1i(location, 0);
    GLExt::setProgram(previous);
}

GLuint linkProgram(GLuint vertex, GLuint fragment) {
    GLuint program = gl.glCreateProgram();
    if (vertex)
        gl.glAttachShader(program, vertex);
    if (fragment)
        gl.glAttachShader(program, fragment);
    bindLocations(program);
    gl.glLinkProgram(program);
    GLint status = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) {
        assignSampler(program);
        return program;
    }
    logFailure(gl.glGetProgramInfoLog, program,
               "GLFfp::create_programs(): can't link program\n%s");
    gl.glDeleteProgram(program);
    return 0;
}

// The 32-byte vertex over the buffer bound to GL_ARRAY_BUFFER, in the bound vertex array.
void describeVertex() {
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, VERTEX_SIZE,
                             reinterpret_cast<const void *>(offsetof(Ffp::Vertex, position)));
    gl.glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, VERTEX_SIZE,
                             reinterpret_cast<const void *>(offsetof(Ffp::Vertex, texcoord)));
    // Colour bytes are normalised: 255 reaches the vertex program as 1.0.
    gl.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, VERTEX_SIZE,
                             reinterpret_cast<const void *>(offsetof(Ffp::Vertex, color)));
    // Attributes 3 to 6 are not enabled as arrays, so the vertex program reads the constant values
    // that upload_transform sets.
    for (GLuint attribute = 0; attribute < 3; attribute++)
        gl.glEnableVertexAttribArray(attribute);
}

GLuint createArray(GLuint buffer) {
    GLuint array = 0;
    gl.glGenVertexArrays(1, &array);
    gl.glBindVertexArray(array);
    // Each attribute pointer records the buffer bound to GL_ARRAY_BUFFER at that moment, so this
    // bind must come before describeVertex. The new array is still bound on return, which
    // create_buffers needs for its index buffer.
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    describeVertex();
    return array;
}

GLuint createBuffer(GLenum target, GLsizeiptr bytes, const void *data, GLenum usage) {
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(target, buffer);
    gl.glBufferData(target, bytes, data, usage);
    return buffer;
}

void deleteBuffer(GLuint buffer) {
    if (buffer && gl.glIsBuffer(buffer))
        gl.glDeleteBuffers(1, &buffer);
}

void deleteArray(GLuint array) {
    if (array && gl.glIsVertexArray(array))
        gl.glDeleteVertexArrays(1, &array);
}

} // namespace

GLFfp::GLFfp() {
    transform.setIdentity();
}

GLFfp::~GLFfp() {
    // Any of these names is still 0 when the layer was never enabled or drawn with, or when a link
    // failed.
    for (GLuint program : programs) {
        if (program && gl.glIsProgram(program))
            gl.glDeleteProgram(program);
    }
    deleteArray(batch_array);
    deleteBuffer(vertex_ring.buffer);
    deleteBuffer(index_ring.buffer);
    deleteArray(screen_array);
    deleteBuffer(screen_buffer);
}

Ffp *GLFfp::create() {
    return new GLFfp();
}

int GLFfp::getProgramIndex(int mode) {
    return mode >= 0 && mode < NUM_MODES ? MODE_PROGRAMS[mode] : -1;
}

unsigned int GLFfp::getProgram(int mode) const {
    int index = getProgramIndex(mode);
    return index < 0 ? 0 : programs[index];
}

/* Programs and buffers.
 */

void GLFfp::create_programs() {
    // Set before compiling, so that a failed shader or link is not tried again by every enable;
    // its entry in programs stays 0.
    programs_created = 1;
    GLuint shaders[GLFfpShaders::NUM_SHADERS];
    shaders[0] = createShader(GL_VERTEX_SHADER, GLFfpShaders::get(0));
    for (int i = 1; i < GLFfpShaders::NUM_SHADERS; i++)
        shaders[i] = createShader(GL_FRAGMENT_SHADER, GLFfpShaders::get(i));
    // Program i takes fragment text i + 1: mode 5 maps to program 2, which links text 3, the one
    // with the shadow sampler.
    for (int i = 0; i < NUM_PROGRAMS; i++)
        programs[i] = linkProgram(shaders[0], shaders[i + 1]);
    // Shaders attached to a program are only marked for deletion here and go when the last program
    // holding them is deleted.
    for (GLuint shader : shaders) {
        if (shader)
            gl.glDeleteShader(shader);
    }
}

void GLFfp::create_buffers() {
    // batch_array stands for the whole set of buffers, so later calls return here without changing
    // any binding.
    if (batch_array)
        return;
    vertex_ring = {START_CAPACITY, 0,
                   createBuffer(GL_ARRAY_BUFFER, START_CAPACITY * VERTEX_SIZE, nullptr,
                                GL_STREAM_DRAW)};
    index_ring = {START_CAPACITY, 0,
                  createBuffer(GL_ELEMENT_ARRAY_BUFFER, START_CAPACITY * INDEX_SIZE, nullptr,
                               GL_STREAM_DRAW)};
    batch_array = createArray(vertex_ring.buffer);
    // The index buffer binding belongs to the vertex array, so it is made again now that
    // batch_array is the bound one.
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_ring.buffer);

    // Texture coordinates 0 to 2 over the triangle put 0 to 1 over the screen inside it.
    static const Vertex screen[3] = {
        {{-1.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {255, 255, 255, 255}},
        {{3.0f, -1.0f, 0.0f}, {2.0f, 0.0f, 0.0f, 0.0f}, {255, 255, 255, 255}},
        {{-1.0f, 3.0f, 0.0f}, {0.0f, 2.0f, 0.0f, 0.0f}, {255, 255, 255, 255}},
    };
    screen_buffer = createBuffer(GL_ARRAY_BUFFER, sizeof(screen), screen, GL_STATIC_DRAW);
    screen_array = createArray(screen_buffer);
    gl.glBindVertexArray(0);
}

void GLFfp::bind_batch() const {
    gl.glBindVertexArray(batch_array);
    // GL_ARRAY_BUFFER is not part of the vertex array, and map works on whatever buffer is bound
    // there, so the vertex ring needs its own bind.
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_ring.buffer);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_ring.buffer);
}

/* State.
 */

int GLFfp::isEnabled() const {
    return enabled;
}

void GLFfp::enable(int mode) {
    enabled = 1;
    if (!programs_created)
        create_programs();
    create_buffers();
    int index = getProgramIndex(mode);
    // An unknown mode leaves the current program in place; a known mode whose link failed selects
    // program 0.
    if (index >= 0)
        GLExt::setProgram(programs[index]);
    // Must follow create_buffers, which leaves vertex array 0 bound when it has just made the
    // buffers.
    bind_batch();
    // The constant attributes are context state that other drawing may have changed.
    upload_transform();
}

void GLFfp::disable() {
    enabled = 0;
    gl.glBindVertexArray(0);
    GLExt::setProgram(0);
}

void GLFfp::setOrtho(int width, int height) {
    setTransform(getPixelOrtho(width, height));
}

void GLFfp::setTransform(const mat4 &value) {
    transform = value;
    if (enabled)
        upload_transform();
}

void GLFfp::getTransform(mat4 &value) const {
    value = transform;
}

void GLFfp::upload_transform() const {
    for (int row = 0; row < 4; row++) {
        const float *m = transform.mat;
        // The matrix is stored by columns, so row 0 is elements 0, 4, 8 and 12; the vertex program
        // then needs one dot product for each output coordinate.
        gl.glVertexAttrib4f(GLuint(3 + row), m[row], m[4 + row], m[8 + row], m[12 + row]);
    }
}

/* Drawing.
 */

void GLFfp::renderLines(const Vertex *vertices, int num_vertices, const unsigned short *indices,
                        int num_indices) {
    render(GL_LINES, vertices, num_vertices, indices, num_indices);
}

void GLFfp::renderTriangles(const Vertex *vertices, int num_vertices,
                            const unsigned short *indices, int num_indices) {
    render(GL_TRIANGLES, vertices, num_vertices, indices, num_indices);
}

// The ring's buffer must be bound to target and count must be above 0. The position is not
// advanced here: render does that after the draw.
void *GLFfp::map(Ring &ring, unsigned int target, int count, int entry_size, int limit) {
    // Unsynchronised writes must not touch entries a queued draw may still read. Within one store
    // the position only moves forward, and going back to 0 comes with a new store.
    GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    // From the starting capacity of 1024, a batch of 600 needs 1200, so the ring grows to 2400 and
    // holds four such batches; the fifth finds position 2400 and takes a fresh store.
    if (ring.capacity < 2 * count) {
        ring.capacity = 4 * count;
        ring.position = 0;
        gl.glBufferData(target, GLsizeiptr(ring.capacity) * entry_size, nullptr, GL_STREAM_DRAW);
    } else if (ring.position + count > ring.capacity || ring.position + count > limit) {
        // A fresh store: the GPU keeps the old one for the batches still in flight.
        ring.position = 0;
        // The limit can force this before the ring is full: 20000 vertices give a capacity of
        // 80000, but a fourth such batch would end at 80000, past 65536.
        gl.glBufferData(target, GLsizeiptr(ring.capacity) * entry_size, nullptr, GL_STREAM_DRAW);
        access |= GL_MAP_INVALIDATE_BUFFER_BIT;
    }
    return gl.glMapBufferRange(target, GLintptr(ring.position) * entry_size,
                               GLsizeiptr(count) * entry_size, access);
}

void GLFfp::render(unsigned int primitive, const Vertex *vertices, int num_vertices,
                   const unsigned short *indices, int num_indices) {
    // Empty batches stop here because glMapBufferRange rejects a length of 0.
    if (num_vertices <= 0 || num_indices <= 0)
        return;
    // Exactly 65536 vertices still pass: map places them at position 0, so the last index is
    // 65535.
    if (num_vertices > INDEXED_VERTICES) {
        Log::error("GLFfp::render(): %d vertices are more than 16-bit indices reach\n",
                   num_vertices);
        return;
    }
    create_buffers();
    if (!enabled)
        bind_batch();

    if (void *mapped = map(vertex_ring, GL_ARRAY_BUFFER, num_vertices, VERTEX_SIZE,
                           INDEXED_VERTICES)) {
        memcpy(mapped, vertices, size_t(num_vertices) * VERTEX_SIZE);
        gl.glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        Log::error("GLFfp::render(): can't map vertices buffer\n");
    }

    // Read only after map, which may have put the position back to 0.
    int base = vertex_ring.position;
    auto *mapped = static_cast<unsigned short *>(
        map(index_ring, GL_ELEMENT_ARRAY_BUFFER, num_indices, INDEX_SIZE, UNBOUNDED));
    if (mapped == nullptr) {
        Log::error("GLFfp::render(): can't map indices buffer\n");
        if (!enabled)
            gl.glBindVertexArray(0);
        return;
    }
    // With base 100, index 2 becomes 102. map keeps base + num_vertices within 65536, so indices
    // below num_vertices still fit 16 bits.
    for (int i = 0; i < num_indices; i++)
        mapped[i] = (unsigned short)(indices[i] + base);
    // OpenGL does not draw from a buffer mapped this way, so the unmap must precede the draw.
    gl.glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);

    // With an index buffer bound, the last argument is a byte offset: position 300 gives 600.
    gl.glDrawRangeElements(primitive, GLuint(base), GLuint(base + num_vertices),
                           GLsizei(num_indices), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void *>(size_t(index_ring.position) * INDEX_SIZE));
    // Positions move only after the draw, so when mapping the indices fails, the next batch reuses
    // vertex room that no draw has read.
    vertex_ring.position += num_vertices;
    index_ring.position += num_indices;
    if (!enabled)
        gl.glBindVertexArray(0);
}

void GLFfp::renderScreen() {
    create_buffers();
    gl.glBindVertexArray(screen_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, screen_buffer);
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    // An enabled render does not bind the rings itself; without this it would map the screen
    // triangle's buffer instead.
    if (enabled)
        bind_batch();
    else
        gl.glBindVertexArray(0);
}
