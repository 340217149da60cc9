// BodyWater: the settings, the grid built from the object's mesh, the grounds, the bounds, the
// queries and disturbances from scripts, the contacts and the surface written back each frame.

#include "physics/BodyWater.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "math/Mat3.h"
#include "math/MathLib.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectTerrain.h"
#include "objects/ObjectWaterMesh.h"
#include "physics/Physics.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/Shape.h"
#include "platform/EngineGlobals.h"
#include "render/resources/MeshDynamic.h"
#include "render/resources/VertexMerger.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <utility>

namespace {

// Constructing this file-level object registers BodyWater under the BODY_WATER type, so the
// factory can create it by that number.
FactoryCreator<Body, BodyWater> water_body_creator(Body::BODY_WATER);

using WaterVertex = ObjectMeshDynamic::Vertex;

// The unit direction of the gravity, with a large factor for one that is (nearly) zero.
vec3 waterDown() {
    // Without a physics object the direction comes out as (0, 0, -1). A gravity of exactly zero
    // stays a zero vector whatever the factor, so shifts built from it have no length.
    const Physics *physics = engine_globals.physics;
    const vec3 g = physics != nullptr ? physics->getGravity() : vec3(0.0f, 0.0f, -9.81f);
    const float l2 = length2(g);
    return g * (l2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(l2));
}

// A quotient that lies within 1e-4 of a whole number counts as that number.
int waterCeil(float value) {
    // An extent divided by its own step can land a hair above a whole number, and a plain ceil
    // would then add a column. So 7.00002 gives 7, while 7.3 gives 8.
    const float whole = std::round(value);
    return std::fabs(value - whole) < 1e-4f ? int(whole) : int(std::ceil(value));
}

} // namespace

BodyWater::BodyWater() : Body(BODY_WATER) {
    set_defaults();
}

// The delegated constructor runs first, so depth and the other settings already hold their
// defaults when the object is attached.
BodyWater::BodyWater(Object *object) : BodyWater() {
    Body::setObject(object);
}

BodyWater::~BodyWater() = default;

// The defaults go through the setters, so setIntersection and setDepth also call update_grounds,
// which returns at once while there is no object.
void BodyWater::set_defaults() {
    setAbsorption(0);
    setIntersection(1);
    setDistance(1e9f);
    setDepth(1.0f);
    setDensity(1.0f);
    setLiquidity(1.0f);
    setLinearDamping(1.0f);
    setAngularDamping(1.0f);
    setInteractionForce(1.0f);
}

/******************************************************************************\
 *
 * Settings
 *
\******************************************************************************/

namespace {

// The value held at 0 or above; 0 after a logged error when it is not finite.
int waterSetting(const char *function, float value, float &to) {
    // A refused value leaves the field as it was. A negative one is accepted as 0 (-2.5 becomes 0)
    // and still returns 1, so setDepth goes on to rebuild the grounds.
    if (!std::isfinite(value)) {
        Log::error("BodyWater::%s(): bad value\n", function);
        return 0;
    }
    to = std::max(value, 0.0f);
    return 1;
}

} // namespace

// Rebuilding the grounds ends in settle, so a change made at run time also stops the water:
// velocities go to zero while the heights of the simulated inner nodes stay.
void BodyWater::setIntersection(int value) {
    intersection = value;
    update_grounds();
}

// Depth sets both the default ground level and how far the bounds reach down, so both are rebuilt,
// and only after the new value was accepted.
void BodyWater::setDepth(float value) {
    if (!waterSetting("setDepth", value, depth))
        return;
    update_grounds();
    update_bounds();
}

void BodyWater::setDistance(float value) {
    waterSetting("setDistance", value, distance);
}

void BodyWater::setDensity(float value) {
    waterSetting("setDensity", value, density);
}

void BodyWater::setLiquidity(float value) {
    waterSetting("setLiquidity", value, liquidity);
}

void BodyWater::setLinearDamping(float value) {
    waterSetting("setLinearDamping", value, linear_damping);
}

void BodyWater::setAngularDamping(float value) {
    waterSetting("setAngularDamping", value, angular_damping);
}

void BodyWater::setInteractionForce(float value) {
    waterSetting("setInteractionForce", value, interaction_force);
}

/******************************************************************************\
 *
 * Contacts
 *
\******************************************************************************/

int BodyWater::check_contact(const char *function, int num) const {
    if (num >= 0 && num < contacts.size())
        return 1;
    Log::error("BodyWater::%s(): bad contact number %d\n", function, num);
    return 0;
}

namespace {

// The vector getters return references, so the fallback needs an object that outlives the call.
const vec3 water_zero(0.0f);

} // namespace

