#include "pathfind/NavigationSector.h"

#include "corelib/Factory.h"
#include "corelib/Xml.h"
#include "math/Intersection.h"
#include "pathfind/PathRoute.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

FactoryCreator<Node, NavigationSector> navigation_sector_creator(Node::NAVIGATION_SECTOR);

// Products with a point carry 1 in the fourth lane; stored points carry 0 there.
vec3 point3(const vec3 &p) {
    return vec3(p.x, p.y, p.z);
}

const NavigationSector *asSector(const Navigation *node) {
    return node != nullptr && node->getType() == Node::NAVIGATION_SECTOR
               ? static_cast<const NavigationSector *>(node)
               : nullptr;
}

// The other sector's frame in the tester's frame.
mat4 otherToTester(const NavigationSector *tester, const NavigationSector *other) {
    return tester->getIWorldTransform() * other->getWorldTransform();
}

int insideHalf(const vec3 &p, const vec3 &half) {
    return std::fabs(p.x) <= half.x && std::fabs(p.y) <= half.y && std::fabs(p.z) <= half.z;
}

// A candidate passage point nearer to from than the best one so far replaces it.
struct NearestPoint {
    vec3 from;
    vec3 point;
    float distance2 = INFINITY;

    void offer(const vec3 &p) {
        float d = length2(p - from);
        if (d < distance2) {
            distance2 = d;
            point = p;
        }
    }
    int found() const { return distance2 != INFINITY; }
};

// How far outside an obstacle a passage point moved off it stands, so that the local paths
// that end and begin there do not start inside the obstacle.
constexpr float PASSAGE_CLEARANCE = 1e-3f;

/* A passage point the agent can stand on: q on a floor edge or a box face (world space) itself
 * when no obstacle covers it, else, of the last free points before the obstacles met coming
 * from each corner of the edge or face towards q, the one nearer to from. An obstacle that
 * stands across the border of two sectors covers the nearest point of the border, which no
 * local path reaches. 0 when obstacles cover the way from every corner up to q.
 */
int freePassagePoint(const PathRoute *route, const vec3 *corners, int num, const vec3 &from,
                     vec3 &q) {
    NearestPoint nearest{from, vec3(0.0f)};
    int tried = 0;
    for (int i = 0; i < num; i++) {
        const vec3 &corner = corners[i];
        if (length2(q - corner) < 1e-12f)
            continue;
        tried = 1;
        vec3 hit;
        if (route->findObstacle(corner, q, route->getExcludeObstacles(), &hit) == nullptr)
            return 1;
        vec3 back = corner - hit;
        float distance = length(back);
        if (distance > 0.0f)
            nearest.offer(hit + back * std::min(1.0f, PASSAGE_CLEARANCE / distance));
    }
    if (!tried)
        return 1;
    if (nearest.found())
        q = nearest.point;
    return nearest.found();
}

// The other sector's floor, shrunk by the radius, seen from the tester: the nearest point of
// an edge whose two corners lie in the tester's shrunk box, no higher than the route may step,
// that no obstacle covers.
int floorPassage(const NavigationSector *tester, const NavigationSector *other,
                 const PathRoute *route, const vec3 &from, vec3 &point) {
    float r = route->getRadius();
    vec3 half = tester->getSize() * 0.5f;
    vec3 other_half = other->getSize() * 0.5f;
    vec3 e(other_half.x - r, other_half.y - r, -other_half.z);
    mat4 m = otherToTester(tester, other);
    const vec3 corners[4] = {vec3(-e.x, -e.y, e.z), vec3(e.x, -e.y, e.z), vec3(e.x, e.y, e.z),
                             vec3(-e.x, e.y, e.z)};
    vec3 local[4];
    int ok[4];
    for (int i = 0; i < 4; i++) {
        local[i] = point3(m * corners[i]);
        ok[i] = insideHalf(local[i], vec3(half.x - r, half.y - r, half.z)) &&
                local[i].z + half.z <= route->getMaxHeight();
    }
    // Sector transforms have no scale: distances to from compare alike in world space.
    const mat4 &world = tester->getWorldTransform();
    const vec3 local_from = point3(tester->getIWorldTransform() * from);
    NearestPoint nearest{from, vec3(0.0f)};
    for (int i = 0; i < 4; i++) {
        int j = (i + 1) % 4;
        if (!ok[i] || !ok[j])
            continue;
        vec3 q;
        getClosestPointOnSegment(local_from, local[i], local[j], q);
        q = point3(world * q);
        const vec3 ends[2] = {point3(world * local[i]), point3(world * local[j])};
        if (freePassagePoint(route, ends, 2, from, q))
            nearest.offer(q);
    }
    if (nearest.found())
        point = nearest.point;
    return nearest.found();
}

