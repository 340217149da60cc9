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
#include "math/Vec4.h"
#include "world/Node.h"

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

protected:
    explicit Navigation(int type);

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
