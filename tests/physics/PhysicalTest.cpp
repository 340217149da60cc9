/*
 * Tests force fields, winds and waters that act on rigid bodies, ropes and cloths. The fixture
 * runs without gravity by default, and a test places volumes and bodies, refreshes the spatial
 * tree, and calls solve_begin() by hand or runs whole frames to read the velocities that come out.
 * Expected numbers come from short formulas in the tests or from query lines that runShapeOracle()
 * answers in one batch. Water needs a further step: its own node update sets the surface and
 * publishes the contacts recorded by the bodies since the update before. The settings tests
 * compare element text and state bytes, so that a refused load must leave the node exactly as it
 * was.
 */
#include "physics/Physical.h"
#include "corelib/Buffer.h"
#include "corelib/CPUExt.h"
#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "physics/BodyCloth.h"
#include "physics/BodyRope.h"
#include "physics/collision/ShapeBox.h"
#include "physics/collision/ShapeCapsule.h"
#include "physics/collision/ShapeSphere.h"
#include "render/core/NULLRenderManager.h"
#include "tests/physics/PhysicalElement.h"
#include "tests/physics/SceneFixture.h"
#include "tests/physics/ShapeFixture.h"
#include "tests/physics/SoftMeshes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Builds one oracle query: the command, the values separated by spaces, and a line end. Queries
// joined into one string are answered in the same order, so a result is found again by its index.
std::string physicalLine(const char *command, const std::vector<float> &values) {
    std::ostringstream line;
    // Nine significant digits bring a float back to the same bits, so the oracle computes from the
    // very inputs the engine had.
    line.precision(9);
    line << command;
    for (float value : values)
        line << ' ' << value;
    line << '\n';
    return line.str();
}

// Owns the volumes and soft meshes of a test and lends them out as raw pointers. A pointer stays
// good while its vector grows, since growth moves the unique_ptr and not the node, and ends when
// the vector is cleared.
class PhysicalTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The old manager is kept before the swap because it is global: TearDown() must put it
        // back, or later tests would point at a member of a destroyed fixture.
        saved_manager = engine_globals.render_manager;
        engine_globals.render_manager = &manager;
        // Without gravity a velocity comes from the volume being tested; the tests of floating
        // switch gravity on again.
        physics->setGravity(vec3(0.0f));
    }
    void TearDown() override {
        // The nodes go first, while the null manager is still installed and the base fixture has
        // not yet been torn down.
        meshes.clear();
        fields.clear();
        winds.clear();
        waters.clear();
        engine_globals.render_manager = saved_manager;
        SceneTest::TearDown();
    }
    PhysicalForce *addField(float radius, const mat4 &place) {
        fields.push_back(std::make_unique<PhysicalForce>(radius));
        fields.back()->setWorldTransform(place);
        return fields.back().get();
    }

    PhysicalWind *addWind(const vec3 &size, const mat4 &place) {
        winds.push_back(std::make_unique<PhysicalWind>(size));
        winds.back()->setWorldTransform(place);
        return winds.back().get();
    }

    PhysicalWater *addWater(const vec3 &size, const mat4 &place) {
        waters.push_back(std::make_unique<PhysicalWater>(size));
        waters.back()->setWorldTransform(place);
        return waters.back().get();
    }
    // The water's node update, in a frame of its own.
    static void waterUpdate(PhysicalWater *water) {
        // The water is given a new frame number for its update, with a fixed step of 1/60 whatever
        // frame time the host uses.
        engine_globals.frame++;
        water->update(1.0f / 60.0f);
    }

    NULLRenderManager manager;
    RenderManager *saved_manager = nullptr;
    std::vector<std::unique_ptr<PhysicalWater>> waters;
    std::vector<std::unique_ptr<PhysicalForce>> fields;
    std::vector<std::unique_ptr<PhysicalWind>> winds;
    std::vector<std::unique_ptr<ObjectMeshDynamic>> meshes;
};

