// The checks of binding rows (index, finite, object, count, kept) against every bad argument a
// script can pass, and the registry checks behind class_cast (the object's own class or a base)
// and class_append (objects the engine keeps).

#include "script/ExternChecks.h"
#include "corelib/DestroyListeners.h"
#include "script/ExternClass.h"
#include "script/ExternFunction.h"
#include "tests/script/LibraryFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace racks {

struct Part {
    virtual ~Part() { DestroyListeners::notify(this); }
};

// What Rack::allocate makes count of.
struct Block {
    char bytes[65536];
};

// A rack of slots; every member trusts its arguments, as engine members do.
struct Rack : Part {
    Rack() = default;
    explicit Rack(const vec3 &size) : size(size) {}
    int getNumSlots() const { return 3; }
    int getSlot(int num) const { return slots[num]; }
    // Slot -1 is every slot at once.
    int getSlotOrSum(int num) const {
        return num == -1 ? slots[0] + slots[1] + slots[2] : slots[num];
    }
    // Slot num holds num + 1 items; cell x, y holds x + y parts.
    int getNumItems(int num) const { return num + 1; }
    int getItem(int num, int item) const { return items[num][item]; }
    int getNumParts(int x, int y) const { return x + y; }
    // Labels are known by ids 10, 20 and 30 (a map of the rack's own, never an array).
    int isLabel(int id) const { return id > 0 && id <= 30 && id % 10 == 0; }
    int getLabel(int id, int item) const { return id + items[id / 10 - 1][item]; }
    int getPart(int x, int y, int part) const { return x * 100 + y * 10 + part; }
    void setSlot(int num, int value) { slots[num] = value; }
    void setSize(const vec3 &s) { size = s; }
    void setPlace(int num, float x, const mat4 &m) { slots[num] = int(x + m.mat[0]); }
    int link(Rack *other) { return other->getNumSlots(); }
    void allocate(int count) { storage.resize(count); }
    Part *getShelf() { return &shelf; }
    Part *getLoose() { return &loose; }

    int slots[3] = {10, 11, 12};
    int items[3][3] = {{1}, {2, 3}, {4, 5, 6}};
    vec3 size;
    Part shelf;
    Part loose;
    std::vector<Block> storage;
};

struct Wheel : Part {};
struct Tyre : Part {};
// A class of the engine's own that no table binds.
struct SpareWheel : Wheel {};

Rack rack;        // the engine's, handed to scripts
Wheel wheel;      // seen by scripts as a Part
SpareWheel spare; // likewise

// A library function bound to one engine object, and free ones.
int getRackSlot(int num) {
    return rack.slots[num];
}

// A value of any type that must be finite when it is a number, vector or matrix.
int isRackValue(const Variable &value) {
    return value.getType() != Variable::INT;
}

} // namespace racks

