// The player script module as an engine interpreter makes it: its block of extern_info against
// the interface typed out below, the constants' values, the interface's edge cases as script
// runs, every row called on a player and read back through it, the checked contact index, a
// script-made spectator through a saved state, and handles of deleted players.

#include "bindings/players/PlayerInterpreter.h"
#include "bindings/world/WorldInterpreter.h"
#include "corelib/Buffer.h"
#include "math/MathConstants.h"
#include "math/Transform.h"
#include "objects/ObjectDummy.h"
#include "physics/collision/ShapeSphere.h"
#include "players/Controls.h"
#include "physics/collision/ShapeCapsule.h"
#include "players/PlayerActor.h"
#include "players/PlayerDummy.h"
#include "players/PlayerPersecutor.h"
#include "players/PlayerSpectator.h"
#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/bindings/ObjectRows.h"
#include "world/NodeDummy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// "\tvoid setName(type);" and "\ttype getName();" (or "is" for a flag) for each name.
std::vector<std::string> playerAccessors(const char *type, std::vector<const char *> names,
                                         const char *getter = "get") {
    // The setter line comes before the getter line for each name, because the result is compared
    // in order with the module's block. For example ("int", {"Controlled"}, "is") gives "\tvoid
    // setControlled(int);" and then "\tint isControlled();".
    std::vector<std::string> lines;
    for (const char *name : names) {
        lines.push_back(std::string("\tvoid set") + name + "(" + type + ");");
        lines.push_back(std::string("\t") + type + " " + getter + name + "();");
    }
    return lines;
}

