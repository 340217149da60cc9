// The saved interpreter state: a round trip with threads and suspended calls, the layout check of
// the bound interface with each of its messages, the scripts' __save__ and __restore__ with the
// stream, damaged and truncated states, the check of restored code; script threads killed and
// ended; and the compiled-script cache of load.

#include "corelib/Buffer.h"
#include "corelib/File.h"
#include "script/ExternClass.h"
#include "script/ExternFunction.h"
#include "script/ExternVariable.h"
#include "script/Interpreter.h"
#include "script/Opcode.h"
#include "script/ParseText.h"
#include "script/UserThread.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Small C++ functions and a Probe class are bound to an interpreter, a script is compiled and run,
// and its state goes through a Buffer into another interpreter that has bindings of its own.
// bindLayout() makes the bindings, fresh() an interpreter that has them, and save() a state
// rewound for the restore. An accepted state must go on with the same values, and a refused one
// must leave its target without a global scope. The cache tests add a script and a cache in
// temporary files and tell a cached load from a compile by the log.
int twice(int x) {
    return 2 * x;
}
int three(int a, int b, int c) {
    return a + b + c;
}
struct Probe {
    Probe() = default;
    explicit Probe(int number) : number(number) {}
    int value() const { return number; }
    int scaled(int k) const { return number * k; }
    int number = 1;
};
struct Other {};
int bound_number = 5;

int probeValue(Probe *probe) {
    return probe->value();
}

// Writes the single int that restoreProbe() reads; the two must agree in count and order, or what
// follows in the stream would be read from the wrong place.
void saveProbe(Stream *s, Probe *probe) {
    s->writeInt(probe->number);
}
Probe *restoreProbe(Stream *s) {
    return new Probe(s->readInt());
}

// The bound interface of a test interpreter; a variant differs in one respect.
struct Layout {
    const char *library = "engine";
    const char *variable = "number";
    const char *function = "twice";
    bool function_of_three = false;
    const char *class_name = "Probe";
    int constructors = 1;              // Probe(), then Probe(int)
    bool constructor_argument = false; // Probe(int) alone
    const char *method = "value";
    bool method_argument = false;
    bool second_method = false;
};

// The order of the calls is the same for every layout, so two interpreters differ just where their
// Layout does. The function "probe_value" is bound in all of them.
void bindLayout(Interpreter &interpreter, const Layout &layout) {
    interpreter.addExternLibrary(layout.library);
    interpreter.addExternVariable(layout.variable, makeExternVariable(&bound_number));
    // The two makeExternFunction() results have different types, so one side is cast to the common
    // base to give the conditional a single type.
    ExternFunctionBase *function =
        layout.function_of_three ? static_cast<ExternFunctionBase *>(makeExternFunction(&three))
                                 : makeExternFunction(&twice);
    interpreter.addExternFunction(layout.function, function);
    auto *probe = new ExternClass<Probe>(&saveProbe, &restoreProbe);
    // The defaults bind Probe() alone. With constructor_argument the count stays at one and just
    // the argument differs, while constructors == 2 changes the count, so each reaches a different
    // check.
    if (layout.constructor_argument) {
        probe->addConstructor<int>();
    } else {
        probe->addConstructor<>();
    }
    if (layout.constructors == 2) {
        probe->addConstructor<int>();
    }
    // scaled() goes in under the unchanged method name, so the name and the number of methods
    // match the standard layout and the argument count is the one difference.
    if (layout.method_argument) {
        probe->addFunction(layout.method, &Probe::scaled);
    } else {
        probe->addFunction(layout.method, &Probe::value);
    }
    if (layout.second_method) {
        probe->addFunction("scaled", &Probe::scaled);
    }
    interpreter.addExternClass(layout.class_name, probe);
    interpreter.addExternFunction("probe_value", makeExternFunction(&probeValue));
}

// Bindings of a test interpreter.
using Bind = std::function<void(Interpreter &)>;

void bindStandard(Interpreter &interpreter) {
    bindLayout(interpreter, Layout());
}

int globalInt(Interpreter &interpreter, const char *name) {
    return interpreter.getVariable(name).getInt();
}

// The program of the round trip: globals, a vector and a map, a thread that waits, a call chain
// that waits, a bound object.
const char *const program = R"(
int ticks = 0;
int total = 0;
int size = 0;
string text = "start";
int list[] = (1, 2, 3);
int map[];
int probe = new("Probe");