namespace {

using racks::Part;
using racks::Rack;

class ExternChecks : public LibraryFixture {
protected:
    void SetUp() override {
        auto *part = new ExternClass<Part>();
        auto *rack = new ExternClass<Rack>();
        rack->addConstructor<>();
        rack->addConstructor<const vec3 &>(nullptr, ExternCheck::finite());
        rack->addFunction("getSlot", &Rack::getSlot, nullptr,
                          ExternCheck::index(1, "slot", &Rack::getNumSlots));
        rack->addFunction("setSlot", &Rack::setSlot, nullptr,
                          ExternCheck::index(1, "slot", &Rack::getNumSlots));
        rack->addFunction("getSlotOrSum", &Rack::getSlotOrSum, nullptr,
                          ExternCheck::index(1, "slot", &Rack::getNumSlots).orNone());
        rack->addFunction("getItem", &Rack::getItem, nullptr,
                          ExternCheck::index(1, "slot", &Rack::getNumSlots),
                          ExternCheck::index(2, "item", &Rack::getNumItems, 1));
        rack->addFunction("getLabel", &Rack::getLabel, nullptr,
                          ExternCheck::id(1, "label", &Rack::isLabel),
                          ExternCheck::index(2, "item", &Rack::getNumItems, 1));
        rack->addFunction("getPart", &Rack::getPart, nullptr, ExternCheck::index(1, "x", 3),
                          ExternCheck::index(2, "y", 3),
                          ExternCheck::index(3, "part", &Rack::getNumParts, 1, 2));
        rack->addFunction("setSize", &Rack::setSize, nullptr, ExternCheck::finite());
        rack->addFunction("setPlace", &Rack::setPlace, nullptr, ExternCheck::index(1, "slot", 3),
                          ExternCheck::finite());
        rack->addFunction("link", &Rack::link, nullptr, ExternCheck::object(1, "rack"));
        rack->addFunction("allocate", &Rack::allocate, nullptr,
                          ExternCheck::count(1, "slot", sizeof(racks::Block)));
        rack->addFunction("getShelf", &Rack::getShelf, nullptr, ExternCheck::kept());
        rack->addFunction("getLoose", &Rack::getLoose);
        rack->addBaseClass(part);
        auto *wheel = new ExternClass<racks::Wheel>();
        wheel->addBaseClass(part);
        wheel->setFamily<Part>();
        auto *tyre = new ExternClass<racks::Tyre>();
        tyre->addBaseClass(part);
        tyre->setFamily<Part>();
        interpreter.addExternClass("Part", part);
        interpreter.addExternClass("Rack", rack);
        interpreter.addExternClass("Wheel", wheel);
        interpreter.addExternClass("Tyre", tyre);
        interpreter.addExternFunction("rack",
                                      makeExternFunction(+[]() -> Rack * { return &racks::rack; }));
        interpreter.addExternFunction(
            "wheel", makeExternFunction(+[]() -> Part * { return &racks::wheel; }));
        interpreter.addExternFunction(
            "spare", makeExternFunction(+[]() -> Part * { return &racks::spare; }));
        interpreter.addExternFunction(
            "rackSlot",
            makeExternCheckedObjectFunction("Rack::getSlot", &racks::rack, &Rack::getSlot, nullptr,
                                            ExternCheck::index(1, "slot", &Rack::getNumSlots)));
        interpreter.addExternFunction(
            "freeSlot", makeExternCheckedFunction("getRackSlot", &racks::getRackSlot, nullptr,
                                                  ExternCheck::index(1, "slot", 3)));
        interpreter.addExternFunction("rackValue",
                                      makeExternCheckedFunction("isRackValue", &racks::isRackValue,
                                                                nullptr, ExternCheck::finite(1)));
    }

