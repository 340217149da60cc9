// The contact solver: a table of records (one and two bodies, frozen, without mass, each flag
// bit, sliding and sticking) prepared and solved once against a float32 numpy evaluation, the
// tangent bases and edge cases of the warm start, and the pool of solver states under threads.

#include "tests/physics/OracleFixture.h"

#include "physics/ContactSolver.h"
#include "physics/RigidState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace {

struct Record {
    SolverContact contact = {};
    std::unique_ptr<RigidState> bodies[2];
    float factor = 0.1f;
    float tolerance = 0.01f;
};

template <class Vector>
void writeVector(std::ostream &out, const Vector &v) {
    out << ' ' << v.x << ' ' << v.y << ' ' << v.z;
}

std::string oracleLine(const Record &r) {
    std::ostringstream out;
    out.precision(9);
    const SolverContact &c = r.contact;
    out << r.factor << ' ' << r.tolerance << ' ' << c.time << ' ' << c.depth << ' ' << c.friction
        << ' ' << c.restitution;
    writeVector(out, c.point);
    writeVector(out, c.normal);
    out << ' ' << c.normal_impulse << ' ' << c.tangent1_impulse << ' ' << c.tangent2_impulse << ' '
        << c.position_impulse << ' ' << c.impulse << ' ' << (r.bodies[1] ? 2 : 1);
    for (const auto &b : r.bodies) {
        if (!b)
            continue;
        out << ' ' << b->flags << ' ' << b->imass;
        for (int row = 0; row < 3; row++)
            for (int col = 0; col < 3; col++)
                out << ' ' << b->iworld_inertia.mat[mat3::index(row, col)];
        for (const vec3 *v : {&b->center, &b->linear_velocity, &b->angular_velocity,
                              &b->linear_bias_velocity, &b->angular_bias_velocity})
            writeVector(out, *v);
    }
    out << '\n';
    return out.str();
}

vec4 randomVec4(std::mt19937 &random, float extent) {
    return vec4(randomVector(random, extent), 0.0f);
}

std::unique_ptr<RigidState> randomBody(std::mt19937 &random, int flags, float imass) {
    auto b = std::make_unique<RigidState>();
    b->flags = flags;
    b->imass = imass;
    // A symmetric positive inverse inertia.
    vec3 axes[3] = {randomVector(random, 1.0f), randomVector(random, 1.0f),
                    randomVector(random, 1.0f)};
    for (int col = 0; col < 3; col++) {
        vec3 column(0.0f);
        for (const vec3 &a : axes)
            column += a * a[col];
        b->iworld_inertia.setColumn(col, column + UNIT_X * (col == 0) * 0.5f +
                                             UNIT_Y * (col == 1) * 0.5f +
                                             UNIT_Z * (col == 2) * 0.5f);
    }
    b->center = randomVector(random, 1.0f);
    b->linear_velocity = randomVector(random, 2.0f);
    b->angular_velocity = randomVector(random, 1.0f);
    b->linear_bias_velocity = randomVector(random, 0.1f);
    b->angular_bias_velocity = randomVector(random, 0.1f);
    return b;
}

// Records of every kind: one or two bodies, each flag combination, mass 0, sticking (large
// friction) and sliding (small), carried impulses or none.
std::vector<Record> recordTable() {
    std::mt19937 random(169);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Record> records;
    for (int i = 0; i < 96; i++) {
        Record r;
        SolverContact &c = r.contact;
        c.time = i % 3 == 0 ? 0.0f : 0.01f * unit(random);
        c.depth = i % 5 == 0 ? 0.0f : 0.05f * unit(random);
        c.friction = i % 2 ? 2.0f : 0.05f;
        c.restitution = 1.0f + unit(random);
        c.point = randomVec4(random, 1.0f);
        c.normal = vec4(normalize(randomVector(random, 1.0f)), 0.0f);
        if (i % 4 != 0) {
            c.normal_impulse = unit(random);
            c.tangent1_impulse = unit(random) - 0.5f;
            c.tangent2_impulse = unit(random) - 0.5f;
            c.position_impulse = 0.1f * unit(random);
            c.impulse = unit(random);
        }
        int flags0 = (i / 2) % 8, flags1 = (i / 16) % 8;
        float mass0 = i % 7 == 0 ? 0.0f : 0.5f + unit(random);
        r.bodies[0] = randomBody(random, flags0, mass0);
        if (i % 3 != 2)
            r.bodies[1] = randomBody(random, flags1, i % 11 == 0 ? 0.0f : unit(random));
        c.state0 = r.bodies[0].get();
        c.state1 = r.bodies[1].get();
        records.push_back(std::move(r));
    }
    return records;
}