int worker(int n) {
    int local = n * 100;
    while (1) {
        local++;
        total += local;
        wait;
    }
}

int chain(int x) {
    wait x;
    text += " resumed";
    return x + 1;
}

int main() {
    map["k"] = 7;
    thread("worker", 1);
    thread("worker", 2);
    ticks = chain(40) + probe_value(probe);
    list.append(ticks);
    size = list.size() + map.size();
    return 0;
}
)";

class InterpreterStateTest : public ::testing::Test {
protected:
    void SetUp() override { interpreter = fresh(); }

    std::unique_ptr<Interpreter> fresh(const Bind &bind = bindStandard) {
        auto made = std::make_unique<Interpreter>();
        bind(*made);
        return made;
    }

    // ASSERT_EQ returns from this helper alone, so after a failed compile the test body still goes
    // on, with the failure recorded.
    void compile(const char *source) {
        ASSERT_EQ(interpreter->compile(source, "state.cpp"), 1) << log.errors;
    }

    // The state of the interpreter with what its __save__ functions write, ready to read.
    void save(Interpreter &from, Buffer &state) {
        EXPECT_EQ(from.saveState(&state), 1) << log.errors;
        // Writing leaves the position at the end of the buffer; a restore has to begin at the
        // first byte.
        state.seekSet(0);
    }

    // Every shorter prefix of the state is refused cleanly and leaves a fresh interpreter empty.
    void expectEveryPrefixRefused(Buffer &state) {
        // The step grows with the size to keep long states quick: each size below 64 is tried,
        // then 64 is followed by 66, and at 640 the step is 11. The full size is left out, as that
        // state is valid.
        for (int size = 0; size < state.getSize(); size += 1 + size / 64) {
            Buffer part;
            part.write(state.getData(), 1, size);
            part.seekSet(0);
            // A new interpreter for each prefix, so nothing a refused restore did can influence
            // the next one.
            std::unique_ptr<Interpreter> restored = fresh();
            EXPECT_EQ(restored->restore_state(&part), 0) << size;
            EXPECT_EQ(restored->getGlobal(), nullptr) << size;
        }
    }

    LogRecorder log;
    std::unique_ptr<Interpreter> interpreter;
};

TEST_F(InterpreterStateTest, ARestoredStateGoesOnAsTheSavedOneWould) {
    compile(program);
    Variable ret;
    interpreter->runFunction(ret, "main");
    // main() is suspended inside chain(40), so the caller receives the 40 that "wait x" hands out
    // and not the 0 at the end of main(). Both workers have run to their first wait by now, so the
    // saved total is 101 + 201 = 302.
    ASSERT_EQ(ret.getInt(), 40) << log.errors;
    Buffer state;
    save(*interpreter, state);
    std::unique_ptr<Interpreter> restored = fresh();
    ASSERT_EQ(restored->restoreState(&state), 1) << log.errors;
    // The saved interpreter goes through the same steps as the restored one, which also shows that
    // saving did not disturb it. The resumed chain() returns 41 and the probe adds its 1, giving
    // ticks 42. The list then has four elements and the map one, and the workers never leave their
    // loops, so two threads remain.
    for (Interpreter *each : {interpreter.get(), restored.get()}) {
        ASSERT_EQ(each->runWaits(), 1) << log.errors;
        ASSERT_EQ(each->runWaits(), 1) << log.errors;
        EXPECT_EQ(globalInt(*each, "ticks"), 42);
        EXPECT_EQ(std::string(each->getVariable("text").getString().get()), "start resumed");
        // Each thread kept its own local: 101 + 102 + 103 and 201 + 202 + 203.
        EXPECT_EQ(globalInt(*each, "total"), 306 + 606);
        EXPECT_EQ(globalInt(*each, "size"), 4 + 1);
        EXPECT_EQ(each->getNumThreads(), 2);
    }
    EXPECT_EQ(log.errors, "");
}

