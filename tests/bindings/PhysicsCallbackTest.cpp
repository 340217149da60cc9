// Physics callbacks from scripts: the script sets them on bodies, a joint and a trigger; the
// physics side raises the events (the bodies' and joint's own setters, the queues of Physics
// and their hand-over after a step), and the script's next update with callbacks calls the
// functions. Each case is the script's functions and its init body, then rounds of events with
// the trace the calls leave. Then the saved sections as Python's struct reads them, their
// restore, bad records, and the callbacks of an interpreter that dies first.

#include "bindings/physics/PhysicsCallbacks.h"
#include "bindings/physics/PhysicsInterpreter.h"
#include "corelib/Buffer.h"
#include "engine/World.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/BodyDummy.h"
#include "physics/BodyRigid.h"
#include "physics/PhysicalTrigger.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/JointBall.h"
#include "physics/collision/JointHinge.h"
#include "physics/collision/Shape.h"
#include "physics/collision/ShapeBox.h"
#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/StateRecords.h"
#include "tests/support/Process.h"
#include "tests/support/RecordReader.h"
#include "world/NodeDummy.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A body whose contacts the test sets: an id and an impulse each, the other fields derived
// from the id so that two contacts differ in every one of them.
class ContactBody : public BodyDummy {
public:
    struct Contact {
        int id;
        float impulse;
    };
    // The three contact getters index the vector with no range check, so a caller has to hold num
    // below getNumContacts() before it asks for an id, an impulse or a surface.
    int getNumContacts() const override { return int(contacts.size()); }
    int getContactID(int num) const override { return contacts[size_t(num)].id; }
    float getContactImpulse(int num) const override { return contacts[size_t(num)].impulse; }
    // Shapes and object are null for every contact, so here only the id, the impulse and the
    // surface can tell two contacts apart.
    Shape *getContactShape0(int) const override { return nullptr; }
    Shape *getContactShape1(int) const override { return nullptr; }
    Object *getContactObject(int) const override { return nullptr; }
    // The surface follows from the id: ids 7, 8 and 9 give surfaces 1, 2 and 0.
    int getContactSurface(int num) const override { return contacts[size_t(num)].id % 3; }
    // What the step does for each contact it finds.
    void report(int num) { queueContactCallback(num); }
    // Public so that a case can change the list between report() and the script's update, which is
    // how a contact vanishes or gets another index while its event waits.
    std::vector<Contact> contacts;
};

// Compiled in front of each case's functions, which may therefore use trace, who() and the four
// globals. The script's update() adds nothing to the trace, so whatever the trace holds after a
// frame came from callbacks.
const char *const PHYSICS_CALLBACK_PRELUDE = R"(
string trace = "";
Body a;
Body b;
Joint j;
PhysicalTrigger t;
int update() { return 1; }
string who(Body x) {
	if (x == a) return "a";
	if (x == b) return "b";
	return "?";
}
)";

class PhysicsCallbacks : public BindingsFixture {
public:
    // The base fixture comes first here and last in TearDown(), so the objects exist only while
    // the fixture around them is up.
    void SetUp() override {
        BindingsFixture::SetUp();
        makeObjects();
    }
    void TearDown() override {
        dropObjects();
        BindingsFixture::TearDown();
    }
    // The bodies (b a child of a), the joint, the trigger and the script, made anew.
    void makeObjects() {
        // Call dropObjects() first when objects exist: assigning over live pointers would destroy
        // the old ones starting with a, the parent, and only after their successors had been
        // built.
        a = std::make_unique<ContactBody>();
        b = std::make_unique<ContactBody>();
        b->setParent(a.get());
        joint = std::make_unique<JointBall>();
        trigger = std::make_unique<PhysicalTrigger>(Shape::SHAPE_SPHERE, vec3(1.0f));
        script = std::make_unique<EngineInterpreter>();
    }
    // Reverse order of makeObjects(): the script goes before the objects it holds callbacks for,
    // and the child b before its parent a. Resetting an empty pointer does nothing, so a second
    // call is harmless.
    void dropObjects() {
        script.reset();
        trigger.reset();
        joint.reset();
        b.reset();
        a.reset();
    }

