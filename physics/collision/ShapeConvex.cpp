/*
 * Builds a convex hull from points, mesh surfaces or a finished hull, places it in the world and
 * answers volume and segment queries. setObject gathers vertices for setVertex, which like
 * setConvex hands its hull to take_hull; that copies vertices and loops and lets create_data
 * derive the edges, planes and mass properties. Each of these paths, failed ones included, ends in
 * changed(), which tells the body and rebuilds the world arrays and bounds. The volume, segment
 * and drawing methods read those world arrays, so update_transform must have run after the last
 * change of hull or placement.
 */
#include "physics/collision/ShapeConvex.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/VectorStack.h"
#include "math/Convex.h"
#include "math/Intersection.h"
#include "math/PolyhedronIntegrals.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/collision/ClippedVolume.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/MeshSkinned.h"

#include <algorithm>
#include <cmath>

namespace {

const FactoryCreator<Shape, ShapeConvex> convex_creator(Shape::SHAPE_CONVEX);

using PointList = VectorStack<vec3, 128>;

// The points of one surface, or of every enabled surface for -1; 0 for a surface the object
// does not have.
template <class Kind, class Append>
int surface_points(Kind *object, int surface, Append &&append) {
    // Only -1 looks at the enabled flags; a surface asked for by number gives its points even when
    // disabled. An object without surfaces passes for -1 and yields 1 with no points.
    if (surface >= object->getNumSurfaces() || surface < -1)
        return 0;
    for (int s = 0; s < object->getNumSurfaces(); s++) {
        if (s == surface || (surface == -1 && object->isEnabled(s)))
            append(s);
    }
    return 1;
}

int mesh_points(ObjectMesh *mesh, int surface, PointList &points) {
    return surface_points(mesh, surface, [&](int s) {
        for (int i = 0; i < mesh->getNumVertex(s); i++)
            points.append(mesh->getVertex(i, s));
    });
}

// The skinned positions of the current frame, one per welded point.
int skinned_points(ObjectMeshSkinned *skinned, int surface, PointList &points) {
    MeshSkinned *mesh = skinned->getMeshSkinned();
    if (mesh == nullptr)
        return 0;
    return surface_points(skinned, surface, [&](int s) {
        // The object may count more surfaces than its mesh; the extra ones add no points.
        if (s >= mesh->getNumSurfaces())
            return;
        const vec4 *data = mesh->getSurfaceSkinnedData(s, skinned->get_instance());
        for (int i = 0; i < mesh->getNumSurfacePoints(s); i++)
            points.append(vec3(data[i]));
    });
}

int dynamic_points(ObjectMeshDynamic *dynamic, int surface, PointList &points) {
    if (surface == -1 && (dynamic->getNumSurfaces() == 0 || !dynamic->isEnabled(0)))
        return 0;
    for (int i = 0; i < dynamic->getNumVertex(); i++)
        points.append(dynamic->getVertex(i));
    return 1;
}

int object_points(Object *object, int surface, PointList &points) {
    switch (object->getType()) {
    case Node::OBJECT_MESH:
        return mesh_points(static_cast<ObjectMesh *>(object), surface, points);
    case Node::OBJECT_MESH_SKINNED:
        return skinned_points(static_cast<ObjectMeshSkinned *>(object), surface, points);
    case Node::OBJECT_MESH_DYNAMIC:
        return dynamic_points(static_cast<ObjectMeshDynamic *>(object), surface, points);
    default:
        return 0;
    }
}

dvec3 wide(const vec3 &v) {
    return dvec3(v.x, v.y, v.z);
}

} // namespace

ShapeConvex::ShapeConvex() : Shape(SHAPE_CONVEX) {
    // With no vertices yet this clears the bounds, so a new shape starts out as an empty one.
    update_transform();
}

ShapeConvex::ShapeConvex(Object *object, int surface) : ShapeConvex() {
    // The result is dropped here: after a failed build the shape exists but has no vertices.
    setObject(object, surface, 0.01f);
}

ShapeConvex::ShapeConvex(Body *body, Object *object, int surface) : ShapeConvex(object, surface) {
    setBody(body);
}

/******************************************************************************\
 *
 * Building
 *
\******************************************************************************/

void ShapeConvex::clear() {
    // The bounds are not reset here. They are emptied when update_transform finds no vertices,
    // which is why callers follow a clear with changed().
    vertices.clear();
    world_vertices.clear();
    edges.clear();
    faces.clear();
    face_vertices.clear();
    face_edges.clear();
    planes.clear();
    world_planes.clear();
    area = vec3(0.0f);
    volume = 0.0f;
    inertia = mat3();
    center_of_mass = vec3(0.0f);
}

void ShapeConvex::changed() {
    notify_body();
    update_transform();
}

