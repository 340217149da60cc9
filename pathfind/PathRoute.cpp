#include "pathfind/PathRoute.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Log.h"
#include "corelib/VectorStack.h"
#include "math/BoundSphere.h"
#include "pathfind/Navigation.h"
#include "pathfind/NodeList.h"
#include "pathfind/Obstacle.h"
#include "pathfind/PathFind.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <cmath>

namespace {

// Closed nodes carry the number of the search that closed them.
unsigned int search_counter = 0;

float atLeast(float value, float low) {
    return value > low ? value : low;
}

const void *nodeAddress(const Node *node) {
    return node;
}

void watchNode(const Node *node) {
    if (node != nullptr)
        DestroyListeners::watch(nodeAddress(node));
}

void unwatchNode(const Node *node) {
    if (node != nullptr)
        DestroyListeners::unwatch(nodeAddress(node));
}

// The node operations of the two searches: on the floors, or through the volumes.
int findPath(Navigation *node, PathRoute *route, const vec3 &from, const vec3 &to, int space) {
    return space ? node->findPath3D(route, from, to) : node->findPath2D(route, from, to);
}

int hasPath(Navigation *node, PathRoute *route, const vec3 &from, const vec3 &to, int space) {
    return space ? node->hasPath3D(route, from, to) : node->hasPath2D(route, from, to);
}

int getPassage(Navigation *node, PathRoute *route, Navigation *next, int space, vec3 &point) {
    const vec3 &from = node->search_entry;
    return space ? node->getPassage3D(route, from, next, point)
                 : node->getPassage2D(route, from, next, point);
}

float estimateTo(const Navigation *node, const Navigation *last, float velocity) {
    return length(last->getWorldBoundSphere().getCenter() - node->getWorldBoundSphere().getCenter()) /
           velocity;
}

// Estimates closer than 0.000001 are ordered by node id; an insertion sort stays safe with that
// order, which is not transitive.
int isBefore(const Navigation *a, const Navigation *b) {
    if (std::fabs(a->search_estimate - b->search_estimate) < 1e-6f)
        return a->getID() < b->getID();
    return a->search_estimate < b->search_estimate;
}

void sortOpen(Vector<Navigation *> &open) {
    for (int i = 1; i < open.size(); i++) {
        Navigation *node = open[i];
        int j = i;
        for (; j > 0 && isBefore(node, open[j - 1]); j--)
            open[j] = open[j - 1];
        open[j] = node;
    }
}

} // namespace

PathRoute::PathRoute(float radius) {
    static const int listening = DestroyListeners::add(&PathRoute::nodes_deleted);
    (void)listening;
    setRadius(radius);
    setVelocity(1.0f);
    clear();
}

PathRoute::~PathRoute() {
    DestroyListeners::notify(this);
    clear();
    for (Node *node : exclude_navigations)
        unwatchNode(node);
    for (Node *node : exclude_obstacles)
        unwatchNode(node);
}

PathRoute *PathRoute::getRoute(int id) {
    PathRoute *route = getInstance(id);
    if (route == nullptr)
        Log::error("PathRoute::getRoute(): can't find 0x%08x route id\n", id);
    return route;
}

void PathRoute::setRadius(float value) {
    radius = atLeast(value, 0.0f);
}

void PathRoute::setHeight(float value) {
    height = atLeast(value, 0.0f);
}

void PathRoute::setVelocity(float value) {
    velocity = atLeast(value, 1e-6f);
}

void PathRoute::setMaxTime(float value) {
    max_time = atLeast(value, 0.0f);
}

void PathRoute::setMaxAngle(float value) {
    max_angle = atLeast(value, 0.0f);
}

void PathRoute::setMaxHeight(float value) {
    max_height = atLeast(value, 0.0f);
}

void PathRoute::setMaxDangerous(float value) {
    max_dangerous = atLeast(value, 0.0f);
}

/******************************************************************************\
*
* Exclusion lists and deleted nodes
*
\******************************************************************************/

void PathRoute::add_exclude(Vector<Node *> &list, Node *node) {
    if (node == nullptr || listContains(list, node))
        return;
    list.append(node);
    watchNode(node);
}

