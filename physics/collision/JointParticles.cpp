/*
 * Holds chosen particles of a rope or cloth to another body by overwriting their position, mass
 * and velocity at the start of a step and handing the masses back at its end. Everything turns on
 * one list of records: a selection fills it, loading or restoring replaces it, and the solver, the
 * skinning update and the drawing walk it. Records name particles by index, so each walk that
 * touches the body tests the index again first. The start of a step stores the world place it
 * pinned, and the end of the step measures from that place to work out the pull on body0.
 */
#include "physics/collision/JointParticles.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/Transform.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/BodyParticles.h"
#include "physics/BodyRigid.h"
#include "physics/collision/JointKeys.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/MeshSkinned.h"

#include <cmath>

namespace {

const FactoryCreator<Joint, JointParticles> particles_creator(Joint::JOINT_PARTICLES);

// A file or state holds at most this many records.
const int MAX_ATTACHED = 1 << 24;

} // namespace

JointParticles::JointParticles() : Joint(JOINT_PARTICLES) {
    setWorldAnchor(vec3(0.0f));
    init(vec3(1.0f));
}

JointParticles::JointParticles(Body *body0, Body *body1) : Joint(JOINT_PARTICLES) {
    setBody0(body0);
    setBody1(body1);
    const int both = getBody0() != nullptr && getBody1() != nullptr;
    // The anchor is set before init, because init selects at once and centres the box on the
    // anchor as it is then. With either body missing the anchor goes to the world origin.
    setWorldAnchor(both ? get_body_position0() : vec3(0.0f));
    init(vec3(1.0f));
}

JointParticles::JointParticles(Body *body0, Body *body1, const vec3 &anchor, const vec3 &size)
    : Joint(JOINT_PARTICLES) {
    // Bodies, then anchor, then size: the selection that init starts needs all of them in place.
    setBody0(body0);
    setBody1(body1);
    setWorldAnchor(anchor);
    init(size);
}

JointParticles::~JointParticles() {
    BodyParticles *body = get_particles();
    if (body != nullptr && Body::isBody(body))
        release();
}

// Both setters end in a selection, so the list is built twice here. The second pass first gives
// back what the first one took, and its result is the one that stays.
void JointParticles::init(const vec3 &value) {
    setSize(value);
    setThreshold(0.001f);
}

void JointParticles::setSize(const vec3 &value) {
    // A NaN or infinite component leaves the old size and the old selection as they are, without a
    // log entry.
    if (!JointValues::finite(&value.x, 3))
        return;
    size = value;
    update_particles();
}

void JointParticles::setThreshold(float value) {
    if (!std::isfinite(value))
        return;
    // A negative threshold is stored as 0. Under a skinned ragdoll that keeps only particles lying
    // exactly on a vertex, since the drop test asks for a distance above the threshold.
    threshold = value > 0.0f ? value : 0.0f;
    update_particles();
}

// The result is in body0's frame. It refers into the list, so copy it before anything that
// selects, clears, loads or restores.
const vec3 &JointParticles::getParticlePosition(int num) const {
    static const vec3 zero(0.0f);
    if (num < 0 || num >= particles.size()) {
        Log::error("JointParticles::getParticlePosition(): bad particle number %d\n", num);
        return zero;
    }
    return particles[num].position;
}

float JointParticles::getParticleMass(int num) const {
    if (num < 0 || num >= particles.size()) {
        Log::error("JointParticles::getParticleMass(): bad particle number %d\n", num);
        return 0.0f;
    }
    return particles[num].mass;
}

/******************************************************************************\
 *
 * Selection
 *
\******************************************************************************/

BodyParticles *JointParticles::get_particles() const {
    // Null for a missing body1 and for one of another type, which is how the selection and the
    // solver turn into no-ops. The type test is also what makes the cast below valid.
    Body *body = getBody1();
    if (body == nullptr ||
        (body->getType() != Body::BODY_ROPE && body->getType() != Body::BODY_CLOTH))
        return nullptr;
    return static_cast<BodyParticles *>(body);
}

int JointParticles::is_ragdoll() const {
    return getBody0() != nullptr && getBody0()->getType() == Body::BODY_RAG_DOLL;
}

ObjectMeshSkinned *JointParticles::get_skinned() const {
    if (!is_ragdoll() || getBody0()->getObject() == nullptr ||
        getBody0()->getObject()->getType() != Node::OBJECT_MESH_SKINNED)
        return nullptr;
    auto *skinned = static_cast<ObjectMeshSkinned *>(getBody0()->getObject());
    // A skinned object without a mesh counts as none, so callers use getMeshSkinned() on the
    // result without a null test of their own.
    return skinned->getMeshSkinned() != nullptr ? skinned : nullptr;
}

