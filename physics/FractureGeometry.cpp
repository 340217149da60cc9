// BodyFracture: the cuts. Hulls are cut in double precision (the plane's values kept as floats),
// meshes triangle by triangle with every vertex attribute carried along the cut edge, and each
// mesh cut is closed by a cap (CutFace) facing out of both parts. The three creators build every
// piece before they change the body, so a refused break leaves it as it was.

#include "physics/BodyFracture.h"

#include "corelib/Log.h"
#include "corelib/VectorStack.h"
#include "math/Convex.h"
#include "math/MathLib.h"
#include "math/Transform.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyRigid.h"
#include "physics/CutFace.h"
#include "physics/collision/ShapeConvex.h"
#include "world/NodeWorld.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Vertex = ObjectMeshDynamic::Vertex;
using MeshPtr = std::unique_ptr<ObjectMeshDynamic>;

// The most seeds a shatter lays out before it thins them to the pieces asked for.
constexpr int FRACTURE_MAX_SEEDS = 1 << 20;

int fractureSameName(const char *a, const char *b) {
    return strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

Vertex fractureLerp(const Vertex &a, const Vertex &b, float t) {
    Vertex v;
    v.xyz = a.xyz + (b.xyz - a.xyz) * t;
    v.texcoord = a.texcoord + (b.texcoord - a.texcoord) * t;
    vec3 normal = vec3(a.normal) + (vec3(b.normal) - vec3(a.normal)) * t;
    v.normal = vec4(normal, v.xyz.z);
    v.tangent = vec4(0.0f);
    return v;
}

// A unit vector across the axis: in the y-z plane for an axis near z, else in the x-y plane.
vec3 fractureAcross(const vec3 &n) {
    vec3 u = std::fabs(n.z) > 0.7f ? vec3(0.0f, -n.z, n.y) : vec3(-n.y, n.x, 0.0f);
    float l2 = length2(u);
    return u * (l2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(l2));
}

vec4 fracturePlane(const vec3 &normal, const vec3 &point) {
    return vec4(normal, -dot(normal, point));
}

// The meshes a creator made, deleted unless the body takes them.
struct FractureMeshes {
    Vector<ObjectMeshDynamic *> list;
    ~FractureMeshes() {
        for (ObjectMeshDynamic *mesh : list)
            delete mesh;
    }
    ObjectMeshDynamic *add() {
        list.append(new ObjectMeshDynamic());
        return list[list.size() - 1];
    }
};

// The polygons of one mesh triangle in front of a cut and behind it.
struct FractureClip {
    VectorStack<Vertex, 8> front;
    VectorStack<Vertex, 8> back;
};

// Sutherland-Hodgman for one triangle: a corner goes to the front when it lies strictly on the
// positive side, else to the back; an edge that changes sides adds its crossing to both and to
// the outline.
void fractureClip(const Vertex *corners, const vec4 &plane, FractureClip &clip,
                  Vector<Vertex> &outline) {
    clip.front.clear();
    clip.back.clear();
    for (int k = 0; k < 3; k++) {
        const Vertex &a = corners[k], &b = corners[(k + 1) % 3];
        float sa = dot(a.xyz, plane), sb = dot(b.xyz, plane);
        (sa > 0.0f ? clip.front : clip.back).append(a);
        if ((sa > 0.0f) != (sb > 0.0f)) {
            Vertex cut = fractureLerp(a, b, -(sa / (sb - sa)));
            clip.front.append(cut);
            clip.back.append(cut);
            outline.append(cut);
        }
    }
}

// Appends the polygon as a fan; 0 when the mesh has no room for it.
int fractureAddPolygon(ObjectMeshDynamic *out, const Vector<Vertex> &polygon) {
    if (out == nullptr || polygon.size() < 3)
        return 1;
    if (out->getNumVertex() + polygon.size() > ObjectMeshDynamic::MAX_VERTEX)
        return 0;
    out->addTriangleFan(polygon.size());
    out->getMeshDynamic()->addVertexArray(polygon.get(), polygon.size());
    return 1;
}

} // namespace

/******************************************************************************\
 *
 * Hulls and meshes
 *
\******************************************************************************/

