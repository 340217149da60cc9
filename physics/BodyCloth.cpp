/*
 * Turns a triangle mesh into particles held by distance and angle constraints, relaxes them during
 * the physics step and writes the result back as mesh geometry. create_cloth builds the lists that
 * the rest works on: linear, bending, triangles and vertices. solve_iteration relaxes the first
 * two, and tear rewires all four when an edge gives way. Triangles keep two index sets, one into
 * the particles for motion and one into the vertex records for drawing, so texture seams can split
 * records without splitting the cloth. update_surface must rebuild the mesh from the current
 * particles before flush_surface takes its bounds.
 */
#include "physics/BodyCloth.h"

#include "corelib/ConsoleVariable.h"
#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/VectorStack.h"
#include "math/MathLib.h"
#include "math/Random.h"
#include "physics/collision/JointParticles.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/Mesh.h"
#include "render/resources/VertexMerger.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern ConsoleVariableBool render_use_normalization;

namespace {

FactoryCreator<Body, BodyCloth> body_cloth_creator(Body::BODY_CLOTH);

const vec4 CLOTH_COLOR(1.0f, 1.0f, 0.0f, 1.0f);
// Pi / 180 as a 32-bit float: the angular threshold is in degrees.
constexpr float CLOTH_DEG2RAD = 0.017453292f;

// A mesh edge, its particles in increasing order.
struct ClothEdge {
    int a;
    int b;
};

// Relies on both edges having a <= b, as create_cloth stores them; otherwise (2, 5) and (5, 2)
// would count as different edges and their triangles would get no hinge.
int clothCompareEdges(const ClothEdge &x, const ClothEdge &y) {
    return VertexMerger::compareEdges(x.a, x.b, y.a, y.b);
}

// The floor of 1e-18 on the squared length avoids a division by zero: a zero vector stays zero,
// and a vector shorter than 1e-9 comes out shorter than a unit.
vec3 clothUnit(const vec3 &v) {
    return v * (1.0f / std::sqrt(std::max(length2(v), 1e-18f)));
}

// The particle of triangle t that is neither a nor b, or -1.
int clothThird(const BodyCloth::ClothTriangle &t, int a, int b) {
    // A collapsed triangle such as (a, a, b) has no third particle and ends in -1, which the hinge
    // building takes as a reason to skip the edge.
    for (int k = 0; k < 3; k++) {
        if (t.particles[k] != a && t.particles[k] != b)
            return t.particles[k];
    }
    return -1;
}

} // namespace

BodyCloth::BodyCloth() : BodyParticles(BODY_CLOTH) {}

BodyCloth::BodyCloth(Object *object) : BodyCloth() {
    setObject(object, 1);
}

BodyCloth::~BodyCloth() = default;

// The cloth's own lists are copied here and copy() hands on the inherited part, both before the
// object is attached. The two refusal flags are not copied, so the clone can log its own errors.
Body *BodyCloth::clone(Object *object) const {
    BodyCloth *body = new BodyCloth();
    body->two_sided = two_sided;
    body->linear = linear;
    body->bending = bending;
    body->vertices = vertices;
    body->triangles = triangles;
    copy(body);
    body->setObject(object, 0);
    return body;
}

int BodyCloth::getTriangleParticle(int triangle, int k) const {
    if (triangle < 0 || triangle >= triangles.size() || k < 0 || k > 2) {
        Log::error("BodyCloth::getTriangleParticle(): bad triangle %d or slot %d\n", triangle, k);
        return 0;
    }
    return triangles[triangle].particles[k];
}

/******************************************************************************\
 *
 * Building
 *
\******************************************************************************/

void BodyCloth::update_object() {
    if (ObjectMeshDynamic *mesh = mesh_object())
        create_cloth(mesh);
}

