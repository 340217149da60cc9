// ObjectMeshSkinned drawing over a recording mesh and render: the instanced runs with their
// packed bone data and their limits, one draw per object without instancing, and the GPU
// skinning step with its draws per instance.

#include "tests/objects/ObjectMeshSkinnedFixture.h"
#include "tests/render/core/RenderDoubles.h"

#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "objects/RenderSurface.h"
#include "physics/BodyRagDoll.h"
#include "physics/BodyRigid.h"
#include "physics/collision/ShapeSphere.h"
#include "render/core/NULLMeshSkinned.h"
#include "tests/support/ConsoleVariables.h"
#include "tests/support/RecordingFfp.h"
#include "world/NodeDummy.h"

#include <memory>

namespace {

// Records what the drawing asks of it ("bind", "draw 0 #1", "instanced 0 x2 #0", "skin 0 #0 #1").
class RecordingSkinned : public NULLMeshSkinned {
public:
    void bind() override { calls.push_back("bind"); }
    void enable() override { calls.push_back("enable"); }
    void disable() override { calls.push_back("disable"); }
    void unbind() override { calls.push_back("unbind"); }
    int skinSurface(int, int surface, int *instances, int num) override {
        std::string call = "skin " + std::to_string(surface);
        for (int i = 0; i < num; i++)
            call += " #" + std::to_string(instances[i]);
        calls.push_back(call);
        return 1;
    }
    int renderSurface(int surface, int instance) override {
        calls.push_back("draw " + std::to_string(surface) + " #" + std::to_string(instance));
        return getSurface(surface).num_indices / 3;
    }
    int renderInstancedSurface(int num, int surface, int instance) override {
        calls.push_back("instanced " + std::to_string(surface) + " x" + std::to_string(num) +
                        " #" + std::to_string(instance));
        return num * getSurface(surface).num_indices / 3;
    }

    std::vector<std::string> calls;
};

class RecordingSkinnedManager : public NULLRenderManager {
protected:
    MeshSkinned *create_mesh_skinned() override { return new RecordingSkinned(); }
};

// The limits of the drawing tests: instancing, GPU transforming, bones and instances as given.
class SkinnedRender : public TestRender {
public:
    struct Limits {
        int instancing, transforming, single, max_bones, max_instances;
    };
    explicit SkinnedRender(Limits limits) : TestRender({limits.instancing, 0}), limits(limits) {
        bones.resize(2 * limits.max_bones + 1);
    }

    int getTransforming() const override { return limits.transforming; }
    int getMaxInstances() const override { return 4; }
    void *getInstanceData() override { return rows; }
    int isInstancedSingle() const override { return limits.single; }
    int getMaxBones() const override { return limits.max_bones; }
    int getMaxSkinnedInstances() const override { return limits.max_instances; }
    void *getBoneData() override { return bones.data(); }