int BodyFracture::can_break() const {
    const Object *own = getObject();
    return own != nullptr && own->getType() == Node::OBJECT_MESH_DYNAMIC && !broken &&
           shape->getVolume() >= threshold;
}

// The hull's world vertices at the identity are its vertices in its own space.
int BodyFracture::intact_hull(Convex &hull, mat4 &placed) {
    placed = shape->getTransform();
    shape->setTransform(mat4_identity);
    return hull.create(shape->getWorldVertices(), shape->getNumVertex(), error);
}

vec4 BodyFracture::local_plane(const mat4 &placed, const vec3 &point, const vec3 &normal) {
    mat4 back;
    inverse(back, placed);
    vec3 n = mat3(back) * normal;
    return fracturePlane(n, back * point);
}

void BodyFracture::split_convex(const Convex &hull, const vec4 &plane, Convex *front,
                                Convex *back) const {
    VectorStack<dvec3, 1024> front_points, back_points;
    const dvec4 p(plane);
    for (int f = 0; f < hull.getNumFaces(); f++) {
        const int num = hull.getNumFaceVertices(f);
        for (int k = 0; k < num; k++) {
            const dvec3 &a = hull.getVertex(hull.getFaceVertex(f, k));
            const dvec3 &b = hull.getVertex(hull.getFaceVertex(f, (k + 1) % num));
            float sa = float(a.x * p.x + a.y * p.y + a.z * p.z + p.w);
            float sb = float(b.x * p.x + b.y * p.y + b.z * p.z + p.w);
            (sa > 0.0f ? front_points : back_points).append(a);
            if ((sa > 0.0f) != (sb > 0.0f)) {
                double t = -(double(sa) / (double(sb) - double(sa)));
                dvec3 cut = a + (b - a) * t;
                front_points.append(cut);
                back_points.append(cut);
            }
        }
    }
    if (front != nullptr && !front->create(front_points.get(), front_points.size(), error))
        front->clear();
    if (back != nullptr && !back->create(back_points.get(), back_points.size(), error))
        back->clear();
}

/* The triangle surfaces are cut; any other surface keeps its place in both parts as an empty
 * surface of its name, so that surface numbers, the copied materials and the cap's surface line
 * up with the source's.
 */
int BodyFracture::split_mesh(const ObjectMeshDynamic *source, const vec4 &plane,
                             ObjectMeshDynamic *front, ObjectMeshDynamic *back) const {
    ObjectMeshDynamic *outs[2] = {front, back};
    for (ObjectMeshDynamic *out : outs) {
        if (out != nullptr) {
            out->clearSurfaces();
            out->clearVertex();
            out->clearIndices();
        }
    }
    VectorStack<Vertex, 1024> outline;
    FractureClip clip;
    const int num_vertex = source->getNumVertex();
    for (int s = 0; s < source->getNumSurfaces(); s++) {
        if (source->getSurfaceMode(s) == ObjectMeshDynamic::MODE_TRIANGLES) {
            const int end = source->getSurfaceEnd(s);
            for (int i = source->getSurfaceBegin(s); i + 2 < end; i += 3) {
                Vertex corners[3];
                int valid = 1;
                for (int k = 0; k < 3 && valid; k++) {
                    int index = source->getIndex(i + k);
                    valid = index < num_vertex;
                    if (valid)
                        corners[k] = source->getVertexData(index);
                }
                if (!valid)
                    continue;
                fractureClip(corners, plane, clip, outline);
                if (!fractureAddPolygon(front, clip.front) || !fractureAddPolygon(back, clip.back))
                    return 0;
            }
        }
        for (ObjectMeshDynamic *out : outs) {
            if (out != nullptr)
                out->addSurface(source->getSurfaceName(s));
        }
    }
    CutFace cap;
    const vec3 normal(plane);
    cap.create(outline.get(), outline.size(), normal);
    return (front == nullptr || cap_mesh(source, cap, outline.get(), normal, front, 0)) &&
           (back == nullptr || cap_mesh(source, cap, outline.get(), normal, back, 1));
}

/* The cap's vertices get the plane's own texture coordinates in both pairs and face out of the
 * part: against the normal in the front part, along it (with the winding turned) in the back.
 */
