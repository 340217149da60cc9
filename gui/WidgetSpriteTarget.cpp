#include "gui/WidgetSpriteTarget.h"

#include "corelib/Log.h"
#include "gui/WidgetSpriteFrame.h"
#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderManager.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

namespace {

// An RGBA8 colour buffer and a 24-bit depth buffer of the target's own.
constexpr int TARGET_FLAGS = TextureRender::COLOR_RGBA8 | TextureRender::DEPTH_24;
// Anisotropy 16 and linear filtering.
constexpr int TARGET_TEXTURE_FLAGS = Texture::ANISOTROPY_16 | Texture::FILTER_LINEAR;

} // namespace

WidgetSpriteTarget::WidgetSpriteTarget(Gui *gui, int width, int height)
    : WidgetSprite(gui), texture_width(width), texture_height(height) {
    WidgetSprite::setBlendFunc(GUI_BLEND_NONE, GUI_BLEND_NONE);
}

WidgetSpriteTarget::~WidgetSpriteTarget() {
    delete_targets();
}

void WidgetSpriteTarget::setTextureWidth(int width) {
    texture_width = width;
    size_reported = 0;
    delete_targets();
}

void WidgetSpriteTarget::setTextureHeight(int height) {
    texture_height = height;
    size_reported = 0;
    delete_targets();
}

// A back end that reports no largest size (0) takes any positive one.
int WidgetSpriteTarget::size_fits() {
    const int limit = engine_globals.render->getMaxTextureSize();
    if (texture_width > 0 && texture_height > 0 &&
        (limit <= 0 || (texture_width <= limit && texture_height <= limit)))
        return 1;
    if (!size_reported)
        Log::error("WidgetSpriteTarget::create_targets(): can't make a %dx%d texture\n",
                   texture_width, texture_height);
    size_reported = 1;
    return 0;
}

void WidgetSpriteTarget::delete_targets() {
    setRender(nullptr, 0);
    delete texture;
    delete target;
    texture = nullptr;
    target = nullptr;
}

// The device is lost: the objects forget their API objects before they go.
void WidgetSpriteTarget::clear() {
    WidgetSprite::clear();
    if (texture)
        texture->destroy();
    if (target)
        target->destroy();
    delete_targets();
}

int WidgetSpriteTarget::is_update_due(int outside_nested) {
    return WidgetSpriteFrame::isDue(last_frame, outside_nested);
}

/* A new texture starts cleared: the first frames that show it before a render reached it (the
 * viewport sprite's period) show black, not what the memory held.
 */
int WidgetSpriteTarget::create_targets() {
    RenderManager *manager = engine_globals.render_manager;
    Render *render = engine_globals.render;
    if (manager == nullptr || render == nullptr || !size_fits())
        return 0;
    if (target == nullptr)
        target = manager->createTextureRender2D(texture_width, texture_height, TARGET_FLAGS);
    if (texture == nullptr && target != nullptr) {
        texture = manager->createTexture2D(texture_width, texture_height,
                                           Image::IMAGE_FORMAT_RGBA8,
                                           TARGET_TEXTURE_FLAGS | render->getTextureRenderFlags());
        if (texture != nullptr) {
            target->enable();
            render->getState()->clear(RenderState::BUFFER_ALL, nullptr, 1.0f, 0);
            target->flush();
            texture->copy2D(0, 0, 0, 0, -1, -1);
            target->disable();
        }
    }
    return texture != nullptr && target != nullptr;
}

/* Textures read back top row first on back ends that keep render results that way; the
 * others keep them bottom row first, which an image turns round.
 */
void WidgetSpriteTarget::render_pass(Image *image) {
    target->enable();
    render_target();
    target->flush();
    texture->copy2D(0, 0, 0, 0, -1, -1);
    if (image != nullptr) {
        if (!texture->getImage(*image) || !image->isLoaded())
            image->clear();
        else if (!texture->isFlipped())
            image->flipY();
    }
    target->disable();
}

void WidgetSpriteTarget::show_texture() {
    setRender(texture, texture != nullptr && !texture->isFlipped());
}

void WidgetSpriteTarget::renderImage(Image &image) {
    image.clear();
    if (create_targets())
        render_pass(&image);
}