// Tested at each use and not once at selection, because indices can also come from a file or a
// state, where their range is not checked.
int JointParticles::counts(const AttachedParticle &p, const BodyParticles *body) {
    return p.index >= 0 && p.index < body->getNumParticles();
}

// Reads the vertex in its present pose and carries it through body0's transform, since the skinned
// data are in that body's frame. On failure ret stays untouched, so a caller can fall back to
// another place. A record without a vertex holds -1 for both numbers and fails the same range test
// as one outside the mesh.
int JointParticles::get_skinned_position(ObjectMeshSkinned *skinned, const AttachedParticle &p,
                                         vec3 &ret) const {
    MeshSkinned *mesh = skinned->getMeshSkinned();
    if (p.surface < 0 || p.surface >= mesh->getNumSurfaces() || p.vertex < 0 ||
        p.vertex >= mesh->getNumSurfacePoints(p.surface))
        return 0;
    const vec4 &v = mesh->getSurfaceSkinnedData(p.surface, skinned->get_instance())[p.vertex];
    ret = get_body_transform0() * vec3(v.x, v.y, v.z);
    return 1;
}

// Gives every counted record's particle its place and mass back.
void JointParticles::release() {
    // The particle body must exist here: counts() reads it without a null test, so both callers
    // check it first. The places are rebuilt with body0's transform of this moment, not the one at
    // selection.
    BodyParticles *body = get_particles();
    const mat4 &m = get_body_transform0();
    for (const AttachedParticle &p : particles) {
        if (!counts(p, body))
            continue;
        body->setParticlePosition(p.index, m * p.position);
        body->setParticleMass(p.index, p.mass);
    }
}

void JointParticles::update_particles() {
    BodyParticles *body = get_particles();
    if (body == nullptr)
        return;
    // Release comes before the list is cleared, as the records are the only store of the
    // particles' own masses. It also comes before the loop below, which would otherwise record the
    // mass 0 of a particle held massless as its own.
    release();
    particles.clear();
    const mat4 &m = get_body_transform0();
    const mat4 im = inverse4(m);
    // The test runs in body0's frame, so the box turns with that body. With anchor0.x = 2 and
    // size.x = 1 the range is 1.5 to 2.5: a particle at 2.5 is taken, one at 2.6 is not.
    const vec3 lo = anchor0 - size * 0.5f, hi = anchor0 + size * 0.5f;
    for (int i = 0; i < body->getNumParticles(); i++) {
        const vec3 p = im * body->getParticlePosition(i);
        if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z &&
            p.z <= hi.z)
            particles.append({i, p, vec3(0.0f), body->getParticleMass(i), -1, -1});
    }
    ObjectMeshSkinned *skinned = get_skinned();
    // Without a skinned ragdoll the box alone decides, and the records keep surface and vertex at
    // -1.
    if (skinned == nullptr)
        return;
    MeshSkinned *mesh = skinned->getMeshSkinned();
    const int instance = skinned->get_instance();
    for (int k = 0; k < particles.size();) {
        AttachedParticle &p = particles[k];
        // Starts above any expected squared distance. If no enabled surface has a vertex it stays
        // 1e9, whose root is about 31623, so the particle is dropped under any smaller threshold.
        float best = 1e9f;
        // The surface number indexes both the mesh and the object's enabled flags, so the loop
        // stays within both counts.
        for (int s = 0; s < mesh->getNumSurfaces() && s < skinned->getNumSurfaces(); s++) {
            if (!skinned->isEnabled(s))
                continue;
            const vec4 *data = mesh->getSurfaceSkinnedData(s, instance);
            for (int v = 0; v < mesh->getNumSurfacePoints(s); v++) {
                // Compares squared distances, and the root is taken once after the search.
                // Particle and vertex are both in body0's frame here. On a tie the vertex found
                // first stays.
                const float d = length2(p.position - vec3(data[v].x, data[v].y, data[v].z));
                if (d < best) {
                    best = d;
                    p.surface = s;
                    p.vertex = v;
                }
            }
        }
        if (threshold < std::sqrt(best)) {
            // The last record fills the gap and k stays where it is, so the moved record is tested
            // next. With records A, B, C and A dropped, the list becomes C, B and C is looked at
            // now. The order of the records therefore changes.
            particles[k] = particles[particles.size() - 1];
            particles.resize(particles.size() - 1);
        } else {
            k++;
        }
    }
}

/******************************************************************************\
 *
 * Solver
 *
\******************************************************************************/

