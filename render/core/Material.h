/* Material: how a surface is drawn — blend factors, options, order and offset, light and
 * viewport masks, named states, parameters and textures — in trees where a child stores only
 * what it changes.
 *
 * Every value a material does not override is read from the nearest material up its parent
 * chain that does. Single values (blend pair, downsize, order, offset, masks, options) carry an
 * override bit each; a root overrides everything, a child made by inherit nothing. Lists
 * (states, parameters, textures) are either empty, and then the material shows the list of its
 * holder (the nearest material up the chain with a list of that kind), or a full copy of the
 * holder's list followed by the material's own additions, so an index names the same entry at
 * every level of a chain. A setter copies the list on first write and drops it again once no
 * entry of it is overridden; an entry is overridden only while it differs from the parent.
 *
 * Conditions on states, parameters and textures are evaluated against the material asked.
 * Changing an option or a state refreshes the derived tables (texture bindings, enabled and
 * shared parameters) of the material and all its descendants; the other setters change nothing
 * derived. Expression parameters run at most once per engine frame per material, each with
 * its own material as the context.
 *
 * Rules of use:
 * - Indices come from the find operations or stay below the counts. An index outside the count
 *   is reported: getters give the answers of an empty list (type -1, null name, zero value) and
 *   setters change nothing.
 * - A material owns its records and its two variants, neither its parent nor its children.
 *   Deleting or clearing a material leaves its children pointing at it: delete children first.
 * - Materials are changed, their variants made and their name caches filled on the main
 *   thread; isTransparent and getViewportMask may be read from worker threads meanwhile.
 * - The light textures are plain slots that the light passes assign before drawing.
 * - Scripts may name a material; its destructor tells DestroyListeners, so a script's handle
 *   to a removed material reads null.
 */

#pragma once

#include "corelib/Allocator.h"
#include "corelib/ShortVector.h"
#include "corelib/SpinLock.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "math/Vec4.h"
#include "render/core/RenderPtr.h"
#include "render/core/RenderSharedPtr.h"
#include "render/resources/Identifier.h"

#include <cstdint>

class Image;
class MaterialExpressions;
class Shader;
class StateReader;
class StateWriter;
class Stream;
class Texture;
class Xml;

class Material : public Identifier<Material>, public Allocator<Material, 128> {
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

    enum {
        DOWNSIZE_NONE = 0,
        DOWNSIZE_SCALE,
        DOWNSIZE_FILTER,
        DOWNSIZE_BACKGROUND_SCALE,
        DOWNSIZE_BACKGROUND_FILTER,
        NUM_DOWNSIZES
    };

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

    enum {
        STAGE_VERTEX = 0,
        STAGE_CONTROL,
        STAGE_EVALUATE,
        STAGE_GEOMETRY,
        STAGE_FRAGMENT,
        STAGE_COMPUTE,
        NUM_STAGES
    };

    enum {
        PARAMETER_CONSTANT = 0,
        PARAMETER_COLOR,
        PARAMETER_SLIDER,
        PARAMETER_EXPRESSION,
        PARAMETER_ARRAY
    };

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

    // Material flags: set by files and copies; the other bits are derived from the textures.
    enum {
        FLAG_HIDDEN = 1 << 0,
        FLAG_EDITABLE = 1 << 1,
        FLAG_REFLECTION_2D = 1 << 2,
        FLAG_REFLECTION_CUBE = 1 << 3,
        FLAG_PROCEDURAL = 1 << 4,
    };

    // Override bits of the single values; the options use the bits of their own number.
    enum {
        OVERRIDE_BLEND = 0,
        OVERRIDE_DOWNSIZE,
        OVERRIDE_ORDER,
        OVERRIDE_OFFSET,
        OVERRIDE_LIGHT_MASK,
        OVERRIDE_VIEWPORT_MASK,
    };

    // Flags of list entries: hidden and shared for states and parameters, overridden at the
    // bit of its kind.
    enum {
        ENTRY_HIDDEN = 1 << 0,
        ENTRY_SHARED = 1 << 1,
        STATE_OVERRIDDEN = 1 << 2,
        PARAMETER_COMBINED = 1 << 2,
        PARAMETER_OVERRIDDEN = 1 << 3,
    };

