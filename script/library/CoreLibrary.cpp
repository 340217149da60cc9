// The registration of the core library, block by block in the order scripts see it.

#include "script/library/CoreLibrary.h"

#include "math/MathConstants.h"
#include "script/ExternVariable.h"
#include "script/Interpreter.h"
#include "script/library/LibraryFamilies.h"

namespace {

void addMathConstants(Interpreter *interpreter) {
    auto add = [interpreter](const char *name, const auto &value) {
        interpreter->addExternVariable(name, makeExternVariable(&value));
    };
    add("vec3_zero", vec3_zero);
    add("vec3_one", vec3_one);
    add("vec3_epsilon", vec3_epsilon);
    add("vec3_infinity", vec3_infinity);
    add("vec4_zero", vec4_zero);
    add("vec4_one", vec4_one);
    add("vec4_epsilon", vec4_epsilon);
    add("vec4_infinity", vec4_infinity);
    add("dvec3_zero", dvec3_zero);
    add("dvec3_one", dvec3_one);
    add("dvec3_epsilon", dvec3_epsilon);
    add("dvec3_infinity", dvec3_infinity);
    add("dvec4_zero", dvec4_zero);
    add("dvec4_one", dvec4_one);
    add("dvec4_epsilon", dvec4_epsilon);
    add("dvec4_infinity", dvec4_infinity);
    add("ivec3_zero", ivec3_zero);
    add("ivec3_one", ivec3_one);
    add("ivec4_zero", ivec4_zero);
    add("ivec4_one", ivec4_one);
    add("mat4_zero", mat4_zero);
    add("mat4_one", mat4_one);
    add("mat4_identity", mat4_identity);
    add("dmat4_zero", dmat4_zero);
    add("dmat4_one", dmat4_one);
    add("dmat4_identity", dmat4_identity);
    add("quat_identity", quat_identity);
}

} // namespace

StringStack<64> scriptTypeName(const Variable &value) {
    StringStack<64> name;
    value.getTypeName(name);
    return name;
}

void add_core_externs(Interpreter *interpreter) {
    addMathConstants(interpreter);
    addConversionFunctions(interpreter);
    addRuntimeFunctions(interpreter);
    addSystemFunctions(interpreter);
    addStringFunctions(interpreter);
    addMathFunctions(interpreter);
    // The script classes with their integer constants follow, then the re_ functions.
    addExpressionClass(interpreter);
    addDirClass(interpreter);
    addStreamClasses(interpreter);
    addXmlClass(interpreter);
    addImageClass(interpreter);
    addRegExpClass(interpreter);
    addRegExpFunctions(interpreter);
}
