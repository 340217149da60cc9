/* The OpenGL back end drawing one program over a quad: the reference of the Direct3D back ends'
 * shader pixels in the same test program. It runs on a headless GLAppWindow (a pixel buffer of
 * EGL's surfaceless platform) that lives for the call only, and is declared without OpenGL's
 * types, so that files with Wine's headers can call it.
 *
 * The program is GLShader's text (both stages under VERTEX and FRAGMENT); its one attribute
 * s_attribute_0 is (x, y, u, v) of a strip whose x and y run from -1 to 1 and whose u and v
 * run from (0, 0) at the top left to (1, 1). setup, called with the program bound, sets its
 * parameters and binds what else it samples (the context ends with the call, and with it
 * whatever setup made). The target is cleared to zero, without culling, depth or blending.
 *
 * Rules of use: main thread only, while no other App exists and no Direct3D call is under way.
 * The pixels are RGBA rows, top row first; empty on failure.
 */

#pragma once

#include <functional>
#include <vector>

class Shader;

std::vector<unsigned char> drawOpenGLQuad(int width, int height, const char *program,
                                          const std::function<void(Shader &)> &setup);

// The same with draw in place of the quad: the engine's OpenGL objects made and drawn inside
// it (they go with the context, so draw deletes what it makes).
std::vector<unsigned char> drawOpenGLProgram(int width, int height, const char *program,
                                             const std::function<void(Shader &)> &setup,
                                             const std::function<void()> &draw);

// Four x, y, u, v vertices in attribute 0 drawn as a strip on the current context.
void drawOpenGLStrip(const float vertices[16]);

// RGBA8 rows of a width x height picture the other way up: OpenGL's rows start at the bottom.
std::vector<unsigned char> flipOpenGLRows(const unsigned char *pixels, int width, int height);

// The program drawn over the quad into count RGBA8 GLTextures, the colour targets of a
// GLTextureRender (its outputs s_frag_data_0 and on), each read back; empty on failure.
std::vector<std::vector<unsigned char>> drawOpenGLQuadTargets(int width, int height, int count,
                                                              const char *program);

// A depth-only pass of depth_program over the quad into a D24S8 GLTexture (depth test LEQUAL,
// cleared to 1), then lookup_program over the quad with that texture bound on unit 0 for
// comparison sampling (GL_LEQUAL), read back; empty on failure.
std::vector<unsigned char> drawOpenGLShadowLookup(int width, int height, const char *depth_program,
                                                  const char *lookup_program);
