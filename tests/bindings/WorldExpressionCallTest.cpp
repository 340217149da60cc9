// WorldExpression.call from a script of another interpreter than the world's expressions: 0 to
// 4 values reach the expression's functions, a node handle arrives as the same node and comes
// back as the same handle, a script-class object is refused, and a node whose text did not
// compile is "bad expression" before any function is looked up. ".call(" after an object is the
// language's call by name, so the rows named "call" are reached as e.call("call", name, ...).

#include "tests/bindings/BindingsFixture.h"

#include "engine/EngineExpression.h"
#include "world/WorldExpression.h"

#include <fstream>
#include <memory>
#include <string>

namespace {

const char *const EXPRESSION = "{\n"
                               "int none() { return 5; }\n"
                               "int twice(int a) { return a * 2; }\n"
                               "string pair(string a, int b) { return a + b; }\n"
                               "int idOf(Node n) { return n.getID(); }\n"
                               "Node same(Node n) { return n; }\n"
                               "int sum(int a, int b, int c, int d) { return a + b + c + d; }\n"
                               "}";

// A loaded world (its expressions exist with it), a compiled expression node and a broken one.
class ExpressionCall : public BindingsFixture {
protected:
    void SetUp() override {
        BindingsFixture::SetUp();
        std::ofstream("bindings/tables.cpp") << "int init() { return 1; }\n";
        ASSERT_EQ(engine.world->loadWorld("bindings/tables", nullptr), 1) << log.errors;
        compiled = std::make_unique<WorldExpression>(vec3(1.0f));
        ASSERT_EQ(compiled->setExpression(EXPRESSION), 1) << log.errors;
        broken = std::make_unique<WorldExpression>(vec3(1.0f));
        broken->setExpression("{ int f( }");
        ASSERT_EQ(broken->getExpressionID(), -1);
    }
    void TearDown() override {
        script.reset();
        compiled.reset();
        broken.reset();
        BindingsFixture::TearDown();
    }

    std::string call(const std::string &body) {
        return run(*script,
                   "WorldExpression e = class_cast(\"WorldExpression\", engine.world.getNode(" +
                       std::to_string(compiled->getID()) + "));\n" + body,
                   "WorldExpression broken() { return class_cast(\"WorldExpression\", "
                   "engine.world.getNode(" +
                       std::to_string(broken->getID()) + ")); }\nclass Box { int v; };\n");
    }

    std::unique_ptr<EngineInterpreter> script = std::make_unique<EngineInterpreter>();
    std::unique_ptr<WorldExpression> compiled;
    std::unique_ptr<WorldExpression> broken;
};

TEST_F(ExpressionCall, ValuesAndNodesCrossIntoTheExpressionsInterpreter) {
    ASSERT_NE(engine.world->getExpression()->getInterpreter(), script->getInterpreter());
    struct Case {
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {"return e.call(\"call\", \"none\");", "int: 5"},
        {"return e.call(\"call\", \"twice\", 21);", "int: 42"},
        {"return e.call(\"call\", \"pair\", \"a\", 7);", "string: \"a7\""},
        {"return e.call(\"call\", \"sum\", 1, 20, 300, 4000);", "int: 4321"},
        {"return e.call(\"call\", \"idOf\", engine.world.getNode(101));", "int: 101"},
        {"Node n = engine.world.getNode(120); Node back = e.call(\"call\", \"same\", n);\n"
         "return string(back == n) + typeof(back);",
         "string: \"1Node\""},
        {"return e.call(\"call\", \"twice\", new Box());",
         "error: \"world_expression_call_1\"(): can't share user class between interpreters\n"},
        {"return e.call(\"call\", \"twice\", 1, 2);",
         "error: Interpreter::getExpressionFunction(): can't "
         "find \"twice\" function with 2 arguments\n"},
        {"WorldExpression b = broken(); return b.call(\"call\", \"none\");",
         "error: world_expression_call_0(): bad expression\n"},
        {"WorldExpression b = broken(); return b.call(\"call\", \"missing\", 1, 2, 3, 4);",
         "error: world_expression_call_4(): bad expression\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(call(c.body), c.expected) << c.body;
}

} // namespace
