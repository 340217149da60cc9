/* WidgetSprite: textured rectangles, called layers, stacked in one widget.
 *
 * Each layer has its own texture (an image file, an image held in memory, an embedded
 * resource, or a texture another widget renders into), colour, texture window, 4 x 4
 * transform, wrap mode, colour write mask and blend functions; layers draw in index order, each
 * as one quad the size of its texture through its transform. Layer 0 also gives the sprite its
 * size: the greatest x and y of its texture's rectangle through its transform (never below 0),
 * or the size set, which scales every layer; an expanding sprite in the flow scales too. A
 * sprite with a file name starts with that file in layer 0; without one it has one empty layer
 * and measures 1 x 1. Clickable when it has click callbacks, as the label is.
 *
 * Setting a layer's image twice keeps its texture and updates it in place; any other texture
 * source makes a new one. Disabled layers, layers of alpha below 1e-6 and layers without a
 * texture draw nothing; a layer whose texture is not 2D sets its blending and write mask but
 * draws nothing. A layer's wrap mode is written into its texture's flags, which a file's
 * texture shares with every other user of that file.
 *
 * The flags, the mask and the blend functions keep the low 8 bits of what is set and read back
 * sign-extended (255 reads -1).
 *
 * Rules of use: a layer index that names no layer is ignored by setters and gives the default
 * (0, null, white, the identity, an empty image) from getters. Main thread only.
 */

#pragma once

#include "gui/Gui.h"
#include "gui/WidgetTexture.h"
#include "math/Mat4.h"
#include "math/MathConstants.h"

#include <memory>
#include <vector>

class Image;
class Texture;

class WidgetSprite : public Widget {
public:
    // The name is layer 0's image file, as setLayerTexture.
    explicit WidgetSprite(Gui *gui, const char *name = nullptr);

    int addLayer();
    void removeLayer(int layer);
    int getNumLayers() const { return int(layers.size()); }
    void setLayerEnabled(int layer, int enable);
    int isLayerEnabled(int layer) const;
    // The size of the image the layer's texture holds, 0 without one.
    int getLayerWidth(int layer) const;
    int getLayerHeight(int layer) const;
    void setLayerColor(int layer, const vec4 &color);
    vec4 getLayerColor(int layer) const;
    void setLayerWrapRepeat(int layer, int repeat);
    int getLayerWrapRepeat(int layer) const;
    void setLayerBufferMask(int layer, int mask);
    int getLayerBufferMask(int layer) const;
    void setLayerBlendFunc(int layer, int src, int dest);
    int getLayerBlendSrcFunc(int layer) const;
    int getLayerBlendDestFunc(int layer) const;
    // The texture window (s0, t0, s1, t1).
    void setLayerTexCoord(int layer, const vec4 &texcoord);
    vec4 getLayerTexCoord(int layer) const;
    void setLayerTransform(int layer, const mat4 &transform);
    mat4 getLayerTransform(int layer) const;
    // A second image on a layer that holds one updates its texture in place (dynamic unused).
    void setLayerImage(int layer, const Image &image, int dynamic = 0);
    const Image &getLayerImage(int layer) const;
    // An image file, shared through the Gui's cache; null gives no texture.
    void setLayerTexture(int layer, const char *name);
    const char *getLayerTexture(int layer) const;
    void setLayerResource(int layer, const char **resource);
    const char **getLayerResource(int layer) const;
    // A texture another widget renders into (not owned), drawn upside down with flip.
    void setLayerRender(int layer, Texture *texture, int flip);
    Texture *getLayerRender(int layer) const;

    // Layer 0.
    void setColor(const vec4 &color) { setLayerColor(0, color); }
    vec4 getColor() const { return getLayerColor(0); }
    void setWrapRepeat(int repeat) { setLayerWrapRepeat(0, repeat); }
    int getWrapRepeat() const { return getLayerWrapRepeat(0); }
    void setBufferMask(int mask) { setLayerBufferMask(0, mask); }
    int getBufferMask() const { return getLayerBufferMask(0); }
    void setBlendFunc(int src, int dest) { setLayerBlendFunc(0, src, dest); }
    int getBlendSrcFunc() const { return getLayerBlendSrcFunc(0); }
    int getBlendDestFunc() const { return getLayerBlendDestFunc(0); }
    void setTexCoord(const vec4 &texcoord) { setLayerTexCoord(0, texcoord); }
    vec4 getTexCoord() const { return getLayerTexCoord(0); }
    void setTransform(const mat4 &transform) { setLayerTransform(0, transform); }
    mat4 getTransform() const { return getLayerTransform(0); }
    void setImage(const Image &image, int dynamic = 0) { setLayerImage(0, image, dynamic); }
    const Image &getImage() const { return getLayerImage(0); }
    void setTexture(const char *name) { setLayerTexture(0, name); }
    const char *getTexture() const { return getLayerTexture(0); }
    void setResource(const char **resource) { setLayerResource(0, resource); }
    const char **getResource() const { return getLayerResource(0); }
    void setRender(Texture *texture, int flip) { setLayerRender(0, texture, flip); }
    Texture *getRender() const { return getLayerRender(0); }

    float getScaleX() const { return scale_x; }
    float getScaleY() const { return scale_y; }

    void updateMouse(int x, int y) override;
    void arrange() override;
    void expand(int width, int height) override;
    // Textures made from images give up their device texture; the image stays for the next
    // draw.
    void clear() override;
    using Widget::render;
    void render() override;

private:
    struct Layer {
        vec4 color = vec4(1.0f, 1.0f, 1.0f, 1.0f);
        vec4 texcoord = vec4(0.0f, 0.0f, 1.0f, 1.0f);
        mat4 transform = mat4_identity;
        signed char enabled = 1;
        signed char wrap_repeat = 0;
        signed char buffer_mask = GUI_BUFFER_ALL;
        signed char blend_src = GUI_BLEND_SRC_ALPHA;
        signed char blend_dest = GUI_BLEND_ONE_MINUS_SRC_ALPHA;
        WidgetTexture texture;
        Texture *render = nullptr;
        unsigned char flip = 0;
        unsigned char from_image = 0;
    };

    Layer *get_layer(int layer) const;
    // A field of a layer, or the default for an index of no layer.
    template <class Value>
    Value read(int layer, Value Layer::*field, Value fallback) const {
        const Layer *found = get_layer(layer);
        return found ? found->*field : fallback;
    }
    // Stores (converted to the field's type) into an existing layer only.
    template <class Value, class Given>
    void write(int layer, Value Layer::*field, const Given &value) {
        if (Layer *found = get_layer(layer))
            found->*field = Value(value);
    }
    // The layer's device texture: its Gui texture's, else its render texture.
    static Texture *get_texture(Layer &layer);
    void render_layer(Layer &layer);
    // The scale that stretches the base side to size; 1 for a base side of 0.
    static float get_scale(int size, float base);

    std::vector<std::unique_ptr<Layer>> layers;
    float base_width = 1.0f;
    float base_height = 1.0f;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
};
