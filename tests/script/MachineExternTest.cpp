// Bound engine classes in the machine: construction, method calls by index, name and array,
// calls through a base class, delete, and the registry of the interpreter.

#include "Assembler.h"

#include "corelib/DestroyListeners.h"
#include "script/ExternClass.h"
#include "script/UserArray.h"
#include "tests/support/LogRecorder.h"

#include <string>
#include <vector>

namespace {

// A counter the scripts construct: get() answers its value, add(n) adds to it.
struct HeldCounter {
    explicit HeldCounter(int value) : value(value) {}
    // The value is recorded as it stands at deletion, so a counter made with 5 and raised by 3 and
    // 4 leaves 12 in the list. A HeldDerived ends here as well, since it adds no destructor of its
    // own.
    virtual ~HeldCounter() {
        DestroyListeners::notify(this);
        deleted.push_back(value);
    }
    int get() const { return value; }
    int add(int n) { return value += n; }

    int value;
    // Static, so it outlives a single test. The fixture's constructor empties it, and without that
    // the exact lists compared below would depend on which tests ran before.
    static inline std::vector<int> deleted;
};

// Adds no members and binds no functions of its own, so whatever a script calls on it must come
// through the base class.
struct HeldDerived : HeldCounter {
    using HeldCounter::HeldCounter;
};

class MachineExternTest : public ::testing::Test {
protected:
    // The order of registration fixes the numbers that the tests use as operands: constructor 0
    // takes the int, get is function 0 and add is function 1. The base must exist before
    // addBaseClass can name it, and the type ids can be asked for only once both classes are
    // registered.
    MachineExternTest() {
        HeldCounter::deleted.clear();
        counters = new ExternClass<HeldCounter>();
        counters->addConstructor<int>();
        counters->addFunction("get", &HeldCounter::get);
        counters->addFunction("add", &HeldCounter::add);
        derived = new ExternClass<HeldDerived>();
        derived->addConstructor<int>();
        derived->addBaseClass(counters);
        as.interpreter.addExternClass("Counter", counters);
        as.interpreter.addExternClass("Derived", derived);
        counter_type = as.interpreter.getExternClassID("Counter");
        derived_type = as.interpreter.getExternClassID("Derived");
    }

    // Gives the index of the text among the constants, which is what PUSH_C takes as its operand.
    int stringConstant(const char *text) {
        Variable value;
        value.setString(text);
        return as.constant(value);
    }

    Assembler as;
    // Kept beside the registry so that a test can compare identity: getExternClass("Counter") must
    // return this very pointer.
    ExternClass<HeldCounter> *counters;
    ExternClass<HeldDerived> *derived;
    int counter_type = -1;
    int derived_type = -1;
};

TEST_F(MachineExternTest, ConstructCallAndDelete) {
    int c = as.variable("c");
    int start = as.emit(Opcode::PUSH_C, {as.intConstant(5)});
    // The operands are the class and the row of its constructor; the 5 pushed before is the
    // constructor's argument.
    as.emit(Opcode::NEW_EC, {counter_type, 0});
    as.emit(Opcode::POP_V, {c});
    as.emit(Opcode::PUSH_C, {as.intConstant(3)});
    // The object goes on top of its arguments. The _DROP form leaves no result, so the stack is
    // empty again after this call.
    as.emit(Opcode::PUSH_V, {c});
    as.emit(Opcode::CALLECF_DROP, {counter_type, 1});        // add(3): 8
    // A dynamic call takes the argument, then the function's name or index, then the object. The
    // operand of CALLCFD counts the arguments alone: 1 here, 0 for get.
    as.emit(Opcode::PUSH_C, {as.intConstant(4)}); // add by name: 12
    as.emit(Opcode::PUSH_C, {stringConstant("add")});
    as.emit(Opcode::PUSH_V, {c});
    as.emit(Opcode::CALLCFD, {1});
    as.emit(Opcode::POP);
    as.emit(Opcode::PUSH_C, {as.intConstant(0)}); // get by index
    as.emit(Opcode::PUSH_V, {c});
    as.emit(Opcode::CALLCFD, {0});
    // The 12 from get stays below the handle while CALLCD deletes the object, so RET still has a
    // result to give back.
    as.emit(Opcode::PUSH_V, {c});
    as.emit(Opcode::CALLCD);
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 12);
    EXPECT_EQ(HeldCounter::deleted, (std::vector<int>{12}));
    Variable c_value = as.interpreter.getVariable("c");
    // Deleting the object does not clear the variable: it is still typed as a bound class although
    // nothing stands behind it.
    EXPECT_EQ(c_value.getType(), Variable::EXTERN_CLASS);
    EXPECT_EQ(c_value.getSerial(), 0);

