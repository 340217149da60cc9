/* Xml: the engine's document tree, and the carrier of almost every text file it reads or writes.
 *
 * One class is both node and document: a node has a name, ordered named arguments (which may
 * repeat; lookups find the first), a text data and ordered children that it owns. The root of a
 * loaded file is simply the node load() was called on; roots commonly live on the stack, while
 * children always come from new (the class pool) because their parent deletes them.
 *
 * The parser reads a tolerant dialect of XML 1.0: comments, processing instructions and
 * declarations are skipped, CDATA sections become raw data, bare and valueless arguments are
 * accepted, the five standard entities and a few numeric ones are decoded, and text is never
 * re-encoded (UTF-8 throughout; a leading byte-order mark is skipped). Text that starts before
 * the first child swallows the following markup into the data. Writers produce one element per
 * line, indented by tabs. A compact binary form of the same tree starts with the bytes "xml0".
 *
 * Rules of use:
 * - Loaders read through the typed getters, which mark what they read; printUnusedData() then
 *   warns about every argument and data that nothing looked at. Writers mark too.
 * - Parse errors are raised as a const char * to a per-thread message and caught at the
 *   document entry points (parse, load, the argument-list constructor, find), which log them.
 *   Other operations report failure by logging and returning 0, null or an empty string.
 * - Data can be set only on a node without children.
 * - One thread at a time per tree; trees may be built on several threads.
 * - Parsed texts, argument lists and child lists live in an arena owned by the node that parsed
 *   (see XmlArena.h); a node taken out of its tree by removeChild() gets copies of them, so it
 *   outlives that tree.
 */

#pragma once

#include "corelib/Allocator.h"
#include "corelib/ShortVector.h"
#include "corelib/String.h"
#include "corelib/Vector.h"

#include <cstdarg>

class Stream;
class XmlArena;

class Xml : public Allocator<Xml, 128> {
public:
    struct Arg {
        String name;
        String value;
        mutable unsigned char used = 0;
    };

    Xml();
    Xml(const char *name, const char *args = 0);
    Xml(const Xml &xml);
    ~Xml();
    Xml &operator=(const Xml &xml);

    void clear();

    // Tree.
    void setName(const char *name);
    const String &getName() const { return name; }
    Xml *addChild(Xml *xml);
    Xml *addChild(const char *name, const char *args = 0);
    Xml *removeChild(Xml *xml);
    Xml *removeChild(const char *path);
    Xml *getParent() const { return parent; }
    int getNumChilds() const { return childs.size(); }
    Xml *getChild(int num) { return childs[num]; }
    const Xml *getChild(int num) const { return childs[num]; }
    Xml *getChild(const char *name);
    const Xml *getChild(const char *name) const;
    int isChild(const char *name) const;
    Xml *find(const char *path);

    // Arguments.
    int getNumArgs() const { return args.size(); }
    const String &getArgName(int num) const { return args[num].name; }
    const String &getArgValue(int num) const;
    int isArg(const char *name) const;
    const String &getArg(const char *name) const;
    int setArg(const char *name, const char *value);

    int getBoolArg(const char *name) const;
    int getIntArg(const char *name) const;
    float getFloatArg(const char *name) const;
    double getDoubleArg(const char *name) const;
    int getIntArrayArg(const char *name, int *dest, int size) const;
    int getFloatArrayArg(const char *name, float *dest, int size) const;
    int getDoubleArrayArg(const char *name, double *dest, int size) const;
    int getIntArrayArg(const char *name, Vector<int> &dest) const;
    int getFloatArrayArg(const char *name, Vector<float> &dest) const;
    int getDoubleArrayArg(const char *name, Vector<double> &dest) const;
    int getStringArrayArg(const char *name, Vector<String> &dest) const;

    int setBoolArg(const char *name, int value);
    int setIntArg(const char *name, int value);
    int setFloatArg(const char *name, float value);
    int setDoubleArg(const char *name, double value);
    int setIntArrayArg(const char *name, const int *src, int size);
    int setFloatArrayArg(const char *name, const float *src, int size);
    int setDoubleArrayArg(const char *name, const double *src, int size);
    int setIntArrayArg(const char *name, const Vector<int> &src);
    int setFloatArrayArg(const char *name, const Vector<float> &src);
    int setDoubleArrayArg(const char *name, const Vector<double> &src);
    int setStringArrayArg(const char *name, const Vector<String> &src);

    // Data.
    const String &getData() const;
    int setData(const char *str);
    int setRawData(const char *str);
    int isRawData() const { return (flags & FLAG_RAW) != 0; }

