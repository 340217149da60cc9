/* ShapeCapsule: a cylinder of a radius along its local z axis, closed by two half balls; the
 * height is the length of the straight part between the centres of the caps (end 0 and end 1).
 *
 * Its bound box grows by the motion of one step when it is given a velocity. Its inertia
 * splits the mass between the two caps and the straight part in proportion to their volumes.
 *
 * Rules of use: as ShapeAxial's.
 */

#pragma once

#include "physics/collision/ShapeAxial.h"

class ShapeCapsule : public ShapeAxial {
public:
    ShapeCapsule();
    ShapeCapsule(float radius, float height);
    ShapeCapsule(Body *body, float radius, float height);

    vec3 getArea() const override;
    float getVolume() const override;
    mat3 getInertia() const override;

    using Shape::getIntersection;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point,
                        vec3 &normal) const override;

    void renderVisualizer(const vec4 &color) const override;
    Shape *clone() const override;

    void update_bounds_swept(float ifps) override { sweep_bounds(ifps); }

protected:
    void update_bounds() override;
};
