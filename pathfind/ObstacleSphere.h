/* ObstacleSphere: an obstacle of a radius about its node's origin (type 58).
 *
 * Grown by the agent's radius it is a ball of radius + agent radius. Its outline is an octagon
 * about the circle the cutting plane cuts from that ball, with one more point on the side of the
 * route's hit point, where the ring begins and ends; it reads only the node's translation.
 */

#pragma once

#include "pathfind/Obstacle.h"

class ObstacleSphere : public Obstacle {
public:
    ObstacleSphere();
    explicit ObstacleSphere(float radius);

    // Clamped to [0, NODE_BOX_SIZE_MAX]; a radius that is not finite is kept.
    void setRadius(float radius);
    float getRadius() const { return radius; }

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
    float radius = 1.0f;
};
