// Loading a program: preprocess, compile, resolve the gotos, check the scopes and run the
// top-level code. A failed load names the file and line of the statement that failed and
// leaves the interpreter empty.

#include "script/Interpreter.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "script/Machine.h"
#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "script/ParseText.h"
#include "script/ScriptError.h"

#include <cstring>

namespace {

// The defines and pragmas of a parser, put back when it goes out of scope: a script's own
// #define and #pragma lines, and the file table of its load, do not outlive the load.
class ParserSettings {
public:
    explicit ParserSettings(Parser &parser) : parser(parser) { saved.copySettings(parser); }
    ~ParserSettings() {
        parser.copySettings(saved);
        parser.clearFiles();
    }
    ParserSettings(const ParserSettings &) = delete;
    ParserSettings &operator=(const ParserSettings &) = delete;

private:
    Parser &parser;
    Parser saved;
};

} // namespace

int Interpreter::load(const char *name, const char *) {
    ParserSettings settings(parser);
    clear();
    if (name == nullptr) {
        Log::error("Interpreter::load(): bad arguments\n");
        return 0;
    }
    File file;
    if (!file.open(name, "rb")) {
        Log::error("Interpreter::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    file.close();
    parser.setDefine("__VERSION__", String::format("\"%s\"", getVersion()).get());
    char *text = parser.load(name);
    if (text == nullptr) {
        Log::error("Interpreter::load(): can't open \"%s\" file\n", name);
        clear();
        return 0;
    }
    int result = load_text(text);
    delete[] text;
    return result;
}

int Interpreter::compile(const char *source, const char *name) {
    ParserSettings settings(parser);
    clear();
    parser.setDefine("__VERSION__", String::format("\"%s\"", getVersion()).get());
    char *text = source != nullptr ? parser.preprocessor(source, name) : nullptr;
    if (text == nullptr) {
        Log::error("Interpreter::load(): can't open \"%s\" file\n", name);
        clear();
        return 0;
    }
    int result = load_text(text);
    delete[] text;
    return result;
}

// Compiles the preprocessed text and runs its top-level code, as an entry point.
int Interpreter::load_text(const char *text) {
    try {
        Entry entry(this);
        try {
            compile_program(text);
            Variable result;
            machine->run(0);
            result.swap(stack.pop());
            if (stack.getDepth() != 0) {
                script_error("Interpreter::load(): depth of stack is not zero\n%s\n",
                             getStackDump());
            }
            if (objects.getDepth() != 0) {
                script_error("Interpreter::load(): depth of instances is not zero\n");
            }
            collect_objects();
            return 1;
        } catch (const char *message) {
            report_load_error(text, message);
        }
    } catch (const char *message) {
        Log::error("%s", message);
    }
    program_text = nullptr;
    clear();
    return 0;
}

void Interpreter::compile_program(const char *text) {
    global = new NameSpace(nullptr);
    Variable empty;
    empty.setString("");
    global->addConstant("__FUNC__", empty);
    program_text = text;
    program_size = static_cast<int>(std::strlen(text));
    depth = 0;
    parse(text, global);
    program_text = nullptr;
    position = -1;
    depth = 0;
    emit2(Opcode::PUSH_C, global->addConstant(intValue(0)));
    emit1(Opcode::RET);
    for (auto it = gotos.begin(); it != gotos.end(); ++it) {
        auto *label = labels.find(it->data);
        if (label == nullptr) {
            script_error("Interpreter::load(): can't find \"%s\" label\n", it->data.get());
        }
        code[it->key] = label->data;
    }
    gotos.clear();
    for (NameSpace *scope : scopes) {
        scope->check();
    }
    init_user_classes();
}

// "file:line: message" when the failing statement is known, after a warning with its line.
void Interpreter::report_load_error(const char *text, const char *message) {
    const char *file = position != -1 ? parser.getFileName(position) : nullptr;
    if (file == nullptr) {
        Log::error("%s", message);
        return;
    }
    Log::warning("%s\n", parser.getLine(text, position).get());
    Log::error("%s:%d: %s", file, parser.getLineNumber(position), message);
}