void BodyCloth::create_cloth(ObjectMeshDynamic *mesh) {
    // The old particles go first because the area sum below adds to masses, which must not keep
    // values of an earlier build. It also means that the early return for too many positions
    // leaves an empty cloth, not a half-built one.
    positions.clear();
    resize_particles();
    linear.clear();
    bending.clear();
    vertices.clear();
    triangles.clear();
    tear_refused = 0;
    sides_refused = 0;
    // The fixed seed makes the shuffles below repeatable for the same mesh.
    Random random(0);
    itransform = mesh->getIWorldTransform();

    const int num_vertex = mesh->getNumVertex();
    const mat4 &world = mesh->getWorldTransform();
    std::vector<vec3> merged(num_vertex);
    for (int i = 0; i < num_vertex; i++)
        merged[i] = world * mesh->getVertex(i);
    VertexMerger merger;
    // Merging leaves the unique positions at the front of merged, and remap leads from a mesh
    // vertex to its particle. Two vertices at one place with different texture coordinates thus
    // share a particle but keep separate records.
    merger.merge(merged.data(), num_vertex, VertexMerger::comparePositions);
    if (merger.num_unique > MAX_INDEX) {
        Log::error("BodyCloth::create_cloth(): too many positions %d\n", merger.num_unique);
        return;
    }
    positions.resize(merger.num_unique);
    for (int i = 0; i < merger.num_unique; i++)
        positions[i] = merged[i];
    resize_particles();

    // The triangles whose indices name vertices.
    const int num_indices = mesh->getNumIndices() / 3 * 3;
    // The count was rounded down to whole triangles, so 8 indices give 2 triangles and the last 2
    // are ignored.
    for (int i = 0; i < num_indices; i += 3) {
        ClothTriangle t;
        int bad = 0;
        for (int k = 0; k < 3; k++) {
            const int index = mesh->getIndex(i + k);
            // Once one index is out of range, bad stays set for the remaining corners. It is
            // tested before remap is read, so a wrong index never reaches that array.
            bad |= index < 0 || index >= num_vertex;
            t.vertices[k] = (unsigned short)(bad ? 0 : index);
            t.particles[k] = (unsigned short)(bad ? 0 : merger.remap[index]);
        }
        if (!bad)
            triangles.append(t);
    }

    float total = 0.0f;
    for (const ClothTriangle &t : triangles) {
        const vec3 &p0 = positions[t.particles[0]], &p1 = positions[t.particles[1]],
                   &p2 = positions[t.particles[2]];
        const float a = length(p1 - p0), b = length(p2 - p1), c = length(p0 - p2);
        const float s = (a + b + c) * 0.5f;
        // Heron's formula: sides 3, 4 and 5 give s = 6 and sqrt(6 * 3 * 2 * 1) = 6. Rounding can
        // push the product of a sliver slightly below zero, which would make the root NaN without
        // the max.
        const float area = std::sqrt(std::max(s * (s - a) * (s - b) * (s - c), 0.0f));
        for (int k = 0; k < 3; k++)
            masses[t.particles[k]] += area;
        total += area;
    }
    const int num_particles = positions.size();
    // Three corners received the full area of their triangle, so the sums add up to 3 * total and
    // the division brings the whole cloth to mass 1. A lone triangle of area 6 gives 6 / 18 = 1/3
    // per particle and an inverse mass of 3. A particle with no area around it gets 0 for both.
    for (int i = 0; i < num_particles; i++) {
        // Without any area every particle weighs the same.
        masses[i] = total > 0.0f ? masses[i] / (3.0f * total) : 1.0f / float(num_particles);
        imasses[i] = masses[i] != 0.0f ? 1.0f / masses[i] : 0.0f;
    }

    // The edges of every triangle, merged; each unique edge keeps its first two triangles.
    const int num_triangles = triangles.size();
    std::vector<ClothEdge> edges(3 * size_t(num_triangles));
    for (int i = 0; i < num_triangles; i++) {
        const ClothTriangle &t = triangles[i];
        for (int k = 0; k < 3; k++) {
            // Edge k is the one opposite corner k. The position in the array encodes the triangle:
            // entry 7 belongs to triangle 7 / 3 = 2.
            const int x = t.particles[(k + 1) % 3], y = t.particles[(k + 2) % 3];
            edges[3 * i + k] = {std::min(x, y), std::max(x, y)};
        }
    }
    VertexMerger edge_merger;
    edge_merger.merge(edges.data(), int(edges.size()), clothCompareEdges);
    const int num_edges = edge_merger.num_unique;
    std::vector<int> edge_triangles(2 * size_t(num_edges), -1);
    int wrong_edges = 0;
    for (int k = 0; k < int(edges.size()); k++) {
        // Two slots per unique edge, -1 while free. A third triangle on the edge is only counted:
        // it still shares the distance constraint but takes no part in the hinge.
        int *slots = &edge_triangles[2 * size_t(edge_merger.remap[k])];
        if (slots[0] < 0)
            slots[0] = k / 3;
        else if (slots[1] < 0)
            slots[1] = k / 3;
        else
            wrong_edges++;
    }
    if (wrong_edges > 0)
        Log::error("BodyCloth::create_cloth(): %d wrong edges\n", wrong_edges);

    std::vector<unsigned char> joined(num_particles, 0);
    for (int e = 0; e < num_edges; e++) {
        const ClothEdge &edge = edges[e];
        // Corners merged into one particle give an edge from a particle to itself, which has no
        // length to hold.
        if (edge.a == edge.b)
            continue;
        linear.append({edge.a, edge.b, length(positions[edge.b] - positions[edge.a])});
        joined[edge.a] = joined[edge.b] = 1;
    }
    int wrong_positions = 0;
    for (int i = 0; i < num_particles; i++) {
        if (joined[i])
            continue;
        // Such a particle is used by no triangle, or only by ones collapsed onto it. Without
        // constraints nothing would hold it to the sheet, so it is fixed in place with no mass.
        masses[i] = imasses[i] = 0.0f;
        pinned[i] = 1;
        wrong_positions++;
    }
    if (wrong_positions > 0)
        Log::error("BodyCloth::create_cloth(): %d wrong positions\n", wrong_positions);
    shuffle_list(random, linear);

    // Hinges are derived from edges and not from linear, whose order is already shuffled and which
    // lacks the collapsed edges, so its indices no longer match edge_triangles.
    for (int e = 0; e < num_edges; e++) {
        const int a = edges[e].a, b = edges[e].b;
        const int t0 = edge_triangles[2 * size_t(e)], t1 = edge_triangles[2 * size_t(e) + 1];
        // An edge with a single triangle is a border of the sheet and has no angle to hold.
        if (a == b || t1 < 0)
            continue;
        const int c = clothThird(triangles[t0], a, b), d = clothThird(triangles[t1], a, b);
        // c == d means two triangles over the same three particles, which have no fold between
        // them.
        if (c < 0 || d < 0 || c == d)
            continue;
        // Both normals start from the same edge vector, so they oppose each other when the sheet
        // is flat. With a = (0,0,0), b = (1,0,0), c = (0,1,0) and d = (0,-1,0) they are +z and -z,
        // the dot product is -1 and the rest angle is pi. The clamp keeps rounding from taking
        // acos out of its domain.
        const vec3 B = positions[b] - positions[a];
        const vec3 nA = clothUnit(cross(B, positions[c] - positions[a]));
        const vec3 nB = clothUnit(cross(B, positions[d] - positions[a]));
        bending.append({a, b, c, d, std::acos(std::clamp(dot(nA, nB), -1.0f, 1.0f))});
    }
    shuffle_list(random, bending);

    vertices.resize(num_vertex);
    // Only the texture coordinates come from the mesh here; positions, normals and tangents are
    // computed from the particles in update_mesh.
    for (int i = 0; i < num_vertex; i++) {
        Vertex &v = vertices[i];
        v.xyz = vec3(0.0f);
        v.texcoord = mesh->getTexCoord(i);
        v.normal = vec4(0.0f);
        v.tangent = vec4(0.0f);
    }
    update_bounds();
}

