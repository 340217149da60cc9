// The thirteen world structure classes from scripts: their own rows and constructors, the
// overloads their argument counts choose beside Node's rows, every set/get pair set from a
// script and compared with a twin node set through the engine member (so the engine's clamps
// answer) and the reverse, the spline rows against the C++ spline, the clutter mask through an
// Image written by ImageMagick, and the checked rows against bad arguments.

#include "tests/bindings/BindingsFixture.h"

#include "image/Image.h"
#include "math/Transform.h"
#include "objects/WorldClutter.h"
#include "script/ExternClass.h"
#include "script/VariableToType.h"
#include "tests/support/Process.h"
#include "world/WorldCluster.h"
#include "world/WorldExpression.h"
#include "world/WorldManager.h"
#include "world/WorldOccluder.h"
#include "world/WorldOccluderMesh.h"
#include "world/WorldOccluderTerrain.h"
#include "world/WorldPortal.h"
#include "world/WorldSector.h"
#include "world/WorldSpacer.h"
#include "world/WorldSwitcher.h"
#include "world/WorldTransform.h"
#include "world/WorldTransformBone.h"
#include "world/WorldTrigger.h"

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A script finds its node by this ID, since runWith writes it into engine.world.getNode(). The
// twin gets a different ID so that both nodes can exist at once, and no script source mentions the
// twin's.
constexpr int STRUCTURE_ID = 7001;
constexpr int STRUCTURE_TWIN_ID = 7002;

// The rows are the functions a class adds itself, without those it inherits from Node. They are
// counted by ownRows, so an overload that shares its name with a Node function still counts here.
struct StructureRows {
    const char *name;
    int rows;
    int constructors;
};

// The table drives two tests: the count test compares its numbers, and the round-trip test walks
// it to find the set rows that need a case. A class left out here would also lose its round trips,
// which the totals of 196 rows and 15 constructors guard against.
const StructureRows STRUCTURE_CLASSES[] = {
    {"WorldSector", 7, 1},           {"WorldPortal", 6, 1},     {"WorldSpacer", 9, 1},
    {"WorldTrigger", 17, 1},         {"WorldCluster", 15, 1},   {"WorldClutter", 52, 1},
    {"WorldSwitcher", 9, 1},         {"WorldOccluder", 7, 1},   {"WorldOccluderMesh", 5, 2},
    {"WorldOccluderTerrain", 10, 1}, {"WorldTransform", 43, 2}, {"WorldTransformBone", 5, 1},
    {"WorldExpression", 11, 1},
};

// The type of the value picks the Variable type, so the text typeInfo later prints starts with
// that type. A binding that returned a float where the engine member returns an int would
// therefore fail in structureAgree even if the numbers matched.
template <class T>
Variable structureValue(const T &value) {
    Variable ret;
    TypeToVariable<T>::set(ret, value);
    return ret;
}

// A value as script source.
std::string scriptSource(int value) {
    return std::to_string(value);
}
// std::to_string prints a float with six decimals, so 2.5f becomes 2.500000f and 0.3f becomes
// 0.300000f. A test value that needs more than six decimals would reach the script rounded, so
// keep new values short.
std::string scriptSource(float value) {
    return std::to_string(value) + "f";
}
std::string scriptSource(const vec3 &v) {
    return "vec3(" + scriptSource(v.x) + "," + scriptSource(v.y) + "," + scriptSource(v.z) + ")";
}
// A script builds a rotation from its axis and angle.
std::string scriptSource(const quat &q) {
    // The script gets the rotation back from six-decimal text of an axis and an angle, so it
    // matches the original quaternion only approximately. For quat(0, 0.6, 0, 0.8) the axis lies
    // along y. The small difference is left to the tolerance in structureAgree.
    vec3 axis;
    float angle;
    q.getAxisAngle(axis, angle);
    return "quat(" + scriptSource(axis) + "," + scriptSource(angle) + ")";
}
// Only translations are written as script source.
std::string scriptSource(const mat4 &m) {
    // Column 3 holds the translation, and the rest of the matrix is dropped here. A pair value
    // with rotation or scale would reach the script without them and differ from the twin, which
    // is why the FrameTransform pair uses translate(s1) and translate(s2).
    return "translate(" + scriptSource(m.getColumn3(3)) + ")";
}
std::string scriptSource(const char *text) {
    // The text is not escaped, so a value containing a quote or a backslash would break the
    // generated script or change its meaning.
    return std::string("\"") + text + "\"";
}

// One set/get pair: how the engine member sets a node to a and b, how it reads it, and both
// values as script source. args go before the value (an index), prepare makes a fresh node
// ready for it (a frame, a reference).
struct StructurePair {
    // The class is part of the lookup key together with the set name, because names such as
    // setSize and setRadius belong to several classes.
    const char *cls;
    std::string set;
    std::string get;
    std::string a, b;
    // The second argument selects the value: 0 writes a, anything else writes b. It has to stay in
    // step with the source texts a and b, so both are built from the same two parameters in the
    // helpers below.
    std::function<void(Node *, int)> write;
    std::function<Variable(Node *)> read;
    // When present, this text includes its own trailing comma, as in "0,", because the round-trip
    // test puts it directly in front of the value.
    std::string args = "";
    // The default does nothing, so pairs without an index can leave it out. For indexed pairs it
    // must run on both nodes before any write.
    std::function<void(Node *)> prepare = [](Node *) {};
};

