/*
 * Resolves material settings through a tree in which a child stores only what differs from its
 * parent. Reads go through walk, which climbs to the nearest material whose override bit is set;
 * setters store the value and set or clear that bit by comparing with the parent's effective
 * value. A change of option runs update, which rebuilds shaders, textures and parameter flags down
 * the subtree. State and parameter lookups by name go through per-slot caches, and derived
 * alpha-fade and tessellation variants are created on first request as children. Expression
 * parameters are evaluated at most once per frame and material, driven by update_frame.
 */
#include "render/core/Material.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Log.h"
#include "platform/EngineGlobals.h"
#include "render/core/MaterialExpressions.h"
#include "render/core/Render.h"

#include <algorithm>

namespace {

// The render's tessellation settings scale the material's own values; without a render the
// material's values stand alone.
float material_tessellation_factor() {
    return engine_globals.render ? engine_globals.render->getTessellationFactor() : 1.0f;
}

float material_tessellation_distance() {
    return engine_globals.render ? engine_globals.render->getTessellationDistance() : 1.0f;
}

} // namespace

Material::Material() {
    // The parent and both variant pointers must already be null here, since clear follows the
    // first and deletes the other two.
    clear();
}

// Scripts may still name a material that its library has removed: they must hear of it first.
Material::~Material() {
    DestroyListeners::notify(this);
    clear();
}

// The service is borrowed and never deleted here; while it is null, run_expressions leaves the
// parameter values as they are.
void Material::setExpressions(MaterialExpressions *expressions) {
    expression_service = expressions;
}

// An unnamed material, such as a variant, answers with the name of its nearest named ancestor;
// null means that the whole chain is unnamed.
const char *Material::getName() const {
    for (const Material *m = this; m; m = m->parent) {
        if (!m->name.empty())
            return m->name.get();
    }
    return nullptr;
}

// Called from clear as a material leaves its parent; a child that is not in the list is ignored.
void Material::removeChild(Material *child) {
    for (int i = 0; i < children.size(); i++) {
        if (children[i] == child) {
            children.remove(i, 1);
            return;
        }
    }
}

Material *Material::inherit(const char *name) {
    Material *child = new Material();
    child->flags = FLAG_EDITABLE;
    child->name = name;
    child->parent = this;
    // The constructor left all bits set, as suits a root. With none set, every walk from the child
    // passes on to the parent until a setter gives it a value of its own.
    child->overrides = 0;
    addChild(child);
    child->update_textures();
    return child;
}

// The copy becomes a sibling under the same parent, not a child of this material. Its variants,
// reflection textures and caches are not copied: they start empty and are rebuilt or set on
// demand.
Material *Material::clone(const char *name) const {
    Material *copy = new Material();
    copy->flags = flags & (FLAG_HIDDEN | FLAG_EDITABLE);
    copy->name = name;
    copy->parent = parent;
    if (parent != nullptr)
        parent->addChild(copy);
    copy->overrides = overrides;
    copy->blend_src = blend_src;
    copy->blend_dest = blend_dest;
    copy->downsize = downsize;
    copy->order = order;
    copy->offset = offset;
    copy->light_mask = light_mask;
    copy->viewport_mask = viewport_mask;
    copy->options = options;
    copy->forced_options = forced_options;
    copy->states = states;
    copy->textures = textures;
    copy->parameters = parameters;
    copy->copy_shaders(*this);
    copy->update_textures();
    return copy;
}

// The climb stops at the root even if that holds no data, so the result is never null.
Material *Material::getDataMaterial() {
    Material *material = this;
    while (material->parent != nullptr && !material->has_own_data())
        material = material->parent;
    return material;
}

int Material::has_own_data() const {
    return overrides != 0 || states.size() > 0 || textures.size() > 0 || parameters.size() > 0 ||
           shader_lists.size() > 0 || shader_binds.size() > 0;
}

