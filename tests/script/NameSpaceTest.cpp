// Scopes: declarations and their limits, the lookup order, the save of locals, the check after
// compiling and the saved form.

#include "Assembler.h"
#include "VariableValues.h"

#include "corelib/Buffer.h"
#include "tests/support/LogRecorder.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The text of the script error that an action raises, or "" when it raises none.
template <class Action>
std::string errorOf(Action action) {
    try {
        action();
    } catch (const char *text) {
        return text;
    }
    return "";
}

class NameSpaceTest : public ::testing::Test {
protected:
    // A function of the global scope with n arguments, as the compiler declares it.
    int declare(const char *name, int n) {
        int id = global->addFunction(name, n);
        for (int i = 0; i < n; i++) {
            global->getFunction(id >> 16).arguments.append(NameSpace::ArgumentDecl());
        }
        return id;
    }

    Assembler as;
    NameSpace *global = as.global;
};

// A name of any kind in a nearer scope hides the outer name from the is* lookups; the get*
// lookups have no shadowing step.
TEST_F(NameSpaceTest, InnerNamesShadowOuterOnesForIsLookupsOnly) {
    int constant = global->addConstant("x", intValue(5));
    global->addVariable(Variable::INT, -1, "y");
    NameSpace *inner = new NameSpace(global);
    inner->addVariable(Variable::INT, -1, "x");
    inner->addArray(Variable::INT, -1, "y");

    EXPECT_EQ(inner->isConstant("x"), 0);
    EXPECT_EQ(inner->getConstant("x"), constant);
    EXPECT_EQ(inner->isVariable("y"), 0);
    EXPECT_EQ(inner->getVariableID("y") & 0xffff, global->getID());
    EXPECT_EQ(inner->isArray("y"), 1);
    EXPECT_EQ(global->isArray("y"), 0);
}

TEST_F(NameSpaceTest, QualifiedNames) {
    NameSpace *a = new NameSpace(global, "a");
    NameSpace *b = new NameSpace(a, "b");
    int g = global->addVariable(Variable::INT, -1, "g");
    int v = b->addVariable(Variable::INT, -1, "v");
    int w = a->addVariable(Variable::INT, -1, "w");
    NameSpace *other = new NameSpace(global);

    EXPECT_EQ(other->getVariableID("a::b::v"), v);
    EXPECT_EQ(b->getVariableID("::g"), g);
    EXPECT_EQ(b->getVariableID("a::w"), w);
    // The last part is looked up only in its own scope: parents are cut off.
    EXPECT_EQ(other->isVariable("a::b::g"), 0);
    EXPECT_EQ(other->isVariable("a::b::w"), 0);
    // An unknown qualifier is simply not found, even for a get lookup.
    EXPECT_EQ(other->getVariableID("zz::v"), -1);
    EXPECT_EQ(errorOf([&] { other->getVariableID("nothing"); }),
              "NameSpace::getVariableID(): can't find \"nothing\" variable\n");
    std::string prefix;
    StringStack<256> text;
    b->getPrefix(text);
    EXPECT_STREQ(text.get(), "a::b::");
    EXPECT_EQ(global->findNameSpace("a::b"), b);
    EXPECT_EQ(global->findNameSpace("a::c"), nullptr);
}

TEST_F(NameSpaceTest, UsingsAreSearchedLast) {
    NameSpace *lib = new NameSpace(global, "lib");
    int f = lib->addFunction("f", 0);
    NameSpace *user = new NameSpace(global);
    NameSpace *inner = new NameSpace(user);
    EXPECT_EQ(inner->isFunction("f"), 0);
    user->addUsing(lib);
    user->addUsing(lib);
    EXPECT_EQ(inner->getFunctionID("f", 0), f);
}

TEST_F(NameSpaceTest, UnnamedConstantsShareEqualValuesOfTheSameType) {
    Variable half;
    half.setFloat(2.5f);
    Variable zero;
    zero.setFloat(0.0f);
    Variable negative_zero;
    negative_zero.setFloat(-0.0f);
    Variable one_float;
    one_float.setFloat(1.0f);

    int first = global->addConstant(half);
    EXPECT_EQ(global->addConstant(half), first);
    EXPECT_EQ(global->addConstant(zero), global->addConstant(negative_zero));
    EXPECT_NE(global->addConstant(intValue(1)), global->addConstant(one_float));
    // A named constant never reuses a value.
    EXPECT_NE(global->addConstant("h", half), first);
}

