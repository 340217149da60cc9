/* PathRoute: a script's request for a route and, once searched, its result: a polyline from a
 * start point to a goal point across connected navigation nodes, bent round obstacles.
 *
 * The route describes the agent (radius, height, speed, masks, limits, nodes and obstacles to
 * leave out). The search finds the smallest usable node under the start and under the goal,
 * runs A* over the linked nodes (ordered by estimate, then by node id, so it is deterministic),
 * in which each node plans its own local path, and joins the local paths. search2D walks the
 * floors of the nodes, search3D flies through them. A request with a delay waits in PathFind;
 * one without runs at once and sees the nodes a script has just made.
 *
 * Rules of use:
 * - Routes are made and deleted on the main thread; a search writes the route and the scratch
 *   fields of many nodes, so searches never overlap (PathFind runs them in turn).
 * - Float settings keep their lower bound for a smaller value or a NaN (0, or 0.000001 for the
 *   velocity).
 * - Indices outside the result are logged and give zero or null.
 * - A route tells DestroyListeners when it goes, so a script's handle of it reads as null.
 * - The route keeps node pointers (result points, exclusion lists); a deleted node leaves them:
 *   its references become null and it drops out of the lists.
 * - Saved states are outside input: a state that is short, holds a value that is not finite,
 *   or names a missing node fails with a logged error, leaving what was read so far.
 */

#pragma once

#include "corelib/Instance.h"
#include "corelib/Vector.h"
#include "math/Vec4.h"

class Navigation;
class Node;
class Obstacle;
class StateReader;
class StateWriter;
class Stream;

class PathRoute : public Instance<PathRoute> {
public:
    struct alignas(16) Point {
        vec3 point;
        Navigation *navigation = nullptr;
        Obstacle *obstacle = nullptr;
    };

    explicit PathRoute(float radius = 0.0f);
    virtual ~PathRoute();

    // The route with that identifier, or null after a logged error.
    static PathRoute *getRoute(int id);

    void setNavigationMask(int mask) { navigation_mask = mask; }
    int getNavigationMask() const { return navigation_mask; }
    void setObstacleMask(int mask) { obstacle_mask = mask; }
    int getObstacleMask() const { return obstacle_mask; }
    void setRadius(float value);
    float getRadius() const { return radius; }
    void setHeight(float value);
    float getHeight() const { return height; }
    void setVelocity(float value);
    float getVelocity() const { return velocity; }
    void setMaxTime(float value);
    float getMaxTime() const { return max_time; }
    void setMaxAngle(float value);
    float getMaxAngle() const { return max_angle; }
    void setMaxHeight(float value);
    float getMaxHeight() const { return max_height; }
    void setMaxDangerous(float value);
    float getMaxDangerous() const { return max_dangerous; }

    // The lists keep the first occurrence of each node; null nodes are left out.
    void setExcludeNavigations(const Vector<Node *> &nodes);
    void addExcludeNavigation(Node *node);
    void removeExcludeNavigation(Node *node);
    const Vector<Node *> &getExcludeNavigations() const { return exclude_navigations; }
    void setExcludeObstacles(const Vector<Node *> &nodes);
    void addExcludeObstacle(Node *node);
    void removeExcludeObstacle(Node *node);
    const Vector<Node *> &getExcludeObstacles() const { return exclude_obstacles; }

    void clear();
    void create2D(const vec3 &start, const vec3 &goal, int delay);
    void create3D(const vec3 &start, const vec3 &goal, int delay);

    int isReady() const { return ready; }
    int isQueued() const { return queued; }
    int isReached() const { return reached; }
    float getTime() const { return time; }
    float getDistance() const { return distance; }
    float getDangerous() const { return dangerous; }

    int getNumPoints() const { return points.size(); }
    const vec3 &getPoint(int num) const;
    Navigation *getNavigation(int num) const;
    Obstacle *getObstacle(int num) const;

    // The first obstacle met along the result swept by the radius, its hit point and the index
    // of the segment's first point; null when the way is free.
    Obstacle *getIntersection(vec3 &point, int &num) const;

    void renderVisualizer(const vec4 &color) const;

    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);

    static void search2D(PathRoute *route, const vec3 &start, const vec3 &goal);
    static void search3D(PathRoute *route, const vec3 &start, const vec3 &goal);
    static Navigation *find_navigation(PathRoute *route, const vec3 &point);

    // The obstacle queries of the planners, with the route's radius and obstacle mask: the
    // nearest obstacle the segment meets (and its hit point) leaving out the listed nodes, and
    // whether any obstacle but the route's excluded ones blocks the segment.
    Obstacle *findObstacle(const vec3 &p0, const vec3 &p1, const Vector<Node *> &exclude,
                           vec3 *point) const;
    int isBlocked(const vec3 &p0, const vec3 &p1) const;

private:
    struct Search;

    // Brings new and moved navigation nodes into the searches (main thread only).
    static void settle_navigations();
    int usable(const Navigation *navigation) const;
    int accept_one(Navigation *navigation);
    int accept_chain(Navigation *last, int space);
    void append_path(Navigation *navigation);
    void clear_points();
    void add_exclude(Vector<Node *> &list, Node *node);
    void remove_exclude(Vector<Node *> &list, Node *node);
    void set_exclude(Vector<Node *> &list, const Vector<Node *> &nodes);
    void node_deleted(const Node *node);
    static void nodes_deleted(const void *object);
    int restore_settings(StateReader &in);
    int restore_excludes(StateReader &in, Vector<Node *> &list, const char *kind);
    int restore_points(StateReader &in);

    int navigation_mask = 1;
    int obstacle_mask = 1;
    float radius = 0.0f;
    float height = 0.0f;
    float velocity = 1.0f;
    float max_time = 1e9f;
    float max_angle = 0.0f;
    float max_height = 1e9f;
    float max_dangerous = 1e9f;
    Vector<Node *> exclude_navigations;
    Vector<Node *> exclude_obstacles;
    int ready = 0;
    int queued = 0;
    int reached = 0;
    float time = 0.0f;
    float distance = 0.0f;
    float dangerous = 0.0f;
    Vector<Point> points;
};