// Points that are not finite would poison the hull builder's planes.
int ShapeConvex::setVertex(const vec3 *points, int num, float threshold) {
    clear();
    // The flag also covers a null array and a negative count. A count of 0 passes and is left to
    // the hull builder, which runs only when the flag holds.
    int finite = points != nullptr && num >= 0;
    for (int i = 0; finite && i < num; i++)
        finite =
            std::isfinite(points[i].x) && std::isfinite(points[i].y) && std::isfinite(points[i].z);
    Convex convex;
    if (!finite || !convex.create(points, num, threshold)) {
        Log::error("ShapeConvex::setVertex(): can't create convex hull\n");
        changed();
        return 0;
    }
    return take_hull(convex, "ShapeConvex::setVertex()");
}

int ShapeConvex::setObject(Object *object, int surface, float threshold) {
    PointList points;
    // A missing object, an unsupported kind or an unknown surface fails here without a log
    // message; a point set that makes no hull is logged by setVertex.
    if (object == nullptr || !object_points(object, surface, points)) {
        clear();
        changed();
        return 0;
    }
    return setVertex(points.get(), points.size(), threshold);
}

int ShapeConvex::setConvex(const Convex *convex) {
    if (convex == nullptr) {
        clear();
        changed();
        return 0;
    }
    return take_hull(*convex, "ShapeConvex::setConvex()");
}

int ShapeConvex::take_hull(const Convex &convex, const char *caller) {
    clear();
    // Both limits are checked before anything is copied. With 65536 vertices the highest index is
    // 65535, so the casts to unsigned short below lose nothing.
    int fits = convex.getNumVertices() <= MAX_VERTICES;
    for (int f = 0; fits && f < convex.getNumFaces(); f++)
        fits = convex.getNumFaceVertices(f) >= 3 && convex.getNumFaceVertices(f) <= MAX_FACE_SIZE;
    if (!fits) {
        Log::error("%s: can't create convex hull\n", caller);
        changed();
        return 0;
    }
    vertices.resize(convex.getNumVertices());
    for (int i = 0; i < vertices.size(); i++)
        vertices[i] = vec3(convex.getVertex(i));
    for (int f = 0; f < convex.getNumFaces(); f++) {
        // The loop's start is the size of face_vertices before its indices are appended: two faces
        // of 4 vertices start at 0 and 4. The edge range stays empty until create_face_edges fills
        // it.
        Face face = {convex.getNumFaceVertices(f), face_vertices.size(), 0, 0};
        for (int k = 0; k < face.num_vertices; k++)
            face_vertices.append((unsigned short)convex.getFaceVertex(f, k));
        faces.append(face);
    }
    int ret = create_data();
    // Needed after a failed create_data too, since the world data and the body must follow the
    // cleared hull.
    changed();
    return ret;
}

int ShapeConvex::create_data() {
    // The face edge lists hold indices into the sorted edge list, so the edges come first. The
    // mass properties come last because create_mass may clear everything built before it.
    create_edges();
    create_face_edges();
    create_planes();
    return create_mass();
}

// Every loop's consecutive pairs, lower index first, in descending order without repeats.
void ShapeConvex::create_edges() {
    edges.clear();
    for (const Face &face : faces) {
        const unsigned short *loop = face_vertices.get() + face.vertices;
        for (int j = 0; j < face.num_vertices; j++) {
            unsigned short a = loop[j], b = loop[(j + 1) % face.num_vertices];
            // Neighbouring faces run along a shared edge in opposite directions; putting the lower
            // index first makes the two entries equal. The loop 0, 1, 2 gives (0,1), (1,2), (0,2),
            // which sort to (1,2), (0,2), (0,1).
            edges.append({std::min(a, b), std::max(a, b)});
        }
    }
    auto after = [](const Edge &a, const Edge &b) {
        return a.v0 != b.v0 ? a.v0 > b.v0 : a.v1 > b.v1;
    };
    std::sort(edges.begin(), edges.end(), after);
    auto same = [](const Edge &a, const Edge &b) { return a.v0 == b.v0 && a.v1 == b.v1; };
    // std::unique drops only adjacent repeats, so it relies on the sort above.
    edges.resize(int(std::unique(edges.begin(), edges.end(), same) - edges.begin()));
}

