// MaterialManager: saving library files, the world libraries, the "materials" sections of world
// and node files, and the world libraries in a saved state.

#include "world/MaterialManager.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "corelib/Xml.h"
#include "render/core/Material.h"
#include "world/LibraryFile.h"
#include "world/ObjectBase.h"

namespace {

// An empty library: a "materials" root of the current version.
void materialLibraryRoot(Xml &xml) {
    xml.setName("materials");
    xml.setArg("version", "1.10");
}

} // namespace

int MaterialManager::save(const char *name) const {
    int index = findLibrary(name);
    if (index == -1) {
        Log::error("MaterialManager::save(): can't find \"%s\" materials library\n",
                   name != nullptr ? name : "");
        return 0;
    }
    if (!libraries[index]->editable) {
        Log::error("MaterialManager::save(): can't save non-editable \"%s\" materials library\n",
                   name);
        return 0;
    }
    Log::message("Saving \"%s\"\n", name);
    Xml xml;
    materialLibraryRoot(xml);
    for (const Material *material : libraries[index]->materials) {
        Xml *child = xml.addChild("material");
        if (!material->save(child)) {
            Log::error("MaterialManager::save(): can't save \"%s\" material\n",
                       material->getName());
            delete child;
        }
    }
    if (!LibraryFile::write(xml, name)) {
        Log::error("MaterialManager::save(): can't save \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

/******************************************************************************\
*
* World libraries
*
\******************************************************************************/

int MaterialManager::getNumWorldLibraries() const {
    return world_libraries.size();
}

const char *MaterialManager::getWorldLibraryName(int num) const {
    if (num < 0 || num >= world_libraries.size()) {
        Log::error("MaterialManager::getWorldLibraryName(): bad world library number %d\n", num);
        return nullptr;
    }
    return world_libraries[num].get();
}

int MaterialManager::addWorldLibrary(const char *name) {
    if (name == nullptr)
        name = "";
    if (world_libraries.find(String(name)) != world_libraries.end())
        return 1;
    File file;
    int exists = file.open(name, "rb");
    file.close();
    if (!exists) {
        Xml xml;
        materialLibraryRoot(xml);
        if (!xml.save(name)) {
            Log::error("MaterialManager::addWorldLibrary(): can't save \"%s\" file\n", name);
            return 0;
        }
    }
    world_libraries.append(String(name));
    return load(name);
}

int MaterialManager::removeWorldLibrary(const char *name) {
    String *it = world_libraries.find(String(name != nullptr ? name : ""));
    if (it == world_libraries.end()) {
        Log::error("MaterialManager::removeWorldLibrary(): can't find \"%s\" world library\n",
                   name != nullptr ? name : "");
        return 0;
    }
    world_libraries.remove(static_cast<int>(it - world_libraries.begin()), 1);
    return 1;
}

// A library that refuses to clear stays loaded, but no longer belongs to the world.
void MaterialManager::clearWorldLibraries() {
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
int MaterialManager::loadWorld(const Xml *xml) {
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() != "library") {
            Log::error("MaterialManager::loadWorld(): unknown node \"%s\"\n",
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

int MaterialManager::saveWorld(Xml *xml) const {
    for (const String &name : world_libraries) {
        LibraryFile::addSectionLibrary(xml, name.get());
        save(name.get());
    }
    LibraryFile::dropEmptySection(xml);
    return 1;
}

int MaterialManager::loadNode(const Xml *xml) {
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() == "library")
            load(child->getData().get());
        else
            Log::error("MaterialManager::loadNode(): unknown node \"%s\"\n",
                       child->getName().get());
    }
    return 1;
}

// The editable libraries that the tree's surfaces need, in the order a loader must read them;
// a non-editable library is the engine's own and is always there.
int MaterialManager::saveNode(Xml *xml, Node *node) const {
    Vector<int> needed;
    if (node != nullptr) {
        Vector<Node *> hierarchy;
        node->getHierarchy(hierarchy);
        for (const Node *member : hierarchy)
            add_object_libraries(member, needed);
    }
    for (int library : needed)
        LibraryFile::addSectionLibrary(xml, libraries[library]->name.get());
    LibraryFile::dropEmptySection(xml);
    return 1;
}

// A library holds the parents of the libraries after it, so ascending order loads parents
// first.
void MaterialManager::add_object_libraries(const Node *node, Vector<int> &needed) const {
    const ObjectBase *object = ObjectBase::cast(node);
    if (object == nullptr)
        return;
    Vector<int> used;
    used.resize(libraries.size());
    for (int &flag : used)
        flag = 0;
    for (int surface = 0; surface < object->getNumSurfaces(); surface++) {
        for (const Material *m = object->getMaterial(surface); m != nullptr; m = m->getParent()) {
            int library = findMaterialLibraryIndex(m);
            if (library != -1)
                used[library] = 1;
        }
    }
    for (int library = 0; library < used.size(); library++) {
        if (used[library] && libraries[library]->editable &&
            needed.find(library) == needed.end())
            needed.append(library);
    }
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

int MaterialManager::saveState(Stream &stream) const {
    int saved = stream.writeInt(world_libraries.size());
    for (const String &name : world_libraries)
        saved = stream.writeString(name.get()) && saved;
    if (!saved)
        Log::error("MaterialManager::saveState(): can't save world libraries\n");
    return saved;
}

// A name that the stream does not hold whole ends the restore with 0, so that the world does
// not read its next section from the wrong place; the libraries restored before it stay.
int MaterialManager::restoreState(Stream &stream) {
    int count = 0;
    if (!stream.readIntArray(&count, 1)) {
        Log::error("MaterialManager::restoreState(): can't restore world libraries count\n");
        return 0;
    }
    for (int i = 0; i < count; i++) {
        String name;
        try {
            name = stream.readString().get();
        } catch (const char *) {
            Log::error("MaterialManager::restoreState(): can't restore world library name\n");
            return 0;
        }
        world_libraries.append(name);
        load(name.get());
    }
    return 1;
}