int BodyFracture::cap_mesh(const ObjectMeshDynamic *source, const CutFace &cap,
                           const Vertex *points, const vec3 &normal, ObjectMeshDynamic *out,
                           int back) const {
    const int base = out->getNumVertex();
    if (base + cap.getNumPoints() > ObjectMeshDynamic::MAX_VERTEX)
        return 0;
    const vec3 u = fractureAcross(normal);
    const vec3 v = cross(normal, u);
    const vec3 facing = normalize(back ? normal : -normal);
    MeshDynamic *mesh = out->getMeshDynamic();
    for (int i = 0; i < cap.getNumPoints(); i++) {
        Vertex vertex = points[i];
        const float s = dot(u, vertex.xyz), t = dot(v, vertex.xyz);
        vertex.texcoord = vec4(s, t, s, t);
        vertex.normal = vec4(facing, vertex.xyz.z);
        vertex.tangent = vec4(0.0f);
        mesh->addVertex(&vertex);
    }
    for (int i = 0; i < cap.getNumTriangles(); i++) {
        const int *t = cap.getTriangle(i);
        mesh->addIndex(base + t[0]);
        mesh->addIndex(base + (back ? t[2] : t[1]));
        mesh->addIndex(base + (back ? t[1] : t[2]));
    }

    const int last = source->getNumSurfaces() - 1;
    if (fractureSameName(source->getMaterialName(last), material.get()) &&
        fractureSameName(source->getPropertyName(last), property.get())) {
        out->updateSurfaces();
    } else {
        out->addSurface("crack");
        const int crack = out->getNumSurfaces() - 1;
        if (!material.empty())
            out->setMaterial(material.get(), crack);
        if (!property.empty())
            out->setProperty(property.get(), crack);
    }
    for (int s = 0; s <= last; s++) {
        if (const char *name = source->getMaterialName(s))
            out->setMaterial(name, s);
        if (const char *name = source->getPropertyName(s))
            out->setProperty(name, s);
    }
    if (const char *name = source->Node::getPropertyName())
        out->Node::setProperty(name);
    return 1;
}

/******************************************************************************\
 *
 * Pieces
 *
\******************************************************************************/

void BodyFracture::add_pieces(Vector<Convex> &hulls, Vector<ObjectMeshDynamic *> &meshes) {
    const float density = shape->getMass() / shape->getVolume();
    const int collider = getObject()->isCollider();
    for (int i = 0; i < meshes.size(); i++) {
        ObjectMeshDynamic *mesh = meshes[i];
        mesh->updateBounds();
        mesh->updateIndices();
        mesh->updateTangents();
        BodyFracture *body = new BodyFracture();
        body->setGravity(isGravity());
        body->setPhysicalMask(getPhysicalMask());
        body->error = error;
        body->threshold = threshold;
        body->material = material;
        body->property = property;
        body->setTransform(getTransform());
        body->setLinearDamping(getLinearDamping());
        body->setAngularDamping(getAngularDamping());
        body->setMaxLinearVelocity(getMaxLinearVelocity());
        body->setMaxAngularVelocity(getMaxAngularVelocity());
        body->setFrozenLinearVelocity(getFrozenLinearVelocity());
        body->setFrozenAngularVelocity(getFrozenAngularVelocity());
        ShapeConvex *hull = body->shape;
        hull->setConvex(&hulls[i]);
        hull->setIntersectionMask(shape->getIntersectionMask());
        hull->setCollisionMask(shape->getCollisionMask());
        hull->setExclusionMask(shape->getExclusionMask());
        hull->setMass(density * hull->getVolume());
        hull->setFriction(shape->getFriction());
        hull->setRestitution(shape->getRestitution());
        // The piece takes part in the simulation as its source object did.
        mesh->setCollider(collider);
        mesh->setBody(body, 0);
        body->flushTransform();
        body->setParent(this);
        pieces.append(mesh);
    }
    meshes.clear();
    setBroken(1);
}