// T has to be given explicitly because the node arrives as a plain Node pointer and is cast to T
// before the member call. The casts are unchecked, so T must be the class that cls names. Both
// values share the type V, and the last parameter replaces the getter's prefix alone: "Touch" with
// "is" gives setTouch and isTouch.
template <class T, class G, class S, class V>
StructurePair structurePair(const char *cls, const char *name, G get, S set, V a, V b,
                            const char *is = "get") {
    return {cls,
            std::string("set") + name,
            std::string(is) + name,
            scriptSource(a),
            scriptSource(b),
            [set, a, b](Node *n, int which) { (static_cast<T *>(n)->*set)(which ? b : a); },
            [get](Node *n) {
                // The value is read through the engine member and not through the script, which
                // gives the round-trip test a reading that does not depend on the binding.
                auto value = (static_cast<T *>(n)->*get)();
                return structureValue(value);
            }};
}

// The pairs of an index and a value: frame 0 of two, reference 0 of one.
template <class T, class G, class S, class V>
StructurePair structureIndexed(const char *cls, const char *name, G get, S set, V a, V b,
                               std::function<void(Node *)> prepare) {
    // This works like structurePair, except that the member calls pass index 0 first and args
    // carries the same index as text. FrameTime thus yields the script call
    // n.setFrameTime(0,0.500000f). The 0 in both lambdas and the "0," text must change together.
    StructurePair p = {
        cls,
        std::string("set") + name,
        std::string("get") + name,
        scriptSource(a),
        scriptSource(b),
        [set, a, b](Node *n, int which) { (static_cast<T *>(n)->*set)(0, which ? b : a); },
        [get](Node *n) {
            auto value = (static_cast<T *>(n)->*get)(0);
            return structureValue(value);
        },
        "0,",
        prepare};
    return p;
}

void structureTwoFrames(Node *n) {
    // Frame 0 must exist before the setter or getter runs, since the checked rows refuse an index
    // outside the frame count.
    static_cast<WorldTransform *>(n)->setNumFrames(2);
}
void structureOneReference(Node *n) {
    // This makes reference 0 valid. The ReferenceName pair first sets a different name,
    // layer.node, so a script setter that did nothing would leave pair.node behind and differ from
    // the twin.
    static_cast<WorldClutter *>(n)->addReference("bindings/pair.node");
}

