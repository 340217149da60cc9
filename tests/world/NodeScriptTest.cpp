// A script that holds a node reads it as null once the engine deletes the node, never the freed
// memory; nodes made afterwards, which may take the old memory, stay out of its reach.

#include "script/ExternClass.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "tests/support/LogRecorder.h"
#include "tests/world/ScriptCall.h"
#include "world/Node.h"

#include <gtest/gtest.h>

namespace {

// Lets a script store a node pointer handed out by the test, deletes that node, makes another and
// checks which of them the script's variable still reaches. The script's held() returns the value
// this variable has at that moment, so it must be set before hold() is called.
Node *held_node = nullptr;

TEST(NodeScript, HandleToADeletedNodeReadsAsNull) {
    LogRecorder log;
    Interpreter interpreter;
    auto *binding = new ExternClass<Node>();
    binding->addFunction("getName", &Node::getName);
    binding->addFunction("setName", &Node::setName);
    interpreter.addExternClass("Node", binding);
    // The unary plus turns the lambda into a plain function pointer, which works only without
    // captures, so the node has to pass through a variable at namespace scope.
    interpreter.addExternFunction("held", makeExternFunction(+[]() { return held_node; }));
    ASSERT_EQ(interpreter.compile("Node n;\n"
                                  "int hold() { n = held(); return 1; }\n"
                                  "string name() { return n.getName(); }\n"
                                  "int rename() { n.setName(\"overwritten\"); return 1; }\n",
                                  "node.cpp"),
              1)
        << log.errors;
    held_node = new Node(Node::NODE_DUMMY);
    held_node->setName("lamp");
    EXPECT_EQ(callScript(interpreter, log, "hold"), "int: 1");
    EXPECT_EQ(callScript(interpreter, log, "name"), "string: \"lamp\"");
    delete held_node;
    // hold() is not called again, so n still stands for the deleted node, even if this one gets
    // the same address.
    held_node = new Node(Node::NODE_DUMMY);
    held_node->setName("fresh");
    const std::string object_is_null = std::string("error: ExternClass::run_function(): object "
                                                   "is NULL in \"") +
                                       typeName<Node *>() + "\" class\n";
    EXPECT_EQ(callScript(interpreter, log, "name"), object_is_null);
    EXPECT_EQ(callScript(interpreter, log, "rename"), object_is_null);
    EXPECT_STREQ(held_node->getName(), "fresh");
    delete held_node;
    held_node = nullptr;
}

} // namespace
