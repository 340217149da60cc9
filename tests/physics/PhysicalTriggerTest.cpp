// Trigger volumes: the shape and bounds of each type, the enter and leave reports of scripted
// motions with the bodies inside checked against Bullet's contact pair test, the once-per-frame
// update from the step (threaded too), the callback objects and names, what goes with a deleted
// body or trigger, the element and state, and the drawing.

#include "physics/PhysicalTrigger.h"

#include "corelib/CPUExt.h"
#include "physics/PhysicsCallbacks.h"
#include "tests/physics/OracleFixture.h"
#include "tests/physics/PhysicalElement.h"
#include "tests/physics/SceneFixture.h"
#include "tests/support/VisualizerScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The bodies a trigger holds, by name, in its order.
std::string triggerBodies(const PhysicalTrigger &trigger) {
    std::string names;
    for (int i = 0; i < trigger.getNumBodies(); i++)
        names += (names.empty() ? "" : " ") + bodyLabel(trigger.getBody(i));
    return names;
}

// Whether Bullet finds the two shapes touching (a contact point no farther apart than 1e-4).
bool bulletTouching(const Shape &a, const Shape &b) {
    static btDefaultCollisionConfiguration configuration;
    static btCollisionDispatcher dispatcher(&configuration);
    static btDbvtBroadphase broadphase;
    static btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    struct Touch : btCollisionWorld::ContactResultCallback {
        bool touching = false;
        btScalar addSingleResult(btManifoldPoint &point, const btCollisionObjectWrapper *, int, int,
                                 const btCollisionObjectWrapper *, int, int) override {
            touching = touching || point.getDistance() <= 1e-4;
            return 0;
        }
    };
    BulletShape sa(a, 0.0f), sb(b, 0.0f);
    btCollisionObject oa, ob;
    oa.setCollisionShape(sa.shape.get());
    oa.setWorldTransform(bulletTransform(a.getTransform()));
    ob.setCollisionShape(sb.shape.get());
    ob.setWorldTransform(bulletTransform(b.getTransform()));
    Touch touch;
    world.contactPairTest(&oa, &ob, touch);
    return touch.touching;
}

class PhysicalTriggerTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        physics->setGravity(vec3(0.0f));
    }
    void TearDown() override {
        triggers.clear();
        SceneTest::TearDown();
    }
    PhysicalTrigger *addTrigger(int type, const vec3 &size, const mat4 &place) {
        triggers.push_back(std::make_unique<PhysicalTrigger>(type, size));
        triggers.back()->setWorldTransform(place);
        return triggers.back().get();
    }
    static void moveBody(Body *body, const vec3 &position) {
        body->getObject()->setWorldTransform(translate(position));
    }
    // The reports since the last call, as the physics queues deliver them (each step delivers
    // its own).
    std::string reports() {
        physics->flush_callbacks();
        std::string text;
        for (const std::string &event : physicsEvents())
            text += (text.empty() ? "" : ", ") + event;
        physicsEvents().clear();
        return text;
    }
    static void setCallbacks(PhysicalTrigger *trigger) {
        trigger->setEnterCallback(new RecordingTrigger("enter"));
        trigger->setLeaveCallback(new RecordingTrigger("leave"));
    }

    std::vector<std::unique_ptr<PhysicalTrigger>> triggers;
};

} // namespace

