// velorin_script FILE: loads a script program into a fresh interpreter (which carries the core
// library), runs its main() and prints main's result as the last line of standard output,
// after whatever the script printed.
// A load, compile or run error goes to standard error ("file:line: message" where the line is
// known) and the exit code is 1.

#include "corelib/Log.h"
#include "corelib/String.h"
#include "script/Interpreter.h"
#include "script/Variable.h"

#include <cstdio>

namespace {

// Collects the error reports of a run: any error means failure, whatever the call answered.
class ErrorWatch : public LogSink {
public:
    void message(const char *) override {}
    void warning(const char *) override {}
    void error(const char *) override { errors++; }
    int errors = 0;
};

// The value in its text form: numbers with %d, %lld and %g, vectors, quaternions and
// matrices as their components separated by blanks (a dmat4 with its implied last row), a
// string as itself, an object as its type description.
StringStack<256> valueText(const Variable &value) {
    StringStack<256> text;
    auto join = [&text](const auto *components, int count) {
        for (int i = 0; i < count; i++) {
            text += String::format(i == 0 ? "%g" : " %g", static_cast<double>(components[i]));
        }
    };
    switch (value.getType()) {
    case Variable::INT:
        return String::format("%d", value.getInt());
    case Variable::LONG:
        return String::format("%lld", value.getLong());
    case Variable::FLOAT:
        return String::format("%g", static_cast<double>(value.getFloat()));
    case Variable::DOUBLE:
        return String::format("%g", value.getDouble());
    case Variable::VEC3:
    case Variable::VEC4:
    case Variable::QUAT:
        join(value.getFloatArray(), value.getType() == Variable::VEC3 ? 3 : 4);
        break;
    case Variable::MAT4:
        join(value.getFloatArray(), 16);
        break;
    case Variable::DVEC3:
    case Variable::DVEC4:
        join(value.getDoubleArraySafe(), value.getType() == Variable::DVEC3 ? 3 : 4);
        break;
    case Variable::DMAT4:
        for (int column = 0; column < 4; column++) {
            text += column == 0 ? "" : " ";
            join(value.getDoubleArraySafe() + 3 * column, 3);
            text += column == 3 ? " 1" : " 0";
        }
        break;
    case Variable::IVEC3:
    case Variable::IVEC4:
        join(&value.getIVec4().x, value.getType() == Variable::IVEC3 ? 3 : 4);
        break;
    case Variable::STRING:
        text = value.getString().get();
        break;
    default:
        value.getTypeInfo(text);
    }
    return text;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velorin_script FILE\n");
        return 1;
    }
    ErrorWatch watch;
    Log::setMessageList(&watch);
    Interpreter interpreter;
    Variable result;
    if (interpreter.load(argv[1]) && interpreter.getFunction("main", 0) != 0) {
        interpreter.runFunction(result, "main");
    }
    Log::setMessageList(nullptr);
    std::fflush(stdout);
    if (watch.errors > 0) {
        return 1;
    }
    std::printf("%s\n", valueText(result).get());
    return 0;
}