    enum { SLIDER_LOG10 = 1 << 0, SLIDER_MIN_EXPAND = 1 << 1, SLIDER_MAX_EXPAND = 1 << 2 };

    // Lists count their entries in a signed byte.
    static constexpr int MAX_ENTRIES = 127;
    static constexpr int MAX_CONDITION_VALUES = 8;

    // Holds when the material's current value of the option (0 or 1) or of the state is one
    // of the first count values; a condition naming neither never holds.
    struct Condition {
        signed char option = -1;
        signed char state = -1;
        signed char count = 0;
        signed char values[MAX_CONDITION_VALUES] = {};
    };

    struct State {
        String name;
        signed char type = STATE_TOGGLE;
        unsigned char flags = 0;
        Vector<Condition> conditions;
        int value = 0;
        Vector<String> items;
    };

    struct Parameter {
        String name;
        signed char type = PARAMETER_CONSTANT;
        unsigned char slider_flags = 0;
        unsigned char flags = 0;
        Vector<Condition> conditions;
        vec4 value = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        float slider_min = 0.0f;
        float slider_max = 1.0f;
        String expression;
        int expression_id = -1;
        ShortVector<vec4> array;
    };

    Material();
    virtual ~Material();

    // The engine's expression service, or null.
    static void setExpressions(MaterialExpressions *expressions);

    // Identity and tree.
    // The name of the nearest material of the chain that has one; null when none has.
    const char *getName() const;
    void setName(const char *name) { this->name = name; }
    Material *getParent() const { return parent; }
    int getNumChilds() const { return children.size(); }
    Material *getChild(int num) const { return children[num]; }
    void addChild(Material *child) { children.append(child); }
    void removeChild(Material *child);
    int isHidden() const { return flags & FLAG_HIDDEN; }
    int isEditable() const { return (flags & FLAG_EDITABLE) != 0; }
    // FLAG_*: hidden and editable, and the texture kinds that the reflection and procedural
    // passes look for, derived when the bindings are.
    int getFlags() const { return flags; }
    // A new child of this material (none: a private child) that overrides nothing.
    Material *inherit(const char *name = nullptr);
    // A new material beside this one (same parent) with the same settings and own lists.
    Material *clone(const char *name = nullptr) const;
    // The material whose data a surface shows: walking up from this one, the first with any
    // override or own list, or the root. A child that changes nothing draws as its parent.
    Material *getDataMaterial();
    // Back to a parentless material with the defaults; the children are left as they are.
    void clear();

    // Blend pair, downsize, order, offset and masks.
    int getBlendSrcFunc() const { return walk(OVERRIDE_BLEND)->blend_src; }
    int getBlendDestFunc() const { return walk(OVERRIDE_BLEND)->blend_dest; }
    // Factors outside the blend vocabulary (0 to 14) are refused.
    void setBlendFunc(int src, int dest);
    int getDownsize() const { return walk(OVERRIDE_DOWNSIZE)->downsize; }
    // Modes outside 0 to 4 are refused.
    void setDownsize(int downsize);
    int getOrder() const { return walk(OVERRIDE_ORDER)->order; }
    void setOrder(int order);
    int getOffset() const { return walk(OVERRIDE_OFFSET)->offset; }
    void setOffset(int offset);
    int getLightMask() const { return walk(OVERRIDE_LIGHT_MASK)->light_mask; }
    void setLightMask(int mask);
    int getViewportMask() const { return walk(OVERRIDE_VIEWPORT_MASK)->viewport_mask; }
    void setViewportMask(int mask);
    int isOpacity() const { return !isTransparent(); }
    int isTransparent() const;

