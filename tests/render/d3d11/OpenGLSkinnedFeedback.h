/* The OpenGL back end skinning a mesh by transform feedback (GLMeshSkinnedFeedback): the
 * per-vertex reference of the Direct3D 11 skinned meshes' output in the same test program. It
 * runs on a headless GLAppWindow that lives for the call only, and is declared without
 * OpenGL's types, so that files with Wine's headers can call it.
 *
 * Rules of use: main thread only, while no other App exists and no Direct3D call is under way.
 */

#pragma once

#include <functional>
#include <vector>

class MeshSkinned;

// The mesh that load fills skinned for the instance load returns, every surface in one frame,
// on a context made with the program (GLShader's text; nothing is drawn with it): per surface
// the floats of the instance's copy, 10 per vertex (position x, y; normal and position z;
// tangent). Empty on failure.
std::vector<std::vector<float>> skinOpenGLFeedback(const char *program,
                                                   const std::function<int(MeshSkinned &)> &load);