    // The script: the prelude, the case's functions and its init body, run on the objects.
    void load(const std::string &functions, const std::string &init) {
        loadOn(functions, init, a.get(), b.get(), joint.get(), trigger.get());
    }
    void loadOn(const std::string &functions, const std::string &init, Body *pa, Body *pb,
                Joint *pj, PhysicalTrigger *pt) {
        // Emptied for each program, so a comparison with log.errors sees only what this script
        // caused.
        log.clear();
        // The init body runs after the globals are assigned, so a case can write a, b, j and t
        // directly. Its functions are compiled ahead of init().
        std::string program = std::string(PHYSICS_CALLBACK_PRELUDE) + functions +
                              "int init(Body pa, Body pb, Joint pj, PhysicalTrigger pt) {\n"
                              "a = pa; b = pb; j = pj; t = pt;\n" +
                              init + "\nreturn 1; }\n";
        Interpreter *interpreter = script->getInterpreter();
        // A failed ASSERT leaves only this helper; the test that called it goes on, with the
        // failure recorded.
        ASSERT_EQ(interpreter->compile(program.c_str(), "callbacks.cpp"), 1) << log.errors;
        Variable ret;
        // The direct call of init() is bracketed by begin() and end(), as is the lookup in
        // module(). The type list passed below must match init()'s parameters in number and order.
        script->begin();
        interpreter->runFunction(ret, "init", 4, "Body,Body,Joint,PhysicalTrigger", pa, pb, pj, pt);
        script->end();
        ASSERT_EQ(ret.getInt(), 1) << log.errors;
    }
    // Runs a script function of no arguments (as code between frames does).
    void call(const char *function) { script->runFunction(function, 0); }
    // This is the fixture's own physics object. runScene() works with another one, so a scene must
    // not raise or flush events through here.
    Physics &physics() { return engine.physics; }
    // The hand-over after a step.
    void step() { engine.physics.flush_callbacks(); }
    // The script's per-frame update with callbacks; its trace, emptied.
    std::string update() {
        // The 1 asks for the callbacks to run with the function; call() passes 0, so a script
        // function called between frames leaves queued events waiting.
        script->runFunction("update", 1);
        Interpreter *interpreter = script->getInterpreter();
        std::string trace = interpreter->getVariable("trace").getString().get();
        Variable empty;
        // Without this reset each round would also see the calls of the rounds before it.
        empty.setString("");
        interpreter->setVariable("trace", empty);
        return trace;
    }
    // The module belongs to an interpreter, so it is looked up while this script is the current
    // one, between begin() and end().
    PhysicsInterpreter *module() {
        script->begin();
        PhysicsInterpreter *found = PhysicsInterpreter::get();
        script->end();
        return found;
    }
    void contact(ContactBody *body, int num) { body->report(num); }
    // The falling box's scene, stepped on the main thread or as a background job.
    void runScene(int threaded);

    // The fixture owns these; scripts and queues get plain pointers, so a case that wants a body
    // to die early makes one of its own.
    std::unique_ptr<ContactBody> a, b;
    std::unique_ptr<JointBall> joint;
    std::unique_ptr<PhysicalTrigger> trigger;
    std::unique_ptr<EngineInterpreter> script;
};

// One round is one frame: events runs to its end, then a single update() must return exactly this
// trace.
struct CallbackRound {
    std::function<void(PhysicsCallbacks &)> events;
    const char *trace;
};

// init runs once per case and the rounds share its objects, so a later round starts from the state
// the earlier ones left. An empty errors demands a silent log. The strings are plain pointers and
// must outlive the case table.
struct PhysicsCallbackCase {
    const char *name;
    const char *functions;
    const char *init;
    std::vector<CallbackRound> rounds;
    const char *errors = "";
};

// The contacts of a: ids 7, 8, 9, of which 8 pushes too little.
void threeContacts(PhysicsCallbacks &t) {
    // Contact 8 has an impulse of 1e-7, below the 1e-6 that sceneExpected() takes as the least
    // impulse worth a call.
    t.a->contacts = {{7, 1.0f}, {8, 1e-7f}, {9, 1.0f}};
}