// Exactly equal values of one type share the first slot that holds them, however the slot got
// into the table; values that differ only in bytes a text would end at stay apart.
TEST_F(NameSpaceTest, UnnamedConstantsFindTheFirstEqualSlot) {
    Vector<Variable> &table = as.interpreter.getConstants();
    const Variable distinct[] = {intValue(0),        intValue(256),     intValue(65536),
                                 longValue(256),     doubleValue(256),  stringValue(""),
                                 stringValue("256"), stringValue("25"), doubleValue(-1e300)};
    std::vector<int> slots;
    for (const Variable &value : distinct) {
        slots.push_back(global->addConstant(value));
    }
    for (size_t i = 0; i < slots.size(); i++) {
        EXPECT_EQ(global->addConstant(distinct[i]), slots[i]) << i;
        for (size_t j = 0; j < i; j++) {
            EXPECT_NE(slots[i], slots[j]) << i << " " << j;
        }
    }
    // The optimizer appends to the table itself; a later search finds its slot, and a
    // duplicate appended after it never replaces the first.
    table.append(intValue(7));
    int seven = table.size() - 1;
    table.append(intValue(7));
    EXPECT_EQ(global->addConstant(intValue(7)), seven);
    // NaN equals nothing, not even itself.
    EXPECT_NE(global->addConstant(doubleValue(NAN)), global->addConstant(doubleValue(NAN)));
}

TEST_F(NameSpaceTest, ConstantRecordsStopAtTheLimit) {
    for (int i = 0; i < NameSpace::MAX_ENTRIES; i++) {
        global->addConstant(String::format("c%d", i).get(), intValue(i));
    }
    EXPECT_EQ(errorOf([&] { global->addConstant(intValue(1)); }),
              "NameSpace::addConstant(): maximum constants count per namespace is 32767\n");
}

TEST_F(NameSpaceTest, FunctionsByArgumentCountAndDefaults) {
    int f2 = declare("f", 2);
    global->getFunction(f2 >> 16).arguments[1].default_value = "1";

    EXPECT_EQ(global->getFunctionID("f", 2), f2);
    EXPECT_EQ(global->getFunctionID("f", 1), f2);
    EXPECT_EQ(global->isFunction("f", 1), 0);
    EXPECT_EQ(global->isFunction("f"), 1);
    EXPECT_EQ(errorOf([&] { global->getFunctionID("f", 0); }),
              "NameSpace::getFunctionID(): can't find \"f\" function\n");

    int f1 = declare("f", 1);
    EXPECT_EQ(global->getFunctionID("f", 1), f1);
}

