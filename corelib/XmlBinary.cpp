// Xml: the binary form, and documents loaded from and saved to files.

#include "corelib/Buffer.h"
#include "corelib/File.h"
#include "corelib/FileStdio.h"
#include "corelib/FileSystem.h"
#include "corelib/Map.h"
#include "corelib/Xml.h"

#include "corelib/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr unsigned int XML_BINARY_MAGIC = 0x306C6D78; // "xml0"

// Table indices are as wide as the table needs.
int indexSize(int count) {
    return count < 256 ? 1 : count <= 65535 ? 2 : 4;
}

/* A string table: entries in order of first occurrence. The map only speeds up finding an
 * entry; it does not change what is written.
 */
struct StringTable {
    Vector<const String *> strings;
    Map<String, int> index;

    void add(const String &str) {
        auto *node = index.append(str);
        if (node->data == 0) {
            strings.append(&node->key);
            node->data = strings.size();
        }
    }
    int find(const String &str) const { return index.find(str)->data - 1; }
};

} // namespace

/******************************************************************************\
*
* Writing
*
\******************************************************************************/

class XmlBinaryWriter {
public:
    explicit XmlBinaryWriter(Stream &stream) : stream(stream) {}

    // 0 when a node has more children than the form can count.
    int collect_strings(const Xml &xml) {
        if (xml.childs.size() > 65535) {
            Log::error("Xml::save(): can't save the node \"%s\" with %d childs in binary form\n",
                       xml.name.get(), xml.childs.size());
            return 0;
        }
        names.add(xml.name);
        for (const Xml::Arg &arg : xml.args) {
            argNames.add(arg.name);
            argValues.add(arg.value);
        }
        for (const Xml *child : xml.childs) {
            if (!collect_strings(*child)) {
                return 0;
            }
        }
        return 1;
    }

    void save_strings() {
        save_strings(names);
        save_strings(argNames);
        save_strings(argValues);
    }

    void save_node(const Xml &xml) {
        writeIndex(names, xml.name);
        stream.writeUShort(static_cast<unsigned short>(xml.args.size()));
        for (const Xml::Arg &arg : xml.args) {
            writeIndex(argNames, arg.name);
            writeIndex(argValues, arg.value);
        }
        int raw = (xml.flags & Xml::FLAG_RAW) != 0;
        unsigned char kind = raw ? 2 : xml.data.empty() ? 0 : 1;
        stream.writeUChar(kind);
        if (kind != 0) {
            stream.writeString(xml.data.get());
        }
        stream.writeUShort(static_cast<unsigned short>(xml.childs.size()));
        for (const Xml *child : xml.childs) {
            save_node(*child);
        }
    }

private:
    void save_strings(const StringTable &table) {
        stream.writeInt(table.strings.size());
        for (const String *str : table.strings) {
            stream.writeString(str->get());
        }
    }

    void writeIndex(const StringTable &table, const String &str) {
        int index = table.find(str);
        switch (indexSize(table.strings.size())) {
        case 1:
            stream.writeUChar(static_cast<unsigned char>(index));
            break;
        case 2:
            stream.writeUShort(static_cast<unsigned short>(index));
            break;
        default:
            stream.writeInt(index);
            break;
        }
    }

    Stream &stream;
    StringTable names;
    StringTable argNames;
    StringTable argValues;
};

int Xml::save_binary(Stream &stream) const {
    XmlBinaryWriter writer(stream);
    if (!writer.collect_strings(*this)) {
        return 0;
    }
    stream.writeUInt(XML_BINARY_MAGIC);
    writer.save_strings();
    writer.save_node(*this);
    return 1;
}

/******************************************************************************\
*
* Reading
*
\******************************************************************************/

/* Reads a binary document from memory. Every count and size is checked against the bytes that
 * remain before anything is allocated for it, so damaged data fails with a raised error.
 */
class XmlBinaryReader {
public:
    XmlBinaryReader(const unsigned char *data, int size) : data(data), end(data + size) {}

    void load_strings() {
        if (readUInt() != XML_BINARY_MAGIC) {
            Xml::raise("Xml::load_strings(): bad magic\n");
        }
        load_strings(names);
        load_strings(argNames);
        load_strings(argValues);
    }

    void load_node(Xml &xml, int depth) {
        if (depth >= Xml::MAX_DEPTH) {
            Xml::raise("Xml::load_node(): too deep nesting\n");
        }
        xml.name = names[readIndex(names)];
        int numArgs = readValue(2);
        int argSize = indexSize(argNames.size()) + indexSize(argValues.size());
        if (numArgs > 32767 || numArgs * argSize > remaining()) {
            Xml::raise("Xml::load_node(): bad count of arguments %d\n", numArgs);
        }
        xml.args.resize(numArgs);
        for (Xml::Arg &arg : xml.args) {
            arg.name = argNames[readIndex(argNames)];
            arg.value = argValues[readIndex(argValues)];
            arg.used = 0;
        }
        int kind = readValue(1);
        if (kind > 2) {
            Xml::raise("Xml::load_node(): unknown data kind %d\n", kind);
        }
        if (kind != 0) {
            readString(xml.data);
        }
        xml.flags = kind == 2 ? Xml::FLAG_RAW : 0;
        int numChilds = readValue(2);
        // The smallest record: a name index, two counts and the data kind.
        if (numChilds * (indexSize(names.size()) + 5) > remaining()) {
            Xml::raise("Xml::load_node(): bad count of childs %d\n", numChilds);
        }
        for (int i = 0; i < numChilds; i++) {
            load_node(*xml.addChild(new Xml()), depth + 1);
        }
    }

private:
    int remaining() const { return static_cast<int>(end - data); }

