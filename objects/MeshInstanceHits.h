/* MeshInstanceHits: the segment queries of one surface over copies of a mesh (the mesh cluster's
 * and the mesh clutter's), given the copies the segment may meet.
 *
 * - A copy counts only within the surface's band from p0: lo <= d < hi with lo the scaled
 *   minimum visible distance and hi the scaled maximum visible plus fade distance (the render's
 *   distance scale, 1 without a render); d is the copy's sphere distance with the approximate
 *   square root of the view lists.
 * - Each copy is tested in its own space with the mesh's surface; a hit carried back that lies
 *   strictly nearer p0 than the best so far replaces it, so the nearest wins in any order.
 * - Shortened queries end every test at the best hit so far; the others test the whole segment
 *   each time. Both give the same nearest hit.
 * - The nearest-hit forms start at point = p1 and triangle = -1; the normal is the mesh's
 *   carried by the copy's upper 3x3 (not renormalised), the plane the mesh's times the copy's
 *   inverse transform as a row vector.
 */

#pragma once

#include "corelib/Vector.h"
#include "objects/MeshInstances.h"

class Mesh;
class Object;

class MeshInstanceHits {
public:
    // mesh is the fully loaded mesh, or null (nothing is hit).
    MeshInstanceHits(const Object &object, Mesh *mesh, int surface, int shorten);

    int getIntersection(const Vector<const MeshInstance *> &candidates, const vec3 &p0,
                        const vec3 &p1, vec3 &point, vec3 &normal, vec4 &texcoord,
                        int &triangle) const;
    int getIntersection(const Vector<const MeshInstance *> &candidates, const vec3 &p0,
                        const vec3 &p1, vec3 &point, vec4 &plane, int &triangle) const;
    // 1 at the first copy in the band the segment hits.
    int getIntersection(const Vector<const MeshInstance *> &candidates, const vec3 &p0,
                        const vec3 &p1) const;

private:
    int in_band(const MeshInstance &instance, const vec3 &p0) const;
    // For each copy in the band, test hits the mesh with the segment in copy space (p0 and the
    // end point) and keeps what the mesh reports; take copies that into the outputs when the hit
    // is the nearest so far.
    template <class Test, class Take>
    int nearest(const Vector<const MeshInstance *> &candidates, const vec3 &p0, const vec3 &p1,
                vec3 &point, Test test, Take take) const;

    Mesh *mesh;
    int surface;
    int shorten;
    float lo = 0.0f;
    float hi = 0.0f;
};