// Accepts a helper's result as well as a braced list, so rows that do not form a setter and getter
// pair can be written out where they belong in the order.
void appendLines(std::vector<std::string> &lines, const std::vector<std::string> &more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

// The order matters twice: playerInterface() lists the constants in it, and the constants test
// expects their values in it. The first thirteen names run from 0 to 12 and the last four start
// again at 0, so a new name has to go into its own group and change that expected string.
const char *const ACTOR_STATES[] = {"FORWARD",   "BACKWARD",  "MOVE_LEFT",  "MOVE_RIGHT", "TURN_UP",
                                    "TURN_DOWN", "TURN_LEFT", "TURN_RIGHT", "CROUCH",     "JUMP",
                                    "RUN",       "USE",       "FIRE",       "DISABLED",   "ENABLED",
                                    "BEGIN",     "END"};

// The interface, in registration order (the constants' section first in extern_info).
std::vector<std::string> playerInterface() {
    std::vector<std::string> lines;
    for (const char *state : ACTOR_STATES)
        lines.push_back(std::string("int PLAYER_ACTOR_STATE_") + state + ";");
    // No constructor line follows for Player, unlike its four derived classes; the constants test
    // checks the same rule from a script, where new Player() fails.
    lines.push_back("class Player : Node {");
    appendLines(lines, playerAccessors(
                           "int", {"ViewportMask", "ReflectionMask", "SourceMask", "ReverbMask"}));
    appendLines(lines, playerAccessors("float", {"Fov", "ZNear", "ZFar"}));
    // Written out by hand because getIModelview() has no setter, so playerAccessors() would add a
    // line that the block does not have.
    appendLines(lines,
                {"\tvoid setProjection(mat4);", "\tmat4 getProjection();",
                 "\tvoid setModelview(mat4);", "\tmat4 getModelview();", "\tmat4 getIModelview();",
                 "\tvoid setOldModelview(mat4);", "\tmat4 getOldModelview();"});
    // Names are grouped only while neighbours share a type. These one-name calls keep the
    // registration order where the type changes from row to row; merging the vec3 rows would
    // reorder the list and fail the comparison.
    appendLines(lines, playerAccessors("vec3", {"Up"}));
    appendLines(lines, playerAccessors("mat4", {"Offset"}));
    appendLines(lines, playerAccessors("vec3", {"Velocity"}));
    appendLines(lines, playerAccessors("string", {"PostMaterials"}));
    appendLines(lines, playerAccessors("int", {"Controlled"}, "is"));
    appendLines(lines, playerAccessors("class Controls *", {"Controls"}));
    appendLines(lines, {"\tvoid updateControls(float);", "\tvoid flushTransform();",
                        "\tclass Player * clone();", "};", "class PlayerDummy : Player {",
                        "\tPlayerDummy();", "\tclass PlayerDummy * clone();", "};",
                        "class PlayerSpectator : Player {", "\tPlayerSpectator();"});
    appendLines(lines, playerAccessors("int", {"Collision", "CollisionMask"}));
    appendLines(lines, playerAccessors("float", {"CollisionRadius", "MinVelocity", "MaxVelocity",
                                                 "MinThetaAngle", "MaxThetaAngle", "Acceleration",
                                                 "Damping", "Turning", "PhiAngle", "ThetaAngle"}));
    appendLines(lines, playerAccessors("vec3", {"ViewDirection"}));
    // Kept in one list because the spectator, the persecutor and the actor register the same seven
    // rows. A change here therefore changes the expected block of all three classes.
    const std::vector<std::string> contacts = {
        "\tint getNumContacts();",          "\tvec3 getContactPoint(int);",
        "\tvec3 getContactNormal(int);",    "\tfloat getContactDepth(int);",
        "\tclass Shape * getContactShape(int);", "\tclass Object * getContactObject(int);",
        "\tint getContactSurface(int);"};
    appendLines(lines, contacts);
    appendLines(lines, {"\tclass PlayerSpectator * clone();", "};",
                        "class PlayerPersecutor : Player {", "\tPlayerPersecutor();"});
    appendLines(lines, playerAccessors("int", {"Fixed"}, "is"));
    appendLines(lines, playerAccessors("int", {"Collision", "CollisionMask"}));
    appendLines(lines, playerAccessors("float", {"CollisionRadius"}));
    // The target is typed as a Node and not as an Object, which lets the persecutor test follow a
    // NodeDummy.
    appendLines(lines, playerAccessors("class Node *", {"Target"}));
    appendLines(lines, playerAccessors("vec3", {"Anchor"}));
    appendLines(lines, playerAccessors("float", {"MinDistance", "MaxDistance", "MinThetaAngle",
                                                 "MaxThetaAngle", "Turning", "Distance",
                                                 "PhiAngle", "ThetaAngle"}));
    appendLines(lines, playerAccessors("vec3", {"ViewDirection"}));
    appendLines(lines, contacts);
    appendLines(lines, {"\tclass PlayerPersecutor * clone();", "};", "class PlayerActor : Player {",
                        "\tPlayerActor();", "\tclass Body * getBody();",
                        "\tclass ShapeCapsule * getShape();"});
    appendLines(lines, playerAccessors("int", {"Physical"}, "is"));
    appendLines(lines, playerAccessors("float", {"PhysicalMass"}));
    appendLines(lines, playerAccessors("int", {"PhysicalMask", "IntersectionMask", "Collision",
                                               "CollisionMask"}));
    appendLines(lines,
                playerAccessors("float", {"CollisionRadius", "CollisionHeight", "MinFriction",
                                          "MaxFriction", "MinVelocity", "MaxVelocity",
                                          "MinThetaAngle", "MaxThetaAngle", "Acceleration",
                                          "Damping", "Turning", "Jumping", "PhiAngle",
                                          "ThetaAngle"}));
    appendLines(lines, playerAccessors("vec3", {"ViewDirection"}));
    // These take an action index and have no setters, so they stand outside the pair helper. The
    // actor test checks the index at both ends of its range.
    appendLines(lines, {"\tint getState(int);", "\tfloat getStateTime(int);"});
    appendLines(lines, contacts);
    appendLines(lines, playerAccessors("int", {"Ground", "Ceiling"}));
    appendLines(lines, {"\tclass PlayerActor * clone();", "};"});
    return lines;
}

TEST(PlayerModuleBlock, ItsBlockIsTheInterfaceInOrder) {
    // The extra parentheses keep the comma between the two template arguments from being read by
    // the preprocessor as a separator of macro arguments. Comparing whole vectors makes a missing,
    // added or moved line fail.
    EXPECT_EQ((moduleBlock<PlayerInterpreter, WorldInterpreter>()), playerInterface());
}

// The speed, pitch limit, motion and view rows that the spectator and the actor share.
template <class T>
void addMotionPairs(std::vector<ObjectRow<T>> &own) {
    // The quoted value is script source and the last argument is a C++ value, and the two differ
    // in each row here. T is PlayerSpectator or PlayerActor, so both must offer these members
    // under the same names; the persecutor has no velocity rows and lists its own pairs.
    addPair(own, "MinVelocity", "-1.0f", &T::getMinVelocity, &T::setMinVelocity, 1.5f);
    addPair(own, "MaxVelocity", "9.0f", &T::getMaxVelocity, &T::setMaxVelocity, 6.0f);
    addPair(own, "MinThetaAngle", "-100.0f", &T::getMinThetaAngle, &T::setMinThetaAngle, -45.0f);
    addPair(own, "MaxThetaAngle", "100.0f", &T::getMaxThetaAngle, &T::setMaxThetaAngle, 45.0f);
    addPair(own, "Acceleration", "-2.0f", &T::getAcceleration, &T::setAcceleration, 6.0f);
    addPair(own, "Damping", "3.0f", &T::getDamping, &T::setDamping, 5.0f);
    addPair(own, "Turning", "180.0f", &T::getTurning, &T::setTurning, 45.0f);
    addPair(own, "PhiAngle", "30.0f", &T::getPhiAngle, &T::setPhiAngle, 60.0f);
    // Both angles come after the pitch limits have been set. The script's 120 lies above either
    // maximum used here (100 and 45), while -20 lies inside the narrower limits of -45 to 45.
    addPair(own, "ThetaAngle", "120.0f", &T::getThetaAngle, &T::setThetaAngle, -20.0f);
    addPair(own, "ViewDirection", "vec3(0.0f, 1.0f, 0.0f)", &T::getViewDirection,
            &T::setViewDirection, vec3(1.0f, 0.0f, 0.0f));
}

// A spectator whose collision pass finds one contact with a sphere, whatever its place.
class TouchingSpectator : public PlayerSpectator {
public:
    // The contact holds plain pointers to these two members, so they live in the player itself and
    // stay valid while its contact list can be read. The test also compares the script's handles
    // with them.
    ShapeSphere other;
    ObjectDummy hit;

protected:
    int find_contacts(Vector<ShapeContact> &found) override {
        // Clearing first keeps the list at one entry however many updates run. The rows depend on
        // that: index 0 is the valid contact and 1 is the first bad number.
        found.clear();
        found.append({7, 3, 0.0f, 0.125f, vec3(1.0f, 2.0f, 3.0f), vec3(0.0f, 0.0f, 1.0f), nullptr,
                      &other, &hit});
        return 1;
    }
};

class PlayerModule : public BindingsFixture {
protected:
    std::string call(const std::string &body, const std::string &globals = "") {
        return run(script, body, globals);
    }
    Interpreter *interpreter() { return script.getInterpreter(); }
    // The program's make() builds a player; read() answers after a saved state of the
    // interpreter has restored it.
    void expectThroughState(const char *program, const char *file, const char *expected) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the calls below
        // it in the test would still run. The log is printed because the compile result alone does
        // not tell the reason.
        ASSERT_EQ(interpreter()->compile(program, file), 1) << log.errors;
        Variable ret;
        interpreter()->runFunction(ret, "make");
        Buffer state;
        // The state is saved and restored in the same interpreter, after make() has filled the
        // program's globals. Only what a global refers to can be seen by read(), so the programs
        // keep their player in one.
        ASSERT_EQ(script.saveState(&state), 1);
        // Saving leaves the buffer positioned after the written data; without going back to the
        // start, the restore would not begin at the first byte.
        state.seekSet(0);
        ASSERT_EQ(script.restoreState(&state), 1) << log.errors;
        interpreter()->runFunction(ret, "read");
        // typeInfo() puts the type before the value, so the expected text has the form string:
        // "7.5 1" and a result of another type fails as well.
        EXPECT_EQ(typeInfo(ret), expected);
    }

    // A member held by value: C++ builds it after the BindingsFixture base and destroys it before
    // that base, so the fixture's part outlives the interpreter.
    EngineInterpreter script;
};