// Water contacts store no id. The number is still checked, so a bad one is logged, but the result
// is 0 either way. The other getters with a fixed result follow the same pattern.
int BodyWater::getContactID(int num) const {
    check_contact("getContactID", num);
    return 0;
}

const vec3 &BodyWater::getContactPoint(int num) const {
    return check_contact("getContactPoint", num) ? contacts[num].point : water_zero;
}

const vec3 &BodyWater::getContactNormal(int num) const {
    check_contact("getContactNormal", num);
    return water_zero;
}

const vec3 &BodyWater::getContactVelocity(int num) const {
    return check_contact("getContactVelocity", num) ? contacts[num].velocity : water_zero;
}

float BodyWater::getContactTime(int num) const {
    check_contact("getContactTime", num);
    return 0.0f;
}

float BodyWater::getContactDepth(int num) const {
    check_contact("getContactDepth", num);
    return 0.0f;
}

float BodyWater::getContactFriction(int num) const {
    check_contact("getContactFriction", num);
    return 0.0f;
}

float BodyWater::getContactRestitution(int num) const {
    check_contact("getContactRestitution", num);
    return 0.0f;
}

Body *BodyWater::getContactBody0(int num) const {
    check_contact("getContactBody0", num);
    return nullptr;
}

// The body only while it still lives under its id.
Body *BodyWater::getContactBody1(int num) const {
    if (!check_contact("getContactBody1", num))
        return nullptr;
    const BodyWaterContact &c = contacts[num];
    // The stored pointer is compared, not dereferenced: if the id is gone, or now belongs to
    // another body, the result is null instead of a dangling pointer.
    return Body::isBodyID(c.body_id) && Body::getBody(c.body_id) == c.body ? c.body : nullptr;
}

Shape *BodyWater::getContactShape0(int num) const {
    check_contact("getContactShape0", num);
    return nullptr;
}

Shape *BodyWater::getContactShape1(int num) const {
    check_contact("getContactShape1", num);
    return nullptr;
}

Object *BodyWater::getContactObject(int num) const {
    check_contact("getContactObject", num);
    return nullptr;
}

int BodyWater::getContactSurface(int num) const {
    check_contact("getContactSurface", num);
    return -1;
}

/******************************************************************************\
 *
 * The grid
 *
\******************************************************************************/

void BodyWater::reset_grid() {
    // Steps of 1 keep the divisions by step defined while the grid is empty, and sizes of 0 make
    // resize_nodes empty the node arrays.
    step_x = step_y = 1.0f;
    offset_x = offset_y = 0.0f;
    size_x = size_y = 0;
    volume = 0.0f;
    resize_nodes();
}

// Every node array, the marks, the usage and the vertices take the grid's size.
void BodyWater::resize_nodes() {
    // The arrays share one index, row * size_x + column, so they must change length together.
    // assign also overwrites old contents, so nothing from a former grid survives a rebuild.
    const size_t n = size_t(size_x) * size_t(size_y);
    for (std::vector<float> *array :
         {&column, &heights, &grounds, &velocity_x, &velocity_y, &previous_column,
          &previous_heights, &previous_velocity_x, &previous_velocity_y, &wave_heights})
        array->assign(n, 0.0f);
    wave_marks.assign(n, 0);
    usage.assign(n, 0);
    vertices.assign(n, vec4(0.0f));
}

// Positions follow from the node's column and row: with a step of 0.5 and an offset of -2, column
// 3 lies at x = -0.5. The heights must be filled in beforehand.
void BodyWater::set_vertices() {
    for (int r = 0; r < size_y; r++) {
        for (int c = 0; c < size_x; c++) {
            const int n = r * size_x + c;
            vertices[n] =
                vec4(float(c) * step_x + offset_x, float(r) * step_y + offset_y, heights[n], 1.0f);
        }
    }
}

MeshDynamic *BodyWater::object_mesh() const {
    Object *object = getObject();
    if (object == nullptr)
        return nullptr;
    if (object->getType() == Node::OBJECT_MESH_DYNAMIC)
        return static_cast<ObjectMeshDynamic *>(object)->getUniqueMeshDynamic(1);
    if (object->getType() == Node::OBJECT_WATER_MESH)
        return static_cast<ObjectWaterMesh *>(object)->getMeshDynamic(1);
    return nullptr;
}

