// Node and the six node classes from scripts: every set/get pair of their rows (found in the
// registered rows, so a new pair without a case fails) set from a script and read through the
// engine member on the same node, and the reverse; the type tests at the edges of their id
// ranges; handles of parents, clones and callbacks; the checked rows against bad arguments.

#include "tests/bindings/BindingsFixture.h"

#include "bindings/world/NodeTriggerCallback.h"
#include "math/Transform.h"
#include "script/ExternBinding.h"
#include "script/VariableToType.h"
#include "world/NodeDummy.h"
#include "world/NodeLayer.h"
#include "world/NodePivot.h"
#include "world/NodeReference.h"
#include "world/NodeTrigger.h"
#include "world/Property.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Scripts find the nodes by these ids through engine.world.getNode, so they must differ from each
// other and from 5004, which the last test gives to its extra child.
constexpr int PARENT_ID = 5001;
constexpr int OTHER_ID = 5002;
constexpr int NODE_ID = 5003;

// Each name serves three lookups: the registered class table in ownRows, the class_cast in runWith
// and the case list in pairsOf. A class added here also needs a branch in pairsOf once it
// registers a set/get pair of its own.
const char *const NODE_CLASSES[] = {"Node",       "NodeDummy",   "NodePivot",    "NodeLayer",
                                    "NodeSector", "NodeTrigger", "NodeReference"};

// A native value as the script receives it.
template <class T>
Variable scriptValue(const T &value) {
    Variable ret;
    // The conversion is chosen by T alone. A string literal therefore needs an explicit
    // scriptValue<const char *>, because T would otherwise be deduced as a char array.
    TypeToVariable<T>::set(ret, value);
    return ret;
}

// The part of a transform the wrapper rows read, taken apart without them.
vec3 columnLengths(const mat4 &m) {
    // A rotation times a scale keeps the scale factors as its column lengths, so rotateY(20) *
    // scale(5, 6, 7) gives 5, 6, 7. The sign of a factor is lost, so the cases use positive
    // scales.
    return vec3(length(m.getColumn3(0)), length(m.getColumn3(1)), length(m.getColumn3(2)));
}
vec3 facing(const mat4 &m) {
    // Forward is the negated z column: rotateX(90) turns z into (0, -1, 0), which gives the
    // direction (0, 1, 0). Normalizing takes out the scale that a world transform gets from the
    // parent.
    return normalize(-m.getColumn3(2));
}
Variable rotationOf(const mat4 &m) {
    // Orthonormalizing comes first because the world transform carries the parent's scale of 2,
    // and a quaternion should be taken from a pure rotation. The result is later compared number
    // by number, so q and -q would count as different although they turn alike.
    return scriptValue(orthonormalize(mat3(m)).getQuat());
}

// Two typed values as extern_info prints them agree: the same type, and numbers within 1e-5.
bool agree(const std::string &a, const std::string &b) {
    size_t colon = a.find(':');
    // Text without a type prefix, such as an error message, and quoted strings must match exactly.
    // Only the rest is compared with a tolerance, and then the type names before the colon must be
    // equal.
    if (colon == std::string::npos || a.substr(0, colon) != b.substr(0, colon) ||
        a.find('"') != std::string::npos)
        return a == b;
    std::istringstream in_a(a.substr(colon + 1)), in_b(b.substr(colon + 1));
    double x, y;
    while (in_a >> x) {
        // Stops when b has fewer numbers than a, so a shorter value can't pass as a prefix of a
        // longer one.
        if (!(in_b >> y) || std::abs(x - y) > 1e-5)
            return false;
    }
    // A number left over in b means that it has more components than a.
    return !(in_b >> y);
}

// One set/get pair: the value the script sets and the member that reads it; the value the
// member then writes, as the script writes it. get names a script function through which both
// sides are compared ("id": a node by its id).
struct Pair {
    const char *name;
    // Script source text, not a value: it is pasted into the setter call and evaluated again by
    // the script to get the expected result.
    const char *a;
    std::function<Variable(Node *)> read;
    const char *b;
    std::function<void(Node *)> write;
    // The empty default turns the comparison into "return (value);". With "id" it becomes "return
    // id(value);", which compares plain ints instead of handles.
    const char *get = "";
};

