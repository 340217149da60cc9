// PropertyManager: saving library files, the world libraries, the "properties" sections of world
// and node files, and the world libraries in a saved state.

#include "world/PropertyManager.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "corelib/Xml.h"
#include "world/LibraryFile.h"
#include "world/ObjectBase.h"
#include "world/Property.h"

namespace {

// An empty library: a "properties" root of the current version.
void propertyLibraryRoot(Xml &xml) {
    xml.setName("properties");
    xml.setArg("version", "1.00");
}

} // namespace

int PropertyManager::save(const char *name) const {
    int index = findLibrary(name);
    if (index == -1) {
        Log::error("PropertyManager::save(): can't find \"%s\" properties library\n",
                   name != nullptr ? name : "");
        return 0;
    }
    if (!libraries[index]->editable) {
        Log::error("PropertyManager::save(): can't save non-editable \"%s\" properties library\n",
                   name);
        return 0;
    }
    Log::message("Saving \"%s\"\n", name);
    Xml xml;
    propertyLibraryRoot(xml);
    for (const Property *property : libraries[index]->properties) {
        Xml *child = xml.addChild("property");
        if (!property->save(child)) {
            Log::error("PropertyManager::save(): can't save \"%s\" property\n",
                       property->getName());
            delete child;
        }
    }
    if (!LibraryFile::write(xml, name)) {
        Log::error("PropertyManager::save(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

/******************************************************************************\
*
* World libraries
*
\******************************************************************************/

int PropertyManager::getNumWorldLibraries() const {
    return world_libraries.size();
}

const char *PropertyManager::getWorldLibraryName(int num) const {
    return num >= 0 && num < world_libraries.size() ? world_libraries[num].get() : nullptr;
}

int PropertyManager::addWorldLibrary(const char *name) {
    if (name == nullptr)
        name = "";
    if (world_libraries.find(String(name)) != world_libraries.end())
        return 1;
    File file;
    int exists = file.open(name, "rb");
    file.close();
    if (!exists) {
        Xml xml;
        propertyLibraryRoot(xml);
        if (!xml.save(name)) {
            Log::error("PropertyManager::addWorldLibrary(): can't save \"%s\" file\n", name);
            return 0;
        }
    }
    world_libraries.append(String(name));
    return load(name);
}

int PropertyManager::removeWorldLibrary(const char *name) {
    String *it = world_libraries.find(String(name != nullptr ? name : ""));
    if (it == world_libraries.end()) {
        Log::error("PropertyManager::removeWorldLibrary(): can't find \"%s\" world library\n",
                   name != nullptr ? name : "");
        return 0;
    }
    world_libraries.remove(static_cast<int>(it - world_libraries.begin()), 1);
    return 1;
}

// A library that refuses to clear stays loaded, but no longer belongs to the world.
void PropertyManager::clearWorld() {
    for (int i = world_libraries.size() - 1; i >= 0; i--)
        clear(world_libraries[i].get());
    world_libraries.clear();
}

/******************************************************************************\
*
* World and node files
*
\******************************************************************************/

// A library that is loaded already (by the engine, a script or a node file) does not become a
// world library, so clearing the world keeps it.
int PropertyManager::loadWorld(const Xml *xml) {
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() != "library") {
            Log::error("PropertyManager::loadWorld(): unknown node \"%s\"\n",
                       child->getName().get());
            continue;
        }
        const char *name = child->getData().get();
        if (!isLibrary(name)) {
            world_libraries.append(String(name));
            load(name);
        }
    }
    return 1;
}

int PropertyManager::saveWorld(Xml *xml) const {
    for (const String &name : world_libraries) {
        LibraryFile::addSectionLibrary(xml, name.get());
        save(name.get());
    }
    LibraryFile::dropEmptySection(xml);
    return 1;
}

int PropertyManager::loadNode(const Xml *xml) {
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() == "library")
            load(child->getData().get());
        else
            Log::error("PropertyManager::loadNode(): unknown node \"%s\"\n",
                       child->getName().get());
    }
    return 1;
}

// The libraries that the node's tree needs, in the order a loader must read them.
int PropertyManager::saveNode(Xml *xml, Node *node) const {
    Vector<int> needed;
    if (node != nullptr) {
        Vector<Node *> hierarchy;
        node->getHierarchy(hierarchy);
        for (const Node *member : hierarchy)
            add_node_libraries(member, needed);
    }
    for (int library : needed)
        LibraryFile::addSectionLibrary(xml, libraries[library]->name.get());
    LibraryFile::dropEmptySection(xml);
    return 1;
}

// The node's own chain first, then the chains of its surfaces together.
void PropertyManager::add_node_libraries(const Node *node, Vector<int> &needed) const {
    Vector<const Property *> chains;
    if (node->getProperty() != nullptr)
        chains.append(node->getProperty());
    add_chain_libraries(chains, needed);
    const ObjectBase *object = ObjectBase::cast(node);
    if (object == nullptr)
        return;
    chains.clear();
    for (int surface = 0; surface < object->getNumSurfaces(); surface++) {
        if (const Property *property = object->getProperty(surface))
            chains.append(property);
    }
    add_chain_libraries(chains, needed);
}

// A library holds the parents of the libraries after it, so ascending order loads parents
// first.
void PropertyManager::add_chain_libraries(const Vector<const Property *> &chains,
                                          Vector<int> &needed) const {
    Vector<int> used;
    used.resize(libraries.size());
    for (int &flag : used)
        flag = 0;
    for (const Property *start : chains) {
        for (const Property *property = start; property != nullptr;
             property = property->getParent()) {
            int library = findPropertyLibrary(property);
            if (library != -1)
                used[library] = 1;
        }
    }
    for (int library = 0; library < used.size(); library++) {
        if (used[library] && needed.find(library) == needed.end())
            needed.append(library);
    }
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

int PropertyManager::saveState(Stream &stream) const {
    int saved = stream.writeInt(world_libraries.size());
    for (const String &name : world_libraries)
        saved = stream.writeString(name.get()) && saved;
    if (!saved)
        Log::error("PropertyManager::saveState(): can't save world libraries\n");
    return saved;
}

// A count or name that the stream does not hold whole ends the restore with 0; the libraries
// restored before it stay.
int PropertyManager::restoreState(Stream &stream) {
    int count = 0;
    if (!stream.readIntArray(&count, 1) || count < 0) {
        Log::error("PropertyManager::restoreState(): bad world libraries count\n");
        return 0;
    }
    for (int i = 0; i < count; i++) {
        String name;
        try {
            name = stream.readString().get();
        } catch (const char *) {
            Log::error("PropertyManager::restoreState(): can't restore world library name\n");
            return 0;
        }
        world_libraries.append(name);
        load(name.get());
    }
    return 1;
}
