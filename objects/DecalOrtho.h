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

#include "objects/Decal.h"

class DecalOrtho : public Decal {
public:
    DecalOrtho();
    // znear follows the radius (a thousandth of it).
    DecalOrtho(float radius, float width, float height, const char *material);

    void setRadius(float radius);
    float getRadius() const { return radius; }
    void setWidth(float width);
    float getWidth() const { return width; }
    void setHeight(float height);
    float getHeight() const { return height; }
    void setZNear(float znear);
    float getZNear() const { return znear; }
    const mat4 &getProjection() const { return projection; }

    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void create(Object *object) override;
    void create() override;

private:
    int is_volume() const;
    void update_projection();

    float radius = 1.0f;
    float width = 1.0f;
    float height = 1.0f;
    float znear = 0.001f;
    mat4 projection;
};
