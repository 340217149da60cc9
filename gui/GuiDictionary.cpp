// The Gui's resource file ("gui.rc": animation speeds, default font size, colours and alphas)
// and its dictionary (translations of the texts widgets show, and the collection of them).

#include "gui/Gui.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"

#include <cstring>

namespace {

template <void (Gui::*set)(float)>
void applyFloat(Gui &gui, const Xml &xml, const char *name) {
    (gui.*set)(xml.getFloatArg(name));
}

template <void (Gui::*set)(int)>
void applyInt(Gui &gui, const Xml &xml, const char *name) {
    (gui.*set)(xml.getIntArg(name));
}

template <void (Gui::*set)(int)>
void applyBool(Gui &gui, const Xml &xml, const char *name) {
    (gui.*set)(xml.getBoolArg(name));
}

template <void (Gui::*set)(const vec4 &)>
void applyColor(Gui &gui, const Xml &xml, const char *name) {
    (gui.*set)(Gui::getColor(xml.getArg(name).get()));
}

// One attribute of an element of the resource file and the Gui field it sets.
struct ResourceField {
    const char *element;
    const char *attribute;
    void (*apply)(Gui &gui, const Xml &xml, const char *name);
};

constexpr ResourceField RESOURCE_FIELDS[] = {
    {"animation", "expose", applyFloat<&Gui::setExposeSpeed>},
    {"animation", "fade_in", applyFloat<&Gui::setFadeInSpeed>},
    {"animation", "fade_out", applyFloat<&Gui::setFadeOutSpeed>},
    {"default", "size", applyInt<&Gui::setDefaultSize>},
    {"default", "color", applyColor<&Gui::setDefaultColor>},
    {"default", "alpha", applyFloat<&Gui::setDefaultAlpha>},
    {"focused", "enabled", applyBool<&Gui::setFocusedEnabled>},
    {"focused", "color", applyColor<&Gui::setFocusedColor>},
    {"focused", "alpha", applyFloat<&Gui::setFocusedAlpha>},
    {"disabled", "enabled", applyBool<&Gui::setDisabledEnabled>},
    {"disabled", "color", applyColor<&Gui::setDisabledColor>},
    {"disabled", "alpha", applyFloat<&Gui::setDisabledAlpha>},
    {"transparent", "enabled", applyBool<&Gui::setTransparentEnabled>},
    {"transparent", "color", applyColor<&Gui::setTransparentColor>},
    {"transparent", "alpha", applyFloat<&Gui::setTransparentAlpha>},
    {"tooltip", "size", applyInt<&Gui::setToolTipSize>},
    {"tooltip", "color", applyColor<&Gui::setToolTipColor>},
    {"tooltip", "alpha", applyFloat<&Gui::setToolTipAlpha>},
    {"tooltip", "time", applyFloat<&Gui::setToolTipTime>},
};

// Loads the file and checks that its root is named so and carries a non-empty version; the
// errors name the operation and the kind of file.
int loadDocument(Xml &xml, const char *name, const char *root, const char *op, const char *kind) {
    if (!xml.load(name)) {
        Log::error("Gui::%s(): can't open \"%s\" file\n", op, name);
        return 0;
    }
    if (strcmp(xml.getName().get(), root) != 0 || !xml.isArg("version") ||
        xml.getArg("version").empty()) {
        Log::error("Gui::%s(): bad %s file \"%s\"\n", op, kind, name);
        return 0;
    }
    return 1;
}

} // namespace

/* The resource file: each element sets the fields of its group that it names; the others keep
 * their values.
 */
int Gui::setResource(const char *name) {
    if (name == nullptr)
        name = "";
    Xml xml;
    if (!loadDocument(xml, name, "resource", "setResource", "resource"))
        return 0;
    for (int i = 0; i < xml.getNumChilds(); i++) {
        const Xml *child = xml.getChild(i);
        int known = 0;
        for (const ResourceField &field : RESOURCE_FIELDS) {
            if (strcmp(child->getName().get(), field.element) != 0)
                continue;
            known = 1;
            if (child->isArg(field.attribute))
                field.apply(*this, *child, field.attribute);
        }
        if (!known)
            Log::error("Gui::setResource(): unknown node \"%s\"\n", child->getName().get());
    }
    xml.printUnusedData(name);
    return 1;
}

/* The dictionary.
 */

int Gui::loadDictionary(const char *name) {
    if (name == nullptr)
        name = "";
    save_dictionary();
    dictionary.clear();
    Log::message("Loading \"%s\" dictionary\n", name);
    Xml xml;
    if (!loadDocument(xml, name, "dictionary", "loadDictionary", "dictionary"))
        return 0;
    for (int i = 0; i < xml.getNumChilds(); i++) {
        const Xml *child = xml.getChild(i);
        if (strcmp(child->getName().get(), "msg") != 0) {
            Log::error("Gui::loadDictionary(): unknown node \"%s\"\n", child->getName().get());
            continue;
        }
        const Xml *source = child->getChild("src");
        if (source == nullptr) {
            Log::error("Gui::loadDictionary(): can't find message source\n");
            continue;
        }
        const Xml *translation = child->getChild("tr");
        if (translation == nullptr) {
            Log::error("Gui::loadDictionary(): can't find message translation\n");
            continue;
        }
        dictionary.append(source->getData())->data = translation->getData();
    }
    xml.printUnusedData(name);
    return 1;
}

int Gui::saveDictionary(const char *name) {
    save_dictionary();
    dictionary_name = name ? name : "";
    return 1;
}

void Gui::clearDictionary() {
    save_dictionary();
    dictionary.clear();
    dictionary_name.clear();
}

// While collecting, every text is entered as its own translation.
const char *Gui::translate(const char *text) {
    if (text == nullptr)
        return nullptr;
    if (!dictionary_name.empty()) {
        if (*text)
            dictionary.append(String(text))->data = text;
        return text;
    }
    if (dictionary.size() == 0)
        return text;
    auto *entry = dictionary.find(String(text));
    return entry ? entry->data.get() : text;
}

// Writing ends the collection, whether the file could be written or not: translations loaded
// afterwards must translate. A failed write keeps the collected texts (each its own
// translation, so they change nothing meanwhile), which the next collection writes with its own.
int Gui::save_dictionary() {
    if (dictionary_name.empty())
        return 0;
    Log::message("Saving \"%s\" dictionary\n", dictionary_name.get());
    Xml xml("dictionary", "version=1.00");
    for (auto entry = dictionary.begin(); entry != dictionary.end(); ++entry) {
        Xml *message = xml.addChild("msg");
        message->addChild("src")->setData(entry->key.get());
        message->addChild("tr")->setData(entry->data.get());
    }
    int saved = xml.save(dictionary_name.get());
    dictionary_name.clear();
    if (saved)
        dictionary.clear();
    return saved;
}
