// Writing a material as the "material" element of a library: what it holds of its own, in the
// order the reader takes it back.

#include "render/core/Material.h"

#include "corelib/Xml.h"

#include <algorithm>

namespace {

// The wrap keywords of a flag word: a whole set by its name, else its single bits.
void material_wrap_words(unsigned int wrap, Vector<String> &words) {
    // Clamp owns bits 4 to 6 (0x70) and border bits 7 to 9 (0x380), one bit for each axis. The set
    // name is used only when all three bits are present.
    const struct {
        const char *set;
        unsigned int bits;
        const char *singles[3];
    } groups[] = {{"clamp", 0x70, {"clamp_x", "clamp_y", "clamp_z"}},
                  {"border", 0x380, {"border_x", "border_y", "border_z"}}};
    for (const auto &group : groups) {
        if ((wrap & group.bits) == group.bits) {
            words.append(String(group.set));
            continue;
        }
        for (const char *single : group.singles) {
            // Each single word must be known to findTextureWrap(): its -1 for an unknown word
            // would turn into all ones here and match any wrap bit.
            if (wrap & static_cast<unsigned int>(Material::findTextureWrap(single)))
                words.append(String(single));
        }
    }
    // This bit lies outside the border group, so "border" does not cover it. A word of 0x470 gives
    // "clamp" and "border_w".
    if (wrap & 0x400)
        words.append(String("border_w"));
}

} // namespace

// States are written before shaders, textures and parameters, because conditions refer to states
// by name. Attributes at their default are mostly left out, since load() restores them. The result
// is always 1.
int Material::save(Xml *xml) const {
    if (flags & FLAG_HIDDEN)
        xml->setBoolArg("hidden", 1);
    // Only the off case is written, because load() switches editable on by itself.
    if (!(flags & FLAG_EDITABLE))
        xml->setBoolArg("editable", 0);
    xml->setArg("name", name.get());
    if (parent != nullptr && parent->getName() != nullptr)
        xml->setArg("parent", parent->getName());
    if (is_overridden(OVERRIDE_BLEND) || getBlendSrcFunc() != 0 || getBlendDestFunc() != 0)
        save_blend(xml);
    // With a parent, the reference point is what the material overrides; without one, it is the
    // built-in defaults.
    if (parent != nullptr)
        save_overridden_options(xml);
    else
        save_root_options(xml);
    for (int i = 0; i < states.size(); i++) {
        // A material's own list can hold entries copied from its parent. Only those marked as
        // overridden are written, so the rest keep following the parent.
        if (states[i].flags & STATE_OVERRIDDEN)
            save_state(xml->addChild("state"), i);
    }
    save_shaders(xml);
    for (int i = 0; i < textures.size(); i++) {
        if (textures[i].flags & TEXTURE_OVERRIDDEN)
            save_texture(xml->addChild("texture"), i);
    }
    for (int i = 0; i < parameters.size(); i++) {
        if ((parameters[i].flags & PARAMETER_OVERRIDDEN) &&
            !(parameters[i].flags & PARAMETER_COMBINED))
            save_parameter(xml->addChild("parameter"), i);
    }
    return 1;
}

// A root writes what differs from the defaults; an empty element is dropped again.
void Material::save_root_options(Xml *xml) const {
    // The element is created before it is known whether anything differs. The names, values and
    // defaults run in parallel, so a new field needs an entry in each and a larger loop bound.
    Xml *child = xml->addChild("options");
    const char *names[] = {"downsize", "order", "offset", "light_mask", "viewport_mask"};
    const int values[] = {downsize, order, offset, light_mask, viewport_mask};
    const int defaults[] = {0, 0, 0, -1, -1};
    for (int i = 0; i < 5; i++) {
        if (values[i] != defaults[i])
            child->setIntArg(names[i], values[i]);
    }
    for (int option = FIRST_OPTION; option < NUM_OPTIONS; option++) {
        // The XOR leaves a 1 where an option differs from its default. If bit 2 is set in the
        // options but not in the defaults, only that option is written, with the value 1.
        if (((options ^ DEFAULT_OPTIONS) >> option) & 1)
            child->setBoolArg(getOptionName(option), (options >> option) & 1);
    }
    // removeChild() only detaches the element, so it has to be deleted here.
    if (child->getNumArgs() == 0)
        delete xml->removeChild(child);
}

