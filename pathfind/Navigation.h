/* Navigation: the base of the world nodes over which routes are searched (sectors and meshes).
 *
 * A navigation node carries the settings that decide which routes may use it (a mask, a danger
 * level) and how fast they cross it (a velocity factor), the symmetric graph of the navigation
 * nodes it leads into, the scratch fields of the route search (PathRoute), the local path it
 * planned last, and two planners the kinds share: the walk round obstacles, in a plane or in
 * space, and the smoother. The kinds give the geometry: containment, passages and local paths.
 *
 * The walk round obstacles follows each obstacle it meets both ways round its outline and keeps
 * the shortest complete path. Overlapping obstacles make that branching grow fast, so a branch
 * gives up past MAX_NESTED obstacles and a planning call past MAX_STEPS corner steps, keeping the
 * best path found until then.
 *
 * Rules of use:
 * - Linking changes two nodes' lists at once. A moved node only queues itself (the world's
 *   update may move nodes on workers); relinkNavigations, on the main thread while no search
 *   runs, links the queued ones. Path finding calls it before each frame's searches.
 * - At most one search or planning call at a time: they write the nodes' scratch fields.
 * - Settings, files and saved states: velocity above 0.000001, danger at least 0; a value that
 *   is not finite in a file or a state fails the load with a logged error.
 */

#pragma once

#include "corelib/Vector.h"
#include "corelib/VectorStack.h"
#include "math/Vec4.h"
#include "world/Node.h"

#include <cmath>

class Obstacle;
class PathRoute;

class Navigation : public Node {
public:
    // One point of a local path and the obstacle being walked round when it was added.
    struct alignas(16) PathPoint {
        vec3 point;
        Obstacle *obstacle = nullptr;
    };

    // Nested obstacles of one branch of the walk, and corner steps of one planning call.
    static constexpr int MAX_NESTED = 64;
    static constexpr int MAX_STEPS = 4096;

    ~Navigation() override;

    // The navigation node behind a node, or null.
    static Navigation *cast(Node *node);

    void setNavigationMask(int mask) { navigation_mask = mask; }
    int getNavigationMask() const { return navigation_mask; }
    void setVelocity(float value);
    float getVelocity() const { return velocity; }
    void setDangerous(float value);
    float getDangerous() const { return dangerous; }

    int getNumNavigations() const { return navigations.size(); }
    // Null after a logged error outside 0 .. getNumNavigations() - 1.
    Navigation *getNavigation(int num) const;

    // Links every node moved since the last call with the nodes it now meets.
    static void relinkNavigations();

    void renderHandler() override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    void update_transform() override;

    // The size by which the smallest node holding a point wins.
    virtual float getMeasure() const = 0;
    virtual int inside2D(const vec3 &point, float radius) const = 0;
    virtual int inside3D(const vec3 &point, float radius) const = 0;
    // Whether this node leads into the other.
    virtual int isConnected(const Navigation *other) const = 0;
    // Plan the local path from .. to for the route and keep it: 1 on success.
    virtual int findPath2D(PathRoute *route, const vec3 &from, const vec3 &to) = 0;
    virtual int findPath3D(PathRoute *route, const vec3 &from, const vec3 &to) = 0;
    // Whether the kept path is valid and already joins from and to.
    virtual int hasPath2D(PathRoute *route, const vec3 &from, const vec3 &to) const = 0;
    virtual int hasPath3D(PathRoute *route, const vec3 &from, const vec3 &to) const = 0;
    // Where a route leaving this node from a point crosses into next.
    virtual int getPassage2D(PathRoute *route, const vec3 &from, Navigation *next,
                             vec3 &point) const = 0;
    virtual int getPassage3D(PathRoute *route, const vec3 &from, Navigation *next,
                             vec3 &point) const = 0;
    // Whether the walk round obstacles may use a corner (polygon: a mesh's polygon).
    virtual int checkInside2D(const vec3 &, float, int) const { return 0; }
    virtual int checkInside3D(const vec3 &, float, int) const { return 0; }

