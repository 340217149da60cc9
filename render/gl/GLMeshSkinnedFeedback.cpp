#include "render/gl/GLMeshSkinnedFeedback.h"

#include "corelib/Log.h"
#include "corelib/Resource.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLBufferHelpers.h"
#include "render/gl/GLShader.h"
#include "render/gl/shaders/mesh_skinned_feedback.h"

#include <algorithm>
#include <cstdint>

namespace {

using namespace GLBufferHelpers;

// "mesh_bones" holds 192 vectors, two per bone.
constexpr int MAX_BONE_VECTORS = 192;

struct FeedbackAttribute {
    GLuint location;
    GLint size;
    GLenum type;
    uintptr_t offset;
};

// What the skinning program reads of the 48-byte vertices.
const FeedbackAttribute SKINNING_SOURCE[5] = {{0, 2, GL_FLOAT, 0},
                                              {1, 4, GL_HALF_FLOAT, 8},
                                              {2, 4, GL_HALF_FLOAT, 16},
                                              {3, 4, GL_HALF_FLOAT, 32},
                                              {4, 4, GL_HALF_FLOAT, 40}};

// What a material reads of a skinned copy, from the slot's first byte.
const FeedbackAttribute SKINNED_COPY[3] = {
    {0, 2, GL_FLOAT, 0}, {2, 4, GL_FLOAT, 8}, {3, 4, GL_FLOAT, 24}};

void pointAttribute(const FeedbackAttribute &a, int stride, size_t base) {
    gl.glVertexAttribPointer(a.location, a.size, a.type, GL_FALSE, stride,
                             byteOffset(base + a.offset));
}

const char *const VARYINGS[3] = {"position", "normal", "tangent"};
const char *const VARIANTS[2] = {"QUATERNION_SHADER", "DUAL_QUATERNION_SHADER"};

} // namespace

int GLMeshSkinnedFeedback::num_objects = 0;
GLShader *GLMeshSkinnedFeedback::programs[2] = {nullptr, nullptr};

GLMeshSkinnedFeedback::GLMeshSkinnedFeedback() {
    num_objects++;
}

GLMeshSkinnedFeedback::~GLMeshSkinnedFeedback() {
    GLMeshSkinnedFeedback::clear();
    if (--num_objects == 0) {
        for (GLShader *&program : programs) {
            delete program;
            program = nullptr;
        }
    }
}

unsigned int GLMeshSkinnedFeedback::getProgramID(int dual_quaternions) {
    GLShader *program = programs[dual_quaternions ? 1 : 0];
    return program ? program->getProgramID() : 0;
}

/******************************************************************************\
*
* Slots
*
\******************************************************************************/

void GLMeshSkinnedFeedback::clear() {
    delete_buffers();
    feedback.clear();
    reported_bones = 0;
    GLMeshSkinned::clear();
}

void GLMeshSkinnedFeedback::delete_buffers() {
    for (auto &f : feedback) {
        for (FeedbackBuffer &b : f->buffers) {
            if (b.buffer && gl.glIsBuffer(b.buffer))
                gl.glDeleteBuffers(1, &b.buffer);
        }
        f->buffers.clear();
        f->instances.clear();
    }
}

// The shared programs belong to the lost context too.
void GLMeshSkinnedFeedback::destroy() {
    for (GLShader *&program : programs) {
        if (program) {
            program->destroy();
            delete program;
            program = nullptr;
        }
    }
    GLMeshSkinned::destroy();
    for (auto &f : feedback) {
        f->buffers.clear();
        f->instances.clear();
    }
}

void GLMeshSkinnedFeedback::bind() {
    if (!vertex_array)
        build();
    gl.glBindVertexArray(vertex_array);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
}

size_t GLMeshSkinnedFeedback::getMemoryUsage() const {
    size_t ret = GLMeshSkinned::getMemoryUsage();
    for (size_t i = 0; i < feedback.size() && i < records.size(); i++) {
        ret += size_t(feedback[i]->buffers.size()) * NUM_SLOTS * FEEDBACK_VERTEX_SIZE *
               size_t(records[i].num_vertex);
    }
    return ret;
}

