/*
 * Makes render objects through the back end's create_ functions and owns the cache tables behind
 * the resource handles. A load function finds or adds an entry by name under the lock and returns
 * a handle holding its number; the per-kind functions then take that number to the right table.
 * Handles that must hear of a lost device are linked in a registry, which the same lock guards
 * when they join or leave. The per-kind functions and the passes over the tables do not take this
 * lock. The manager must outlive its use by number, while registered handles may outlive it, as
 * the destructor detaches them.
 */
#include "render/core/RenderManager.h"

#include "corelib/ConsoleVariable.h"
#include "corelib/Log.h"
#include "corelib/String.h"
#include "platform/App.h"
#include "render/core/Render.h"
#include "render/core/RenderCacheTable.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderManagedTexture.h"
#include "render/core/RenderPtr.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureImage.h"
#include "render/resources/TextureRender.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// Also read by the shader defines (RenderShaderDefines.cpp).
extern ConsoleVariableBool render_use_srgb;

namespace {

// Bit 0 of the texture flags: the texture holds sRGB colours.
constexpr int TEXTURE_SRGB = 0x1;

// The lines of render_manager_info, one per cache table: its slots, its loaded entries and
// their memory.
const char *const CACHE_INFO_LINES[] = {
    "Mesh:           %4d/%-4d %s\n", "MeshSkinned:    %4d/%-4d %s\n",
    "MeshDynamic:    %4d/%-4d %s\n", "TextureManaged: %4d/%-4d %s\n",
    "TextureStream:  %4d/%-4d %s\n",
};

/* The object when its creation succeeded; otherwise the message is logged, the object deleted
 * and null returned. A back end may also give no object at all.
 */
template <class Type, class Create>
Type *created(Type *object, Create create, const char *message) {
    // The null test comes first, so create never sees a missing object, and deleting null does
    // nothing. The message goes through "%s", so a percent sign in it would not be read as a
    // format.
    if (object && create(object))
        return object;
    Log::error("%s", message);
    delete object;
    return nullptr;
}

} // namespace

/* The registry of render-object handles and the tables of the resource caches. The handles
 * are linked through themselves, so that joining and leaving it costs no allocation: scene
 * objects copy their handles often.
 */
struct RenderManager::Cache {
    // Head of a doubly linked list, newest handle first; null when the registry is empty.
    RenderPtrBase *first_render_ptr = nullptr;
    int num_render_ptrs = 0;
    RenderCacheTable<RenderManagedMesh> meshes;
    RenderCacheTable<RenderManagedMeshSkinned> meshes_skinned;
    RenderCacheTable<RenderManagedMeshDynamic> meshes_dynamic;
    RenderCacheTable<RenderManagedTexture> textures;
    RenderCacheTable<RenderStreamTexture> textures_stream;

    // Calls f on each table in order, with its heading.
    template <class F>
    void forEach(F f) {
        // The order must match CACHE_INFO_LINES, which info() walks with a counter of its own. A
        // table added here needs a line there at the same place, or the figures appear under the
        // wrong heading.
        f(meshes, "Mesh:");
        f(meshes_skinned, "MeshSkinned:");
        f(meshes_dynamic, "MeshDynamic:");
        f(textures, "TextureManaged:");
        f(textures_stream, "TextureStream:");
    }
};

// The specialisations tie each entry type to its table, the type being deduced from the return
// type. A new table needs one here besides its member in Cache and its call in forEach.
template <>
RenderCacheTable<RenderManagedMesh> &RenderManager::getTable() {
    return cache->meshes;
}
template <>
RenderCacheTable<RenderManagedMeshSkinned> &RenderManager::getTable() {
    return cache->meshes_skinned;
}
template <>
RenderCacheTable<RenderManagedMeshDynamic> &RenderManager::getTable() {
    return cache->meshes_dynamic;
}
template <>
RenderCacheTable<RenderManagedTexture> &RenderManager::getTable() {
    return cache->textures;
}
template <>
RenderCacheTable<RenderStreamTexture> &RenderManager::getTable() {
    return cache->textures_stream;
}

// The cache is made before the commands are added, since each of them works on it. The commands
// keep a pointer to this manager; the first receives the console's arguments, the other two take
// none.
RenderManager::RenderManager() : cache(new Cache()) {
    commands.add("render_manager_reload", "reload render manager's resources",
                 new ConsoleCommand_Args<RenderManager>(this, &RenderManager::reload_resources));
    commands.add("render_manager_info", "print render manager information",
                 new ConsoleCommand_Const<RenderManager>(this, &RenderManager::info));
    commands.add("render_manager_list", "print render manager files",
                 new ConsoleCommand_Const<RenderManager>(this, &RenderManager::list));
}

