// The overrides of a material in a surface's "material" element and in a saved state.
//
// The saved record: the blend pair (a byte 1 and the two factors, or a byte 0); when anything
// but the blend pair is overridden, a byte 1, the downsize, order, offset, light mask and
// viewport mask items (a byte 1 and the value when overridden, else a byte 0) and a byte 1,
// the option number and its value per overridden option; a closing byte 0 (alone when nothing
// is overridden); then the own overridden states, image textures and parameters, each entry
// led by a byte 1 and each list closed by a byte 0.

#include "render/core/Material.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"

#include <algorithm>

namespace {

// An array holds at most as many vectors as its counter does.
constexpr int MATERIAL_MAX_ARRAY = 0x7fff;

// Messages print this with %s, which must not get a null pointer, so an unnamed material shows as
// an empty pair of quotes.
const char *material_file_name(const Material *material) {
    return material->getName() != nullptr ? material->getName() : "";
}

// A keyword for a message; a value without one prints empty.
const char *material_file_keyword(const char *keyword) {
    return keyword != nullptr ? keyword : "";
}

} // namespace

// The value of a parameter from an element's text, by the parameter's type. The messages are
// those of the reader named by function.
int Material::load_parameter_value(int num, const Xml *xml, const char *function) {
    // Each case hands the value to the setter for its type, and that setter decides whether the
    // parameter counts as overridden: a value that agrees with the parent's leaves the entry
    // inherited. The result is 1 when the element was taken. It is 0 when the value could not be
    // read or the type is unknown, or when setParameterExpression refuses the text.
    switch (getParameterType(num)) {
    case PARAMETER_CONSTANT:
    case PARAMETER_COLOR: {
        vec4 value;
        // If the four floats can't be read, the setter is not reached and the parameter keeps the
        // value it had.
        if (!xml->getFloatArrayData(&value.x, 4)) {
            Log::error("Material::%s(): can't read \"%s\" parameter in \"%s\" material\n", function,
                       getParameterName(num), material_file_name(this));
            return 0;
        }
        setParameterValue(num, value);
        return 1;
    }
    case PARAMETER_SLIDER:
        setParameterSlider(num, xml->getFloatData());
        return 1;
    case PARAMETER_EXPRESSION:
        return setParameterExpression(num, xml->getData().get());
    case PARAMETER_ARRAY: {
        // read_parameter_array reports a malformed text itself but still returns 1, so the
        // complete vectors are set. A text without floats sets an empty array and prints no
        // message.
        ShortVector<vec4> array;
        if (read_parameter_array(xml, getParameterName(num), function, array))
            setParameterArray(num, array);
        return 1;
    }
    // A number out of range ends here too, because getParameterType returns -1 for it. No keyword
    // belongs to -1, so the type prints empty.
    default:
        Log::error("Material::%s(): unknown parameter type \"%s\" in \"%s\" material\n", function,
                   material_file_keyword(getParameterTypeName(getParameterType(num))),
                   material_file_name(this));
        return 0;
    }
}

// Floats taken four at a time; an incomplete last vector is left out with the "can't read"
// message, and the complete ones are kept.
int Material::read_parameter_array(const Xml *xml, const char *name, const char *function,
                                   ShortVector<vec4> &array) const {
    Vector<float> floats;
    xml->getFloatArrayData(floats);
    int count = floats.size() / 4;
    // Ten floats give a count of 2 with two floats left over: the message is printed and the first
    // eight become two vectors. More than MATERIAL_MAX_ARRAY vectors are reported the same way and
    // then cut to that number.
    if (floats.size() % 4 != 0 || count > MATERIAL_MAX_ARRAY)
        Log::error("Material::%s(): can't read \"%s\" parameter in \"%s\" material\n", function,
                   name, material_file_name(this));
    count = std::min(count, MATERIAL_MAX_ARRAY);
    array.resize(count);
    for (int i = 0; i < count; i++)
        array[i] = vec4(floats[i * 4], floats[i * 4 + 1], floats[i * 4 + 2], floats[i * 4 + 3]);
    return 1;
}

