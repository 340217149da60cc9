// The interpreter object: the registry, the current interpreter, globals by name, array ids,
// the fixed stacks and the opcode table it shares with the compiler.

#include "Assembler.h"

#include "FakeHooks.h"
#include "script/UserArray.h"
#include "tests/support/LogRecorder.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Drives an Interpreter through its C++ calls and compares both the returned values and the exact
// text of logged or thrown errors. The two classes at the top are minimal extern bindings that
// fill the registry. Tests that need a loaded program take an Assembler, which owns an interpreter
// with a global namespace and lets bytecode be emitted by hand. Interpreters are local to a test,
// but the current interpreter and the current hooks are shared by the whole process, so each
// enter() has to be paired with a leave() before a test ends. The last test reads the static
// opcode table and needs no interpreter.
class CountFunction : public ExternFunctionBase {
public:
    explicit CountFunction(int num_args) : num_args(num_args) {}
    ExternFunctionBase *clone() const override { return new CountFunction(num_args); }
    int get_num_args() const override { return num_args; }
    const String &get_args() const override { return no_args; }
    StringStack<256> get_declaration(const char *name) const override { return name; }
    // Replaces the arguments by one result, so the stack depth changes by 1 - num_args: two
    // arguments leave it one lower, none leaves it one higher.
    void run(ValueStack &stack) override {
        for (int i = 0; i < num_args; i++) {
            stack.pop();
        }
        stack.push().setInt(num_args);
    }

private:
    int num_args;
    // get_args() returns a reference, so the empty string has to live as long as the object; a
    // local would dangle.
    String no_args;
};

class ConstantVariable : public ExternVariableBase {
public:
    ExternVariableBase *clone() const override { return new ConstantVariable(); }
    StringStack<256> get_declaration(const char *name) const override { return name; }
    // Three different components, so that a result shows which one an element or swizzle
    // instruction picked.
    void get_value(Variable &ret) const override { ret.setVec3(vec3(1.0f, 2.0f, 3.0f)); }
};

TEST(InterpreterTest, FunctionsRegisterByNameAndCount) {
    LogRecorder log;
    Interpreter interpreter;
    interpreter.addExternFunction("f", new CountFunction(1));
    interpreter.addExternFunction("g", new CountFunction(0));
    interpreter.addExternFunction("f", new CountFunction(2));
    // The registry must not take over an object it refuses: this one lives on the test's stack and
    // must not be deleted.
    CountFunction refused(1);
    interpreter.addExternFunction("f", &refused);
    EXPECT_EQ(log.errors,
              "Interpreter::addExternFunction(): \"f\" function with 1 arguments is already defined\n");

    EXPECT_EQ(interpreter.getExternFunction("f", 2)->get_num_args(), 2);
    // The core library's functions come first; "g" stands between the two "f".
    int first = interpreter.get_extern_function("::f", 1);
    // A leading "::" finds the same entry as the plain name, and the numeric id leads to the same
    // object as the lookup by name and count.
    EXPECT_EQ(interpreter.getExternFunction(first), interpreter.getExternFunction("f", 1));
    // Ids follow the order of registration across names: f/1 is first, g/0 is first + 1, f/2 is
    // first + 2.
    EXPECT_EQ(interpreter.get_extern_function("f", 2), first + 2);
    // Drops the refusal logged above, so that the next comparison covers the failed lookups alone.
    log.clear();
    EXPECT_EQ(interpreter.getExternFunction("f", 3), nullptr);
    EXPECT_EQ(interpreter.getExternFunction("h", 0), nullptr);
    // A known name with the wrong count reports that count; an unknown name is reported without
    // one.
    EXPECT_EQ(log.errors,
              "Interpreter::getExternFunction(): can't find \"f\" extern function with 3 arguments\n"
              "Interpreter::getExternFunction(): can't find \"h\" extern function\n");
}

