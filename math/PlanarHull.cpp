#include "math/PlanarHull.h"

#include "math/Intersection.h"

namespace {

// Indices are 16-bit, so no result may have more vertices than this.
constexpr int MAX_VERTICES = 65536;

// The smallest x, then y, then z: always a hull corner, even when several points share the
// smallest x (a plane across the x axis gives them all the same x).
bool precedes(const vec3 &a, const vec3 &b) {
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    return a.z < b.z;
}

// Gift wrapping step: the corner after last, clockwise seen from the tip of normal, is the
// point with no other point to the left of the line towards it. Every point is tested, not
// only the unused ones, so points inside the hull never qualify; of points on that line the
// farthest wins, so the middle of an edge is passed over. -1 when all points equal last.
int nextCorner(const vec3 *points, int num, const vec3 &last, const vec3 &normal) {
    int best = -1;
    for (int i = 0; i < num; i++) {
        const vec3 &p = points[i];
        if (p == last)
            continue;
        if (best < 0) {
            best = i;
            continue;
        }
        vec3 edge = points[best] - last;
        float left = dot(cross(normal, edge), p - last);
        if (left > 0.0f || (left == 0.0f && dot(p - last, edge) > length2(edge)))
            best = i;
    }
    return best;
}

// The corner at slot cur is an ear when it is convex or straight and no other remaining
// vertex touches the triangle it would cut off.
bool isEar(const vec3 *points, const Vector<int> &remaining, int prev, int cur, int next,
           const vec3 &normal) {
    const vec3 &a = points[remaining[prev]];
    const vec3 &b = points[remaining[cur]];
    const vec3 &c = points[remaining[next]];
    if (dot(normal, cross(c - a, b - a)) < 0.0f)
        return false;
    for (int i = 0; i < remaining.size(); i++) {
        if (i != prev && i != cur && i != next &&
            pointTriangleInside(points[remaining[i]], a, b, c, normal))
            return false;
    }
    return true;
}

} // namespace

void PlanarHull::clear() {
    vertices.clear();
    indices.clear();
}

void PlanarHull::addTriangle(int i0, int i1, int i2) {
    indices.append((unsigned short)i0);
    indices.append((unsigned short)i1);
    indices.append((unsigned short)i2);
}

int PlanarHull::create(const vec3 *points, int num, const vec3 &normal) {
    clear();
    if (num < 3 || num > MAX_VERTICES)
        return 0;
    int start = 0;
    for (int i = 1; i < num; i++) {
        if (precedes(points[i], points[start]))
            start = i;
    }
    vertices.append(points[start]);
    // Rounding on nearly collinear points could keep the wrap from closing; a hull never has
    // more corners than points.
    while (vertices.size() < num) {
        int next = nextCorner(points, num, *vertices.last(), normal);
        if (next < 0 || points[next] == points[start])
            break;
        vertices.append(points[next]);
    }
    for (int i = 2; i < vertices.size(); i++)
        addTriangle(0, i - 1, i);
    return 1;
}

int PlanarHull::triangulate(const vec3 *points, int num, const vec3 &normal) {
    clear();
    if (num < 3 || num > MAX_VERTICES)
        return 0;
    vec3 area;
    for (int i = 0; i < num; i++) {
        vertices.append(points[i]);
        area += cross(points[(i + 1) % num], points[i]);
    }
    // Walk the polygon clockwise seen from the tip of normal, whatever its input order.
    bool reversed = dot(normal, area) < 0.0f;
    VectorStack<int, 64> remaining;
    for (int i = 0; i < num; i++)
        remaining.append(reversed ? num - 1 - i : i);

    int tries = 2 * num;
    int prev = num - 1;
    while (remaining.size() > 2) {
        if (tries-- == 0)
            return 0;
        int cur = (prev + 1) % remaining.size();
        int next = (cur + 1) % remaining.size();
        if (isEar(points, remaining, prev, cur, next, normal)) {
            addTriangle(remaining[prev], remaining[cur], remaining[next]);
            remaining.remove(cur, 1);
            tries = 2 * remaining.size();
        }
        prev = cur % remaining.size();
    }
    return 1;
}