RenderManager::~RenderManager() {
    // The tables are emptied of their resources while the cache still exists. Handles left in the
    // registry then lose their manager, so none points at a deleted object, and addRenderPtr of a
    // later manager accepts them, since it looks at that field alone and sets both links anew.
    purge();
    for (RenderPtrBase *ptr = cache->first_render_ptr; ptr; ptr = ptr->next)
        ptr->manager = nullptr;
    delete cache;
}

/* The factory.
 */

App *RenderManager::createAppWindow() {
    // The factory functions return what the back end gives unchanged, so a null from it reaches
    // the caller without a message.
    return create_app_window();
}

Render *RenderManager::createRender() {
    return create_render();
}

Gui *RenderManager::createGui(const char *path) {
    // A null path selects the core gui directory.
    return create_gui(path ? path : "core/gui/");
}

Flash *RenderManager::createFlash(const char *name) {
    return create_flash(name);
}

Shader *RenderManager::createShader() {
    return create_shader();
}

Query *RenderManager::createQuery() {
    return create_query();
}

Mesh *RenderManager::createMesh() {
    return create_mesh();
}

MeshSkinned *RenderManager::createMeshSkinned() {
    return create_mesh_skinned();
}

MeshDynamic *RenderManager::createMeshDynamic(int mode) {
    return create_mesh_dynamic(mode);
}

Terrain *RenderManager::createTerrain() {
    return create_terrain();
}

Grass *RenderManager::createGrass() {
    return create_grass();
}

Particles *RenderManager::createParticles() {
    return create_particles();
}

Billboards *RenderManager::createBillboards() {
    return create_billboards();
}

/* Textures and render targets.
 */

Texture *RenderManager::createTexture(const Image &image, int flags) {
    // Cleared here as well as in the cache entries, because others may call this directly. The
    // functions below that make a texture from a size and a format pass their flags on as they
    // are.
    if (*render_use_srgb.get() == 0)
        flags &= ~TEXTURE_SRGB;
    return created(
        create_texture(), [&](Texture *t) { return t->create(image, flags); },
        "RenderManager::createTexture(): can't create texture\n");
}

Texture *RenderManager::createTexture2D(int width, int height, int format, int flags) {
    return created(
        create_texture(), [&](Texture *t) { return t->create2D(width, height, format, flags); },
        "RenderManager::createTexture2D(): can't create texture\n");
}

Texture *RenderManager::createTexture3D(int width, int height, int depth, int format, int flags) {
    return created(
        create_texture(),
        [&](Texture *t) { return t->create3D(width, height, depth, format, flags); },
        "RenderManager::createTexture3D(): can't create texture\n");
}

Texture *RenderManager::createTextureCube(int width, int height, int format, int flags) {
    return created(
        create_texture(), [&](Texture *t) { return t->createCube(width, height, format, flags); },
        "RenderManager::createTextureCube(): can't create texture\n");
}

Texture *RenderManager::createTexture2DArray(int width, int height, int layers, int format,
                                             int flags) {
    return created(
        create_texture(),
        [&](Texture *t) { return t->create2DArray(width, height, layers, format, flags); },
        "RenderManager::createTexture2DArray(): can't create texture\n");
}

// Filled through setImage, whose result decides success just as a texture's create does.
TextureImage *RenderManager::createTextureImage(const Image &image, int flags) {
    return created(
        create_texture_image(), [&](TextureImage *t) { return t->setImage(image, flags); },
        "RenderManager::createTextureImage(): can't create textureimage\n");
}

// The render target functions follow the same contract as the textures: a finished object, or null
// after the error.
TextureRender *RenderManager::createTextureRender2D(int width, int height, int flags) {
    return created(
        create_texture_render(),
        [&](TextureRender *t) { return t->create2D(width, height, flags); },
        "RenderManager::createTextureRender2D(): can't create texturerender\n");
}

TextureRender *RenderManager::createTextureRender3D(int width, int height, int depth, int flags) {
    return created(
        create_texture_render(),
        [&](TextureRender *t) { return t->create3D(width, height, depth, flags); },
        "RenderManager::createTextureRender3D(): can't create texturerender\n");
}

TextureRender *RenderManager::createTextureRenderCube(int width, int height, int flags) {
    return created(
        create_texture_render(),
        [&](TextureRender *t) { return t->createCube(width, height, flags); },
        "RenderManager::createTextureRenderCube(): can't create texturerender\n");
}