// The field at points from the centre to beyond the radius, for three attenuations, on a node
// turned and moved, against numpy; with no rotator its length is f times the attractor, and on
// the node's Z axis it has no turning part.
TEST_F(PhysicalTest, ForceFieldFollowsItsFallOff) {
    // The oblique turn keeps the node's Z axis off the world's axes, so a field that used the
    // world's Z or forgot the node's position would miss the expected values.
    const mat4 place = translate(1.0f, -2.0f, 0.5f) * rotate(vec3(1.0f, 1.0f, 0.0f), 30.0f);
    PhysicalForce *field = addField(2.0f, place);
    const vec3 centre = place.getColumn3(3), axis = place.getColumn3(2);
    // A mix of the X and Y columns is perpendicular to the node's Z axis, so at these points the
    // rotator has its full lever arm.
    const vec3 across = normalize(place.getColumn3(0) + place.getColumn3(1) * 0.5f);
    struct Case {
        float attenuation;
        float attractor;
        float rotator;
    };
    const Case cases[] = {{1.0f, 3.0f, 0.0f}, {2.0f, -1.5f, 2.0f}, {0.5f, 1.0f, -4.0f}};
    // With a radius of 2, the first two distances test the centre, 1.9999 the last bit of the
    // fall-off, and 2.05 and 3 the space outside.
    const float distances[] = {0.0f, 5e-7f, 0.25f, 1.0f, 1.75f, 1.9999f, 2.05f, 3.0f};
    struct Point {
        const Case *c;
        float d;
        int on_axis;
        vec3 p;
        vec3 force;
    };
    std::vector<Point> points;
    std::string lines;
    for (const Case &c : cases) {
        field->setAttenuation(c.attenuation);
        field->setAttractor(c.attractor);
        field->setRotator(c.rotator);
        for (float d : distances) {
            for (int on_axis = 0; on_axis < 2; on_axis++) {
                const vec3 p = centre + (on_axis ? normalize(axis) : across) * d;
                // The force is read at once because the next case changes the same field. The
                // second argument is one over the radius: 0.5 for the radius of 2. The stored
                // pointer to the case stays valid, as the array outlives the points.
                points.push_back({&c, d, on_axis, p, field->getForce(p, 0.5f)});
                lines += physicalLine("force",
                                      {centre.x, centre.y, centre.z, axis.x, axis.y, axis.z, 2.0f,
                                       c.attenuation, c.attractor, c.rotator, p.x, p.y, p.z});
            }
        }
    }
    std::vector<double> expected = runShapeOracle("physicals", lines);
    // Three numbers come back for a point, so point i owns entries 3i to 3i + 2. A short answer
    // must stop the test here, before the loop reads past its end.
    ASSERT_EQ(expected.size(), 3 * points.size());
    for (size_t i = 0; i < points.size(); i++) {
        const Point &q = points[i];
        SCOPED_TRACE(testing::Message()
                     << q.c->attenuation << " at " << q.d << " axis " << q.on_axis);
        // The tolerance is absolute near 0 and grows with the value: 2e-5 for an expected 0, 8e-5
        // for an expected 3.
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(q.force[k], expected[3 * i + k],
                        2e-5 * (1.0 + std::fabs(expected[3 * i + k])));
        // A second check without the oracle. For example, d = 1 and an attenuation of 2 give (1 -
        // 0.5)^2 = 0.25, so an attractor of -1.5 must leave -0.375 along the radius.
        const float f = std::pow(std::max(1.0f - q.d / 2.0f, 0.0f), q.c->attenuation);
        const float radial = dot(q.force, normalize(q.p - centre + vec3(1e-30f)));
        // At the centre there is no direction to measure along, and a tiny f has nothing worth
        // comparing. At 1.9999 the base is 0.00005: attenuation 1 keeps it in the check,
        // attenuation 2 gives 2.5e-9 and drops it.
        if (q.d >= 1e-6f && f >= 1e-6f)
            EXPECT_NEAR(radial, f * q.c->attractor, 1e-4f);
        // Once the part along the axis is taken away nothing may remain, even with a rotator set.
        if (q.on_axis)
            EXPECT_NEAR(length(q.force - normalize(axis) * radial), 0.0f, 1e-4f);
    }
    // Nothing at all without an attractor and a rotator, or with a radius of 0.
    field->setAttractor(0.0f);
    field->setRotator(0.0f);
    EXPECT_EQ(field->getForce(centre + across * 0.5f, 0.5f), vec3(0.0f));
    field->setAttractor(5.0f);
    // A radius of 0 has no finite inverse. The body sits 0.01 from the centre with an attractor of
    // 5, so a division by the radius would show up as a velocity or as NaN, and both fail the
    // comparison with 0.
    field->setRadius(0.0f);
    BodyRigid *body = addSphere(0.1f, translate(centre + across * 0.01f), 1.0f);
    // The field is applied directly, so this check does not depend on the spatial search finding a
    // field of no size.
    field->update_body(body, 1.0f / 60.0f);
    body->solve_begin(1.0f / 60.0f);
    EXPECT_EQ(body->getLinearVelocity(), vec3(0.0f));
}

// A rigid body takes the field at its centre of mass as a force, a rope particle at the same
// place the same field times ifps as an impulse; a body whose mask shares no bit is untouched.
TEST_F(PhysicalTest, ForceFieldPushesBodiesAndParticlesAlike) {
    const float ifps = 1.0f / 60.0f;
    // The field's mask becomes 5 or 6, while the bodies keep their default mask. The expectations
    // need that default to share a bit with 5 and none with 6, as a mask of 1 does: 5 & 1 is 1, 6
    // & 1 is 0.
    for (int mask : {1, 2}) {
        SCOPED_TRACE(mask);
        // Volumes, soft meshes and rigid objects of the first pass must go, or the old field would
        // still push the new bodies.
        fields.clear();
        meshes.clear();
        objects.clear();
        PhysicalForce *field = addField(3.0f, mat4_identity);
        field->setAttractor(2.0f);
        field->setRotator(1.0f);
        field->setPhysicalMask(mask | 4);
        const vec3 at(1.0f, 0.5f, 0.0f);
        BodyRigid *rigid = addSphere(0.1f, translate(at), 2.0f);
        meshes.push_back(softTube(2, 6, 0.05f, 0.5f, at));
        meshes.back()->update_spatial();
        auto *rope = new BodyRope(meshes.back().get());
        rope->setCollision(0);
        spatial.update();
        // Which end of the rope lies at the wanted point depends on the mesh, so it is looked up;
        // the assertion after it makes sure that one of the first two particles really is there.
        const int first = length(rope->getParticlePosition(0) - at) < 1e-5f ? 0 : 1;
        ASSERT_LT(length(rope->getParticlePosition(first) - at), 1e-5f);
        const vec3 expected = field->getForce(at, 1.0f / 3.0f);
        // Guards against a field that is zero everywhere, with which the comparisons below would
        // prove nothing.
        ASSERT_GT(length(expected), 0.5f);

        rigid->solve_begin(ifps);
        rope->solve_begin(ifps);
        // Mass times velocity over time gives back the force: with a mass of 2 and a step of 1/60
        // the velocity is multiplied by 120.
        const vec3 pushed = rigid->getLinearVelocity() * (2.0f / ifps);
        // A particle's real inverse mass is its own value times the rope's, so dividing the
        // velocity by that product gives the impulse. It is compared with the force times ifps,
        // not with the force itself.
        const vec3 impulse = rope->getParticleVelocity(first) *
                             (1.0f / (rope->getParticleIMass(first) * rope->getIMass()));
        if (mask == 2) {
            EXPECT_EQ(rigid->getLinearVelocity(), vec3(0.0f));
            EXPECT_EQ(rope->getParticleVelocity(first), vec3(0.0f));
            continue;
        }
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(pushed[k], expected[k], 1e-3f * length(expected)) << k;
            EXPECT_NEAR(impulse[k], expected[k] * ifps, 1e-5f) << k;
        }
    }
}

