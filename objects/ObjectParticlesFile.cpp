// The particle object's clone, world-file element and saved state. Every parameter goes through
// one record, in the element's key order: it is read from the object or the input first and
// handed to the setters only when every value is finite, so a bad element changes nothing.

#include "objects/ObjectParticles.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "objects/ObjectXmlValues.h"
#include "render/resources/StateStream.h"

#include <cmath>

namespace {

using Self = ObjectParticles;

// An int, flag or float parameter, with its default (a key at its default is not written).
struct ScalarKey {
    // One row describes one parameter. The kind decides which accessor pair is filled: 'f' uses
    // the float pair, 'i' and 'b' the int pair, and the other two pointers are null, so code must
    // look at the kind before it calls through them.
    const char *key;
    char kind; // 'i' int, 'b' flag, 'f' float
    // Held as a float for every kind and turned back with int() for ints and flags. A float holds
    // whole numbers exactly up to 2^24, so a larger int default could be rounded.
    float def;
    int (Self::*get_int)() const;
    void (Self::*set_int)(int);
    float (Self::*get_float)() const;
    void (Self::*set_float)(float);
};

constexpr ScalarKey int_key(const char *key, char kind, float def, int (Self::*get)() const,
                            void (Self::*set)(int)) {
    return {key, kind, def, get, set, nullptr, nullptr};
}

constexpr ScalarKey float_key(const char *key, float def, float (Self::*get)() const,
                              void (Self::*set)(float)) {
    return {key, 'f', def, nullptr, nullptr, get, set};
}

// The row number also indexes scalars and ints in ParticlesValues, and rows are applied and
// written from top to bottom. A new parameter needs just a row here. Its default must match what a
// newly made object holds: a value equal to the default is left out of the file, and loading then
// keeps whatever the object has.
const ScalarKey scalar_keys[] = {
    int_key("particles_type", 'i', 0, &Self::getParticlesType, &Self::setParticlesType),
    int_key("warming", 'b', 1, &Self::getWarming, &Self::setWarming),
    int_key("depth_sort", 'b', 0, &Self::getDepthSort, &Self::setDepthSort),
    int_key("variation_x", 'b', 0, &Self::getVariationX, &Self::setVariationX),
    int_key("variation_y", 'b', 0, &Self::getVariationY, &Self::setVariationY),
    int_key("texture_atlas", 'b', 0, &Self::getTextureAtlas, &Self::setTextureAtlas),
    int_key("intersection", 'b', 0, &Self::getIntersection, &Self::setIntersection),
    int_key("collision", 'b', 0, &Self::getCollision, &Self::setCollision),
    int_key("culling", 'b', 0, &Self::getCulling, &Self::setCulling),
    float_key("spawn_rate", 20, &Self::getSpawnRate, &Self::setSpawnRate),
    float_key("spawn_scale", 1, &Self::getSpawnScale, &Self::setSpawnScale),
    float_key("spawn_threshold", 0, &Self::getSpawnThreshold, &Self::setSpawnThreshold),
    int_key("physical_mask", 'i', 1, &Self::getPhysicalMask, &Self::setPhysicalMask),
    float_key("physical_mass", 0, &Self::getPhysicalMass, &Self::setPhysicalMass),
    float_key("length_stretch", 0, &Self::getLengthStretch, &Self::setLengthStretch),
    float_key("linear_damping", 0, &Self::getLinearDamping, &Self::setLinearDamping),
    float_key("angular_damping", 0, &Self::getAngularDamping, &Self::setAngularDamping),
    float_key("growth_damping", 0, &Self::getGrowthDamping, &Self::setGrowthDamping),
    float_key("restitution", 0.5f, &Self::getRestitution, &Self::setRestitution),
    float_key("roughness", 0, &Self::getRoughness, &Self::setRoughness),
    int_key("emitter_type", 'i', 0, &Self::getEmitterType, &Self::setEmitterType),
    int_key("emitter_enabled", 'b', 0, &Self::isEmitterEnabled, &Self::setEmitterEnabled),
    int_key("emitter_based", 'b', 0, &Self::isEmitterBased, &Self::setEmitterBased),
    int_key("emitter_shift", 'b', 0, &Self::isEmitterShift, &Self::setEmitterShift),
    int_key("emitter_continuous", 'b', 1, &Self::isEmitterContinuous,
            &Self::setEmitterContinuous),
    int_key("emitter_sequence", 'i', 0, &Self::getEmitterSequence, &Self::setEmitterSequence),
    int_key("emitter_limit", 'i', 10000, &Self::getEmitterLimit, &Self::setEmitterLimit),
    int_key("emitter_sync", 'b', 1, &Self::getEmitterSync, &Self::setEmitterSync),
};
constexpr int NUM_SCALARS = sizeof(scalar_keys) / sizeof(scalar_keys[0]);

// A single default serves all three components, so emitter_spread with 1 means (1, 1, 1).
struct VectorKey {
    const char *key;
    float def;
    const vec3 &(Self::*get)() const;
    void (Self::*set)(const vec3 &);
};

// Gravity is written after the pairs.
const VectorKey vector_keys[] = {
    {"emitter_size", 0, &Self::getEmitterSize, &Self::setEmitterSize},
    {"emitter_direction", 0, &Self::getEmitterDirection, &Self::setEmitterDirection},
    {"emitter_spread", 1, &Self::getEmitterSpread, &Self::setEmitterSpread},
    {"emitter_velocity", 0, &Self::getEmitterVelocity, &Self::setEmitterVelocity},
    {"gravity", 0, &Self::getGravity, &Self::setGravity},
};
// Unlike the other counts this one is written by hand, so it must change with the number of rows.
constexpr int NUM_VECTORS = 5;
// The index of the gravity row. The loops that run before the pairs stop at this index, so gravity
// has to stay the last row; a row placed after it would be read but neither applied nor written.
constexpr int GRAVITY = 4;

// Mean and spread share one setter, so the two values are read, compared and written together.
struct PairKey {
    const char *mean_key;
    const char *spread_key;
    float mean_def, spread_def;
    float (Self::*get_mean)() const;
    float (Self::*get_spread)() const;
    void (Self::*set)(float, float);
};

// Builds a row from the two spellings of a name. PARTICLES_PAIR(life, Life, 1, 0.5f) gives the
// keys "life_mean" and "life_spread", the defaults 1 and 0.5, and pointers to getLifeMean,
// getLifeSpread and setLife.
#define PARTICLES_PAIR(name, Name, mean, spread)                                                  \
    {#name "_mean", #name "_spread", mean, spread, &Self::get##Name##Mean,                       \
     &Self::get##Name##Spread, &Self::set##Name}

const PairKey pair_keys[] = {
    PARTICLES_PAIR(delay, Delay, 0, 0),       PARTICLES_PAIR(period, Period, 0, 0),
    PARTICLES_PAIR(duration, Duration, 1e9f, 0), PARTICLES_PAIR(life, Life, 1, 0.5f),
    PARTICLES_PAIR(velocity, Velocity, 1, 0.5f), PARTICLES_PAIR(angle, Angle, 0, 180),
    PARTICLES_PAIR(rotation, Rotation, 0, 0), PARTICLES_PAIR(radius, Radius, 1, 0.5f),
    PARTICLES_PAIR(growth, Growth, 0, 0),
};

#undef PARTICLES_PAIR

constexpr int NUM_PAIRS = sizeof(pair_keys) / sizeof(pair_keys[0]);

// The record's constructor fills this struct by position, so the order of the fields must match
// the list there. The initial values are for force elements that leave keys out. The transform is
// relative to the emitter when attached, else in world space.
struct ForceValues {
    int attached = 1;
    mat4 transform;
    float radius = 1.0f, attenuation = 1.0f, attractor = 0.0f, rotator = 0.0f;
};

// Filled by position like ForceValues, so a field added or moved here must be added or moved in
// the record's constructor too.
struct DeflectorValues {
    int type = OBJECT_PARTICLES_DEFLECTOR_REFLECTOR;
    int attached = 1;
    mat4 transform;
    vec3 size = vec3(1.0f, 1.0f, 0.0f);
    float restitution = 0.85f, roughness = 0.0f;
};

// Checks num consecutive floats and rejects NaN and both infinities. Callers pass the address of a
// vector's x with a count of 3, which relies on x, y and z lying next to each other.
int finite(const float *values, int num) {
    for (int i = 0; i < num; i++) {
        if (!std::isfinite(values[i]))
            return 0;
    }
    return 1;
}

// The tolerance holds per axis. A NaN makes the comparison false, so such a vector does not pass
// for its default.
int near(const vec3 &v, float value) {
    return std::fabs(v.x - value) <= 1e-6f && std::fabs(v.y - value) <= 1e-6f &&
           std::fabs(v.z - value) <= 1e-6f;
}

// Every parameter of a particle object but its Object part, its seed and its particles.
struct ParticlesValues {
    // Both arrays have a slot for every row of scalar_keys, and the row's kind tells which of the
    // two is in use. The unused slot stays zero, so findBad can test all of scalars without
    // looking at the kind.
    float scalars[NUM_SCALARS] = {};
    int ints[NUM_SCALARS] = {};
    vec3 vectors[NUM_VECTORS];
    float pairs[NUM_PAIRS][2] = {};
    Vector<ForceValues> forces;
    Vector<DeflectorValues> deflectors;

    explicit ParticlesValues(const Self &object);
    void apply(Self &object) const;
    void read(const Xml *xml);
    void write(Xml *xml) const;
    // The key of the first value that is not finite, or null.
    const char *findBad() const;
};

// Takes a full snapshot of the object. For loading, this snapshot is also the starting point: read
// overwrites the keys it finds, and the rest keep the object's present values.
ParticlesValues::ParticlesValues(const Self &object) {
    for (int i = 0; i < NUM_SCALARS; i++) {
        const ScalarKey &k = scalar_keys[i];
        if (k.kind == 'f')
            scalars[i] = (object.*k.get_float)();
        else
            ints[i] = (object.*k.get_int)();
    }
    for (int i = 0; i < NUM_VECTORS; i++) {
        const VectorKey &k = vector_keys[i];
        vectors[i] = (object.*k.get)();
    }
    for (int i = 0; i < NUM_PAIRS; i++) {
        const PairKey &k = pair_keys[i];
        pairs[i][0] = (object.*k.get_mean)();
        pairs[i][1] = (object.*k.get_spread)();
    }
    // Free forces and deflectors are recorded in world space, so the record does not depend on
    // this object's origin and can be applied to an object with another one.
    for (int i = 0; i < object.getNumForces(); i++)
        forces.append({object.isForceAttached(i), object.getForceTransform(i),
                       object.getForceRadius(i), object.getForceAttenuation(i),
                       object.getForceAttractor(i), object.getForceRotator(i)});
    for (int i = 0; i < object.getNumDeflectors(); i++)
        deflectors.append({object.getDeflectorType(i), object.isDeflectorAttached(i),
                           object.getDeflectorTransform(i), object.getDeflectorSize(i),
                           object.getDeflectorRestitution(i), object.getDeflectorRoughness(i)});
}

// Forces and deflectors are appended after those the object has: the record lists them all, so
// the object's own are dropped first.
void ParticlesValues::apply(Self &object) const {
    // Setters run in table order and may clamp, so afterwards the object can hold values that
    // differ from the record.
    for (int i = 0; i < NUM_SCALARS; i++) {
        const ScalarKey &k = scalar_keys[i];
        if (k.kind == 'f')
            (object.*k.set_float)(scalars[i]);
        else
            (object.*k.set_int)(ints[i]);
    }
    for (int i = 0; i < GRAVITY; i++) {
        const VectorKey &k = vector_keys[i];
        (object.*k.set)(vectors[i]);
    }
    // Setting the period or the duration restarts the emitter's timers: a pair that did not
    // change is left alone.
    for (int i = 0; i < NUM_PAIRS; i++) {
        const PairKey &k = pair_keys[i];
        // Exact comparison works here, since an untouched pair is the same float that the getter
        // returned for the snapshot. If an element changes just the duration, setDuration is the
        // one pair setter called. A change in either half sends both.
        if (pairs[i][0] != (object.*k.get_mean)() || pairs[i][1] != (object.*k.get_spread)())
            (object.*k.set)(pairs[i][0], pairs[i][1]);
    }
    object.setGravity(vectors[GRAVITY]);
    // Removing from the back keeps the index valid in each round, and the loop does nothing when
    // there are no forces.
    while (object.getNumForces() > 0)
        object.removeForce(object.getNumForces() - 1);
    for (const ForceValues &f : forces) {
        int num = object.addForce();
        // The flag has to come before the transform, because setForceTransform reads it to decide
        // whether to subtract the origin. In the other order the matrix would be converted
        // according to whatever flag the new force started with.
        object.setForceAttached(num, f.attached);
        object.setForceTransform(num, f.transform);
        object.setForceRadius(num, f.radius);
        object.setForceAttenuation(num, f.attenuation);
        object.setForceAttractor(num, f.attractor);
        object.setForceRotator(num, f.rotator);
    }
    while (object.getNumDeflectors() > 0)
        object.removeDeflector(object.getNumDeflectors() - 1);
    for (const DeflectorValues &d : deflectors) {
        int num = object.addDeflector();
        object.setDeflectorType(num, d.type);
        // As with forces, the flag must be set before the transform.
        object.setDeflectorAttached(num, d.attached);
        object.setDeflectorTransform(num, d.transform);
        object.setDeflectorSize(num, d.size);
        object.setDeflectorRestitution(num, d.restitution);
        object.setDeflectorRoughness(num, d.roughness);
    }
}

// The returned text is a table key or a literal, so it stays valid after the record is gone. The
// search goes in record order and stops at the first hit; ints and flags are not tested, as an int
// cannot be NaN or infinite.
const char *ParticlesValues::findBad() const {
    for (int i = 0; i < NUM_SCALARS; i++) {
        if (!std::isfinite(scalars[i]))
            return scalar_keys[i].key;
    }
    for (int i = 0; i < NUM_VECTORS; i++) {
        if (!finite(&vectors[i].x, 3))
            return vector_keys[i].key;
    }
    for (int i = 0; i < NUM_PAIRS; i++) {
        // The mean's key names the whole pair, even when the spread is the bad half.
        if (!finite(pairs[i], 2))
            return pair_keys[i].mean_key;
    }
    for (const ForceValues &f : forces) {
        if (!finite(f.transform.mat, 16) || !finite(&f.radius, 1) || !finite(&f.attenuation, 1) ||
            !finite(&f.attractor, 1) || !finite(&f.rotator, 1))
            return "force";
    }
    for (const DeflectorValues &d : deflectors) {
        if (!finite(d.transform.mat, 16) || !finite(&d.size.x, 3) || !finite(&d.restitution, 1) ||
            !finite(&d.roughness, 1))
            return "deflector";
    }
    return nullptr;
}

// A short transform leaves the one there.
void xml_transform(const Xml *xml, mat4 &transform) {
    // The numbers go into a local buffer first, so a read that fails halfway cannot leave a
    // mixture of old and new values in the transform.
    float read[16];
    if (xml->isChild("transform") && xml->getChild("transform")->getFloatArrayData(read, 16))
        transform = mat4(read);
}

// A missing key leaves the value as the caller prepared it.
void xml_bool(const Xml *xml, const char *key, int &value) {
    if (xml->isChild(key))
        value = xml->getChild(key)->getBoolData();
}

// Missing keys fall back to the defaults of ForceValues, not to any force the object already has:
// an element with just a radius of 3 gives an attached force with attenuation 1, attractor 0 and
// rotator 0.
ForceValues read_force(const Xml *xml) {
    ForceValues f;
    xml_bool(xml, "attached", f.attached);
    xml_transform(xml, f.transform);
    objectXmlFloat(xml, "radius", f.radius);
    objectXmlFloat(xml, "attenuation", f.attenuation);
    objectXmlFloat(xml, "attractor", f.attractor);
    objectXmlFloat(xml, "rotator", f.rotator);
    return f;
}

// Missing keys fall back to the struct's defaults here too, so an empty element is an attached
// reflector of size (1, 1, 0) with restitution 0.85.
DeflectorValues read_deflector(const Xml *xml) {
    DeflectorValues d;
    objectXmlInt(xml, "type", d.type);
    xml_bool(xml, "attached", d.attached);
    xml_transform(xml, d.transform);
    objectXmlVector(xml, "size", d.size);
    objectXmlFloat(xml, "restitution", d.restitution);
    objectXmlFloat(xml, "roughness", d.roughness);
    return d;
}

// A mean without its spread (or the other way round) would mix two distributions.
void ParticlesValues::read(const Xml *xml) {
    for (int i = 0; i < NUM_SCALARS; i++) {
        const ScalarKey &k = scalar_keys[i];
        // Ints and flags are parsed by different readers but end up in the same array.
        if (k.kind == 'f')
            objectXmlFloat(xml, k.key, scalars[i]);
        else if (k.kind == 'i')
            objectXmlInt(xml, k.key, ints[i]);
        else
            xml_bool(xml, k.key, ints[i]);
    }
    for (int i = 0; i < NUM_VECTORS; i++)
        objectXmlVector(xml, vector_keys[i].key, vectors[i]);
    for (int i = 0; i < NUM_PAIRS; i++) {
        const PairKey &k = pair_keys[i];
        // With just one of the two keys present, the pair is ignored and keeps the snapshot's
        // values: life_mean alone changes neither the life mean nor its spread.
        if (xml->isChild(k.mean_key) && xml->isChild(k.spread_key)) {
            objectXmlFloat(xml, k.mean_key, pairs[i][0]);
            objectXmlFloat(xml, k.spread_key, pairs[i][1]);
        }
    }
    // The elements are appended after the forces of the snapshot, in document order. An object
    // with one force that reads two elements therefore ends with three, its own first.
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() == "force")
            forces.append(read_force(child));
    }
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() == "deflector")
            deflectors.append(read_deflector(child));
    }
}