std::vector<StructurePair> structurePairs() {
    using WSec = WorldSector;
    using WSp = WorldSpacer;
    using WT = WorldTrigger;
    using WCl = WorldCluster;
    using WCt = WorldClutter;
    using WSw = WorldSwitcher;
    using WO = WorldOccluder;
    using WOM = WorldOccluderMesh;
    using WOT = WorldOccluderTerrain;
    using WTr = WorldTransform;
    using WB = WorldTransformBone;
    using WE = WorldExpression;
    // Many second values below are negative or unusually large, such as -1.0f for a radius or
    // 200.0f for an angle. No expected result is written down for them: whatever the engine member
    // makes of the value, the script has to read back the same. Each entry must be used exactly
    // once, because the round-trip test compares its count with the size of this list.
    const vec3 s1(1.0f, 2.0f, 3.0f), s2(4.0f, 0.5f, 6.0f);
    return {
        structurePair<WSec>("WorldSector", "Size", &WSec::getSize, &WSec::setSize, s1, s2),
        structurePair<WSp>("WorldSpacer", "SpacerMask", &WSp::getSpacerMask, &WSp::setSpacerMask, 5,
                           0x70),
        structurePair<WSp>("WorldSpacer", "Ellipse", &WSp::isEllipse, &WSp::setEllipse, 1, 0, "is"),
        structurePair<WSp>("WorldSpacer", "Size", &WSp::getSize, &WSp::setSize, s1, s2),
        structurePair<WSp>("WorldSpacer", "Attenuation", &WSp::getAttenuation, &WSp::setAttenuation,
                           2.5f, -1.0f),
        structurePair<WT>("WorldTrigger", "Touch", &WT::isTouch, &WT::setTouch, 1, 0, "is"),
        structurePair<WT>("WorldTrigger", "Size", &WT::getSize, &WT::setSize, s1, s2),
        structurePair<WT>("WorldTrigger", "EnterCallbackName", &WT::getEnterCallbackName,
                          &WT::setEnterCallbackName, "in", "into"),
        structurePair<WT>("WorldTrigger", "LeaveCallbackName", &WT::getLeaveCallbackName,
                          &WT::setLeaveCallbackName, "out", "away"),
        structurePair<WCl>("WorldCluster", "VisibleDistance", &WCl::getVisibleDistance,
                           &WCl::setVisibleDistance, 50.0f, -3.0f),
        structurePair<WCl>("WorldCluster", "FadeDistance", &WCl::getFadeDistance,
                           &WCl::setFadeDistance, 5.0f, -2.0f),
        structurePair<WCl>("WorldCluster", "ShadowRadius", &WCl::getShadowRadius,
                           &WCl::setShadowRadius, 7.0f, -1.0f),
        structureIndexed<WCt>("WorldClutter", "ReferenceName", &WCt::getReferenceName,
                              &WCt::setReferenceName, "bindings/layer.node", "bindings/pair.node",
                              structureOneReference),
        structureIndexed<WCt>("WorldClutter", "ReferenceProbability", &WCt::getReferenceProbability,
                              &WCt::setReferenceProbability, 0.25f, 3.0f, structureOneReference),
        structurePair<WCt>("WorldClutter", "Orientation", &WCt::getOrientation,
                           &WCt::setOrientation, 1, 0),
        structurePair<WCt>("WorldClutter", "Intersection", &WCt::getIntersection,
                           &WCt::setIntersection, 1, 0),
        structurePair<WCt>("WorldClutter", "VisibleDistance", &WCt::getVisibleDistance,
                           &WCt::setVisibleDistance, 40.0f, -1.0f),
        structurePair<WCt>("WorldClutter", "FadeDistance", &WCt::getFadeDistance,
                           &WCt::setFadeDistance, 4.0f, -1.0f),
        structurePair<WCt>("WorldClutter", "SpawnRate", &WCt::getSpawnRate, &WCt::setSpawnRate, 3,
                           -2),
        structurePair<WCt>("WorldClutter", "Seed", &WCt::getSeed, &WCt::setSeed, 17, 99),
        structurePair<WCt>("WorldClutter", "SizeX", &WCt::getSizeX, &WCt::setSizeX, 20.0f, -1.0f),
        structurePair<WCt>("WorldClutter", "SizeY", &WCt::getSizeY, &WCt::setSizeY, 30.0f, 0.0f),
        structurePair<WCt>("WorldClutter", "Step", &WCt::getStep, &WCt::setStep, 2.0f, 0.0f),
        structurePair<WCt>("WorldClutter", "Density", &WCt::getDensity, &WCt::setDensity, 0.5f,
                           2.0f),
        structurePair<WCt>("WorldClutter", "Threshold", &WCt::getThreshold, &WCt::setThreshold,
                           0.3f, -1.0f),
        structurePair<WCt>("WorldClutter", "Angle", &WCt::getAngle, &WCt::setAngle, 45.0f, 200.0f),
        structurePair<WCt>("WorldClutter", "MaskImageName", &WCt::getMaskImageName,
                           &WCt::setMaskImageName, "bindings/none.png", "bindings/other.png"),
        structurePair<WCt>("WorldClutter", "MaskFlipX", &WCt::getMaskFlipX, &WCt::setMaskFlipX, 1,
                           0),
        structurePair<WCt>("WorldClutter", "MaskFlipY", &WCt::getMaskFlipY, &WCt::setMaskFlipY, 1,
                           0),
        structurePair<WSw>("WorldSwitcher", "Point", &WSw::isPoint, &WSw::setPoint, 1, 0, "is"),
        structurePair<WSw>("WorldSwitcher", "Size", &WSw::getSize, &WSw::setSize, s1, s2),
        structurePair<WSw>("WorldSwitcher", "MinDistance", &WSw::getMinDistance,
                           &WSw::setMinDistance, 3.0f, 1.0f),
        structurePair<WSw>("WorldSwitcher", "MaxDistance", &WSw::getMaxDistance,
                           &WSw::setMaxDistance, 300.0f, 9.0f),
        structurePair<WO>("WorldOccluder", "BackFace", &WO::isBackFace, &WO::setBackFace, 1, 0,
                          "is"),
        structurePair<WO>("WorldOccluder", "Size", &WO::getSize, &WO::setSize, s1, s2),
        structurePair<WO>("WorldOccluder", "Distance", &WO::getDistance, &WO::setDistance, 60.0f,
                          -5.0f),
        structurePair<WOM>("WorldOccluderMesh", "Distance", &WOM::getDistance, &WOM::setDistance,
                           60.0f, -5.0f),
        structurePair<WOT>("WorldOccluderTerrain", "Size", &WOT::getSize, &WOT::setSize, s1, s2),
        structurePair<WOT>("WorldOccluderTerrain", "Radius", &WOT::getRadius, &WOT::setRadius, 9.0f,
                           -1.0f),
        structurePair<WOT>("WorldOccluderTerrain", "Distance", &WOT::getDistance, &WOT::setDistance,
                           80.0f, -1.0f),
        structurePair<WTr>("WorldTransform", "SplineName", &WTr::getSplineName, &WTr::setSplineName,
                           "bindings/path.spline", "b.spline"),
        structurePair<WTr>("WorldTransform", "Radius", &WTr::getRadius, &WTr::setRadius, 2.0f,
                           -1.0f),
        structurePair<WTr>("WorldTransform", "Orientation", &WTr::getOrientation,
                           &WTr::setOrientation, 1, 0),
        structurePair<WTr>("WorldTransform", "Loop", &WTr::getLoop, &WTr::setLoop, 1, 0),
        structurePair<WTr>("WorldTransform", "Time", &WTr::getTime, &WTr::setTime, 0.5f, 2.0f),
        structurePair<WTr>("WorldTransform", "Speed", &WTr::getSpeed, &WTr::setSpeed, 2.0f, -1.0f),
        structurePair<WTr>("WorldTransform", "Frame", &WTr::getFrame, &WTr::setFrame, 0.25f, 1.0f),
        structurePair<WTr>("WorldTransform", "NumFrames", &WTr::getNumFrames, &WTr::setNumFrames, 3,
                           1),
        structureIndexed<WTr>("WorldTransform", "FrameTime", &WTr::getFrameTime, &WTr::setFrameTime,
                              0.5f, 2.0f, structureTwoFrames),
        structureIndexed<WTr>("WorldTransform", "FramePosition", &WTr::getFramePosition,
                              &WTr::setFramePosition, s1, s2, structureTwoFrames),
        structureIndexed<WTr>("WorldTransform", "FrameRotation", &WTr::getFrameRotation,
                              &WTr::setFrameRotation, quat(0.0f, 0.6f, 0.0f, 0.8f),
                              quat(0.8f, 0.0f, 0.0f, 0.6f), structureTwoFrames),
        structureIndexed<WTr>("WorldTransform", "FrameScale", &WTr::getFrameScale,
                              &WTr::setFrameScale, s1, s2, structureTwoFrames),
        structureIndexed<WTr>("WorldTransform", "FrameTransform", &WTr::getFrameTransform,
                              &WTr::setFrameTransform, translate(s1), translate(s2),
                              structureTwoFrames),
        structurePair<WB>("WorldTransformBone", "Radius", &WB::getRadius, &WB::setRadius, 2.0f,
                          -1.0f),
        structurePair<WB>("WorldTransformBone", "BoneName", &WB::getBoneName, &WB::setBoneName,
                          "hand", "head"),
        structurePair<WE>("WorldExpression", "Size", &WE::getSize, &WE::setSize, s1, s2),
        structurePair<WE>("WorldExpression", "Expression", &WE::getExpression, &WE::setExpression,
                          "{ return 1; }", "{ return 2; }"),
    };
}

