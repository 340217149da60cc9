/*
 * Turns a point cloud into a convex solid and answers mass and distance queries about it. The
 * cloud is sorted and stripped of duplicates, then grown from two back-to-back triangles, whose
 * successors are renumbered and merged into polygons. While growing, each triangle lists the
 * points not clearly behind it; these lists choose the next point and die with their triangle. The
 * edge table is shared scratch that create_edges rewrites both for closing a hole and for
 * outlining a face, so its contents hold only until the next call. The queries read just vertices,
 * faces and volume, so they also work on a copy.
 */
#include "math/Convex.h"

#include "corelib/Clamp.h"
#include "corelib/Log.h"
#include "math/Intersection.h"
#include "math/PolyhedronIntegrals.h"
#include "math/QuickSort.h"
#include "math/Simd.h"

#include <cmath>

namespace {

// One tolerance serves equal coordinates, coplanar planes, points on a face and the convexity of
// an outline. The margin in keptPoints is derived from it, so the two change together.
constexpr double Epsilon = 1e-6;
// A finite start value for the searches: in getClosestPoint a surface farther away than 1e9 is not
// found.
constexpr double Infinity = 1e9;
constexpr int MaxSteps = 1000;

// Values within 1e-6 count as equal, and so does a NaN against anything. Equality is not
// transitive: 0 equals 0.8e-6 and that equals 1.6e-6, yet 0 is less than 1.6e-6.
int compareTolerant(double a, double b) {
    if (a > b + Epsilon)
        return 1;
    if (a < b - Epsilon)
        return -1;
    return 0;
}

int comparePoints(const dvec3 &a, const dvec3 &b) {
    for (int i = 0; i < 3; i++) {
        if (int ret = compareTolerant(a[i], b[i]))
            return ret;
    }
    return 0;
}

// All four components must agree, so planes facing opposite ways, such as (0, 0, 1, 0) and (0, 0,
// -1, 0), stay different.
int comparePlanes(const dvec4 &a, const dvec4 &b) {
    for (int i = 0; i < 4; i++) {
        if (int ret = compareTolerant(a[i], b[i]))
            return ret;
    }
    return 0;
}

// Clouds from this size on are thinned before the sort (see keptPoints).
constexpr int ThinFrom = 1024;

// The outward unit planes of the hull of a few points; false when it is flat. Each face's
// normal is the sum of its fan's normals, which collinear vertices on an edge cannot spoil.
bool innerPlanes(const dvec3 *points, int num, Vector<dvec4> &planes) {
    Convex inner;
    // This nested create does not recurse further: keptPoints passes 26 points, far below
    // ThinFrom, so the inner hull is built without thinning.
    if (!inner.create(points, num, 0.0f))
        return false;
    for (int f = 0; f < inner.getNumFaces(); f++) {
        const dvec3 &p0 = inner.getVertex(inner.getFaceVertex(f, 0));
        dvec3 normal(0.0, 0.0, 0.0);
        for (int k = 2; k < inner.getNumFaceVertices(f); k++)
            normal += cross(inner.getVertex(inner.getFaceVertex(f, k - 1)) - p0,
                            inner.getVertex(inner.getFaceVertex(f, k)) - p0);
        double size = length(normal);
        // The negated test refuses a NaN length as well. Planes appended so far stay in the list,
        // so it is not usable after false.
        if (!(size > 0.0))
            return false;
        normal *= 1.0 / size;
        planes.append(dvec4(normal.x, normal.y, normal.z, -dot(normal, p0)));
    }
    return true;
}

/* The points of a large cloud that may matter to its hull, in their order. The extreme points
 * in 26 directions (the axes, the face and the space diagonals) span an inner hull that lies
 * inside the cloud's; a point deeper inside it than the margin can be no vertex of the hull,
 * never the farthest point above any plane, and never within the merge tolerance of a point
 * that is, so it is dropped. The margin covers the tolerance of a point to a vertex (1e-6 per
 * coordinate) and the rounding of the planes. Clouds whose inner hull is flat are kept whole.
 */
void keptPoints(const dvec3 *points, int num, Vector<dvec3> &kept) {
    // The output is emptied before points is read, so points must not refer into kept.
    kept.clear();
    constexpr int Directions = 13;
    dvec3 directions[Directions];
    int count = 0;
    // Of the 26 nonzero sign combinations the condition takes one from each opposite pair, which
    // makes 13; the lowest and the highest point along each then cover both senses.
    for (int x = -1; x <= 1; x++)
        for (int y = -1; y <= 1; y++)
            for (int z = -1; z <= 1; z++)
                if (x > 0 || (x == 0 && y > 0) || (x == 0 && y == 0 && z > 0))
                    directions[count++] = dvec3(x, y, z);
    int lowest[Directions] = {}, highest[Directions] = {};
    double scale = 0.0;
    for (int i = 0; i < num; i++) {
        const dvec3 &p = points[i];
        scale =
            std::fmax(scale, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
        for (int k = 0; k < Directions; k++) {
            // The directions are not unit vectors, which is harmless because values are compared
            // only within one direction.
            double d = dot(directions[k], p);
            if (d < dot(directions[k], points[lowest[k]]))
                lowest[k] = i;
            if (d > dot(directions[k], points[highest[k]]))
                highest[k] = i;
        }
    }
    dvec3 extremes[2 * Directions];
    for (int k = 0; k < Directions; k++) {
        extremes[2 * k] = points[lowest[k]];
        extremes[2 * k + 1] = points[highest[k]];
    }
    Vector<dvec4> planes;
    if (!innerPlanes(extremes, 2 * Directions, planes)) {
        kept.resize(num);
        for (int i = 0; i < num; i++)
            kept[i] = points[i];
        return;
    }
    // The second term grows with the largest coordinate, as rounding does: at scale 1000 the
    // margin is 4e-6 + 1e-9.
    double margin = 4.0 * Epsilon + 1e-12 * scale;
    for (int i = 0; i < num; i++) {
        const dvec3 &p = points[i];
        // One plane that the point is not clearly behind is enough to keep it; it is dropped only
        // after failing against all of them.
        for (const dvec4 &plane : planes) {
            if (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w > -margin) {
                kept.append(p);
                break;
            }
        }
    }
}

// The fan triangles (p0, p(k-1), pk) of a face with their unnormalised normals.
template <class Visit>
void forFanTriangles(const Vector<dvec3> &vertices, const VectorStack<int, 16> &face, Visit visit) {
    // The face must have at least one vertex. A face of n vertices yields n - 2 triangles, all
    // wound like the face, so their normals point the same way.
    const dvec3 &p0 = vertices[face[0]];
    for (int k = 2; k < face.size(); k++) {
        const dvec3 &p1 = vertices[face[k - 1]];
        const dvec3 &p2 = vertices[face[k]];
        visit(p0, p1, p2, cross(p1 - p0, p2 - p0));
    }
}

} // namespace

Convex::Convex() : volume(0.0), threshold(0.0) {}

Convex::Convex(const Convex &other) : Convex() {
    *this = other;
}

Convex::~Convex() {
    clear();
}

// The triangles are owned through raw pointers, so copying the pointers would delete them twice.
// They are left out, and getNumTriangles is 0 on the copy.
Convex &Convex::operator=(const Convex &other) {
    if (this == &other)
        return *this;
    clear();
    volume = other.volume;
    threshold = other.threshold;
    vertices = other.vertices;
    faces = other.faces;
    return *this;
}

void Convex::clear() {
    volume = 0.0;
    threshold = 0.0;
    vertices.clear();
    edges.clear();
    for (Triangle *triangle : triangles)
        delete triangle;
    triangles.clear();
    faces.clear();
}

int Convex::create(const vec3 *points, int num, float threshold) {
    Vector<dvec3> converted;
    // A negative count becomes an empty array here; the original num is still passed on and
    // refused there as fewer than 4.
    converted.resize(num < 0 ? 0 : num);
    for (int i = 0; i < converted.size(); i++)
        converted[i] = dvec3(points[i]);
    return create(converted.get(), num, threshold);
}

// Returns 1 on success. The old hull is cleared before points is read, so points must not refer to
// this object's own vertices.
int Convex::create(const dvec3 *points, int num, float threshold_) {
    clear();
    if (num < 4)
        return 0;

    if (num >= ThinFrom) {
        keptPoints(points, num, vertices);
    } else {
        vertices.resize(num);
        for (int i = 0; i < num; i++)
            vertices[i] = points[i];
    }
    // Through a lambda rather than the function's address, so that the sort inlines the
    // comparison: same comparisons, same order, about a fifth less time.
    quickSort(vertices.get(), vertices.size(),
              [](const dvec3 &a, const dvec3 &b) { return comparePoints(a, b); });
    // Compacts in place: kept never exceeds i, so no unread point is overwritten. Sorting has to
    // come first, since each point is compared only with the last one kept.
    int kept = 1;
    for (int i = 1; i < vertices.size(); i++) {
        if (comparePoints(vertices[i], vertices[kept - 1]) != 0)
            vertices[kept++] = vertices[i];
    }
    vertices.resize(kept);
    if (kept < 3) {
        vertices.clear();
        return 0;
    }

    dvec3 min, max;
    getBoundBox(min, max);
    dvec3 extent = max - min;
    double t = double(clampRange(threshold_, 0.0f, 1.0f));
    // For an extent of (2, 2, 1) the diagonal is 3, so a relative threshold of 0.1 gives 0.15 +
    // 1e-6. The added Epsilon keeps the limit above zero, so points on a finished face do not
    // restart the growth.
    threshold = t * length(extent) * 0.5 + Epsilon;

    // The first triangle should be as large as possible for a stable plane: a and b are the ends
    // along the longest axis, and c is the point that spans the greatest area with them.
    int axis = 0;
    if (extent.y > extent[axis])
        axis = 1;
    if (extent.z > extent[axis])
        axis = 2;
    int a = 0, b = 1;
    for (int i = 0; i < kept; i++) {
        if (vertices[i][axis] > vertices[a][axis])
            a = i;
        if (vertices[i][axis] < vertices[b][axis])
            b = i;
    }
    int c = 2;
    double best = -Infinity;
    for (int i = 0; i < kept; i++) {
        // This is the squared length of the cross product, four times the squared area, which
        // ranks the candidates without a square root.
        double area2 = length2(cross(vertices[a] - vertices[i], vertices[b] - vertices[i]));
        if (area2 > best) {
            best = area2;
            c = i;
        }
    }
    // The same three corners in both windings form a closed solid of zero thickness. Every point
    // is offered to both sides, and one near the plane is listed on both.
    Triangle *front = create_face(a, b, c);
    Triangle *back = create_face(a, c, b);
    for (int i = 0; i < kept; i++) {
        add_point(front, i);
        add_point(back, i);
    }

    // A flat cloud closes into nothing; it has no solid to describe.
    if (!create_convex() || triangles.size() < 4) {
        clear();
        return 0;
    }
    // Renumbering must come before the merge, because the faces copy the vertex indices out of the
    // triangles.
    optimize_vertices();
    create_polygons();

    double sum = 0.0;
    for (const Face &face : faces) {
        forFanTriangles(vertices, face,
                        [&](const dvec3 &p0, const dvec3 &p1, const dvec3 &p2, const dvec3 &n) {
                            // The divergence theorem applied to x: n is twice the area vector and
                            // the sum is three times the mean x, hence the division by 6. In a
                            // unit cube only the face at x = 1 contributes, with two triangles of
                            // 3 each, and 6 / 6 = 1.
                            sum += n.x * (p0.x + p1.x + p2.x);
                        });
    }
    volume = sum / 6.0;
    return 1;
}

// The order of the indices decides which way the plane faces. The new triangle belongs to the
// triangles list, and its conflict list starts empty for the caller to fill.
Convex::Triangle *Convex::create_face(int i0, int i1, int i2) {
    Triangle *triangle = new Triangle;
    triangle->v[0] = i0;
    triangle->v[1] = i1;
    triangle->v[2] = i2;
    triangle->e[0] = triangle->e[1] = triangle->e[2] = -1;
    getTrianglePlane(triangle->plane, vertices[i0], vertices[i1], vertices[i2]);
    triangles.append(triangle);
    return triangle;
}

void Convex::add_point(Triangle *triangle, int vertex) {
    const dvec3 &p = vertices[vertex];
    const dvec4 &plane = triangle->plane;
    double distance = plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
    // Points up to 1e-6 behind the plane are listed too, so a triangle normally lists its own
    // corners at a distance near 0.
    if (distance > -Epsilon)
        triangle->points.append({distance, vertex});
}

// Picks the listed point with the greatest distance over all triangles; on a tie the first one
// found stays. The outputs are meaningful only when 1 is returned.
int Convex::find_eye(Triangle *&eye_triangle, int &eye) const {
    double best = -Infinity;
    int found = 0;
    for (Triangle *triangle : triangles) {
        for (const Conflict &conflict : triangle->points) {
            if (conflict.distance > best) {
                best = conflict.distance;
                eye = conflict.vertex;
                eye_triangle = triangle;
                found = 1;
            }
        }
    }
    // The threshold is waived while only the two starting triangles exist, so even a thin cloud
    // gets its first point off the plane. Later, with a threshold of 0.15, a best distance of 0.1
    // ends the growth.
    if (found && triangles.size() > 2 && best < threshold)
        found = 0;
    return found;
}

// marks[v] == stamp flags a vertex already collected in this step.
void Convex::collect_conflicts(Vector<int> &collected, Vector<int> &marks, int stamp) const {
    collected.clear();
    for (const Triangle *triangle : triangles) {
        for (const Conflict &conflict : triangle->points) {
            if (marks[conflict.vertex] != stamp) {
                marks[conflict.vertex] = stamp;
                collected.append(conflict.vertex);
            }
        }
    }
}

// Returns 1 once find_eye has no more candidates, which includes a flat cloud whose triangles have
// all vanished; the caller therefore checks the triangle count as well.
int Convex::create_convex() {
    Vector<int> collected;
    Vector<double> coordinates;
    Vector<int> marks;
    marks.resize(vertices.size());
    // Steps count from 0 and serve as stamps, so -1 marks a vertex as not yet collected and the
    // array needs no reset between steps.
    for (int &mark : marks)
        mark = -1;
    Vector<Triangle *> removed;

    for (int step = 0; step < MaxSteps; step++) {
        Triangle *eye_triangle = nullptr;
        int eye = -1;
        if (!find_eye(eye_triangle, eye))
            return 1;
        // This must run before any triangle is deleted, because the lists of the removed triangles
        // hold points that the new ones have to take over. A point in no list lies behind every
        // plane and drops out for good.
        collect_conflicts(collected, marks, step);

        const dvec3 &p = vertices[eye];
        removed.clear();
        for (int i = 0; i < triangles.size();) {
            Triangle *triangle = triangles[i];
            const dvec4 &plane = triangle->plane;
            double distance = plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
            // The eye's own triangle goes even if rounding puts the distance just below the limit,
            // so each step removes at least one.
            if (triangle == eye_triangle || distance > -1e-12) {
                removed.append(triangle);
                // The last triangle fills the gap and i stays put, so the moved one is tested
                // next.
                triangles[i] = *triangles.last();
                triangles.resize(triangles.size() - 1);
            } else {
                i++;
            }
        }
        create_edges(removed.get(), removed.size());
        for (Triangle *triangle : removed)
            delete triangle;

        // The collected points side by side, so that testing them against each new triangle
        // reads memory in order; the distances are computed exactly as add_point does.
        int count = collected.size();
        coordinates.resize(3 * count);
        // The pointers are taken after the resize, which may move the storage.
        double *xs = coordinates.get(), *ys = xs + count, *zs = ys + count;
        for (int k = 0; k < count; k++) {
            const dvec3 &point = vertices[collected[k]];
            xs[k] = point.x;
            ys[k] = point.y;
            zs[k] = point.z;
        }
        for (int i = 0; i < edges.size(); i++) {
            // An edge counted twice lies inside the removed patch. One counted once is the rim of
            // the hole and, still running as in its removed triangle, gives the new triangle the
            // same outward winding.
            if (edges[i].count != 1)
                continue;
            Triangle *triangle = create_face(edges[i].a, edges[i].b, eye);
            const dvec4 plane = triangle->plane;
            for (int k = 0; k < count; k++) {
                double distance = plane.x * xs[k] + plane.y * ys[k] + plane.z * zs[k] + plane.w;
                if (distance > -Epsilon)
                    triangle->points.append({distance, collected[k]});
            }
        }
    }
    Log::error("Convex::create_convex(): can't create convex\n");
    return 0;
}

// Builds the undirected edges of the listed triangles and stores their indices in e. An edge keeps
// the direction of the first triangle that brought it, which the users of count 1 edges rely on.
// The search is linear, so the cost grows with the square of the patch size.
void Convex::create_edges(Triangle *const *list, int num) {
    edges.clear();
    for (int i = 0; i < num; i++) {
        Triangle *triangle = list[i];
        for (int j = 0; j < 3; j++) {
            int a = triangle->v[j];
            int b = triangle->v[(j + 1) % 3];
            int found = 0;
            while (found < edges.size() && !((edges[found].a == a && edges[found].b == b) ||
                                             (edges[found].a == b && edges[found].b == a)))
                found++;
            if (found == edges.size())
                edges.append({a, b, 0});
            triangle->e[j] = found;
        }
    }
    for (int i = 0; i < num; i++) {
        for (int j = 0; j < 3; j++)
            edges[list[i]->e[j]].count++;
    }
}

// Numbers the vertices in the order the triangles first use them: if the first triangle holds 7,
// 2, 9, these become 0, 1, 2. Points that no triangle uses disappear.
void Convex::optimize_vertices() {
    Vector<int> remap;
    remap.resize(vertices.size());
    for (int &index : remap)
        index = -1;
    Vector<dvec3> used;
    for (Triangle *triangle : triangles) {
        for (int &index : triangle->v) {
            if (remap[index] < 0) {
                remap[index] = used.size();
                used.append(vertices[index]);
            }
            index = remap[index];
        }
        // Its entries name the old numbering; the hull is complete and no longer needs them.
        triangle->points.clear();
    }
    vertices = used;
}

void Convex::create_polygons() {
    // Only the pointers are copied and sorted; ownership stays with triangles.
    Vector<Triangle *> sorted = triangles;
    quickSort(sorted.get(), sorted.size(),
              [](Triangle *a, Triangle *b) { return comparePlanes(a->plane, b->plane); });
    faces.clear();
    for (int first = 0; first < sorted.size();) {
        int end = first + 1;
        // Members are compared with the first of the group, not with their neighbour, so small
        // differences cannot add up along a long run.
        while (end < sorted.size() && comparePlanes(sorted[first]->plane, sorted[end]->plane) == 0)
            end++;
        add_polygon(sorted.get() + first, end - first);
        first = end;
    }
}

// One face for a group of coplanar triangles when their outline is one convex loop, else one
// face per triangle.
void Convex::add_polygon(Triangle *const *group, int num) {
    create_edges(group, num);
    Vector<int> boundary;
    // Edges shared by two triangles of the group are interior; those counted once make up the
    // outline.
    for (int i = 0; i < edges.size(); i++) {
        if (edges[i].count == 1)
            boundary.append(i);
    }
    Face loop;
    dvec3 normal(group[0]->plane);
    if (chain_boundary(boundary, normal, loop)) {
        if (loop.size() > 2)
            faces.append(loop);
        return;
    }
    // A loop left half filled by the failed attempt is simply discarded. The triangles' own
    // indices are valid faces already.
    for (int i = 0; i < num; i++) {
        Face face;
        for (int index : group[i]->v)
            face.append(index);
        faces.append(face);
    }
}

// Fills loop when the boundary is convex and forms exactly one closed loop.
bool Convex::chain_boundary(const Vector<int> &boundary, const dvec3 &normal, Face &loop) const {
    for (int i : boundary) {
        const dvec3 &u = vertices[edges[i].a];
        // For a counter-clockwise outline this vector points out of the polygon: an edge along +x
        // with normal +z gives -y. It is not normalised, so the tolerance below scales with the
        // edge length.
        dvec3 side = cross(vertices[edges[i].b] - u, normal);
        for (int j : boundary) {
            if (dot(side, vertices[edges[j].a] - u) > Epsilon)
                return false;
        }
    }
    if (boundary.size() == 0)
        return false;
    int start = edges[boundary[0]].a;
    int current = edges[boundary[0]].b;
    loop.append(start);
    int used = 1;
    while (current != start) {
        int next = 0;
        while (next < boundary.size() && edges[boundary[next]].a != current)
            next++;
        // Stops when no edge continues the walk, or when every edge is used without returning to
        // the start, which would otherwise circle forever.
        if (next == boundary.size() || used == boundary.size())
            return false;
        loop.append(current);
        current = edges[boundary[next]].b;
        used++;
    }
    // Edges left over mean a second loop: with two loops of 4 edges each, used is 4 and the size
    // 8.
    return used == boundary.size();
}

dvec3 Convex::getCenter() const {
    double integrals[10];
    getIntegrals(integrals);
    // An empty hull has volume 0 and gets the default vector instead of a division by zero.
    if (volume <= 0.0)
        return dvec3();
    return dvec3(integrals[1], integrals[2], integrals[3]) * (1.0 / volume);
}

mat3 Convex::getInertia() const {
    double in[10];
    getIntegrals(in);
    if (volume <= 0.0)
        return mat3();
    return PolyhedronIntegrals::getUnitInertia(in);
}

void Convex::getIntegrals(double ret[10]) const {
    PolyhedronIntegrals sums;
    for (const Face &face : faces) {
        forFanTriangles(vertices, face,
                        [&](const dvec3 &p0, const dvec3 &p1, const dvec3 &p2, const dvec3 &n) {
                            sums.addTriangle(p0, p1, p2, n);
                        });
    }
    sums.getIntegrals(ret);
}

// Finds the nearest point on the surface, also for a point inside: in the unit cube (0.5, 0.5,
// 0.9) gives (0.5, 0.5, 1). Without faces the point itself comes back.
dvec3 Convex::getClosestPoint(const dvec3 &point) const {
    dvec3 ret = point;
    double best = Infinity;
    for (const Face &face : faces) {
        const dvec3 &p0 = vertices[face[0]];
        dvec3 normal = normalize(cross(vertices[face[1]] - p0, vertices[face[2]] - p0));
        double m = dot(normal, point - p0);
        // No point of a face is nearer than its plane, so a plane farther than the best result
        // rules out the whole face.
        if (std::fabs(m) > best)
            continue;
        dvec3 q = point - normal * m;
        bool inside = true;
        for (int j = 0; j < face.size() && inside; j++) {
            const dvec3 &pj = vertices[face[j]];
            const dvec3 &pn = vertices[face[(j + 1) % face.size()]];
            // The projection is inside when it lies on the inner side of every edge, using the
            // same outward side vector as chain_boundary; this works because the faces are convex.
            inside = dot(cross(pn - pj, normal), q - pj) <= Epsilon;
        }
        if (inside) {
            ret = q;
            best = std::fabs(m);
            continue;
        }
        // The projection misses the face, so its nearest point lies on the outline.
        for (int j = 0; j < face.size(); j++) {
            dvec3 c;
            getClosestPointOnSegment(point, vertices[face[j]],
                                     vertices[face[(j + 1) % face.size()]], c);
            double distance = length(point - c);
            if (distance < best) {
                best = distance;
                ret = c;
            }
        }
    }
    return ret;
}

// Covers whatever vertices holds at the time: create calls it on the sorted cloud, later callers
// get the box of the hull.
void Convex::getBoundBox(dvec3 &min, dvec3 &max) const {
    Simd::minMaxDVec3(min, max, vertices.get(), sizeof(dvec3), vertices.size());
}