// Follows one field through its setters, element, clone, factory and saved state. Elements are
// compared as whole texts without the id, so a setting that is written but not read back is
// noticed.
TEST_F(PhysicalTest, ForceFieldSettingsFilesAndStates) {
    PhysicalForce field(-2.0f);
    EXPECT_EQ(field.getRadius(), 0.0f);
    EXPECT_EQ(field.getBoundSphere().getRadius(), 0.0f);
    // The exponent is held above 0. Since pow(0, 0) is 1, the fall-off formula with an exponent of
    // 0 would give full strength outside the radius.
    field.setAttenuation(0.0f);
    EXPECT_EQ(field.getAttenuation(), 1e-6f);
    field.setRadius(2.5f);
    EXPECT_EQ(field.getBoundBox().getMax(), vec3(2.5f));

    // Defaults are not written, a mask of 0 is.
    PhysicalForce plain;
    EXPECT_EQ(physicalElement(plain).find("physical_mask"), std::string::npos);
    EXPECT_EQ(physicalElement(plain).find("radius"), std::string::npos);
    field.setAttenuation(2.0f);
    field.setAttractor(-1.0f);
    field.setRotator(0.5f);
    field.setPhysicalMask(0);
    const std::string element = physicalElement(field);
    EXPECT_NE(element.find("<physical_mask>0</physical_mask>"), std::string::npos) << element;
    Xml xml;
    ASSERT_TRUE(xml.parse(element.c_str()));
    PhysicalForce loaded;
    ASSERT_TRUE(loaded.loadWorld(&xml));
    EXPECT_EQ(physicalElement(loaded), element);

    std::unique_ptr<Node> copy(field.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getType(), Node::PHYSICAL_FORCE);
    auto *clone = static_cast<PhysicalForce *>(copy.get());
    EXPECT_EQ(clone->getRadius(), 2.5f);
    EXPECT_EQ(clone->getAttenuation(), 2.0f);
    EXPECT_EQ(clone->getAttractor(), -1.0f);
    EXPECT_EQ(clone->getRotator(), 0.5f);
    EXPECT_EQ(clone->getPhysicalMask(), 0);

    std::unique_ptr<Node> made(Node::createNode("PhysicalForce"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getType(), Node::PHYSICAL_FORCE);

    // A value that is not finite is refused and the field stays as it was.
    {
        // 1e40 is too large for a float and reads as infinite. The attractor of 7 beside it is
        // valid, yet it must not be taken over either: a load applies the whole element or
        // nothing.
        Xml bad;
        ASSERT_TRUE(bad.parse("<node><radius>1e40</radius><attractor>7</attractor></node>"));
        LogRecorder log;
        EXPECT_FALSE(loaded.loadWorld(&bad));
        EXPECT_NE(log.errors.find("PhysicalForce::loadWorld(): bad \"radius\" value"),
                  std::string::npos)
            << log.errors;
        EXPECT_EQ(physicalElement(loaded), element);
    }

    // The state carries the node's id: it restores into the same node.
    const std::string bytes = stateBytes(field);
    field.setRadius(7.0f);
    field.setPhysicalMask(3);
    ASSERT_TRUE(restoreBytes(field, bytes));
    EXPECT_EQ(stateBytes(field), bytes);
    EXPECT_EQ(field.getPhysicalMask(), 0);
    EXPECT_EQ(field.getBoundSphere().getRadius(), 2.5f);
    LogRecorder log;
    // Cut-off states, the empty one included, must be refused without a partly restored field;
    // comparing the full state after each attempt shows even a single changed setting.
    for (size_t size = 0; size < bytes.size(); size += 3) {
        EXPECT_FALSE(restoreBytes(field, bytes.substr(0, size))) << size;
        EXPECT_EQ(stateBytes(field), bytes) << size;
    }
    std::string infinite = bytes;
    const float inf = INFINITY;
    // The length of the record stays right here, so the refusal has to come from checking the
    // float itself and not from running out of bytes.
    memcpy(&infinite[8], &inf, 4);
    EXPECT_FALSE(restoreBytes(field, infinite));
    EXPECT_EQ(stateBytes(field), bytes);
}

// The wind's weight over points inside, on and beyond the faces of a turned box, for three
// thresholds, against numpy.
TEST_F(PhysicalTest, WindWeightFadesAtTheFaces) {
    // The sizes are full edge lengths, so the faces lie at 1, 2 and 3 from the centre; those
    // halves are what the oracle lines carry.
    const mat4 place = translate(2.0f, 0.0f, 1.0f) * rotate(vec3(0.0f, 0.0f, 1.0f), 40.0f);
    PhysicalWind *wind = addWind(vec3(2.0f, 4.0f, 6.0f), place);
    const vec3 thresholds[] = {vec3(0.0f), vec3(0.5f, 0.0f, 0.0f), vec3(0.5f, 1.0f, 0.25f)};
    // In the box's own space: (1, 0, 0) lies exactly on a face, -3.5 along z and 1.2 along x are
    // outside, and 0.8 along x is 0.2 from its face, which is nearer than the threshold of 0.5.
    const vec3 locals[] = {vec3(0.0f),
                           vec3(0.8f, 0.0f, 0.0f),
                           vec3(-0.9f, 1.5f, 2.9f),
                           vec3(1.0f, 0.0f, 0.0f),
                           vec3(0.2f, -1.9f, 0.0f),
                           vec3(0.0f, 0.0f, -3.5f),
                           vec3(1.2f, 0.0f, 0.0f),
                           vec3(0.5f, 1.0f, -2.0f)};
    std::string lines;
    std::vector<float> weights;
    for (const vec3 &t : thresholds) {
        wind->setThreshold(t);
        for (const vec3 &q : locals) {
            // get_weight() takes a world point, so the local one goes through the node's
            // transform, while the oracle gets the local point directly. A wrong inverse in the
            // wind would therefore show.
            weights.push_back(wind->get_weight(place * q));
            lines += physicalLine("weight", {1.0f, 2.0f, 3.0f, t.x, t.y, t.z, q.x, q.y, q.z});
        }
    }
    std::vector<double> expected = runShapeOracle("physicals", lines);
    ASSERT_EQ(expected.size(), weights.size());
    for (size_t i = 0; i < weights.size(); i++)
        EXPECT_NEAR(weights[i], expected[i], 1e-5) << i;
    // A transform that cannot be inverted (a file may hold one) drags nothing.
    mat4 flat = place;
    // A zero column makes the determinant 0. The point asked for is the box's centre, so a weight
    // of 0 cannot come from lying outside.
    flat.setColumn3(0, vec3(0.0f));
    wind->setWorldTransform(flat);
    EXPECT_EQ(wind->get_weight(place.getColumn3(3)), 0.0f);
}

// The drag of a box, a sphere and a capsule, turned, on a body at rest in a wind: the formula of
// the shapes' areas in numpy (damping low enough that no limit applies). Without dampings the
// wind does nothing; a wind at rest brakes a moving body.
TEST_F(PhysicalTest, WindDragsShapesByTheirCrossSections) {
    const float ifps = 1.0f / 60.0f;
    const vec3 W(3.0f, -1.0f, 0.5f);
    PhysicalWind *wind = addWind(vec3(20.0f), rotate(vec3(1.0f, 0.0f, 0.0f), 90.0f));
    // The velocity is given in the node's space. The local (3, 0.5, 1) turned by 90 degrees about
    // x becomes (3, -1, 0.5) in the world, which is W.
    wind->setVelocity(vec3(W.x, W.z, -W.y));
    wind->setLinearDamping(0.2f);
    const mat4 turn = rotate(vec3(1.0f, 2.0f, 3.0f), 50.0f);
    Shape *shapes[] = {new ShapeBox(vec3(1.0f, 0.5f, 2.0f)), new ShapeSphere(0.7f),
                       new ShapeCapsule(0.3f, 1.2f)};
    std::vector<BodyRigid *> bodies;
    for (int i = 0; i < 3; i++) {
        shapes[i]->setMass(5.0f);
        bodies.push_back(addBody(shapes[i], translate(float(i) * 3.0f - 3.0f, 0.0f, 0.0f) * turn));
    }
    // The tree has to know the new places before solve_begin() looks for the volumes around a
    // body.
    spatial.update();
    std::string lines;
    for (BodyRigid *body : bodies) {
        const Shape *shape = body->getShape(0);
        const vec3 area = shape->getArea();
        const mat3 r(shape->getTransform());
        std::vector<float> values = {area.x, area.y, area.z};
        // The rotation is written row by row through mat3::index(), so the order the oracle reads
        // does not depend on how the matrix is stored.
        for (int row = 0; row < 3; row++) {
            for (int col = 0; col < 3; col++)
                values.push_back(r.mat[mat3::index(row, col)]);
        }
        values.insert(values.end(), {W.x, W.y, W.z, 0.2f});
        lines += physicalLine("drag", values);
        // The bodies start at rest, so in this first step their velocity relative to the wind is W
        // itself, the value given to the oracle.
        body->solve_begin(ifps);
    }
    std::vector<double> expected = runShapeOracle("physicals", lines);
    ASSERT_EQ(expected.size(), 9u);
    for (int i = 0; i < 3; i++) {
        // The shapes have a mass of 5, so velocity times 5 over the step is the force that acted.
        const vec3 force = bodies[i]->getLinearVelocity() * (5.0f / ifps);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(force[k], expected[3 * i + k],
                        1e-3 * (1.0 + std::fabs(expected[3 * i + k])))
                << i << ' ' << k;
    }

    // A body moving with the wind gets no force; one whose centre lies outside the box, though
    // it reaches in, gets nothing either.
    {
        BodyRigid *along = addSphere(0.5f, translate(0.0f, 5.0f, 0.0f), 1.0f);
        // The wind's box ends at z = 10 and the ball spans 9 to 13: it overlaps the box, but its
        // centre at 11 is outside.
        BodyRigid *out = addSphere(2.0f, translate(0.0f, 0.0f, 11.0f), 1.0f);
        spatial.update();
        along->setLinearDamping(0.0f);
        // The scene's damping has to go as well as the body's own, or it would slow the ball and
        // look like a force of the wind.
        physics->setLinearDamping(0.0f);
        along->setLinearVelocity(W);
        along->solve_begin(ifps);
        out->solve_begin(ifps);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(along->getLinearVelocity()[k], W[k], 1e-5f) << k;
        EXPECT_EQ(out->getLinearVelocity(), vec3(0.0f));
    }

    // A wind at rest with an angular damping brakes a moving, turning body; without dampings
    // nothing changes.
    wind->setVelocity(vec3(0.0f));
    wind->setAngularDamping(0.5f);
    // Both passes use the same box and set its velocities afresh, so the second does not start
    // from what the first has braked.
    for (float damping : {0.5f, 0.0f}) {
        SCOPED_TRACE(damping);
        wind->setLinearDamping(damping);
        wind->setAngularDamping(damping);
        BodyRigid *body = bodies[0];
        body->setLinearDamping(0.0f);
        body->setAngularDamping(0.0f);
        physics->setLinearDamping(0.0f);
        physics->setAngularDamping(0.0f);
        body->setLinearVelocity(vec3(2.0f, 0.0f, 0.0f));
        body->setAngularVelocity(vec3(0.0f, 0.0f, 3.0f));
        body->solve_begin(ifps);
        if (damping > 0.0f) {
            EXPECT_LT(body->getLinearVelocity().x, 2.0f);
            // Braking may slow the body but not turn it round within a step.
            EXPECT_GT(body->getLinearVelocity().x, 0.0f);
            EXPECT_LT(length(body->getAngularVelocity()), 3.0f);
        } else {
            // Exact equality is meant: with both dampings at 0 the velocities must come through
            // untouched, not merely close.
            EXPECT_EQ(body->getLinearVelocity(), vec3(2.0f, 0.0f, 0.0f));
            EXPECT_EQ(body->getAngularVelocity(), vec3(0.0f, 0.0f, 3.0f));
        }
    }
}

// With a strong drag a body at rest, and a cloth triangle across the wind, come up to the wind's
// speed and never pass it in a step; a body whose mask shares no bit stays at rest.
TEST_F(PhysicalTest, WindNeverCarriesPastItsVelocity) {
    PhysicalWind *wind = addWind(vec3(40.0f), mat4_identity);
    wind->setVelocity(vec3(0.0f, 0.0f, 2.0f));
    // Strong enough that an unlimited drag could overshoot the wind within one step, which the
    // upper bounds in the loop would catch.
    wind->setLinearDamping(50.0f);
    BodyRigid *ball = addSphere(0.5f, translate(3.0f, 0.0f, 0.0f), 1.0f);
    BodyRigid *apart = addSphere(0.5f, translate(-3.0f, 0.0f, 0.0f), 1.0f);
    apart->setPhysicalMask(2);
    // A cloth of one triangle across the wind.
    meshes.push_back(softTriangle(vec3(0.0f, 5.0f, 0.0f)));
    meshes.back()->update_spatial();
    auto *cloth = new BodyCloth(meshes.back().get());
    cloth->setCollision(0);
    spatial.update();
    const float ifps = 1.0f / 60.0f;
    float last = 0.0f;
    for (int s = 0; s < 40; s++) {
        for (BodyParticles *body : {static_cast<BodyParticles *>(cloth)}) {
            // The cloth goes through begin, iteration and end in that order for a complete step;
            // for the balls solve_begin() is enough, as their velocity is read straight after it.
            body->solve_begin(ifps);
            body->solve_iteration(ifps);
            body->solve_end(ifps);
        }
        ball->solve_begin(ifps);
        apart->solve_begin(ifps);
        const float v = ball->getLinearVelocity().z;
        EXPECT_LE(v, 2.0f + 1e-5f) << s;
        // The speed must also never fall back, which rules out swinging around the wind's speed.
        // The small slack leaves room for rounding.
        EXPECT_GE(v, last - 1e-6f) << s;
        last = v;
        for (int i = 0; i < cloth->getNumParticles(); i++)
            EXPECT_LE(cloth->getParticleVelocity(i).z, 2.0f + 1e-4f) << s << ' ' << i;
    }
    // The bounds in the loop would hold for a ball that never moved, so the end speed has to be
    // close to the wind's 2.
    EXPECT_GT(last, 1.99f);
    EXPECT_GT(cloth->getParticleVelocity(0).z, 1.9f);
    EXPECT_EQ(apart->getLinearVelocity(), vec3(0.0f));
}

// Checks the wind's clamps, then one loaded element through clone, factory, refused load and
// state. The bounds are half the size: a size of (0, 2, 3) reaches to (0, 1, 1.5).
TEST_F(PhysicalTest, WindSettingsFilesAndStates) {
    PhysicalWind wind(vec3(-1.0f, 2.0f, 3.0f));
    EXPECT_EQ(wind.getSize(), vec3(0.0f, 2.0f, 3.0f));
    EXPECT_EQ(wind.getBoundBox().getMax(), vec3(0.0f, 1.0f, 1.5f));
    wind.setThreshold(vec3(-1.0f, 0.5f, 0.0f));
    EXPECT_EQ(wind.getThreshold(), vec3(0.0f, 0.5f, 0.0f));
    wind.setLinearDamping(-2.0f);
    EXPECT_EQ(wind.getLinearDamping(), 0.0f);
    PhysicalWind plain;
    EXPECT_EQ(physicalElement(plain),
              "<node type=\"PhysicalWind\"><transform>1 0 0 0 0 1 0 0 0 0 1 "
              "0 0 0 0 1</transform></node>");

    // A negative threshold read from a file is kept.
    Xml xml;
    ASSERT_TRUE(xml.parse("<node><size>2 2 2</size><threshold>-0.5 0.25 0</threshold><velocity>1 "
                          "0 0</velocity><linear_damping>0.5</linear_damping><angular_damping>0."
                          "25</angular_damping><physical_mask>6</physical_mask></node>"));
    ASSERT_TRUE(wind.loadWorld(&xml));
    // Loading differs from setThreshold() here, which turned -1 into 0 above. A reader that went
    // through the setter would lose the -0.5.
    EXPECT_EQ(wind.getThreshold(), vec3(-0.5f, 0.25f, 0.0f));
    EXPECT_EQ(wind.getSize(), vec3(2.0f));
    EXPECT_EQ(wind.getAngularDamping(), 0.25f);
    EXPECT_EQ(wind.getPhysicalMask(), 6);
    const std::string element = physicalElement(wind);
    std::unique_ptr<Node> copy(wind.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(physicalElement(*copy), element);
    std::unique_ptr<Node> made(Node::createNode("PhysicalWind"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getType(), Node::PHYSICAL_WIND);
    {
        Xml bad;
        // The overflow is in the velocity and the size is valid; neither may reach the wind.
        ASSERT_TRUE(bad.parse("<node><velocity>1 1e40 0</velocity><size>5 5 5</size></node>"));
        LogRecorder log;
        EXPECT_FALSE(wind.loadWorld(&bad));
        EXPECT_EQ(physicalElement(wind), element);
    }

    const std::string bytes = stateBytes(wind);
    wind.setSize(vec3(9.0f));
    wind.setVelocity(vec3(4.0f));
    ASSERT_TRUE(restoreBytes(wind, bytes));
    EXPECT_EQ(stateBytes(wind), bytes);
    LogRecorder log;
    for (size_t size = 0; size < bytes.size(); size += 5) {
        EXPECT_FALSE(restoreBytes(wind, bytes.substr(0, size))) << size;
        EXPECT_EQ(stateBytes(wind), bytes) << size;
    }
}

// Flat boxes of densities below the water's float with the submerged share of their density
// (within 1 %) and, at rest, record no contact; before the water's first update nothing floats.
TEST_F(PhysicalTest, WaterFloatsBoxesByTheirDensity) {
    physics->setGravity(vec3(0.0f, 0.0f, -9.81f));
    // With the frame as long as a physics step, one water update goes with one step in the loop
    // below.
    host.frame_time = physics->getIFps();
    PhysicalWater *water = addWater(vec3(20.0f, 20.0f, 4.0f), mat4_identity);
    const float densities[] = {0.3f, 0.7f};
    std::vector<BodyRigid *> boxes;
    for (int i = 0; i < 2; i++) {
        const vec3 size(2.0f, 2.0f, 0.5f);
        // The boxes have a volume of 2, so the masses are 0.6 and 1.4. Their centres start at z =
        // 2, level with the top face of the water.
        boxes.push_back(addBox(size, translate(float(i) * 4.0f - 2.0f, 0.0f, 2.0f),
                               densities[i] * 2.0f * 2.0f * 0.5f));
    }
    spatial.update();
    // -1 stands for no surface chosen yet. The frame that follows lacks a water update, so the
    // boxes must simply fall.
    EXPECT_EQ(water->getSurface(), -1);
    frame();
    EXPECT_LT(boxes[0]->getLinearVelocity().z, -0.1f);
    for (int s = 0; s < 600; s++) {
        waterUpdate(water);
        frame();
    }
    EXPECT_EQ(water->getSurface(), 4);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(densities[i]);
        // Half the height is 0.25. A density of 0.3 should leave the centre at z = 2.1 and the
        // bottom at 1.85, so that (2 - 1.85) / 0.5 = 0.3 of the box is under water.
        const float bottom = boxes[i]->getWorldCenterOfMass().z - 0.25f;
        const float submerged = (2.0f - bottom) / 0.5f;
        EXPECT_NEAR(submerged, densities[i], 0.01f * densities[i]);
        EXPECT_LT(length(boxes[i]->getLinearVelocity()), 1e-3f);
    }
    // The update publishes what was recorded since the last one; boxes that have come to rest must
    // have added nothing.
    waterUpdate(water);
    EXPECT_EQ(water->getNumContacts(), 0);
}

// A body moving through the water records one contact a step, with its centre, the relative
// velocity and its depth; a body whose centre lies beside the box gets nothing; the contact
// readers check their index and forget a deleted body; turned upside down, the former bottom
// face becomes the surface.
TEST_F(PhysicalTest, WaterRecordsTheBodiesItDrags) {
    const float ifps = 1.0f / 60.0f;
    physics->setGravity(vec3(0.0f, 0.0f, -9.81f));
    PhysicalWater *water = addWater(vec3(10.0f, 10.0f, 4.0f), mat4_identity);
    water->setVelocity(vec3(1.0f, 0.0f, 0.0f));
    BodyRigid *inside = addSphere(0.5f, translate(0.0f, 0.0f, -1.0f), 1.0f);
    // The box ends at x = 5. The ball reaches in to 4.8, but its centre at 5.3 decides.
    BodyRigid *beside = addSphere(0.5f, translate(5.3f, 0.0f, -1.0f), 1.0f);
    spatial.update();
    // The water needs this first update to have a surface, without which the bodies would pass
    // through unaffected.
    waterUpdate(water);
    inside->solve_begin(ifps);
    beside->solve_begin(ifps);
    EXPECT_GT(inside->getLinearVelocity().x, 0.0f);
    // Gravity still pulls this ball down, so only the x component can be expected to stay 0.
    EXPECT_EQ(beside->getLinearVelocity().x, 0.0f);
    // A second step before the next water update: both records must be kept and published
    // together, hence the two contacts.
    inside->solve_begin(ifps);
    waterUpdate(water);
    ASSERT_EQ(water->getNumContacts(), 2);
    EXPECT_EQ(water->getContactBody(0), inside);
    // The surface is at z = 2 and the centre at -1, which makes the depth 3.
    EXPECT_NEAR(water->getContactDepth(0), 3.0f, 1e-5f);
    EXPECT_EQ(water->getContactPoint(0), inside->getWorldCenterOfMass());
    EXPECT_GT(water->getContactVelocity(0).x, 0.0f);
    EXPECT_GT(water->getContactForce(0).x, 0.0f);
    {
        LogRecorder log;
        EXPECT_EQ(water->getContactBody(2), nullptr);
        EXPECT_EQ(water->getContactDepth(-1), 0.0f);
        EXPECT_NE(log.errors.find("PhysicalWater::getContactBody(): bad contact number 2"),
                  std::string::npos);
    }
    // Deletes the ball while the published contact still refers to it; the reader must then answer
    // null and not a dangling pointer.
    objects.clear();
    EXPECT_EQ(water->getContactBody(0), nullptr);

    // The half turn about x brings the face of index 5 to the top, where index 4 was before.
    water->setWorldTransform(rotate(vec3(1.0f, 0.0f, 0.0f), 180.0f));
    waterUpdate(water);
    EXPECT_EQ(water->getSurface(), 5);

    // A box as dense as the water, wholly under the surface, neither sinks nor rises.
    water->setWorldTransform(mat4_identity);
    water->setVelocity(vec3(0.0f));
    // The surface has to be chosen again after the water is turned back, or the box below would be
    // measured against the old one.
    waterUpdate(water);
    // The volume is 1 * 0.5 * 0.5 = 0.25 and so is the mass, giving a density of 1. The top is at
    // z = 0.25, well under the surface at 2, so lift and weight cancel.
    BodyRigid *neutral = addBox(vec3(1.0f, 0.5f, 0.5f), translate(0.0f, 0.0f, 0.0f), 0.25f);
    spatial.update();
    neutral->solve_begin(ifps);
    EXPECT_NEAR(neutral->getLinearVelocity().z, 0.0f, 1e-5f);
}

// A cloth triangle across still water's flow comes up to its speed and never passes it.
TEST_F(PhysicalTest, WaterDragsClothTrianglesToItsVelocity) {
    PhysicalWater *water = addWater(vec3(40.0f), mat4_identity);
    water->setVelocity(vec3(0.0f, 0.0f, 2.0f));
    water->setLinearDamping(50.0f);
    meshes.push_back(softTriangle(vec3(0.0f)));
    meshes.back()->update_spatial();
    auto *cloth = new BodyCloth(meshes.back().get());
    cloth->setCollision(0);
    spatial.update();
    // One update is enough for the whole loop, since the water does not move and the contacts are
    // not read.
    waterUpdate(water);
    const float ifps = 1.0f / 60.0f;
    for (int s = 0; s < 30; s++) {
        cloth->solve_begin(ifps);
        cloth->solve_iteration(ifps);
        cloth->solve_end(ifps);
        for (int i = 0; i < 3; i++)
            EXPECT_LE(cloth->getParticleVelocity(i).z, 2.0f + 1e-4f) << s;
    }
    // Without this lower bound a cloth that the water never moved would pass the loop above.
    EXPECT_GT(cloth->getParticleVelocity(0).z, 1.9f);
}

// Eight boxes of eight islands in one flowing water, stepped on one thread and spread over the
// workers: the same bodies to the bit and the same published contacts.
TEST_F(PhysicalTest, TheThreadedStepFloatsTheSame) {
    ASSERT_EQ(CPUExt::init(4), 1);
    std::string runs[2];
    // The setting doubles as the index of the run: 0 / 2 is 0 and 2 / 2 is 1.
    for (int threaded : {0, 2}) {
        // Bodies and waters of the first run go before makePhysics() sets up the scene for the
        // next one.
        objects.clear();
        waters.clear();
        ThreadedSetting setting(threaded);
        makePhysics(4);
        host.frame_time = physics->getIFps();
        PhysicalWater *water = addWater(vec3(40.0f, 40.0f, 4.0f), mat4_identity);
        water->setVelocity(vec3(0.5f, 0.25f, 0.0f));
        std::vector<BodyRigid *> boxes;
        // The centres are 4 apart and the boxes 1 wide, so they do not touch and stay separate
        // islands. Densities run from 0.2 / 0.5 = 0.4 to 0.55 / 0.5 = 1.1. The ids are fixed at
        // 1000 + i so that both runs can name the same body alike.
        for (int i = 0; i < 8; i++)
            boxes.push_back(addBox(vec3(1.0f, 1.0f, 0.5f),
                                   translate(float(i % 4) * 4.0f - 6.0f, float(i / 4) * 4.0f - 2.0f,
                                             2.5f + 0.1f * float(i)),
                                   0.2f + 0.05f * float(i), 1000 + i));
        spatial.update();
        std::string &run = runs[threaded / 2];
        for (int s = 0; s < 40; s++) {
            waterUpdate(water);
            frame();
        }
        waterUpdate(water);
        // Appends the 16 floats of the transform as raw bytes, so a difference in the last bit
        // counts.
        for (BodyRigid *box : boxes)
            run.append(reinterpret_cast<const char *>(box->getTransform().mat), 64);
        std::vector<std::string> contacts;
        for (int i = 0; i < water->getNumContacts(); i++) {
            vec3 values[3] = {water->getContactPoint(i), water->getContactVelocity(i),
                              water->getContactForce(i)};
            std::string c(reinterpret_cast<const char *>(values), sizeof(values));
            const float depth = water->getContactDepth(i);
            c.append(reinterpret_cast<const char *>(&depth), 4);
            // The id takes the place of the pointer, which would differ between the two runs.
            c += std::to_string(water->getContactBody(i)->getID());
            contacts.push_back(c);
        }
        EXPECT_EQ(contacts.size(), 8u);
        // Workers may record contacts in a different order from run to run; sorting leaves their
        // contents as the thing compared.
        std::sort(contacts.begin(), contacts.end());
        for (const std::string &c : contacts)
            run += c;
    }
    objects.clear();
    waters.clear();
    CPUExt::shutdown();
    // Comparing inside EXPECT_TRUE keeps the raw bytes out of the failure message.
    EXPECT_TRUE(runs[0] == runs[1]) << "the bodies or contacts differ";
}

// A cloth triangle of no area in wind and water, and a box of no volume in water, are skipped:
// nothing moves and nothing turns into NaN.
TEST_F(PhysicalTest, DegenerateTrianglesAndShapesAreSkipped) {
    const float ifps = 1.0f / 60.0f;
    PhysicalWind *wind = addWind(vec3(40.0f), mat4_identity);
    wind->setVelocity(vec3(0.0f, 0.0f, 2.0f));
    wind->setLinearDamping(5.0f);
    PhysicalWater *water = addWater(vec3(40.0f), mat4_identity);
    water->setVelocity(vec3(0.0f, 0.0f, 2.0f));
    waterUpdate(water);
    auto mesh = std::make_unique<ObjectMeshDynamic>();
    // Three points on one line span no area, so the triangle's normal has no length to divide by.
    for (vec3 p : {vec3(0.0f), vec3(1.0f, 0.0f, 0.0f), vec3(2.0f, 0.0f, 0.0f)}) {
        mesh->addVertex(p);
        mesh->addTexCoord(vec4(0.0f));
        mesh->addIndex(mesh->getNumVertex() - 1);
    }
    mesh->addSurface("cloth");
    mesh->updateBounds();
    meshes.push_back(std::move(mesh));
    auto *cloth = new BodyCloth(meshes.back().get());
    cloth->setCollision(0);
    BodyRigid *flat = addBody(new ShapeBox(vec3(1.0f, 1.0f, 0.0f)), translate(5.0f, 0.0f, 0.0f));
    // The mass is given directly, so the body has one in spite of its volume of 0.
    flat->getShape(0)->setMass(1.0f);
    spatial.update();
    // The volumes are applied by hand first, so the degenerate shapes reach their code whether or
    // not the spatial search finds them; solve_begin() then turns what was gathered into
    // velocities.
    wind->update_body(cloth, ifps);
    water->update_body(cloth, ifps);
    water->update_body(flat, ifps);
    cloth->solve_begin(ifps);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(cloth->getParticleVelocity(i), vec3(0.0f)) << i;
    flat->solve_begin(ifps);
    // A NaN or infinite component makes the length non-finite too, so one check covers the vector.
    EXPECT_TRUE(std::isfinite(length(flat->getLinearVelocity())));
    EXPECT_EQ(flat->getLinearVelocity().x, 0.0f);
}

// Checks the water's defaults, clamps, element, clone and state, along with the planes of its
// faces, which must follow the size after a restore.
TEST_F(PhysicalTest, WaterSettingsFilesAndStates) {
    PhysicalWater plain;
    EXPECT_EQ(plain.getLinearDamping(), 1.0f);
    EXPECT_EQ(physicalElement(plain), "<node type=\"PhysicalWater\"><transform>1 0 0 0 0 1 0 0 0 0 "
                                      "1 0 0 0 0 1</transform></node>");
    PhysicalWater water(vec3(2.0f, 3.0f, 4.0f));
    water.setDensity(-1.0f);
    EXPECT_EQ(water.getDensity(), 0.0f);
    water.setDensity(1.5f);
    // A large value beside a small one shows that the element's text keeps both exactly.
    water.setVelocity(vec3(-3.0f, 0.0f, 1e6f));
    water.setAngularDamping(0.25f);
    // The +x face of the box, 1 from the centre, inward.
    EXPECT_EQ(water.getPlane(0), vec4(-1.0f, 0.0f, 0.0f, 1.0f));
    const std::string element = physicalElement(water);
    std::unique_ptr<Node> copy(water.clone());
    EXPECT_EQ(physicalElement(*copy), element);
    Xml xml;
    ASSERT_TRUE(xml.parse(element.c_str()));
    PhysicalWater loaded;
    ASSERT_TRUE(loaded.loadWorld(&xml));
    EXPECT_EQ(physicalElement(loaded), element);
    EXPECT_EQ(loaded.getVelocity(), vec3(-3.0f, 0.0f, 1e6f));
    std::unique_ptr<Node> made(Node::createNode("PhysicalWater"));
    ASSERT_NE(made, nullptr);
    {
        Xml bad;
        ASSERT_TRUE(bad.parse("<node><density>1e40</density></node>"));
        LogRecorder log;
        EXPECT_FALSE(loaded.loadWorld(&bad));
        EXPECT_EQ(physicalElement(loaded), element);
    }
    const std::string bytes = stateBytes(water);
    water.setSize(vec3(7.0f));
    water.setDensity(3.0f);
    ASSERT_TRUE(restoreBytes(water, bytes));
    EXPECT_EQ(stateBytes(water), bytes);
    // With the size of 7 the face lay 3.5 from the centre, so a plane left over from before the
    // restore would be found here.
    EXPECT_EQ(water.getPlane(0), vec4(-1.0f, 0.0f, 0.0f, 1.0f));
    LogRecorder log;
    for (size_t size = 0; size < bytes.size(); size += 5) {
        EXPECT_FALSE(restoreBytes(water, bytes.substr(0, size))) << size;
        EXPECT_EQ(stateBytes(water), bytes) << size;
    }
}

} // namespace
