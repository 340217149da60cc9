// PropertyManager: loading and clearing libraries, the finders, and the edits of library
// properties (clone, inherit, move, remove).

#include "world/PropertyManager.h"

#include "corelib/Log.h"
#include "corelib/Timer.h"
#include "corelib/Xml.h"
#include "world/ObjectBase.h"
#include "world/Property.h"


namespace {

// The parents that a library names are looked up among the loaded libraries.
class PropertyManagerFinder : public PropertyFinder {
public:
    explicit PropertyManagerFinder(const PropertyManager &manager) : manager(manager) {}
    Property *findProperty(const char *name) override { return manager.findProperty(name); }

private:
    const PropertyManager &manager;
};

// Nodes and object surfaces that use the property or an instance of it lose it, which deletes
// their instances.
void resetPropertyUsers(const Property *property) {
    Node::clearProperties(property);
    Vector<Node *> nodes;
    Node::getNodes(nodes);
    for (Node *node : nodes) {
        if (ObjectBase *object = ObjectBase::cast(node))
            object->clearSurfaceProperties(property);
    }
}

} // namespace

PropertyManager::PropertyManager() : LibraryManager("PropertyManager", "properties", "1.00") {}

PropertyManager::~PropertyManager() = default;

/******************************************************************************\
*
* Libraries
*
\******************************************************************************/

int PropertyManager::load(const char *name) {
    if (name == nullptr)
        name = "";
    if (isLibrary(name))
        return 1;
    Timer timer;
    timer.begin();
    Xml xml;
    if (!xml.load(name)) {
        Log::error("PropertyManager::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    if (xml.getName() != "properties" || !xml.isArg("version") || xml.getArg("version").empty()) {
        Log::error("PropertyManager::load(): bad properties library file \"%s\"\n", name);
        return 0;
    }
    int library = libraries.size();
    libraries.append(name, xml.isArg("editable") ? xml.getBoolArg("editable") != 0 : 1);
    PropertyManagerFinder finder(*this);
    for (int i = 0; i < xml.getNumChilds(); i++) {
        const Xml *child = xml.getChild(i);
        if (child->getName() != "property") {
            Log::error("PropertyManager::load(): unknown node \"%s\" in \"%s\" file\n",
                       child->getName().get(), name);
            continue;
        }
        Property *property = new Property();
        if (!property->load(child, &finder)) {
            Log::error("PropertyManager::load(): can't load \"%s\" property from \"%s\" file\n",
                       property->getName(), name);
            delete property;
        } else if (isProperty(property->getName())) {
            Log::error("PropertyManager::load(): \"%s\" property is already defined\n",
                       property->getName());
            delete property;
        } else {
            libraries.add(library, property);
        }
    }
    int count = libraries[library]->items.size();
    Log::message("Loading \"%s\" %d %s %dms\n", name, count, count == 1 ? "property" : "properties",
                 static_cast<int>(timer.end() * 1000 / 1000000));
    xml.printUnusedData(name);
    return 1;
}

int PropertyManager::clear(const char *name) {
    int index = findLibrary(name);
    if (index == -1) {
        Log::error("PropertyManager::clear(): can't find \"%s\" properties library\n",
                   name != nullptr ? name : "");
        return 0;
    }
    if (libraries.isNeededElsewhere(index)) {
        Log::error("PropertyManager::clear(): can't clear \"%s\" properties library\n", name);
        return 0;
    }
    Vector<Property *> &list = libraries[index]->items;
    for (int i = list.size() - 1; i >= 0; i--)
        delete_property(list[i]);
    libraries.removeLibrary(index);
    return 1;
}

int PropertyManager::getNumLibraries() const {
    return libraries.size();
}

const char *PropertyManager::getLibraryName(int num) const {
    return libraries.isIndex(num) ? libraries[num]->name.get() : nullptr;
}

int PropertyManager::isLibraryEditable(int num) const {
    return libraries.isIndex(num) ? libraries[num]->editable : 0;
}

int PropertyManager::isLibrary(const char *name) const {
    return libraries.matches(name);
}

int PropertyManager::findLibrary(const char *name) const {
    return libraries.find(name);
}

/******************************************************************************\
*
* Properties
*
\******************************************************************************/

int PropertyManager::getNumProperties(int library) const {
    return libraries.isIndex(library) ? libraries[library]->items.size() : 0;
}

Property *PropertyManager::getProperty(int library, int num) const {
    if (num < 0 || num >= getNumProperties(library))
        return nullptr;
    return libraries[library]->items[num];
}

const char *PropertyManager::getPropertyName(int library, int num) const {
    const Property *property = getProperty(library, num);
    return property != nullptr ? property->getName() : nullptr;
}

int PropertyManager::isProperty(const char *name) const {
    return findProperty(name) != nullptr;
}

Property *PropertyManager::findProperty(const char *name) const {
    return libraries.findItem(name);
}

int PropertyManager::findPropertyLibrary(const char *name) const {
    return findPropertyLibrary(findProperty(name));
}

int PropertyManager::findPropertyLibrary(const Property *property) const {
    return libraries.findItemLibrary(property);
}

int PropertyManager::findLibraryProperty(int library, const char *name) const {
    return findLibraryProperty(library, findProperty(name));
}

int PropertyManager::findLibraryProperty(int library, const Property *property) const {
    return libraries.findItemIndex(library, property);
}

void PropertyManager::delete_property(Property *property) {
    libraries.take(property);
    resetPropertyUsers(property);
    delete property;
}
