// Object render hooks and the renderer's surface records.

#include "objects/Object.h"
#include "objects/RenderSurface.h"

#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/resources/MeshDynamic.h"
#include "world/Light.h"

// Refills every field it touches from the object as it is now, so a record can be reused for
// another surface. The links and the shader come out null: chaining the record and choosing its
// shader are left to the caller.
RenderSurface &RenderSurface::set(Object *o, int s) {
    type = int8_t(o->getType());
    pass = 255;
    surface = int16_t(s);
    // isFading is asked only of an object that uses both distances and fades; any other surface
    // counts as not fading.
    fading = o->usesDistances() && o->usesFades() ? int8_t(o->isFading(s)) : int8_t(0);
    prepare = int8_t(o->hasRenderPrepare());
    shadows = int8_t(o->hasShadows());
    object = o;
    material = o->getMaterial(s);
    // A surface without a material keeps null here, so users of the record must expect it.
    if (material != nullptr)
        material = material->getDataMaterial();
    distance = o->getRenderDistance();
    resource = o->getSurfaceResource(s);
    transform = &o->getWorldTransform();
    shader = nullptr;
    previous = nullptr;
    next = nullptr;
    return *this;
}

// The editor draws a surface with its private material as it is.
void RenderSurface::setMaterialInherit() {
    // Replaces the data material that set() stored, so it has to come after set(); calling set()
    // again undoes it.
    material = object->getMaterialInherit(surface);
}

int RenderSurface::isMaterialInherited() const {
    return object->isMaterialInherited(surface);
}

// The base hook draws nothing and returns the next record, which lets a loop over a chain move on.
// An override that draws several records in one go can return the first one it did not handle.
RenderSurface *Object::render(int, RenderSurface *surface) {
    return surface->next;
}

RenderSurface *Object::render(int pass, const BoundSphere &, RenderSurface *surface) {
    return render(pass, surface);
}

// The light is reduced to its world bound sphere, and the sphere overload drops that in turn. An
// object that overrides only the plain form is therefore reached from all three, and one that can
// cull overrides the sphere form.
RenderSurface *Object::render(int pass, Light *light, RenderSurface *surface) {
    return render(pass, light->getWorldBoundSphere(), surface);
}

RenderSurface *Object::renderShadow(int, RenderSurface *surface) {
    return surface->next;
}

RenderSurface *Object::renderShadow(int pass, const BoundSphere &, RenderSurface *surface) {
    return renderShadow(pass, surface);
}

RenderSurface *Object::renderShadow(int pass, Light *light, RenderSurface *surface) {
    return renderShadow(pass, light->getWorldBoundSphere(), surface);
}

RenderSurface *Object::renderVelocity(int, RenderSurface *surface) {
    return surface->next;
}

RenderSurface *Object::renderPrepare(RenderSurface *surface) {
    return surface->next;
}

/* The corners come in BoundBox::getPoints order (x fastest, then y, then z); each face
 * (a, b, c, d) is drawn as the triangles (a, b, c) and (c, d, a).
 */
void Object::renderBoundBox() {
    // Corner numbers have x in bit 0, y in bit 1 and z in bit 2: face {0, 1, 3, 2} is the low z
    // side and {1, 3, 7, 5} the high x side.
    static const unsigned short render_box_faces[6][4] = {
        {0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6},
    };
    Render *render = engine_globals.render;
    MeshDynamic *mesh = render != nullptr ? render->getDynamicMesh() : nullptr;
    if (mesh == nullptr)
        return;
    // The mesh comes from the renderer and may still hold an earlier drawing, so both buffers are
    // emptied before anything is added.
    mesh->clearVertex();
    mesh->clearIndices();
    mat4 transform;
    // The box is in the object's own space. Its corners are taken through world and modelview
    // here, so the vertices are already in view space when the mesh is drawn.
    mul(transform, render->getRenderer()->getModelview(), getWorldTransform());
    vec3 points[8];
    getBoundBox().getPoints(points);
    for (const vec3 &point : points) {
        vec3 p;
        mul(p, transform, point);
        mesh->addVertexFloat(0, p.x, p.y, p.z, 1.0f);
    }
    for (const auto &face : render_box_faces) {
        // Positions 2 and 0 are used twice: face {4, 5, 7, 6} gives the triangles 4, 5, 7 and 7,
        // 6, 4. Six faces make 36 indices, which the statistics below count as 12 triangles in one
        // draw.
        for (int corner : {0, 1, 2, 2, 3, 0})
            mesh->addIndex(face[corner]);
    }
    mesh->render(MeshDynamic::PRIMITIVE_TRIANGLES, 1);
    render->addTriangles(mesh->getNumIndices() / 3);
    render->addDips(1);
}