// Every key is written, defaults included, unlike the object's own parameters. A force element
// therefore does not depend on the defaults of ForceValues when it is read back.
void write_force(Xml *xml, const ForceValues &f) {
    xml->addChild("attached")->setBoolData(f.attached);
    // The 16 floats are written in the matrix's memory order, and xml_transform hands them back to
    // mat4 in that order.
    xml->addChild("transform")->setFloatArrayData(f.transform.mat, 16);
    xml->addChild("radius")->setFloatData(f.radius);
    xml->addChild("attenuation")->setFloatData(f.attenuation);
    xml->addChild("attractor")->setFloatData(f.attractor);
    xml->addChild("rotator")->setFloatData(f.rotator);
}

// Writes all keys, as write_force does. The names must stay the same as those in read_deflector,
// because an unknown key is passed over and the default is used in its place.
void write_deflector(Xml *xml, const DeflectorValues &d) {
    xml->addChild("type")->setIntData(d.type);
    xml->addChild("attached")->setBoolData(d.attached);
    xml->addChild("transform")->setFloatArrayData(d.transform.mat, 16);
    xml->addChild("size")->setFloatArrayData(&d.size.x, 3);
    xml->addChild("restitution")->setFloatData(d.restitution);
    xml->addChild("roughness")->setFloatData(d.roughness);
}

