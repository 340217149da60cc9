// PropertyManager: loading and clearing libraries, the finders, and the edits of library
// properties (clone, inherit, move, remove).

#include "world/PropertyManager.h"

#include "corelib/Log.h"
#include "corelib/Timer.h"
#include "corelib/Xml.h"
#include "world/LibraryFile.h"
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

PropertyManager::~PropertyManager() {
    for (int i = libraries.size() - 1; i >= 0; i--) {
        Vector<Property *> &list = libraries[i]->properties;
        for (int j = list.size() - 1; j >= 0; j--)
            delete list[j];
        delete libraries[i];
    }
}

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
    Library *library = new Library();
    library->name = name;
    library->editable = xml.isArg("editable") ? xml.getBoolArg("editable") != 0 : 1;
    libraries.append(library);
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
            add_property(libraries.size() - 1, property);
        }
    }
    int count = library->properties.size();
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
    Vector<Property *> &list = libraries[index]->properties;
    for (const Property *property : list) {
        for (const Property *child : library_childs(property)) {
            if (findPropertyLibrary(child) != index) {
                Log::error("PropertyManager::clear(): can't clear \"%s\" properties library\n",
                           name);
                return 0;
            }
        }
    }
    for (int i = list.size() - 1; i >= 0; i--)
        delete_property(list[i]);
    delete libraries[index];
    libraries.remove(index, 1);
    return 1;
}

int PropertyManager::getNumLibraries() const {
    return libraries.size();
}

const char *PropertyManager::getLibraryName(int num) const {
    return is_library_index(num) ? libraries[num]->name.get() : nullptr;
}

int PropertyManager::isLibraryEditable(int num) const {
    return is_library_index(num) ? libraries[num]->editable : 0;
}

int PropertyManager::isLibrary(const char *name) const {
    if (name == nullptr)
        return 0;
    for (const Library *library : libraries) {
        if (LibraryFile::namesMatch(library->name.get(), name))
            return 1;
    }
    return 0;
}

int PropertyManager::findLibrary(const char *name) const {
    if (name == nullptr)
        return -1;
    for (int i = 0; i < libraries.size(); i++) {
        if (libraries[i]->name == name)
            return i;
    }
    return -1;
}

int PropertyManager::is_library_index(int library) const {
    return library >= 0 && library < libraries.size();
}

/******************************************************************************\
*
* Properties
*
\******************************************************************************/

int PropertyManager::getNumProperties(int library) const {
    return is_library_index(library) ? libraries[library]->properties.size() : 0;
}

Property *PropertyManager::getProperty(int library, int num) const {
    if (num < 0 || num >= getNumProperties(library))
        return nullptr;
    return libraries[library]->properties[num];
}

const char *PropertyManager::getPropertyName(int library, int num) const {
    const Property *property = getProperty(library, num);
    return property != nullptr ? property->getName() : nullptr;
}

int PropertyManager::isProperty(const char *name) const {
    return findProperty(name) != nullptr;
}

Property *PropertyManager::findProperty(const char *name) const {
    if (name == nullptr)
        return nullptr;
    auto *entry = properties.find(String(name));
    return entry != nullptr ? entry->data : nullptr;
}

int PropertyManager::findPropertyLibrary(const char *name) const {
    return findPropertyLibrary(findProperty(name));
}

int PropertyManager::findPropertyLibrary(const Property *property) const {
    if (property == nullptr)
        return -1;
    for (int i = 0; i < libraries.size(); i++) {
        if (findLibraryProperty(i, property) != -1)
            return i;
    }
    return -1;
}

int PropertyManager::findLibraryProperty(int library, const char *name) const {
    return findLibraryProperty(library, findProperty(name));
}

int PropertyManager::findLibraryProperty(int library, const Property *property) const {
    if (property == nullptr || !is_library_index(library))
        return -1;
    const Vector<Property *> &list = libraries[library]->properties;
    for (int i = 0; i < list.size(); i++) {
        if (list[i] == property)
            return i;
    }
    return -1;
}

void PropertyManager::add_property(int library, Property *property) {
    libraries[library]->properties.append(property);
    properties.append(String(property->getName()))->data = property;
}

// Out of its library's list and the name map; the property itself stays.
void PropertyManager::take_property(Property *property) {
    int library = findPropertyLibrary(property);
    if (library != -1) {
        Vector<Property *> &list = libraries[library]->properties;
        list.remove(findLibraryProperty(library, property), 1);
    }
    if (findProperty(property->getName()) == property)
        delete properties.remove(String(property->getName()));
}

void PropertyManager::delete_property(Property *property) {
    take_property(property);
    resetPropertyUsers(property);
    delete property;
}

// The children that are library properties (not the instances of nodes, surfaces or scripts).
Vector<Property *> PropertyManager::library_childs(const Property *property) const {
    Vector<Property *> childs;
    for (int i = 0; i < property->getNumChilds(); i++) {
        Property *child = property->getChild(i);
        if (findProperty(child->getName()) == child)
            childs.append(child);
    }
    return childs;
}
