// Config: the typed settings store and its file.

#include "corelib/Config.h"
#include "corelib/File.h"
#include "corelib/Xml.h"

#include "corelib/Log.h"

#include <cstring>

namespace {

// The file's type names, indexed by Config::Item::type; the lookup errors use them too.
const char *const TYPE_NAMES[] = {"bool", "int", "float", "string"};
constexpr int NUM_TYPES = sizeof(TYPE_NAMES) / sizeof(TYPE_NAMES[0]);

int findType(const String &name) {
    for (int i = 0; i < NUM_TYPES; i++) {
        if (strcmp(name.get(), TYPE_NAMES[i]) == 0) {
            return i;
        }
    }
    return -1;
}

int fileExists(const char *name) {
    File file;
    return file.open(name, "rb");
}

// Reads one item element into the store's item; 0 (logged) when it must be skipped.
int readItem(const Xml *xml, String &name, Config::Item &item) {
    if (xml->getName() != "item") {
        Log::error("Config::load(): unknown node \"%s\"\n", xml->getName().get());
        return 0;
    }
    if (!xml->isArg("name")) {
        Log::error("Config::load(): unknown item name\n");
        return 0;
    }
    if (!xml->isArg("type")) {
        Log::error("Config::load(): unknown item type\n");
        return 0;
    }
    name = xml->getArg("name");
    item.type = findType(xml->getArg("type"));
    switch (item.type) {
    case Config::Item::BOOL:
        item.value.i = xml->getBoolData();
        return 1;
    case Config::Item::INT:
        item.value.i = xml->getIntData();
        return 1;
    case Config::Item::FLOAT:
        item.value.f = xml->getFloatData();
        return 1;
    case Config::Item::STRING:
        item.string = xml->getData();
        return 1;
    }
    Log::error("Config::load(): unknown item type \"%s\"\n", xml->getArg("type").get());
    return 0;
}

void writeItem(Xml *xml, const String &name, const Config::Item &item) {
    xml->setArg("name", name.get());
    xml->setArg("type", TYPE_NAMES[item.type]);
    switch (item.type) {
    case Config::Item::BOOL:
        xml->setBoolData(item.value.i);
        break;
    case Config::Item::INT:
        xml->setIntData(item.value.i);
        break;
    case Config::Item::FLOAT:
        xml->setFloatData(item.value.f);
        break;
    default:
        xml->setData(item.string.get());
        break;
    }
}

} // namespace

Config::Config(const char *name) : path(name) {
    load(name);
}

Config::~Config() {
    if (unreadable) {
        Log::warning("Config::~Config(): \"%s\" file was not loaded, so it is left unchanged\n",
                     path.get());
        return;
    }
    save(path.get());
}

void Config::setPath(const char *name) {
    if (!isPath(name)) {
        unreadable = 0;
    }
    path = name;
}

int Config::isPath(const char *name) const {
    return strcmp(path.get(), name) == 0;
}

/******************************************************************************\
*
* File
*
\******************************************************************************/

int Config::load(const char *name) {
    Xml xml;
    int ok = xml.load(name);
    if (!ok) {
        Log::error("Config::load(): can't open \"%s\" file\n", name);
    } else if (xml.getName() != "config" || !xml.isArg("version") ||
               xml.getArg("version").empty()) {
        Log::error("Config::load(): bad config file \"%s\"\n", name);
        ok = 0;
    }
    if (isPath(name)) {
        unreadable = !ok && fileExists(name);
    }
    if (!ok) {
        return 0;
    }
    Log::message("Loading \"%s\"...\n", name);
    for (int i = 0; i < xml.getNumChilds(); i++) {
        String key;
        Item item;
        if (readItem(xml.getChild(i), key, item)) {
            items.append(key)->data = item;
        }
    }
    xml.printUnusedData(name);
    return 1;
}

int Config::save(const char *name) {
    Xml xml("config");
    xml.setArg("version", "1.00");
    for (auto it = items.begin(); it != items.end(); ++it) {
        writeItem(xml.addChild("item"), it->key, it->data);
    }
    int ok = xml.save(name, 0);
    if (ok && isPath(name)) {
        unreadable = 0;
    }
    return ok;
}

/******************************************************************************\
*
* Items
*
\******************************************************************************/

int Config::isExist(const char *name) const {
    return items.contains(name);
}

void Config::remove(const char *name) {
    auto *node = items.remove(name);
    if (node == nullptr) {
        Log::error("Config::remove(): can't find \"%s\" item in config\n", name);
        return;
    }
    delete node;
}

const Config::Item *Config::find(const char *name, int type, const char *op) const {
    auto *node = items.find(name);
    if (node == nullptr || node->data.type != type) {
        Log::error("Config::%s(): can't find \"%s\" %s item in config\n", op, name,
                   TYPE_NAMES[type]);
        return nullptr;
    }
    return &node->data;
}

Config::Item &Config::append(const char *name, int type) {
    Item &item = items.append(name)->data;
    item.type = type;
    return item;
}

void Config::setBool(const char *name, int value) {
    append(name, Item::BOOL).value.i = value;
}

int Config::getBool(const char *name) const {
    const Item *item = find(name, Item::BOOL, "getBool");
    return item ? item->value.i : 0;
}

void Config::setInt(const char *name, int value) {
    append(name, Item::INT).value.i = value;
}

int Config::getInt(const char *name) const {
    const Item *item = find(name, Item::INT, "getInt");
    return item ? item->value.i : 0;
}

void Config::setFloat(const char *name, float value) {
    append(name, Item::FLOAT).value.f = value;
}

float Config::getFloat(const char *name) const {
    const Item *item = find(name, Item::FLOAT, "getFloat");
    return item ? item->value.f : 0.0f;
}

void Config::setString(const char *name, const char *value) {
    append(name, Item::STRING).string = value;
}

const char *Config::getString(const char *name) const {
    const Item *item = find(name, Item::STRING, "getString");
    return item ? item->string.get() : "";
}
