// The string functions of scripts: formatting and scanning, searching and comparing, editing,
// paths, UTF-8 and checksums. Positions and lengths count bytes, except in the utf8 functions.
// A null string (the integer 0) reads as the empty one, except where a function gives it a
// meaning of its own.

#include "corelib/CRC32.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/library/LibraryFamilies.h"
#include "script/library/LibraryFormat.h"

#include <cstdio>
#include <cstring>

namespace {

Variable codeValue(unsigned int code) {
    Variable value;
    value.setInt(static_cast<int>(code));
    return value;
}

String formatFunction(const char *format) {
    String text;
    formatScriptText(text, format, Interpreter::get()->getStack());
    return text;
}

void printfFunction(const char *format) {
    String text;
    formatScriptText(text, format, Interpreter::get()->getStack());
    std::fputs(text.get(), stdout);
}

void sscanfFunction(Variable &ret, const char *str, const char *format, int values) {
    Vector<Variable> &array = Interpreter::get()->getArrayVector(values);
    ret.setInt(scanScriptText(orEmpty(str), orEmpty(format), array));
}

void strsplitFunction(Variable &ret, const char *str, const char *delimiters, int values) {
    Vector<Variable> &array = Interpreter::get()->getArrayVector(values);
    StringArray tokens =
        String::split(orEmpty(str), delimiters != nullptr ? delimiters : " \t\n\r");
    array.clear();
    for (int i = 0; i < tokens.size(); i++) {
        array.append(Variable());
        array[array.size() - 1].setString(tokens[i]);
    }
    ret.setInt(tokens.size());
}

void strlenFunction(Variable &ret, const char *str) {
    ret.setInt(static_cast<int>(std::strlen(orEmpty(str))));
}

void strchrFunction(Variable &ret, const char *str, int c) {
    str = orEmpty(str);
    const void *found = std::memchr(str, c & 0xff, std::strlen(str));
    ret.setInt(found != nullptr ? static_cast<int>(static_cast<const char *>(found) - str) : -1);
}

void strrchrFunction(Variable &ret, const char *str, int c) {
    str = orEmpty(str);
    int index = static_cast<int>(std::strlen(str)) - 1;
    while (index >= 0 && str[index] != static_cast<char>(c)) {
        index--;
    }
    ret.setInt(index);
}

void strstrFunction(Variable &ret, const char *str, const char *sub) {
    str = orEmpty(str);
    const char *found = sub != nullptr ? std::strstr(str, sub) : nullptr;
    ret.setInt(found != nullptr ? static_cast<int>(found - str) : -1);
}

void strrstrFunction(Variable &ret, const char *str, const char *sub) {
    str = orEmpty(str);
    int last = -1;
    if (sub != nullptr) {
        for (const char *s = std::strstr(str, sub); s != nullptr; s = std::strstr(s + 1, sub)) {
            last = static_cast<int>(s - str);
            if (*s == '\0') {
                break;
            }
        }
    }
    ret.setInt(last);
}

void strcmpFunction(Variable &ret, const char *a, const char *b) {
    int order = std::strcmp(orEmpty(a), orEmpty(b));
    ret.setInt(order < 0 ? -1 : order > 0 ? 1 : 0);
}

void strncmpFunction(Variable &ret, const char *a, const char *b, int n) {
    ret.setInt(std::strncmp(orEmpty(a), orEmpty(b), static_cast<size_t>(n)));
}

// The string functions below compute their text completely before they store it: the result
// value may be the last argument itself.

void lowerFunction(Variable &ret, const char *str) {
    ret.setString(String::lower(orEmpty(str)));
}

void upperFunction(Variable &ret, const char *str) {
    ret.setString(String::upper(orEmpty(str)));
}

void trimFunction(Variable &ret, const char *str, const char *symbols) {
    ret.setString(String::trim(orEmpty(str), symbols));
}

void replaceFunction(Variable &ret, const char *str, const char *before, const char *after) {
    ret.setString(String::replace(orEmpty(str), orEmpty(before), orEmpty(after)));
}

// A piece takes at least a byte per unit of the size the script asks for, which must be
// available; a size past what a string holds is String's own error.
void checkPiece(const char *function, int size) {
    if (size <= String::MAX_SIZE) {
        script_check_size(function, size, 1);
    }
}

void substrFunction(Variable &ret, const char *str, int pos, int size) {
    checkPiece("substr()", size);
    ret.setString(String::substr(orEmpty(str), pos, size));
}

void addslashesFunction(Variable &ret, const char *str) {
    ret.setString(String::addslashes(orEmpty(str)));
}

void stripslashesFunction(Variable &ret, const char *str) {
    ret.setString(String::stripslashes(orEmpty(str)));
}

void dirnameFunction(Variable &ret, const char *path) {
    ret.setString(String::dirname(orEmpty(path)));
}

void basenameFunction(Variable &ret, const char *path) {
    ret.setString(String::basename(orEmpty(path)));
}

void pathnameFunction(Variable &ret, const char *path) {
    ret.setString(String::pathname(orEmpty(path)));
}

void absnameFunction(Variable &ret, const char *path, const char *name) {
    ret.setString(String::absname(orEmpty(path), orEmpty(name)));
}

void relnameFunction(Variable &ret, const char *path, const char *name) {
    ret.setString(String::relname(orEmpty(path), orEmpty(name)));
}

void extensionFunction(Variable &ret, const char *name, const char *ext) {
    ret.setString(String::extension(orEmpty(name), orEmpty(ext)));
}

// The codes up to the first 0, or all of them.
void unicodeToUtf8Function(Variable &ret, int codes) {
    Vector<Variable> &array = Interpreter::get()->getArrayVector(codes);
    Vector<unsigned int> units;
    for (int i = 0; i < array.size(); i++) {
        unsigned int code = static_cast<unsigned int>(array[i].getIntSafe());
        if (code == 0) {
            break;
        }
        units.append(code);
    }
    units.append(0u);
    StringStack<256> text = String::unicodeToUtf8(units.get());
    ret.setString(text);
}

void utf8ToUnicodeFunction(Variable &ret, const char *str, int codes) {
    Vector<Variable> &array = Interpreter::get()->getArrayVector(codes);
    str = orEmpty(str);
    array.clear();
    const char *s = str;
    while (*s != '\0') {
        unsigned int code = 0;
        s += String::utf8ToUnicode(s, code);
        array.append(codeValue(code));
    }
    array.append(codeValue(0));
    ret.setInt(static_cast<int>(s - str));
}

void utf8strlenFunction(Variable &ret, const char *str) {
    ret.setInt(String::utf8strlen(orEmpty(str)));
}

void utf8substrFunction(Variable &ret, const char *str, int pos, int size) {
    checkPiece("utf8substr()", size);
    ret.setString(String::utf8substr(orEmpty(str), pos, size));
}

void matchFunction(Variable &ret, const char *pattern, const char *str) {
    ret.setInt(String::match(orEmpty(pattern), orEmpty(str)));
}

void crc32Function(Variable &ret, const char *str) {
    str = orEmpty(str);
    ret.setInt(static_cast<int>(CRC32::calc(str, static_cast<int>(std::strlen(str)))));
}

} // namespace

