/* NavigationObstacles: the walk round obstacles of one local path, in a plane or in space.
 *
 * From the first obstacle on the straight way the walk steps along its outline one way round
 * and the other; at each corner it looks for a free way on to the target, walks round any new
 * obstacle in the way, and offers every complete path it reaches, keeping the shortest (the
 * first found of equal ones). In space an obstacle is walked round in two planes through the
 * hit point, across the direction of travel; in a plane only in the given one.
 *
 * Rules of use:
 * - One object per planning call, on the thread of the search; it reads the world's obstacles.
 * - The branching stops past Navigation::MAX_NESTED nested obstacles and MAX_STEPS corner
 *   steps, so a cluster of overlapping obstacles costs bounded time and stack.
 */

#pragma once

#include "corelib/VectorStack.h"
#include "pathfind/Navigation.h"

class NavigationObstacles {
public:
    // plane: the plane of a search in a plane, null for a search in space. best receives the
    // shortest path found.
    NavigationObstacles(const Navigation *navigation, PathRoute *route, int polygon,
                        const vec4 *plane, const vec3 &to, Vector<Navigation::PathPoint> &best);

    // 1 when best holds a path from from to the target.
    int run(const vec3 &from);

private:
    using Path = VectorStack<Navigation::PathPoint, 32>;
    using Visited = VectorStack<Obstacle *, 32>;

    int walk(Obstacle *obstacle, const vec3 &from, const vec3 &hit, Visited &visited,
             Path &current);
    void round(Obstacle *obstacle, const Vector<vec3> &corners, const Visited &visited,
               const Vector<Node *> &exclude, const Path &current);
    int step(Obstacle *obstacle, const vec3 &p, const vec3 &q, const Visited &visited,
             const Vector<Node *> &exclude, Path &current);
    int pass_through(const vec3 &hit, Visited &visited, const Vector<Node *> &exclude,
                     Path &current);
    int walk_from(Obstacle *obstacle, const vec3 &from, const vec3 &hit, const Visited &visited,
                  Path &current);
    int check_inside(const vec3 &point) const;
    void finish(const vec3 &point, Path &current);
    int get_planes(const vec3 &from, const vec3 &hit, vec4 *planes) const;

    const Navigation *navigation;
    PathRoute *route;
    int polygon;
    const vec4 *plane;
    vec3 to;
    Vector<Navigation::PathPoint> &best;
    int steps = 0;
};
