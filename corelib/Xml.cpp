// Xml: the tree, arguments and data with their typed accessors, and the unused-content report.

#include "corelib/Xml.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Log.h"
#include "corelib/XmlArena.h"

#include <memory>

namespace {

const String &emptyString() {
    static const String empty;
    return empty;
}

int toInt(const char *str) {
    return String::atoi(str);
}

float toFloat(const char *str) {
    return String::atof(str);
}

double toDouble(const char *str) {
    return String::atod(str);
}

// Exactly size elements: too few or too many is an error that names the reader.
template <class Type, class Convert>
int readFixed(const char *op, const String &text, const String &node, Type *dest, int size,
              Convert convert) {
    const char *s = text.get();
    StringStack<256> token;
    for (int i = 0; i < size; i++) {
        int length = Xml::read_token(s, token);
        if (length == 0) {
            Log::error("%s(): can't read %d array element in \"%s\" node\n", op, i, node.get());
            return 0;
        }
        dest[i] = convert(token.get());
        s += length;
    }
    if (*s != '\0') {
        Log::error("%s(): too many array elements in \"%s\" node\n", op, node.get());
        return 0;
    }
    return 1;
}

template <class Type, class Convert>
int readOpen(const String &text, Vector<Type> &dest, Convert convert) {
    dest.clear();
    StringStack<256> token;
    const char *s = text.get();
    int length;
    while (*s != '\0' && (length = Xml::read_token(s, token)) != 0) {
        dest.append(convert(token.get()));
        s += length;
    }
    return dest.size() > 0;
}

// Elements as the formatter takes them: numbers as they are, strings as their text.
template <class Type>
Type formatted(Type value) {
    return value;
}

const char *formatted(const String &value) {
    return value.get();
}

template <class Type>
StringStack<256> joined(const Type *src, int size, const char *format, char separator) {
    StringStack<256> ret;
    for (int i = 0; i < size; i++) {
        if (i > 0) {
            ret.append(separator);
        }
        ret.append(String::format(format, formatted(src[i])));
    }
    return ret;
}

// The boolean texts in both directions.
int parseBool(const char *str, int &value) {
    if (!strcmp(str, "1") || !strcmp(str, "true") || !strcmp(str, "TRUE")) {
        value = 1;
        return 1;
    }
    value = 0;
    return !strcmp(str, "0") || !strcmp(str, "false") || !strcmp(str, "FALSE");
}

} // namespace

/******************************************************************************\
*
* Construction and tree
*
\******************************************************************************/

Xml::Xml() = default;

// An argument text that fails to parse is the caller's data, not the caller's control flow:
// the error is logged here and the arguments read before it are kept.
Xml::Xml(const char *name, const char *args) : name(name) {
    try {
        read_args(args, this->args);
    } catch (const char *error) {
        Log::error("%s", error);
    }
}

Xml::Xml(const Xml &xml) {
    copyFrom(xml);
}

Xml::~Xml() {
    DestroyListeners::notify(this);
    clear();
}

Xml &Xml::operator=(const Xml &xml) {
    if (this != &xml) {
        clear();
        copyFrom(xml);
    }
    return *this;
}

void Xml::copyFrom(const Xml &xml) {
    name = xml.name;
    args = xml.args;
    data = xml.data;
    flags = xml.flags;
    for (const Xml *child : xml.childs) {
        addChild(new Xml(*child));
    }
}

void Xml::clear() {
    name.clear();
    if (args.isOwned()) {
        args.clear();
    } else {
        releaseArgs();
    }
    data.clear();
    flags = 0;
    if (parent != nullptr) {
        parent->data.clear();
        parent->removeChild(this);
    }
    for (Xml *child : childs) {
        child->parent = nullptr;
        delete child;
    }
    if (childs.isOwned()) {
        childs.clear();
    } else {
        childs.destroy();
    }
    freeArena();
}

