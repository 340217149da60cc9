/*
 * Keeps a stack of textured layers, sizes the widget from the first one and draws them in order
 * under one common scale. Setters and getters reach a layer through one bounds-checked lookup.
 * Arranging measures layer 0 and stores the base size and scale; expanding then reuses that base
 * size, so it relies on an earlier arrange. Drawing applies position and scale once, then each
 * layer's own transform, wrap mode, write mask and blending around its quad.
 */
#include "gui/WidgetSprite.h"

#include "image/Image.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureImage.h"

#include <algorithm>

namespace {

constexpr float SPRITE_ALPHA_MIN = 1e-6f;

const vec4 SPRITE_WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const vec4 SPRITE_WINDOW(0.0f, 0.0f, 1.0f, 1.0f);

} // namespace

WidgetSprite::WidgetSprite(Gui *gui, const char *name) : Widget(WIDGET_SPRITE, gui) {
    // Layer 0 has to exist first: setting a texture on a missing layer does nothing, and the name
    // would be lost.
    addLayer();
    setLayerTexture(0, name);
}

// The one range check for layer indices. The vector holds pointers, so a const method can still
// hand out a layer that may be changed.
WidgetSprite::Layer *WidgetSprite::get_layer(int layer) const {
    return layer >= 0 && layer < int(layers.size()) ? layers[size_t(layer)].get() : nullptr;
}

/* Layers.
 */

int WidgetSprite::addLayer() {
    layers.push_back(std::make_unique<Layer>());
    return int(layers.size()) - 1;
}

void WidgetSprite::removeLayer(int layer) {
    // Layers above the removed one move down an index, so with three layers, removing 1 turns
    // layer 2 into layer 1. The last layer may go too; the sprite then measures 1 x 1.
    if (get_layer(layer))
        layers.erase(layers.begin() + layer);
}

void WidgetSprite::setLayerEnabled(int layer, int enable) {
    write(layer, &Layer::enabled, enable);
}

int WidgetSprite::isLayerEnabled(int layer) const {
    // The cast is needed: read deduces its value type from both the field and the fallback, and a
    // plain int 0 would not match a signed char field.
    return read(layer, &Layer::enabled, (signed char)0);
}

int WidgetSprite::getLayerWidth(int layer) const {
    const Layer *found = get_layer(layer);
    return found ? found->texture.getWidth() : 0;
}

int WidgetSprite::getLayerHeight(int layer) const {
    const Layer *found = get_layer(layer);
    return found ? found->texture.getHeight() : 0;
}

void WidgetSprite::setLayerColor(int layer, const vec4 &color) {
    write(layer, &Layer::color, color);
}

vec4 WidgetSprite::getLayerColor(int layer) const {
    return read(layer, &Layer::color, SPRITE_WHITE);
}

void WidgetSprite::setLayerWrapRepeat(int layer, int repeat) {
    write(layer, &Layer::wrap_repeat, repeat);
}

int WidgetSprite::getLayerWrapRepeat(int layer) const {
    return read(layer, &Layer::wrap_repeat, (signed char)0);
}

void WidgetSprite::setLayerBufferMask(int layer, int mask) {
    write(layer, &Layer::buffer_mask, mask);
}

int WidgetSprite::getLayerBufferMask(int layer) const {
    return read(layer, &Layer::buffer_mask, (signed char)0);
}

void WidgetSprite::setLayerBlendFunc(int layer, int src, int dest) {
    write(layer, &Layer::blend_src, src);
    write(layer, &Layer::blend_dest, dest);
}

int WidgetSprite::getLayerBlendSrcFunc(int layer) const {
    return read(layer, &Layer::blend_src, (signed char)0);
}

int WidgetSprite::getLayerBlendDestFunc(int layer) const {
    return read(layer, &Layer::blend_dest, (signed char)0);
}

void WidgetSprite::setLayerTexCoord(int layer, const vec4 &texcoord) {
    write(layer, &Layer::texcoord, texcoord);
}

vec4 WidgetSprite::getLayerTexCoord(int layer) const {
    return read(layer, &Layer::texcoord, SPRITE_WINDOW);
}

void WidgetSprite::setLayerTransform(int layer, const mat4 &transform) {
    write(layer, &Layer::transform, transform);
}

mat4 WidgetSprite::getLayerTransform(int layer) const {
    return read(layer, &Layer::transform, mat4_identity);
}

Texture *WidgetSprite::getLayerRender(int layer) const {
    return read(layer, &Layer::render, (Texture *)nullptr);
}

/* Texture sources: each clears what the others set.
 */

void WidgetSprite::setLayerImage(int layer, const Image &image, int dynamic) {
    Layer *found = get_layer(layer);
    if (found == nullptr)
        return;
    // Only a texture this layer made from an image is updated in place. A file's texture is shared
    // through the Gui's cache, so writing into it would change the picture for its other users;
    // such a layer gets a new texture instead.
    if (found->from_image && found->texture.get()) {
        found->texture.get()->updateImage(image);
    } else {
        found->texture.setImage(getGui(), image, dynamic);
        found->from_image = 1;
    }
    found->render = nullptr;
    found->flip = 0;
}

const Image &WidgetSprite::getLayerImage(int layer) const {
    // Static because the getter returns a reference, which must outlive the call.
    static const Image empty;
    const Layer *found = get_layer(layer);
    return found ? found->texture.getImage() : empty;
}

void WidgetSprite::setLayerTexture(int layer, const char *name) {
    if (Layer *found = get_layer(layer)) {
        found->texture.setName(getGui(), name);
        found->render = nullptr;
        found->flip = 0;
        found->from_image = 0;
    }
}

const char *WidgetSprite::getLayerTexture(int layer) const {
    const Layer *found = get_layer(layer);
    return found ? found->texture.getName() : nullptr;
}

