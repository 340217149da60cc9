// The engine interpreter without a running engine: results of script functions, the defines a
// load sees, queued callbacks, the extern registry, and the cross-interpreter calls between a
// system interpreter and a loaded world.

#include "engine/EngineInterpreter.h"
#include "bindings/gui/GuiInterpreter.h"
#include "bindings/physics/PhysicsInterpreter.h"
#include "bindings/world/WorldInterpreter.h"
#include "corelib/Buffer.h"
#include "engine/Engine.h"
#include "engine/World.h"
#include "image/Image.h"
#include "platform/AppWindow.h"
#include "script/ExternClass.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A bound engine object that scripts receive and hand to each other.
struct Thing {
    int value = 0;
};

// The number returns in the expected results: a script that reaches this object through thingValue
// gets 42.
Thing shared_thing{42};

// Scripts get the address of the one shared object, so two interpreters that ask for it hold the
// same thing, and nothing is allocated that a script would have to free.
Thing *getThing() {
    return &shared_thing;
}

// The -1 for null tells a lost reference from an object with the value 0.
int thingValue(const Thing *thing) {
    return thing != nullptr ? thing->value : -1;
}

// Whether every module that its script functions find by the running interpreter is the one
// of that owner.
int inModulesOf(const EngineInterpreterOwner *owner) {
    // A module counts only if one is in place, so outside any run, where get() gives null, the
    // answer is 0.
    auto ownedBy = [owner](const EngineInterpreterBase *module) {
        return module != nullptr && module->getOwner() == owner;
    };
    // The null check on the owner comes first, so that a missing interpreter is not matched by a
    // module without an owner.
    return owner != nullptr && ownedBy(GuiInterpreter::get()) && ownedBy(WorldInterpreter::get()) &&
           ownedBy(PhysicsInterpreter::get());
}

// Whether the binding modules in place now are those of the system or the world interpreter.
int inSystemModules() {
    return inModulesOf(engine_globals.interpreter);
}

// The world is tested first because this function reads its interpreter through the global, which
// the tests without a world leave null.
int inWorldModules() {
    return engine_globals.world != nullptr && inModulesOf(engine_globals.world->getInterpreter());
}

// Images that scripts hand to engine.app: 0 empty, 1 RGBA8 32 x 16, 2 RGB8 16 x 16, 3 RGBA8
// 16 x 16.
Image images[4];

// The number has to be from 0 to 3; the tables of the icon test keep to that.
Image *getImage(int num) {
    return &images[num];
}

// Queues a callback on the interpreter under test while its callbacks run.
EngineInterpreter *queue_target = nullptr;

// The address of queue_target serves merely as the owner key of the callback. A test has to set
// the pointer before its script calls this.
void queueLater() {
    queue_target->addCallback(&queue_target, "none");
}

// A script-class instance as script values carry it, whatever the classes of the program.
void userValue(Variable &ret) {
    ret.setUserClass(0, 0, 0);
}

// The fixture registers the externs that the scripts below call and gives each test a folder for
// script files. Tests create their interpreters after SetUp, since the registry is passed on to
// interpreters created later.
class EngineInterpreterTest : public testing::Test {
protected:
    void SetUp() override {
        folder = testing::TempDir() + "engine_interpreter_" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(folder);
        EngineInterpreter::addExternClass("Thing", thing_class);
        EngineInterpreter::addExternFunction("getThing", makeExternFunction(&getThing));
        EngineInterpreter::addExternFunction("thingValue", makeExternFunction(&thingValue));
        EngineInterpreter::addExternFunction("userValue", makeExternRetFunction(&userValue));
        EngineInterpreter::addExternFunction("inSystemModules", makeExternFunction(&inSystemModules));
        EngineInterpreter::addExternFunction("inWorldModules", makeExternFunction(&inWorldModules));
        EngineInterpreter::addExternFunction("queueLater", makeExternFunction(&queueLater));
    }
    // Each remove call hands the extern object back, and the test deletes it, which also frees
    // thing_class. The globals are cleared so that a pointer set by one test isn't seen by the
    // next.
    void TearDown() override {
        delete EngineInterpreter::removeExternClass("Thing");
        delete EngineInterpreter::removeExternFunction("getThing");
        delete EngineInterpreter::removeExternFunction("thingValue");
        delete EngineInterpreter::removeExternFunction("userValue");
        delete EngineInterpreter::removeExternFunction("inSystemModules");
        delete EngineInterpreter::removeExternFunction("inWorldModules");
        delete EngineInterpreter::removeExternFunction("queueLater");
        EngineInterpreter::clearExterns();
        engine_globals = {};
        std::filesystem::remove_all(folder);
    }