// The pairs whose getter fills an argument (node arrays, the mask: tests of their own) or
// whose setter loads a file.
const char *const STRUCTURE_UNPAIRED[] = {
    "WorldTrigger.setTargetNodes", "WorldTrigger.setExcludeNodes", "WorldClutter.setMaskImage",
    "WorldOccluderTerrain.setHeightsImageName"};

// Two typed values as extern_info prints them structureAgree: the same type, numbers within 1e-5.
bool structureAgree(const std::string &a, const std::string &b) {
    // The text before the colon is the type, as in "vec3: 1 2 3". Different types, a text without
    // a colon and anything containing a quote fall back to exact comparison, so strings get no
    // tolerance and an error text never passes for a number.
    size_t colon = a.find(':');
    if (colon == std::string::npos || a.substr(0, colon) != b.substr(0, colon) ||
        a.find('"') != std::string::npos)
        return a == b;
    std::istringstream in_a(a.substr(colon + 1)), in_b(b.substr(colon + 1));
    double x, y;
    // The numbers are read in step from both texts. The tolerance is absolute: 0.3 and 0.300009
    // agree, 0.3 and 0.30002 do not. If b runs out first, as with "1 2 3" against "1 2", the texts
    // differ.
    while (in_a >> x) {
        if (!(in_b >> y) || std::abs(x - y) > 1e-5)
            return false;
    }
    // The loop ends when a has no more numbers, so a number still left in b means that b is longer
    // and the two do not agree.
    return !(in_b >> y);
}

// The fixture owns one interpreter and up to two nodes. A test puts a fresh node in place with
// make, then runWith compiles a script that looks the node up by ID, so make must come before
// runWith.
class WorldStructureClass : public BindingsFixture {
protected:
    void TearDown() override {
        // The interpreter goes first, while the node its scripts refer to still exists, then the
        // nodes, and the base fixture last. Left to their destructors, these members would outlive
        // the base TearDown, because the test framework calls TearDown before it destroys the
        // fixture object.
        script.reset();
        node.reset();
        twin.reset();
        BindingsFixture::TearDown();
    }

    Node *make(std::unique_ptr<Node> &slot, const std::string &cls, int id) {
        // The new node is created first, then reset deletes the one that was in the slot. The old
        // holder of the ID is therefore gone by the time setID asks for it, which lets a loop call
        // make with the same slot and ID again and again.
        slot.reset(Node::createNode(cls.c_str()));
        EXPECT_NE(slot, nullptr) << cls;
        EXPECT_EQ(slot->setID(id), 1);
        return slot.get();
    }
    // main's result with n the node as its class.
    std::string runWith(const std::string &cls, const std::string &body) {
        // For a sector this gives WorldSector n = class_cast("WorldSector",
        // engine.world.getNode(7001)). The cast matters because getNode is not specific to the
        // class, and the rows under test belong to the derived class.
        std::string globals = cls + " n = class_cast(\"" + cls + "\", engine.world.getNode(" +
                              std::to_string(STRUCTURE_ID) + "));\n";
        return run(*script, body, globals);
    }
    std::vector<std::string> ownRows(const std::string &cls) {
        Interpreter *interpreter = script->getInterpreter();
        ExternClassBase *table = interpreter->getExternClass(cls.c_str());
        // A class table counts the inherited functions too, so Node's count is subtracted. The
        // loop then takes the first rows of the table, which relies on a class's own functions
        // standing before the inherited ones. If Node had 90 functions and the table 97, rows 0 to
        // 6 would be returned.
        int inherited = interpreter->getExternClass("Node")->get_num_functions();
        std::vector<std::string> rows;
        for (int i = 0; i < table->get_num_functions() - inherited; i++)
            rows.push_back(table->get_function_name(i).get());
        return rows;
    }

    // It is held by pointer so that TearDown can destroy it ahead of the nodes. All scripts of one
    // test run in this interpreter.
    std::unique_ptr<EngineInterpreter> script = std::make_unique<EngineInterpreter>();
    // The test owns this node, so a script body must not delete n. The case that does delete a
    // node works on a clone it has first taken over with class_append.
    std::unique_ptr<Node> node;
    // The twin is changed through engine members alone and serves as the reference for what a
    // script did to the other node.
    std::unique_ptr<Node> twin;
};

