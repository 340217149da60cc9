/* ObjectRows: every row of a bound class called from a script on one engine object that the
 * test holds, and what the row did read back through the engine object itself.
 *
 * A row case is a script body over "n", the object (passed to the script as its class), that
 * returns a value, and the value as the engine object gives it after the body ran, typed as
 * extern_info types a script value ("float: 0.25"). A pair (setter and getter) makes two cases:
 * the script sets a value that no default has and reads it back, which must be the engine's
 * own reading; then the engine sets another value and the script reads it. So a row bound to
 * the wrong member, or two rows bound to each other's members, fail.
 *
 * Rules of use: a case's object belongs to the test; the script neither keeps nor deletes it.
 */

#pragma once

#include "script/Interpreter.h"
#include "script/VariableToType.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

// A native value as a script value's extern_info text.
template <class V>
std::string typedValue(const V &value) {
    Variable variable;
    TypeToVariable<std::remove_cvref_t<V>>::set(variable, value);
    StringStack<256> info;
    variable.getTypeInfo(info);
    return info.get();
}

template <class T>
struct ObjectRow {
    std::string body;
    std::function<std::string(T *)> expected;
    std::function<void(T *)> before = {};
};

// The two cases of a pair: setName(script value), then name's getter after the engine set
// native_value.
template <class T, class G, class R, class S, class A, class V>
void addPair(std::vector<ObjectRow<T>> &rows, const char *name, const char *script_value,
             R (G::*get)() const, void (S::*set)(A), V native_value, const char *getter = "get") {
    std::string read = std::string(getter) + name + "()";
    auto native = [get](T *object) { return typedValue((object->*get)()); };
    rows.push_back(
        {std::string("n.set") + name + "(" + script_value + "); return n." + read + ";", native});
    rows.push_back({"return n." + read + ";", native,
                    [set, native_value](T *object) { (object->*set)(native_value); }});
}

// A getter without a setter: the script's reading is the engine's.
template <class T, class G, class R>
void addReading(std::vector<ObjectRow<T>> &rows, const char *call, R (G::*get)() const) {
    rows.push_back({std::string("return n.") + call + ";",
                    [get](T *object) { return typedValue((object->*get)()); }});
}

// Runs main (type n) with the object; the result as extern_info types it, or the errors.
template <class T>
std::string runOnObject(Interpreter *interpreter, LogRecorder &log, const char *type,
                        const std::string &body, T *object) {
    log.clear();
    std::string program = std::string("int main(") + type + " n) { " + body + " }";
    Variable ret;
    if (interpreter->compile(program.c_str(), "row.cpp") == 1)
        interpreter->runFunction(ret, "main", 1, type, object);
    if (!log.errors.empty())
        return "error: " + log.errors;
    StringStack<256> info;
    ret.getTypeInfo(info);
    return info.get();
}

template <class T>
void expectRows(Interpreter *interpreter, LogRecorder &log, const char *type, T *object,
                const std::vector<ObjectRow<T>> &rows) {
    for (const ObjectRow<T> &row : rows) {
        if (row.before)
            row.before(object);
        std::string result = runOnObject(interpreter, log, type, row.body, object);
        EXPECT_EQ(result, row.expected(object)) << type << ": " << row.body;
    }
}