    // The path of a script file with that text.
    std::string script(const std::string &name, const std::string &text) {
        // The temporary stream is closed at the end of its statement, so the file is complete when
        // the caller loads the returned path. A second call with the same name replaces the text.
        std::string path = folder + name;
        std::ofstream(path) << text;
        return path;
    }

    // Runs a function of the interpreter without arguments and gives its result.
    static Variable run(EngineInterpreter &interpreter, const char *name) {
        // This goes to the inner interpreter, whose result keeps its own type.
        // EngineInterpreter::runFunction would reduce it to an int.
        Variable ret;
        interpreter.getInterpreter()->runFunction(ret, name);
        return ret;
    }
    static int runInt(EngineInterpreter &interpreter, const char *name) {
        Variable ret = run(interpreter, name);
        return ret.getType() == Variable::INT ? ret.getInt() : -1000;
    }

    std::string folder;
    // Allocated here but freed in TearDown, by deleting what removeExternClass returns for the
    // name.
    ExternClass<Thing> *thing_class = new ExternClass<Thing>();
    LogRecorder log;
};

// A function that waits is no failure, whatever its wait leaves: it answers -1 and goes on at
// the next runWaits.
TEST_F(EngineInterpreterTest, RunFunctionGivesTheIntResultOrMinusOne) {
    // The script has one function for each way a run can end: an int result, another result type,
    // a script error, and a wait in the function itself or in one it calls.
    EngineInterpreter interpreter;
    ASSERT_EQ(interpreter.load(script("run.cpp", "int zero() { return 0; }\n"
                                                 "int five() { return 5; }\n"
                                                 "float real() { return 1.5f; }\n"
                                                 "int failing() { int a[0]; return a[3]; }\n"
                                                 "int resumed = 0;\n"
                                                 "int waiting() { wait; resumed++; return 1; }\n"
                                                 "int held() { wait 5; resumed++; return 0; }\n"
                                                 "int inner() { wait; return 3; }\n"
                                                 "int outer() { inner(); resumed++; return 0; }\n")
                                   .c_str(),
                               nullptr),
              1);
    // A float result and an unknown name both give -1, while a function stopped by a script error
    // gives 0. A caller can't tell -1 for a wait from -1 for a missing function.
    struct Case {
        const char *name;
        int result;
    } cases[] = {{"zero", 0},     {"five", 5},    {"real", -1},  {"missing", -1},
                 {"failing", 0},  {"waiting", -1}, {"held", -1}, {"outer", -1}};
    for (const Case &c : cases) {
        // Both values of the last argument are tried, as it must not change the result. Each name
        // therefore runs twice, which the count of resumed functions below relies on.
        EXPECT_EQ(interpreter.runFunction(c.name, 1), c.result) << c.name;
        EXPECT_EQ(interpreter.runFunction(c.name, 0), c.result) << c.name;
        // A later run that does not wait gives its own result again.
        EXPECT_EQ(interpreter.runFunction("zero", 0), 0) << c.name;
    }
    // Nothing behind a wait has run so far, although other functions have been run in between.
    EXPECT_EQ(interpreter.getInterpreter()->getVariable("resumed").getInt(), 0);
    EXPECT_EQ(interpreter.runWaits(), 1);
    // Three functions wait and each was started twice, which makes 6. That includes held, whose
    // wait 5 is over after this one call, and outer, which goes on after the function it called
    // has finished its own wait.
    EXPECT_EQ(interpreter.getInterpreter()->getVariable("resumed").getInt(), 6);
    EXPECT_NE(log.texts("m").at(0).find("Loading \"" + folder + "run.cpp\" "), std::string::npos);
}

