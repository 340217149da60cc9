// Object render hooks and the renderer's surface records.

#include "objects/Object.h"
#include "objects/RenderSurface.h"

#include "render/core/Material.h"
#include "world/Light.h"

RenderSurface &RenderSurface::set(Object *o, int s) {
    type = int8_t(o->getType());
    pass = 255;
    surface = int16_t(s);
    fading = o->usesDistances() && o->usesFades() ? int8_t(o->isFading(s)) : int8_t(0);
    prepare = int8_t(o->hasRenderPrepare());
    shadows = int8_t(o->hasShadows());
    object = o;
    material = o->getMaterial(s);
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
    material = object->getMaterialInherit(surface);
}

int RenderSurface::isMaterialInherited() const {
    return object->isMaterialInherited(surface);
}

RenderSurface *Object::render(int, RenderSurface *surface) {
    return surface->next;
}

RenderSurface *Object::render(int pass, const BoundSphere &, RenderSurface *surface) {
    return render(pass, surface);
}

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
