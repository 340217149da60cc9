// NavigationMesh: the point queries over the bound tree, the walk across the polygons with its
// corridor estimates, the hops round obstacles and the smoothing of the result.

#include "pathfind/NavigationMesh.h"

#include "corelib/VectorStack.h"
#include "math/Intersection.h"
#include "pathfind/PathRoute.h"

#include <algorithm>
#include <cmath>

namespace {

using MeshPolygon = NavigationMesh::Polygon;

// Products with a point carry 1 in the fourth lane; stored points carry 0 there.
vec3 mesh_point3(const vec3 &p) {
    return vec3(p.x, p.y, p.z);
}

// The loops of the point queries and of the corridor estimate spell their arithmetic out, in
// the order of the vector operations of math/ (which are not always inlined there).
float mesh_plane_distance(const MeshPolygon &p, const vec3 &point) {
    return p.plane.x * point.x + p.plane.y * point.y + p.plane.z * point.z + p.plane.w;
}

float mesh_distance2(const vec3 &a, const vec3 &b) {
    float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

float mesh_distance(const vec3 &a, const vec3 &b) {
    return std::sqrt(mesh_distance2(a, b));
}

// Whether the point lies on the inner side of every edge, looking along the normal: the test
// of pointPolygonInside.
int mesh_inside(const vec3 &p, const vec3 *vertices, const MeshPolygon &polygon, const vec3 &n) {
    int num = polygon.num_vertices;
    for (int k = 0; k < num; k++) {
        const vec3 &a = vertices[polygon.vertices[k]];
        const vec3 &b = vertices[polygon.vertices[k + 1 < num ? k + 1 : 0]];
        float ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
        float tx = ey * n.z - ez * n.y, ty = ez * n.x - ex * n.z, tz = ex * n.y - ey * n.x;
        if ((p.x - a.x) * tx + (p.y - a.y) * ty + (p.z - a.z) * tz > 0.0f)
            return 0;
    }
    return num >= 3;
}

} // namespace

// A point of the path being smoothed, with the polygon that holds it (-1 for none).
struct alignas(16) NavigationMesh::MeshPoint {
    vec3 point;
    Obstacle *obstacle = nullptr;
    int polygon = -1;
};

/******************************************************************************\
*
* Point queries
*
\******************************************************************************/

// Visits the polygons of every leaf whose box holds the point, widened by the height up and
// down, leaf after leaf in the order of the tree; a point on a face of a box is inside it, so
// that points on the polygons' edges are found. The pending nodes live on the stack up to 128
// of them, then on the heap (a degenerate tree is as deep as it has polygons).
template <class Visit>
void NavigationMesh::get_polygons(const vec3 &point, Visit visit) const {
    if (nodes.size() == 0)
        return;
    int local[128];
    Vector<int> heap;
    int *pending = local, capacity = 128, top = 0;
    pending[top++] = 0;
    while (top > 0) {
        const PolygonNode &node = nodes[pending[--top]];
        const vec3 &min = node.bound_box.getMin(), &max = node.bound_box.getMax();
        if (!(point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y &&
              point.z >= min.z - height && point.z <= max.z + height))
            continue;
        if (node.left < 0) {
            for (int i = node.first; i < node.last; i++)
                visit(leaves[i]);
            continue;
        }
        if (top + 2 > capacity) {
            capacity *= 2;
            heap.resize(capacity);
            if (pending == local)
                std::copy(local, local + top, heap.get());
            pending = heap.get();
        }
        pending[top++] = node.right;
        pending[top++] = node.left;
    }
}

// A polygon without area holds no point, and no polygon holds a point that is not finite.
int NavigationMesh::inside_polygon(const Polygon &polygon, const vec3 &point) const {
    vec3 normal(polygon.plane);
    return length2(normal) > 0.0f && std::isfinite(point.x + point.y + point.z) &&
           mesh_inside(point, vertices.get(), polygon, normal);
}

int NavigationMesh::clear_of_walls(const Polygon &polygon, const vec3 &point, float radius) const {
    for (int k = 0; k < polygon.num_vertices; k++) {
        if (polygon.neighbours[k] >= 0)
            continue;
        vec3 closest;
        getClosestPointOnSegment(point, vertices[polygon.vertices[k]],
                                 vertices[polygon.vertices[(k + 1) % polygon.num_vertices]],
                                 closest);
        if (length2(point - closest) < radius * radius)
            return 0;
    }
    return 1;
}

vec3 NavigationMesh::project(const Polygon &polygon, const vec3 &point) const {
    return mesh_point3(point - vec3(polygon.plane) * mesh_plane_distance(polygon, point));
}

// Within the height of its plane: the polygon holding the point nearest to its plane, or one
// whose edge to a neighbour passes within twice the radius; the nearest wins.
int NavigationMesh::get_polygon(const vec3 &point, float radius) const {
    float best = 1e9f;
    int ret = -1;
    get_polygons(point, [&](int index) {
        const Polygon &p = polygons[index];
        float a = std::fabs(mesh_plane_distance(p, point));
        if (!(a <= height))
            return;
        // Without a radius no edge is near enough, and a polygon holding the point only
        // matters when it is nearer than the best.
        if (radius <= 0.0f) {
            if (a < best && inside_polygon(p, point)) {
                best = a;
                ret = index;
            }
            return;
        }
        if (inside_polygon(p, point)) {
            if (a < best) {
                best = a;
                ret = index;
            }
            return;
        }
        for (int k = 0; k < p.num_vertices; k++) {
            if (p.neighbours[k] < 0)
                continue;
            vec3 closest;
            getClosestPointOnSegment(point, vertices[p.vertices[k]],
                                     vertices[p.vertices[(k + 1) % p.num_vertices]], closest);
            float d = length(point - closest);
            if (d < best && d < 2.0f * radius) {
                best = d;
                ret = index;
            }
        }
    });
    return ret;
}

int NavigationMesh::inside2D(const vec3 &point, float radius) const {
    vec3 local = mesh_point3(getIWorldTransform() * point);
    int polygon = get_polygon(local, radius);
    return polygon >= 0 && clear_of_walls(polygons[polygon], local, radius);
}

int NavigationMesh::inside3D(const vec3 &point, float radius) const {
    vec3 local = mesh_point3(getIWorldTransform() * point);
    int polygon = get_polygon(local, radius);
    if (polygon < 0 || !clear_of_walls(polygons[polygon], local, radius))
        return 0;
    float a = mesh_plane_distance(polygons[polygon], local);
    return a >= 0.0f && a <= height;
}

// The inside test takes the polygon's plane, which stands for its first three vertices unless
// those lie on one line.
int NavigationMesh::checkInside2D(const vec3 &point, float radius, int polygon) const {
    if (polygon < 0 || polygon >= polygons.size())
        return 0;
    vec3 local = mesh_point3(getIWorldTransform() * point);
    return inside_polygon(polygons[polygon], local) &&
           clear_of_walls(polygons[polygon], local, radius);
}

/******************************************************************************\
*
* The walk
*
\******************************************************************************/

// A counter that comes round clears every mark first and never gives NO_STAMP.
unsigned int NavigationMesh::next_stamp(unsigned int &counter, unsigned int Polygon::*mark) {
    if (++counter == NO_STAMP) {
        for (Polygon &p : polygons)
            p.*mark = NO_STAMP;
        counter = 0;
    }
    return counter;
}

// Only edges the walk may take get an estimate: to a polygon not visited yet, flat enough and
// wide enough for the route. The others stay closed, as the walk would leave them anyway (a
// visited polygon stays visited until the walk ends).
void NavigationMesh::update_costs(PathRoute *route, int polygon, int goal, const vec3 &to) {
    Polygon &p = polygons[polygon];
    float min_width2 = 4.0f * route->getRadius() * route->getRadius();
    for (int k = 0; k < p.num_vertices; k++) {
        int n = p.neighbours[k];
        p.costs[k] = -1.0f;
        if (n < 0 || polygons[n].search_id == search_id ||
            polygons[n].plane.z < route->getMaxAngle() ||
            mesh_distance2(vertices[p.vertices[k]],
                           vertices[p.vertices[k + 1 < p.num_vertices ? k + 1 : 0]]) < min_width2)
            continue;
        p.costs[k] = get_cost(polygon, goal, p.entry, to, k);
    }
}

// The length of a corridor from entry through the edge towards the goal: from polygon to
// polygon across edge midpoints, into the goal's polygon when it is next door, else into the
// one whose centre lies nearest the goal, until the goal's polygon or a dead end.
float NavigationMesh::get_cost(int polygon, int goal, const vec3 &entry, const vec3 &to, int edge) {
    unsigned int id = next_stamp(cost_id, &Polygon::cost_id);
    if (polygon == goal)
        return mesh_distance(to, entry);
    const Polygon &p = polygons[polygon];
    polygons[polygon].cost_id = id;
    vec3 m = middles[polygon * MAX_POLYGON_VERTICES + edge];
    float sum = mesh_distance(m, entry);
    int q = p.neighbours[edge];
    while (q != goal) {
        Polygon &current = polygons[q];
        current.cost_id = id;
        int chosen = -1;
        float nearest = INFINITY;
        for (int k = 0; k < current.num_vertices; k++) {
            int n = current.neighbours[k];
            if (n < 0 || polygons[n].cost_id == id)
                continue;
            if (n == goal) {
                chosen = k;
                break;
            }
            float d = mesh_distance2(polygons[n].centre, to);
            if (d < nearest) {
                nearest = d;
                chosen = k;
            }
        }
        if (chosen < 0)
            break;
        const vec3 &next = middles[q * MAX_POLYGON_VERTICES + chosen];
        sum += mesh_distance(next, m);
        m = next;
        q = current.neighbours[chosen];
    }
    return sum + mesh_distance(to, m);
}

// One straight hop inside the polygon, kept clear of its walls by the radius and bent round
// the obstacles in its way within the polygon.
int NavigationMesh::add_path(PathRoute *route, int polygon, const vec3 &from, const vec3 &to) {
    const Polygon &p = polygons[polygon];
    float radius = route->getRadius();
    for (int k = 0; k < p.num_vertices && radius > 0.0f; k++) {
        if (p.neighbours[k] >= 0)
            continue;
        vec3 c0, c1;
        getClosestPointsOnSegments(from, to, vertices[p.vertices[k]],
                                   vertices[p.vertices[(k + 1) % p.num_vertices]], c0, c1);
        if (length2(c0 - c1) < radius * radius)
            return 0;
    }
    if (route->getObstacleMask() != 0) {
        const mat4 &world = getWorldTransform();
        vec3 world_from = mesh_point3(world * from), world_to = mesh_point3(world * to);
        if (route->isBlocked(world_from, world_to)) {
            vec4 plane = p.plane * getIWorldTransform();
            VectorStack<PathPoint, 32> planned;
            if (!find_path2D(route, polygon, plane, world_from, world_to, planned))
                return 0;
            for (int i = 1; i < planned.size(); i++)
                add_point(path_points, mesh_point3(getIWorldTransform() * planned[i].point),
                          planned[i].obstacle);
            return 1;
        }
    }
    add_point(path_points, to, nullptr);
    return 1;
}

// When the straight hop fails, a detour past the polygon's vertex nearest the hop, twice the
// radius inside it.
int NavigationMesh::add_path_around(PathRoute *route, int polygon, const vec3 &from,
                                    const vec3 &to) {
    if (add_path(route, polygon, from, to))
        return 1;
    const Polygon &p = polygons[polygon];
    float best = INFINITY;
    vec3 corner, closest;
    for (int k = 0; k < p.num_vertices; k++) {
        const vec3 &v = vertices[p.vertices[k]];
        vec3 c;
        getClosestPointOnSegment(v, from, to, c);
        if (length2(v - c) < best) {
            best = length2(v - c);
            corner = v;
            closest = c;
        }
    }
    vec3 direction = closest - corner;
    vec3 detour = mesh_point3(
        corner + direction * (2.0f * route->getRadius() * normalizeFactor(length2(direction))));
    if (!inside_polygon(p, detour))
        return 0;
    int size = path_points.size();
    if (!add_path(route, polygon, from, detour))
        return 0;
    if (!add_path(route, polygon, detour, to)) {
        path_points.resize(size);
        return 0;
    }
    return 1;
}

// A greedy depth-first walk: from the polygon on top of the stack it crosses the edge with the
// lowest estimate into a polygon not visited yet (steep ones and edges narrower than the agent
// left out) at the edge's midpoint, or at a quarter or three quarters of a long edge when the
// hop to the midpoint fails; a polygon with no edge left is backed out of.
int NavigationMesh::findPath2D(PathRoute *route, const vec3 &from, const vec3 &to) {
    unsigned int id = next_stamp(search_id, &Polygon::search_id);
    clear_path();
    float radius = route->getRadius();
    vec3 local_from = mesh_point3(getIWorldTransform() * from);
    vec3 local_to = mesh_point3(getIWorldTransform() * to);
    int start = get_polygon(local_from, radius), goal = get_polygon(local_to, radius);
    if (start < 0 || goal < 0)
        return 0;
    local_from = project(polygons[start], local_from);
    local_to = project(polygons[goal], local_to);
    add_point(path_points, local_from, nullptr);
    if (start == goal && add_path(route, start, local_from, local_to)) {
        smooth_mesh_path(route);
        return path_valid;
    }
    Polygon &first = polygons[start];
    first.entry = local_from;
    first.path_count = 1;
    first.search_id = id;
    update_costs(route, start, goal, local_to);
    float long_width2 = 16.0f * radius * radius;
    VectorStack<int, 128> stack;
    stack.append(start);
    while (stack.size() > 0) {
        int j = *stack.last();
        Polygon &current = polygons[j];
        if (j == goal) {
            path_points.resize(current.path_count);
            if (add_path(route, j, current.entry, local_to)) {
                smooth_mesh_path(route);
                return path_valid;
            }
        }
        int edge = -1;
        float best = 1e9f;
        for (int k = 0; k < current.num_vertices; k++) {
            float cost = current.costs[k];
            if (cost >= 0.0f && cost < best && polygons[current.neighbours[k]].search_id != id) {
                best = cost;
                edge = k;
            }
        }
        if (edge < 0) {
            stack.resize(stack.size() - 1);
            continue;
        }
        path_points.resize(current.path_count);
        int n = current.neighbours[edge];
        Polygon &next = polygons[n];
        const vec3 &a = vertices[current.vertices[edge]];
        const vec3 &b = vertices[current.vertices[(edge + 1) % current.num_vertices]];
        const float crossings[3] = {0.5f, 0.25f, 0.75f};
        int tries = length2(b - a) > long_width2 ? 3 : 1, crossed = 0;
        for (int t = 0; t < tries && !crossed; t++) {
            next.entry = mesh_point3(a + (b - a) * crossings[t]);
            crossed = add_path_around(route, j, current.entry, next.entry);
        }
        if (!crossed) {
            current.costs[edge] = -1.0f;
            continue;
        }
        next.search_id = id;
        next.path_count = path_points.size();
        update_costs(route, n, goal, local_to);
        stack.append(n);
    }
    return 0;
}

/******************************************************************************\
*
* Smoothing
*
\******************************************************************************/

// The straight way between two path points stays on the mesh when they share a polygon, or
// when their polygons meet at one height and the way leaves the first polygon only through its
// edge to the second, clear of its other edges by the agent's diameter.
int NavigationMesh::is_blocked(PathRoute *route, const MeshPoint &a, const MeshPoint &b) const {
    if (a.polygon < 0 || b.polygon < 0)
        return 1;
    if (a.polygon != b.polygon) {
        const Polygon &pa = polygons[a.polygon], &pb = polygons[b.polygon];
        if (std::fabs(mesh_plane_distance(pa, b.point) - mesh_plane_distance(pb, a.point)) > 0.01f)
            return 1;
        float radius = route->getRadius();
        float limit = 4.0f * radius * radius + 1e-6f;
        for (int k = 0; k < pa.num_vertices; k++) {
            if (pa.neighbours[k] == b.polygon)
                continue;
            vec3 c0, c1;
            if (getClosestPointsOnSegments(a.point, b.point, vertices[pa.vertices[k]],
                                           vertices[pa.vertices[(k + 1) % pa.num_vertices]], c0,
                                           c1) ||
                length2(c0 - c1) < limit)
                return 1;
        }
    }
    if (route->getObstacleMask() == 0)
        return 0;
    const mat4 &world = getWorldTransform();
    return route->isBlocked(mesh_point3(world * a.point), mesh_point3(world * b.point));
}

// Two passes of the corner cutting in local space; the kept points go into world space.
void NavigationMesh::smooth_mesh_path(PathRoute *route) {
    float radius = route->getRadius();
    VectorStack<MeshPoint, 64> points;
    for (const PathPoint &p : path_points)
        points.append(MeshPoint{p.point, p.obstacle, get_polygon(p.point, radius)});
    smooth_points(
        points, path_length, 2,
        [this, radius](const vec3 &point, Obstacle *obstacle) {
            return MeshPoint{point, obstacle, get_polygon(point, radius)};
        },
        [this, route](const MeshPoint &a, const MeshPoint &b) { return is_blocked(route, a, b); });
    const mat4 &world = getWorldTransform();
    path_points.clear();
    for (const MeshPoint &p : points)
        path_points.append(PathPoint{mesh_point3(world * p.point), p.obstacle});
    path_length = get_path_length(path_points);
    path_valid = 1;
}

int NavigationMesh::hasPath2D(PathRoute *route, const vec3 &from, const vec3 &to) const {
    if (!path_valid)
        return 0;
    vec3 local_from = mesh_point3(getIWorldTransform() * from);
    vec3 local_to = mesh_point3(getIWorldTransform() * to);
    int start = get_polygon(local_from, route->getRadius());
    int goal = get_polygon(local_to, route->getRadius());
    if (start < 0 || goal < 0)
        return 0;
    const mat4 &world = getWorldTransform();
    return has_kept_path(mesh_point3(world * project(polygons[start], local_from)),
                         mesh_point3(world * project(polygons[goal], local_to)));
}

int NavigationMesh::hasPath3D(PathRoute *, const vec3 &from, const vec3 &to) const {
    return has_kept_path(from, to);
}
