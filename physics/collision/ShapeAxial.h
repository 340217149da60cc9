/* ShapeAxial: the shapes built around a segment of their local z axis, the capsule and the
 * cylinder.
 *
 * Both have a radius and a height (the capsule's straight part without its caps, the cylinder's
 * whole length) and lie centred on the translation of their transform along its z column. Every
 * change of the transform or of a size recomputes the world-space centre, axis and two ends
 * (end 0 at -height / 2 along the axis, end 1 at +height / 2) and the kind's own data and tight
 * bounds, which the colliders read directly.
 *
 * The volume below a plane is a linear approximation along the plane's normal: with e the
 * shape's reach r + (height / 2) |n.axis| and t the centre's distance, the fraction (t + e) /
 * (2e) of the volume, centred halfway between the cut and the far end.
 *
 * Rules of use: as Shape's; radius and height are kept within [0, Shape::MAX_SIZE].
 */

#pragma once

#include "physics/collision/Shape.h"

class ShapeAxial : public Shape {
public:
    void setRadius(float radius);
    float getRadius() const { return radius; }
    void setHeight(float height);
    float getHeight() const { return height; }

    // World-space data.
    const vec3 &getCenter() const { return center; }
    const vec3 &getAxis() const { return axis; }
    const vec3 &getEnd0() const { return end0; }
    const vec3 &getEnd1() const { return end1; }

    // Both are symmetric about their centre.
    vec3 getCenterOfMass() const override { return vec3(0.0f); }
    float get_volume_below(const vec4 &plane, vec3 &center) const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void update_transform() override;

protected:
    explicit ShapeAxial(int type) : Shape(type) {}

    // The kind's tight bounds from the centre, axis and ends.
    virtual void update_bounds() = 0;

    // Where the segment p0 -> p0 + direction meets the side of the infinite cylinder of the
    // radius around the axis line: 0 when its line misses it or runs along it, else 1 with the
    // entry parameter t (any value) and the axial coordinate o of the entry point.
    int enter_side(const vec3 &p0, const vec3 &direction, float &t, float &o) const;
    // The outward normal of the side at a point of it with axial coordinate o.
    vec3 side_normal(const vec3 &point, float o) const;

    float radius = 0.0f;
    float height = 0.0f;
    float half_height = 0.0f;
    vec3 center;
    vec3 axis;
    vec3 end0;
    vec3 end1;

private:
    void update_ends();
};