TEST_F(PhysicsCallbacks, CallbacksRunInTheNextUpdateAsTheirCasesSay) {
    const char *const frozen = "void f(Body x) { trace += \" f \" + who(x); }\n";
    const char *const moved = "void p(Body x) { trace += \" p \" + who(x); }\n";
    const char *const touched = "void c(Body x, int i) { trace += \" c \" + who(x) + i; }\n";
    const char *const entered = "void e(Body x) { trace += \" e \" + who(x); }\n";
    // These combined sources are named locals because the cases keep only their c_str() pointers;
    // a temporary would be gone before the loop reads it.
    const std::string moved_later =
        std::string(moved) + "void setLater() { a.setPositionCallback(\"p\", 1.0f); }\n";
    const std::string entered_touched = std::string(entered) + touched;
    const PhysicsCallbackCase cases[] = {
        {"frozen and unfrozen several times: one call, with the body",
         frozen,
         "a.setFrozenCallback(\"f\");",
         {{[](PhysicsCallbacks &t) {
               // Three changes and two hand-overs come before one update. The callback is already
               // queued at the second hand-over and is not queued twice, hence one call.
               t.a->setFrozen(1);
               t.step();
               t.a->setFrozen(0);
               t.a->setFrozen(1);
               t.step();
           },
           " f a"},
          {[](PhysicsCallbacks &t) {
               // The run took the callback off the queue, so one more change queues it again.
               t.a->setFrozen(0);
               t.step();
           },
           " f a"}}},
        {"threshold 0: every move counts, the same place does not",
         moved,
         "a.setPositionCallback(\"p\");",
         {{[](PhysicsCallbacks &t) {
               // The body already stands at the origin, so the distance is 0, which is not above
               // the threshold of 0.
               t.a->setTransform(translate(0.0f, 0.0f, 0.0f));
               t.step();
           },
           ""},
          {[](PhysicsCallbacks &t) {
               // A move of 0.001 is above 0, and the place reached becomes the one the next move
               // is measured from.
               t.a->setTransform(translate(0.0f, 0.0f, 1e-3f));
               t.step();
           },
           " p a"},
          {[](PhysicsCallbacks &t) {
               t.a->setTransform(translate(0.0f, 0.0f, 1e-3f));
               t.step();
           },
           ""}}},
        {"threshold 1: strictly farther than it from the last event's place",
         moved,
         "a.setPositionCallback(\"p\", 1.0f);",
         {{[](PhysicsCallbacks &t) {
               // The distance is exactly 1, not more than 1, so no event is raised and the origin
               // stays the reference.
               t.a->setTransform(translate(1.0f, 0.0f, 0.0f));
               t.step();
           },
           ""},
          {[](PhysicsCallbacks &t) {
               // 1.5 from the origin is over the threshold; the reference now moves to x = 1.5.
               t.a->setTransform(translate(1.5f, 0.0f, 0.0f));
               t.step();
           },
           " p a"},
          {[](PhysicsCallbacks &t) {
               // Only 0.5 from the last event's place. Measured from the origin it would be 2 and
               // make a call, so this round shows that the reference moved.
               t.a->setTransform(translate(2.0f, 0.0f, 0.0f));
               t.step();
           },
           ""}}},
        {"a new position callback starts from where the body is",
         moved_later.c_str(),
         "",
         {{[](PhysicsCallbacks &t) {
               // This move happens before the callback exists. The later one is 0.5 from x = 5; a
               // reference left at the origin would make it 5.5 and raise an event.
               t.a->setTransform(translate(5.0f, 0.0f, 0.0f));
               t.call("setLater");
               t.a->setTransform(translate(5.5f, 0.0f, 0.0f));
               t.step();
           },
           ""}}},
        {"a contact gone or too weak by the run makes no call; the index is the run's",
         touched,
         "a.setContactCallback(\"c\");",
         {{[](PhysicsCallbacks &t) {
               threeContacts(t);
               for (int i = 0; i < 3; i++)
                   t.contact(t.a.get(), i);
               t.step();
               // Removed after the hand-over, while the events wait. The list is then 8, 9: id 7
               // is no longer found, 8 is too weak, and 9 has moved from index 2 to index 1, the
               // index the function gets.
               t.a->contacts.erase(t.a->contacts.begin());
           },
           " c a1"}}},
        {"the same contact reported by two steps: one call; an index past the end: none",
         touched,
         "a.setContactCallback(\"c\");",
         {{[](PhysicsCallbacks &t) {
               threeContacts(t);
               // Index 2 is id 9. It is reported again after a hand-over, and index 3 lies past
               // the three contacts, so a single call with index 2 remains.
               t.contact(t.a.get(), 2);
               t.step();
               t.contact(t.a.get(), 2);
               t.contact(t.a.get(), 3);
               t.step();
           },
           " c a2"}}},
        {"a child's contact reaches the parent's callback with the child, values after",
         "void c(Body x, int i, int v, string w) { trace += \" \" + who(x) + i + v + w; }\n",
         "a.setContactCallback(\"c\", 5, \"x\");",
         {{[](PhysicsCallbacks &t) {
               // b has no contact callback of its own here, and the one on its parent a is called.
               // The function gets b as the body, then index 0, then the stored values 5 and "x".
               t.b->contacts = {{4, 2.0f}};
               t.contact(t.b.get(), 0);
               t.step();
           },
           " b05x"}}},
        {"fewer arguments win",
         "void f() { trace += \" none\"; }\nvoid f(Body x) { trace += \" one\"; }\n",
         "a.setFrozenCallback(\"f\");",
         {{[](PhysicsCallbacks &t) {
               // Both overloads of f fit a callback without values; the one without a body is
               // found first and is the only one called.
               t.a->setFrozen(1);
               t.step();
           },
           " none"}}},
        {"a joint broken and mended: one call with the joint and the values",
         "void br(Joint x, int v, int w) { trace += \" br\" + (x == j) + v + w; }\n",
         "j.setBrokenCallback(\"br\", 1, 2);",
         {{[](PhysicsCallbacks &t) {
               // The joint is whole again by the time of the update, and the call is still made.
               // The trace is (x == j) = 1, then the values 1 and 2.
               t.joint->setBroken(1);
               t.joint->setBroken(0);
               t.step();
           },
           " br112"}}},
        {"trigger bodies in arrival order, repeats kept across steps",
         entered,
         "t.setEnterCallback(\"e\"); t.setLeaveCallback(\"e\");",
         {{[](PhysicsCallbacks &t) {
               // The enter callback gathers a, b and, from the second step, a again, and runs
               // through all of them before the leave callback gets its b, although that b was
               // queued ahead of the last a.
               Physics &physics = t.physics();
               physics.queueEnterCallback(t.trigger->getEnterCallback(), t.trigger.get(),
                                          t.a.get());
               physics.queueEnterCallback(t.trigger->getEnterCallback(), t.trigger.get(),
                                          t.b.get());
               physics.queueLeaveCallback(t.trigger->getLeaveCallback(), t.trigger.get(),
                                          t.b.get());
               t.step();
               physics.queueEnterCallback(t.trigger->getEnterCallback(), t.trigger.get(),
                                          t.a.get());
               t.step();
           },
           " e a e b e a e b"}}},
        {"the name 0 removes the callback, and its queued event goes with it",
         "void f(Body x) { trace += \" f\"; }\nvoid drop() { a.setFrozenCallback(0); }\n",
         "a.setFrozenCallback(\"f\");",
         {{[](PhysicsCallbacks &t) {
               // The event has been handed over and waits when the script removes the callback, so
               // removal has to take it out of the module's queue as well.
               t.a->setFrozen(1);
               t.step();
               t.call("drop");
               EXPECT_EQ(t.a->getFrozenCallback(), nullptr);
           },
           ""}}},
        {"a callback replaced by an earlier call of the run is skipped, the new one idle",
         "void first(Body x) { trace += \" first\"; b.setFrozenCallback(\"third\"); }\n"
         "void second(Body x) { trace += \" second\"; }\n"
         "void third(Body x) { trace += \" third\"; }\n",
         "a.setFrozenCallback(\"first\"); b.setFrozenCallback(\"second\");",
         {{[](PhysicsCallbacks &t) {
               // Both callbacks are queued and a's runs first. It replaces b's, which destroys
               // "second" while it waits; "third" has had no event and must not inherit that one.
               t.a->setFrozen(1);
               t.b->setFrozen(1);
               t.step();
           },
           " first"}}},
        {"a trigger callback that replaces itself stops its remaining bodies",
         "void once(Body x) { trace += \" \" + who(x); t.setEnterCallback(\"once\"); }\n",
         "t.setEnterCallback(\"once\");",
         {{[](PhysicsCallbacks &t) {
               // Two bodies wait in one callback. The call for a destroys the callback being run,
               // so the loop over its bodies has to end there, and the replacement starts with
               // none.
               for (Body *body : {static_cast<Body *>(t.a.get()), static_cast<Body *>(t.b.get())})
                   t.physics().queueEnterCallback(t.trigger->getEnterCallback(), t.trigger.get(),
                                                  body);
               t.step();
           },
           " a"}}},
        {"a child's own contact callback replaced: its contacts leave the parent's too",
         "void own(Body x, int i) { trace += \" own\"; b.setContactCallback(\"own\"); }\n"
         "void parent(Body x, int i) { trace += \" parent\"; }\n",
         "a.setContactCallback(\"parent\"); b.setContactCallback(\"own\");",
         {{[](PhysicsCallbacks &t) {
               // One contact of b goes to b's own callback and to its parent's. The own one runs
               // first and replaces itself, and with that the contact disappears from the parent's
               // waiting events, so "parent" is not called.
               t.b->contacts = {{4, 2.0f}};
               t.contact(t.b.get(), 0);
               t.step();
           },
           " own"}}},
        {"a body destroyed before the run is never passed; the others are",
         entered_touched.c_str(),
         "t.setEnterCallback(\"e\"); a.setContactCallback(\"c\");",
         {{[](PhysicsCallbacks &t) {
               // This body waits in two places, as a body of the trigger's callback and in a
               // contact event of a's callback. Deleting it must clear both.
               auto *doomed = new ContactBody();
               doomed->setParent(t.a.get());
               doomed->contacts = {{3, 1.0f}};
               Physics &physics = t.physics();
               physics.queueEnterCallback(t.trigger->getEnterCallback(), t.trigger.get(), doomed);
               physics.queueEnterCallback(t.trigger->getEnterCallback(), t.trigger.get(),
                                          t.b.get());
               t.contact(doomed, 0);
               t.step();
               // The deletion has to come after step(), once the events are in the callbacks, and
               // before the update that would pass the body on.
               delete doomed;
           },
           " e b"}}},
        {"a broken event raised between steps, then the callback replaced: nothing is left",
         "void old(Joint x) { trace += \" old\"; }\nvoid fresh(Joint x) { trace += \" fresh\"; }\n"
         "void replace() { j.setBrokenCallback(\"fresh\"); }\n",
         "j.setBrokenCallback(\"old\");",
         {{[](PhysicsCallbacks &t) {
               // No hand-over has happened yet when the callback is replaced, so the event is
               // still on the physics side. step() must find neither the old callback nor an event
               // for the new one.
               t.joint->setBroken(1);
               t.call("replace");
               t.step();
           },
           ""}}},
        {"a missing function is logged and its events dropped",
         "",
         "a.setContactCallback(\"missing\");",
         {{[](PhysicsCallbacks &t) {
               // Setting a callback does not look its function up; the failure shows only when the
               // run searches for the name.
               t.a->contacts = {{1, 1.0f}};
               t.contact(t.a.get(), 0);
               t.step();
           },
           ""}},
         "BodyContactCallback::run(): can't find \"missing\" callback function\n"},
    };
    for (const PhysicsCallbackCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets new objects and a new interpreter, so no callback, reference place or
        // queued event passes from one case to the next.
        dropObjects();
        makeObjects();
        load(c.functions, c.init);
        for (const CallbackRound &round : c.rounds) {
            round.events(*this);
            EXPECT_EQ(update(), round.trace);
        }
        EXPECT_EQ(log.errors, c.errors);
        // A second update with no new events would show a callback that ran but stayed queued.
        EXPECT_EQ(update(), "") << "nothing is left for the next update";
        // The trace cannot show an entry that is queued but calls nothing, so the queue of each
        // kind is checked too.
        for (int kind = 0; kind < PhysicsInterpreter::NUM_KINDS; kind++)
            EXPECT_EQ(module()->getCallbackKind(kind).getQueue().size(), 0);
    }
}