TEST_F(WorldStructureClass, ClassesCarryTheirOwnRowsAndConstructors) {
    Interpreter *interpreter = script->getInterpreter();
    int rows = 0;
    int constructors = 0;
    for (const StructureRows &c : STRUCTURE_CLASSES) {
        ExternClassBase *table = interpreter->getExternClass(c.name);
        // This has to stop the test, because the lines below use the table pointer.
        ASSERT_NE(table, nullptr) << c.name;
        EXPECT_EQ(int(ownRows(c.name).size()), c.rows) << c.name;
        EXPECT_EQ(table->get_num_constructors(), c.constructors) << c.name;
        rows += c.rows;
        constructors += c.constructors;
    }
    // The totals are written out separately from the table: 7 + 6 + 9 + 17 + 15 + 52 + 9 + 7 + 5 +
    // 10 + 43 + 5 + 11 is 196. With eleven classes at one constructor and two at two, the
    // constructors come to 15. Removing a class from the table would pass the loop but fail here.
    EXPECT_EQ(rows, 196);
    EXPECT_EQ(constructors, 15);
}

// Argument counts choose between the own rows and Node's; the failures name the row.
TEST_F(WorldStructureClass, OverloadsAndFailuresFollowTheArgumentCounts) {
    struct Case {
        const char *cls;
        const char *body;
        // This is the whole text of the run: the type and value of main's result, or "error: " and
        // the message with its line break.
        const char *expected;
    };
    // Names shared with Node show the choice by count. getPosition() reads the position of the
    // node, while getPosition(0.0f) asks the spline, which has no frames here and gives zero. On
    // the clutter, setRotation with one quat goes to Node and with two vectors to the clutter's
    // own row, whose second vector comes back as the spread. The sector case ends in
    // "WorldSector1" because the type name of the clone is joined with the result of the size
    // comparison.
    const Case cases[] = {
        {"WorldTransform", "n.setPosition(vec3(1.0f, 2.0f, 3.0f)); return n.getPosition();",
         "vec3: 1 2 3"},
        {"WorldTransform", "return n.getPosition(0.0f);", "vec3: 0 0 0"},
        {"WorldTransform", "return typeof(n.getRotation()) + typeof(n.getRotation(0.0f));",
         "string: \"quatquat\""},
        {"WorldPortal", "return typeof(n.getWorldSector());", "string: \"WorldSector\""},
        {"WorldPortal", "return n.getWorldSector(0);",
         "error: WorldPortal::getWorldSector(): bad sector 0\n"},
        {"WorldPortal", "n.setSize(1.0f); return 0;",
         "error: case.cpp:2: ExternClass::get_function(): can't find \"setSize\" function with 1 "
         "arguments "
         "in \"class WorldPortal *\" class\n"},
        {"WorldClutter", "n.setRotation(quat(1.0f, 0.0f, 0.0f, 0.0f)); return 0;", "int: 0"},
        {"WorldClutter", "n.setRotation(vec3(1.0f), vec3(2.0f)); return n.getRotationSpread();",
         "vec3: 2 2 2"},
        {"WorldSector",
         "WorldSector c = class_append(n.clone()); string t = typeof(c);\n"
         "int same = c.getSize() == n.getSize(); delete c; return t + same;",
         "string: \"WorldSector1\""},
        {"WorldTrigger", "n.setEnterCallback(\"f\", 1, 2, 3); return 0;",
         "error: case.cpp:2: Interpreter::parse_args(): too many arguments for function with 3 "
         "arguments\n"},
        {"WorldTrigger", "n.getTargetNodes(); return 0;",
         "error: case.cpp:2: Interpreter::parse_args(): too few arguments\n"},
        {"WorldTrigger", "int a[0]; n.setTargetNodes(a); n.getTargetNodes(a); return a.size();",
         "int: 0"},
        {"WorldExpression", "n.call(\"f\", 1, 2, 3, 4, 5); return 0;",
         "error: Machine::do_callcfd(): can't find \"f\" function with 5 arguments\n"},
        {"WorldSwitcher", "n.setSize(vec3(1.0f)); return 0;", "int: 0"},
        {"WorldCluster", "WorldCluster c = new WorldCluster(1); return 0;",
         "error: case.cpp:2: ExternClass::get_constructor(): can't find constructor with 1 "
         "arguments\n"},
        {"WorldClutter", "WorldClutter c = new WorldClutter(1); return 0;",
         "error: case.cpp:2: ExternClass::get_constructor(): can't find constructor with 1 "
         "arguments\n"},
        {"WorldTransformBone",
         "WorldTransformBone b = new WorldTransformBone();\n"
         "string t = b.getBoneName() == 0 ? \"null\" : \"named\";\n"
         "delete b; return t;",
         "string: \"null\""},
        {"WorldTransformBone",
         "WorldTransformBone b = new WorldTransformBone(\"hand\");\n"
         "string t = b.getBoneName(); delete b; return t;",
         "string: \"hand\""},
    };
    for (const Case &c : cases) {
        // A new node for each case keeps positions, names or references set by one body from
        // reaching the next.
        make(node, c.cls, STRUCTURE_ID);
        EXPECT_EQ(runWith(c.cls, c.body), c.expected) << c.cls << ": " << c.body;
    }
}