void PathRoute::remove_exclude(Vector<Node *> &list, Node *node) {
    if (listRemove(list, node))
        unwatchNode(node);
}

void PathRoute::set_exclude(Vector<Node *> &list, const Vector<Node *> &nodes) {
    for (Node *node : list)
        unwatchNode(node);
    list.clear();
    for (Node *node : nodes)
        add_exclude(list, node);
}

void PathRoute::setExcludeNavigations(const Vector<Node *> &nodes) {
    set_exclude(exclude_navigations, nodes);
}

void PathRoute::addExcludeNavigation(Node *node) {
    add_exclude(exclude_navigations, node);
}

void PathRoute::removeExcludeNavigation(Node *node) {
    remove_exclude(exclude_navigations, node);
}

void PathRoute::setExcludeObstacles(const Vector<Node *> &nodes) {
    set_exclude(exclude_obstacles, nodes);
}

void PathRoute::addExcludeObstacle(Node *node) {
    add_exclude(exclude_obstacles, node);
}

void PathRoute::removeExcludeObstacle(Node *node) {
    remove_exclude(exclude_obstacles, node);
}

// Addresses are compared, never followed: the node is being destroyed.
void PathRoute::node_deleted(const Node *node) {
    for (Point &p : points) {
        if (p.navigation != nullptr && nodeAddress(p.navigation) == nodeAddress(node)) {
            unwatchNode(node);
            p.navigation = nullptr;
        }
        if (p.obstacle != nullptr && nodeAddress(p.obstacle) == nodeAddress(node)) {
            unwatchNode(node);
            p.obstacle = nullptr;
        }
    }
    remove_exclude(exclude_navigations, const_cast<Node *>(node));
    remove_exclude(exclude_obstacles, const_cast<Node *>(node));
}

void PathRoute::nodes_deleted(const void *object) {
    const Node *node = static_cast<const Node *>(object);
    forEachInstance([node](PathRoute *route) { route->node_deleted(node); });
}

/******************************************************************************\
*
* Requests and results
*
\******************************************************************************/

void PathRoute::clear_points() {
    for (const Point &p : points) {
        unwatchNode(p.navigation);
        unwatchNode(p.obstacle);
    }
    points.clear();
}

void PathRoute::clear() {
    ready = 0;
    queued = 0;
    reached = 0;
    time = 0.0f;
    distance = 0.0f;
    dangerous = 0.0f;
    clear_points();
    if (PathFind *pathfind = engine_globals.pathfind)
        pathfind->removeRoute(this);
}

/* A search that runs at once, inside a script's call, sees the navigation nodes made since the
 * last frame too: they wait in the spatial index's queue until its next update, which comes
 * first here (as the script's own engine.world.updateSpatial would), before the moved nodes
 * link. Delayed searches run after the world's update has brought the index up to date.
 */
void PathRoute::settle_navigations() {
    WorldSpatial *spatial = WorldSpatial::get();
    if (spatial != nullptr && spatial->getNumPendingItems() > 0)
        spatial->update();
    Navigation::relinkNavigations();
}

// Without the path finder a delayed request runs at once.
void PathRoute::create2D(const vec3 &start, const vec3 &goal, int delay) {
    clear();
    if (delay > 0 && engine_globals.pathfind != nullptr) {
        queued = 1;
        engine_globals.pathfind->addRoute2D(this, start, goal, delay);
        return;
    }
    settle_navigations();
    search2D(this, start, goal);
}

void PathRoute::create3D(const vec3 &start, const vec3 &goal, int delay) {
    clear();
    if (delay > 0 && engine_globals.pathfind != nullptr) {
        queued = 1;
        engine_globals.pathfind->addRoute3D(this, start, goal, delay);
        return;
    }
    settle_navigations();
    search3D(this, start, goal);
}

const vec3 &PathRoute::getPoint(int num) const {
    static const vec3 zero(0.0f);
    if (num < 0 || num >= points.size()) {
        Log::error("PathRoute::getPoint(): bad point number %d\n", num);
        return zero;
    }
    return points[num].point;
}

