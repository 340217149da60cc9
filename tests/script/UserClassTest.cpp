// Script classes seen from the engine side: objects that outlive calls and die after the call
// that released them, reference counts, reused ids with new serials, the saved form of a class,
// and script classes derived from a bound engine class.

#include "corelib/Buffer.h"
#include "corelib/DestroyListeners.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"
#include "script/Opcode.h"
#include "script/UserClass.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Destructors report here, so a test sees when they ran.
std::vector<std::string> dropped;

void drop(const char *name) { dropped.push_back(name); }

// Compiles a program and runs its main(); the result, or int -1 when the compile failed.
Variable runMain(Interpreter &interpreter, const char *source, const char *name) {
    Variable ret;
    ret.setInt(-1);
    if (interpreter.compile(source, name) != 1) {
        ADD_FAILURE() << name << " did not compile";
        return ret;
    }
    interpreter.runFunction(ret, "main");
    return ret;
}

const char *const CLASSES_PROGRAM = R"(
class Item {
    string name;
    int values[2];
    Item link;
    Item(string n) { name = n; values[0] = 7; }
    ~Item() { drop(name); }
};
Item kept;
void make(string n) { kept = new Item(n); }
void release() { kept = 0; }
void hold(string n) { Item local = new Item(n); local = 0; }
int regrab(string n) { Item a = new Item(n); a = 0; a = kept; return 1; }
)";

class UserClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        dropped.clear();
        interpreter.addExternFunction("drop", makeExternFunction(&drop));
        ASSERT_EQ(interpreter.compile(CLASSES_PROGRAM, "classes.cpp"), 1) << log.errors;
    }

    void call(const char *name, const char *argument = nullptr) {
        Variable ret;
        if (argument == nullptr) {
            interpreter.runFunction(ret, name);
        } else {
            interpreter.runFunction(ret, name, 1, "string", argument);
        }
        ASSERT_EQ(log.errors, "");
    }

    // The class and record of the object a global names. Values that name script objects are
    // copied and destroyed while their interpreter is current, so their counts stay true.
    UserClass::ObjectRecord *record(const char *global, UserClass *&user_class) {
        Interpreter::Entry entry(&interpreter);
        Variable value = interpreter.getVariable(global);
        user_class = interpreter.getUserClass(value.getClassId());
        return user_class != nullptr ? user_class->findObject(value.getObjectId(), value.getSerial())
                                     : nullptr;
    }

    LogRecorder log;
    Interpreter interpreter;
};

TEST_F(UserClassTest, ObjectsDieAfterTheCallThatReleasedThem) {
    call("make", "first");
    EXPECT_TRUE(dropped.empty());
    call("release");
    EXPECT_EQ(dropped, std::vector<std::string>{"first"});
    // A released object that a value grabs again before the call ends survives it.
    call("make", "second");
    call("regrab", "temporary");
    EXPECT_EQ(dropped, (std::vector<std::string>{"first", "temporary"}));
    interpreter.clear();
    EXPECT_EQ(dropped, (std::vector<std::string>{"first", "temporary", "second"}));
}

TEST_F(UserClassTest, CountsFollowTheValuesThatHoldAnObject) {
    call("make", "counted");
    UserClass *user_class = nullptr;
    UserClass::ObjectRecord *item = record("kept", user_class);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->count, 1);
    {
        Interpreter::Entry entry(&interpreter);
        Variable copy = interpreter.getVariable("kept");
        Variable second = copy;
        EXPECT_EQ(item->count, 3);
        second.setInt(0);
        EXPECT_EQ(item->count, 2);
    }
    EXPECT_EQ(item->count, 1);
    EXPECT_EQ(item->values.size(), 2);
    EXPECT_STREQ(item->values[0].getStringSafe(), "counted");
}

