/*
 * Prepares shader text and forwards parameters by name. load takes source from a file or straight
 * from memory and preprocesses it; get_parameter and strip_float_suffixes then edit such text in
 * place, and save writes it under the cache path, a single setting shared by all shaders. The
 * setters that take a name look up its index through find_named and pass the value to the overload
 * that takes an index.
 */
#include "render/resources/Shader.h"

#include "corelib/File.h"
#include "corelib/Parser.h"
#include "corelib/String.h"
#include "corelib/Log.h"

#include <cstring>

namespace {

// Either empty or ending in '/', which setCachePath ensures; save relies on it when it appends a
// file name directly.
StringStack<256> cache_path;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isSpace(char c) {
    return isBlank(c) || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The whole file as a zero-terminated text, or null after the error.
char *readSource(const char *name) {
    File file;
    int size = file.open(name, "rb") ? file.getSize() : -1;
    // A folder opens on Linux but has no size.
    if (size < 0) {
        Log::error("Shader::load(): can't open \"%s\" file\n", name);
        return nullptr;
    }
    char *source = new char[size + 1];
    // The count actually read replaces the size, so after a short read the terminator follows the
    // last byte that arrived.
    size = int(file.read(source, 1, size));
    source[size] = '\0';
    file.close();
    return source;
}

// Whether a name given by shader text would leave the cache path.
bool leavesFolder(const char *name) {
    if (name[0] == '/' || name[0] == '\\')
        return true;
    for (const char *s = name; *s;) {
        size_t length = strcspn(s, "/\\");
        // Only a whole component of two dots counts: "a/../b" is refused, while "a..b/c" passes
        // because its first component has four characters.
        if (length == 2 && s[0] == '.' && s[1] == '.')
            return true;
        s += length;
        if (*s)
            s++;
    }
    return false;
}

// Copies a run of digits; returns the position after it.
const char *copyDigits(const char *src, char *&dst) {
    while (isDigit(*src))
        *dst++ = *src++;
    return src;
}

// An exponent ('e' or 'E', an optional sign) is copied only when a digit follows it. Returns
// the position after it, or src unchanged when there is none.
const char *copyExponent(const char *src, char *&dst) {
    if (*src != 'e' && *src != 'E')
        return src;
    int sign = (src[1] == '+' || src[1] == '-') ? 1 : 0;
    if (!isDigit(src[1 + sign]))
        return src;
    // For "e+5" this copies two characters, the 'e' and the sign, and leaves the digits to
    // copyDigits; "em" was already turned down above.
    for (int i = 0; i < 1 + sign; i++)
        *dst++ = *src++;
    return copyDigits(src, dst);
}

} // namespace

int Shader::loadVertex(const char *, const char *) {
    return 0;
}

int Shader::loadControl(const char *, const char *) {
    return 0;
}

int Shader::loadEvaluate(const char *, const char *) {
    return 0;
}

int Shader::loadGeometry(const char *, const char *) {
    return 0;
}

int Shader::loadFragment(const char *, const char *) {
    return 0;
}

int Shader::loadCompute(const char *, const char *) {
    return 0;
}

void Shader::flush() {}

char *Shader::load(const char *name, const char *defines) {
    char *source = nullptr;
    // A line break marks the argument as the source itself, so source text of a single line needs
    // one at its end or it is taken for a file name.
    if (strchr(name, '\n')) {
        source = new char[strlen(name) + 1];
        strcpy(source, name);
    } else {
        source = readSource(name);
        if (!source)
            return nullptr;
    }
    Parser parser;
    if (defines)
        parser.addDefines(defines);
    char *text = parser.preprocessor(source, get_file_name(name));
    delete[] source;
    if (text) {
        size_t skip = 0;
        while (isSpace(text[skip]))
            skip++;
        // The regions overlap, hence memmove; the extra byte carries the terminator along.
        memmove(text, text + skip, strlen(text + skip) + 1);
    }
    return text;
}

// Finds the name followed by a value, stores the value and cuts both out of the text. One call
// handles one occurrence, so a repeated parameter stays for the next call. When the name is
// absent, value keeps its old content.
int Shader::get_parameter(const char *name, char *text, String &value) {
    size_t length = strlen(name);
    if (length == 0)
        return 0;
    for (char *s = strstr(text, name); s; s = strstr(s + 1, name)) {
        // Accepts whole words only: for "size", "resize 4" fails on the character before and
        // "size_x 4" on the one after. A name directly followed by a line break does not match
        // either.
        if ((s != text && !isSpace(s[-1])) || !isBlank(s[length]))
            continue;
        value.clear();
        char *end = s + length;
        while (isBlank(*end))
            end++;
        while (*end && !isSpace(*end))
            value.append(*end++);
        // Only blanks stood between the name and the end of the line or text; the text is left as
        // it was.
        if (value.empty()) {
            Log::error("Shader::get_parameter(): can't read \"%s\" parameter\n", name);
            return 0;
        }
        // Closes the gap from the name to the end of its value, so "a size 4 b" keeps both outer
        // spaces around the cut.
        memmove(s, end, strlen(end) + 1);
        return 1;
    }
    return 0;
}

int Shader::save(const char *name, const char *text) {
    if (name[0] == '\0' || leavesFolder(name)) {
        Log::error("Shader::save(): bad \"%s\" file name\n", name);
        return 0;
    }
    StringStack<256> path = cache_path;
    path += name;
    File file;
    if (!file.open(path.get(), "wb")) {
        Log::error("Shader::save(): can't open \"%s\" file\n", path.get());
        return 0;
    }
    Log::message("Saving \"%s\"\n", path.get());
    size_t size = strlen(text);
    // The file is closed before the result is judged, so both outcomes release it; fewer bytes
    // written than asked counts as failure.
    bool written = file.write(text, 1, size) == size;
    file.close();
    if (!written) {
        Log::error("Shader::save(): can't write \"%s\" file\n", path.get());
        return 0;
    }
    return 1;
}

const char *Shader::get_file_name(const char *name) {
    return strchr(name, '\n') ? "memory" : name;
}

// Rewrites in place: the output never grows longer than the input, so dst cannot overtake src.
// "0.5f*2.0" becomes "0.5*2.0" and "1e3f" becomes "1e3", while "3f" stays, having neither fraction
// nor exponent.
void Shader::strip_float_suffixes(char *text) {
    const char *src = text;
    char *dst = text;
    while (*src) {
        if (!isDigit(*src)) {
            *dst++ = *src++;
            continue;
        }
        src = copyDigits(src, dst);
        bool literal;
        if (src[0] == '.' && isDigit(src[1])) {
            *dst++ = *src++;
            src = copyDigits(src, dst);
            src = copyExponent(src, dst);
            literal = true;
        } else {
            // copyExponent hands back src itself when it copied nothing, so a changed pointer is
            // what marks digits such as "1e3" as a float.
            const char *exponent = copyExponent(src, dst);
            literal = exponent != src;
            src = exponent;
        }
        // "1.f" is not a literal with a suffix here: its 'f' stays.
        if (literal && (*src == 'f' || *src == 'F'))
            src++;
    }
    *dst = '\0';
}

void Shader::setCachePath(const char *path) {
    // Null counts as empty, and an empty path gets no slash, which would turn it into the root
    // folder.
    cache_path = path ? path : "";
    if (!cache_path.empty() && cache_path[cache_path.size() - 1] != '/')
        cache_path += '/';
}

const char *Shader::getCachePath() {
    return cache_path.get();
}

// The function argument only names the calling setter in the error. Setters skip the call on -1,
// so an unknown name is logged and changes nothing.
int Shader::find_named(const char *function, const char *name) {
    int index = findParameter(name);
    if (index == -1)
        Log::error("Shader::%s(): can't find \"%s\" parameter\n", function, name);
    return index;
}

void Shader::setParameterBool(const char *name, int value) {
    int index = find_named("setParameterBool", name);
    if (index != -1)
        setParameterBool(index, value);
}

void Shader::setParameterInt(const char *name, const int *value, int size) {
    int index = find_named("setParameterInt", name);
    if (index != -1)
        setParameterInt(index, value, size);
}

void Shader::setParameterFloat(const char *name, const float *value, int size) {
    int index = find_named("setParameterFloat", name);
    if (index != -1)
        setParameterFloat(index, value, size);
}

void Shader::setParameterFloatArray(const char *name, const float *value, int size, int count) {
    int index = find_named("setParameterFloatArray", name);
    if (index != -1)
        setParameterFloatArray(index, value, size, count);
}

void Shader::setParameter(const char *name, const void *value, int bytes) {
    int index = find_named("setParameter", name);
    if (index != -1)
        setParameter(index, value, bytes);
}