    alignas(16) float rows[4 * 12] = {};
    std::vector<vec4> bones;
    Limits limits;
};

class ObjectSkinnedRenderTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine_globals.render_manager = &manager;
        std::string pattern = testing::TempDir() + "velorin-skinned-draw-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        MeshSkinned mesh;
        objectSkinnedChain(mesh, 3, 11);
        path = root + "draw.smesh";
        ASSERT_EQ(mesh.save(path.c_str()), 1);
    }
    void TearDown() override {
        objects.clear();
        destroyRender();
        RenderFixture::TearDown();
        std::filesystem::remove_all(root);
    }

    SkinnedRender &useRender(SkinnedRender::Limits limits) {
        destroyRender();
        auto *made = new SkinnedRender(limits);
        render.reset(made);
        engine_globals.render = made;
        shader.calls.clear();
        return *made;
    }
    // The objects in their own poses (frame i for object i), each with a record of the surface.
    std::vector<RenderSurface> records(int num, int surface) {
        objects.clear();
        std::vector<RenderSurface> list(num);
        for (int i = 0; i < num; i++) {
            objects.push_back(std::make_unique<ObjectMeshSkinned>(path.c_str()));
            objects.back()->setWorldTransform(translate(vec3(float(i) * 5.0f, 0.0f, 0.0f)));
            objects.back()->setMaterial("stone", surface);
            objects.back()->setFrame(float(i + 1));
            list[i].set(objects.back().get(), surface);
            list[i].shader = &shader;
            list[i].transform = &objects.back()->getWorldTransform();
            list[i].previous = i > 0 ? &list[i - 1] : nullptr;
        }
        for (int i = 0; i + 1 < num; i++)
            list[i].next = &list[i + 1];
        return list;
    }
    RecordingSkinned &mesh() {
        return *static_cast<RecordingSkinned *>(objects[0]->getMeshSkinned());
    }
    std::string id(int object) const {
        return "#" + std::to_string(objects[object]->get_instance());
    }
    // The bone data of the objects' surface, one after the other.
    std::vector<float> bonesOf(std::initializer_list<int> drawn, int surface) {
        std::vector<float> values;
        for (int i : drawn) {
            MeshSkinned *m = objects[i]->getMeshSkinned();
            const vec4 *data = m->getSurfaceBones(surface, objects[i]->get_instance());
            for (int k = 0; k < m->getNumSurfaceBoneVectors(surface); k++)
                values.insert(values.end(), {data[k].x, data[k].y, data[k].z, data[k].w});
        }
        return values;
    }
    std::vector<std::vector<float>> callsOf(const char *kind, int location) const {
        std::vector<std::vector<float>> values;
        for (const FakeShader::Call &call : shader.calls) {
            if (call.kind == kind && call.location == location)
                values.push_back(call.values);
        }
        return values;
    }

    ObjectTestWorld world;
    RecordingSkinnedManager manager;
    FakeShader shader{{"s_transform", "s_instances", "s_mesh_bones", "s_mesh_num_bones"}};
    std::vector<std::unique_ptr<ObjectMeshSkinned>> objects;
    std::string root;
    std::string path;
};

constexpr int SKINNED_PASS = Material::PASS_DEFERRED;
constexpr int BONES = 2;
constexpr int NUM_BONES = 3;

} // namespace

// Two objects of one mesh in one run: one instanced draw of two with both objects' bone data.
TEST_F(ObjectSkinnedRenderTest, TwoInstancesDrawOnce) {
    SkinnedRender &r = useRender({1, 0, 0, 96, 32});
    std::vector<RenderSurface> list = records(2, 0);
    EXPECT_EQ(objects[0]->render(SKINNED_PASS, &list[0]), nullptr);
    EXPECT_EQ(mesh().calls, (std::vector<std::string>{"bind", "enable", "instanced 0 x2 " + id(0),
                                                      "disable", "unbind"}));
    std::vector<float> both = bonesOf({0, 1}, 0);
    ASSERT_EQ(both.size(), 2u * 2u * 4u) << "two vec4 per bone of the surface, per object";
    EXPECT_EQ(callsOf("array", BONES), std::vector<std::vector<float>>{both});
    EXPECT_EQ(callsOf("float", NUM_BONES), std::vector<std::vector<float>>{{2.0f}});
    EXPECT_EQ(r.getNumDips(), 1);
    EXPECT_EQ(r.getStatistics(Render::STATISTICS_SURFACES), 2);
    EXPECT_EQ(r.getNumTriangles(), 2);
    EXPECT_NE(bonesOf({0}, 0), bonesOf({1}, 0)) << "the objects stand in different poses";
}

