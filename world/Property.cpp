// Property: the chain of parents, options, the nearest lists and effective values, the setters
// with their own bits, conditions, the index caches, and inherit, clone and clear.

#include "world/Property.h"

#include "corelib/DestroyListeners.h"

#include <cmath>
#include <cstring>

namespace {

// Slots beyond this are served without a cache, so a stray slot cannot grow one without bound.
constexpr int MAX_CACHE_SLOTS = 256;

bool isOptionBit(int bit) {
    return bit >= 0 && bit < 32;
}

bool isNear(double a, double b) {
    return std::fabs(a - b) < 1e-6;
}

const vec4 &zeroVector() {
    static const vec4 zero;
    return zero;
}

} // namespace

Property::Property() {
    clear();
}

// Scripts that still hold the property read it as null from now on.
Property::~Property() {
    DestroyListeners::notify(this);
    for (Property *child : childs) {
        child->parent = nullptr;
    }
    childs.clear();
    clear();
}

/******************************************************************************\
*
* Chain
*
\******************************************************************************/

const char *Property::getName() const {
    for (const Property *property = this; property != nullptr; property = property->parent) {
        if (!property->name.empty()) {
            return property->name.get();
        }
    }
    return name.get();
}

void Property::setName(const char *name) {
    this->name = name;
}

Property *Property::getChild(int num) const {
    return num >= 0 && num < childs.size() ? childs[num] : nullptr;
}

void Property::addChild(Property *property) {
    childs.append(property);
}

void Property::removeChild(Property *property) {
    Property **it = childs.find(property);
    if (it != childs.end()) {
        childs.remove(static_cast<int>(it - childs.begin()), 1);
    }
}

Property *Property::getDefiningProperty() {
    Property *property = this;
    while (property->option_mask == 0 && property->states.size() == 0 &&
           property->parameters.size() == 0 && property->parent != nullptr) {
        property = property->parent;
    }
    return property;
}

/******************************************************************************\
*
* Options
*
\******************************************************************************/

int Property::get_option(int bit) const {
    if (!isOptionBit(bit)) {
        return 0;
    }
    unsigned int mask = 1u << bit;
    const Property *property = this;
    while ((property->option_mask & mask) == 0 && property->parent != nullptr) {
        property = property->parent;
    }
    return (property->option_values & mask) != 0;
}

void Property::set_option(int bit, int value) {
    if (!isOptionBit(bit)) {
        return;
    }
    unsigned int mask = 1u << bit;
    value = value != 0;
    option_values = value ? option_values | mask : option_values & ~mask;
    if (parent != nullptr && parent->get_option(bit) == value) {
        option_mask &= ~mask;
    } else {
        option_mask |= mask;
    }
}

/******************************************************************************\
*
* Lists
*
\******************************************************************************/

template <class Entry>
const Vector<Entry> *Property::nearest(List<Entry> list) const {
    for (const Property *property = this; property != nullptr; property = property->parent) {
        if ((property->*list).size() != 0) {
            return &(property->*list);
        }
    }
    return nullptr;
}

template <class Entry>
const Entry *Property::nearest_entry(List<Entry> list, int num) const {
    const Vector<Entry> *entries = nearest(list);
    if (entries == nullptr || num < 0 || num >= entries->size()) {
        return nullptr;
    }
    return &(*entries)[num];
}

// Every level is range-checked on its own: a list of an ancestor may be shorter than the
// nearest one, which adds entries of its own after the copy.
template <class Entry>
const Entry *Property::owning_entry(List<Entry> list, int num) const {
    for (const Property *property = this; property != nullptr; property = property->parent) {
        const Vector<Entry> &entries = property->*list;
        if (num >= 0 && num < entries.size() && (entries[num].flags & ENTRY_OWN) != 0) {
            return &entries[num];
        }
    }
    return nullptr;
}

template <class Entry>
int Property::find_entry(List<Entry> list, const char *name) const {
    const Vector<Entry> *entries = nearest(list);
    if (entries == nullptr || name == nullptr) {
        return -1;
    }
    for (int i = 0; i < entries->size(); i++) {
        if (strcmp((*entries)[i].name.get(), name) == 0) {
            return i;
        }
    }
    return -1;
}