    int getBoolData() const;
    int getIntData() const;
    float getFloatData() const;
    double getDoubleData() const;
    int getIntArrayData(int *dest, int size) const;
    int getFloatArrayData(float *dest, int size) const;
    int getDoubleArrayData(double *dest, int size) const;
    int getIntArrayData(Vector<int> &dest) const;
    int getFloatArrayData(Vector<float> &dest) const;
    int getDoubleArrayData(Vector<double> &dest) const;
    int getStringArrayData(Vector<String> &dest) const;

    int setBoolData(int value);
    int setIntData(int value);
    int setFloatData(float value);
    int setDoubleData(double value);
    int setIntArrayData(const int *src, int size);
    int setFloatArrayData(const float *src, int size);
    int setDoubleArrayData(const double *src, int size);
    int setIntArrayData(const Vector<int> &src);
    int setFloatArrayData(const Vector<float> &src);
    int setDoubleArrayData(const Vector<double> &src);
    int setStringArrayData(const Vector<String> &src);

    // Text and files.
    int parse(const char *str);
    int load(const char *name);
    int save(const char *name, int binary = 0) const;
    StringStack<256> getSubTree(const char *path = 0);
    StringStack<256> getFormattedSubTree(const char *path = 0);
    void printUnusedData(const char *name) const;

    // The binary form on its own, for the file code and for tests: save_binary() fails (0,
    // logged) on a node the form cannot hold; load_binary() raises on damaged data.
    int save_binary(Stream &stream) const;
    void load_binary(const unsigned char *data, int size);

    // Parsing pieces; each returns the count of bytes consumed and raises on errors.
    static int skip_spaces(const char *str);
    static int skip_comments(const char *str);
    static int read_string(const char *str, String &dest);
    static int read_args(const char *str, ShortVector<Arg> &dest);
    static int read_token(const char *str, String &dest);
    static void encode_string(const char *str, String &dest);
    static void decode_string(const char *str, int size, String &dest);

    // Parsed and loaded documents nest at most this deep, so hostile input cannot exhaust the
    // stack of the recursive reader.
    static constexpr int MAX_DEPTH = 1024;

private:
    static constexpr unsigned char FLAG_USED = 1;
    static constexpr unsigned char FLAG_RAW = 2;

    friend class XmlBinaryReader;
    friend class XmlBinaryWriter;

    [[noreturn]] static void raise(const char *format, ...) __attribute__((format(printf, 1, 2)));
    // The same for a fault at a place in the parsed text, which load() turns into a line.
    [[noreturn]] static void raise_at(const char *at, const char *format, ...)
        __attribute__((format(printf, 2, 3)));
    static const char *raised_message(const char *at, const char *format, va_list args);
    // Where the last raise_at of this thread put its fault: null after a plain raise.
    static const char *&raised_at();

    struct ParseContext;

    int do_parse(const char *str, int depth);
    int parse_node(const char *str, int depth, ParseContext &context);
    int parse_args(const char *str, ParseContext &context);
    void setArgs(ParseContext &context);
    int parse_content(const char *str, int depth, ParseContext &context);
    int parse_children(const char *str, int depth, ParseContext &context);
    void adoptChildren(ParseContext &context, int first);
    int parse_text(const char *str, ParseContext &context);
    void ownTexts();
    void releaseArgs();
    void ownArgs();
    void freeArena();
    const Arg *findArg(const char *name) const;
    void copyFrom(const Xml &xml);
    Xml *findMatching(const String &pattern, const ShortVector<Arg> &conditions, int rooted,
                      const char *rest);
    int matches(const String &pattern, const ShortVector<Arg> &conditions) const;
    class Writer;
    void write(String &dest, int depth) const;
    void write(Writer &out, int depth) const;
    static void write_name(const String &name, Writer &out);
    void write_tree(String &dest) const { write(dest, -1); }
    void write_formatted_tree(String &dest, int depth) const { write(dest, depth); }
    StringStack<256> subTree(const char *path, int depth, const char *op);
    int setText(const char *str, int raw, const char *op);
    int getBool(const String &value, const char *op) const;

    // A list that can point at storage in the parse arena instead of its own.
    template <class List>
    struct ArenaList : List {
        using List::borrow;
        using List::operator=;
    };

    String name;
    ArenaList<ShortVector<Arg>> args;
    String data;
    mutable unsigned char flags = 0;
    Xml *parent = nullptr;
    ArenaList<Vector<Xml *>> childs;
    XmlArena *arena = nullptr;
};
