/* DecalOrtho: a decal that projects through a box along its local -z axis (type 26).
 *
 * The box is width by height across and reaches from znear to the radius; the fade runs from
 * 1 at the decal's origin plane to 0 at the radius. The bounds are the box and the sphere
 * around its corners.
 *
 * Rules of use:
 * - Radius, width, height and znear keep a value greater than 0, else 0; a value that is not
 *   finite is refused (logged). Every change rebuilds the projection and the bounds.
 * - A decal whose znear is not below its radius, or whose width or height is 0, has no volume
 *   and creates nothing.
 */

#pragma once

#include "objects/DecalFrustum.h"

class DecalOrtho : public DecalFrustum {
public:
    DecalOrtho();
    // znear follows the radius (a thousandth of it).
    DecalOrtho(float radius, float width, float height, const char *material);

    void setRadius(float radius);
    void setWidth(float width);
    float getWidth() const { return width; }
    void setHeight(float height);
    float getHeight() const { return height; }
    void setZNear(float znear);

    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    int is_volume() const override;
    void update_projection() override;

    float width = 1.0f;
    float height = 1.0f;
};
