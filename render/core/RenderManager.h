/* RenderManager: the factory of a graphics back end, through which the engine obtains every
 * object of it: the window, the render object, the GUI, Flash players, shaders, queries,
 * meshes, terrain, grass, particles, billboards, textures and render targets.
 *
 * The base is abstract; each back end derives its factory and implements the create_*
 * operations with objects of its own classes (the null back end's NULLRenderManager, the
 * OpenGL and Direct3D ones). The public create* operations forward to them; createGui without a
 * path takes the default skin directory "core/gui/". The texture and render-target creators
 * make the empty object and create it: a creation that fails is logged ("can't create ...")
 * and gives null, which every caller takes as "not now" (a frame-texture pool leaves its entry
 * empty and asks again next frame, a managed texture keeps its placeholder). createTexture
 * alone drops the sRGB flag (bit 0) while render_use_srgb is 0.
 *
 * The manager also keeps the registry of live render-object handles (RenderPtr.h), which
 * deviceLost walks, and the five resource caches (RenderCacheTable.h) of mesh files, skinned
 * mesh files, shared dynamic meshes, texture files and streamed texture files, with the
 * commands "render_manager_reload", "render_manager_info" and "render_manager_list".
 *
 * The load operations find an entry by its name, or make it, and give a handle holding one
 * reference (RenderSharedPtr.h); a unique mesh load makes an entry no name finds. The passes:
 * update evicts idle meshes and textures while their table is over its budget (a quarter and
 * a half of the GPU memory; nothing while the memory is unknown, reported as 0), deviceLost
 * makes the handles and entries forget their graphics-API objects, the reloads read the files
 * again, and purge drops loaded entries that nothing refers to.
 *
 * Rules of use:
 * - The engine makes one, chosen by video_app, keeps it in its render_manager global from init
 *   (which it calls once; 0 makes it try the next back end) until late in shutdown, after the
 *   window and the render object.
 * - The caller owns what the factory gives. The factory and the creators take no lock; the
 *   registry and the caches' tables are changed under the manager's spin lock (the loads), and
 *   entries are resolved under their own. Everything else runs on the main thread.
 * - Handles reach the engine's manager (engine_globals.render_manager): load through that one.
 */

#pragma once

#include "corelib/ConsoleCommand.h"
#include "corelib/SpinLock.h"

#include "render/core/RenderSharedPtr.h"

#include <cstddef>

class App;
class Billboards;
class Flash;
class Grass;
class Gui;
class Image;
class Mesh;
class MeshDynamic;
class MeshSkinned;
class Particles;
class Query;
class Render;
template <class Entry>
class RenderCacheTable;
class RenderPtrBase;
class Shader;
class Terrain;
class Texture;
class TextureImage;
class TextureRender;

class RenderManager {
public:
    RenderManager();
    virtual ~RenderManager();
    RenderManager(const RenderManager &) = delete;
    RenderManager &operator=(const RenderManager &) = delete;

    // 1 when the back end can be used.
    virtual int init() = 0;

    App *createAppWindow();
    Render *createRender();
    Gui *createGui(const char *path);
    Flash *createFlash(const char *name);
    Shader *createShader();
    Query *createQuery();
    Mesh *createMesh();
    MeshSkinned *createMeshSkinned();
    MeshDynamic *createMeshDynamic(int mode);
    Terrain *createTerrain();
    Grass *createGrass();
    Particles *createParticles();
    Billboards *createBillboards();

    // format is an image format id (Image::IMAGE_FORMAT_*); null after a logged failure.
    Texture *createTexture(const Image &image, int flags);
    Texture *createTexture2D(int width, int height, int format, int flags);
    Texture *createTexture3D(int width, int height, int depth, int format, int flags);
    Texture *createTextureCube(int width, int height, int format, int flags);
    Texture *createTexture2DArray(int width, int height, int layers, int format, int flags);
    TextureImage *createTextureImage(const Image &image, int flags);
    TextureRender *createTextureRender2D(int width, int height, int flags);
    TextureRender *createTextureRender3D(int width, int height, int depth, int flags);
    TextureRender *createTextureRenderCube(int width, int height, int flags);
    TextureRender *createTextureRender2DArray(int width, int height, int layers, int flags);

    // The registry of render-object handles.
    void addRenderPtr(RenderPtrBase *ptr);
    void removeRenderPtr(RenderPtrBase *ptr);
    int getNumRenderPtrs() const;

