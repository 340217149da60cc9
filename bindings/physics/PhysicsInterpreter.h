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
 * event waiting; the callbacks own their places in these lists, the module only the storage.
 * Its state is the six lists, each a count and its records.
 *
 * Rules of use: main thread only. get() is the module of the interpreter whose script code
 * runs (begin and end bracket every run).
 */

#pragma once

#include "corelib/Vector.h"
#include "platform/EngineInterpreterBase.h"

class BodyFrozenCallback;
class BodyPositionCallback;
class BodyContactCallback;
class JointBrokenCallback;
class PhysicalTriggerCallback;

class PhysicsInterpreter : public EngineInterpreterInstance<PhysicsInterpreter> {
public:
    explicit PhysicsInterpreter(EngineInterpreterOwner *owner);
    ~PhysicsInterpreter() override;

    // Empties the queues and lists; the callbacks stay with their bodies, joints and triggers.
    void clear() override;
    // Delivers the events waiting, kind by kind; 1.
    int run_callbacks() override;
    // The six lists: a count, then the records. 1, or 0 after a logged error.
    int saveState(Stream *stream) override;
    int restoreState(Stream *stream) override;

    Vector<BodyFrozenCallback *> frozen_queue;
    Vector<BodyPositionCallback *> position_queue;
    Vector<BodyContactCallback *> contact_queue;
    Vector<JointBrokenCallback *> broken_queue;
    Vector<PhysicalTriggerCallback *> enter_queue;
    Vector<PhysicalTriggerCallback *> leave_queue;
    Vector<BodyFrozenCallback *> frozen_callbacks;
    Vector<BodyPositionCallback *> position_callbacks;
    Vector<BodyContactCallback *> contact_callbacks;
    Vector<JointBrokenCallback *> broken_callbacks;
    Vector<PhysicalTriggerCallback *> enter_callbacks;
    Vector<PhysicalTriggerCallback *> leave_callbacks;

private:
    void add_externs();
};
