// Property elements: the library element (load, save) with its entry definitions and
// conditions, and the inline element of a node or surface (loadWorld, saveWorld).

#include "world/Property.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"

#include <cstring>

namespace {

const char *const OPTION_NAMES[Property::NUM_OPTIONS] = {"intersection", "collision"};

const char *const STATE_TYPE_NAMES[Property::NUM_STATE_TYPES] = {"toggle", "switch"};

const char *const PARAMETER_TYPE_NAMES[Property::NUM_PARAMETER_TYPES] = {
    "int", "float", "double", "toggle", "switch", "string", "color", "vec3", "vec4",
};

// The index of the name in the table, or -1.
template <int N>
int findName(const char *const (&names)[N], const char *name) {
    for (int i = 0; i < N; i++) {
        if (strcmp(names[i], name) == 0) {
            return i;
        }
    }
    return -1;
}

int hasText(const Xml *xml) {
    return !xml->getData().empty();
}

int isTrueArg(const Xml *xml, const char *name) {
    return xml->isArg(name) && xml->getBoolArg(name);
}

int isRange(int type) {
    return type == Property::PARAMETER_INT || type == Property::PARAMETER_FLOAT ||
           type == Property::PARAMETER_DOUBLE;
}

// The name of a state or parameter element, or null after reporting that it has none.
const char *entryName(const Xml *xml, const char *function, const char *kind,
                      const char *property) {
    if (!xml->isArg("name")) {
        Log::error("%s(): can't find %s name in \"%s\" property\n", function, kind, property);
        return nullptr;
    }
    return xml->getArg("name").get();
}

// The type a new entry names (the first of the table when it names none), or -1 after
// reporting a name the table lacks.
template <int N>
int entryType(const Xml *xml, const char *const (&names)[N], const char *kind,
              const char *property) {
    if (!xml->isArg("type")) {
        return 0;
    }
    const char *type = xml->getArg("type").get();
    int found = findName(names, type);
    if (found < 0) {
        Log::error("Property::load(): unknown %s type \"%s\" in \"%s\" property\n", kind, type,
                   property);
    }
    return found;
}

// The range as attributes, each only when it is not the default 0 to 1.
template <class Type>
void saveRange(Xml *xml, Type min, Type max, int (Xml::*write)(const char *, Type)) {
    if (min != Type(0)) {
        (xml->*write)("min", min);
    }
    if (max != Type(1)) {
        (xml->*write)("max", max);
    }
}

} // namespace

/******************************************************************************\
*
* Library element
*
\******************************************************************************/

int Property::load(const Xml *xml, PropertyFinder *finder) {
    clear();
    flags = FLAG_EDITABLE | (isTrueArg(xml, "hidden") ? FLAG_HIDDEN : 0);
    if (!xml->isArg("name")) {
        Log::error("Property::load(): can't find property name\n");
        return 0;
    }
    name = xml->getArg("name");
    if (xml->isArg("parent")) {
        const char *parent_name = xml->getArg("parent").get();
        Property *found = finder != nullptr ? finder->findProperty(parent_name) : nullptr;
        // A parent inside this property's own subtree would close the chain into a loop.
        for (const Property *p = found; p != nullptr; p = p->parent) {
            if (p == this) {
                found = nullptr;
                break;
            }
        }
        if (found == nullptr) {
            Log::error("Property::load(): can't find \"%s\" parent property\n", parent_name);
            return 0;
        }
        parent = found;
        parent->addChild(this);
        option_mask = 0;
    }
    load_children(xml, "Property::load", &Property::load_state, &Property::load_parameter);
    if (xml->isArg("editable")) {
        flags = xml->getBoolArg("editable") ? flags | FLAG_EDITABLE : flags & ~FLAG_EDITABLE;
    }
    return 1;
}

// Options, states and parameters in document order; function names the reader in messages.
void Property::load_children(const Xml *xml, const char *function, Reader state, Reader parameter) {
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        const char *child_name = child->getName().get();
        if (strcmp(child_name, "options") == 0) {
            load_options(child);
        } else if (strcmp(child_name, "state") == 0) {
            (this->*state)(child);
        } else if (strcmp(child_name, "parameter") == 0) {
            (this->*parameter)(child);
        } else {
            Log::error("%s(): unknown node \"%s\" in \"%s\" property\n", function, child_name,
                       getName());
        }
    }
}

