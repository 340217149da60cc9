/* JointAxle: the axes of the joints that carry a wheel on a chassis (suspension, wheel): the
 * suspension axis in body0's frame (axis00) and the axle in body0's and in body1's frames
 * (axis10, axis11), each stored normalised (zero for a zero axis), with their setters from
 * world directions, and their file keys "axis_00", "axis_10", "axis_11" and state fields.
 *
 * Rules of use: as Joint's. Setters keep the current value for an argument that is not finite.
 */

#pragma once

#include "physics/collision/Joint.h"

class StateReader;
class StateWriter;
struct JointValues;

class JointAxle : public Joint {
public:
    void setAxis00(const vec3 &axis);
    const vec3 &getAxis00() const { return axis00; }
    void setAxis10(const vec3 &axis);
    const vec3 &getAxis10() const { return axis10; }
    void setAxis11(const vec3 &axis);
    const vec3 &getAxis11() const { return axis11; }
    void setWorldAxis0(const vec3 &axis);
    vec3 getWorldAxis0() const;
    void setWorldAxis1(const vec3 &axis);
    vec3 getWorldAxis1() const { return get_world_axis(axis10, axis11); }

protected:
    // Attaches both bodies (either may be null).
    JointAxle(int type, Body *body0, Body *body1);

    // The anchor of a joint made between its two bodies: body1's position, the origin without
    // both.
    vec3 get_wheel_anchor() const;
    // The three axes in their saved order: read from an element or a state into axes (the
    // current ones where a key is missing), set through the setters, written.
    void read_axes(JointValues &values, const Xml *xml, vec3 axes[3]) const;
    void read_axes(JointValues &values, StateReader &in, vec3 axes[3]) const;
    void set_axes(const vec3 axes[3]);
    void save_axes(Xml *xml) const;
    void save_axes(StateWriter &out) const;

    vec3 axis00;
    vec3 axis10;
    vec3 axis11;
};