TEST_F(InterpreterStateTest, TheStateBeginsWithItsMagicAndIsRefusedWithoutIt) {
    compile("int a = 1;");
    Buffer state;
    save(*interpreter, state);
    ASSERT_GE(state.getSize(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(state.getData()), 4), "i252");
    state.getData()[0] = 'x';
    EXPECT_EQ(interpreter->restoreState(&state), 0);
    EXPECT_EQ(log.errors, "Interpreter::restore_state(): bad magic\n"
                          "Interpreter::restoreState(): can't restore state\n");
    // The damaged state was given to the interpreter that still held the compiled program, so a
    // null global scope shows that a refused restore drops the old program too.
    EXPECT_EQ(interpreter->getGlobal(), nullptr);
}

struct LayoutCase {
    const char *message;
    Bind bind;
};

// The layout is captured by value because the function stays in a table long after the temporary
// Layout is gone. The names in that table are chosen by length: "enGine" is as long as "engine",
// so the name itself is compared, while "thrice" is longer than "twice" and is stopped by its
// length.
Bind variant(Layout layout) {
    return [layout](Interpreter &i) { bindLayout(i, layout); };
}

// Each variant differs from the standard bindings in one respect, so each refusal names it.
const LayoutCase layout_cases[] = {
    {"different number of libraries",
     [](Interpreter &i) { bindStandard(i), i.addExternLibrary("world"); }},
    {"different library name", variant({.library = "enGine"})},
    {"different number of variables",
     [](Interpreter &i) { bindStandard(i), i.addExternVariable("x", new ExternConstant(1)); }},
    {"different variable length", variant({.variable = "numbers"})},
    {"different number of functions",
     [](Interpreter &i) {
         bindStandard(i), i.addExternFunction("three", makeExternFunction(&three));
     }},
    {"different function length", variant({.function = "thrice"})},
    {"different function arguments", variant({.function_of_three = true})},
    {"different number of classes",
     [](Interpreter &i) { bindStandard(i), i.addExternClass("Other", new ExternClass<Other>()); }},
    {"different class length", variant({.class_name = "Probes"})},
    {"different class constructors", variant({.constructors = 2})},
    {"different number of class constructor arguments", variant({.constructor_argument = true})},
    {"different number of class functions", variant({.second_method = true})},
    {"different class function length", variant({.method = "values"})},
    {"different number of class function arguments", variant({.method_argument = true})},
    // A name of the same length keeps every count and length: only the names differ.
    {"different names of bindings", variant({.function = "twine"})},
};

TEST_F(InterpreterStateTest, AStateWrittenWithOtherBindingsIsRefusedWithTheFirstDifference) {
    compile("int a = twice(2);");
    Buffer state;
    save(*interpreter, state);
    for (const LayoutCase &c : layout_cases) {
        log.clear();
        // One state serves all the cases, so it is rewound after each refused restore has read
        // part of it.
        state.seekSet(0);
        std::unique_ptr<Interpreter> other = fresh(c.bind);
        EXPECT_EQ(other->restoreState(&state), 0) << c.message;
        // The whole log is compared, not searched, so a second difference reported after the first
        // would fail the case.
        EXPECT_EQ(log.errors, std::string("Interpreter::restore_state(): ") + c.message +
                                  "\nInterpreter::restoreState(): can't restore state\n");
        EXPECT_EQ(other->getGlobal(), nullptr);
    }
}

TEST_F(InterpreterStateTest, GlobalSaveAndRestoreFunctionsWriteAfterTheStateWithTheStream) {
    compile(
        "int kept = 41; int back = 0;\n"
        "void __save__(Stream s) { s.writeInt(kept + 1); s.writeInt(7); }\n"
        "void __restore__(Stream s) { back = s.readInt() * 100; back += s.readInt(); }\n");
    Buffer with;
    save(*interpreter, with);
    compile("int kept = 41; int back = 0;");
    Buffer without;
    save(*interpreter, without);
    EXPECT_GT(with.getSize(), without.getSize());
    // The two ints of __save__ are the last eight bytes of the state: 41 + 1 = 42, then 7.
    with.seekSet(with.getSize() - 8);
    EXPECT_EQ(with.readInt(), 42);
    EXPECT_EQ(with.readInt(), 7);
    with.seekSet(0);
    std::unique_ptr<Interpreter> restored = fresh();
    ASSERT_EQ(restored->restoreState(&with), 1) << log.errors;
    // 42 * 100 + 7 = 4207, which holds only if __restore__ read the two values in the order they
    // were written. The position at the end then shows that nothing was left over.
    EXPECT_EQ(globalInt(*restored, "back"), 4207);
    EXPECT_EQ(with.tell(), with.getSize());
}

