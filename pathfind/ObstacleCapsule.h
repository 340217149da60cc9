/* ObstacleCapsule: an obstacle whose surface lies a radius from the segment along its node's z
 * axis from -height/2 to +height/2 (type 59).
 *
 * Grown by the agent's radius it is a capsule of radius + agent radius. Its outline depends on
 * the cutting plane: nearly across the axis (or without height) it is the sphere's octagon about
 * the circle cut from the capsule; otherwise a polygon about the long section between its two
 * ends, of ten corners when the plane crosses the axis and eight when it only cuts a cap.
 */

#pragma once

#include "pathfind/Obstacle.h"

class ObstacleCapsule : public Obstacle {
public:
    ObstacleCapsule();
    ObstacleCapsule(float radius, float height);

    // Each clamped to [0, NODE_BOX_SIZE_MAX]; a value that is not finite is kept.
    void setRadius(float radius);
    float getRadius() const { return radius; }
    void setHeight(float height);
    float getHeight() const { return height; }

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
    void update_bounds();

    float radius = 1.0f;
    float height = 1.0f;
};
