// The world's saved state with the physics links that a world script makes: a shape on a body,
// a body on an object and a joint between bodies, the script's own objects and the world's in
// every mix, survive a save and a restore, the restored state saves to the same bytes, and a
// restore that fails leaves the world as it was before.

#include "engine/EngineInterpreter.h"
#include "physics/Body.h"
#include "physics/collision/Joint.h"
#include "physics/collision/Shape.h"
#include "script/Interpreter.h"
#include "tests/engine/ScriptWorldState.h"
#include "world/Node.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Two objects with bodies (ids 11 and 12) and one without (13), the world's own.
const char *const LINK_WORLD = R"(<world version="1.17">
	<editor>
		<node type="ObjectDummy" id="1001" name="first">
			<body type="BodyRigid" id="11"/>
		</node>
		<node type="ObjectDummy" id="1002" name="second">
			<transform>1 0 0 0 0 1 0 0 0 0 1 0 3 0 0 1</transform>
			<body type="BodyRigid" id="12"/>
		</node>
		<node type="ObjectDummy" id="1003" name="bare"/>
	</editor>
</world>
)";

/* Each kind makes its link in make(kind); check(kind) answers 1 while every link of that kind
 * holds: the shape's body, the body's object, the joint's two bodies, each the one the script
 * holds (compared by id, the engine's identity of each object). The script's "save" refuses
 * while refuse is set.
 */
const char *const LINK_SCRIPT = R"(
int refuse = 0;
int save() { return !refuse; }

ObjectDummy object;
BodyRigid body;
BodyRigid other;
ShapeSphere shape;
JointBall joint;

Body worldBody(int id) {
	Object o = class_cast("Object", engine.world.getNode(id));
	return o.getBody();
}
Object worldObject(int id) { return class_cast("Object", engine.world.getNode(id)); }

int same(Body a, Body b) { return a.getID() == b.getID(); }
int sameObject(Node a, Node b) { return a.getID() == b.getID(); }

int make(int kind) {
	if(kind == 0) { body = new BodyRigid(); shape = new ShapeSphere(body, 0.5f); }
	if(kind == 1) { body = new BodyRigid(); shape = new ShapeSphere(0.5f); body.addShape(shape, translate(vec3(0.0f, 0.0f, 1.0f))); }
	if(kind == 2) { shape = new ShapeSphere(worldBody(1001), 0.25f); }
	if(kind == 3) { object = new ObjectDummy(); body = new BodyRigid(object); }
	if(kind == 4) { object = new ObjectDummy(); body = new BodyRigid(); shape = new ShapeSphere(body, 0.5f); object.setBody(body); }
	if(kind == 5) { body = new BodyRigid(worldObject(1003)); shape = new ShapeSphere(body, 0.5f); }
	if(kind == 6) { body = new BodyRigid(); other = new BodyRigid(); joint = new JointBall(body, other); }
	if(kind == 7) { body = new BodyRigid(); joint = new JointBall(body, worldBody(1001)); }
	if(kind == 8) { joint = new JointBall(worldBody(1001), worldBody(1002)); }
	if(kind == 9) { object = new ObjectDummy(); body = new BodyRigid(object); other = new BodyRigid(); joint = new JointBall(body, other); shape = new ShapeSphere(other, 0.5f); }
	if(kind == 10) { body = new BodyRigid(); joint = new JointBall(body, 0); }
	return 1;
}

int check(int kind) {
	Body first = worldBody(1001);
	Body second = worldBody(1002);
	Body bare = worldBody(1003);
	if(kind == 0 || kind == 1) return same(shape.getBody(), body) && body.getNumShapes() == 1;
	if(kind == 2) return same(shape.getBody(), first) && first.getNumShapes() == 1;
	if(kind == 3) return sameObject(body.getObject(), object) && same(object.getBody(), body);
	if(kind == 4) return sameObject(body.getObject(), object) && same(shape.getBody(), body);
	if(kind == 5) return same(bare, body) && same(shape.getBody(), body);
	if(kind == 6) return same(joint.getBody0(), body) && same(joint.getBody1(), other) && body.getNumJoints() == 1;
	if(kind == 7) return same(joint.getBody0(), body) && same(joint.getBody1(), first);
	if(kind == 8) return same(joint.getBody0(), first) && same(joint.getBody1(), second);
	if(kind == 9) return same(object.getBody(), body) && same(joint.getBody0(), body) && same(joint.getBody1(), other) && same(shape.getBody(), other);
	if(kind == 10) return same(joint.getBody0(), body) && body.getNumJoints() == 1;
	return 0;
}
)";