// The cast is unchecked, so the node must have been made as a T, as makeNode does when it is given
// the class name that pairsOf was asked for.
template <class T>
T *as(Node *node) {
    return static_cast<T *>(node);
}

// A flag whose script value a differs from the node's default.
Pair flag(const char *name, int a, int (Node::*is)() const, void (Node::*set)(int)) {
    // Static, because Pair keeps only raw pointers to these texts. With a = 0 the script sets "0"
    // and the member then writes 1. If a were the default, a setter that does nothing would pass
    // the first half.
    static const char *const texts[] = {"0", "1"};
    return {name, texts[a], [is](Node *n) { return scriptValue((n->*is)()); }, texts[1 - a],
            [set, a](Node *n) { (n->*set)(1 - a); }};
}

// The transform pairs of one space, read from the transform itself.
std::vector<Pair> transformPairs(bool world) {
    // This lambda and set below hold world by value, and the pairs copy both of them, so the pairs
    // stay usable after this function has returned.
    auto transform = [world](Node *n) -> mat4 {
        return world ? n->getWorldTransform() : n->getTransform();
    };
    auto set = [world](Node *n, const mat4 &m) {
        world ? n->setWorldTransform(m) : n->setTransform(m);
    };
    const char *prefix = world ? "World" : "";
    auto name = [prefix](const char *part) {
        // Pair stores a bare const char *, so the names must outlive the call. Each string has its
        // own allocation: when the vector grows only the pointers move, and a c_str() handed out
        // earlier stays valid.
        static std::vector<std::unique_ptr<std::string>> names;
        names.push_back(std::make_unique<std::string>(std::string(prefix) + part));
        return names.back()->c_str();
    };
    // Each write replaces the whole matrix, and the script's getter must then pick its part out of
    // it. The scale case adds a rotation so that the diagonal is no answer: it would give 5 *
    // cos(20) = 4.70 instead of 5. The direction (0, 0.6, -0.8) already has length 1, so it can be
    // compared with the normalized one read back.
    return {
        {name("Transform"), "translate(vec3(1.0f, 2.0f, 3.0f)) * rotateX(30.0f)",
         [=](Node *n) { return scriptValue(transform(n)); }, "rotateZ(45.0f)",
         [=](Node *n) { set(n, rotateZ(45.0f)); }},
        {name("Position"), "vec3(1.0f, -2.0f, 3.0f)",
         [=](Node *n) { return scriptValue(transform(n).getColumn3(3)); }, "vec3(4.0f, 5.0f, 6.0f)",
         [=](Node *n) { set(n, translate(vec3(4.0f, 5.0f, 6.0f))); }},
        {name("Rotation"), "quat(vec3(0.0f, 1.0f, 0.0f), 60.0f)",
         [=](Node *n) { return rotationOf(transform(n)); }, "quat(vec3(1.0f, 0.0f, 0.0f), 45.0f)",
         [=](Node *n) { set(n, rotate(vec3(1.0f, 0.0f, 0.0f), 45.0f)); }},
        {name("Direction"), "vec3(0.0f, 0.6f, -0.8f)",
         [=](Node *n) { return scriptValue(facing(transform(n))); }, "vec3(0.0f, 1.0f, 0.0f)",
         [=](Node *n) { set(n, rotateX(90.0f)); }},
        {name("Scale"), "vec3(2.0f, 3.0f, 4.0f)",
         [=](Node *n) { return scriptValue(columnLengths(transform(n))); },
         "vec3(5.0f, 6.0f, 7.0f)",
         [=](Node *n) { set(n, rotateY(20.0f) * scale(vec3(5.0f, 6.0f, 7.0f))); }},
    };
}

