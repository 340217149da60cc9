// The class tables of the world module over a loaded world (tests/data/bindings/tables.world:
// a node of each constructible kind, ids 101 to 119, a parent 120 with its child 121, and a
// reference 122 that possesses the root of pair.node): class_cast and class_append on world
// nodes, the saved state of constructed and referenced nodes (read back by Python's struct),
// and nodes that the engine deletes while scripts hold them through every class.

#include "tests/bindings/BindingsFixture.h"
#include "tests/bindings/StateRecords.h"

#include "corelib/Buffer.h"
#include "corelib/File.h"
#include "engine/EngineInterpreter.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"
#include "tests/support/Process.h"
#include "tests/support/RecordReader.h"
#include "world/NodeDummy.h"
#include "world/NodeReference.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The script classes in the order of their world nodes 101 to 119.
const char *const KINDS[] = {
    "NodeDummy",      "NodePivot",          "NodeLayer",         "NodeSector",
    "NodeTrigger",    "NodeReference",      "WorldSector",       "WorldPortal",
    "WorldSpacer",    "WorldTrigger",       "WorldCluster",      "WorldClutter",
    "WorldSwitcher",  "WorldOccluder",      "WorldOccluderMesh", "WorldOccluderTerrain",
    "WorldTransform", "WorldTransformBone", "WorldExpression",
};

// A script of its own beside the loaded world, over the handles and nodes of nodes.h.
const char *const HOLDER_SCRIPT = R"(
#include <bindings/nodes.h>

Node kept;
Node gone;

int makeAndRefer() {
	kept = engine.world.getNode(120);
	gone = engine.world.getNode(121);
	return make();
}

int liveHandles() { return countLive(handles); }
int liveMade() { return countLive(made); }
string kindOf(int i) { return typeof(made[i]); }
int refer(int id) { gone = engine.world.getNode(id); return live(gone); }
int useGone() { class_remove(gone); return 1; }
int keptLive() { return live(kept) * 10 + live(gone); }
int use(int i) { class_remove(handles[i]); return 1; }
)";

// The world of tables.world loaded, and script interpreters beside it.
class WorldClassTables : public BindingsFixture {
protected:
    void SetUp() override {
        BindingsFixture::SetUp();
        std::ofstream("bindings/tables.cpp") << "int init() { return 1; }\n";
        std::filesystem::copy_file(std::string(VELORIN_SOURCE_DIR) +
                                       "/tests/bindings/scripts/nodes.h",
                                   "bindings/nodes.h");
        std::ofstream("holder.cpp") << HOLDER_SCRIPT;
        ASSERT_EQ(engine.world->loadWorld("bindings/tables", nullptr), 1) << log.errors;
    }

    std::unique_ptr<EngineInterpreter> holder() {
        auto interpreter = std::make_unique<EngineInterpreter>();
        EXPECT_EQ(interpreter->load("holder.cpp", nullptr), 1) << log.errors;
        return interpreter;
    }

    // The int result of a function of the interpreter (its argument an int when given).
    static int call(EngineInterpreter &interpreter, const char *function, int argument = -1) {
        Interpreter *script = interpreter.getInterpreter();
        Variable ret;
        if (argument < 0) {
            script->runFunction(ret, function);
        } else {
            Variable value;
            value.setInt(argument);
            script->runFunction(ret, function, 1, "*", &value);
        }
        return ret.getType() == Variable::INT ? ret.getInt() : -1;
    }

    // The engine object that a global value of the interpreter names ("made[6]").
    static Node *objectOf(EngineInterpreter &interpreter, const char *name) {
        Interpreter *script = interpreter.getInterpreter();
        Interpreter::Entry entry(script);
        Variable handle = script->getVariable(name);
        return static_cast<Node *>(script->extern_class(handle.getClassId())
                                       ->get_object(handle.getObjectId(), handle.getSerial()));
    }
};

