/*
 * Turns a tube-shaped mesh into ropes of particles and draws tubes back around them. create_rope()
 * merges the mesh's vertices, groups near neighbours into rings, makes one particle per ring and
 * chains the rings into strands, from which masses, length constraints and angle constraints
 * follow. During the step solve_iteration() relaxes those constraints, and break_link() splits a
 * strand where one gives way. The constraints and strands refer to particles by index, so a change
 * to one list has to be carried through to the others. For drawing, update_surface() rebuilds the
 * mesh from the strands, and flush_surface() then refreshes its bounds and flushes it.
 */
#include "physics/BodyRope.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/VectorStack.h"
#include "math/MathLib.h"
#include "math/Random.h"
#include "objects/ObjectMeshDynamic.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/VertexMerger.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

FactoryCreator<Body, BodyRope> body_rope_creator(Body::BODY_ROPE);

const vec4 ROPE_LINK_COLOR(1.0f, 1.0f, 0.0f, 1.0f);
// Pi / 180 as a 32-bit float: the angular threshold is in degrees.
constexpr float ROPE_DEG2RAD = 0.017453292f;

// A merged mesh vertex: its world position and the v coordinate of its texture coordinates.
struct RopeVertex {
    // World space, so the ring distances and the rope radius include the object's scale.
    vec3 position;
    float v;
};

// Only positions are compared, so vertices doubled along a texture seam become one record and the
// ring closes there.
int ropeCompare(const RopeVertex &a, const RopeVertex &b) {
    return VertexMerger::comparePositions(a.position, b.position);
}

// Keeps the order of first appearance, which the ring fill and the strand walk both follow.
void ropeAddUnique(std::vector<int> &list, int value) {
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

// A unit vector perpendicular to the unit vector u.
vec3 ropePerpendicular(const vec3 &u) {
    // Each branch drops one component and stays clear of a zero vector: with |u.z| at most 0.7, x
    // and y hold at least 0.51 of the squared length. For u = (0, 0, 1) the first branch gives (0,
    // -1, 0).
    if (std::fabs(u.z) > 0.7f)
        return normalize(vec3(0.0f, -u.z, u.y));
    return normalize(vec3(-u.y, u.x, 0.0f));
}

} // namespace

BodyRope::BodyRope() : BodyParticles(BODY_ROPE) {}

BodyRope::BodyRope(Object *object) : BodyRope() {
    setObject(object, 1);
}

BodyRope::~BodyRope() = default;

// The strands and constraints hold particle indices, so they make sense only beside particles in
// the same order as this body's.
Body *BodyRope::clone(Object *object) const {
    BodyRope *body = new BodyRope();
    body->linear = linear;
    body->angular = angular;
    body->rope_radius = rope_radius;
    body->rope_slices = rope_slices;
    body->strands = strands;
    copy(body);
    body->setObject(object, 0);
    return body;
}

/******************************************************************************\
 *
 * Building
 *
\******************************************************************************/

void BodyRope::update_object() {
    if (ObjectMeshDynamic *mesh = mesh_object())
        create_rope(mesh);
}

/* The ring fill runs on its own stack of (record, next neighbour) frames, visiting exactly as a
 * depth-first recursion would: rings closer together than their vertices make one fill run
 * through the whole mesh.
 */