void Property::load_options(const Xml *xml) {
    for (int bit = 0; bit < NUM_OPTIONS; bit++) {
        if (xml->isArg(OPTION_NAMES[bit])) {
            set_option(bit, xml->getBoolArg(OPTION_NAMES[bit]));
        }
    }
}

// A name already in the list overrides the entry's hidden mark and value; a new name defines
// an entry of this property.
void Property::load_state(const Xml *xml) {
    const char *state_name = entryName(xml, "Property::load", "state", getName());
    if (state_name == nullptr) {
        return;
    }
    copy_states();
    int num = findState(state_name);
    if (num >= 0) {
        if (isTrueArg(xml, "hidden")) {
            states[num].flags |= ENTRY_HIDDEN;
        }
        if (hasText(xml)) {
            setState(num, read_state_value(xml, states[num].type));
        }
        return;
    }
    State state;
    state.name = state_name;
    int type = entryType(xml, STATE_TYPE_NAMES, "state", getName());
    if (type < 0) {
        return;
    }
    state.type = static_cast<unsigned char>(type);
    state.flags = ENTRY_OWN | (isTrueArg(xml, "hidden") ? ENTRY_HIDDEN : 0);
    if (!load_conditions(xml, state.conditions)) {
        return;
    }
    state.value = read_state_value(xml, state.type);
    if (state.type == STATE_SWITCH && xml->isArg("items")) {
        xml->getStringArrayArg("items", state.items);
    }
    states.append(state);
}

void Property::load_parameter(const Xml *xml) {
    const char *parameter_name = entryName(xml, "Property::load", "parameter", getName());
    if (parameter_name == nullptr) {
        return;
    }
    // Conditions may name inherited states, so the state list is copied as well.
    copy_states();
    copy_parameters();
    int num = findParameter(parameter_name);
    if (num >= 0) {
        if (isTrueArg(xml, "hidden")) {
            parameters[num].flags |= ENTRY_HIDDEN;
        }
        Parameter value = parameters[num];
        if (hasText(xml) && read_parameter_value(xml, value, "Property::load")) {
            set_parameter_value(num, value);
        }
        return;
    }
    Parameter parameter;
    parameter.name = parameter_name;
    int type = entryType(xml, PARAMETER_TYPE_NAMES, "parameter", getName());
    if (type < 0) {
        return;
    }
    parameter.type = static_cast<unsigned char>(type);
    parameter.flags = ENTRY_OWN | (isTrueArg(xml, "hidden") ? ENTRY_HIDDEN : 0);
    if (!load_conditions(xml, parameter.conditions) ||
        !read_parameter_value(xml, parameter, "Property::load")) {
        return;
    }
    load_parameter_details(xml, parameter);
    load_parameter_flags(xml, parameter);
    parameters.append(parameter);
}

void Property::load_parameter_details(const Xml *xml, Parameter &parameter) {
    int has_min = xml->isArg("min");
    int has_max = xml->isArg("max");
    switch (parameter.type) {
    case PARAMETER_INT:
        parameter.int_min = has_min ? xml->getIntArg("min") : 0;
        parameter.int_max = has_max ? xml->getIntArg("max") : 1;
        break;
    case PARAMETER_FLOAT:
        parameter.float_min = has_min ? xml->getFloatArg("min") : 0.0f;
        parameter.float_max = has_max ? xml->getFloatArg("max") : 1.0f;
        break;
    case PARAMETER_DOUBLE:
        parameter.double_min = has_min ? xml->getDoubleArg("min") : 0.0;
        parameter.double_max = has_max ? xml->getDoubleArg("max") : 1.0;
        break;
    case PARAMETER_SWITCH:
        if (xml->isArg("items")) {
            xml->getStringArrayArg("items", parameter.items);
        }
        break;
    }
}

