// The dynamic mesh's index patterns drawn by Mesa (llvmpipe, without a window) next to
// glDrawArrays of the same vertices as strips, fans, line strips, points and triangles: the
// framebuffers must be identical. Vertices carry their own colours and back faces are culled,
// so a wrong corner order or winding shows.
#include "tests/render/resources/CpuMeshDynamic.h"

#include "tests/support/MesaGL.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Position as two floats, colour as four normalised bytes.
const MeshDynamicAttribute FORMAT[] = {{0, MeshDynamic::TYPE_FLOAT, 2},
                                       {8, MeshDynamic::TYPE_UBYTE, 4}};

const char *VERTEX = R"(#version 320 es
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 colour;
out vec4 v_colour;
void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    gl_PointSize = 1.0;
    v_colour = colour;
}
)";

const char *FRAGMENT = R"(#version 320 es
precision highp float;
in vec4 v_colour;
out vec4 colour;
void main() {
    colour = v_colour;
}
)";

constexpr int SIZE = 96;

class MeshDynamicGL : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(context.error(), "");
        target.emplace(SIZE, SIZE, GL_RGBA8);
        program = MesaGL::useProgram(VERTEX, FRAGMENT, log);
        glEnable(GL_CULL_FACE);
        glGenBuffers(2, buffers);
    }

    void TearDown() override {
        glDeleteBuffers(2, buffers);
        glDeleteProgram(program);
        target.reset();
    }

    // Uploads the mesh's bytes with attribute pointers made from its format.
    void upload(const MeshDynamic &mesh) {
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, mesh.getNumVertex() * mesh.getVertexSize(),
                     mesh.getVertex(), GL_STATIC_DRAW);
        for (int i = 0; i < mesh.getNumAttributes(); i++) {
            const MeshDynamicAttribute &a = mesh.getAttributes()[i];
            GLenum type = a.type == MeshDynamic::TYPE_FLOAT ? GL_FLOAT : GL_UNSIGNED_BYTE;
            glEnableVertexAttribArray(GLuint(i));
            glVertexAttribPointer(GLuint(i), a.size, type, type == GL_UNSIGNED_BYTE,
                                  mesh.getVertexSize(),
                                  reinterpret_cast<const void *>(size_t(a.offset)));
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh.getNumIndices() * 2, mesh.getIndices(),
                     GL_STATIC_DRAW);
    }

    std::vector<unsigned char> frame(const std::function<void()> &draw) {
        target->clear();
        draw();
        return target->readBytes(log);
    }

    MesaContext context;
    std::optional<MesaTarget> target;
    GLuint program = 0;
    GLuint buffers[2] = {};
    std::string log;
};

// Appends num vertices at random positions with random colours; a few vertices before them
// make the patterns' base non-zero.
void addRandomVertices(MeshDynamic &mesh, int num, std::mt19937 &random) {
    std::uniform_real_distribution<float> position(-0.95f, 0.95f);
    std::uniform_int_distribution<int> channel(0, 255);
    for (int i = 0; i < num; i++) {
        mesh.addVertexFloat(0, position(random), position(random));
        mesh.setVertexUByte(1, (unsigned char)channel(random), (unsigned char)channel(random),
                            (unsigned char)channel(random), (unsigned char)255);
    }
}

} // namespace

TEST_F(MeshDynamicGL, IndexPatternsDrawLikeTheArrays) {
    using Add = void (MeshDynamic::*)(int);
    struct Case {
        const char *name;
        Add add;
        GLenum indexed;
        GLenum arrays;
        // Vertices per glDrawArrays call; 0 draws them all in one call.
        int group;
    } cases[] = {
        {"strip", &MeshDynamic::addTriangleStrip, GL_TRIANGLES, GL_TRIANGLE_STRIP, 0},
        {"fan", &MeshDynamic::addTriangleFan, GL_TRIANGLES, GL_TRIANGLE_FAN, 0},
        {"quads", &MeshDynamic::addQuads, GL_TRIANGLES, GL_TRIANGLE_FAN, 4},
        {"triangles", &MeshDynamic::addTriangles, GL_TRIANGLES, GL_TRIANGLES, 0},
        {"line strip", &MeshDynamic::addLineStrip, GL_LINES, GL_LINE_STRIP, 0},
        {"points", &MeshDynamic::addPoints, GL_POINTS, GL_POINTS, 0},
    };
    std::mt19937 random(39);
    for (const Case &c : cases) {
        const int base = 5, count = c.group == 4 ? 4 * 7 : c.arrays == GL_TRIANGLES ? 3 * 9 : 24;
        CpuMeshDynamic mesh(0, FORMAT, 2);
        addRandomVertices(mesh, base, random);
        int num = c.group == 4 ? count / 4 : c.arrays == GL_TRIANGLES ? count / 3 : count;
        (mesh.*c.add)(num);
        addRandomVertices(mesh, count, random);
        upload(mesh);
        std::vector<unsigned char> indexed = frame([&] {
            glDrawElements(c.indexed, mesh.getNumIndices(), GL_UNSIGNED_SHORT, nullptr);
        });
        std::vector<unsigned char> arrays = frame([&] {
            int group = c.group ? c.group : count;
            for (int first = base; first < base + count; first += group)
                glDrawArrays(c.arrays, first, group);
        });
        EXPECT_EQ(log, "") << c.name;
        int lit = 0;
        for (size_t i = 0; i < arrays.size(); i += 4)
            lit += arrays[i + 3] != 0;
        EXPECT_GT(lit, 0) << c.name;
        EXPECT_TRUE(indexed == arrays) << c.name;
    }
}