void BodyRope::create_rope(ObjectMeshDynamic *mesh) {
    positions.clear();
    resize_particles();
    linear.clear();
    angular.clear();
    strands.clear();
    rope_radius = 0.0f;
    rope_slices = 0;
    // A fixed seed: building from the same mesh shuffles the constraints the same way each time.
    Random random(0);
    itransform = mesh->getIWorldTransform();

    const int num_vertex = mesh->getNumVertex();
    const mat4 &world = mesh->getWorldTransform();
    std::vector<RopeVertex> records(num_vertex);
    for (int i = 0; i < num_vertex; i++)
        records[i] = {world * mesh->getVertex(i), mesh->getTexCoord(i).y};
    VertexMerger merger;
    merger.merge(records.data(), num_vertex, ropeCompare);
    const int num_records = merger.num_unique;

    std::vector<std::vector<int>> neighbours(num_records);
    // Rounded down to whole triangles, so a trailing one or two indices are ignored.
    const int num_indices = mesh->getNumIndices() / 3 * 3;
    for (int i = 0; i < num_indices; i += 3) {
        int u[3];
        int bad = 0;
        for (int k = 0; k < 3; k++) {
            int index = mesh->getIndex(i + k);
            // Once one corner is out of range the remap table is no longer read for this triangle,
            // and the whole triangle is dropped below.
            bad |= index < 0 || index >= num_vertex;
            u[k] = bad ? 0 : merger.remap[index];
        }
        if (bad)
            continue;
        for (int k = 0; k < 3; k++) {
            // Corners merged into one record would make it its own neighbour, with a distance of
            // zero that would shrink the ring limit to nothing.
            if (u[(k + 1) % 3] != u[k])
                ropeAddUnique(neighbours[u[k]], u[(k + 1) % 3]);
            if (u[(k + 2) % 3] != u[k])
                ropeAddUnique(neighbours[u[k]], u[(k + 2) % 3]);
        }
    }

    struct Ring {
        vec3 center;
        float v;
        std::vector<int> records;
        std::vector<int> neighbours;
        int strand = -1;
    };
    std::vector<Ring> rings;
    std::vector<int> ring_of(num_records, -1);
    float radius_sum = 0.0f;
    long long count_sum = 0;
    std::vector<std::pair<int, int>> stack;
    for (int seed = 0; seed < num_records; seed++) {
        if (ring_of[seed] != -1)
            continue;
        const int num = int(rings.size());
        rings.emplace_back();
        Ring &ring = rings.back();
        ring.v = records[seed].v;
        // The seed's shortest edge sets the reach of the whole ring. Distances are squared, so the
        // factor 4 allows edges up to twice as long: a shortest edge of 0.1 gives a limit of 0.04,
        // which accepts edges up to 0.2.
        float d2 = 1e9f;
        for (int n : neighbours[seed])
            d2 = std::min(d2, length2(records[n].position - records[seed].position));
        const float limit = 4.0f * d2;
        ring_of[seed] = num;
        ring.records.push_back(seed);
        stack.assign(1, {seed, 0});
        while (!stack.empty()) {
            auto &[record, next] = stack.back();
            if (next >= int(neighbours[record].size())) {
                stack.pop_back();
                continue;
            }
            // The frame's counter moves on before the push below, which may reallocate the stack
            // and leave both references dangling; neither is used after it.
            const int n = neighbours[record][next++];
            if (ring_of[n] != -1 || length2(records[n].position - records[record].position) > limit)
                continue;
            ring_of[n] = num;
            ring.records.push_back(n);
            stack.push_back({n, 0});
        }
        vec3 center(0.0f);
        for (int r : ring.records)
            center += records[r].position;
        center = center * (1.0f / float(ring.records.size()));
        float radius = 0.0f;
        for (int r : ring.records)
            radius = std::max(radius, length(records[r].position - center));
        ring.center = center;
        radius_sum += radius;
        count_sum += int(ring.records.size());
    }
    // Two rings are neighbours when a mesh edge joins any of their records; this needs ring_of
    // complete, hence the separate pass.
    for (int i = 0; i < int(rings.size()); i++) {
        for (int r : rings[i].records) {
            for (int n : neighbours[r]) {
                if (ring_of[n] != i)
                    ropeAddUnique(rings[i].neighbours, ring_of[n]);
            }
        }
    }
    if (rings.empty()) {
        Log::error("BodyRope::create_rope(): can't create particles\n");
        return;
    }
    const int num_rings = int(rings.size());
    rope_radius = radius_sum / float(num_rings);
    // The average vertex count per ring, rounded down: rings of 8, 8 and 9 give 8. The cap keeps
    // it within the fixed arrays of update_mesh().
    rope_slices = int(std::min<long long>(count_sum / num_rings, MAX_SLICES));

    for (int first = 0; first < num_rings; first++) {
        if (rings[first].strand != -1)
            continue;
        RopeStrand strand;
        const int num = strands.size();
        // Each step takes the first neighbour not yet in a strand, so no ring is used twice and a
        // closed loop ends at its last free ring, without a link back to the start.
        for (int ring = first; ring != -1;) {
            rings[ring].strand = num;
            strand.particles.append(positions.size());
            strand.texcoords.append(rings[ring].v);
            positions.append(rings[ring].center);
            int next = -1;
            for (int n : rings[ring].neighbours) {
                if (rings[n].strand == -1) {
                    next = n;
                    break;
                }
            }
            ring = next;
        }
        if (strand.particles.size() >= 2) {
            strand.normal = vec3(0.0f);
            strands.append(strand);
        } else {
            // The ring is spent; its particle stays, unconstrained.
            rings[first].strand = num_rings;
        }
    }
    if (strands.size() == 0) {
        Log::error("BodyRope::create_rope(): can't create rope\n");
        positions.clear();
        resize_particles();
        return;
    }

    resize_particles();
    float total = 0.0f;
    // Each link adds its length to both ends, so the sums come to twice the total and the division
    // below makes the masses add up to 1. Links of 1 and 3 give sums 1, 4, 3 and masses 0.125,
    // 0.5, 0.375.
    for (const RopeStrand &strand : strands) {
        for (int k = 0; k + 1 < strand.particles.size(); k++) {
            const int a = strand.particles[k], b = strand.particles[k + 1];
            const float l = length(positions[b] - positions[a]);
            masses[a] += l;
            masses[b] += l;
            total += l;
        }
    }
    const int num_particles = positions.size();
    for (int i = 0; i < num_particles; i++) {
        // Without any length every particle weighs the same.
        masses[i] = total > 0.0f ? masses[i] / (2.0f * total) : 1.0f / float(num_particles);
        // A particle without links beside a real rope has mass 0; its inverse is set to 0 instead
        // of dividing by zero.
        imasses[i] = masses[i] != 0.0f ? 1.0f / masses[i] : 0.0f;
    }

    // The present distances become the rest lengths. The pair is stored in strand order, which
    // break_link() relies on to find it.
    for (const RopeStrand &strand : strands) {
        for (int k = 0; k + 1 < strand.particles.size(); k++) {
            const int a = strand.particles[k], b = strand.particles[k + 1];
            linear.append({a, b, length(positions[b] - positions[a])});
        }
    }
    shuffle_list(random, linear);
    for (const RopeStrand &strand : strands) {
        for (int k = 1; k + 1 < strand.particles.size(); k++) {
            const int c = strand.particles[k], n = strand.particles[k + 1],
                      p = strand.particles[k - 1];
            const vec3 a = normalize(positions[n] - positions[c]);
            const vec3 b = normalize(positions[p] - positions[c]);
            // The rest angle lies between the directions to the two neighbours, so a straight rope
            // rests at pi. The clamp matters because rounding can push the dot product past 1,
            // where acos gives NaN.
            angular.append({c, n, p, std::acos(std::clamp(dot(a, b), -1.0f, 1.0f))});
        }
    }
    shuffle_list(random, angular);
    update_bounds();
}