template <class Entry>
void Property::copy_list(List<Entry> list) {
    const Vector<Entry> *inherited = nearest(list);
    if (inherited == nullptr || inherited == &(this->*list)) {
        return;
    }
    Vector<Entry> &entries = this->*list;
    entries = *inherited;
    for (Entry &entry : entries) {
        entry.flags &= ~ENTRY_OWN;
    }
}

void Property::copy_states() {
    copy_list(&Property::states);
}

void Property::copy_parameters() {
    copy_list(&Property::parameters);
}

template <class Entry>
void Property::update_list(List<Entry> list) {
    Vector<Entry> &entries = this->*list;
    for (const Entry &entry : entries) {
        if ((entry.flags & ENTRY_OWN) != 0) {
            return;
        }
    }
    entries.clear();
}

// The value is own unless the parent's chain holds an entry of the same name whose value is the
// same; same (parent, index) compares with the parent's effective value.
template <class Entry, class Same, class Store>
void Property::set_entry(List<Entry> list, int num, Same same, Store store) {
    if (nearest_entry(list, num) == nullptr) {
        return;
    }
    copy_list(list);
    Entry &entry = (this->*list)[num];
    int index = parent != nullptr ? parent->find_entry(list, entry.name.get()) : -1;
    if (index >= 0 && same(*parent, index)) {
        entry.flags &= ~ENTRY_OWN;
    } else {
        entry.flags |= ENTRY_OWN;
    }
    store(entry);
    update_list(list);
}

template <class Entry>
int Property::is_entry_hidden(List<Entry> list, int num) const {
    const Entry *entry = nearest_entry(list, num);
    if (entry == nullptr) {
        return 0;
    }
    for (const Condition &condition : entry->conditions) {
        if (!check_condition(condition)) {
            return 1;
        }
    }
    return (entry->flags & ENTRY_HIDDEN) != 0;
}

int Property::check_condition(const Condition &condition) const {
    int value = 0;
    if (condition.option >= 0) {
        value = get_option(condition.option);
    } else if (condition.state >= 0) {
        value = getState(condition.state);
    } else {
        return 0;
    }
    for (int i = 0; i < condition.count && i < MAX_CONDITION_VALUES; i++) {
        if (condition.values[i] == value) {
            return 1;
        }
    }
    return 0;
}

// The owner is the property that holds the nearest list (the root when there is none), so
// that every instance still inheriting that list uses the same cache.
template <class Entry>
int Property::find_cached(List<Entry> list, Vector<int> Property::*cache, const char *name,
                          int slot) {
    Property *owner = this;
    while ((owner->*list).size() == 0 && owner->parent != nullptr) {
        owner = owner->parent;
    }
    if (slot < 0 || slot >= MAX_CACHE_SLOTS) {
        return owner->find_entry(list, name);
    }
    SpinLockGuard guard(owner->lock);
    Vector<int> &entries = owner->*cache;
    while (entries.size() <= slot) {
        entries.append(-2);
    }
    if (entries[slot] == -2) {
        entries[slot] = owner->find_entry(list, name);
    }
    return entries[slot];
}

/******************************************************************************\
*
* States
*
\******************************************************************************/

int Property::getNumStates() const {
    const Vector<State> *entries = nearest(&Property::states);
    return entries != nullptr ? entries->size() : 0;
}

const char *Property::getStateName(int num) const {
    const State *state = nearest_entry(&Property::states, num);
    return state != nullptr ? state->name.get() : nullptr;
}

int Property::getStateType(int num) const {
    const State *state = nearest_entry(&Property::states, num);
    return state != nullptr ? state->type : -1;
}

int Property::isStateHidden(int num) const {
    return is_entry_hidden(&Property::states, num);
}

int Property::findState(const char *name) const {
    return find_entry(&Property::states, name);
}

int Property::find_state_cached(const char *name, int slot) {
    return find_cached(&Property::states, &Property::state_cache, name, slot);
}

int Property::getState(int num) const {
    const State *state = owning_entry(&Property::states, num);
    return state != nullptr ? state->value : 0;
}

