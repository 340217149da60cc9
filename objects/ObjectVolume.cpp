#include "objects/ObjectVolume.h"

#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"

ObjectVolume::ObjectVolume(int type) : Object(type) {
    update_surfaces();
}

const char *ObjectVolume::getSurfaceName(int surface) const {
    return surface == 0 ? "volume" : nullptr;
}

int ObjectVolume::getNumTriangles(int surface) const {
    return surface == 0 ? num_triangles : 0;
}

float ObjectVolume::get_fade() const {
    const Render *render = engine_globals.render;
    const BoundSphere &bs = getWorldBoundSphere();
    vec3 camera = vec3(render->getRenderer()->getCameraPosition());
    float distance = length(bs.getCenter() - camera) - bs.getRadius();
    return getFadeFactor(distance * render->getIDistanceScale(), 0);
}

void ObjectVolume::set_parameter(RenderState *state, const char *name, const float *value,
                                 int count) {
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

VolumeMeshFormat::VolumeMeshFormat(MeshDynamic *mesh, const MeshDynamicAttribute *format, int num)
    : mesh(mesh) {
    const MeshDynamicAttribute *attributes = mesh->getAttributes();
    for (int i = 0; i < mesh->getNumAttributes(); i++)
        saved.append(attributes[i]);
    mesh->clearVertex();
    mesh->clearIndices();
    mesh->setVertexFormat(format, num);
}

VolumeMeshFormat::~VolumeMeshFormat() {
    mesh->clearVertex();
    mesh->clearIndices();
    mesh->setVertexFormat(saved.get(), saved.size());
}
