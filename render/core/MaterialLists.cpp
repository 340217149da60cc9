// The states and parameters of a material: holders, value walks, copy on write and the
// override decisions of their setters.

#include "render/core/Material.h"

#include "corelib/Log.h"
#include "render/core/MaterialExpressions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// getParameterValue returns a reference, so its fallback has to be an object that outlives the
// call.
const vec4 material_zero_vector(0.0f, 0.0f, 0.0f, 0.0f);

// Parameter values closer than this in every component count as equal.
bool material_vectors_agree(const vec4 &a, const vec4 &b) {
    // The difference is absolute, not relative: 0.5 and 0.5000001 agree, while around 100
    // neighbouring floats are already further apart than the limit and only equal ones agree. The
    // negated test makes a NaN differ from everything, itself included.
    for (int i = 0; i < 4; i++) {
        if (!(std::fabs(a[i] - b[i]) < 1e-6f))
            return false;
    }
    return true;
}

// Arrays of different lengths never agree, and two empty ones do.
bool material_arrays_agree(const ShortVector<vec4> &a, const ShortVector<vec4> &b) {
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); i++) {
        if (!material_vectors_agree(a[i], b[i]))
            return false;
    }
    return true;
}

// With duplicate names the first entry is found, so a later one can be reached by index only.
template <class Item>
int material_find_entry(const Vector<Item> &items, const char *name) {
    if (name == nullptr)
        return -1;
    for (int i = 0; i < items.size(); i++) {
        if (strcmp(items[i].name.get(), name) == 0)
            return i;
    }
    return -1;
}

} // namespace

// A material without own states uses the list of its nearest ancestor that has some, and state
// numbers are indices into that list. Null means that no material up the chain has states.
const Material *Material::state_holder() const {
    const Material *m = this;
    while (m != nullptr && m->states.size() == 0)
        m = m->parent;
    return m;
}

const Material *Material::parameter_holder() const {
    const Material *m = this;
    while (m != nullptr && m->parameters.size() == 0)
        m = m->parent;
    return m;
}

// Leaves out this material itself: the copy on write needs the list that was in effect before the
// material got its own.
const Material *Material::state_holder_above() const {
    return parent != nullptr ? parent->state_holder() : nullptr;
}

const Material *Material::parameter_holder_above() const {
    return parent != nullptr ? parent->parameter_holder() : nullptr;
}

// The count includes an inherited list. A number that passes therefore also proves that
// state_holder() is not null, which the getters rely on when they use it without a test of their
// own.
int Material::check_state(int num, const char *function) const {
    if (num >= 0 && num < getNumStates())
        return 1;
    Log::error("Material::%s(): bad state number %d\n", function, num);
    return 0;
}

int Material::check_parameter(int num, const char *function) const {
    if (num >= 0 && num < getNumParameters())
        return 1;
    Log::error("Material::%s(): bad parameter number %d\n", function, num);
    return 0;
}

// The count is the one before the append, so the entry that brings it up to MAX_ENTRIES is still
// accepted and the next is refused.
int Material::append_check(int count, const char *function) const {
    if (count < MAX_ENTRIES)
        return 1;
    Log::error("Material::%s(): too many entries in \"%s\" material\n", function,
               getName() ? getName() : "");
    return 0;
}

// Walks up to the nearest material that overrides the entry. The same index works at each level
// because a copied list starts with the inherited entries in their order and new ones go behind
// them; an ancestor's shorter list is passed over by the size test. The value in a copied entry
// that is not overridden is only a leftover and is not used.
const Material::State *Material::state_value(int num) const {
    for (const Material *m = this; m != nullptr; m = m->parent) {
        if (num < m->states.size() && (m->states[num].flags & STATE_OVERRIDDEN))
            return &m->states[num];
    }
    return nullptr;
}

const Material::Parameter *Material::parameter_value(int num) const {
    for (const Material *m = this; m != nullptr; m = m->parent) {
        if (num < m->parameters.size() && (m->parameters[num].flags & PARAMETER_OVERRIDDEN))
            return &m->parameters[num];
    }
    return nullptr;
}

// Copy on write: the inherited list, every entry inherited.
void Material::copy_states() {
    const Material *holder = state_holder_above();
    if (holder == nullptr)
        return;
    // Room for all entries is made once before the appends. The caller has found the own list
    // empty, so the copies keep the indices they had in the holder.
    states.allocate(states.size() + holder->states.size());
    for (const State &state : holder->states) {
        states.append(state);
        states.last()->flags &= ~STATE_OVERRIDDEN;
    }
}