// Each object of a class writes its own data, in object-id order, before the global function;
// the restore reads it back in the same order.
TEST_F(InterpreterStateTest, ClassMembersSaveEveryLiveObjectBeforeTheGlobalFunction) {
    compile("class Item {\n"
            "    int n; int back;\n"
            "    Item(int value) { n = value; }\n"
            "    void __save__(Stream s) { s.writeInt(n); }\n"
            "    void __restore__(Stream s) { back = s.readInt(); }\n"
            "    int getBack() { return back; }\n"
            "};\n"
            "Item first = new Item(11); Item second = new Item(22);\n"
            "void __save__(Stream s) { s.writeInt(99); }\n"
            "int backs() { return first.getBack() * 100 + second.getBack(); }\n");
    Buffer state;
    save(*interpreter, state);
    // Three ints of four bytes close the state: 11 and 22 from the objects, then 99 from the
    // global function.
    state.seekSet(state.getSize() - 12);
    EXPECT_EQ(state.readInt(), 11);
    EXPECT_EQ(state.readInt(), 22);
    EXPECT_EQ(state.readInt(), 99);
    state.seekSet(0);
    std::unique_ptr<Interpreter> restored = fresh();
    ASSERT_EQ(restored->restoreState(&state), 1) << log.errors;
    Variable ret;
    restored->runFunction(ret, "backs");
    // 11 * 100 + 22 = 1122. The member back is set nowhere but in __restore__, so the sum proves
    // that each object read its own value. The script has no global __restore__, and the unread 99
    // does not fail the restore.
    EXPECT_EQ(ret.getInt(), 1122) << log.errors;
}

// A __save__ without parameters is called once and writes nothing of its own. One with an int
// parameter logs an error about the argument type, yet saveState() still returns 1, as save()
// expects. The log holds that one message, so the first script caused none.
TEST_F(InterpreterStateTest, SaveFunctionsWithoutTheStreamOrOfTheWrongTypeDoNotFailTheSave) {
    compile("int calls = 0; void __save__() { calls++; }");
    {
        Buffer state;
        save(*interpreter, state);
    }
    EXPECT_EQ(globalInt(*interpreter, "calls"), 1);
    compile("void __save__(int s) { }");
    {
        Buffer state;
        save(*interpreter, state);
    }
    EXPECT_EQ(log.errors, "Interpreter::runFunction(): bad 0 argument type \"Stream\"\n");
}

// Every shorter prefix of a state is refused cleanly and leaves the interpreter empty.
TEST_F(InterpreterStateTest, ATruncatedStateIsRefused) {
    compile(program);
    Variable ret;
    // main() is run first so that the state also holds threads and suspended calls, and some of
    // the cuts can fall inside them.
    interpreter->runFunction(ret, "main");
    Buffer state;
    save(*interpreter, state);
    expectEveryPrefixRefused(state);
}

// A state cut short after its classes never runs their destructors: the scopes and code they
// would run in never arrived.
TEST_F(InterpreterStateTest, AClassStateCutShortDropsItsObjectsWithoutDestructors) {
    compile("int ended = 0;\n"
            "class Item { int n; Item(int v) { n = v; } ~Item() { ended += n; } };\n"
            "Item first = new Item(1); Item second = new Item(2);\n");
    Buffer state;
    save(*interpreter, state);
    expectEveryPrefixRefused(state);
    std::unique_ptr<Interpreter> whole = fresh();
    // The prefixes were copied out through getData(), so the state is still at the start where
    // save() left it. A destructor run by this restore would have added 1 or 2 to ended.
    ASSERT_EQ(whole->restoreState(&state), 1) << log.errors;
    EXPECT_EQ(globalInt(*whole, "ended"), 0);
}

// The address of the first instruction with that opcode.
int findOpcode(Interpreter &interpreter, int opcode) {
    Vector<int> &code = interpreter.getCode();
    for (int address = 0; address < code.size();
         address += 1 + Opcode::getNumOperands(code[address])) {
        if (code[address] == opcode) {
            return address;
        }
    }
    return -1;
}

