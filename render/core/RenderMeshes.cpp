// The render's built-in meshes, which previews and widgets draw a material on.

#include "render/core/Render.h"

#include "platform/EngineGlobals.h"
#include "render/core/RenderManager.h"
#include "render/resources/Mesh.h"

namespace {

constexpr float MESH_BOX_SIZE = 2.0f;
constexpr float MESH_SPHERE_RADIUS = 1.0f;
constexpr int MESH_SPHERE_STACKS = 18;
constexpr int MESH_SPHERE_SLICES = 36;
constexpr float MESH_DODECAHEDRON_RADIUS = 1.0f;

} // namespace

Mesh *Render::getBoxMesh() {
    return get_mesh(MESH_BOX);
}

Mesh *Render::getSphereMesh() {
    return get_mesh(MESH_SPHERE);
}

Mesh *Render::getDodecahedronMesh() {
    return get_mesh(MESH_DODECAHEDRON);
}

// Builds the mesh on the first request for its kind and keeps it in the slot. The slot is held by
// reference, so storing to mesh fills it; while there is no manager or createMesh gives null, it
// stays null and a later call tries again.
Mesh *Render::get_mesh(int kind) {
    Mesh *&mesh = meshes[kind];
    if (mesh != nullptr || engine_globals.render_manager == nullptr)
        return mesh;
    mesh = engine_globals.render_manager->createMesh();
    if (mesh == nullptr)
        return nullptr;
    switch (kind) {
    case MESH_BOX:
        mesh->addBoxSurface(vec3(MESH_BOX_SIZE));
        break;
    case MESH_SPHERE:
        mesh->addSphereSurface(MESH_SPHERE_RADIUS, MESH_SPHERE_STACKS, MESH_SPHERE_SLICES);
        break;
    default:
        mesh->addDodecahedronSurface(MESH_DODECAHEDRON_RADIUS);
        break;
    }
    return mesh;
}

// Calls destroy on each mesh but keeps the objects in their slots, so get_mesh goes on returning
// the same pointers.
void Render::release_meshes() {
    for (Mesh *mesh : meshes) {
        if (mesh != nullptr)
            mesh->destroy();
    }
}

void Render::delete_meshes() {
    // Taken by reference so that the null reaches the slot: get_mesh then builds a new mesh
    // instead of returning a deleted one.
    for (Mesh *&mesh : meshes) {
        delete mesh;
        mesh = nullptr;
    }
}