// The counterpart of load_parameter_value: each type is written in the form its case there reads,
// so the two must change together. The getters give the value in effect, which for an entry
// overridden here is the material's own.
void Material::save_parameter_value(int num, Xml *xml) const {
    switch (getParameterType(num)) {
    case PARAMETER_CONSTANT:
    case PARAMETER_COLOR:
        xml->setFloatArrayData(&getParameterValue(num).x, 4);
        break;
    case PARAMETER_SLIDER:
        xml->setFloatData(getParameterSlider(num));
        break;
    case PARAMETER_EXPRESSION:
        // With no text to write, the element keeps just the name that saveWorld gave it.
        if (getParameterExpression(num) != nullptr)
            xml->setData(getParameterExpression(num));
        break;
    case PARAMETER_ARRAY: {
        // The vectors go out as one run of floats, which relies on vec4 being four floats without
        // padding. Two vectors give eight floats, and read_parameter_array groups them by four
        // again. An empty array is skipped because it has no element 0 to take the address of.
        const ShortVector<vec4> *array = getParameterArrayValues(num);
        if (array != nullptr && array->size() > 0)
            xml->setFloatArrayData(&(*array)[0].x, array->size() * 4);
        break;
    }
    default:
        break;
    }
}

// The blend pair and the option values present in an element; an unknown blend keyword
// ignores the element as a missing one does, since no back end has a factor for it.
void Material::load_blend(const Xml *xml) {
    // The pair is set as a whole: with just one of the two attributes present nothing changes, and
    // no message is printed.
    if (!xml->isArg("src") || !xml->isArg("dest"))
        return;
    // Both keywords are looked up before anything is set, so a good one next to an unknown one has
    // no effect either.
    int src = findBlendFunc(xml->getArg("src").get());
    int dest = findBlendFunc(xml->getArg("dest").get());
    if (src == -1 || dest == -1) {
        Log::error("Material::load(): unknown blend function \"%s\" \"%s\" in \"%s\" material\n",
                   xml->getArg("src").get(), xml->getArg("dest").get(), material_file_name(this));
        return;
    }
    setBlendFunc(src, dest);
}

// An absent attribute leaves its value as it was, so the element needs to name only the items it
// changes.
void Material::load_options(const Xml *xml) {
    if (xml->isArg("downsize"))
        setDownsize(xml->getIntArg("downsize"));
    if (xml->isArg("order"))
        setOrder(xml->getIntArg("order"));
    if (xml->isArg("offset"))
        setOffset(xml->getIntArg("offset"));
    if (xml->isArg("light_mask"))
        setLightMask(xml->getIntArg("light_mask"));
    if (xml->isArg("viewport_mask"))
        setViewportMask(xml->getIntArg("viewport_mask"));
    // The attribute names come from the table that saving uses as well. Each number in this range
    // needs a keyword there, because the pointer is passed on without a null test.
    for (int option = FIRST_OPTION; option < NUM_OPTIONS; option++) {
        const char *keyword = getOptionName(option);
        if (xml->isArg(keyword))
            setOption(option, xml->getBoolArg(keyword));
    }
}

// An entry named by the element's "name"; the messages are those of loadWorld.
int Material::find_world_entry(const Xml *xml, const char *kind,
                               int (Material::*find)(const char *) const) const {
    if (!xml->isArg("name")) {
        Log::error("Material::loadWorld(): can't find %s name in \"%s\" material\n", kind,
                   material_file_name(this));
        return -1;
    }
    const char *name = xml->getArg("name").get();
    // The member pointer lets one body serve the state, texture and parameter lists. findState and
    // findParameter also search an inherited list, so an element can override an entry of which
    // the material has no copy yet; the setter makes the copy.
    int num = (this->*find)(name);
    if (num == -1)
        Log::error("Material::loadWorld(): can't find \"%s\" %s in \"%s\" material\n", name, kind,
                   material_file_name(this));
    return num;
}

// The element carries no type, so the state's own type decides how its text is read.
int Material::load_state_value(int num, const Xml *xml) {
    int type = getStateType(num);
    if (type == STATE_TOGGLE) {
        // A toggle element without text means 0; the text is parsed as a boolean only when there
        // is some.
        setState(num, xml->getData().empty() ? 0 : xml->getBoolData());
    } else if (type == STATE_SWITCH) {
        setState(num, xml->getIntData());
    } else {
        Log::error("Material::load(): unknown state type \"%s\" in \"%s\" material\n",
                   material_file_keyword(getStateTypeName(type)), material_file_name(this));
        return 0;
    }
    return 1;
}

