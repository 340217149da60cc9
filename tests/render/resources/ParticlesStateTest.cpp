/*
 * Checks that a particle system can be saved to a byte record and restored from it, and that a bad
 * record is refused whole. configure() fills a system with settings, a force and a deflector;
 * save() and restore() move it through a Buffer as plain bytes, which the tests can compare, cut
 * short or patch. One test runs the original and the restored copy side by side and compares their
 * state bit by bit, and another has a Python script read the record. Several tests rely on fixed
 * byte positions, so a change to the record's layout must be carried into them.
 */
#include "render/resources/Particles.h"

#include "corelib/Buffer.h"
#include "tests/render/resources/ParticlesTestUtil.h"
#include "tests/render/resources/ResourceTestUtil.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A system with every kind of record: forces, deflectors that bounce particles (contacts in
// every update), particles of many texture rows.
void configure(Particles &p) {
    p.setSeed(4242);
    p.setEmitterEnabled(1);
    p.setEmitterType(OBJECT_PARTICLES_EMITTER_BOX);
    p.setEmitterSize(at(1.0f, 2.0f, 0.5f));
    p.setParticlesType(OBJECT_PARTICLES_TYPE_RANDOM);
    p.setSpawnRate(200.0f);
    p.setSpawnThreshold(0.25f);
    p.setGravity(at(0.0f, 0.0f, -9.8f));
    p.setLinearDamping(0.3f);
    p.setRoughness(0.5f);
    p.setTextureAtlas(1);
    p.setEmitterSequence(3);
    p.setPeriod(0.2f, 0.1f);
    p.setDuration(0.5f, 0.1f);
    // addForce() returns the new index, which is 0 here, and the next line uses that 0 directly.
    // The deflector below is handled in the same way, so p must come in without forces or
    // deflectors of its own.
    p.setForceRotator(p.addForce(), 1.5f);
    p.setForceRadius(0, 3.0f);
    // The plate lies at z = -0.5, under an emitter centred on the origin. Gravity pulls the
    // particles down onto it, which gives the contacts that the restore test asks for.
    p.setDeflectorTransform(p.addDeflector(), [] {
        mat4 m;
        m.setIdentity();
        m.setColumn3(3, at(0.0f, 0.0f, -0.5f));
        return m;
    }());
    p.setDeflectorSize(0, at(5.0f, 5.0f, 0.0f));
    p.setDeflectorRoughness(0, 0.5f);
}

mat4 path(int i) {
    mat4 m;
    m.setIdentity();
    m.setColumn3(3, at(0.02f * float(i), 0.0f, 0.0f));
    return m;
}

std::vector<unsigned char> save(const Particles &p) {
    Buffer buffer;
    EXPECT_EQ(p.saveState(buffer), 1);
    return std::vector<unsigned char>(buffer.getData(), buffer.getData() + buffer.getSize());
}

int restore(Particles &p, const std::vector<unsigned char> &bytes, size_t size) {
    Buffer buffer;
    // Writing fewer bytes than the record has is how the truncation test makes a short record. The
    // rewind is needed because the write leaves the position at the end, where there would be
    // nothing to read.
    buffer.write(bytes.data(), 1, size);
    buffer.seekSet(0);
    return p.restoreState(buffer);
}

// Everything a save and a later update must reproduce, compared as bits.
std::vector<uint32_t> stateFingerprint(const Particles &p) {
    // Bits are compared instead of floats so that the smallest drift counts: 0.0 and -0.0 differ
    // here, and a NaN equals itself when its bits match.
    std::vector<uint32_t> bits;
    auto add = [&](const float *f, int n) {
        for (int i = 0; i < n; i++) {
            uint32_t u;
            std::memcpy(&u, f + i, 4);
            bits.push_back(u);
        }
    };
    for (int i = 0; i < p.getNumParticles(); i++) {
        const Particles::Particle &q = p.getParticle(i);
        for (const vec3 *v : {&q.position, &q.old_position, &q.axis, &q.velocity})
            add(&v->x, 3);
        // Reads six floats in a row starting at angle, through to life_scale. They must stay next
        // to each other in Particle; a member placed between them would shift what is compared.
        add(&q.angle, 6);
        bits.push_back(uint32_t(q.texture_row));
    }
    add(&p.getBoundBox().getMin().x, 3);
    add(&p.getBoundBox().getMax().x, 3);
    const float radius = p.getBoundSphere().getRadius();
    add(&radius, 1);
    bits.push_back(p.getSeed());
    return bits;
}