// A combined parameter stays the copy's own, with the expression id, so that each material
// runs the expression for itself; the text stays with the material that wrote it.
void Material::copy_parameters() {
    const Material *holder = parameter_holder_above();
    if (holder == nullptr)
        return;
    parameters.allocate(parameters.size() + holder->parameters.size());
    for (const Parameter &parameter : holder->parameters) {
        parameters.append(parameter);
        Parameter &copy = *parameters.last();
        copy.expression.clear();
        // The flag makes the value walk stop at this copy instead of going on to the parent's
        // result. The other entries lose the flag and the expression id, so their values are still
        // found further up.
        if (copy.flags & PARAMETER_COMBINED) {
            copy.flags |= PARAMETER_OVERRIDDEN;
        } else {
            copy.flags &= ~PARAMETER_OVERRIDDEN;
            copy.expression_id = -1;
        }
    }
}

// A list in which nothing is overridden only repeats the holder's, so it is dropped and the
// material goes back to the inherited one. References into the list are invalid after this call.
void Material::check_states() {
    if (std::none_of(states.begin(), states.end(),
                     [](const State &s) { return (s.flags & STATE_OVERRIDDEN) != 0; }))
        states.destroy();
}

// A combined entry copied from above carries the overridden flag, so it keeps the list alive even
// when no value was set here.
void Material::check_parameters() {
    if (std::none_of(parameters.begin(), parameters.end(),
                     [](const Parameter &p) { return (p.flags & PARAMETER_OVERRIDDEN) != 0; }))
        parameters.destroy();
}

int Material::addState(const State &state) {
    if (!append_check(getNumStates(), "addState"))
        return -1;
    // The inherited entries must be copied before the append. Otherwise the new entry would become
    // the whole list, hide the inherited ones and take index 0.
    if (states.size() == 0)
        copy_states();
    states.append(state);
    states.last()->flags |= STATE_OVERRIDDEN;
    forget_names();
    return states.size() - 1;
}

// Adds a switch without named items.
int Material::addState(const char *name, int value) {
    State state;
    state.name = name;
    state.type = STATE_SWITCH;
    state.value = value;
    return addState(state);
}

int Material::getNumStates() const {
    const Material *holder = state_holder();
    return holder ? holder->states.size() : 0;
}

const char *Material::getStateName(int num) const {
    return check_state(num, "getStateName") ? state_holder()->states[num].name.get() : nullptr;
}

int Material::getStateType(int num) const {
    return check_state(num, "getStateType") ? state_holder()->states[num].type : -1;
}

int Material::findState(const char *name) const {
    const Material *holder = state_holder();
    return holder ? material_find_entry(holder->states, name) : -1;
}

// Zero stands for a bad number as well as for a state that nothing in the chain overrides.
int Material::getStateValue(int num) const {
    if (!check_state(num, "getStateValue"))
        return 0;
    const State *state = state_value(num);
    return state ? state->value : 0;
}

// The value counts as an override only if the parent lacks the state or has another value. With 1
// in the parent, setting 2 marks the entry, and setting 1 again clears the mark, so later changes
// in the parent show through once more.
void Material::setState(int num, int value) {
    if (!check_state(num, "setState"))
        return;
    if (states.size() == 0)
        copy_states();
    // The number was checked against the inherited list, and it fits the fresh copy because
    // copying keeps the order. The reference must not be used after check_states, which may drop
    // the list.
    State &state = states[num];
    int own = 1;
    if (parent != nullptr) {
        int inherited = parent->findState(state.name.get());
        own = inherited == -1 || parent->getStateValue(inherited) != value;
    }
    state.value = value;
    state.flags = own ? state.flags | STATE_OVERRIDDEN : state.flags & ~STATE_OVERRIDDEN;
    check_states();
    update();
}

int Material::getStateSwitchNumItems(int num) const {
    return check_state(num, "getStateSwitchNumItems") ? state_holder()->states[num].items.size()
                                                      : 0;
}

const char *Material::getStateSwitchItem(int num, int item) const {
    if (!check_state(num, "getStateSwitchItem"))
        return nullptr;
    const Vector<String> &items = state_holder()->states[num].items;
    if (item < 0 || item >= items.size()) {
        Log::error("Material::getStateSwitchItem(): bad item number %d\n", item);
        return nullptr;
    }
    return items[item].get();
}