// Thousands of names, as an engine interpreter binds: names sharing long prefixes, one longer
// than the table's text blocks, overloads registered long after their first entry.
TEST(InterpreterTest, ManyNamesEachFindTheirOwnEntries) {
    LogRecorder log;
    Interpreter interpreter;
    const std::string long_name(5000, 'n');
    std::vector<std::string> names;
    for (int i = 0; i < 3000; i++) {
        names.push_back("engine.world.nodes.get_node_by_index_" + std::to_string(i));
    }
    names.push_back(long_name);
    for (const std::string &name : names) {
        interpreter.addExternFunction(name.c_str(), new CountFunction(1));
        interpreter.addExternVariable(name.c_str(), new ConstantVariable());
    }
    // Adds a second overload to indices 0, 7, 14 and so on, once all the first entries exist. The
    // long name sits at index 3000, and 3000 % 7 is 4, so it keeps a single entry.
    for (size_t i = 0; i < names.size(); i += 7) {
        interpreter.addExternFunction(names[i].c_str(), new CountFunction(2));
    }
    // Each name was registered both as a function and as a variable; the empty log shows that the
    // two kinds don't collide.
    EXPECT_EQ(log.errors, "");
    for (size_t i = 0; i < names.size(); i++) {
        const char *name = names[i].c_str();
        SCOPED_TRACE(i);
        int one = interpreter.get_extern_function(name, 1);
        // Stops here on failure, because -1 would otherwise be used as an id on the next line.
        ASSERT_NE(one, -1);
        EXPECT_EQ(interpreter.getExternFunction(one), interpreter.getExternFunction(name, 1));
        EXPECT_EQ(interpreter.get_extern_function(name, 2) != -1, i % 7 == 0);
        EXPECT_NE(interpreter.getExternVariable(name), nullptr);
    }
    // Near misses: 4999 letters instead of 5000, and the index just past the last registered one,
    // 2999. A lookup that compared only part of a name could accept them.
    EXPECT_EQ(interpreter.has_extern_function(long_name.substr(1).c_str()), 0);
    EXPECT_EQ(interpreter.has_extern_function("engine.world.nodes.get_node_by_index_3000"), 0);
    // The declarations list every entry under its own name.
    String text;
    interpreter.getExternInfo(text);
    std::string info = text.get();
    EXPECT_NE(info.find("engine.world.nodes.get_node_by_index_2999"), std::string::npos);
    EXPECT_NE(info.find(long_name), std::string::npos);
}

TEST(InterpreterTest, VariablesAndLibrariesRegisterOnce) {
    LogRecorder log;
    Interpreter interpreter;
    interpreter.addExternLibrary("engine.world");
    interpreter.addExternLibrary("engine.world");
    interpreter.addExternVariable("v", new ConstantVariable());
    ConstantVariable refused;
    interpreter.addExternVariable("v", &refused);
    EXPECT_EQ(interpreter.getExternVariable("w"), nullptr);
    EXPECT_EQ(log.errors,
              "Interpreter::addExternLibrary(): \"engine.world\" library is already defined\n"
              "Interpreter::addExternVariable(): \"v\" variable is already defined\n"
              "Interpreter::getExternVariable(): can't find \"w\" extern variable\n");
    EXPECT_EQ(interpreter.has_extern_library("engine.world"), 1);
    EXPECT_NE(interpreter.getExternVariable("v"), nullptr);
}

TEST(InterpreterTest, ExternVariablesInCode) {
    Assembler as;
    // The pointer is kept because the search below recognises the variable's id by object
    // identity.
    auto *variable = new ConstantVariable();
    as.interpreter.addExternVariable("v", variable);
    int v = 0; // after the core library's constants
    // The loop has no upper bound of its own; it ends because the variable was registered just
    // above.
    while (as.interpreter.getExternVariable(v) != variable) {
        v++;
    }
    int x = as.variable("x");
    // Pushes the index for ELEM_E: element 1 of (1, 2, 3) is 2.
    int start = as.emit(Opcode::PUSH_C, {as.intConstant(1)});
    as.emit(Opcode::ELEM_E, {v});                   // 2
    // The second operand packs 1 into the low six bits and 2 above them, 129 in all; element 2 of
    // the vector is the 3 that lands above the 2.
    as.emit(Opcode::SWIZZLE_E, {v, 1 | (2 << 6)});  // 2 3
    as.emit(Opcode::ADD);                           // 5
    // Copies the whole vector into the script variable x, so that ELEM_V can read element 0 from
    // the copy: 5 + 1 gives 6.
    as.emit(Opcode::MOV_VE, {x, v});
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::ELEM_V, {x});                   // 5 1
    as.emit(Opcode::ADD);                           // 6
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 6);
}

