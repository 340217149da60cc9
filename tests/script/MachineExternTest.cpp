// Bound engine classes in the machine: construction, method calls by index, name and array,
// calls through a base class, delete, and the registry of the interpreter.

#include "Assembler.h"

#include "script/UserArray.h"
#include "tests/support/LogRecorder.h"

#include <string>
#include <vector>

namespace {

// A registry of counters: constructor 0 takes a start value; function 0 "get" answers it,
// function 1 "add" adds its argument. Object ids index the counters; instances are id + 100.
class Counters : public ExternClassBase {
public:
    explicit Counters(int type_id) : type{type_id, "class Counter *"} {}
    const TypeInfo &get_type_info() const override { return type; }
    void clear() override { cleared++; }
    int get_instance(int id) override { return id + 100; }
    int get_constructor(int num_args) override { return num_args == 1 ? 0 : 0; }
    int get_constructor_num_args(int) override { return 1; }
    int run_constructor(int, ValueStack &stack) override {
        values.push_back(stack.pop().getIntSafe());
        return int(values.size()) - 1;
    }
    void destructor(int id, int instance, Interpreter *) override {
        deleted.push_back(id);
        EXPECT_EQ(instance, id + 100);
    }
    int is_function(const char *name) override {
        return std::string(name) == "get" || std::string(name) == "add";
    }
    int get_function(const char *name, int) override { return std::string(name) == "add"; }
    int get_function_num_args(int index) override { return index; }
    void run_function(int id, int instance, int index, ValueStack &stack) override {
        EXPECT_EQ(instance, id + 100);
        if (index == 1) {
            values[id] += stack.pop().getIntSafe();
        }
        stack.push().setInt(values[id]);
    }
    void run_function(int id, int instance, int index, const TypeInfo &base,
                      ValueStack &stack) override {
        through_base.push_back(base.id);
        run_function(id, instance, index, stack);
    }

    TypeInfo type;
    std::vector<int> values;
    std::vector<int> deleted;
    std::vector<int> through_base;
    int cleared = 0;
};

class MachineExternTest : public ::testing::Test {
protected:
    MachineExternTest() {
        counters = new Counters(1000);
        derived = new Counters(1001);
        as.interpreter.addExternClass("Counter", counters);
        as.interpreter.addExternClass("Derived", derived);
    }

    int stringConstant(const char *text) {
        Variable value;
        value.setString(text);
        return as.constant(value);
    }

    Assembler as;
    Counters *counters;
    Counters *derived;
};

TEST_F(MachineExternTest, ConstructCallAndDelete) {
    int c = as.variable("c");
    int start = as.emit(Opcode::PUSH_C, {as.intConstant(5)});
    as.emit(Opcode::NEW_EC, {0, 0});
    as.emit(Opcode::POP_V, {c});
    as.emit(Opcode::PUSH_C, {as.intConstant(3)});
    as.emit(Opcode::PUSH_V, {c});
    as.emit(Opcode::CALLECF_DROP, {0, 1});          // add(3): 8
    as.emit(Opcode::PUSH_C, {as.intConstant(4)});   // add by name: 12
    as.emit(Opcode::PUSH_C, {stringConstant("add")});
    as.emit(Opcode::PUSH_V, {c});
    as.emit(Opcode::CALLCFD, {1});
    as.emit(Opcode::POP);
    as.emit(Opcode::PUSH_C, {as.intConstant(0)});   // get by index
    as.emit(Opcode::PUSH_V, {c});
    as.emit(Opcode::CALLCFD, {0});
    as.emit(Opcode::PUSH_V, {c});
    as.emit(Opcode::CALLCD);
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 12);
    EXPECT_EQ(counters->deleted, (std::vector<int>{0}));
    Variable c_value = as.interpreter.getVariable("c");
    EXPECT_EQ(c_value.getType(), Variable::EXTERN_CLASS);
    EXPECT_EQ(c_value.getSerial(), 100);
}