// The entry comes from the holder, but its conditions are tested on this material, so the same
// state can be hidden in one material and shown in its child. A bad number counts as not hidden.
int Material::isStateHidden(int num) const {
    if (!check_state(num, "isStateHidden"))
        return 0;
    const State &state = state_holder()->states[num];
    return !conditions_hold(state.conditions) || (state.flags & ENTRY_HIDDEN) != 0;
}

void Material::getSharedStates(Vector<unsigned char> &shared) const {
    shared.clear();
    const Material *holder = state_holder();
    if (holder == nullptr)
        return;
    for (int i = 0; i < holder->states.size(); i++) {
        const State &state = holder->states[i];
        // The index is stored in one byte, so it has to stay below 256.
        if ((state.flags & ENTRY_SHARED) && conditions_hold(state.conditions))
            shared.append(static_cast<unsigned char>(i));
    }
}

// A name looked up before its entry was added would stay absent in the caches.
void Material::forget_names() {
    // Both caches are dropped under one hold of the lock, so no other holder of it sees one
    // emptied and the other not.
    SpinLockGuard guard(lock);
    state_cache.destroy();
    parameter_cache.destroy();
    reported_errors = 0;
}

// Materials without own states share the cache of the ancestor whose list they use. The walk stops
// at the root even if that has no states either, so owner is never null.
int Material::findStateCached(const char *name, int slot) {
    Material *owner = this;
    while (owner->parent != nullptr && owner->states.size() == 0)
        owner = owner->parent;
    return owner->find_cached(owner->state_cache, name, slot, 0);
}

// Here a material is passed over only if it has neither states nor parameters, so the owner can
// differ from the one findStateCached picks.
int Material::findParameterCached(const char *name, int slot) {
    Material *owner = this;
    while (owner->parent != nullptr && owner->states.size() == 0 && owner->parameters.size() == 0)
        owner = owner->parent;
    return owner->find_cached(owner->parameter_cache, name, slot, 1);
}

// Works like addState: the check counts inherited entries, the copy comes before the append, and
// the returned index is the last one.
int Material::addParameter(const Parameter &parameter) {
    if (!append_check(getNumParameters(), "addParameter"))
        return -1;
    if (parameters.size() == 0)
        copy_parameters();
    parameters.append(parameter);
    parameters.last()->flags |= PARAMETER_OVERRIDDEN;
    forget_names();
    return parameters.size() - 1;
}

int Material::addParameter(const char *name, const vec4 &value) {
    Parameter parameter;
    parameter.name = name;
    parameter.value = value;
    return addParameter(parameter);
}

int Material::getNumParameters() const {
    const Material *holder = parameter_holder();
    return holder ? holder->parameters.size() : 0;
}

const char *Material::getParameterName(int num) const {
    return check_parameter(num, "getParameterName") ? parameter_holder()->parameters[num].name.get()
                                                    : nullptr;
}

int Material::getParameterType(int num) const {
    return check_parameter(num, "getParameterType") ? parameter_holder()->parameters[num].type : -1;
}

int Material::findParameter(const char *name) const {
    const Material *holder = parameter_holder();
    return holder ? material_find_entry(holder->parameters, name) : -1;
}

// The reference points into a material's list or to the shared zero vector. It must be copied if
// it is needed after the list changes.
const vec4 &Material::getParameterValue(int num) const {
    if (!check_parameter(num, "getParameterValue"))
        return material_zero_vector;
    const Parameter *parameter = parameter_value(num);
    return parameter ? parameter->value : material_zero_vector;
}

// Before a write: the list made own, and the parent's index of the entry's name (-1 for none),
// against whose value the write decides whether it overrides.
int Material::write_parameter(int num) {
    // The caller must have checked num, which is used here without a test. The parent's entry is
    // looked up by name.
    if (parameters.size() == 0)
        copy_parameters();
    return parent != nullptr ? parent->findParameter(parameters[num].name.get()) : -1;
}

void Material::set_parameter_override(int num, int own) {
    Parameter &parameter = parameters[num];
    parameter.flags =
        own ? parameter.flags | PARAMETER_OVERRIDDEN : parameter.flags & ~PARAMETER_OVERRIDDEN;
}

void Material::setParameterValue(int num, const vec4 &value) {
    if (!check_parameter(num, "setParameterValue"))
        return;
    int inherited = write_parameter(num);
    int own =
        inherited == -1 || !material_vectors_agree(parent->getParameterValue(inherited), value);
    // The value is stored even when it agrees with the parent's. The cleared flag keeps it from
    // being read, and check_parameters may drop the list right after.
    parameters[num].value = value;
    set_parameter_override(num, own);
    check_parameters();
}

float Material::getParameterSlider(int num) const {
    return getParameterValue(num).x;
}