std::vector<Pair> nodePairs() {
    // Variable changes from a vec3 to a string, so the type has to follow as well as the value.
    // Parent starts as the parent dummy that makeNode attaches; the script therefore moves the
    // node to other (id 5002) and the member moves it back (id 5001).
    std::vector<Pair> pairs = {
        flag("Enabled", 0, &Node::isEnabled, &Node::setEnabled),
        flag("Handled", 0, &Node::isHandled, &Node::setHandled),
        flag("Immovable", 1, &Node::isImmovable, &Node::setImmovable),
        flag("Collider", 0, &Node::isCollider, &Node::setCollider),
        flag("Clutter", 1, &Node::isClutter, &Node::setClutter),
        flag("Spatial", 0, &Node::isSpatial, &Node::setSpatial),
        flag("Query", 1, &Node::isQuery, &Node::setQuery),
        flag("Latest", 1, &Node::isLatest, &Node::setLatest),
        flag("Folded", 1, &Node::isFolded, &Node::setFolded),
        {"Name", "\"alpha\"", [](Node *n) { return scriptValue(n->getName()); }, "\"beta\"",
         [](Node *n) { n->setName("beta"); }},
        {"Data", "\"first data\"", [](Node *n) { return scriptValue(n->getData()); },
         "\"second data\"", [](Node *n) { n->setData("second data"); }},
        {"Variable", "vec3(1.0f, 2.0f, 3.0f)", [](Node *n) { return n->getVariable(); },
         "\"seven\"", [](Node *n) { n->setVariable(scriptValue<const char *>("seven")); }},
        {"Parent", "other", [](Node *n) { return scriptValue(n->getParent()->getID()); }, "parent",
         [](Node *n) { n->setParent(Node::getNode(PARENT_ID)); }, "id"},
        // The node holds its own instance of the library property it names.
        {"Property", "\"objects_wall\"",
         [](Node *n) { return scriptValue(n->getProperty()->getParent()->getName()); },
         "\"objects_base\"", [](Node *n) { n->setProperty("objects_base"); }, "libraryName"},
    };
    // The same five cases run in both spaces. The parent is moved, turned and scaled, so a world
    // row that used the local transform would give different numbers.
    for (bool world : {false, true}) {
        for (Pair &pair : transformPairs(world))
            pairs.push_back(pair);
    }
    return pairs;
}

std::vector<Pair> pairsOf(const std::string &cls) {
    if (cls == "Node")
        return nodePairs();
    if (cls == "NodePivot")
        return {{"PivotTransform", "translate(vec3(0.0f, 1.0f, 0.0f))",
                 [](Node *n) { return scriptValue(as<NodePivot>(n)->getPivotTransform()); },
                 "rotateX(15.0f)",
                 [](Node *n) { as<NodePivot>(n)->setPivotTransform(rotateX(15.0f)); }},
                {"LocalTransform", "scale(vec3(2.0f))",
                 [](Node *n) { return scriptValue(as<NodePivot>(n)->getLocalTransform()); },
                 "translate(vec3(3.0f))",
                 [](Node *n) { as<NodePivot>(n)->setLocalTransform(translate(vec3(3.0f))); }}};
    if (cls == "NodeLayer")
        return {{"NodeName", "\"bindings/layer.node\"",
                 [](Node *n) { return scriptValue(as<NodeLayer>(n)->getNodeName()); },
                 "\"bindings/pair.node\"",
                 [](Node *n) { as<NodeLayer>(n)->setNodeName("bindings/pair.node"); }}};
    if (cls == "NodeTrigger")
        return {{"EnabledCallbackName", "\"on\"",
                 [](Node *n) { return scriptValue(as<NodeTrigger>(n)->getEnabledCallbackName()); },
                 "\"off\"", [](Node *n) { as<NodeTrigger>(n)->setEnabledCallbackName("off"); }},
                {"PositionCallbackName", "\"moved\"",
                 [](Node *n) { return scriptValue(as<NodeTrigger>(n)->getPositionCallbackName()); },
                 "\"still\"",
                 [](Node *n) { as<NodeTrigger>(n)->setPositionCallbackName("still"); }}};
    if (cls == "NodeReference")
        return {{"NodeName", "\"bindings/pair.node\"",
                 [](Node *n) { return scriptValue(as<NodeReference>(n)->getNodeName()); },
                 "\"bindings/layer.node\"",
                 [](Node *n) { as<NodeReference>(n)->setNodeName("bindings/layer.node"); }}};
    // NodeDummy and NodeSector end here. An empty list is not a free pass: a set/get pair found in
    // their own rows then fails for want of a case.
    return {};
}