void JointParticles::solve_begin(float) {
    BodyParticles *body = get_particles();
    if (body == nullptr)
        return;
    const mat4 &m = get_body_transform0();
    ObjectMeshSkinned *skinned = get_skinned();
    // A ragdoll without a usable skinned mesh pins nothing.
    if (skinned == nullptr && is_ragdoll())
        return;
    BodyRigid *rigid0 = getBodyRigid0();
    // With mass 0 the particle cannot be moved by the rope or cloth solver in the usual sense of
    // an infinitely heavy point. It keeps its own mass only when body0 has a rigid part with mass
    // and no skinned mesh is followed.
    const int massless = skinned != nullptr || rigid0 == nullptr || rigid0->getMass() == 0.0f;
    for (AttachedParticle &p : particles) {
        if (!counts(p, body))
            continue;
        // A record without a vertex of the skinned object stays at its place in body0's frame.
        if (skinned == nullptr || !get_skinned_position(skinned, p, p.world_position))
            p.world_position = m * p.position;
        body->setParticlePosition(p.index, p.world_position);
        body->setParticleMass(p.index, massless ? 0.0f : p.mass);
        // The rigid part's velocity is taken at the pinned point, so rotation counts as well as
        // translation. Particles on a skinned vertex start the step at rest.
        const vec3 velocity = skinned == nullptr && rigid0 != nullptr
                                  ? rigid0->getWorldVelocity(p.world_position)
                                  : vec3(0.0f);
        body->setParticleVelocity(p.index, velocity);
        body->setParticlePinned(p.index, 1);
    }
}

void JointParticles::solve_end(float ifps) {
    BodyParticles *body = get_particles();
    if (body == nullptr)
        return;
    // Masses go back before the test for a rigid part, so they return even when there is nothing
    // to push. The impulse loop below also depends on it: it reads the particle mass from the
    // body, which may have been set to 0 for the step.
    for (const AttachedParticle &p : particles) {
        if (counts(p, body))
            body->setParticleMass(p.index, p.mass);
    }
    BodyRigid *rigid0 = getBodyRigid0();
    if (rigid0 == nullptr)
        return;
    for (const AttachedParticle &p : particles) {
        if (!counts(p, body))
            continue;
        const vec3 d = body->getParticlePosition(p.index) - p.world_position;
        // With a particle mass of 0.5, a body mass of 2 and a step of 1/60, k is 60, so a
        // displacement of 0.01 gives an impulse of 0.6. The step length must not be 0.
        const float k = body->getParticleMass(p.index) * body->getMass() / ifps;
        rigid0->addWorldImpulse(p.world_position, d * k);
    }
}

void JointParticles::update_skinning() {
    BodyParticles *body = get_particles();
    ObjectMeshSkinned *skinned = get_skinned();
    if (body == nullptr || skinned == nullptr)
        return;
    for (AttachedParticle &p : particles) {
        // Records without a valid vertex are left alone here; their place was set at the start of
        // the step.
        if (!counts(p, body) || !get_skinned_position(skinned, p, p.world_position))
            continue;
        body->setParticlePosition(p.index, p.world_position);
        body->setParticleVelocity(p.index, vec3(0.0f));
    }
}

void JointParticles::renderVisualizer(const vec4 &color) const {
    Visualizer *visualizer = engine_globals.visualizer;
    if (!isEnabled() || visualizer == nullptr)
        return;
    const mat4 &m = get_body_transform0();
    const float s = visualizer->getScale(m * anchor0);
    BodyParticles *body = get_particles();
    if (body == nullptr)
        return;
    // The box is drawn with body0's transform and the anchor offset, matching the space in which
    // particles are selected.
    visualizer->renderBox(size, m * translate(anchor0), color);
    for (const AttachedParticle &p : particles) {
        if (counts(p, body))
            visualizer->renderPoint3D(body->getParticlePosition(p.index), s * 0.25f * 0.1f,
                                      color);
    }
}

Joint *JointParticles::clone() const {
    // The new joint has no bodies yet, so its constructor selects nothing. The fields are then
    // assigned directly, which gives the copy the same records instead of a fresh selection.
    auto *joint = new JointParticles();
    joint->size = size;
    joint->threshold = threshold;
    joint->particles = particles;
    copy(joint);
    return joint;
}

/******************************************************************************\
 *
 * Element and states
 *
\******************************************************************************/

