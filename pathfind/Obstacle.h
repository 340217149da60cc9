/* Obstacle: a world node that routes go around (node types 57 to 59): a box, a sphere or a
 * capsule centred on the node's origin, with a bit mask. Obstacles have no body and no surfaces;
 * path finding alone reads them, through two queries that both grow the shape by the agent's
 * radius, so that a route is planned for the agent's centre:
 * - the segment test (getIntersection of ObstacleBase, in the obstacle's frame): whether the
 *   segment enters the grown shape and where (the start itself when it begins inside);
 * - the outline (getOutline, in world space): a closed ring around the section of the grown
 *   shape, enlarged by five per cent, in a cutting plane, beginning and ending where the route
 *   meets it. Navigation walks the ring one way and the other to bend a path around it.
 *
 * The world's obstacle queries consider an obstacle only when its mask shares a bit with theirs.
 * An element holds the kind's sizes (always), then "obstacle_mask" (when not 1), then the node's
 * own children; a saved state holds the sizes, the mask as int32, then the node's record.
 *
 * Rules of use:
 * - Sizes, radii and heights lie in [0, NODE_BOX_SIZE_MAX]: the setters clamp, and keep the
 *   current value for an argument that is not finite, so the bounds and the spatial index stay
 *   finite. Files and saved states are outside input: a size that is not finite fails the load.
 * - Obstacles are placed without scale: the sphere's outline reads only the node's translation.
 * - The queries only read the obstacle and write their out-arguments: they may run on the path
 *   finding job's thread while nothing changes the obstacle.
 * - The outline allocates nothing when the caller's ring has inline room for 16 points.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec4.h"
#include "world/ObstacleBase.h"

class Obstacle : public ObstacleBase {
public:
    // A size key of the kinds' elements: its name and how many floats it holds.
    struct SizeKey {
        const char *name;
        int num;
    };

    // The obstacle behind a node, or null for a node of another type or class.
    static Obstacle *cast(Node *node) { return dynamic_cast<Obstacle *>(ObstacleBase::cast(node)); }

    void setObstacleMask(int mask) { obstacle_mask = mask; }
    int getObstacleMask() const override { return obstacle_mask; }

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }

    void renderHandler() override;

    // The ring around the grown shape in the plane n.x + w = 0 (n unit, as callers pass it),
    // all in world space. from and to end the piece of route that met the obstacle (to is the
    // hit point). ret is emptied first; on success it holds a closed ring (first point = last)
    // and 1 is returned, else 0 with ret empty.
    virtual int getOutline(const vec4 &plane, const vec3 &from, const vec3 &to, float radius,
                           Vector<vec3> &ret) const = 0;

protected:
    explicit Obstacle(int type) : ObstacleBase(type) {}

    // The sizes of the kind's keys (in key order, packed) and the mask, before Node::loadWorld;
    // absent keys keep the values given. 0 after a logged "function(): bad NAME".
    int load_obstacle(const Xml *xml, const char *function, const SizeKey *keys, int num_keys,
                      float *values);
    void save_obstacle(Xml *xml, const SizeKey *keys, int num_keys, const float *values) const;
    // The sizes and the mask of a saved state, before the node's record.
    int save_obstacle(Stream &stream, const float *values, int num) const;
    // Reads the sizes into values and the mask into the obstacle; 0 after a logged error (and
    // nothing changed) for a short record or a size that is not finite.
    int restore_obstacle(Stream &stream, const char *function, float *values, int num);

    // Moves the node's index entry after the kind rebuilt its bounds.
    void bounds_changed() { update_spatial(); }

    // The ring through the polygon q[0 .. num - 1] for the piece a..b of the route, in their
    // frame: the point P of a..b nearest the polygon, the corners from the one after the nearest
    // edge round to that edge's first corner, and P again (num + 2 points). The earliest edge
    // wins a tie.
    static void ring_around(const vec3 *q, int num, const vec3 &a, const vec3 &b,
                            Vector<vec3> &ret);
    // The ten-point ring about a circle of centre c and radius rho in the plane of unit normal
    // n, beginning and ending 1.07 x 1.05 rho from c towards the side of toward (a direction).
    static void ring_circle(const vec3 &c, const vec3 &n, const vec3 &toward, float rho,
                            Vector<vec3> &ret);

    // Keeps the current value for one that is not finite; else within [0, NODE_BOX_SIZE_MAX].
    static float clamp_size(float value, float current);

    int obstacle_mask = 1;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
