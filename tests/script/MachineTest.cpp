// The virtual machine, driven by hand-assembled code: recursion with static locals, yield and
// wait, switch, for and foreach, dynamic calls, and errors that leave the interpreter usable.

#include "Assembler.h"

#include "script/UserArray.h"
#include "tests/support/LogRecorder.h"

#include <functional>
#include <string>

namespace {

// A bound function of the test: pops its arguments, pushes one result.
class TestFunction : public ExternFunctionBase {
public:
    // The count is what a script's call is matched by. The body must pop that many values itself,
    // since run() does not do it.
    TestFunction(int num_args, std::function<int(ValueStack &)> body)
        : num_args(num_args), body(std::move(body)) {}
    // Copies the std::function with its captures, so a clone refers to the same test variables as
    // the original, and these must live as long as either can be called.
    ExternFunctionBase *clone() const override { return new TestFunction(num_args, body); }
    int get_num_args() const override { return num_args; }
    const String &get_args() const override { return no_args; }
    StringStack<256> get_declaration(const char *name) const override { return name; }
    void run(ValueStack &stack) override {
        // The body runs to its end before the result's slot is taken: it may pop arguments or
        // start a nested run, both of which move the top of the stack.
        int result = body(stack);
        stack.push().setInt(result);
    }

private:
    int num_args;
    std::function<int(ValueStack &)> body;
    String no_args;
};

class MachineTest : public ::testing::Test {
protected:
    // note(x) appends x to notes and answers 0.
    int bindNote() {
        // Captures the fixture, so notes collects the values in the order the scripts call note,
        // across all runs of one test.
        as.interpreter.addExternFunction("note", new TestFunction(1, [this](ValueStack &stack) {
                                             notes.push_back(stack.pop().getIntSafe());
                                             return 0;
                                         }));
        return as.interpreter.get_extern_function("note", 1);
    }

    // f(n) { t = n * 10; a = n (as an array id); if (n > 0) f(n - 1); return n + t + a * 100; }
    // Each activation must see its own n, t and array slot after the inner call.
    int recursive() {
        // Returns the function's id. Its upper bits, f >> 16, are the row by which the tests look
        // the function up in the global namespace.
        int f = as.function("f", {"n"});
        int n = as.bodyOf(f)->getVariableID("n");
        int t = as.variable("t", as.bodyOf(f));
        int a = as.bodyOf(f)->addArray(Variable::INT, -1, "a");
        as.emit(Opcode::PUSH_V, {n});
        as.emit(Opcode::MUL_C, {as.intConstant(10)});
        as.emit(Opcode::POP_V, {t});
        as.emit(Opcode::PUSH_V, {n});
        // Stores n as the array's id without creating an array. The slot is just one more value
        // per activation that the recursion has to save.
        as.emit(Opcode::POP_AID, {a});
        // The last operand is a placeholder for the jump's target, filled in by patch once the
        // address after the inner call is known.
        int skip = as.emit(Opcode::JLE_VC, {n, as.intConstant(0), 0});
        as.emit(Opcode::PUSH_V, {n});
        as.emit(Opcode::SUB_C, {as.intConstant(1)});
        as.emit(Opcode::CALLF, {f});
        // The inner result is dropped, so the sum is made from this activation's own values alone.
        as.emit(Opcode::POP);
        as.patch(skip, as.here());
        // For n = 3 this is 3 + 30 + 3 * 100 = 333. The innermost activation sets all three slots
        // to 0, so a slot that was not put back would lower the sum.
        as.emit(Opcode::PUSH_V, {n});
        as.emit(Opcode::ADD_V, {t});
        as.emit(Opcode::PUSH_AID, {a});
        as.emit(Opcode::MUL_C, {as.intConstant(100)});
        as.emit(Opcode::ADD);
        as.emit(Opcode::RET);
        return f;
    }

    Assembler as;
    std::vector<int> notes;
};

TEST_F(MachineTest, RecursionKeepsArgumentsLocalsAndArrayIds) {
    int f = recursive();
    int main = as.emit(Opcode::PUSH_C, {as.intConstant(3)});
    as.emit(Opcode::CALLF, {f});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(main), 333);
    // as.run has already taken the result, so anything left here would be a saved value that was
    // not removed.
    EXPECT_EQ(as.interpreter.getStackDepth(), 0);
    // The depth counts running activations. If it stayed above 0, the next plain call would be
    // taken for a recursion.
    EXPECT_EQ(as.global->getFunction(f >> 16).depth, 0);
}

