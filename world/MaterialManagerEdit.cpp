// MaterialManager: the edits of library materials. Each checks everything first, so a refused
// edit changes nothing.

#include "world/MaterialManager.h"

#include "corelib/Log.h"
#include "render/core/Material.h"

#include <cstring>

namespace {

// A new name must be given and free; moveMaterial passes the moved material, which may keep
// its own name.
int materialNameIsFree(const MaterialManager &manager, const char *function, const char *new_name,
                       const Material *moved = nullptr) {
    if (new_name == nullptr || new_name[0] == '\0') {
        Log::error("MaterialManager::%s(): new material name is empty\n", function);
        return 0;
    }
    const Material *holder = manager.findMaterial(new_name);
    if (holder != nullptr && holder != moved) {
        Log::error("MaterialManager::%s(): new material name \"%s\" is already defined\n",
                   function, new_name);
        return 0;
    }
    return 1;
}

Material *findEditedMaterial(const MaterialManager &manager, const char *name,
                             const char *function) {
    Material *material = manager.findMaterial(name);
    if (material == nullptr)
        Log::error("MaterialManager::%s(): can't find \"%s\" material\n", function,
                   name != nullptr ? name : "");
    return material;
}

} // namespace

int MaterialManager::target_library(const char *library, int own, const char *function) const {
    int target = library != nullptr ? findLibrary(library) : own;
    if (target == -1)
        Log::error("MaterialManager::%s(): can't find new material library\n", function);
    return target;
}

// A copy goes into an editable library that is not before its parent's library.
int MaterialManager::copy_blocked(int target, int parent_library, const char *function,
                                  const char *verb) const {
    if (!libraries[target]->editable) {
        Log::error("MaterialManager::%s(): can't %s material into the non-editable library\n",
                   function, verb);
        return 1;
    }
    if (target < parent_library) {
        Log::error("MaterialManager::%s(): can't %s material into the parent library\n",
                   function, verb);
        return 1;
    }
    return 0;
}

int MaterialManager::cloneMaterial(const char *name, const char *library, const char *new_name) {
    Material *material = findEditedMaterial(*this, name, "cloneMaterial");
    if (material == nullptr || !materialNameIsFree(*this, "cloneMaterial", new_name))
        return 0;
    if (material->getParent() == nullptr) {
        Log::error("MaterialManager::cloneMaterial(): can't clone \"%s\" parent material\n", name);
        return 0;
    }
    int parent_library = findMaterialLibraryIndex(material->getParent());
    if (parent_library == -1) {
        Log::error("MaterialManager::cloneMaterial(): can't find parent material library\n");
        return 0;
    }
    int target = target_library(library, findMaterialLibraryIndex(material), "cloneMaterial");
    if (target == -1 || copy_blocked(target, parent_library, "cloneMaterial", "clone"))
        return 0;
    libraries.add(target, material->clone(new_name));
    return 1;
}

int MaterialManager::inheritMaterial(const char *name, const char *library, const char *new_name) {
    Material *material = findEditedMaterial(*this, name, "inheritMaterial");
    if (material == nullptr || !materialNameIsFree(*this, "inheritMaterial", new_name))
        return 0;
    int own = findMaterialLibraryIndex(material);
    if (own == -1) {
        Log::error("MaterialManager::inheritMaterial(): can't find parent material library\n");
        return 0;
    }
    int target = target_library(library, own, "inheritMaterial");
    if (target == -1 || copy_blocked(target, own, "inheritMaterial", "inherit"))
        return 0;
    libraries.add(target, material->inherit(new_name));
    return 1;
}

/******************************************************************************\
*
* Move
*
\******************************************************************************/

int MaterialManager::moveMaterial(const char *name, const char *library, const char *new_name) {
    Material *material = findEditedMaterial(*this, name, "moveMaterial");
    if (material == nullptr)
        return 0;
    if (!material->isEditable()) {
        Log::error("MaterialManager::moveMaterial(): can't move non-editable \"%s\" material\n",
                   name);
        return 0;
    }
    if (!materialNameIsFree(*this, "moveMaterial", new_name, material))
        return 0;
    if (material->getParent() == nullptr) {
        Log::error("MaterialManager::moveMaterial(): can't move \"%s\" parent material\n", name);
        return 0;
    }
    int parent_library = findMaterialLibraryIndex(material->getParent());
    if (parent_library == -1) {
        Log::error("MaterialManager::moveMaterial(): can't find parent material library\n");
        return 0;
    }
    int current = findMaterialLibraryIndex(material);
    if (current == -1) {
        Log::error("MaterialManager::moveMaterial(): can't find current material library\n");
        return 0;
    }
    if (!libraries[current]->editable) {
        Log::error("MaterialManager::moveMaterial(): can't move material from the non-editable "
                   "library\n");
        return 0;
    }
    int target = target_library(library, current, "moveMaterial");
    if (target == -1 || move_blocked(material, parent_library, target))
        return 0;
    if (target != current)
        libraries.moveTo(material, current, target);
    if (strcmp(new_name, material->getName()) != 0)
        libraries.rename(material, new_name);
    return 1;
}

// The target library must be editable, not before the parent's library, and not after a
// library that holds a child of the material.
int MaterialManager::move_blocked(const Material *material, int parent_library, int target) const {
    if (copy_blocked(target, parent_library, "moveMaterial", "move"))
        return 1;
    for (const Material *child : libraries.childs(material)) {
        if (findMaterialLibraryIndex(child) < target) {
            Log::error("MaterialManager::moveMaterial(): can't move material into the child "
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

int MaterialManager::removeMaterial(const char *name) {
    Material *material = findEditedMaterial(*this, name, "removeMaterial");
    if (material == nullptr)
        return 0;
    // The library children go with the material, so every one of them is checked before
    // anything is removed: none may be left behind with a deleted parent.
    Vector<Material *> tree;
    tree.append(material);
    for (int i = 0; i < tree.size(); i++) {
        if (!can_remove(tree[i]))
            return 0;
        tree.append(libraries.childs(tree[i]));
    }
    for (int i = tree.size() - 1; i >= 0; i--)
        delete_material(tree[i]);
    return 1;
}

int MaterialManager::can_remove(const Material *material) const {
    if (!material->isEditable()) {
        Log::error("MaterialManager::removeMaterial(): can't remove non-editable \"%s\" material\n",
                   material->getName());
        return 0;
    }
    if (material->getParent() == nullptr) {
        Log::error("MaterialManager::removeMaterial(): can't remove \"%s\" parent material\n",
                   material->getName());
        return 0;
    }
    int library = findMaterialLibraryIndex(material);
    if (library == -1) {
        Log::error("MaterialManager::removeMaterial(): can't find current material library\n");
        return 0;
    }
    if (!libraries[library]->editable) {
        Log::error("MaterialManager::removeMaterial(): can't remove material from the "
                   "non-editable library\n");
        return 0;
    }
    return 1;
}