TEST_F(PlayerModule, ConstantsAndEdgesOfTheInterface) {
    // Builds a single script expression that joins each constant and a comma into one string. A
    // constant with a wrong value shows up at its position, and the last one leaves a trailing
    // comma in the expected text.
    std::string values = "return \"\"";
    for (const char *state : ACTOR_STATES)
        values += std::string(" + PLAYER_ACTOR_STATE_") + state + " + \",\"";
    // Thirteen action indices come first, FORWARD as 0 up to FIRE as 12; then the four state
    // values DISABLED 0, ENABLED 1, BEGIN 2 and END 3.
    EXPECT_EQ(call(values + ";"), "string: \"0,1,2,3,4,5,6,7,8,9,10,11,12,0,1,2,3,\"")
        << "FORWARD indexes actions, DISABLED is a state value: both 0";
    EXPECT_EQ(call("Player p = new Player(); return 0;"),
              "error: case.cpp:1: ExternClass::get_constructor(): can't find constructor with 0 "
              "arguments\n")
        << "Player is abstract";
    // Node's rows answer through a player, and a spectator's clone through a Player handle is a
    // spectator with its settings.
    EXPECT_EQ(call("PlayerSpectator s = new PlayerSpectator(); s.setName(\"eye\"); "
                   "s.setMaxVelocity(7.0f); s.setFov(45.0f); Player p = s; Player c = p.clone(); "
                   "class_append(c); PlayerSpectator t = class_cast(\"PlayerSpectator\", c); "
                   "return typeof(t) + c.getName() + t.getMaxVelocity() + c.getFov();"),
              "string: \"PlayerSpectatoreye745\"");
}