// The children are gone; this node's own texts may still point into the arena, so they and
// the argument storage go with it.
void Xml::freeArena() {
    if (arena == nullptr) {
        return;
    }
    name.destroy();
    releaseArgs();
    data.destroy();
    delete arena;
    arena = nullptr;
}

namespace {

// Texts of up to three bytes live inside the String and never in an arena.
void ownText(String &text) {
    if (!text.isOwned() && text.getCapacity() > 4) {
        const char *borrowed = text.get();
        int size = text.size();
        text.destroy();
        text.copy(borrowed, size);
    }
}

} // namespace

// Arguments in an arena are destroyed here, before it goes; owned ones by the vector.
void Xml::releaseArgs() {
    if (!args.isOwned()) {
        std::destroy_n(args.get(), args.capacity());
    }
    args.destroy();
}

// A node's arguments move out of the arena before they change, so that none in the arena ever
// holds storage of its own.
void Xml::ownArgs() {
    if (!args.isOwned() && args.capacity() != 0) {
        ShortVector<Arg> owned = args;
        releaseArgs();
        args = owned;
    }
}

// Copies every text of the subtree that lives in an arena (its own or an ancestor's) into
// storage of its own.
void Xml::ownTexts() {
    ownText(name);
    ownText(data);
    // Copied whole: arguments past the size keep their storage for reuse, arena texts included.
    ShortVector<Arg> owned = args;
    releaseArgs();
    args = owned;
    if (!childs.isOwned()) {
        Vector<Xml *> list = childs;
        childs.destroy();
        childs = list;
    }
    for (Xml *child : childs) {
        child->ownTexts();
    }
}

void Xml::setName(const char *name) {
    this->name = name;
}

Xml *Xml::addChild(Xml *xml) {
    xml->parent = this;
    childs.append(xml);
    return xml;
}

Xml *Xml::addChild(const char *name, const char *args) {
    return addChild(new Xml(name, args));
}

Xml *Xml::removeChild(Xml *xml) {
    for (int i = 0; i < childs.size(); i++) {
        if (childs[i] == xml) {
            childs.remove(i, 1);
            xml->parent = nullptr;
            xml->ownTexts();
            return xml;
        }
        if (Xml *ret = childs[i]->removeChild(xml)) {
            return ret;
        }
    }
    return nullptr;
}

Xml *Xml::removeChild(const char *path) {
    Xml *xml = find(path);
    if (xml == nullptr) {
        Log::error("Xml::removeChild(): can't find \"%s\" xml path\n", path);
        return nullptr;
    }
    return removeChild(xml);
}

Xml *Xml::getChild(const char *name) {
    for (Xml *child : childs) {
        if (child->name == name) {
            return child;
        }
    }
    Log::error("Xml::getChild(): can't find \"%s\" child\n", name);
    return nullptr;
}

const Xml *Xml::getChild(const char *name) const {
    return const_cast<Xml *>(this)->getChild(name);
}

int Xml::isChild(const char *name) const {
    for (const Xml *child : childs) {
        if (child->name == name) {
            return 1;
        }
    }
    return 0;
}

/******************************************************************************\
*
* Arguments
*
\******************************************************************************/

// Loaders ask for many names a node lacks: the first byte settles most of them without a call.
const Xml::Arg *Xml::findArg(const char *name) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (const Arg &arg : args) {
        if (arg.name[0] == name[0] && strcmp(arg.name.get(), name) == 0) {
            return &arg;
        }
    }
    return nullptr;
}

const String &Xml::getArgValue(int num) const {
    args[num].used = 1;
    return args[num].value;
}

int Xml::isArg(const char *name) const {
    return findArg(name) != nullptr;
}

const String &Xml::getArg(const char *name) const {
    const Arg *arg = findArg(name);
    if (arg == nullptr) {
        Log::error("Xml::getArg(): can't find \"%s\" argument in \"%s\" node\n", name,
                   this->name.get());
        return emptyString();
    }
    arg->used = 1;
    return arg->value;
}

