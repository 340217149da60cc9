// Expression nodes over the engine's script expressions: the constructor, the per-frame run and
// the destructor with the node as owner, empty and broken texts, clones that share one compiled
// expression, the element and the saved state.

#include "world/WorldExpression.h"
#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "engine/EngineExpression.h"
#include "engine/EngineInterpreter.h"
#include "engine/Game.h"
#include "platform/EngineGlobals.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "tests/support/LogRecorder.h"
#include "world/NodeWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the scripts marked, each code with the owner of the run that marked it.
using ExpressionMark = std::pair<int, const Node *>;
// Global because the script calls a plain function that has no test object to write to. SetUp
// clears it, and tests clear it again to drop marks they do not want to compare.
std::vector<ExpressionMark> expression_marks;
// Lives from SetUp to TearDown. Both the mark function and the world below read it, so no script
// may run outside that span.
EngineExpression *expression_service = nullptr;

// Asks for the owner while the script is still running, since the owner is put back once the run
// ends.
int expressionMark(int code) {
    expression_marks.emplace_back(code, expression_service->getNode());
    return code;
}

// A clock that stands still; the tests move frames on by hand in pass().
double expressionClock() {
    return 0.0;
}

} // namespace

// The world around the nodes: its expressions and nothing else.
class ExpressionWorld : public NodeWorld {
public:
    // Registers itself as the current world, which is why the fixture declares it before the node.
    ExpressionWorld() { NodeWorld::set(this); }
    ~ExpressionWorld() override { NodeWorld::set(nullptr); }
    Property *findProperty(const char *) override { return nullptr; }
    int getIntersectionNodes(const BoundBox &, int, Vector<Node *> &nodes) override {
        nodes.clear();
        return 0;
    }
    int isPhysicsFlushing() const override { return 0; }
    // Reads the pointer at each call, so a world built before SetUp still hands out the service
    // created there.
    NodeExpressions *getExpressions() override { return expression_service; }
};

namespace {

// Constructor 1, destructor 2, every run 3.
const char *const EXPRESSION_FULL = "{ void __constructor__() { mark(1); } "
                                    "void __destructor__() { mark(2); } mark(3); }";

} // namespace

// The fixture supplies the globals, world and script service that an expression node needs. Its
// members are built before SetUp runs, so the node exists before the service does, and it must not
// be given a text until SetUp is through.
class WorldExpressionTest : public testing::Test {
protected:
    void SetUp() override {
        engine_globals = {};
        engine_globals.game = &game;
        EngineInterpreter::addExternFunction("mark", makeExternFunction(&expressionMark));
        expression_service = new EngineExpression();
        expression_marks.clear();
    }
    void TearDown() override {
        // The node goes first: deleting it may run the script's destructor part, which needs the
        // service, the world and "mark" still in place.
        node.reset();
        delete expression_service;
        expression_service = nullptr;
        // Removal hands the function object back, and the caller has to delete it.
        delete EngineInterpreter::removeExternFunction("mark");
        EngineInterpreter::clearExterns();
        engine_globals = {};
    }
    // Moves the frame counter on before flushing, because a node runs its expression at most once
    // per frame number.
    void pass(Node *target) {
        engine_globals.frame++;
        target->flush(0.0f);
    }
    // The entry can still be looked up by id after its removal, with only the flag set, so tests
    // may ask about an old id.
    int isRemoved(int id) {
        return expression_service->getInterpreter()->getExpressions()[id].removed;
    }

    // Members are destroyed in reverse order, so the world and the game outlast the node.
    Game game{&expressionClock};
    ExpressionWorld world;
    LogRecorder log;
    std::unique_ptr<WorldExpression> node = std::make_unique<WorldExpression>();
};