// A handle follows its object's own class; the engine keeps the roots it possesses, and any
// other world node may be handed to the script, which may then delete it: it leaves its parent
// and the editor's list.
TEST_F(WorldClassTables, CastAndAppendFollowTheNodeAndItsOwner) {
    Node *root = static_cast<NodeReference *>(Node::getNode(122))->getNode();
    ASSERT_NE(root, nullptr);
    std::string possessed = "engine.world.getNode(" + std::to_string(root->getID()) + ")";
    struct Case {
        std::string body;
        const char *expected;
    };
    const Case cases[] = {
        {"return typeof(class_cast(\"WorldSector\", engine.world.getNode(107)));",
         "string: \"WorldSector\""},
        {"return typeof(class_cast(\"Node\", class_cast(\"WorldSector\", "
         "engine.world.getNode(107))));",
         "string: \"Node\""},
        {"return class_cast(\"WorldPortal\", engine.world.getNode(107));",
         "error: Variable::setExternClassType(): can't convert Node to WorldPortal\n"},
        {"return class_cast(\"NodeDummy\", class_cast(\"WorldSector\", "
         "engine.world.getNode(107)));",
         "error: Variable::setExternClassType(): can't convert WorldSector to NodeDummy\n"},
        {"NodeDummy d = new NodeDummy(); delete d;\n"
         "return typeof(class_cast(\"WorldSector\", d)) + is_base_class(\"Node\", d);",
         "string: \"WorldSector0\""},
        {"return class_append(" + possessed + ");",
         "error: Variable::appendExternClass(): object is owned by the engine\n"},
        {"return class_append(class_cast(\"NodeDummy\", " + possessed + "));",
         "error: Variable::appendExternClass(): object is owned by the engine\n"},
        {"delete engine.world.getNode(101); return 0;",
         "error: ExternClass::destructor(): object is not constructed in \"class Node *\" class\n"},
        {"Node n = class_append(engine.world.getNode(101)); delete n;\n"
         "return is_base_class(\"Node\", n);",
         "int: 0"},
        {"NodeDummy n = class_append(class_cast(\"NodeDummy\", engine.world.getNode(121)));\n"
         "delete n; return is_base_class(\"Node\", engine.world.getNode(120));",
         "int: 1"},
    };
    int editor_nodes = engine.editor.getNumNodes();
    EngineInterpreter script;
    for (const Case &c : cases)
        EXPECT_EQ(run(script, c.body), c.expected) << c.body;
    EXPECT_FALSE(Node::isNodeID(101));
    EXPECT_FALSE(Node::isNodeID(121));
    EXPECT_EQ(Node::getNode(120)->getNumChilds(), 0);
    EXPECT_EQ(engine.editor.getNumNodes(), editor_nodes - 2);
    EXPECT_EQ(static_cast<NodeReference *>(Node::getNode(122))->getNode(), root);
}

// Constructors take what a script can give them: a null name (a file that cannot be loaded is
// logged by the node, which is made all the same), the bone name left out; they refuse sizes
// that are not finite and values of other types before a node is made.
TEST_F(WorldClassTables, ConstructorsTakeNullNamesAndRefuseBadValues) {
    struct Case {
        const char *expression;
        const char *expected;
    };
    const Case cases[] = {
        {"typeof(new NodeLayer(0))", "string: \"NodeLayer\""},
        {"typeof(new NodeReference(0))",
         "error: NodeReference::setNodeName(): bad node file name \"(null)\"\n"
         "NodeReference::setNodeName(): can't load \"\" node\n"},
        {"typeof(new WorldOccluderMesh(0))", "error: Mesh::load(): unknown format of \"\" file\n"
                                             "WorldOccluderMesh::load(): can't load \"\" file\n"},
        {"typeof(new WorldTransform(0))", "error: Spline::load(): unknown format of \"\" file\n"},
        {"typeof(new WorldTransformBone())", "string: \"WorldTransformBone\""},
        {"typeof(new WorldTransformBone(0))", "string: \"WorldTransformBone\""},
        {"typeof(new WorldSector(vec3(1.0f, -2.0f, 3.0f)))", "string: \"WorldSector\""},
        {"new WorldSector(vec3(0.0f, rcp(0.0f), 0.0f))",
         "error: WorldSector::WorldSector(): argument 1 is not finite\n"},
        {"new WorldPortal(1.0f, as_float(2143289344))",
         "error: WorldPortal::WorldPortal(): argument 2 is not finite\n"},
        {"new WorldExpression(\"big\")",
         "error: Variable::getVec3Safe(): can't convert string to vec3\n"},
        {"new WorldPortal(vec3(1.0f), 2.0f)",
         "error: Variable::getFloatSafe(): can't convert vec3 to float\n"},
    };
    int before = Node::getNumNodes();
    EngineInterpreter script;
    for (const Case &c : cases)
        EXPECT_EQ(run(script, std::string("return ") + c.expression + ";"), c.expected)
            << c.expression;
    script.clear();
    EXPECT_EQ(Node::getNumNodes(), before);
}

