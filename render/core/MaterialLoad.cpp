// A material as the "material" element of a library: reading it into an empty material and
// writing a material back. Problems inside a child are logged and drop that child only.

#include "render/core/Material.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/core/MaterialExpressions.h"

namespace {

// Every message here passes the name through this helper, because a material without one returns
// null and the text goes to a "%s" format.
const char *material_load_name(const Material *material) {
    return material->getName() != nullptr ? material->getName() : "";
}

// The bits of a texture's flag word that a keyword list names, or -1 after a logged error.
int material_texture_bits(const Material *material, const char *kind, const char *word,
                          int (*find)(const char *)) {
    int bits = find(word);
    if (bits == -1)
        Log::error("Material::load(): unknown texture %s \"%s\" in \"%s\" material\n", kind, word,
                   material_load_name(material));
    // A result of -1 is passed on, and callers must test for it before combining it with a flag
    // word: as unsigned it has every bit set.
    return bits;
}

} // namespace

// load() resolves a "parent" attribute through this callback. While it is null, a material that
// names a parent fails to load.
void Material::setFindMaterial(FindMaterial find) {
    find_material = find;
}

// Attributes come first, then the children in document order, then the derived texture flags. Only
// a missing name or an unresolved parent returns 0, and by then the old content is already
// cleared. A bad child still lets the load return 1.
int Material::load(const Xml *xml) {
    clear();
    if (xml->isArg("hidden") && xml->getBoolArg("hidden"))
        flags |= FLAG_HIDDEN;
    flags |= FLAG_EDITABLE;
    if (!xml->isArg("name")) {
        Log::error("Material::load(): can't find material name\n");
        return 0;
    }
    name = xml->getArg("name");
    if (xml->isArg("parent")) {
        const char *parent_name = xml->getArg("parent").get();
        // With no callback set, the parent counts as not found, so both cases share one error
        // path.
        Material *found = find_material != nullptr ? find_material(parent_name) : nullptr;
        if (found == nullptr) {
            Log::error("Material::load(): can't find \"%s\" parent material\n", parent_name);
            return 0;
        }
        parent = found;
        found->addChild(this);
        // A child starts with no override bits, so at this point nothing is marked as differing
        // from the parent.
        overrides = 0;
    }
    for (int i = 0; i < xml->getNumChilds(); i++)
        load_child(xml->getChild(i));
    // Editable was switched on before the children were read. An explicit false takes effect only
    // after them, while a missing attribute leaves it on.
    if (xml->isArg("editable") && !xml->getBoolArg("editable"))
        flags &= ~FLAG_EDITABLE;
    // The passes pick reflection and procedural surfaces by these flags before anything has
    // asked for the bindings that would derive them.
    update_textures();
    return 1;
}

// Hands one child element to the reader for its kind. An unknown element is logged and skipped,
// and load() goes on with the next one.
void Material::load_child(const Xml *xml) {
    const String &kind = xml->getName();
    // The first byte rules out most of the element names without comparing the texts.
    auto is = [&kind](const char *word) { return kind[0] == word[0] && kind == word; };
    // A shared first letter still needs the full comparison: "bind" gets past the first-byte test
    // for "blend" and is then rejected by its text.
    if (is("blend")) {
        load_blend(xml);
    } else if (is("options")) {
        load_options(xml);
    } else if (is("state")) {
        load_state(xml);
    } else if (is("shader")) {
        // States, textures and parameters get this copy from load_entry_name(). Shader elements
        // are saved without a name, so the state list is prepared here before load_shader() runs.
        if (states.size() == 0)
            copy_states();
        load_shader(xml);
    } else if (is("bind")) {
        load_bind(xml);
    } else if (is("texture")) {
        load_texture(xml);
    } else if (is("parameter")) {
        load_parameter(xml);
    } else {
        Log::error("Material::load(): unknown node \"%s\" in \"%s\" material\n", kind.get(),
                   material_load_name(this));
    }
}

// The element's name, or null after the message for a missing one; the material's own list of
// the kind is made first from its holder's.
const char *Material::load_entry_name(const Xml *xml, const char *kind) {
    if (!xml->isArg("name")) {
        Log::error("Material::load(): can't find %s name in \"%s\" material\n", kind,
                   material_load_name(this));
        return nullptr;
    }
    // This runs for textures and parameters too, since their conditions can refer to states. An
    // empty list stands for "not copied yet", so the copy is tried again for as long as the list
    // stays empty.
    if (states.size() == 0)
        copy_states();
    return xml->getArg("name").get();
}