TEST_F(WorldExpressionTest, RunsEachPartWithTheNodeAsOwner) {
    EXPECT_EQ(node->setExpression(EXPRESSION_FULL), 1);
    EXPECT_TRUE(node->isCompiled());
    pass(node.get());
    node->flush(0.0f); // once a frame
    pass(node.get());
    int first = node->getExpressionID();
    node->setExpression("mark(4)");
    EXPECT_TRUE(isRemoved(first));
    pass(node.get());
    // Kept only to compare addresses with the marks; the node is gone by then.
    const Node *self = node.get();
    node.reset();
    // Setting the text gives 1, the two counted frames give 3 and 3, replacing it gives 2, and the
    // new text gives 4 in its one frame. The new text has no destructor part, so deleting the node
    // adds nothing.
    EXPECT_EQ(expression_marks,
              (std::vector<ExpressionMark>{{1, self}, {3, self}, {3, self}, {2, self}, {4, self}}));
    EXPECT_EQ(expression_service->getNode(), nullptr); // the owner before each run is back
    EXPECT_EQ(log.errors, "");
}

TEST_F(WorldExpressionTest, EmptyAndBrokenTextsLeaveNoExpression) {
    node->setExpression(EXPRESSION_FULL);
    int id = node->getExpressionID();
    expression_marks.clear();
    // An empty text lets go of the old expression, destructor part included, and returns 0 just as
    // a broken one does.
    EXPECT_EQ(node->setExpression(""), 0);
    EXPECT_EQ(expression_marks, (std::vector<ExpressionMark>{{2, node.get()}}));
    EXPECT_TRUE(isRemoved(id));
    EXPECT_EQ(node->getExpressionID(), -1);
    EXPECT_FALSE(node->isCompiled());

    // The closing brace is missing, so compiling fails. The node keeps the text as given but has
    // no id, and a later frame runs nothing.
    EXPECT_EQ(node->setExpression("{ mark(3) "), 0);
    EXPECT_EQ(node->getExpressionID(), -1);
    EXPECT_FALSE(node->isCompiled());
    EXPECT_NE(log.errors, "");
    EXPECT_STREQ(node->getExpression(), "{ mark(3) ");
    expression_marks.clear();
    pass(node.get());
    EXPECT_TRUE(expression_marks.empty());
}

TEST_F(WorldExpressionTest, DestructorOnlyRunsWhenReplacedAndDeleted) {
    const char *text = "{ void __destructor__() { mark(2); } }";
    node->setExpression(text);
    EXPECT_TRUE(expression_marks.empty());
    // Setting the same text again is not skipped: the old expression is let go first, which gives
    // the first mark. Deleting the node gives the second.
    node->setExpression(text);
    EXPECT_EQ(expression_marks.size(), 1u);
    node.reset();
    EXPECT_EQ(expression_marks.size(), 2u);
}

// The clone's constructor runs once, for the clone; both run the same expression, which stays
// until the last of them lets it go.
TEST_F(WorldExpressionTest, ClonesShareTheExpressionUntilTheLastLetsGo) {
    node->setSize(vec3(2.0f, 3.0f, 4.0f));
    node->setExpression(EXPRESSION_FULL);
    int id = node->getExpressionID();
    // Drops the original's constructor mark, leaving only what cloning causes.
    expression_marks.clear();
    std::unique_ptr<Node> clone(node->clone());
    auto *copy = static_cast<WorldExpression *>(clone.get());
    EXPECT_EQ(expression_marks, (std::vector<ExpressionMark>{{1, copy}}));
    EXPECT_EQ(copy->getExpressionID(), id);
    EXPECT_EQ(copy->getSize(), vec3(2.0f, 3.0f, 4.0f));
    expression_marks.clear();
    pass(copy);
    EXPECT_EQ(expression_marks, (std::vector<ExpressionMark>{{3, copy}}));

    // The original lets go, but the clone still holds the same id, so the entry must stay and keep
    // running for the clone.
    node->setExpression("");
    EXPECT_FALSE(isRemoved(id));
    expression_marks.clear();
    pass(copy);
    EXPECT_EQ(expression_marks, (std::vector<ExpressionMark>{{3, copy}}));
    clone.reset();
    EXPECT_TRUE(isRemoved(id));
    EXPECT_EQ(log.errors, "");
}