// A callback whose function destroys the callback's own body (a body the script made) is not
// touched after the call; ASan is the oracle.
TEST_F(PhysicsCallbacks, AFunctionThatDeletesItsOwnBodyEndsItsCallback) {
    load("BodyDummy mine;\n"
         "void kill(Body x, int i) { trace += \" kill\" + i; delete mine; }\n",
         "mine = new BodyDummy(); mine.setContactCallback(\"kill\");");
    // The script keeps its body to itself, so it is found as the one body with a contact callback;
    // a and b have none in this test.
    Vector<Body *> bodies;
    Body::getInstances(bodies);
    Body *mine = nullptr;
    for (Body *body : bodies) {
        if (body->getContactCallback() != nullptr)
            mine = body;
    }
    ASSERT_NE(mine, nullptr);
    // The script's body is a plain BodyDummy whose contacts cannot be set, so a child reports two
    // contacts that reach the parent's callback.
    auto *child = new ContactBody();
    child->setParent(mine);
    child->contacts = {{1, 1.0f}, {2, 1.0f}};
    child->report(0);
    child->report(1);
    step();
    // Counted with the child alive, so the drop by one is the script's body alone. The second
    // contact would have added " kill1" to the trace if the run had gone on after the first call.
    const int count = Body::getNumInstances();
    EXPECT_EQ(update(), " kill0");
    EXPECT_EQ(Body::getNumInstances(), count - 1);
    // Kind 2 is the contact callbacks: destroying the body also took its callback off the module's
    // list.
    EXPECT_EQ(module()->getCallbackKind(2).getCallbacks().size(), 0);
    EXPECT_EQ(log.errors, "");
    // The child outlives the deletion of its parent and is still this test's to delete.
    delete child;
}

