/* Parser: the macro preprocessor that turns a script or shader source into the text a compiler
 * reads, and the small tokenizer with which the compilers read that text.
 *
 * The preprocessor removes comments, expands #define macros (with parameters, '#' and '##'),
 * selects text with #if/#ifdef/#ifndef/#elif/#else/#endif, splices <files> in with #include,
 * collects #pragma texts and reports #warning and #error. Its rules are the engine's own, not
 * C's: #if evaluates strictly from left to right without precedence, #ifdef and #elif test
 * defined names joined by && and ||, a parameter macro used without '(' is an error, and '#'
 * anywhere in a line starts a directive. Every output offset maps back to its file and line
 * through the source records, so compiler errors can name both.
 *
 * Rules of use:
 * - Defines and pragmas persist across every text one Parser preprocesses; source records
 *   accumulate until clearFiles().
 * - load() and preprocessor() return a new text that the caller frees with delete[], or null
 *   after logging the failure.
 * - The tokenizer functions read a zero-terminated text, skip the blanks " \t\n\r" first
 *   (readLine excepted) and return the bytes consumed. On a misfit they throw the formatted
 *   message as a const char *, valid until the next error of the same thread; callers catch it.
 * - A macro takes at most MAX_ARGUMENTS parameters; #include nests at most MAX_INCLUDE_DEPTH
 *   files deep and a file that includes itself, directly or not, is an error.
 * - Hostile sources are bounded: a preprocessed file (its includes counted in) expands at most
 *   MAX_EXPANSIONS macros and MAX_EXPANSION_SIZE bytes of macro text, and parentheses in #if,
 *   #ifdef and #elif nest at most MAX_IF_DEPTH deep; beyond any of them the text is an error.
 * - A Parser belongs to one thread at a time.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/Vector.h"

#include <cstdint>

class Parser {
public:
    static constexpr int MAX_ARGUMENTS = 32;
    static constexpr int MAX_INCLUDE_DEPTH = 64;
    static constexpr int MAX_EXPANSIONS = 1 << 17;
    static constexpr int MAX_EXPANSION_SIZE = 16 << 20;
    static constexpr int MAX_IF_DEPTH = 256;

    struct Define {
        String name;
        String value;
        Vector<String> arguments;
    };

    // lines: 0, the output offset of every newline of the file, then the offset past its text.
    struct Source {
        String name;
        Vector<int> lines;
    };

    Parser();
    ~Parser();
    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;

    // Preprocessing.
    char *load(const char *name);
    char *preprocessor(const char *text, const char *name);

    void setDefine(const char *name, const char *value, const char *arguments = nullptr);
    void addDefines(const char *list);
    int isDefine(const char *name) const;
    const char *getDefine(const char *name) const;
    void removeDefine(const char *name);
    void clearDefines();

    // Takes over the defines and pragmas of another parser (its source records stay).
    void copySettings(const Parser &other);

    void addPragma(const char *text);
    int isPragma(const char *text) const;
    void removePragma(const char *text);
    void clearPragmas();

    // The file and line that an offset of the preprocessed text came from.
    const char *getFileName(int offset) const;
    int getLineNumber(int offset) const;
    StringStack<256> getLine(const char *text, int offset) const;
    void clearFiles();
    const Vector<Source> &getSources() const { return sources; }

    // Tokenizer.
    static int skipSpaces(const char *str);
    static char getSymbol(const char *str);
    static int expectSymbol(const char *str, char c);
    static int readToken(const char *str, String &dest);
    static int expectToken(const char *str, const char *token);
    static int readLine(const char *str, String &dest);
    static int readName(const char *str, String &dest);
    static int expectName(const char *str, const char *name);
    static int readString(const char *str, String &dest);
    static int expectString(const char *str, const char *string);
    static int readConstant(const char *str, String &dest);
    static int readInt(const char *str, int &value);
    static int readFloat(const char *str, float &value);
    static int readInt(const char *str, int *values, int size);
    static int readFloat(const char *str, float *values, int size);
    static int readBlock(const char *str, String &dest, char open, char close);
    static int readArea(const char *str, String &dest);
    // The lengths that readBlock and readArea would consume, with the same checks, uncopied.
    static int skipBlock(const char *str, char open, char close);
    static int skipArea(const char *str);

    // Throws the formatted message the way the readers do.
    [[noreturn]] static void raise(const char *format, ...) __attribute__((format(printf, 1, 2)));

private:
    struct Expansion;
    struct Pass;

    // Preprocessing steps.
    void strip_comments(const char *text, String &dest, Vector<int> &newlines);
    void parse_text(Pass &pass);
    void parse_directive(Pass &pass);
    int expand_word(Pass &pass);
    void parse_conditional(Pass &pass, const String &word, const String &text);
    void parse_define_directive(Pass &pass, const char *text);
    int parse_include(Pass &pass, const char *text);
    int parse_if(const char *expression, int depth = 0) const;
    int read_if_operand(const char *s, const char *expression, int &value, int depth) const;
    int parse_ifdef(const char *expression, int depth = 0) const;
    int read_ifdef_operand(const char *s, const char *expression, int &value, int depth) const;
    int parse_define(const Define &define, const char *text, String &dest,
                     const Expansion *parent) const;
    void expand_text(const char *text, String &dest, const Expansion *parent) const;
    void substitute(const Define &define, const Vector<String> &raw, const Vector<String> &expanded,
                    String &dest) const;
    static int check_braces(const char *text);

    // Quoted parts: their lengths (0 when str starts none) and a copy of one.
    static int copy_quoted(const char *str, String &dest);
    static int skip_string(const char *str);
    static int skip_char(const char *str);

    void defineDirectly(const char *name, const char *value);
    const Define *findDefine(const char *name) const;
    int findSource(int offset) const;

    Map<String, int> pragmas;
    Map<String, Define> defines;
    // The first bytes of the defined names, a bit each: the preprocessor looks up every word of
    // a text, and most words start with a byte that no define starts with. A removed define may
    // leave its bit behind, which only costs a lookup.
    std::uint64_t define_starts[4] = {};
    Define &appendDefine(const char *name);
    Vector<Source> sources;
    // The names of the files being preprocessed, outermost first: how include cycles are found.
    Vector<String> including;
    // The macros and the macro text expanded so far for the outermost file being preprocessed.
    mutable int expansions = 0;
    mutable long long expanded = 0;
};