// One change made in place to a live interpreter, and the part of the message that the restore of
// its saved state must log.
struct Damage {
    const char *name;
    std::function<void(Interpreter &)> apply;
    const char *message;
};

// Each entry breaks one thing and leaves the rest as compiled, so the message can be traced to it.
// The entries on suspended calls need the two frames that exist while f() waits inside main().
const Damage damages[] = {
    {"jump into an instruction",
     [](Interpreter &i) { i.getCode()[findOpcode(i, Opcode::JMP) + 1] += 1; },
     "bad operand 0 of instruction at"},
    {"constant out of range",
     [](Interpreter &i) { i.getCode()[findOpcode(i, Opcode::PUSH_C) + 1] = 999; },
     "bad operand 0 of instruction at"},
    {"variable out of range",
     [](Interpreter &i) { i.getCode()[findOpcode(i, Opcode::PUSH_V) + 1] = 77 << 16; },
     "bad operand 0 of instruction at"},
    {"extern function out of range",
     [](Interpreter &i) { i.getCode()[findOpcode(i, Opcode::CALLEF) + 1] = -3; },
     "bad operand 0 of instruction at"},
    {"unknown opcode", [](Interpreter &i) { i.getCode()[0] = Opcode::NUM_OPCODES; },
     "bad instruction at 0"},
    {"cut instruction", [](Interpreter &i) { i.getCode().append(Opcode::PUSH_C); },
     "bad instruction at"},
    {"no end", [](Interpreter &i) { i.getCode().append(Opcode::NOP); },
     "the code runs off its end"},
    {"suspended frame inside an instruction", [](Interpreter &i) { i.getWaits()[0].address += 1; },
     "bad suspended call"},
    {"unclosed group", [](Interpreter &i) { i.getWaits().resize(1); }, "bad suspended call"},
    {"suspended frame of a missing function",
     [](Interpreter &i) { i.getWaits()[0].function = 77 << 16; }, "bad suspended function"},
    {"suspended frame with a local too many",
     [](Interpreter &i) { i.getWaits()[0].locals.append(Variable()); }, "bad suspended locals"},
    {"suspended frame without its array ids",
     [](Interpreter &i) { i.getWaits()[1].array_ids.append(0); }, "bad suspended locals"},
    {"label inside an instruction",
     [](Interpreter &i) { i.getLabels().append("nowhere")->data = 1; }, "bad label address"},
    {"expression past the code",
     [](Interpreter &i) {
         // The second value is still inside the code, but the third lies four past its end, so the
         // range can't belong to this program.
         i.getExpressions().append({0, i.getCode().size() - 1, i.getCode().size() + 4, -1});
     },
     "bad expression"},
    {"expression in a missing scope",
     [](Interpreter &i) { i.getExpressions().append({0, 0, 1, 1000}); }, "bad expression"},
};

TEST_F(InterpreterStateTest, RestoredCodeIsCheckedBeforeItRuns) {
    const char *source = "int g = 1; int f(int x) { if (x) { g = twice(x); } wait g; return g; }\n"
                         "int main() { here: f(g); return 0; }\n";
    for (const Damage &damage : damages) {
        // Compiled again for each entry, because the damage is done to the interpreter's own code
        // and would otherwise pile up.
        compile(source);
        Variable ret;
        // With g at 1, f() sets it to 2 and waits, which leaves the suspended frames that some
        // entries change.
        interpreter->runFunction(ret, "main");
        ASSERT_GT(interpreter->getWaits().size(), 0);
        damage.apply(*interpreter);
        Buffer state;
        ASSERT_EQ(interpreter->save_state(&state), 1);
        state.seekSet(0);
        log.clear();
        std::unique_ptr<Interpreter> restored = fresh();
        EXPECT_EQ(restored->restore_state(&state), 0) << damage.name;
        // Searched and not compared, since several messages go on with an address that depends on
        // the compiled code.
        EXPECT_NE(log.errors.find(damage.message), std::string::npos)
            << damage.name << ": " << log.errors;
        EXPECT_EQ(restored->getGlobal(), nullptr);
    }
}