Navigation *PathRoute::getNavigation(int num) const {
    if (num < 0 || num >= points.size()) {
        Log::error("PathRoute::getNavigation(): bad point number %d\n", num);
        return nullptr;
    }
    return points[num].navigation;
}

Obstacle *PathRoute::getObstacle(int num) const {
    if (num < 0 || num >= points.size()) {
        Log::error("PathRoute::getObstacle(): bad point number %d\n", num);
        return nullptr;
    }
    return points[num].obstacle;
}

Obstacle *PathRoute::findObstacle(const vec3 &p0, const vec3 &p1, const Vector<Node *> &exclude,
                                  vec3 *point) const {
    ObstacleBase *obstacle = WorldQueries(WorldSpatial::get())
                                 .getObstacleIntersection(p0, p1, radius, obstacle_mask,
                                                          &exclude, point);
    return dynamic_cast<Obstacle *>(obstacle);
}

int PathRoute::isBlocked(const vec3 &p0, const vec3 &p1) const {
    return findObstacle(p0, p1, exclude_obstacles, nullptr) != nullptr;
}

Obstacle *PathRoute::getIntersection(vec3 &point, int &num) const {
    for (int i = 1; i < points.size(); i++) {
        if (Obstacle *obstacle =
                findObstacle(points[i - 1].point, points[i].point, exclude_obstacles, &point)) {
            num = i - 1;
            return obstacle;
        }
    }
    return nullptr;
}

void PathRoute::renderVisualizer(const vec4 &color) const {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr || !ready || points.size() < 2)
        return;
    for (int i = 0; i < points.size(); i++) {
        const vec3 &p = points[i].point;
        if (i > 0)
            visualizer->renderLine3D(points[i - 1].point, p, color);
        visualizer->renderPoint3D(p, visualizer->getScale(p) * 0.025f, color);
    }
}

/******************************************************************************\
*
* Search
*
\******************************************************************************/

int PathRoute::usable(const Navigation *navigation) const {
    return (navigation->getNavigationMask() & navigation_mask) != 0 &&
           navigation->getDangerous() <= max_dangerous &&
           !listContains(exclude_navigations,
                         const_cast<Node *>(static_cast<const Node *>(navigation)));
}

// The smallest usable node holding the point; the last of equal ones.
Navigation *PathRoute::find_navigation(PathRoute *route, const vec3 &point) {
    Vector<Node *> nodes;
    WorldQueries(WorldSpatial::get()).getIntersectionNavigations(BoundSphere(point, 1e-6f), nodes);
    Navigation *chosen = nullptr;
    for (Node *node : nodes) {
        Navigation *navigation = Navigation::cast(node);
        if (navigation == nullptr || !route->usable(navigation) ||
            !navigation->inside3D(point, route->radius))
            continue;
        if (chosen == nullptr || navigation->getMeasure() <= chosen->getMeasure())
            chosen = navigation;
    }
    return chosen;
}

struct PathRoute::Search {
    static void run(PathRoute *route, const vec3 &start, const vec3 &goal, int space);
    static void open_neighbours(PathRoute *route, Navigation *node, Navigation *last,
                                Vector<Navigation *> &open, int space);
};

void PathRoute::search2D(PathRoute *route, const vec3 &start, const vec3 &goal) {
    Search::run(route, start, goal, 0);
}

void PathRoute::search3D(PathRoute *route, const vec3 &start, const vec3 &goal) {
    Search::run(route, start, goal, 1);
}

void PathRoute::Search::run(PathRoute *route, const vec3 &start, const vec3 &goal, int space) {
    search_counter++;
    route->queued = 0;
    route->ready = 1;
    Navigation *first = find_navigation(route, start);
    Navigation *last = find_navigation(route, goal);
    if (first == nullptr || last == nullptr)
        return;
    if (first == last && findPath(first, route, start, goal, space) && route->accept_one(first))
        return;
    first->search_parent = nullptr;
    first->search_cost = 0.0f;
    first->search_estimate = estimateTo(first, last, route->velocity);
    first->search_entry = start;
    VectorStack<Navigation *, 128> open;
    open.append(first);
    while (open.size() > 0) {
        sortOpen(open);
        Navigation *node = open[0];
        open[0] = *open.last();
        open.resize(open.size() - 1);
        if (node == last) {
            // A refused chain leaves the goal's node open to a later, other chain.
            if (findPath(node, route, node->search_entry, goal, space) &&
                route->accept_chain(last, space))
                return;
            continue;
        }
        node->search_stamp = search_counter;
        open_neighbours(route, node, last, open, space);
    }
}