void expectNear(float value, double expected, const std::string &what) {
    EXPECT_NEAR(value, expected, 2e-6 * (1.0 + std::fabs(expected))) << what;
}

template <class Vector>
void expectNear(const Vector &v, const double *e, const std::string &what) {
    for (int k = 0; k < 3; k++)
        expectNear(v[k], e[k], what + "[" + std::to_string(k) + "]");
}

TEST(ContactSolver, PrepareAndOnePassAgreeWithNumpy) {
    std::vector<Record> records = recordTable();
    std::string input;
    for (const Record &r : records)
        input += oracleLine(r);
    std::vector<double> expected = runShapeOracle("contact_solver", input);
    size_t at = 0;
    for (size_t i = 0; i < records.size(); i++) {
        Record &r = records[i];
        SolverContact &c = r.contact;
        std::string title = "record " + std::to_string(i);
        contact_prepare(&c, r.factor, r.tolerance);
        SolverContact *list[1] = {&c};
        contacts_solve(list, 1);
        ASSERT_LT(at + 24, expected.size()) << title;
        const double *e = &expected[at];
        expectNear(c.tangent1, e, title + " tangent1");
        expectNear(c.tangent2, e + 3, title + " tangent2");
        expectNear(c.normal_mass, e[6], title + " normal mass");
        expectNear(c.tangent1_mass, e[7], title + " tangent1 mass");
        expectNear(c.tangent2_mass, e[8], title + " tangent2 mass");
        expectNear(c.bias, e[9], title + " bias");
        int kind = c.solve == nullptr ? 0 : c.solve == contact_solve_single ? 1 : 2;
        EXPECT_EQ(kind, int(e[10])) << title;
        if (kind != 0)
            expectNear(c.velocity, e + 11, title + " velocity");
        const float carried[5] = {c.normal_impulse, c.tangent1_impulse, c.tangent2_impulse,
                                  c.position_impulse, c.impulse};
        for (int k = 0; k < 5; k++)
            expectNear(carried[k], e[14 + k], title + " carried " + std::to_string(k));
        at += 19;
        for (const auto &b : r.bodies) {
            if (!b)
                continue;
            expectNear(b->linear_velocity, &expected[at], title + " velocity");
            expectNear(b->angular_velocity, &expected[at + 3], title + " angular velocity");
            expectNear(b->linear_bias_velocity, &expected[at + 6], title + " pseudo-velocity");
            expectNear(b->angular_bias_velocity, &expected[at + 9], title + " angular pseudo");
            at += 12;
        }
        if (testing::Test::HasFailure())
            return;
    }
    EXPECT_EQ(at, expected.size());
}

// The tangent bases of the edge cases: strictly above 0.7 in z takes the first branch.
TEST(ContactSolver, TangentBases) {
    struct Case {
        vec3 normal, t1, t2;
    };
    const Case cases[] = {
        {UNIT_Z, -UNIT_Y, UNIT_X},
        {UNIT_X, UNIT_Y, UNIT_Z},
        {vec3(0.6f, 0.0f, 0.8f), vec3(0.0f, -1.0f, 0.0f), vec3(0.8f, 0.0f, -0.6f)},
    };
    RigidState body;
    for (const Case &k : cases) {
        SolverContact c = {};
        c.normal = vec4(k.normal, 0.0f);
        c.state0 = &body;
        contact_prepare(&c, 0.0f, 0.0f);
        expectNearVector(vec3(c.tangent1), k.t1, 1e-6f, "tangent1");
        expectNearVector(vec3(c.tangent2), k.t2, 1e-6f, "tangent2");
        expectNearVector(cross(k.normal, vec3(c.tangent1)), vec3(c.tangent2), 1e-6f, "n x t1");
    }
}