TEST_F(InterpreterStateTest, ExpressionsComeBackWithTheirScopesAndRemovedMarks) {
    compile("int g = 20;");
    int twiceG = interpreter->addExpression("g * 2");
    int removed = interpreter->addExpression("g + 1");
    int block = interpreter->addExpression("{ int a; return a + g; }");
    // The removed expression sits between two live ones. If its place were not kept in the state,
    // the id held in block would no longer fit after the restore.
    interpreter->removeExpression(removed);
    ASSERT_EQ(log.errors, "");
    Buffer state;
    save(*interpreter, state);
    std::unique_ptr<Interpreter> restored = fresh();
    ASSERT_EQ(restored->restoreState(&state), 1) << log.errors;
    Variable ret;
    EXPECT_EQ(restored->runExpression(ret, twiceG).getInt(), 40);
    restored->setExpressionVariable(block, "a", intValue(5));
    // The block's own variable a is set to 5 in the restored interpreter and g is 20, so 25 shows
    // that the expression came back with its scope.
    EXPECT_EQ(restored->runExpression(ret, block).getInt(), 25);
    EXPECT_EQ(log.errors, "");
    restored->runExpression(ret, removed);
    EXPECT_NE(log.errors.find("expression is removed"), std::string::npos) << log.errors;
}

// ---- Threads ----

TEST_F(InterpreterStateTest, AKilledThreadNeverResumesAndItsIdIsReused) {
    compile("int steps = 0; int ended = 0;\n"
            "void step() { while (1) { steps++; wait; } }\n"
            "void once() { ended++; }\n"
            "int start() { return thread(\"step\"); }\n"
            "int start_once() { return thread(\"once\"); }\n");
    Variable id;
    interpreter->runFunction(id, "start");
    ASSERT_EQ(id.getInt(), 0);
    interpreter->runWaits();
    // thread() runs step() at once up to its first wait, which makes steps 1; the one runWaits()
    // makes it 2. After the kill the count must stay there.
    EXPECT_EQ(globalInt(*interpreter, "steps"), 2);
    interpreter->killThread(0);
    EXPECT_EQ(interpreter->getUserThread(0), nullptr);
    EXPECT_EQ(interpreter->getWaits().size(), 0);
    interpreter->runWaits();
    EXPECT_EQ(globalInt(*interpreter, "steps"), 2);
    // A thread whose function returns without waiting ends after its first run.
    interpreter->runFunction(id, "start_once");
    // Id 0 is free again after the kill, so the new thread gets it. once() returns without
    // waiting, so the thread has already ended when start_once() hands its id back.
    EXPECT_EQ(id.getInt(), 0);
    EXPECT_EQ(globalInt(*interpreter, "ended"), 1);
    EXPECT_EQ(interpreter->getUserThread(0), nullptr);
    EXPECT_EQ(log.errors, "");
}

TEST_F(InterpreterStateTest, KillingABadThreadIdIsAScriptError) {
    compile("int a;");
    // One id below the range, the first id while no thread runs, and one beyond. The call comes
    // from C++ and not from a script, so the error arrives as a thrown text that the test catches
    // itself.
    for (int id : {-1, 0, 5}) {
        try {
            interpreter->killThread(id);
            ADD_FAILURE() << id;
        } catch (const char *text) {
            EXPECT_EQ(std::string(text),
                      "Interpreter::killThread(): bad thread id " + std::to_string(id) + "\n");
        }
    }
}

// A thread that kills itself ends when its run returns; the scope gets its values back.
TEST_F(InterpreterStateTest, AThreadThatKillsItselfEndsAfterItsRun) {
    // The unary plus turns the lambda into a plain function pointer, from which
    // makeExternFunction() can take the signature. It can't capture anything then, so it finds the
    // running interpreter through Interpreter::get().
    interpreter->addExternFunction(
        "kill", makeExternFunction(+[](int id) { Interpreter::get()->killThread(id); }));
    compile("int seen = 0;\n"
            "void worker(int me) { int local = 5; kill(me); wait; seen = 1; }\n"
            "int main() { return thread(\"worker\", 0); }\n");
    Variable id;
    interpreter->runFunction(id, "main");
    // The worker is told its id by the argument 0, which fits because the first thread of a new
    // interpreter gets id 0. It goes on after the kill as far as its wait, but no suspended call
    // is kept, so seen stays 0.
    EXPECT_EQ(interpreter->getUserThread(0), nullptr);
    EXPECT_EQ(interpreter->getWaits().size(), 0);
    interpreter->runWaits();
    EXPECT_EQ(globalInt(*interpreter, "seen"), 0);
    EXPECT_EQ(log.errors, "");
}