void PathRoute::Search::open_neighbours(PathRoute *route, Navigation *node, Navigation *last,
                                        Vector<Navigation *> &open, int space) {
    for (int i = 0; i < node->getNumNavigations(); i++) {
        Navigation *next = node->getNavigation(i);
        if (!route->usable(next) || next->search_stamp == search_counter)
            continue;
        vec3 passage;
        if (!getPassage(node, route, next, space, passage) ||
            !findPath(node, route, node->search_entry, passage, space))
            continue;
        float cost =
            node->search_cost + node->path_length / (node->getVelocity() * route->velocity);
        int is_open = listContains(open, next);
        if (is_open && next->search_cost < cost)
            continue;
        if (!is_open)
            open.append(next);
        next->search_parent = node;
        next->search_cost = cost;
        next->search_estimate = cost + estimateTo(next, last, route->velocity);
        next->search_entry = passage;
    }
}

void PathRoute::append_path(Navigation *navigation) {
    for (const Navigation::PathPoint &p : navigation->path_points) {
        points.append(Point{p.point, navigation, p.obstacle});
        watchNode(navigation);
        watchNode(p.obstacle);
    }
}

int PathRoute::accept_one(Navigation *navigation) {
    float t = navigation->path_length / (navigation->getVelocity() * velocity);
    if (t > max_time)
        return 0;
    reached = 1;
    time = t;
    distance = navigation->path_length;
    dangerous = navigation->getDangerous();
    append_path(navigation);
    return 1;
}

// A node's kept path leads to the neighbour it examined last: it is planned again when that
// was not the chosen child.
int PathRoute::accept_chain(Navigation *last, int space) {
    VectorStack<Navigation *, 128> chain;
    chain.append(last);
    for (Navigation *child = last, *parent = last->search_parent; parent != nullptr;
         child = parent, parent = parent->search_parent) {
        chain.append(parent);
        if (!hasPath(parent, this, parent->search_entry, child->search_entry, space) &&
            !findPath(parent, this, parent->search_entry, child->search_entry, space))
            return 0;
    }
    float t = 0.0f, d = 0.0f, danger = 0.0f;
    for (const Navigation *node : chain) {
        t += node->path_length / (node->getVelocity() * velocity);
        d += node->path_length;
        danger = std::max(danger, node->getDangerous());
    }
    if (t > max_time)
        return 0;
    reached = 1;
    time = t;
    distance = d;
    dangerous = danger;
    for (int i = chain.size() - 1; i >= 0; i--)
        append_path(chain[i]);
    return 1;
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

namespace {

void saveNodeReference(StateWriter &out, const Node *node) {
    out.i32(node->getID());
    out.byte(node->getType());
}

void saveOptionalReference(StateWriter &out, const Node *node) {
    out.byte(node != nullptr);
    if (node != nullptr)
        saveNodeReference(out, node);
}

// The node the reference names, when it exists and has the saved type.
Node *restoreNodeReference(StateReader &in, const char *kind) {
    int id = 0;
    unsigned char type = 0;
    in.i32(id);
    in.byte(type);
    if (!in.ok)
        return nullptr;
    Node *node = Node::getNode(id);
    if (node == nullptr || node->getType() != type) {
        Log::error("PathRoute::restoreState(): can't find 0x%08x %s node id\n", id, kind);
        return nullptr;
    }
    return node;
}

int endOfStream(const StateReader &in) {
    if (!in.ok)
        Log::error("PathRoute::restoreState(): unexpected end of stream\n");
    return !in.ok;
}

} // namespace

int PathRoute::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.i32(id);
    out.i32(navigation_mask);
    out.i32(obstacle_mask);
    for (float value : {radius, height, velocity, max_time, max_angle, max_height, max_dangerous})
        out.f32(value);
    out.byte(ready);
    out.byte(reached);
    out.f32(time);
    out.f32(distance);
    out.f32(dangerous);
    for (const Vector<Node *> *list : {&exclude_navigations, &exclude_obstacles}) {
        out.i32(list->size());
        for (const Node *node : *list)
            saveNodeReference(out, node);
    }
    out.i32(points.size());
    for (const Point &p : points) {
        out.v3(p.point);
        saveOptionalReference(out, p.navigation);
        saveOptionalReference(out, p.obstacle);
    }
    return 1;
}

