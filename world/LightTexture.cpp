/*
 * Turns a texture name into a managed handle in setName; get resolves that handle or hands back
 * the caller's fallback when it yields no texture.
 */
#include "world/LightTexture.h"

#include "platform/EngineGlobals.h"
#include "render/core/RenderManagedTexture.h"
#include "render/core/RenderManager.h"

void LightTexture::setName(const char *value) {
    name = value != nullptr ? value : "";
    if (!name.empty() && engine_globals.render_manager != nullptr)
        texture = engine_globals.render_manager->loadTexture(name.get(), flags);
    else
        texture.clear();
}

Texture *LightTexture::get(Texture *fallback) {
    Texture *loaded = texture.getForce();
    return loaded != nullptr ? loaded : fallback;
}
