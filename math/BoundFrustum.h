/*
 * BoundFrustum: the culling volume of a camera, a light or a shadow pass, optionally narrowed by
 * a stack of portals.
 *
 * Six inward planes (left, right, bottom, top, near, far) are built from projection * modelview;
 * a point p is on the inner side of a plane when dot(p, plane) >= 0. The planes are also kept
 * transposed (x, y, z, d of four planes per row) so that one four-lane multiply-add chain
 * evaluates four planes at once. The eight corners follow BoundBox::getPoints order over the
 * normalised-device cube.
 *
 * Rules of use:
 * - Tests are conservative: a volume reported outside is wholly outside, but a volume reported
 *   inside may miss the frustum (a box straddling two planes beyond a frustum corner passes).
 * - An invalid frustum (default, cleared) fails every test, and every test fails an invalid
 *   argument (sphere radius <= 0, box max.x < min.x, frustum not set).
 * - To test an object's local bounds, move a copy of the frustum into the object's space with
 *   setTransform(object transform) instead of transforming the bounds.
 * - Portals form a stack: addPortal before descending through a portal, removePortal after.
 *   Up to 16 portals live inside the object, so a traversal does not allocate.
 * - The tests are read-only and may run on several threads at once on one frustum.
 */
#pragma once

#include "corelib/VectorStack.h"
#include "math/BoundBox.h"

class alignas(16) BoundFrustum {
public:
    // One quadrilateral the view passes through: its plane faces away from the camera and its
    // four side planes through the camera and the edges face into the opening.
    struct Portal {
        vec4 plane;
        vec4 sides[4];
        vec4 tsides[4];
        vec3 points[4];
    };

    BoundFrustum();
    BoundFrustum(const mat4 &projection, const mat4 &modelview);
    BoundFrustum(const BoundFrustum &bf) = default;
    BoundFrustum(const BoundFrustum &bf, const mat4 &transform);

    BoundFrustum &operator=(const BoundFrustum &bf) = default;

    void clear();
    void set(const mat4 &projection, const mat4 &modelview);
    void set(const BoundFrustum &bf) { *this = bf; }
    void set(const BoundFrustum &bf, const mat4 &transform);

    // Re-expresses the frustum in the space that transform maps into its current space.
    void setTransform(const mat4 &transform);
    void setTransform(const dmat4 &transform);

    // Moves every plane outwards by distance (inwards when negative); portals stay.
    void expand(float distance);

    // 1 when validity, camera, portal count, planes and portal planes agree within 1e-6; the
    // corner points are not compared.
    int compare(const BoundFrustum &bf) const;

    // Adds the portal of four points (transformed by transform) when it is visible through the
    // current view and not degenerate; returns 1 when added.
    int addPortal(const vec3 *points, int num, const mat4 &transform);
    void removePortal();
    int getNumPortals() const { return portals.size(); }
    const vec3 *getPortalPoints(int num) const { return portals[num].points; }

    int isValid() const { return valid; }
    const vec3 &getCamera() const { return camera; }
    const vec4 &getPlane(int num) const { return planes[num]; }
    const vec3 *getPoints() const { return points; }

    // The six planes only.
    int inside(const vec3 &point) const;
    int inside(const vec3 &center, float radius) const;
    int inside(const vec3 &min, const vec3 &max) const;
    // 1 when no plane has every point on or behind it.
    int inside(const vec3 *points, int num) const;
    int insidePlanes(const BoundSphere &bs) const;
    int insidePlanes(const BoundBox &bb) const;
    int insidePlanes(const BoundFrustum &bf) const;

    // The portals only; 1 when there are none.
    int insidePortals(const vec3 &point) const;
    int insidePortals(const vec3 &center, float radius) const;
    int insidePortals(const vec3 &min, const vec3 &max) const;
    int insidePortals(const vec3 *points, int num) const;
    int insidePortals(const BoundSphere &bs) const;
    int insidePortals(const BoundBox &bb) const;
    int insidePortals(const BoundFrustum &bf) const;

    // Planes and portals: may the volume be visible, is it wholly visible.
    int inside(const BoundSphere &bs) const;
    int inside(const BoundBox &bb) const;
    int inside(const BoundFrustum &bf) const;
    int insideAll(const BoundSphere &bs) const;
    int insideAll(const BoundBox &bb) const;
    int insideAll(const BoundFrustum &bf) const;

    // May the shadow of object, cast along direction or from the point light at position whose
    // reach is light, fall into the frustum.
    int insideShadow(const vec3 &direction, const BoundSphere &object) const;
    int insideShadow(const BoundSphere &light, const vec3 &position,
                     const BoundSphere &object) const;

private:
    void updateTransposed();
    int planesSphere(const vec3 &center, float radius) const;
    int planesPoints(const vec3 *points, int num) const;
    int portalsSphere(const vec3 &center, float radius) const;
    int portalsPoints(const vec3 *points, int num) const;
    int portalsBox(const vec3 &min, const vec3 &max) const;
    int allPointsInside(const vec3 *points, int num) const;

    int valid;
    vec3 camera;
    vec4 planes[6];
    vec4 tplanes[8];
    vec3 points[8];
    VectorStack<Portal, 16> portals;
};

// Whether the box is not wholly behind the plane (some corner on or in front of it).
int insidePlane(const vec4 &plane, const vec3 &min, const vec3 &max);
// Whether any of the points lies strictly in front of the plane.
int insidePlane(const vec4 &plane, const vec3 *points, int num);