// The faces of a box by corners (bit 0 +x, bit 1 +y, bit 2 +z), each as (A, B, C, D).
constexpr int BOX_FACES[6][4] = {{3, 1, 5, 7}, {0, 2, 6, 4}, {2, 3, 7, 6},
                                 {1, 0, 4, 5}, {4, 6, 7, 5}, {2, 0, 1, 3}};

// The other box, shrunk by the radius, seen from the tester: the nearest point of a face whose
// four corners lie in the tester's shrunk box, that no obstacle covers.
int volumePassage(const NavigationSector *tester, const NavigationSector *other,
                  const PathRoute *route, const vec3 &from, vec3 &point) {
    float r = route->getRadius();
    vec3 half = tester->getSize() * 0.5f - vec3(r);
    vec3 e = other->getSize() * 0.5f - vec3(r);
    mat4 m = otherToTester(tester, other);
    vec3 local[8];
    int ok[8];
    for (int i = 0; i < 8; i++) {
        local[i] = point3(m * vec3(i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z));
        ok[i] = insideHalf(local[i], half);
    }
    // As for the floors, distances compare alike in world space.
    const mat4 &world = tester->getWorldTransform();
    const vec3 local_from = point3(tester->getIWorldTransform() * from);
    NearestPoint nearest{from, vec3(0.0f)};
    for (const auto &face : BOX_FACES) {
        if (!ok[face[0]] || !ok[face[1]] || !ok[face[2]] || !ok[face[3]])
            continue;
        const vec3 &a = local[face[0]], &b = local[face[1]], &c = local[face[2]],
                   &d = local[face[3]];
        const vec3 corners[4] = {point3(world * a), point3(world * b), point3(world * c),
                                 point3(world * d)};
        const vec3 *triangles[2][3] = {{&a, &b, &c}, {&c, &d, &a}};
        for (const auto &triangle : triangles) {
            vec3 q;
            getClosestPointOnTriangle(local_from, *triangle[0], *triangle[1], *triangle[2], q);
            q = point3(world * q);
            if (freePassagePoint(route, corners, 4, from, q))
                nearest.offer(q);
        }
    }
    if (nearest.found())
        point = nearest.point;
    return nearest.found();
}

} // namespace

NavigationSector::NavigationSector() : NavigationSector(vec3(1.0f)) {}

NavigationSector::NavigationSector(const vec3 &size) : Navigation(NAVIGATION_SECTOR) {
    setSize(size);
}

void NavigationSector::setSize(const vec3 &size) {
    box.setSize(size);
    update_spatial();
}

/******************************************************************************\
*
* Geometry
*
\******************************************************************************/

// Edges up to NODE_BOX_SIZE_MAX keep their squares within the float range but not their
// product of three: a box beyond it measures the largest float, so the measure stays a number
// that orders it after every box within the range.
float NavigationSector::getMeasure() const {
    return std::min(box.size.x * box.size.y * box.size.z, FLT_MAX);
}

int NavigationSector::inside2D(const vec3 &point, float) const {
    vec3 p = getIWorldTransform() * point;
    return std::fabs(p.x) <= box.size.x * 0.5f && std::fabs(p.y) <= box.size.y * 0.5f;
}

int NavigationSector::inside3D(const vec3 &point, float radius) const {
    vec3 p = getIWorldTransform() * point;
    return inside2D(point, radius) && std::fabs(p.z) <= box.size.z * 0.5f;
}

int NavigationSector::checkInside2D(const vec3 &point, float radius, int) const {
    return inside2D(point, radius);
}

int NavigationSector::checkInside3D(const vec3 &point, float radius, int) const {
    return inside3D(point, radius);
}