// ---- The compiled-script cache ----

class ScriptCacheTest : public InterpreterStateTest {
protected:
    void SetUp() override {
        InterpreterStateTest::SetUp();
        // The running test's name is part of the file names, so tests don't share a script or a
        // cache. An old cache is removed because the first load of each test has to compile.
        std::string base = testing::TempDir() + "velorin_cache_" +
                           testing::UnitTest::GetInstance()->current_test_info()->name();
        source = base + ".cpp";
        cache = base + ".cache";
        std::remove(cache.c_str());
        write(source, "int loads = 0; int value = twice(21);\nint main() { return value; }\n");
    }

    static void write(const std::string &name, const std::string &text) {
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before the next load. Binary mode matters for the cache bytes, which must not be
        // translated.
        std::ofstream(name, std::ios::binary) << text;
    }

    int load() {
        // Clearing first makes usedCache() and the errors speak of the latest load alone.
        log.clear();
        return interpreter->load(source.c_str(), cache.c_str());
    }

    bool usedCache() const { return log.messages.find("cache is used") != std::string::npos; }

    std::string source;
    std::string cache;
};

TEST_F(ScriptCacheTest, ASecondLoadRestoresTheCacheAndRunsTheTopLevelCodeAgain) {
    ASSERT_EQ(load(), 1) << log.errors;
    EXPECT_FALSE(usedCache());
    ASSERT_EQ(load(), 1) << log.errors;
    EXPECT_TRUE(usedCache());
    EXPECT_EQ(globalInt(*interpreter, "value"), 42);
    EXPECT_EQ(log.errors, "");
    // The cache alone is the program when the source is gone.
    std::remove(source.c_str());
    ASSERT_EQ(load(), 1) << log.errors;
    EXPECT_EQ(globalInt(*interpreter, "value"), 42);
}

TEST_F(ScriptCacheTest, AChangedSourceIsCompiledAndTheCacheRewritten) {
    ASSERT_EQ(load(), 1);
    write(source, "int value = twice(5);\n");
    ASSERT_EQ(load(), 1) << log.errors;
    EXPECT_FALSE(usedCache());
    EXPECT_EQ(globalInt(*interpreter, "value"), 10);
    // The source is unchanged since the previous load, so using the cache here shows that the
    // compile wrote a new one over the old.
    ASSERT_EQ(load(), 1) << log.errors;
    EXPECT_TRUE(usedCache());
}

// The optimizer's setting is part of the key: code optimized for one load never serves a load
// that keeps the code as compiled, nor the other way round, and each setting finds its own
// cache once it has written it.
TEST_F(ScriptCacheTest, TheOptimizerSettingIsPartOfTheKey) {
    write(source, "int value = twice(21) + 2 * 3;\nint main() { return value; }\n");
    // Loads under one setting and returns a copy of the code, as the next load replaces the
    // interpreter's own. The value is 42 + 6 = 48 with or without the optimizer.
    auto compiled = [this](bool optimize) {
        if (optimize) {
            interpreter->removePragma("no_optimize");
        } else {
            interpreter->addPragma("no_optimize");
        }
        EXPECT_EQ(load(), 1) << log.errors;
        EXPECT_EQ(globalInt(*interpreter, "value"), 48);
        Vector<int> &code = interpreter->getCode();
        return std::vector<int>(code.begin(), code.end());
    };
    std::vector<int> optimized = compiled(true);
    std::vector<int> plain = compiled(false);
    EXPECT_FALSE(usedCache());
    // If both settings gave the same code, the comparisons below could not tell which one a load
    // had used.
    ASSERT_NE(plain, optimized);
    EXPECT_EQ(compiled(false), plain);
    EXPECT_TRUE(usedCache());
    // There is one cache file, and it holds the setting that wrote it last. The plain load
    // replaced the optimized cache, so this load compiles again, and the same load repeated below
    // is the one that finds its cache.
    EXPECT_EQ(compiled(true), optimized);
    EXPECT_FALSE(usedCache());
    EXPECT_EQ(compiled(true), optimized);
    EXPECT_TRUE(usedCache());
}