void Property::setState(int num, int value) {
    set_entry(
        &Property::states, num,
        [value](const Property &parent, int index) { return parent.getState(index) == value; },
        [value](State &state) { state.value = value; });
}

int Property::getStateSwitchNumItems(int num) const {
    const State *state = nearest_entry(&Property::states, num);
    return state != nullptr ? state->items.size() : 0;
}

const char *Property::getStateSwitchItem(int num, int item) const {
    const State *state = nearest_entry(&Property::states, num);
    if (state == nullptr || item < 0 || item >= state->items.size()) {
        return nullptr;
    }
    return state->items[item].get();
}

/******************************************************************************\
*
* Parameters
*
\******************************************************************************/

int Property::getNumParameters() const {
    const Vector<Parameter> *entries = nearest(&Property::parameters);
    return entries != nullptr ? entries->size() : 0;
}

const char *Property::getParameterName(int num) const {
    const Parameter *parameter = nearest_entry(&Property::parameters, num);
    return parameter != nullptr ? parameter->name.get() : nullptr;
}

int Property::getParameterType(int num) const {
    const Parameter *parameter = nearest_entry(&Property::parameters, num);
    return parameter != nullptr ? parameter->type : -1;
}

int Property::isParameterHidden(int num) const {
    return is_entry_hidden(&Property::parameters, num);
}

int Property::findParameter(const char *name) const {
    return find_entry(&Property::parameters, name);
}

int Property::find_parameter_cached(const char *name, int slot) {
    return find_cached(&Property::parameters, &Property::parameter_cache, name, slot);
}

// The getters of values and ranges read the owning level's field, or the not-found default.
template <class Type>
Type Property::owned_field(int num, Type Parameter::*field, Type fallback) const {
    const Parameter *parameter = owning_entry(&Property::parameters, num);
    return parameter != nullptr ? parameter->*field : fallback;
}

int Property::editor_flag(int num, unsigned char flag) const {
    const Parameter *parameter = nearest_entry(&Property::parameters, num);
    return parameter != nullptr && (parameter->editor & flag) != 0;
}

int Property::getParameterInt(int num) const {
    return owned_field(num, &Parameter::int_value, 0);
}

int Property::getParameterIntMinValue(int num) const {
    return owned_field(num, &Parameter::int_min, 0);
}

int Property::getParameterIntMaxValue(int num) const {
    return owned_field(num, &Parameter::int_max, 1);
}

float Property::getParameterFloat(int num) const {
    return owned_field(num, &Parameter::float_value, 0.0f);
}

float Property::getParameterFloatMinValue(int num) const {
    return owned_field(num, &Parameter::float_min, 0.0f);
}

float Property::getParameterFloatMaxValue(int num) const {
    return owned_field(num, &Parameter::float_max, 1.0f);
}

double Property::getParameterDouble(int num) const {
    return owned_field(num, &Parameter::double_value, 0.0);
}

double Property::getParameterDoubleMinValue(int num) const {
    return owned_field(num, &Parameter::double_min, 0.0);
}

double Property::getParameterDoubleMaxValue(int num) const {
    return owned_field(num, &Parameter::double_max, 1.0);
}

int Property::getParameterToggle(int num) const {
    return getParameterInt(num);
}

int Property::getParameterSwitch(int num) const {
    return getParameterInt(num);
}

const char *Property::getParameterString(int num) const {
    const Parameter *parameter = owning_entry(&Property::parameters, num);
    return parameter != nullptr ? parameter->string_value.get() : nullptr;
}

const vec4 &Property::getParameterColor(int num) const {
    return getParameterVec4(num);
}

const vec4 &Property::getParameterVec4(int num) const {
    const Parameter *parameter = owning_entry(&Property::parameters, num);
    return parameter != nullptr ? parameter->vector_value : zeroVector();
}

vec3 Property::getParameterVec3(int num) const {
    const vec4 &value = getParameterVec4(num);
    return vec3(value.x, value.y, value.z);
}

int Property::getParameterSliderLog10(int num) const {
    return editor_flag(num, EDITOR_LOG10);
}