namespace {

// Indices, surfaces and vertices are not judged here, because out-of-range ones are skipped when
// they are used.
int attachedFinite(const Vector<JointParticles::AttachedParticle> &list) {
    for (const JointParticles::AttachedParticle &p : list) {
        if (!JointValues::finite(&p.position.x, 3) || !std::isfinite(p.mass))
            return 0;
    }
    return 1;
}

// The "particles" element into a list: 1 when it holds the three arrays of num_particles
// entries (and a vertex array of twice that, when present); 0 for a bad one; -1 without the
// arrays, which keeps the list.
int attachedRead(const Xml *xml, Vector<JointParticles::AttachedParticle> &list) {
    if (!xml->isChild("indices") || !xml->isChild("positions") || !xml->isChild("masses"))
        return -1;
    const int num = xml->getIntArg("num_particles");
    // The upper bound also keeps the products below inside an int: 3 * 16777216 is 50331648.
    if (num < 0 || num > MAX_ATTACHED)
        return 0;
    Vector<int> indices, vertices;
    Vector<float> positions, masses;
    xml->getChild("indices")->getIntArrayData(indices);
    xml->getChild("positions")->getFloatArrayData(positions);
    xml->getChild("masses")->getFloatArrayData(masses);
    if (indices.size() != num || positions.size() != 3 * num || masses.size() != num)
        return 0;
    if (xml->isChild("vertex")) {
        xml->getChild("vertex")->getIntArrayData(vertices);
        if (vertices.size() != 2 * num)
            return 0;
    }
    list.clear();
    for (int i = 0; i < num; i++) {
        JointParticles::AttachedParticle p{};
        p.index = indices[i];
        p.position = vec3(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
        p.mass = masses[i];
        // The vertex array holds pairs, so record 2 has its surface at entry 4 and its vertex at
        // entry 5. Without the array both become -1, the mark for a record that follows no vertex.
        p.surface = vertices.size() ? vertices[2 * i] : -1;
        p.vertex = vertices.size() ? vertices[2 * i + 1] : -1;
        list.append(p);
    }
    return attachedFinite(list);
}

} // namespace

int JointParticles::loadWorld(const Xml *xml) {
    JointValues values;
    // Everything is read into locals that start from the present values, so a key that is absent
    // changes nothing.
    vec3 read_size = size;
    float read_threshold = threshold;
    values.key(xml, "size", read_size);
    values.key(xml, "threshold", read_threshold);
    Vector<AttachedParticle> list = particles;
    const int read = xml->isChild("particles") ? attachedRead(xml->getChild("particles"), list) : -1;
    if (!values.ok || read == 0) {
        Log::error("JointParticles::loadWorld(): bad value\n");
        return 0;
    }
    if (!Joint::loadWorld(xml))
        return 0;
    // Assigned only after the base has loaded too, so a refused element leaves these three members
    // as they were. The setters are avoided because their selection would replace the records just
    // read.
    size = read_size;
    threshold = read_threshold;
    particles = list;
    return 1;
}

int JointParticles::saveWorld(Xml *xml) const {
    jointSaveKey(xml, "size", &size.x, 3);
    xml->addChild("threshold")->setFloatData(threshold);
    if (particles.size() > 0) {
        Xml *element = xml->addChild("particles");
        element->setIntArg("num_particles", particles.size());
        Vector<int> indices, vertices;
        Vector<float> positions, masses;
        int followed = 0;
        for (const AttachedParticle &p : particles) {
            indices.append(p.index);
            for (int k = 0; k < 3; k++)
                positions.append(p.position[k]);
            masses.append(p.mass);
            vertices.append(p.surface);
            vertices.append(p.vertex);
            // One record with a vertex is enough to write the array for all of them; the others
            // then store -1 pairs to keep the positions aligned.
            followed = followed || p.surface != -1 || p.vertex != -1;
        }
        element->addChild("indices")->setIntArrayData(indices);
        element->addChild("positions")->setFloatArrayData(positions);
        element->addChild("masses")->setFloatArrayData(masses);
        if (followed)
            element->addChild("vertex")->setIntArrayData(vertices);
    }
    return Joint::saveWorld(xml);
}

// The order of the fields is the format: restoreState reads them in the same order, and the base's
// part follows the records.
int JointParticles::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.v3(size);
    out.f32(threshold);
    out.i32(particles.size());
    for (const AttachedParticle &p : particles) {
        out.i32(p.index);
        out.v3(p.position);
        out.f32(p.mass);
        out.i32(p.surface);
        out.i32(p.vertex);
    }
    return out.ok && Joint::saveState(stream);
}

int JointParticles::restoreState(Stream &stream) {
    StateReader in(stream);
    JointValues values;
    vec3 read_size;
    float read_threshold = 0.0f;
    int num = 0;
    values.field(in, read_size);
    values.field(in, read_threshold);
    in.i32(num);
    Vector<AttachedParticle> list;
    // Records are read while the stream holds them: a count beyond the bytes present ends the
    // read instead of a large allocation.
    for (int i = 0; i < num && in.ok; i++) {
        AttachedParticle p{};
        in.i32(p.index);
        in.v3(p.position);
        in.f32(p.mass);
        in.i32(p.surface);
        in.i32(p.vertex);
        if (in.ok)
            list.append(p);
    }
    if (!in.ok) {
        Log::error("JointParticles::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!values.ok || num < 0 || !attachedFinite(list)) {
        Log::error("JointParticles::restoreState(): bad value\n");
        return 0;
    }
    if (!Joint::restoreState(stream))
        return 0;
    // Stored directly, as in loadWorld, so the restored records survive.
    size = read_size;
    threshold = read_threshold;
    particles = list;
    return 1;
}