void addStringFunctions(Interpreter *interpreter) {
    auto add = [interpreter](const char *name, auto function, const char *args = nullptr) {
        interpreter->addExternFunction(name, makeExternRetFunction(function, args));
    };
    interpreter->addExternFunction("format", makeExternFunction(&formatFunction, ",..."));
    interpreter->addExternFunction("printf", makeExternFunction(&printfFunction, ",..."));
    add("sscanf", &sscanfFunction, ",,[]");
    add("strsplit", &strsplitFunction, ",,[]");
    add("strlen", &strlenFunction);
    add("strchr", &strchrFunction);
    add("strrchr", &strrchrFunction);
    add("strstr", &strstrFunction);
    add("strrstr", &strrstrFunction);
    add("strcmp", &strcmpFunction);
    add("strncmp", &strncmpFunction);
    add("lower", &lowerFunction);
    add("upper", &upperFunction);
    add("trim", &trimFunction, ",0");
    add("replace", &replaceFunction);
    add("substr", &substrFunction, ",,-1");
    add("addslashes", &addslashesFunction);
    add("stripslashes", &stripslashesFunction);
    add("dirname", &dirnameFunction);
    add("basename", &basenameFunction);
    add("pathname", &pathnameFunction);
    add("absname", &absnameFunction);
    add("relname", &relnameFunction);
    add("extension", &extensionFunction);
    add("unicodeToUtf8", &unicodeToUtf8Function, "[]");
    add("utf8ToUnicode", &utf8ToUnicodeFunction, ",[]");
    add("utf8strlen", &utf8strlenFunction);
    add("utf8substr", &utf8substrFunction, ",,-1");
    add("match", &matchFunction);
    add("crc32", &crc32Function);
}