// new by name checks the constructor's count; arguments of a call may come from an array.
TEST_F(MachineExternTest, ConstructByNameAndCallWithArrayArguments) {
    int list = as.global->addArray(Variable::INT, -1, "list");
    int start = as.emit(Opcode::PUSH_C, {as.intConstant(1)});
    as.emit(Opcode::NEW_ARRAY, {list});
    as.emit(Opcode::PUSH_C, {as.intConstant(30)});
    as.emit(Opcode::POP_AC, {list, as.intConstant(0)});
    as.emit(Opcode::PUSH_AID, {list});
    as.emit(Opcode::PUSH_C, {stringConstant("add")});
    as.emit(Opcode::PUSH_C, {as.intConstant(7)});
    as.emit(Opcode::PUSH_C, {stringConstant("Counter")});
    as.emit(Opcode::CALLCCD, {as.global->getID(), 1});
    as.emit(Opcode::CALLCFD, {-1});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 37);

    LogRecorder log;
    int missing = as.emit(Opcode::PUSH_C, {stringConstant("Nothing")});
    as.emit(Opcode::CALLCCD, {as.global->getID(), 0});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(missing), -999);
    int bad_count = as.emit(Opcode::PUSH_C, {stringConstant("Counter")});
    as.emit(Opcode::CALLCCD, {as.global->getID(), 0});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(bad_count), -999);
    EXPECT_EQ(log.errors, "Machine::do_callccd(): can't find \"Nothing\" class\n"
                          "Machine::do_callccd(): can't find \"Counter\" constructor with 0 "
                          "arguments\n");
}

// A value of another class is called through the compiled class as its base.
TEST_F(MachineExternTest, CallsThroughTheBaseClass) {
    int start = as.emit(Opcode::PUSH_C, {as.intConstant(9)});
    as.emit(Opcode::NEW_EC, {1, 0});
    as.emit(Opcode::CALLECF, {0, 0});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), 9);
    EXPECT_EQ(derived->through_base, (std::vector<int>{1000}));
}

TEST_F(MachineExternTest, NonObjectsAreRefused) {
    LogRecorder log;
    int start = as.emit(Opcode::PUSH_C, {as.intConstant(9)});
    as.emit(Opcode::CALLECF, {0, 0});
    as.emit(Opcode::RET);
    EXPECT_EQ(as.run(start), -999);
    EXPECT_EQ(log.errors, "Machine::run(): \"int: 9\" is not an extern class\n");
}

TEST_F(MachineExternTest, RegistryByNameTypeAndIdentity) {
    LogRecorder log;
    Counters *twin = new Counters(1000);
    as.interpreter.addExternClass("Twin", twin);
    as.interpreter.addExternClass("Counter", twin);
    delete twin;
    EXPECT_EQ(log.errors, "Interpreter::addExternClass(): \"Twin\" class is already defined\n"
                          "Interpreter::addExternClass(): \"Counter\" class is already defined\n");
    EXPECT_EQ(as.interpreter.getNumExternClasses(), 2);
    EXPECT_EQ(as.interpreter.getExternClassID("::Derived"), 1);
    EXPECT_EQ(as.interpreter.findExternClass(TypeInfo{1001, "x"}), 1);
    EXPECT_EQ(as.interpreter.getExternClass("Counter"), counters);
    EXPECT_STREQ(as.interpreter.getExternClassName(1).get(), "Derived");
    log.clear();
    EXPECT_EQ(as.interpreter.getExternClass(2), nullptr);
    EXPECT_EQ(as.interpreter.getExternClass("None"), nullptr);
    EXPECT_EQ(log.errors, "Interpreter::getExternClass(): bad type 2\n"
                          "Interpreter::getExternClass(): can't find \"None\" extern class\n");
    as.interpreter.clear();
    EXPECT_EQ(counters->cleared, 1);
}

} // namespace
