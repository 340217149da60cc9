// The program's code as the names of its instructions, for tests that check what was compiled.
#pragma once

#include "script/Interpreter.h"
#include "script/Opcode.h"

#include <string>

inline std::string mnemonics(Interpreter &interpreter) {
    std::string text;
    Vector<int> &code = interpreter.getCode();
    for (int i = 0; i < code.size(); i += 1 + Opcode::getNumOperands(code[i])) {
        text += (text.empty() ? "" : " ") + std::string(Opcode::getName(code[i]));
    }
    return text;
}