TEST_F(PlayerModule, EveryRowReadsBackThroughThePlayer) {
    // A PlayerDummy stands in for the base class, since a plain Player cannot be constructed. The
    // rows still use Player's own accessors and reach the object as a Player.
    PlayerDummy dummy;
    using P = Player;
    std::vector<ObjectRow<P>> rows;
    // 6 and 9 have no bit in common (0110 and 1001), so a mask that kept any bit of the earlier
    // value would not equal the later one.
    addPair(rows, "ViewportMask", "6", &P::getViewportMask, &P::setViewportMask, 9);
    addPair(rows, "ReflectionMask", "6", &P::getReflectionMask, &P::setReflectionMask, 9);
    addPair(rows, "SourceMask", "6", &P::getSourceMask, &P::setSourceMask, 9);
    addPair(rows, "ReverbMask", "6", &P::getReverbMask, &P::setReverbMask, 9);
    addPair(rows, "Fov", "500.0f", &P::getFov, &P::setFov, 30.0f);
    addPair(rows, "ZNear", "-1.0f", &P::getZNear, &P::setZNear, 0.5f);
    addPair(rows, "ZFar", "50.0f", &P::getZFar, &P::setZFar, 70.0f);
    addPair(rows, "Projection", "mat4(2.0f)", &P::getProjection, &P::setProjection, mat4(3.0f));
    addPair(rows, "Modelview", "translate(1.0f, 2.0f, 3.0f)", &P::getModelview, &P::setModelview,
            translate(vec3(4.0f, 5.0f, 6.0f)));
    // Read only, as it has no setter. It follows the Modelview pair, whose two values are both
    // translations, so the inverse being compared is not the identity.
    addReading(rows, "getIModelview()", &P::getIModelview);
    addPair(rows, "OldModelview", "translate(0.0f, 2.0f, 0.0f)", &P::getOldModelview,
            &P::setOldModelview, translate(vec3(0.0f, 0.0f, 5.0f)));
    addPair(rows, "Up", "vec3(0.0f, 2.0f, 0.0f)", &P::getUp, &P::setUp, vec3(1.0f, 0.0f, 0.0f));
    addPair(rows, "Offset", "translate(0.0f, 0.0f, -1.0f)", &P::getOffset, &P::setOffset,
            translate(vec3(2.0f, 0.0f, 0.0f)));
    addPair(rows, "Velocity", "vec3(1.0f, 2.0f, 3.0f)", &P::getVelocity, &P::setVelocity,
            vec3(-1.0f));
    addPair(rows, "PostMaterials", "\"post_a,post_b\"", &P::getPostMaterials, &P::setPostMaterials,
            "post_c");
    addPair(rows, "Controlled", "1", &P::isControlled, &P::setControlled, 0, "is");
    // A script's controls, handed to the engine; the player forgets them when they go.
    rows.push_back({"ControlsDummy c = new ControlsDummy(); class_remove(c); n.setControls(c); "
                    "Controls k = n.getControls(); return k.getType();",
                    [](P *p) {
                        // The type is turned into text before the delete, because getControls() no
                        // longer gives the object afterwards. The script gave up its ownership
                        // with class_remove(), so this side has to delete the controls; the type
                        // check keeps it from deleting some other object.
                        std::string type = typedValue(p->getControls()->getType());
                        if (p->getControls()->getType() == Controls::CONTROLS_DUMMY)
                            delete p->getControls();
                        return type;
                    }});
    // Runs after the controls row, when the player has no controls left, so the update also has to
    // work without them.
    rows.push_back({"n.updateControls(0.5f); n.flushTransform(); return n.getModelview();",
                    [](P *p) { return typedValue(p->getModelview()); }});
    // The script prints a whole float without decimals, while std::to_string() of a float would
    // add six. The cast to int makes the texts agree: a far plane of 70.0f gives PlayerDummy70 on
    // both sides. This holds only while the ZFar pair uses whole numbers.
    rows.push_back(
        {"Player c = n.clone(); class_append(c); PlayerDummy d = class_cast(\"PlayerDummy\", c); "
         "return typeof(d) + c.getZFar();",
         [](P *p) { return "string: \"PlayerDummy" + std::to_string(int(p->getZFar())) + "\""; }});
    // The cast makes the pointer's type that of the rows, which are written for Player and not for
    // PlayerDummy.
    expectRows(interpreter(), log, "Player", static_cast<Player *>(&dummy), rows);
    EXPECT_EQ(dummy.getControls(), nullptr) << "the deleted controls were forgotten";

    // The derived class supplies the contact, so the rows need no world geometry. The rows and the
    // script see it as a plain PlayerSpectator.
    TouchingSpectator spectator;
    using S = PlayerSpectator;
    std::vector<ObjectRow<S>> own;
    addPair(own, "Collision", "0", &S::getCollision, &S::setCollision, 1);
    addPair(own, "CollisionMask", "6", &S::getCollisionMask, &S::setCollisionMask, 9);
    addPair(own, "CollisionRadius", "-1.0f", &S::getCollisionRadius, &S::setCollisionRadius, 0.75f);
    addMotionPairs(own);
    // One collision pass finds the contact the test gives.
    own.push_back({"n.setCollision(1); n.updateControls(0.1f); return n.getNumContacts();",
                   [](S *s) { return typedValue(s->getNumContacts()); }});
    // Pairs a script getter with the contact field that it has to report. std::function lets
    // lambdas of different types share one array. The shape and the object are missing here
    // because they are compared by identity further down.
    const struct {
        const char *row;
        std::function<std::string(const ShapeContact &)> native;
    } contacts[] = {
        {"getContactPoint", [](const ShapeContact &c) { return typedValue(c.point); }},
        {"getContactNormal", [](const ShapeContact &c) { return typedValue(c.normal); }},
        {"getContactDepth", [](const ShapeContact &c) { return typedValue(c.depth); }},
        {"getContactSurface", [](const ShapeContact &c) { return typedValue(c.surface); }},
    };
    // Adds two rows per getter: index 0 is compared with the stored contact, and index 1 has to
    // fail, since the list holds one entry. The rows run in order, so the update row above must
    // stay ahead of them; it is what fills the list.
    for (const auto &c : contacts) {
        // Copied so that the row's lambda owns its callable and does not depend on the loop
        // variable, which is gone by the time the rows run.
        auto native = c.native;
        own.push_back({std::string("return n.") + c.row + "(0);",
                       [native](S *s) { return native(s->getContact(0)); }});
        own.push_back({std::string("return n.") + c.row + "(1);", [row = c.row](S *) {
                           return std::string("error: PlayerSpectator::") + row +
                                  "(): bad contact number 1\n";
                       }});
    }
    // The lower end of the range: a negative number is refused as well, and the message repeats it
    // as it was given.
    own.push_back({"return n.getContactDepth(-1);", [](S *) {
                       return std::string(
                           "error: PlayerSpectator::getContactDepth(): bad contact number -1\n");
                   }});
    own.push_back({"PlayerSpectator c = n.clone(); class_append(c); return c.getTurning();",
                   [](S *s) { return typedValue(s->getTurning()); }});
    // Only the bad index is tested here, since a valid one returns a handle and not a value that
    // can be compared as text.
    for (const char *row : {"getContactShape", "getContactObject"})
        own.push_back({std::string("return n.") + row + "(1);", [row](S *) {
                           return std::string("error: PlayerSpectator::") + row +
                                  "(): bad contact number 1\n";
                       }});
    expectRows(interpreter(), log, "PlayerSpectator", static_cast<S *>(&spectator), own);
    // The shape and the object of the contact are the engine's own.
    const char *same = "int main(PlayerSpectator n, Shape s, Object o) {"
                       "Object h = n.getContactObject(0);"
                       "return (n.getContactShape(0) == s) + 2 * (h.getID() == o.getID()); }";
    // Runs after the rows because it reads the contact that they left in the list. The result
    // packs two checks into one number: 1 for the shape and 2 for the object, so 3 means both
    // matched, and 1 or 2 tells which one did.
    ASSERT_EQ(interpreter()->compile(same, "same.cpp"), 1) << log.errors;
    Variable ret;
    interpreter()->runFunction(ret, "main", 3, "PlayerSpectator,Shape,Object",
                               static_cast<S *>(&spectator), &spectator.other,
                               static_cast<Object *>(&spectator.hit));
    EXPECT_EQ(typeInfo(ret), "int: 3") << log.errors;
}

