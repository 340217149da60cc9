// Parser's state: defines, pragmas, the source records that map output offsets back to files
// and lines, and loading a file to preprocess.

#include "corelib/Parser.h"
#include "corelib/File.h"
#include "corelib/Log.h"

#include <algorithm>
#include <iterator>

namespace {

// "a, b" into its names; an empty or blank list gives none.
void readArguments(const char *list, Vector<String> &dest) {
    const char *s = list;
    while (Parser::getSymbol(s) != 0) {
        StringStack<256> name;
        s += Parser::readName(s, name);
        if (dest.size() == Parser::MAX_ARGUMENTS)
            Parser::raise("Parser::setDefine(): more than %d arguments\n", Parser::MAX_ARGUMENTS);
        dest.append(name);
        if (Parser::getSymbol(s) == 0)
            break;
        s += Parser::expectSymbol(s, ',');
    }
}

} // namespace

Parser::Parser() = default;

Parser::~Parser() = default;

char *Parser::load(const char *name) {
    File file;
    if (!file.open(name, "rb")) {
        Log::error("Parser::load(): can't open \"%s\" file\n", name);
        return nullptr;
    }
    int size = file.getSize();
    char *text = new char[static_cast<size_t>(size) + 1];
    size = static_cast<int>(file.read(text, 1, static_cast<size_t>(size)));
    text[size] = '\0';
    file.close();
    for (const char *define : {"NDEBUG", "_WIN32"}) {
        if (!isDefine(define))
            defineDirectly(define, "");
    }
    char *result = preprocessor(text, name);
    delete[] text;
    return result;
}

/******************************************************************************\
*
* Defines
*
\******************************************************************************/

void Parser::setDefine(const char *name, const char *value, const char *arguments) {
    Vector<String> names;
    try {
        if (arguments != nullptr)
            readArguments(arguments, names);
    } catch (const char *error) {
        Log::error("%s", error);
        return;
    }
    if (isDefine(name))
        Log::warning("Parser::setDefine(): \"%s\" is already defined\n", name);
    Define &define = appendDefine(name);
    define.name = name;
    define.value = value;
    define.arguments = names;
}

void Parser::addDefines(const char *list) {
    try {
        const char *s = list;
        while (true) {
            while (getSymbol(s) == ',')
                s += expectSymbol(s, ',');
            if (getSymbol(s) == 0)
                break;
            StringStack<256> name;
            StringStack<256> value;
            s += readName(s, name);
            if (getSymbol(s) == '=') {
                s += expectSymbol(s, '=');
                const char *end = strchr(s, ',');
                int size = end ? static_cast<int>(end - s) : static_cast<int>(strlen(s));
                value.copy(s, size);
                s += size;
            } else if (getSymbol(s) != 0) {
                s += expectSymbol(s, ',');
            }
            setDefine(name.get(), value.get(), nullptr);
        }
    } catch (const char *error) {
        Log::error("%s", error);
    }
}

// __FILE__, __LINE__ and the defines of load() change without the redefinition warning.
void Parser::defineDirectly(const char *name, const char *value) {
    Define &define = appendDefine(name);
    define.name = name;
    define.value = value;
    define.arguments.clear();
}

Parser::Define &Parser::appendDefine(const char *name) {
    unsigned char first = static_cast<unsigned char>(name[0]);
    define_starts[first >> 6] |= std::uint64_t(1) << (first & 63);
    return defines.append(String(name))->data;
}

const Parser::Define *Parser::findDefine(const char *name) const {
    unsigned char first = static_cast<unsigned char>(name[0]);
    if (((define_starts[first >> 6] >> (first & 63)) & 1) == 0) {
        return nullptr;
    }
    // Every word of a text is looked up: the key is built without touching the heap.
    auto *node = defines.find(StringStack<64>(name));
    return node ? &node->data : nullptr;
}

int Parser::isDefine(const char *name) const {
    return findDefine(name) != nullptr;
}

const char *Parser::getDefine(const char *name) const {
    const Define *define = findDefine(name);
    return define ? define->value.get() : "";
}

void Parser::removeDefine(const char *name) {
    delete defines.remove(String(name));
}

void Parser::clearDefines() {
    defines.clear();
    std::fill(std::begin(define_starts), std::end(define_starts), 0);
}

void Parser::copySettings(const Parser &other) {
    if (this == &other)
        return;
    clearDefines();
    for (auto it = other.defines.begin(); it != other.defines.end(); ++it)
        appendDefine(it->key.get()) = it->data;
    pragmas.clear();
    for (auto it = other.pragmas.begin(); it != other.pragmas.end(); ++it)
        pragmas.append(it->key);
}

/******************************************************************************\
*
* Pragmas
*
\******************************************************************************/

void Parser::addPragma(const char *text) {
    pragmas.append(String(text));
}

int Parser::isPragma(const char *text) const {
    return pragmas.contains(String(text));
}

void Parser::removePragma(const char *text) {
    delete pragmas.remove(String(text));
}

void Parser::clearPragmas() {
    pragmas.clear();
}

/******************************************************************************\
*
* Source records
*
\******************************************************************************/

// The last record covering the offset: an included file wins over the file that included it.
int Parser::findSource(int offset) const {
    for (int i = sources.size() - 1; i >= 0; i--) {
        const Vector<int> &lines = sources[i].lines;
        if (lines.size() > 0 && lines[0] <= offset && offset < *lines.last())
            return i;
    }
    return -1;
}

const char *Parser::getFileName(int offset) const {
    int index = findSource(offset);
    return index < 0 ? nullptr : sources[index].name.get();
}

// Dropped text leaves lines that cover nothing: the line is the last one starting at or before
// the offset.
int Parser::getLineNumber(int offset) const {
    int index = findSource(offset);
    if (index < 0)
        return -1;
    const Vector<int> &lines = sources[index].lines;
    return static_cast<int>(std::upper_bound(lines.begin(), lines.end(), offset) - lines.begin());
}

StringStack<256> Parser::getLine(const char *text, int offset) const {
    StringStack<256> line;
    int number = getLineNumber(offset);
    if (number < 0)
        return line;
    // A line's range opens with the newline that starts it.
    const char *start = text + sources[findSource(offset)].lines[number - 1];
    if (*start == '\n')
        start++;
    readLine(start, line);
    return line;
}

void Parser::clearFiles() {
    sources.clear();
}
