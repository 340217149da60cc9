/* BodyDummy: the body kind that is never simulated (type 0).
 *
 * It carries shapes and may carry joints, but only its transform setters move it: an island
 * never starts from it, a rigid body's shapes collide with its shapes without pulling it into
 * their island, and only a joint to a simulated body brings it into one (where its empty hooks
 * run like any body's and the end of the frame hands its transform to its object).
 *
 * Rules of use: those of Body.
 */

#pragma once

#include "physics/Body.h"

class BodyDummy : public Body {
public:
    BodyDummy();
    // Becomes the object's body and takes its world transform.
    explicit BodyDummy(Object *object);
    ~BodyDummy() override;

    // A copy of the shapes, joints, enabled flag, name, physical mask and transform, linked to
    // the object without telling it.
    Body *clone(Object *object) const override;
};