TEST_F(WorldExpressionTest, ElementWritesOnlyWhatDiffersFromTheDefaults) {
    Xml empty("node");
    ASSERT_TRUE(node->saveWorld(&empty));
    EXPECT_FALSE(empty.isChild("size"));
    EXPECT_FALSE(empty.isChild("expression"));

    node->setSize(vec3(1.0f, 2.0f, 1.0f));
    node->setExpression(EXPRESSION_FULL);
    Xml xml("node");
    ASSERT_TRUE(node->saveWorld(&xml));
    // Deleting the first node marks 2, so the marks are cleared after this and not before.
    node.reset();
    expression_marks.clear();
    WorldExpression loaded;
    ASSERT_TRUE(loaded.loadWorld(&xml));
    EXPECT_STREQ(loaded.getExpression(), EXPRESSION_FULL);
    EXPECT_TRUE(loaded.isCompiled());
    EXPECT_EQ(loaded.getSize(), vec3(1.0f, 2.0f, 1.0f));
    // The box is centred on the node, so its maximum is half the size: (1, 2, 1) gives (0.5, 1,
    // 0.5).
    EXPECT_EQ(loaded.getBoundBox().getMax(), vec3(0.5f, 1.0f, 0.5f));
    EXPECT_EQ(expression_marks, (std::vector<ExpressionMark>{{1, &loaded}}));
}

// Restoring stores the ids as saved without compiling or running anything.
TEST_F(WorldExpressionTest, StateKeepsTheIdsWithoutCompiling) {
    node->setSize(vec3(2.0f));
    node->setExpression(EXPRESSION_FULL);
    int id = node->getExpressionID();
    Buffer buffer;
    ASSERT_TRUE(node->saveState(buffer));
    // The record names the node's id: it comes back onto the node itself.
    node->setSize(vec3(1.0f));
    // The same buffer is read back from its start.
    buffer.seekSet(0);
    expression_marks.clear();
    ASSERT_TRUE(node->restoreState(buffer));
    EXPECT_TRUE(expression_marks.empty());
    EXPECT_EQ(node->getExpressionID(), id);
    EXPECT_FALSE(isRemoved(id));
    EXPECT_EQ(node->getSize(), vec3(2.0f));
    EXPECT_STREQ(node->getExpression(), EXPRESSION_FULL);
    pass(node.get());
    // Only 3: the restored node goes on with the expression it had, and its constructor part does
    // not run a second time.
    EXPECT_EQ(expression_marks, (std::vector<ExpressionMark>{{3, node.get()}}));
}

TEST_F(WorldExpressionTest, BadStatesFailTheRestore) {
    struct Case {
        int ids[3];
        const char *error;
    };
    // An id of -1 stands for no expression and is accepted. Below that, or an id such as 3 when
    // this test has compiled nothing, is refused.
    const Case cases[] = {
        {{-2, -1, -1}, "WorldExpression::restoreState(): bad expression id\n"},
        {{-1, 3, -1}, "WorldExpression::restoreState(): bad expression id\n"},
        {{-1, -1, -1}, nullptr},
    };
    for (const Case &c : cases) {
        // Written by hand in the order the restore reads: the three floats of the size, the text,
        // then the three ids.
        Buffer buffer;
        buffer.writeFloat(1.0f);
        buffer.writeFloat(1.0f);
        buffer.writeFloat(1.0f);
        buffer.writeString("");
        for (int id : c.ids)
            buffer.writeInt(id);
        buffer.seekSet(0);
        log.clear();
        WorldExpression restored;
        int ok = restored.restoreState(buffer);
        // All the cases fail to restore, so the return value cannot tell them apart; the logged
        // error shows whether the ids were the cause.
        if (c.error != nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(log.hasError(c.error)) << log.errors;
        } else {
            // The node's own record follows; here it is missing.
            EXPECT_FALSE(ok);
            EXPECT_FALSE(log.hasError("WorldExpression::restoreState(): bad expression id\n"));
        }
    }
}