    // The caches. A second load of a name ignores its other arguments.
    RenderSharedPtr<Mesh> loadMesh(const char *name, int unique);
    /* A mesh made elsewhere, which the cache then owns: the name's entry holds it when the name
     * had none, else an entry of its own that no name finds (the meshes that handles of the
     * name resolved stay valid). It is never reloaded from a file or evicted. Null loads the
     * name's file.
     */
    RenderSharedPtr<Mesh> loadMesh(const char *name, Mesh *mesh);
    RenderSharedPtr<MeshSkinned> loadMeshSkinned(const char *name, int unique);
    RenderSharedPtr<MeshDynamic> loadMeshDynamic(const char *name, int mode);
    RenderSharedPtr<Texture> loadTexture(const char *name, int flags);
    RenderStreamPtr<Texture> loadTextureStream(const char *name, int flags);

    /* Per kind, by the id a handle holds: add or drop a reference (dropping the last releases
     * the resource), reload the entry, 1 when it is loaded, and the forced, placeholder and
     * normal resolves (RenderManaged.h). An id without an entry, -1 among them, does nothing
     * and gives null or 0. References are counted on the main thread; the resolves may run on
     * any thread.
     */
    void retainMesh(int id);
    void releaseMesh(int id);
    void reloadMesh(int id);
    int isMeshLoaded(int id);
    Mesh *forceMesh(int id);
    Mesh *getMeshInfo(int id);
    Mesh *getMesh(int id);

    void retainMeshSkinned(int id);
    void releaseMeshSkinned(int id);
    void reloadMeshSkinned(int id);
    int isMeshSkinnedLoaded(int id);
    MeshSkinned *forceMeshSkinned(int id);
    MeshSkinned *getMeshSkinnedInfo(int id);
    MeshSkinned *getMeshSkinned(int id);

    void retainMeshDynamic(int id);
    void releaseMeshDynamic(int id);
    void reloadMeshDynamic(int id);
    int isMeshDynamicLoaded(int id);
    MeshDynamic *forceMeshDynamic(int id);
    MeshDynamic *getMeshDynamicInfo(int id);
    MeshDynamic *getMeshDynamic(int id);

    void retainTexture(int id);
    void releaseTexture(int id);
    void reloadTexture(int id);
    int isTextureLoaded(int id);
    Texture *forceTexture(int id);
    Texture *getTextureInfo(int id);
    Texture *getTexture(int id);

    // A streamed texture has no stand-in and is reloaded only with its table; getTextureStream
    // gives null until the file has arrived.
    void retainTextureStream(int id);
    void releaseTextureStream(int id);
    int isTextureStreamLoaded(int id);
    Texture *forceTextureStream(int id);
    Texture *getTextureStream(int id);

    // The table of an entry class (RenderManagedMesh ... RenderStreamTexture).
    template <class Entry>
    RenderCacheTable<Entry> &getTable();

    // The per-frame eviction pass over the caches.
    void update();
    // Tells every registered handle that the graphics device is lost.
    void deviceLost();
    void reloadMeshes();
    void reloadTextures();
    // Drops loaded resources that nothing refers to any more.
    void purge();
    size_t getMeshesMemory() const;
    size_t getTexturesMemory() const;

protected:
    virtual App *create_app_window() = 0;
    virtual Render *create_render() = 0;
    virtual Gui *create_gui(const char *path) = 0;
    virtual Flash *create_flash(const char *name) = 0;
    virtual Shader *create_shader() = 0;
    virtual Query *create_query() = 0;
    virtual Mesh *create_mesh() = 0;
    virtual MeshSkinned *create_mesh_skinned() = 0;
    virtual MeshDynamic *create_mesh_dynamic(int mode) = 0;
    virtual Terrain *create_terrain() = 0;
    virtual Grass *create_grass() = 0;
    virtual Particles *create_particles() = 0;
    virtual Billboards *create_billboards() = 0;
    virtual Texture *create_texture() = 0;
    virtual TextureImage *create_texture_image() = 0;
    virtual TextureRender *create_texture_render() = 0;

private:
    struct Cache;

    // The console commands.
    void reload_resources(int argc, char **argv);
    void reload_meshes();
    void reload_textures();
    void info() const;
    void list() const;

    mutable SpinLock lock;
    Cache *cache;
    ConsoleCommands commands;
};
