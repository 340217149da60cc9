/* LightScissor: the screen rectangle and depth range that a light can reach, so that its pass
 * touches no other pixel.
 *
 * The record turns a light's volume (a sphere for spot lights, an ellipsoid for omni lights, the
 * frustum of a projected light) and the portals of its sector into a rectangle and a depth range,
 * all fractions in [0, 1]: x from the left of the viewport, y from its bottom, z over the depth
 * range. Every narrowing operation intersects with what the record holds, so the bounds of
 * several volumes combine; each returns 0 when nothing is left (the light is culled), 1
 * otherwise. After a narrowing that returned 1, 0 <= x0 <= x1 <= 1 and the same for y and z.
 *
 * Spheres and ellipsoids are bounded by planes through the eye that touch them, so the rectangle
 * contains the volume's projection and is tight wherever those planes touch it in front of the
 * near plane; where no such pair of planes is found (the eye inside, or an ellipsoid's planes
 * missed by the search) the extent stays whole. Frusta, and portals that reach the eye's plane,
 * are clipped at the near plane. Non-finite input culls the light or leaves a bound whole, never
 * a non-finite or inverted rectangle.
 *
 * Rules of use:
 * - set gives the view's projection and the space of the volumes (the renderer passes the
 *   identity: volumes in camera space) and resets the record; reset before each new light, then
 *   narrow by the portals first and the volume last.
 * - polygon reads count points with the 16-byte stride of vec3; the polygon must be convex.
 * - Main thread only, like the renderer that owns the record.
 */

#pragma once

#include "math/Mat4.h"
#include "math/Vec3.h"

class LightScissor {
public:
    LightScissor() { reset(); }

    // The whole viewport and depth range.
    void reset();
    // The horizontal and vertical extents; depth unchanged.
    void setRect(float x0, float x1, float y0, float y1);
    // Resets the record and takes the view: product, znear and zfar follow from both matrices.
    void set(const mat4 &projection, const mat4 &modelview);

    // Narrows by a box in normalised device coordinates (-1 to 1); touching extents overlap.
    int clip(const vec3 &min, const vec3 &max);
    // Narrows by the screen bounds of a convex polygon given in the transform's space.
    int polygon(const vec3 *points, int count, const mat4 &transform);
    // Narrows by a sphere centred at the transform's translation.
    int sphere(float radius, const mat4 &transform);
    // Narrows by an ellipsoid with the given radii along the transform's axes.
    int ellipsoid(const vec3 &radius, const mat4 &transform);
    // Narrows by the volume that the matrix maps onto the clip cube (a projected light).
    int frustum(const mat4 &clip);

    float getX() const { return x0; }
    float getY() const { return y0; }
    float getWidth() const { return x1 - x0; }
    float getHeight() const { return y1 - y0; }
    float getZNear() const { return z0; }
    float getZFar() const { return z1; }

private:
    int polygon_clipped(const vec3 *points, int count, const mat4 &transform);

    mat4 projection;
    mat4 modelview;
    mat4 product;
    float znear = 0.0f;
    float zfar = 0.0f;
    float x0, x1;
    float y0, y1;
    float z0, z1;
};
