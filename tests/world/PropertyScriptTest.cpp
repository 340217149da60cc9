// A script that holds a property, as the game script module gives it out, reads it as null
// once the property is deleted, never the freed memory.

#include "script/ExternClass.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "tests/support/LogRecorder.h"
#include "tests/world/PropertyLibrary.h"
#include "tests/world/ScriptCall.h"

namespace {

Property *held = nullptr;

TEST(PropertyScript, HandleToADeletedPropertyReadsAsNull) {
    PropertyLibrary library;
    held = library["wall"]->inherit();
    LogRecorder log;
    Interpreter interpreter;
    auto *binding = new ExternClass<Property>();
    binding->addFunction("getName", &Property::getName);
    interpreter.addExternClass("Property", binding);
    interpreter.addExternFunction("held", makeExternFunction(+[]() { return held; }));
    ASSERT_EQ(interpreter.compile("Property p;\n"
                                  "int hold() { p = held(); return 1; }\n"
                                  "string name() { return p.getName(); }\n",
                                  "property.cpp"),
              1)
        << log.errors;
    EXPECT_EQ(callScript(interpreter, log, "hold"), "int: 1");
    EXPECT_EQ(callScript(interpreter, log, "name"), "string: \"wall\"");
    delete held;
    EXPECT_EQ(callScript(interpreter, log, "name"),
              std::string("error: ExternClass::run_function(): object is NULL in \"") +
                  typeName<Property *>() + "\" class\n");
}

} // namespace
