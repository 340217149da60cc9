// BodyParticles: the settings and particles in the "body" element and the binary state.
//
// The element, before the base's keys: "collision" as an argument, written only when 0; the
// other settings as child elements written where they differ from a new body's ("radius" by
// 1e-6 or more, "itransform" when not the identity); "particles" with its "num_particles"
// argument and x, y, z, mass per particle as float data, written when there are particles.
//
// The state, before the base's: collision (byte), collision mask and number of iterations
// (int32), distance, mass, radius and the nine constraint and contact settings (float32), the
// inverse transform (16 float32), the particle count (int32) and per particle its position,
// velocity and old position (3 float32 each) and mass (float32). The snapshot form holds the
// inverse transform and the particles only, then the base's flags.

#include "physics/BodyParticles.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathConstants.h"
#include "math/MathLib.h"
#include "render/resources/StateStream.h"
#include "world/Node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// One row per float setting. The same row number indexes ParticleRecord::values, the list filled
// by particleSettings and the calls in particleApply, so a setting added, removed or moved has to
// change in all of them, together with the array sizes of 12.
struct ParticleSetting {
    // The name of the child element, also quoted in the error for a value that is not finite.
    const char *key;
    // Only compared against when saving. Loading does not use it: a missing child leaves the
    // body's present value.
    float fallback;
};

// The float settings in the order of the state.
const ParticleSetting PARTICLE_SETTINGS[12] = {
    {"distance", 1e9f},
    {"mass", 1.0f},
    {"radius", 0.5f},
    {"rigidity", 0.0f},
    {"friction", 0.5f},
    {"restitution", 0.5f},
    {"linear_damping", 0.0f},
    {"linear_stretch", 1.0f},
    {"linear_threshold", 1e9f},
    {"angular_threshold", 1e9f},
    {"linear_restitution", 1.0f},
    {"angular_restitution", 1.0f},
};
// The row of "radius" in the table, the one setting that write_particles compares with a
// tolerance.
constexpr int PARTICLE_RADIUS = 2;

// Compares bytes, not numbers: a matrix holding -0.0 where the identity has 0.0 counts as
// different and is simply written out.
int particleIdentity(const mat4 &m) {
    return memcmp(m.mat, mat4_identity.mat, sizeof(m.mat)) == 0;
}

// Fills values in table order, row 8 being the linear threshold here, in PARTICLE_SETTINGS and in
// particleApply. Both the element and the state go through this list, so a swapped pair here would
// store two settings under each other's places.
void particleSettings(const BodyParticles &body, float *values) {
    const float read[12] = {body.getDistance(),
                            body.getMass(),
                            body.getRadius(),
                            body.getRigidity(),
                            body.getFriction(),
                            body.getRestitution(),
                            body.getLinearDamping(),
                            body.getLinearStretch(),
                            body.getLinearThreshold(),
                            body.getAngularThreshold(),
                            body.getLinearRestitution(),
                            body.getAngularRestitution()};
    std::copy(read, read + 12, values);
}

// Through the setters, so that their clamps apply.
void particleApply(BodyParticles &body, const float *values) {
    body.setDistance(values[0]);
    body.setMass(values[1]);
    body.setRadius(values[2]);
    body.setRigidity(values[3]);
    body.setFriction(values[4]);
    body.setRestitution(values[5]);
    body.setLinearDamping(values[6]);
    body.setLinearStretch(values[7]);
    body.setLinearThreshold(values[8]);
    body.setAngularThreshold(values[9]);
    body.setLinearRestitution(values[10]);
    body.setAngularRestitution(values[11]);
}

