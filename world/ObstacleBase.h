/* ObstacleBase: what the world reads of an obstacle of path finding (node types 57 to 59).
 *
 * The obstacles derive from it and give their mask and their swept-segment test; the world's
 * obstacle queries read an obstacle through them alone.
 *
 * Rules of use:
 * - The segment is given in the obstacle's space, swept by a radius; the test gives whether it
 *   hits and, when asked, the hit point in the same space.
 * - cast gives the obstacle behind a node, or null for a node of another type or class.
 */

#pragma once

#include "world/Node.h"

class ObstacleBase : public Node {
public:
    explicit ObstacleBase(int type) : Node(type) {}

    static ObstacleBase *cast(Node *node) {
        return node != nullptr && node->getType() >= OBSTACLE_BOX &&
                       node->getType() <= OBSTACLE_CAPSULE
                   ? dynamic_cast<ObstacleBase *>(node)
                   : nullptr;
    }

    virtual int getObstacleMask() const = 0;
    // Null point: only whether the swept segment hits.
    virtual int getIntersection(const vec3 &p0, const vec3 &p1, float radius,
                                vec3 *point) const = 0;
};