TextureRender *RenderManager::createTextureRender2DArray(int width, int height, int layers,
                                                         int flags) {
    return created(
        create_texture_render(),
        [&](TextureRender *t) { return t->create2DArray(width, height, layers, flags); },
        "RenderManager::createTextureRender2DArray(): can't create texturerender\n");
}

/* The registry.
 */

void RenderManager::addRenderPtr(RenderPtrBase *ptr) {
    SpinLockGuard guard(lock);
    // A handle that already has a manager, this one or another, is left alone: linking it twice
    // would overwrite its links and break the list it is in.
    if (ptr->manager)
        return;
    ptr->manager = this;
    ptr->prev = nullptr;
    ptr->next = cache->first_render_ptr;
    // The former head gets its back link before it is replaced. Adding A, B and C gives the list
    // C, B, A.
    if (ptr->next)
        ptr->next->prev = ptr;
    cache->first_render_ptr = ptr;
    cache->num_render_ptrs++;
}

// A handle of another manager is not in this registry.
void RenderManager::removeRenderPtr(RenderPtrBase *ptr) {
    SpinLockGuard guard(lock);
    // This also makes a second removal harmless to the list, as the first one clears the manager.
    if (ptr->manager != this)
        return;
    // Only the head has no prev. From C, B, A, removing B joins C to A, while removing C moves the
    // head to B.
    if (ptr->prev)
        ptr->prev->next = ptr->next;
    else
        cache->first_render_ptr = ptr->next;
    if (ptr->next)
        ptr->next->prev = ptr->prev;
    // With the manager cleared the handle can be added again.
    ptr->manager = nullptr;
    ptr->prev = ptr->next = nullptr;
    cache->num_render_ptrs--;
}

int RenderManager::getNumRenderPtrs() const {
    SpinLockGuard guard(lock);
    return cache->num_render_ptrs;
}

/* Loading by name. A new entry may read its stand-in, or its file, while the lock is held. The
 * handle takes its reference after the lock: it finds the entry through the engine's manager.
 */

namespace {

// The handle of the entry that find gives under the lock.
template <class Handle, class Find>
Handle loaded(SpinLock &lock, Find find) {
    // The inner block ends the guard before the handle is made, and only the number leaves it.
    // While find reads a file, other threads that load by name or register a handle spin until it
    // is done.
    int id;
    {
        SpinLockGuard guard(lock);
        id = find();
    }
    return Handle(id);
}

} // namespace

// A unique load adds an entry of its own on each call, while a shared one goes through the name.
// The 1 or 0 is the entry's unique argument.
RenderSharedPtr<Mesh> RenderManager::loadMesh(const char *name, int unique) {
    auto &table = cache->meshes;
    return loaded<RenderSharedPtr<Mesh>>(
        lock, [&] { return unique ? table.addUnique(name, 1) : table.find(name, 0); });
}

RenderSharedPtr<Mesh> RenderManager::loadMesh(const char *name, Mesh *mesh) {
    // Handed over before the lock is taken, as the other overload takes it itself.
    if (mesh == nullptr)
        return loadMesh(name, 0);
    auto &table = cache->meshes;
    return loaded<RenderSharedPtr<Mesh>>(lock, [&] {
        // A name already in the table keeps its entry and mesh, and the given mesh goes into a new
        // unique entry. A free name is taken by the new entry. The lookup and adopt share one hold
        // of the lock, so no other load by name can get the entry before it has its mesh.
        int id = table.getNames().find(String(name)) != nullptr ? table.addUnique(name, 1)
                                                                : table.find(name, 1);
        table[id].adopt(mesh);
        return id;
    });
}

RenderSharedPtr<MeshSkinned> RenderManager::loadMeshSkinned(const char *name, int unique) {
    auto &table = cache->meshes_skinned;
    return loaded<RenderSharedPtr<MeshSkinned>>(
        lock, [&] { return unique ? table.addUnique(name, 1) : table.find(name, 0); });
}

// The mode is that of a newly made entry, which starts as an empty mesh and reads no file.
RenderSharedPtr<MeshDynamic> RenderManager::loadMeshDynamic(const char *name, int mode) {
    return loaded<RenderSharedPtr<MeshDynamic>>(
        lock, [&] { return cache->meshes_dynamic.find(name, mode); });
}

RenderSharedPtr<Texture> RenderManager::loadTexture(const char *name, int flags) {
    return loaded<RenderSharedPtr<Texture>>(lock,
                                            [&] { return cache->textures.find(name, flags); });
}