// Without mass against the world there is nothing to solve and the carried values stay; two
// frozen bodies are not solved either, but the warm start still reaches them; a depth at the
// tolerance gives no bias.
TEST(ContactSolver, RecordsThatAreNotSolved) {
    RigidState still, a, b;
    a.imass = b.imass = 1.0f;
    a.flags |= RigidState::FROZEN;
    b.flags |= RigidState::FROZEN;
    SolverContact c = {};
    c.normal = vec4(UNIT_Z, 0.0f);
    c.restitution = 1.5f;
    c.normal_impulse = 2.0f;
    c.position_impulse = 0.25f;
    c.depth = 0.01f;
    c.state0 = &still;
    contact_prepare(&c, 10.0f, 0.01f);
    EXPECT_EQ(c.solve, nullptr);
    EXPECT_EQ(c.bias, 0.0f);
    EXPECT_EQ(c.normal_impulse, 2.0f);
    EXPECT_EQ(c.position_impulse, 0.25f);
    c.state0 = &a;
    c.state1 = &b;
    contact_prepare(&c, 10.0f, 0.01f);
    EXPECT_EQ(c.solve, nullptr);
    expectNearVector(vec3(a.linear_velocity), UNIT_Z * 3.0f, 1e-6f, "first body");
    expectNearVector(vec3(b.linear_velocity), -UNIT_Z * 3.0f, 1e-6f, "second body");
}

// A sphere falling at 2 onto a floor with restitution 0.5 stops in the step of the impact; the
// next step's warm start gives back 1.5 times that impulse, so it leaves at about half its speed.
TEST(ContactSolver, RestitutionActsThroughTheWarmStart) {
    RigidState sphere;
    sphere.imass = 1.0f;
    sphere.flags = RigidState::LINEAR;
    sphere.linear_velocity = vec3(0.0f, 0.0f, -2.0f);
    SolverContact c = {};
    c.normal = vec4(UNIT_Z, 0.0f);
    c.restitution = 1.5f;
    c.state0 = &sphere;
    c.point = vec4(0.0f, 0.0f, -1.0f, 0.0f);
    SolverContact *list[1] = {&c};
    contacts_prepare(list, 1, 0.0f);
    contacts_solve(list, 1);
    EXPECT_NEAR(sphere.linear_velocity.z, 0.0f, 1e-6f);
    EXPECT_NEAR(c.normal_impulse, 2.0f, 1e-6f);
    contacts_prepare(list, 1, 0.0f);
    EXPECT_NEAR(sphere.linear_velocity.z, 3.0f, 1e-6f);
    contacts_solve(list, 1);
    EXPECT_EQ(c.normal_impulse, 0.0f);
    EXPECT_NEAR(sphere.linear_velocity.z, 1.0f, 1e-6f);
    EXPECT_EQ(contacts_init(), 1);
    EXPECT_EQ(contacts_shutdown(), 1);
}

// A contact whose point slides while it separates: the pass leaves the normal impulse at zero,
// and with it the friction limit, so both friction accumulators end at zero.
TEST(ContactSolver, ASeparatingContactDropsItsFriction) {
    RigidState body;
    body.imass = 1.0f;
    body.linear_velocity = vec3(2.0f, -1.0f, 3.0f);
    SolverContact c = {};
    c.normal = vec4(UNIT_Z, 0.0f);
    c.restitution = 1.0f;
    c.friction = 0.5f;
    c.normal_impulse = 0.5f;
    c.tangent1_impulse = 0.2f;
    c.tangent2_impulse = -0.1f;
    c.state0 = &body;
    c.point = vec4(0.0f, 0.0f, -1.0f, 0.0f);
    SolverContact *list[1] = {&c};
    contacts_prepare(list, 1, 0.0f);
    contacts_solve(list, 1);
    EXPECT_EQ(c.normal_impulse, 0.0f);
    EXPECT_EQ(c.tangent1_impulse, 0.0f);
    EXPECT_EQ(c.tangent2_impulse, 0.0f);
}

// Eight threads take and return solver states from the pool at once; every chunk is freed at the
// end.
TEST(RigidState, PoolServesThreads) {
    // The pool frees its chunks only when its last record goes.
    ASSERT_EQ(RigidState::getNumObjects(), 0) << "an earlier test left rigid bodies alive";
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([] {
            std::vector<RigidState *> held;
            for (int i = 0; i < 12500; i++) {
                held.push_back(new RigidState());
                if (i % 3 == 2) {
                    delete held[held.size() - 2];
                    held.erase(held.end() - 2);
                }
            }
            for (RigidState *s : held) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % 16, 0u);
                delete s;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(RigidState::getNumChunks(), 0);
}

} // namespace