// Nodes of the seven classes (a NodeDummy stands for Node) under a moved parent, and a script.
class NodeClass : public BindingsFixture {
protected:
    void SetUp() override {
        BindingsFixture::SetUp();
        // A failed load ends SetUp with the node pointers still null, which TearDown can delete
        // without harm. The Property case needs this library for the names it sets.
        ASSERT_TRUE(engine.properties.load("bindings/objects.prop"));
        parent = place(new NodeDummy(), PARENT_ID);
        // The scale is uniform on purpose: below it a rotated and scaled child has no shear in
        // world space, so column lengths and orthonormalization read back exactly the parts that
        // were set.
        parent->setTransform(translate(vec3(1.0f, 0.0f, -2.0f)) * rotateY(30.0f) *
                             scale(vec3(2.0f)));
        other = place(new NodeDummy(), OTHER_ID);
    }
    void TearDown() override {
        // The interpreter goes first, while the nodes that its globals refer to still exist. The
        // nodes follow with the child before its possible parents, and the base fixture is torn
        // down last.
        script.reset();
        delete node;
        delete other;
        delete parent;
        BindingsFixture::TearDown();
    }

    Node *place(Node *made, int id) {
        // A refused id is reported here, since scripts could then not find this node by its
        // number.
        EXPECT_EQ(made->setID(id), 1);
        return made;
    }
    // A fresh node of the class below the parent.
    Node *makeNode(const std::string &cls) {
        // The old node must go before the new one is made, as both use NODE_ID. Pointers returned
        // by earlier calls dangle from here on.
        delete node;
        node = place(Node::createNode(cls == "Node" ? "NodeDummy" : cls.c_str()), NODE_ID);
        node->setParent(parent);
        return node;
    }
    // main's result with n the node as its class, parent and other the two dummies (globals,
    // those the body uses).
    std::string runWith(const std::string &cls, const std::string &body) {
        std::string globals;
        auto declare = [&](const std::string &type, const char *name, int id) {
            // The word boundaries keep a global out unless the body names it: "none.getID()" does
            // not declare n, and "n.getParent()" does not declare parent. The node is looked up
            // afresh on each run, so a node replaced by makeNode is picked up.
            if (std::regex_search(body, std::regex(std::string("\\b") + name + "\\b")))
                globals += type + " " + name + " = class_cast(\"" + type +
                           "\", engine.world.getNode(" + std::to_string(id) + "));\n";
        };
        declare(cls, "n", NODE_ID);
        declare("Node", "parent", PARENT_ID);
        declare("Node", "other", OTHER_ID);
        // The two helpers are the functions that Pair::get can name. libraryName returns a string
        // unchanged and follows a Property handle to its parent's name, so one call form serves
        // both the expected text and the getter's result.
        return run(*script, body,
                   globals + "int id(Node node) { return node.getID(); }\n"
                             "string libraryName(int value) {\n"
                             "\tif(typeof(value) == \"string\") return value;\n"
                             "\tProperty p = class_cast(\"Property\", value);\n"
                             "\tProperty library = p.getParent();\n"
                             "\treturn library.getName();\n}\n");
    }
    // The own rows of a class (a derived class's own rows come before Node's).
    std::vector<std::string> ownRows(const std::string &cls) {
        Interpreter *interpreter = script->getInterpreter();
        ExternClassBase *table = interpreter->getExternClass(cls.c_str());
        // A derived table also counts Node's rows, so subtracting their number leaves the class's
        // own. If Node had 100 rows and a class 102, rows 0 and 1 would be its own. This holds
        // only for classes whose inherited rows are exactly Node's.
        int inherited =
            cls == "Node" ? 0 : interpreter->getExternClass("Node")->get_num_functions();
        std::vector<std::string> rows;
        for (int i = 0; i < table->get_num_functions() - inherited; i++)
            rows.push_back(table->get_function_name(i).get());
        return rows;
    }

    std::unique_ptr<EngineInterpreter> script = std::make_unique<EngineInterpreter>();
    // The fixture owns these three nodes through raw pointers. A test that deletes one must assign
    // a new node or null, or TearDown deletes it twice.
    Node *parent = nullptr;
    Node *other = nullptr;
    Node *node = nullptr;
};