// Updates a state the material already has, or builds a new one. A new state is added only after
// its type and conditions have been accepted, so a failed element leaves no half-read entry.
void Material::load_state(const Xml *xml) {
    const char *state_name = load_entry_name(xml, "state");
    if (state_name == nullptr)
        return;
    int num = findState(state_name);
    // For a known state only "hidden" and the value count; type, items, conditions and "shared"
    // are not read. Hiding works one way here: hidden="0" does not show a state that is already
    // hidden.
    if (num != -1) {
        if (xml->isArg("hidden") && xml->getBoolArg("hidden"))
            states[num].flags |= ENTRY_HIDDEN;
        // An element without text leaves the current value alone, so a state can be hidden without
        // changing it.
        if (!xml->getData().empty())
            load_state_value(num, xml);
        return;
    }
    State state;
    state.name = state_name;
    if (xml->isArg("type")) {
        state.type = static_cast<signed char>(findStateType(xml->getArg("type").get()));
        if (state.type == -1) {
            Log::error("Material::load(): unknown state type \"%s\" in \"%s\" material\n",
                       xml->getArg("type").get(), material_load_name(this));
            return;
        }
    }
    state.flags = load_entry_flags(xml);
    if (!load_conditions(xml, state.conditions))
        return;
    // A toggle without text becomes 0 and skips the boolean parse. The other types go through the
    // integer read even when the text is empty.
    state.value = state.type == STATE_TOGGLE ? (xml->getData().empty() ? 0 : xml->getBoolData())
                                             : xml->getIntData();
    if (state.type == STATE_SWITCH && xml->isArg("items"))
        xml->getStringArrayArg("items", state.items);
    addState(state);
}

// The hidden and shared flags of a new entry.
unsigned char Material::load_entry_flags(const Xml *xml) {
    // An attribute that is present but false gives the same result as a missing one. With both
    // true the result is ENTRY_HIDDEN | ENTRY_SHARED.
    unsigned char entry = 0;
    if (xml->isArg("hidden") && xml->getBoolArg("hidden"))
        entry |= ENTRY_HIDDEN;
    if (xml->isArg("shared") && xml->getBoolArg("shared"))
        entry |= ENTRY_SHARED;
    return entry;
}

// format, wrap, filter and anisotropy, each replacing its field of the flag word.
void Material::load_texture_flags(const Xml *xml, unsigned int &texture_flags) const {
    // Used for new and existing textures alike, so a missing attribute must leave its field as it
    // was. An unknown format or filter word also keeps the old bits, because the mask is cleared
    // only after the lookup succeeds.
    if (xml->isArg("format")) {
        int bits =
            material_texture_bits(this, "format", xml->getArg("format").get(), findTextureFormat);
        if (bits != -1)
            texture_flags = (texture_flags & ~TEXTURE_FORMAT_MASK) | bits;
    }
    if (xml->isArg("wrap")) {
        Vector<String> words;
        xml->getStringArrayArg("wrap", words);
        // Wrap is a list, so the old bits go first and each known word adds its own. Unlike format
        // and filter, a list with only unknown words therefore ends with no wrap bits.
        texture_flags &= ~TEXTURE_WRAP_MASK;
        for (const String &word : words) {
            int bits = material_texture_bits(this, "wrap", word.get(), findTextureWrap);
            if (bits != -1)
                texture_flags |= bits;
        }
    }
    if (xml->isArg("filter")) {
        int bits =
            material_texture_bits(this, "filter", xml->getArg("filter").get(), findTextureFilter);
        if (bits != -1)
            texture_flags = (texture_flags & ~TEXTURE_FILTER_MASK) | bits;
    }
    if (xml->isArg("anisotropy")) {
        // Switching on adds the flag to what the field holds. Switching off clears all five bits
        // of the field, 15 to 19, whichever of them were set.
        if (xml->getBoolArg("anisotropy"))
            texture_flags |= TEXTURE_ANISOTROPY;
        else
            texture_flags &= ~0xf8000u;
    }
}