// All four components get the number, so 0.25 is stored as (0.25, 0.25, 0.25, 0.25) and reads the
// same through getParameterValue.
void Material::setParameterSlider(int num, float value) {
    if (!check_parameter(num, "setParameterSlider"))
        return;
    int inherited = write_parameter(num);
    int own =
        inherited == -1 || !(std::fabs(parent->getParameterSlider(inherited) - value) < 1e-6f);
    parameters[num].value = vec4(value, value, value, value);
    set_parameter_override(num, own);
    check_parameters();
}

int Material::getParameterSliderLog10(int num) const {
    return check_parameter(num, "getParameterSliderLog10") &&
           (parameter_holder()->parameters[num].slider_flags & SLIDER_LOG10);
}

int Material::getParameterSliderMinExpand(int num) const {
    return check_parameter(num, "getParameterSliderMinExpand") &&
           (parameter_holder()->parameters[num].slider_flags & SLIDER_MIN_EXPAND);
}

int Material::getParameterSliderMaxExpand(int num) const {
    return check_parameter(num, "getParameterSliderMaxExpand") &&
           (parameter_holder()->parameters[num].slider_flags & SLIDER_MAX_EXPAND);
}

float Material::getParameterSliderMinValue(int num) const {
    return check_parameter(num, "getParameterSliderMinValue")
               ? parameter_holder()->parameters[num].slider_min
               : 0.0f;
}

// A bad number gives 1, which with the 0 of getParameterSliderMinValue makes a valid range of 0 to
// 1.
float Material::getParameterSliderMaxValue(int num) const {
    return check_parameter(num, "getParameterSliderMaxValue")
               ? parameter_holder()->parameters[num].slider_max
               : 1.0f;
}

const char *Material::getParameterExpression(int num) const {
    if (!check_parameter(num, "getParameterExpression"))
        return nullptr;
    const Parameter *parameter = parameter_value(num);
    return parameter ? parameter->expression.get() : nullptr;
}

int Material::setParameterExpression(int num, const char *src) {
    if (!check_parameter(num, "setParameterExpression") || src == nullptr)
        return 0;
    // Setting the text already in effect succeeds at once, without compiling and even without a
    // service.
    const char *current = getParameterExpression(num);
    if (current != nullptr && strcmp(current, src) == 0)
        return 1;
    if (expression_service == nullptr) {
        Log::error("Material::setParameterExpression(): no expressions\n");
        return 0;
    }
    // Compiling comes before write_parameter, so a text that fails leaves the list, the old text
    // and the flags untouched.
    int id = expression_service->addMaterialExpression(src);
    if (id == -1)
        return 0;
    int inherited = write_parameter(num);
    const char *text = inherited != -1 ? parent->getParameterExpression(inherited) : nullptr;
    int own = text == nullptr || strcmp(text, src) != 0;
    parameters[num].expression = src;
    parameters[num].expression_id = id;
    set_parameter_override(num, own);
    check_parameters();
    return 1;
}

const ShortVector<vec4> *Material::getParameterArrayValues(int num) const {
    if (!check_parameter(num, "getParameterArrayValues"))
        return nullptr;
    const Parameter *parameter = parameter_value(num);
    return parameter ? &parameter->array : nullptr;
}

// An array equal to the parent's is not stored; with the flag cleared, reads go on up to the
// parent's array.
void Material::setParameterArray(int num, const ShortVector<vec4> &array) {
    if (!check_parameter(num, "setParameterArray"))
        return;
    int inherited = write_parameter(num);
    const ShortVector<vec4> *values =
        inherited != -1 ? parent->getParameterArrayValues(inherited) : nullptr;
    int own = values == nullptr || !material_arrays_agree(*values, array);
    if (own)
        parameters[num].array = array;
    set_parameter_override(num, own);
    check_parameters();
}

// The derived tables are built on first use and again when the list has changed length.
int Material::isParameterHidden(int num) {
    if (!check_parameter(num, "isParameterHidden"))
        return 0;
    // Only the lengths are compared, so a change that keeps the number of parameters does not
    // cause a rebuild here.
    if (parameter_enabled.size() != getNumParameters())
        update_parameters();
    return !parameter_enabled[num] || (parameter_holder()->parameters[num].flags & ENTRY_HIDDEN);
}

// The reference is to the material's own table, whose contents may change with a later rebuild.
const Vector<unsigned char> &Material::getSharedParameters() {
    if (parameter_enabled.size() != getNumParameters())
        update_parameters();
    return shared_parameters;
}
