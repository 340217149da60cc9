// Script values from the application's side: the sixteen kinds built, read and converted, their
// descriptions against Python's % formatting, the script operators on them and their errors;
// then, over one engine run with a system script of its own (tests/data/api/values.cpp), handles
// of the six exported families stored into script globals and read back, ownership of
// script-constructed objects, the script arrays seen through the array views, and the
// application's own functions, variables, defines and classes called by scripts, with a world
// state that keeps the application's objects.

#include "ClientEngine.h"
#include "ClientExternClass.h"

#include "Velorin/Buffer.h"
#include "Velorin/Controls.h"
#include "Velorin/Engine.h"
#include "Velorin/Gui.h"
#include "Velorin/Image.h"
#include "Velorin/Interpreter.h"
#include "Velorin/Node.h"
#include "Velorin/ObjectMeshDynamic.h"
#include "Velorin/Variable.h"
#include "Velorin/Xml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

namespace {

// The text is copied into the std::string before the temporary result of the call goes away.
std::string infoOf(const Velorin::Variable &v) {
    return v.getTypeInfo().get();
}

// The message a call throws, "" when it throws none.
std::string thrown(const std::function<void()> &call) {
    // Errors arrive as plain text pointers. An exception of another type is not caught here and
    // fails the test, and a call that threw an empty message would look like one that threw
    // nothing.
    try {
        call();
    } catch (const char *message) {
        return message;
    }
    return "";
}

// Seventeen significant digits bring a double back unchanged, so Python formats the same value:
// 0.1 is sent as 0.10000000000000001.
std::string jsonNumber(double v) {
    char text[64];
    snprintf(text, sizeof(text), "%.17g", v);
    return text;
}

TEST(ClientVariable, KindsDescribeThemselvesAsPythonFormatsThem) {
    struct Case {
        Velorin::Variable value;
        int type;
        const char *name;
        const char *format;
        // Doubles hold the integer cases exactly too, the largest being 1099511627776, which is 2
        // to the 40th.
        std::vector<double> numbers;
    };
    std::vector<Case> cases;
    cases.push_back({Velorin::Variable(), 0, "int", "int: %d", {0}});
    cases.push_back({Velorin::Variable(-7), 0, "int", "int: %d", {-7}});
    cases.push_back({Velorin::Variable(1099511627776ll), 1, "long", "long: %d", {1099511627776.0}});
    cases.push_back({Velorin::Variable(1.5f), 2, "float", "float: %g", {1.5}});
    cases.push_back({Velorin::Variable(-2.25e-7), 3, "double", "double: %g", {-2.25e-7}});
    cases.push_back({Velorin::Variable(Velorin::vec3(1, 2.5f, -3)), 4, "vec3", "vec3: %g %g %g",
                     {1, 2.5, -3}});
    cases.push_back({Velorin::Variable(Velorin::vec4(0.125f, 4, 8, 1e6f)), 5, "vec4",
                     "vec4: %g %g %g %g", {0.125, 4, 8, 1e6}});
    cases.push_back({Velorin::Variable(Velorin::dvec3(0.1, 1e10, 3)), 6, "dvec3",
                     "dvec3: %g %g %g", {0.1, 1e10, 3}});
    cases.push_back({Velorin::Variable(Velorin::dvec4(1, 2, 3.75, -4)), 7, "dvec4",
                     "dvec4: %g %g %g %g", {1, 2, 3.75, -4}});
    cases.push_back({Velorin::Variable(Velorin::ivec3(1, -2, 3)), 8, "ivec3", "ivec3: %d %d %d",
                     {1, -2, 3}});
    cases.push_back({Velorin::Variable(Velorin::ivec4(5, 6, 7, -8)), 9, "ivec4",
                     "ivec4: %d %d %d %d", {5, 6, 7, -8}});
    Velorin::quat q;
    q.x = 0.5f, q.y = -0.5f, q.z = 0.25f, q.w = 1.0f;
    cases.push_back({Velorin::Variable(q), 12, "quat", "quat: %g %g %g %g", {0.5, -0.5, 0.25, 1}});
    std::vector<std::string> lines;
    for (const Case &c : cases) {
        std::string line = std::string("[\"") + c.format + "\"";
        // The first letter of the format tells the integer kinds apart: int, ivec3 and ivec4 start
        // with i and long with l. Their numbers are sent without a fraction, the others through
        // jsonNumber. A new kind has to fit this test or be given its own rule.
        for (double n : c.numbers)
            line += ", " + (c.format[0] == 'i' || c.format[0] == 'l' ? std::to_string((long long)n)
                                                                     : jsonNumber(n));
        lines.push_back(line + "]");
    }
    std::vector<std::string> expected = askOracle("printf", lines);
    for (size_t i = 0; i < cases.size(); i++) {
        // The numeric type is checked apart from the name, since applications compare against the
        // number.
        EXPECT_EQ(cases[i].value.getType(), cases[i].type) << lines[i];
        EXPECT_STREQ(cases[i].value.getTypeName().get(), cases[i].name);
        EXPECT_EQ(hexOf(infoOf(cases[i].value)), expected[i]) << infoOf(cases[i].value);
    }
    // Quotes, backslashes, newlines and tabs come back escaped, so the description reads like a
    // literal in a script.
    Velorin::Variable text("a\"b\\c\n\t");
    EXPECT_EQ(text.getType(), 13);
    EXPECT_EQ(infoOf(text), "string: \"a\\\"b\\\\c\\n\\t\"");
    // Multiples of one half are exact in a float, which allows plain equality below. Sixteen
    // different values also reveal a transposed or shifted matrix.
    float m[16];
    for (int i = 0; i < 16; i++)
        m[i] = float(i) * 0.5f;
    // Braces are needed here: with parentheses this line would declare a function that takes a
    // mat4 named m.
    Velorin::Variable matrix{Velorin::mat4(m)};
    EXPECT_EQ(matrix.getType(), 10);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(matrix.getMat4().mat[i], m[i]);
    Velorin::dmat4 dm;
    dm.mat[3] = 7.5;
    EXPECT_EQ(Velorin::Variable(dm).getDMat4().mat[3], 7.5);
}

TEST(ClientVariable, GettersConvertAsScriptsDoOrThrow) {
    Velorin::Variable hello("hello");
    // A string converts to its length, 5 here, and not to a number read from its text. The float
    // getter has no such rule and throws.
    EXPECT_EQ(hello.getInt(), 5);
    EXPECT_EQ(hello.getLong(), 5);
    EXPECT_EQ(thrown([&] { hello.getFloat(); }),
              "Variable::getFloatSafe(): can't convert string to float\n");
    // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. A long keeps its low 32
    // bits as an int: 2 to the 33rd plus 3 becomes 3.
    EXPECT_EQ(Velorin::Variable(2.9).getInt(), 2);
    EXPECT_EQ(Velorin::Variable(-2.9f).getInt(), -2);
    EXPECT_EQ(Velorin::Variable(-5).getLong(), -5);
    EXPECT_EQ(Velorin::Variable((1ll << 33) + 3).getInt(), 3);
    EXPECT_EQ(Velorin::Variable(3).getDouble(), 3.0);
    Velorin::Variable wide{Velorin::dvec3(1.25, -2.5, 1e-3)};
    // Narrowing yields a converted value beside the original. The variable is still a dvec3
    // afterwards, and its z still has double precision.
    const Velorin::vec3 &narrow = wide.getVec3();
    EXPECT_EQ(narrow.x, 1.25f);
    EXPECT_EQ(narrow.y, -2.5f);
    EXPECT_EQ(narrow.z, 1e-3f);
    EXPECT_EQ(wide.getType(), 6);
    EXPECT_EQ(wide.getDVec3().z, 1e-3);
    // The conversion goes one way: a dvec3 can be read as a vec3, but a vec3 is not widened.
    EXPECT_EQ(thrown([] { Velorin::Variable(Velorin::vec3()).getDVec3(); }),
              "Variable::getDVec3Safe(): can't convert vec3 to dvec3\n");
    // A default variable is the int 0, and that one int reads as a null string. The int 1 throws.
    EXPECT_EQ(Velorin::Variable().getString(), nullptr);
    EXPECT_EQ(thrown([] { Velorin::Variable(1).getString(); }),
              "Variable::getStringSafe(): can't convert int to string\n");
    // The object kinds are looked up through the current interpreter. None is pushed in this test,
    // so even asking whether a value is of such a kind throws.
    EXPECT_EQ(thrown([] { Velorin::Variable().getXml(); }),
              "Velorin::Variable::getXml(): interpreter is NULL\n");
    EXPECT_EQ(thrown([] { Velorin::Variable().isControls(); }),
              "Velorin::Variable::isControls(): interpreter is NULL\n");
    EXPECT_EQ(thrown([] { Velorin::Variable("Xml", nullptr); }),
              "Velorin::Variable::setExternClassObject(): interpreter is NULL\n");

    // Copies are deep, assignment to itself keeps a string, setters change the kind.
    Velorin::Variable copy(hello);
    // The change to the copy must leave the source alone; if the two shared their text, hello
    // would now read "changed".
    copy.setString("changed");
    EXPECT_STREQ(hello.getString(), "hello");
    // Assigning to itself must not release the text before it is copied. Both the operator and
    // set() are tried.
    hello = hello;
    hello.set(hello);
    EXPECT_STREQ(hello.getString(), "hello");
    // The target holds a string at this point, so the assignment also has to replace one kind with
    // another.
    copy = wide;
    EXPECT_EQ(copy.getDVec3().y, -2.5);
    copy.setInt(4);
    EXPECT_TRUE(copy.isInt() && !copy.isDVec3());
    EXPECT_EQ(&copy.get(), &copy);
}

TEST(ClientVariable, OperatorsAreTheScriptLanguages) {
    using V = Velorin::Variable;
    struct Case {
        V result;
        const char *info;
    };
    // The operands decide the kind of the result: two ints divide to an int, cut towards zero, so
    // -7 / 2 is -3, while one double makes the result a double. A float times an int stays a
    // float.
    const Case cases[] = {
        {V(7) + V(2), "int: 9"},
        {V(7) / V(2), "int: 3"},
        {V(-7) / V(2), "int: -3"},
        {V(7.0) / V(2), "double: 3.5"},
        {V(7) % V(3), "int: 1"},
        {V(1) << V(4), "int: 16"},
        {V(-16) >> V(2), "int: -4"},
        {V(6) & V(3), "int: 2"},
        {V(6) | V(3), "int: 7"},
        {V(6) ^ V(3), "int: 5"},
        {V(2.5f) * V(2), "float: 5"},
        {V("ab") + V("cd"), "string: \"abcd\""},
        {V(Velorin::vec3(1, 2, 3)) * V(2.0f), "vec3: 2 4 6"},
        {V(Velorin::ivec3(1, 2, 3)) - V(Velorin::ivec3(1, 1, 1)), "ivec3: 0 1 2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(infoOf(c.result), c.info);
    EXPECT_EQ(V(1) < V(2), 1);
    EXPECT_EQ(V(2) <= V(2), 1);
    // An int and a double are compared by value across their kinds.
    EXPECT_EQ(V(3) > V(2.5), 1);
    EXPECT_EQ(V(1) >= V(2), 0);
    EXPECT_EQ(V("a") == V("a"), 1);
    EXPECT_EQ(V("a") != V("b"), 1);
    // These operators are overloaded, so both sides are evaluated, unlike the built-in forms.
    EXPECT_EQ(V(1) && V(0), 0);
    EXPECT_EQ(V(1ll) || V(0), 1);
    EXPECT_EQ(thrown([] { V(1) / V(0); }), "Variable::div(): division by zero\n");
    EXPECT_EQ(thrown([] { V(1) % V(0); }), "Variable::mod(): division by zero\n");
    EXPECT_EQ(thrown([] { V("a") - V(1); }), "Variable::sub(): bad operands string and int\n");
    // For these two it is enough that something is thrown; the wording is left open.
    EXPECT_FALSE(thrown([] { (void)(V(Velorin::vec3()) < V(1)); }).empty());
    EXPECT_FALSE(thrown([] { (void)(V(1.5f) && V(1)); }).empty());
}

// The application's functions: app_sum of n arguments answers n * 1000 plus each argument times
// its position; app_defaults fills its last two from defaults; app_throw refuses.
class AppSum : public Velorin::ExternFunctionBase {
public:
    // The argument count is handed to the base for registration and kept here for the sum. The
    // offset marks one object among several with the same count.
    AppSum(int num_args, const char *args = nullptr, int offset = 0)
        : Velorin::ExternFunctionBase(num_args, args), count(num_args), offset(offset) {}
    Velorin::Variable run(const Velorin::Variable *arguments) override {
        // For the arguments 5 and 6 the sum is 2000 + 5 * 1 + 6 * 2 = 2017. The weights make
        // swapped arguments show, and the thousands show which overload ran. The loop reads count
        // values, so defaults must have been filled in before the call.
        int sum = count * 1000 + offset;
        for (int i = 0; i < count; i++)
            sum += arguments[i].getInt() * (i + 1);
        return Velorin::Variable(sum);
    }

private:
    int count;
    int offset;
};

class AppThrow : public Velorin::ExternFunctionBase {
public:
    AppThrow() : Velorin::ExternFunctionBase(0, nullptr) {}
    // The thrown pointer refers to a literal, which outlives the unwinding through the engine.
    Velorin::Variable run(const Velorin::Variable *) override { throw "client: refused\n"; }
};

class AppTwice : public Velorin::ExternFunctionBase {
public:
    AppTwice() : Velorin::ExternFunctionBase(1, nullptr) {}
    Velorin::Variable run(const Velorin::Variable *arguments) override {
        // The addition is the script's own, so the function follows its argument: a string is
        // doubled by joining and a number by adding.
        return arguments[0] + arguments[0];
    }
};

class AppVector : public Velorin::ExternVariableBase {
public:
    Velorin::Variable get() override {
        // Reads are counted to show that the value is fetched from the application and not kept by
        // the script.
        reads++;
        return Velorin::Variable(Velorin::vec3(1.5f, 2.5f, 3.5f));
    }
    int reads = 0;
};

struct TypeInfoProbe {
    Velorin::TypeInfo type;
};

// The application's classes: Named with two methods (its name, and the index it is called
// with), Counter on it with a count, two constructors (none, and two with a default second)
// and two methods; every Counter made or deleted is counted.
struct AppCounter {
    int value;
};

// Raised by runConstructor and restoreConstructed, and by hand where a test makes a counter with
// new and gives it away; lowered in runDestructor alone. Zero therefore means that the counters
// handed to scripts have been deleted.
int counters_alive = 0;

class AppNamed : public ClientExternClass {
public:
    // Ids of their own, far above get_type_id's first ones (the pattern case counts from there).
    AppNamed() : ClientExternClass({0x7F100000, "Named"}, {0x7F100001, "const Named"}) {}
    // A derived class passes its own two types through here; using Named's ids for both classes
    // would make them indistinguishable.
    AppNamed(Velorin::TypeInfo type, Velorin::TypeInfo const_type)
        : ClientExternClass(type, const_type) {}
    int getNumFunctions() override { return 2; }
    const char *getFunctionName(int num) override { return num == 0 ? "getName" : "getIndex"; }
    Velorin::Variable runFunction(void *, int num, const Velorin::Variable *) override {
        // getIndex answers the index it was called with. Run as Named's second method it gives 1,
        // which exposes a derived class passing on an index from its own numbering.
        return num == 0 ? Velorin::Variable("named") : Velorin::Variable(num);
    }
};

class AppCounterClass : public AppNamed {
public:
    // The base is borrowed and not owned. It has to be the very object registered as Named and
    // must stay alive as long as this one.
    explicit AppCounterClass(Velorin::ExternClassBase *base)
        : AppNamed({0x7F100002, "Counter"}, {0x7F100003, "const Counter"}), base(base) {}
    // Script-made counters are saved with the world's state: their value.
    int isConstructedSaveRestore() override { return 1; }
    void saveConstructed(Velorin::Ptr<Velorin::Stream> stream, void *object) override {
        // The format is a single int. restoreConstructed must read back exactly what is written
        // here, or the rest of the stream is misread.
        stream->writeInt(static_cast<AppCounter *>(object)->value);
    }
    void *restoreConstructed(Velorin::Ptr<Velorin::Stream> stream) override {
        // Restoring makes an object without running a constructor, so the count has to be raised
        // here too.
        counters_alive++;
        return new AppCounter{stream->readInt()};
    }
    int getNumBaseClasses() override { return 1; }
    Velorin::ExternClassBase *getBaseClass(int) override { return base; }
    int getNumConstructors() override { return 3; }
    int getConstructorNumArgs(int num) override { return num == 0 ? 0 : num == 1 ? 2 : 9; }
    // The defaults are separated by commas and start with the first argument. ",100" gives the
    // first none and the second 100, so a call with one argument x makes a counter of x + 100.
    const char *getConstructorArgs(int num) override { return num == 1 ? ",100" : ""; }
    void *runConstructor(int num, const Velorin::Variable *arguments) override {
        counters_alive++;
        // The constructor without arguments must not touch the array. The other one reads both
        // values and relies on the missing second one having been filled in.
        int value = num == 0 ? 0 : arguments[0].getInt() + arguments[1].getInt();
        return new AppCounter{value};
    }
    void runDestructor(void *object) override {
        counters_alive--;
        // The pointer comes back untyped, so what is stored under this class must be an AppCounter
        // made with new if the script is to own it.
        delete static_cast<AppCounter *>(object);
    }
    int getNumFunctions() override { return 3; }
    const char *getFunctionName(int num) override {
        return num == 0 ? "add" : num == 1 ? "get" : "many";
    }
    int getFunctionNumArgs(int num) override { return num == 0 ? 1 : num == 1 ? 0 : 9; }
    const char *getFunctionArgs(int) override { return ""; }
    // "add" changes the count and then answers the new value, while "get" skips the change and
    // answers the present one.
    Velorin::Variable runFunction(void *object, int num,
                                  const Velorin::Variable *arguments) override {
        AppCounter *counter = static_cast<AppCounter *>(object);
        if (num == 0)
            counter->value += arguments[0].getInt();
        return Velorin::Variable(counter->value);
    }

private:
    Velorin::ExternClassBase *base;
};

// The engine is given the addresses of these members, so the whole set is made once on the heap
// and is not copied or moved. It has to outlive the interpreters that use it.
struct AppBindings {
    AppSum sums[9] = {AppSum(0), AppSum(1), AppSum(2), AppSum(3), AppSum(4),
                      AppSum(5), AppSum(6), AppSum(7), AppSum(8)};
    // It has the same count as sums[2] but adds 7. If it had replaced the first registration,
    // app_sum(5, 6) would give 2024 instead of 2017.
    AppSum second_two{2, nullptr, 7};
    AppSum nine{9};
    // Called with 1 alone, it computes 3000 + 1 + 20 * 2 + 30 * 3 = 3131.
    AppSum defaults{3, ",20,30"};
    AppThrow refuses;
    AppTwice twice;
    AppVector vector;
    AppNamed named;
    AppCounterClass counter{&named};
};

AppBindings *app_bindings = nullptr;

void addAppBindings() {
    // Runs before the engine starts, so the names are known when the system script is loaded.
    app_bindings = new AppBindings();
    Velorin::Interpreter::addExternDefine("CLIENT_DEFINE");
    // The repeated name, the one taken back and the removal of a name that was not added are
    // deliberate edge cases.
    Velorin::Interpreter::addExternDefine("CLIENT_DEFINE");
    Velorin::Interpreter::addExternDefine("CLIENT_GONE");
    Velorin::Interpreter::removeExternDefine("CLIENT_GONE");
    Velorin::Interpreter::removeExternDefine("CLIENT_NEVER");
    // The library is added ahead of the function whose name begins with it; the removal goes in
    // the opposite order.
    Velorin::Interpreter::addExternLibrary("client");
    // Nine functions share one name and differ in their argument count, from 0 to 8.
    for (AppSum &sum : app_bindings->sums)
        Velorin::Interpreter::addExternFunction("app_sum", &sum);
    Velorin::Interpreter::addExternFunction("app_sum", &app_bindings->second_two);
    Velorin::Interpreter::addExternFunction("app_nine", &app_bindings->nine);
    Velorin::Interpreter::addExternFunction("app_defaults", &app_bindings->defaults);
    Velorin::Interpreter::addExternFunction("app_throw", &app_bindings->refuses);
    Velorin::Interpreter::addExternFunction("client.twice", &app_bindings->twice);
    Velorin::Interpreter::addExternVariable("client_vector", &app_bindings->vector);
    // The base class is registered before the class built on it, and they are removed the other
    // way round.
    Velorin::Interpreter::addExternClass("Named", &app_bindings->named);
    Velorin::Interpreter::addExternClass("Counter", &app_bindings->counter);
}

// The registrations go again; the interpreters made with them keep their own.
void removeAppBindings() {
    // One call takes away one overload, so the loop runs until a null result says that no function
    // of this name is left.
    while (Velorin::Interpreter::removeExternFunction("app_sum") != nullptr) {
    }
    Velorin::Interpreter::removeExternFunction("app_defaults");
    Velorin::Interpreter::removeExternFunction("app_throw");
    Velorin::Interpreter::removeExternFunction("client.twice");
    Velorin::Interpreter::removeExternVariable("client_vector");
    Velorin::Interpreter::removeExternClass("Counter");
    Velorin::Interpreter::removeExternClass("Named");
    Velorin::Interpreter::removeExternLibrary("client");
    Velorin::Interpreter::removeExternDefine("CLIENT_DEFINE");
}

class ClientScriptValues : public testing::Test {
public:
    // The order matters: bindings first, then the folder with its scripts, then the engine, which
    // loads values.cpp at start. The tests share this one run, so globals and arrays changed by
    // one test are seen by the next.
    static void SetUpTestSuite() {
        addAppBindings();
        folder = new ClientEngineFolder();
        std::filesystem::create_directories(folder->path + "data/client");
        // The world and editor files are put in place here as well, though they are loaded much
        // later by console commands.
        for (const char *name : {"values.cpp", "counters.world", "counters.cpp", "editor.cpp"})
            std::filesystem::copy_file(std::string(VELORIN_SOURCE_DIR) + "/tests/data/api/" + name,
                                       folder->path + "data/client/" + name);
        engine = folder->start("client/values.cpp");
        ASSERT_NE(engine, nullptr);
    }
    static void TearDownTestSuite() {
        // The registrations go while the engine is still running. The bindings themselves are
        // deleted after the shutdown, because the interpreters go on using them until then.
        removeAppBindings();
        Velorin::Engine::shutdown();
        delete folder;
        folder = nullptr;
        delete app_bindings;
        app_bindings = nullptr;
    }

protected:
    // The id of the system script's array whose first element (vector) or size (map) is marker.
    static Velorin::Variable arrayId(bool map, int marker) {
        // Array ids are not known to the application, so they are probed by content. A wrong id,
        // an array of the other sort or a first element that is no number throws, and the probe
        // moves on. The system interpreter has to be pushed, or every probe fails. Markers go
        // stale once a test changes the array.
        for (int id = 0; id < 64; id++) {
            try {
                if (map ? Velorin::Interpreter::getArrayMap(Velorin::Variable(id)).size() == marker
                        : Velorin::Interpreter::getArrayVector(Velorin::Variable(id)).size() > 0 &&
                              Velorin::Interpreter::getArrayVector(Velorin::Variable(id))
                                      .get(0)
                                      .getInt() == marker)
                    return Velorin::Variable(id);
            } catch (const char *) {
            }
        }
        ADD_FAILURE() << "no array " << marker;
        // The failure is already recorded, and the id -1 makes the caller's own lookup throw as
        // well.
        return Velorin::Variable(-1);
    }

    static ClientEngineFolder *folder;
    static Velorin::Engine *engine;
};

ClientEngineFolder *ClientScriptValues::folder = nullptr;
Velorin::Engine *ClientScriptValues::engine = nullptr;

TEST_F(ClientScriptValues, HandlesGoThroughScriptGlobalsAndComeBackAsTheSameObjects) {
    Velorin::Ptr<Velorin::Xml> xml(Velorin::Xml::create_xml("probe", ""));
    Velorin::Ptr<Velorin::Image> image(Velorin::Image::create_image());
    Velorin::Ptr<Velorin::Stream> buffer(Velorin::Buffer::create_buffer());
    Velorin::Ptr<Velorin::Controls> controls(Velorin::Controls::create_controls());
    controls->setState(3, 1);

    // The setters need a current interpreter to resolve the object classes, so the system's stays
    // pushed for the whole test.
    engine->pushSystem();
    Velorin::Variable v;
    v.setXml(xml);
    EXPECT_EQ(v.getType(), 15);
    EXPECT_TRUE(v.isXml() && !v.isImage() && !v.isControls());
    EXPECT_STREQ(v.getTypeName().get(), "Xml");
    engine->setSystemVariable("value", v);
    EXPECT_STREQ(engine->runSystemFunction("valueName").getString(), "probe");
    // What comes back is a new handle to the same object: the addresses differ, while the
    // comparison of the handles holds. Code must compare handles by value and not by address.
    Velorin::Ptr<Velorin::Xml> back = engine->getSystemVariable("value").getXml();
    ASSERT_FALSE(back.isNull());
    EXPECT_NE(back.get(), xml.get());
    EXPECT_TRUE(*back == *xml);

    // The variable is reused from kind to kind, so each setter also has to let go of the object
    // held before.
    v.setImage(image);
    EXPECT_TRUE(v.isImage());
    engine->setSystemVariable("other", v);
    EXPECT_TRUE(*engine->getSystemVariable("other").getImage() == *image);
    v.setStream(buffer);
    EXPECT_TRUE(v.isStream());
    engine->setSystemVariable("other", v);
    EXPECT_TRUE(*engine->getSystemVariable("other").getStream() == *buffer);
    Velorin::Ptr<Velorin::Gui> gui(Velorin::Gui::create_gui("core/gui/"));
    ASSERT_FALSE(gui.isNull());
    v.setGui(gui);
    EXPECT_TRUE(v.isGui() && !v.isNode());
    engine->setSystemVariable("other", v);
    EXPECT_TRUE(*engine->getSystemVariable("other").getGui() == *gui);
    Velorin::ObjectMeshDynamic *mesh = Velorin::ObjectMeshDynamic::create_object(0);
    // The node belongs to the mesh, so these handles must be gone before the mesh is released.
    Velorin::Ptr<Velorin::Node> node(mesh->getNode());
    v.setNode(node);
    EXPECT_TRUE(v.isNode() && !v.isGui());
    engine->setSystemVariable("other", v);
    Velorin::Ptr<Velorin::Node> node_back = engine->getSystemVariable("other").getNode();
    ASSERT_FALSE(node_back.isNull());
    EXPECT_TRUE(*node_back == *node);
    EXPECT_EQ(node_back->getID(), mesh->getID());
    // The script global, the local variable and both handles drop the node in turn. Releasing the
    // mesh first would leave them referring to a node that has gone.
    engine->setSystemVariable("other", Velorin::Variable(0));
    v.setInt(0);
    node_back.clear();
    node.clear();
    Velorin::ObjectMeshDynamic::release(mesh);
    v.setControls(controls);
    EXPECT_TRUE(v.isControls());
    engine->setSystemVariable("value", v);
    // The state set on the application's handle at the start is read by the script through its
    // own, which shows that both reach one object.
    EXPECT_EQ(engine->runSystemFunction("valueState", Velorin::Variable(3)).getInt(), 1);
    EXPECT_TRUE(*engine->getSystemVariable("value").getControls() == *controls);

    // The generic forms under the fixed ids, and a result overwritten by the next call.
    Velorin::TypeInfo xml_type{Velorin::Variable::XML_TYPE_ID, "Xml"};
    Velorin::Variable generic(xml_type, xml.get());
    // The generic getter returns a bare pointer to a handle. No Ptr looks after it, so the test
    // releases it itself.
    Velorin::Xml *raw = static_cast<Velorin::Xml *>(generic.getExternClassObject(xml_type));
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(*raw == *xml);
    Velorin::Xml::release(raw);
    // The reference names storage that the next call reuses: 42 here, and the text from describe
    // two statements later. A result needed for longer must be copied.
    const Velorin::Variable &result = engine->runSystemFunction("add", Velorin::Variable(2),
                                                                Velorin::Variable(40));
    EXPECT_EQ(result.getInt(), 42);
    engine->runSystemFunction("describe", Velorin::Variable(1.5));
    EXPECT_STREQ(result.getString(), "double: 1.5");
    EXPECT_EQ(thrown([&] { Velorin::Variable("NoSuchClass", xml.get()); }),
              "Variable::setExternClassObject(): can't find NoSuchClass extern class\n");
    // Clearing the globals lets go of the last handles while the interpreter is still current, and
    // leaves nothing behind for the next test.
    engine->setSystemVariable("value", Velorin::Variable(0));
    engine->setSystemVariable("other", Velorin::Variable(0));
    engine->popSystem();
}

TEST_F(ClientScriptValues, AScriptOwnedManagedObjectIsFreedWithItsLastReference) {
    Velorin::Xml *node = Velorin::Xml::create_xml("owned", "");
    // The application gives up its ownership first, so that the script can become the one that
    // deletes the node.
    node->releaseOwnership();
    Velorin::Ptr<Velorin::Xml> handle(node);
    engine->pushSystem();
    {
        Velorin::Variable v;
        // The two flags make the object owned by the script and counted by references, in contrast
        // to the plain setXml calls of the previous test.
        v.setXml(handle, 1, 1);
        engine->setSystemVariable("value", v);
        EXPECT_STREQ(engine->runSystemFunction("valueName").getString(), "owned");
        // An object already handed over cannot be entered again with different flags; the variable
        // keeps its value.
        EXPECT_EQ(thrown([&] { v.setXml(handle, 1, 0); }),
                  "Variable::appendExternClass(): object is already constructed\n");
    }
    // With the variable and the handle gone, the script global holds the last reference.
    handle.clear();
    // The last reference goes: the class deletes the node (ASan sees a second delete or a leak).
    engine->setSystemVariable("value", Velorin::Variable(0));
    engine->popSystem();
}

TEST_F(ClientScriptValues, ArrayViewsReadAndChangeTheScriptsArrays) {
    engine->pushSystem();
    // The array starts as 10, 20, 30 and is found by its first element.
    Velorin::ArrayVector numbers = Velorin::Interpreter::getArrayVector(arrayId(false, 10));
    EXPECT_EQ(numbers.size(), 3);
    EXPECT_EQ(numbers.get(2).getInt(), 30);
    // The search compares as the script does, so the double 20.0 matches the int 20. A value that
    // is not there gives -1.
    EXPECT_EQ(numbers.find(Velorin::Variable(20.0)), 1);
    EXPECT_EQ(numbers.find(Velorin::Variable(99)), -1);
    numbers.append(Velorin::Variable("forty"));
    // The edits take the array from 10, 20, 30, "forty" to 5, 10, 20, 30, "forty", and the set
    // below turns the 10 into 11.5.
    numbers.append(0, Velorin::Variable(5));
    numbers.set(1, Velorin::Variable(11.5f));
    // The same search answered -1 before. Now it runs on to "forty", and comparing a string with
    // an int throws, so find depends on what the array holds.
    EXPECT_EQ(thrown([&] { numbers.find(Velorin::Variable(99)); }),
              "Variable::operator==(): bad operands string and int\n");
    numbers.remove(2);
    std::vector<std::string> seen;
    for (int i = 0; i < numbers.size(); i++)
        seen.push_back(infoOf(numbers.get(i)));
    EXPECT_EQ(seen, (std::vector<std::string>{"int: 5", "float: 11.5", "int: 30",
                                              "string: \"forty\""}));
    // get() returns a reference to storage shared between calls. Reading element 2 changes what
    // the earlier reference shows from 5 to 30.
    const Velorin::Variable &shared = numbers.get(0);
    numbers.get(2);
    EXPECT_EQ(shared.getInt(), 30);
    // Copying a view does not copy the array, so clearing through the copy empties the script's
    // array for both.
    Velorin::ArrayVector copy(numbers);
    copy.clear();
    EXPECT_EQ(numbers.size(), 0);
    // The old elements survive the clear: growing to 2 shows the 11.5 again. Growing past what was
    // there adds ints of value 0.
    numbers.resize(2);
    EXPECT_EQ(numbers.get(1).getFloat(), 11.5f);
    numbers.resize(6);
    EXPECT_EQ(numbers.get(5).getType(), 0);

    struct Bad {
        std::function<void()> call;
        const char *message;
    };
    // The size is 6 here, so 6 is the first index that does not exist. Besides positions, the
    // table covers values that are no array id, ids out of range and iterators at the end.
    const Bad bad[] = {
        {[&] { numbers.get(6); }, "Velorin::ArrayVector::get(): bad index 6\n"},
        {[&] { numbers.get(-1); }, "Velorin::ArrayVector::get(): bad index -1\n"},
        {[&] { numbers.set(6, Velorin::Variable()); }, "Velorin::ArrayVector::set(): bad index 6\n"},
        {[&] { numbers.remove(6); }, "Velorin::ArrayVector::remove(): bad index 6\n"},
        {[&] { numbers.append(8, Velorin::Variable()); },
         "Velorin::ArrayVector::append(): bad position 8\n"},
        {[&] { numbers.resize(-1); }, "Velorin::ArrayVector::resize(): bad size -1\n"},
        {[] { Velorin::Interpreter::getArrayVector(Velorin::Variable(1.0f)); },
         "Velorin::Interpreter::getArrayVector(): unknown variable type\n"},
        {[] { Velorin::Interpreter::getArrayMap(Velorin::Variable("x")); },
         "Velorin::Interpreter::getArrayMap(): unknown variable type\n"},
        {[] { Velorin::Interpreter::getArrayVector(Velorin::Variable(100000)); },
         "Interpreter::getUserArray(): bad array id 100000\n"},
        {[] { Velorin::Interpreter::getArrayVector(Velorin::Variable(-3)); },
         "Interpreter::getUserArray(): bad array id -3\n"},
        {[] { Velorin::ArrayMap::Iterator end; ++end; },
         "Velorin::ArrayMap::Iterator::operator++(): iterator is at the end\n"},
        {[] { Velorin::ArrayMap::Iterator end; end.get(); },
         "Velorin::ArrayMap::Iterator::get(): iterator is at the end\n"},
    };
    for (const Bad &b : bad)
        EXPECT_EQ(thrown(b.call), b.message);
    // The array is found by 5 because its old first element came back with the resize above. It is
    // a vector, so asking for a map is refused.
    EXPECT_EQ(thrown([&] { Velorin::Interpreter::getArrayMap(arrayId(false, 5)); }),
              "UserArray::getMap(): is not a map array\n");
    engine->popSystem();
    // After the pop no interpreter is current, and the lookup fails before it looks at the id.
    EXPECT_EQ(thrown([] { Velorin::Interpreter::getArrayVector(Velorin::Variable(0)); }),
              "Velorin::Interpreter::getArrayVector(): interpreter is NULL\n");
}

TEST_F(ClientScriptValues, MapViewsWalkTheKeysInOrder) {
    engine->pushSystem();
    Velorin::ArrayMap names = Velorin::Interpreter::getArrayMap(arrayId(true, 5));
    // Python's sorted order of the int keys and of the string keys.
    std::vector<std::string> order = askOracle("sorted", {"[3, 1, 10, -4, 2]", "[\"b\", \"ab\", \"a\"]"});
    // The two maps are told apart by their sizes, 5 and 3, so both are fetched before either is
    // changed.
    Velorin::ArrayMap words = Velorin::Interpreter::getArrayMap(arrayId(true, 3));
    for (int map = 0; map < 2; map++) {
        Velorin::ArrayMap &walk = map ? words : names;
        std::string walked;
        // The keys are joined with a bar after each one, the form in which the oracle answers. For
        // the ints the order is -4, 1, 2, 3, 10, by value and not by text.
        for (Velorin::ArrayMap::Iterator it = walk.begin(); it != walk.end(); ++it)
            walked += infoOf(it.key()) + "|";
        EXPECT_EQ(walked, order[map]);
    }
    EXPECT_STREQ(names.begin().get().getString(), "minus four");
    EXPECT_STREQ(words.back().get().getString(), "bee");
    std::vector<std::string> backwards;
    // Stepping back from the first element lands on end(), which makes the loop stop. The walk
    // uses the postfix form, the forward one the prefix form.
    for (Velorin::ArrayMap::Iterator it = names.back(); it != names.end(); it--)
        backwards.push_back(infoOf(it.key()));
    EXPECT_EQ(backwards.front(), "int: 10");
    EXPECT_EQ(backwards.back(), "int: -4");

    EXPECT_STREQ(names.get(Velorin::Variable(2)).getString(), "two");
    // Reading a missing key adds it with the int 0, which is why the size rises from 5 to 6.
    // find() has no such effect: looking for 7 leaves the map as it is.
    EXPECT_EQ(names.get(Velorin::Variable(9)).getType(), 0);
    EXPECT_EQ(names.size(), 6);
    // The key 9 exists by now, so this replaces its value and adds no second entry.
    names.append(Velorin::Variable(9), Velorin::Variable("nine"));
    EXPECT_STREQ(names.find(Velorin::Variable(9)).get().getString(), "nine");
    EXPECT_TRUE(names.find(Velorin::Variable(7)) == names.end());
    names.remove(Velorin::Variable(9));
    // Removing a key that is not there changes nothing, and the size is back to the original 5.
    names.remove(Velorin::Variable(7));
    EXPECT_EQ(names.size(), 5);
    Velorin::ArrayMap::Iterator second = ++names.begin();
    EXPECT_EQ(infoOf(second.key()), "int: 1");
    // The postfix step hands back the old position, so before stays on 1 while second moves to -4.
    Velorin::ArrayMap::Iterator before = second--;
    EXPECT_EQ(infoOf(before.key()), "int: 1");
    EXPECT_EQ(infoOf(second.key()), "int: -4");
    // A lookup has to order the new key against those present, and a string cannot be ordered
    // against an int.
    EXPECT_EQ(thrown([&] { names.get(Velorin::Variable("x")); }),
              "Variable::operator<(): bad operands string and int\n");
    names.clear();
    EXPECT_EQ(names.size(), 0);
    // In an empty map the first, last and end positions coincide. After one entry is set, the
    // first and last are the same element.
    EXPECT_TRUE(names.begin() == names.end() && names.back() == names.end());
    names.set(Velorin::Variable(1), Velorin::Variable(1));
    EXPECT_TRUE(names.back() == names.begin());
    engine->popSystem();
}

TEST_F(ClientScriptValues, ScriptsCallTheApplicationsFunctionsAndVariables) {
    using V = Velorin::Variable;
    EXPECT_EQ(engine->runSystemFunction("defined").getInt(), 1);
    EXPECT_EQ(engine->runSystemFunction("callSum0").getInt(), 0);
    EXPECT_EQ(engine->runSystemFunction("callSum1", V(5)).getInt(), 1005);
    // The first of two registrations of one count is kept.
    EXPECT_EQ(engine->runSystemFunction("callSum2", V(5), V(6)).getInt(), 2017);
    // The 204 above 8000 is 1 * 1 + 2 * 2 and so on up to 8 * 8, the weighted sum of the arguments
    // 1 to 8.
    EXPECT_EQ(engine->runSystemFunction("callSum8").getInt(), 8204);
    EXPECT_EQ(engine->runSystemFunction("callDefaults", V(1)).getInt(), 3131);
    // The third argument alone comes from the defaults: 3000 + 1 + 2 * 2 + 30 * 3 = 3095.
    EXPECT_EQ(engine->runSystemFunction("callDefaultsTwo", V(1), V(2)).getInt(), 3095);
    EXPECT_STREQ(engine->runSystemFunction("callLibrary", V("ab")).getString(), "abab");
    EXPECT_EQ(engine->runSystemFunction("vectorY").getFloat(), 2.5f);
    EXPECT_EQ(engine->runSystemFunction("vectorZ").getFloat(), 3.5f);
    EXPECT_STREQ(engine->runSystemFunction("vectorInfo").getString(), "vec3: 1.5 2.5 3.5");
    // The three calls above read the variable at least once each, so the value is not cached
    // between them.
    EXPECT_GE(app_bindings->vector.reads, 3);
    // A function that throws fails the call: int 0, the text in the log, every stack back.
    const V &failed = engine->runSystemFunction("callThrow");
    EXPECT_EQ(failed.getType(), 0);
    EXPECT_EQ(failed.getInt(), 0);
    // The extra pop below must underflow. Had the failed call left an interpreter on the stack, it
    // would succeed instead.
    engine->pushSystem();
    engine->popSystem();
    EXPECT_EQ(thrown([&] { engine->popSystem(); }),
              "Velorin::Engine::popSystem(): system interpreter underflow\n");

    // A lookup by name alone answers the overload registered first, the one without arguments.
    EXPECT_EQ(Velorin::Interpreter::getExternFunction("app_sum"), &app_bindings->sums[0]);
    // Nine arguments are refused when registered (before the log opens, so on standard error).
    EXPECT_EQ(Velorin::Interpreter::getExternFunction("app_nine"), nullptr);
    EXPECT_EQ(Velorin::Interpreter::getExternVariable("client_vector"), &app_bindings->vector);
    EXPECT_TRUE(engine->isSystemFunction("app_sum", 8));
    EXPECT_FALSE(engine->isSystemFunction("app_nine", 9));
    // The argument count is part of the question. Calling with a count that does not exist fails
    // like callThrow and answers the int 0.
    EXPECT_FALSE(engine->isSystemFunction("callSum2", 3));
    EXPECT_EQ(engine->runSystemFunction("callSum2", V(1), V(2), V(3)).getType(), 0);

    std::vector<std::string> entries = engineLogEntries(folder->path + "log.html");
    EXPECT_TRUE(hasLogEntry(entries, "e Interpreter::addExternFunction(): \"app_sum\" function "
                                     "with 2 arguments is already defined"));
    // The message is searched for inside the entries and not matched whole, as the engine may put
    // text of its own around it.
    bool refused = false;
    for (const std::string &entry : entries)
        refused = refused || entry.find("client: refused") != std::string::npos;
    EXPECT_TRUE(refused);

    // 32 pushes nest; the 33rd throws and changes nothing.
    for (int i = 0; i < 32; i++)
        engine->pushSystem();
    EXPECT_EQ(thrown([&] { engine->pushSystem(); }),
              "Velorin::Engine::pushSystem(): system interpreter overflow\n");
    // The stack must be emptied by exactly as many pops as there were successful pushes; the
    // refused one does not count.
    for (int i = 0; i < 32; i++)
        engine->popSystem();
    // World and editor functions throw when nothing is loaded. This relies on the world test
    // coming last and the editor test unloading its editor again.
    EXPECT_EQ(thrown([&] { engine->runWorldFunction("f"); }),
              "Velorin::Interpreter::check_world(): world is not loaded\n");
    EXPECT_EQ(thrown([&] { engine->popEditor(); }),
              "Velorin::Interpreter::check_editor(): editor is not loaded\n");
}

TEST_F(ClientScriptValues, ScriptsUseTheApplicationsClasses) {
    using V = Velorin::Variable;
    EXPECT_EQ(Velorin::Interpreter::getExternClass("Counter"), &app_bindings->counter);
    EXPECT_EQ(Velorin::Interpreter::getExternClass("Nothing"), nullptr);
    // Copies of a class object share its adapter; a removed registration leaves the adapter to
    // the class and its derived classes, and the class registers again (ASan sees no reuse).
    {
        // The copies leave scope before the registered object is used again, so their destruction
        // must not take down what they share with it.
        AppNamed copy(app_bindings->named);
        AppNamed other;
        other = copy;
    }
    // The removal answers the object that was registered, and Counter keeps working while its base
    // is out of the table.
    EXPECT_EQ(Velorin::Interpreter::removeExternClass("Named"), &app_bindings->named);
    EXPECT_EQ(Velorin::Interpreter::getExternClass("Named"), nullptr);
    Velorin::Interpreter::addExternClass("Named", &app_bindings->named);
    EXPECT_EQ(Velorin::Interpreter::getExternClass("Named"), &app_bindings->named);
    // Constructors by count, then the first whose defaults complete the call.
    EXPECT_EQ(engine->runSystemFunction("counterValue", V(0)).getInt(), 5);
    EXPECT_EQ(engine->runSystemFunction("counterValue", V(1)).getInt(), 112);
    EXPECT_EQ(engine->runSystemFunction("counterValue", V(2)).getInt(), 8);
    // An inherited method runs in its base with its own index there.
    EXPECT_STREQ(engine->runSystemFunction("counterInherited").getString(), "named:1");
    // The counters made by the script during these calls have been deleted again by now.
    EXPECT_EQ(counters_alive, 0);

    // An object of the application's stored by the application: the script cannot delete it.
    AppCounter own{41};
    engine->pushSystem();
    V held;
    // Without the two flags the object stays the application's. It lives on the stack here and is
    // not counted in counters_alive, so a delete by the script must be refused.
    held.setExternClassObject("Counter", &own);
    engine->setSystemVariable("value", held);
    EXPECT_EQ(engine->runSystemFunction("valueCount").getInt(), 41);
    EXPECT_EQ(engine->runSystemFunction("deleteValue").getType(), 0);
    TypeInfoProbe probe{held.getExternClassType()};
    EXPECT_STREQ(probe.type.name, "Counter");
    // The very same address comes back, unlike the object kinds of the engine, which return a new
    // handle.
    EXPECT_EQ(held.getExternClassObject(probe.type), &own);
    // A script-owned, managed object goes with its last reference, once.
    AppCounter *made = new AppCounter{3};
    // The object is made with new and not by runConstructor, so the count is raised by hand to
    // balance the later runDestructor.
    counters_alive++;
    V managed;
    managed.setExternClassObject("Counter", made, 1, 1);
    engine->setSystemVariable("value", managed);
    // Letting go of the application's reference must not delete the object, since the script
    // global still holds one.
    managed.setInt(0);
    EXPECT_EQ(counters_alive, 1);
    engine->setSystemVariable("value", V(0));
    EXPECT_EQ(counters_alive, 0);
    // The variable points at a local object, so it is cleared before that object leaves its scope.
    held.setInt(0);
    engine->popSystem();
    std::vector<std::string> entries = engineLogEntries(folder->path + "log.html");
    bool refused = false;
    for (const std::string &entry : entries)
        refused = refused || entry.find("Velorin::ExternClassExport::destructor(): object is "
                                        "not constructed in \"Counter\" class") !=
                                 std::string::npos;
    EXPECT_TRUE(refused);
    // "many" (nine arguments) and the nine-argument constructor were left out with an error
    // at registration, before the log opened.
}

// The application's classes report their failures under the adapter's own name, and the
// listing of bound classes shows each of them as a declaration without members.
TEST_F(ClientScriptValues, TheApplicationsClassesReportInTheAdaptersName) {
    const std::pair<const char *, std::string> cases[] = {
        {"namedNewWithoutConstructor",
         "Velorin::ExternClassExport::get_constructor(): can't find constructor with 0 "
         "arguments\n"},
        {"counterCallWithTooMany",
         "Velorin::ExternClassExport::get_function(): can't find \"add\" function with 3 "
         "arguments in \"Counter\" class\n"},
        {"counterAfterDelete",
         "Velorin::ExternClassExport::run_function(): object is NULL in \"Counter\" class\n"},
    };
    for (const auto &[function, message] : cases) {
        // The outcome is judged by the log, so a call that also throws is accepted.
        try {
            engine->runSystemFunction(function);
        } catch (const char *) {
        }
        const std::vector<std::string> entries = engineLogEntries(folder->path + "log.html");
        // The messages end in a newline that the log entries do not have, and the leading e marks
        // an entry as an error.
        EXPECT_TRUE(hasLogEntry(entries, "e " + message.substr(0, message.size() - 1)))
            << function;
    }
    // The result is copied into a std::string, since later calls overwrite the engine's result.
    const std::string info = engine->runSystemFunction("classesInfo").getString();
    for (const char *name : {"Named", "Counter"})
        EXPECT_NE(info.find(std::string("class ") + name + " { };\n"), std::string::npos) << name;
    EXPECT_EQ(counters_alive, 0);
}

// The editor interpreter through Velorin::Engine: set, get and run, as its script sees them.
TEST_F(ClientScriptValues, TheEditorsInterpreterIsReachedLikeTheOthers) {
    using V = Velorin::Variable;
    EXPECT_FALSE(engine->isEditorLoaded());
    EXPECT_EQ(thrown([&] { engine->runEditorFunction("describe"); }),
              "Velorin::Interpreter::check_editor(): editor is not loaded\n");
    engine->runConsole("editor_script client/editor.cpp");
    engine->runConsole("editor_load");
    // The console command takes effect while frames run, so up to five are given. The assertion
    // after the loop catches an editor that did not load.
    for (int i = 0; i < 5 && !engine->isEditorLoaded(); i++) {
        engine->update();
        engine->render();
        engine->swap();
    }
    ASSERT_TRUE(engine->isEditorLoaded());
    // The editor has globals of its own: note belongs to it, while the system script's value is
    // not visible there.
    EXPECT_TRUE(engine->isEditorVariable("note"));
    EXPECT_FALSE(engine->isEditorVariable("value"));
    EXPECT_TRUE(engine->isEditorFunction("describe", 2));
    EXPECT_EQ(engine->getEditorVariable("note").getInt(), 5);
    engine->setEditorVariable("note", V(Velorin::vec3(1, 2, 3)));
    // The last part is the global set just before, read back by the script, after the two
    // arguments.
    EXPECT_STREQ(engine->runEditorFunction("describe", V(7), V("x")).getString(),
                 "int: 7|string: \"x\"|vec3: 1 2 3");
    // Pushed, the editor's interpreter is the current one.
    EXPECT_EQ(engine->isEditorInterpreter(), 0);
    engine->pushEditor();
    EXPECT_EQ(engine->isEditorInterpreter(), 1);
    // Pushing one interpreter hides the other, so the system's is not current at the same time.
    EXPECT_EQ(engine->isSystemInterpreter(), 0);
    engine->popEditor();
    EXPECT_EQ(engine->isEditorInterpreter(), 0);
    engine->runConsole("editor_quit");
    // The loop waits for the editor to go, because other tests expect it to be absent.
    for (int i = 0; i < 5 && engine->isEditorLoaded(); i++) {
        engine->update();
        engine->render();
        engine->swap();
    }
    EXPECT_FALSE(engine->isEditorLoaded());
}

// Last: it loads a world. A world state holding the script's and the application's counters
// saves the same bytes twice and restores the same values; damaged states are refused.
TEST_F(ClientScriptValues, WorldStatesKeepTheApplicationsObjects) {
    using V = Velorin::Variable;
    // Counts the error entries that mention a restore. The log keeps growing over the whole run,
    // so callers compare two counts and do not expect a fixed number.
    auto errorCount = [&] {
        size_t count = 0;
        for (const std::string &entry : engineLogEntries(folder->path + "log.html"))
            count += entry[0] == 'e' && entry.find("restore") != std::string::npos;
        return count;
    };
    auto frames = [&] {
        for (int i = 0; i < 3; i++) {
            engine->update();
            engine->render();
            engine->swap();
        }
    };
    engine->runConsole("world_load client/counters");
    // Each round runs three frames, so the world gets up to thirty to load.
    for (int i = 0; i < 10 && !engine->isWorldLoaded(); i++)
        frames();
    ASSERT_TRUE(engine->isWorldLoaded());
    // The two counters come from the world's own script; nothing of the application's is in it
    // yet.
    EXPECT_EQ(counters_alive, 2);
    // The class is looked up in the current interpreter, so the world's has to be pushed before
    // the object is wrapped.
    engine->pushWorld();
    {
        V managed;
        // The third counter is the application's, made with new and handed over with both flags.
        // After the block the world variable holds the only reference to it.
        counters_alive++;
        managed.setExternClassObject("Counter", new AppCounter{9}, 1, 1);
        engine->setWorldVariable("managed", managed);
    }
    engine->popWorld();
    EXPECT_EQ(engine->runWorldFunction("values").getInt(), 31009);

    std::string save = folder->path + "save/";
    // No frame runs between the two saves, so they describe the same state, and a difference in
    // their bytes would come from the saving itself.
    engine->runConsole("state_save first noscreenshot");
    engine->runConsole("state_save second noscreenshot");
    frames();
    auto bytes = [](const std::string &path) {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    std::string first = bytes(save + "first.save");
    // The cuts below subtract up to 13 from the size, which must not wrap below zero.
    ASSERT_GT(first.size(), 16u);
    EXPECT_EQ(first, bytes(save + "second.save"));

    engine->runWorldFunction("change");
    // The changed value proves that the later 31009 comes from the file and is not merely left
    // over.
    EXPECT_EQ(engine->runWorldFunction("values").getInt(), 536009);
    engine->runConsole("state_restore first");
    frames();
    ASSERT_TRUE(engine->isWorldLoaded());
    EXPECT_EQ(engine->runWorldFunction("values").getInt(), 31009);
    // Three again and not six: the old counters were destroyed and the same number was made by
    // restoreConstructed.
    EXPECT_EQ(counters_alive, 3);

    // Cut states: each is refused with a message, and the world goes on or goes, never
    // half-restored (ASan watches the objects).
    for (size_t cut : {first.size() - 1, first.size() - 5, first.size() - 13, first.size() / 2}) {
        // The temporary stream closes at the end of this statement, so the cut file is complete on
        // disk before the restore reads it. The cuts range from one byte short to half the file.
        std::ofstream(save + "cut.save", std::ios::binary) << first.substr(0, cut);
        size_t errors_before = errorCount();
        engine->runConsole("state_restore cut");
        frames();
        EXPECT_GT(errorCount(), errors_before) << "a cut at " << cut << " is refused aloud";
        // Once a refused state has taken the world down, there is nothing left to run the
        // remaining cuts against. If the world is still there, it must hold the old values.
        if (!engine->isWorldLoaded())
            break;
        EXPECT_EQ(engine->runWorldFunction("values").getInt(), 31009) << cut;
    }
    engine->runConsole("world_quit");
    frames();
    // Holds on both ways out of the loop: quitting the world, or having lost it to a refused
    // state, must leave no counter behind.
    EXPECT_EQ(counters_alive, 0);
}

} // namespace