// The engine enters f itself: that first activation counts, so the recursion inside saves it.
TEST_F(MachineTest, RecursionEnteredFromTheEngineKeepsArguments) {
    int f = recursive();
    // The engine's side pushes the argument itself, as no CALLF precedes the entry.
    as.interpreter.getStack().push().setInt(3);
    // The second argument names the function being entered, so the machine can bind n and count
    // the activation. Code that belongs to no function is run without it.
    EXPECT_EQ(as.run(as.entryOf(f), f), 333);
    EXPECT_EQ(as.interpreter.getStackDepth(), 0);
    EXPECT_EQ(as.global->getFunction(f >> 16).depth, 0);
}

// The engine enters f while f runs (a bound function calling back into the script).
TEST_F(MachineTest, ReentryFromTheEngineKeepsTheRunningActivation) {
    int f = as.function("g", {"n"});
    int n = as.bodyOf(f)->getVariableID("n");
    // Enters the same function with n = 0 while the activation with n = 5 is waiting for this
    // call. The 0 makes the inner run skip the call, so the nesting ends after one level.
    as.interpreter.addExternFunction("reenter", new TestFunction(0, [&](ValueStack &stack) {
                                         stack.push().setInt(0);
                                         return as.run(as.entryOf(f), f);
                                     }));
    int skip = as.emit(Opcode::JLE_VC, {n, as.intConstant(0), 0});
    as.emit(Opcode::CALLEF_DROP, {as.interpreter.get_extern_function("reenter", 0)});
    as.patch(skip, as.here());
    // The inner run wrote 0 into the same static n; reading 5 here shows that the outer value was
    // put back.
    as.emit(Opcode::PUSH_V, {n});
    as.emit(Opcode::RET);
    as.interpreter.getStack().push().setInt(5);
    EXPECT_EQ(as.run(as.entryOf(f), f), 5);
}

TEST_F(MachineTest, YieldResumesAfterItselfAndDropsTheNewArguments) {
    int g = as.function("g", {"x"});
    int x = as.bodyOf(g)->getVariableID("x");
    as.emit(Opcode::PUSH_V, {x});
    as.emit(Opcode::ADD_C, {as.intConstant(1)});
    // The first call leaves here with 5 + 1 = 6. The operand names the function whose next call is
    // to go on behind this instruction.
    as.emit(Opcode::YIELD, {g});
    // The second call starts here instead of at the top. It returns 100, and the caller's 6 must
    // still lie beneath it.
    as.emit(Opcode::POP);
    as.emit(Opcode::PUSH_C, {as.intConstant(100)});
    as.emit(Opcode::RET);
    int main = as.emit(Opcode::PUSH_C, {as.intConstant(5)});
    as.emit(Opcode::CALLF, {g});
    as.emit(Opcode::PUSH_C, {as.intConstant(7)});
    as.emit(Opcode::CALLF, {g});
    as.emit(Opcode::MUL_C, {as.intConstant(1000)});
    as.emit(Opcode::ADD);
    as.emit(Opcode::RET);
    // 6 + 100 * 1000. Had the second call begun at the top, it would have given 7 + 1 = 8 and the
    // sum would be 8006.
    EXPECT_EQ(as.run(main), 100006);
    EXPECT_EQ(as.interpreter.getStackDepth(), 0);
}

