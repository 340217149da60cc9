// The water plane's drawing: the shared screen grid laid over the visible water by the
// projector, and the underwater volume polygons, for the view and for the occlusion query.

#include "objects/ObjectWater.h"

#include "math/MathConstants.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderManager.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/MeshDynamic.h"

namespace {

// The shared mesh the handle names, bound to the render manager's cache entry on first use.
MeshDynamic *water_shared_mesh(RenderSharedPtr<MeshDynamic> &handle, const char *name) {
    // The result is null while there is no render manager or the load gives none, and each caller
    // tests for it. Later calls find the handle set and skip the lookup.
    MeshDynamic *mesh = handle.get();
    RenderManager *manager = engine_globals.render_manager;
    if (mesh == nullptr && manager != nullptr) {
        handle = manager->loadMeshDynamic(name, 0);
        mesh = handle.get();
    }
    return mesh;
}

// Uses the global renderer without a test; each caller has already drawn through it.
void water_count(int triangles) {
    Render *render = engine_globals.render;
    render->addTriangles(triangles);
    render->addSurfaces(1);
    render->addDips(1);
}

// Both faces of the water show; the cull mode comes back as it was.
class WaterCulling {
public:
    // The present mode is saved before it is changed. Restoring in the destructor covers early
    // returns too, such as the one in render_surface when there is no grid projection.
    explicit WaterCulling(RenderState *state) : state(state), saved(state->getCullFace()) {
        state->setCullFace(RenderState::CULL_NONE);
    }
    ~WaterCulling() { state->setCullFace(saved); }
    // A copy would restore the mode a second time, at the end of its own life, so copying is ruled
    // out.
    WaterCulling(const WaterCulling &) = delete;
    WaterCulling &operator=(const WaterCulling &) = delete;

private:
    // Borrowed, not owned: the render state must outlive the guard.
    RenderState *state;
    int saved;
};

} // namespace

vec4 ObjectWater::get_view_plane() const {
    Render *render = engine_globals.render;
    // Without a renderer the identity is used, and the plane then stays in world space.
    mat4 imodelview = render != nullptr ? render->getRenderer()->getIModelview() : mat4_identity;
    return WaterWaves::getViewPlane(getWorldTransform(), imodelview);
}

RenderSurface *ObjectWater::render(int pass, RenderSurface *surface) {
    Render *render = engine_globals.render;
    if (render == nullptr)
        return surface->next;
    // Set before either drawing function runs, because they look up parameters of the shader that
    // is current. A record with another surface number sets the shader but draws nothing.
    render->getRenderer()->setShaderSurface(pass, surface, surface->shader, surface->material);
    if (surface->surface == SURFACE_SURFACE)
        render_surface(pass);
    else if (surface->surface == SURFACE_VOLUME)
        render_volume();
    return surface->next;
}

// Flat water and refraction need no fine grid.
MeshDynamic *ObjectWater::grid_mesh(int pass) {
    // Wave heights that are all 0 choose the low grid in every pass. A single height of 0.2
    // chooses the high grid, except in the refraction pass.
    int low = waves.getAmplitude() < 1e-6f || pass == Material::PASS_REFRACTION;
    MeshDynamic *mesh = low ? water_shared_mesh(grid_low, "object_water_surface_low")
                            : water_shared_mesh(grid_high, "object_water_surface_high");
    // The grid is built only while the mesh has no vertices. Later draws, and other water that
    // holds the same shared mesh, use it as it is.
    if (mesh != nullptr && mesh->getNumVertex() == 0)
        create_grid(mesh, low ? GRID_LOW : GRID_HIGH);
    return mesh;
}

void ObjectWater::render_surface(int pass) {
    MeshDynamic *mesh = grid_mesh(pass);
    if (mesh == nullptr)
        return;
    Render *render = engine_globals.render;
    RenderRenderer *renderer = render->getRenderer();
    RenderState *state = render->getState();
    WaterCulling culling(state);
    vec4 plane = get_view_plane();
    mat4 projector;
    // The amplitude goes into the projection because waves can lift the water above its plane or
    // drop it below. When no projection comes out, nothing is drawn.
    if (!get_grid_projection(renderer->getProjection(), plane, renderer->getZNear(),
                             waves.getAmplitude(), projector))
        return;
    // The matrix is passed as 16 floats, and only when the current shader has the parameter.
    int location = state->findShaderParameter("s_water_projection");
    if (location != -1)
        state->setShaderParameterFloat(location, projector.mat, 16);
    waves.setParameters(state, renderer->getModelview() * getWorldTransform(), plane);
    waves.setSpacers(getWorldBoundBox());
    // Comes after all the parameters and before the draw, so that the draw uses this water's
    // values.
    state->flushShader();
    num_triangles[SURFACE_SURFACE] = mesh->render(MeshDynamic::PRIMITIVE_TRIANGLES, 0);
    water_count(num_triangles[SURFACE_SURFACE]);
}

MeshDynamic *ObjectWater::volume_mesh() {
    MeshDynamic *mesh = water_shared_mesh(volume, "object_water_volume");
    if (mesh == nullptr)
        return nullptr;
    const MeshDynamicAttribute format = {0, MeshDynamic::TYPE_FLOAT, 4};
    // The layout is one attribute of four floats. It is set only when the mesh has another, which
    // spares later calls the work.
    if (mesh->getNumAttributes() != 1 || mesh->getAttributes()[0].size != 4)
        mesh->setVertexFormat(&format, 1);
    // Emptied on each call because the polygons depend on the view: what an earlier draw left
    // would otherwise be drawn again.
    mesh->clearVertex();
    mesh->clearIndices();
    return mesh;
}

void ObjectWater::render_volume() {
    MeshDynamic *mesh = volume_mesh();
    if (mesh == nullptr)
        return;
    Render *render = engine_globals.render;
    RenderRenderer *renderer = render->getRenderer();
    RenderState *state = render->getState();
    // The colour mask is changed outside the inner block, so the cull mode is restored first, at
    // the end of the block, and the mask last.
    int mask = state->getBufferMask(0);
    state->setBufferMask(0, 15);
    {
        WaterCulling culling(state);
        vec4 plane = get_view_plane();
        create_volume(mesh, inverse_projection(renderer->getProjection()), plane);
        // The view may cut no volume at all. The draw and the count are then skipped, while the
        // mask and the cull mode are still restored.
        if (mesh->getNumVertex() > 0) {
            // Only the plane and the normal are passed; the wave parameters belong to the surface
            // draw.
            waves.setPlane(state, renderer->getModelview() * getWorldTransform(), plane);
            waves.setSpacers(getWorldBoundBox());
            state->flushShader();
            num_triangles[SURFACE_VOLUME] = mesh->render(MeshDynamic::PRIMITIVE_TRIANGLES, 1);
            water_count(num_triangles[SURFACE_VOLUME]);
        }
    }
    state->setBufferMask(0, mask);
}

void ObjectWater::renderBoundBox() {
    Render *render = engine_globals.render;
    MeshDynamic *mesh = render != nullptr ? render->getDynamicMesh() : nullptr;
    if (mesh == nullptr)
        return;
    // The renderer's dynamic mesh is emptied first, then filled with the same volume polygons that
    // render_volume draws.
    mesh->clearVertex();
    mesh->clearIndices();
    create_volume(mesh, inverse_projection(render->getRenderer()->getProjection()),
                  get_view_plane());
    if (mesh->getNumVertex() == 0)
        return;
    water_count(mesh->render(MeshDynamic::PRIMITIVE_TRIANGLES, 1));
}
