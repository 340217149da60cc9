// MaterialManager: loading and clearing libraries and the finders.

#include "world/MaterialManager.h"

#include "corelib/Log.h"
#include "corelib/Timer.h"
#include "corelib/Xml.h"
#include "render/core/Material.h"
#include "world/LibraryFile.h"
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
    }
}

} // namespace

MaterialManager::MaterialManager() : LibraryManager("MaterialManager", "materials", "1.10") {}

MaterialManager::~MaterialManager() {
    for (int i = libraries.size() - 1; i >= 0; i--) {
        Vector<Material *> &list = libraries[i]->materials;
        for (int j = list.size() - 1; j >= 0; j--)
            delete list[j];
        delete libraries[i];
    }
}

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
    int count = libraries[libraries.size() - 1]->materials.size();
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
    Library *library = new Library();
    library->name = name;
    library->editable = xml.isArg("editable") ? xml.getBoolArg("editable") != 0 : 1;
    libraries.append(library);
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
        load_material(child, library, shaders);
    }
    loading_manager = outer;
    return shaders;
}

// A material without a name of its own could not be found again: it counts as unreadable.
void MaterialManager::load_material(const Xml *xml, Library *library, int &shaders) {
    Material *material = new Material();
    int loaded = material->load(xml);
    const char *name = material->getName();
    if (!loaded || name == nullptr || !xml->isArg("name") || xml->getArg("name").empty()) {
        Log::error("MaterialManager::load(): can't load \"%s\" material from \"%s\" file\n",
                   name != nullptr ? name : "", library->name.get());
        delete material;
    } else if (isMaterial(name)) {
        Log::error("MaterialManager::load(): \"%s\" material is already defined\n", name);
        delete material;
    } else {
        add_material(libraries.size() - 1, material);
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
    Vector<Material *> &list = libraries[index]->materials;
    for (const Material *material : list) {
        for (const Material *child : library_childs(material)) {
            if (findMaterialLibraryIndex(child) != index) {
                Log::error("MaterialManager::clear(): can't clear \"%s\" materials library\n",
                           name);
                return 0;
            }
        }
    }
    for (int i = list.size() - 1; i >= 0; i--)
        delete_material(list[i]);
    delete libraries[index];
    libraries.remove(index, 1);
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
    if (name == nullptr)
        return 0;
    for (const Library *library : libraries) {
        if (LibraryFile::namesMatch(library->name.get(), name))
            return 1;
    }
    return 0;
}

int MaterialManager::findLibrary(const char *name) const {
    if (name == nullptr)
        return -1;
    for (int i = 0; i < libraries.size(); i++) {
        if (libraries[i]->name == name)
            return i;
    }
    return -1;
}

// Scripts and the editor pass these numbers: a wrong one is reported, never followed.
int MaterialManager::is_library_index(int library, const char *function) const {
    if (library >= 0 && library < libraries.size())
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
    return is_library_index(library, "getNumMaterials") ? libraries[library]->materials.size()
                                                        : 0;
}

Material *MaterialManager::getMaterial(int library, int num) const {
    if (!is_library_index(library, "getMaterial"))
        return nullptr;
    if (num < 0 || num >= libraries[library]->materials.size()) {
        Log::error("MaterialManager::getMaterial(): bad material number %d\n", num);
        return nullptr;
    }
    return libraries[library]->materials[num];
}

const char *MaterialManager::getMaterialName(int library, int num) const {
    const Material *material = getMaterial(library, num);
    return material != nullptr ? material->getName() : nullptr;
}

int MaterialManager::isMaterial(const char *name) const {
    return findMaterial(name) != nullptr;
}

Material *MaterialManager::findMaterial(const char *name) const {
    if (name == nullptr)
        return nullptr;
    auto *entry = name_map.find(String(name));
    return entry != nullptr ? entry->data : nullptr;
}

int MaterialManager::findMaterialLibrary(const char *name) const {
    return findMaterialLibraryIndex(findMaterial(name));
}

int MaterialManager::findLibraryMaterial(int library, const char *name) const {
    return findMaterialIndex(library, findMaterial(name));
}

int MaterialManager::findMaterialLibraryIndex(const Material *material) const {
    if (material == nullptr)
        return -1;
    for (int i = 0; i < libraries.size(); i++) {
        if (libraries[i]->materials.find(const_cast<Material *>(material)) !=
            libraries[i]->materials.end())
            return i;
    }
    return -1;
}

int MaterialManager::findMaterialIndex(int library, const Material *material) const {
    if (!is_library_index(library, "findMaterialIndex") || material == nullptr)
        return -1;
    const Vector<Material *> &list = libraries[library]->materials;
    for (int i = 0; i < list.size(); i++) {
        if (list[i] == material)
            return i;
    }
    return -1;
}

void MaterialManager::add_material(int library, Material *material) {
    libraries[library]->materials.append(material);
    name_map.append(String(material->getName()))->data = material;
}

// Out of its library's list and the name map; the material itself stays.
void MaterialManager::take_material(Material *material) {
    int library = findMaterialLibraryIndex(material);
    if (library != -1)
        libraries[library]->materials.remove(findMaterialIndex(library, material), 1);
    if (findMaterial(material->getName()) == material)
        delete name_map.remove(String(material->getName()));
}

void MaterialManager::delete_material(Material *material) {
    take_material(material);
    releaseMaterialUsers(material);
    delete material;
}

// The children that are library materials (not the private copies of surfaces or the variants
// a material makes for itself).
Vector<Material *> MaterialManager::library_childs(const Material *material) const {
    Vector<Material *> childs;
    for (int i = 0; i < material->getNumChilds(); i++) {
        Material *child = material->getChild(i);
        if (findMaterial(child->getName()) == child)
            childs.append(child);
    }
    return childs;
}