// A clear while a callback waits drops its event: the next event queues it again, once.
TEST_F(PhysicsCallbacks, AnEventAfterAClearWhilePendingCallsOnce) {
    load("void f(Body x) { trace += \" f\"; }\n", "a.setFrozenCallback(\"f\");");
    a->setFrozen(1);
    step();
    ASSERT_EQ(module()->getCallbackKind(0).getQueue().size(), 1);
    // clear() has to reset the callback's own queued state along with the list. If the callback
    // still counted as queued, the unfreezing below would not put it back and the last trace would
    // be empty.
    module()->clear();
    EXPECT_EQ(module()->getCallbackKind(0).getQueue().size(), 0);
    EXPECT_EQ(update(), "");
    a->setFrozen(0);
    step();
    EXPECT_EQ(update(), " f");
    EXPECT_EQ(log.errors, "");
}

// Callbacks set through an interpreter that dies before their objects queue and call nothing;
// their owners still destroy them.
TEST_F(PhysicsCallbacks, CallbacksOfADeadInterpreterCallNothing) {
    // The fixture's script sets no callbacks, but update() below needs the prelude's trace
    // variable and update function.
    load("", "");
    {
        // The block ends the second interpreter's life while a, the joint and the trigger still
        // hold the callbacks it made.
        EngineInterpreter second;
        const char *const program =
            "int attach(Body a, Joint j, PhysicalTrigger t) {\n"
            "a.setFrozenCallback(\"x\"); a.setContactCallback(\"x\"); "
            "a.setPositionCallback(\"x\");\n"
            "j.setBrokenCallback(\"x\"); t.setEnterCallback(\"x\"); return 1; }\n";
        ASSERT_EQ(second.getInterpreter()->compile(program, "second.cpp"), 1) << log.errors;
        Variable ret;
        second.begin();
        second.getInterpreter()->runFunction(ret, "attach", 3, "Body,Joint,PhysicalTrigger",
                                             a.get(), joint.get(), trigger.get());
        second.end();
        // Guards against a vacuous pass: without attached callbacks the silence checked below
        // would prove nothing.
        ASSERT_NE(a->getContactCallback(), nullptr);
    }
    // An event follows for each kind that was attached: frozen, position, contact, broken and
    // enter. The move of 3 is above the position callback's threshold of 0.
    a->contacts = {{1, 1.0f}};
    a->setFrozen(1);
    a->setTransform(translate(3.0f, 0.0f, 0.0f));
    a->report(0);
    joint->setBroken(1);
    engine.physics.queueEnterCallback(trigger->getEnterCallback(), trigger.get(), b.get());
    step();
    EXPECT_EQ(update(), "");
    EXPECT_EQ(log.errors, "");
}