TEST_F(NameSpaceTest, DuplicateAndReservedNamesAreRefused) {
    declare("f", 1);
    declare("f", 2);
    struct Case {
        std::function<void()> action;
        const char *error;
    };
    const Case cases[] = {
        {[&] { global->addFunction("f", 1); },
         "NameSpace::addFunction(): \"f\" function with 1 arguments is already defined\n"},
        {[&] { global->addVariable(Variable::INT, -1, "f"); },
         "NameSpace::addVariable(): name \"f\" is already defined\n"},
        {[&] { global->addVariable(Variable::INT, -1, "wait"); },
         "NameSpace::addVariable(): name \"wait\" is already defined\n"},
        {[&] { global->addArray(Variable::INT, -1, "wait"); },
         "NameSpace::addArray(): name \"wait\" is already defined\n"},
        {[&] { global->addConstant("wait", intValue(1)); },
         "NameSpace::addConstant(): name \"wait\" is already defined\n"},
        {[&] { global->addFunction("wait", 0); },
         "NameSpace::addFunction(): name \"wait\" is already defined\n"},
        {[&] { global->addClass("wait"); },
         "NameSpace::addClass(): name \"wait\" is already defined\n"},
        {[&] { global->addVariable(Variable::INT, -1, "a::b"); },
         "NameSpace::checkName(): bad name \"a::b\"\n"},
        {[&] { new NameSpace(global, "a:b"); },
         "NameSpace::NameSpace(): bad namespace name \"a:b\"\n"},
        {[&] { global->renameVariable("nothing", "other"); },
         "NameSpace::renameVariable(): can't find \"nothing\" variable\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(errorOf(c.action), c.error);
    }
}

TEST_F(NameSpaceTest, CheckWarnsOfUnusedNamesAndFailsOnMissingBodies) {
    LogRecorder log;
    NameSpace *a = new NameSpace(global, "a");
    a->addVariable(Variable::INT, -1, "unused");
    a->addVariable(Variable::INT, -1, "used");
    a->addVariable(Variable::INT, -1, nullptr);
    a->isVariable("used");
    a->check();
    EXPECT_EQ(log.warnings, "NameSpace::check(): unused variable \"a::unused\"\n");

    int f = a->addFunction("f", 0);
    EXPECT_EQ(errorOf([&] { a->check(); }),
              "NameSpace::check(): function \"a::f\" with 0 arguments is not defined\n");
    a->getFunction(f >> 16).entry = 0;
    NameSpace *body = new NameSpace(a);
    body->function = f;
    body->addArray(Variable::INT, -1, "list");
    log.clear();
    body->check();
    EXPECT_EQ(log.warnings, "NameSpace::check(): unused array \"list\" in \"a::f\" function\n");
}

TEST_F(NameSpaceTest, TheLastScopeIdIs65534) {
    for (int i = 1; i < NameSpace::MAX_SCOPES; i++) {
        NameSpace *parent = as.interpreter.getScope(i < 256 ? 0 : i % 255 + 1);
        new NameSpace(parent);
    }
    EXPECT_EQ(as.interpreter.getNumScopes(), 65535);
    EXPECT_EQ(errorOf([&] { new NameSpace(global); }),
              "NameSpace::NameSpace(): maximum namespace is 65535\n");
}

// A scope's children are counted in 16 bits: one more is an error, not an overflow.
TEST_F(NameSpaceTest, ChildScopesStopAtTheLimit) {
    for (int i = 0; i < NameSpace::MAX_ENTRIES; i++) {
        new NameSpace(global);
    }
    EXPECT_EQ(errorOf([&] { new NameSpace(global); }),
              "NameSpace::NameSpace(): maximum child namespace count is 32767\n");
    EXPECT_EQ(as.interpreter.getNumScopes(), NameSpace::MAX_ENTRIES + 1);
}

// The storage of a function's locals: every value of its scopes, parents first, then every
// array id; a declaration made later shows in the next listing.
TEST_F(NameSpaceTest, LocalsListTheStorageOfTheScopesThatHoldSome) {
    NameSpace *body = new NameSpace(global);
    new NameSpace(body);
    NameSpace *nested = new NameSpace(body);
    body->addVariable(Variable::INT, -1, "x");
    nested->addVariable(Variable::INT, -1, "y");
    int list = nested->addArray(Variable::INT, -1, "list");

    const NameSpace::Locals &locals = body->getLocals(1);
    ASSERT_EQ(locals.values.size(), 2);
    ASSERT_EQ(locals.array_ids.size(), 1);
    EXPECT_EQ(locals.count, 3);
    EXPECT_EQ(locals.values[0], &body->getValue(0));
    EXPECT_EQ(locals.values[1], &nested->getValue(0));
    EXPECT_EQ(*locals.array_ids[0], nested->getArrayId(list >> 16));

    nested->addVariable(Variable::INT, -1, "z");
    EXPECT_EQ(body->getLocals(2).count, 4);
    EXPECT_EQ(body->getLocals(2).values[2], &nested->getValue(1));
}

// The saved form of a tree restores into a fresh interpreter and saves again byte for byte.
TEST_F(NameSpaceTest, SavedFormRoundTrips) {
    NameSpace *a = new NameSpace(global, "a");
    a->addConstant("k", intValue(3));
    int v = a->addVariable(Variable::STRING, -1, "v");
    a->getValue(v >> 16).setString("text");
    a->addArray(Variable::FLOAT, -1, "list");
    int f = as.function("f", {"p", "q"});
    global->getFunction(f >> 16).arguments[1].default_value = "2";
    global->addClass("C");
    as.bodyOf(f)->getCases().append(4)->data = 17;

    Buffer saved;
    as.interpreter.save_scopes(&saved);
    Interpreter other;
    saved.seekSet(0);
    other.restore_scopes(&saved);
    Buffer again;
    other.save_scopes(&again);
    ASSERT_EQ(again.getSize(), saved.getSize());
    EXPECT_EQ(std::memcmp(again.getData(), saved.getData(), saved.getSize()), 0);

    Interpreter::Entry entry(&other);
    NameSpace *restored = other.getGlobal();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getVariableID("a::v"), v);
    EXPECT_EQ(restored->getFunctionID("f", 1), f);
    EXPECT_EQ(other.getVariable("a::v").getString(), "text");
}