// Defines come from two places, a comma-separated list and single entries. LIST_A has no value, so
// only its presence can be tested, while LIST_B and ITEM are also read as numbers.
TEST_F(EngineInterpreterTest, ALoadSeesTheEngineDefinesOnly) {
    EngineInterpreter::setDefines("LIST_A,LIST_B=7");
    EngineInterpreter::addExternDefine("ITEM=3");
    // The same define is added twice on purpose: the load must still work and ITEM must still be
    // 3.
    EngineInterpreter::addExternDefine("ITEM=3");
    EngineInterpreter interpreter;
    std::string text;
    // For each name the script gets a variable that is 1 if the name is defined and 0 if not, for
    // example has_LIST_A. An undefined name can then be read as a value and doesn't break the
    // load.
    for (const char *name : {"HAS_SOCKET", "HAS_MEMORY", "HAS_OPENAL", "HAS_XPAD360",
                             "HAS_JOYSTICK", "HAS_OPENGL", "HAS_DIRECT3D9", "HAS_DIRECT3D11",
                             "LIST_A", "LIST_B", "ITEM"})
        text += std::string("#ifdef ") + name + "\nint has_" + name + " = 1;\n#else\nint has_" +
                name + " = 0;\n#endif\n";
    text += "int list_b = LIST_B;\nint item = ITEM;\n";
    ASSERT_EQ(interpreter.load(script("defines.cpp", text).c_str(), nullptr), 1);
    Interpreter *program = interpreter.getInterpreter();
    EXPECT_EQ(program->getVariable("has_HAS_SOCKET").getInt(), 0);
    for (const char *name : {"HAS_MEMORY", "HAS_OPENAL", "HAS_XPAD360", "HAS_JOYSTICK",
                             "HAS_OPENGL", "HAS_DIRECT3D9", "HAS_DIRECT3D11", "LIST_A"})
        EXPECT_EQ(program->getVariable((std::string("has_") + name).c_str()).getInt(), 1) << name;
    EXPECT_EQ(program->getVariable("list_b").getInt(), 7);
    EXPECT_EQ(program->getVariable("item").getInt(), 3);
}