// Returns a stream handle, not a shared one, as the texture may be null for some time after this
// call.
RenderStreamPtr<Texture> RenderManager::loadTextureStream(const char *name, int flags) {
    return loaded<RenderStreamPtr<Texture>>(
        lock, [&] { return cache->textures_stream.find(name, flags); });
}

/* The per-kind functions, on the kind's table.
 */

void RenderManager::retainMesh(int id) {
    // The number is the one the load function put in the handle. Retaining and dropping must
    // balance, and a number must not be used once its reference is gone.
    cache->meshes.retain(id);
}

void RenderManager::releaseMesh(int id) {
    cache->meshes.drop(id);
}

void RenderManager::reloadMesh(int id) {
    cache->meshes.reloadEntry(id);
}

int RenderManager::isMeshLoaded(int id) {
    return cache->meshes.isLoaded(id);
}

Mesh *RenderManager::forceMesh(int id) {
    return cache->meshes.resolveForce(id);
}

Mesh *RenderManager::getMeshInfo(int id) {
    return cache->meshes.resolveInfo(id);
}

Mesh *RenderManager::getMesh(int id) {
    return cache->meshes.resolve(id);
}

void RenderManager::retainMeshSkinned(int id) {
    cache->meshes_skinned.retain(id);
}

void RenderManager::releaseMeshSkinned(int id) {
    cache->meshes_skinned.drop(id);
}

void RenderManager::reloadMeshSkinned(int id) {
    cache->meshes_skinned.reloadEntry(id);
}

int RenderManager::isMeshSkinnedLoaded(int id) {
    return cache->meshes_skinned.isLoaded(id);
}

MeshSkinned *RenderManager::forceMeshSkinned(int id) {
    return cache->meshes_skinned.resolveForce(id);
}

MeshSkinned *RenderManager::getMeshSkinnedInfo(int id) {
    return cache->meshes_skinned.resolveInfo(id);
}

MeshSkinned *RenderManager::getMeshSkinned(int id) {
    return cache->meshes_skinned.resolve(id);
}

void RenderManager::retainMeshDynamic(int id) {
    cache->meshes_dynamic.retain(id);
}

void RenderManager::releaseMeshDynamic(int id) {
    cache->meshes_dynamic.drop(id);
}

void RenderManager::reloadMeshDynamic(int id) {
    cache->meshes_dynamic.reloadEntry(id);
}

int RenderManager::isMeshDynamicLoaded(int id) {
    return cache->meshes_dynamic.isLoaded(id);
}

MeshDynamic *RenderManager::forceMeshDynamic(int id) {
    return cache->meshes_dynamic.resolveForce(id);
}

MeshDynamic *RenderManager::getMeshDynamicInfo(int id) {
    return cache->meshes_dynamic.resolveInfo(id);
}

MeshDynamic *RenderManager::getMeshDynamic(int id) {
    return cache->meshes_dynamic.resolve(id);
}

void RenderManager::retainTexture(int id) {
    cache->textures.retain(id);
}

void RenderManager::releaseTexture(int id) {
    cache->textures.drop(id);
}

void RenderManager::reloadTexture(int id) {
    cache->textures.reloadEntry(id);
}

int RenderManager::isTextureLoaded(int id) {
    return cache->textures.isLoaded(id);
}

Texture *RenderManager::forceTexture(int id) {
    return cache->textures.resolveForce(id);
}

Texture *RenderManager::getTextureInfo(int id) {
    return cache->textures.resolveInfo(id);
}

Texture *RenderManager::getTexture(int id) {
    return cache->textures.resolve(id);
}

void RenderManager::retainTextureStream(int id) {
    cache->textures_stream.retain(id);
}

void RenderManager::releaseTextureStream(int id) {
    cache->textures_stream.drop(id);
}

int RenderManager::isTextureStreamLoaded(int id) {
    return cache->textures_stream.isLoaded(id);
}

Texture *RenderManager::forceTextureStream(int id) {
    return cache->textures_stream.resolveForce(id);
}

Texture *RenderManager::getTextureStream(int id) {
    return cache->textures_stream.resolve(id);
}

/* The cache passes. A handle's lost() only frees graphics objects (a RenderClearPtr deletes its
 * render target), so the registry does not change while it is walked.
 */

namespace {

// Pauses the frame timer while the files are read again.
template <class F>
void withoutFps(F f) {
    // The pointer is read once, so the stop and the start reach the same object. Without an app f
    // still runs.
    App *app = engine_globals.app;
    if (app)
        app->stopFps();
    f();
    if (app)
        app->startFps();
}

} // namespace

