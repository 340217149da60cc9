/* FuzzBindingCalls: script statements over bound classes and library functions, chosen by the
 * bytes of a fuzz input, for the targets whose subject is the binding of engine classes.
 *
 * The statements work on eight handles h[0..7] of a program that declares them (PROGRAM_HEAD):
 * constructors, class_cast, class_append, class_remove, class_manage, delete, one statement of
 * the target's own that fills a handle (the source), each row of every class from the first
 * one named on, and each function of the libraries named, with arguments from a palette of 0,
 * 1, 2, 3, -1, 2^31-1, NaN, infinity, the text "text" (followed by the target's own words, such
 * as names its fixtures know), vectors, matrices and the handles; a "[]" field takes the
 * program's array list. One byte picks a library function among the first 240; with more, the
 * bytes 240 to 255 take a second byte for the rest. Each statement is a function of its own in the
 * program the target compiles, so that a script error ends only that statement. A statement reads
 * its bytes in the order its text names them (the handle assigned to before the value), whatever
 * order a compiler evaluates operands in, so that an input means the same in every build.
 *
 * Rows that read or write files (texture names, settings files, fonts, skins and resource
 * files among them) or compile code at run time are skipped, as ScriptFuzzText.h skips such
 * texts: the bindings are the subject, not this machine's files.
 *
 * Rules of use: the interpreter holds the classes and libraries when the generator is made;
 * the source reads its bytes from the same input.
 */

#pragma once

#include "corelib/String.h"
#include "fuzz/FuzzInput.h"
#include "script/ExternBinding.h"
#include "script/Interpreter.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

class FuzzBindingCalls {
public:
    static constexpr int NUM_HANDLES = 8;
    // What the program declares before the statements.
    static constexpr const char *PROGRAM_HEAD = "int h[] = (0, 0, 0, 0, 0, 0, 0, 0);\n"
                                                "int list[0];\n"
                                                "int listSize() { return list.size(); }\n";

    // The source: the target's own statement filling a handle (given its text), or empty.
    using Source = std::string (*)(FuzzBindingCalls &calls, FuzzInput &input);

    FuzzBindingCalls(Interpreter *interpreter, FuzzInput &input, const char *first_class,
                     std::initializer_list<const char *> libraries, Source source,
                     std::initializer_list<const char *> words = {})
        : interpreter(interpreter), input(input), libraries(libraries), source(source) {
        for (const char *argument : ARGUMENTS) {
            palette.push_back(argument);
            if (std::string(argument) == "\"text\"") {
                for (const char *word : words)
                    palette.push_back(std::string("\"") + word + "\"");
            }
        }
        first = interpreter->getExternClassID(first_class);
        FUZZ_CHECK(first != -1);
        read_functions();
    }

    int getNumFunctions() const { return int(functions.size()); }

    // Up to 24 statements while the input lasts, each appended to the program as the function
    // s<i>, i its index in statements.
    void addStatements(std::string &program, std::vector<std::string> &statements) {
        for (int i = 0; i < 24 && input.left() > 0; i++) {
            std::string statement = next();
            if (statement.empty())
                continue;
            program += "int s" + std::to_string(statements.size()) + "() { " + statement +
                       "; return 1; }\n";
            statements.push_back(statement);
        }
    }

    std::string next() {
        switch (input.byte() % 8) {
        case 0:
            return construct();
        case 1: {
            std::string to = handle();
            std::string name = className(input.byte());
            return to + " = class_cast(\"" + name + "\", " + handle() + ")";
        }
        case 2:
            return "class_append(" + handle() + ")";
        case 3:
            return input.byte() & 1 ? "class_remove(" + handle() + ")"
                                    : "class_manage(" + handle() + ")";
        case 4:
            return "delete " + handle();
        case 5:
            return source(*this, input);
        case 6:
            return library();
        default:
            return call();
        }
    }

    std::string handle() { return "h[" + std::to_string(input.byte() % NUM_HANDLES) + "]"; }
    std::string argument() {
        unsigned char choice = input.byte();
        if (choice % 4 == 0)
            return handle();
        return palette[choice % palette.size()];
    }

private:
    struct Function {
        std::string name;
        int num_args;
    };

