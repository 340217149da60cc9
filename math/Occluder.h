/*
 * Occluder: a tiny software depth buffer for occlusion culling.
 *
 * Each frame the occluder is set from the camera's projection and modelview, occluder geometry
 * is drawn into it, and visibility code then asks whether a bound box or sphere may be seen
 * past what was drawn. The buffer holds 128 x 64 float depths, row-major, row 0 at the bottom
 * of the screen and column 0 at the left. A point maps to buffer coordinates x in [0, 128],
 * y in [0, 64] and depth 100 (1 - normalised z): 200 at the near plane, 0 at the far plane, so
 * a larger depth is nearer. A cell holds the depth of the nearest occluder drawn there; 0 is
 * empty.
 *
 * Rules of use:
 * - Tests are conservative: a volume is hidden (0) only when every cell of its screen rectangle
 *   holds an occluder nearer than the volume's nearest point. A volume with a corner behind
 *   the eye is always visible, and so is everything while nothing has been drawn.
 * - Occluder triangles are clipped to the view with the sides widened and the near plane pushed
 *   forward by the near distance, so geometry very close to the eye never occludes.
 * - set marks the buffer dirty without clearing it; the first drawing call (addTriangles or
 *   enable) clears it once. Code that writes depth through getBuffer calls enable first.
 * - setTransform moves drawing and tests into a local space (the transform maps it into the
 *   frustum's space); mat4_identity restores the frustum space.
 * - Drawing is not thread-safe; once drawing has finished, several threads may test at once.
 */
#pragma once

#include "math/BoundBox.h"

#include <memory>

class alignas(16) Occluder {
public:
    static constexpr int WIDTH = 128;
    static constexpr int HEIGHT = 64;

    Occluder();
    Occluder(const mat4 &projection, const mat4 &modelview);
    Occluder(const Occluder &o);
    ~Occluder();

    Occluder &operator=(const Occluder &o);
    void swap(Occluder &o);

    void clear();
    void set(const mat4 &projection, const mat4 &modelview);
    void setTransform(const mat4 &transform);
    // The matrix from the space of the last setTransform to buffer x, y and depth (after the
    // division by w): code that writes depth through getBuffer projects with it.
    const mat4 &getTransformedProjection() const { return tprojection; }

    void enable();
    int isEnabled() const { return enabled; }
    // WIDTH x HEIGHT depths, row-major from the bottom row.
    float *getBuffer() { return buffer.get(); }
    const float *getBuffer() const { return buffer.get(); }

    // Every three indices form one triangle; num_vertices is not needed.
    void addTriangles(const vec3 *vertices, int num_vertices, const unsigned short *indices,
                      int num_indices);

    // 1 when the volume may be visible, 0 when it is hidden; invalid volumes give 0.
    int inside(const vec3 &min, const vec3 &max) const;
    int inside(const BoundBox &bb) const;
    int inside(const BoundSphere &bs) const;
    int insideValid(const BoundBox &bb) const;
    int insideValid(const BoundSphere &bs) const;

    // 1 when no cell of the volume's rectangle holds an occluder nearer than the volume.
    int insideAll(const vec3 &min, const vec3 &max) const;
    int insideAll(const BoundBox &bb) const;
    int insideAll(const BoundSphere &bs) const;
    int insideAllValid(const BoundBox &bb) const;
    int insideAllValid(const BoundSphere &bs) const;

private:
    struct Rect;

    void clearBuffer();
    void copyState(const Occluder &o);
    int clipTriangle(const vec3 &v0, const vec3 &v1, const vec3 &v2, int plane);
    int rasterize(const vec3 &v0, const vec3 &v1, const vec3 &v2);
    // 0 when the box cannot be tested (nothing drawn, a corner behind the eye).
    int getRect(Rect &rect, const vec3 &min, const vec3 &max) const;
    // 1 when a cell of rect is farther than depth (nearer when nearer is set).
    int findCell(const Rect &rect, int nearer) const;

    vec4 planes[5];
    vec4 tplanes[5];
    mat4 projection;
    mat4 tprojection;
    int enabled;
    int dirty;
    std::unique_ptr<float[]> buffer;
};