// Conditions hold numbers, but the file holds names: each becomes an attribute named after its
// option or state, with the accepted values as an integer array. The option is used first, and the
// state only when the option is -1.
void Material::save_conditions(Xml *xml, const Vector<Condition> &conditions) const {
    for (const Condition &condition : conditions) {
        const char *attribute = nullptr;
        if (condition.option != -1)
            attribute = getOptionName(condition.option);
        else if (condition.state >= 0 && condition.state < states.size())
            attribute = states[condition.state].name.get();
        // A state index outside the list, or a missing name, gives no attribute to write, so that
        // condition is skipped.
        if (attribute == nullptr)
            continue;
        // The count is limited to the size of the local array, so the copy loop cannot run past
        // its end.
        int count = std::clamp<int>(condition.count, 0, MAX_CONDITION_VALUES);
        int values[MAX_CONDITION_VALUES];
        for (int i = 0; i < count; i++)
            values[i] = condition.values[i];
        xml->setIntArrayArg(attribute, values, count);
    }
}

void Material::save_state(Xml *xml, int num) const {
    const State &state = states[num];
    xml->setArg("name", state.name.get());
    // The definition is written only for a state the parent does not know. For an inherited one
    // load_state() would ignore these attributes, so the hidden flag and the value are enough.
    if (parent == nullptr || parent->findState(state.name.get()) == -1) {
        if (state.type == STATE_SWITCH)
            xml->setArg("type", "switch");
        if (state.flags & ENTRY_SHARED)
            xml->setBoolArg("shared", 1);
        save_conditions(xml, state.conditions);
        if (state.items.size() > 0)
            xml->setStringArrayArg("items", state.items);
    }
    if (state.flags & ENTRY_HIDDEN)
        xml->setBoolArg("hidden", 1);
    // The value is written even when it is 0, because an element without text would leave an
    // inherited value unchanged on load.
    xml->setIntData(getStateValue(num));
}

void Material::save_shaders(Xml *xml) const {
    for (int slot = 0; slot < shader_lists.size(); slot++) {
        // The list is flat, with one slot for each pass and object type, and passes are the outer
        // step. With 10 object types, slot 23 would be pass 2 and type OBJECT_DUMMY + 3.
        int pass = slot / NUM_OBJECT_TYPES;
        int type = OBJECT_DUMMY + slot % NUM_OBJECT_TYPES;
        for (const ShaderRecord &record : shader_lists[slot]) {
            Xml *child = xml->addChild("shader");
            child->setArg("pass", getPassName(pass));
            // OBJECT_DUMMY is expressed by leaving the attribute out.
            if (type != OBJECT_DUMMY)
                child->setArg("object", getObjectTypeName(type));
            save_conditions(child, record.conditions);
            if (!record.defines.empty())
                child->setArg("defines", record.defines.get());
            for (int stage = 0; stage < NUM_STAGES; stage++) {
                if (!record.files[stage].empty())
                    child->setArg(getShaderStageName(stage), record.files[stage].get());
            }
        }
    }
    for (int i = 0; i < shader_binds.size(); i++) {
        // The parent's table is indexed only when it has its full size. Otherwise each type counts
        // as bound to itself, which is also the case for a root.
        int inherited = parent != nullptr && parent->shader_binds.size() == NUM_OBJECT_TYPES
                            ? parent->shader_binds[i]
                            : OBJECT_DUMMY + i;
        // An entry bound to itself, or equal to the parent's, adds nothing and is skipped.
        if (shader_binds[i] == OBJECT_DUMMY + i || shader_binds[i] == inherited)
            continue;
        Xml *child = xml->addChild("bind");
        child->setArg("object", getObjectTypeName(OBJECT_DUMMY + i));
        child->setArg("to", getObjectTypeName(shader_binds[i]));
    }
}

void Material::save_texture(Xml *xml, int num) const {
    const TextureRecord &texture = textures[num];
    xml->setArg("name", texture.name.get());
    // save_new_texture() writes the hidden flag itself, so the second branch handles it only for a
    // texture the parent already has.
    if (parent == nullptr || parent->findTexture(texture.name.get()) == -1)
        save_new_texture(xml, texture);
    else if (texture.flags & ENTRY_HIDDEN)
        xml->setBoolArg("hidden", 1);
    if (texture.type == TEXTURE_IMAGE && getImageTextureName(num) != nullptr)
        xml->setData(getImageTextureName(num));
}