// A run longer than the skinned instance limit or the bone buffer is cut; the rest is drawn by
// the next call without binding again. A bone buffer too small for one instance draws each
// object on its own.
TEST_F(ObjectSkinnedRenderTest, InstancedRunsAreCutAtTheLimits) {
    // Each draw: the call and the object whose instance it names.
    struct Case {
        SkinnedRender::Limits limits;
        std::vector<std::pair<std::string, int>> draws;
        int dips;
    };
    const std::vector<Case> cases = {
        {{1, 0, 0, 96, 2}, {{"instanced 0 x2 ", 0}, {"instanced 0 x1 ", 2}}, 2},
        {{1, 0, 0, 2, 32},
         {{"instanced 0 x1 ", 0}, {"instanced 0 x1 ", 1}, {"instanced 0 x1 ", 2}},
         3},
        {{1, 0, 0, 0, 32}, {{"draw 0 ", 0}, {"draw 0 ", 1}, {"draw 0 ", 2}}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "bones " << c.limits.max_bones << ", instances "
                                        << c.limits.max_instances);
        SkinnedRender &r = useRender(c.limits);
        std::vector<RenderSurface> list = records(3, 0);
        RenderSurface *next = &list[0];
        while (next != nullptr)
            next = static_cast<ObjectMeshSkinned *>(next->object)->render(SKINNED_PASS, next);
        std::vector<std::string> expected = {"bind", "enable"};
        for (const auto &[draw, object] : c.draws)
            expected.push_back(draw + id(object));
        expected.insert(expected.end(), {"disable", "unbind"});
        EXPECT_EQ(mesh().calls, expected);
        EXPECT_EQ(r.getNumDips(), c.dips);
        EXPECT_EQ(r.getStatistics(Render::STATISTICS_SURFACES), 3);
        EXPECT_EQ(r.getNumTriangles(), 3);
    }
}

// Without instancing each object draws with its own bone data.
TEST_F(ObjectSkinnedRenderTest, OneDrawPerObjectWithoutInstancing) {
    SkinnedRender &r = useRender({0, 0, 0, 96, 32});
    std::vector<RenderSurface> list = records(2, 1);
    EXPECT_EQ(objects[0]->renderShadow(Material::PASS_SHADOW, &list[0]), nullptr);
    EXPECT_EQ(mesh().calls, (std::vector<std::string>{"bind", "enable", "draw 1 " + id(0),
                                                      "draw 1 " + id(1), "disable", "unbind"}));
    EXPECT_EQ(callsOf("array", BONES),
              (std::vector<std::vector<float>>{bonesOf({0}, 1), bonesOf({1}, 1)}));
    EXPECT_TRUE(callsOf("float", NUM_BONES).empty());
    EXPECT_EQ(r.getNumDips(), 2);
}

// With GPU transforming the prepare step skins every instance of the run once, and each
// record draws its own instance.
TEST_F(ObjectSkinnedRenderTest, TransformingSkinsTheRunOnce) {
    for (int instancing : {0, 1}) {
        SkinnedRender &r = useRender({instancing, 1, instancing, 96, 32});
        std::vector<RenderSurface> list = records(3, 0);
        list[2].surface = 1;
        EXPECT_EQ(objects[0]->renderPrepare(&list[0]), &list[2]);
        EXPECT_EQ(objects[0]->render(SKINNED_PASS, &list[0]), &list[2]);
        std::string draw = instancing ? "instanced 0 x1 " : "draw 0 ";
        EXPECT_EQ(mesh().calls,
                  (std::vector<std::string>{"skin 0 " + id(0) + " " + id(1), "bind", "enable",
                                            draw + id(0), draw + id(1)}));
        EXPECT_EQ(r.getNumDips(), 2);
        EXPECT_TRUE(callsOf("array", BONES).empty());
        EXPECT_EQ(callsOf("rows", 1).size(), instancing ? 2u : 0u);
    }
}