    unsigned int readValue(int size) {
        if (remaining() < size) {
            Xml::raise("Xml::load_node(): unexpected end of data\n");
        }
        unsigned int value = 0;
        for (int i = 0; i < size; i++) {
            value |= static_cast<unsigned int>(data[i]) << (i * 8);
        }
        data += size;
        return value;
    }

    unsigned int readUInt() { return readValue(4); }

    int readIndex(const Vector<String> &table) {
        unsigned int index = readValue(indexSize(table.size()));
        if (index >= static_cast<unsigned int>(table.size())) {
            Xml::raise("Xml::load_node(): bad index %u in a table of %d strings\n", index,
                       table.size());
        }
        return static_cast<int>(index);
    }

    // The writer stores C texts, so a zero byte before the terminator is damage: a text cut
    // there would change the document without a word.
    void readString(String &dest) {
        int size = remaining() >= 4 ? static_cast<int>(readUInt()) : 0;
        if (size <= 0 || size > remaining() || data[size - 1] != '\0') {
            Xml::raise("Stream::readString(): can't read string\n");
        }
        if (memchr(data, '\0', static_cast<size_t>(size - 1)) != nullptr) {
            Xml::raise("Xml::load_node(): zero byte inside a string\n");
        }
        dest.copy(reinterpret_cast<const char *>(data), size - 1);
        data += size;
    }

    // Each entry takes at least five bytes, which bounds the count before the table grows.
    void load_strings(Vector<String> &table) {
        int count = static_cast<int>(readUInt());
        if (count < 0 || count > remaining() / 5) {
            Xml::raise("Xml::load_strings(): bad count of strings %d\n", count);
        }
        table.resize(count);
        for (String &str : table) {
            readString(str);
        }
    }

    const unsigned char *data;
    const unsigned char *end;
    Vector<String> names;
    Vector<String> argNames;
    Vector<String> argValues;
};

void Xml::load_binary(const unsigned char *data, int size) {
    XmlBinaryReader reader(data, size);
    reader.load_strings();
    reader.load_node(*this, 0);
}

/******************************************************************************\
*
* Files
*
\******************************************************************************/

namespace {

const char *const TEXT_HEADER = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// The path on disk that the file system gives the name, creating an empty file when none
// exists yet (created is then set).
int resolvePath(const char *name, String &path, int &created) {
    File file;
    created = 0;
    if (!file.open(name, "r+b")) {
        if (!file.open(name, "wb")) {
            return 0;
        }
        created = 1;
    }
    path = file.getName();
    return 1;
}

int writeWhole(Stream &stream, const void *data, int size) {
    return stream.write(data, 1, static_cast<size_t>(size)) == static_cast<size_t>(size);
}

/* The old file stays whole until the new one is complete: the text goes to a temporary file
 * beside it, which then replaces it. Names that are not disk files (buffer files of the file
 * system) are written in place.
 */
int writeInPlace(const char *name, const void *data, int size) {
    File file;
    return file.open(name, "wb") && writeWhole(file, data, size) && file.flush() == 0;
}

int writeFile(const char *name, const void *data, int size) {
    // A buffer file keeps its name as its path, which may also name a disk file: that file is
    // not the one being saved.
    FileSystem *filesystem = FileSystem::get();
    if (filesystem != nullptr && filesystem->isBufferFile(name)) {
        return writeInPlace(name, data, size);
    }
    StringStack<256> path;
    int created;
    if (!resolvePath(name, path, created)) {
        return 0;
    }
    struct stat info;
    if (stat(path.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return writeInPlace(name, data, size);
    }
    StringStack<256> temporary = path + ".tmp";
    FileStdio *file = FileStdio::open(temporary.get(), "wb");
    if (file == nullptr) {
        return 0;
    }
    int ok = file->write(data, 1, static_cast<size_t>(size)) == static_cast<size_t>(size) &&
             file->flush() == 0;
    delete file;
    if (ok && rename(temporary.get(), path.get()) == 0) {
        return 1;
    }
    remove(temporary.get());
    if (created) {
        remove(path.get());
    }
    return 0;
}

} // namespace

int Xml::load(const char *name) {
    clear();
    File file;
    int size = file.open(name, "rb") ? file.getSize() : -1;
    Vector<char> text;
    if (size >= 0) {
        text.resize(size + 1);
    }
    if (size < 0 ||
        file.read(text.get(), 1, static_cast<size_t>(size)) != static_cast<size_t>(size)) {
        Log::error("Xml::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    text[size] = '\0';
    const char *s = text.get();
    raised_at() = nullptr;
    try {
        if (size >= 4 && memcmp(s, "xml0", 4) == 0) {
            load_binary(reinterpret_cast<const unsigned char *>(s), size);
        } else {
            do_parse(s + (strncmp(s, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0), 0);
        }
    } catch (const char *error) {
        // A fault of the text names its line, counted from 1.
        const char *at = raised_at();
        StringStack<256> place;
        if (at != nullptr && at >= s && at <= s + size)
            place = String::format("Xml::load(): error at line %d of \"%s\" file\n",
                                   1 + static_cast<int>(std::count(s, at, '\n')), name);
        Log::error("%s%sXml::load(): can't load \"%s\" file\n", error, place.get(), name);
        return 0;
    }
    return 1;
}

int Xml::save(const char *name, int binary) const {
    Buffer buffer;
    String text;
    if (binary && !save_binary(buffer)) {
        return 0;
    }
    if (!binary) {
        text.append(TEXT_HEADER);
        write_formatted_tree(text, 0);
    }
    const void *data = binary ? static_cast<const void *>(buffer.getData()) : text.get();
    int size = binary ? buffer.getSize() : text.size();
    if (!writeFile(name, data, size)) {
        Log::error("Xml::save(): can't create \"%s\" file\n", name);
        return 0;
    }
    return 1;
}