void RenderManager::update() {
    // Without a render object the budgets are worked out from 0.
    int memory = engine_globals.render ? engine_globals.render->getGPUMemory() : 0;
    int frame = engine_globals.frame;
    // Skinned and dynamic meshes are left out of the pass, as their entries are not evicted. Both
    // texture tables are given the same budget.
    cache->meshes.update(RenderCacheTable<RenderManagedMesh>::budget(memory, 4), frame);
    uint64_t textures = RenderCacheTable<RenderManagedTexture>::budget(memory, 2);
    cache->textures.update(textures, frame);
    cache->textures_stream.update(textures, frame);
}

void RenderManager::deviceLost() {
    // next is read after lost() returns. A handle that left the registry inside lost() would have
    // its next cleared by removeRenderPtr, and the walk would end there, skipping the rest.
    for (RenderPtrBase *ptr = cache->first_render_ptr; ptr; ptr = ptr->next)
        ptr->lost();
    cache->forEach([](auto &table, const char *) { table.deviceLost(); });
}

// Does not pause the frame timer itself, so that reload_resources can reload meshes and textures
// within a single pause.
void RenderManager::reload_meshes() {
    cache->meshes.reload();
    cache->meshes_skinned.reload();
    cache->meshes_dynamic.reload();
}

void RenderManager::reload_textures() {
    cache->textures.reload();
    cache->textures_stream.reload();
}

void RenderManager::reloadMeshes() {
    withoutFps([this] { reload_meshes(); });
}

void RenderManager::reloadTextures() {
    withoutFps([this] { reload_textures(); });
}

void RenderManager::purge() {
    cache->forEach([](auto &table, const char *) { table.purge(); });
}

size_t RenderManager::getMeshesMemory() const {
    return cache->meshes.getMemory() + cache->meshes_skinned.getMemory() +
           cache->meshes_dynamic.getMemory();
}

size_t RenderManager::getTexturesMemory() const {
    return cache->textures.getMemory() + cache->textures_stream.getMemory();
}

/* The console commands. Only the first argument chooses what reloads; every one must be a
 * known word, or nothing reloads.
 */

void RenderManager::reload_resources(int argc, char **argv) {
    // Starts at 1 because argv[0] is the command's own name. All words are checked before anything
    // reloads, so "mesh foo" only warns.
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "mesh") != 0 && strcmp(argv[i], "texture") != 0) {
            Log::warning("Available arguments are: mesh, texture\n");
            return;
        }
    }
    withoutFps([&] {
        // No argument reloads both kinds, and "texture mesh" reloads textures alone. Testing argc
        // first keeps strcmp from an argument that isn't there.
        if (argc < 2 || strcmp(argv[1], "mesh") == 0)
            reload_meshes();
        if (argc < 2 || strcmp(argv[1], "texture") == 0)
            reload_textures();
    });
}

void RenderManager::info() const {
    int line = 0;
    cache->forEach([&](auto &table, const char *) {
        // Each line is a format taking two ints and a string in this order, so a changed line must
        // keep these types. The temporary string lives until the call returns.
        Log::message(CACHE_INFO_LINES[line++], table.getEntries().size(), table.getNumLoaded(),
                     String::memory(table.getMemory()).get());
    });
}

namespace {

// A loaded texture also shows its format and size; listing it counts as using it.
template <class Entry>
void listEntry(const char *name, Entry &entry) {
    // Kept in a local because the pointer taken from it is used in later statements.
    StringStack<256> text = String::memory(entry.get_memory());
    const char *memory = text.get();
    // The branch must be decided at compile time: for a mesh entry resolveForce does not give a
    // Texture, and the body would not compile.
    if constexpr (std::is_base_of_v<RenderTextureFile, Entry>) {
        // Unloaded entries skip this part, so listing does not cause their files to be read.
        if (entry.isLoaded()) {
            Texture *texture = entry.resolveForce();
            Log::message("%s: %s %dx%d %s\n", name, texture->getFormatName(), texture->getWidth(),
                         texture->getHeight(), memory);
            return;
        }
    }
    Log::message("%s: %s\n", name, memory);
}

} // namespace

// Per table with named entries: its heading and one line per name, in name order.
void RenderManager::list() const {
    withoutFps([this] {
        cache->forEach([](auto &table, const char *heading) {
            if (table.getNames().size() == 0)
                return;
            Log::message("%s\n", heading);
            // The map gives the name and the entry's number in the table. The name is passed along
            // because a dynamic mesh entry does not hold its own.
            for (auto node = table.getNames().begin(); node != table.getNames().end(); ++node)
                listEntry(node->key.get(), table[node->data]);
        });
    });
}
