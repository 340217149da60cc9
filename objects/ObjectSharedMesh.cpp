/*
 * Binds an object's handle to a named mesh on first use and returns that mesh in the vertex format
 * the caller is about to write.
 */
#include "objects/ObjectSharedMesh.h"

#include "platform/EngineGlobals.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderManager.h"

#include <cstring>

namespace {

int shared_mesh_has_format(const MeshDynamic *mesh, const MeshDynamicAttribute *format, int num) {
    // The count is compared first, so memcmp runs only over arrays of equal length.
    return mesh->getNumAttributes() == num &&
           std::memcmp(mesh->getAttributes(), format, sizeof(MeshDynamicAttribute) * num) == 0;
}

} // namespace

MeshDynamic *objectSharedMesh(RenderSharedPtr<MeshDynamic> &handle, const char *name, int mode,
                              const MeshDynamicAttribute *format, int num) {
    RenderManager *manager = engine_globals.render_manager;
    if (handle.getId() == -1 && manager != nullptr)
        handle = manager->loadMeshDynamic(name, mode);
    MeshDynamic *mesh = handle.get();
    // A matching mesh keeps its vertices; after a change of format the caller finds it empty and
    // has to build it again.
    if (mesh != nullptr && !shared_mesh_has_format(mesh, format, num)) {
        mesh->setVertexFormat(format, num);
        mesh->clearVertex();
        mesh->clearIndices();
    }
    return mesh;
}
