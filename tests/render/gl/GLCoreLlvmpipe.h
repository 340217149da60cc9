/* The core library's passes drawn on Mesa's llvmpipe in the tests: a fixture whose render
 * manager makes OpenGL's shaders, so that the library's records compile for real, run from the
 * data folder the records name their files below, and a texture target with its frame buffer
 * that a pass draws into and the test reads back.
 */

#pragma once

#include "render/core/NULLRenderManager.h"
#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/gl/GLShader.h"
#include "tests/render/gl/GLCoreLibrary.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <utility>
#include <vector>

// A null factory whose shaders are OpenGL's, so that the library's records compile for real.
class GLCoreShaderManager : public NULLRenderManager {
protected:
    Shader *create_shader() override { return new GLShader(); }
};

// Vertices of four-float attributes 0 up, one after the other, in a vertex array of their own.
class CoreVertexArray {
public:
    CoreVertexArray(const std::vector<float> &vertices, int attributes) {
        gl.glGenVertexArrays(1, &array);
        gl.glBindVertexArray(array);
        gl.glGenBuffers(1, &buffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)),
                        vertices.data(), GL_STATIC_DRAW);
        GLsizei stride = GLsizei(attributes * 4 * sizeof(float));
        for (GLuint attribute = 0; attribute < GLuint(attributes); attribute++) {
            gl.glEnableVertexAttribArray(attribute);
            gl.glVertexAttribPointer(attribute, 4, GL_FLOAT, GL_FALSE, stride,
                                     reinterpret_cast<const void *>(attribute * 4 * sizeof(float)));
        }
    }
    ~CoreVertexArray() {
        gl.glBindVertexArray(0);
        gl.glDeleteVertexArrays(1, &array);
        gl.glDeleteBuffers(1, &buffer);
    }
    CoreVertexArray(const CoreVertexArray &) = delete;
    CoreVertexArray &operator=(const CoreVertexArray &) = delete;

    GLuint array = 0;
    GLuint buffer = 0;
};

// A 2D texture read without filtering and clamped at its edges, as the passes' inputs are at
// their texel centres.
inline GLuint makeCoreTexture(int width, int height, GLenum internal, GLenum type,
                              const void *data) {
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    GLExt::setTexture(0, GL_TEXTURE_2D, texture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, GL_RGBA, type, data);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// A texture of its own size and format with the frame buffer that draws into it.
class CorePassTarget {
public:
    CorePassTarget(int width, int height, GLenum internal)
        : width(width), height(height),
          texture(makeCoreTexture(width, height, internal,
                                  internal == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr)) {
        gl.glGenFramebuffers(1, &frame_buffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, frame_buffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    ~CorePassTarget() {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &frame_buffer);
        GLExt::deleteTexture(texture);
    }
    CorePassTarget(const CorePassTarget &) = delete;
    CorePassTarget &operator=(const CorePassTarget &) = delete;

    // Every channel of every pixel, row by row from the bottom, as 0 to 255 or as floats.
    std::vector<float> read(GLenum type) const {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, frame_buffer);
        std::vector<float> values(size_t(width) * height * 4);
        if (type == GL_FLOAT) {
            gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, values.data());
            return values;
        }
        std::vector<unsigned char> bytes(values.size());
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        return {bytes.begin(), bytes.end()};
    }

    const int width;
    const int height;
    const GLuint texture;
    GLuint frame_buffer = 0;
};

// The numbers an oracle program prints, given its input on standard input.
inline std::vector<float> runCoreOracle(std::vector<std::string> args, const std::string &input) {
    ProcessResult result = runProgram(std::move(args), {.input = input});
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<float> values;
    std::istringstream in(result.output);
    for (float value; in >> value;)
        values.push_back(value);
    return values;
}

class GLCoreLlvmpipe : public GLRenderLlvmpipe {
protected:
    void SetUp() override {
        GLRenderLlvmpipe::SetUp();
        engine_globals.render_manager = &shader_manager;
    }

    CoreDataFolder data_folder;
    GLCoreShaderManager shader_manager;
};