// Every set row with a get partner has a case: set from the script it equals a twin set
// through the member, and what the member sets the script reads back.
TEST_F(WorldStructureClass, EverySetGetPairRoundTripsThroughTheEngineMember) {
    // The class tables decide which pairs are needed and this list supplies them, so the test
    // fails both when a binding has no entry and when an entry matches no binding.
    std::vector<StructurePair> all = structurePairs();
    int checked = 0;
    for (const StructureRows &c : STRUCTURE_CLASSES) {
        std::vector<std::string> rows = ownRows(c.name);
        for (const std::string &row : rows) {
            if (row.rfind("set", 0) != 0)
                continue;
            std::string full = std::string(c.name) + "." + row;
            // The prefix replaces "set" in the row's name: setTouch is cut to Touch, and then
            // getTouch and isTouch are searched among the class's own rows. A getter that exists
            // on Node alone does not count as a partner.
            auto partner = [&](const char *prefix) {
                return std::find(rows.begin(), rows.end(), prefix + row.substr(3)) != rows.end();
            };
            // Setters without a getter cannot be read back by this scheme, so they are passed
            // over, as are those listed in STRUCTURE_UNPAIRED.
            if ((!partner("get") && !partner("is")) ||
                std::find(std::begin(STRUCTURE_UNPAIRED), std::end(STRUCTURE_UNPAIRED), full) !=
                    std::end(STRUCTURE_UNPAIRED))
                continue;
            auto p = std::find_if(all.begin(), all.end(), [&](const StructurePair &p) {
                return p.cls == std::string(c.name) && p.set == row;
            });
            // A newly bound set/get pair lands here until it gets an entry in structurePairs or in
            // STRUCTURE_UNPAIRED.
            ASSERT_NE(p, all.end()) << full << " has no round-trip case";
            // Both nodes start fresh and get the same preparation, so any difference found later
            // comes from how the value was set.
            make(node, c.name, STRUCTURE_ID);
            make(twin, c.name, STRUCTURE_TWIN_ID);
            p->prepare(node.get());
            p->prepare(twin.get());
            // The first half tests the script's setter. For a sector's size the body is
            // n.setSize(vec3(1.000000f,2.000000f,3.000000f)); return 0; and "int: 0" shows that it
            // ran through without an error.
            ASSERT_EQ(runWith(c.name, "n." + row + "(" + p->args + p->a + "); return 0;"), "int: 0")
                << full;
            // The twin receives the same value through the member, and both nodes are then read
            // through the member, which leaves the script's setter as the one step that can
            // differ.
            p->write(twin.get(), 0);
            EXPECT_TRUE(
                structureAgree(typeInfo(p->read(node.get())), typeInfo(p->read(twin.get()))))
                << full << ": " << typeInfo(p->read(node.get())) << " for "
                << typeInfo(p->read(twin.get()));
            // The second half tests the script's getter. It uses the other value, so a getter that
            // still answered with the first one would be noticed wherever the engine keeps the two
            // apart.
            p->write(node.get(), 1);
            // The getter takes the index as its sole argument, so the args text with its trailing
            // comma cannot be reused. The literal has to match the index in structureIndexed.
            std::string index = p->args.empty() ? "" : "0";
            std::string got = runWith(c.name, "return n." + p->get + "(" + index + ");");
            EXPECT_TRUE(structureAgree(got, typeInfo(p->read(node.get()))))
                << full << ": " << got << " for " << typeInfo(p->read(node.get()));
            checked++;
        }
    }
    // The lookup returns the first match, so an entry entered twice, misspelled or left over from
    // a removed binding is never reached, and the count stays below the size of the list.
    EXPECT_EQ(checked, int(all.size()));
}

// Three frames of a spline, set through the members.
void structureSpline(WorldTransform *transform) {
    // The frame count comes first because the setters below need frames 0 to 2 to exist. The times
    // are unevenly spaced, 1 and then 1.5 apart, so code that assumed equal steps would give
    // different values. The positions are (0, 0, 0), (1, 1, -2) and (2, 4, -4).
    transform->setNumFrames(3);
    const float times[] = {0.0f, 1.0f, 2.5f};
    for (int i = 0; i < 3; i++) {
        float f = float(i);
        transform->setFrameTime(i, times[i]);
        transform->setFramePosition(i, vec3(f, f * f, -2.0f * f));
        // The components do not form a unit quaternion as written: for frame 0 the length of (0,
        // 0.1, 0, 1) is a little over 1. They are normalized so that they describe a pure
        // rotation.
        transform->setFrameRotation(i, normalize(quat(0.3f * f, 0.1f, 0.0f, 1.0f)));
        transform->setFrameScale(i, vec3(1.0f + f));
    }
}