void WidgetSprite::setLayerResource(int layer, const char **resource) {
    if (Layer *found = get_layer(layer)) {
        found->texture.setResource(getGui(), resource);
        found->render = nullptr;
        found->flip = 0;
        found->from_image = 0;
    }
}

const char **WidgetSprite::getLayerResource(int layer) const {
    const Layer *found = get_layer(layer);
    return found ? found->texture.getResource() : nullptr;
}

void WidgetSprite::setLayerRender(int layer, Texture *texture, int flip) {
    if (Layer *found = get_layer(layer)) {
        // The Gui texture must go, since get_texture prefers it and would otherwise keep hiding
        // the render texture.
        found->texture.clear();
        found->render = texture;
        found->flip = (unsigned char)flip;
        found->from_image = 0;
    }
}

/* The mouse and the layout.
 */

void WidgetSprite::updateMouse(int x, int y) {
    update_clickable(x, y);
}

// A layer-0 transform that moves its rectangle to negative x or y gives a base side of 0:
// that side keeps the scale 1 instead of dividing by it.
float WidgetSprite::get_scale(int size, float base) {
    return base > 0.0f ? float(size) / base : 1.0f;
}

void WidgetSprite::arrange() {
    // Reset on every arrange, so a stretch from an earlier expand or requested size does not
    // linger.
    base_width = base_height = scale_x = scale_y = 1.0f;
    if (!layers.empty()) {
        Layer &first = *layers.front();
        float w = 1.0f, h = 1.0f;
        if (first.texture.get()) {
            w = float(first.texture.getWidth());
            h = float(first.texture.getHeight());
        } else if (first.render) {
            w = float(first.render->getWidth());
            h = float(first.render->getHeight());
        }
        base_width = base_height = 0.0f;
        // All four corners are tried because a rotation or mirroring can make any of them the
        // farthest. A 64 x 32 texture moved right by 10 gives a base of 74 x 32; a requested width
        // of 148 then gives scale_x 2.
        for (const vec3 &corner : {vec3(w, 0.0f, 0.0f), vec3(0.0f, h, 0.0f), vec3(0.0f),
                                   vec3(w, h, 0.0f)}) {
            const vec3 moved = first.transform * corner;
            base_width = std::max(base_width, moved.x);
            base_height = std::max(base_height, moved.y);
        }
    }
    int width = int(base_width), height = int(base_height);
    if (getRequestedWidth()) {
        width = getRequestedWidth();
        scale_x = get_scale(width, base_width);
    }
    if (getRequestedHeight()) {
        height = getRequestedHeight();
        scale_y = get_scale(height, base_height);
    }
    resize(width, height);
}

void WidgetSprite::expand(int width, int height) {
    if ((getFlags() & GUI_ALIGN_OVERLAP) || !(getFlags() & GUI_ALIGN_EXPAND))
        return;
    // Expanding only grows a side. With a base width of 64, an arranged width of 64 and 128
    // offered, scale_x becomes 2; if only 50 is offered, width and scale stay as arranged.
    int w = getArrangedWidth(), h = getArrangedHeight();
    if (w < width) {
        w = width;
        scale_x = get_scale(width, base_width);
    }
    if (h < height) {
        h = height;
        scale_y = get_scale(height, base_height);
    }
    resize(w, h);
}

void WidgetSprite::clear() {
    for (auto &layer : layers) {
        // Textures from files or resources and render textures are left alone; the flag picks out
        // those made from this layer's own image.
        if (layer->from_image && layer->texture.get())
            layer->texture.get()->destroyTexture();
    }
}

/* Drawing.
 */

Texture *WidgetSprite::get_texture(Layer &layer) {
    return layer.texture.get() ? layer.texture.getTexture() : layer.render;
}

void WidgetSprite::render() {
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    scaleTransform(scale_x, scale_y);
    for (auto &layer : layers) {
        // Besides skipping invisible layers, this test guarantees render_layer a texture, which it
        // uses without checking.
        if (layer->enabled && layer->color.w >= SPRITE_ALPHA_MIN && get_texture(*layer))
            render_layer(*layer);
    }
    // Popped before the base class draws, so the sprite's offset and scale do not apply there.
    popTransform();
    Widget::render();
}

// The blending stays as the layer set it.
void WidgetSprite::render_layer(Layer &layer) {
    Texture *texture = get_texture(layer);
    const vec4 tint = get_color(1);
    const vec4 color(tint.x * layer.color.x, tint.y * layer.color.y, tint.z * layer.color.z,
                     tint.w * layer.color.w);
    WidgetTexture::setWrap(texture, layer.wrap_repeat);
    // Saved per layer, so one layer's transform does not carry over into the next.
    pushTransform();
    mulTransform(layer.transform);
    // The Widget:: prefix matters: the sprite's own setBufferMask and setBlendFunc hide the base
    // ones and would overwrite layer 0's stored settings instead of changing the drawing state.
    Widget::setBufferMask(layer.buffer_mask);
    Widget::setBlendFunc(layer.blend_src, layer.blend_dest);
    beginTriangles(texture);
    if (texture->getType() == Texture::TEXTURE_2D) {
        const vec4 &window = layer.texcoord;
        // Flipping swaps the vertical ends of the window: (0, 0, 1, 1) is drawn with t running
        // from 1 to 0.
        const float t0 = layer.flip ? window.w : window.y, t1 = layer.flip ? window.y : window.w;
        renderQuad(0, 0, window.x, t0, texture->getWidth(), texture->getHeight(), window.z, t1,
                   color);
    }
    endTriangles();
    // Opened again for whatever draws next, which would otherwise inherit this layer's mask.
    Widget::setBufferMask(GUI_BUFFER_ALL);
    popTransform();
}