// False as soon as one component is NaN or infinite.
int particleFinite(const vec3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

/******************************************************************************\
 *
 * Element
 *
\******************************************************************************/

int BodyParticles::read_linear(const Xml *xml, Vector<LinearConstraint> &list) const {
    if (!xml->isChild("linear"))
        return 1;
    const Xml *child = xml->getChild("linear");
    if (!child->isArg("num_linear") || !child->isChild("indices") || !child->isChild("lengths"))
        return 1;
    const int num = child->getIntArg("num_linear");
    Vector<int> indices;
    Vector<float> lengths;
    child->getChild("indices")->getIntArrayData(indices);
    child->getChild("lengths")->getFloatArrayData(lengths);
    // The product is taken in 64 bits because twice a large count, such as 1500000000, does not
    // fit an int. For num 3 there must be exactly 6 indices and 3 lengths. Whether the indices
    // name particles is not tested here; that is check_linear's part.
    if (num < 0 || indices.size() != 2LL * num || lengths.size() != num) {
        Log::error("%s::loadWorld(): bad linear constraints\n", getTypeName());
        return 0;
    }
    // Reached only once the sizes agree, so a refused element leaves the caller's list as it was.
    list.resize(num);
    for (int i = 0; i < num; i++)
        list[i] = {indices[2 * i], indices[2 * i + 1], lengths[i]};
    return 1;
}

void BodyParticles::write_linear(Xml *xml, const Vector<LinearConstraint> &list) {
    // An empty list leaves no "linear" child, which read_linear accepts with 1 and without
    // touching its list.
    if (list.size() == 0)
        return;
    Xml *child = xml->addChild("linear");
    child->setIntArg("num_linear", list.size());
    Vector<int> indices;
    Vector<float> lengths;
    for (const LinearConstraint &c : list) {
        indices.append(c.a);
        indices.append(c.b);
        lengths.append(c.rest);
    }
    child->addChild("indices")->setIntArrayData(indices);
    child->addChild("lengths")->setFloatArrayData(lengths);
}

void BodyParticles::read_linear(StateReader &in, Vector<LinearConstraint> &list) {
    // The fields must come in the order write_linear puts them. Nothing is returned, so a short
    // read has to be looked for in the reader's ok, and the indices still need check_linear.
    readList(in, list, [](LinearConstraint &c, StateReader &r) {
        r.i32(c.a);
        r.i32(c.b);
        r.f32(c.rest);
    });
}

void BodyParticles::write_linear(StateWriter &out, const Vector<LinearConstraint> &list) {
    writeList(out, list, [](const LinearConstraint &c, StateWriter &w) {
        w.i32(c.a);
        w.i32(c.b);
        w.f32(c.rest);
    });
}

// relax_linear indexes the particle arrays without a test, so a list has to pass here before it is
// used. With num 4 the valid indices are 0 to 3. The count is a parameter so that a list can be
// held against particles that are read but not yet applied. A constraint from a particle to itself
// passes; relax_linear skips it because its length is 0.
int BodyParticles::check_linear(const Vector<LinearConstraint> &list, int num,
                                const char *function) const {
    for (const LinearConstraint &c : list) {
        if (c.a < 0 || c.a >= num || c.b < 0 || c.b >= num || !std::isfinite(c.rest)) {
            Log::error("%s::%s(): bad linear constraint\n", getTypeName(), function);
            return 0;
        }
    }
    return 1;
}

// Works on the record alone, starting each setting from the body's present value and replacing it
// where the element has a child. The values are stored unclamped; the setters clamp them when the
// record is applied.
int BodyParticles::read_particles(const Xml *xml, ParticleRecord &record, int &num) const {
    record.ints[0] = xml->isArg("collision") ? xml->getBoolArg("collision") : collision;
    record.ints[1] = xml->isChild("collision_mask") ? xml->getChild("collision_mask")->getIntData()
                                                    : collision_mask;
    record.ints[2] = xml->isChild("num_iterations") ? xml->getChild("num_iterations")->getIntData()
                                                    : num_iterations;
    particleSettings(*this, record.values);
    for (int i = 0; i < 12; i++) {
        const ParticleSetting &s = PARTICLE_SETTINGS[i];
        if (xml->isChild(s.key))
            record.values[i] = xml->getChild(s.key)->getFloatData();
        // Tested for every row, including those taken from the body itself.
        if (!std::isfinite(record.values[i])) {
            Log::error("BodyParticles::loadWorld(): bad \"%s\" value\n", s.key);
            return 0;
        }
    }
    record.itransform = itransform;
    if (xml->isChild("itransform") &&
        (!xml_get_mat4(xml->getChild("itransform"), record.itransform) ||
         !isFinite(record.itransform.mat, 16))) {
        Log::error("BodyParticles::loadWorld(): bad \"itransform\" value\n");
        return 0;
    }
    // The answer when there is no "particles" child, since the body then keeps the particles it
    // has.
    num = positions.size();
    if (!xml->isChild("particles"))
        return 1;
    const Xml *particles = xml->getChild("particles");
    Vector<float> data;
    // A "particles" child without the argument counts as 0 particles and passes with no data read.
    // Applying it empties the body, unlike a missing child.
    num = particles->isArg("num_particles") ? particles->getIntArg("num_particles") : 0;
    if (num > 0)
        particles->getFloatArrayData(data);
    // The count is widened before the multiplication: 1073741824 particles would need 4294967296
    // floats, which an int cannot hold.
    if (num < 0 || (long long)num * 4 != data.size() || !isFinite(data.get(), data.size())) {
        Log::error("BodyParticles::loadWorld(): bad particles\n");
        return 0;
    }
    // Only positions and masses are filled. The element carries no velocities or old positions, so
    // those two arrays of the record stay empty and must not be read when it is applied.
    record.positions.resize(num);
    record.masses.resize(num);
    for (int i = 0; i < num; i++) {
        record.positions[i] = vec3(data[4 * i], data[4 * i + 1], data[4 * i + 2]);
        record.masses[i] = data[4 * i + 3];
    }
    return 1;
}

void BodyParticles::apply_particles(const Xml *xml, const ParticleRecord &record) {
    setCollision(record.ints[0]);
    setCollisionMask(record.ints[1]);
    setNumIterations(record.ints[2]);
    particleApply(*this, record.values);
    itransform = record.itransform;
    if (!xml->isChild("particles"))
        return;
    positions = record.positions;
    // Has to follow the assignment of positions and precede the loop, which indexes the other
    // arrays up to the new length.
    resize_particles();
    for (int i = 0; i < positions.size(); i++) {
        old_positions[i] = positions[i];
        masses[i] = record.masses[i];
        // A mass of 4 gives 0.25. A mass of 0 gives 0 instead of a division by zero, and
        // relax_linear then never moves that particle.
        imasses[i] = masses[i] != 0.0f ? 1.0f / masses[i] : 0.0f;
    }
    update_bounds();
}

int BodyParticles::loadWorld(const Xml *xml) {
    ParticleRecord record;
    int num = 0;
    if (!read_particles(xml, record, num))
        return 0;
    apply_particles(xml, record);
    return Body::loadWorld(xml);
}

int BodyParticles::write_particles(Xml *xml) const {
    if (!collision)
        xml->setBoolArg("collision", 0);
    if (collision_mask != 1)
        xml->addChild("collision_mask")->setIntData(collision_mask);
    if (num_iterations != 1)
        xml->addChild("num_iterations")->setIntData(num_iterations);
    float values[12];
    particleSettings(*this, values);
    for (int i = 0; i < 12; i++) {
        const ParticleSetting &s = PARTICLE_SETTINGS[i];
        const float value = values[i];
        // Radius 0.5000005 is within the tolerance of 0.5 and is not written, while any other
        // setting is written for the smallest difference.
        const int differs =
            i == PARTICLE_RADIUS ? std::fabs(value - s.fallback) >= 1e-6f : value != s.fallback;
        if (differs)
            xml->addChild(s.key)->setFloatData(value);
    }
    if (!particleIdentity(itransform))
        xml_set_mat4(xml->addChild("itransform"), itransform);
    // Without the child a later load keeps whatever particles the reading body has.
    if (positions.size() == 0)
        return 1;
    Xml *particles = xml->addChild("particles");
    particles->setIntArg("num_particles", positions.size());
    Vector<float> data;
    // Four floats per particle: particle 2 takes entries 8 to 11, with its mass in entry 11.
    data.resize(positions.size() * 4);
    for (int i = 0; i < positions.size(); i++) {
        data[4 * i] = positions[i].x;
        data[4 * i + 1] = positions[i].y;
        data[4 * i + 2] = positions[i].z;
        data[4 * i + 3] = masses[i];
    }
    return particles->setFloatArrayData(data);
}

int BodyParticles::saveWorld(Xml *xml) const {
    return write_particles(xml) && Body::saveWorld(xml);
}

/******************************************************************************\
 *
 * State
 *
\******************************************************************************/

int BodyParticles::write_particles(Stream &stream, int full) const {
    StateWriter out(stream);
    // Nothing in the stream tells the full form from the snapshot, so the reader must be called
    // with the same value of full.
    if (full) {
        out.byte(collision);
        out.i32(collision_mask);
        out.i32(num_iterations);
        float values[12];
        particleSettings(*this, values);
        for (float value : values)
            out.f32(value);
    }
    out.m4(itransform);
    out.i32(positions.size());
    for (int i = 0; i < positions.size(); i++) {
        out.v3(positions[i]);
        out.v3(velocities[i]);
        out.v3(old_positions[i]);
        out.f32(masses[i]);
    }
    return out.ok;
}

// Fills only the record. It consumes the particle part in the exact order of write_particles,
// which leaves the stream at the start of the base's part.
int BodyParticles::read_particles(Stream &stream, ParticleRecord &record, int full) const {
    StateReader in(stream);
    const char *function = full ? "restoreState" : "restore_flags";
    if (full) {
        unsigned char flag = 0;
        in.byte(flag);
        // Any nonzero byte is accepted; setCollision turns it into 1.
        record.ints[0] = flag;
        in.i32(record.ints[1]);
        in.i32(record.ints[2]);
        for (float &value : record.values)
            in.f32(value);
    }
    in.m4(record.itransform);
    int num = 0;
    in.count(num);
    // The arrays grow with what is read: a count beyond the bytes ends in a short read.
    for (int i = 0; i < num && in.ok; i++) {
        vec3 p, v, o;
        float m = 0.0f;
        in.v3(p);
        in.v3(v);
        in.v3(o);
        in.f32(m);
        // The reader's ok comes first, so values left over from a short read are not judged here;
        // that case is reported after the loop.
        if (in.ok &&
            !(particleFinite(p) && particleFinite(v) && particleFinite(o) && std::isfinite(m))) {
            Log::error("BodyParticles::%s(): bad particle values\n", function);
            return 0;
        }
        record.positions.append(p);
        record.velocities.append(v);
        record.old_positions.append(o);
        record.masses.append(m);
    }
    if (!in.ok) {
        Log::error("BodyParticles::%s(): bad particles\n", function);
        return 0;
    }
    // In the snapshot form the settings of the record were never filled, so they must not be
    // examined.
    if ((full && !isFinite(record.values, 12)) || !isFinite(record.itransform.mat, 16)) {
        Log::error("BodyParticles::%s(): bad settings\n", function);
        return 0;
    }
    return 1;
}

// With full 0 the settings of the record are unset and the body keeps its own. The particles are
// replaced in both forms, even when their number differs from the body's.
void BodyParticles::apply_particles(const ParticleRecord &record, int full) {
    if (full) {
        setCollision(record.ints[0]);
        setCollisionMask(record.ints[1]);
        setNumIterations(record.ints[2]);
        particleApply(*this, record.values);
    }
    itransform = record.itransform;
    positions = record.positions;
    // Pinning is not part of the record: the particles come out unpinned, and the end of a step
    // pins those of mass 0 again. The saved velocities and old positions must be copied after this
    // call, which resets them.
    resize_particles();
    for (int i = 0; i < positions.size(); i++) {
        velocities[i] = record.velocities[i];
        old_positions[i] = record.old_positions[i];
        masses[i] = record.masses[i];
        imasses[i] = masses[i] != 0.0f ? 1.0f / masses[i] : 0.0f;
    }
    update_bounds();
}

int BodyParticles::saveState(Stream &stream) const {
    return write_particles(stream, 1) && Body::saveState(stream);
}

int BodyParticles::restoreState(Stream &stream) {
    ParticleRecord record;
    // The base's part follows in the stream, so it is read before the particles are applied. If
    // either part is refused, the particles and their settings stay as they were.
    if (!read_particles(stream, record, 1) || !Body::restoreState(stream))
        return 0;
    apply_particles(record, 1);
    return 1;
}

int BodyParticles::save_flags(Stream &stream) const {
    return write_particles(stream, 0) && Body::save_flags(stream);
}

int BodyParticles::restore_flags(Stream &stream) {
    ParticleRecord record;
    // The same order as restoreState, with the snapshot form: settings such as mass or friction
    // changed since the snapshot are not rolled back.
    if (!read_particles(stream, record, 0) || !Body::restore_flags(stream))
        return 0;
    apply_particles(record, 0);
    return 1;
}