// The spline rows at a table of times equal the members of a twin with the same frames.
TEST_F(WorldStructureClass, SplineRowsEqualTheCxxSplineAtEachTime) {
    make(node, "WorldTransform", STRUCTURE_ID);
    auto *transform = static_cast<WorldTransform *>(node.get());
    structureSpline(transform);
    // The second transform is a local object that no script can see. It gets the same frames and
    // the same loop setting, so its members give the expected values.
    WorldTransform cxx;
    structureSpline(&cxx);
    for (int loop : {0, 1}) {
        transform->setLoop(loop);
        cxx.setLoop(loop);
        // The times fall before the first frame, exactly on the frames at 0, 1 and 2.5, between
        // them, and far past the end. With both loop settings this covers the ends of the spline,
        // where looping matters. They have few decimals, so their text form gives the script the
        // same float.
        for (float t : {-0.5f, 0.0f, 0.3f, 0.5f, 1.0f, 1.7f, 2.5f, 10.25f}) {
            std::string time = scriptSource(t);
            const struct {
                const char *row;
                Variable expected;
            } rows[] = {
                {"getPosition", structureValue(cxx.getPosition(t))},
                {"getRotation", structureValue(cxx.getRotation(t))},
                {"getScale", structureValue(cxx.getScale(t))},
                {"getTransform", structureValue(cxx.getTransform(t))},
                {"getLinearVelocity", structureValue(cxx.getLinearVelocity(t))},
                {"getAngularVelocity", structureValue(cxx.getAngularVelocity(t))},
            };
            // The single time argument selects the spline's own row even for names that Node has
            // as well, such as getPosition.
            for (const auto &row : rows) {
                std::string got = runWith("WorldTransform",
                                          std::string("return n.") + row.row + "(" + time + ");");
                EXPECT_TRUE(structureAgree(got, typeInfo(row.expected)))
                    << row.row << "(" << t << ") loop " << loop << ": " << got << " for "
                    << typeInfo(row.expected);
            }
        }
    }
}