// Every single damaged byte of a saved tree either restores or raises a script error; the
// interpreter stays usable either way (the sanitizers watch the reads).
TEST_F(NameSpaceTest, DamagedSavedFormsNeverCrash) {
    NameSpace *a = new NameSpace(global, "a");
    a->addVariable(Variable::STRING, -1, "v");
    as.function("f", {"p"});
    global->addClass("C");
    Buffer saved;
    as.interpreter.save_scopes(&saved);
    Interpreter other;
    for (int position = 0; position < saved.getSize(); position++) {
        for (unsigned char damage : {0x00, 0x01, 0x7f, 0xff}) {
            Buffer damaged;
            damaged.write(saved.getData(), 1, saved.getSize());
            damaged.getData()[position] = damage;
            damaged.seekSet(0);
            errorOf([&] { other.restore_scopes(&damaged); });
            other.clear();
            EXPECT_EQ(other.getStackDepth(), 0);
        }
    }
}

// A refused restore frees the scopes it made one by one; a value of a later scope that holds an
// object of a class of an earlier one finds no class then, instead of reading a scope already
// freed (which only the fuzz build's allocator reports; the kept cache input replays it there).
TEST_F(NameSpaceTest, RefusedSavedFormsFreeScopesWhoseValuesHoldObjects) {
    int c = global->addClass("C");
    NameSpace *a = new NameSpace(global, "a");
    int v = a->addVariable(Variable::USER_CLASS, c, "v");
    a->getValue(v >> 16).setUserClass(c, 0, 0);
    NameSpace *b = new NameSpace(global, "b");
    b->addVariable(Variable::STRING, -1, "w");
    Buffer saved;
    as.interpreter.save_scopes(&saved);
    Interpreter other;
    int refused = 0;
    for (int position = 0; position < saved.getSize(); position++) {
        Buffer damaged;
        damaged.write(saved.getData(), 1, saved.getSize());
        damaged.getData()[position] = 0xff;
        damaged.seekSet(0);
        if (!errorOf([&] { other.restore_scopes(&damaged); }).empty()) {
            refused++;
            EXPECT_EQ(other.getGlobal(), nullptr) << position;
        }
        other.clear();
    }
    EXPECT_GT(refused, 0);
}

TEST_F(NameSpaceTest, DamagedTreesAreRefused) {
    new NameSpace(global, "a");
    Buffer saved;
    as.interpreter.save_scopes(&saved);
    // Scope 1 names scope 1 as its own parent instead of scope 0.
    unsigned char *data = saved.getData();
    int second = 4 + 4 + 4 + 4 + 4 + 5 + 4 + 4 + 1 + 4 * 9;
    ASSERT_EQ(data[second], 1);
    data[second + 4] = 1;
    saved.seekSet(0);
    Interpreter other;
    EXPECT_EQ(errorOf([&] { other.restore_scopes(&saved); }),
              "Interpreter::restore_scopes(): bad namespace tree\n");
    EXPECT_EQ(other.getGlobal(), nullptr);
}

} // namespace
