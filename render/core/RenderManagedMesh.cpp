#include "render/core/RenderManagedMesh.h"

#include "corelib/ConsoleVariable.h"
#include "render/core/RenderManager.h"

namespace {

ConsoleVariableBool render_use_vertex_float("render_use_vertex_float",
                                            "use floating point vertex format\n"
                                            "0 is not to use floating point vertex format\n"
                                            "1 is to use floating point vertex format\n",
                                            1, 0);
ConsoleVariableBool render_manager_create_meshes("render_manager_create_meshes",
                                                 "create meshes at world loading\n"
                                                 "0 is not to create meshes\n"
                                                 "1 is to create meshes",
                                                 1, 0);
ConsoleVariableBool render_manager_create_dummy_meshes("render_manager_create_dummy_meshes",
                                                       "create dummy meshes at world loading\n"
                                                       "0 is not to create dummy meshes\n"
                                                       "1 is to create dummy meshes\n",
                                                       1, 1);

// Meshes are queued before textures, the larger ones first.
constexpr int MESH_PRIORITY = -2;
// An entry not drawn for longer than this many frames may be evicted.
constexpr int MESH_EVICT_FRAMES = 128;

int createMeshes() {
    return *render_manager_create_meshes.get();
}

RenderManager *manager() {
    return engine_globals.render_manager;
}

} // namespace

/* Mesh files.
 */

RenderManagedMesh::RenderManagedMesh(const char *name, int unique) : name(name), unique(unique) {
    // A unique entry reads nothing here and loads at its first resolve. For the others makeDummy
    // loads the whole mesh when create_dummy gives null, as it does with
    // render_manager_create_meshes on.
    if (unique || *render_manager_create_dummy_meshes.get() == 0)
        return;
    makeDummy();
    if (resource)
        resource->create();
}

// The base destructor frees nothing, so the entry must release its meshes here.
RenderManagedMesh::~RenderManagedMesh() {
    release();
}

// A file that cannot be read gives an empty mesh; Mesh::load has said why.
Mesh *RenderManagedMesh::load() {
    Mesh *mesh = manager()->createMesh();
    mesh->setVertexFloat(*render_use_vertex_float.get());
    mesh->load(name.get());
    return mesh;
}

Mesh *RenderManagedMesh::create_dummy() {
    if (dummy || createMeshes() || unique)
        return dummy;
    dummy = manager()->createMesh();
    dummy->info(name.get());
    return dummy;
}

Mesh *RenderManagedMesh::load_stream(int wait) {
    if (createMeshes())
        return load();
    // The squared radius is the queue weight: a radius of 3 gives 9, one of 10 gives 100.
    float radius = dummy ? dummy->getBoundSphere().getRadius() : 0.0f;
    return RenderCacheFile::stream(name.get(), MESH_PRIORITY, radius * radius, wait) ? load()
                                                                                     : nullptr;
}

void RenderManagedMesh::release() {
    delete dummy;
    dummy = nullptr;
    RenderManaged<Mesh>::release();
    RenderCacheFile::remove(name.get());
}

void RenderManagedMesh::device_lost() {
    if (dummy)
        dummy->destroy();
    RenderManaged<Mesh>::device_lost();
}

void RenderManagedMesh::reload() {
    if (unique)
        return;
    delete dummy;
    dummy = nullptr;
    if (isLoaded()) {
        release();
        // The release left the entry empty, so this loads directly and does not wait on the queue.
        resolveForce();
        if (createMeshes())
            resource->create();
    } else {
        state = STATE_EMPTY;
    }
    if (*render_manager_create_dummy_meshes.get()) {
        makeDummy();
        if (resource)
            resource->create();
    }
}

// The stand-in stays, so the next normal resolve shows it and streams the file anew.
void RenderManagedMesh::update(uint64_t *total, uint64_t budget, int turn) {
    (void)turn;
    // An entry stamped at frame 100 stays through frame 228 and may go from 229, if the table is
    // still over budget.
    if (unique || createMeshes() || !isLoaded() || frame() - stamp <= MESH_EVICT_FRAMES ||
        *total <= budget)
        return;
    *total -= get_memory();
    RenderManaged<Mesh>::release();
}

/* Skinned mesh files.
 */

RenderManagedMeshSkinned::RenderManagedMeshSkinned(const char *name, int unique)
    : name(name), unique(unique) {
    if (!unique)
        load_now(1);
}

RenderManagedMeshSkinned::~RenderManagedMeshSkinned() {
    release();
}

MeshSkinned *RenderManagedMeshSkinned::load() {
    MeshSkinned *mesh = manager()->createMeshSkinned();
    mesh->load(name.get());
    return mesh;
}

// Overwrites resource without deleting it, so a caller must release the old mesh first.
void RenderManagedMeshSkinned::load_now(int create) {
    {
        SpinLockGuard guard(lock);
        loaded(load());
        stamp = frame();
    }
    if (create)
        resource->create();
}

// The users' animation instances are ids into the mesh: the new mesh gets as many.
void RenderManagedMeshSkinned::reload() {
    if (unique || !isLoaded())
        return;
    // Read before the release, which deletes the mesh that holds the count.
    int instances = resource->getNumInstances();
    release();
    load_now(createMeshes());
    while (resource->getNumInstances() < instances)
        resource->addInstance();
}

/* Shared dynamic meshes.
 */

RenderManagedMeshDynamic::RenderManagedMeshDynamic(const char *name, int mode) : mode(mode) {
    (void)name;
}

RenderManagedMeshDynamic::~RenderManagedMeshDynamic() {
    release();
}

MeshDynamic *RenderManagedMeshDynamic::load() {
    return manager()->createMeshDynamic(mode);
}