// Every constructed kind comes back from the saved state with its own state and id, and the
// world nodes that values only refer to are found again by id: the state restored into another
// interpreter is saved again byte for byte. A referenced node that is gone by the restore leaves
// its values null, with the lookup's log line.
TEST_F(WorldClassTables, TheSavedStateKeepsConstructedNodesAndFindsReferencedOnes) {
    Buffer saved;
    {
        std::unique_ptr<EngineInterpreter> first = holder();
        ASSERT_EQ(call(*first, "makeAndRefer"), 19) << log.errors;
        ASSERT_EQ(first->saveState(&saved), 1) << log.errors;
        // The Node table's references, as Python's struct reads them.
        Interpreter *script = first->getInterpreter();
        Buffer section;
        script->extern_class(script->getExternClassID("Node"))->save_objects(&section, script);
        ProcessResult read = runProgram({"/usr/bin/python3", "-c", recordReader(REFERENCE_RECORDS)},
                                        {.input = bytesOf(section)});
        ASSERT_EQ(read.status, 0) << read.output;
        EXPECT_EQ(read.output, "120\n121\n");
    }
    std::unique_ptr<EngineInterpreter> second = std::make_unique<EngineInterpreter>();
    saved.seekSet(0);
    ASSERT_EQ(second->restoreState(&saved), 1) << log.errors;
    Buffer again;
    ASSERT_EQ(second->saveState(&again), 1) << log.errors;
    EXPECT_EQ(firstDifference(bytesOf(again), bytesOf(saved)), -1);
    EXPECT_EQ(call(*second, "liveMade"), 19);
    for (int i = 0; i < 19; i++) {
        Variable ret;
        Variable index;
        index.setInt(i);
        second->getInterpreter()->runFunction(ret, "kindOf", 1, "*", &index);
        EXPECT_EQ(std::string(ret.getString().get()), KINDS[i]);
    }
    EXPECT_EQ(call(*second, "keptLive"), 11);
    EXPECT_EQ(log.errors, "");

    second.reset();
    delete Node::getNode(121);
    saved.seekSet(0);
    EngineInterpreter third;
    ASSERT_EQ(third.restoreState(&saved), 1) << log.errors;
    EXPECT_EQ(call(third, "keptLive"), 10);
    EXPECT_EQ(log.errors, "Node::getNode(): can't find 0x00000079 node id\n");
}

// Handles of all twenty classes to world nodes, and to nodes other scripts made, read as null
// once the engine deletes the nodes (the editor's clear, the world's, another script's delete):
// a use is the "object is NULL" error and nothing is deleted twice. A node the script made and
// its engine owner then deleted is not deleted again when the script's interpreter clears.
TEST_F(WorldClassTables, NodesTheEngineDeletesReadAsNullThroughEveryClass) {
    std::unique_ptr<EngineInterpreter> script = holder();
    ASSERT_EQ(call(*script, "grab"), 20) << log.errors;
    ASSERT_EQ(call(*script, "makeAndRefer"), 19) << log.errors;
    EXPECT_EQ(call(*script, "liveHandles"), 20);
    log.clear();
    call(*script, "use", 7);
    EXPECT_EQ(log.errors, "Variable::removeExternClass(): object is not constructed\n");

    engine.editor.clearWorld();
    EXPECT_EQ(call(*script, "liveHandles"), 0);
    for (int i = 0; i < 20; i++) {
        log.clear();
        call(*script, "use", i);
        EXPECT_EQ(log.errors, "Variable::removeExternClass(): object is NULL\n") << i;
    }

    // The engine owner of a node the script made deletes it; another script made a node this
    // one refers to, and deletes it.
    Node *made = objectOf(*script, "made[6]");
    ASSERT_NE(made, nullptr);
    delete made;
    EXPECT_EQ(call(*script, "liveMade"), 18);
    std::ofstream(folder + "other.cpp") << "NodeDummy d;\n"
                                           "int make() { d = new NodeDummy(); return 1; }\n"
                                           "int drop() { delete d; return 1; }\n";
    EngineInterpreter other;
    ASSERT_EQ(other.load("other.cpp", nullptr), 1) << log.errors;
    ASSERT_EQ(call(other, "make"), 1);
    EXPECT_EQ(call(*script, "refer", objectOf(other, "d")->getID()), 1);
    EXPECT_EQ(call(other, "drop"), 1);
    EXPECT_EQ(call(*script, "keptLive"), 0);
    log.clear();
    call(*script, "useGone");
    EXPECT_EQ(log.errors, "Variable::removeExternClass(): object is NULL\n");
    log.clear();
    script->clear();
    EXPECT_EQ(log.errors, "");
}

} // namespace