TEST(InterpreterTest, ReservedWordsAndDefines) {
    Interpreter interpreter;
    // Words of the list and names beside them: prefixes, extensions, other case, empty.
    const std::pair<const char *, int> words[] = {
        {"void", 1},   {"breakpoint", 1}, {"foreachkey", 1}, {"foreach", 1}, {"for", 1},
        {"is_vec3", 1}, {"ivec3", 0},     {"fo", 0},         {"fore", 0},    {"Int", 0},
        {"int_", 0},   {"", 0},           {"breakpoints", 0}, {"x", 0},      {"class::x", 0},
    };
    for (const auto &[word, reserved] : words) {
        EXPECT_EQ(interpreter.isReserved(word), reserved) << word;
    }
    // This define is present in a new interpreter, before addDefines() is called.
    EXPECT_EQ(interpreter.isDefine("HAS_REGEXP"), 1);
    // One string holds several defines separated by commas; "B=2" is found under the name before
    // the equals sign. The clear() that follows must leave them in place.
    interpreter.addDefines("A,B=2");
    interpreter.clear();
    EXPECT_EQ(interpreter.isDefine("B"), 1);
}

// Entering an interpreter makes it current; a nested entry of the running interpreter under
// its own record carries the thread and wait state.
TEST(InterpreterTest, EnterAndLeaveNest) {
    Interpreter first, second;
    EXPECT_EQ(Interpreter::get(), nullptr);
    first.enter();
    EXPECT_EQ(Interpreter::get(), &first);
    EXPECT_EQ(VariableHooks::current(), &first);
    second.enter();
    second.enter();
    second.getCallRecord().thread = 4;
    second.enter();
    EXPECT_EQ(second.getCallRecord().thread, 4);
    // previous names the interpreter that was current when the entry was made, here second itself.
    EXPECT_EQ(second.getCallRecord().previous, &second);
    // second was entered three times, so after two leaves it is still current, and the third gives
    // control back to first.
    second.leave();
    second.leave();
    EXPECT_EQ(Interpreter::get(), &second);
    second.leave();
    EXPECT_EQ(Interpreter::get(), &first);
    first.leave();
    EXPECT_EQ(Interpreter::get(), nullptr);
    EXPECT_EQ(VariableHooks::current(), nullptr);

    // Hooks that were current before any interpreter come back after the last leave.
    FakeHooks hooks;
    // Constructing hooks is all that makes it current here, so enter() has to remember it and the
    // matching leave() has to put it back.
    first.enter();
    first.leave();
    EXPECT_EQ(VariableHooks::current(), &hooks);
}

TEST(InterpreterTest, FullStacksAreScriptErrors) {
    Interpreter interpreter;
    std::string error;
    int entered = 0;
    try {
        // Ends only by the exception. The increment runs after an enter() that succeeded, so
        // entered is exactly the number of records taken.
        for (;; entered++) {
            interpreter.enter();
        }
    } catch (const char *text) {
        error = text;
    }
    EXPECT_EQ(error, "Interpreter::enter(): call stack overflow\n");
    EXPECT_EQ(entered, Interpreter::CALL_STACK_SIZE);
    {
        // An entry point with the call stack full fails and logs, it does not throw.
        LogRecorder log;
        Variable ret;
        // The address 0 doesn't matter: entering fails before code is reached. Each entry point
        // catches the error, logs it once and returns 0.
        EXPECT_EQ(interpreter.run_code(0, ret), 0);
        EXPECT_EQ(interpreter.runWaits(), 0);
        EXPECT_EQ(log.errors, "Interpreter::enter(): call stack overflow\n"
                              "Interpreter::enter(): call stack overflow\n");
    }
    // Undoes just the entries that succeeded. The failed ones took no record, so the same number
    // of leaves ends with no current interpreter.
    while (entered-- > 0) {
        interpreter.leave();
    }
    EXPECT_EQ(Interpreter::get(), nullptr);

    FixedStack<Interpreter::ObjectRecord> &objects = interpreter.getObjects();
    for (int i = 0; i < Interpreter::OBJECT_STACK_SIZE; i++) {
        objects.push(Interpreter::ObjectRecord{});
    }
    EXPECT_THROW(objects.push(Interpreter::ObjectRecord{}), const char *);
    // The blank records were pushed by hand, so they are dropped by hand as well.
    objects.setDepth(0);
    try {
        interpreter.popStack();
        // Reached only if popStack() returns instead of throwing on the empty stack.
        FAIL();
    } catch (const char *text) {
        EXPECT_STREQ(text, "Interpreter::popStack(): stack underflow\n");
    }
}