    // The handle outlives its object: a call through it is the registry's error.
    LogRecorder log;
    int stale = as.emit(Opcode::PUSH_V, {c});
    as.emit(Opcode::CALLECF, {counter_type, 0});
    as.emit(Opcode::RET);
    // A failed run answers -999 in these tests, a value that none of the working programs returns.
    EXPECT_EQ(as.run(stale), -999);
    EXPECT_EQ(log.errors, std::string("ExternClass::run_function(): object is NULL in \"") +
                              typeName<HeldCounter *>() + "\" class\n");
}

// new by name checks the constructor's count; arguments of a call may come from an array.
TEST_F(MachineExternTest, ConstructByNameAndCallWithArrayArguments) {
    int list = as.global->addArray(Variable::INT, -1, "list");
    int start = as.emit(Opcode::PUSH_C, {as.intConstant(1)});
    // The array was added with size -1; the 1 pushed before gives it a single element, which then
    // receives 30.
    as.emit(Opcode::NEW_ARRAY, {list});
    as.emit(Opcode::PUSH_C, {as.intConstant(30)});
    as.emit(Opcode::POP_AC, {list, as.intConstant(0)});
    // The array id lies lowest, where a plain argument would be. The object made by CALLCCD ends
    // up above the name, the order CALLCFD expects.
    as.emit(Opcode::PUSH_AID, {list});
    as.emit(Opcode::PUSH_C, {stringConstant("add")});
    as.emit(Opcode::PUSH_C, {as.intConstant(7)});
    as.emit(Opcode::PUSH_C, {stringConstant("Counter")});
    as.emit(Opcode::CALLCCD, {as.global->getID(), 1});
    // A count of -1 says that the arguments are the elements of the array: add(30) on a counter of
    // 7 gives 37.
    as.emit(Opcode::CALLCFD, {-1});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 37);

    LogRecorder log;
    int missing = as.emit(Opcode::PUSH_C, {stringConstant("Nothing")});
    as.emit(Opcode::CALLCCD, {as.global->getID(), 0});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(missing), -999);
    // Here the class is found and the failure comes one step later, as no constructor takes 0
    // arguments. Both messages gather in the same log, so they are compared in the order of the
    // runs.
    int bad_count = as.emit(Opcode::PUSH_C, {stringConstant("Counter")});
    as.emit(Opcode::CALLCCD, {as.global->getID(), 0});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(bad_count), -999);
    EXPECT_EQ(log.errors, "Machine::do_callccd(): can't find \"Nothing\" class\n"
                          "ExternClass::get_constructor(): can't find constructor with 0 "
                          "arguments\n");
}