/******************************************************************************\
 *
 * The step
 *
\******************************************************************************/

void BodyCloth::solve_iteration(float) {
    // Bending and tearing are passed in as callbacks. relax_bending reports broken hinges as
    // consecutive pairs of particles, the same (a, b) that tear takes.
    relax_passes(
        linear, [this](int pass, Vector<int> &broken) { relax_bending(pass, broken); },
        [this](int a, int b) { tear(a, b); });
}

/* The hinge's angle is moved towards its rest along the gradients of the angle between the two
 * triangle normals, weighted by the particles' inverse masses.
 */
void BodyCloth::relax_bending(int pass, Vector<int> &broken) {
    const float restitution = getAngularRestitution();
    if (restitution <= 1e-6f)
        return;
    // A threshold of exactly 1e9 switches tearing by bending off; other values are degrees, so 90
    // becomes about 1.571 radians.
    const int armed = getAngularThreshold() != 1e9f;
    const float threshold = getAngularThreshold() * CLOTH_DEG2RAD;
    // Positions are changed in place, so a hinge sees the corrections of those before it and the
    // visiting order affects the result.
    shuffle_order(bending.size(), pass);
    for (int k = 0; k < bending.size(); k++) {
        const ClothBend &h = bending[order[k]];
        const int all_pinned = pinned[h.a] && pinned[h.b] && pinned[h.c] && pinned[h.d];
        if (all_pinned)
            continue;
        const vec3 B = positions[h.b] - positions[h.a];
        const vec3 C = positions[h.c] - positions[h.a];
        const vec3 D = positions[h.d] - positions[h.a];
        const vec3 bc = cross(B, C), bd = cross(B, D);
        const float bc2 = length2(bc), bd2 = length2(bd);
        // The length of the cross product is twice the triangle's area, so a triangle below about
        // 0.0005 in area is treated as having no reliable normal.
        if (bc2 < 1e-6f || bd2 < 1e-6f)
            continue;
        const float lc = std::sqrt(bc2), ld = std::sqrt(bd2);
        const vec3 nA = bc * (1.0f / lc), nB = bd * (1.0f / ld);
        const float delta = std::clamp(dot(nA, nB), -1.0f, 1.0f);
        const float phi = std::acos(delta);
        // q1 to q4 are the directions for a, b, c and d. Their size grows with the inverse of the
        // triangle's cross product, so a particle close to the edge turns the angle more per unit
        // moved.
        const vec3 q3 = (cross(B, nB) - cross(B, nA) * delta) * (1.0f / lc);
        const vec3 q4 = (cross(B, nA) - cross(B, nB) * delta) * (1.0f / ld);
        const vec3 q2 = -(cross(C, nB) + cross(nA, C) * delta) * (1.0f / lc) -
                        (cross(D, nA) + cross(nB, D) * delta) * (1.0f / ld);
        // The four directions sum to zero, because shifting the whole hinge does not change its
        // angle.
        const vec3 q1 = -q2 - q3 - q4;
        const float s = length2(q1) + length2(q2) + length2(q3) + length2(q4);
        const float wa = imasses[h.a], wb = imasses[h.b], wc = imasses[h.c], wd = imasses[h.d];
        const float W = wa + wb + wc + wd;
        // s vanishes when the normals are exactly parallel or opposite, and W when none of the
        // four can move; both are divisors below.
        if (s < 1e-6f || W < 1e-6f)
            continue;
        // 4 / W scales by the average inverse mass: with four equal particles 4 * w / W is 1 for
        // each, and with one of them immovable it is 4/3 for the other three.
        const float lambda = -4.0f * restitution * std::sqrt(std::max(1.0f - delta * delta, 0.0f)) *
                             (phi - h.rest) / (s * W);
        // One pinned particle is enough to keep a hinge from tearing. The pair is only noted here,
        // since tear removes entries from bending, the list this loop is reading.
        if (armed && !pinned[h.a] && !pinned[h.b] && !pinned[h.c] && !pinned[h.d] &&
            std::fabs(phi - h.rest) > threshold) {
            broken.append(h.a);
            broken.append(h.b);
        }
        positions[h.a] += q1 * (lambda * wa);
        positions[h.b] += q2 * (lambda * wb);
        positions[h.c] += q3 * (lambda * wc);
        positions[h.d] += q4 * (lambda * wd);
    }
}