// A freed id is reused with the next serial: the old value finds no object, its grab and
// release change nothing, and member access through it is "object is NULL".
TEST_F(UserClassTest, ReusedIdsDoNotReviveOldReferences) {
    ASSERT_EQ(interpreter.compile(R"(
class Box { int v; Box(int x) { v = x; } };
Box old;
int main() {
    old = new Box(1);
    delete old;
    Box fresh = new Box(2);
    return fresh.v;
}
int stale() { return old.v; }
)",
                                  "stale.cpp"),
              1)
        << log.errors;
    Variable ret;
    interpreter.runFunction(ret, "main");
    EXPECT_EQ(ret.getInt(), 2) << log.errors;
    Interpreter::Entry entry(&interpreter);
    Variable old = interpreter.getVariable("old");
    UserClass *box = interpreter.getUserClass(old.getClassId());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getNumObjects(), 1);
    EXPECT_EQ(box->findObject(old.getObjectId(), old.getSerial()), nullptr);
    UserClass::ObjectRecord *fresh = box->findObject(old.getObjectId(), old.getSerial() + 1);
    ASSERT_NE(fresh, nullptr);
    int count = fresh->count;
    box->grabObject(old.getObjectId(), old.getSerial());
    box->releaseObject(old.getObjectId(), old.getSerial());
    EXPECT_EQ(fresh->count, count);
    interpreter.runFunction(ret, "stale");
    EXPECT_EQ(log.errors, "UserClass::pushVariable(): object is NULL in \"Box\" class\n");
}

// Saved, restored into a new class and saved again: the same bytes, the same records.
TEST_F(UserClassTest, SavedFormRoundTrips) {
    call("make", "a");
    call("hold", "b");
    call("make", "c");
    UserClass *item_class = nullptr;
    ASSERT_NE(record("kept", item_class), nullptr);
    Buffer saved, again;
    item_class->saveState(&saved);
    saved.seekSet(0);
    UserClass *restored = nullptr;
    {
        Interpreter::Entry entry(&interpreter);
        restored = new UserClass;
        restored->restoreState(&saved);
        restored->saveState(&again);
    }
    EXPECT_TRUE(saved.eof());
    ASSERT_EQ(again.getSize(), saved.getSize());
    EXPECT_EQ(std::memcmp(again.getData(), saved.getData(), saved.getSize()), 0);
    EXPECT_EQ(restored->getID(), item_class->getID());
    EXPECT_EQ(restored->getNumObjects(), item_class->getNumObjects());
    UserClass::ObjectRecord *original = record("kept", item_class);
    int serial = original->serial;
    UserClass::ObjectRecord *copy = nullptr;
    for (int id = 0; id < restored->getNumObjects() && copy == nullptr; id++) {
        copy = restored->findObject(id, serial);
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, original->count);
    EXPECT_STREQ(copy->values[0].getStringSafe(), "c");
    EXPECT_EQ(copy->array_ids[0], original->array_ids[0]);
    EXPECT_EQ(restored->getCurrentSerial(), -1);
    delete restored;
}

TEST_F(UserClassTest, DamagedSavedFormsRaise) {
    Interpreter::Entry entry(&interpreter);
    Buffer damaged;
    for (int word : {0, 0, -1}) {
        damaged.writeInt(word);
    }
    damaged.writeUChar(0);
    damaged.writeInt(-5); // a negative count of member variables
    damaged.seekSet(0);
    UserClass user_class;
    try {
        user_class.restoreState(&damaged);
        ADD_FAILURE() << "a negative count restored";
    } catch (const char *text) {
        EXPECT_STREQ(text, "UserClass::restoreState(): bad count -5\n");
    }
}