// A mask written by ImageMagick, set through a script Image, becomes the clutter's copy: read
// back through the member it has the file's size and pixels, and the script reads it back too.
TEST_F(WorldStructureClass, TheClutterMaskGoesThroughAScriptImage) {
    auto magick = [](const char *gradient, const char *out) {
        return runProgram({"convert", "-size", "16x8", gradient, "-depth", "8", out}).status;
    };
    // The two gradients run in opposite directions. The named mask is set first and the image then
    // has to replace it, so a setMaskImage that changed nothing would leave the pixels reversed.
    ASSERT_EQ(magick("gradient:white-black", "bindings/named.png"), 0);
    ASSERT_EQ(magick("gradient:black-white", "bindings/mask.png"), 0);
    // The raw file has no header and holds one gray byte per pixel, 16 * 8 = 128 in all, which
    // gives the expected pixels without going through the engine's own image loader.
    ASSERT_EQ(magick("gradient:black-white", "gray:mask.raw"), 0);
    WorldManager images;
    // The manager is a local object, so the global pointer is valid only inside this test and is
    // cleared at its end.
    engine_globals.world_manager = &images;
    make(node, "WorldClutter", STRUCTURE_ID);
    // Both calls must return 1 to give 1 * 10 + 1 = 11. The script deletes its image right after
    // setting it, so the reads below can succeed only from a copy the clutter keeps.
    EXPECT_EQ(runWith("WorldClutter",
                      "n.setMaskImageName(\"bindings/named.png\"); Image i = new Image();\n"
                      "int loaded = i.load(\"bindings/mask.png\");\n"
                      "int set = n.setMaskImage(i); delete i; return loaded * 10 + set;"),
              "int: 11");
    Image copy;
    ASSERT_EQ(static_cast<WorldClutter *>(node.get())->getMaskImage(copy), 1);
    ASSERT_EQ(copy.getWidth(), 16);
    ASSERT_EQ(copy.getHeight(), 8);
    std::ifstream raw("mask.raw", std::ios::binary);
    std::string pixels((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    ASSERT_EQ(pixels.size(), 128u);
    // The engine's copy may use more bytes per pixel than the raw file. The size divided by 128
    // gives that number, for example 384 / 128 = 3, and the loop compares the first byte of each
    // pixel with the gray value.
    size_t channels = copy.getSize() / 128;
    for (size_t i = 0; i < 128; i++)
        EXPECT_EQ(copy.getPixels()[i * channels], static_cast<unsigned char>(pixels[i])) << i;
    // The result joins the return value 1, the width 16 and the height 8 into "1168".
    EXPECT_EQ(runWith("WorldClutter", "Image i = new Image(); int got = n.getMaskImage(i);\n"
                                      "string size = string(got) + i.getWidth() + i.getHeight();\n"
                                      "delete i; return size;"),
              "string: \"1168\"");
    // The node is deleted while the manager still exists, then the global pointer is cleared, and
    // the manager itself goes last when the function ends. Another order would leave the node or
    // the global with a manager that is gone.
    node.reset();
    engine_globals.world_manager = nullptr;
}

// The terrain occluder's heights reach the script as an Image the engine keeps: readable, never
// the script's to append.
TEST_F(WorldStructureClass, TheOccludersHeightsAreAKeptImage) {
    ASSERT_EQ(runProgram({"convert", "-size", "12x6", "gradient:white-black", "-depth", "8",
                          "bindings/heights.png"})
                  .status,
              0);
    WorldManager images;
    engine_globals.world_manager = &images;
    make(node, "WorldOccluderTerrain", STRUCTURE_ID);
    // The text is made of the setter's 1, the type name Image, the width 12 and the height 6. The
    // script does not delete the image.
    EXPECT_EQ(runWith("WorldOccluderTerrain",
                      "int set = n.setHeightsImageName(\"bindings/heights.png\");\n"
                      "Image i = n.getHeightsImage();\n"
                      "return string(set) + typeof(i) + i.getWidth() + i.getHeight();"),
              "string: \"1Image126\"");
    // The check covers the start of the text, so any error will do and the wording of the message
    // stays free.
    EXPECT_EQ(runWith("WorldOccluderTerrain", "class_append(n.getHeightsImage()); return 0;")
                  .rfind("error: ", 0),
              0u);
    // As in the mask test, the node has to go before the manager it was used with.
    node.reset();
    engine_globals.world_manager = nullptr;
}

// The checked rows refuse bad arguments before the member runs.
TEST_F(WorldStructureClass, CheckedRowsRefuseBadArguments) {
    struct Case {
        const char *cls;
        const char *body;
        const char *expected;
    };
    // Index cases sit at the edges: with two frames, 0 and 1 are valid, so 2 and -1 are refused.
    // Messages count arguments from 1, which makes the probability in setReferenceProbability
    // argument 2, after the index. rcp(0.0f) and the as_float() calls supply the values that are
    // not finite. A deleted image is reported like a null one, and the heights case expects a
    // plain null instead of an error.
    const Case cases[] = {
        {"WorldSector", "return n.getNode(-1);", "error: WorldSector::getNode(): bad node -1\n"},
        {"WorldSector", "return n.getWorldPortal(0);",
         "error: WorldSector::getWorldPortal(): bad portal 0\n"},
        {"WorldSector", "n.setSize(vec3(rcp(0.0f))); return 0;",
         "error: WorldSector::setSize(): argument 1 is not finite\n"},
        {"WorldTrigger", "return n.getNode(0);", "error: WorldTrigger::getNode(): bad node 0\n"},
        {"WorldTrigger", "return n.getNode(vec3(0.0f));",
         "error: Variable::getIntSafe(): can't convert vec3 to int\n"},
        {"WorldCluster", "return n.getReferenceName(0);",
         "error: WorldCluster::getReferenceName(): bad reference 0\n"},
        {"WorldCluster", "return n.getNodeTransform(-1);",
         "error: WorldCluster::getNodeTransform(): bad node -1\n"},
        {"WorldCluster", "n.setShadowRadius(-rcp(0.0f)); return 0;",
         "error: WorldCluster::setShadowRadius(): argument 1 is not finite\n"},
        {"WorldClutter", "n.removeReference(0); return 0;",
         "error: WorldClutter::removeReference(): bad reference 0\n"},
        {"WorldClutter",
         "n.addReference(\"bindings/pair.node\");\n"
         "n.setReferenceProbability(0, as_float(2143289344)); return 0;",
         "error: WorldClutter::setReferenceProbability(): argument 2 is not finite\n"},
        {"WorldClutter", "n.addReference(\"bindings/pair.node\"); return n.getReferenceName(1);",
         "error: WorldClutter::getReferenceName(): bad reference 1\n"},
        {"WorldClutter", "return n.setMaskImage(0);",
         "error: WorldClutter::setMaskImage(): image is NULL\n"},
        {"WorldClutter", "Image i = new Image(); delete i; return n.getMaskImage(i);",
         "error: WorldClutter::getMaskImage(): image is NULL\n"},
        {"WorldClutter", "return n.setMaskImage(n);",
         "error: Variable::getExternClassObject(): can't convert extern class to class Image "
         "*\n"},
        {"WorldSwitcher", "n.setMaxDistance(rcp(0.0f)); return 0;",
         "error: WorldSwitcher::setMaxDistance(): argument 1 is not finite\n"},
        {"WorldTransform", "n.setNumFrames(-1); return 0;",
         "error: WorldTransform::setNumFrames(): bad frame count -1\n"},
        {"WorldTransform", "n.setNumFrames(2); return n.getFrameTime(2);",
         "error: WorldTransform::getFrameTime(): bad frame 2\n"},
        {"WorldTransform", "n.setNumFrames(2); n.setFramePosition(-1, vec3(0.0f)); return 0;",
         "error: WorldTransform::setFramePosition(): bad frame -1\n"},
        {"WorldTransform",
         "n.setNumFrames(2);\n"
         "n.setFrameTransform(0, mat4(as_float(2143289344))); return 0;",
         "error: WorldTransform::setFrameTransform(): argument 2 is not finite\n"},
        {"WorldTransform", "return n.getPosition(rcp(0.0f));",
         "error: WorldTransform::getPosition(): argument 1 is not finite\n"},
        {"WorldTransform", "return n.getClosestFrame(vec3(as_float(2143289344)));",
         "error: WorldTransform::getClosestFrame(): argument 1 is not finite\n"},
        {"WorldOccluderTerrain", "n.setRadius(rcp(0.0f)); return 0;",
         "error: WorldOccluderTerrain::setRadius(): argument 1 is not finite\n"},
        {"WorldOccluderTerrain", "return n.getHeightsImage() == 0;", "int: 1"},
        {"WorldTransformBone", "n.setRadius(-rcp(0.0f)); return 0;",
         "error: WorldTransformBone::setRadius(): argument 1 is not finite\n"},
        {"WorldExpression", "n.setSize(vec3(0.0f, as_float(2143289344), 0.0f)); return 0;",
         "error: WorldExpression::setSize(): argument 1 is not finite\n"},
    };
    for (const Case &c : cases) {
        // Some cases add references or frames, while others rely on there being none, so each
        // starts from a new node.
        make(node, c.cls, STRUCTURE_ID);
        EXPECT_EQ(runWith(c.cls, c.body), c.expected) << c.cls << ": " << c.body;
    }
}

} // namespace
