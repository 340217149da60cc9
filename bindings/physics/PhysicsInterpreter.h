/* PhysicsInterpreter: the physics script module of an engine interpreter.
 *
 * Every engine interpreter creates one, the eleventh of its twelve modules, after the world
 * module whose Node it finds by name. It registers, in this order: the library engine.physics
 * (its id lookups and the members of the engine's Physics as it was when the module was made),
 * the BODY_* constants and the body classes, the SHAPE_* constants and the shape classes, the
 * JOINT_* constants and the joint classes, then the physical node classes (PhysicsClasses.h).
 * The order is the interface: saved script states and compiled-script caches record it.
 *
 * The module keeps, per kind of physics callback (body frozen, body position, body contact,
 * joint broken, trigger enter, trigger leave), the callbacks made through it and those with an
 * event waiting (ScriptCallbackKind; the callbacks, PhysicsCallbacks.h, belong to their bodies,
 * joints and triggers and enter and leave these lists themselves). Its run_callbacks calls the
 * waiting functions kind by kind in that order. Its state is the six lists in that order, each
 * a count and its records; pending events are not saved, and restored callbacks have none.
 *
 * Rules of use: main thread only. get() is the module of the interpreter whose script code
 * runs (begin and end bracket every run).
 */

#pragma once

#include "bindings/world/ScriptCallback.h"
#include "platform/EngineInterpreterBase.h"

class Body;
class Joint;
class PhysicalTrigger;
class Variable;

class PhysicsInterpreter : public EngineInterpreterInstance<PhysicsInterpreter> {
public:
    explicit PhysicsInterpreter(EngineInterpreterOwner *owner);
    ~PhysicsInterpreter() override;

    // Empties the queues and lists and drops the waiting events; the callbacks stay with their
    // bodies, joints and triggers.
    void clear() override;
    // Delivers the events waiting, kind by kind; 1.
    int run_callbacks() override;
    // The six lists: a count, then the records. 1, or 0 after a logged error.
    int saveState(Stream *stream) override;
    int restoreState(Stream *stream) override;

    // A callback of the function with the values (and the position kind's threshold) for the
    // object, which drops the one it held; a null name leaves the object without one.
    void set_frozen_callback(Body *body, const char *name, const Variable &data0,
                             const Variable &data1);
    void set_position_callback(Body *body, const char *name, float threshold,
                               const Variable &data0, const Variable &data1);
    void set_contact_callback(Body *body, const char *name, const Variable &data0,
                              const Variable &data1);
    void set_broken_callback(Joint *joint, const char *name, const Variable &data0,
                             const Variable &data1);
    void set_enter_callback(PhysicalTrigger *trigger, const char *name, const Variable &data0,
                            const Variable &data1);
    void set_leave_callback(PhysicalTrigger *trigger, const char *name, const Variable &data0,
                            const Variable &data1);

    // The six kinds, in the order of the state: frozen, position, contact, broken, enter, leave.
    static constexpr int NUM_KINDS = 6;
    const ScriptCallbackKind &getCallbackKind(int num) const { return *kinds[num]; }

private:
    void add_externs();

    ScriptCallbackKind frozen_callbacks;
    ScriptCallbackKind position_callbacks;
    ScriptCallbackKind contact_callbacks;
    ScriptCallbackKind broken_callbacks;
    ScriptCallbackKind enter_callbacks;
    ScriptCallbackKind leave_callbacks;
    ScriptCallbackKind *const kinds[NUM_KINDS] = {&frozen_callbacks, &position_callbacks,
                                                  &contact_callbacks, &broken_callbacks,
                                                  &enter_callbacks, &leave_callbacks};
};