// Each type makes its shape from the size as the table says, with the bounds around it; a
// negative or NaN component is 0; a new type keeps the masks, the same type the very shape; a
// type outside 0 to 3 is refused and the shape stays.
TEST_F(PhysicalTriggerTest, ShapesAndBoundsFollowTheType) {
    struct Case {
        int type;
        vec3 max;
    };
    const vec3 size(0.5f, 3.0f, 4.0f);
    const Case cases[] = {{Shape::SHAPE_SPHERE, vec3(0.5f)},
                          {Shape::SHAPE_CAPSULE, vec3(0.5f, 0.5f, 2.0f)},
                          {Shape::SHAPE_CYLINDER, vec3(0.5f, 0.5f, 1.5f)},
                          {Shape::SHAPE_BOX, vec3(0.25f, 1.5f, 2.0f)}};
    PhysicalTrigger trigger;
    EXPECT_EQ(trigger.getShapeType(), Shape::SHAPE_SPHERE);
    EXPECT_EQ(trigger.getSize(), vec3(1.0f));
    EXPECT_EQ(static_cast<ShapeSphere *>(trigger.getShape())->getRadius(), 1.0f);
    EXPECT_EQ(trigger.getCollisionMask(), 1);
    EXPECT_EQ(trigger.getExclusionMask(), 0);
    trigger.setWorldTransform(translate(1.0f, 2.0f, 3.0f));
    trigger.setSize(size);
    trigger.setCollisionMask(6);
    trigger.setExclusionMask(8);
    for (const Case &c : cases) {
        ASSERT_EQ(trigger.setShapeType(c.type), 1);
        const Shape *shape = trigger.getShape();
        EXPECT_EQ(shape->getType(), c.type);
        EXPECT_EQ(shape->getCollisionMask(), 6);
        EXPECT_EQ(shape->getExclusionMask(), 8);
        EXPECT_EQ(shape->getTransform().getColumn3(3), vec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(trigger.getBoundBox().getMin(), -c.max) << c.type;
        EXPECT_EQ(trigger.getBoundBox().getMax(), c.max) << c.type;
        EXPECT_FLOAT_EQ(trigger.getBoundSphere().getRadius(), length(c.max)) << c.type;
        if (c.type == Shape::SHAPE_BOX) {
            EXPECT_EQ(static_cast<const ShapeBox *>(shape)->getSize(), size);
        } else if (c.type != Shape::SHAPE_SPHERE) {
            EXPECT_EQ(static_cast<const ShapeAxial *>(shape)->getRadius(), 0.5f);
            EXPECT_EQ(static_cast<const ShapeAxial *>(shape)->getHeight(), 3.0f);
        }
        ASSERT_EQ(trigger.setShapeType(c.type), 1);
        EXPECT_EQ(trigger.getShape(), shape) << "the same type keeps the shape";
    }
    const Shape *kept = trigger.getShape();
    for (int bad : {-1, 4, 200}) {
        LogRecorder recorder;
        EXPECT_EQ(trigger.setShapeType(bad), 0);
        EXPECT_EQ(recorder.errors,
                  "PhysicalTrigger::setShapeType(): bad shape type " + std::to_string(bad) + "\n");
        EXPECT_EQ(trigger.getShape(), kept);
    }
    trigger.setSize(vec3(-1.0f, NAN, 2.0f));
    EXPECT_EQ(trigger.getSize(), vec3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(static_cast<const ShapeBox *>(trigger.getShape())->getSize(), vec3(0.0f, 0.0f, 2.0f));
}

/* Scripted motions of three bodies against a turned box, a sphere and a capsule trigger: a is one
 * box, b two balls side by side, m a box whose physical mask misses the trigger's. Each step
 * places the bodies, updates the trigger (or not) and gives the reports per trigger. After every
 * update the bodies inside are those of a matching mask whose shapes Bullet finds touching the
 * trigger's, and the contacts name every touching shape, m's too.
 */
TEST_F(PhysicalTriggerTest, ScriptedMotionsReportAsBulletSeesThem) {
    const vec3 away(20.0f, 0.0f, 0.0f);
    struct Step {
        vec3 a, b, m;
        int update;
        // For the box, the sphere and the capsule.
        const char *reports[3];
    };
    struct Motion {
        const char *name;
        std::vector<Step> steps;
    };
    const Motion motions[] = {
        {"a passes along x",
         {{vec3(-5.0f, 0.0f, 0.0f), away, away, 1, {"", "", ""}},
          {vec3(1.3f, 0.0f, 0.0f), away, away, 1, {"enter a", "", ""}},
          {vec3(0.0f), away, away, 1, {"", "enter a", "enter a"}},
          {vec3(0.3f, 0.0f, 0.0f), away, away, 1, {"", "", ""}},
          {vec3(3.0f, 0.0f, 0.0f), away, away, 1, {"leave a", "leave a", "leave a"}}}},
        {"a passes over the top",
         {{vec3(0.0f, 0.0f, 5.0f), away, away, 1, {"", "", ""}},
          {vec3(0.0f, 0.0f, 1.4f), away, away, 1, {"", "", "enter a"}},
          {vec3(0.0f, 0.0f, 0.2f), away, away, 1, {"enter a", "enter a", ""}},
          {vec3(0.0f, 0.0f, -5.0f), away, away, 1, {"leave a", "leave a", "leave a"}}}},
        {"b with two shapes, then a beside it",
         {{away, vec3(0.0f), away, 1, {"enter b", "enter b", "enter b"}},
          {vec3(0.0f, 0.0f, 0.3f), vec3(0.0f), away, 1, {"enter a", "enter a", "enter a"}},
          {away, vec3(0.0f), away, 1, {"leave a", "leave a", "leave a"}},
          {away, vec3(0.0f, 6.0f, 0.0f), away, 1, {"leave b", "leave b", "leave b"}}}},
        {"a in and out between two updates",
         {{vec3(5.0f, 0.0f, 0.0f), away, away, 1, {"", "", ""}},
          {vec3(0.0f), away, away, 0, {"", "", ""}},
          {vec3(5.0f, 0.0f, 0.0f), away, away, 1, {"", "", ""}}}},
        {"m misses by its mask",
         {{away, away, vec3(0.0f), 1, {"", "", ""}},
          {away, away, vec3(0.0f, 0.0f, 0.5f), 1, {"", "", ""}},
          {away, away, vec3(0.0f, 6.0f, 0.0f), 1, {"", "", ""}}}},
    };
    struct TriggerCase {
        int type;
        vec3 size;
        mat4 place;
    };
    const TriggerCase kinds[] = {
        {Shape::SHAPE_BOX, vec3(2.0f), rotate(vec3(0.0f, 0.0f, 1.0f), 30.0f)},
        {Shape::SHAPE_SPHERE, vec3(1.0f), mat4_identity},
        {Shape::SHAPE_CAPSULE, vec3(0.6f, 1.2f, 0.0f), mat4_identity},
    };
    BodyRigid *a = addBox(vec3(0.5f), translate(away));
    a->setName("a");
    BodyRigid *b = addBody(new ShapeSphere(0.3f), translate(away));
    b->setName("b");
    b->addShape(new ShapeSphere(0.3f), translate(0.6f, 0.0f, 0.0f));
    BodyRigid *m = addBox(vec3(0.5f), translate(away));
    m->setName("m");
    m->setPhysicalMask(2);
    BodyRigid *bodies[3] = {a, b, m};
    for (int k = 0; k < 3; k++) {
        PhysicalTrigger *trigger = addTrigger(kinds[k].type, kinds[k].size, kinds[k].place);
        setCallbacks(trigger);
        for (const Motion &motion : motions) {
            for (size_t s = 0; s < motion.steps.size(); s++) {
                const Step &step = motion.steps[s];
                SCOPED_TRACE(std::string(motion.name) + ", trigger type " +
                             std::to_string(kinds[k].type) + ", step " + std::to_string(s));
                moveBody(a, step.a);
                moveBody(b, step.b);
                moveBody(m, step.m);
                spatial.update();
                if (!step.update)
                    continue;
                trigger->updateContacts();
                EXPECT_EQ(reports(), step.reports[k]);
                std::string inside;
                for (BodyRigid *body : bodies) {
                    int touching = 0, contacts = 0;
                    for (int i = 0; i < body->getNumShapes(); i++) {
                        touching += bulletTouching(*trigger->getShape(), *body->getShape(i));
                        for (int c = 0; c < trigger->getNumContacts(); c++)
                            contacts += trigger->getContact(c).shape1 == body->getShape(i);
                    }
                    EXPECT_EQ(contacts > 0, touching > 0) << body->getName();
                    EXPECT_GE(contacts, touching) << body->getName();
                    if (touching > 0 && body != m)
                        inside += std::string(inside.empty() ? "" : " ") + body->getName();
                }
                std::string held = triggerBodies(*trigger);
                std::sort(held.begin(), held.end());
                std::sort(inside.begin(), inside.end());
                EXPECT_EQ(held, inside);
            }
        }
    }
}

// The step's call updates the contacts once per engine frame and only for a body of a matching
// mask; a script's call updates them at once.
TEST_F(PhysicalTriggerTest, TheStepUpdatesOncePerEngineFrame) {
    PhysicalTrigger *trigger = addTrigger(Shape::SHAPE_BOX, vec3(2.0f), mat4_identity);
    setCallbacks(trigger);
    BodyRigid *a = addBox(vec3(0.5f), mat4_identity);
    a->setName("a");
    BodyRigid *m = addBox(vec3(0.5f), translate(0.0f, 0.0f, 0.5f));
    m->setName("m");
    m->setPhysicalMask(2);
    trigger->setPhysicalMask(5);
    spatial.update();
    engine_globals.frame = 40;
    trigger->update_body(m, 0.01f);
    EXPECT_EQ(trigger->getNumContacts(), 0) << "the masks share no bit";
    a->setPhysicalMask(4);
    trigger->update_body(a, 0.01f);
    EXPECT_EQ(reports(), "enter a");
    int m_contacts = 0;
    for (int c = 0; c < trigger->getNumContacts(); c++)
        m_contacts += trigger->getContact(c).shape1 == m->getShape(0);
    EXPECT_GT(m_contacts, 0) << "m's contacts are kept, but m is not inside";
    EXPECT_EQ(triggerBodies(*trigger), "a");
    moveBody(a, vec3(5.0f, 0.0f, 0.0f));
    spatial.update();
    trigger->update_body(a, 0.01f);
    EXPECT_EQ(reports(), "");
    EXPECT_EQ(triggerBodies(*trigger), "a");
    engine_globals.frame++;
    trigger->update_body(a, 0.01f);
    EXPECT_EQ(reports(), "leave a");
    moveBody(a, vec3(0.0f));
    spatial.update();
    trigger->updateContacts();
    EXPECT_EQ(reports(), "enter a");
}

/* The object wins over the name; a name alone queues (body, trigger) on the world script. A
 * replaced object takes its queued reports with it; a body deleted since the last update leaves
 * the lists unreported, and a deleted trigger takes its reports and its script calls with it.
 */
TEST_F(PhysicalTriggerTest, CallbacksNamesAndWhatGoesWithTheDeleted) {
    PhysicalTrigger *trigger = addTrigger(Shape::SHAPE_SPHERE, vec3(2.0f), mat4_identity);
    trigger->setEnterCallbackName("onEnter");
    trigger->setLeaveCallbackName("onLeave");
    trigger->setEnterCallback(new RecordingTrigger("enter"));
    BodyRigid *a = addBox(vec3(0.5f), mat4_identity);
    a->setName("a");
    BodyRigid *b = addBox(vec3(0.5f), translate(0.0f, 1.0f, 0.0f));
    b->setName("b");
    spatial.update();
    trigger->updateContacts();
    EXPECT_EQ(reports(), "enter a, enter b");
    EXPECT_TRUE(host.script_calls.empty()) << "the object wins";

    moveBody(a, vec3(9.0f, 0.0f, 0.0f));
    spatial.update();
    trigger->updateContacts();
    ASSERT_EQ(host.script_calls.size(), 1u);
    const PhysicsTestHost::ScriptCall &call = host.script_calls[0];
    EXPECT_EQ(call.owner, trigger);
    EXPECT_EQ(call.function, "onLeave");
    EXPECT_EQ(call.types, "Body,PhysicalTrigger");
    EXPECT_EQ(call.first, static_cast<Body *>(a));
    EXPECT_EQ(call.second, trigger);

    // A replaced object's reports are dropped; the new one hears the next update.
    moveBody(a, vec3(0.0f));
    spatial.update();
    trigger->updateContacts();
    trigger->setEnterCallback(new RecordingTrigger("again"));
    EXPECT_EQ(reports(), "");
    trigger->setEnterCallback(nullptr);
    EXPECT_EQ(trigger->getEnterCallback(), nullptr);

    // b is deleted: no leave, and the trigger holds it no more.
    ASSERT_EQ(trigger->getNumBodies(), 2);
    host.script_calls.clear();
    objects.erase(std::find_if(objects.begin(), objects.end(),
                               [b](const auto &o) { return o.get() == b->getObject(); }));
    EXPECT_EQ(bodyLabel(trigger->getBody(1)), "null") << "getBody never answers a deleted body";
    trigger->updateContacts();
    EXPECT_TRUE(host.script_calls.empty());
    EXPECT_EQ(triggerBodies(*trigger), "a");
    {
        LogRecorder recorder;
        EXPECT_EQ(trigger->getBody(1), nullptr);
        EXPECT_EQ(trigger->getBody(-1), nullptr);
        const int past = trigger->getNumContacts();
        const ShapeContact none = trigger->getContact(past);
        EXPECT_EQ(none.shape0, nullptr);
        EXPECT_EQ(none.depth, 0.0f);
        EXPECT_EQ(recorder.errors, "PhysicalTrigger::getBody(): bad body number 1\n"
                                   "PhysicalTrigger::getBody(): bad body number -1\n"
                                   "PhysicalTrigger::getContact(): bad contact number " +
                                       std::to_string(past) + "\n");
    }

    // The trigger goes with a report queued.
    trigger->setLeaveCallback(new RecordingTrigger("leave"));
    moveBody(a, vec3(9.0f, 0.0f, 0.0f));
    spatial.update();
    trigger->updateContacts();
    host.removed.clear();
    triggers.clear();
    EXPECT_EQ(reports(), "");
    EXPECT_NE(std::find(host.removed.begin(), host.removed.end(), static_cast<void *>(trigger)),
              host.removed.end());
}

/* Eight boxes in eight islands cross one trigger, three steps to a frame, on one thread and spread
 * over the workers: the same reports and bodies inside, frame by frame. Each frame's update runs
 * once, at its first step: the contacts equal those of a twin that no body updates, taken
 * before the frame.
 */
TEST_F(PhysicalTriggerTest, TheThreadedStepReportsTheSame) {
    ASSERT_EQ(CPUExt::init(4), 1);
    std::string runs[2];
    for (int threaded : {0, 2}) {
        objects.clear();
        triggers.clear();
        ThreadedSetting setting(threaded);
        makePhysics(4);
        physics->setGravity(vec3(0.0f));
        host.frame_time = physics->getIFps() * 3.0f;
        PhysicalTrigger *trigger =
            addTrigger(Shape::SHAPE_BOX, vec3(30.0f, 30.0f, 2.0f), mat4_identity);
        setCallbacks(trigger);
        PhysicalTrigger *twin =
            addTrigger(Shape::SHAPE_BOX, vec3(30.0f, 30.0f, 2.0f), mat4_identity);
        twin->setPhysicalMask(0);
        for (int i = 0; i < 8; i++) {
            BodyRigid *box = addBox(vec3(0.5f),
                                    translate(float(i % 4) * 3.0f - 4.5f, float(i / 4) * 3.0f,
                                              -1.6f - 0.15f * float(i)),
                                    1.0f, 1000 + i);
            box->setName(("box" + std::to_string(i)).c_str());
            box->setLinearVelocity(vec3(0.0f, 0.0f, 3.0f));
        }
        spatial.update();
        std::string &run = runs[threaded / 2];
        for (int f = 0; f < 30; f++) {
            engine_globals.frame++;
            twin->updateContacts();
            frame();
            ASSERT_EQ(scene().getNumIslands(), 8);
            run += std::to_string(f) + ": " + reports() + " / " + triggerBodies(*trigger) + "\n";
            ASSERT_EQ(trigger->getNumContacts(), twin->getNumContacts()) << f;
            for (int c = 0; c < twin->getNumContacts(); c++) {
                EXPECT_EQ(trigger->getContact(c).point, twin->getContact(c).point) << f;
                EXPECT_EQ(trigger->getContact(c).depth, twin->getContact(c).depth) << f;
            }
        }
        EXPECT_NE(run.find("enter box7"), std::string::npos) << run;
        EXPECT_NE(run.find("leave box0"), std::string::npos) << run;
    }
    objects.clear();
    triggers.clear();
    CPUExt::shutdown();
    EXPECT_EQ(runs[0], runs[1]);
}

// The defaults write the type and the size alone; the masks and names when set. Loading, the
// clone and the state give the same element; a bad type or a size that is not finite, in a file
// or a state, is refused and changes nothing; the node factory makes triggers.
TEST_F(PhysicalTriggerTest, ElementsStatesAndClones) {
    PhysicalTrigger plain;
    EXPECT_EQ(physicalElement(plain),
              "<node type=\"PhysicalTrigger\"><type>0</type><size>1 1 1</size>"
              "<transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</transform></node>");
    plain.setExclusionMask(1);
    EXPECT_NE(physicalElement(plain).find("<exclusion_mask>1</exclusion_mask>"), std::string::npos);

    PhysicalTrigger trigger(Shape::SHAPE_CYLINDER, vec3(0.5f, 2.0f, 0.0f));
    trigger.setCollisionMask(3);
    trigger.setEnterCallbackName("onEnter");
    trigger.setLeaveCallbackName("onLeave");
    trigger.setPhysicalMask(4);
    trigger.setEnterCallback(new RecordingTrigger("enter"));
    trigger.setWorldTransform(translate(1.0f, 0.0f, 0.0f));
    const std::string element = physicalElement(trigger);
    EXPECT_NE(element.find("<enter_callback>onEnter</enter_callback>"), std::string::npos);
    std::unique_ptr<Node> copy(trigger.clone());
    EXPECT_EQ(physicalElement(*copy), element);
    EXPECT_EQ(static_cast<PhysicalTrigger *>(copy.get())->getEnterCallback(), nullptr);
    Xml xml;
    ASSERT_TRUE(xml.parse(element.c_str()));
    std::unique_ptr<Node> loaded(Node::createNode("PhysicalTrigger"));
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->loadWorld(&xml));
    EXPECT_EQ(physicalElement(*loaded), element);

    const char *bad_elements[] = {"<node><type>4</type><size>9 9 9</size></node>",
                                  "<node><type>3</type><size>1 1e39 1</size></node>"};
    for (const char *text : bad_elements) {
        Xml bad;
        ASSERT_TRUE(bad.parse(text));
        LogRecorder recorder;
        EXPECT_FALSE(loaded->loadWorld(&bad)) << text;
        EXPECT_NE(recorder.errors, "") << text;
        EXPECT_EQ(physicalElement(*loaded), element) << text;
    }

    const std::string bytes = stateBytes(trigger);
    trigger.setShapeType(Shape::SHAPE_SPHERE);
    trigger.setSize(vec3(3.0f));
    trigger.setCollisionMask(1);
    trigger.setEnterCallbackName("");
    trigger.setPhysicalMask(1);
    ASSERT_EQ(restoreBytes(trigger, bytes), 1);
    EXPECT_EQ(physicalElement(trigger), element);
    PhysicalTrigger &restored = trigger;
    const Shape *kept = restored.getShape();
    std::string bad_type = bytes, bad_size = bytes;
    bad_type[0] = 9;
    const float nan = NAN;
    bad_size.replace(5, 4, reinterpret_cast<const char *>(&nan), 4);
    for (const std::string &record : {bad_type, bad_size, bytes.substr(0, 20)}) {
        LogRecorder recorder;
        EXPECT_EQ(restoreBytes(restored, record), 0);
        EXPECT_NE(recorder.errors, "");
        EXPECT_EQ(restored.getShape(), kept);
        EXPECT_EQ(physicalElement(restored), element);
    }
}

// Each shape is drawn in cyan around the node, with the size of its type; the handlers are
// shaded cyan boxes of a third.
TEST_F(PhysicalTriggerTest, DrawsItsShapeAndHandlerInCyan) {
    VisualizerScene scene;
    struct Case {
        int type;
        vec3 size;
        vec3 extent;
    };
    const Case cases[] = {{Shape::SHAPE_SPHERE, vec3(1.0f), vec3(2.0f)},
                          {Shape::SHAPE_CAPSULE, vec3(0.5f, 2.0f, 0.0f), vec3(1.0f, 1.0f, 3.0f)},
                          {Shape::SHAPE_CYLINDER, vec3(0.5f, 2.0f, 0.0f), vec3(1.0f, 1.0f, 2.0f)},
                          {Shape::SHAPE_BOX, vec3(2.0f, 4.0f, 6.0f), vec3(2.0f, 4.0f, 6.0f)}};
    const vec3 at(1.0f, 0.0f, -2.0f);
    const std::array<int, 4> cyan = {0, 255, 255, 255};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        PhysicalTrigger *trigger = addTrigger(c.type, c.size, translate(at));
        trigger->renderVisualizer();
        VisualizerScene::Drawn drawn = scene.draw();
        ASSERT_FALSE(drawn.lines.empty());
        for (const VisualizerScene::Point &point : drawn.lines)
            ASSERT_EQ(VisualizerScene::colorOf(point), cyan);
        EXPECT_TRUE(VisualizerScene::near(VisualizerScene::extent(drawn.lines), c.extent, 1e-3f));
        EXPECT_TRUE(VisualizerScene::near(VisualizerScene::center(drawn.lines), at, 1e-3f));
    }
    for (auto &trigger : triggers)
        trigger->renderHandler();
    VisualizerScene::Drawn handlers = scene.draw();
    ASSERT_EQ(scene.visualizer.getNumHandlers(), 4);
    for (int i = 0; i < 4; i++) {
        vec4 half;
        EXPECT_EQ(scene.visualizer.getHandler(i, half), triggers[i].get());
        EXPECT_TRUE(VisualizerScene::near(scene.handlerSize(i, at), vec3(1.0f / 3.0f), 1e-5f));
    }
    ASSERT_FALSE(handlers.triangles.empty());
    for (const VisualizerScene::Point &point : handlers.triangles) {
        const std::array<int, 4> color = VisualizerScene::colorOf(point);
        ASSERT_TRUE(color[0] == 0 && color[1] == color[2] && color[1] > 0) << "shaded cyan";
    }
}