/******************************************************************************\
 *
 * The step
 *
\******************************************************************************/

void BodyRope::solve_iteration(float) {
    relax_passes(
        linear, [this](int pass, Vector<int> &broken) { relax_angular(pass, broken); },
        [this](int a, int b) { break_link(a, b); });
}

// Bending is corrected through the distance between the corner's two neighbours: they are pushed
// apart or pulled together until it matches the rest angle, while the corner itself stays put.
void BodyRope::relax_angular(int pass, Vector<int> &broken) {
    const float restitution = getAngularRestitution();
    // Returning here also skips the threshold test, so a rope without angular restitution does not
    // break by bending.
    if (restitution <= 1e-6f)
        return;
    // Exactly 1e9 means unbreakable. Otherwise a threshold of 30 lets a straight corner bend down
    // to 150 degrees before it breaks.
    const int armed = getAngularThreshold() != 1e9f;
    const float threshold = getAngularThreshold() * ROPE_DEG2RAD;
    shuffle_order(angular.size(), pass);
    for (int k = 0; k < angular.size(); k++) {
        const AngularConstraint &c = angular[order[k]];
        if (pinned[c.corner] && pinned[c.next] && pinned[c.previous])
            continue;
        const vec3 a = positions[c.next] - positions[c.corner];
        const vec3 b = positions[c.previous] - positions[c.corner];
        const float a2 = length2(a), b2 = length2(b);
        // Arms shorter than 0.001 have no usable direction and would divide by almost zero.
        if (a2 < 1e-6f || b2 < 1e-6f)
            continue;
        const float la = std::sqrt(a2), lb = std::sqrt(b2);
        const float angle =
            std::acos(std::clamp(dot(a * (1.0f / la), b * (1.0f / lb)), -1.0f, 1.0f));
        const vec3 d = positions[c.previous] - positions[c.next];
        const float l = length(d);
        if (l < 1e-6f)
            continue;
        // The law of cosines with the current arm lengths: arms of 1 and 1 at a rest angle of pi
        // want the neighbours 2 apart. The max guards the root against a slightly negative
        // rounding result.
        const float target = std::sqrt(std::max(b2 + a2 - 2.0f * std::cos(c.rest) * lb * la, 0.0f));
        const float wn = imasses[c.next], wp = imasses[c.previous];
        if (wn + wp < 1e-6f)
            continue;
        // Breaks are only noted here, as a corner and next pair, because splitting would change
        // the angular list under this loop. A corner with any pinned particle does not break.
        if (armed && !pinned[c.corner] && !pinned[c.next] && !pinned[c.previous] &&
            std::fabs(angle - c.rest) > threshold) {
            broken.append(c.corner);
            broken.append(c.next);
        }
        // Positive when the neighbours are too far apart, which moves them towards each other. The
        // lighter one moves more: inverse masses 1 and 3 share a correction of 0.4 as 0.1 and 0.3.
        const float e = (l - target) * restitution;
        const vec3 dir = d * (1.0f / l);
        positions[c.next] += dir * (e * wn / (wn + wp));
        positions[c.previous] -= dir * (e * wp / (wn + wp));
    }
}

