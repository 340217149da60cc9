/*
 * Projection: the projection builders, the utilities that reflections and portals use on
 * projections, and the process-wide hook that adapts a projection to the graphics back end.
 *
 * Every builder makes an OpenGL projection: eye space looks down -z, and clip-space z runs from
 * -w at the near plane to +w at the far plane. Back ends with another clip space get theirs by
 * passing the projection through apiProjection, with the size of the render target, before
 * they use it.
 *
 * Rules of use:
 * - No builder tests its parameters: equal opposite planes, a zero aspect or field of view give
 *   non-finite or zero elements without a report. fov is the vertical field of view in degrees.
 * - decomposeProjection and symmetricProjection expect a matrix made by ortho, frustum or
 *   perspective.
 * - obliqueProjection takes the clip plane in eye space. The side of the plane it keeps is the
 *   side its normal points to: a plane facing away from the camera becomes the near plane, one
 *   facing the camera becomes the far plane.
 * - apiProjection starts as glProjection; each back end installs its own with one of the set
 *   functions when its render object is made. The hook returns a reference to a static result
 *   that the next call overwrites: copy it before calling again. Main thread only.
 */
#pragma once

#include "math/Mat4.h"

mat4 ortho(float left, float right, float bottom, float top, float znear, float zfar);
mat4 frustum(float left, float right, float bottom, float top, float znear, float zfar);
mat4 perspective(float fov, float aspect, float znear, float zfar);

void decomposeProjection(const mat4 &projection, float &znear, float &zfar);
// The centred perspective projection that encloses an off-centre one, same near and far.
mat4 symmetricProjection(const mat4 &projection);
// projection with its near plane replaced by the eye-space plane (normal, distance).
mat4 obliqueProjection(const mat4 &projection, const vec4 &plane);

using ApiProjection = const mat4 &(*)(const mat4 &projection, int width, int height);
extern ApiProjection apiProjection;

// OpenGL: the projection itself.
const mat4 &glProjection(const mat4 &projection, int width, int height);
// Direct3D 11: clip-space z remapped from [-w, w] to [0, w].
const mat4 &d3d11Projection(const mat4 &projection, int width, int height);
// Direct3D 9: the same remap, and x and y moved by half a pixel to sample pixel centres.
const mat4 &d3d9Projection(const mat4 &projection, int width, int height);

void setGLProjection();
void setD3D9Projection();
void setD3D11Projection();