    static constexpr const char *ARGUMENTS[] = {
        "0",
        "-1",
        "2147483647",
        "as_float(2143289344)",
        "rcp(0.0f)",
        "-rcp(0.0f)",
        "\"text\"",
        "1.5f",
        "vec3(1.0f, -2.0f, 0.5f)",
        "vec3(as_float(2143289344))",
        "mat4(1.0f)",
        "quat(0.0f, 0.0f, 1.0f, 30.0f)",
        "3",
        "1",
        "2",
    };

    // Words of row names whose rows touch files or run code built at run time.
    static bool skippedRow(const std::string &name) {
        static const char *const words[] = {"save",     "load",        "file",       "image",
                                            "call",     "expression",  "dir",        "system",
                                            "addworld", "texturename", "settexture", "settings",
                                            "font",     "skin",        "resource"};
        std::string lower;
        for (char c : name)
            lower += char(tolower((unsigned char)c));
        for (const char *word : words) {
            if (lower.find(word) != std::string::npos)
                return true;
        }
        return false;
    }

    bool boundLibrary(const std::string &name) const {
        for (const char *library : libraries) {
            if (name.rfind(library, 0) == 0)
                return true;
        }
        return false;
    }

    // The library functions, from the declaration lines of extern_info
    // ("class Node * engine.world.getNode(int);").
    void read_functions() {
        String text;
        interpreter->getExternInfo(text);
        std::istringstream lines(text.get());
        for (std::string line; std::getline(lines, line);) {
            size_t open = line.find('(');
            size_t start = line.rfind(' ', open);
            if (open == std::string::npos || start == std::string::npos)
                continue;
            std::string name = line.substr(start + 1, open - start - 1);
            if (!boundLibrary(name))
                continue;
            std::string args = line.substr(open + 1, line.find(')') - open - 1);
            int count = args.empty() ? 0 : 1 + int(std::count(args.begin(), args.end(), ','));
            functions.push_back({name, count});
        }
        FUZZ_CHECK(!functions.empty());
    }
    std::string library() {
        size_t pick = input.byte();
        if (pick >= 240 && functions.size() > 240)
            pick = 240 + ((pick - 240) << 8 | input.byte());
        const Function &function = functions[pick % functions.size()];
        if (skippedRow(function.name.substr(function.name.rfind('.') + 1)))
            return "";
        ExternFunctionBase *bound =
            interpreter->getExternFunction(function.name.c_str(), function.num_args);
        return function.name + "(" + arguments(function.num_args, bound->get_args().get()) + ")";
    }
    ExternClassBase *table(unsigned char choice, std::string &name) {
        int count = interpreter->getNumExternClasses() - first;
        int id = first + choice % count;
        name = interpreter->getExternClassName(id).get();
        return interpreter->extern_class(id);
    }
    std::string className(unsigned char choice) {
        std::string name;
        table(choice, name);
        return name;
    }
    // The arguments of a row or constructor; "[]" fields take the script's array.
    std::string arguments(int count, const char *fields) {
        std::vector<std::string> split(1);
        for (const char *c = fields; *c; c++) {
            if (*c == ',')
                split.emplace_back();
            else
                split.back() += *c;
        }
        std::string text;
        for (int i = 0; i < count; i++) {
            bool array = i < int(split.size()) && split[size_t(i)] == "[]";
            text += (i ? ", " : "") + (array ? std::string("list") : argument());
        }
        return text;
    }
    std::string construct() {
        std::string name;
        ExternClassBase *registry = table(input.byte(), name);
        if (registry->get_num_constructors() == 0)
            return "";
        int index = input.byte() % registry->get_num_constructors();
        std::string to = handle();
        return to + " = new " + name + "(" +
               arguments(registry->get_constructor_num_args(index),
                         registry->get_constructor_args(index).get()) +
               ")";
    }
    std::string call() {
        std::string name;
        ExternClassBase *registry = table(input.byte(), name);
        if (registry->get_num_functions() == 0)
            return "";
        int index = input.byte() % registry->get_num_functions();
        std::string row = registry->get_function_name(index).get();
        if (skippedRow(row))
            return "";
        std::string object = handle();
        return name + " x = " + object + "; x." + row + "(" +
               arguments(registry->get_function_num_args(index),
                         registry->get_function_args(index).get()) +
               ")";
    }

    Interpreter *interpreter;
    FuzzInput &input;
    std::vector<const char *> libraries;
    Source source;
    std::vector<std::string> palette;
    int first;
    std::vector<Function> functions;
};
