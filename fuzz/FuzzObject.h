/* The object of the object fuzz targets: four named surfaces ("body", "glass", "wheel_fl",
 * "wheel_fr"), so that surface elements and records meet every matching rule.
 */

#pragma once

#include "objects/Object.h"

class FuzzObject : public Object {
public:
    FuzzObject() : Object(OBJECT_MESH) { update_surfaces(); }

    Node *clone() const override { return copy(new FuzzObject()); }
    const char *getSurfaceName(int surface) const override { return NAMES[surface]; }
    const BoundBox &getBoundBox() const override { return box; }
    const BoundSphere &getBoundSphere() const override { return sphere; }
    const BoundBox &getBoundBox(int) const override { return box; }
    const BoundSphere &getBoundSphere(int) const override { return sphere; }

protected:
    int get_num_surfaces() const override { return 4; }

private:
    static constexpr const char *NAMES[4] = {"body", "glass", "wheel_fl", "wheel_fr"};
    BoundBox box{vec3(-1.0f), vec3(1.0f)};
    BoundSphere sphere{vec3(0.0f), 1.0f};
};