// Each script function appends its name and a number to trace, so one string shows which callbacks
// ran, in which order and with which objects.
TEST_F(EngineInterpreterTest, CallbacksRunOnceWithTheArgumentsTheFunctionTakes) {
    EngineInterpreter interpreter;
    ASSERT_EQ(interpreter.load(script("callbacks.cpp",
                                      "string trace = \"\";\n"
                                      "void one(Thing a) { trace += \" one \" + thingValue(a); }\n"
                                      "void two(Thing a, Thing b) { trace += \" two \" + "
                                      "(thingValue(a) - thingValue(b)); }\n"
                                      "void none() { trace += \" none\"; }\n"
                                      "void three(Thing a, Thing b, Thing c) { trace += \" 3\"; }\n"
                                      "void requeue() { queueLater(); trace += \" requeue\"; }\n")
                                   .c_str(),
                               nullptr),
              1);
    // The two values differ so that the order of arguments shows: two(a, b) adds 10 - 3 = 7.
    Thing a{10}, b{3};
    int owner = 0;
    interpreter.addCallback(&owner, "two", "Thing,Thing", &a, &b);
    // This entry, with another type name for the same objects, adds neither a second "two" to the
    // trace nor an error to the log.
    interpreter.addCallback(&owner, "two", "Node,Thing", &a, &b);
    EXPECT_EQ(interpreter.addCallback(&owner, "one", "Thing", &a), 1);
    // Queuing the same callback again reports success too, yet " one 10" appears once in the
    // trace.
    EXPECT_EQ(interpreter.addCallback(&owner, "one", "Thing", &a), 1);
    // The function takes one argument, so it gets the first of the two, b, and adds 3. In the same
    // way none runs without the two it is offered.
    interpreter.addCallback(&owner, "one", "Thing,Thing", &b, &a);
    interpreter.addCallback(&owner, "none", "Thing,Thing", &a, &b);
    // A function that needs more arguments than were queued can't be called. It is logged and
    // makes runCallbacks return 0, but the callback queued after it still runs.
    interpreter.addCallback(&owner, "three", "Thing,Thing", &a, &b);
    interpreter.addCallback(&owner, "none");
    EXPECT_EQ(interpreter.runCallbacks(), 0);
    EXPECT_EQ(interpreter.getInterpreter()->getVariable("trace").getString(),
              " two 7 one 10 one 3 none none");
    EXPECT_EQ(log.texts("e"),
              std::vector<std::string>{"EngineInterpreter::runCallbacks(): can't find \"three\" "
                                       "function with 2 arguments\n"});
    // The queue is empty afterwards; a deleted object takes its callbacks with it.
    EXPECT_EQ(interpreter.runCallbacks(), 1);
    // Of these three, the first has a as its argument and the second has a as its owner. Removing
    // a drops both, and the one left adds " one 3".
    interpreter.addCallback(&owner, "one", "Thing", &a);
    interpreter.addCallback(&a, "none");
    interpreter.addCallback(&owner, "one", "Thing", &b);
    EngineInterpreter::removeCallbacks(&a);
    interpreter.runCallbacks();
    EXPECT_EQ(interpreter.getInterpreter()->getVariable("trace").getString(),
              " two 7 one 10 one 3 none none one 3");
    // A callback queued by a running one waits for the next call.
    queue_target = &interpreter;
    // The function queues none before it writes to the trace, so if new entries ran in the same
    // pass, " none" would already be in the next comparison.
    interpreter.addCallback(&owner, "requeue");
    interpreter.runCallbacks();
    EXPECT_EQ(interpreter.getInterpreter()->getVariable("trace").getString(),
              " two 7 one 10 one 3 none none one 3 requeue");
    interpreter.runCallbacks();
    EXPECT_EQ(interpreter.getInterpreter()->getVariable("trace").getString(),
              " two 7 one 10 one 3 none none one 3 requeue none");
}

// With a stream on offer, the overload that takes it wins over the one without arguments, so save
// gives 5 and not 6. A function with no parameters, such as restore, is run without the stream.
TEST_F(EngineInterpreterTest, AStreamReachesTheFunctionThatTakesIt) {
    EngineInterpreter::addExternClass("Stream", new ExternClass<Stream>());
    EngineInterpreter interpreter;
    ASSERT_EQ(interpreter.load(script("stream.cpp", "int save(Stream s) { return 5; }\n"
                                                    "int save() { return 6; }\n"
                                                    "int restore() { return 7; }\n"
                                                    "int pause(Stream s) { wait; return 8; }\n")
                                   .c_str(),
                               nullptr),
              1);
    Buffer buffer;
    EXPECT_EQ(interpreter.runFunction("save", &buffer, 1), 5);
    EXPECT_EQ(interpreter.runFunction("restore", &buffer, 1), 7);
    EXPECT_EQ(interpreter.runFunction("missing", &buffer, 0), -1);
    // A wait gives -1 in this form as well, and the function goes on at the next runWaits.
    EXPECT_EQ(interpreter.runFunction("pause", &buffer, 0), -1);
    EXPECT_EQ(interpreter.runWaits(), 1);
    delete EngineInterpreter::removeExternClass("Stream");
}

