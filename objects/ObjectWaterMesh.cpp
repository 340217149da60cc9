/*
 * Moves, bounds and draws a piece of water that holds its triangles through a counted mesh handle,
 * filled from construction on. In each frame update and flush give an attached water body its
 * turn, and flush also sets the wave states of the materials. A body that wants to write the
 * vertices goes through getMeshDynamic, which splits a shared mesh first. The bounds depend on
 * both the vertices and the wave heights, so they must be worked out again after either changes. A
 * draw reads the mesh and the waves, sets the shader's parameters and puts back the render state
 * it changed.
 */
#include "objects/ObjectWaterMesh.h"

#include "corelib/Factory.h"
#include "math/MathConstants.h"
#include "objects/RenderSurface.h"
#include "physics/Body.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"

#include <algorithm>

namespace {

FactoryCreator<Node, ObjectWaterMesh> water_mesh_creator(Node::OBJECT_WATER_MESH);

// Books one draw call of one surface. The global renderer must exist: both callers have tested for
// it before they draw.
void water_mesh_count(int triangles) {
    Render *render = engine_globals.render;
    render->addTriangles(triangles);
    render->addSurfaces(1);
    render->addDips(1);
}

} // namespace

// The mesh made here is empty but not null, so the accessors can use the handle without a test. A
// failed load in the other constructor leaves this empty mesh in place.
ObjectWaterMesh::ObjectWaterMesh()
    : ObjectWaterBase(OBJECT_WATER_MESH, "ObjectWaterMesh"),
      mesh(ObjectMeshDynamic::createMesh(0)) {
    update_surfaces();
}

ObjectWaterMesh::ObjectWaterMesh(const char *name) : ObjectWaterMesh() {
    load(name);
}

ObjectWaterMesh::~ObjectWaterMesh() = default;

// The clone shares the mesh until a water body makes its own copy.
Node *ObjectWaterMesh::clone() const {
    // The constructor's empty mesh is replaced by the shared one. The bounds are copied with the
    // waves they were widened by, so no vertex has to be visited again.
    ObjectWaterMesh *water = new ObjectWaterMesh();
    copy_waves(water);
    water->mesh = mesh;
    water->bound_box = bound_box;
    water->bound_sphere = bound_sphere;
    return copy(water);
}

void ObjectWaterMesh::update(float ifps) {
    if (!need_update())
        return;
    // Only a water body drives the surface; with a body of another type, or none, the mesh keeps
    // its heights.
    Body *body = getBody();
    if (body != nullptr && body->getType() == Body::BODY_WATER)
        body->update_surface();
    Object::update(ifps);
}

void ObjectWaterMesh::flush(float ifps) {
    if (!need_flush())
        return;
    // Material states are set here, ahead of the draws, so that render only has to pass shader
    // parameters.
    waves.updateMaterials(this);
    Body *body = getBody();
    if (body != nullptr && body->getType() == Body::BODY_WATER)
        body->flush_surface();
    Object::flush(ifps);
}

MeshDynamic *ObjectWaterMesh::getMeshDynamic(int mode) {
    // A count of 1 means no clone or reference uses the mesh, so it can be written in place. With
    // two owners, the caller gets a copy and the other owner keeps the old vertices.
    if (mesh.getCount() == 1 && mesh->getMode() == mode)
        return mesh.get();
    MeshDynamic *copy = ObjectMeshDynamic::createMesh(mode);
    copy->setVertexArray(mesh->getVertex(), mesh->getNumVertex());
    copy->setIndexArray(mesh->getIndices(), mesh->getNumIndices());
    // The handle changes only after both arrays are copied, since they are read through it. A
    // pointer to the mesh taken before this call may no longer be this object's mesh.
    mesh = RenderSmartPtr<MeshDynamic>(copy);
    return copy;
}