TEST_F(ScriptCacheTest, OtherBindingsCostACompile) {
    ASSERT_EQ(load(), 1);
    interpreter = fresh([](Interpreter &i) {
        bindStandard(i);
        i.addExternFunction("three", makeExternFunction(&three));
    });
    ASSERT_EQ(load(), 1);
    EXPECT_FALSE(usedCache());
    // The source is the same, so the cache is tried and the bindings refuse it. The refusal is
    // logged, but load() goes on to compile and still returns 1.
    EXPECT_EQ(log.errors, "Interpreter::restore_state(): different number of functions\n");
    EXPECT_EQ(globalInt(*interpreter, "value"), 42);
}

// The compile after a refused cache still names the file and line of its error.
TEST_F(ScriptCacheTest, ACompileAfterARefusedCacheNamesTheLineOfItsError) {
    interpreter = fresh([](Interpreter &i) {
        bindStandard(i);
        i.addExternFunction("three", makeExternFunction(&three));
    });
    write(source, "int value = 1;\nint more = three(1, 2, 3);\n");
    ASSERT_EQ(load(), 1) << log.errors;
    // The cache was written by an interpreter that knows three(). This one doesn't, so it refuses
    // the cache and then fails to compile the call on the second line.
    interpreter = fresh();
    EXPECT_EQ(load(), 0);
    EXPECT_NE(log.errors.find(source + ":2: "), std::string::npos) << log.errors;
}

// Every byte of the cache flipped in turn, and the cache cut short: each load either uses a
// cache that passed every check or compiles, and the program always gives its value.
TEST_F(ScriptCacheTest, ADamagedCacheNeverCrashesTheLoad) {
    ASSERT_EQ(load(), 1);
    std::ifstream file(cache, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 8u);
    // The step grows as in the prefix loop: offsets up to 32 are taken one by one, 32 is followed
    // by 34 and 64 by 67.
    for (size_t i = 0; i < bytes.size(); i += 1 + i / 32) {
        std::string damaged = bytes;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
        // An odd offset gets its byte changed, which the nonzero mask guarantees, and an even one
        // cuts the file there, so offset 0 gives an empty cache. Each round starts from the bytes
        // in memory, since a load that compiles may have rewritten the file.
        write(cache, i % 2 ? damaged : bytes.substr(0, i));
        EXPECT_EQ(load(), 1) << i << log.errors;
        Variable ret;
        interpreter->runFunction(ret, "main");
        EXPECT_EQ(ret.getInt(), 42) << i;
    }
}

TEST_F(ScriptCacheTest, APreprocessorErrorFailsTheLoadEvenWithACache) {
    ASSERT_EQ(load(), 1);
    write(source, "#include \"missing_file.h\"\nint value = 1;\n");
    // The source is preprocessed even though a cache exists, so its error is found and fails the
    // load. The program of the first load is gone as well.
    EXPECT_EQ(load(), 0);
    EXPECT_FALSE(usedCache());
    EXPECT_EQ(interpreter->getGlobal(), nullptr);
}

TEST_F(ScriptCacheTest, MissingFilesAreNamed) {
    EXPECT_EQ(interpreter->load(nullptr, nullptr), 0);
    EXPECT_EQ(log.errors, "Interpreter::load(): bad arguments\n");
    log.clear();
    std::remove(source.c_str());
    EXPECT_EQ(interpreter->load(source.c_str(), nullptr), 0);
    EXPECT_EQ(log.errors, "Interpreter::load(): can't open \"" + source + "\" file\n");
    log.clear();
    // With both files missing the cache is the one named, while the call above, which has no
    // cache, names the source.
    EXPECT_EQ(interpreter->load(source.c_str(), cache.c_str()), 0);
    EXPECT_EQ(log.errors, "Interpreter::load(): can't open \"" + cache + "\" file\n");
    log.clear();
    write(cache, "12345678i253");
    // Without a source there is nothing to compile instead, so here a refused cache fails the load
    // and adds a second message with the file's name.
    EXPECT_EQ(interpreter->load(nullptr, cache.c_str()), 0);
    EXPECT_EQ(log.errors, "Interpreter::restore_state(): bad magic\n"
                          "Interpreter::load(): can't restore interpreter from \"" +
                              cache + "\" file\n");
}

} // namespace
