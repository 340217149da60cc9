// PropertyManager: saving library files and the "properties" section of node files.

#include "world/PropertyManager.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "world/LibraryFile.h"
#include "world/ObjectBase.h"
#include "world/Property.h"

// Writes one editable library to its file, and fills a node file's section with the names of the
// libraries that its properties depend on. For the section, saveNode hands one list of library
// indices through add_node_libraries to add_chain_libraries for each member of the hierarchy. The
// order in which indices enter that list is the order in which the names are written.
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
    make_root(xml);
    for (const Property *property : libraries[index]->items) {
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

// The libraries that the node's tree needs, in the order a loader must read them.
int PropertyManager::saveNode(Xml *xml, Node *node) const {
    Vector<int> needed;
    // A null node leaves the list empty, so no library is added to the section.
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
    // The list as a whole need not ascend: a node chain in library 4 and a surface chain in
    // library 1 give 4, 1. Parents still come first, because each chain is followed to its root
    // within one call.
    add_chain_libraries(chains, needed);
}

// A library holds the parents of the libraries after it, so ascending order loads parents
// first.
void PropertyManager::add_chain_libraries(const Vector<const Property *> &chains,
                                          Vector<int> &needed) const {
    // Flags are set child first but scanned by index: a property in library 3 with its parent in
    // library 0 yields 0, 3.
    Vector<int> used;
    used.resize(libraries.size());
    for (int &flag : used)
        flag = 0;
    for (const Property *start : chains) {
        for (const Property *property = start; property != nullptr;
             property = property->getParent()) {
            int library = findPropertyLibrary(property);
            // A property outside the libraries has no flag, but the walk still goes on to its
            // parents.
            if (library != -1)
                used[library] = 1;
        }
    }
    for (int library = 0; library < used.size(); library++) {
        // An index already in the list keeps its earlier place.
        if (used[library] && needed.find(library) == needed.end())
            needed.append(library);
    }
}