int Property::getParameterSliderMinExpand(int num) const {
    return editor_flag(num, EDITOR_MIN_EXPAND);
}

int Property::getParameterSliderMaxExpand(int num) const {
    return editor_flag(num, EDITOR_MAX_EXPAND);
}

int Property::getParameterStringFile(int num) const {
    return editor_flag(num, EDITOR_FILE);
}

int Property::getParameterSwitchNumItems(int num) const {
    const Parameter *parameter = nearest_entry(&Property::parameters, num);
    return parameter != nullptr ? parameter->items.size() : 0;
}

const char *Property::getParameterSwitchItem(int num, int item) const {
    const Parameter *parameter = nearest_entry(&Property::parameters, num);
    if (parameter == nullptr || item < 0 || item >= parameter->items.size()) {
        return nullptr;
    }
    return parameter->items[item].get();
}

void Property::setParameterInt(int num, int value) {
    set_entry(
        &Property::parameters, num,
        [value](const Property &parent, int index) {
            return parent.getParameterInt(index) == value;
        },
        [value](Parameter &parameter) { parameter.int_value = value; });
}

void Property::setParameterFloat(int num, float value) {
    set_entry(
        &Property::parameters, num,
        [value](const Property &parent, int index) {
            return isNear(parent.getParameterFloat(index), value);
        },
        [value](Parameter &parameter) { parameter.float_value = value; });
}

void Property::setParameterDouble(int num, double value) {
    set_entry(
        &Property::parameters, num,
        [value](const Property &parent, int index) {
            return isNear(parent.getParameterDouble(index), value);
        },
        [value](Parameter &parameter) { parameter.double_value = value; });
}

void Property::setParameterToggle(int num, int value) {
    setParameterInt(num, value);
}

void Property::setParameterSwitch(int num, int value) {
    setParameterInt(num, value);
}

void Property::setParameterString(int num, const char *value) {
    const char *text = value != nullptr ? value : "";
    set_entry(
        &Property::parameters, num,
        [text](const Property &parent, int index) {
            const char *inherited = parent.getParameterString(index);
            return strcmp(inherited != nullptr ? inherited : "", text) == 0;
        },
        [text](Parameter &parameter) { parameter.string_value = text; });
}

void Property::setParameterColor(int num, const vec4 &value) {
    set_parameter_vector(num, value, 4);
}

void Property::setParameterVec4(int num, const vec4 &value) {
    set_parameter_vector(num, value, 4);
}

// A vec3 is kept with w = 1, and its w takes no part in the comparison.
void Property::setParameterVec3(int num, const vec3 &value) {
    set_parameter_vector(num, vec4(value, 1.0f), 3);
}

void Property::set_parameter_vector(int num, const vec4 &value, int components) {
    set_entry(
        &Property::parameters, num,
        [&value, components](const Property &parent, int index) {
            const vec4 &inherited = parent.getParameterVec4(index);
            for (int i = 0; i < components; i++) {
                if (!isNear((&inherited.x)[i], (&value.x)[i])) {
                    return false;
                }
            }
            return true;
        },
        [&value](Parameter &parameter) { parameter.vector_value = value; });
}

/******************************************************************************\
*
* Inherit, clone and clear
*
\******************************************************************************/

Property *Property::inherit(const char *name) {
    Property *child = new Property();
    child->flags = FLAG_EDITABLE;
    child->name = name;
    child->parent = this;
    child->option_mask = 0;
    addChild(child);
    return child;
}

Property *Property::clone(const char *name) {
    Property *copy = new Property();
    copy->flags = flags;
    copy->name = name;
    copy->parent = parent;
    if (parent != nullptr) {
        parent->addChild(copy);
    }
    copy->option_mask = option_mask;
    copy->option_values = option_values;
    copy->states = states;
    copy->parameters = parameters;
    return copy;
}

void Property::clear() {
    flags = 0;
    name.clear();
    if (parent != nullptr) {
        parent->removeChild(this);
        parent = nullptr;
    }
    option_mask = ~0u;
    option_values = 3;
    states.clear();
    parameters.clear();
    state_cache.clear();
    parameter_cache.clear();
}
