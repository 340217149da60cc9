// MaterialManager: loading and clearing libraries and the finders.

#include "world/MaterialManager.h"

#include "corelib/Log.h"
#include "corelib/Timer.h"
#include "corelib/Xml.h"
#include "render/core/Material.h"
#include "world/ObjectBase.h"

namespace {

MaterialManager::Clock material_clock = &Timer::getTime;

// The manager whose library is being read: parents are looked up among its materials.
const MaterialManager *loading_manager = nullptr;

Material *findLoadingParent(const char *name) {
    return loading_manager != nullptr ? loading_manager->findMaterial(name) : nullptr;
}

// Every user of a material that is about to be deleted lets go of it and of the private copies
// made from it, which deletes those copies. This is the one place where a library material's
// users are released.
void releaseMaterialUsers(const Material *material) {
    Vector<Node *> nodes;
    Node::getNodes(nodes);
    for (Node *node : nodes) {
        if (ObjectBase *object = ObjectBase::cast(node))
            object->clearSurfaceMaterials(material);
        node->releaseMaterial(material);
    }
}

} // namespace

MaterialManager::MaterialManager() : LibraryManager("MaterialManager", "materials", "1.10") {}

MaterialManager::~MaterialManager() = default;

void MaterialManager::setClock(Clock clock) {
    material_clock = clock != nullptr ? clock : &Timer::getTime;
}

/******************************************************************************\
*
* Libraries
*
\******************************************************************************/

int MaterialManager::load(const char *name) {
    if (name == nullptr)
        name = "";
    if (isLibrary(name))
        return 1;
    long long start = material_clock();
    Xml xml;
    if (!xml.load(name)) {
        Log::error("MaterialManager::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    if (xml.getName() != "materials" || !xml.isArg("version") || xml.getArg("version").empty()) {
        Log::error("MaterialManager::load(): bad materials library file \"%s\"\n", name);
        return 0;
    }
    int shaders = load_library(xml, name);
    int count = libraries[libraries.size() - 1]->items.size();
    String summary = String::format("%d %s", count, count == 1 ? "material" : "materials");
    if (shaders != 0)
        summary += String::format(" %d %s", shaders, shaders == 1 ? "shader" : "shaders");
    summary += String::format(" %dms", static_cast<int>((material_clock() - start) / 1000));
    Log::message("Loading \"%s\" %s\n", name, summary.get());
    xml.printUnusedData(name);
    return 1;
}

// Appends the library with the materials it could read; the number of their shaders.
int MaterialManager::load_library(const Xml &xml, const char *name) {
    libraries.append(name, xml.isArg("editable") ? xml.getBoolArg("editable") != 0 : 1);
    const MaterialManager *outer = loading_manager;
    loading_manager = this;
    Material::setFindMaterial(findLoadingParent);
    int shaders = 0;
    for (int i = 0; i < xml.getNumChilds(); i++) {
        const Xml *child = xml.getChild(i);
        if (child->getName() != "material") {
            Log::error("MaterialManager::load(): unknown node \"%s\" in \"%s\" file\n",
                       child->getName().get(), name);
            continue;
        }
        load_material(child, libraries.size() - 1, shaders);
    }
    loading_manager = outer;
    return shaders;
}

// A material without a name of its own could not be found again: it counts as unreadable.
void MaterialManager::load_material(const Xml *xml, int library, int &shaders) {
    Material *material = new Material();
    int loaded = material->load(xml);
    const char *name = material->getName();
    if (!loaded || name == nullptr || !xml->isArg("name") || xml->getArg("name").empty()) {
        Log::error("MaterialManager::load(): can't load \"%s\" material from \"%s\" file\n",
                   name != nullptr ? name : "", libraries[library]->name.get());
        delete material;
    } else if (!libraries.addUnique(library, material)) {
        Log::error("MaterialManager::load(): \"%s\" material is already defined\n", name);
        delete material;
    } else {
        shaders += material->getNumShaders();
    }
}

int MaterialManager::clear(const char *name) {
    int index = findLibrary(name);
    if (index == -1) {
        Log::error("MaterialManager::clear(): can't find \"%s\" materials library\n",
                   name != nullptr ? name : "");
        return 0;
    }
    if (libraries.isNeededElsewhere(index)) {
        Log::error("MaterialManager::clear(): can't clear \"%s\" materials library\n", name);
        return 0;
    }
    Vector<Material *> &list = libraries[index]->items;
    for (int i = list.size() - 1; i >= 0; i--)
        delete_material(list[i]);
    libraries.removeLibrary(index);
    return 1;
}

int MaterialManager::getNumLibraries() const {
    return libraries.size();
}

const char *MaterialManager::getLibraryName(int num) const {
    return is_library_index(num, "getLibraryName") ? libraries[num]->name.get() : nullptr;
}

int MaterialManager::isLibraryEditable(int num) const {
    return is_library_index(num, "isLibraryEditable") ? libraries[num]->editable : 0;
}

int MaterialManager::isLibrary(const char *name) const {
    return libraries.matches(name);
}

int MaterialManager::findLibrary(const char *name) const {
    return libraries.find(name);
}

// Scripts and the editor pass these numbers: a wrong one is reported, never followed.
int MaterialManager::is_library_index(int library, const char *function) const {
    if (libraries.isIndex(library))
        return 1;
    Log::error("MaterialManager::%s(): bad library number %d\n", function, library);
    return 0;
}

/******************************************************************************\
*
* Materials
*
\******************************************************************************/

int MaterialManager::getNumMaterials(int library) const {
    return is_library_index(library, "getNumMaterials") ? libraries[library]->items.size()
                                                        : 0;
}

Material *MaterialManager::getMaterial(int library, int num) const {
    if (!is_library_index(library, "getMaterial"))
        return nullptr;
    if (num < 0 || num >= libraries[library]->items.size()) {
        Log::error("MaterialManager::getMaterial(): bad material number %d\n", num);
        return nullptr;
    }
    return libraries[library]->items[num];
}

const char *MaterialManager::getMaterialName(int library, int num) const {
    const Material *material = getMaterial(library, num);
    return material != nullptr ? material->getName() : nullptr;
}

int MaterialManager::isMaterial(const char *name) const {
    return findMaterial(name) != nullptr;
}

Material *MaterialManager::findMaterial(const char *name) const {
    return libraries.findItem(name);
}

int MaterialManager::findMaterialLibrary(const char *name) const {
    return findMaterialLibraryIndex(findMaterial(name));
}

int MaterialManager::findLibraryMaterial(int library, const char *name) const {
    return findMaterialIndex(library, findMaterial(name));
}

int MaterialManager::findMaterialLibraryIndex(const Material *material) const {
    return libraries.findItemLibrary(material);
}

int MaterialManager::findMaterialIndex(int library, const Material *material) const {
    if (!is_library_index(library, "findMaterialIndex"))
        return -1;
    return libraries.findItemIndex(library, material);
}

void MaterialManager::delete_material(Material *material) {
    libraries.take(material);
    releaseMaterialUsers(material);
    delete material;
}