// The code of member access: reads go through the value, writes and calls enter the object.
TEST(UserClassCode, MemberAccessCompilesToTheObjectInstructions) {
    struct Case {
        const char *statement;
        const char *code;
    } cases[] = {
        {"obj.count = 5;", "PUSH_V SET_OBJECT PUSH_C POP_V END_OBJECT"},
        {"x = obj.count;", "PUSH_V PUSH_MEMBER POP_V"},
        {"obj.f();", "PUSH_V CALLUCFV END_OBJECT_DROP"},
        {"x = obj.f();", "PUSH_V CALLUCFV END_OBJECT_KEEP POP_V"},
        {"x = obj.list[1];", "PUSH_V PUSH_C PUSH_MEMBER_A POP_V"},
        {"x = obj.list.size();", "PUSH_V SET_OBJECT CALL_ARRAY END_OBJECT_KEEP POP_V"},
        {"x = obj.pos.y;", "PUSH_V SWIZZLE_MEMBER POP_V"},
        {"x = C(obj).count;", "PUSH_V PUSH_MEMBER POP_V"},
        {"obj = new C();", "NEW_UC POP_V"},
        {"delete obj;", "PUSH_V CALLCD"},
    };
    LogRecorder log;
    for (const Case &c : cases) {
        Interpreter interpreter;
        interpreter.addPragma("no_optimize"); // the code as the compiler writes it
        std::string source = std::string("class C { int count; int list[2]; vec3 pos;\n"
                                         "int f() { return count; } };\nC obj; int x;\nvoid g() { ") +
                             c.statement + " }";
        ASSERT_EQ(interpreter.compile(source.c_str(), "code.cpp"), 1) << log.errors;
        std::string text;
        Vector<int> &code = interpreter.getCode();
        for (int i = 0; i < code.size(); i += 1 + Opcode::getNumOperands(code[i])) {
            text += (text.empty() ? "" : " ") + std::string(Opcode::getName(code[i]));
        }
        // g's own return and the top level's follow.
        std::string expected = std::string(c.code) + " PUSH_C RET PUSH_C RET";
        ASSERT_GE(text.size(), expected.size()) << c.statement;
        EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << c.statement << "\n"
                                                                        << text;
    }
}

// Entering objects deeper than the object stack is a script error that leaves every class as
// it was; an object that deletes itself inside its own method leaves its members behind safely.
TEST(UserClassLimits, DeepObjectChainsFailCleanly) {
    LogRecorder log;
    Interpreter interpreter;
    ASSERT_EQ(interpreter.compile(R"(
class R {
    int depth = 1;
    int dive(R other, int n) { if (n == 0) return depth; return other.dive(this, n - 1) + 1; }
    int vanish() { delete this; depth = 5; return depth; }
};
R r;
int deep(int n) { r = new R(); return r.dive(new R(), n); }
int gone() { R v = new R(); return v.vanish(); }
)",
                                  "limits.cpp"),
              1)
        << log.errors;
    Variable ret;
    int depth = 500;
    interpreter.runFunction(ret, "deep", 1, "int", &depth);
    EXPECT_EQ(log.errors, "Interpreter::pushObject(): object stack overflow\n");
    log.errors.clear();
    depth = 20;
    interpreter.runFunction(ret, "deep", 1, "int", &depth);
    EXPECT_EQ(ret.getInt(), 21) << log.errors;
    EXPECT_EQ(interpreter.getObjects().getDepth(), 0);
    interpreter.runFunction(ret, "gone");
    EXPECT_EQ(ret.getInt(), 5) << log.errors;
    EXPECT_EQ(log.errors, "");
}

// runAll visits every live object inside it; the class names and bases answer for values.
TEST(UserClassSlots, RunAllVisitsEveryObjectAndBasesAnswerByName) {
    LogRecorder log;
    Interpreter interpreter;
    const char *source = R"(
namespace game {
    class Base { int saves; void __save__() { saves++; } void __save__(int s) { saves += 10; } };
    class Ship : Base {};
}
game::Ship a, b;
int main() {
    a = new("game::Ship");
    b = new game::Ship();
    game::Ship gone = new game::Ship();
    delete gone;
    return 0;
}
int saves() { return a.saves * 100 + b.saves; }
)";
    Variable ret = runMain(interpreter, source, "slots.cpp");
    ASSERT_EQ(log.errors, "");
    {
        Interpreter::Entry entry(&interpreter);
        Variable ship = interpreter.getVariable("a");
        UserClass *ship_class = interpreter.getUserClass(ship.getClassId());
        ASSERT_NE(ship_class, nullptr);
        ship_class->runAll(UserClass::SLOT_SAVE);
        Buffer stream;
        ship_class->runAll(UserClass::SLOT_SAVE_STREAM, &stream);
        EXPECT_STREQ(interpreter.getUserClassName(ship.getClassId()).get(), "game::Ship");
        EXPECT_EQ(ship.isBaseClass("game::Base"), 1);
        EXPECT_EQ(ship.isBaseClass("game::Ship"), 1);
        EXPECT_EQ(ship.isBaseClass("Base"), 0);
        EXPECT_EQ(interpreter.getStackDepth(), 0);
    }
    interpreter.runFunction(ret, "saves");
    EXPECT_EQ(ret.getInt(), 1111) << log.errors;
}