void BodyWater::update_object() {
    Object *object = getObject();
    if (object == nullptr)
        return;
    if (object->getType() == Node::OBJECT_MESH_DYNAMIC) {
        ObjectMeshDynamic *mesh = static_cast<ObjectMeshDynamic *>(object);
        // The modes of the surfaces are checked before the mesh is touched, so a refused object
        // keeps its mesh, and the body keeps its former grid.
        for (int i = 0; i < mesh->getNumSurfaces(); i++) {
            if (mesh->getSurfaceMode(i) != ObjectMeshDynamic::MODE_TRIANGLES) {
                Log::error("BodyWater::update_object(): bad surface rendering mode %d\n",
                           mesh->getSurfaceMode(i));
                return;
            }
        }
        // The grid is built and the vertices and indices replaced first; surfaces and bounds are
        // then derived from the new mesh before it is flushed.
        create_mesh(mesh->getUniqueMeshDynamic(1));
        mesh->updateSurfaces();
        mesh->updateBounds();
        mesh->flush();
        return;
    }
    if (object->getType() == Node::OBJECT_WATER_MESH) {
        ObjectWaterMesh *water = static_cast<ObjectWaterMesh *>(object);
        create_mesh(water->getMeshDynamic(1));
        water->update_bounds();
        water->flush_mesh();
        return;
    }
    Log::error("BodyWater::update_object(): can't set %s to %s\n", getTypeName(),
               object->getTypeName());
    setObject(nullptr, 1);
}

/* The nodes are matched to the positions through buckets of the node each position rounds to:
 * a position within a quarter step of a node always rounds to it. Among a bucket's positions the
 * one first in the remaining list wins, the list losing its match to its last position as the
 * node-by-node search would.
 */
