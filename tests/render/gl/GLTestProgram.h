/* A program object that glUseProgram accepts in a core-profile context: linked from a vertex
 * and a fragment shader that do nothing worth drawing. For the programs that switch programs
 * on a real context (the trace programs, the state benchmarks). And the source of a shader of
 * the engine's (GLShader, one file) with a depth and a colour to set.
 *
 * Rules of use: call with a context current and GLWrapper's and GLExt's entries filled.
 */

#pragma once

#include "render/gl/GLFunctions.h"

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