// Saved sections: a frozen callback with two values, a position callback with its threshold, a
// broken and a leave callback; no contact or enter callback. Python's struct reads them;
// restored over cleared owners and saved again, the bytes agree.
TEST_F(PhysicsCallbacks, SavedSectionsReadAsTheirLayoutAndRestoreWhole) {
    // No functions are defined, since saving and restoring need only the names; the log stays
    // empty as long as nothing is called.
    load("", "a.setFrozenCallback(\"one\", 5, \"five\");\n"
             "b.setPositionCallback(\"two\", 1.5f);\n"
             "j.setBrokenCallback(\"three\", 2.5f);\n"
             "t.setLeaveCallback(\"four\");");
    Buffer saved;
    ASSERT_EQ(module()->saveState(&saved), 1);
    // Six sections in the order of the kinds, each a count and its records. A record is the id, in
    // section 1 also a float threshold, the name and two values, each a kind byte with its data.
    // The closing assert fails if the writer stored more than this.
    const char *const layout = R"(
for section in range(6):
    count, = take('i')
    print(count)
    for record in range(count):
        fields = [str(take('i')[0])]
        if section == 1:
            fields.append(str(take('f')[0]))
        fields.append(text())
        for value in range(2):
            kind, = take('B')
            fields.append(str(kind))
            if kind == 0:
                fields.append(str(take('i')[0]))
            elif kind == 2:
                fields.append(str(take('f')[0]))
            else:
                fields.append(text())
        print(' '.join(fields))
assert at == len(data), 'trailing bytes'
)";
    const std::string bytes = bytesOf(saved);
    ProcessResult read =
        runProgram({"/usr/bin/python3", "-c", recordReader(layout)}, {.input = bytes});
    ASSERT_EQ(read.status, 0) << read.output;
    // The string kind is taken from Variable, while the layout has 0 for int and 2 for float
    // written in. An unset value reads as kind 0 with the int 0, which gives the "0 0" pairs in
    // the expected text.
    const std::string str = std::to_string(Variable::STRING);
    const std::string ida = std::to_string(a->getID()), idb = std::to_string(b->getID());
    const std::string idj = std::to_string(joint->getID());
    const std::string idt = std::to_string(trigger->getID());
    EXPECT_EQ(read.output, "1\n" + ida + " one 0 5 " + str + " five\n1\n" + idb +
                               " 1.5 two 0 0 0 0\n0\n1\n" + idj + " three 2 2.5 0 0\n0\n1\n" + idt +
                               " four 0 0 0 0\n");

    // With the owners cleared first, the callbacks found after the restore can only have come from
    // the stream.
    a->setFrozenCallback(nullptr);
    b->setPositionCallback(nullptr);
    joint->setBrokenCallback(nullptr);
    trigger->setLeaveCallback(nullptr);
    // Writing left the position at the end, so the buffer is rewound before each reading.
    saved.seekSet(0);
    ASSERT_EQ(module()->restoreState(&saved), 1) << log.errors;
    ASSERT_NE(b->getPositionCallback(), nullptr);
    EXPECT_EQ(static_cast<BodyPositionCallback *>(b->getPositionCallback())->getThreshold(), 1.5f);
    Buffer again;
    ASSERT_EQ(module()->saveState(&again), 1);
    EXPECT_EQ(bytesOf(again), bytes);

    // The restored callbacks work: the restored position one starts from where b is.
    load("void one(Body x, int v, string w) { trace += \" one\" + v + w; }\n"
         "void two(Body x) { trace += \" two\"; }\n",
         "");
    // Restored a second time because load() compiled a new program, this time with functions
    // behind the names "one" and "two".
    saved.seekSet(0);
    ASSERT_EQ(module()->restoreState(&saved), 1) << log.errors;
    // b goes from 0 to 1, which is under the restored threshold of 1.5, so only the frozen
    // callback is called. The later move to 2 is over 1.5 from that same start and gives " two".
    b->setTransform(translate(1.0f, 0.0f, 0.0f));
    a->setFrozen(1);
    step();
    EXPECT_EQ(update(), " one5five");
    b->setTransform(translate(2.0f, 0.0f, 0.0f));
    step();
    EXPECT_EQ(update(), " two");
}

