#include "pathfind/Navigation.h"

#include "corelib/Log.h"
#include "corelib/SpinLock.h"
#include "corelib/VectorStack.h"
#include "corelib/Xml.h"
#include "pathfind/NavigationObstacles.h"
#include "pathfind/NodeList.h"
#include "pathfind/Obstacle.h"
#include "pathfind/PathRoute.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <algorithm>
#include <cmath>

namespace {

// Nodes moved since the last relink; a moved node may be updated on a worker.
SpinLock relink_lock;
Vector<Navigation *> &relinkQueue() {
    static Vector<Navigation *> *queue = new Vector<Navigation *>();
    return *queue;
}

} // namespace

Navigation::Navigation(int type) : Node(type) {}

Navigation::~Navigation() {
    {
        SpinLockGuard guard(relink_lock);
        if (relink_queued)
            listRemove(relinkQueue(), this);
    }
    for (Navigation *other : navigations)
        listRemove(other->navigations, this);
}

Navigation *Navigation::cast(Node *node) {
    return node != nullptr &&
                   (node->getType() == NAVIGATION_SECTOR || node->getType() == NAVIGATION_MESH)
               ? dynamic_cast<Navigation *>(node)
               : nullptr;
}

void Navigation::setVelocity(float value) {
    velocity = value > 1e-6f ? value : 1e-6f;
}

void Navigation::setDangerous(float value) {
    dangerous = value > 0.0f ? value : 0.0f;
}

Navigation *Navigation::getNavigation(int num) const {
    if (num < 0 || num >= navigations.size()) {
        Log::error("Navigation::getNavigation(): bad navigation number %d\n", num);
        return nullptr;
    }
    return navigations[num];
}

void Navigation::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(0.0f, 1.0f, 0.0f, 1.0f));
}

/******************************************************************************\
*
* Links
*
\******************************************************************************/

void Navigation::update_transform() {
    {
        SpinLockGuard guard(relink_lock);
        if (!relink_queued) {
            relink_queued = 1;
            relinkQueue().append(this);
        }
    }
    Node::update_transform();
}

void Navigation::relinkNavigations() {
    Vector<Navigation *> queued;
    {
        SpinLockGuard guard(relink_lock);
        queued.append(relinkQueue());
        relinkQueue().clear();
        for (Navigation *node : queued)
            node->relink_queued = 0;
    }
    for (Navigation *node : queued)
        node->relink();
}

void Navigation::relink() {
    VectorStack<Navigation *, 128> gathered;
    Vector<Node *> nodes;
    WorldQueries(WorldSpatial::get()).getIntersectionNavigations(getWorldBoundBox(), nodes);
    for (Node *node : nodes) {
        if (Navigation *other = cast(node))
            gathered.append(other);
    }
    for (Navigation *other : navigations) {
        if (!listContains<Navigation *>(gathered, other))
            gathered.append(other);
    }
    for (Navigation *other : gathered) {
        if (other == this)
            continue;
        if (other->isConnected(this) || isConnected(other))
            link(other);
        else
            unlink(other);
    }
}

void Navigation::link(Navigation *other) {
    if (!listContains(navigations, other))
        navigations.append(other);
    if (!listContains<Navigation *>(other->navigations, this))
        other->navigations.append(this);
}

void Navigation::unlink(Navigation *other) {
    listRemove(navigations, other);
    listRemove<Navigation *>(other->navigations, this);
}

/******************************************************************************\
*
* Paths
*
\******************************************************************************/

void Navigation::add_point(Vector<PathPoint> &path, const vec3 &point, Obstacle *obstacle) {
    if (path.size() > 0 && length2(path.last()->point - point) <= 1e-6f)
        return;
    path.append(PathPoint{vec3(point.x, point.y, point.z), obstacle});
}

float Navigation::get_path_length(const Vector<PathPoint> &path) {
    float ret = 0.0f;
    for (int i = 1; i < path.size(); i++)
        ret += length(path[i].point - path[i - 1].point);
    return ret;
}