void Material::clear() {
    flags = 0;
    name.clear();
    update_frame = -1;
    // Must come before parent is set to null, or the parent would keep a pointer to a material
    // that may be about to be freed.
    if (parent != nullptr)
        parent->removeChild(this);
    parent = nullptr;
    // Each variant is a child of this material, and its destructor takes it out of the children
    // list through removeChild, so that list must still be alive here.
    delete alpha_fade_variant;
    delete tessellation_variant;
    alpha_fade_variant = nullptr;
    tessellation_variant = nullptr;
    // A material without a parent owns every setting; inherit lowers this to 0 for its children.
    overrides = ~0u;
    blend_src = blend_dest = downsize = 0;
    order = 0;
    offset = 0;
    light_mask = viewport_mask = -1;
    options = forced_options = DEFAULT_OPTIONS;
    shader_cache_holder = nullptr;
    shader_cache.destroy();
    delete_shader_records();
    states.destroy();
    textures.destroy();
    parameters.destroy();
    state_cache.destroy();
    parameter_cache.destroy();
    bindings.destroy();
    parameter_enabled.destroy();
    shared_parameters.destroy();
    // These textures are not owned, so the pointers are dropped without a delete.
    light_image = light_color = light_depth = nullptr;
    reflection_2d = reflection_cube = nullptr;
    unit_overflow_reported = 0;
    reported_errors = 0;
}

// Returns the material whose stored value counts for this bit. The root ends the climb whatever
// its bits say, so callers can read the result without a null check.
const Material *Material::walk(int bit) const {
    const Material *m = this;
    while (m->parent != nullptr && !m->is_overridden(bit))
        m = m->parent;
    return m;
}

void Material::set_override(int bit, int own) {
    if (own)
        overrides |= 1u << bit;
    else
        overrides &= ~(1u << bit);
}

void Material::setBlendFunc(int src, int dest) {
    if (src < 0 || src >= NUM_BLEND_FUNCS || dest < 0 || dest >= NUM_BLEND_FUNCS) {
        Log::error("Material::setBlendFunc(): bad blend functions %d %d\n", src, dest);
        return;
    }
    blend_src = static_cast<unsigned char>(src);
    blend_dest = static_cast<unsigned char>(dest);
    // A value equal to the parent's effective one clears the bit, so the material follows later
    // changes of the parent again. A material without a parent always keeps the bit set.
    set_override(OVERRIDE_BLEND, parent == nullptr || parent->getBlendSrcFunc() != src ||
                                     parent->getBlendDestFunc() != dest);
}

void Material::setDownsize(int value) {
    if (value < 0 || value >= NUM_DOWNSIZES) {
        Log::error("Material::setDownsize(): bad downsize %d\n", value);
        return;
    }
    downsize = static_cast<unsigned char>(value);
    set_override(OVERRIDE_DOWNSIZE, parent == nullptr || parent->getDownsize() != value);
}

void Material::setOrder(int value) {
    // Out-of-range values are clamped, not rejected: 200 is stored as 127. The comparison below
    // uses the stored value, so under a parent of order 127 a request for 200 counts as inherited.
    order = static_cast<signed char>(std::clamp(value, -128, 127));
    set_override(OVERRIDE_ORDER, parent == nullptr || parent->getOrder() != order);
}

void Material::setOffset(int value) {
    offset = static_cast<unsigned short>(std::clamp(value, 0, 65535));
    set_override(OVERRIDE_OFFSET, parent == nullptr || parent->getOffset() != offset);
}

void Material::setLightMask(int mask) {
    light_mask = mask;
    set_override(OVERRIDE_LIGHT_MASK, parent == nullptr || parent->getLightMask() != mask);
}

void Material::setViewportMask(int mask) {
    viewport_mask = mask;
    set_override(OVERRIDE_VIEWPORT_MASK, parent == nullptr || parent->getViewportMask() != mask);
}

// Both factors must be nonzero, and both are read from the same material because they share one
// override bit.
int Material::isTransparent() const {
    const Material *m = walk(OVERRIDE_BLEND);
    return m->blend_src != 0 && m->blend_dest != 0;
}

// A bit of the forced word that differs from the default is the light passes' decision and
// wins over the material's own.
int Material::getOption(int option) const {
    if (option < FIRST_OPTION || option >= NUM_OPTIONS) {
        Log::error("Material::getOption(): bad option %d\n", option);
        return 0;
    }
    // The forced word is this material's own and is not looked up through the parents. With a
    // default bit of 1 and a forced bit of 0 the XOR gives 1, and the answer is 0 whatever the
    // chain holds.
    if (((forced_options ^ DEFAULT_OPTIONS) >> option) & 1)
        return (forced_options >> option) & 1;
    return (walk(option)->options >> option) & 1;
}