// A class restored from a cache may carry an id that names no class any more: linking a class
// derived from it walks the ancestors it found, not their ids.
TEST(UserClassLinks, ABaseWhoseIdNamesNoClassStillLinks) {
    LogRecorder log;
    Interpreter interpreter;
    const char *source = R"(
class Base { int f() { return 1; } };
class Ship : Base { int f() { return 2; } };
Ship a;
Base b;
int main() { a = new Ship(); b = new Base(); return 0; }
)";
    runMain(interpreter, source, "links.cpp");
    ASSERT_EQ(log.errors, "");
    {
        Interpreter::Entry entry(&interpreter);
        UserClass *ship = interpreter.getUserClass(interpreter.getVariable("a").getClassId());
        UserClass *base = interpreter.getUserClass(interpreter.getVariable("b").getClassId());
        ASSERT_NE(ship, nullptr);
        ASSERT_NE(base, nullptr);
        const int base_id = base->getID();
        base->setID(0x7fff0000);
        ship->setBase(base_id);
        base->setID(base_id);
        EXPECT_EQ(ship->getBase(), base);
        EXPECT_EQ(ship->isVirtual(), 1);
    }
    EXPECT_EQ(log.errors, "");
}

// A recompiled program and a restored state bring their own classes under the same class ids
// (the first class of the global scope): each method call reaches the class, the members and
// the class scope of the program loaded now, never those of the program before.
TEST(UserClassIds, RecompiledAndRestoredProgramsReachTheirOwnClasses) {
    LogRecorder log;
    Interpreter interpreter;
    const char *counting = R"(
class Counter { int value; int add(int d) { value += d; return value; } };
Counter c = new Counter();
int main() { return c.add(1); }
)";
    const char *scaled = R"(
class Scaled {
    string pad;
    vec4 v;
    int value;
    int add(int d) { pad = "p"; v.x = 1.0; value += d * 10; return value; }
};
Scaled c = new Scaled();
int main() { return c.add(1) + c.add(1); }
)";
    Buffer state;
    EXPECT_EQ(runMain(interpreter, counting, "counting.cpp").getInt(), 1);
    Variable ret;
    interpreter.runFunction(ret, "main");
    EXPECT_EQ(ret.getInt(), 2);
    ASSERT_EQ(interpreter.saveState(&state), 1) << log.errors;
    EXPECT_EQ(runMain(interpreter, scaled, "scaled.cpp").getInt(), 30);
    state.seekSet(0);
    ASSERT_EQ(interpreter.restoreState(&state), 1) << log.errors;
    interpreter.runFunction(ret, "main");
    EXPECT_EQ(ret.getInt(), 3);
    EXPECT_EQ(runMain(interpreter, scaled, "scaled.cpp").getInt(), 30);
    EXPECT_EQ(log.errors, "");
}

// ---- A script class derived from a bound engine class ----

struct Gauge {
    explicit Gauge(int value) : value(value) { live++; }
    virtual ~Gauge() {
        DestroyListeners::notify(this);
        live--;
    }
    int get() const { return value; }
    int add(int n) { return value += n; }
    int value;
    static inline int live = 0;
};

void addGauges(Interpreter &interpreter) {
    ExternClass<Gauge> *gauges = new ExternClass<Gauge>();
    gauges->addConstructor<int>("5");
    gauges->addFunction("get", &Gauge::get);
    gauges->addFunction("add", &Gauge::add, "1");
    interpreter.addExternClass("Gauge", gauges);
}

