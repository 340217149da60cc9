/* The callback objects of bodies, joints and physical triggers.
 *
 * A body owns up to three (frozen, position, contact), a joint one (broken), a trigger two
 * (enter, leave). What raises one queues it with Physics together with what it names (the body,
 * the contact index, the joint); Physics delivers the queues after each step by calling run. The
 * script API derives these classes: its run queues a call of the script function named when the
 * callback was made, on the interpreter that made it.
 *
 * Rules of use:
 * - The owner deletes its callback when it is replaced and when the owner goes; Physics never
 *   owns one.
 * - run is called on the thread of the physics update (a worker when physics is threaded), so a
 *   callback runs no script code there: it only queues the call. run may delete bodies and
 *   joints: the entries still queued for them are dropped.
 */

#pragma once

class Body;
class Joint;

class BodyFrozenCallback {
public:
    virtual ~BodyFrozenCallback() = default;
    virtual void run(Body *body) = 0;
};

class BodyPositionCallback {
public:
    virtual ~BodyPositionCallback() = default;
    virtual void run(Body *body) = 0;
};

class BodyContactCallback {
public:
    virtual ~BodyContactCallback() = default;
    // The contact is an index into the body's contacts of the step that raised it.
    virtual void run(Body *body, int contact) = 0;
};

class JointBrokenCallback {
public:
    virtual ~JointBrokenCallback() = default;
    virtual void run(Joint *joint) = 0;
};

// A trigger's enter or leave callback, run with the body that entered or left it.
class PhysicalTriggerCallbackBase {
public:
    virtual ~PhysicalTriggerCallbackBase() = default;
    virtual void run(Body *body) = 0;
};