TEST(InterpreterTest, GlobalsByName) {
    LogRecorder log;
    Interpreter empty;
    // Without a program the question is answered with 0 and an error, not with an exception.
    EXPECT_EQ(empty.isVariable("x"), 0);
    EXPECT_EQ(log.errors, "Interpreter::isVariable(): interpreter is not loaded\n");

    Assembler as;
    // The returned id carries the array's index in its upper half, hence a >> 16 in the calls
    // below.
    int a = as.global->addArray(Variable::INT, -1, "list");
    as.variable("x");
    // The array constructor takes its size from the value stack: 3 gives the indices 0 to 2, so
    // list[2] is the last element and list[3] lies outside.
    as.interpreter.getStack().push().setInt(3);
    as.global->getArrayId(a >> 16);
    as.interpreter.getUserArray(as.global->getArrayId(a >> 16))->constructor(as.interpreter.getStack());
    Variable value;
    value.setInt(9);
    as.interpreter.setVariable("list[2]", value);
    as.interpreter.setVariable("x", value);
    EXPECT_EQ(as.interpreter.getVariable("list[2]").getInt(), 9);
    EXPECT_EQ(as.interpreter.getVariable("x").getInt(), 9);
    EXPECT_EQ(as.interpreter.isVariable("list[2]"), 1);
    EXPECT_EQ(as.interpreter.isVariable("list[3]"), 0);

    log.clear();
    // A failed read logs its error and returns a value that reads as 0.
    EXPECT_EQ(as.interpreter.getVariable("list[3]").getInt(), 0);
    // The index has to be a number in the text. Although x exists and holds 9, "list[x]" is
    // reported whole as an unknown name, while "other[1]" is split and only "other" is reported.
    EXPECT_EQ(as.interpreter.getVariable("list[x]").getInt(), 0);
    EXPECT_EQ(as.interpreter.getVariable("other[1]").getInt(), 0);
    EXPECT_EQ(as.interpreter.getArrayID("nothing"), -1);
    EXPECT_EQ(as.interpreter.getArrayID("list"), a);
    EXPECT_EQ(log.errors,
              "Interpreter::getVariable(): bad array index \"3\" for \"list\" variable\n"
              "Interpreter::getVariable(): unknown variable \"list[x]\"\n"
              "Interpreter::getVariable(): unknown variable \"other\"\n"
              "Interpreter::getArrayID(): unknown array \"nothing\"\n");
}

TEST(InterpreterTest, UserClassNamesAreQualified) {
    Assembler as;
    NameSpace *game = new NameSpace(as.global, "game");
    int ship = game->addClass("Ship");
    EXPECT_STREQ(as.interpreter.getUserClassName(ship).get(), "game::Ship");
    // Adding 1 << 16 raises the upper half of the id by one and keeps the lower half. No class
    // answers to that id, nor to -1, and both give an empty name.
    EXPECT_STREQ(as.interpreter.getUserClassName(ship + (1 << 16)).get(), "");
    EXPECT_STREQ(as.interpreter.getUserClassName(-1).get(), "");
}

// A freed id is taken again before the table grows: the first free entry, the last one moving
// into its place.
TEST(InterpreterTest, ArrayIdsAreReused) {
    Assembler as;
    Interpreter &in = as.interpreter;
    // Later ids are compared relative to this one, so arrays already in the table don't disturb
    // the test.
    int base = in.add_user_array(new UserArray(0, -1));
    in.add_user_array(new UserArray(0, -1));
    in.add_user_array(new UserArray(0, -1));
    in.remove_user_array(base);
    in.remove_user_array(base + 2);
    // The free list holds base, base + 2. Taking the first entry moves base + 2 into its place, so
    // it comes next; then the list is empty and the table grows to base + 3.
    EXPECT_EQ(in.add_user_array(new UserArray(0, -1)), base);
    EXPECT_EQ(in.add_user_array(new UserArray(0, -1)), base + 2);
    EXPECT_EQ(in.add_user_array(new UserArray(0, -1)), base + 3);
}

TEST(InterpreterTest, ClearKeepsTheRegistry) {
    Assembler as;
    as.interpreter.addExternFunction("f", new CountFunction(0));
    as.variable("x");
    // Drops the global namespace and the code but keeps extern registrations, so a new program can
    // be built on the same bindings, its global namespace starting again at id 0.
    as.interpreter.clear();
    EXPECT_EQ(as.interpreter.getGlobal(), nullptr);
    EXPECT_EQ(as.interpreter.getCode().size(), 0);
    EXPECT_NE(as.interpreter.getExternFunction("f", 0), nullptr);
    NameSpace *global = as.interpreter.new_program();
    EXPECT_EQ(global->getID(), 0);
}