    // Options FIRST_OPTION .. NUM_OPTIONS - 1; a bit that the light passes forced off reads 0.
    int getOption(int option) const;
    void setOption(int option, int value);
    int getPostDeferred() const { return getOption(OPTION_POST_DEFERRED); }
    void setPostDeferred(int value) { setOption(OPTION_POST_DEFERRED, value); }
    int getPostRefraction() const { return getOption(OPTION_POST_REFRACTION); }
    void setPostRefraction(int value) { setOption(OPTION_POST_REFRACTION, value); }
    int getPostScattering() const { return getOption(OPTION_POST_SCATTERING); }
    void setPostScattering(int value) { setOption(OPTION_POST_SCATTERING, value); }
    int getDepthMask() const { return getOption(OPTION_DEPTH_MASK); }
    void setDepthMask(int value) { setOption(OPTION_DEPTH_MASK, value); }
    int getGlowMask() const { return getOption(OPTION_GLOW_MASK); }
    void setGlowMask(int value) { setOption(OPTION_GLOW_MASK, value); }
    int getParallaxMask() const { return getOption(OPTION_PARALLAX_MASK); }
    void setParallaxMask(int value) { setOption(OPTION_PARALLAX_MASK, value); }
    int getAlphaTest() const { return getOption(OPTION_ALPHA_TEST); }
    void setAlphaTest(int value) { setOption(OPTION_ALPHA_TEST, value); }
    int getTwoSided() const { return getOption(OPTION_TWO_SIDED); }
    void setTwoSided(int value) { setOption(OPTION_TWO_SIDED, value); }
    int getCastShadow() const { return getOption(OPTION_CAST_SHADOW); }
    void setCastShadow(int value) { setOption(OPTION_CAST_SHADOW, value); }
    int getReceiveShadow() const { return getOption(OPTION_RECEIVE_SHADOW); }
    void setReceiveShadow(int value) { setOption(OPTION_RECEIVE_SHADOW, value); }
    int getCastWorldShadow() const { return getOption(OPTION_CAST_WORLD_SHADOW); }
    void setCastWorldShadow(int value) { setOption(OPTION_CAST_WORLD_SHADOW, value); }
    int getReceiveWorldShadow() const { return getOption(OPTION_RECEIVE_WORLD_SHADOW); }
    void setReceiveWorldShadow(int value) { setOption(OPTION_RECEIVE_WORLD_SHADOW, value); }
    int getCastTranslucent() const { return getOption(OPTION_CAST_TRANSLUCENT); }
    void setCastTranslucent(int value) { setOption(OPTION_CAST_TRANSLUCENT, value); }
    int getReceiveTranslucent() const { return getOption(OPTION_RECEIVE_TRANSLUCENT); }
    void setReceiveTranslucent(int value) { setOption(OPTION_RECEIVE_TRANSLUCENT, value); }

    // States. addState appends an entry of this material's own (copying the inherited list
    // first); it gives the index, or -1 when the list is full.
    int addState(const State &state);
    // A switch state with that value and no item names.
    int addState(const char *name, int value);
    int getNumStates() const;
    const char *getStateName(int num) const;
    int getStateType(int num) const;
    int findState(const char *name) const;
    int getStateValue(int num) const;
    void setState(int num, int value);
    int getStateSwitchNumItems(int num) const;
    const char *getStateSwitchItem(int num, int item) const;
    int isStateHidden(int num) const;
    // The index of the state of that name, looked up once per slot: each caller keeps one
    // name per slot number.
    int findStateCached(const char *name, int slot);
    // The indices of the shared states whose conditions hold.
    void getSharedStates(Vector<unsigned char> &states) const;

    // Parameters. addParameter appends like addState.
    int addParameter(const Parameter &parameter);
    // A constant parameter with that value.
    int addParameter(const char *name, const vec4 &value);
    int getNumParameters() const;
    const char *getParameterName(int num) const;
    int getParameterType(int num) const;
    int findParameter(const char *name) const;
    const vec4 &getParameterValue(int num) const;
    void setParameterValue(int num, const vec4 &value);
    float getParameterSlider(int num) const;
    void setParameterSlider(int num, float value);
    int getParameterSliderLog10(int num) const;
    int getParameterSliderMinExpand(int num) const;
    int getParameterSliderMaxExpand(int num) const;
    float getParameterSliderMinValue(int num) const;
    float getParameterSliderMaxValue(int num) const;
    // The expression text, null when the value comes from a material without one.
    const char *getParameterExpression(int num) const;
    // 1 when the text compiled (or is the current one), 0 with the parameter unchanged.
    int setParameterExpression(int num, const char *src);
    const ShortVector<vec4> *getParameterArrayValues(int num) const;
    void setParameterArray(int num, const ShortVector<vec4> &array);
    int isParameterHidden(int num);
    int findParameterCached(const char *name, int slot);
    // The indices of the enabled shared parameters.
    const Vector<unsigned char> &getSharedParameters();

