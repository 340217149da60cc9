/* ShapeSphere: a ball of a radius around the translation of its transform.
 *
 * The sphere ignores rotation: placing it keeps only the translation of the transform and sets
 * the translation-only flag, so files and states record a sphere by its position. Its bound box
 * grows by the motion of one step when it is given a velocity.
 *
 * Rules of use: as Shape's; the radius is kept within [0, Shape::MAX_SIZE].
 */

#pragma once

#include "physics/collision/Shape.h"

class ShapeSphere : public Shape {
public:
    ShapeSphere();
    explicit ShapeSphere(float radius);
    ShapeSphere(Body *body, float radius);

    void setRadius(float radius);
    float getRadius() const { return radius; }
    // The world-space centre.
    const vec3 &getCenter() const { return center; }

    // The parameter t in [0, 1] at which the segment p0 -> p0 + direction enters the ball around
    // center; 0 when it does not (starting inside, too short or missing it).
    static int intersectBall(const vec3 &p0, const vec3 &direction, const vec3 &center,
                             float radius, float &t);

    vec3 getArea() const override;
    float getVolume() const override;
    mat3 getInertia() const override;
    vec3 getCenterOfMass() const override { return vec3(0.0f); }
    float get_volume_below(const vec4 &plane, vec3 &center) const override;

    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point,
                        vec3 &normal) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1) const override;

    void renderVisualizer(const vec4 &color) const override;
    Shape *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void update_bounds_swept(float ifps) override { sweep_bounds(ifps); }
    void update_transform() override;

private:
    void update_bounds();

    float radius = 0.0f;
    vec3 center;
};