// A persecutor following a node: every row of its own read back through the engine object,
// the target and its deletion, contacts past the list, a clone, and a script-made persecutor
// through a saved state.
TEST_F(PlayerModule, PersecutorRowsReadBackThroughThePlayer) {
    using P = PlayerPersecutor;
    // Declared before the persecutor and therefore destroyed after it, so the target outlives the
    // player that points to it.
    NodeDummy followed;
    followed.setWorldTransform(translate(vec3(3.0f, 0.0f, 0.0f)));
    P persecutor;
    persecutor.setTarget(&followed);
    std::vector<ObjectRow<P>> own;
    addPair(own, "Fixed", "1", &P::isFixed, &P::setFixed, 0, "is");
    addPair(own, "Collision", "0", &P::getCollision, &P::setCollision, 1);
    addPair(own, "CollisionMask", "6", &P::getCollisionMask, &P::setCollisionMask, 9);
    addPair(own, "CollisionRadius", "-1.0f", &P::getCollisionRadius, &P::setCollisionRadius, 0.75f);
    addPair(own, "Anchor", "vec3(0.0f, 0.0f, 1.0f)", &P::getAnchor, &P::setAnchor, vec3_zero);
    addPair(own, "MinDistance", "-1.0f", &P::getMinDistance, &P::setMinDistance, 1.5f);
    addPair(own, "MaxDistance", "9.0f", &P::getMaxDistance, &P::setMaxDistance, 6.0f);
    addPair(own, "MinThetaAngle", "-100.0f", &P::getMinThetaAngle, &P::setMinThetaAngle, -45.0f);
    addPair(own, "MaxThetaAngle", "100.0f", &P::getMaxThetaAngle, &P::setMaxThetaAngle, 45.0f);
    addPair(own, "Turning", "180.0f", &P::getTurning, &P::setTurning, 45.0f);
    // Comes after the distance limits, and 20 lies beyond both maximums set above (9 and 6), while
    // 2 lies between 1.5 and 6. Moving this row ahead of the limits would change what it
    // exercises.
    addPair(own, "Distance", "20.0f", &P::getDistance, &P::setDistance, 2.0f);
    addPair(own, "PhiAngle", "30.0f", &P::getPhiAngle, &P::setPhiAngle, 60.0f);
    addPair(own, "ThetaAngle", "120.0f", &P::getThetaAngle, &P::setThetaAngle, 20.0f);
    addPair(own, "ViewDirection", "vec3(0.0f, 1.0f, 0.0f)", &P::getViewDirection,
            &P::setViewDirection, vec3(1.0f, 0.0f, 0.0f));
    // Compares IDs, which shows that the script's handle leads to the very node given in C++. It
    // has to run before the next row clears the target.
    own.push_back({"Node t = n.getTarget(); return t.getID();",
                   [&](P *) { return typedValue(followed.getID()); }});
    // Passing 0 clears the target, and the angle must then read 0. The expected value is 0.0f only
    // if the engine object has lost its target too; otherwise it becomes 1.0f and the row fails.
    own.push_back({"n.setTarget(0); return n.getPhiAngle();",
                   [&](P *p) { return typedValue(p->getTarget() == nullptr ? 0.0f : 1.0f); }});
    // With collision switched off the update leaves no contacts, which sets up the next row: in an
    // empty list even index 0 is a bad number.
    own.push_back({"n.setCollision(0); n.updateControls(0.1f); return n.getNumContacts();",
                   [](P *) { return typedValue(0); }});
    own.push_back({"return n.getContactPoint(0);", [](P *) {
                       return std::string(
                           "error: PlayerPersecutor::getContactPoint(): bad contact number 0\n");
                   }});
    own.push_back({"PlayerPersecutor c = n.clone(); class_append(c); return c.getTurning();",
                   [](P *p) { return typedValue(p->getTurning()); }});
    own.push_back({"Player c = n.clone(); class_append(c); return c.getType();",
                   [](P *) { return typedValue(int(Node::PLAYER_PERSECUTOR)); }});
    // The vector is built from a value that is not finite, and the error names the argument by its
    // position. Nothing is returned, so the error text is the whole result.
    own.push_back({"n.setViewDirection(vec3(as_float(2143289344)));", [](P *) {
                       return std::string("error: PlayerPersecutor::setViewDirection(): argument "
                                          "1 is not finite\n");
                   }});
    expectRows(interpreter(), log, "PlayerPersecutor", &persecutor, own);

    // Both settings are joined into one string, so a single comparison covers a float and a flag.
    // 7.5 has an exact binary form and prints back unchanged.
    const char *program = R"(
PlayerPersecutor eye;
void make() { eye = new PlayerPersecutor(); eye.setMaxDistance(7.5f); eye.setFixed(1); }
string read() { return string(eye.getMaxDistance()) + " " + eye.isFixed(); }
)";
    expectThroughState(program, "persecutor.cpp", "string: \"7.5 1\"");
}

