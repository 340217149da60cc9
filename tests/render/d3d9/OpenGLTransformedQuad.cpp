/*
 * Passes one program text to drawOpenGLQuad and sets its two uniforms from the caller's arrays in
 * the callback that receives the shader.
 */
#include "tests/render/d3d9/OpenGLTransformedQuad.h"

#include "render/resources/Shader.h"
#include "tests/support/OpenGLQuad.h"

namespace {

// Both stages share this string, split by VERTEX and FRAGMENT; texcoord has to match in name and
// type between them.
const char PROGRAM[] = R"(
#ifdef VERTEX
##version 150
uniform mat4 transform;
in vec4 s_attribute_0;
out vec4 texcoord;
void main() {
    gl_Position = transform * vec4(s_attribute_0.xy, 0.0, 1.0);
    texcoord = vec4(s_attribute_0.zw, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
##version 150
uniform vec4 tint;
in vec4 texcoord;
out vec4 s_frag_color;
void main() { s_frag_color = tint * texcoord; }
#endif
)";

} // namespace

std::vector<unsigned char>
drawOpenGLTransformedQuad(int width, int height, const float transform[16], const float tint[4]) {
    return drawOpenGLQuad(width, height, PROGRAM, [&](Shader &shader) {
        // The last argument counts floats: 16 for the matrix, 4 for the vector.
        shader.setParameterFloat("transform", transform, 16);
        shader.setParameterFloat("tint", tint, 4);
    });
}