// Changes a texture the material already has, or builds a record and adds it. The lookup must
// follow the list copy, so that a copied entry is found and changed in this material's own list.
void Material::load_texture(const Xml *xml) {
    const char *texture_name = load_entry_name(xml, "texture");
    if (texture_name == nullptr)
        return;
    if (textures.size() == 0)
        copy_textures();
    int num = findTexture(texture_name);
    // A known texture takes "hidden", the sampling flags and the image name. Its type, stage,
    // unit, passes and conditions stay as they were, even if the element gives them.
    if (num != -1) {
        if (xml->isArg("hidden") && xml->getBoolArg("hidden"))
            textures[num].flags |= ENTRY_HIDDEN;
        load_texture_flags(xml, textures[num].texture_flags);
        if (!xml->getData().empty())
            load_texture_image(num, xml);
        return;
    }
    // Bindings are derived on demand, so the old ones are dropped before the list grows. This
    // happens even if the new texture is rejected below.
    bindings.destroy();
    TextureRecord texture;
    texture.name = texture_name;
    if (!load_texture_kind(xml, texture))
        return;
    if (xml->isArg("hidden") && xml->getBoolArg("hidden"))
        texture.flags |= ENTRY_HIDDEN;
    if (!load_conditions(xml, texture.conditions))
        return;
    load_texture_flags(xml, texture.texture_flags);
    // Only reflection and procedural textures take a "materials" attribute; on other types it is
    // ignored.
    int kept = texture.type == TEXTURE_REFLECTION_2D || texture.type == TEXTURE_REFLECTION_CUBE ||
               texture.type == TEXTURE_PROCEDURAL;
    if (kept && xml->isArg("materials"))
        texture.materials = xml->getArg("materials");
    // The image name is set by index, so the record must be in the list first. A result of -1
    // means there is no entry to name. Text in a new texture of another type is not used.
    num = addTexture(texture);
    if (num != -1 && texture.type == TEXTURE_IMAGE && !xml->getData().empty())
        setImageTextureName(num, xml->getData().get());
}

// type, shader stage, unit and passes of a new texture; 0 after a logged error.
int Material::load_texture_kind(const Xml *xml, TextureRecord &texture) const {
    // The three arrays run in parallel: fields[i] is looked up with finds[i] and stored through
    // values[i]. A further keyword needs an entry in each of them and a larger loop bound.
    const char *fields[2] = {"type", "shader"};
    int (*finds[2])(const char *) = {findTextureType, findShaderStage};
    signed char *values[2] = {&texture.type, &texture.stage};
    for (int i = 0; i < 2; i++) {
        if (!xml->isArg(fields[i]))
            continue;
        int value = finds[i](xml->getArg(fields[i]).get());
        if (value == -1) {
            Log::error("Material::load(): unknown texture %s \"%s\" in \"%s\" material\n",
                       fields[i], xml->getArg(fields[i]).get(), material_load_name(this));
            return 0;
        }
        *values[i] = static_cast<signed char>(value);
    }
    if (xml->isArg("unit")) {
        int unit = static_cast<signed char>(xml->getIntArg("unit"));
        // Units run from 0 to 15, and -1 stands for no explicit unit, which is why saving leaves
        // it out. Any other number rejects the whole texture.
        if (unit < -1 || unit > 15) {
            Log::error("Material::load(): unknown texture unit \"%d\" in \"%s\" material\n", unit,
                       material_load_name(this));
            return 0;
        }
        texture.unit = static_cast<signed char>(unit);
    }
    if (xml->isArg("pass")) {
        Vector<String> words;
        xml->getStringArrayArg("pass", words);
        // A given list replaces the default mask, so it starts from nothing. Names for passes 0
        // and 2 give 1 | 4 = 5. An unknown pass is logged and left out, but unlike a bad type it
        // does not reject the texture.
        texture.pass_mask = 0;
        for (const String &word : words) {
            int pass = findPass(word.get());
            if (pass == -1)
                Log::error("Material::load(): unknown texture pass \"%s\" in \"%s\" material\n",
                           word.get(), material_load_name(this));
            else
                texture.pass_mask |= 1 << pass;
        }
    }
    return 1;
}