void BodyWater::create_mesh(MeshDynamic *mesh) {
    // Clearing first means that each early return below leaves an empty grid, which the sampling
    // and bounds code treats as no water. Those returns also leave the mesh's own vertices
    // untouched.
    reset_grid();
    if (mesh == nullptr)
        return;
    const int num_vertex = mesh->getNumVertex();
    // The cast requires the mesh's vertices to have the layout of ObjectMeshDynamic::Vertex, for
    // both kinds of object.
    const WaterVertex *source = reinterpret_cast<const WaterVertex *>(mesh->getVertex());
    std::vector<vec3> points(size_t(std::max(num_vertex, 0)));
    for (int i = 0; i < num_vertex; i++)
        points[i] = source[i].xyz;
    // Only positions are compared, so vertices split for different normals or texture coordinates
    // become one point. The code below relies on the unique points standing at the front of the
    // array.
    VertexMerger merger;
    merger.merge(points.data(), num_vertex, VertexMerger::comparePositions);
    const int num = merger.num_unique;
    points.resize(size_t(num));

    // The box starts from the first point, not the origin, so a mesh lying far from its origin
    // does not get a stretched grid.
    vec3 lo(0.0f), hi(0.0f);
    if (num > 0)
        lo = hi = points[0];
    for (const vec3 &p : points) {
        lo = vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const float ex = hi.x - lo.x, ey = hi.y - lo.y;
    // The distinct values in the positions' order: a value is new when none kept so far lies
    // within the tolerance (the nearest kept ones on either side decide).
    auto distinct = [&](int axis, float extent) {
        // The tolerance scales with the mesh: an extent of 100 merges values up to about 0.012
        // apart, so small noise in the coordinates does not count as extra columns or rows.
        const float tolerance = extent / 8192.0f;
        std::set<float> kept;
        for (const vec3 &p : points) {
            const float v = p[axis];
            auto above = kept.lower_bound(v);
            if (above != kept.end() && *above - v <= tolerance)
                continue;
            if (above != kept.begin() && v - *std::prev(above) <= tolerance)
                continue;
            kept.insert(v);
        }
        return int(kept.size());
    };
    const int nx = distinct(0, ex), ny = distinct(1, ey);
    // The edge nodes are not simulated, so a grid of 4 by 4 leaves just 2 by 2 inner nodes. The
    // test also guards the divisions below: a flat extent yields a single distinct value and is
    // refused here.
    if (num == 0 || nx < 4 || ny < 4) {
        Log::error("BodyWater::create_mesh(): can't create grid\n");
        return;
    }
    // The step assumes evenly spaced columns and rows. An extent of 10 with 11 distinct values
    // gives a step of 1 and, adding the closing node, 11 columns.
    const float sx = ex / float(nx - 1), sy = ey / float(ny - 1);
    // The sizes are kept in 64 bits so that their product cannot overflow before it is compared
    // with the limit.
    const long long gx = waterCeil(ex / sx) + 1LL, gy = waterCeil(ey / sy) + 1LL;
    if (gx * gy > MAX_NODES) {
        Log::error("BodyWater::create_mesh(): can't create grid\n");
        return;
    }
    // Steps, sizes and offsets are stored only once the grid has been accepted, and before
    // resize_nodes, which reads the sizes.
    step_x = sx;
    step_y = sy;
    size_x = int(gx);
    size_y = int(gy);
    offset_x = lo.x;
    offset_y = lo.y;
    resize_nodes();

    const int nodes = size_x * size_y;
    // A counting sort: first[n + 1] counts the positions of node n, and the running sum turns the
    // counts into start offsets. Counts of 2, 0 and 1 give 0, 2, 2, 3, so node n owns the range
    // from first[n] up to first[n + 1].
    std::vector<int> first(size_t(nodes) + 1, 0), bucket(points.size());
    std::vector<int> node_of(points.size(), -1);
    for (size_t i = 0; i < points.size(); i++) {
        // Rounding picks the nearest node: with offset 0 and step 1, x = 3.1 goes to column 3. A
        // position more than a quarter step away is filed too, but the matching loop rejects it.
        const long long c = std::llround((points[i].x - offset_x) / step_x);
        const long long r = std::llround((points[i].y - offset_y) / step_y);
        if (c < 0 || c >= size_x || r < 0 || r >= size_y)
            continue;
        node_of[i] = int(r * size_x + c);
        first[size_t(node_of[i]) + 1]++;
    }
    for (int n = 0; n < nodes; n++)
        first[size_t(n) + 1] += first[size_t(n)];
    // fill holds the next free place of each bucket, which leaves first intact for the matching
    // loop.
    std::vector<int> fill(first.begin(), first.end() - 1);
    for (size_t i = 0; i < points.size(); i++) {
        if (node_of[i] >= 0)
            bucket[size_t(fill[size_t(node_of[i])]++)] = int(i);
    }
    // The list of positions not matched yet: slot of each position, position of each slot.
    std::vector<int> slot(points.size()), list(points.size());
    for (size_t i = 0; i < points.size(); i++)
        slot[i] = list[i] = int(i);
    int remaining = int(points.size());
    for (int r = 0; r < size_y; r++) {
        for (int c = 0; c < size_x; c++) {
            const int n = r * size_x + c;
            const float x = float(c) * step_x + offset_x, y = float(r) * step_y + offset_y;
            int best = -1;
            for (int k = first[size_t(n)]; k < first[size_t(n) + 1]; k++) {
                const int i = bucket[size_t(k)];
                // With a step of 1, the node at x = 3 accepts positions from 2.75 to 3.25, and
                // likewise in y.
                if (slot[size_t(i)] < 0 || !(std::fabs(points[size_t(i)].x - x) <= step_x * 0.25f &&
                                             std::fabs(points[size_t(i)].y - y) <= step_y * 0.25f))
                    continue;
                if (best < 0 || slot[size_t(i)] < slot[size_t(best)])
                    best = i;
            }
            // A node without a position keeps usage 0 and height 0, which is how holes and
            // irregular outlines of the mesh enter the grid.
            if (best < 0)
                continue;
            usage[size_t(n)] = 1;
            heights[size_t(n)] = points[size_t(best)].z;
            const int at = slot[size_t(best)];
            // Removal moves the last entry into the freed slot: taking slot 1 from 0, 1, 2, 3
            // leaves 0, 3, 2. The -1 must be written last, because the moved entry can be the
            // matched position itself.
            const int moved = list[size_t(--remaining)];
            list[size_t(at)] = moved;
            slot[size_t(moved)] = at;
            slot[size_t(best)] = -1;
        }
    }
    // The ground queries read x and y from the vertices, so these must be placed first. The
    // vertices also keep the heights taken from the mesh, whereas settle, at the end of
    // update_grounds, zeroes heights on edge and unused nodes.
    set_vertices();
    update_grounds();

    // The mesh: one vertex per node, two triangles per cell of simulated corners.
    std::vector<WaterVertex> out(static_cast<size_t>(nodes));
    // The vertex number equals the node number; write_indices and write_surface depend on that.
    // The normal's fourth component carries the height.
    for (int n = 0; n < nodes; n++) {
        const vec4 &v = vertices[size_t(n)];
        out[size_t(n)] = {vec3(v.x, v.y, v.z), vec4(0.0f), vec4(0.0f, 0.0f, 1.0f, v.z),
                          vec4(1.0f, 0.0f, 0.0f, 1.0f)};
    }
    mesh->clearVertex();
    mesh->setVertexArray(out.data(), nodes);
    // The indices are written before the erosion, so the drawn triangles reach out to the rim
    // nodes, which the erosion then takes out of the simulation.
    write_indices(mesh);

    // Erosion: a node stays simulated when it and its four neighbours were; the edges are not.
    std::vector<unsigned char> kept(usage.size(), 0);
    for (int r = 1; r + 1 < size_y; r++) {
        for (int c = 1; c + 1 < size_x; c++) {
            const size_t n = size_t(r * size_x + c);
            kept[n] = usage[n] && usage[n - 1] && usage[n + 1] && usage[n - size_t(size_x)] &&
                      usage[n + size_t(size_x)];
        }
    }
    usage.swap(kept);
    // volume ends up as the mean height of the simulated nodes, not a sum, and is 0 when erosion
    // left none. Adding in double limits the rounding over many nodes.
    double sum = 0.0;
    int count = 0;
    for (int n = 0; n < nodes; n++) {
        if (usage[size_t(n)]) {
            sum += heights[size_t(n)];
            count++;
        }
    }
    volume = count > 0 ? float(sum / count) : 0.0f;
}

// Two triangles per cell whose four corners are simulated, their diagonals alternating.
void BodyWater::write_indices(MeshDynamic *mesh) const {
    // Indices have 16 bits, so the node numbers must stay below 65536.
    std::vector<unsigned short> indices;
    for (int r = 0; r + 1 < size_y; r++) {
        for (int c = 0; c + 1 < size_x; c++) {
            const int a = r * size_x + c;
            if (!usage[size_t(a)] || !usage[size_t(a + 1)] || !usage[size_t(a + size_x)] ||
                !usage[size_t(a + size_x + 1)])
                continue;
            // The first row splits the cell along the edge from a + 1 to a + size_x, the second
            // along the one from a to a + size_x + 1. The four triangles share one winding,
            // counter-clockwise seen from +z, so alternating them does not flip faces.
            const int tris[2][6] = {{a, a + 1, a + size_x, a + size_x + 1, a + size_x, a + 1},
                                    {a, a + 1, a + size_x + 1, a + size_x + 1, a + size_x, a}};
            for (int k : tris[((c ^ r) & 1) ? 0 : 1])
                indices.push_back((unsigned short)k);
        }
    }
    mesh->clearIndices();
    mesh->setIndexArray(indices.data(), int(indices.size()));
}

/******************************************************************************\
 *
 * Grounds
 *
\******************************************************************************/

void BodyWater::update_grounds() {
    Object *object = getObject();
    if (object == nullptr)
        return;
    // A flat floor at -depth is the starting point; the parent's shape overwrites it just where it
    // is found, so misses and terrain holes keep full depth.
    std::fill(grounds.begin(), grounds.end(), -depth);
    Node *parent = object->getParent();
    if (intersection && parent != nullptr) {
        const int type = parent->getType();
        if (type == Node::OBJECT_MESH || type == Node::OBJECT_MESH_DYNAMIC)
            ground_mesh(static_cast<const Object *>(parent));
        else if (type == Node::OBJECT_TERRAIN)
            ground_terrain(static_cast<Object *>(parent));
    }
    // settle also runs without a usable parent, since the columns must match the grounds just
    // written.
    settle();
}

// The hits of the segments from each node's rest point down by depth on the parent's surfaces
// that the object's first surface's mask selects; a later surface's hit replaces an earlier one.
void BodyWater::ground_mesh(const Object *parent) {
    const Object *object = getObject();
    // M takes points from the water's space to the parent's, where the queries run. The direction
    // goes through the 3 by 3 part alone, so the parent's position does not shift it.
    const mat4 M = parent->getIWorldTransform() * object->getWorldTransform();
    const vec3 D = mat3(parent->getIWorldTransform()) * (waterDown() * depth);
    // An object without surfaces gets mask 0, which matches no surface of the parent and leaves
    // the flat floor.
    const int mask = object->getNumSurfaces() > 0 ? object->getIntersectionMask(0) : 0;
    for (int s = 0; s < parent->getNumSurfaces(); s++) {
        if (!parent->isEnabled(s) || !parent->getIntersection(s) ||
            (parent->getIntersectionMask(s) & mask) == 0)
            continue;
        for (int n = 0; n < size_x * size_y; n++) {
            if (!usage[size_t(n)])
                continue;
            const vec4 &v = vertices[size_t(n)];
            // The segment starts at local height 0, not at the node's present height, so waves do
            // not alter the ground found. A hit 0.4 below gives a ground of -0.4.
            const vec3 p = M * vec3(v.x, v.y, 0.0f);
            vec3 point;
            vec4 plane;
            int triangle = -1;
            if (parent->getIntersection(p, p + D, point, plane, triangle, s))
                grounds[size_t(n)] = -length(point - p);
        }
    }
}

void BodyWater::ground_terrain(Object *parent) {
    ObjectTerrain *terrain = static_cast<ObjectTerrain *>(parent);
    const mat4 M = parent->getIWorldTransform() * getObject()->getWorldTransform();
    for (int n = 0; n < size_x * size_y; n++) {
        if (!usage[size_t(n)])
            continue;
        const vec4 &v = vertices[size_t(n)];
        // Unlike the mesh case, no segment is cast: the terrain is looked up straight below or
        // above the point along its own z axis.
        const vec3 p = M * vec3(v.x, v.y, 0.0f);
        if (terrain->getHole(p.x, p.y))
            continue;
        const float t = terrain->getHeight(p.x, p.y);
        // With depth 1 and the point at z = 5, a terrain height of 5.2 gives ground 0 (dry at
        // rest), 4.6 gives -0.4, and 3 lies too deep and leaves -1.
        if (t > p.z)
            grounds[size_t(n)] = 0.0f;
        else if (t > p.z - depth)
            grounds[size_t(n)] = t - p.z;
    }
}

void BodyWater::settle() {
    for (int n = 0; n < size_x * size_y; n++) {
        const size_t i = size_t(n);
        const int r = n / size_x, c = n % size_x;
        // Edge and unused nodes get height and ground 0, hence an empty column, which frames the
        // simulated area with fixed nodes.
        if (!usage[i] || r == 0 || c == 0 || r == size_y - 1 || c == size_x - 1)
            heights[i] = grounds[i] = 0.0f;
        // The column is the water above the ground: height 0.1 over ground -1 gives 1.1. The
        // previous values are set equal to the current ones, so that write_surface has no jump to
        // interpolate.
        column[i] = heights[i] - grounds[i];
        velocity_x[i] = velocity_y[i] = 0.0f;
        previous_column[i] = column[i];
        previous_heights[i] = heights[i];
        previous_velocity_x[i] = previous_velocity_y[i] = 0.0f;
    }
}

/******************************************************************************\
 *
 * Transform, shapes, bounds and activity
 *
\******************************************************************************/

void BodyWater::update_transform(int mode) {
    Body::update_transform(mode);
    PhysicsHost *host = PhysicsHost::get();
    if (host == nullptr || host->isWorldLoaded())
        update_grounds();
}

// Removing a shape calls the hook again: the inner call finds nothing left to do.
void BodyWater::update_shapes() {
    if (dropping_shapes)
        return;
    dropping_shapes = 1;
    while (getNumShapes() > 0) {
        Shape *shape = getShape(getNumShapes() - 1);
        Log::error("BodyWater::update_shapes(): can't create shape\n");
        // The shape is detached before it is deleted, so the body does not hold a pointer to freed
        // memory. Deleting it is this method's task.
        removeShape(shape);
        delete shape;
    }
    dropping_shapes = 0;
}

// The range comes from the vertices, that is the surface as last drawn, not from the simulated
// heights.
void BodyWater::update_bounds() {
    float lo = 0.0f, hi = 0.0f;
    if (!vertices.empty())
        lo = hi = vertices[0].z;
    for (const vec4 &v : vertices) {
        lo = std::min(lo, v.z);
        hi = std::max(hi, v.z);
    }
    bound_heights(lo, hi);
}

// The vertices lie on the grid's nodes: their box spans the grid and the heights given.
void BodyWater::bound_heights(float lo, float hi) {
    // The base class sets its bounds first and the water's boxes are added to them; in the other
    // order its result could replace them.
    Body::update_bounds();
    const Object *object = getObject();
    if (object == nullptr || vertices.empty())
        return;
    const vec3 min(offset_x, offset_y, lo);
    const vec3 max(float(size_x - 1) * step_x + offset_x, float(size_y - 1) * step_y + offset_y,
                   hi);
    const BoundBox box(BoundBox(min, max), object->getWorldTransform());
    // The shift happens in world space, along gravity. A box from z = 0 to 0.5 with depth 2 adds
    // one from -2 to -1.5, and the bounds then span both. The sphere is derived from the finished
    // box, so it comes last.
    const vec3 shift = waterDown() * depth;
    bound_box.expand(box);
    bound_box.expand(BoundBox(box.getMin() + shift, box.getMax() + shift));
    bound_sphere.set(bound_box);
}

int BodyWater::is_active() const {
    const Object *object = getObject();
    PhysicsHost *host = PhysicsHost::get();
    vec3 camera(0.0f);
    if (object == nullptr || host == nullptr || !host->getCameraPosition(camera))
        return 0;
    const BoundSphere &bs = object->getWorldBoundSphere();
    // Distance counts from the bounding sphere's surface: a camera 55 from the centre of a sphere
    // of radius 10 is 45 away, active for a distance of 50. A camera inside gives a negative value
    // and so counts as active even at distance 0.
    return distance > length(camera - bs.getCenter()) - bs.getRadius();
}

/******************************************************************************\
 *
 * Samples and disturbances
 *
\******************************************************************************/

int BodyWater::grid_point(const vec3 &point, float &gx, float &gy) const {
    const Object *object = getObject();
    if (object == nullptr || size_x < 2 || size_y < 2)
        return 0;
    const vec3 p = object->getIWorldTransform() * point;
    gx = (p.x - offset_x) / step_x;
    gy = (p.y - offset_y) / step_y;
    // Written as a negated test so that NaN coordinates, for which comparisons are false, are
    // refused too.
    if (!(gx >= 0.0f && gy >= 0.0f && gx <= float(size_x - 1) && gy <= float(size_y - 1)))
        return 0;
    // A point exactly on the last column belongs to the cell before it: with 5 columns, gx = 4
    // gives column 3, so the neighbour at c + 1 exists. The mark of the cell's lower corner alone
    // decides whether the point is on water.
    const int c = std::min(int(gx), size_x - 2), r = std::min(int(gy), size_y - 2);
    return usage[size_t(r * size_x + c)];
}

namespace {

// The four corner weights of a point in its cell, in the order corner, next column, next row,
// their diagonal.
void waterWeights(float gx, float gy, int size_x, int size_y, int &n, float w[4]) {
    // Callers must have passed grid_point first, which ensures the range and at least two nodes
    // per axis. The weights sum to 1: fractions 0.25 and 0.5 give 0.375, 0.125, 0.375 and 0.125.
    const int c = std::min(int(gx), size_x - 2), r = std::min(int(gy), size_y - 2);
    const float fx = gx - float(c), fy = gy - float(r);
    n = r * size_x + c;
    w[0] = (1.0f - fx) * (1.0f - fy);
    w[1] = fx * (1.0f - fy);
    w[2] = (1.0f - fx) * fy;
    w[3] = fx * fy;
}

} // namespace

void BodyWater::addParticleHeight(const vec3 &point, float height) {
    float gx = 0.0f, gy = 0.0f, w[4];
    if (!std::isfinite(height) || !grid_point(point, gx, gy))
        return;
    int n = 0;
    waterWeights(gx, gy, size_x, size_y, n, w);
    const int at[4] = {n, n + 1, n + size_x, n + size_x + 1};
    for (int k = 0; k < 4; k++) {
        // Column and height grow by the same amount, so their difference, the ground, stays put.
        // The four shares add up to the height given.
        column[size_t(at[k])] += height * w[k];
        heights[size_t(at[k])] += height * w[k];
    }
}

float BodyWater::getParticleHeight(const vec3 &point) const {
    float gx = 0.0f, gy = 0.0f;
    // The result is in the object's space, and 0 off the water, which a caller cannot tell from a
    // level surface.
    return grid_point(point, gx, gy) ? sample(heights, gx, gy) : 0.0f;
}

void BodyWater::addParticleVelocity(const vec3 &point, const vec3 &velocity) {
    float gx = 0.0f, gy = 0.0f, w[4];
    if (!isFinite(&velocity.x, 3) || !grid_point(point, gx, gy))
        return;
    // The velocity arrives in world space and is turned into the object's. Its z part is dropped,
    // as the grid stores only horizontal flow.
    const vec3 v = mat3(getObject()->getIWorldTransform()) * velocity;
    int n = 0;
    waterWeights(gx, gy, size_x, size_y, n, w);
    const int at[4] = {n, n + 1, n + size_x, n + size_x + 1};
    for (int k = 0; k < 4; k++) {
        velocity_x[size_t(at[k])] += v.x * w[k];
        velocity_y[size_t(at[k])] += v.y * w[k];
    }
}

vec3 BodyWater::getParticleVelocity(const vec3 &point) const {
    float gx = 0.0f, gy = 0.0f;
    if (!grid_point(point, gx, gy))
        return vec3(0.0f);
    // The flow is horizontal in the object's space, so on a tilted object the returned world
    // vector can have a vertical part.
    const vec3 v(sample(velocity_x, gx, gy), sample(velocity_y, gx, gy), 0.0f);
    return mat3(getObject()->getWorldTransform()) * v;
}

/******************************************************************************\
 *
 * Surface output
 *
\******************************************************************************/

// The mesh fades to flat towards the simulation distance; nothing without a player.
float BodyWater::fade() const {
    // The result -1 marks a missing camera, which write_surface takes as a reason to leave the
    // mesh alone. Otherwise, at distance 100 and a camera 75 away, k is 0.25 and the factor 0.5;
    // the square root keeps waves visible until close to the limit. The caller must have checked
    // the object.
    PhysicsHost *host = PhysicsHost::get();
    vec3 camera(0.0f);
    if (host == nullptr || !host->getCameraPosition(camera))
        return -1.0f;
    const BoundSphere &bs = getObject()->getWorldBoundSphere();
    const float d = length(camera - bs.getCenter()) - bs.getRadius();
    const float k = distance > 0.0f ? 1.0f - d / distance : 0.0f;
    return std::sqrt(std::clamp(k, 0.0f, 1.0f));
}

void BodyWater::write_surface(MeshDynamic *mesh) {
    const float f = fade();
    if (f < 0.0f)
        return;
    const Physics *physics = engine_globals.physics;
    // Blends the last two simulated states: 0 shows the previous heights, 1 the current ones. With
    // a step of 1/60 and a time of 1/120, a is 0.5. Without a usable step length the current
    // heights are drawn.
    const float a = physics != nullptr && physics->getIFps() > 0.0f
                        ? physics->getTime() / physics->getIFps()
                        : 1.0f;
    auto at = [&](int n) {
        return previous_heights[size_t(n)] + a * (heights[size_t(n)] - previous_heights[size_t(n)]);
    };
    // The drawn height averages the node with its next column, next row and their diagonal, which
    // smooths the surface. The edge vertices are skipped and keep the z they had.
    for (int r = 1; r + 1 < size_y; r++) {
        for (int c = 1; c + 1 < size_x; c++) {
            const int n = r * size_x + c;
            vertices[size_t(n)].z =
                f * (at(n) + at(n + 1) + at(n + size_x) + at(n + size_x + 1)) * 0.25f;
        }
    }
    // This pass starts after the heights are complete, because the slopes read the next column and
    // the next row.
    const int nodes = size_x * size_y;
    std::vector<WaterVertex> out(static_cast<size_t>(nodes));
    for (int r = 0; r < size_y; r++) {
        for (int c = 0; c < size_x; c++) {
            const int n = r * size_x + c;
            const vec4 &v = vertices[size_t(n)];
            WaterVertex &o = out[size_t(n)];
            o.xyz = vec3(v.x, v.y, v.z);
            o.texcoord = vec4(v.x, v.y, 0.0f, 0.0f);
            if (r + 1 < size_y && c + 1 < size_x) {
                const float dzx = vertices[size_t(n + 1)].z - v.z;
                const float dzy = vertices[size_t(n + size_x)].z - v.z;
                // This is the cross product of the cell's edges (step_x, 0, dzx) and (0, step_y,
                // dzy), left at its natural length. The last row and column have no next node and
                // get a flat normal instead.
                o.normal = vec4(-step_y * dzx, -step_x * dzy, step_x * step_y, v.z);
                o.tangent = vec4(step_x, 0.0f, dzx, 1.0f);
            } else {
                o.normal = vec4(0.0f, 0.0f, 1.0f, v.z);
                o.tangent = vec4(1.0f, 0.0f, 0.0f, 1.0f);
            }
        }
    }
    // A grid read from a file or state onto a mesh of another layout draws its own triangles.
    const int layout = mesh->getNumVertex() == nodes;
    mesh->clearVertex();
    mesh->setVertexArray(out.data(), nodes);
    if (!layout)
        write_indices(mesh);
}

void BodyWater::update_surface() {
    Object *object = getObject();
    // flush_surface repeats these conditions, so a disabled or distant body leaves its mesh as
    // last drawn and skips the upload too.
    if (object == nullptr || !isEnabled() || !is_active())
        return;
    MeshDynamic *mesh = object_mesh();
    if (mesh == nullptr)
        return;
    write_surface(mesh);
    if (object->getType() == Node::OBJECT_MESH_DYNAMIC)
        static_cast<ObjectMeshDynamic *>(object)->updateSurfaces();
}

void BodyWater::flush_surface() {
    Object *object = getObject();
    if (object == nullptr || !isEnabled() || !is_active())
        return;
    if (object->getType() == Node::OBJECT_MESH_DYNAMIC) {
        ObjectMeshDynamic *mesh = static_cast<ObjectMeshDynamic *>(object);
        // The bounds are refreshed here, after update_surface has moved the vertices, and before
        // the mesh is flushed.
        mesh->updateBounds();
        mesh->flush();
    } else if (object->getType() == Node::OBJECT_WATER_MESH) {
        ObjectWaterMesh *water = static_cast<ObjectWaterMesh *>(object);
        water->update_bounds();
        water->flush_mesh();
    }
}