void BodyCloth::tear(int a, int b) {
    const int num = positions.size();
    if (a < 0 || a >= num || b < 0 || b >= num)
        return;
    // The copy will take index num, which must fit in the 16-bit triangle indices. tear_refused
    // limits the log to one line until create_cloth clears it.
    if (num >= MAX_INDEX) {
        if (!tear_refused)
            Log::error("BodyCloth::tear(): too many particles\n");
        tear_refused = 1;
        return;
    }
    const vec3 u = clothUnit(positions[b] - positions[a]);
    // Direction and position are taken by value before copy_particle adds a particle, as growing
    // the array could invalidate a reference into it.
    const vec3 pa = positions[a];
    const int n = copy_particle(a);

    VectorStack<int, 16> around;
    // Collected before any corner is rewired, because afterwards some of these triangles name n
    // instead of a and could no longer be found by a.
    for (int i = 0; i < triangles.size(); i++) {
        const ClothTriangle &t = triangles[i];
        if (t.particles[0] == a || t.particles[1] == a || t.particles[2] == a)
            around.append(i);
    }
    VectorStack<LinearConstraint, 16> side;
    // Constraints touching a are moved aside, keeping their rest lengths for the rebuild below.
    // The last entry fills the gap, so i stays put to test the entry that moved in.
    for (int i = 0; i < linear.size();) {
        if (linear[i].a == a || linear[i].b == a) {
            side.append(linear[i]);
            linear[i] = linear[linear.size() - 1];
            linear.remove(linear.size() - 1, 1);
            continue;
        }
        i++;
    }
    // Hinges touching a are dropped and not rebuilt, so the cloth folds freely there after a tear.
    for (int i = 0; i < bending.size();) {
        const ClothBend &h = bending[i];
        if (h.a == a || h.b == a || h.c == a || h.d == a) {
            bending[i] = bending[bending.size() - 1];
            bending.remove(bending.size() - 1, 1);
            continue;
        }
        i++;
    }

    // The vertex records copied in this tear, each once: (old, new).
    VectorStack<int, 16> copied;
    for (int i : around) {
        ClothTriangle &t = triangles[i];
        int slot = 0;
        while (t.particles[slot] != a)
            slot++;
        const int x = t.particles[(slot + 1) % 3], y = t.particles[(slot + 2) % 3];
        const float sx = dot(positions[x] - pa, u), sy = dot(positions[y] - pa, u);
        // Of the two other corners, the one farther from the plane decides. Distances 0.1 and -0.4
        // give -0.4, so the triangle moves to the copy; a value of exactly 0 stays with a.
        const float side_of = std::fabs(sx) > std::fabs(sy) ? sx : sy;
        if (side_of >= 0.0f)
            continue;
        t.particles[slot] = (unsigned short)n;
        const int vertex = t.vertices[slot];
        int copy = -1;
        // Moved triangles that shared a record go on sharing its copy, so the shading stays smooth
        // along the new border, while records split at a texture seam get one copy each.
        for (int k = 0; k + 1 < copied.size(); k += 2) {
            if (copied[k] == vertex)
                copy = copied[k + 1];
        }
        if (copy < 0) {
            if (vertices.size() >= MAX_INDEX) {
                if (!tear_refused)
                    Log::error("BodyCloth::tear(): too many vertices\n");
                tear_refused = 1;
                copy = vertex;
            } else {
                copy = vertices.size();
                // The record is copied to a local first, because append may reallocate the array
                // that the source lies in.
                const Vertex record = vertices[vertex];
                vertices.append(record);
                copied.append(vertex);
                copied.append(copy);
            }
        }
        t.vertices[slot] = (unsigned short)copy;
    }

    auto joins = [](const LinearConstraint &c, int x, int y) {
        return (c.a == x && c.b == y) || (c.a == y && c.b == x);
    };
    // Restores the distance constraints of the affected triangles. An edge from a to p with
    // triangles on both sides of the split becomes two constraints, a-p and n-p, with the same
    // rest length.
    for (int i : around) {
        const ClothTriangle &t = triangles[i];
        for (int k = 0; k < 3; k++) {
            const int x = t.particles[k], y = t.particles[(k + 1) % 3];
            int found = 0;
            // Scanning the live list also sees constraints added in this loop, so an edge shared
            // by two triangles is not added twice.
            for (const LinearConstraint &c : linear)
                found |= joins(c, x, y);
            if (found)
                continue;
            for (const LinearConstraint &c : side) {
                // The last two tests cover an edge that now ends in n: the constraints set aside
                // still name a, so the rest length is looked up by the other end and a.
                if (joins(c, x, y) || joins(c, x, a) || joins(c, y, a)) {
                    linear.append({x, y, c.rest});
                    break;
                }
            }
        }
    }
}

