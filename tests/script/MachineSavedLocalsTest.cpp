// The locals that a recursing call saves for its caller hold references to script objects like
// any value: once a return has put them back, or a failing run has dropped them, no saved copy
// keeps an object alive past the collection that follows the engine's call.

#include "ScriptFixture.h"

namespace {

// Each activation makes a token and keeps it in its static local, which every return gives back
// to the caller: of walk(3)'s four tokens only the outermost one stays named.
const char *const savedLocalsTokens = R"(
int destroyed = 0;
class Token {
    int depth;
    ~Token() { destroyed++; }
};
int walk(int depth, int fail) {
    Token t = new Token();
    t.depth = depth;
    if (depth == 0 && fail) throw("deep\n");
    if (depth > 0) walk(depth - 1, fail);
    return t.depth;
}
int run(int fail) { return walk(3, fail); }
int count() { return destroyed; }
)";

class MachineSavedLocals : public ScriptFixture {
protected:
    // The tokens destroyed after run(fail) and the collection after a later call.
    int destroyedAfter(int fail) {
        Variable ret;
        interpreter.runFunction(ret, "run", 1, "int", &fail);
        interpreter.runFunction(ret, "count");
        interpreter.runFunction(ret, "count");
        return ret.getInt();
    }
};

TEST_F(MachineSavedLocals, ReleaseTheirObjectsOnReturnAndOnFailure) {
    struct Case {
        int fail;
        int destroyed; // the innermost token outlives a failing run in the local it was left in
        const char *errors;
    };
    const Case cases[] = {
        {0, 3, ""},
        {1, 3, "throw(): deep\n"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(compile(savedLocalsTokens)) << log.errors;
        EXPECT_EQ(destroyedAfter(c.fail), c.destroyed) << "fail " << c.fail;
        EXPECT_EQ(log.errors, c.errors) << "fail " << c.fail;
        EXPECT_EQ(interpreter.getStackDepth(), 0);
        interpreter.clear();
    }
}

} // namespace