// Only image textures take a name from the element. For the other types the message is printed and
// the texture stays as it is.
int Material::load_texture_image(int num, const Xml *xml) {
    if (getTextureType(num) != TEXTURE_IMAGE) {
        Log::error("Material::load(): unknown texture type \"%s\" in \"%s\" material\n",
                   material_file_keyword(getTextureTypeName(getTextureType(num))),
                   material_file_name(this));
        return 0;
    }
    setImageTextureName(num, xml->getData().get());
    return 1;
}

// Children are applied in document order, so a later element for the same entry replaces an
// earlier one. A child that fails does not stop those after it: the results of the helpers are not
// looked at, and the return value is 1 in any case.
int Material::loadWorld(const Xml *xml) {
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        const String &kind = child->getName();
        int num = -1;
        if (kind == "blend") {
            load_blend(child);
        } else if (kind == "options") {
            load_options(child);
        } else if (kind == "state") {
            if ((num = find_world_entry(child, "state", &Material::findState)) != -1)
                load_state_value(num, child);
        } else if (kind == "texture") {
            if ((num = find_world_entry(child, "texture", &Material::findTexture)) != -1)
                load_texture_image(num, child);
        } else if (kind == "parameter") {
            if ((num = find_world_entry(child, "parameter", &Material::findParameter)) != -1)
                load_parameter_value(num, child, "loadWorld");
        } else {
            Log::error("Material::loadWorld(): unknown node \"%s\" in \"%s\" material\n",
                       kind.get(), material_file_name(this));
        }
    }
    return 1;
}

// The factors are written by keyword, so the numbers in the material must be ones the blend table
// lists. Zero is listed too: it is written as "none", and load_blend reads that back.
void Material::save_blend(Xml *xml) const {
    Xml *child = xml->addChild("blend");
    child->setArg("src", getBlendFuncName(getBlendSrcFunc()));
    child->setArg("dest", getBlendFuncName(getBlendDestFunc()));
}

// The overridden items among the five values and the options.
void Material::save_overridden_options(Xml *xml) const {
    // Bit 0 of overrides belongs to the blend pair, which has an element of its own. With only the
    // blend overridden the value is 1, the mask leaves 0, and no empty "options" element is added.
    if ((overrides & ~1u) == 0)
        return;
    Xml *child = xml->addChild("options");
    // Both arrays follow the override numbers from OVERRIDE_DOWNSIZE on, and entry i is tested as
    // OVERRIDE_DOWNSIZE + i. Moving a name without its value and number would save an item under
    // another's keyword.
    const char *names[] = {"downsize", "order", "offset", "light_mask", "viewport_mask"};
    const int values[] = {getDownsize(), getOrder(), getOffset(), getLightMask(),
                          getViewportMask()};
    for (int i = 0; i < 5; i++) {
        if (is_overridden(OVERRIDE_DOWNSIZE + i))
            child->setIntArg(names[i], values[i]);
    }
    for (int option = FIRST_OPTION; option < NUM_OPTIONS; option++) {
        if (is_overridden(option))
            child->setBoolArg(getOptionName(option), getOption(option));
    }
}

// Writes what this material overrides itself and leaves out what it inherits, so after loading, a
// change in the parent still shows through for the entries not written.
int Material::saveWorld(Xml *xml) const {
    if (is_overridden(OVERRIDE_BLEND))
        save_blend(xml);
    save_overridden_options(xml);
    // Once a material has a list of its own, that list also holds copies of the inherited entries,
    // so the flag decides here and not the presence in the list. The index fits getStateValue
    // because a material with its own states is its own holder.
    for (int i = 0; i < states.size(); i++) {
        if (states[i].flags & STATE_OVERRIDDEN) {
            Xml *child = xml->addChild("state");
            child->setArg("name", states[i].name.get());
            child->setIntData(getStateValue(i));
        }
    }
    for (int i = 0; i < textures.size(); i++) {
        if (textures[i].flags & TEXTURE_OVERRIDDEN) {
            Xml *child = xml->addChild("texture");
            child->setArg("name", textures[i].name.get());
            if (textures[i].type == TEXTURE_IMAGE && getImageTextureName(i) != nullptr)
                child->setData(getImageTextureName(i));
        }
    }
    for (int i = 0; i < parameters.size(); i++) {
        if (parameters[i].flags & PARAMETER_OVERRIDDEN) {
            Xml *child = xml->addChild("parameter");
            child->setArg("name", parameters[i].name.get());
            save_parameter_value(i, child);
        }
    }
    return 1;
}