// Follows the same two paths as load_state(): a known parameter takes only "hidden" and a value,
// while a new one is read completely before it is added.
void Material::load_parameter(const Xml *xml) {
    const char *parameter_name = load_entry_name(xml, "parameter");
    if (parameter_name == nullptr)
        return;
    if (parameters.size() == 0)
        copy_parameters();
    int num = findParameter(parameter_name);
    if (num != -1) {
        if (xml->isArg("hidden") && xml->getBoolArg("hidden"))
            parameters[num].flags |= ENTRY_HIDDEN;
        if (!xml->getData().empty())
            load_parameter_value(num, xml, "load");
        return;
    }
    // This per-parameter data is dropped before a new entry can change the list, and stays dropped
    // if the element is rejected.
    parameter_enabled.destroy();
    Parameter parameter;
    parameter.name = parameter_name;
    if (xml->isArg("type")) {
        parameter.type = static_cast<signed char>(findParameterType(xml->getArg("type").get()));
        if (parameter.type == -1) {
            Log::error("Material::load(): unknown parameter type \"%s\" in \"%s\" material\n",
                       xml->getArg("type").get(), material_load_name(this));
            return;
        }
    }
    parameter.flags = load_entry_flags(xml);
    // A combined parameter is left out by save(), even when it is marked as overridden.
    if (xml->isArg("combined") && xml->getBoolArg("combined"))
        parameter.flags |= PARAMETER_COMBINED;
    // The value is not read when the conditions fail, so a rejected parameter does not register
    // its expression.
    if (!load_conditions(xml, parameter.conditions) || !load_new_parameter_value(xml, parameter))
        return;
    load_slider_flags(xml, parameter);
    addParameter(parameter);
}

// Reads the value in the form its type needs. A return of 0 makes load_parameter() drop the
// parameter, so the type must be settled before this call.
int Material::load_new_parameter_value(const Xml *xml, Parameter &parameter) {
    switch (parameter.type) {
    case PARAMETER_CONSTANT:
    case PARAMETER_COLOR:
        if (!xml->getFloatArrayData(&parameter.value.x, 4)) {
            Log::error("Material::load(): can't read \"%s\" parameter in \"%s\" material\n",
                       parameter.name.get(), material_load_name(this));
            return 0;
        }
        return 1;
    case PARAMETER_SLIDER:
        parameter.value = vec4(xml->getFloatData());
        // A missing bound keeps the record's default. Saving leaves out a minimum of 0 and a
        // maximum of 1.
        if (xml->isArg("min"))
            parameter.slider_min = xml->getFloatArg("min");
        if (xml->isArg("max"))
            parameter.slider_max = xml->getFloatArg("max");
        return 1;
    case PARAMETER_EXPRESSION:
        parameter.expression = xml->getData();
        // Without an expression service the id is -1, the same as a refused expression. The return
        // on -1 therefore also guards the service call below it.
        parameter.expression_id =
            expression_service != nullptr
                ? expression_service->addMaterialExpression(parameter.expression.get())
                : -1;
        if (parameter.expression_id == -1)
            return 0;
        // The expression runs once at load, so the parameter has a value from the start.
        parameter.value = expression_service->runMaterialExpression(parameter.expression_id, this);
        return 1;
    default:
        return read_parameter_array(xml, parameter.name.get(), "load", parameter.array);
    }
}

void Material::load_slider_flags(const Xml *xml, Parameter &parameter) const {
    if (!xml->isArg("flags"))
        return;
    Vector<String> words;
    xml->getStringArrayArg("flags", words);
    // "expand" is shorthand for both ends: the list "log10 expand" sets SLIDER_LOG10,
    // SLIDER_MIN_EXPAND and SLIDER_MAX_EXPAND.
    const struct {
        const char *word;
        unsigned char bits;
    } known[] = {{"log10", SLIDER_LOG10},
                 {"expand", SLIDER_MIN_EXPAND | SLIDER_MAX_EXPAND},
                 {"min_expand", SLIDER_MIN_EXPAND},
                 {"max_expand", SLIDER_MAX_EXPAND}};
    for (const String &word : words) {
        int found = 0;
        for (const auto &k : known) {
            // The type test sits inside the match, so on a parameter that is not a slider no word
            // is accepted and each one is logged. Unknown words never reject the parameter.
            if (parameter.type == PARAMETER_SLIDER && word == k.word) {
                parameter.slider_flags |= k.bits;
                found = 1;
            }
        }
        if (!found && parameter.type == PARAMETER_SLIDER)
            Log::error("Material::load(): unknown slider flag \"%s\"\n", word.get());
        else if (!found)
            Log::error("Material::load(): unknown flag \"%s\"\n", word.get());
    }
}
