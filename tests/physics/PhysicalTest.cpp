#include "physics/Physical.h"
#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "physics/BodyRope.h"
#include "render/core/NULLRenderManager.h"
#include "tests/physics/SceneFixture.h"
#include "tests/physics/ShapeFixture.h"
#include "tests/physics/SoftMeshes.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace {

std::string physicalLine(const char *command, const std::vector<float> &values) {
    std::ostringstream line;
    line.precision(9);
    line << command;
    for (float value : values)
        line << ' ' << value;
    line << '\n';
    return line.str();
}

// The element without the node's id.
std::string physicalElement(const Node &node) {
    Editor::clearBuffers();
    Xml xml("node");
    EXPECT_TRUE(node.saveWorld(&xml));
    std::string text = xml.getSubTree().get();
    const size_t id = text.find(" id=\"");
    if (id != std::string::npos)
        text.erase(id, text.find('"', id + 5) + 1 - id);
    return text;
}

std::string physicalState(const Node &node) {
    Buffer out;
    EXPECT_TRUE(node.saveState(out));
    return std::string(reinterpret_cast<const char *>(out.getData()), size_t(out.getSize()));
}

int physicalRestore(Node &node, const std::string &bytes) {
    Buffer in;
    in.write(bytes.data(), 1, bytes.size());
    in.seekSet(0);
    return node.restoreState(in);
}

class PhysicalTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_manager = engine_globals.render_manager;
        engine_globals.render_manager = &manager;
        physics->setGravity(vec3(0.0f));
    }
    void TearDown() override {
        meshes.clear();
        fields.clear();
        engine_globals.render_manager = saved_manager;
        SceneTest::TearDown();
    }
    PhysicalForce *addField(float radius, const mat4 &place) {
        fields.push_back(std::make_unique<PhysicalForce>(radius));
        fields.back()->setWorldTransform(place);
        return fields.back().get();
    }

    NULLRenderManager manager;
    RenderManager *saved_manager = nullptr;
    std::vector<std::unique_ptr<PhysicalForce>> fields;
    std::vector<std::unique_ptr<ObjectMeshDynamic>> meshes;
};

// The field at points from the centre to beyond the radius, for three attenuations, on a node
// turned and moved, against numpy; with no rotator its length is f times the attractor, and on
// the node's Z axis it has no turning part.
TEST_F(PhysicalTest, ForceFieldFollowsItsFallOff) {
    const mat4 place = translate(1.0f, -2.0f, 0.5f) * rotate(vec3(1.0f, 1.0f, 0.0f), 30.0f);
    PhysicalForce *field = addField(2.0f, place);
    const vec3 centre = place.getColumn3(3), axis = place.getColumn3(2);
    const vec3 across = normalize(place.getColumn3(0) + place.getColumn3(1) * 0.5f);
    struct Case {
        float attenuation;
        float attractor;
        float rotator;
    };
    const Case cases[] = {{1.0f, 3.0f, 0.0f}, {2.0f, -1.5f, 2.0f}, {0.5f, 1.0f, -4.0f}};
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
                points.push_back({&c, d, on_axis, p, field->getForce(p, 0.5f)});
                lines += physicalLine("force",
                                      {centre.x, centre.y, centre.z, axis.x, axis.y, axis.z, 2.0f,
                                       c.attenuation, c.attractor, c.rotator, p.x, p.y, p.z});
            }
        }
    }
    std::vector<double> expected = runShapeOracle("physicals", lines);
    ASSERT_EQ(expected.size(), 3 * points.size());
    for (size_t i = 0; i < points.size(); i++) {
        const Point &q = points[i];
        SCOPED_TRACE(testing::Message()
                     << q.c->attenuation << " at " << q.d << " axis " << q.on_axis);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(q.force[k], expected[3 * i + k],
                        2e-5 * (1.0 + std::fabs(expected[3 * i + k])));
        const float f = std::pow(std::max(1.0f - q.d / 2.0f, 0.0f), q.c->attenuation);
        const float radial = dot(q.force, normalize(q.p - centre + vec3(1e-30f)));
        if (q.d >= 1e-6f && f >= 1e-6f)
            EXPECT_NEAR(radial, f * q.c->attractor, 1e-4f);
        if (q.on_axis)
            EXPECT_NEAR(length(q.force - normalize(axis) * radial), 0.0f, 1e-4f);
    }
    // Nothing at all without an attractor and a rotator, or with a radius of 0.
    field->setAttractor(0.0f);
    field->setRotator(0.0f);
    EXPECT_EQ(field->getForce(centre + across * 0.5f, 0.5f), vec3(0.0f));
}

// A rigid body takes the field at its centre of mass as a force, a rope particle at the same
// place the same field times ifps as an impulse; a body whose mask shares no bit is untouched.
TEST_F(PhysicalTest, ForceFieldPushesBodiesAndParticlesAlike) {
    const float ifps = 1.0f / 60.0f;
    for (int mask : {1, 2}) {
        SCOPED_TRACE(mask);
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
        const int first = length(rope->getParticlePosition(0) - at) < 1e-5f ? 0 : 1;
        ASSERT_LT(length(rope->getParticlePosition(first) - at), 1e-5f);
        const vec3 expected = field->getForce(at, 1.0f / 3.0f);
        ASSERT_GT(length(expected), 0.5f);

        rigid->solve_begin(ifps);
        rope->solve_begin(ifps);
        const vec3 pushed = rigid->getLinearVelocity() * (2.0f / ifps);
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

TEST_F(PhysicalTest, ForceFieldSettingsFilesAndStates) {
    PhysicalForce field(-2.0f);
    EXPECT_EQ(field.getRadius(), 0.0f);
    EXPECT_EQ(field.getBoundSphere().getRadius(), 0.0f);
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
    const std::string bytes = physicalState(field);
    field.setRadius(7.0f);
    field.setPhysicalMask(3);
    ASSERT_TRUE(physicalRestore(field, bytes));
    EXPECT_EQ(physicalState(field), bytes);
    EXPECT_EQ(field.getPhysicalMask(), 0);
    EXPECT_EQ(field.getBoundSphere().getRadius(), 2.5f);
    LogRecorder log;
    for (size_t size = 0; size < bytes.size(); size += 3) {
        EXPECT_FALSE(physicalRestore(field, bytes.substr(0, size))) << size;
        EXPECT_EQ(physicalState(field), bytes) << size;
    }
    std::string infinite = bytes;
    const float inf = INFINITY;
    memcpy(&infinite[8], &inf, 4);
    EXPECT_FALSE(physicalRestore(field, infinite));
    EXPECT_EQ(physicalState(field), bytes);
}

} // namespace
