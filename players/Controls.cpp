/*
 * Keeps input states and mouse deltas, creates controls by type or name, and saves and restores
 * them. Access to a single state goes through state_slot, which checks the index. Creation goes
 * through the factory, except for the application's controls, which are taken from engine_globals.
 * saveState and restoreState carry an object's contents, while saveControls and restoreControls
 * carry only a reference to an object.
 */
#include "players/Controls.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "platform/EngineGlobals.h"
#include "players/ControlsApp.h"
#include "render/resources/StateStream.h"

#include <cmath>
#include <cstring>

namespace {

FactoryCreator<Controls, ControlsDummy> dummy_creator(Controls::CONTROLS_DUMMY);

// Names by type id; the kinds after the dummy have none.
const char *const TYPE_NAMES[] = {"ControlsApp", "ControlsDummy"};
// Bounds both the lookup by type and the search by name, so it follows the table when a name is
// added.
constexpr int NUM_TYPE_NAMES = int(sizeof(TYPE_NAMES) / sizeof(TYPE_NAMES[0]));

} // namespace

Controls::Controls(int type) : type(type) {}

// The base destructor runs after a derived one, so listeners get a pointer whose derived part is
// already gone.
Controls::~Controls() {
    DestroyListeners::notify(this);
}

// NaN and infinities become 0, so a bad delta can't spread into whatever is computed from it.
float Controls::finite_delta(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

int *Controls::state_slot(int state) {
    // The cast turns a negative index into a very large one (-1 becomes 4294967295), so one
    // comparison rejects both ends of the range.
    return static_cast<unsigned int>(state) < CONTROLS_NUM_STATES ? &states[state] : nullptr;
}

const int *Controls::state_slot(int state) const {
    return static_cast<unsigned int>(state) < CONTROLS_NUM_STATES ? &states[state] : nullptr;
}

void Controls::setMouseDX(float dx) {
    mouse_dx = finite_delta(dx);
}

void Controls::setMouseDY(float dy) {
    mouse_dy = finite_delta(dy);
}

void Controls::setState(int state, int value) {
    if (int *slot = state_slot(state))
        *slot = value;
}

int Controls::getState(int state) const {
    const int *slot = state_slot(state);
    return slot ? *slot : 0;
}

// Returns the value from before the reset, so a caller that polls with it sees a set state once.
// An index out of range gives 0.
int Controls::clearState(int state) {
    int *slot = state_slot(state);
    if (slot == nullptr)
        return 0;
    int value = *slot;
    *slot = 0;
    return value;
}

void Controls::clearStates() {
    std::memset(states, 0, sizeof(states));
}

int Controls::saveState(Stream &stream) const {
    return stream.writeInt(getID()) ? 1 : 0;
}

int Controls::restoreState(Stream &stream) {
    StateReader in(stream);
    int restored_id = 0;
    in.i32(restored_id);
    // The read is checked first, so a cut stream never passes the placeholder 0 to setID.
    if (!in.ok || !setID(restored_id)) {
        Log::error("Controls::restoreState(): can't restore controls identifier\n");
        return 0;
    }
    return 1;
}

const char *Controls::getTypeName() const {
    // A type without a name gives an empty string, never null.
    return type >= 0 && type < NUM_TYPE_NAMES ? TYPE_NAMES[type] : "";
}

Controls *Controls::createControls(int type) {
    // The application's controls are shared: the caller gets the existing object, not a new one.
    if (type == CONTROLS_APP && engine_globals.controls != nullptr)
        return engine_globals.controls;
    FactoryCreatorBase<Controls> *creator = Factory<Controls>::getCreator(type);
    // CONTROLS_APP arrives here only when the engine has no controls. It is refused even if a
    // creator is registered, so this function never makes a second kind of owner for them.
    if (type == CONTROLS_APP || creator == nullptr) {
        Log::error("Controls::createControls(): unknown controls type %d\n", type);
        return nullptr;
    }
    return creator->create();
}

Controls *Controls::createControls(const char *name) {
    // The position in the table is the type id: "ControlsDummy" matches at 1 and creates type 1.
    for (int type = 0; type < NUM_TYPE_NAMES; type++) {
        if (std::strcmp(name, TYPE_NAMES[type]) == 0)
            return createControls(type);
    }
    Log::error("Controls::createControls(): unknown controls type name \"%s\"\n", name);
    return nullptr;
}

Controls *Controls::getControls(int id) {
    Controls *controls = getInstance(id);
    if (controls == nullptr)
        Log::error("Controls::getControls(): can't find 0x%08x controls id\n", id);
    return controls;
}

int Controls::isControls(const Controls *controls) {
    return isInstance(controls);
}

int Controls::isControls(int id) {
    return isInstanceID(id);
}

int Controls::saveControls(Stream &stream, const Controls *controls) {
    StateWriter out(stream);
    // A pointer that isControls doesn't recognise is saved like null, and getType and getID are
    // not called on it.
    int live = controls != nullptr && isControls(controls);
    out.byte(live);
    if (live) {
        int app = controls->getType() == CONTROLS_APP;
        // The kind byte decides what follows. Null is saved as 0; the application's controls as 1,
        // 0; others as 1, 1 and their id. The application's controls need no id, because
        // restoreControls takes the ones current at that time.
        out.byte(app ? 0 : 1);
        if (!app)
            out.i32(controls->getID());
    }
    return out.ok ? 1 : 0;
}

// A cut reference gives null, as a saved null does.
Controls *Controls::restoreControls(Stream &stream) {
    StateReader in(stream);
    int present = 0, kind = 0;
    in.byte(present);
    if (!in.ok || present == 0)
        return nullptr;
    in.byte(kind);
    if (in.ok && kind == 0)
        return createControls(CONTROLS_APP);
    int restored_id = 0;
    in.i32(restored_id);
    return in.ok ? getControls(restored_id) : nullptr;
}

/* ControlsDummy.
 */

int ControlsDummy::saveState(Stream &stream) const {
    // The order is the states, the two deltas, then the base class's id; restoreState reads the
    // same order, so both must change together.
    StateWriter out(stream);
    for (int value : states)
        out.i32(value);
    out.f32(mouse_dx);
    out.f32(mouse_dy);
    return out.ok && Controls::saveState(stream) ? 1 : 0;
}

int ControlsDummy::restoreState(Stream &stream) {
    StateReader in(stream);
    // Values are read into locals and copied only after the base class has restored its id, so a
    // failed restore leaves the states and deltas as they were.
    int values[CONTROLS_NUM_STATES] = {};
    float dx = 0.0f, dy = 0.0f;
    for (int &value : values)
        in.i32(value);
    in.f32(dx);
    in.f32(dy);
    if (!in.ok || !Controls::restoreState(stream))
        return 0;
    std::memcpy(states, values, sizeof(states));
    // The setters are used so that a non-finite delta from the stream becomes 0.
    setMouseDX(dx);
    setMouseDY(dy);
    return 1;
}
