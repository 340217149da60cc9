// The script class Expression: its registry, with the save pair that carries a script-made
// object through the interpreter's saved state.

#include "script/ExternClass.h"
#include "script/Interpreter.h"
#include "script/library/Expression.h"
#include "script/library/LibraryFamilies.h"

// The table is filled before addExternClass hands it over, and nothing here deletes it afterwards.
void addExpressionClass(Interpreter *interpreter) {
    auto *expression = new ExternClass<Expression>(&ExternClassSaveState<Expression>,
                                                   &ExternClassRestoreState<Expression>);
    // One field per argument: the first is empty, so the first string must be given, and the
    // second defaults to 0, which reaches the constructor as a null string.
    expression->addConstructor<const char *, const char *>(",0");
    expression->addFunction("isCompiled", &Expression::isCompiled);
    expression->addFunction("setName", &Expression::setName);
    expression->addFunction("getName", &Expression::getName);
    // Five bindings share the script name run. Their C++ names differ, so no cast is needed to
    // pick one, unlike the overloads of Image::load.
    expression->addFunction("run", &Expression::run_0);
    expression->addFunction("run", &Expression::run_1);
    expression->addFunction("run", &Expression::run_2);
    expression->addFunction("run", &Expression::run_3);
    expression->addFunction("run", &Expression::run_4);
    expression->addFunction("isFunction", &Expression::isFunction);
    expression->addFunction("getFunction", &Expression::getFunction);
    expression->addFunction("isVariable", &Expression::isVariable);
    expression->addFunction("setVariable", &Expression::setVariable);
    expression->addFunction("getVariable", &Expression::getVariable);
    interpreter->addExternClass("Expression", expression);
}
