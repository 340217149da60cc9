// PropertyManager: the edits of library properties. Each checks everything first, so a refused
// edit changes nothing.

#include "world/PropertyManager.h"

#include "corelib/Log.h"
#include "world/Property.h"

#include <cstring>

namespace {

// A new name must be given and free; moveProperty passes the moved property, which may keep
// its own name.
int propertyNameIsFree(const PropertyManager &manager, const char *function, const char *new_name,
                       const Property *moved = nullptr) {
    if (new_name == nullptr || new_name[0] == '\0') {
        Log::error("PropertyManager::%s(): new property name is empty\n", function);
        return 0;
    }
    const Property *holder = manager.findProperty(new_name);
    if (holder != nullptr && holder != moved) {
        Log::error("PropertyManager::%s(): new property name \"%s\" is already defined\n",
                   function, new_name);
        return 0;
    }
    return 1;
}

} // namespace

int PropertyManager::target_library(const char *library, int own, const char *function) const {
    int target = library != nullptr ? findLibrary(library) : own;
    if (target == -1)
        Log::error("PropertyManager::%s(): can't find new property library\n", function);
    return target;
}

int PropertyManager::cloneProperty(const char *name, const char *library, const char *new_name) {
    Property *property = findProperty(name);
    if (property == nullptr) {
        Log::error("PropertyManager::cloneProperty(): can't find \"%s\" property\n",
                   name != nullptr ? name : "");
        return 0;
    }
    if (!propertyNameIsFree(*this, "cloneProperty", new_name))
        return 0;
    if (property->getParent() == nullptr) {
        Log::error("PropertyManager::cloneProperty(): can't clone \"%s\" parent property\n", name);
        return 0;
    }
    int parent_library = findPropertyLibrary(property->getParent());
    if (parent_library == -1) {
        Log::error("PropertyManager::cloneProperty(): can't find parent property library\n");
        return 0;
    }
    int target = target_library(library, findPropertyLibrary(property), "cloneProperty");
    if (target == -1)
        return 0;
    if (!libraries[target]->editable) {
        Log::error("PropertyManager::cloneProperty(): can't clone property into the "
                   "non-editable library\n");
        return 0;
    }
    if (target < parent_library) {
        Log::error("PropertyManager::cloneProperty(): can't clone property into the parent "
                   "library\n");
        return 0;
    }
    libraries.add(target, property->clone(new_name));
    return 1;
}

int PropertyManager::inheritProperty(const char *name, const char *library, const char *new_name) {
    Property *property = findProperty(name);
    if (property == nullptr) {
        Log::error("PropertyManager::inheritProperty(): can't find \"%s\" property\n",
                   name != nullptr ? name : "");
        return 0;
    }
    if (!propertyNameIsFree(*this, "inheritProperty", new_name))
        return 0;
    int own = findPropertyLibrary(property);
    if (own == -1) {
        Log::error("PropertyManager::inheritProperty(): can't find parent property library\n");
        return 0;
    }
    int target = target_library(library, own, "inheritProperty");
    if (target == -1)
        return 0;
    if (!libraries[target]->editable) {
        Log::error("PropertyManager::inheritProperty(): can't inherit property into the "
                   "non-editable library\n");
        return 0;
    }
    if (target < own) {
        Log::error("PropertyManager::inheritProperty(): can't inherit property into the parent "
                   "library\n");
        return 0;
    }
    libraries.add(target, property->inherit(new_name));
    return 1;
}

/******************************************************************************\
*
* Move
*
\******************************************************************************/

int PropertyManager::moveProperty(const char *name, const char *library, const char *new_name) {
    Property *property = findProperty(name);
    if (property == nullptr) {
        Log::error("PropertyManager::moveProperty(): can't find \"%s\" property\n",
                   name != nullptr ? name : "");
        return 0;
    }
    if (!property->isEditable()) {
        Log::error("PropertyManager::moveProperty(): can't move non-editable \"%s\" property\n",
                   name);
        return 0;
    }
    if (!propertyNameIsFree(*this, "moveProperty", new_name, property))
        return 0;
    if (property->getParent() == nullptr) {
        Log::error("PropertyManager::moveProperty(): can't move \"%s\" parent property\n", name);
        return 0;
    }
    int parent_library = findPropertyLibrary(property->getParent());
    if (parent_library == -1) {
        Log::error("PropertyManager::moveProperty(): can't find parent property library\n");
        return 0;
    }
    int current = findPropertyLibrary(property);
    if (current == -1) {
        Log::error("PropertyManager::moveProperty(): can't find current property library\n");
        return 0;
    }
    if (!libraries[current]->editable) {
        Log::error("PropertyManager::moveProperty(): can't move property from the non-editable "
                   "library\n");
        return 0;
    }
    int target = target_library(library, current, "moveProperty");
    if (target == -1 || move_blocked(property, parent_library, target))
        return 0;
    if (target != current)
        libraries.moveTo(property, current, target);
    if (strcmp(new_name, property->getName()) != 0)
        libraries.rename(property, new_name);
    return 1;
}

// The target library must be editable, not before the parent's library, and not after a
// library that holds a child of the property.
int PropertyManager::move_blocked(const Property *property, int parent_library, int target) const {
    if (!libraries[target]->editable) {
        Log::error("PropertyManager::moveProperty(): can't move property into the non-editable "
                   "library\n");
        return 1;
    }
    if (target < parent_library) {
        Log::error("PropertyManager::moveProperty(): can't move property into the parent "
                   "library\n");
        return 1;
    }
    for (const Property *child : libraries.childs(property)) {
        if (findPropertyLibrary(child) < target) {
            Log::error("PropertyManager::moveProperty(): can't move property into the child "
                       "library\n");
            return 1;
        }
    }
    return 0;
}

/******************************************************************************\
*
* Remove
*
\******************************************************************************/

int PropertyManager::removeProperty(const char *name) {
    Property *property = findProperty(name);
    if (property == nullptr) {
        Log::error("PropertyManager::removeProperty(): can't find \"%s\" property\n",
                   name != nullptr ? name : "");
        return 0;
    }
    // The library children go with the property, so every one of them is checked before
    // anything is removed: none may be left behind with a deleted parent.
    Vector<Property *> tree;
    tree.append(property);
    for (int i = 0; i < tree.size(); i++) {
        if (!can_remove(tree[i]))
            return 0;
        tree.append(libraries.childs(tree[i]));
    }
    for (int i = tree.size() - 1; i >= 0; i--)
        delete_property(tree[i]);
    return 1;
}

int PropertyManager::can_remove(const Property *property) const {
    if (!property->isEditable()) {
        Log::error("PropertyManager::removeProperty(): can't remove non-editable \"%s\" property\n",
                   property->getName());
        return 0;
    }
    if (property->getParent() == nullptr) {
        Log::error("PropertyManager::removeProperty(): can't remove \"%s\" parent property\n",
                   property->getName());
        return 0;
    }
    int library = findPropertyLibrary(property);
    if (library == -1) {
        Log::error("PropertyManager::removeProperty(): can't find current property library\n");
        return 0;
    }
    if (!libraries[library]->editable) {
        Log::error("PropertyManager::removeProperty(): can't remove property from the "
                   "non-editable library\n");
        return 0;
    }
    return 1;
}