void Material::setOption(int option, int value) {
    if (option < FIRST_OPTION || option >= NUM_OPTIONS) {
        Log::error("Material::setOption(): bad option %d\n", option);
        return;
    }
    value = value != 0;
    options = value ? options | (1u << option) : options & ~(1u << option);
    set_override(option, parent == nullptr || parent->getOption(option) != value);
    // Parameter conditions can depend on options, and descendants may inherit this one, so the
    // whole subtree is refreshed.
    update();
}

// An empty list holds, so an entry without conditions is enabled.
int Material::conditions_hold(const Vector<Condition> &conditions) const {
    return std::all_of(conditions.begin(), conditions.end(),
                       [this](const Condition &c) { return checkCondition(c); });
}

// The option is tested if there is one, otherwise the state; a condition naming neither, or a
// state out of range, fails. The value must equal one of the listed ones, so a count of 0 never
// holds.
int Material::checkCondition(const Condition &condition) const {
    int value = 0;
    if (condition.option != -1)
        value = getOption(condition.option);
    else if (condition.state >= 0 && condition.state < getNumStates())
        value = getStateValue(condition.state);
    else
        return 0;
    // Keeps the search inside the fixed values array whatever count says.
    int count = std::clamp<int>(condition.count, 0, MAX_CONDITION_VALUES);
    return std::find(condition.values, condition.values + count, value) != condition.values + count;
}

void Material::update() {
    reported_errors = 0;
    reset_shaders();
    update_textures();
    update_parameters();
    // The variants are in this list too, so they are refreshed along with ordinary children.
    for (Material *child : children)
        child->update();
}

// The list comes from the holder, but the conditions are checked against this material's own
// options and states. Two materials sharing one list can therefore have different parameters
// enabled, which is why the flags are kept per material.
void Material::update_parameters() {
    const Material *holder = parameter_holder();
    if (holder == nullptr)
        return;
    int count = holder->parameters.size();
    parameter_enabled.resize(count);
    shared_parameters.clear();
    for (int i = 0; i < count; i++) {
        const Parameter &parameter = holder->parameters[i];
        parameter_enabled[i] = static_cast<unsigned char>(conditions_hold(parameter.conditions));
        if (parameter_enabled[i] && (parameter.flags & ENTRY_SHARED))
            shared_parameters.append(static_cast<unsigned char>(i));
    }
}

// The cache belongs to the material holding the list, which its whole inheriting subtree
// shares, so it is filled under that material's lock.
int Material::find_cached(Vector<unsigned char> &cache, const char *name, int slot, int parameter) {
    if (slot < 0 || slot > 255) {
        Log::error("Material::find_cached(): bad slot %d\n", slot);
        return parameter ? findParameter(name) : findState(name);
    }
    SpinLockGuard guard(lock);
    if (cache.size() <= slot) {
        int old = cache.size();
        cache.resize(slot + 1);
        std::fill(cache.begin() + old, cache.end(), CACHE_UNKNOWN);
    }
    if (cache[slot] == CACHE_UNKNOWN)
        cache[slot] = static_cast<unsigned char>(parameter ? findParameter(name) : findState(name));
    // The signed cast restores a failed lookup: -1 is stored as 255 and reads back as -1, so
    // callers can test for it.
    return static_cast<signed char>(cache[slot]);
}

// Returns this material itself when the state does not exist or is already on, so callers must not
// assume a separate object. A new variant is an unnamed child differing by that one state; it is
// owned here and deleted by clear.
Material *Material::make_variant(Material *&variant, const char *state, int slot) {
    if (variant != nullptr)
        return variant;
    int num = findStateCached(state, slot);
    if (num == -1 || getStateValue(num) != 0)
        return this;
    variant = inherit(nullptr);
    variant->setState(num, 1);
    // Reflection textures are plain fields, not inherited through the parent, so they are copied
    // now and passed on later by the two setters.
    variant->reflection_2d = reflection_2d;
    variant->reflection_cube = reflection_cube;
    return variant;
}

Material *Material::getAlphaFadeMaterial() {
    return make_variant(alpha_fade_variant, "alpha_fade", SLOT_ALPHA_FADE);
}

Material *Material::getTessellationMaterial() {
    return make_variant(tessellation_variant, "tessellation", SLOT_TESSELLATION);
}