void Material::save_new_texture(Xml *xml, const TextureRecord &texture) const {
    // Type, stage, unit and passes are written only when they differ from image, fragment, -1 and
    // -1. A missing attribute leaves the new record's default in place on load.
    if (texture.type != TEXTURE_IMAGE)
        xml->setArg("type", getTextureTypeName(texture.type));
    if (texture.stage != STAGE_FRAGMENT)
        xml->setArg("shader", getShaderStageName(texture.stage));
    if (texture.unit != -1)
        xml->setIntArg("unit", texture.unit);
    // A mask of -1 has every bit set and means no restriction. Otherwise each set bit becomes a
    // pass name, so 5 gives the names of passes 0 and 2.
    if (texture.pass_mask != -1) {
        Vector<String> passes;
        for (int pass = 0; pass < NUM_PASSES; pass++) {
            if (texture.pass_mask & (1 << pass))
                passes.append(String(getPassName(pass)));
        }
        xml->setStringArrayArg("pass", passes);
    }
    if (texture.flags & ENTRY_HIDDEN)
        xml->setBoolArg("hidden", 1);
    save_conditions(xml, texture.conditions);
    unsigned int bits = texture.texture_flags;
    if (bits & TEXTURE_FORMAT_MASK)
        xml->setArg("format", getTextureFormatName(bits & TEXTURE_FORMAT_MASK));
    if (bits & TEXTURE_WRAP_MASK) {
        Vector<String> words;
        material_wrap_words(bits & TEXTURE_WRAP_MASK, words);
        xml->setStringArrayArg("wrap", words);
    }
    if (bits & TEXTURE_FILTER_MASK)
        xml->setArg("filter", getTextureFilterName(bits & TEXTURE_FILTER_MASK));
    // Any bit of the field counts as on.
    if (bits & 0xf8000u)
        xml->setBoolArg("anisotropy", 1);
    // The comparison depends on the order of the type values: the types for which load_texture()
    // keeps "materials" must not come before TEXTURE_REFLECTION_2D.
    if (texture.type >= TEXTURE_REFLECTION_2D && !texture.materials.empty())
        xml->setArg("materials", texture.materials.get());
}

void Material::save_parameter(Xml *xml, int num) const {
    const Parameter &parameter = parameters[num];
    xml->setArg("name", parameter.name.get());
    // An inherited parameter writes only its name, hidden flag and value. Type, shared flag,
    // conditions and slider settings are left to the parent's definition, since load_parameter()
    // does not read them for a known entry.
    int inherited = parent != nullptr && parent->findParameter(parameter.name.get()) != -1;
    if (!inherited && parameter.type != PARAMETER_CONSTANT)
        xml->setArg("type", getParameterTypeName(parameter.type));
    if (parameter.flags & ENTRY_HIDDEN)
        xml->setBoolArg("hidden", 1);
    if (!inherited && (parameter.flags & ENTRY_SHARED))
        xml->setBoolArg("shared", 1);
    if (!inherited)
        save_conditions(xml, parameter.conditions);
    save_parameter_value(num, xml);
    if (inherited || parameter.type != PARAMETER_SLIDER)
        return;
    // Each bound is compared with its default separately: a range of 0 to 5 writes only "max".
    if (parameter.slider_min != 0.0f)
        xml->setFloatArg("min", parameter.slider_min);
    if (parameter.slider_max != 1.0f)
        xml->setFloatArg("max", parameter.slider_max);
    if (parameter.slider_flags == 0)
        return;
    Vector<String> words;
    if (parameter.slider_flags & SLIDER_LOG10)
        words.append(String("log10"));
    // Both expand bits together become the single word "expand", which load_slider_flags() turns
    // back into the same two bits. Testing for the pair first avoids writing only one end.
    int expand = parameter.slider_flags & (SLIDER_MIN_EXPAND | SLIDER_MAX_EXPAND);
    if (expand == (SLIDER_MIN_EXPAND | SLIDER_MAX_EXPAND))
        words.append(String("expand"));
    else if (expand == SLIDER_MIN_EXPAND)
        words.append(String("min_expand"));
    else if (expand == SLIDER_MAX_EXPAND)
        words.append(String("max_expand"));
    xml->setStringArrayArg("flags", words);
}