// With only an order of 2 overridden the bytes are 1, 0, 1, 2, 0, 0, 0, 0: the block's lead, no
// downsize, the order behind its presence byte, no offset, no masks, and the closing 0. With
// option 13 also switched on, 1, 13, 1 goes in before that last 0.
void Material::save_state_options(StateWriter &out) const {
    if ((overrides & ~1u) != 0) {
        out.byte(1);
        out.byte(is_overridden(OVERRIDE_DOWNSIZE));
        if (is_overridden(OVERRIDE_DOWNSIZE))
            out.byte(getDownsize());
        out.byte(is_overridden(OVERRIDE_ORDER));
        if (is_overridden(OVERRIDE_ORDER))
            out.byte(getOrder());
        out.byte(is_overridden(OVERRIDE_OFFSET));
        if (is_overridden(OVERRIDE_OFFSET))
            out.u16(getOffset());
        out.byte(is_overridden(OVERRIDE_LIGHT_MASK));
        if (is_overridden(OVERRIDE_LIGHT_MASK))
            out.i32(getLightMask());
        out.byte(is_overridden(OVERRIDE_VIEWPORT_MASK));
        if (is_overridden(OVERRIDE_VIEWPORT_MASK))
            out.i32(getViewportMask());
        for (int option = FIRST_OPTION; option < NUM_OPTIONS; option++) {
            if (is_overridden(option)) {
                out.byte(1);
                out.byte(option);
                out.byte(getOption(option));
            }
        }
    }
    // This byte has two roles. After a block it closes the option list; without one it is the lead
    // byte that says no block follows. restore_options tells them apart by position alone.
    out.byte(0);
}

// The fields must stay in the order in which restore_parameters reads them. The type goes first
// because it tells the reader which form of value follows the name.
void Material::save_state_parameter(StateWriter &out, int num) const {
    int type = getParameterType(num);
    out.byte(1);
    out.byte(type);
    out.text(getParameterName(num));
    if (type == PARAMETER_CONSTANT || type == PARAMETER_COLOR) {
        out.v4(getParameterValue(num));
    } else if (type == PARAMETER_SLIDER) {
        out.f32(getParameterSlider(num));
    } else if (type == PARAMETER_EXPRESSION) {
        // A missing text is written as an empty one. The reader expects a text for this type, so
        // leaving it out would shift everything after it.
        out.text(getParameterExpression(num) != nullptr ? getParameterExpression(num) : "");
    } else if (type == PARAMETER_ARRAY) {
        const ShortVector<vec4> *array = getParameterArrayValues(num);
        int count = array != nullptr ? array->size() : 0;
        out.i32(count);
        for (int i = 0; i < count; i++)
            out.v4((*array)[i]);
    }
}

// The sections carry no labels, so their order here is the format itself and must match
// restoreState. States, textures and parameters are saved by name, which lets them be found again
// when their indices have changed.
int Material::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.byte(is_overridden(OVERRIDE_BLEND));
    if (is_overridden(OVERRIDE_BLEND)) {
        out.byte(getBlendSrcFunc());
        out.byte(getBlendDestFunc());
    }
    save_state_options(out);
    for (int i = 0; i < states.size(); i++) {
        if (states[i].flags & STATE_OVERRIDDEN) {
            out.byte(1);
            out.byte(states[i].type);
            out.text(states[i].name.get());
            // A toggle takes one byte and a switch a 32-bit number; restore_states chooses between
            // them by the type byte written above.
            if (states[i].type == STATE_TOGGLE)
                out.byte(getStateValue(i));
            else
                out.i32(getStateValue(i));
        }
    }
    out.byte(0);
    for (int i = 0; i < textures.size(); i++) {
        // Textures of other types are left out even when overridden. The type byte below can
        // therefore be a constant 0, the one value restore_textures applies.
        if ((textures[i].flags & TEXTURE_OVERRIDDEN) && textures[i].type == TEXTURE_IMAGE) {
            const char *image = getImageTextureName(i);
            out.byte(1);
            out.byte(0);
            out.text(textures[i].name.get());
            out.text(image != nullptr ? image : "");
        }
    }
    out.byte(0);
    for (int i = 0; i < parameters.size(); i++) {
        if (parameters[i].flags & PARAMETER_OVERRIDDEN)
            save_state_parameter(out, i);
    }
    out.byte(0);
    return 1;
}

