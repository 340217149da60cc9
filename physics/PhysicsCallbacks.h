/* The callback objects of bodies, joints and physical triggers.
 *
 * A body owns up to three (frozen, position, contact), a joint one (broken), a trigger two
 * (enter, leave). What raises one queues it with Physics together with what it names (the body,
 * the contact index, the joint); Physics hands the queues over after each step by calling
 * queue. The script API derives these classes: its queue records the event for a call of the
 * script function named when the callback was made, on the interpreter that made it.
 *
 * Rules of use:
 * - The owner deletes its callback when it is replaced and when the owner goes; Physics never
 *   owns one. A callback that goes takes its entries still waiting in Physics with it (a
 *   script may raise events between steps and replace the callback before the next one).
 * - queue is called on the thread of the physics update (a worker when physics is threaded),
 *   so a callback runs no script code there: it only records the call. queue may delete bodies
 *   and joints: the entries still queued for them are dropped.
 */

#pragma once

class Body;
class Joint;

class BodyFrozenCallbackBase {
public:
    virtual ~BodyFrozenCallbackBase();
    virtual void queue(Body *body) = 0;
};

class BodyPositionCallbackBase {
public:
    virtual ~BodyPositionCallbackBase();
    virtual void queue(Body *body) = 0;
};

class BodyContactCallbackBase {
public:
    virtual ~BodyContactCallbackBase();
    // The contact is an index into the body's contacts of the step that raised it.
    virtual void queue(Body *body, int contact) = 0;
};

class JointBrokenCallbackBase {
public:
    virtual ~JointBrokenCallbackBase();
    virtual void queue(Joint *joint) = 0;
};

// A trigger's enter or leave callback, queued with the body that entered or left it.
class PhysicalTriggerCallbackBase {
public:
    virtual ~PhysicalTriggerCallbackBase();
    virtual void queue(Body *body) = 0;
};