/******************************************************************************\
 *
 * Drawing
 *
\******************************************************************************/

void BodyCloth::renderJoints() {
    if (Visualizer *visualizer = engine_globals.visualizer) {
        const float size = visualizer->getScale(getWorldBoundSphere().getCenter()) * 0.05f;
        for (int i = 0; i < positions.size(); i++)
            visualizer->renderPoint3D(positions[i], size, CLOTH_COLOR);
        for (const LinearConstraint &c : linear)
            visualizer->renderLine3D(positions[c.a], positions[c.b], CLOTH_COLOR);
    }
    Body::renderJoints();
}

void BodyCloth::update_surface() {
    // The particles a skinned ragdoll holds follow its vertices before the mesh is rebuilt.
    for (int i = 0; i < getNumJoints(); i++) {
        Joint *joint = getJoint(i);
        if (joint->getType() == Joint::JOINT_PARTICLES && joint->isEnabled())
            static_cast<JointParticles *>(joint)->update_skinning();
    }
    if (ObjectMeshDynamic *mesh = surface_object()) {
        update_mesh(mesh);
        mesh->updateSurfaces();
    }
}

void BodyCloth::flush_surface() {
    if (ObjectMeshDynamic *mesh = surface_object()) {
        mesh->updateBounds();
        mesh->flush();
    }
}

