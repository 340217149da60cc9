/* DecalProj: a decal that projects through a perspective frustum along its local -z axis
 * (type 25).
 *
 * The frustum has the vertical field of view fov, its width scaled by aspect, and reaches from
 * znear to the radius; the fade runs from 1 at the decal's origin plane to 0 at the radius.
 * The bounds are the box around the frustum and the sphere of the radius.
 *
 * Rules of use:
 * - fov is clamped to [1, 90] degrees; radius, aspect and znear keep a value greater than 0,
 *   else 0. A value that is not finite is refused (logged). Every change rebuilds the
 *   projection and the bounds.
 * - A decal whose znear is not below its radius, or whose aspect is 0, has no volume and
 *   creates nothing.
 */

#pragma once

#include "objects/DecalFrustum.h"

class DecalProj : public DecalFrustum {
public:
    DecalProj();
    // znear follows the radius (a thousandth of it).
    DecalProj(float radius, float fov, float aspect, const char *material);

    void setRadius(float radius);
    void setFov(float fov);
    float getFov() const { return fov; }
    void setAspect(float aspect);
    float getAspect() const { return aspect; }
    void setZNear(float znear);

    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    int is_volume() const override;
    void update_projection() override;

    float fov = 60.0f;
    float aspect = 1.0f;
};
