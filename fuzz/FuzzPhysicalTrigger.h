/* What the trigger volume's fuzz targets share: the rules every loaded or restored trigger
 * keeps (a shape of type 0 to 3 matching the trigger's, sizes within the shape's range, finite
 * bounds around it), then an update of its contacts in an empty world and a look at its lists.
 */

#pragma once

#include "fuzz/FuzzInput.h"
#include "physics/PhysicalTrigger.h"
#include "physics/collision/Shape.h"

#include <cmath>

inline void fuzzTriggerTouch(PhysicalTrigger &trigger) {
    const int type = trigger.getShapeType();
    FUZZ_CHECK(type >= Shape::SHAPE_SPHERE && type <= Shape::SHAPE_BOX);
    FUZZ_CHECK(trigger.getShape() != nullptr && trigger.getShape()->getType() == type);
    for (int k = 0; k < 3; k++) {
        const float s = trigger.getSize()[k];
        FUZZ_CHECK(s >= 0.0f && s <= Shape::MAX_SIZE);
        FUZZ_CHECK(std::isfinite(trigger.getBoundBox().getMin()[k]) &&
                   std::isfinite(trigger.getBoundBox().getMax()[k]));
    }
    FUZZ_CHECK(std::isfinite(trigger.getBoundSphere().getRadius()));
    trigger.updateContacts();
    FUZZ_CHECK(trigger.getNumContacts() == 0 && trigger.getNumBodies() == 0);
}