// Two call chains suspend; the next round resumes them in the order they suspended, each
// frame continuing with the result of the one resumed before it.
TEST_F(MachineTest, WaitSuspendsCallChainsAndResumesThemInOrder) {
    int note = bindNote();
    int w = as.function("w", {});
    as.emit(Opcode::PUSH_C, {as.intConstant(1)});
    as.emit(Opcode::CALLEF_DROP, {note});
    as.emit(Opcode::PUSH_C, {as.intConstant(-1)});
    // The value pushed before becomes the result of the whole run. WAIT is a single word, so the
    // chain resumes at wait + 1.
    int wait = as.emit(Opcode::WAIT);
    // Reached in the next round: the 5 goes to the suspended caller as if the call had just
    // returned.
    as.emit(Opcode::PUSH_C, {as.intConstant(5)});
    as.emit(Opcode::RET);

    int first = as.emit(Opcode::CALLF, {w});
    // The address at which the caller's frame resumes. It adds 1 to the 5 and notes 6.
    int after_call = as.here();
    as.emit(Opcode::ADD_C, {as.intConstant(1)});
    as.emit(Opcode::CALLEF_DROP, {note});
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::RET);

    // A chain of one frame, with no call in it. Three instructions of two words and the WAIT of
    // one come before its resume address, hence second + 7 below.
    int second = as.emit(Opcode::PUSH_C, {as.intConstant(2)});
    as.emit(Opcode::CALLEF_DROP, {note});
    as.emit(Opcode::PUSH_C, {as.intConstant(-2)});
    as.emit(Opcode::WAIT);
    as.emit(Opcode::PUSH_C, {as.intConstant(22)});
    as.emit(Opcode::CALLEF_DROP, {note});
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::RET);

    EXPECT_EQ(as.run(first), -1);
    EXPECT_EQ(as.run(second), -2);
    // Innermost frame first, each with no thread, each group closed (address -1).
    std::vector<int> groups;
    // Flattened to pairs of address and thread, so that the whole list can be compared at once:
    // two frames and a closing entry for the first chain, one frame and a closing entry for the
    // second.
    for (const Interpreter::SuspendedFrame &frame : as.interpreter.getWaits()) {
        groups.push_back(frame.address);
        groups.push_back(frame.thread);
    }
    EXPECT_EQ(groups,
              (std::vector<int>{wait + 1, -1, after_call, -1, -1, -1, second + 7, -1, -1, -1}));
    // w is suspended and not running, so it must not count as active; otherwise a fresh call of w
    // would be treated as recursion.
    EXPECT_EQ(as.global->getFunction(w >> 16).depth, 0);

    EXPECT_EQ(as.interpreter.runWaits(), 1);
    // 1 and 2 come from the two first runs, 6 and 22 from the round of waits, in the order of
    // suspension.
    EXPECT_EQ(notes, (std::vector<int>{1, 2, 6, 22}));
    EXPECT_EQ(as.interpreter.getWaits().size(), 0);
    EXPECT_EQ(as.interpreter.getStackDepth(), 0);
}

TEST_F(MachineTest, WaitAgainCarriesTheRestOfTheGroup) {
    int note = bindNote();
    int w = as.function("w", {});
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::WAIT);
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::WAIT);
    as.emit(Opcode::PUSH_C, {as.intConstant(3)});
    as.emit(Opcode::RET);
    // The caller's frame has to survive two suspensions of w before it can note the result.
    int main = as.emit(Opcode::CALLF, {w});
    as.emit(Opcode::CALLEF_DROP, {note});
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::RET);

    as.run(main);
    EXPECT_EQ(as.interpreter.runWaits(), 1);
    // The first round only took w from its first WAIT to its second. The caller is not resumed, so
    // nothing is noted yet.
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(as.interpreter.runWaits(), 1);
    // In the second round w returns 3 to its caller, which was carried over behind it.
    EXPECT_EQ(notes, (std::vector<int>{3}));
    EXPECT_EQ(as.interpreter.getWaits().size(), 0);
    EXPECT_EQ(as.interpreter.getStackDepth(), 0);
}

// Case keys are ints: a float switches on its truncation, a string on its length.
TEST_F(MachineTest, SwitchTruncatesTheValue) {
    int v = as.variable("v");
    NameSpace *body = new NameSpace(as.global);
    // The operands are the namespace that holds the cases, the variable to test and the address
    // for a value without a case, patched below.
    int start = as.emit(Opcode::SWITCH, {body->getID(), v, 0});
    std::vector<int> results;
    for (int key : {2, 3, 0}) {
        // Maps the key to the address of the code emitted next. The keys are added out of order,
        // and key 0 is among them to tell a real match from no match.
        body->getCases().append(key)->data = as.here();
        as.emit(Opcode::PUSH_C, {as.intConstant(key * 10)});
        as.emit(Opcode::RET);
    }
    as.patch(start, as.here());
    // The code for unmatched values. Its -1 differs from every result of a case: 20, 30 and 0.
    as.emit(Opcode::PUSH_C, {as.intConstant(-1)});
    as.emit(Opcode::RET);

    struct Case {
        Variable value;
        int expected;
    };
    Variable value;
    std::vector<Case> cases;
    // 2.9 is cut to 2 and gives 20, -0.5 is cut to 0 and gives 0, "abc" has length 3 and gives 30,
    // and 7 has no case and gives -1.
    value.setFloat(2.9f);
    cases.push_back({value, 20});
    value.setDouble(-0.5);
    cases.push_back({value, 0});
    value.setString("abc");
    cases.push_back({value, 30});
    value.setInt(7);
    cases.push_back({value, -1});
    for (const Case &c : cases) {
        // Writes the variable from outside the script: v >> 16 is its row in the global scope. The
        // same code is then run for all four values.
        as.interpreter.getScope(0)->getValue(v >> 16) = c.value;
        EXPECT_EQ(as.run(start), c.expected);
    }
}

