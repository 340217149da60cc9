/* NavigationSector: a box-shaped navigation node (type 55).
 *
 * The box spans -size/2 .. +size/2 about the node's origin with local z up; agents that search
 * in the plane walk on its floor (the bottom face), agents that search in space move anywhere in
 * it. Two sectors are linked when a floor edge of either lies in the other box, and a route
 * passes from one into the next through the point of such an edge nearest to where it entered,
 * moved inwards by the agent's radius; where an obstacle covers that point (one standing across
 * the border), through the nearest free point just outside the obstacle along the edge (in
 * space: a face and its corners). Each sector plans its local path round obstacles with the
 * planners of Navigation.
 *
 * The floor plane passes through the world position of the floor's centre with the normalised
 * local z axis as its normal, so a scaled sector keeps its floor where it is drawn.
 *
 * Rules of use:
 * - Sizes lie in [0, NODE_BOX_SIZE_MAX] (a negative component or a NaN gives 0); a file or a
 *   state with a size that is not finite fails to load.
 * - The measure is the product of the sizes, at most FLT_MAX (a product beyond the float range
 *   gives FLT_MAX).
 * - Changing the size alone relinks nothing until the node's transform is updated.
 */

#pragma once

#include "pathfind/Navigation.h"
#include "world/NodeBoxSize.h"

class NavigationSector : public Navigation {
public:
    NavigationSector();
    explicit NavigationSector(const vec3 &size);

    void setSize(const vec3 &size);
    const vec3 &getSize() const { return box.size; }

    const BoundBox &getBoundBox() const override { return box.bound_box; }
    const BoundSphere &getBoundSphere() const override { return box.bound_sphere; }

    void renderVisualizer() override;
    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    float getMeasure() const override;
    int inside2D(const vec3 &point, float radius) const override;
    int inside3D(const vec3 &point, float radius) const override;
    int isConnected(const Navigation *other) const override;
    int findPath2D(PathRoute *route, const vec3 &from, const vec3 &to) override;
    int findPath3D(PathRoute *route, const vec3 &from, const vec3 &to) override;
    int hasPath2D(PathRoute *route, const vec3 &from, const vec3 &to) const override;
    int hasPath3D(PathRoute *route, const vec3 &from, const vec3 &to) const override;
    int getPassage2D(PathRoute *route, const vec3 &from, Navigation *next,
                     vec3 &point) const override;
    int getPassage3D(PathRoute *route, const vec3 &from, Navigation *next,
                     vec3 &point) const override;
    int checkInside2D(const vec3 &point, float radius, int polygon) const override;
    int checkInside3D(const vec3 &point, float radius, int polygon) const override;

    // The floor plane n.p + w = 0 in world space, and a point projected onto it.
    vec4 getFloorPlane() const;
    vec3 projectFloor(const vec3 &point) const;

private:
    int can_pass(const PathRoute *route, const Navigation *next) const;
    int finish_path(PathRoute *route, int found);

    NodeBoxBounds box;
};
