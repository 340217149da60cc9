/* ObjectDummy: an object without surfaces or geometry that carries a physical body (type 27).
 *
 * Physics makes one for each bone of a ragdoll and each piece of a fracture, the actor player
 * for its capsule, and scripts and world files may make one. It draws nothing and answers every
 * surface query with nothing. Its world bounds are its body's when it has one, else a point of
 * +-1e-6 at its position.
 */

#pragma once

#include "objects/Object.h"

class ObjectDummy : public Object {
public:
    ObjectDummy() : Object(OBJECT_DUMMY) {}

    Node *clone() const override;

    const BoundBox &getBoundBox() const override;
    const BoundSphere &getBoundSphere() const override;
    const BoundBox &getBoundBox(int surface) const override;
    const BoundSphere &getBoundSphere(int surface) const override;
    BoundBox calcWorldBoundBox() const override;
    BoundSphere calcWorldBoundSphere() const override;

    const char *getSurfaceName(int) const override { return nullptr; }
    int getNumTriangles(int) const override { return 0; }

protected:
    int get_num_surfaces() const override { return 0; }
};