TEST_F(MachineTest, ForCountsWithStepOrByOne) {
    int i = as.variable("i");
    int step = as.variable("step");
    int sum = as.variable("sum");
    int start = as.emit(Opcode::MOV_VC, {i, as.intConstant(0)});
    as.emit(Opcode::MOV_VC, {step, as.intConstant(3)});
    as.emit(Opcode::MOV_VC, {sum, as.intConstant(0)});
    int body = as.emit(Opcode::PUSH_V, {sum});
    as.emit(Opcode::ADD_V, {i});
    as.emit(Opcode::POP_V, {sum});
    // Adds step to i and goes back to body while i is below 10: the body sees 0, 3, 6 and 9, and i
    // leaves the loop as 12.
    as.emit(Opcode::FOR_C, {i, as.intConstant(10), step, body});
    // A step of -1 stands for no step variable, which counts by one. The target is the address of
    // this instruction itself, as here() is read before emit adds it, so the loop has no body.
    int by_one = as.emit(Opcode::FOR_V, {i, sum, -1, as.here()});
    as.emit(Opcode::PUSH_V, {i});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 18); // sum 0+3+6+9 = 18, then i counts from 12 to 18

    LogRecorder log;
    Variable counter;
    counter.setVec3(vec3(0.0f));
    // Replaces the counter by a vector, which cannot be incremented, and enters at the second
    // loop. The first loop's program would have set i back to 0.
    as.interpreter.getScope(0)->getValue(i >> 16) = counter;
    EXPECT_EQ(as.run(by_one), -999);
    EXPECT_EQ(log.errors, "Variable::inc(): bad operand\n");
}

TEST_F(MachineTest, ForeachWritesTheLoopVariableBack) {
    int a = as.global->addArray(Variable::INT, -1, "a");
    int v = as.variable("v");
    int sum = as.variable("sum");
    int start = as.emit(Opcode::PUSH_C, {as.intConstant(3)});
    as.emit(Opcode::NEW_ARRAY, {a});
    for (int k = 0; k < 3; k++) {
        as.emit(Opcode::PUSH_C, {as.intConstant(10 * (k + 1))});
        as.emit(Opcode::POP_AC, {a, as.intConstant(k)});
    }
    // Kept as an entry behind the filling of the array, so that the empty case can reuse the
    // loops. It also resets sum, which the previous run left at 63.
    int loops = as.emit(Opcode::MOV_VC, {sum, as.intConstant(0)});
    // The last operand is where to go when the array has no elements; it is patched to the start
    // of the second loop.
    int init = as.emit(Opcode::FOREACH_INIT, {a, v, 0});
    int body = as.emit(Opcode::PUSH_V, {sum});
    as.emit(Opcode::ADD_V, {v});
    as.emit(Opcode::POP_V, {sum});
    // Changes the loop variable after it was added, so the sum still uses 10, 20 and 30 while the
    // elements become 11, 21 and 31.
    as.emit(Opcode::INC_V, {v});
    // Stores v into the current element before it loads the next one, then jumps to body while
    // elements are left.
    as.emit(Opcode::FOREACH_STEP, {a, v, body});
    as.patch(init, as.here());
    int keys = as.emit(Opcode::FOREACHKEY_INIT, {a, v, 0});
    int key_body = as.emit(Opcode::PUSH_V, {sum});
    as.emit(Opcode::ADD_V, {v});
    as.emit(Opcode::POP_V, {sum});
    // This loop puts the keys 0, 1 and 2 into v, which add 3 to the 60 of the first loop.
    as.emit(Opcode::FOREACHKEY_STEP, {a, v, key_body});
    as.patch(keys, as.here());
    as.emit(Opcode::PUSH_V, {sum});
    as.emit(Opcode::RET);

    EXPECT_EQ(as.run(start), 60 + 3);
    EXPECT_EQ(as.interpreter.getVariable("a[0]").getInt(), 11);
    EXPECT_EQ(as.interpreter.getVariable("a[2]").getInt(), 31);

    // An empty array skips both loops.
    int empty = as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::NEW_ARRAY, {a});
    // Skips the code that fills the array, since a size of 0 leaves no element to write. Both
    // loops then leave at once and sum stays 0.
    as.emit(Opcode::JMP, {loops});
    EXPECT_EQ(as.run(empty), 0);
}