// Splits the strand at a: the first part keeps a as its end, and a copy of a starts the second.
// Cutting (1, 2) in the strand 0 1 2 3 with copy 4 leaves 0 1 and 4 2 3. A pair already cut is no
// longer found, so repeating it does nothing.
void BodyRope::break_link(int a, int b) {
    for (int s = 0; s < strands.size(); s++) {
        RopeStrand &strand = strands[s];
        const int count = strand.particles.size();
        if (count <= 2)
            continue;
        // The search starts at the second particle, so both parts keep at least one link; a
        // strand's first link is not cut.
        int j = 1;
        while (j <= count - 2 && !(strand.particles[j] == a && strand.particles[j + 1] == b))
            j++;
        if (j > count - 2)
            continue;
        const int n = copy_particle(a);
        for (LinearConstraint &c : linear) {
            if (c.a == a && c.b == b)
                c.a = n;
        }
        for (int i = 0; i < angular.size();) {
            if (angular[i].corner == a && angular[i].next == b) {
                // The last entry fills the gap, so i stays where it is to test the entry moved in.
                // The corner at a goes because nothing should resist bending across the cut.
                angular[i] = angular[angular.size() - 1];
                angular.remove(angular.size() - 1, 1);
                continue;
            }
            i++;
        }
        // The corner at b now bends against the copy; the corner before a still refers to a
        // itself.
        for (AngularConstraint &c : angular) {
            if (c.previous == a)
                c.previous = n;
        }
        RopeStrand part;
        part.normal = vec3(0.0f);
        part.particles.append(n);
        part.texcoords.append(strand.texcoords[j]);
        for (int k = j + 1; k < count; k++) {
            part.particles.append(strand.particles[k]);
            part.texcoords.append(strand.texcoords[k]);
        }
        strand.particles.resize(j + 1);
        strand.texcoords.resize(j + 1);
        // Comes last, since growing the list may move its elements and invalidate the strand
        // reference.
        strands.append(part);
        return;
    }
}

/******************************************************************************\
 *
 * Drawing
 *
\******************************************************************************/

void BodyRope::renderJoints() {
    if (Visualizer *visualizer = engine_globals.visualizer) {
        for (const LinearConstraint &c : linear)
            visualizer->renderLine3D(positions[c.a], positions[c.b], ROPE_LINK_COLOR);
    }
    Body::renderJoints();
}

// An update that draws no tube still runs through here, leaving the mesh emptied.
void BodyRope::update_surface() {
    if (ObjectMeshDynamic *mesh = surface_object()) {
        update_mesh(mesh);
        mesh->updateSurfaces();
        mesh->updateTangents();
    }
}

