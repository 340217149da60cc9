// Fuzz target: expressions compiled into a loaded program at run time, and the saved form of the
// script class Expression. The first byte chooses: 0 compiles the rest as an expression with
// Interpreter::addExpression and runs it; 1 restores an Expression object from the rest, through
// the reader of saved interpreter states as the engine does. After a compile, failed or not, the
// program must still run and the value stack must be empty; a restored object must hold what it
// saves again.
//
// Sources that could loop for ever, wait, or reach this machine through the core library are
// skipped (ScriptFuzzText.h): the compiler is the subject here, not the programs.

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ReusedInterpreter.h"
#include "fuzz/ScriptFuzzText.h"
#include "script/ExternClass.h"
#include "script/ScriptStateReader.h"
#include "script/library/Expression.h"

#include <memory>

namespace {

void compileExpression(const std::string &source) {
    if (skippedScriptText(source, {"wait"})) {
        return;
    }
    static ReusedInterpreter reused;
    Interpreter &interpreter = reused.next();
    FUZZ_CHECK(interpreter.compile("int g = 2; int main() { return g + 1; }", "main.cpp") == 1);
    int id = interpreter.addExpression(source.c_str());
    if (id != -1) {
        Variable ret;
        interpreter.runExpression(ret, id);
        interpreter.removeExpression(id);
    }
    FUZZ_CHECK(interpreter.getStackDepth() == 0);
    interpreter.setVariable("g", Variable());
    Variable ret;
    interpreter.runFunction(ret, "main");
    FUZZ_CHECK(ret.getType() == Variable::INT && ret.getInt() == 1);
}

void restoreExpression(const uint8_t *data, size_t size) {
    Buffer saved;
    saved.write(data, 1, size);
    saved.seekSet(0);
    ScriptStateReader reader(&saved);
    std::unique_ptr<Expression> expression;
    try {
        expression.reset(ExternClassRestoreState<Expression>(&reader));
    } catch (const char *) {
        return;
    }
    Buffer first, second;
    FUZZ_CHECK(expression->saveState(&first) == 1);
    first.seekSet(0);
    Expression again;
    FUZZ_CHECK(again.restoreState(&first) == 1);
    again.saveState(&second);
    FUZZ_CHECK(first.getSize() == second.getSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    if (input.byte() % 2 == 0) {
        compileExpression(input.rest());
    } else {
        restoreExpression(input.remaining(), input.left());
    }
    return 0;
}
