// MaterialManager: saving library files and the "materials" section of node files.

#include "world/MaterialManager.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/core/Material.h"
#include "world/LibraryFile.h"
#include "world/ObjectBase.h"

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
    make_root(xml);
    for (const Material *material : libraries[index]->items) {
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
