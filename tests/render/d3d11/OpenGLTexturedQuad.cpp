#include "tests/render/d3d11/OpenGLTexturedQuad.h"

#include "render/gl/GLExt.h"
#include "render/gl/GLFunctions.h"
#include "render/resources/Shader.h"
#include "tests/support/OpenGLQuad.h"

namespace {

const char PROGRAM[] = R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
out vec2 uv;
void main() { gl_Position = vec4(s_attribute_0.xy, 0.0, 1.0); uv = s_attribute_0.zw; }
#endif
#ifdef FRAGMENT
##version 150
uniform vec4 colour;
uniform sampler2D s_texture_0;
in vec2 uv;
out vec4 s_frag_color;
void main() { s_frag_color = colour * texture(s_texture_0, uv); }
#endif
)";

// Lives as long as the window's context.
void makeTexture(const std::vector<unsigned char> &texels, int size) {
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    texels.data());
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

std::vector<unsigned char> drawOpenGLTexturedQuad(int width, int height,
                                                  const std::vector<unsigned char> &texels,
                                                  int size, const float colour[4]) {
    return drawOpenGLQuad(width, height, PROGRAM, [&](Shader &shader) {
        shader.setParameterFloat("colour", colour, 4);
        makeTexture(texels, size);
    });
}