int Xml::setArg(const char *name, const char *value) {
    ownArgs();
    Arg *arg = const_cast<Arg *>(findArg(name));
    if (arg == nullptr) {
        args.append(Arg());
        arg = args.last();
        arg->name = name;
    }
    arg->value = value;
    arg->used = 0;
    return 1;
}

int Xml::getBool(const String &value, const char *op) const {
    int ret;
    if (!parseBool(value.get(), ret)) {
        Log::error("%s(): unknown bool value \"%s\" in \"%s\" node\n", op, value.get(), name.get());
    }
    return ret;
}

int Xml::getBoolArg(const char *name) const {
    return getBool(getArg(name), "Xml::getBoolArg");
}

int Xml::getIntArg(const char *name) const {
    return String::atoi(getArg(name).get());
}

float Xml::getFloatArg(const char *name) const {
    return String::atof(getArg(name).get());
}

double Xml::getDoubleArg(const char *name) const {
    return String::atod(getArg(name).get());
}

int Xml::getIntArrayArg(const char *name, int *dest, int size) const {
    return readFixed("Xml::getIntArrayArg", getArg(name), this->name, dest, size, toInt);
}

int Xml::getFloatArrayArg(const char *name, float *dest, int size) const {
    return readFixed("Xml::getFloatArrayArg", getArg(name), this->name, dest, size, toFloat);
}

int Xml::getDoubleArrayArg(const char *name, double *dest, int size) const {
    return readFixed("Xml::getDoubleArrayArg", getArg(name), this->name, dest, size, toDouble);
}

int Xml::getIntArrayArg(const char *name, Vector<int> &dest) const {
    return readOpen(getArg(name), dest, toInt);
}

int Xml::getFloatArrayArg(const char *name, Vector<float> &dest) const {
    return readOpen(getArg(name), dest, toFloat);
}

int Xml::getDoubleArrayArg(const char *name, Vector<double> &dest) const {
    return readOpen(getArg(name), dest, toDouble);
}

int Xml::getStringArrayArg(const char *name, Vector<String> &dest) const {
    return readOpen(getArg(name), dest, [](const char *str) { return String(str); });
}

int Xml::setBoolArg(const char *name, int value) {
    return setArg(name, value ? "1" : "0");
}

int Xml::setIntArg(const char *name, int value) {
    return setArg(name, String::format("%d", value).get());
}

int Xml::setFloatArg(const char *name, float value) {
    return setArg(name, String::format("%g", value).get());
}

int Xml::setDoubleArg(const char *name, double value) {
    return setArg(name, String::format("%.16lg", value).get());
}

int Xml::setIntArrayArg(const char *name, const int *src, int size) {
    return setArg(name, joined(src, size, "%d", ' ').get());
}

int Xml::setFloatArrayArg(const char *name, const float *src, int size) {
    return setArg(name, joined(src, size, "%g", ' ').get());
}

int Xml::setDoubleArrayArg(const char *name, const double *src, int size) {
    return setArg(name, joined(src, size, "%.16lg", ' ').get());
}

int Xml::setIntArrayArg(const char *name, const Vector<int> &src) {
    return setIntArrayArg(name, src.get(), src.size());
}

int Xml::setFloatArrayArg(const char *name, const Vector<float> &src) {
    return setFloatArrayArg(name, src.get(), src.size());
}

int Xml::setDoubleArrayArg(const char *name, const Vector<double> &src) {
    return setDoubleArrayArg(name, src.get(), src.size());
}

int Xml::setStringArrayArg(const char *name, const Vector<String> &src) {
    return setArg(name, joined(src.get(), src.size(), "%s", ',').get());
}

/******************************************************************************\
*
* Data
*
\******************************************************************************/

const String &Xml::getData() const {
    flags |= FLAG_USED;
    return data;
}

int Xml::setText(const char *str, int raw, const char *op) {
    if (childs.size() != 0) {
        Log::error("%s(): can't set data to the node with %d childs\n", op, childs.size());
        return 0;
    }
    data = str;
    flags = static_cast<unsigned char>(raw ? flags | FLAG_RAW : flags & ~FLAG_RAW);
    return 1;
}