// The edges at each vertex lead to those touching a face, which are then kept in edge order.
// Past MAX_FACE_SIZE the face keeps its own edges and the first of those that only touch it.
void ShapeConvex::create_face_edges() {
    Vector<int> first, at;
    first.resize(vertices.size() + 1);
    std::fill(first.begin(), first.end(), 0);
    // Counting each vertex one slot late lets the running sum turn counts into starts: the edges
    // at vertex v are at[first[v]] up to at[first[v + 1]]. For the single triangle's edges (1,2),
    // (0,2), (0,1), first becomes 0, 2, 4, 6 and at becomes 1, 2, 0, 2, 0, 1.
    for (const Edge &e : edges) {
        first[e.v0 + 1]++;
        first[e.v1 + 1]++;
    }
    for (int i = 0; i < vertices.size(); i++)
        first[i + 1] += first[i];
    at.resize(first[vertices.size()]);
    Vector<int> fill;
    fill.resize(vertices.size());
    // fill holds the next free place of each vertex and moves on as edges are stored, while first
    // must keep the starts for the lookups below.
    std::copy(first.begin(), first.end() - 1, fill.begin());
    for (int e = 0; e < edges.size(); e++) {
        at[fill[edges[e].v0]++] = e;
        at[fill[edges[e].v1]++] = e;
    }
    // A vertex belongs to the current face when its mark equals the face number, so nothing has to
    // be reset between faces; -1 matches no face.
    Vector<int> mark;
    mark.resize(vertices.size());
    std::fill(mark.begin(), mark.end(), -1);
    face_edges.clear();
    Vector<int> touching;
    for (int f = 0; f < faces.size(); f++) {
        Face &face = faces[f];
        const unsigned short *loop = face_vertices.get() + face.vertices;
        touching.clear();
        for (int j = 0; j < face.num_vertices; j++) {
            mark[loop[j]] = f;
            for (int k = first[loop[j]]; k < first[loop[j] + 1]; k++)
                touching.append(at[k]);
        }
        // An edge with both ends on the face was collected from each end. Sorting brings the two
        // together for removal and restores edge order.
        std::sort(touching.begin(), touching.end());
        touching.resize(int(std::unique(touching.begin(), touching.end()) - touching.begin()));
        int own = 0;
        for (int e : touching)
            own += mark[edges[e].v0] == f && mark[edges[e].v1] == f;
        // Own edges are counted beforehand so that their places are reserved whatever their order:
        // a face with 200 own edges has room for 55 others. room is only used up by edges that are
        // not the face's own.
        int room = MAX_FACE_SIZE - own;
        face.edges = face_edges.size();
        for (int e : touching) {
            int is_own = mark[edges[e].v0] == f && mark[edges[e].v1] == f;
            if (!is_own && room-- <= 0)
                continue;
            face_edges.append((unsigned short)e);
        }
        face.num_edges = face_edges.size() - face.edges;
    }
}

// A face whose first three vertices are collinear keeps the tiny normal scaled by 1e9.
void ShapeConvex::create_planes() {
    planes.clear();
    for (const Face &face : faces) {
        const unsigned short *loop = face_vertices.get() + face.vertices;
        const vec3 &q0 = vertices[loop[0]];
        // The counter-clockwise loop makes this cross product point outwards. Corners (0,0,2),
        // (1,0,2), (1,1,2) give the normal (0,0,1) and the plane (0,0,1,-2).
        vec3 c = cross(vertices[loop[1]] - q0, vertices[loop[2]] - q0);
        vec3 n = c * normalizeFactor(length2(c));
        planes.append(vec4(n, -dot(n, q0)));
    }
}

int ShapeConvex::create_mass() {
    PolyhedronIntegrals sums;
    dvec3 area_sum(0.0, 0.0, 0.0);
    for (const Face &face : faces) {
        const unsigned short *loop = face_vertices.get() + face.vertices;
        dvec3 q0 = wide(vertices[loop[0]]);
        for (int j = 2; j < face.num_vertices; j++) {
            dvec3 q1 = wide(vertices[loop[j - 1]]), q2 = wide(vertices[loop[j]]);
            dvec3 c = cross(q1 - q0, q2 - q0);
            // Each cross product is twice its triangle's area vector, and a closed hull shows
            // every axis a front and a back, hence the factor 0.25 below. For a unit cube the x
            // components add up to 4, giving an area of 1 along x.
            area_sum += dvec3(std::fabs(c.x), std::fabs(c.y), std::fabs(c.z));
            sums.addTriangle(q0, q1, q2, c);
        }
    }
    // The negated comparison also rejects a NaN volume. A cube of side 0.005 has a scaled volume
    // of 7.5e-7 and is cleared, one of side 0.01 has 6e-6 and is kept. Passing this test also
    // keeps the division by in[0] away from zero.
    if (!(sums.getScaledVolume() >= 1e-6)) {
        clear();
        return 0;
    }
    double in[10];
    sums.getIntegrals(in);
    area = vec3(area_sum * 0.25);
    volume = float(in[0]);
    center_of_mass = vec3(dvec3(in[1], in[2], in[3]) * (1.0 / in[0]));
    inertia = PolyhedronIntegrals::getUnitInertia(in);
    return 1;
}

/******************************************************************************\
 *
 * Placement and queries
 *
\******************************************************************************/

