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
 *   engine frame, so a chain is refreshed at most once per frame however often it is bound;
 * - a name (empty for the private children that objects make with inherit), the option bits
 *   6 to 19 and the order, each either overridden by the material or taken from its parent;
 * - the override marks of its states: a child's state list is empty until it sets a state, and
 *   then a copy of the nearest list in which only the entries it set are its own.
 *
 * Private children (inherit with no name) carry what one object changes of a library material;
 * loadWorld/saveWorld and saveState/restoreState move exactly those overrides.
 *
 * Rules of use:
 * - Indices are not checked: find them first, or keep them below the counts. State indices are
 *   those of the nearest state list, the same at every level of a chain.
 * - A material owns none of its textures, nor its parent; delete children before parents.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/Vec4.h"

class Stream;
class Texture;
class Xml;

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

    // Options that objects and the renderer name by number.
    enum {
        OPTION_POST_DEFERRED = 6,
        OPTION_POST_REFRACTION,
        OPTION_POST_SCATTERING,
        OPTION_DEPTH_MASK,
        OPTION_GLOW_MASK,
        OPTION_PARALLAX_MASK,
        OPTION_ALPHA_TEST,
        OPTION_TWO_SIDED,
        OPTION_CAST_SHADOW,
        OPTION_RECEIVE_SHADOW,
        OPTION_CAST_WORLD_SHADOW,
        OPTION_RECEIVE_WORLD_SHADOW,
        OPTION_CAST_TRANSLUCENT,
        OPTION_RECEIVE_TRANSLUCENT,
        NUM_OPTIONS,
    };
    static constexpr int FIRST_OPTION = OPTION_POST_DEFERRED;
    static constexpr int DEFAULT_OPTIONS = 0xbce00;

    // Blend factors; 11 to 14 (the second source) have no keyword.
    enum {
        BLEND_NONE = 0,
        BLEND_ZERO,
        BLEND_ONE,
        BLEND_SRC_COLOR,
        BLEND_ONE_MINUS_SRC_COLOR,
        BLEND_SRC_ALPHA,
        BLEND_ONE_MINUS_SRC_ALPHA,
        BLEND_DEST_COLOR,
        BLEND_ONE_MINUS_DEST_COLOR,
        BLEND_DEST_ALPHA,
        BLEND_ONE_MINUS_DEST_ALPHA,
        BLEND_SRC1_COLOR,
        BLEND_ONE_MINUS_SRC1_COLOR,
        BLEND_SRC1_ALPHA,
        BLEND_ONE_MINUS_SRC1_ALPHA,
        NUM_BLEND_FUNCS,
    };

    enum { DOWNSIZE_NONE = 0, DOWNSIZE_SCALE, DOWNSIZE_FILTER, DOWNSIZE_BACKGROUND_SCALE,
           DOWNSIZE_BACKGROUND_FILTER, NUM_DOWNSIZES };

    enum { STATE_TOGGLE = 0, STATE_SWITCH };

    // Render passes: the rows of the shader tables.
    enum {
        PASS_WIREFRAME = 0,
        PASS_DEFERRED,
        PASS_AUXILIARY,
        PASS_REFRACTION,
        PASS_VELOCITY,
        PASS_AMBIENT,
        PASS_LIGHT_PROB,
        PASS_LIGHT_SPOT,
        PASS_LIGHT_OMNI,
        PASS_LIGHT_PROJ,
        PASS_LIGHT_WORLD,
        PASS_TRANSLUCENT,
        PASS_SHADOW,
        PASS_POST,
        NUM_PASSES,
    };

    // Object types are node type ids: the columns of the shader tables run from the dummy
    // object (no keyword) to the sky.
    enum { OBJECT_DUMMY = 27, OBJECT_SKY = 46, NUM_OBJECT_TYPES = OBJECT_SKY - OBJECT_DUMMY + 1 };

    enum { STAGE_VERTEX = 0, STAGE_CONTROL, STAGE_EVALUATE, STAGE_GEOMETRY, STAGE_FRAGMENT,
           STAGE_COMPUTE, NUM_STAGES };

    enum { PARAMETER_CONSTANT = 0, PARAMETER_COLOR, PARAMETER_SLIDER, PARAMETER_EXPRESSION,
           PARAMETER_ARRAY };

    // Fields of a texture's flag word.
    enum {
        TEXTURE_FORMAT_MASK = 0xf,
        TEXTURE_WRAP_MASK = 0x7f0,
        TEXTURE_FILTER_MASK = 0x7800,
        TEXTURE_ANISOTROPY = 0x8000,
        TEXTURE_BILINEAR = 0x2000,
    };

    // The vocabularies: a keyword's value (case-sensitive; -1 when unknown) and the keyword of
    // an exact value (null for any other). Wrap names stand for bit sets; "clamp" and "border"
    // are sets of several bits and only those exact sets have their names.
    static int findOption(const char *name);
    static const char *getOptionName(int bit);
    static int findBlendFunc(const char *name);
    static const char *getBlendFuncName(int func);
    static int findStateType(const char *name);
    static const char *getStateTypeName(int type);
    static int findPass(const char *name);
    static const char *getPassName(int pass);
    static int findObjectType(const char *name);
    static const char *getObjectTypeName(int type);
    static int findTextureType(const char *name);
    static const char *getTextureTypeName(int type);
    static int findShaderStage(const char *name);
    static const char *getShaderStageName(int stage);
    static int findTextureFormat(const char *name);
    static const char *getTextureFormatName(int format);
    static int findTextureWrap(const char *name);
    static const char *getTextureWrapName(int wrap);
    static int findTextureFilter(const char *name);
    static const char *getTextureFilterName(int filter);
    static int findParameterType(const char *name);
    static const char *getParameterTypeName(int type);

    // A root material overrides everything; a child starts with nothing of its own.
    explicit Material(Material *parent = nullptr)
        : parent(parent), overrides(parent != nullptr ? 0 : ~0) {}
    Material(const Material &) = delete;
    Material &operator=(const Material &) = delete;

    Material *getParent() const { return parent; }
    // The name of the nearest material of the chain that has one; null when none has.
    const char *getName() const;
    void setName(const char *name) { this->name = name; }

    // A new child with that name (none: a private child) that overrides nothing; the caller
    // owns it.
    Material *inherit(const char *name = nullptr);
    // A copy with the same parent, name, overrides, states, parameters and textures.
    Material *clone() const;
    // The material a surface is drawn with: walking up from this one, the first that has
    // settings of its own (options, order, states, parameters, textures) or no parent. A child
    // that changes nothing draws exactly as its parent.
    Material *getBaseMaterial();

    // Options FIRST_OPTION .. NUM_OPTIONS - 1: a set value is own only while it differs from the
    // parent's, so a child that sets its parent's value follows the parent again.
    void setOption(int option, int enable);
    int getOption(int option) const;
    void setOrder(int order);
    int getOrder() const;

    int addState(const char *name, int value);
    int addParameter(const char *name, const vec4 &value);
    int findState(const char *name) const;
    // The value of the nearest level that owns the entry.
    int getStateValue(int num) const;
    // Makes the state the material's own.
    void setState(int num, int value);

    // Overrides in a surface's "material" element: an "options" child (order and option
    // booleans) and "state" children (name and value as text). Reading changes existing
    // entries only; unknown names are logged and skipped. Both always give 1.
    int loadWorld(const Xml *xml);
    int saveWorld(Xml *xml) const;
    // Overrides in a saved state: 1, or 0 after a logged error (a short record, a state the
    // material lacks).
    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);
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
    // The first material up the chain with states (this one when none has any).
    const Material *state_holder() const;
    int is_overridden(int bit) const { return (overrides >> bit) & 1; }
    int has_own_settings() const;
    void set_override(int bit, int own);
    int restore_options(Stream &stream);
    int restore_states(Stream &stream);

    // Override bits: the order, then the options by number.
    enum { OVERRIDE_ORDER = 2 };

    struct State {
        String name;
        int value;
        int own = 1;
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
    String name;
    int options = 0;
    int order = 0;
    int overrides;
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