// Tokens that do not fit the type are reported and ignored.
void Property::load_parameter_flags(const Xml *xml, Parameter &parameter) {
    if (!xml->isArg("flags")) {
        return;
    }
    Vector<String> tokens;
    xml->getStringArrayArg("flags", tokens);
    for (const String &token : tokens) {
        const char *text = token.get();
        if (isRange(parameter.type)) {
            if (token == "log10") {
                parameter.editor |= EDITOR_LOG10;
            } else if (token == "expand") {
                parameter.editor |= EDITOR_MIN_EXPAND | EDITOR_MAX_EXPAND;
            } else if (token == "min_expand") {
                parameter.editor |= EDITOR_MIN_EXPAND;
            } else if (token == "max_expand") {
                parameter.editor |= EDITOR_MAX_EXPAND;
            } else {
                Log::error("Property::load(): unknown slider flag \"%s\"\n", text);
            }
        } else if (parameter.type == PARAMETER_STRING) {
            if (token == "file") {
                parameter.editor |= EDITOR_FILE;
            } else {
                Log::error("Property::load(): unknown string flag \"%s\"\n", text);
            }
        } else {
            Log::error("Property::load(): unknown flag \"%s\"\n", text);
        }
    }
}

// A condition per option, then per state of this property's list, whose name is an attribute.
int Property::load_conditions(const Xml *xml, Vector<Condition> &conditions) const {
    for (int bit = 0; bit < NUM_OPTIONS; bit++) {
        Condition condition;
        condition.option = bit;
        if (xml->isArg(OPTION_NAMES[bit]) &&
            !load_condition(xml, OPTION_NAMES[bit], "option", condition, conditions)) {
            return 0;
        }
    }
    for (int num = 0; num < states.size(); num++) {
        Condition condition;
        condition.state = num;
        const char *state_name = states[num].name.get();
        if (xml->isArg(state_name) &&
            !load_condition(xml, state_name, "state", condition, conditions)) {
            return 0;
        }
    }
    return 1;
}

int Property::load_condition(const Xml *xml, const char *name, const char *kind,
                             Condition &condition, Vector<Condition> &conditions) const {
    Vector<int> values;
    if (!xml->getIntArrayArg(name, values)) {
        Log::error("Property::load_conditions(): can't load conditions for \"%s\" %s in \"%s\" "
                   "property\n",
                   name, kind, getName());
        return 0;
    }
    if (values.size() > MAX_CONDITION_VALUES) {
        Log::error("Property::load_conditions(): can't load conditions values for \"%s\" %s in "
                   "\"%s\" property\n",
                   name, kind, getName());
        return 0;
    }
    condition.count = values.size();
    for (int i = 0; i < values.size(); i++) {
        condition.values[i] = values[i];
    }
    conditions.append(condition);
    return 1;
}

int Property::save(Xml *xml) const {
    if (isHidden()) {
        xml->setBoolArg("hidden", 1);
    }
    if (!isEditable()) {
        xml->setBoolArg("editable", 0);
    }
    xml->setArg("name", getName());
    if (parent != nullptr) {
        xml->setArg("parent", parent->getName());
    }
    save_options(xml);
    for (const State &state : states) {
        if ((state.flags & ENTRY_OWN) != 0) {
            save_state(xml->addChild("state"), state);
        }
    }
    for (const Parameter &parameter : parameters) {
        if ((parameter.flags & ENTRY_OWN) != 0) {
            save_parameter(xml->addChild("parameter"), parameter);
        }
    }
    return 1;
}

// A property with a parent writes every option it defines; a root writes those that differ
// from the default 1, and nothing when both are 1.
void Property::save_options(Xml *xml) const {
    if (option_mask == 0) {
        return;
    }
    Xml *options = nullptr;
    for (int bit = 0; bit < NUM_OPTIONS; bit++) {
        int value = get_option(bit);
        int defined = parent == nullptr ? value != 1 : (option_mask & (1u << bit)) != 0;
        if (!defined) {
            continue;
        }
        if (options == nullptr) {
            options = xml->addChild("options");
        }
        options->setBoolArg(OPTION_NAMES[bit], value);
    }
}

// An entry the parent's chain also has is an override: its hidden mark and value only.
void Property::save_state(Xml *xml, const State &state) const {
    xml->setArg("name", state.name.get());
    if (parent != nullptr && parent->findState(state.name.get()) >= 0) {
        if ((state.flags & ENTRY_HIDDEN) != 0) {
            xml->setBoolArg("hidden", 1);
        }
        save_state_value(xml, state.type, state.value);
        return;
    }
    if (state.type != STATE_TOGGLE) {
        xml->setArg("type", STATE_TYPE_NAMES[state.type]);
    }
    if ((state.flags & ENTRY_HIDDEN) != 0) {
        xml->setBoolArg("hidden", 1);
    }
    save_conditions(xml, state.conditions);
    save_state_value(xml, state.type, state.value);
    if (state.type == STATE_SWITCH) {
        xml->setStringArrayArg("items", state.items);
    }
}

