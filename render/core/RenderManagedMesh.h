/* RenderManagedMesh, RenderManagedMeshSkinned and RenderManagedMeshDynamic: the entries of the
 * render manager's three mesh caches.
 *
 * - A mesh file's entry shows a stand-in made from the file's header (bounds and surface names,
 *   all that bound queries and surface lookups need) while the file streams in on the file
 *   system's thread; it is evicted back to that stand-in when it has not been drawn for 128
 *   frames while the mesh table is over budget. With render_manager_create_meshes on, and for
 *   unique entries, there is no stand-in: the file is read at once and kept.
 * - A skinned mesh file is read when its entry is made (unique entries at first use), never
 *   evicted, and keeps its number of animation instances across a reload.
 * - A shared dynamic mesh is created empty, in its usage mode, at first use.
 *
 * Rules of use: as for every cache entry (RenderManaged.h); the meshes come from the engine's
 * render manager, which must exist while entries are made and loaded.
 */

#pragma once

#include "corelib/String.h"
#include "render/core/RenderManaged.h"
#include "render/resources/Mesh.h"
#include "render/resources/MeshDynamic.h"
#include "render/resources/MeshSkinned.h"

class RenderManagedMesh : public RenderManaged<Mesh> {
public:
    RenderManagedMesh(const char *name, int unique);
    ~RenderManagedMesh() override;

    const char *getName() const { return name.get(); }
    Mesh *getDummy() const { return dummy; }
    // A new entry made unique takes a mesh made elsewhere as its loaded resource.
    void adopt(Mesh *mesh) {
        SpinLockGuard guard(lock);
        loaded(mesh);
    }

    Mesh *load() override;
    Mesh *create_dummy() override;
    Mesh *load_stream(int wait) override;
    void release() override;
    void device_lost() override;
    void reload() override;
    void update(uint64_t *total, uint64_t budget, int turn) override;

private:
    String name;
    int unique;
    Mesh *dummy = nullptr;
};

class RenderManagedMeshSkinned : public RenderManaged<MeshSkinned> {
public:
    RenderManagedMeshSkinned(const char *name, int unique);
    ~RenderManagedMeshSkinned() override;

    const char *getName() const { return name.get(); }

    MeshSkinned *load() override;
    void reload() override;

private:
    // Reads the file under the entry's lock, then makes its buffers when create is set: always
    // for a new entry, on a reload only while meshes are made at once.
    void load_now(int create);

    String name;
    int unique;
};

class RenderManagedMeshDynamic : public RenderManaged<MeshDynamic> {
public:
    // The name lives only in the table's name map.
    RenderManagedMeshDynamic(const char *name, int mode);
    ~RenderManagedMeshDynamic() override;

    MeshDynamic *load() override;

private:
    int mode;
};