TEST(ParticlesState, RestoreIntoAFreshSystemReproducesIt) {
    PlacedParticles original;
    configure(original);
    int i = 0;
    for (; i < 40; i++) {
        original.setTransform(path(i));
        // The step is 0.05 s when i is a multiple of 5 and FRAME otherwise, so the saved state
        // comes from a run with uneven steps.
        original.update(i % 5 ? FRAME : 0.05f);
    }
    ASSERT_GT(original.getNumParticles(), 10);
    // Without contacts before the save, the later comparison of contact counts could pass with
    // nothing to compare.
    ASSERT_GT(original.getNumContacts(), 0);
    const std::vector<unsigned char> bytes = save(original);

    PlacedParticles copy;
    ASSERT_EQ(restore(copy, bytes, bytes.size()), 1);
    // Saving the copy straight away must give the same bytes, so no recorded value may be lost or
    // altered by the restore itself.
    EXPECT_EQ(save(copy), bytes);
    EXPECT_EQ(copy.getNumParticles(), original.getNumParticles());
    EXPECT_EQ(copy.getNumUpdates(), 40);
    EXPECT_EQ(copy.getEmitterSequence(), 3);
    EXPECT_EQ(copy.getNumForces(), 1);
    EXPECT_EQ(copy.getForceRotator(0), 1.5f);
    EXPECT_EQ(copy.getDeflectorRoughness(0), 0.5f);
    EXPECT_TRUE(copy.getBoundBox().compare(original.getBoundBox()));

    // Both run on alike; the restored system publishes contacts only from its second update.
    for (int k = 0; k < 2; k++, i++) {
        original.setTransform(path(i));
        copy.setTransform(path(i));
        original.update(FRAME);
        copy.update(FRAME);
        if (k == 0) {
            EXPECT_EQ(copy.getNumContacts(), 0);
        }
    }
    EXPECT_EQ(copy.getNumContacts(), original.getNumContacts());
    // i goes on from 42, so both systems get the same transforms and steps up to update 60. The
    // random seed is part of the fingerprint, so a copy that had drawn a different number of
    // random values would be found out.
    for (; i < 60; i++) {
        original.setTransform(path(i));
        copy.setTransform(path(i));
        original.update(FRAME);
        copy.update(FRAME);
    }
    EXPECT_EQ(stateFingerprint(copy), stateFingerprint(original));
}