namespace {

int fractureFinite(const vec3 &point, const vec3 &normal) {
    return isFinite(&point.x, 3) && isFinite(&normal.x, 3);
}

int fractureTooLarge(const char *function) {
    Log::error("BodyFracture::%s(): a piece would have more than %d vertices\n", function,
               ObjectMeshDynamic::MAX_VERTEX);
    return 0;
}

} // namespace

int BodyFracture::createSlicePieces(const vec3 &point, const vec3 &normal) {
    if (!fractureFinite(point, normal) || !can_break())
        return 0;
    Convex hull;
    mat4 placed;
    intact_hull(hull, placed);
    shape->setTransform(placed);
    const vec4 plane = local_plane(placed, point, normal);
    Vector<Convex> hulls;
    hulls.resize(2);
    split_convex(hull, plane, &hulls[0], &hulls[1]);
    if (hulls[0].getVolume() < threshold || hulls[1].getVolume() < threshold)
        return 0;
    FractureMeshes meshes;
    ObjectMeshDynamic *front = meshes.add(), *back = meshes.add();
    if (!split_mesh(static_cast<ObjectMeshDynamic *>(getObject()), plane, front, back))
        return fractureTooLarge("createSlicePieces");
    add_pieces(hulls, meshes.list);
    return 1;
}

/******************************************************************************\
 *
 * Crack
 *
\******************************************************************************/

/* The radial cuts turn an axis across the normal around it by even angles, each jittered by an
 * eighth of the angle between cuts; wedge i lies on the negative side of cut i and the positive
 * side of cut i + 1. The rings then cut each wedge from the outside in, at radii a step apart
 * (each jittered by a quarter step) along the wedge's two sides.
 */
int BodyFracture::createCrackPieces(const vec3 &point, const vec3 &normal, int num_cuts,
                                    int num_rings, float step) {
    if (num_cuts < 3 || num_rings < 0 || !fractureFinite(point, normal) || !isFinite(&step, 1))
        return 0;
    if ((long long)num_cuts * (num_rings + 1) > MAX_PIECES) {
        Log::error("BodyFracture::createCrackPieces(): more than %d pieces\n", MAX_PIECES);
        return 0;
    }
    if (!can_break())
        return 0;
    Convex hull;
    mat4 placed;
    intact_hull(hull, placed);
    shape->setTransform(placed);
    mat4 back;
    inverse(back, placed);
    const vec3 p = back * point, n = mat3(back) * normal;
    const vec3 u = fractureAcross(n);

    const float angle = 360.0f / float(num_cuts), jitter = angle * 0.125f;
    Vector<vec4> planes;
    planes.resize(num_cuts);
    for (int i = 0; i < num_cuts; i++) {
        const vec3 d = rotate3(n, NodeWorld::randomFloat(-jitter, jitter) + float(i) * angle) * u;
        planes[i] = fracturePlane(d, p);
    }
    Vector<Convex> wedges;
    wedges.resize(num_cuts);
    for (int i = 0; i < num_cuts; i++) {
        Convex negative;
        split_convex(hull, planes[i], nullptr, &negative);
        if (negative.getVolume() < threshold)
            return 0;
        split_convex(negative, planes[(i + 1) % num_cuts], &wedges[i], nullptr);
        if (wedges[i].getVolume() < threshold)
            return 0;
    }

    const ObjectMeshDynamic *source = static_cast<ObjectMeshDynamic *>(getObject());
    FractureMeshes wedge_meshes, ring_meshes;
    for (int i = 0; i < num_cuts; i++) {
        MeshPtr negative = std::make_unique<ObjectMeshDynamic>();
        if (!split_mesh(source, planes[i], nullptr, negative.get()) ||
            !split_mesh(negative.get(), planes[(i + 1) % num_cuts], wedge_meshes.add(), nullptr))
            return fractureTooLarge("createCrackPieces");
    }

    Vector<float> radii;
    radii.resize(num_cuts * num_rings);
    const float ring_jitter = step * 0.25f;
    for (int i = 0; i < num_cuts; i++) {
        float r = 0.0f;
        for (int m = 0; m < num_rings; m++) {
            r += step + NodeWorld::randomFloat(-ring_jitter, ring_jitter);
            radii[i * num_rings + m] = r;
        }
    }

    Vector<Convex> hulls;
    const mat3 quarter = rotate3(n, 90.0f);
    for (int i = 0; i < num_cuts; i++) {
        const int next = (i + 1) % num_cuts;
        const vec3 side0 = quarter * vec3(planes[i]), side1 = quarter * vec3(planes[next]);
        int cut = 0;
        for (int m = num_rings - 1; m >= 0; m--) {
            const vec3 p0 = p + side0 * radii[i * num_rings + m];
            const vec3 p1 = p + side1 * radii[next * num_rings + m];
            const vec4 ring = fracturePlane(normalize(cross(n, p1 - p0)), p0);
            Convex inner, outer;
            split_convex(wedges[i], ring, &inner, &outer);
            if (inner.getVolume() < threshold || outer.getVolume() < threshold) {
                if (cut)
                    break;
                continue;
            }
            cut = 1;
            hulls.append(outer);
            wedges[i] = inner;
            MeshPtr kept = std::make_unique<ObjectMeshDynamic>();
            if (!split_mesh(wedge_meshes.list[i], ring, kept.get(), ring_meshes.add()))
                return fractureTooLarge("createCrackPieces");
            delete wedge_meshes.list[i];
            wedge_meshes.list[i] = kept.release();
        }
    }
    for (int i = 0; i < num_cuts; i++)
        hulls.append(wedges[i]);
    ring_meshes.list.append(wedge_meshes.list);
    wedge_meshes.list.clear();
    add_pieces(hulls, ring_meshes.list);
    return 1;
}