const char *const LINK_KINDS[] = {
    "a shape made on a made body",       "a made shape added to a made body",
    "a made shape on a world body",      "a body made on a made object",
    "a made body set on a made object",  "a made body on a world object",
    "a joint between made bodies",       "a joint between a made body and a world body",
    "a made joint between world bodies", "an object, its body, a joint and a shape all made",
    "a joint on one made body",
};

class WorldLinkState : public ScriptWorldState {
protected:
    WorldLinkState() : ScriptWorldState("links", LINK_SCRIPT, LINK_WORLD) {}

    int call(const char *function, int kind) {
        Variable ret;
        engine.world->getInterpreter()->getInterpreter()->runFunction(ret, function, 1, "int",
                                                                      &kind);
        return ret.getType() == Variable::INT ? ret.getInt() : -1;
    }
    // The live physics objects, which a restore must neither lose nor double.
    static std::string census() {
        return std::to_string(Body::getNumBodies()) + " bodies, " +
               std::to_string(Shape::getNumInstances()) + " shapes, " +
               std::to_string(Joint::getNumJoints()) + " joints";
    }
};

// Every kind of link: the state restores without an error and saves again to the same bytes,
// the links hold again, and the objects are as many as before.
TEST_F(WorldLinkState, EveryLinkAScriptMakesSurvivesASaveAndARestore) {
    for (int kind = 0; kind < int(std::size(LINK_KINDS)); kind++) {
        SCOPED_TRACE(LINK_KINDS[kind]);
        ASSERT_NO_FATAL_FAILURE(load());
        ASSERT_EQ(call("make", kind), 1) << log.errors;
        ASSERT_EQ(call("check", kind), 1) << log.errors;
        const std::string objects = census();
        const std::string state = save();
        log.clear();
        ASSERT_EQ(restore(state), 1) << log.errors;
        EXPECT_EQ(log.texts("we"), std::vector<std::string>());
        EXPECT_EQ(firstDifference(save(), state), -1);
        EXPECT_EQ(census(), objects);
        EXPECT_EQ(call("check", kind), 1) << log.errors;
        engine.world->clear();
    }
}

// A state that fails on its last record leaves the world as it was before the restore, the
// script's objects and their links with it; a world that cannot be kept (its script refuses to
// save) is loaded again from its file, its script's objects not made.
TEST_F(WorldLinkState, AFailedRestoreLeavesTheWorldAsItWas) {
    const int kind = 9;
    ASSERT_NO_FATAL_FAILURE(load());
    const std::string empty = save();
    ASSERT_EQ(call("make", kind), 1) << log.errors;
    const std::string objects = census();
    const std::string state = save();
    const std::string cut = empty.substr(0, empty.size() - 1);
    log.clear();
    EXPECT_EQ(restore(cut), 0);
    EXPECT_EQ(log.texts("e").back(), "World::restoreState(): can't restore controls state\n"
                                     "World::restoreState(): can't restore \"" +
                                         folder + "links\" world state from \"state\" file\n");
    ASSERT_TRUE(engine.world->isLoaded());
    EXPECT_EQ(firstDifference(save(), state), -1);
    EXPECT_EQ(census(), objects);
    EXPECT_EQ(call("check", kind), 1) << log.errors;

    Variable refuse;
    refuse.setInt(1);
    engine.world->getInterpreter()->getInterpreter()->setVariable("refuse", refuse);
    log.clear();
    EXPECT_EQ(restore(cut), 0);
    ASSERT_TRUE(engine.world->isLoaded());
    EXPECT_EQ(engine.world->getName(), folder + "links");
    EXPECT_TRUE(log.has("World::restoreState(): can't bring \"" + folder +
                        "links\" world back as it was, loading it again\n"))
        << log.errors;
    EXPECT_EQ(firstDifference(save(), empty), -1);
}

} // namespace