// Image 1 has the right format but isn't square, image 2 is square but has the wrong format, and
// image 3 meets both rules. Each error can therefore come from one cause only.
TEST_F(EngineInterpreterTest, IconsAndCursorsMustBeSquareRgbaImages) {
    images[1].create2D(32, 16, Image::IMAGE_FORMAT_RGBA8);
    images[2].create2D(16, 16, Image::IMAGE_FORMAT_RGB8);
    images[3].create2D(16, 16, Image::IMAGE_FORMAT_RGBA8);
    EngineInterpreter::addExternClass("Image", new ExternClass<Image>());
    EngineInterpreter::addExternFunction("getImage", makeExternFunction(&getImage));
    AppWindow app(1);
    app.setVideoMode(640, 480, App::VIDEO_DEFAULT, 0);
    // Scripts reach the window as engine.app through this pointer, so it is set before any of them
    // runs and cleared again before the window goes out of scope.
    engine_globals.app = &app;
    {
        // The block destroys the interpreter before the Image class and getImage, which its script
        // uses, are removed and deleted.
        EngineInterpreter interpreter;
        ASSERT_EQ(interpreter.load(script("icons.cpp",
                                          "int icon(int num) { return engine.app.setIcon(getImage(num)); }\n"
                                          "int none() { return engine.app.setIcon(0) * 10 + "
                                          "engine.app.setMouseCursor(0); }\n"
                                          "int cursor(int num) { return "
                                          "engine.app.setMouseCursor(getImage(num), 3, 4); }\n"
                                          "int cursorAtCorner() { return "
                                          "engine.app.setMouseCursor(getImage(3)); }\n")
                                       .c_str(),
                                   nullptr),
                  1);
        struct Case {
            const char *function;
            int image;
            int result;
            // Null means that no error may be logged, which is checked as an empty list.
            const char *error;
        } cases[] = {
            {"icon", 0, 0, "app_set_icon(): image is not loaded\n"},
            {"icon", 1, 0, "app_set_icon(): bad image size 32x16\n"},
            {"icon", 2, 0, "app_set_icon(): bad image format RGB8\n"},
            {"icon", 3, 1, nullptr},
            {"cursor", 1, 0, "app_set_mouse_cursor(): bad image size 32x16\n"},
            {"cursor", 2, 0, "app_set_mouse_cursor(): bad image format RGB8\n"},
            {"cursor", 3, 1, nullptr},
        };
        for (const Case &c : cases) {
            log.clear();
            Variable ret;
            Variable num;
            num.setInt(c.image);
            interpreter.getInterpreter()->runFunction(ret, c.function, 1, "*", &num);
            EXPECT_EQ(ret.getInt(), c.result) << c.function << " " << c.image;
            EXPECT_EQ(log.texts("e"), c.error ? std::vector<std::string>{c.error}
                                               : std::vector<std::string>())
                << c.function << " " << c.image;
        }
        // This call leaves out the two numbers after the image, so it covers the default cursor
        // position.
        EXPECT_EQ(interpreter.runFunction("cursorAtCorner", 0), 1);
        // Passing 0 for the image is accepted by both functions. Each returns 1, and 1 * 10 + 1
        // makes 11.
        EXPECT_EQ(interpreter.runFunction("none", 0), 11);
    }
    engine_globals.app = nullptr;
    delete EngineInterpreter::removeExternClass("Image");
    delete EngineInterpreter::removeExternFunction("getImage");
}