void ShapeConvex::update_transform() {
    world_vertices.resize(vertices.size());
    world_planes.resize(planes.size());
    for (int i = 0; i < vertices.size(); i++)
        world_vertices[i] = transform * vertices[i];
    const mat3 rotation(transform);
    const vec3 translation = transform.getColumn3(3);
    for (int f = 0; f < planes.size(); f++) {
        // Normals are turned by the same matrix as the vertices, so they stay unit length and
        // perpendicular to their faces only while the transform has no scale or shear.
        vec3 n = rotation * vec3(planes[f]);
        // Moving a plane by t lowers its offset by t.n: the plane (0,0,1,-2) moved up by 3 becomes
        // (0,0,1,-5).
        world_planes[f] = vec4(n, planes[f].w - dot(translation, n));
    }
    if (vertices.size() == 0) {
        bound_box.clear();
        bound_sphere.clear();
        return;
    }
    BoundBox box(world_vertices.get(), world_vertices.size());
    bound_box.set(box.getMin() - vec3(1e-6f), box.getMax() + vec3(1e-6f));
    // The sphere is taken from the padded box, so the box has to be set first.
    bound_sphere.set(bound_box);
}

mat3 ShapeConvex::getInertia() const {
    return inertia * getMass();
}

// Each face's fan, clipped to the plane's positive side, makes tetrahedra with the bound
// sphere's centre projected onto the plane.
float ShapeConvex::get_volume_below(const vec4 &plane, vec3 &ret) const {
    if (vertices.size() == 0)
        return 0.0f;
    const vec3 normal(plane);
    VectorStack<float, 64> dist;
    // Distances are computed once per vertex because several triangles share each one.
    for (const vec3 &v : world_vertices)
        dist.append(dot(normal, v) + plane.w);
    const vec3 &centre = bound_sphere.getCenter();
    ClippedVolume sum;
    // With the apex on the plane, the cut surface where the plane slices the hull would only make
    // tetrahedra of zero volume, so it never has to be built.
    sum.apex = centre - normal * (dot(normal, centre) + plane.w);
    for (int f = 0; f < faces.size(); f++) {
        const unsigned short *loop = getFaceVertices(f);
        for (int j = 2; j < faces[f].num_vertices; j++) {
            const int t[3] = {loop[0], loop[j - 1], loop[j]};
            const vec3 points[3] = {world_vertices[t[0]], world_vertices[t[1]],
                                    world_vertices[t[2]]};
            const float d[3] = {dist[t[0]], dist[t[1]], dist[t[2]]};
            sum.clip(points, d);
        }
    }
    // ret is written only when some volume lies on the positive side; callers must not read it
    // after a result of 0.
    if (sum.volume > 0.0f)
        ret = sum.moment * (1.0f / sum.volume);
    return sum.volume;
}

// A face is entered where the segment crosses its plane from outside, inside its polygon.
int ShapeConvex::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal) const {
    const vec3 direction = p1 - p0;
    for (int f = 0; f < faces.size(); f++) {
        const vec4 &plane = world_planes[f];
        const vec3 n(plane);
        // u is minus the start's distance from the plane and m the change of distance along the
        // segment. A start 2 outside with m = -4 crosses at u / m = 0.5; with m = -1 the segment
        // ends short and u < m skips the face. A start behind every plane, inside the hull, finds
        // no face.
        float u = -(dot(n, p0) + plane.w), m = dot(n, direction);
        if (u > 0.0f || m > 0.0f || u < m)
            continue;
        vec3 p = p0 + direction * (u / m);
        if (pointPolygonInside(p, world_vertices.get(), getFaceVertices(f), faces[f].num_vertices,
                               n)) {
            point = p;
            normal = n;
            // A segment can enter a convex hull only once, so the first face that passes is the
            // answer.
            return 1;
        }
    }
    return 0;
}

void ShapeConvex::renderVisualizer(const vec4 &color) const {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr)
        return;
    for (int f = 0; f < faces.size(); f++) {
        const unsigned short *loop = getFaceVertices(f);
        int num = faces[f].num_vertices;
        for (int j = 0; j < num; j++)
            visualizer->renderLine3D(world_vertices[loop[j]], world_vertices[loop[(j + 1) % num]],
                                     color);
    }
}

Shape *ShapeConvex::clone() const {
    auto *shape = new ShapeConvex();
    // The world arrays and bounds are not copied here, as update_transform derives them from this
    // data and the placement. A new member of hull data must be added here as well as in clear and
    // take.
    shape->vertices = vertices;
    shape->edges = edges;
    shape->faces = faces;
    shape->face_vertices = face_vertices;
    shape->face_edges = face_edges;
    shape->planes = planes;
    shape->area = area;
    shape->volume = volume;
    shape->inertia = inertia;
    shape->center_of_mass = center_of_mass;
    return copy(shape);
}