    // The expression run with r, a rack the script made, d, one it made and deleted, and the
    // floats nan and inf.
    std::string withRacks(const std::string &expression) {
        return run("int main() { Rack r = new Rack(); Rack d = new Rack(); delete d;\n"
                   "float nan = as_float(2143289344); float inf = rcp(0.0f);\n"
                   "return " +
                   expression + "; }");
    }
};

TEST_F(ExternChecks, RowsRefuseBadArgumentsBeforeTheMemberRuns) {
    static const ExpressionCase cases[] = {
        // index: -1, the count, the last good one, a value of another type
        {"r.getSlot(-1)", "error: racks::Rack::getSlot(): bad slot -1\n"},
        {"r.getSlot(3)", "error: racks::Rack::getSlot(): bad slot 3\n"},
        {"r.getSlot(2)", "int: 12"},
        {"r.getSlot(2147483647)", "error: racks::Rack::getSlot(): bad slot 2147483647\n"},
        {"r.getSlot(vec3(1))", "error: Variable::getIntSafe(): can't convert vec3 to int\n"},
        {"r.setSlot(3, 1)", "error: racks::Rack::setSlot(): bad slot 3\n"},
        {"rackSlot(-1)", "error: Rack::getSlot(): bad slot -1\n"},
        {"rackSlot(1)", "int: 11"},
        {"freeSlot(3)", "error: getRackSlot(): bad slot 3\n"},
        // -1 for none, and an index whose count other arguments choose, checked after them
        {"r.getSlotOrSum(-1) + r.getSlotOrSum(2)", "int: 45"},
        {"r.getSlotOrSum(-2)", "error: racks::Rack::getSlotOrSum(): bad slot -2\n"},
        {"r.getSlotOrSum(3)", "error: racks::Rack::getSlotOrSum(): bad slot 3\n"},
        {"r.getItem(2, 2) * 10 + r.getItem(1, 1)", "int: 63"},
        {"r.getItem(1, 2)", "error: racks::Rack::getItem(): bad item 2\n"},
        {"r.getItem(0, -1)", "error: racks::Rack::getItem(): bad item -1\n"},
        {"r.getItem(3, 0)", "error: racks::Rack::getItem(): bad slot 3\n"},
        {"r.getItem(0, 0.5f)", "int: 1"},
        {"r.getItem(vec3(0), 0)", "error: Variable::getIntSafe(): can't convert vec3 to int\n"},
        // id: what the rack's own member accepts, checked before what depends on it
        {"r.getLabel(30, 2)", "int: 36"},
        {"r.getLabel(15, 0)", "error: racks::Rack::getLabel(): bad label 15\n"},
        {"r.getLabel(-2147483648, 0)", "error: racks::Rack::getLabel(): bad label -2147483648\n"},
        {"r.getLabel(10, -1)", "error: racks::Rack::getLabel(): bad item -1\n"},
        {"r.getPart(1, 2, 2)", "int: 122"},
        {"r.getPart(1, 2, 3)", "error: racks::Rack::getPart(): bad part 3\n"},
        {"r.getPart(0, 0, 0)", "error: racks::Rack::getPart(): bad part 0\n"},
        {"r.getPart(0, 3, 0)", "error: racks::Rack::getPart(): bad y 3\n"},
        // finite: NaN and both infinities in any component; ints are finite
        {"r.setSize(vec3(0, nan, 0))", "error: racks::Rack::setSize(): argument 1 is not finite\n"},
        {"r.setSize(vec3(inf))", "error: racks::Rack::setSize(): argument 1 is not finite\n"},
        {"r.setSize(vec3(1, 2, -inf))",
         "error: racks::Rack::setSize(): argument 1 is not finite\n"},
        {"r.setSize(vec3(1, 2, 3))", "int: 0"},
        {"r.setPlace(0, 1, mat4(nan))",
         "error: racks::Rack::setPlace(): argument 3 is not finite\n"},
        {"r.setPlace(0, nan, mat4(1))",
         "error: racks::Rack::setPlace(): argument 2 is not finite\n"},
        {"r.setPlace(-1, nan, mat4(1))", "error: racks::Rack::setPlace(): bad slot -1\n"},
        {"r.setPlace(1, 4, mat4(1))", "int: 0"},
        {"typeof(new Rack(vec3(nan)))", "error: racks::Rack::Rack(): argument 1 is not finite\n"},
        {"typeof(new Rack(vec3(1)))", "string: \"Rack\""},
        // finite on a variable argument: what it holds, when that is a number or vector
        {"rackValue(nan)", "error: isRackValue(): argument 1 is not finite\n"},
        {"rackValue(mat4(inf))", "error: isRackValue(): argument 1 is not finite\n"},
        {"rackValue(\"text\") + rackValue(vec3(1)) + rackValue(0)", "int: 2"},
        // object: 0, a deleted handle, a handle of another class, a good one
        {"r.link(0)", "error: racks::Rack::link(): rack is NULL\n"},
        {"r.link(d)", "error: racks::Rack::link(): rack is NULL\n"},
        {"r.link(wheel())", "error: Variable::getExternClassObject(): can't convert extern "
                            "class to class racks::Rack *\n"},
        {"r.link(\"rack\")", "error: Variable::getExternClassObject(): can't convert string to "
                             "class racks::Rack *\n"},
        {"r.link(rack())", "int: 3"},
        // count: below 0, more than the machine has, a good one
        {"r.allocate(-1)", "error: racks::Rack::allocate(): bad slot count -1\n"},
        {"r.allocate(2147483647)",
         "error: racks::Rack::allocate(): can't allocate 140737488289792 bytes\n"},
        {"r.allocate(4)", "int: 0"},
        // the object of a method: deleted
        {"d.getSlot(0)", "error: ExternClass::run_function(): object is NULL in \"class "
                         "racks::Rack *\" class\n"},
    };
    for (const ExpressionCase &c : cases)
        EXPECT_EQ(withRacks(c.expression), c.expected) << c.expression;
    EXPECT_EQ(racks::rack.slots[1], 11);
}

// The owner of a kept result is the engine: the script may hold it but never own it, through
// any class it casts it to. Other results of the same class stay appendable.
TEST_F(ExternChecks, KeptResultsCannotBeAppended) {
    static const ExpressionCase cases[] = {
        {"class_append(e.getShelf())",
         "error: Variable::appendExternClass(): object is owned by the engine\n"},
        {"class_append(class_cast(\"Part\", e.getShelf()))",
         "error: Variable::appendExternClass(): object is owned by the engine\n"},
        {"typeof(class_remove(class_append(e.getLoose())))", "string: \"Part\""},
    };
    for (const ExpressionCase &c : cases) {
        EXPECT_EQ(run("int main() { Rack e = rack(); return " + std::string(c.expression) + "; }"),
                  c.expected)
            << c.expression;
    }
}

TEST_F(ExternChecks, ClassCastFollowsTheObjectsOwnClass) {
    static const ExpressionCase cases[] = {
        // the own class and a base
        {"typeof(class_cast(\"Rack\", rack()))", "string: \"Rack\""},
        {"typeof(class_cast(\"Part\", rack()))", "string: \"Part\""},
        // back down to the class the object really has
        {"typeof(class_cast(\"Wheel\", wheel()))", "string: \"Wheel\""},
        {"typeof(class_cast(\"Rack\", class_cast(\"Part\", rack())))", "string: \"Rack\""},
        // a sibling of the real class and an unrelated one
        {"class_cast(\"Tyre\", wheel())",
         "error: Variable::setExternClassType(): can't convert Part to Tyre\n"},
        {"class_cast(\"Rack\", wheel())",
         "error: Variable::setExternClassType(): can't convert Part to Rack\n"},
        {"class_cast(\"Wheel\", rack())",
         "error: Variable::setExternClassType(): can't convert Rack to Wheel\n"},
        // an object of a class no table binds: what the family's own check finds, where the
        // class has one (Wheel, Tyre), else only its binding (Rack)
        {"typeof(class_cast(\"Wheel\", spare()))", "string: \"Wheel\""},
        {"class_cast(\"Tyre\", spare())",
         "error: Variable::setExternClassType(): can't convert Part to Tyre\n"},
        {"class_cast(\"Rack\", spare())",
         "error: Variable::setExternClassType(): can't convert Part to Rack\n"},
        // not an object at all
        {"class_cast(\"Rack\", 5)",
         "error: Variable::setExternClassType(): can't convert int to Rack\n"},
    };
    check(cases, std::size(cases));
    // A null handle names nothing to check: it becomes a null handle of the class.
    EXPECT_EQ(run("int main() { Rack d = new Rack(); delete d;\n"
                  "return typeof(class_cast(\"Wheel\", d)); }"),
              "string: \"Wheel\"");
}

// A row whose check cannot apply is a fault of the engine, refused when the row is registered.
TEST(ExternCheckRows, ChecksThatCannotApplyAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ExternClass<Rack> rack;
    EXPECT_EXIT(
        rack.addFunction("setSize", &Rack::setSize, nullptr, ExternCheck::index(1, "size", 3)),
        testing::ExitedWithCode(1),
        "argument 1 of racks::Rack::setSize\\(\\) names an argument of another kind");
    EXPECT_EXIT(
        rack.addFunction("getSlot", &Rack::getSlot, nullptr, ExternCheck::object(2, "rack")),
        testing::ExitedWithCode(1), "argument 2 of racks::Rack::getSlot\\(\\) names no such");
    EXPECT_EXIT(rack.addConstructor<const vec3 &>(
                    nullptr, ExternCheck::index(1, "size", &Rack::getNumSlots)),
                testing::ExitedWithCode(1), "names a counted index without an object");
    // The count of a place that holds no int, or of a place the row lacks.
    EXPECT_EXIT(rack.addFunction("setPlace", &Rack::setPlace, nullptr,
                                 ExternCheck::index(1, "slot", &Rack::getNumItems, 2)),
                testing::ExitedWithCode(1),
                "argument 2 of racks::Rack::setPlace\\(\\) names an argument of another kind");
    EXPECT_EXIT(rack.addFunction("getItem", &Rack::getItem, nullptr,
                                 ExternCheck::index(2, "item", &Rack::getNumParts, 1, 3)),
                testing::ExitedWithCode(1),
                "argument 3 of racks::Rack::getItem\\(\\) names no such");
}

} // namespace