// Two functions may be registered under one name. Both are kept, lookup finds the one added first,
// and removal hands them back in the order they were added.
TEST_F(EngineInterpreterTest, TheRegistryReachesInterpretersCreatedAfterwards) {
    // An unknown name gives null, so deleting the result of a remove call does no harm.
    EXPECT_EQ(EngineInterpreter::removeExternFunction("unknown"), nullptr);
    ExternFunctionBase *first = makeExternFunction(&getThing);
    ExternFunctionBase *second = makeExternFunction(&getThing);
    EngineInterpreter::addExternFunction("twin", first);
    EngineInterpreter::addExternFunction("twin", second);
    EXPECT_EQ(EngineInterpreter::getExternFunction("twin"), first);
    // The library is registered before the function whose name has it as a prefix, and it is
    // removed after that function.
    EngineInterpreter::addExternLibrary("app");
    EngineInterpreter::addExternFunction("app.thing", makeExternFunction(&getThing));
    {
        // The interpreter is created after the registration, so its script can call app.thing, and
        // it is gone before the function object is deleted.
        EngineInterpreter interpreter;
        ASSERT_EQ(interpreter.load(script("registry.cpp",
                                          "int value() { Thing t = app.thing(); return "
                                          "thingValue(t); }\n")
                                       .c_str(),
                                   nullptr),
                  1);
        EXPECT_EQ(interpreter.runFunction("value", 0), 42);
    }
    EXPECT_EQ(EngineInterpreter::removeExternFunction("twin"), first);
    EXPECT_EQ(EngineInterpreter::removeExternFunction("twin"), second);
    delete first;
    delete second;
    delete EngineInterpreter::removeExternFunction("app.thing");
    EngineInterpreter::removeExternLibrary("app");
}

TEST_F(EngineInterpreterTest, ADumpThatCannotBeWrittenIsReported) {
    EngineInterpreter interpreter;
    // The folder "missing" is not created, so this file can't be opened. The second dump goes to
    // the existing folder and must succeed.
    std::string path = folder + "missing/analyze.txt";
    interpreter.getAnalyze(path.c_str());
    interpreter.getDisassemble((folder + "disassemble.txt").c_str());
    EXPECT_EQ(log.texts("e"), std::vector<std::string>{"Interpreter::getAnalyze(): can't create \"" +
                                                       path + "\" file\n"});
    std::ifstream file(folder + "disassemble.txt");
    // Stream buffer iterators keep spaces and line breaks, which formatted reading would skip. The
    // extra parentheses around the first argument stop the line from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, Interpreter::getDisassemble());
}

// The system script and a world script talk through engine.system and engine.world.
class CrossCalls : public EngineInterpreterTest {
protected:
    // The base SetUp comes first, as both interpreters need its externs registered before they are
    // created. Both globals are set before the scripts load, since the system and world scripts
    // find each other through them.
    void SetUp() override {
        EngineInterpreterTest::SetUp();
        system = new EngineInterpreter();
        engine_globals.interpreter = system;
        engine_globals.world = &world;
        ASSERT_EQ(system->load(script("system.cpp", SYSTEM_SCRIPT).c_str(), nullptr), 1);
        std::string world_path = script("world.cpp", WORLD_SCRIPT);
        script("world.world", "<world version=\"1.17\"/>");
        // The world is named by its path without an extension, so the four characters ".cpp" are
        // cut off. The script and the .world file then share that name.
        ASSERT_EQ(world.loadWorld(world_path.substr(0, world_path.size() - 4).c_str(), nullptr),
                  1);
        // Drops the load messages, so the tests compare only what their own calls log.
        log.clear();
    }
    // The world member lives on until the fixture is destroyed, so it is cleared here by hand.
    // That ends its interpreter's use of the externs before the base TearDown deletes them.
    void TearDown() override {
        world.clear();
        delete system;
        EngineInterpreterTest::TearDown();
    }