    // Conditions are evaluated for this material, whichever material holds the list.
    int checkCondition(const Condition &condition) const;
    // Refreshes the derived tables of this material and of every descendant.
    void update();

    // Render helpers: the "alpha_fade", "ambient_light", "tessellation" and "emission" states
    // and the tessellation and glow parameters, looked up through the name caches.
    int isAlphaFade();
    int hasAmbientLight();
    int hasTessellation();
    int hasEmission();
    float getTessellationFactor();
    float getTessellationDistance();
    // A private child with the state set, made once; this material when the state is absent
    // or already set.
    Material *getAlphaFadeMaterial();
    Material *getTessellationMaterial();
    // Shadow reception as the light passes force it for one light: the world light's bit for
    // the world pass, the other lights' bit for every other pass.
    int getLightReceiveShadow(int pass) const;
    void setLightReceiveShadow(int pass, int value);

    // Textures. A record names a texture, says where and in which passes it is bound, and
    // holds what it shows: a texture file through the render manager, or an image texture of
    // its own made from an image (which wins over the file).
    enum { TEXTURE_OVERRIDDEN = 1 << 1 };

    struct TextureRecord {
        TextureRecord();
        // A copy shares the texture file and gets an image texture of its own, made from a copy
        // of the source's image: the source keeps its own.
        TextureRecord(const TextureRecord &other);
        TextureRecord &operator=(const TextureRecord &other);
        ~TextureRecord();

        String name;
        signed char type = TEXTURE_IMAGE;
        signed char stage = STAGE_FRAGMENT;
        signed char unit = -1;
        unsigned char flags = 0;
        int pass_mask = -1;
        Vector<Condition> conditions;
        // Resolving caches the result in the handle, also for a const material.
        mutable RenderSharedPtr<Texture> texture;
        RenderPtr<TextureImage> image_texture;
        unsigned int texture_flags = TEXTURE_BILINEAR;
        String image_name;
        // The materials that the reflection and procedural passes render into this texture.
        String materials;
        Texture *procedural = nullptr;
        // A texture bound as it is, not owned (the render state's tests and benchmarks).
        Texture *given = nullptr;
    };

    enum {
        BINDING_ENABLED = 1 << 0,
        BINDING_HIDDEN = 1 << 1,
    };

    // What the render state binds for each texture, derived for this material.
    struct TextureBinding {
        unsigned char flags;
        signed char type;
        signed char stage;
        signed char unit;
        int pass_mask;
    };

