/* ShapeCylinder: a cylinder of a radius along its local z axis, the height its whole length,
 * closed by two flat caps through end 0 and end 1.
 *
 * Besides the centre, axis and ends it answers the planes of its caps in world space: cap 0
 * through end 0 facing along -axis, cap 1 through end 1 facing along +axis (normal and offset,
 * n.p + d = 0 on the cap, positive outside). Its bounds stay tight whatever the velocity.
 *
 * Rules of use: as ShapeAxial's.
 */

#pragma once

#include "physics/collision/ShapeAxial.h"

class ShapeCylinder : public ShapeAxial {
public:
    ShapeCylinder();
    ShapeCylinder(float radius, float height);
    ShapeCylinder(Body *body, float radius, float height);

    vec4 getCap0() const { return vec4(-axis, dot(axis, end0)); }
    vec4 getCap1() const { return vec4(axis, -dot(axis, end1)); }

    vec3 getArea() const override;
    float getVolume() const override;
    mat3 getInertia() const override;

    using Shape::getIntersection;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point,
                        vec3 &normal) const override;

    void renderVisualizer(const vec4 &color) const override;
    Shape *clone() const override;

protected:
    void update_bounds() override;

private:
    // The parameter at which the segment crosses the plane of one cap inside its disc.
    int enter_cap(const vec3 &p0, const vec3 &direction, const vec3 &end, float &t) const;
};