/******************************************************************************\
 *
 * Shatter
 *
\******************************************************************************/

namespace {

// The number of steps of a cell from lo - cell while below hi, or -1 when the steps would not
// advance in floats or pass the limit.
int fractureSteps(float lo, float hi, float cell, int limit) {
    int num = 0;
    for (float v = lo - cell; v < hi; v += cell) {
        if (++num > limit || v + cell == v)
            return -1;
    }
    return num;
}

/* Removes seeds until at most num are left, each time the one at a random place of those left,
 * as removing them from the list one by one would, but in n log n: a Fenwick tree counts the
 * seeds left before every place, so the place of a rank is found by one descent.
 */
void fractureThin(Vector<vec3> &seeds, int num) {
    const int n = seeds.size();
    if (n <= num)
        return;
    std::vector<int> tree(n + 1, 0);
    for (int i = 1; i <= n; i++) {
        tree[i] += 1;
        if (int up = i + (i & -i); up <= n)
            tree[up] += tree[i];
    }
    int top = 1;
    while (top * 2 <= n)
        top *= 2;
    std::vector<unsigned char> removed(n, 0);
    for (int left = n; left > num; left--) {
        int rank = NodeWorld::randomInt(0, left), place = 0;
        for (int step = top; step > 0; step >>= 1) {
            if (place + step <= n && tree[place + step] <= rank) {
                place += step;
                rank -= tree[place];
            }
        }
        removed[place] = 1;
        for (int i = place + 1; i <= n; i += i & -i)
            tree[i]--;
    }
    int kept = 0;
    for (int i = 0; i < n; i++) {
        if (!removed[i])
            seeds[kept++] = seeds[i];
    }
    seeds.resize(kept);
}

} // namespace

/* Seeds on a jittered grid of cells of the piece volume, thinned at random to the pieces asked
 * for; each seed's cell is the hull cut by the bisector planes of the other seeds, the nearest
 * first, as long as a cut leaves it its threshold volume.
 */