    // Appends a texture of this material's own (copying the inherited list first); its index,
    // or -1 when the list is full.
    int addTexture(const TextureRecord &texture);
    // A texture bound as it is with that binding (the render state's tests and benchmarks):
    // an entry without BINDING_ENABLED gets a condition that never holds.
    int addTexture(const TextureBinding &binding, Texture *texture);
    int getNumTextures() const;
    const char *getTextureName(int num) const;
    int getTextureType(int num) const;
    int findTexture(const char *name) const;
    const char *getImageTextureName(int num) const;
    // Loads the named file into this material's entry; null or the parent's name inherits.
    void setImageTextureName(int num, const char *name);
    // own = 1: the image becomes this material's image texture. own = 0: the image is uploaded
    // into the loaded file texture of the nearest material overriding the entry. 1 on success.
    int setImageTextureImage(int num, const Image &image, int own);
    int getImageTextureImage(int num, Image &image) const;
    // The procedural texture of the list's holder, taken from the render's pool while it was
    // not rendered recently; images of other formats than RGBA8 and the float ones go to an
    // RGBA16F texture.
    int setProceduralTextureImage(int num, const Image &image);
    int getProceduralTextureImage(int num, Image &image) const;
    void setProceduralTexture(int num, Texture *texture);
    Texture *getProceduralTexture(int num) const;
    unsigned int getTextureFlags(int num) const;
    const char *getTextureMaterials(int num) const;
    // What the entry shows now: the image texture, else the file's texture; null when no
    // material overrides it.
    Texture *getTexture(int num) const;
    int isTextureHidden(int num);
    const Vector<TextureBinding> &getTextureBindings();
    // Calls visit (binding index, unit) for every enabled binding of the pass in order: each
    // takes its own unit, else the one after the previous binding's, so a binding that is not
    // in the pass leaves the running unit where it was.
    template <class Visit>
    void visitPassBindings(int pass, Visit visit) {
        const Vector<TextureBinding> &table = getTextureBindings();
        int unit = 0;
        for (int i = 0; i < table.size(); i++) {
            const TextureBinding &binding = table[i];
            if ((binding.flags & BINDING_ENABLED) == 0 ||
                (unsigned(binding.pass_mask) & (1u << pass)) == 0)
                continue;
            if (binding.unit != -1)
                unit = binding.unit;
            visit(i, unit++);
        }
    }

    void setLightImage(Texture *texture) { light_image = texture; }
    Texture *getLightImage() const { return light_image; }
    void setLightColor(Texture *texture) { light_color = texture; }
    Texture *getLightColor() const { return light_color; }
    void setLightDepth(Texture *texture) { light_depth = texture; }
    Texture *getLightDepth() const { return light_depth; }
    // Also given to the existing variants and theirs.
    void setReflectionTexture2D(Texture *texture);
    Texture *getReflectionTexture2D() const { return reflection_2d; }
    void setReflectionTextureCube(Texture *texture);
    Texture *getReflectionTextureCube() const { return reflection_cube; }

    // 1 while the expression parameters were not run in this engine frame.
    int need_update() const;
    // Runs the expression parameters of this material and its ancestors, each once a frame.
    void update_expressions();

    // Shaders. Per pass and object type a list of records: the first whose conditions hold
    // for the material asked gives the shader, made and compiled on first use. A material has
    // no lists or all of them; a list it lacks is looked for up the chain.
    static constexpr int NUM_SHADER_SLOTS = int(NUM_PASSES) * int(NUM_OBJECT_TYPES);

    struct ShaderRecord {
        String defines;
        String files[NUM_STAGES];
        Vector<Condition> conditions;
        // Stages loaded by the last compile; 0 until compiled.
        int num_stages = 0;
        // Owned by the material holding the record; copies of records start without one.
        Shader *shader = nullptr;
    };

    // The shader of the pair, or null; cached per material sharing the answers. A warm answer
    // is one array read, on the path of every draw.
    Shader *getShader(int pass, int type) {
        if (shader_cache_holder != nullptr && static_cast<unsigned>(pass) < NUM_PASSES &&
            static_cast<unsigned>(type - OBJECT_DUMMY) < NUM_OBJECT_TYPES) {
            Shader *shader =
                shader_cache_holder->shader_cache[pass * NUM_OBJECT_TYPES + type - OBJECT_DUMMY];
            if (shader != shader_unknown())
                return shader;
        }
        return find_cached_shader(pass, type);
    }
    Shader *getAmbientShader(int pass) { return getShader(pass, OBJECT_DUMMY); }
    // Records are numbered over the lists in slot order, then record order.
    int getNumShaders() const;
    int getNumShaderObjects() const;
    const ShaderRecord *getShaderRecord(int num) const;
    // The render's defines followed by the record's own, as the record compiles now.
    static String getShaderDefines(const ShaderRecord &record);
    void compileShader(int num);
    void recompileShader(int num);
    void destroyShader(int num);
    // Device lost: forgets the shaders of this material and of every descendant.
    void destroyShaders();

    // Chooses the material whose cache this one uses and marks the cache not looked up.
    void reset_shaders();