void Material::setReflectionTexture2D(Texture *texture) {
    reflection_2d = texture;
    // Going through the setter rather than the field also reaches variants that a variant has made
    // of itself. Ordinary children are not touched.
    for (Material *variant : {alpha_fade_variant, tessellation_variant}) {
        if (variant != nullptr)
            variant->setReflectionTexture2D(texture);
    }
}

void Material::setReflectionTextureCube(Texture *texture) {
    reflection_cube = texture;
    for (Material *variant : {alpha_fade_variant, tessellation_variant}) {
        if (variant != nullptr)
            variant->setReflectionTextureCube(texture);
    }
}

int Material::isAlphaFade() {
    int num = findStateCached("alpha_fade", SLOT_ALPHA_FADE);
    return num != -1 && getStateValue(num) != 0;
}

int Material::hasAmbientLight() {
    int num = findStateCached("ambient_light", SLOT_AMBIENT_LIGHT);
    return num != -1 && getStateValue(num) != 0;
}

int Material::hasTessellation() {
    int num = findStateCached("tessellation", SLOT_TESSELLATION);
    return num != -1 && getStateValue(num) != 0;
}

// Needs both the state switched on and a glow scale above 1e-6, so an emission scaled to zero
// counts as none.
int Material::hasEmission() {
    int state = findStateCached("emission", SLOT_EMISSION);
    if (state == -1 || getStateValue(state) == 0)
        return 0;
    int glow = findParameterCached("glow_scale", SLOT_GLOW_SCALE);
    return glow != -1 && getParameterValue(glow).x > 1e-6f;
}

// Without the parameter the result is a plain 1, not scaled by the render's setting.
float Material::getTessellationFactor() {
    int num = findParameterCached("tessellation_factor", SLOT_TESSELLATION_FACTOR);
    if (num == -1)
        return 1.0f;
    return getParameterValue(num).x * material_tessellation_factor();
}

float Material::getTessellationDistance() {
    int distance = findParameterCached("tessellation_distance", SLOT_TESSELLATION_DISTANCE);
    int threshold = findParameterCached("tessellation_threshold", SLOT_TESSELLATION_THRESHOLD);
    // Both parameters are needed; otherwise the large negative distance lies below any ordinary
    // one. With a distance of 50, a threshold of 10 and a render scale of 0.5, the result is 30.
    if (distance == -1 || threshold == -1)
        return -1e9f;
    return (getParameterValue(distance).x + getParameterValue(threshold).x) *
           material_tessellation_distance();
}

int Material::getLightReceiveShadow(int pass) const {
    return getOption(pass == PASS_LIGHT_WORLD ? OPTION_RECEIVE_WORLD_SHADOW
                                              : OPTION_RECEIVE_SHADOW);
}

void Material::setLightReceiveShadow(int pass, int value) {
    int bit = pass == PASS_LIGHT_WORLD ? OPTION_RECEIVE_WORLD_SHADOW : OPTION_RECEIVE_SHADOW;
    // An unchanged value returns early, so repeated calls do not reset the shaders of the whole
    // subtree.
    if (((forced_options >> bit) & 1) == static_cast<unsigned int>(value != 0))
        return;
    // The bit is known to differ, so flipping it sets the requested value. When that brings it
    // back to the default, getOption falls back to the material's own choice.
    forced_options ^= 1u << bit;
    reset_shader_tree();
}

int Material::need_update() const {
    return update_frame != engine_globals.frame;
}

void Material::update_expressions() {
    // The climb can stop at the first material already stamped this frame, because the call that
    // stamped it went on to its ancestors as well.
    for (Material *m = this; m != nullptr && m->need_update(); m = m->parent) {
        // Stamped before running, so a nested call from an expression finds this material done
        // instead of running it again.
        m->update_frame = engine_globals.frame;
        m->run_expressions();
    }
}

void Material::run_expressions() {
    if (expression_service == nullptr)
        return;
    for (Parameter &parameter : parameters) {
        // Only values this material overrides are computed here; inherited ones are computed when
        // the climb in update_expressions reaches the ancestor that holds them. An id of -1 means
        // there is no expression to run, and the value stays.
        if (parameter.type == PARAMETER_EXPRESSION && (parameter.flags & PARAMETER_OVERRIDDEN) &&
            parameter.expression_id != -1)
            parameter.value =
                expression_service->runMaterialExpression(parameter.expression_id, this);
    }
}