int BodyFracture::createShatterPieces(int num_pieces) {
    if (num_pieces < 2)
        return 0;
    if (num_pieces > MAX_PIECES) {
        Log::error("BodyFracture::createShatterPieces(): more than %d pieces\n", MAX_PIECES);
        return 0;
    }
    if (!can_break())
        return 0;
    Convex hull;
    mat4 placed;
    intact_hull(hull, placed);
    const vec3 lo = shape->getBoundBox().getMin(), hi = shape->getBoundBox().getMax();
    shape->setTransform(getTransform());
    const float cell = std::pow(shape->getVolume() / float(num_pieces), 0.3333333432674408f);
    const int nx = cell >= 1e-6f ? fractureSteps(lo.x, hi.x, cell, FRACTURE_MAX_SEEDS) : -1;
    const int ny = nx > 0 ? fractureSteps(lo.y, hi.y, cell, FRACTURE_MAX_SEEDS) : -1;
    const int nz = ny > 0 ? fractureSteps(lo.z, hi.z, cell, FRACTURE_MAX_SEEDS) : -1;
    if (nz <= 0 || (long long)nx * ny * nz > FRACTURE_MAX_SEEDS) {
        Log::error("BodyFracture::createShatterPieces(): can't lay out the seeds\n");
        return 0;
    }

    Vector<vec3> seeds;
    for (float z = lo.z - cell; z < hi.z; z += cell) {
        for (float y = lo.y - cell; y < hi.y; y += cell) {
            for (float x = lo.x - cell; x < hi.x; x += cell) {
                const float rx = NodeWorld::randomFloat(0.0f, cell);
                const float ry = NodeWorld::randomFloat(0.0f, cell);
                const float rz = NodeWorld::randomFloat(0.0f, cell);
                const vec3 seed(x + rx, y + ry, z + rz);
                if (seed.x >= lo.x && seed.x <= hi.x && seed.y >= lo.y && seed.y <= hi.y &&
                    seed.z >= lo.z && seed.z <= hi.z)
                    seeds.append(seed);
            }
        }
    }
    fractureThin(seeds, num_pieces);
    if (seeds.size() < 2)
        return 0;

    const ObjectMeshDynamic *source = static_cast<ObjectMeshDynamic *>(getObject());
    Vector<Convex> hulls;
    FractureMeshes meshes;
    Vector<vec4> kept;
    Vector<unsigned char> visited;
    visited.resize(seeds.size());
    for (int s = 0; s < seeds.size(); s++) {
        Convex part = hull;
        if (!shatter_cell(seeds, s, part, kept, visited))
            continue;
        const ObjectMeshDynamic *from = source;
        MeshPtr current;
        for (const vec4 &plane : kept) {
            MeshPtr next = std::make_unique<ObjectMeshDynamic>();
            if (!split_mesh(from, plane, next.get(), nullptr))
                return fractureTooLarge("createShatterPieces");
            current = std::move(next);
            from = current.get();
        }
        hulls.append(part);
        meshes.list.append(current.release());
    }
    if (hulls.size() < 2)
        return 0;
    add_pieces(hulls, meshes.list);
    return 1;
}

/* The cell of seed s: the others are visited nearest first (the first of equal distances, none
 * at a squared distance of 1e9 or more), and each bisector that cuts the cell keeps the seed's
 * side. The visit stops at a cut that would leave less than the threshold; the cell is a piece
 * when some plane cut it and its last cut left more.
 */
int BodyFracture::shatter_cell(const Vector<vec3> &seeds, int s, Convex &cell, Vector<vec4> &kept,
                               Vector<unsigned char> &visited) const {
    kept.clear();
    for (unsigned char &flag : visited)
        flag = 0;
    visited[s] = 1;
    float last = cell.getVolume();
    for (int n = 0; n < seeds.size(); n++) {
        int nearest = -1;
        float bound = 1e9f;
        for (int o = 0; o < seeds.size(); o++) {
            float d2 = length2(seeds[o] - seeds[s]);
            if (!visited[o] && d2 < bound) {
                bound = d2;
                nearest = o;
            }
        }
        if (nearest < 0)
            break;
        visited[nearest] = 1;
        const vec3 normal = seeds[s] - seeds[nearest];
        const vec4 plane = fracturePlane(normal, (seeds[s] + seeds[nearest]) * 0.5f);
        int cuts = 0;
        for (int v = 0; v < cell.getNumVertices() && !cuts; v++)
            cuts = dot(vec3(cell.getVertex(v)), plane) <= 0.0f;
        if (!cuts)
            continue;
        Convex part;
        split_convex(cell, plane, &part, nullptr);
        last = float(part.getVolume());
        if (last < threshold)
            break;
        cell = part;
        kept.append(plane);
    }
    return kept.size() > 0 && last > threshold;
}