TEST(UserClassExternBase, WrappersCallTheEngineObject) {
    LogRecorder log;
    Interpreter interpreter;
    addGauges(interpreter);
    const char *source = R"(
class Meter : Gauge {
    string unit = "cm";
    Meter(int start) : Gauge(start) {}
    int get() { return extern.get() * 10; }
};
class Plain : Gauge {};
int main() {
    Meter m = new Meter(4);
    m.add(3);
    m.add();
    Plain p = new Plain();
    p.set_extern(new Gauge());
    Meter found = m.cast(m.extern);
    return m.get() * 1000 + p.get() * 10 + (found == m);
}
)";
    Variable ret = runMain(interpreter, source, "meter.cpp");
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(ret.getInt(), 80 * 1000 + 5 * 10 + 1);
}

// The engine object that a script object's base constructor made dies with the script object,
// however the script object dies, and leaves the map that cast reads: many objects that come
// and go keep nothing. A derived class's object frees it through its base part.
TEST(UserClassExternBase, TheEngineObjectDiesWithTheScriptObject) {
    LogRecorder log;
    Interpreter interpreter;
    addGauges(interpreter);
    const char *source = R"(
class Meter : Gauge {
    Meter(int start) : Gauge(start) {}
};
class Precise : Meter {
    Precise() : Meter(2) {}
    ~Precise() { extern.add(1); }
};
int cycle(int count) {
    for (int i = 0; i < count; i++) {
        Meter m = new Meter(i);
        Precise p = new Precise();
        delete m;
        delete p;
    }
    return 1;
}
Gauge part;
int survivor() {
    Meter m = new Meter(7);
    part = m.extern;
    return m.cast(part) == m;
}
int main() { return cycle(20000); }
)";
    ASSERT_EQ(Gauge::live, 0);
    EXPECT_EQ(runMain(interpreter, source, "cycle.cpp").getInt(), 1) << log.errors;
    EXPECT_EQ(Gauge::live, 0);
    ExternClassObjects *gauges = static_cast<ExternClassObjects *>(interpreter.getExternClass(0));
    EXPECT_LT(gauges->get_num_objects(), 4);
    Variable ret;
    interpreter.runFunction(ret, "survivor");
    EXPECT_EQ(ret.getInt(), 1);
    EXPECT_EQ(Gauge::live, 1);
    // Interpreter::clear runs the destructors of what is left: the part goes with its object.
    interpreter.clear();
    EXPECT_EQ(Gauge::live, 0);
    EXPECT_EQ(log.errors, "");
}

// An engine object that the script handed back to the engine, or that the engine owns, stays
// when the script object that wrapped it goes; a second wrapper of the same engine object keeps
// its registration.
TEST(UserClassExternBase, AnEngineObjectTheInterpreterDoesNotOwnStays) {
    LogRecorder log;
    Interpreter interpreter;
    addGauges(interpreter);
    Gauge engine_owned(40);
    const char *source = R"(
class Meter : Gauge {
    Meter(int start) : Gauge(start) {}
};
class Plain : Gauge {};
Gauge handed;
int handBack() {
    Meter m = new Meter(3);
    handed = m.extern;
    class_remove(handed);
    delete m;
    return handed.get();
}
int wrap(Gauge engine) {
    Plain first = new Plain();
    first.set_extern(engine);
    Plain second = new Plain();
    second.set_extern(engine);
    delete first;
    return engine.get() * 10 + (second.cast(engine) == second);
}
)";
    ASSERT_EQ(interpreter.compile(source, "owners.cpp"), 1);
    Variable ret;
    interpreter.runFunction(ret, "handBack");
    EXPECT_EQ(ret.getInt(), 3) << log.errors;
    interpreter.runFunction(ret, "wrap", 1, "Gauge", &engine_owned);
    EXPECT_EQ(ret.getInt(), 401) << log.errors;
    EXPECT_EQ(Gauge::live, 2);
    Gauge *handed;
    {
        Interpreter::Entry entry(&interpreter);
        handed = static_cast<Gauge *>(
            interpreter.getVariable("handed").getExternClassObject(typeInfo<Gauge *>()));
    }
    ASSERT_NE(handed, nullptr);
    interpreter.clear();
    EXPECT_EQ(Gauge::live, 2);
    delete handed;
    EXPECT_EQ(log.errors, "");
}

} // namespace
