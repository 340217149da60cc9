/* Material: how a surface is drawn, as far as the render core reads it so far.
 *
 * A material has a parent (or none); what a child does not define it takes from the first
 * ancestor that does. It holds:
 * - named states (ints) and parameters (vec4s), which expressions read by name;
 * - textures, each with a binding: enabled flag (bit 0 of the flags), the material texture type,
 *   the shader stage, the unit (-1: the unit after the previous binding's) and a mask of the
 *   passes that bind it. The bindings are what the render state walks to bind the material;
 *   entry n's texture is the own texture n of the first material up the chain that defines it;
 * - the procedural texture of each entry, and the textures the passes assign for the draws that
 *   follow: the light's image, colour and depth textures and the current 2D and cube
 *   reflections (none of them owned);
 * - the frame in which its expression parameters were last refreshed: update_expressions runs
 *   for the material and then each ancestor, stopping at the first already refreshed in this
 *   engine frame, so a chain is refreshed at most once per frame however often it is bound.
 *
 * Rules of use:
 * - Indices are not checked: find them first, or keep them below the counts.
 * - A material owns none of its textures, nor its parent; delete children before parents.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/Vec4.h"

class Texture;

class Material {
public:
    // Material texture types: what a binding resolves to when a pass binds the material.
    enum {
        TEXTURE_IMAGE = 0,
        TEXTURE_ALPHA_FADE,
        TEXTURE_ENVIRONMENT,
        TEXTURE_DEFERRED_DEPTH,
        TEXTURE_DEFERRED_COLOR,
        TEXTURE_DEFERRED_NORMAL,
        TEXTURE_DEFERRED_PARALLAX,
        TEXTURE_DEFERRED_AMBIENT,
        TEXTURE_DEFERRED_LIGHT,
        TEXTURE_SCREEN_DEPTH,
        TEXTURE_SCREEN_COLOR,
        TEXTURE_LIGHT_IMAGE,
        TEXTURE_LIGHT_COLOR,
        TEXTURE_LIGHT_DEPTH,
        TEXTURE_LIGHT_NOISE,
        TEXTURE_LIGHT_VCUBE,
        TEXTURE_REFLECTION_2D,
        TEXTURE_REFLECTION_CUBE,
        TEXTURE_PROCEDURAL,
        NUM_TEXTURE_TYPES,
    };

    enum {
        BINDING_ENABLED = 1 << 0,
        BINDING_HIDDEN = 1 << 1,
    };

    struct TextureBinding {
        unsigned char flags;
        signed char type;
        signed char stage;
        signed char unit;
        int pass_mask;
    };

    explicit Material(Material *parent = nullptr) : parent(parent) {}
    Material(const Material &) = delete;
    Material &operator=(const Material &) = delete;

    Material *getParent() const { return parent; }

    int addState(const char *name, int value);
    int addParameter(const char *name, const vec4 &value);
    int findState(const char *name) const;
    int getStateValue(int num) const { return states[num].value; }
    int findParameter(const char *name) const;
    const vec4 &getParameterValue(int num) const { return parameters[num].value; }

    // Appends an own texture with its binding; returns its index.
    int addTexture(const TextureBinding &binding, Texture *texture);
    // The bindings of the first material up the chain that has textures.
    const Vector<TextureBinding> &getTextureBindings() const;
    Texture *getTexture(int num) const;
    void setProceduralTexture(int num, Texture *texture);
    Texture *getProceduralTexture(int num) const;

    void setLightImage(Texture *texture) { light_image = texture; }
    Texture *getLightImage() const { return light_image; }
    void setLightColor(Texture *texture) { light_color = texture; }
    Texture *getLightColor() const { return light_color; }
    void setLightDepth(Texture *texture) { light_depth = texture; }
    Texture *getLightDepth() const { return light_depth; }
    void setReflectionTexture2D(Texture *texture) { reflection_2d = texture; }
    Texture *getReflectionTexture2D() const { return reflection_2d; }
    void setReflectionTextureCube(Texture *texture) { reflection_cube = texture; }
    Texture *getReflectionTextureCube() const { return reflection_cube; }

    // 1 while the expression parameters were not refreshed in this engine frame.
    int need_update() const;
    void update_expressions();

    // A binding table that runs past the render state's units is reported once.
    int isUnitOverflowReported() const { return unit_overflow_reported; }
    void setUnitOverflowReported() { unit_overflow_reported = 1; }

private:
    // The first material up the chain with own textures; null when none has any.
    const Material *texture_holder() const;

    template <class Item>
    static int find(const Vector<Item> &items, const char *name);

    struct State {
        String name;
        int value;
    };
    struct Parameter {
        String name;
        vec4 value;
    };
    struct TextureRecord {
        Texture *texture;
        Texture *procedural;
    };

    Material *parent;
    Vector<State> states;
    Vector<Parameter> parameters;
    Vector<TextureRecord> textures;
    Vector<TextureBinding> bindings;
    Texture *light_image = nullptr;
    Texture *light_color = nullptr;
    Texture *light_depth = nullptr;
    Texture *reflection_2d = nullptr;
    Texture *reflection_cube = nullptr;
    int update_frame = -1;
    int unit_overflow_reported = 0;
};
