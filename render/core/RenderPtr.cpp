/*
 * Joins handles to the engine's render manager, takes them out again, and turns a device loss into
 * the release call of each held type. The lost() methods choose a renderObjectLost overload by the
 * pointer's static type, so a newly held type needs its own overload.
 */
#include "render/core/RenderPtr.h"

#include "gui/Gui.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderManager.h"
#include "render/resources/Billboards.h"
#include "render/resources/Grass.h"
#include "render/resources/MeshDynamic.h"
#include "render/resources/Particles.h"
#include "render/resources/Terrain.h"
#include "render/resources/TextureImage.h"
#include "render/resources/TextureRender.h"

void RenderPtrBase::add_render_ptr() {
    if (RenderManager *manager = engine_globals.render_manager)
        manager->addRenderPtr(this);
}

void RenderPtrBase::remove_render_ptr() {
    if (manager)
        manager->removeRenderPtr(this);
}

// The overloads use the pointer unchecked; lost() tests for an empty handle first.
void renderObjectLost(MeshDynamic *object) {
    object->destroy();
}

void renderObjectLost(Billboards *object) {
    object->destroy();
}

void renderObjectLost(Terrain *object) {
    object->destroy();
}

void renderObjectLost(Grass *object) {
    object->destroy();
}

void renderObjectLost(Particles *object) {
    object->destroy();
}

void renderObjectLost(Gui *object) {
    object->destroy(0);
}

// The texture is made again from the held image on next use.
void renderObjectLost(TextureImage *object) {
    object->destroyTexture();
}

void renderObjectLost(TextureRender *object) {
    object->destroy();
}