// The velocity pass draws only the objects a ragdoll moves. With GPU transforming they get the
// ragdoll's common motion with its centre in object space; otherwise the bone data and, per bone
// of the surface, the body moving it (here the "b1" bone body moves its unrecorded child "b2").
TEST_F(ObjectSkinnedRenderTest, VelocityDrawsOnlyRagdolls) {
    FakeShader velocity({"s_mesh_bones", "s_mesh_velocities", "s_mesh_center_of_mass",
                         "s_mesh_linear_velocity", "s_mesh_angular_velocity"});
    for (int transforming : {0, 1}) {
        SCOPED_TRACE(transforming);
        SkinnedRender &r = useRender({0, transforming, 0, 96, 32});
        std::vector<RenderSurface> list = records(3, 0);
        for (RenderSurface &record : list)
            record.shader = &velocity;
        velocity.calls.clear();
        auto *ragdoll = new BodyRagDoll(objects[1].get());
        // The ragdoll binds copies of the hierarchy's bodies; the hierarchy lets its child go,
        // which the test deletes.
        NodeDummy hierarchy;
        auto owned_node = std::make_unique<ObjectDummy>();
        ObjectDummy *node = owned_node.get();
        node->setWorldTransform(translate(vec3(6.0f, 0.0f, 0.0f)));
        (new BodyRigid(node))->setName("b1");
        node->getBody()->addShape(new ShapeSphere(0.5f));
        hierarchy.addWorldChild(node);
        ragdoll->setBones(&hierarchy);
        ASSERT_EQ(ragdoll->getBoneNumber(0), 1);
        BodyRigid *bone = BodyRigid::cast(ragdoll->getChild(0));
        bone->setLinearVelocity(vec3(2.0f, 0.0f, 0.0f));
        EXPECT_EQ(objects[0]->hasVelocity(), 0);
        EXPECT_EQ(objects[1]->hasVelocity(), 1);

        EXPECT_EQ(objects[0]->renderVelocity(Material::PASS_VELOCITY, &list[0]), nullptr);
        const std::string draw = "draw 0 " + id(1);
        EXPECT_EQ(mesh().calls, (std::vector<std::string>{"bind", "enable", draw, "disable",
                                                          "unbind"}));
        EXPECT_EQ(r.getNumDips(), 1);
        const float inv = 1.0f / r.getMotionBlurMaxVelocity();
        std::vector<float> values;
        for (const FakeShader::Call &call : velocity.calls)
            values.insert(values.end(), call.values.begin(), call.values.end());
        if (transforming) {
            const mat4 &placed = bone->getObject()->getWorldTransform();
            const vec3 center = vec3(placed.m03, placed.m13, placed.m23) -
                                vec3(5.0f, 0.0f, 0.0f);
            EXPECT_EQ(values, (std::vector<float>{center.x, center.y, center.z, 2.0f * inv, 0.0f,
                                                  0.0f, 0.0f, 0.0f, 0.0f}));
        } else {
            std::vector<float> bones = bonesOf({1}, 0);
            bones.insert(bones.end(), {0.0f, 0.0f, 0.0f, 0.0f, 2.0f * inv, 0.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, 0.0f, 0.0f});
            EXPECT_EQ(values, bones);
        }
    }
}

// The prepare step picks the bone data format from the console variable.
TEST_F(ObjectSkinnedRenderTest, PrepareSetsTheBoneFormat) {
    useRender({1, 0, 0, 96, 32});
    std::vector<RenderSurface> list = records(1, 0);
    for (int dual : {1, 0}) {
        ScopedVariable variable("render_use_dual_quaternions", dual);
        EXPECT_EQ(objects[0]->renderPrepare(&list[0]), nullptr);
        EXPECT_EQ(objects[0]->getMeshSkinned()->isDualQuaternions(), dual);
        EXPECT_TRUE(mesh().calls.empty()) << "no GPU skinning without transforming";
    }
}

// The skeleton: a red line from each bone to its parent, in world space.
TEST_F(ObjectSkinnedRenderTest, VisualizerDrawsTheSkeleton) {
    visualizer.setEnabled(1);
    visualizer.setModelview(mat4_identity);
    ObjectMeshSkinned object(path.c_str());
    object.setWorldTransform(translate(vec3(10.0f, 0.0f, 0.0f)));
    object.setFrame(3.0f);
    object.renderVisualizer();
    ASSERT_EQ(visualizer.getNumPrimitives(), 2);
    RecordingFfp ffp;
    visualizer.render(4);
    ASSERT_EQ(ffp.batches.size(), 1u);
    const std::vector<Ffp::Vertex> &lines = ffp.batches[0].vertices;
    ASSERT_EQ(lines.size(), 4u);
    for (int i = 0; i < 2; i++) {
        const Ffp::Vertex &p0 = lines[2 * i], &p1 = lines[2 * i + 1];
        EXPECT_EQ(vec3(p0.position[0], p0.position[1], p0.position[2]),
                  vec3(11.0f + float(i), 3.0f, 0.0f))
            << i;
        EXPECT_EQ(vec3(p1.position[0], p1.position[1], p1.position[2]),
                  vec3(10.0f + float(i), 3.0f, 0.0f))
            << i;
        const unsigned char red[4] = {255, 0, 0, 255};
        EXPECT_EQ(memcmp(p0.color, red, 4), 0) << i;
    }
}