    // The functions return 1 after a cross call that should fail, so a result of 0 shows that the
    // error stopped the function. In held, the system's own reference is set to 0 before the world
    // is asked for the object, which would reveal a shared object destroyed along with it.
    static constexpr const char *SYSTEM_SCRIPT =
        "int self() { return engine.system.call(\"identity\", userValue()); }\n"
        "int identity(int v) { return v; }\n"
        "int held() { Thing t = engine.world.get(\"held\"); int v = thingValue(t); t = 0;\n"
        "             return v * 100 + engine.world.call(\"check\"); }\n"
        "int give() { return engine.world.call(\"take\", getThing()); }\n"
        "int setUser() { engine.world.set(\"count\", userValue()); return 1; }\n"
        "int callUser() { engine.world.call(\"bump\", 1, userValue(), 3); return 1; }\n"
        "int getUser() { engine.world.get(\"user\"); return 1; }\n"
        "int resultUser() { engine.world.call(\"makeUser\"); return 1; }\n"
        "int count() { return engine.world.get(\"count\"); }\n"
        "int editor() { engine.editor.get(\"x\"); return 1; }\n"
        "int nested() { int world = engine.world.call(\"modules\"); return world * 10 + "
        "inSystemModules(); }\n"
        "int inner() { return inSystemModules(); }\n"
        "int unnamed(int kind) {\n"
        "  if(kind == 0) engine.system.call(0);\n"
        "  if(kind == 1) engine.system.get(0);\n"
        "  if(kind == 2) engine.system.set(0, 1);\n"
        "  if(kind == 3) engine.world.call(0, 1, userValue());\n"
        "  if(kind == 4) engine.world.get(0);\n"
        "  if(kind == 5) engine.world.set(0, 1);\n"
        "  if(kind == 6) engine.world.get(1.5f);\n"
        "  if(kind == 7) engine.editor.call(0);\n"
        "  return 1;\n"
        "}\n";
    // The counter tells which world functions really ran: bump adds 1, and makeUser adds 10 before
    // it returns a value that can't be handed over. The function modules packs three answers into
    // digits: the world's modules before the call back, the system's during it, and the world's
    // after it.
    static constexpr const char *WORLD_SCRIPT =
        "Thing held;\n"
        "int count = 0;\n"
        "int user = 0;\n"
        "int init() { held = getThing(); user = userValue(); return 1; }\n"
        "int check() { return thingValue(held); }\n"
        "int take(Thing t) { return thingValue(t) + 1; }\n"
        "int bump(int a, int b, int c) { count++; return count; }\n"
        "int makeUser() { count += 10; return userValue(); }\n"
        "int modules() { int before = inWorldModules();\n"
        "                int system = engine.system.call(\"inner\");\n"
        "                return (before * 10 + system) * 10 + inWorldModules(); }\n";

    EngineInterpreter *system = nullptr;
    World world;
};

TEST_F(CrossCalls, EngineObjectsPassByReferenceAndOutliveTheReceiver) {
    // The system reads 42 from the world's object, drops its reference, and the world still reads
    // 42 from it: 42 * 100 + 42 = 4242.
    EXPECT_EQ(system->runFunction("held", 0), 4242);
    // The world's take gets the same object and adds 1 to its value, 42 + 1 = 43, which leaves the
    // object itself at 42.
    EXPECT_EQ(system->runFunction("give", 0), 43);
    EXPECT_EQ(shared_thing.value, 42);
    // A call runs inside the world's modules, a call back from there inside the system's, and
    // each comes back to its caller's.
    EXPECT_EQ(system->runFunction("nested", 0), 1111);
    // Once the outermost run has ended, no module of any class stays current.
    EXPECT_EQ(GuiInterpreter::get(), nullptr);
    EXPECT_EQ(WorldInterpreter::get(), nullptr);
    EXPECT_EQ(PhysicsInterpreter::get(), nullptr);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>());
}

// A module that begins alone (its owner has no others) is current for its class only; the
// other classes keep the modules of the run below.
TEST_F(CrossCalls, AModuleBegunAloneLeavesTheOtherClassesToTheRunBelow) {
    EngineInterpreter *world_interpreter = world.getInterpreter();
    // A module can be got only while its interpreter is current, so the world is begun and ended
    // once just to keep the pointer.
    world_interpreter->begin();
    GuiInterpreter *world_gui = GuiInterpreter::get();
    world_interpreter->end();
    ASSERT_NE(world_gui, nullptr);
    system->begin();
    // Begins the world's GUI module on top of the system's run, without the world's other modules.
    world_gui->begin();
    EXPECT_EQ(GuiInterpreter::get(), world_gui);
    auto ownerOf = [](const EngineInterpreterBase *module) {
        return module != nullptr ? module->getOwner() : nullptr;
    };
    EXPECT_EQ(ownerOf(WorldInterpreter::get()), system);
    EXPECT_EQ(ownerOf(PhysicsInterpreter::get()), system);
    // The ends come in the reverse order of the begins. Ending the single module must bring back
    // the system's GUI module, which inSystemModules checks together with the other two classes.
    world_gui->end();
    EXPECT_EQ(inSystemModules(), 1);
    system->end();
    EXPECT_EQ(GuiInterpreter::get(), nullptr);
    EXPECT_EQ(WorldInterpreter::get(), nullptr);
}

