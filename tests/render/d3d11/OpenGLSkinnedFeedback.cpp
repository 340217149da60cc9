/*
 * Skins each surface of the mesh that load fills and reads the results back from OpenGL buffers,
 * one float vector a surface. The work sits in drawOpenGLProgram's callback because mesh and
 * buffers need its context; if the callback does not run, the result stays empty.
 */
#include "tests/render/d3d11/OpenGLSkinnedFeedback.h"

#include "render/gl/GLFunctions.h"
#include "render/gl/GLMeshSkinnedFeedback.h"
#include "tests/support/OpenGLQuad.h"

std::vector<std::vector<float>> skinOpenGLFeedback(const char *program,
                                                   const std::function<int(MeshSkinned &)> &load) {
    std::vector<std::vector<float>> copies;
    drawOpenGLProgram(1, 1, program, [&](Shader &) {
        GLMeshSkinnedFeedback mesh;
        const int instance = load(mesh);
        for (int s = 0; s < mesh.getNumSurfaces(); s++) {
            mesh.skinSurface(1, s, instance);
            size_t offset = 0;
            unsigned int buffer = mesh.getCopy(s, instance, offset);
            // One missing copy drops those already gathered, so the caller gets either every
            // surface or none.
            if (buffer == 0) {
                copies.clear();
                return;
            }
            std::vector<float> values(size_t(mesh.getSurface(s).num_vertex) * 10);
            gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
            gl.glGetBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset),
                                  GLsizeiptr(values.size() * sizeof(float)), values.data());
            gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
            copies.push_back(std::move(values));
        }
    });
    return copies;
}
