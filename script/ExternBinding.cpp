// What all bindings share: argument texts and declaration lines.

#include "script/ExternBinding.h"

// Each binding without a text shares this one string, so the returned reference stays valid after
// the call.
const String &ExternArgumentText::empty() {
    static const String none;
    return none;
}

StringStack<256> externDeclaration(const char *prefix, const char *result, const char *name,
                                   const char *const *arguments, int num_args) {
    StringStack<256> line(prefix);
    if (result != nullptr) {
        line += result;
        line += " ";
    }
    line += name;
    line += "(";
    // Commas go before each argument but the first: "int", "f" and {"int", "float"} give "int
    // f(int,float);".
    for (int i = 0; i < num_args; i++) {
        if (i > 0) {
            line += ",";
        }
        line += arguments[i];
    }
    line += ");\n";
    return line;
}