// Each section puts its own reader on the same stream and goes on where the one before it stopped,
// so a reader must not take bytes ahead. The chain of && ends at the first section that fails.
// What was applied up to then stays, so a result of 0 can leave the material partly restored.
int Material::restoreState(Stream &stream) {
    StateReader in(stream);
    unsigned char blend = 0;
    in.byte(blend);
    if (in.ok && blend == 1) {
        unsigned char src = 0, dest = 0;
        in.byte(src);
        in.byte(dest);
        // The pair is set only after both factors were read, so a record that ends between them
        // leaves the blend alone.
        if (in.ok)
            setBlendFunc(src, dest);
    }
    // A lead byte of 2 or more is refused here, before a single value is applied.
    if (!in.ok || blend > 1) {
        Log::error("Material::restoreState(): can't restore material blend\n");
        return 0;
    }
    return restore_options(stream) && restore_states(stream) && restore_textures(stream) &&
           restore_parameters(stream);
}

// The five values, each behind its presence byte; applied only when all were read.
int Material::restore_values(StateReader &in) {
    unsigned char present[5] = {};
    unsigned char downsize_value = 0;
    unsigned char order_value = 0;
    unsigned short offset_value = 0;
    int masks[2] = {-1, -1};
    in.byte(present[0]);
    if (present[0] == 1)
        in.byte(downsize_value);
    in.byte(present[1]);
    if (present[1] == 1)
        in.byte(order_value);
    in.byte(present[2]);
    if (present[2] == 1)
        in.u16(offset_value);
    for (int i = 0; i < 2; i++) {
        in.byte(present[3 + i]);
        if (present[3 + i] == 1)
            in.i32(masks[i]);
    }
    // The presence bytes are checked once all reads are done. For a byte of 2 no value was read,
    // so whatever came after it may have been taken from the wrong place. Clearing in.ok drops the
    // whole group, and restore_options reports the failure.
    for (unsigned char p : present)
        in.ok = in.ok && p <= 1;
    if (!in.ok)
        return 0;
    if (present[0])
        setDownsize(downsize_value);
    // The order was saved as one byte: -3 arrives as 253, and the cast makes it -3 again. Only
    // orders from -128 to 127 survive saving for that reason.
    if (present[1])
        setOrder(static_cast<signed char>(order_value));
    if (present[2])
        setOffset(offset_value);
    if (present[3])
        setLightMask(masks[0]);
    if (present[4])
        setViewportMask(masks[1]);
    return 1;
}

int Material::restore_options(Stream &stream) {
    StateReader in(stream);
    unsigned char more = 0;
    in.byte(more);
    // A lead byte of 0 skips the block with more still 0, so the test after it passes and nothing
    // changes. After the options, more holds the closing 0. When restore_values fails, in.ok is
    // already cleared and the same test catches it.
    if (in.ok && more == 1 && restore_values(in)) {
        for (in.byte(more); in.ok && more == 1; in.byte(more)) {
            unsigned char option = 0, value = 0;
            in.byte(option);
            in.byte(value);
            // An option number outside the range ends the loop and fails the section; the values
            // and options set before it stay set.
            in.ok = in.ok && option >= FIRST_OPTION && option < NUM_OPTIONS;
            if (in.ok)
                setOption(option, value);
        }
    }
    if (!in.ok || more != 0) {
        Log::error("Material::restoreState(): can't restore material options\n");
        return 0;
    }
    return 1;
}

