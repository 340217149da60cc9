#include "pathfind/NavigationObstacles.h"

#include "pathfind/NodeList.h"
#include "pathfind/Obstacle.h"
#include "pathfind/PathRoute.h"

#include <cmath>

NavigationObstacles::NavigationObstacles(const Navigation *navigation, PathRoute *route,
                                         int polygon, const vec4 *plane, const vec3 &to,
                                         Vector<Navigation::PathPoint> &best)
    : navigation(navigation), route(route), polygon(polygon), plane(plane), to(to), best(best) {}

int NavigationObstacles::run(const vec3 &from) {
    best.clear();
    vec3 hit;
    Obstacle *obstacle = route->findObstacle(from, to, route->getExcludeObstacles(), &hit);
    if (obstacle == nullptr) {
        Navigation::add_point(best, from, nullptr);
        Navigation::add_point(best, to, nullptr);
        return 1;
    }
    Path current;
    Navigation::add_point(current, from, nullptr);
    Visited visited;
    walk(obstacle, from, hit, visited, current);
    return best.size() > 0;
}

// Round the obstacle in each cutting plane that meets it; through it where none does.
int NavigationObstacles::walk(Obstacle *obstacle, const vec3 &from, const vec3 &hit,
                              Visited &visited, Path &current) {
    if (visited.size() >= Navigation::MAX_NESTED || steps >= Navigation::MAX_STEPS)
        return 0;
    visited.append(obstacle);
    VectorStack<Node *, 32> exclude(route->getExcludeObstacles());
    exclude.append(obstacle);
    vec4 planes[2];
    int num = get_planes(from, hit, planes);
    int outlined = 0;
    VectorStack<vec3, 16> corners;
    for (int i = 0; i < num; i++) {
        if (obstacle->getOutline(planes[i], from, hit, route->getRadius(), corners)) {
            outlined = 1;
            round(obstacle, corners, visited, exclude, current);
        }
    }
    if (outlined)
        return best.size() > 0;
    return pass_through(hit, visited, exclude, current);
}

// The ring's first and last corners both lie where the way met the obstacle: one way round
// starts along the first edge, the other along the last.
void NavigationObstacles::round(Obstacle *obstacle, const Vector<vec3> &corners,
                                const Visited &visited, const Vector<Node *> &exclude,
                                const Path &current) {
    int n = corners.size();
    Path one(current);
    for (int i = 1; i < n - 2; i++) {
        if (!step(obstacle, corners[i - 1], corners[i], visited, exclude, one))
            break;
    }
    Path other(current);
    for (int k = n - 2; k >= 2; k--) {
        if (!step(obstacle, corners[k + 1], corners[k], visited, exclude, other))
            break;
    }
}

// 1 to go on to the next corner: the way on from q is blocked by an obstacle already walked.
int NavigationObstacles::step(Obstacle *obstacle, const vec3 &p, const vec3 &q,
                              const Visited &visited, const Vector<Node *> &exclude,
                              Path &current) {
    if (steps >= Navigation::MAX_STEPS)
        return 0;
    steps++;
    if (!check_inside(q))
        return 0;
    Navigation::add_point(current, p, obstacle);
    vec3 hit;
    if (Obstacle *blocking = route->findObstacle(p, q, exclude, &hit)) {
        if (!listContains<Obstacle *>(visited, blocking))
            walk_from(blocking, p, hit, visited, current);
        return 0;
    }
    Obstacle *next = route->findObstacle(q, to, route->getExcludeObstacles(), &hit);
    if (next == nullptr) {
        finish(q, current);
        return 0;
    }
    if (listContains<Obstacle *>(visited, next))
        return 1;
    Navigation::add_point(current, q, next);
    walk_from(next, q, hit, visited, current);
    return 0;
}

// An obstacle that no cutting plane meets is passed through from the hit point.
int NavigationObstacles::pass_through(const vec3 &hit, Visited &visited,
                                      const Vector<Node *> &exclude, Path &current) {
    vec3 next_hit;
    Obstacle *next = route->findObstacle(hit, to, exclude, &next_hit);
    if (next == nullptr) {
        finish(hit, current);
        return 1;
    }
    if (listContains<Obstacle *>(visited, next))
        return 0;
    Navigation::add_point(current, hit, next);
    return walk(next, hit, next_hit, visited, current);
}

int NavigationObstacles::walk_from(Obstacle *obstacle, const vec3 &from, const vec3 &hit,
                                   const Visited &visited, Path &current) {
    Visited branch(visited);
    return walk(obstacle, from, hit, branch, current);
}

int NavigationObstacles::check_inside(const vec3 &point) const {
    return plane != nullptr ? navigation->checkInside2D(point, route->getRadius(), polygon)
                            : navigation->checkInside3D(point, route->getRadius(), polygon);
}

// The way from the point to the target is free: the path is complete.
void NavigationObstacles::finish(const vec3 &point, Path &current) {
    Navigation::add_point(current, point, nullptr);
    Navigation::add_point(current, to, nullptr);
    Navigation::set_shorter_path(best, current);
}

// In space: two planes through the hit point that hold the direction of travel, the first
// across it horizontally unless the travel is mostly vertical.
int NavigationObstacles::get_planes(const vec3 &from, const vec3 &hit, vec4 *planes) const {
    if (plane != nullptr) {
        planes[0] = *plane;
        return 1;
    }
    vec3 d = normalize(hit - from);
    vec3 n1 = std::fabs(d.z) > 0.7f ? normalize(vec3(0.0f, -d.z, d.y))
                                    : normalize(vec3(-d.y, d.x, 0.0f));
    vec3 n2 = cross(d, n1);
    planes[0] = vec4(n1, -dot(n1, hit));
    planes[1] = vec4(n2, -dot(n2, hit));
    return 2;
}
