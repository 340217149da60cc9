// Loading a program: preprocess, restore the compiled-script cache of the text or compile it
// (resolve the gotos, check the scopes) and write the cache, then run the top-level code. A
// failed load names the file and line of the statement that failed and leaves the interpreter
// empty.

#include "script/Interpreter.h"

#include "corelib/Buffer.h"
#include "corelib/CRC32.h"
#include "corelib/Dir.h"
#include "corelib/File.h"
#include "corelib/Log.h"
#include "script/Machine.h"
#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "script/Optimizer.h"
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

// The checksum that keys a program in the cache: the CRC-32 of the preprocessed text, continued
// over the pragma for a program compiled as written, so that the optimized code of a text
// never stands in for its unoptimized code, nor the other way round.
unsigned int cacheChecksum(const char *text, int length, const Parser &parser) {
    static const char NO_OPTIMIZE[] = "#pragma no_optimize";
    CRC32 crc;
    crc.begin();
    crc.update(text, length);
    if (parser.isPragma("no_optimize")) {
        crc.update(NO_OPTIMIZE, static_cast<int>(sizeof(NO_OPTIMIZE)) - 1);
    }
    return crc.end();
}

} // namespace

// The source is preprocessed on every load: its length and checksum decide whether the cache
// holds its program. A preprocessor error fails the load even when a cache exists, so a broken
// source never runs an older program. Without the source, the cache alone is the program.
int Interpreter::load(const char *name, const char *cache) {
    ParserSettings settings(parser);
    clear();
    parser.setDefine("__VERSION__", String::format("\"%s\"", getVersion()).get());
    File file;
    if (name != nullptr && file.open(name, "rb")) {
        file.close();
        char *text = parser.load(name);
        if (text != nullptr && cache != nullptr && read_cache(cache, text) < 0) {
            // The refused state cleared the parser's table of source files too, which the
            // compile needs to name the file and line of an error.
            delete[] text;
            text = parser.load(name);
        }
        if (text == nullptr) {
            Log::error("Interpreter::load(): can't open \"%s\" file\n", name);
            clear();
            return 0;
        }
        int result = load_program(text, cache);
        delete[] text;
        return result;
    }
    if (cache == nullptr && name == nullptr) {
        Log::error("Interpreter::load(): bad arguments\n");
        return 0;
    }
    if (cache == nullptr || !file.open(cache, "rb")) {
        Log::error("Interpreter::load(): can't open \"%s\" file\n",
                   cache != nullptr ? cache : name);
        return 0;
    }
    file.close();
    if (read_cache(cache, nullptr) != 1) {
        Log::error("Interpreter::load(): can't restore interpreter from \"%s\" file\n", cache);
        clear();
        return 0;
    }
    return load_program("", nullptr);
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

int Interpreter::load_text(const char *text) {
    return load_program(text, nullptr);
}

// Compiles the preprocessed text (unless the cache gave the program) and runs its top-level
// code, as an entry point. A compiled program goes to the cache before its code runs.
int Interpreter::load_program(const char *text, const char *cache) {
    try {
        Entry entry(this);
        try {
            if (global == nullptr) {
                compile_program(text);
                write_cache(cache, text);
            }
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
    if (!parser.isPragma("no_optimize")) {
        Optimizer(this).optimize(0);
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

// 1 when the cache held a program for the text (its length and checksum agree; any header for
// a null text) and restoring it succeeded; 0 when the cache does not hold the text's program;
// -1 when its state was refused, which has logged why and cleared the interpreter.
int Interpreter::read_cache(const char *cache, const char *text) {
    File file;
    if (!file.open(cache, "rb")) {
        return 0;
    }
    int length = file.readInt();
    unsigned int checksum = file.readUInt();
    if (text != nullptr && (length != static_cast<int>(std::strlen(text)) ||
                            checksum != cacheChecksum(text, length, parser))) {
        return 0;
    }
    if (!restore_state(&file) || global == nullptr) {
        clear();
        return -1;
    }
    Log::message("Interpreter::load(): \"%s\" cache is used\n", cache);
    return 1;
}

// The length and key checksum of the text, then the state right after compiling. The file is
// written whole under a temporary name and renamed into place; a cache that cannot be written
// is skipped without a message.
void Interpreter::write_cache(const char *cache, const char *text) {
    if (cache == nullptr) {
        return;
    }
    Buffer bytes;
    int length = static_cast<int>(std::strlen(text));
    bytes.writeInt(length);
    bytes.writeUInt(cacheChecksum(text, length, parser));
    if (!save_state(&bytes)) {
        return;
    }
    StringStack<256> temporary = String::format("%s.tmp", cache);
    File file;
    if (!file.open(temporary.get(), "wb")) {
        return;
    }
    // The path on disk, which the file system may have placed under its write folder.
    String path(file.getName());
    int ok =
        file.write(bytes.getData(), 1, bytes.getSize()) == static_cast<size_t>(bytes.getSize()) &&
        file.flush() == 0;
    file.close();
    int suffix = path.size() - 4;
    if (ok && suffix > 0 && std::strcmp(path.get() + suffix, ".tmp") == 0) {
        String target;
        target.copy(path, suffix);
        if (Dir::rename(path.get(), target.get())) {
            return;
        }
    }
    Dir::remove(path.get());
}
