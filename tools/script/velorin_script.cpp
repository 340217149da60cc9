// velorin_script [-no_optimize] [--state] [--cache CACHE] FILE: loads a script program into a
// fresh interpreter (which carries the core library), runs its main(), resumes the calls that wait
// once per frame until none is left, and prints main's result as the last line of standard
// output, after whatever the script printed. -no_optimize runs the code as compiled, as
// the pragma "no_optimize" does; --cache loads through that compiled-script cache; --state moves
// the whole interpreter state into a fresh interpreter after the load and before every frame, as
// a saved game would.
// A load, compile or run error goes to standard error ("file:line: message" where the line is
// known) and the exit code is 1: failure is what the interpreter answers for the load, the run
// of main, a resumption or a state move. A library call that logs an error and gives its
// failure value back to the script does not fail the run. Standard output carries only what the
// script printed and the result: the engine's messages (a cache in use) go to standard error.

#include "corelib/Buffer.h"
#include "corelib/Log.h"
#include "corelib/String.h"
#include "script/Interpreter.h"
#include "script/Variable.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Frames of waiting calls that a program may take before the runner stops resuming them.
constexpr int MAX_FRAMES = 10000;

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

// The interpreter's whole state moves into a fresh interpreter, which takes its place.
bool moveState(std::unique_ptr<Interpreter> &interpreter) {
    Buffer state;
    if (!interpreter->saveState(&state)) {
        return false;
    }
    state.seekSet(0);
    interpreter = std::make_unique<Interpreter>();
    return interpreter->restoreState(&state) != 0;
}

struct Options {
    const char *file = nullptr;
    const char *cache = nullptr;
    bool move_state = false;
    bool optimize = true;
};

bool parseOptions(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--state") == 0) {
            options.move_state = true;
        } else if (std::strcmp(argv[i], "-no_optimize") == 0) {
            options.optimize = false;
        } else if (std::strcmp(argv[i], "--cache") == 0 && i + 1 < argc) {
            options.cache = argv[++i];
        } else if (options.file == nullptr) {
            options.file = argv[i];
        } else {
            return false;
        }
    }
    return options.file != nullptr;
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: velorin_script [-no_optimize] [--state] [--cache CACHE] FILE\n");
        return 1;
    }
    Log::setMessageOutput(1);
    std::unique_ptr<Interpreter> interpreter = std::make_unique<Interpreter>();
    if (!options.optimize) {
        interpreter->addPragma("no_optimize");
    }
    Variable result;
    bool ok = interpreter->load(options.file, options.cache) != 0;
    if (ok && options.move_state) {
        ok = moveState(interpreter);
    }
    int main_id = ok ? interpreter->getFunction("main", 0) : 0;
    ok = main_id != 0 && interpreter->runFunctionChecked(result, main_id) != 0;
    // The calls that wait resume once per frame until none is left.
    for (int frame = 0; ok && frame < MAX_FRAMES && interpreter->getWaits().size() > 0; frame++) {
        ok = (!options.move_state || moveState(interpreter)) && interpreter->runWaits() != 0;
    }
    std::fflush(stdout);
    if (!ok) {
        return 1;
    }
    std::printf("%s\n", valueText(result).get());
    return 0;
}
