/* BodyRail: a body that carries a spline path (type 7), the track a rail joint keeps other
 * bodies on. It has no shapes and applies no forces; the path lies in the body's own space and
 * moves with the body's transform.
 *
 * The path is a spline file loaded by name into the body's own spline. Its segments are the
 * straight pieces between consecutive frames, its parameter the spline's time. The queries carry
 * a world point into the spline's space by the inverse of the body's transform, and their
 * results back into world space: the closest segment and parameter, the position and the
 * orientation at a parameter (the body's rotation times the spline's), and the closest position
 * and orientation to a point. A path without frames answers segment -1, parameter 0, the body's
 * origin and its rotation.
 *
 * File key "spline" (the file name, written when not empty), before the base's keys; the state
 * holds a byte 1 and the name, or a byte 0 without one, before the base's fields. Either goes
 * through setSplineName, which loads the file again.
 *
 * Rules of use: those of Body. A failed load is logged by the spline, leaves it empty and keeps
 * the name. The spline belongs to the body; a clone loads the file again and then takes a copy
 * of this body's spline data.
 */

#pragma once

#include "math/MathConstants.h"
#include "math/Quat.h"
#include "physics/Body.h"

#include <memory>

class Spline;

class BodyRail : public Body {
public:
    BodyRail();
    // Becomes the object's body and takes its world transform.
    explicit BodyRail(Object *object);
    ~BodyRail() override;

    // Stores the name and loads the file; 1 when it loaded.
    int setSplineName(const char *name);
    const char *getSplineName() const { return spline_name.get(); }
    Spline *getSpline() const { return spline.get(); }

    int getClosestSegment(const vec3 &point) const;
    float getClosestParameter(const vec3 &point) const;
    vec3 getSplinePosition(float parameter) const;
    quat getSplineOrientation(float parameter) const;
    vec3 getClosestPosition(const vec3 &point) const;
    quat getClosestOrientation(const vec3 &point) const;

    // The path's segments as yellow lines, then the base drawing.
    void renderVisualizer() override;
    Body *clone(Object *object) const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    // Refreshes the cached rotation and inverse transform, then places the body as the base.
    void update_transform(int mode) override;

private:
    String spline_name;
    std::unique_ptr<Spline> spline;
    quat rotation = quat_identity;
    mat4 inverse_transform = mat4_identity;
};