// A vector within 1e-6 of its default on all three axes is left out.
void write_vector(Xml *xml, const vec3 &value, const VectorKey &k) {
    if (!near(value, k.def))
        xml->addChild(k.key)->setFloatArrayData(&value.x, 3);
}

void ParticlesValues::write(Xml *xml) const {
    for (int i = 0; i < NUM_SCALARS; i++) {
        const ScalarKey &k = scalar_keys[i];
        // Scalars are compared exactly, with no tolerance as for vectors. An emitter_limit of
        // 10000 is left out, while 500 is written.
        if (k.kind == 'f' && scalars[i] != k.def)
            xml->addChild(k.key)->setFloatData(scalars[i]);
        else if (k.kind == 'i' && ints[i] != int(k.def))
            xml->addChild(k.key)->setIntData(ints[i]);
        else if (k.kind == 'b' && ints[i] != int(k.def))
            xml->addChild(k.key)->setBoolData(ints[i]);
    }
    for (int i = 0; i < GRAVITY; i++)
        write_vector(xml, vectors[i], vector_keys[i]);
    for (int i = 0; i < NUM_PAIRS; i++) {
        const PairKey &k = pair_keys[i];
        // The pair is skipped only when both halves are at their defaults. A life of 1 with a
        // spread of 0.7 writes both keys, because read ignores a pair that lacks one.
        if (pairs[i][0] == k.mean_def && pairs[i][1] == k.spread_def)
            continue;
        xml->addChild(k.mean_key)->setFloatData(pairs[i][0]);
        xml->addChild(k.spread_key)->setFloatData(pairs[i][1]);
    }
    write_vector(xml, vectors[GRAVITY], vector_keys[GRAVITY]);
    // Forces and deflectors become repeated children with the same name, and their order in the
    // file gives their order on loading.
    for (const ForceValues &f : forces)
        write_force(xml->addChild("force"), f);
    for (const DeflectorValues &d : deflectors)
        write_deflector(xml->addChild("deflector"), d);
}

} // namespace