void Property::save_parameter(Xml *xml, const Parameter &parameter) const {
    xml->setArg("name", parameter.name.get());
    if (parent != nullptr && parent->findParameter(parameter.name.get()) >= 0) {
        if ((parameter.flags & ENTRY_HIDDEN) != 0) {
            xml->setBoolArg("hidden", 1);
        }
        save_parameter_value(xml, parameter);
        return;
    }
    if (parameter.type != PARAMETER_INT) {
        xml->setArg("type", PARAMETER_TYPE_NAMES[parameter.type]);
    }
    if ((parameter.flags & ENTRY_HIDDEN) != 0) {
        xml->setBoolArg("hidden", 1);
    }
    save_conditions(xml, parameter.conditions);
    save_parameter_value(xml, parameter);
    save_parameter_details(xml, parameter);
    save_parameter_flags(xml, parameter);
}

void Property::save_parameter_details(Xml *xml, const Parameter &parameter) {
    switch (parameter.type) {
    case PARAMETER_INT:
        saveRange(xml, parameter.int_min, parameter.int_max, &Xml::setIntArg);
        break;
    case PARAMETER_FLOAT:
        saveRange(xml, parameter.float_min, parameter.float_max, &Xml::setFloatArg);
        break;
    case PARAMETER_DOUBLE:
        saveRange(xml, parameter.double_min, parameter.double_max, &Xml::setDoubleArg);
        break;
    case PARAMETER_SWITCH:
        xml->setStringArrayArg("items", parameter.items);
        break;
    }
}

void Property::save_parameter_flags(Xml *xml, const Parameter &parameter) {
    Vector<String> tokens;
    unsigned char expand = parameter.editor & (EDITOR_MIN_EXPAND | EDITOR_MAX_EXPAND);
    if (isRange(parameter.type)) {
        if ((parameter.editor & EDITOR_LOG10) != 0) {
            tokens.append(String("log10"));
        }
        if (expand == (EDITOR_MIN_EXPAND | EDITOR_MAX_EXPAND)) {
            tokens.append(String("expand"));
        } else if (expand == EDITOR_MIN_EXPAND) {
            tokens.append(String("min_expand"));
        } else if (expand == EDITOR_MAX_EXPAND) {
            tokens.append(String("max_expand"));
        }
    } else if (parameter.type == PARAMETER_STRING && (parameter.editor & EDITOR_FILE) != 0) {
        tokens.append(String("file"));
    }
    if (tokens.size() != 0) {
        xml->setStringArrayArg("flags", tokens);
    }
}

void Property::save_conditions(Xml *xml, const Vector<Condition> &conditions) const {
    for (const Condition &condition : conditions) {
        const char *condition_name = nullptr;
        if (condition.option >= 0 && condition.option < NUM_OPTIONS) {
            condition_name = OPTION_NAMES[condition.option];
        } else if (condition.state >= 0) {
            condition_name = getStateName(condition.state);
        }
        if (condition_name != nullptr) {
            xml->setIntArrayArg(condition_name, condition.values, condition.count);
        }
    }
}

/******************************************************************************\
*
* Values as element text
*
\******************************************************************************/

int Property::read_state_value(const Xml *xml, int type) {
    return type == STATE_TOGGLE ? xml->getBoolData() : xml->getIntData();
}

void Property::save_state_value(Xml *xml, int type, int value) {
    if (type == STATE_TOGGLE) {
        xml->setBoolData(value);
    } else {
        xml->setIntData(value);
    }
}

// A vector text without its count of numbers is reported, and the parameter is left as it was.
int Property::read_parameter_value(const Xml *xml, Parameter &parameter,
                                   const char *function) const {
    switch (parameter.type) {
    case PARAMETER_INT:
    case PARAMETER_SWITCH:
        parameter.int_value = xml->getIntData();
        return 1;
    case PARAMETER_TOGGLE:
        parameter.int_value = xml->getBoolData();
        return 1;
    case PARAMETER_FLOAT:
        parameter.float_value = xml->getFloatData();
        return 1;
    case PARAMETER_DOUBLE:
        parameter.double_value = xml->getDoubleData();
        return 1;
    case PARAMETER_STRING:
        parameter.string_value = xml->getData();
        return 1;
    }
    vec4 value(0.0f, 0.0f, 0.0f, 1.0f);
    int components = parameter.type == PARAMETER_VEC3 ? 3 : 4;
    if (!xml->getFloatArrayData(&value.x, components)) {
        Log::error("%s(): can't read \"%s\" parameter in \"%s\" property\n", function,
                   parameter.name.get(), getName());
        return 0;
    }
    parameter.vector_value = value;
    return 1;
}

