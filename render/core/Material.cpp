#include "render/core/Material.h"

#include "platform/EngineGlobals.h"

int Material::addState(const char *name, int value) {
    states.append(State{name, value});
    return states.size() - 1;
}

int Material::addParameter(const char *name, const vec4 &value) {
    parameters.append(Parameter{name, value});
    return parameters.size() - 1;
}

int Material::findState(const char *name) const {
    return find(states, name);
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
