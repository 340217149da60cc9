// The engine.materials functions in their registration order. Library, material and world
// library numbers are checked before the manager reads its lists.

#include "bindings/render/RenderInterpreter.h"

#include "bindings/world/LibraryRows.h"
#include "platform/EngineGlobals.h"
#include "script/ScriptError.h"
#include "world/MaterialManager.h"

namespace {

// A material number names one of its library's materials; the library is checked first.
MaterialManager *checkedPlace(const char *function, int library, int num) {
    // The manager is read from the globals at each call, so the test sees its present state. The
    // lines below use the pointer unguarded and rely on script_error not returning.
    MaterialManager *manager = engine_globals.material_manager;
    if (manager == nullptr)
        script_error("MaterialManager::%s(): manager is NULL\n", function);
    // This must come before the material test, which passes library to getNumMaterials. With 2
    // libraries, a call for library 2 stops here whatever its material number is.
    if (library < 0 || library >= manager->getNumLibraries())
        script_error("MaterialManager::%s(): bad library %d\n", function, library);
    // In an empty library even material 0 is refused, since 0 >= 0 holds.
    if (num < 0 || num >= manager->getNumMaterials(library))
        script_error("MaterialManager::%s(): bad material %d\n", function, num);
    return manager;
}

// The checks and the read use the same manager pointer, because checkedPlace returns the one it
// tested.
Material *materials_get_material(int library, int num) {
    return checkedPlace("getMaterial", library, num)->getMaterial(library, num);
}

const char *materials_get_material_name(int library, int num) {
    return checkedPlace("getMaterialName", library, num)->getMaterialName(library, num);
}

using MaterialsRows = LibraryRows<MaterialManager>;

void addLibraryRows(MaterialsRows &rows) {
    // Reused by the rows whose only concern is a library number as argument 1. The name lookups,
    // isLibrary and findLibrary, go without it.
    const auto library = ExternCheck::index(1, "library", &MaterialManager::getNumLibraries);
    rows.member("load", &MaterialManager::load);
    rows.member("save", &MaterialManager::save);
    rows.member("clear", &MaterialManager::clear);
    rows.member("getNumLibraries", &MaterialManager::getNumLibraries);
    rows.member("getLibraryName", &MaterialManager::getLibraryName, library);
    rows.member("isLibraryEditable", &MaterialManager::isLibraryEditable, library);
    rows.member("isLibrary", &MaterialManager::isLibrary);
    rows.member("findLibrary", &MaterialManager::findLibrary);
    rows.member("getNumMaterials", &MaterialManager::getNumMaterials, library);
    // These two are wrappers because the limit on the material number depends on the library in
    // the other argument. An index check like the one above takes its limit from a count that is
    // not told the library, so checkedPlace does the work.
    rows.wrapper("getMaterial", &materials_get_material, nullptr);
    rows.wrapper("getMaterialName", &materials_get_material_name, nullptr);
}

void addMaterialRows(MaterialsRows &rows) {
    rows.member("isMaterial", &MaterialManager::isMaterial);
    rows.member("findMaterial", &MaterialManager::findMaterial);
    rows.member("findMaterialLibrary", &MaterialManager::findMaterialLibrary);
    // Only the library number is checked here, since the material is what the call searches for.
    rows.member("findLibraryMaterial", &MaterialManager::findLibraryMaterial,
                ExternCheck::index(1, "library", &MaterialManager::getNumLibraries));
    rows.member("cloneMaterial", &MaterialManager::cloneMaterial);
    rows.member("inheritMaterial", &MaterialManager::inheritMaterial);
    rows.member("moveMaterial", &MaterialManager::moveMaterial);
    rows.member("removeMaterial", &MaterialManager::removeMaterial);
}

void addWorldLibraryRows(MaterialsRows &rows) {
    rows.member("getNumWorldLibraries", &MaterialManager::getNumWorldLibraries);
    // World libraries have a count of their own, separate from getNumLibraries, so the shared
    // library check would apply the wrong limit here.
    rows.member("getWorldLibraryName", &MaterialManager::getWorldLibraryName,
                ExternCheck::index(1, "world library", &LibraryManager::getNumWorldLibraries));
    rows.member("addWorldLibrary", &MaterialManager::addWorldLibrary);
    rows.member("removeWorldLibrary", &MaterialManager::removeWorldLibrary);
}

} // namespace

// The library name is registered before any row is added under it, and both calls must spell it
// alike. The three groups then run in a fixed order that sets the position of each function.
void addMaterialsFunctions(Interpreter *interpreter) {
    interpreter->addExternLibrary("engine.materials");
    MaterialsRows rows(interpreter, "engine.materials", "MaterialManager",
                       engine_globals.material_manager);
    addLibraryRows(rows);
    addMaterialRows(rows);
    addWorldLibraryRows(rows);
}