// An actor whose collision pass finds one contact with a sphere, whatever its place.
class TouchingActor : public PlayerActor {
public:
    ShapeSphere other;
    ObjectDummy hit;

protected:
    int find_contacts(Vector<ShapeContact> &found) override {
        // The same rule as for the spectator: one entry after any number of updates, which keeps
        // index 0 valid and index 1 bad.
        found.clear();
        found.append({5, -1, 0.0f, 0.25f, vec3(1.0f, 0.0f, 0.5f), vec3(-1.0f, 0.0f, 0.0f), nullptr,
                      &other, &hit});
        return 1;
    }
};

// An actor: every row of its own read back through the engine object, the body and capsule it
// holds, the checked action and contact indices, a clone, and a script-made actor through a
// saved state.
TEST_F(PlayerModule, ActorRowsReadBackThroughThePlayer) {
    using A = PlayerActor;
    // The controls are declared second and so are destroyed first, while the actor still refers to
    // them. That relies on a player forgetting deleted controls, which the dummy player's test
    // checks.
    TouchingActor actor;
    ControlsDummy controls;
    // Held at 1 for the whole test, so the first update finds the action pressed and the later one
    // continues it.
    controls.setState(Controls::CONTROLS_STATE_FIRE, 1);
    actor.setControls(&controls);
    std::vector<ObjectRow<A>> own;
    own.push_back({"Body b = n.getBody(); return typeof(b);",
                   [](A *) { return std::string("string: \"Body\""); }});
    // Assigning the capsule to a Shape handle must not lose its class: typeof still answers
    // ShapeCapsule through the base handle.
    own.push_back({"ShapeCapsule c = n.getShape(); Shape s = c; return typeof(s);",
                   [](A *) { return std::string("string: \"ShapeCapsule\""); }});
    // The pair uses both 0 and 1, so the later update row sets the flag itself before it counts on
    // a kinematic update.
    addPair(own, "Physical", "0", &A::isPhysical, &A::setPhysical, 1, "is");
    addPair(own, "PhysicalMass", "80.0f", &A::getPhysicalMass, &A::setPhysicalMass, 60.0f);
    addPair(own, "PhysicalMask", "6", &A::getPhysicalMask, &A::setPhysicalMask, 9);
    addPair(own, "IntersectionMask", "6", &A::getIntersectionMask, &A::setIntersectionMask, 9);
    addPair(own, "CollisionMask", "6", &A::getCollisionMask, &A::setCollisionMask, 9);
    addPair(own, "CollisionRadius", "0.5f", &A::getCollisionRadius, &A::setCollisionRadius, 0.3f);
    addPair(own, "CollisionHeight", "-1.0f", &A::getCollisionHeight, &A::setCollisionHeight,
            1.5f);
    addPair(own, "MinFriction", "-1.0f", &A::getMinFriction, &A::setMinFriction, 0.25f);
    addPair(own, "MaxFriction", "3.0f", &A::getMaxFriction, &A::setMaxFriction, 1.0f);
    addMotionPairs(own);
    addPair(own, "Jumping", "2.0f", &A::getJumping, &A::setJumping, 1.0f);
    addPair(own, "Ground", "1", &A::getGround, &A::setGround, 0);
    addPair(own, "Ceiling", "1", &A::getCeiling, &A::setCeiling, 0);
    // A kinematic update: the fire action begins, the collision pass finds the test's contact.
    own.push_back({"n.setPhysical(0); n.setCollision(1); n.updateControls(0.1f); "
                   "return n.getState(PLAYER_ACTOR_STATE_FIRE) + n.getNumContacts() * 10;",
                   [](A *a) {
                       // The tens hold the number of contacts and the units the action's state.
                       // States go no higher than 3, so the two cannot mix: BEGIN, which is 2,
                       // with one contact gives 12.
                       return typedValue(a->getState(A::STATE_FIRE) + a->getNumContacts() * 10);
                   }});
    // Uses the bare number 12 in the script and STATE_FIRE in C++, so the two numberings must
    // agree. 12 is also the last valid action index.
    own.push_back({"n.updateControls(0.25f); return n.getStateTime(12);",
                   [](A *a) { return typedValue(a->getStateTime(A::STATE_FIRE)); }});
    own.push_back({"return n.getCollision();", [](A *a) { return typedValue(a->getCollision()); }});
    own.push_back({"return n.getContactNormal(0);",
                   [](A *a) { return typedValue(a->getContact(0).normal); }});
    // The two sides of the valid range of 0 to 12: 13 is the first number past it and -1 the last
    // one before it.
    for (const char *row : {"getState(13)", "getStateTime(-1)"}) {
        // Splits the call at its parentheses to build the expected message. "getState(13)" gives
        // the name getState and the number 13, hence "PlayerActor::getState(): bad action number
        // 13".
        std::string name(row, std::strchr(row, '('));
        std::string number(std::strchr(row, '(') + 1, std::strchr(row, ')'));
        // Captures both strings by value, since they belong to one pass of the loop and the row is
        // run after it.
        own.push_back({std::string("return n.") + row + ";", [name, number](A *) {
                           return "error: PlayerActor::" + name + "(): bad action number " +
                                  number + "\n";
                       }});
    }
    own.push_back({"return n.getContactDepth(1);", [](A *) {
                       return std::string(
                           "error: PlayerActor::getContactDepth(): bad contact number 1\n");
                   }});
    own.push_back({"PlayerActor c = n.clone(); class_append(c); return c.getJumping();",
                   [](A *a) { return typedValue(a->getJumping()); }});
    expectRows(interpreter(), log, "PlayerActor", static_cast<A *>(&actor), own);

    const char *program = R"(
PlayerActor walker;
void make() { walker = new PlayerActor(); walker.setJumping(1.25f); walker.setPhysical(0); }
string read() { return string(walker.getJumping()) + " " + walker.isPhysical(); }
)";
    expectThroughState(program, "actor.cpp", "string: \"1.25 0\"");
}