    // A binding table that runs past the render state's units is reported once.
    int isUnitOverflowReported() const { return unit_overflow_reported; }
    void setUnitOverflowReported() { unit_overflow_reported = 1; }
    // Errors that the passes find in this material's data, each logged once until the
    // material's lists, options or states change: bit numbers (0 to 31) of the caller's own.
    int isErrorReported(int error) const { return (reported_errors >> error) & 1; }
    void setErrorReported(int error) { reported_errors |= 1u << error; }

    // A library's "material" element. Reading clears the material first and fails (0, logged)
    // only without a name or with a parent the finder does not know; a faulty child is logged
    // and left out. Writing fills an empty element; always 1.
    int load(const Xml *xml);
    int save(Xml *xml) const;
    // How the reader finds a parent by name: the material manager installs its lookup.
    using FindMaterial = Material *(*)(const char *name);
    static void setFindMaterial(FindMaterial find);

    // Overrides in a surface's "material" element: "blend", "options", and "state", "texture"
    // and "parameter" children (name and value as text). Reading changes existing entries
    // only; unknown names are logged and skipped. Both always give 1.
    int loadWorld(const Xml *xml);
    int saveWorld(Xml *xml) const;
    // Overrides in a saved state: 1, or 0 after a logged error (a short or damaged record, a
    // state, texture or parameter the material lacks), keeping what was applied before it.
    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);