// A record whose id names no owner of its kind (an unknown id, a node that is not a trigger) is
// read whole and destroyed: the owners keep their callbacks, the lists keep none, the log says
// which section failed.
TEST_F(PhysicsCallbacks, ARestoreOfABadIdHandsNothingAndKeepsNothing) {
    // A node that does exist but is no trigger, for the case where the id is found and the kind is
    // wrong.
    NodeDummy dummy;
    ASSERT_EQ(dummy.setID(6101), 1);
    load("", "a.setFrozenCallback(\"kept\"); t.setEnterCallback(\"kept\");");
    // errors lists the expected log texts in order: first the failed lookup, then the section. The
    // case with id 6101 has the section alone, because its lookup finds a node.
    struct Bad {
        int section;
        int id;
        std::vector<std::string> errors;
    };
    const std::string restore = "PhysicsInterpreter::restoreState(): can't restore ";
    const Bad cases[] = {
        {0,
         0x7777,
         {"Body::getBody(): can't find 0x00007777 body id\n",
          restore + "body frozen callback state\n"}},
        {1,
         0x7777,
         {"Body::getBody(): can't find 0x00007777 body id\n",
          restore + "body position callback state\n"}},
        {3,
         0x7777,
         {"Joint::getJoint(): can't find 0x00007777 joint id\n",
          restore + "joint broken callback state\n"}},
        {4, 6101, {restore + "physical trigger enter callback state\n"}},
        {5,
         0x7777,
         {"Node::getNode(): can't find 0x00007777 node id\n",
          restore + "physical trigger leave callback state\n"}},
    };
    // Kept to compare by address: a callback replaced by an equal one would count as a failure as
    // well.
    BodyFrozenCallbackBase *frozen = a->getFrozenCallback();
    PhysicalTriggerCallbackBase *enter = trigger->getEnterCallback();
    for (const Bad &bad : cases) {
        Buffer stream;
        // Sections before the bad one are written with a count of 0. They also show that an empty
        // section takes nothing away, since a keeps its frozen callback through them.
        for (int section = 0; section < bad.section; section++)
            stream.writeInt(0);
        stream.writeInt(1);
        stream.writeInt(bad.id);
        // Only position records carry a threshold, between the id and the name. Left out, the rest
        // of the record would be read at the wrong place.
        if (bad.section == 1)
            stream.writeFloat(1.0f);
        stream.writeString("lost");
        Variable().saveState(&stream);
        Variable().saveState(&stream);
        stream.seekSet(0);
        log.clear();
        // The sizes are taken just before the restore, so a callback made for the bad record and
        // left on a list would show as one more.
        int sizes[PhysicsInterpreter::NUM_KINDS];
        for (int kind = 0; kind < PhysicsInterpreter::NUM_KINDS; kind++)
            sizes[kind] = module()->getCallbackKind(kind).getCallbacks().size();
        EXPECT_EQ(module()->restoreState(&stream), 0) << bad.id;
        EXPECT_EQ(log.texts("e"), bad.errors) << bad.id;
        // Nothing follows the bad record, so a position at the end shows it was read to its last
        // byte although its id had already failed.
        EXPECT_EQ(stream.tell(), stream.getSize()) << bad.id;
        for (int kind = 0; kind < PhysicsInterpreter::NUM_KINDS; kind++)
            EXPECT_EQ(module()->getCallbackKind(kind).getCallbacks().size(), sizes[kind]);
        EXPECT_EQ(a->getFrozenCallback(), frozen);
        EXPECT_EQ(trigger->getEnterCallback(), enter);
    }
}

// The step of a frame at the origin with one fixed step per frame; the world's flush updates its
// spatial index.
class CallbackSceneHost : public PhysicsHost {
public:
    int getCameraPosition(vec3 &position) const override {
        position = vec3(0.0f);
        return 1;
    }
    float getFrameTime() const override { return frame_time; }
    int getNumCPUs() const override { return cpus; }
    void flushWorld() override { engine_globals.world->updateSpatial(); }
    // Zero until runScene() sets it to the physics step length, which makes each frame exactly one
    // step.
    float frame_time = 0.0f;
    int cpus = 1;
};

// What a call of the scene's functions writes, from the callbacks' pending events as the physics
// side left them after a step (each kind in the module's order), with the contact indices the
// run will find.
std::string sceneExpected(PhysicsInterpreter *module, Body *box, Joint *hinge) {
    // Has to be called after the hand-over and before the script's update, because the update
    // empties the queues read here.
    std::string expected;
    // A callback of another body gives " ?", which no script function of the scene writes, so a
    // wrong owner makes the traces differ.
    for (const ScriptCallback *queued : module->getCallbackKind(0).getQueue())
        expected += static_cast<const BodyFrozenCallback *>(queued)->getBody() == box ? " F" : " ?";
    for (const ScriptCallback *queued : module->getCallbackKind(1).getQueue())
        expected +=
            static_cast<const BodyPositionCallback *>(queued)->getBody() == box ? " P" : " ?";
    for (const ScriptCallback *queued : module->getCallbackKind(2).getQueue()) {
        for (const BodyContactEvent &e :
             static_cast<const BodyContactCallback *>(queued)->getContacts()) {
            // An event stores no index, so the contact is searched for in the body's present list
            // by all its fields. No match, or an impulse below 1e-6, adds nothing.
            for (int j = 0; j < e.body->getNumContacts(); j++) {
                if (e.body->getContactID(j) == e.id && e.body->getContactShape0(j) == e.shape0 &&
                    e.body->getContactShape1(j) == e.shape1 &&
                    e.body->getContactObject(j) == e.object &&
                    e.body->getContactSurface(j) == e.surface &&
                    e.body->getContactImpulse(j) >= 1e-6f) {
                    expected += " C" + std::to_string(j) + ":" + std::to_string(e.id);
                    // One event makes at most one call, even if a later contact has the same
                    // fields.
                    break;
                }
            }
        }
    }
    for (const ScriptCallback *queued : module->getCallbackKind(3).getQueue())
        expected +=
            static_cast<const JointBrokenCallback *>(queued)->getJoint() == hinge ? " B" : " ?";
    for (int kind : {4, 5}) {
        for (const ScriptCallback *queued : module->getCallbackKind(kind).getQueue()) {
            // The box is the script's a, so an entry for it reads " Ea" or " La". For the static
            // body the script would write b against the "?" here, and the frame would fail.
            for (Body *body : static_cast<const PhysicalTriggerCallback *>(queued)->getBodies())
                expected += std::string(kind == 4 ? " E" : " L") + (body == box ? "a" : "?");
        }
    }
    return expected;
}

