/* What the world's script tests share: a call of a script function without arguments, answered
 * as the result's type and text ("int: 1") or as the errors it logged ("error: ...").
 */

#pragma once

#include "script/Interpreter.h"
#include "tests/support/LogRecorder.h"

#include <string>

inline std::string callScript(Interpreter &interpreter, LogRecorder &log, const char *function) {
    log.clear();
    Variable ret;
    interpreter.runFunction(ret, function);
    if (!log.errors.empty())
        return "error: " + log.errors;
    StringStack<256> info;
    ret.getTypeInfo(info);
    return info.get();
}