TEST_F(MachineTest, DynamicCallsByNameAndId) {
    int note = bindNote();
    (void)note;
    int f = as.function("twice", {"x"});
    int x = as.bodyOf(f)->getVariableID("x");
    as.emit(Opcode::PUSH_V, {x});
    as.emit(Opcode::MUL_C, {as.intConstant(2)});
    as.emit(Opcode::RET);
    Variable name;
    name.setString("twice");
    Variable note_name;
    note_name.setString("note");

    int by_name = as.emit(Opcode::PUSH_C, {as.intConstant(4)});
    as.emit(Opcode::PUSH_C, {as.constant(name)});
    // The operands are the namespace in which a name is looked up and the number of arguments. The
    // name or id lies on top of the arguments.
    as.emit(Opcode::CALLFD, {as.global->getID(), 1});
    as.emit(Opcode::PUSH_C, {as.intConstant(9)});
    // As a value a function is its id plus 1, which leaves 0 free to mean no function. The failing
    // run below uses that 0.
    as.emit(Opcode::PUSH_C, {as.intConstant(f + 1)});
    as.emit(Opcode::CALLFD, {as.global->getID(), 1});
    as.emit(Opcode::ADD);
    as.emit(Opcode::PUSH_C, {as.intConstant(7)});
    as.emit(Opcode::PUSH_C, {as.constant(note_name)});
    // The same instruction reaches a bound function by name. note answers 0, so it leaves the sum
    // at 8 + 18.
    as.emit(Opcode::CALLFD, {as.global->getID(), 1});
    as.emit(Opcode::ADD);
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(by_name), 8 + 18);
    EXPECT_EQ(notes, (std::vector<int>{7}));

    LogRecorder log;
    int bad = as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::CALLFD, {as.global->getID(), 0});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(bad), -999);
    EXPECT_EQ(log.errors, "Machine::do_callfd(): bad function id 0\n");
}

TEST_F(MachineTest, DeleteAcceptsNothingAndRefusesNumbers) {
    LogRecorder log;
    Variable number;
    number.setFloat(1.5f);
    // The int 0 is accepted as nothing to delete and the float 1.5 is refused. The log spans both
    // runs, so its single message shows that the first was silent.
    for (int constant : {as.intConstant(0), as.constant(number)}) {
        int start = as.emit(Opcode::PUSH_C, {constant});
        as.emit(Opcode::CALLCD);
        as.emit(Opcode::PUSH_C, {as.intConstant(1)});
        as.emit(Opcode::RET);
        as.run(start);
    }
    EXPECT_EQ(log.errors, "Machine::do_callcd(): \"float: 1.5\" is not a suitable class\n");
}

// A string popped into a variable moves there from its dead slot: the variable it was pushed
// from keeps its own text, and an append to one changes only that one.
TEST_F(MachineTest, PoppedStringsLeaveTheirSourceAlone) {
    int a = as.variable("a");
    int b = as.variable("b");
    Variable abc;
    abc.setString("abc");
    Variable d;
    d.setString("d");
    int start = as.emit(Opcode::PUSH_C, {as.constant(abc)});
    as.emit(Opcode::POP_V, {a});
    // Puts a copy of a on the stack, which the next POP_V moves into b. If text were moved out of
    // a itself, the later sum would be "d" and not "abcd".
    as.emit(Opcode::PUSH_V, {a});
    as.emit(Opcode::POP_V, {b});
    as.emit(Opcode::PUSH_V, {a});
    as.emit(Opcode::PUSH_C, {as.constant(d)});
    as.emit(Opcode::ADD);
    as.emit(Opcode::POP_V, {a});
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 0);
    // Only a received the "d"; b and the value the constant was made from still read "abc".
    EXPECT_STREQ(as.global->getValue(a >> 16).getStringSafe(), "abcd");
    EXPECT_STREQ(as.global->getValue(b >> 16).getStringSafe(), "abc");
    EXPECT_STREQ(abc.getStringSafe(), "abc");
    EXPECT_STREQ(as.interpreter.getConstants()[as.constant(abc)].getStringSafe(), "abc");
}