void BodyCloth::update_mesh(ObjectMeshDynamic *mesh) {
    update_render_positions();
    for (Vertex &v : vertices)
        v.normal = vec4(0.0f);
    const vec3 *p = render_positions.get();
    for (const ClothTriangle &t : triangles) {
        const vec3 &p0 = p[t.particles[0]], &p1 = p[t.particles[1]], &p2 = p[t.particles[2]];
        // Normals are made unit length before summing, so a small triangle bends the shading of a
        // shared record as much as a large one.
        const vec3 n = clothUnit(cross(p1 - p0, p2 - p0));
        for (int k = 0; k < 3; k++) {
            Vertex &v = vertices[t.vertices[k]];
            v.xyz = p[t.particles[k]];
            v.normal += vec4(n.x, n.y, n.z, 0.0f);
        }
    }
    // Needs the positions and summed normals from the loop above, and also finishes the normals,
    // so it must run before the vertices are sent to the mesh.
    update_tangents();

    const int V = vertices.size();
    int sides = two_sided ? 2 : 1;
    // The test is repeated at each rebuild, and the flag only silences the log. With a limit of
    // 65535, 32767 records still fit twice (65534) and 32768 do not.
    if (sides == 2 && 2 * V > ObjectMeshDynamic::MAX_VERTEX) {
        if (!sides_refused)
            Log::error("BodyCloth::update_surface(): too many vertices for two sides\n");
        sides_refused = 1;
        sides = 1;
    }
    mesh->clearVertex();
    mesh->clearIndices();
    mesh->allocateVertex(V * sides);
    for (int side = 0; side < sides; side++) {
        // The second side has the same positions with normal and tangent negated, including the
        // tangent's sign component.
        const float sign = side == 0 ? 1.0f : -1.0f;
        for (const Vertex &v : vertices) {
            mesh->addVertex(v.xyz);
            mesh->addTexCoord(v.texcoord);
            mesh->addNormal(vec3(v.normal.x, v.normal.y, v.normal.z) * sign);
            mesh->addTangent(v.tangent * sign);
        }
    }
    mesh->allocateIndices(triangles.size() * 3 * sides);
    for (const ClothTriangle &t : triangles) {
        for (int k = 0; k < 3; k++)
            mesh->addIndex(t.vertices[k]);
    }
    if (sides == 2) {
        for (const ClothTriangle &t : triangles) {
            // The offset V selects the second set of vertices, and the reversed order makes the
            // triangle face the other way: with V = 100, (3, 7, 9) becomes (109, 107, 103).
            for (int k = 2; k >= 0; k--)
                mesh->addIndex(t.vertices[k] + V);
        }
    }
}

