#include "render/core/Material.h"

#include "platform/EngineGlobals.h"

#include <algorithm>

int Material::addState(const char *name, int value) {
    states.append(State{name, value});
    return states.size() - 1;
}

int Material::addParameter(const char *name, const vec4 &value) {
    parameters.append(Parameter{name, value});
    return parameters.size() - 1;
}

const char *Material::getName() const {
    for (const Material *m = this; m; m = m->parent) {
        if (!m->name.empty())
            return m->name.get();
    }
    return nullptr;
}

Material *Material::inherit(const char *name) {
    Material *child = new Material(this);
    child->name = name;
    return child;
}

Material *Material::getBaseMaterial() {
    Material *material = this;
    while (material->parent != nullptr && !material->has_own_settings())
        material = material->parent;
    return material;
}

int Material::has_own_settings() const {
    if (overrides != 0 || parameters.size() > 0 || textures.size() > 0)
        return 1;
    return std::any_of(states.begin(), states.end(), [](const State &s) { return s.own != 0; });
}

Material *Material::clone() const {
    Material *copy = new Material(parent);
    copy->name = name;
    copy->options = options;
    copy->order = order;
    copy->overrides = overrides;
    copy->states = states;
    copy->parameters = parameters;
    copy->textures = textures;
    copy->bindings = bindings;
    return copy;
}

// An override that repeats what the parent gives is dropped, so the child follows the parent.
void Material::set_override(int bit, int own) {
    if (parent == nullptr || own)
        overrides |= 1 << bit;
    else
        overrides &= ~(1 << bit);
}

void Material::setOption(int option, int enable) {
    if (option < FIRST_OPTION || option >= NUM_OPTIONS)
        return;
    int bit = 1 << option;
    options = enable ? options | bit : options & ~bit;
    set_override(option, parent == nullptr || parent->getOption(option) != (enable != 0));
}

int Material::getOption(int option) const {
    if (option < FIRST_OPTION || option >= NUM_OPTIONS)
        return 0;
    const Material *m = this;
    while (m->parent != nullptr && !m->is_overridden(option))
        m = m->parent;
    return (m->options >> option) & 1;
}

void Material::setOrder(int order) {
    this->order = order;
    set_override(OVERRIDE_ORDER, parent == nullptr || parent->getOrder() != order);
}

int Material::getOrder() const {
    const Material *m = this;
    while (m->parent != nullptr && !m->is_overridden(OVERRIDE_ORDER))
        m = m->parent;
    return m->order;
}

const Material *Material::state_holder() const {
    const Material *holder = this;
    while (holder->states.size() == 0 && holder->parent != nullptr)
        holder = holder->parent;
    return holder;
}

int Material::findState(const char *name) const {
    return find(state_holder()->states, name);
}

int Material::getStateValue(int num) const {
    const Material *m = this;
    while (m->parent != nullptr && (m->states.size() == 0 || !m->states[num].own))
        m = m->parent;
    return m->states[num].value;
}

// The first own state of a child copies the nearest list, every entry inherited but this one.
void Material::setState(int num, int value) {
    if (states.size() == 0) {
        states = state_holder()->states;
        for (State &state : states)
            state.own = 0;
    }
    State &state = states[num];
    state.value = value;
    state.own = parent == nullptr || parent->getStateValue(num) != value;
}

int Material::findParameter(const char *name) const {
    return find(parameters, name);
}

template <class Item>
int Material::find(const Vector<Item> &items, const char *name) {
    for (int i = 0; i < items.size(); i++) {
        if (items[i].name == name)
            return i;
    }
    return -1;
}

int Material::addTexture(const TextureBinding &binding, Texture *texture) {
    textures.append(TextureRecord{texture, nullptr});
    bindings.append(binding);
    return textures.size() - 1;
}

const Material *Material::texture_holder() const {
    const Material *holder = this;
    while (holder && holder->textures.size() == 0)
        holder = holder->parent;
    return holder;
}

const Vector<Material::TextureBinding> &Material::getTextureBindings() const {
    const Material *holder = texture_holder();
    return holder ? holder->bindings : bindings;
}

Texture *Material::getTexture(int num) const {
    for (const Material *m = this; m; m = m->parent) {
        if (num < m->textures.size())
            return m->textures[num].texture;
    }
    return nullptr;
}

void Material::setProceduralTexture(int num, Texture *texture) {
    for (Material *m = this; m; m = m->parent) {
        if (num < m->textures.size())
            m->textures[num].procedural = texture;
    }
}

Texture *Material::getProceduralTexture(int num) const {
    const Material *holder = texture_holder();
    return holder ? holder->textures[num].procedural : nullptr;
}

int Material::need_update() const {
    return update_frame != engine_globals.frame;
}

void Material::update_expressions() {
    for (Material *m = this; m && m->need_update(); m = m->parent)
        m->update_frame = engine_globals.frame;
}