// PUSH_VT and ADD_VT add to the variable in place; a run that starts in between (here from a
// bound function) first gives the slot the copy, so the run's change of the variable is
// overwritten as it would be after PUSH_V. Unpaired, ADD_VT adds the values on the stack, and a
// PUSH_VT whose run ended leaves nothing behind for later runs.
TEST_F(MachineTest, AdditionInPlaceKeepsTheOrderOfTheCopy) {
    int a = as.variable("a");
    Variable abc, zzz, d;
    abc.setString("abc");
    zzz.setString("zzz");
    d.setString("d");
    int change = as.emit(Opcode::MOV_VC, {a, as.constant(zzz)});
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::RET);
    // A call of this function starts a run in the middle of another one and sets a to "zzz" there.
    // The 5 is what the outer script receives.
    as.interpreter.addExternFunction("change", new TestFunction(0, [&](ValueStack &) {
                                         as.run(change);
                                         return 5;
                                     }));
    int abc_constant = as.constant(abc);
    // Puts a back to "abc". It runs before each case, because the cases change a.
    int reset = as.emit(Opcode::MOV_VC, {a, abc_constant});
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::RET);
    auto text = [&] { return std::string(as.global->getValue(a >> 16).getStringSafe()); };

    // The pair works on a itself: "abc" and "d" become "abcd" in the variable, and no value stays
    // on the stack.
    int in_place = as.emit(Opcode::PUSH_VT, {a});
    as.emit(Opcode::PUSH_C, {as.constant(d)});
    as.emit(Opcode::ADD_VT, {a});
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::RET);
    // The nested run sets a to "zzz" between the two halves. The text pushed first must still be
    // "abc", so the sum "abc5" replaces "zzz".
    int nested = as.emit(Opcode::PUSH_VT, {a});
    as.emit(Opcode::CALLEF, {as.interpreter.get_extern_function("change", 0)});
    as.emit(Opcode::ADD_VT, {a});
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::RET);
    // ADD_VT without PUSH_VT takes both operands from the stack: "zzz" and "d" give "zzzd", and
    // the old "abc" of a plays no part.
    int unpaired = as.emit(Opcode::PUSH_C, {as.constant(zzz)});
    as.emit(Opcode::PUSH_C, {as.constant(d)});
    as.emit(Opcode::ADD_VT, {a});
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::RET);
    // PUSH_VT is followed by a plain POP, so the run ends without the addition it announced.
    int dangling = as.emit(Opcode::PUSH_VT, {a});
    as.emit(Opcode::POP);
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::RET);
    // Run after the dangling case. Its nested run would trigger a leftover copy into a stack slot;
    // with none left, the 7 stays intact and 7 + 5 = 12.
    int later = as.emit(Opcode::PUSH_C, {as.intConstant(7)});
    as.emit(Opcode::CALLEF, {as.interpreter.get_extern_function("change", 0)});
    as.emit(Opcode::ADD);
    as.emit(Opcode::RET);

    struct Case {
        int address;
        const char *text;
    };
    for (const Case &c : {Case{in_place, "abcd"}, Case{nested, "abc5"}, Case{unpaired, "zzzd"}}) {
        EXPECT_EQ(as.run(reset), 0);
        EXPECT_EQ(as.run(c.address), 0);
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(as.interpreter.getStackDepth(), 0);
    }
    // The index was kept from the start, so this reads the very constant that reset copies into a:
    // the additions in place changed the variable and not its source.
    EXPECT_STREQ(as.interpreter.getConstants()[abc_constant].getStringSafe(), "abc");
    EXPECT_EQ(as.run(reset), 0);
    EXPECT_EQ(as.run(dangling), 0);
    EXPECT_EQ(as.run(later), 12);
}