private:
    // The name-cache slots the material's own helpers use.
    enum {
        SLOT_ALPHA_FADE = 0,
        SLOT_AMBIENT_LIGHT = 1,
        SLOT_TESSELLATION = 2,
        SLOT_EMISSION = 3,
        SLOT_TESSELLATION_FACTOR = 7,
        SLOT_TESSELLATION_DISTANCE = 9,
        SLOT_TESSELLATION_THRESHOLD = 10,
        SLOT_GLOW_SCALE = 19,
    };
    static constexpr unsigned char CACHE_UNKNOWN = 254;
    static inline MaterialExpressions *expression_service = nullptr;
    static inline FindMaterial find_material = nullptr;

    int is_overridden(int bit) const { return (overrides >> bit) & 1; }
    // The first material up the chain with that override bit, or the root.
    const Material *walk(int bit) const;
    void set_override(int bit, int own);
    int has_own_data() const;

    // The nearest material, this one first, with an own list of states or parameters.
    const Material *state_holder() const;
    const Material *parameter_holder() const;
    // The same search starting at the parent.
    const Material *state_holder_above() const;
    const Material *parameter_holder_above() const;
    // An index check that reports the caller's bad index.
    int check_state(int num, const char *function) const;
    int check_parameter(int num, const char *function) const;
    // The entry whose value a chain shows: the first own entry flagged overridden.
    const State *state_value(int num) const;
    const Parameter *parameter_value(int num) const;
    void copy_states();
    void copy_parameters();
    void check_states();
    void check_parameters();
    int append_check(int count, const char *function) const;
    int write_parameter(int num);
    void set_parameter_override(int num, int own);
    int conditions_hold(const Vector<Condition> &conditions) const;
    void update_parameters();
    void forget_names();
    int find_cached(Vector<unsigned char> &cache, const char *name, int slot, int parameter);
    Material *make_variant(Material *&variant, const char *state, int slot);
    void run_expressions();
    // The answer of a slot not looked up yet.
    static Shader *shader_unknown() { return reinterpret_cast<Shader *>(~uintptr_t(0)); }
    Shader *find_cached_shader(int pass, int type);
    Material *find_shader_holder();
    void join_shader_cache();
    void forget_shader_holders();
    void reset_shader_tree();
    Shader *find_shader(int pass, int type, const Material *asker);
    Shader *get_shader(ShaderRecord &record);
    void create_shader(ShaderRecord &record);
    ShaderRecord *shader_record(int num, const char *function);
    void make_shader_lists();
    void delete_shader_records();
    // The other material's records without their shaders, and its binding table.
    void copy_shaders(const Material &other);
    int load_conditions(const Xml *xml, Vector<Condition> &conditions) const;
    // A "shader" element into records, a "bind" element into the lists or the binding table.
    void load_shader(const Xml *xml);
    void load_bind(const Xml *xml);
    void load_child(const Xml *xml);
    const char *load_entry_name(const Xml *xml, const char *kind);
    void load_state(const Xml *xml);
    static unsigned char load_entry_flags(const Xml *xml);
    void load_texture_flags(const Xml *xml, unsigned int &texture_flags) const;
    void load_texture(const Xml *xml);
    int load_texture_kind(const Xml *xml, TextureRecord &texture) const;
    void load_parameter(const Xml *xml);
    int load_new_parameter_value(const Xml *xml, Parameter &parameter);
    void load_slider_flags(const Xml *xml, Parameter &parameter) const;
    void save_root_options(Xml *xml) const;
    void save_conditions(Xml *xml, const Vector<Condition> &conditions) const;
    void save_state(Xml *xml, int num) const;
    void save_shaders(Xml *xml) const;
    void save_texture(Xml *xml, int num) const;
    void save_new_texture(Xml *xml, const TextureRecord &texture) const;
    void save_parameter(Xml *xml, int num) const;
    int load_parameter_value(int num, const Xml *xml, const char *function);
    int read_parameter_array(const Xml *xml, const char *name, const char *function,
                             ShortVector<vec4> &array) const;
    void save_parameter_value(int num, Xml *xml) const;
    void load_blend(const Xml *xml);
    void load_options(const Xml *xml);
    int find_world_entry(const Xml *xml, const char *kind,
                         int (Material::*find)(const char *) const) const;
    int load_state_value(int num, const Xml *xml);
    int load_texture_image(int num, const Xml *xml);
    void save_blend(Xml *xml) const;
    void save_overridden_options(Xml *xml) const;
    void save_state_options(StateWriter &out) const;
    void save_state_parameter(StateWriter &out, int num) const;
    int restore_values(StateReader &in);
    int restore_options(Stream &stream);
    int restore_states(Stream &stream);
    int restore_textures(Stream &stream);
    static void restore_array(StateReader &in, ShortVector<vec4> &array);
    int restore_parameters(Stream &stream);
    void apply_parameter(int num, int type, const vec4 &value, const String &expression,
                         const ShortVector<vec4> &array);
    const Material *texture_holder() const;
    Material *texture_holder();
    const Material *texture_holder_above() const;
    int check_texture(int num, const char *function) const;
    // The entry whose value a chain shows: the first own entry flagged overridden.
    const TextureRecord *texture_value(int num) const;
    void copy_textures();
    void check_textures();
    void update_textures();

    SpinLock lock;
    unsigned char flags = 0;
    String name;
    int update_frame = -1;
    Material *parent = nullptr;
    Vector<Material *> children;
    Material *alpha_fade_variant = nullptr;
    Material *tessellation_variant = nullptr;
    unsigned int overrides = ~0u;
    unsigned char blend_src = 0;
    unsigned char blend_dest = 0;
    unsigned char downsize = 0;
    signed char order = 0;
    unsigned short offset = 0;
    int light_mask = -1;
    int viewport_mask = -1;
    unsigned int options = DEFAULT_OPTIONS;
    unsigned int forced_options = DEFAULT_OPTIONS;
    Vector<State> states;
    Vector<TextureRecord> textures;
    Vector<Parameter> parameters;
    Vector<unsigned char> state_cache;
    Vector<unsigned char> parameter_cache;
    // Empty, or one list per slot (pass * NUM_OBJECT_TYPES + type - OBJECT_DUMMY).
    Vector<Vector<ShaderRecord>> shader_lists;
    // Empty, or the object type whose lists each type uses.
    Vector<unsigned char> shader_binds;
    // The material whose cache this one uses, and in it the answers per slot.
    Material *shader_cache_holder = nullptr;
    Vector<Shader *> shader_cache;
    Vector<TextureBinding> bindings;
    Vector<unsigned char> parameter_enabled;
    Vector<unsigned char> shared_parameters;
    Texture *light_image = nullptr;
    Texture *light_color = nullptr;
    Texture *light_depth = nullptr;
    Texture *reflection_2d = nullptr;
    Texture *reflection_cube = nullptr;
    int unit_overflow_reported = 0;
    unsigned int reported_errors = 0;
};