TEST_F(NodeClass, EverySetGetPairRoundTripsThroughTheEngineMember) {
    int checked = 0;
    for (const std::string cls : NODE_CLASSES) {
        std::vector<std::string> rows = ownRows(cls);
        std::vector<Pair> pairs = pairsOf(cls);
        for (const std::string &row : rows) {
            // True only when the name starts with "set"; a "set" further inside the name does not
            // count.
            if (row.rfind("set", 0) != 0)
                continue;
            std::string name = row.substr(3);
            std::string getter;
            // "setEnabled" leaves "Enabled", which is looked up as "getEnabled" and "isEnabled".
            // The search covers the class's own rows only, so a getter inherited from Node does
            // not form a pair.
            for (const char *prefix : {"get", "is"}) {
                if (std::find(rows.begin(), rows.end(), prefix + name) != rows.end())
                    getter = prefix + name;
            }
            // A setter without a getter can't make the round trip and is passed over, not failed.
            if (getter.empty())
                continue;
            auto pair = std::find_if(pairs.begin(), pairs.end(),
                                     [&](const Pair &p) { return p.name == name; });
            // Must be fatal, because pair is dereferenced right below.
            ASSERT_NE(pair, pairs.end()) << cls << "." << row << " has no round-trip case";
            // A fresh node per pair keeps the state left by one case, such as a changed parent or
            // transform, out of the next.
            makeNode(cls);
            std::string set = runWith(cls, "n.set" + name + "(" + pair->a + "); return 0;");
            ASSERT_EQ(set, "int: 0") << cls << "." << row;
            auto through = [&](const std::string &expression) {
                return std::string("return ") + pair->get + "(" + expression + ");";
            };
            // The expected value comes from the script evaluating the same text, so both sides are
            // printed by the same rules. For Parent this runs "return id(other);" and gives 5002,
            // which the member's own getID must match.
            std::string a = runWith(cls, through(pair->a));
            EXPECT_TRUE(agree(typeInfo(pair->read(node)), a))
                << cls << "." << row << ": " << typeInfo(pair->read(node)) << " for " << a;
            // Now the other direction: the member writes b and the script's getter has to see it.
            // As b differs from a, a getter that returned the earlier value would fail.
            pair->write(node);
            std::string got = runWith(cls, through("n." + getter + "()"));
            std::string b = runWith(cls, through(pair->b));
            EXPECT_TRUE(agree(got, b)) << cls << "." << getter << ": " << got << " for " << b;
            checked++;
        }
    }
    // Node has 9 flags, 5 other pairs and 10 transform pairs, 24 in all; NodePivot adds 2,
    // NodeLayer 1, NodeTrigger 2 and NodeReference 1. The total catches a row that has vanished or
    // been renamed, since its case would then just never be looked up.
    EXPECT_EQ(checked, 30);
}

// The families of the type ids, as inclusive ranges of getType.
int familyMask(int type) {
    auto in = [type](int from, int to) { return type >= from && type <= to; };
    // The shift binds tighter than the bitwise or, so each test lands on its own bit. Type 25 lies
    // in 24 to 26 and gives 8, type 61 gives 2, and type 0 lies in no range and gives 0.
    return in(6, 18) | in(60, 61) << 1 | in(19, 23) << 2 | in(24, 26) << 3 | in(27, 46) << 4 |
           in(47, 50) << 5 | in(51, 54) << 6;
}

TEST_F(NodeClass, TypeTestsCoverTheirIdRangesAndNoOthers) {
    for (int type = 0; type < Node::NUM_NODES; type++) {
        delete node;
        // Node is constructed directly with the bare type id, so ids can be tried without creating
        // the class behind each.
        node = place(new Node(type), NODE_ID);
        std::string expected = "int: " + std::to_string(familyMask(type));
        // The bits must stand in the order of familyMask. One number then shows both a missing
        // family and one that answers for a type outside its range: type 50 must give exactly 32.
        EXPECT_EQ(runWith("Node", "return n.isWorld() | n.isSound() << 1 | n.isLight() << 2 | "
                                  "n.isDecal() << 3 | n.isObject() << 4 | n.isPlayer() << 5 | "
                                  "n.isPhysical() << 6;"),
                  expected)
            << type;
        EXPECT_EQ(runWith("Node", "return n.getType();"), "int: " + std::to_string(type));
    }
}