int PathRoute::restoreState(Stream &stream) {
    StateReader in(stream);
    int saved_id = 0;
    in.i32(saved_id);
    if (endOfStream(in))
        return 0;
    if (saved_id != id) {
        // A pending request is filed under the old identifier.
        if (PathFind *pathfind = engine_globals.pathfind)
            pathfind->removeRoute(this);
        queued = 0;
        if (!setID(saved_id)) {
            Log::error("PathRoute::restoreState(): can't restore route identifier\n");
            return 0;
        }
    }
    return restore_settings(in) &&
           restore_excludes(in, exclude_navigations, "navigation") &&
           restore_excludes(in, exclude_obstacles, "obstacle") && restore_points(in);
}

int PathRoute::restore_settings(StateReader &in) {
    int masks[2] = {};
    float values[10] = {};
    unsigned char flags[2] = {};
    in.i32(masks[0]);
    in.i32(masks[1]);
    for (int i = 0; i < 7; i++)
        in.f32(values[i]);
    in.byte(flags[0]);
    in.byte(flags[1]);
    for (int i = 7; i < 10; i++)
        in.f32(values[i]);
    if (endOfStream(in))
        return 0;
    for (float value : values) {
        if (!std::isfinite(value)) {
            Log::error("PathRoute::restoreState(): bad route value %g\n", double(value));
            return 0;
        }
    }
    setNavigationMask(masks[0]);
    setObstacleMask(masks[1]);
    setRadius(values[0]);
    setHeight(values[1]);
    setVelocity(values[2]);
    setMaxTime(values[3]);
    setMaxAngle(values[4]);
    setMaxHeight(values[5]);
    setMaxDangerous(values[6]);
    ready = flags[0] != 0;
    reached = flags[1] != 0;
    time = values[7];
    distance = values[8];
    dangerous = values[9];
    return 1;
}

// Entries are read one at a time, so a damaged count ends at the end of the bytes.
int PathRoute::restore_excludes(StateReader &in, Vector<Node *> &list, const char *kind) {
    int num = 0;
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        Node *node = restoreNodeReference(in, kind);
        if (in.ok && node == nullptr)
            return 0;
        add_exclude(list, node);
    }
    return !endOfStream(in);
}

int PathRoute::restore_points(StateReader &in) {
    int num = 0;
    in.count(num);
    clear_points();
    for (int i = 0; i < num && in.ok; i++) {
        Point p;
        unsigned char has[2] = {};
        in.v3(p.point);
        in.byte(has[0]);
        Node *navigation = has[0] && in.ok ? restoreNodeReference(in, "navigation") : nullptr;
        in.byte(has[1]);
        Node *obstacle = has[1] && in.ok ? restoreNodeReference(in, "obstacle") : nullptr;
        if (!in.ok)
            break;
        p.navigation = Navigation::cast(navigation);
        p.obstacle = dynamic_cast<Obstacle *>(ObstacleBase::cast(obstacle));
        if ((has[0] && p.navigation == nullptr) || (has[1] && p.obstacle == nullptr)) {
            // A node of the saved type that is no navigation node or obstacle of ours.
            if ((has[0] && navigation != nullptr && p.navigation == nullptr) ||
                (has[1] && obstacle != nullptr && p.obstacle == nullptr))
                Log::error("PathRoute::restoreState(): bad point node\n");
            return 0;
        }
        if (!std::isfinite(p.point.x) || !std::isfinite(p.point.y) || !std::isfinite(p.point.z)) {
            Log::error("PathRoute::restoreState(): bad point\n");
            return 0;
        }
        points.append(p);
        watchNode(p.navigation);
        watchNode(p.obstacle);
    }
    return !endOfStream(in);
}
