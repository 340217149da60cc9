/* MaterialManager: the material libraries that are loaded, and the one place that finds a
 * library material by name for object surfaces, decals, the render passes and scripts.
 *
 * A library is an XML file with the root "materials" (a non-empty "version"; "editable",
 * default 1) whose "material" children are library materials in file order. Libraries are kept
 * in load order and a material may only name a parent that is already loaded, so a material
 * lives in its parent's library or in a later one; every edit keeps that order. Names are unique
 * across all libraries. Some libraries belong to the loaded world (the world libraries): the
 * world file names them, the world saves them with itself and clears them with itself.
 *
 * Rules of use:
 * - One manager exists from start-up to shutdown (engine_globals.material_manager). Main thread
 *   only; the render threads read the materials that surfaces hold, never the manager.
 * - While a manager loads a library, the materials' parent lookup is its own findMaterial.
 * - Libraries come in through load (by the world, node files, world libraries and scripts) and
 *   leave only through clear. isLibrary matches a name's end at a '/' boundary ("base.mat" is
 *   "data/base.mat", never "database.mat"); findLibrary, save and clear compare names exactly.
 * - Every edit (clone, inherit, move, remove, clear) checks everything before it changes
 *   anything: a refused edit leaves libraries, names and surfaces as they were. Removing a
 *   material or a library first takes it away from every object surface and decal that uses it
 *   or a private copy of it.
 * - A saved library is written whole beside the old file, which then becomes the backup with
 *   "_" appended; a failed write leaves the old file in place.
 * - Library and material indices outside their lists are reported and read as 0, null or -1.
 */

#pragma once

#include "corelib/Vector.h"
#include "world/LibraryList.h"
#include "world/LibraryManager.h"

class Material;
class Node;
class Xml;

// What the shader passes show while they compile: the engine's splash screen with a progress
// in percent, and whether the user asked to stop (a closed window, or the escape key when the
// pass lets it stop one).
class MaterialShaderProgress {
public:
    virtual ~MaterialShaderProgress() = default;
    virtual void setEnabled(int enabled) = 0;
    virtual void render(int percent) = 0;
    virtual int isStopped(int escape) = 0;
};

class MaterialManager : public LibraryManager {
public:
    MaterialManager();
    ~MaterialManager() override;

    // Libraries.
    int load(const char *name) override;
    int save(const char *name) const override;
    int clear(const char *name) override;

    int getNumLibraries() const;
    const char *getLibraryName(int num) const;
    int isLibraryEditable(int num) const;
    int isLibrary(const char *name) const override;
    int findLibrary(const char *name) const;

    // Materials.
    int getNumMaterials(int library) const;
    Material *getMaterial(int library, int num) const;
    const char *getMaterialName(int library, int num) const;

    int isMaterial(const char *name) const;
    Material *findMaterial(const char *name) const;
    int findMaterialLibrary(const char *name) const;
    int findLibraryMaterial(int library, const char *name) const;
    int findMaterialLibraryIndex(const Material *material) const;
    int findMaterialIndex(int library, const Material *material) const;

    // Edits; a null library means the material's own one.
    int cloneMaterial(const char *name, const char *library, const char *new_name);
    int inheritMaterial(const char *name, const char *library, const char *new_name);
    int moveMaterial(const char *name, const char *library, const char *new_name);
    int removeMaterial(const char *name);

    // The "materials" element of a node file, deleted when it is left empty and has a parent;
    // the world's libraries are those of LibraryManager.
    int saveNode(Xml *xml, Node *node) const;
    void clearWorldLibraries() { clear_world_libraries(); }

    // The shader passes over every library material: compiling each shader once and dropping
    // it (start-up check), recompiling the shaders that exist (render restart), and forgetting
    // them all (device lost). A progress of null shows nothing and never stops.
    void setShaderProgress(MaterialShaderProgress *progress) { shader_progress = progress; }
    void checkShaders();
    void createShaders();
    void destroyShaders();

    // The clock of the load summary, in microseconds (Timer::getTime unless replaced).
    using Clock = long long (*)();
    static void setClock(Clock clock);

private:
    int is_library_index(int library, const char *function) const;
    int load_library(const Xml &xml, const char *name);
    void load_material(const Xml *xml, int library, int &shaders);
    void delete_material(Material *material);

    // The target of an edit: the named library, else the material's own one; -1 after the
    // "can't find new material library" message of the function.
    int target_library(const char *library, int own, const char *function) const;
    int copy_blocked(int target, int parent_library, const char *function,
                     const char *verb) const;
    int move_blocked(const Material *material, int parent_library, int target) const;
    int can_remove(const Material *material) const;

    // Appends the editable libraries of one object's surface chains, ascending, each once.
    void add_object_libraries(const Node *node, Vector<int> &libraries) const;
    int count_shaders() const;

    LibraryList<Material> libraries;
    MaterialShaderProgress *shader_progress = nullptr;
};