void Navigation::set_shorter_path(Vector<PathPoint> &best, const Vector<PathPoint> &path) {
    if (best.size() == 0 || get_path_length(path) < get_path_length(best)) {
        best.clear();
        best.append(path);
    }
}

int Navigation::find_path2D(PathRoute *route, int polygon, const vec4 &plane, const vec3 &from,
                            const vec3 &to, Vector<PathPoint> &path) const {
    NavigationObstacles planner(this, route, polygon, &plane, to, path);
    return planner.run(from);
}

int Navigation::find_path3D(PathRoute *route, int polygon, const vec3 &from, const vec3 &to,
                            Vector<PathPoint> &path) const {
    NavigationObstacles planner(this, route, polygon, nullptr, to, path);
    return planner.run(from);
}

// A corner may be cut when nothing blocks the way past it; otherwise a point nearer the corner
// on the way in or on the way out may still shorten the path.
void Navigation::smooth_path(PathRoute *route) {
    if (path_points.size() < 3)
        return;
    smooth_points(
        path_points, path_length, 4,
        [](const vec3 &point, Obstacle *obstacle) {
            return PathPoint{point, obstacle};
        },
        [route](const PathPoint &a, const PathPoint &b) {
            return route->isBlocked(a.point, b.point);
        });
}

void Navigation::clear_path() {
    path_valid = 0;
    path_length = 1e9f;
    path_points.clear();
}

int Navigation::has_kept_path(const vec3 &from, const vec3 &to) const {
    auto same = [](const vec3 &a, const vec3 &b) {
        return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f &&
               std::fabs(a.z - b.z) <= 1e-6f;
    };
    return path_valid && path_points.size() > 0 && same(path_points[0].point, from) &&
           same(path_points.last()->point, to);
}

/******************************************************************************\
*
* Elements and states
*
\******************************************************************************/

namespace {

int navigation_float(const Xml *xml, const char *name, float &value) {
    if (!xml->isChild(name))
        return 1;
    value = xml->getChild(name)->getFloatData();
    if (std::isfinite(value))
        return 1;
    Log::error("Navigation::loadWorld(): bad %s\n", name);
    return 0;
}

} // namespace

int Navigation::loadWorld(const Xml *xml) {
    float v = velocity, d = dangerous;
    if (!navigation_float(xml, "velocity", v) || !navigation_float(xml, "dangerous", d))
        return 0;
    if (xml->isChild("navigation_mask"))
        setNavigationMask(xml->getChild("navigation_mask")->getIntData());
    setVelocity(v);
    setDangerous(d);
    return Node::loadWorld(xml);
}

int Navigation::saveWorld(Xml *xml) const {
    if (navigation_mask != 1)
        xml->addChild("navigation_mask")->setIntData(navigation_mask);
    if (velocity != 1.0f)
        xml->addChild("velocity")->setFloatData(velocity);
    if (dangerous != 0.0f)
        xml->addChild("dangerous")->setFloatData(dangerous);
    return Node::saveWorld(xml);
}

int Navigation::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.i32(navigation_mask);
    out.f32(velocity);
    out.f32(dangerous);
    return out.ok && Node::saveState(stream);
}

int Navigation::restoreState(Stream &stream) {
    StateReader in(stream);
    int mask = 0;
    float v = 0.0f, d = 0.0f;
    in.i32(mask);
    in.f32(v);
    in.f32(d);
    if (!in.ok || !std::isfinite(v) || !std::isfinite(d)) {
        Log::error("Navigation::restoreState(): bad navigation record\n");
        return 0;
    }
    setNavigationMask(mask);
    setVelocity(v);
    setDangerous(d);
    return Node::restoreState(stream);
}

void Navigation::copy_navigation(Navigation *clone) const {
    clone->setNavigationMask(navigation_mask);
    clone->setVelocity(velocity);
    clone->setDangerous(dangerous);
    copy(clone);
}