TEST_F(PlayerModule, ScriptMadeSpectatorsSurviveAStateAndDeletedOnesReadNull) {
    // The two globals differ in origin: eye is made by the script, while gone is a handle to a
    // player made in C++, found by its ID and cast from a node.
    const char *program = R"(
PlayerSpectator eye; PlayerSpectator gone;
int make(int id) {
	eye = new PlayerSpectator(); eye.setMaxVelocity(6.5f); eye.setPhiAngle(30.0f);
	eye.setFov(40.0f);
	gone = class_cast("PlayerSpectator", engine.world.getNode(id));
	return 1;
}
string read() { return string(eye.getMaxVelocity()) + " " + eye.getPhiAngle() + " " +
	eye.getFov(); }
string readGone() { return gone.getFov(); }
)";
    ASSERT_EQ(interpreter()->compile(program, "players.cpp"), 1) << log.errors;
    // Created in C++ and owned by the test, which deletes it itself. It has to stay alive through
    // the save and the restore, so that the handle only loses its player afterwards.
    auto *held = new PlayerSpectator();
    Variable ret, id;
    id.setInt(held->getID());
    interpreter()->runFunction(ret, "make", 1, "*", &id);
    // make() ends with 1, so a script error on the way, such as a failed lookup of the ID, stops
    // the test here with its log.
    ASSERT_EQ(ret.getInt(), 1) << log.errors;
    Buffer first;
    ASSERT_EQ(script.saveState(&first), 1);
    first.seekSet(0);
    ASSERT_EQ(script.restoreState(&first), 1) << log.errors;
    interpreter()->runFunction(ret, "read");
    EXPECT_EQ(typeInfo(ret), "string: \"6.5 30 40\"");
    // Deleted only after the restore. The script still holds its handle and is not told, and the
    // next call shows what that handle then reads as.
    delete held;
    // Drops earlier messages, so the text searched for below can only come from readGone().
    log.clear();
    interpreter()->runFunction(ret, "readGone");
    EXPECT_NE(log.errors.find("object is NULL"), std::string::npos) << log.errors;
}

} // namespace
