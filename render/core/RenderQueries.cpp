// The render object's occlusion queries and the shared dynamic mesh that objects draw their
// bounding boxes with while a query runs.

#include "render/core/Render.h"

#include "platform/EngineGlobals.h"
#include "render/core/RenderManager.h"
#include "render/resources/MeshDynamic.h"

namespace {

// A bounding box vertex: one position of four floats.
constexpr MeshDynamicAttribute QUERY_MESH_FORMAT[] = {{0, MeshDynamic::TYPE_FLOAT, 4}};

// The shared mesh is streamed: every object that draws with it rewrites it.
constexpr int QUERY_MESH_MODE = 1;

} // namespace

MeshDynamic *Render::getDynamicMesh() {
    if (dynamic_mesh == nullptr && engine_globals.render_manager) {
        dynamic_mesh = engine_globals.render_manager->createMeshDynamic(QUERY_MESH_MODE);
        if (dynamic_mesh)
            dynamic_mesh->setVertexFormat(QUERY_MESH_FORMAT, 1);
    }
    return dynamic_mesh;
}

void Render::destroy_queries(int release) {
    if (dynamic_mesh && release)
        dynamic_mesh->destroy();
    delete dynamic_mesh;
    dynamic_mesh = nullptr;
}
