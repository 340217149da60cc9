/*
 * Draws volume objects one by one or in merged runs and keeps the render's statistics in step. A
 * single draw fills a mesh got from shared_mesh and hands it to draw, which stores the triangle
 * count. A merged draw walks the linked surface records, lets each object append itself through
 * write_merged, and returns the record where the run stopped so that the caller can go on from
 * there.
 */
#include "objects/ObjectVolume.h"
#include "objects/ObjectSharedMesh.h"
#include "objects/RenderSurface.h"

#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/core/Visualizer.h"

namespace {

// Drawn early past this many vertices, which keeps the 16-bit indices valid.
constexpr int VOLUME_MERGED_FLUSH_VERTICES = 8192;

} // namespace

ObjectVolume::ObjectVolume(int type) : Object(type) {
    update_surfaces();
}

const char *ObjectVolume::getSurfaceName(int surface) const {
    return surface == 0 ? "volume" : nullptr;
}

int ObjectVolume::getNumTriangles(int surface) const {
    return surface == 0 ? num_triangles : 0;
}

void ObjectVolume::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(1.0f));
}

float ObjectVolume::get_fade() const {
    const Render *render = engine_globals.render;
    const BoundSphere &bs = getWorldBoundSphere();
    vec3 camera = vec3(render->getRenderer()->getCameraPosition());
    // Below zero when the camera is inside the sphere. It is scaled before the fade because the
    // bands are in scaled distances.
    float distance = length(bs.getCenter() - camera) - bs.getRadius();
    return getFadeFactor(distance * render->getIDistanceScale(), 0);
}

void ObjectVolume::set_parameter(RenderState *state, const char *name, const float *value,
                                 int count) {
    // A shader that lacks the parameter gives -1, and the value is then skipped.
    int location = state->findShaderParameter(name);
    if (location != -1)
        state->setShaderParameterFloat(location, value, count);
}

void ObjectVolume::draw(MeshDynamic *mesh) {
    Render *render = engine_globals.render;
    num_triangles = mesh->render(MeshDynamic::PRIMITIVE_TRIANGLES, 1);
    render->addTriangles(num_triangles);
    render->addSurfaces(1);
    render->addDips(1);
}

MeshDynamic *ObjectVolume::shared_mesh(const char *name, int mode,
                                       const MeshDynamicAttribute *format, int num) {
    return objectSharedMesh(mesh, name, mode, format, num);
}

RenderSurface *ObjectVolume::render_merged(int pass, RenderSurface *surface, const char *name,
                                           const MeshDynamicAttribute *format, int num) {
    Render *render = engine_globals.render;
    MeshDynamic *m = render != nullptr ? shared_mesh(name, 1, format, num) : nullptr;
    if (m == nullptr)
        return surface->next;
    m->clearVertex();
    m->clearIndices();
    // Set once for the whole run, which is why the run has to stop at the first record of another
    // type or material.
    render->getRenderer()->setShaderSurface(pass, surface, surface->shader, surface->material);
    int surfaces = 0;
    RenderSurface *next = surface;
    while (next != nullptr && next->type == surface->type && next->material == surface->material) {
        // Tested before an object is written, so a batch can pass 8192 by the vertices of one
        // object; a single object must stay small enough to fit the remaining 16-bit range.
        if (m->getNumVertex() > VOLUME_MERGED_FLUSH_VERTICES) {
            render->addTriangles(m->render(MeshDynamic::PRIMITIVE_TRIANGLES, 1));
            render->addDips(1);
            m->clearVertex();
            m->clearIndices();
        }
        // The cast relies on the loop's test that the record has the same type as the first.
        auto *volume = static_cast<ObjectVolume *>(next->object);
        if (volume->mesh.getId() != mesh.getId())
            volume->mesh = mesh;
        volume->write_merged(m);
        surfaces++;
        next = next->next;
    }
    // Draws what is left since the last early draw. Three records in one batch count as three
    // surfaces but one draw call.
    render->addTriangles(m->render(MeshDynamic::PRIMITIVE_TRIANGLES, 1));
    render->addSurfaces(surfaces);
    render->addDips(1);
    return next;
}