void BodyRope::flush_surface() {
    if (ObjectMeshDynamic *mesh = surface_object()) {
        mesh->updateBounds();
        mesh->flush();
    }
}

/* The tube around each strand: one ring of slices + 1 vertices per particle (the last repeats
 * the first position with u = 1), turned about the strand's normal so that a bent strand keeps
 * its seam on one side.
 */
int BodyRope::update_mesh(ObjectMeshDynamic *mesh) {
    update_render_positions();
    mesh->clearVertex();
    mesh->clearIndices();
    const int S = rope_slices;
    if (rope_radius < 1e-6f || S < 3)
        return 0;
    float sines[MAX_SLICES + 1], cosines[MAX_SLICES + 1];
    for (int k = 0; k <= S; k++) {
        // Starting a quarter turn back makes the first sine -1 and cosine about 0, so the seam
        // lies opposite the ring's n direction.
        const float alpha = 2.0f * float(M_PI) * float(k) / float(S) - float(M_PI) * 0.5f;
        sines[k] = std::sin(alpha);
        cosines[k] = std::cos(alpha);
    }
    int too_many = 0;
    const vec3 *p = render_positions.get();
    for (RopeStrand &strand : strands) {
        const int count = strand.particles.size();
        if (count < 2)
            continue;
        const int base = mesh->getNumVertex();
        if (base + count * (S + 1) > ObjectMeshDynamic::MAX_VERTEX) {
            // A strand that does not fit is left out whole, and later, shorter ones may still fit;
            // the error is logged once after the loop.
            too_many = 1;
            continue;
        }
        for (int j = 0; j + 1 < count; j++) {
            for (int k = 0; k < S; k++) {
                const int g = base + j * (S + 1) + k;
                // Two triangles per quad, with S + 1 as the step from ring to ring. With 8 slices
                // the first quad is 0, 9, 1 and 10, 1, 9. The indices precede their vertices, so
                // base must be taken before either is added.
                const int indices[6] = {g, g + S + 1, g + 1, g + S + 2, g + 1, g + S + 1};
                for (int index : indices)
                    mesh->addIndex(index);
            }
        }
        const int *ids = strand.particles.get();
        // Sums the normals of the bends at the inner particles. A straight or two-particle strand
        // sums to zero, as can opposite bends, and then any direction perpendicular to the first
        // link serves.
        vec3 N(0.0f);
        for (int i = 1; i + 1 < count; i++)
            N += cross(p[ids[i + 1]] - p[ids[i]], p[ids[i - 1]] - p[ids[i + 1]]);
        if (length(N) < 1e-6f)
            N = ropePerpendicular(normalize(p[ids[1]] - p[ids[0]]));
        else
            N = normalize(N);
        strand.normal = N;
        for (int i = 0; i < count; i++) {
            // An end ring faces along its only link, an inner one along the chord between its
            // neighbours.
            const int prev = i == 0 ? 0 : i - 1;
            const int next = i == 0 ? 1 : (i == count - 1 ? i : i + 1);
            vec3 t = p[ids[next]] - p[ids[prev]];
            vec3 b = cross(t, N);
            // This is the part of N at right angles to the tangent, so neighbouring rings share
            // one orientation and the tube does not twist.
            vec3 n = cross(b, t);
            // The tangent runs along N or has almost no length, so N gives no sideways direction
            // and another perpendicular is chosen.
            if (length(b) <= 1e-6f) {
                t = normalize(t);
                n = ropePerpendicular(t);
                b = cross(t, n);
            } else if (length(n) <= 1e-6f) {
                n = N;
                b = normalize(b);
            } else {
                n = normalize(n);
                b = normalize(b);
            }
            for (int k = 0; k <= S; k++) {
                // With n and b perpendicular unit vectors r has length 1, so it serves both as the
                // vertex normal and, scaled by the radius, as the offset from the centre line.
                const vec3 r = n * sines[k] + b * cosines[k];
                mesh->addVertex(p[ids[i]] + r * rope_radius);
                mesh->addTexCoord(vec4(float(k) / float(S), strand.texcoords[i], 0.0f, 0.0f));
                mesh->addNormal(r);
            }
        }
    }
    if (too_many)
        Log::error("BodyRope::update_surface(): too many vertices\n");
    return 1;
}
