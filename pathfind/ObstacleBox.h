/* ObstacleBox: an obstacle spanning -size/2 .. +size/2 on each axis of its node (type 57).
 *
 * Grown by the agent's radius it stays a box (half extents size/2 + radius), and its outline is
 * the section of that box enlarged by five per cent: the crossings of its twelve edges with the
 * cutting plane, ordered as their convex hull.
 */

#pragma once

#include "pathfind/Obstacle.h"

class ObstacleBox : public Obstacle {
public:
    ObstacleBox();
    explicit ObstacleBox(const vec3 &size);

    // Each component clamped to [0, NODE_BOX_SIZE_MAX]; one that is not finite is kept.
    void setSize(const vec3 &size);
    const vec3 &getSize() const { return size; }

    int getIntersection(const vec3 &p0, const vec3 &p1, float radius, vec3 *point) const override;
    int getOutline(const vec4 &plane, const vec3 &from, const vec3 &to, float radius,
                   Vector<vec3> &ret) const override;

    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    vec3 size = vec3(1.0f);
};