TEST_F(MachineTest, ComputedGotoFindsLabels) {
    Variable label;
    label.setString("there");
    int start = as.emit(Opcode::PUSH_C, {as.constant(label)});
    as.emit(Opcode::GOTOD);
    as.emit(Opcode::PUSH_C, {as.intConstant(1)});
    as.emit(Opcode::RET);
    // The label is entered after GOTOD was emitted, which is enough because the name is looked up
    // when the jump runs. The code that returns 1 is jumped over.
    as.interpreter.getLabels().append("there")->data = as.here();
    as.emit(Opcode::PUSH_C, {as.intConstant(2)});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 2);
}

// Each error is reported, the value stack returns to the depth of its entry and the function
// depths to 0, and the interpreter runs the next program as before.
TEST_F(MachineTest, ErrorsLeaveTheInterpreterUsable) {
    // Emitted ahead of the failing programs and run after every one of them, to show that a
    // failure does not affect the next run.
    int good = as.emit(Opcode::PUSH_C, {as.intConstant(42)});
    as.emit(Opcode::RET);

    int unknown = as.here();
    // The word 200, 0xc8 in the message, is written straight into the code because it has no
    // opcode that emit could name.
    as.interpreter.getCode().append(200);

    int values = as.emit(Opcode::PUSH_C, {as.intConstant(1)});
    // Jumps back to the push without ever popping, so the value stack is the one thing that grows.
    as.emit(Opcode::JMP, {values});

    int frames = as.function("deep", {});
    // Calls itself with no arguments or locals, so an activation saves no values and the frames
    // run out first.
    as.emit(Opcode::CALLF, {frames});

    int recursion = as.function("locals", {});
    // Three locals a level: the values run out before the frames do.
    for (const char *local : {"x", "y", "z"}) {
        as.variable(local, as.bodyOf(recursion));
    }
    as.emit(Opcode::CALLF, {recursion});

    struct Case {
        int address;
        int function;
        std::string error;
    };
    char unknown_text[80];
    // The message contains the address of the bad word, which depends on the code emitted before,
    // so the expected text is built at run time.
    snprintf(unknown_text, sizeof(unknown_text),
             "Machine::run(): unknown opcode 0xc8 at 0x%08x address\n", unknown);
    const Case cases[] = {
        {unknown, -1, unknown_text},
        {values, -1, "Interpreter::push(): stack overflow\n"},
        {as.entryOf(frames), frames, "Machine::run(): frame stack overflow\n"},
        {as.entryOf(recursion), recursion, "Interpreter::push(): stack overflow\n"},
    };
    for (const Case &c : cases) {
        // A recorder per case keeps the messages apart; each run must report its own error and no
        // second one.
        LogRecorder log;
        EXPECT_EQ(as.run(c.address, c.function), -999);
        EXPECT_EQ(log.errors, c.error);
        EXPECT_EQ(as.interpreter.getStackDepth(), 0);
        // The failing recursions leave many activations open. Their counts must be brought back to
        // 0, since no RET will do it.
        EXPECT_EQ(as.global->getFunction(frames >> 16).depth, 0);
        EXPECT_EQ(as.global->getFunction(recursion >> 16).depth, 0);
        EXPECT_EQ(as.run(good), 42);
    }
}

// The object instructions refuse a value that is no script object, and the machine goes on.
TEST_F(MachineTest, ObjectInstructionsRefuseOtherValues) {
    const int object_instructions[] = {Opcode::SET_OBJECT, Opcode::PUSH_MEMBER,
                                       Opcode::SWIZZLE_MEMBER, Opcode::END_OBJECT};
    int good = as.emit(Opcode::PUSH_C, {as.intConstant(1)});
    as.emit(Opcode::RET);
    for (int op : object_instructions) {
        int start = as.emit(Opcode::PUSH_C, {as.intConstant(5)});
        as.interpreter.getCode().append(op);
        // Fills in as many zero operands as the instruction has, so that the code emitted for the
        // next one starts on a whole instruction. No RET is needed, as the run fails first.
        for (int i = 0; i < Opcode::getNumOperands(op); i++) {
            as.interpreter.getCode().append(0);
        }
        LogRecorder log;
        EXPECT_EQ(as.run(start), -999);
        // Looks for the end of the message alone, so the same check serves all four instructions.
        EXPECT_NE(log.errors.find("is not a user class\n"), std::string::npos) << log.errors;
        EXPECT_EQ(as.run(good), 1);
    }
}

