// The run-time and introspection functions of scripts: raising an error, type tests and
// queries, bit reinterpretation, ownership of engine objects, globals and functions by name,
// script threads, and the interpreter's listings. Each reads its arguments before it stores
// its result, which may be the same value as its last argument.

#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/library/LibraryFamilies.h"
#include "script/library/LibraryFormat.h"

#include <bit>

namespace {

// Without a format there is nothing to expand, so a bare throw raises a fixed message.
// script_error does not return, hence no else is needed before the formatting.
void throwFunction(const char *format) {
    if (format == nullptr) {
        script_error("throw\n");
    }
    String text;
    // The variable arguments are not parameters of this function; the formatter takes them from
    // the interpreter's stack.
    formatScriptText(text, format, Interpreter::get()->getStack());
    script_error("throw(): %s", text.get());
}

// The number is the type code of Variable, the same one that the is_ functions compare.
void typeidFunction(Variable &ret, const Variable &value) {
    ret.setInt(value.getType());
}

void typeofFunction(Variable &ret, const Variable &value) {
    // The name is collected in a local buffer and stored afterwards, because ret may be the very
    // value whose type is being read.
    StringStack<256> name;
    value.getTypeName(name);
    ret.setString(name);
}

void typeinfoFunction(Variable &ret, const Variable &value) {
    StringStack<256> info;
    value.getTypeInfo(info);
    ret.setString(info);
}

// The result refers to the value's object, with one operation of Variable applied to it.
template <void (Variable::*Operation)()>
void objectFunction(Variable &ret, const Variable &value) {
    // The operation changes the Variable it is called on, so it works on a copy and the script's
    // own variable is not the target.
    Variable object(value);
    (object.*Operation)();
    // The swap hands over the finished value without another copy; what ret held before is
    // released with the local.
    ret.swap(object);
}

// The same copy, change and swap as in objectFunction, written out because this operation needs
// the class name.
void classCastFunction(Variable &ret, const char *name, const Variable &value) {
    Variable object(value);
    object.setExternClassType(orEmpty(name));
    ret.swap(object);
}

void killThreadFunction(int id) {
    Interpreter::get()->killThread(id);
}

// Reinterprets the 32 bits instead of converting the number: 1.0 gives 1065353216, which is
// 0x3F800000, and not 1.
void asIntFunction(Variable &ret, float value) {
    ret.setInt(std::bit_cast<int>(value));
}

// The reverse of as_int: 1065353216 gives 1.0.
void asFloatFunction(Variable &ret, int value) {
    ret.setFloat(std::bit_cast<float>(value));
}

// A type test compares the type code and converts nothing.
template <int Type>
void isTypeFunction(Variable &ret, const Variable &value) {
    // Stores 1 or 0. An int 1 is therefore not a float for is_float, even where it could be
    // converted to one.
    ret.setInt(value.getType() == Type);
}

void isVariableFunction(Variable &ret, const char *name) {
    ret.setInt(Interpreter::get()->isVariable(orEmpty(name)));
}

void setVariableFunction(const char *name, const Variable &value) {
    Interpreter::get()->setVariable(orEmpty(name), value);
}

void getVariableFunction(Variable &ret, const char *name) {
    // The value is held in a local before ret changes, since the name may belong to the entry that
    // receives the result.
    Variable value = Interpreter::get()->getVariable(orEmpty(name));
    ret.swap(value);
}

// The lookup takes the argument count as well as the name, so the answer concerns that one form of
// the function.
void isFunctionFunction(Variable &ret, const char *name, int num_args) {
    ret.setInt(Interpreter::get()->isFunction(orEmpty(name), num_args));
}

void getFunctionFunction(Variable &ret, const char *name, int num_args) {
    ret.setInt(Interpreter::get()->getFunction(orEmpty(name), num_args));
}

void isBaseClassFunction(Variable &ret, const char *name, const Variable &value) {
    ret.setInt(value.isBaseClass(orEmpty(name)));
}

void externInfoFunction(Variable &ret) {
    String text;
    Interpreter::get()->getExternInfo(text);
    ret.setString(text);
}

// The listing is a template argument, a static function without parameters that returns text, so
// one body serves the three listings registered below.
template <const char *(*Listing)()>
void listingFunction(Variable &ret) {
    ret.setString(Listing());
}

} // namespace

void addRuntimeFunctions(Interpreter *interpreter) {
    auto add = [interpreter](const char *name, auto function, const char *args = nullptr) {
        interpreter->addExternFunction(name, makeExternRetFunction(function, args));
    };
    // The 0 is the default of the format and gives the null pointer that throwFunction tests for.
    // The dots admit further arguments for the formatter.
    interpreter->addExternFunction("throw", makeExternFunction(&throwFunction, "0,..."));
    add("typeid", &typeidFunction);
    add("typeof", &typeofFunction);
    add("typeinfo", &typeinfoFunction);
    add("class_cast", &classCastFunction);
    // The three functions differ in the member of Variable that objectFunction applies to the
    // copy.
    add("class_append", &objectFunction<&Variable::appendExternClass>);
    add("class_remove", &objectFunction<&Variable::removeExternClass>);
    add("class_manage", &objectFunction<&Variable::manageExternClass>);
    interpreter->addExternFunction("kill_thread", makeExternFunction(&killThreadFunction));
    add("as_int", &asIntFunction);
    add("as_float", &asFloatFunction);
    add("is_int", &isTypeFunction<Variable::INT>);
    add("is_long", &isTypeFunction<Variable::LONG>);
    add("is_float", &isTypeFunction<Variable::FLOAT>);
    add("is_double", &isTypeFunction<Variable::DOUBLE>);
    add("is_vec3", &isTypeFunction<Variable::VEC3>);
    add("is_vec4", &isTypeFunction<Variable::VEC4>);
    add("is_dvec3", &isTypeFunction<Variable::DVEC3>);
    add("is_dvec4", &isTypeFunction<Variable::DVEC4>);
    add("is_ivec3", &isTypeFunction<Variable::IVEC3>);
    add("is_ivec4", &isTypeFunction<Variable::IVEC4>);
    add("is_mat4", &isTypeFunction<Variable::MAT4>);
    add("is_dmat4", &isTypeFunction<Variable::DMAT4>);
    add("is_quat", &isTypeFunction<Variable::QUAT>);
    add("is_string", &isTypeFunction<Variable::STRING>);
    add("is_variable", &isVariableFunction);
    // Bound without a result, like throw and kill_thread, so it does not go through add.
    interpreter->addExternFunction("set_variable", makeExternFunction(&setVariableFunction));
    add("get_variable", &getVariableFunction);
    // An omitted argument count means 0, for this function and for get_function.
    add("is_function", &isFunctionFunction, ",0");
    add("get_function", &getFunctionFunction, ",0");
    add("is_base_class", &isBaseClassFunction);
    add("is_user_class", &isTypeFunction<Variable::USER_CLASS>);
    add("is_extern_class", &isTypeFunction<Variable::EXTERN_CLASS>);
    add("extern_info", &externInfoFunction);
    add("stack_dump", &listingFunction<&Interpreter::getStackDump>);
    add("call_stack", &listingFunction<&Interpreter::getCallStack>);
    add("disassemble", &listingFunction<&Interpreter::getDisassemble>);
}