// A missing parent is a handle of nothing: it passes null and refuses calls. The same parent is
// the same handle; clones are typed by the class they were asked through. A disabled parent
// disables its children; the up vector defaults to +z.
TEST_F(NodeClass, HandlesOfParentsAndClones) {
    struct Case {
        const char *body;
        const char *expected;
    };
    // The parent dummy is shared by all cases, so the case that disables it reads the result first
    // and enables it again before returning. In the direction case the 1 comes from the default up
    // vector matching +z, and up = +x must add 0.
    const Case cases[] = {
        {"return n.getParent() == n.getParent();", "int: 1"},
        {"Node none = parent.getParent(); return none.getID();",
         "error: ExternClass::run_function(): object is NULL in \"class Node *\" class\n"},
        {"n.setParent(parent.getParent()); return n.getParent() == parent.getParent();", "int: 1"},
        {"NodeDummy c = class_append(n.clone()); string t = typeof(c) + \" \" + c.getTypeName();\n"
         "delete c; return t;",
         "string: \"NodeDummy NodeDummy\""},
        {"Node as_node = class_cast(\"Node\", n); Node c = class_append(as_node.clone());\n"
         "string t = typeof(c) + \" \" + c.getTypeName(); delete c; return t;",
         "string: \"Node NodeDummy\""},
        {"n.setEnabled(1); parent.setEnabled(0); int e = n.isEnabled(); parent.setEnabled(1);\n"
         "return e;",
         "int: 0"},
        {"n.setDirection(vec3(0.0f, -1.0f, 0.5f)); mat4 a = n.getTransform();\n"
         "n.setDirection(vec3(0.0f, -1.0f, 0.5f), vec3(0.0f, 0.0f, 1.0f));\n"
         "int same = a == n.getTransform();\n"
         "n.setDirection(vec3(0.0f, -1.0f, 0.5f), vec3(1.0f, 0.0f, 0.0f));\n"
         "return same + (a == n.getTransform());",
         "int: 1"},
        {"return typeof(n.getPosition()) + typeof(n.getWorldBoundCenter());",
         "string: \"vec3vec3\""},
    };
    makeNode("NodeDummy");
    // Counted with one test node in place, which each case replaces by another. Every clone has to
    // be deleted by its own script, or the count at the end is too high.
    int nodes = Node::getNumNodes();
    for (const Case &c : cases) {
        makeNode("NodeDummy");
        EXPECT_EQ(runWith("NodeDummy", c.body), c.expected) << c.body;
    }
    EXPECT_EQ(Node::getNumNodes(), nodes);
}

// The trigger owns a callback of the function with its two values; a null name drops it.
TEST_F(NodeClass, TriggerCallbacksAreAttachedAndDropped) {
    auto *trigger = as<NodeTrigger>(makeNode("NodeTrigger"));
    EXPECT_EQ(runWith("NodeTrigger", "n.setEnabledCallback(\"flip\"); "
                                     "n.setPositionCallback(\"moved\", 1, \"two\"); return 0;"),
              "int: 0");
    // The casts also check the kind of callback: one of another class gives null, and the fatal
    // checks below stop the test before it is dereferenced.
    auto *enabled = dynamic_cast<NodeTriggerCallback *>(trigger->getEnabledCallback());
    auto *position = dynamic_cast<NodeTriggerCallback *>(trigger->getPositionCallback());
    ASSERT_NE(enabled, nullptr);
    ASSERT_NE(position, nullptr);
    EXPECT_STREQ(enabled->getName(), "flip");
    EXPECT_EQ(enabled->getTrigger(), trigger);
    EXPECT_STREQ(position->getName(), "moved");
    EXPECT_EQ(position->getData(0).getInt(), 1);
    EXPECT_EQ(runWith("NodeTrigger", "n.setEnabledCallback(0); return 0;"), "int: 0");
    EXPECT_EQ(trigger->getEnabledCallback(), nullptr);
    // Dropping one callback must leave the other as the same object. The pointer in enabled is no
    // longer valid here and must not be used.
    EXPECT_EQ(trigger->getPositionCallback(), position);
}

// A node saves its state into a script's stream and takes it back.
TEST_F(NodeClass, StatesGoThroughScriptStreams) {
    makeNode("NodePivot");
    // Name and pivot are changed after saving so that only a working restore can bring them back,
    // and the stream is rewound first because saving left it at its end. string(saved) makes the
    // sum a concatenation: "1", "1", "saved" and "1" give "11saved1".
    EXPECT_EQ(runWith("NodePivot", "Buffer b = new Buffer(); n.setName(\"saved\");\n"
                                   "n.setPivotTransform(translate(vec3(1.0f)));\n"
                                   "int saved = n.saveState(b); n.setName(\"changed\");\n"
                                   "n.setPivotTransform(mat4(1.0f)); b.seekSet(0);\n"
                                   "int restored = n.restoreState(b); delete b;\n"
                                   "return string(saved) + restored + n.getName() + "
                                   "(n.getPivotTransform() == translate(vec3(1.0f)));"),
              "string: \"11saved1\"");
}