// A box falls on a static box inside a trigger, hinged to the static one; the hinge is broken
// between two frames, and later the box is taken out of the trigger. Each frame the script's
// calls equal what the physics side handed to the callbacks in that frame's step; over the run
// every kind is called.
void PhysicsCallbacks::runScene(int threaded) {
    CallbackSceneHost host;
    // The processor count has to be in the host before the Physics object is built, as that is
    // when it decides on its worker.
    host.cpus = threaded ? 4 : 1;
    PhysicsHost::set(&host);
    // A physics object made after the host, with a worker when threaded.
    Physics own_physics;
    Physics &physics = own_physics;
    // From here on objects made in the scene belong to this physics, not the fixture's; the
    // pointer is put back at the end.
    engine_globals.physics = &physics;
    host.frame_time = physics.getIFps();
    // A low count lets the box freeze within the 90 frames, which the check for " F" at the end
    // depends on.
    physics.setNumFrozenFrames(4);
    {
        // The inner block destroys the scene's objects while their physics and host are still in
        // place; both are swapped out only after it.
        ObjectDummy ground_object, box_object;
        ground_object.setWorldTransform(translate(0.0f, 0.0f, -0.5f));
        ground_object.setCollider(1);
        auto *ground = new BodyDummy(&ground_object);
        ground->addShape(new ShapeBox(vec3(4.0f, 4.0f, 1.0f)));
        box_object.setWorldTransform(translate(0.0f, 0.0f, 0.75f));
        box_object.setCollider(1);
        auto *box = new BodyRigid(&box_object);
        box->addShape(new ShapeBox(vec3(1.0f)));
        ground_object.update_spatial();
        box_object.update_spatial();
        auto *hinge = new JointHinge(box, ground, vec3(0.0f, 0.0f, 0.5f), vec3(1.0f, 0.0f, 0.0f));
        PhysicalTrigger scene_trigger(Shape::SHAPE_BOX, vec3(3.0f));
        engine.world->updateSpatial();

        // The function for contacts writes the index and the id read back through that index, so a
        // wrong index shows up even when the number of calls is right.
        loadOn("void frozen(Body x) { trace += \" F\"; }\n"
               "void moved(Body x) { trace += \" P\"; }\n"
               "void touched(Body x, int i) { trace += \" C\" + i + \":\" + x.getContactID(i); }\n"
               "void broken(Joint x) { trace += \" B\"; }\n"
               "void entered(Body x) { trace += \" E\" + who(x); }\n"
               "void left(Body x) { trace += \" L\" + who(x); }\n",
               "a.setFrozenCallback(\"frozen\"); a.setPositionCallback(\"moved\", 0.05f);\n"
               "a.setContactCallback(\"touched\"); j.setBrokenCallback(\"broken\");\n"
               "t.setEnterCallback(\"entered\"); t.setLeaveCallback(\"left\");",
               box, ground, hinge, &scene_trigger);
        std::string all;
        for (int frame = 0; frame < 90; frame++) {
            // Broken between two steps, so the event goes to the script with this frame's
            // hand-over.
            if (frame == 30)
                hinge->setBroken(1);
            // Ten units along y takes the box out of the trigger. The jump is also far over the
            // 0.05 threshold, so a position event comes with it.
            if (frame == 70)
                box->setTransform(translate(0.0f, 10.0f, 0.75f));
            if (threaded) {
                // wait() ends the background step before flush(), so events are handed over on
                // this thread with no step running, as in the other branch.
                physics.runAsync();
                physics.wait();
            } else {
                physics.update();
            }
            physics.flush();
            // Runs after flush(), so the enter or leave events it raises go out one frame later:
            // the leave of frame 70 reaches the script in frame 71 at the earliest.
            scene_trigger.updateContacts();
            // Written down before update(), which would leave the queues empty and the expectation
            // with them.
            std::string expected = sceneExpected(module(), box, hinge);
            // The trigger's reports of this frame wait for the next step's hand-over.
            std::string trace = update();
            EXPECT_EQ(trace, expected) << "frame " << frame;
            all += trace;
        }
        // Two empty traces are equal, so the frame checks alone would pass if nothing ever
        // happened; this asks for each kind at least once.
        for (const char *kind : {" F", " P", " C", " B", " Ea", " La"})
            EXPECT_NE(all.find(kind), std::string::npos) << kind << " in" << all;
        EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
    }
    engine_globals.physics = &engine.physics;
    PhysicsHost::set(nullptr);
}

TEST_F(PhysicsCallbacks, ASceneDeliversWhatItsStepsRaised) {
    // The same checks hold for both ways of stepping, so neither the order of the calls nor the
    // waiting contacts may depend on the thread that ran the step.
    for (int threaded : {0, 1}) {
        SCOPED_TRACE(threaded ? "the step as a background job" : "the step on the main thread");
        runScene(threaded);
    }
}

} // namespace