int Xml::setData(const char *str) {
    return setText(str, 0, "Xml::setData");
}

int Xml::setRawData(const char *str) {
    if (strstr(str, "]]>") != nullptr) {
        Log::error("Xml::setRawData(): raw data can't contain \"]]>\"\n");
        return 0;
    }
    return setText(str, 1, "Xml::setRawData");
}

int Xml::getBoolData() const {
    return getBool(getData(), "Xml::getBoolData");
}

int Xml::getIntData() const {
    return String::atoi(getData().get());
}

float Xml::getFloatData() const {
    return String::atof(getData().get());
}

double Xml::getDoubleData() const {
    return String::atod(getData().get());
}

int Xml::getIntArrayData(int *dest, int size) const {
    return readFixed("Xml::getIntArrayData", getData(), name, dest, size, toInt);
}

int Xml::getFloatArrayData(float *dest, int size) const {
    return readFixed("Xml::getFloatArrayData", getData(), name, dest, size, toFloat);
}

int Xml::getDoubleArrayData(double *dest, int size) const {
    return readFixed("Xml::getDoubleArrayData", getData(), name, dest, size, toDouble);
}

int Xml::getIntArrayData(Vector<int> &dest) const {
    return readOpen(getData(), dest, toInt);
}

int Xml::getFloatArrayData(Vector<float> &dest) const {
    return readOpen(getData(), dest, toFloat);
}

int Xml::getDoubleArrayData(Vector<double> &dest) const {
    return readOpen(getData(), dest, toDouble);
}

int Xml::getStringArrayData(Vector<String> &dest) const {
    return readOpen(getData(), dest, [](const char *str) { return String(str); });
}

int Xml::setBoolData(int value) {
    return setData(value ? "1" : "0");
}

int Xml::setIntData(int value) {
    return setData(String::format("%d", value).get());
}

int Xml::setFloatData(float value) {
    return setData(String::format("%g", value).get());
}

int Xml::setDoubleData(double value) {
    return setData(String::format("%.16lg", value).get());
}

int Xml::setIntArrayData(const int *src, int size) {
    return setData(joined(src, size, "%d", ' ').get());
}

int Xml::setFloatArrayData(const float *src, int size) {
    return setData(joined(src, size, "%g", ' ').get());
}

int Xml::setDoubleArrayData(const double *src, int size) {
    return setData(joined(src, size, "%.16lg", ' ').get());
}

int Xml::setIntArrayData(const Vector<int> &src) {
    return setIntArrayData(src.get(), src.size());
}

int Xml::setFloatArrayData(const Vector<float> &src) {
    return setFloatArrayData(src.get(), src.size());
}

int Xml::setDoubleArrayData(const Vector<double> &src) {
    return setDoubleArrayData(src.get(), src.size());
}

int Xml::setStringArrayData(const Vector<String> &src) {
    return setData(joined(src.get(), src.size(), "%s", ',').get());
}

/******************************************************************************\
*
* Unused content
*
\******************************************************************************/

void Xml::printUnusedData(const char *name) const {
    for (const Arg &arg : args) {
        if (arg.used) {
            continue;
        }
        if (arg.value.empty()) {
            Log::warning("Xml::printUnusedData(): unused argument \"%s\" in \"%s\" node in \"%s\" "
                         "file\n",
                         arg.name.get(), this->name.get(), name);
        } else {
            Log::warning("Xml::printUnusedData(): unused argument \"%s=%s\" in \"%s\" node in "
                         "\"%s\" file\n",
                         arg.name.get(), arg.value.get(), this->name.get(), name);
        }
    }
    if (!data.empty() && !(flags & FLAG_USED)) {
        Log::warning("Xml::printUnusedData(): unused data \"%s\" in \"%s\" node in \"%s\" file\n",
                     data.get() + skip_spaces(data.get()), this->name.get(), name);
    }
    for (const Xml *child : childs) {
        child->printUnusedData(name);
    }
}
