#include "render/core/RenderManager.h"

#include "corelib/ConsoleVariable.h"
#include "corelib/Log.h"
#include "corelib/String.h"
#include "render/core/RenderPtr.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureImage.h"
#include "render/resources/TextureRender.h"

#include <cstring>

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
    if (object && create(object))
        return object;
    Log::error("%s", message);
    delete object;
    return nullptr;
}

} // namespace

/* The registry of render-object handles, and the tables of the resource caches once they
 * exist. The handles are linked through themselves, so that joining and leaving it costs no
 * allocation: scene objects copy their handles often.
 */
struct RenderManager::Cache {
    RenderPtrBase *first_render_ptr = nullptr;
    int num_render_ptrs = 0;
};

RenderManager::RenderManager() : cache(new Cache()) {
    commands.add("render_manager_reload", "reload render manager's resources",
                 new ConsoleCommand_Args<RenderManager>(this, &RenderManager::reload_resources));
    commands.add("render_manager_info", "print render manager information",
                 new ConsoleCommand_Const<RenderManager>(this, &RenderManager::info));
    commands.add("render_manager_list", "print render manager files",
                 new ConsoleCommand_Const<RenderManager>(this, &RenderManager::list));
}

RenderManager::~RenderManager() {
    purge();
    for (RenderPtrBase *ptr = cache->first_render_ptr; ptr; ptr = ptr->next)
        ptr->manager = nullptr;
    delete cache;
}

/* The factory.
 */

App *RenderManager::createAppWindow() {
    return create_app_window();
}

Render *RenderManager::createRender() {
    return create_render();
}

Gui *RenderManager::createGui(const char *path) {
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

TextureImage *RenderManager::createTextureImage(const Image &image, int flags) {
    return created(
        create_texture_image(), [&](TextureImage *t) { return t->setImage(image, flags); },
        "RenderManager::createTextureImage(): can't create textureimage\n");
}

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
    if (ptr->manager)
        return;
    ptr->manager = this;
    ptr->prev = nullptr;
    ptr->next = cache->first_render_ptr;
    if (ptr->next)
        ptr->next->prev = ptr;
    cache->first_render_ptr = ptr;
    cache->num_render_ptrs++;
}

// A handle of another manager is not in this registry.
void RenderManager::removeRenderPtr(RenderPtrBase *ptr) {
    SpinLockGuard guard(lock);
    if (ptr->manager != this)
        return;
    if (ptr->prev)
        ptr->prev->next = ptr->next;
    else
        cache->first_render_ptr = ptr->next;
    if (ptr->next)
        ptr->next->prev = ptr->prev;
    ptr->manager = nullptr;
    ptr->prev = ptr->next = nullptr;
    cache->num_render_ptrs--;
}

int RenderManager::getNumRenderPtrs() const {
    SpinLockGuard guard(lock);
    return cache->num_render_ptrs;
}

/* The cache passes; with the caches empty only the handles have something to do. A handle's
 * lost() only frees graphics objects (a RenderClearPtr deletes its render target), so the
 * registry does not change while it is walked.
 */

void RenderManager::update() {}

void RenderManager::deviceLost() {
    for (RenderPtrBase *ptr = cache->first_render_ptr; ptr; ptr = ptr->next)
        ptr->lost();
}

void RenderManager::reloadMeshes() {}

void RenderManager::reloadTextures() {}

void RenderManager::purge() {}

size_t RenderManager::getMeshesMemory() const {
    return 0;
}

size_t RenderManager::getTexturesMemory() const {
    return 0;
}

/* The console commands. Only the first argument chooses what reloads; every one must be a
 * known word, or nothing reloads.
 */

void RenderManager::reload_resources(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "mesh") != 0 && strcmp(argv[i], "texture") != 0) {
            Log::warning("Available arguments are: mesh, texture\n");
            return;
        }
    }
    if (argc < 2 || strcmp(argv[1], "mesh") == 0)
        reloadMeshes();
    if (argc < 2 || strcmp(argv[1], "texture") == 0)
        reloadTextures();
}

void RenderManager::info() const {
    for (const char *line : CACHE_INFO_LINES)
        Log::message(line, 0, 0, String::memory(0).get());
}

// Per table with named entries: its heading and one line per name; the empty caches list none.
void RenderManager::list() const {}