void Property::set_parameter_value(int num, const Parameter &value) {
    switch (value.type) {
    case PARAMETER_INT:
    case PARAMETER_TOGGLE:
    case PARAMETER_SWITCH:
        setParameterInt(num, value.int_value);
        break;
    case PARAMETER_FLOAT:
        setParameterFloat(num, value.float_value);
        break;
    case PARAMETER_DOUBLE:
        setParameterDouble(num, value.double_value);
        break;
    case PARAMETER_STRING:
        setParameterString(num, value.string_value.get());
        break;
    case PARAMETER_VEC3:
        setParameterVec3(num, vec3(value.vector_value));
        break;
    default:
        setParameterVec4(num, value.vector_value);
        break;
    }
}

void Property::save_parameter_value(Xml *xml, const Parameter &parameter) {
    switch (parameter.type) {
    case PARAMETER_INT:
    case PARAMETER_SWITCH:
        xml->setIntData(parameter.int_value);
        break;
    case PARAMETER_TOGGLE:
        xml->setBoolData(parameter.int_value);
        break;
    case PARAMETER_FLOAT:
        xml->setFloatData(parameter.float_value);
        break;
    case PARAMETER_DOUBLE:
        xml->setDoubleData(parameter.double_value);
        break;
    case PARAMETER_STRING:
        xml->setData(parameter.string_value.get());
        break;
    default:
        xml->setFloatArrayData(&parameter.vector_value.x, parameter.type == PARAMETER_VEC3 ? 3 : 4);
        break;
    }
}

/******************************************************************************\
*
* Inline element
*
\******************************************************************************/

// Every name must already be in the chain; nothing here makes the load fail.
int Property::loadWorld(const Xml *xml) {
    load_children(xml, "Property::loadWorld", &Property::load_world_state,
                  &Property::load_world_parameter);
    return 1;
}

void Property::load_world_state(const Xml *xml) {
    const char *state_name = entryName(xml, "Property::loadWorld", "state", getName());
    if (state_name == nullptr) {
        return;
    }
    int num = findState(state_name);
    if (num < 0) {
        Log::error("Property::loadWorld(): can't find \"%s\" state in \"%s\" property\n",
                   state_name, getName());
        return;
    }
    setState(num, read_state_value(xml, getStateType(num)));
}

void Property::load_world_parameter(const Xml *xml) {
    const char *parameter_name = entryName(xml, "Property::loadWorld", "parameter", getName());
    if (parameter_name == nullptr) {
        return;
    }
    int num = findParameter(parameter_name);
    if (num < 0) {
        Log::error("Property::loadWorld(): can't find \"%s\" parameter in \"%s\" property\n",
                   parameter_name, getName());
        return;
    }
    Parameter value;
    value.name = parameter_name;
    value.type = static_cast<unsigned char>(getParameterType(num));
    if (read_parameter_value(xml, value, "Property::loadWorld")) {
        set_parameter_value(num, value);
    }
}

int Property::saveWorld(Xml *xml) const {
    if (option_mask != 0) {
        Xml *options = xml->addChild("options");
        for (int bit = 0; bit < NUM_OPTIONS; bit++) {
            if ((option_mask & (1u << bit)) != 0) {
                options->setBoolArg(OPTION_NAMES[bit], get_option(bit));
            }
        }
    }
    for (const State &state : states) {
        if ((state.flags & ENTRY_OWN) != 0) {
            Xml *child = xml->addChild("state");
            child->setArg("name", state.name.get());
            save_state_value(child, state.type, state.value);
        }
    }
    for (const Parameter &parameter : parameters) {
        if ((parameter.flags & ENTRY_OWN) != 0) {
            Xml *child = xml->addChild("parameter");
            child->setArg("name", parameter.name.get());
            save_parameter_value(child, parameter);
        }
    }
    return 1;
}