void ObjectWaterMesh::update_bounds() {
    bound_box.clear();
    // An empty mesh leaves the box cleared; widening it by the amplitude would give bounds to
    // water that has no vertices.
    if (getNumVertex() > 0) {
        vec3 min = getVertex(0).xyz, max = min;
        for (int i = 1; i < getNumVertex(); i++) {
            const vec3 &p = getVertex(i).xyz;
            min = vec3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
            max = vec3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
        }
        // Waves move the surface along local z only, so x and y stay. Vertices from z 0 to 2 with
        // wave heights 0.5 and -0.25 give an amplitude of 0.75 and a box from -0.75 to 2.75.
        float amplitude = waves.getAmplitude();
        bound_box.set(min - vec3(0.0f, 0.0f, amplitude), max + vec3(0.0f, 0.0f, amplitude));
    }
    bound_sphere.set(bound_box);
    update_spatial();
}

void ObjectWaterMesh::flush_mesh() {
    mesh->bind();
    mesh->flush();
    mesh->unbind();
}

// A water mesh never turns the underwater view on.
int ObjectWaterMesh::update_transparent_surface(const vec3 &, int surface) {
    if (surface != SURFACE_SURFACE && surface != SURFACE_VOLUME)
        return 0;
    if (Material *material = getMaterialInherit(surface))
        material->setPostScattering(0);
    return surface == SURFACE_VOLUME ? -1 : 0;
}

int ObjectWaterMesh::getNumTriangles(int surface) const {
    // Both surfaces report the whole mesh, and an incomplete last triangle is not counted: 7
    // indices give 2.
    return surface >= 0 && surface < NUM_SURFACES ? getNumIndices() / 3 : 0;
}

/******************************************************************************\
 *
 * Drawing
 *
\******************************************************************************/

RenderSurface *ObjectWaterMesh::render(int pass, RenderSurface *surface) {
    Render *render = engine_globals.render;
    if (render == nullptr)
        return surface->next;
    RenderRenderer *renderer = render->getRenderer();
    // The shader has to be set before the parameters below, whose locations are looked up through
    // the render state. The order is shader, parameters, flushShader, draw.
    renderer->setShaderSurface(pass, surface, surface->shader, surface->material);
    RenderState *state = render->getState();
    // Both values are read before anything is changed and put back after the draw, so the next
    // record starts from the state this one found.
    int mask = state->getBufferMask(0), cull = state->getCullFace();
    if (surface->surface == SURFACE_VOLUME)
        state->setBufferMask(0, 15);
    state->setCullFace(RenderState::CULL_NONE);
    vec4 plane = WaterWaves::getViewPlane(getWorldTransform(), renderer->getIModelview());
    waves.setParameters(state, renderer->getModelview() * getWorldTransform(), plane);
    waves.setSpacers(getWorldBoundBox());
    state->flushShader();
    water_mesh_count(mesh->render(MeshDynamic::PRIMITIVE_TRIANGLES, 1));
    state->setCullFace(cull);
    state->setBufferMask(0, mask);
    // One record is drawn per call; records after it are not merged into the draw.
    return surface->next;
}

void ObjectWaterMesh::renderBoundBox() {
    Render *render = engine_globals.render;
    MeshDynamic *box = render != nullptr ? render->getDynamicMesh() : nullptr;
    if (box == nullptr)
        return;
    box->clearVertex();
    box->clearIndices();
    // The vertices are moved to view space here, on the processor. They keep their order and the
    // target was cleared, so the mesh's own indices fit them unchanged.
    mat4 transform = render->getRenderer()->getModelview() * getWorldTransform();
    for (int i = 0; i < getNumVertex(); i++) {
        vec3 p;
        mul(p, transform, getVertex(i).xyz);
        box->addVertexFloat(0, p.x, p.y, p.z, 1.0f);
    }
    box->addIndexArray(mesh->getIndices(), getNumIndices());
    water_mesh_count(box->render(MeshDynamic::PRIMITIVE_TRIANGLES, 1));
}
