/*
 * Joins a pair's two GLSL files into one program text and has drawOpenGLProgram draw it on a
 * square target. The first callback sets the parameters and textures, the second uploads and draws
 * the vertices; both make OpenGL calls, so they count on drawOpenGLProgram having a context
 * current. Parameters, texels and vertices come from the shared scene header, so both back ends
 * start from the same input.
 */
#include "tests/render/d3d11/OpenGLHlslTwinScene.h"

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "tests/support/OpenGLQuad.h"

#include <string>

namespace {

// Both originals in one program text under their stage words, the pair's defines before them,
// as GLShader takes a program of one text.
std::string programText(const HlslTwinPair &pair) {
    std::string text;
    // Writes one define a line: for "A,B" the first pass takes A, the second starts at 2, finds no
    // comma and takes the rest, since substr cuts an overlong count. An empty list skips the loop,
    // as a define without a name would not compile.
    for (size_t at = 0; *pair.defines != '\0';) {
        const std::string defines = pair.defines;
        size_t end = defines.find(',', at);
        text += "#define " + defines.substr(at, end - at) + "\n";
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return text + "#ifdef VERTEX\n#include <" + pair.vertex + ">\n#endif\n#ifdef FRAGMENT\n#include <" +
           pair.fragment + ">\n#endif\n";
}

// The units' textures; they end with the context.
void makeTextures() {
    for (int unit = 0; unit < HLSL_TWIN_UNITS; unit++) {
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        GLExt::setTexture(unit, GL_TEXTURE_2D, texture);
        const std::vector<unsigned char> texels = hlslTwinTexels(unit);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, HLSL_TWIN_TEXTURE_SIZE, HLSL_TWIN_TEXTURE_SIZE, 0,
                        GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // Only level 0 is uploaded; the default minifying filter wants mipmaps and would leave the
        // texture incomplete.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
}

void drawVertices(const std::vector<float> &vertices) {
    GLuint array = 0, buffer = 0;
    gl.glGenVertexArrays(1, &array);
    gl.glBindVertexArray(array);
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                    GL_STATIC_DRAW);
    const GLsizei stride = HLSL_TWIN_FLOATS * sizeof(float);
    for (GLuint attribute = 0; attribute < 2; attribute++) {
        gl.glEnableVertexAttribArray(attribute);
        // Attribute 1 starts at byte 16 of the 32-byte vertex.
        gl.glVertexAttribPointer(attribute, 4, GL_FLOAT, GL_FALSE, stride,
                                 reinterpret_cast<const void *>(attribute * 4 * sizeof(float)));
    }
    // The screen triangle's 24 floats make 3 vertices, the patch's 1728 make 216.
    gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size() / HLSL_TWIN_FLOATS));
    gl.glDeleteBuffers(1, &buffer);
    gl.glDeleteVertexArrays(1, &array);
}

} // namespace

std::vector<unsigned char> drawOpenGLHlslTwinScene(const HlslTwinPair &pair) {
    return drawOpenGLProgram(
        HLSL_TWIN_SIZE, HLSL_TWIN_SIZE, programText(pair).c_str(),
        [&](Shader &shader) {
            setHlslTwinParameters(shader, pair);
            makeTextures();
        },
        [&](Shader &) { drawVertices(hlslTwinVertices(pair)); });
}
