// The transform-feedback skinned mesh on Mesa's llvmpipe: the slots and stamps of the feedback
// buffers (17 instances make a second buffer, a new stamp reuses the first slots, a repeated
// stamp skins nothing), draws of unskinned and instanced copies, the shared programs rebuilt
// after destroy, and the skinned copies read back against the CPU's linear blend and glm's
// dual-quaternion blend of random poses, as are the vertices that the surface programs' own
// skinning, for the plain skinned mesh, gives under both encodings, alone and instanced.

#include "render/gl/GLMeshSkinnedFeedback.h"

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLShader.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/render/gl/GLSkinnedFixtures.h"
#include "tests/support/LogRecorder.h"
#include "corelib/Resource.h"
#include "render/gl/shaders/mesh_skinned_feedback.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/dual_quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <memory>
#include <random>
#include <vector>

namespace {

// Skinning and drawing are separate steps here: skinSurface writes an instance's skinned vertices
// into a feedback buffer under a frame stamp, and renderSurface then draws that copy, or nothing
// if there is none. The fixture holds one mesh for this, and readCopy finds the copy through the
// attribute state a draw leaves behind. The copies are compared with getSkinnedVertices for the
// linear blend and with blendDualQuaternions for the other. The parameterised test uses a mesh of
// its own and captures the output of the surface vertex shader instead.
constexpr int FEEDBACK_BONES = 60;
// An 8 x 8 grid: 81 vertices, every one of the 60 bones weights some of them.
constexpr int FEEDBACK_CELLS = 8;
// (8 + 1)^2 vertices, so this has to change together with FEEDBACK_CELLS, as does the 128 (8 * 8 *
// 2 triangles) that the draws are expected to return.
constexpr int FEEDBACK_VERTICES = 81;
// One buffer has 16 slots, each a full copy at 40 bytes a vertex: 3240 bytes a copy, 51840 a
// buffer.
constexpr size_t FEEDBACK_BUFFER_BYTES = 16 * 40 * FEEDBACK_VERTICES;

class GLMeshSkinnedFeedbackLlvmpipe : public GLRenderLlvmpipe {
protected:
    void SetUp() override {
        GLRenderLlvmpipe::SetUp();
        makeGL();
        mesh = std::make_unique<GLMeshSkinnedFeedback>();
        addSkinnedBones(*mesh, FEEDBACK_BONES);
        addSkinnedGrid(*mesh, "grid", FEEDBACK_CELLS, -4.0f, -4.0f, 8.0f, FEEDBACK_BONES);
    }
    // Undoes SetUp in reverse: the mesh goes while the render it was made under still stands.
    void TearDown() override {
        mesh.reset();
        GLRenderLlvmpipe::TearDown();
    }

    std::vector<int> addInstances(int num) {
        std::vector<int> ids;
        for (int i = 0; i < num; i++)
            ids.push_back(mesh->addInstance());
        return ids;
    }

    // Takes the mesh's static buffers off its memory use: 48 bytes a vertex and 2 an index, 3888 +
    // 768 = 4656 bytes. Call it only while those buffers are counted; after destroy the use is 0
    // and the unsigned difference would wrap.
    size_t feedbackBytes() const {
        return mesh->getMemoryUsage() - (48 * FEEDBACK_VERTICES + 2 * mesh->getSurface(0).num_indices);
    }

    // Draws the instance's copy and reads back the 40-byte vertices its attribute 0 points at.
    std::vector<float> readCopy(int instance) {
        mesh->bind();
        EXPECT_EQ(mesh->renderSurface(0, instance), 128);
        GLint buffer = 0;
        void *pointer = nullptr;
        // The draw leaves attribute 0 pointing at the copy, so its buffer and offset must be
        // queried before disable.
        gl.glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        gl.glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        mesh->disable();
        // Ten floats make the 40 bytes of a vertex.
        std::vector<float> data(size_t(FEEDBACK_VERTICES) * 10);
        gl.glBindBuffer(GL_ARRAY_BUFFER, GLuint(buffer));
        // With a buffer bound to the attribute, the pointer OpenGL returns is a byte offset into
        // that buffer and not an address, hence the cast to an integer.
        gl.glGetBufferSubData(GL_ARRAY_BUFFER, GLintptr(reinterpret_cast<uintptr_t>(pointer)),
                              GLsizeiptr(data.size() * sizeof(float)), data.data());
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        // glGetError gives back one flag a call, so the loop runs until none is left and later
        // checks start from a clear state.
        while (gl.glGetError() != GL_NO_ERROR) {
        }
        return data;
    }