int NavigationSector::isConnected(const Navigation *other) const {
    const NavigationSector *sector = asSector(other);
    if (sector == nullptr)
        return 0;
    vec3 e = sector->getSize() * 0.5f;
    mat4 m = otherToTester(this, sector);
    const vec3 corners[4] = {vec3(-e.x, -e.y, -e.z), vec3(e.x, -e.y, -e.z), vec3(e.x, e.y, -e.z),
                             vec3(-e.x, e.y, -e.z)};
    int inside[4];
    for (int i = 0; i < 4; i++)
        inside[i] = insideHalf(m * corners[i], box.size * 0.5f);
    for (int i = 0; i < 4; i++) {
        if (inside[i] && inside[(i + 1) % 4])
            return 1;
    }
    return 0;
}

vec4 NavigationSector::getFloorPlane() const {
    const mat4 &world = getWorldTransform();
    vec3 n = normalize(world.getColumn3(2));
    vec3 centre = point3(world * vec3(0.0f, 0.0f, -box.size.z * 0.5f));
    return vec4(n, -dot(n, centre));
}

vec3 NavigationSector::projectFloor(const vec3 &point) const {
    vec4 plane = getFloorPlane();
    vec3 n(plane.x, plane.y, plane.z);
    return point3(point - n * (dot(n, point) + plane.w));
}

/******************************************************************************\
*
* Passages and local paths
*
\******************************************************************************/

// The agent must fit this sector and the next one across and, in the next, upright.
int NavigationSector::can_pass(const PathRoute *route, const Navigation *next) const {
    const NavigationSector *sector = asSector(next);
    float d = route->getRadius() * 2.0f;
    if (sector == nullptr || d > box.size.x || d > box.size.y || d > box.size.z)
        return 0;
    const vec3 &s = sector->getSize();
    return d <= s.x && d <= s.y && d <= s.z && route->getHeight() <= s.z;
}

int NavigationSector::getPassage2D(PathRoute *route, const vec3 &from, Navigation *next,
                                   vec3 &point) const {
    if (!can_pass(route, next))
        return 0;
    const NavigationSector *sector = asSector(next);
    return floorPassage(this, sector, route, from, point) ||
           floorPassage(sector, this, route, from, point);
}

int NavigationSector::getPassage3D(PathRoute *route, const vec3 &from, Navigation *next,
                                   vec3 &point) const {
    if (!can_pass(route, next))
        return 0;
    const NavigationSector *sector = asSector(next);
    return volumePassage(this, sector, route, from, point) ||
           volumePassage(sector, this, route, from, point);
}

int NavigationSector::finish_path(PathRoute *route, int found) {
    if (!found)
        return 0;
    smooth_path(route);
    path_valid = 1;
    path_length = get_path_length(path_points);
    return 1;
}

int NavigationSector::findPath2D(PathRoute *route, const vec3 &from, const vec3 &to) {
    clear_path();
    return finish_path(route, find_path2D(route, 0, getFloorPlane(), projectFloor(from),
                                          projectFloor(to), path_points));
}

int NavigationSector::findPath3D(PathRoute *route, const vec3 &from, const vec3 &to) {
    clear_path();
    return finish_path(route, find_path3D(route, 0, from, to, path_points));
}

int NavigationSector::hasPath2D(PathRoute *, const vec3 &from, const vec3 &to) const {
    return has_kept_path(projectFloor(from), projectFloor(to));
}

int NavigationSector::hasPath3D(PathRoute *, const vec3 &from, const vec3 &to) const {
    return has_kept_path(from, to);
}

/******************************************************************************\
*
* Drawing, copies, elements and states
*
\******************************************************************************/

void NavigationSector::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderSolidBox(box.size, getWorldTransform(), vec4(0.0f, 1.0f, 0.0f, 0.25f));
}

Node *NavigationSector::clone() const {
    NavigationSector *sector = new NavigationSector(box.size);
    copy_navigation(sector);
    return sector;
}

int NavigationSector::loadWorld(const Xml *xml) {
    vec3 size = box.size;
    if (!node_box_size_load(xml, "NavigationSector::loadWorld", size))
        return 0;
    setSize(size);
    return Navigation::loadWorld(xml);
}

int NavigationSector::saveWorld(Xml *xml) const {
    xml->addChild("size")->setFloatArrayData(&box.size.x, 3);
    return Navigation::saveWorld(xml);
}

int NavigationSector::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.v3(box.size);
    return out.ok && Navigation::saveState(stream);
}

int NavigationSector::restoreState(Stream &stream) {
    StateReader in(stream);
    vec3 size;
    in.v3(size);
    if (!node_box_size_restore(in, "NavigationSector::restoreState", size))
        return 0;
    setSize(size);
    return Navigation::restoreState(stream);
}