int Material::restore_states(Stream &stream) {
    StateReader in(stream);
    unsigned char more = 0;
    // The lead byte is read before the first pass and again after each one, including those left
    // by continue. The loop ends at the closing 0, at a failed read or at a lead byte above 1, and
    // the test after the loop accepts only the first of these. The texture and parameter loops
    // work the same way.
    for (in.byte(more); in.ok && more == 1; in.byte(more)) {
        unsigned char type = 0;
        String name;
        int value = 0;
        in.byte(type);
        in.text(name);
        if (type == STATE_TOGGLE)
            in.byte(value);
        else if (type == STATE_SWITCH)
            in.i32(value);
        if (!in.ok || type > STATE_SWITCH)
            continue;
        int num = findState(name.get());
        // Stricter than loadWorld, which reports an unknown name and goes on: here it ends the
        // whole restore, and the sections after this one are not read.
        if (num == -1) {
            Log::error("Material::restoreState(): can't find material state\n");
            return 0;
        }
        setState(num, value);
    }
    if (!in.ok || more != 0) {
        Log::error("Material::restoreState(): can't restore material states\n");
        return 0;
    }
    return 1;
}

int Material::restore_textures(Stream &stream) {
    StateReader in(stream);
    unsigned char more = 0;
    for (in.byte(more); in.ok && more == 1; in.byte(more)) {
        unsigned char type = 0;
        String name, image;
        in.byte(type);
        in.text(name);
        in.text(image);
        if (!in.ok || type != 0)
            continue;
        int num = findTexture(name.get());
        if (num == -1) {
            Log::error("Material::restoreState(): can't find material texture\n");
            return 0;
        }
        // An entry saved without an image name arrives with an empty text, and the texture then
        // keeps the image it has now.
        if (!image.empty())
            setImageTextureName(num, image.get());
    }
    if (!in.ok || more != 0) {
        Log::error("Material::restoreState(): can't restore material textures\n");
        return 0;
    }
    return 1;
}

// The vectors of an array arrive one by one, so a count larger than the record holds fails at
// the end of the bytes instead of allocating from the count.
void Material::restore_array(StateReader &in, ShortVector<vec4> &array) {
    int count = 0;
    in.count(count);
    // A count over the limit clears in.ok, so no vector is read and restore_parameters fails as it
    // does for a record that ends early.
    in.ok = in.ok && count <= MATERIAL_MAX_ARRAY;
    for (int i = 0; i < count && in.ok; i++) {
        vec4 value;
        in.v4(value);
        // A vector whose read failed is appended too, but the caller does not apply an array once
        // in.ok is cleared.
        array.append(value);
    }
}

int Material::restore_parameters(Stream &stream) {
    StateReader in(stream);
    unsigned char more = 0;
    for (in.byte(more); in.ok && more == 1; in.byte(more)) {
        unsigned char type = 0;
        String name, expression;
        // One variable stands ready for each form of value, and only the one the type asks for is
        // filled; a slider travels in value.x. apply_parameter gets them all and picks by the same
        // type.
        vec4 value = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        ShortVector<vec4> array;
        in.byte(type);
        in.text(name);
        if (type == PARAMETER_CONSTANT || type == PARAMETER_COLOR)
            in.v4(value);
        else if (type == PARAMETER_SLIDER)
            in.f32(value.x);
        else if (type == PARAMETER_EXPRESSION)
            in.text(expression);
        else if (type == PARAMETER_ARRAY)
            restore_array(in, array);
        if (!in.ok || type > PARAMETER_ARRAY)
            continue;
        int num = findParameter(name.get());
        if (num == -1) {
            Log::error("Material::restoreState(): can't find material parameter\n");
            return 0;
        }
        apply_parameter(num, type, value, expression, array);
    }
    if (!in.ok || more != 0) {
        Log::error("Material::restoreState(): can't restore material parameters\n");
        return 0;
    }
    return 1;
}

// A saved value of another type than the parameter's now is passed over.
void Material::apply_parameter(int num, int type, const vec4 &value, const String &expression,
                               const ShortVector<vec4> &array) {
    int own = getParameterType(num);
    // Constants and colors both hold four floats and are the two lowest types, so each fits the
    // other: a saved constant (0) goes into a color (1). A saved slider (2) for a parameter that
    // is now a color is dropped. That is no failure, and the restore goes on with the next entry.
    if (own != type && !(type <= PARAMETER_COLOR && own <= PARAMETER_COLOR))
        return;
    if (type == PARAMETER_CONSTANT || type == PARAMETER_COLOR)
        setParameterValue(num, value);
    else if (type == PARAMETER_SLIDER)
        setParameterSlider(num, value.x);
    else if (type == PARAMETER_EXPRESSION)
        setParameterExpression(num, expression.get());
    else
        setParameterArray(num, array);
}