    // Search scratch (PathRoute's search) and the kept local path.
    unsigned int search_stamp = ~0u;
    Navigation *search_parent = nullptr;
    float search_cost = 0.0f;
    float search_estimate = 0.0f;
    vec3 search_entry = vec3(0.0f);
    int path_valid = 0;
    float path_length = 1e9f;
    Vector<PathPoint> path_points;

    static void add_point(Vector<PathPoint> &path, const vec3 &point, Obstacle *obstacle);
    static float get_path_length(const Vector<PathPoint> &path);
    static void set_shorter_path(Vector<PathPoint> &best, const Vector<PathPoint> &path);

    // The planners: path holds the best path found and 1 is returned, or 0 with path empty.
    int find_path2D(PathRoute *route, int polygon, const vec4 &plane, const vec3 &from,
                    const vec3 &to, Vector<PathPoint> &path) const;
    int find_path3D(PathRoute *route, int polygon, const vec3 &from, const vec3 &to,
                    Vector<PathPoint> &path) const;
    // Shortens path_points by cutting corners that no obstacle blocks (up to four passes).
    void smooth_path(PathRoute *route);

    // The corner cutting of smooth_path over any list of points with a point and an obstacle:
    // blocked(a, b) tells whether the straight way between two points is closed, and
    // make(point, obstacle) makes a replacement point. A pass drops each corner whose way past
    // it is free and otherwise tries a point nearer the corner on the way in or out; the passes
    // end when one changes neither the number of points nor (within 0.000001) length, which
    // holds the length of the last pass.
    template <class Point, class Make, class Blocked>
    static void smooth_points(Vector<Point> &points, float &length, int passes, Make make,
                              Blocked blocked);

protected:
    explicit Navigation(int type);

    // No kept path: what a local path search starts from.
    void clear_path();
    // The kept path is valid and joins from and to, each coordinate within 0.000001.
    int has_kept_path(const vec3 &from, const vec3 &to) const;

    // The settings into a kind's clone, then the node's part.
    void copy_navigation(Navigation *clone) const;

private:
    void relink();
    void link(Navigation *other);
    void unlink(Navigation *other);

    int navigation_mask = 1;
    float velocity = 1.0f;
    float dangerous = 0.0f;
    Vector<Navigation *> navigations;
    int relink_queued = 0;
};

template <class Point, class Make, class Blocked>
void Navigation::smooth_points(Vector<Point> &points, float &length, int passes, Make make,
                               Blocked blocked) {
    auto path_length = [](const Vector<Point> &path) {
        float ret = 0.0f;
        for (int i = 1; i < path.size(); i++)
            ret += ::length(path[i].point - path[i - 1].point);
        return ret;
    };
    VectorStack<Point, 64> old(points);
    for (int pass = 0; pass < passes && old.size() > 0; pass++) {
        VectorStack<Point, 64> path;
        path.append(old[0]);
        for (int i = 2; i < old.size(); i++) {
            const Point last = *path.last();
            const Point &corner = old[i - 1];
            const Point &next = old[i];
            if (!blocked(last, next))
                continue;
            Point m = make((corner.point + next.point) * 0.5f, corner.obstacle);
            if (blocked(last, m))
                m = make((corner.point + m.point) * 0.5f, corner.obstacle);
            if (blocked(last, m)) {
                m = make((corner.point + last.point) * 0.5f, corner.obstacle);
                if (blocked(m, next))
                    m = make((corner.point + m.point) * 0.5f, corner.obstacle);
                if (blocked(m, next))
                    m = corner;
            }
            path.append(m);
        }
        path.append(*old.last());
        float new_length = path_length(path);
        if (path.size() == old.size() && std::fabs(new_length - length) < 1e-6f)
            break;
        length = new_length;
        old = path;
    }
    points.clear();
    points.append(old);
}