/* Per record: the tangents of its triangles summed, a fixed axis where they give none, then
 * made perpendicular to the normal; both normalised unless the shaders do it.
 */
void BodyCloth::update_tangents() {
    for (Vertex &v : vertices)
        v.tangent = vec4(0.0f);
    auto corner = [](const Vertex &v) {
        MeshVertex m;
        m.position = v.xyz;
        m.normal = vec3(v.normal.x, v.normal.y, v.normal.z);
        m.tangent = v.tangent;
        m.texcoord = v.texcoord;
        return m;
    };
    for (const ClothTriangle &t : triangles) {
        Vertex &a = vertices[t.vertices[0]], &b = vertices[t.vertices[1]],
               &c = vertices[t.vertices[2]];
        const vec4 tangent = Mesh::triangle_tangent(corner(a), corner(b), corner(c));
        a.tangent += tangent;
        b.tangent += tangent;
        c.tangent += tangent;
    }
    const int normalize_here = *render_use_normalization.get() == 0;
    for (Vertex &v : vertices) {
        vec3 m(v.normal.x, v.normal.y, v.normal.z);
        vec3 t(v.tangent.x, v.tangent.y, v.tangent.z);
        float w = v.tangent.w;
        // Happens where the texture mapping gives no direction or opposite contributions cancel.
        // The axis is picked by the normal: (0, 0, 1) takes x and (0, 1, 0) takes z.
        if (length2(t) < 1e-6f || std::fabs(w) < 1e-6f) {
            t = std::fabs(m.z) >= 0.5f ? vec3(1.0f, 0.0f, 0.0f) : vec3(0.0f, 0.0f, 1.0f);
            w = 1.0f;
        }
        // Removes the part of t along m without needing m at unit length, since both terms carry
        // its squared length. For m = (0, 0, 2) and t = (1, 0, 1) this is (4, 0, 4) - (0, 0, 4) =
        // (4, 0, 0).
        t = t * length2(m) - m * dot(m, t);
        if (normalize_here) {
            m = clothUnit(m);
            t = clothUnit(t);
        }
        v.normal = vec4(m.x, m.y, m.z, v.xyz.z);
        // The summed w is reduced to a sign, so the heavier handedness among the record's
        // triangles wins.
        v.tangent = vec4(t.x, t.y, t.z, w < 0.0f ? -1.0f : 1.0f);
    }
}