// A value of another class is called through the compiled class as its base.
TEST_F(MachineExternTest, CallsThroughTheBaseClass) {
    int start = as.emit(Opcode::PUSH_C, {as.intConstant(9)});
    as.emit(Opcode::NEW_EC, {derived_type, 0});
    // The compiled class is Counter while the object is a Derived, so the call has to convert the
    // object to its base before get can answer 9.
    as.emit(Opcode::CALLECF, {counter_type, 0});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 9);
    // By its own table the derived class reaches the inherited add (row 1 of its table).
    int own = as.emit(Opcode::PUSH_C, {as.intConstant(2)});
    // The 2 stays under the constructor's argument. NEW_EC uses up the 9 and leaves the object
    // above the 2, ready for add: 9 + 2 = 11.
    as.emit(Opcode::PUSH_C, {as.intConstant(9)});
    as.emit(Opcode::NEW_EC, {derived_type, 0});
    as.emit(Opcode::CALLECF, {derived_type, 1});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(own), 11);
    // A base-class value is no derived object.
    LogRecorder log;
    int wrong = as.emit(Opcode::PUSH_C, {as.intConstant(9)});
    as.emit(Opcode::NEW_EC, {counter_type, 0});
    as.emit(Opcode::CALLECF, {derived_type, 0});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(wrong), -999);
    EXPECT_EQ(log.errors, std::string("ExternClass::run_function(): can't find \"") +
                              typeName<HeldDerived *>() + "\" base class in \"" +
                              typeName<HeldCounter *>() + "\" class\n");
}

TEST_F(MachineExternTest, NonObjectsAreRefused) {
    LogRecorder log;
    int start = as.emit(Opcode::PUSH_C, {as.intConstant(9)});
    // The 9 sits where the object should be. The message quotes its type and value, so the check
    // happens before any function of the class is reached.
    as.emit(Opcode::CALLECF, {counter_type, 0});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), -999);
    EXPECT_EQ(log.errors, "Machine::run(): \"int: 9\" is not an extern class\n");
}

TEST_F(MachineExternTest, RegistryByNameTypeAndIdentity) {
    LogRecorder log;
    ExternClass<HeldCounter> *twin = new ExternClass<HeldCounter>();
    // The name is new but the C++ type is already registered as Counter, which is enough for a
    // refusal. The next call is refused too, with a name that is taken.
    as.interpreter.addExternClass("Twin", twin);
    as.interpreter.addExternClass("Counter", twin);
    // Neither call took the twin in, so it still belongs to the test and is deleted here.
    delete twin;
    EXPECT_EQ(log.errors, "Interpreter::addExternClass(): \"Twin\" class is already defined\n"
                          "Interpreter::addExternClass(): \"Counter\" class is already defined\n");
    int count = as.interpreter.getNumExternClasses();
    // Derived was registered last, so its id is the highest one and count itself is the first bad
    // id, used as such below.
    EXPECT_EQ(derived_type, count - 1);
    EXPECT_EQ(as.interpreter.getExternClassID("::Derived"), derived_type);
    // The lookup goes by type id: the name "x" matches no class and does not matter.
    EXPECT_EQ(as.interpreter.findExternClass(TypeInfo{typeID<HeldDerived *>(), "x"}), derived_type);
    EXPECT_EQ(as.interpreter.getExternClass("Counter"), counters);
    EXPECT_STREQ(as.interpreter.getExternClassName(derived_type).get(), "Derived");
    log.clear();
    EXPECT_EQ(as.interpreter.getExternClass(count), nullptr);
    EXPECT_EQ(as.interpreter.getExternClass("None"), nullptr);
    EXPECT_EQ(log.errors, "Interpreter::getExternClass(): bad type " + std::to_string(count) +
                              "\n"
                              "Interpreter::getExternClass(): can't find \"None\" extern class\n");
    // Clearing deletes the objects that scripts constructed.
    int start = as.emit(Opcode::PUSH_C, {as.intConstant(4)});
    as.emit(Opcode::NEW_EC, {derived_type, 0});
    as.emit(Opcode::POP);
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 0);
    as.interpreter.clear();
    // POP dropped the script's handle before the clear. The exact list shows that the object was
    // deleted once in all.
    EXPECT_EQ(HeldCounter::deleted, (std::vector<int>{4}));
}

} // namespace