std::string oracle(const std::string &text, const std::vector<unsigned char> &bytes) {
    const std::string base = testing::TempDir() + "particles_state";
    std::ofstream(base + ".txt") << text;
    std::ofstream(base + ".bin", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    ProcessResult r = runProgram({"/usr/bin/python3", scriptPath("particles_oracle.py"), "state",
                                  base + ".txt", base + ".bin"},
                                 {.errors_too = true});
    return r.status == 0 ? std::string() : r.output + " (status " + std::to_string(r.status) + ")";
}

// Formats one line of the script's input: a name followed by its values. Callers pass float
// constants such as -9.8f where the record holds a float, because the double -9.8 is a different
// number and prints differently at nine digits.
std::string field(const char *name, std::initializer_list<double> values) {
    std::string line = name;
    char number[32];
    for (double v : values) {
        snprintf(number, sizeof(number), " %.9g", v);
        line += number;
    }
    return line + "\n";
}

// Python's struct walks the whole record by its table and finds these values in it.
TEST(ParticlesState, RecordReadsWithPythonStruct) {
    PlacedParticles p;
    configure(p);
    for (int i = 0; i < 10; i++)
        p.update(FRAME);
    ASSERT_GT(p.getNumParticles(), 0);
    const std::vector<unsigned char> bytes = save(p);
    const Particles::Particle &q = p.getParticle(0);
    const vec3 &size = p.getEmitterSize();
    const BoundBox &box = p.getBoundBox();
    const BoundSphere &sphere = p.getBoundSphere();
    const mat4 &deflector = p.getDeflectorTransform(0);
    std::string text;
    text += field("seed", {double(p.getSeed())});
    text += field("updates", {double(p.getNumUpdates())});
    text += field("settings", {OBJECT_PARTICLES_TYPE_RANDOM, 1, 0, 0, 0, 1, 0, 0, 0});
    text += field("spawn", {200.0, 1.0, 0.25});
    text += field("emitter", {OBJECT_PARTICLES_EMITTER_BOX, 1, 0, 0, 1});
    text += field("sequence_limit", {3, 10000});
    text += field("gravity", {0.0, 0.0, -9.8f});
    text += field("forces", {1});
    // After the leading flag come the sixteen values of an identity matrix, as configure() leaves
    // the force's transform alone. The 3 and the 1.5 at the end are the radius and the rotator it
    // sets.
    text += field("force0", {1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 3, 1, 0, 1.5});
    text += field("deflectors", {1});
    text += field("deflector0", {0, 1, deflector.mat[0], deflector.mat[1], deflector.mat[2],
                                 deflector.mat[3], deflector.mat[4], deflector.mat[5],
                                 deflector.mat[6], deflector.mat[7], deflector.mat[8],
                                 deflector.mat[9], deflector.mat[10], deflector.mat[11],
                                 deflector.mat[12], deflector.mat[13], deflector.mat[14],
                                 deflector.mat[15], 5, 5, 0, 0.85f, 0.5});
    text += field("particles", {double(p.getNumParticles())});
    text += field("particle0", {q.position.x, q.position.y, q.position.z, q.axis.x, q.axis.y,
                                q.axis.z, q.velocity.x, q.velocity.y, q.velocity.z, q.angle,
                                q.angular_velocity, q.radius, q.growth, q.life, q.life_scale,
                                double(q.texture_row)});
    text += field("vectors", {size.x, size.y, size.z, 0, 0, 0, 1, 1, 1, 0, 0, 0});
    text += field("bounds", {box.getMin().x, box.getMin().y, box.getMin().z, box.getMax().x,
                             box.getMax().y, box.getMax().z, sphere.getCenter().x,
                             sphere.getCenter().y, sphere.getCenter().z, sphere.getRadius()});
    EXPECT_EQ(oracle(text, bytes), "");
}

// A small record whose every truncation and every malformed count must be refused without
// touching the system restored into.
class BadRecords : public testing::Test {
protected:
    void SetUp() override {
        PlacedParticles p;
        configure(p);
        // Warming would run extra sub-steps before the first frame. Turned off, a single update
        // keeps the record short, which matters because the truncation test restores it once for
        // every length.
        p.setWarming(0);
        p.update(0.1f);
        ASSERT_GT(p.getNumParticles(), 2);
        bytes = save(p);
        // Where the particle list starts: the count after the settings, force and deflector.
        particles_at = int(bytes.size()) - 10 * 4 - p.getNumParticles() * 61 - 4;
    }

    // A target that already holds something of its own, which a failed restore must keep.
    static void expectRefused(const std::vector<unsigned char> &record, size_t size,
                              const char *what) {
        // The target's seed, rate, particle and force differ from the record's, so even a partial
        // restore changes the bytes that save() gives. Checking the return value alone would not
        // show that.
        PlacedParticles target;
        target.setSeed(99);
        target.setSpawnRate(7.0f);
        target.place(at(1.0f, 2.0f, 3.0f));
        target.addForce();
        const std::vector<unsigned char> before = save(target);
        EXPECT_EQ(restore(target, record, size), 0) << what << " " << size;
        EXPECT_EQ(save(target), before) << what << " " << size;
    }

    void patchInt(std::vector<unsigned char> &record, int offset, int value) {
        std::memcpy(record.data() + offset, &value, 4);
    }

    std::vector<unsigned char> bytes;
    // Counted back from the end of the record: ten 4-byte bounds values, 61 bytes per particle
    // (fifteen floats and one byte for the texture row), and the 4-byte count. With 3 particles
    // that is 40 + 183 + 4 = 227 bytes from the end.
    int particles_at = 0;
};

TEST_F(BadRecords, EveryTruncationIsRefused) {
    for (size_t size = 0; size < bytes.size(); size++)
        expectRefused(bytes, size, "truncated to");
    // The full record has to be accepted, which shows that the refusals above come from the
    // missing bytes and not from something else in the record.
    PlacedParticles p;
    EXPECT_EQ(restore(p, bytes, bytes.size()), 1);
}

TEST_F(BadRecords, AbsurdCountsAndRowsAreRefused) {
    std::vector<unsigned char> record = bytes;
    patchInt(record, particles_at, -1);
    expectRefused(record, record.size(), "negative count");
    // This count multiplied by 61 bytes does not fit in 32 bits, so a size check done in int would
    // overflow before it could refuse the record.
    patchInt(record, particles_at, 0x7fffffff);
    expectRefused(record, record.size(), "huge count");
    record = bytes;
    // The 4 skips the count and the 60 skips the fifteen floats of the first particle, which
    // leaves its texture row. Rows run from 0 to NUM_TEXTURE_ROWS - 1, so this is the smallest
    // value that is out of range. The record was reset first, to leave the row as its one bad
    // value.
    record[size_t(particles_at) + 4 + 60] = Particles::NUM_TEXTURE_ROWS;
    expectRefused(record, record.size(), "texture row");
}

// Values that setters keep in range pass through them again when restored.
TEST_F(BadRecords, RestoredSettingsAreClampedLikeTheirSetters) {
    std::vector<unsigned char> record = bytes;
    const float scale = 2.0f, mass = 4.0f, life = -1.0f;
    // Three of the patched values are out of range and come back as 1 for the scale, 0 for the
    // limit and 1e-6 for the life. The mass of 4 is allowed and must come back unchanged, which
    // shows that the patches reach the fields meant. The offsets are not multiples of 4, hence
    // memcpy.
    std::memcpy(record.data() + 37, &scale, 4);
    std::memcpy(record.data() + 45, &mass, 4);
    patchInt(record, 82, -5);
    std::memcpy(record.data() + 286, &life, 4);
    PlacedParticles p;
    ASSERT_EQ(restore(p, record, record.size()), 1);
    EXPECT_EQ(p.getSpawnScale(), 1.0f);
    EXPECT_EQ(p.getPhysicalMass(), 4.0f);
    EXPECT_EQ(p.getEmitterLimit(), 0);
    EXPECT_EQ(p.getLifeMean(), 1e-6f);
}

} // namespace