unsigned int GLMeshSkinnedFeedback::getCopy(int surface, int instance, size_t &offset) const {
    if (surface < 0 || size_t(surface) >= feedback.size())
        return 0;
    const FeedbackSurface &f = *feedback[size_t(surface)];
    auto *found = f.instances.find(instance);
    if (found == nullptr)
        return 0;
    offset = found->data.offset;
    return f.buffers[found->data.buffer].buffer;
}

int GLMeshSkinnedFeedback::add_surface(MeshSkinnedSurface &s) {
    int ret = GLMeshSkinned::add_surface(s);
    while (feedback.size() < records.size())
        feedback.push_back(std::make_unique<FeedbackSurface>());
    return ret;
}

int GLMeshSkinnedFeedback::index_base(int) const {
    return 0;
}

// Pointers follow the pass: the skinning program's source, or a copy's slot.
void GLMeshSkinnedFeedback::set_attributes() {
    for (GLuint location = 0; location < 4; location++)
        gl.glEnableVertexAttribArray(location);
}

/******************************************************************************\
*
* Skinning
*
\******************************************************************************/

// A program that fails to link is logged by compile and kept, so it is not tried again every
// frame.
void GLMeshSkinnedFeedback::create_programs() {
    if (programs[0] && programs[1])
        return;
    char *text = Resource::load(mesh_skinned_feedback_glsl);
    for (int i = 0; i < 2; i++) {
        if (programs[i])
            continue;
        programs[i] = new GLShader();
        if (text) {
            programs[i]->loadVertex(text, VARIANTS[i]);
            programs[i]->setFeedbackVaryings(VARYINGS, 3);
            programs[i]->compile();
        }
    }
    delete[] text;
}

int GLMeshSkinnedFeedback::skinSurface(int frame, int surface, int instance) {
    return skinSurface(frame, surface, &instance, 1);
}

int GLMeshSkinnedFeedback::skinSurface(int frame, int surface, int *instances, int num) {
    create();
    const SurfaceRecord &r = records[size_t(surface)];
    if (r.num_vertex == 0)
        return 0;
    create_programs();
    for (int i = 0; i < num;) {
        if (take_slot(frame, surface, instances[i]))
            i++;
        else
            instances[i] = instances[--num];
    }
    if (num == 0)
        return 0;
    skin_instances(surface, instances, num);
    return num * r.num_vertex;
}

// The first slot in buffer order whose stamp is another frame's, or slot 0 of a new buffer.
int GLMeshSkinnedFeedback::take_slot(int frame, int surface, int instance) {
    FeedbackSurface &f = *feedback[size_t(surface)];
    auto *found = f.instances.find(instance);
    if (found && found->data.frame == frame)
        return 0;
    Slot &slot = found ? found->data : f.instances.append(instance)->data;
    int num_vertex = records[size_t(surface)].num_vertex;
    for (int b = 0; b < f.buffers.size(); b++) {
        int *frames = f.buffers[b].frames;
        int *taken =
            std::find_if(frames, frames + NUM_SLOTS, [frame](int stamp) { return stamp != frame; });
        if (taken != frames + NUM_SLOTS) {
            *taken = frame;
            slot = {b, size_t(taken - frames) * size_t(num_vertex) * FEEDBACK_VERTEX_SIZE, frame};
            return 1;
        }
    }
    add_buffer(f, num_vertex);
    f.buffers.last()->frames[0] = frame;
    slot = {f.buffers.size() - 1, 0, frame};
    return 1;
}

void GLMeshSkinnedFeedback::add_buffer(FeedbackSurface &f, int num_vertex) {
    FeedbackBuffer b;
    std::fill(b.frames, b.frames + NUM_SLOTS, -1);
    gl.glGenBuffers(1, &b.buffer);
    f.buffers.append(b);
    gl.glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, b.buffer);
    gl.glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER,
                    GLsizeiptr(NUM_SLOTS) * FEEDBACK_VERTEX_SIZE * num_vertex, nullptr,
                    GL_STATIC_DRAW);
}