// The instruction table: unique mnemonics, operand counts and jump operands.
TEST(OpcodeTest, TableDescribesEveryInstruction) {
    std::set<std::string> names;
    for (int op = 0; op < Opcode::NUM_OPCODES; op++) {
        // Must stop on null, since the next line builds a std::string from the pointer.
        ASSERT_NE(Opcode::getName(op), nullptr);
        names.insert(Opcode::getName(op));
    }
    EXPECT_EQ(Opcode::NUM_OPCODES, 185);
    // The set merges equal names, so a size of 185 means that no mnemonic occurs twice.
    EXPECT_EQ(names.size(), 185u);
    // Valid opcodes run from 0 to 184. Outside that range a name is null and an operand count is
    // -1.
    EXPECT_EQ(Opcode::getName(185), nullptr);
    EXPECT_EQ(Opcode::getNumOperands(-1), -1);

    // jump is the position of the operand that holds the target, or -1 if there is none. In the
    // rows below it is the last operand: JEQ_VV has three, so its target is operand 2.
    struct Row {
        int op;
        const char *name;
        int operands;
        int jump;
    };
    const Row rows[] = {
        {Opcode::NOP, "NOP", 0, -1},         {Opcode::SWIZZLE_MEMBER, "SWIZZLE_MEMBER", 3, -1},
        {Opcode::CALL, "CALL", 1, 0},        {Opcode::CALLUCFV, "CALLUCFV", 3, -1},
        {Opcode::CALLCD, "CALLCD", 0, -1},   {Opcode::OR_C, "OR_C", 1, -1},
        {Opcode::JMP, "JMP", 1, 0},          {Opcode::JGT, "JGT", 1, 0},
        {Opcode::JEQ_V, "JEQ_V", 2, 1},      {Opcode::JGT_C, "JGT_C", 2, 1},
        {Opcode::JEQ_VV, "JEQ_VV", 3, 2},    {Opcode::JGT_VC, "JGT_VC", 3, 2},
        {Opcode::GOTOD, "GOTOD", 0, -1},     {Opcode::YIELD, "YIELD", 1, -1},
        {Opcode::SWITCH, "SWITCH", 3, 2},    {Opcode::FOR_C, "FOR_C", 4, 3},
        {Opcode::FOREACHKEY_STEP, "FOREACHKEY_STEP", 3, 2}, {Opcode::BREAKPOINT, "BREAKPOINT", 1, -1},
        {Opcode::PUSH_VT, "PUSH_VT", 1, -1}, {Opcode::ADD_VT, "ADD_VT", 1, -1},
        {Opcode::ADD_VV, "ADD_VV", 2, -1},   {Opcode::ADD_VC, "ADD_VC", 2, -1},
        {Opcode::FOR_LE_V, "FOR_LE_V", 4, 3}, {Opcode::FOR_LE_C, "FOR_LE_C", 4, 3},
        {Opcode::MOV_AVC, "MOV_AVC", 3, -1}, {Opcode::PUSH_MUL_VV, "PUSH_MUL_VV", 2, -1},
        {Opcode::PUSH_SUB_VC, "PUSH_SUB_VC", 2, -1}, {Opcode::PUSH_SUB_CV, "PUSH_SUB_CV", 2, -1},
    };
    for (const Row &row : rows) {
        EXPECT_STREQ(Opcode::getName(row.op), row.name);
        EXPECT_EQ(Opcode::getNumOperands(row.op), row.operands) << row.name;
        EXPECT_EQ(Opcode::getJumpOperand(row.op), row.jump) << row.name;
    }
    // Pins the numbers themselves: an opcode inserted in the middle would shift those after it.
    // PUSH_SUB_CV at 184 is the last one.
    EXPECT_EQ(Opcode::YIELD, 152);
    EXPECT_EQ(Opcode::CALLCD, 62);
    EXPECT_EQ(Opcode::ADD_VT, 164);
    EXPECT_EQ(Opcode::MOV_AVC, 169);
    EXPECT_EQ(Opcode::PUSH_SUB_CV, 184);
}

} // namespace
