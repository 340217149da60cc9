/* A program object that glUseProgram accepts in a core-profile context: linked from a vertex
 * and a fragment shader that do nothing worth drawing. For the programs that switch programs
 * on a real context (the trace programs, the state benchmarks). And the sources of shaders of
 * the engine's (GLShader, one file): one with a depth and a colour to set, and one that draws
 * white wherever its vertices put it.
 *
 * Rules of use: call with a context current and GLWrapper's and GLExt's entries filled.
 */

#pragma once

#include "render/gl/GLFunctions.h"

#include <string>

inline GLuint linkTestProgram() {
    const char *sources[] = {
        "#version 150\nvoid main() { gl_Position = vec4(0.0); }\n",
        "#version 150\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n"};
    GLenum kinds[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    GLuint program = gl.glCreateProgram();
    for (int i = 0; i < 2; i++) {
        GLuint shader = gl.glCreateShader(kinds[i]);
        gl.glShaderSource(shader, 1, &sources[i], nullptr);
        gl.glCompileShader(shader);
        gl.glAttachShader(program, shader);
        gl.glDeleteShader(shader); // freed with the program
    }
    gl.glLinkProgram(program);
    return program;
}

// A quad in a corner at a uniform depth, filled with a uniform colour.
inline const char *const COLOUR_QUAD_SHADER = R"(
#ifdef VERTEX
##version 150
uniform float depth;
void main() { gl_Position = vec4(float(gl_VertexID & 1), float(gl_VertexID >> 1), depth, 1.0); }
#endif
#ifdef FRAGMENT
##version 150
uniform vec4 colour;
out vec4 s_frag_color;
void main() { s_frag_color = colour; }
#endif
)";

// White wherever the vertices go: position is the GLSL expression of the clip-space x and y,
// from the vertex's first attribute s_attribute_0.
inline std::string whiteShaderText(const char *position) {
    return std::string(R"(
#ifdef VERTEX
##version 150
in vec4 s_attribute_0;
void main() { gl_Position = vec4()") +
           position + R"(, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
##version 150
out vec4 s_frag_color;
void main() { s_frag_color = vec4(1.0); }
#endif
)";
}