// The seed, the origin, the particles and the contacts stay the new object's own.
Node *ObjectParticles::clone() const {
    ObjectParticles *object = new ObjectParticles();
    // The new object has its own origin, and the setters convert the recorded world transforms of
    // free forces and deflectors to it.
    ParticlesValues(*this).apply(*object);
    return copy(object);
}

int ObjectParticles::loadWorld(const Xml *xml) {
    // Starting from the object's current values makes absent keys mean "no change".
    ParticlesValues values(*this);
    values.read(xml);
    // The check comes before any setter and before the Object part is loaded, so a rejected
    // element leaves both untouched.
    if (const char *bad = values.findBad()) {
        Log::error("ObjectParticles::loadWorld(): bad %s\n", bad);
        return 0;
    }
    values.apply(*this);
    return Object::loadWorld(xml);
}

int ObjectParticles::saveWorld(Xml *xml) const {
    // The particle keys are added to the element before those of the Object part.
    ParticlesValues(*this).write(xml);
    return Object::saveWorld(xml);
}

int ObjectParticles::saveState(Stream &stream) const {
    // The layout of the stream is the simulator's state, the mask, the sync byte, the emitter
    // velocity, the origin and then the Object part. It carries no keys, so restoreState must read
    // the same fields in the same order and with the same sizes.
    if (!particles->saveState(stream)) {
        Log::error("ObjectParticles::saveState(): can't save particles state\n");
        return 0;
    }
    StateWriter out(stream);
    out.i32(physical_mask);
    out.byte(emitter_sync);
    out.v3(emitter_velocity);
    // Particle positions are relative to the origin, so the simulator's state can be placed in the
    // world only together with it.
    out.v3(origin);
    // One check after the last field covers all four writes.
    if (!out.ok) {
        Log::error("ObjectParticles::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

// The object's own fields are applied only when they are whole and finite.
int ObjectParticles::restoreState(Stream &stream) {
    // The simulator is read first because it was written first. The checks that follow guard the
    // fields this object holds itself.
    if (!particles->restoreState(stream)) {
        Log::error("ObjectParticles::restoreState(): can't restore particles state\n");
        return 0;
    }
    StateReader in(stream);
    // The fields are read into locals, so a stream that ends early or holds a NaN leaves the
    // members as they were.
    int mask = 0;
    unsigned char sync = 0;
    vec3 velocity, restored_origin;
    in.i32(mask);
    in.byte(sync);
    in.v3(velocity);
    in.v3(restored_origin);
    if (!in.ok) {
        Log::error("ObjectParticles::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!finite(&velocity.x, 3) || !finite(&restored_origin.x, 3)) {
        Log::error("ObjectParticles::restoreState(): bad origin or emitter velocity\n");
        return 0;
    }
    physical_mask = mask;
    emitter_sync = sync;
    emitter_velocity = velocity;
    // Assigned directly, without rebaseOrigin: the restored particles were saved relative to this
    // very origin, so nothing needs shifting.
    origin = restored_origin;
    return Object::restoreState(stream);
}