// The rows depend on their order, as the world's count carries over from one to the next. A
// refused argument stops the call before bump runs and leaves 0. A refused result comes after
// makeUser has run, so the count is then 10 and stays so for the editor row.
TEST_F(CrossCalls, ScriptClassInstancesAreRefusedBetweenInterpreters) {
    struct Case {
        const char *function;
        const char *error;
        int count_after;
    } cases[] = {
        {"setUser", "\"world_set\"(): can't share user class between interpreters\n", 0},
        {"callUser", "\"world_call_3\"(): can't share user class between interpreters\n", 0},
        {"getUser", "\"world_get\"(): can't share user class between interpreters\n", 0},
        {"resultUser", "\"world_call_0\"(): can't share user class between interpreters\n", 10},
        {"editor", "editor_get(): editor is not loaded\n", 10},
    };
    for (const Case &c : cases) {
        log.clear();
        // The script functions would return 1 at their end; 0 means the error stopped them first.
        EXPECT_EQ(system->runFunction(c.function, 0), 0) << c.function;
        EXPECT_EQ(log.texts("e"), std::vector<std::string>{c.error}) << c.function;
        EXPECT_EQ(system->runFunction("count", 0), c.count_after) << c.function;
        // The error has to leave neither an interpreter nor a module current, or the next run
        // would start inside the one that failed.
        EXPECT_EQ(Interpreter::get(), nullptr) << c.function;
        EXPECT_EQ(GuiInterpreter::get(), nullptr) << c.function;
    }
    // Within one interpreter nothing is handed over, so nothing is refused.
    EXPECT_EQ(run(*system, "self").getType(), Variable::USER_CLASS);
}

// A name that is no string is a script error of the calling function; nothing is looked up,
// copied or run, and both interpreters go on.
TEST_F(CrossCalls, ANameThatIsNoStringIsAScriptError) {
    // The index of a message is the kind that the script's unnamed function branches on, so the
    // two lists must stay in the same order. Kind 3 also passes a script-class instance, yet the
    // name is the error reported. For the editor, the check that it is loaded comes before the
    // name.
    const char *const errors[] = {
        "system_call_0(): name is NULL\n",
        "system_get(): name is NULL\n",
        "system_set(): name is NULL\n",
        "world_call_2(): name is NULL\n",
        "world_get(): name is NULL\n",
        "world_set(): name is NULL\n",
        "Variable::getStringSafe(): can't convert float to string\n",
        "editor_call_0(): editor is not loaded\n",
    };
    for (int kind = 0; kind < int(std::size(errors)); kind++) {
        log.clear();
        Variable ret;
        // The argument goes in as a type name and a pointer to its value, so kind has to be an int
        // to match "int".
        system->getInterpreter()->runFunction(ret, "unnamed", 1, "int", &kind);
        EXPECT_EQ(ret.getInt(), 0) << kind;
        EXPECT_EQ(log.texts("we"), std::vector<std::string>{errors[kind]}) << kind;
        EXPECT_EQ(Interpreter::get(), nullptr) << kind;
        EXPECT_EQ(GuiInterpreter::get(), nullptr) << kind;
    }
    // The count is still 0 and the shared object is still reachable from both sides, so the failed
    // calls have changed nothing in the world and both scripts can still run.
    EXPECT_EQ(system->runFunction("count", 0), 0);
    EXPECT_EQ(system->runFunction("held", 0), 4242);
}

} // namespace