// A failing nested run (a bound function calling back into the script) puts the stack back
// to its own entry depth, so the script that called the bound function goes on.
TEST_F(MachineTest, ErrorInNestedRunKeepsTheOuterStack) {
    int bad = as.here();
    as.interpreter.getCode().append(200);
    as.interpreter.addExternFunction("inner", new TestFunction(0, [&](ValueStack &) {
                                         // Catches the message of the nested run, which is
                                         // expected and not part of what the outer program is
                                         // tested for.
                                         LogRecorder log;
                                         return as.run(bad);
                                     }));
    int start = as.emit(Opcode::PUSH_C, {as.intConstant(7)});
    as.emit(Opcode::PUSH_C, {as.intConstant(8)});
    // The nested run's -999 becomes the function's result and is dropped. Had the failure emptied
    // the whole stack, the 7 and 8 below would be gone and the sum would not be 15.
    as.emit(Opcode::CALLEF_DROP, {as.interpreter.get_extern_function("inner", 0)});
    as.emit(Opcode::ADD);
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 15);
}

// Conditions read getIntSafe: a string is true when not empty, a float when it truncates to
// something other than 0.
TEST_F(MachineTest, JumpsTestTheIntegerValue) {
    struct Case {
        Variable value;
        // 1 when JZ jumps, which means that the value reads as 0.
        int taken;
    };
    std::vector<Case> cases(5);
    cases[0].value.setString("");
    cases[0].taken = 1;
    cases[1].value.setString("x");
    cases[1].taken = 0;
    // 0.5 truncates to 0 and the jump is taken; -1.5 truncates to -1 and it is not.
    cases[2].value.setFloat(0.5f);
    cases[2].taken = 1;
    cases[3].value.setDouble(-1.5);
    cases[3].taken = 0;
    // The bit set here lies above the low 32, so the value reads as the int 0 and the jump is
    // taken although the long itself is not 0.
    cases[4].value.setLong(1LL << 32);
    cases[4].taken = 1;
    for (const Case &c : cases) {
        int start = as.emit(Opcode::PUSH_C, {as.constant(c.value)});
        int jump = as.emit(Opcode::JZ, {0});
        as.emit(Opcode::PUSH_C, {as.intConstant(0)});
        as.emit(Opcode::RET);
        // The jump leads to the code that returns 1, while falling through returns 0, so the
        // result tells directly which way was taken.
        as.patch(jump, as.here());
        as.emit(Opcode::PUSH_C, {as.intConstant(1)});
        as.emit(Opcode::RET);
        EXPECT_EQ(as.run(start), c.taken);
    }
}

TEST_F(MachineTest, CallAndStackFormsOfOperators) {
    int v = as.variable("v");
    int sub = as.emit(Opcode::PUSH_C, {as.intConstant(6)});
    // Passes the 6 through the register and back, so the value that RET leaves to the caller has
    // been through both instructions.
    as.emit(Opcode::POP_R1);
    as.emit(Opcode::PUSH_R1);
    as.emit(Opcode::RET);
    int start = as.emit(Opcode::MOV_VC, {v, as.intConstant(5)});
    // A plain call of an address, not of a function: the 6 stays on the stack and becomes the left
    // operand of the shift.
    as.emit(Opcode::CALL, {sub});  // 6
    as.emit(Opcode::PUSH_V, {v});  // 6 5
    // 6 << 5 is 192, and 192 - 27 * 7 leaves 3 for MOD. The complement of -3 is 2, so the
    // comparison with 2 gives 1.
    as.emit(Opcode::SHL);          // 192
    as.emit(Opcode::PUSH_C, {as.intConstant(7)});
    as.emit(Opcode::MOD);          // 3
    as.emit(Opcode::NEG);          // -3
    as.emit(Opcode::COMPL);        // 2
    as.emit(Opcode::EQ_C, {as.intConstant(2)}); // 1
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 1);

    LogRecorder log;
    int zero = as.emit(Opcode::PUSH_C, {as.intConstant(1)});
    // An integer division by 0 ends the run with an error that names the operator, and the machine
    // reports it like any other failure.
    as.emit(Opcode::DIV_C, {as.intConstant(0)});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(zero), -999);
    EXPECT_NE(log.errors.find("Variable::div()"), std::string::npos) << log.errors;
}

} // namespace