TEST_F(NodeClass, CheckedRowsRefuseBadArgumentsBeforeTheNodeRuns) {
    makeNode("NodeSector");
    // Exactly one child makes 0 the only good index, so -1 and 1 probe both sides of the range.
    Node *child = place(new NodeDummy(), 5004);
    child->setParent(node);
    const char *const null_node = "error: ExternClass::run_function(): object is NULL in "
                                  "\"class Node *\" class\n";
    struct Case {
        const char *body;
        const char *expected;
    };
    // The cases share one node and run in order. Each refusal is matched by its full text, which
    // also pins down the argument number and the row that reports it.
    const Case cases[] = {
        // index: -1, the count, a value of another type, the last good one
        {"return n.getChild(-1);", "error: Node::getChild(): bad child -1\n"},
        {"return n.getChild(1);", "error: Node::getChild(): bad child 1\n"},
        {"return n.getChild(vec3(0.0f));",
         "error: Variable::getIntSafe(): can't convert vec3 to int\n"},
        {"return id(n.getChild(0));", "int: 5004"},
        // finite: NaN, +inf, -inf, in each floating argument
        {"n.setTransform(mat4(as_float(2143289344))); return 0;",
         "error: Node::setTransform(): argument 1 is not finite\n"},
        {"n.setPosition(vec3(0.0f, rcp(0.0f), 0.0f)); return 0;",
         "error: Node::setPosition(): argument 1 is not finite\n"},
        {"n.setWorldScale(vec3(-rcp(0.0f))); return 0;",
         "error: Node::setWorldScale(): argument 1 is not finite\n"},
        {"n.setDirection(vec3(1.0f), vec3(0.0f, 0.0f, as_float(2143289344))); return 0;",
         "error: Node::setDirection(): argument 2 is not finite\n"},
        {"n.setRotation(quat(0.0f, 0.0f, 0.0f, rcp(0.0f))); return 0;",
         "error: Node::setRotation(): argument 1 is not finite\n"},
        {"return n.getWorldVelocity(vec3(as_float(2143289344)));",
         "error: Node::getWorldVelocity(): argument 1 is not finite\n"},
        {"n.setPosition(vec3(1.0f, 2.0f, 3.0f)); return n.getPosition();", "vec3: 1 2 3"},
        // object: 0, a deleted stream, a handle of another class
        {"return n.saveState(0);", "error: Node::saveState(): stream is NULL\n"},
        {"Buffer b = new Buffer(); delete b; return n.restoreState(b);",
         "error: Node::restoreState(): stream is NULL\n"},
        {"return n.saveState(n);", "error: Variable::getExternClassObject(): can't convert "
                                   "extern class to class Stream *\n"},
        // a deleted node as the object and as an argument
        {"NodeDummy d = new NodeDummy(); delete d; return d.getID();",
         "error: ExternClass::run_function(): object is NULL in \"class NodeDummy *\" class\n"},
        {"NodeDummy d = new NodeDummy(); delete d; n.addChild(d); return n.getNumChilds();",
         "error: Node::addChild(): node is NULL\n"},
        // array elements: 0 and deleted nodes are left out, another class is refused
        {"NodeSector d = new NodeSector(); delete d; int list[] = (0, d, n);\n"
         "n.clearMeshes(list); return 1;",
         "int: 1"},
        {"int list[] = (other); n.clearImages(list); return 1;",
         "error: Variable::getExternClassObject(): can't convert extern class to class "
         "NodeSector *\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(runWith("NodeSector", c.body), c.expected) << c.body;
    // The local n hides the global one and is a null handle, used both as the object and as the
    // argument. The error must be the one for the object, so that check comes first.
    EXPECT_EQ(runWith("Node", "Node n = parent.getParent(); return n.isChild(n);"),
              std::string(null_node));
    // The fixture does not know this node, so it is deleted here, before TearDown deletes the
    // sector above it.
    delete child;
}

} // namespace