    // Every bone of the target at a random rotation and offset in mesh space.
    static void randomPose(MeshSkinned &target, int instance, std::mt19937 &random) {
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f), angle(-170.0f, 170.0f);
        for (int bone = 0; bone < target.getNumBones(); bone++) {
            // Adding 2 keeps the z part between 1 and 3, so the axis cannot have zero length and
            // normalize is defined.
            vec3 axis = normalize(vec3(unit(random), unit(random), unit(random) + 2.0f));
            vec3 offset(unit(random), unit(random), unit(random));
            target.setBoneTransform(bone, mat4(quat(axis, angle(random)), offset), instance);
        }
    }

    std::unique_ptr<GLMeshSkinnedFeedback> mesh;
};

TEST_F(GLMeshSkinnedFeedbackLlvmpipe, SlotsFollowTheFrameStamps) {
    std::vector<int> ids = addInstances(17);
    // skinned counts the instances that the call should skin anew, and buffers is the number of
    // feedback buffers held after it.
    struct StampCase {
        int frame;
        std::vector<int> instances;
        int skinned;
        size_t buffers;
    };
    // The rows run in order on one mesh and build on each other. Stamp 1 skins 17 instances, 16
    // into the first buffer and one into a second; repeating stamp 1 skins none. Under stamp 2
    // instance 16 is skinned once, so the last row adds just instance 0. The count of buffers
    // stays at 2 although two slots would now do.
    const StampCase cases[] = {
        {1, ids, 17, 2},
        {1, {ids[3]}, 0, 2},
        {1, {ids[3], ids[16]}, 0, 2},
        {2, {ids[16]}, 1, 2},
        {2, {ids[16], ids[0]}, 1, 2},
    };
    for (const StampCase &c : cases) {
        // skinSurface takes a pointer to non-const ids, and the table is const, so it gets a copy.
        std::vector<int> list = c.instances;
        EXPECT_EQ(mesh->skinSurface(c.frame, 0, list.data(), int(list.size())),
                  c.skinned * FEEDBACK_VERTICES)
            << c.frame;
        EXPECT_EQ(feedbackBytes(), c.buffers * FEEDBACK_BUFFER_BYTES) << c.frame;
    }
    // Instance 16 went into the second buffer in frame 1 and into the first one's slot 0 in
    // frame 2, where instance 0 followed it into slot 1.
    mesh->bind();
    GLint first = 0, second = 0;
    mesh->renderSurface(0, ids[16]);
    gl.glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &first);
    mesh->renderSurface(0, ids[0]);
    gl.glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &second);
    mesh->disable();
    // In frame 1 these two instances lay in different buffers, so equal names show that the slots
    // were handed out afresh for the new stamp.
    EXPECT_EQ(first, second);
    while (gl.glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(GLMeshSkinnedFeedbackLlvmpipe, OnlySkinnedInstancesDrawAndAlwaysAsOne) {
    std::vector<int> ids = addInstances(2);
    // Just the first instance is skinned; the second stays without a copy for the cases below.
    ASSERT_EQ(mesh->skinSurface(5, 0, ids[0]), FEEDBACK_VERTICES);
    mesh->bind();
    struct DrawCase {
        int instance;
        int num;
        int triangles;
    };
    // num of 0 means renderSurface, otherwise that many instances are asked for. A request for 4
    // still returns 128 triangles and not 512, since a skinned copy is drawn once.
    const DrawCase cases[] = {{ids[1], 0, 0}, {ids[1], 4, 0}, {ids[0], 0, 128}, {ids[0], 4, 128}};
    for (const DrawCase &c : cases) {
        int drawn = c.num ? mesh->renderInstancedSurface(c.num, 0, c.instance)
                          : mesh->renderSurface(0, c.instance);
        EXPECT_EQ(drawn, c.triangles) << c.instance << " " << c.num;
    }
    mesh->disable();
    while (gl.glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(GLMeshSkinnedFeedbackLlvmpipe, DestroyThenSkinningRebuildsBothPrograms) {
    int id = mesh->addInstance();
    ASSERT_EQ(mesh->skinSurface(1, 0, id), FEEDBACK_VERTICES);
    // A single skinning uses one kind of blend, yet both programs are expected to exist after it.
    EXPECT_NE(GLMeshSkinnedFeedback::getProgramID(0), 0u);
    EXPECT_NE(GLMeshSkinnedFeedback::getProgramID(1), 0u);
    mesh->destroy();
    EXPECT_EQ(GLMeshSkinnedFeedback::getProgramID(0), 0u);
    EXPECT_EQ(GLMeshSkinnedFeedback::getProgramID(1), 0u);
    EXPECT_EQ(mesh->getMemoryUsage(), 0u);
    // The stamp is the one used before destroy, so this also proves that destroy forgets the
    // stamps: a remembered one would skin nothing and return 0.
    EXPECT_EQ(mesh->skinSurface(1, 0, id), FEEDBACK_VERTICES);
    EXPECT_NE(GLMeshSkinnedFeedback::getProgramID(0), 0u);
    EXPECT_NE(GLMeshSkinnedFeedback::getProgramID(1), 0u);
    EXPECT_EQ(feedbackBytes(), FEEDBACK_BUFFER_BYTES);
    EXPECT_EQ(GLExt::getProgram(), 0u) << "the caller's program comes back";
}

// glm's dual-quaternion blend of the instance's skin matrices: position and unit normal.
void blendDualQuaternions(MeshSkinned &mesh, int id, const MeshSkinnedVertex &v, vec3 &position,
                          vec3 &normal) {
    glm::dualquat blend;
    for (int i = 0; i < v.num_weights; i++) {
        // The skin matrix is read from the instance, so its pose must be set before the blend is
        // asked for.
        const mat4 &m = mesh.getInstance(id).skin[v.weights[i].bone];
        glm::mat3 rotation;
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++)
                rotation[c][r] = m.mat[4 * c + r];
        }
        glm::dualquat dq(glm::quat_cast(rotation), glm::vec3(m.m03, m.m13, m.m23));
        float w = v.weights[i].weight;
        // The first bone starts the sum, replacing the default value. A dual quaternion and its
        // negative are the same motion, so a later one that points away from the sum so far is
        // added with its weight negated; otherwise the two would partly cancel.
        if (i == 0)
            blend = dq * w;
        else
            blend = blend + dq * (glm::dot(dq.real, blend.real) < 0.0f ? -w : w);
    }
    // A weighted sum is not of unit length, and without this step the result would no longer be a
    // rigid motion.
    blend = glm::normalize(blend);
    // The full dual quaternion rotates and moves the position; the normal below takes its real
    // part alone, which only rotates.
    glm::vec3 p = blend * glm::vec3(v.position.x, v.position.y, v.position.z);
    glm::vec3 n = blend.real * glm::vec3(v.normal.x, v.normal.y, v.normal.z);
    position = vec3(p.x, p.y, p.z);
    normal = vec3(n.x, n.y, n.z);
}

TEST_F(GLMeshSkinnedFeedbackLlvmpipe, CopiesEqualTheCpuAndGlmBlends) {
    std::mt19937 random(113);
    const MeshSkinnedSurface &s = mesh->getSurface(0);
    for (int dual : {0, 1}) {
        mesh->setDualQuaternions(dual);
        for (int pose = 0; pose < 3; pose++) {
            int id = mesh->addInstance();
            randomPose(*mesh, id, random);
            // Stamps are 0 to 2 for the linear blend and 10 to 12 for the dual one, so no stamp
            // repeats and each pose is really skinned.
            ASSERT_EQ(mesh->skinSurface(pose + 10 * dual, 0, id), FEEDBACK_VERTICES);
            std::vector<float> copy = readCopy(id);
            // The CPU writes one vertex for each index, 384 in all, while the GPU copy has one for
            // each of the 81 vertices. That is why the loop looks the GPU vertex up through
            // indices[i].
            std::vector<MeshSkinnedVertex> cpu(size_t(s.num_indices));
            mesh->getSkinnedVertices(cpu.data(), 0, id);
            float blend_gap = 0.0f;
            for (int i = 0; i < s.num_indices; i++) {
                const float *out = copy.data() + size_t(s.indices[i]) * 10;
                // The floats of a copied vertex are x, y, the three parts of the normal, then z at
                // position 5; the last four are not compared.
                vec3 gpu(out[0], out[1], out[5]);
                vec3 gpu_normal = normalize(vec3(out[2], out[3], out[4]));
                vec3 position = cpu[size_t(i)].position, normal = cpu[size_t(i)].normal;
                if (dual) {
                    // getSkinnedVertices has given the linear blend, which is kept to measure its
                    // distance from the dual-quaternion result that replaces it.
                    vec3 linear = position;
                    blendDualQuaternions(*mesh, id, s.vertex[s.indices[i]], position, normal);
                    blend_gap = std::max(blend_gap, length(linear - position));
                }
                for (int k = 0; k < 3; k++) {
                    ASSERT_NEAR(gpu[k], position[k], 1e-4f) << dual << " " << i << " " << k;
                    ASSERT_NEAR(gpu_normal[k], normal[k], 1e-4f) << dual << " " << i << " " << k;
                }
            }
            // The gap must exceed 0.01, a hundred times the tolerance above. If the poses made
            // both blends agree, a mesh that ran the wrong program would go unnoticed.
            if (dual)
                EXPECT_GT(blend_gap, 1e-2f) << "the two blends must tell the programs apart";
        }
    }
}

struct SurfaceSkinningCase {
    int dual;
    int instanced; // two instances of half the bones, the second moved along x
};

// Inherits the fixture for its context and randomPose; the feedback mesh that SetUp builds stays
// unused here.
class GLSurfaceSkinningLlvmpipe : public GLMeshSkinnedFeedbackLlvmpipe,
                                  public testing::WithParamInterface<SurfaceSkinningCase> {};

// The surface programs' vertex stage of a GLMeshSkinned mesh with the transform rows of the
// identity: its camera-space positions and normals, captured by transform feedback over the
// bind-pose points, are the skinned vertices. Each instance reads its own bones, the vectors of
// one instance after the other's, as many as the bone array holds together.
TEST_P(GLSurfaceSkinningLlvmpipe, TheSurfaceProgramSkinsAsTheCpuAndGlmBlend) {
    const SurfaceSkinningCase &c = GetParam();
    constexpr float SHIFT = 10.0f;
    int num = c.instanced ? 2 : 1;
    GLMeshSkinned plain;
    // Two instances get 30 bones each, so their vectors together take no more room than those of
    // one instance with 60.
    addSkinnedBones(plain, FEEDBACK_BONES / num);
    addSkinnedGrid(plain, "grid", FEEDBACK_CELLS, -4.0f, -4.0f, 8.0f, FEEDBACK_BONES / num);
    plain.setDualQuaternions(c.dual);
    std::mt19937 random(112 + c.dual);
    std::vector<int> ids;
    std::vector<vec4> bones;
    int vectors = plain.getNumSurfaceBoneVectors(0);
    for (int i = 0; i < num; i++) {
        ids.push_back(plain.addInstance());
        randomPose(plain, ids.back(), random);
        const vec4 *instance_bones = plain.getSurfaceBones(0, ids.back());
        // Instance k starts at element k * vectors of the joint array; the shader needs the same
        // stride, passed below as s_mesh_num_bones.
        bones.insert(bones.end(), instance_bones, instance_bones + vectors);
    }

    std::string defines = std::string("SKINNED") + (c.dual ? ",USE_DUAL_QUATERNIONS" : "") +
                          (c.instanced ? ",USE_INSTANCING" : "");
    GLShader program;
    std::string file = std::string(VELORIN_SOURCE_DIR) + "/data/core/shaders/mesh/mesh.vert";
    ASSERT_EQ(program.loadVertex(file.c_str(), defines.c_str()), 1);
    const char *const outputs[] = {"s_texcoord_1", "s_texcoord_2"};
    // OpenGL fixes the captured outputs when a program is linked, so they have to be named before
    // compile.
    program.setFeedbackVaryings(outputs, 2);
    ASSERT_EQ(program.compile(), 1);
    program.bind();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Three rows of a 3 x 4 transform for each instance; the second moves its copy by 10 along x,
    // so reading the wrong instance's rows shows up as a large error.
    const float rows[24] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,
                            1, 0, 0, SHIFT, 0, 1, 0, 0, 0, 0, 1, 0};
    program.setParameterFloat(program.findParameter("s_projection"), identity, 16);
    // Passes just the first float of the matrix, a 1.
    program.setParameterFloat(program.findParameter("s_polygon_front"), identity, 1);
    program.setParameterFloatArray(program.findParameter(c.instanced ? "s_instances" : "s_transform"),
                                   rows, 4, 3 * num);
    program.setParameterFloatArray(program.findParameter("s_mesh_bones"), &bones[0].x, 4,
                                   int(bones.size()));
    if (c.instanced) {
        const float num_bones = float(vectors);
        program.setParameterFloat(program.findParameter("s_mesh_num_bones"), &num_bones, 1);
    }

    // Two outputs of three floats, position and normal, are captured for each vertex, with all
    // vertices of instance 0 ahead of those of instance 1.
    std::vector<float> captured(size_t(num) * FEEDBACK_VERTICES * 6);
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
    gl.glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, GLsizeiptr(captured.size() * sizeof(float)),
                    nullptr, GL_STATIC_READ);
    gl.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
    plain.bind();
    // The program has no fragment stage, and the test needs nothing past the vertex shader.
    gl.glEnable(GL_RASTERIZER_DISCARD);
    // Points without indices capture each vertex once and in buffer order; drawing the triangles
    // would repeat the shared vertices.
    gl.glBeginTransformFeedback(GL_POINTS);
    gl.glDrawArraysInstanced(GL_POINTS, 0, FEEDBACK_VERTICES, num);
    gl.glEndTransformFeedback();
    gl.glDisable(GL_RASTERIZER_DISCARD);
    plain.disable();
    // glBindBufferBase also sets the general binding of the target, so the captured buffer can be
    // read here without another bind.
    gl.glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0,
                          GLsizeiptr(captured.size() * sizeof(float)), captured.data());
    gl.glDeleteBuffers(1, &buffer);
    ASSERT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));

    const MeshSkinnedSurface &s = plain.getSurface(0);
    for (int k = 0; k < num; k++) {
        std::vector<MeshSkinnedVertex> cpu(size_t(s.num_indices));
        plain.getSkinnedVertices(cpu.data(), 0, ids[size_t(k)]);
        for (int i = 0; i < s.num_indices; i++) {
            // Vertex 5 of instance 1 starts at float (81 + 5) * 6 = 516. The x shift of the
            // instance is taken off again below, since the CPU's vertices do not have it.
            const float *out = captured.data() + (size_t(k) * FEEDBACK_VERTICES + s.indices[i]) * 6;
            vec3 gpu(out[0] - SHIFT * float(k), out[1], out[2]);
            vec3 gpu_normal = normalize(vec3(out[3], out[4], out[5]));
            vec3 position = cpu[size_t(i)].position, normal = cpu[size_t(i)].normal;
            if (c.dual)
                blendDualQuaternions(plain, ids[size_t(k)], s.vertex[s.indices[i]], position, normal);
            for (int axis = 0; axis < 3; axis++) {
                ASSERT_NEAR(gpu[axis], position[axis], 1e-4f) << k << " " << i << " " << axis;
                ASSERT_NEAR(gpu_normal[axis], normal[axis], 1e-4f) << k << " " << i << " " << axis;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, GLSurfaceSkinningLlvmpipe,
                         testing::Values(SurfaceSkinningCase{0, 0}, SurfaceSkinningCase{1, 0},
                                         SurfaceSkinningCase{0, 1}, SurfaceSkinningCase{1, 1}));

TEST_F(GLMeshSkinnedFeedbackLlvmpipe, BonesPastTheArrayAreReportedOncePerMesh) {
    GLMeshSkinnedFeedback large;
    addSkinnedBones(large, 100);
    // A 10 x 10 grid has 11 * 11 = 121 vertices, the count that the calls below return for each
    // instance.
    addSkinnedGrid(large, "large", 10, 0.0f, 0.0f, 1.0f, 100);
    std::vector<int> ids = {large.addInstance(), large.addInstance()};
    // The recorder spans both calls, three skinned instances under two stamps, and still a single
    // message is expected. The full vertex counts show that the surface is skinned despite the
    // surplus bones.
    LogRecorder log;
    EXPECT_EQ(large.skinSurface(1, 0, ids.data(), 2), 2 * 121);
    EXPECT_EQ(large.skinSurface(2, 0, ids[0]), 121);
    EXPECT_EQ(log.texts("e"), std::vector<std::string>{
                                  "GLMeshSkinnedFeedback::skinSurface(): \"large\" surface has "
                                  "100 bones, only the first 96 are skinned\n"});
}

// Needs no OpenGL, hence the plain TEST. Binary mode keeps line ends as they are, so the
// comparison is byte for byte.
TEST(GLMeshSkinnedFeedbackText, EmbeddedTextIsTheShaderFile) {
    std::ifstream file(MESH_SKINNED_FEEDBACK_GLSL, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    int size = 0;
    std::unique_ptr<char[]> embedded(Resource::load(mesh_skinned_feedback_glsl, size));
    ASSERT_NE(embedded, nullptr);
    // The length comes from size, so the text needs no terminating zero.
    EXPECT_EQ(std::string(embedded.get(), size_t(size)), text.str());
}

} // namespace