void GLMeshSkinnedFeedback::skin_instances(int surface, const int *instances, int num) {
    const SurfaceRecord &r = records[size_t(surface)];
    FeedbackSurface &f = *feedback[size_t(surface)];
    GLuint old_program = GLExt::getProgram();
    GLShader *program = programs[isDualQuaternions() ? 1 : 0];
    program->bind();
    gl.glBindVertexArray(vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    for (const FeedbackAttribute &a : SKINNING_SOURCE)
        pointAttribute(a, HALF_VERTEX_SIZE, size_t(r.base_vertex) * HALF_VERTEX_SIZE);
    gl.glEnableVertexAttribArray(4);
    gl.glEnable(GL_RASTERIZER_DISCARD);
    int bytes = r.num_vertex * FEEDBACK_VERTEX_SIZE;
    int num_vectors = std::min(getNumSurfaceBoneVectors(surface), MAX_BONE_VECTORS);
    for (int i = 0; i < num; i++) {
        const Slot &slot = f.instances.find(instances[i])->data;
        gl.glBindBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, f.buffers[slot.buffer].buffer,
                             GLintptr(slot.offset), bytes);
        gl.glBeginTransformFeedback(GL_POINTS);
        int parameter = program->findParameter("mesh_bones", 0);
        if (parameter != -1) {
            const vec4 *bones = surface_bones(surface, instances[i]);
            program->setParameterFloatArray(parameter, &bones->x, 4, num_vectors);
        }
        gl.glDrawArrays(GL_POINTS, 0, r.num_vertex);
        gl.glEndTransformFeedback();
    }
    gl.glDisable(GL_RASTERIZER_DISCARD);
    gl.glDisableVertexAttribArray(4);
    gl.glBindVertexArray(0);
    GLExt::setProgram(old_program);
}

// A surface with more bones than the array holds is skinned with its first ones.
const vec4 *GLMeshSkinnedFeedback::surface_bones(int surface, int instance) {
    if (getNumSurfaceBoneVectors(surface) > MAX_BONE_VECTORS && !reported_bones) {
        reported_bones = 1;
        Log::error("GLMeshSkinnedFeedback::skinSurface(): \"%s\" surface has %d bones, only the "
                   "first %d are skinned\n",
                   getSurface(surface).name, getNumSurfaceBones(surface), MAX_BONE_VECTORS / 2);
    }
    return getSurfaceBones(surface, instance);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

// Points the attributes at the instance's copy and the bind-pose texture coordinates; 0 when
// there is nothing to draw.
int GLMeshSkinnedFeedback::point_copy(int surface, int instance) {
    const SurfaceRecord &r = records[size_t(surface)];
    FeedbackSurface &f = *feedback[size_t(surface)];
    auto *found = f.instances.find(instance);
    if (r.num_vertex == 0 || !found)
        return 0;
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    gl.glVertexAttribPointer(1, 4, GL_HALF_FLOAT, GL_FALSE, HALF_VERTEX_SIZE,
                             byteOffset(size_t(r.base_vertex) * HALF_VERTEX_SIZE + 24));
    gl.glBindBuffer(GL_ARRAY_BUFFER, f.buffers[found->data.buffer].buffer);
    for (const FeedbackAttribute &a : SKINNED_COPY)
        pointAttribute(a, FEEDBACK_VERTEX_SIZE, found->data.offset);
    return 1;
}

int GLMeshSkinnedFeedback::renderSurface(int surface, int instance) {
    if (!point_copy(surface, instance))
        return 0;
    const SurfaceRecord &r = records[size_t(surface)];
    gl.glDrawRangeElements(primitive, 0, GLuint(r.num_vertex), r.num_indices, index_type,
                           byteOffset(r.offset));
    return r.num_indices / 3;
}

int GLMeshSkinnedFeedback::renderInstancedSurface(int, int surface, int instance) {
    if (!point_copy(surface, instance))
        return 0;
    const SurfaceRecord &r = records[size_t(surface)];
    gl.glDrawElementsInstanced(primitive, r.num_indices, index_type, byteOffset(r.offset), 1);
    return r.num_indices / 3;
}
