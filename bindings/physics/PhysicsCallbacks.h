/* The physics callbacks that scripts set (Body.setFrozenCallback, setPositionCallback,
 * setContactCallback, Joint.setBrokenCallback, PhysicalTrigger.setEnterCallback and
 * setLeaveCallback): a script function of the interpreter that made the callback, with two
 * values of the script's own, owned by the body, joint or trigger it watches.
 *
 * Physics hands each event to queue after the step that raised it; the callback records it and
 * joins its kind's queue in the physics module, whose next run of the callbacks calls the
 * function with as many of its arguments as the fewest-argument function of the name takes.
 * - BodyFrozenCallback, JointBrokenCallback: the first event since the last run is the one
 *   delivered, with the body or joint; later ones before the run change nothing.
 * - BodyPositionCallback: an event counts when the body has moved farther than the threshold
 *   (strictly) from where it was at the last counted one, or, before the first, from where it
 *   was when the callback was made or restored.
 * - BodyContactCallback: each distinct contact (its id, body, shapes, object and surface) once,
 *   also those of the owner's child bodies, called with the body and the contact's index at the
 *   time of the run; a contact that is gone by then, or pushes with an impulse below 1e-6, is
 *   dropped. Called with (body, index, first value, second value), as many as taken.
 * - PhysicalTriggerCallback: every body that entered (or left) the trigger, repeats kept.
 *
 * A body destroyed while it waits in a contact or trigger callback is dropped from every
 * waiting list before its memory goes (DestroyListeners); a contact callback that goes drops
 * its owner's contacts that wait in the other contact callbacks of its queue.
 *
 * Rules of use: those of ScriptCallback; queue runs on the thread of the physics step, which
 * never overlaps the runs, setters and destructors of the main thread. Bodies may be destroyed
 * on any thread: the waiting lists take a lock for that.
 */

#pragma once

#include "bindings/world/ScriptCallback.h"
#include "math/Vec3.h"
#include "physics/PhysicsCallbacks.h"

#include <mutex>

class Object;
class PhysicalTrigger;
class Shape;

// The owner and the restore's attaching of one kind; the owner's class gives the record's id.
template <class Base, class Owner>
class PhysicsScriptCallback : public Base, public ScriptCallback {
public:
    Owner *getOwner() const { return owner; }

protected:
    explicit PhysicsScriptCallback(ScriptCallbackKind *kind) : ScriptCallback(kind) {}
    PhysicsScriptCallback(ScriptCallbackKind *kind, Owner *owner, const char *name,
                          const Variable &data0, const Variable &data1)
        : ScriptCallback(kind, name, data0, data1), owner(owner) {}

    int getOwnerID() const override { return owner != nullptr ? owner->getID() : -1; }

    // The restore's handing over to the owner a record's id found (null empties its slot, whose
    // callback goes): 0 when there is none.
    template <class Callback, class Slot>
    static int attach_to(ScriptCallback *callback, Owner *found, void (Owner::*set)(Slot *)) {
        if (found == nullptr)
            return 0;
        auto *own = static_cast<Callback *>(callback);
        if (own != nullptr)
            own->owner = found;
        (found->*set)(own);
        return 1;
    }

    Owner *owner = nullptr;
};

// A pending list of bodies that may be destroyed before the run (contact and trigger kinds).
class PhysicsBodyWaiter {
public:
    virtual ~PhysicsBodyWaiter() = default;

protected:
    PhysicsBodyWaiter();
    // The lock of every waiting list. Under it, a callback joins the waiting ones with its
    // first body and leaves them with its last; each body it keeps is watched.
    static std::mutex &mutex();
    void join();
    void leave();
    // Nulls the entries of a destroyed body and unwatches them; under the lock.
    virtual void drop_body(const void *body) = 0;

private:
    static void body_destroyed(const void *object);
};

// The kinds whose first event since the last run is the one delivered, with the object that
// raised it (the owner), passed to the script as the class named type: frozen and broken.
template <class Base, class Owner>
class PhysicsFirstEventCallback : public PhysicsScriptCallback<Base, Owner> {
public:
    void queue(Owner *argument) override {
        if (pending != nullptr || argument == nullptr)
            return;
        if (this->enqueue())
            pending = argument;
    }

protected:
    PhysicsFirstEventCallback(ScriptCallbackKind *kind, const char *type, const char *runner)
        : PhysicsScriptCallback<Base, Owner>(kind), type(type), runner(runner) {}
    PhysicsFirstEventCallback(ScriptCallbackKind *kind, Owner *owner, const char *name,
                              const Variable &data0, const Variable &data1, const char *type,
                              const char *runner)
        : PhysicsScriptCallback<Base, Owner>(kind, owner, name, data0, data1), type(type),
          runner(runner) {}

    void reset() override { pending = nullptr; }
    void runQueued(Interpreter *interpreter) override {
        ScriptCallback::Function function = this->probe(interpreter, 3, type, runner);
        if (function.num_args >= 0)
            this->call(interpreter, function, pending);
    }

    Owner *pending = nullptr;

private:
    const char *type;
    const char *runner;
};

class BodyFrozenCallback : public PhysicsFirstEventCallback<BodyFrozenCallbackBase, Body> {
public:
    explicit BodyFrozenCallback(ScriptCallbackKind *kind)
        : PhysicsFirstEventCallback(kind, "Body", "BodyFrozenCallback") {}
    BodyFrozenCallback(ScriptCallbackKind *kind, Body *body, const char *name,
                       const Variable &data0, const Variable &data1)
        : PhysicsFirstEventCallback(kind, body, name, data0, data1, "Body", "BodyFrozenCallback") {}

    Body *getBody() const { return pending; }

    static ScriptCallback *make(ScriptCallbackKind *kind);
    static int attach(ScriptCallback *callback, int id);
};

class BodyPositionCallback : public PhysicsScriptCallback<BodyPositionCallbackBase, Body> {
public:
    explicit BodyPositionCallback(ScriptCallbackKind *kind) : PhysicsScriptCallback(kind) {}
    BodyPositionCallback(ScriptCallbackKind *kind, Body *body, const char *name, float threshold,
                         const Variable &data0, const Variable &data1);

    Body *getBody() const { return body; }
    float getThreshold() const { return threshold; }
    const vec3 &getPosition() const { return position; }
    void queue(Body *argument) override;

    static ScriptCallback *make(ScriptCallbackKind *kind);
    static int attach(ScriptCallback *callback, int id);

private:
    int saveFields(Stream *stream) const override;
    void restoreFields(Stream *stream) override;
    void reset() override { body = nullptr; }
    void runQueued(Interpreter *interpreter) override;

    float threshold = 0.0f;
    vec3 position;
    Body *body = nullptr;
};

// One pending contact: what the body's contact getters answered for it when it was queued.
struct BodyContactEvent {
    int id;
    Body *body;
    Shape *shape0;
    Shape *shape1;
    Object *object;
    int surface;

    bool operator==(const BodyContactEvent &) const = default;
};

class BodyContactCallback : public PhysicsScriptCallback<BodyContactCallbackBase, Body>,
                            private PhysicsBodyWaiter {
public:
    explicit BodyContactCallback(ScriptCallbackKind *kind) : PhysicsScriptCallback(kind) {}
    BodyContactCallback(ScriptCallbackKind *kind, Body *body, const char *name,
                        const Variable &data0, const Variable &data1)
        : PhysicsScriptCallback(kind, body, name, data0, data1) {}
    ~BodyContactCallback() override;

    // The contacts waiting for the next run (one whose body was destroyed reads a null body).
    Vector<BodyContactEvent> getContacts() const;
    void queue(Body *argument, int contact) override;

    static ScriptCallback *make(ScriptCallbackKind *kind);
    static int attach(ScriptCallback *callback, int id);

private:
    void reset() override;
    void runQueued(Interpreter *interpreter) override;
    void drop_body(const void *body) override;
    // The pending contact of that place (a null body when destroyed), 0 past the end.
    int waiting(int num, BodyContactEvent &event) const;

    Vector<BodyContactEvent> contacts;
};

class JointBrokenCallback : public PhysicsFirstEventCallback<JointBrokenCallbackBase, Joint> {
public:
    explicit JointBrokenCallback(ScriptCallbackKind *kind)
        : PhysicsFirstEventCallback(kind, "Joint", "JointBrokenCallback") {}
    JointBrokenCallback(ScriptCallbackKind *kind, Joint *joint, const char *name,
                        const Variable &data0, const Variable &data1)
        : PhysicsFirstEventCallback(kind, joint, name, data0, data1, "Joint",
                                    "JointBrokenCallback") {}

    Joint *getJoint() const { return pending; }

    static ScriptCallback *make(ScriptCallbackKind *kind);
    static int attach(ScriptCallback *callback, int id);
};

class PhysicalTriggerCallback
    : public PhysicsScriptCallback<PhysicalTriggerCallbackBase, PhysicalTrigger>,
      private PhysicsBodyWaiter {
public:
    explicit PhysicalTriggerCallback(ScriptCallbackKind *kind) : PhysicsScriptCallback(kind) {}
    PhysicalTriggerCallback(ScriptCallbackKind *kind, PhysicalTrigger *trigger, const char *name,
                            const Variable &data0, const Variable &data1)
        : PhysicsScriptCallback(kind, trigger, name, data0, data1) {}
    ~PhysicalTriggerCallback() override;

    // The bodies waiting for the next run (a destroyed one reads null).
    Vector<Body *> getBodies() const;
    void queue(Body *argument) override;

    // The kinds' restore: handing one to the enter or the leave slot of the trigger the id
    // names; another node fails as an unknown id does.
    static ScriptCallback *make(ScriptCallbackKind *kind);
    static int attachEnter(ScriptCallback *callback, int id);
    static int attachLeave(ScriptCallback *callback, int id);

private:
    void reset() override;
    void runQueued(Interpreter *interpreter) override;
    void drop_body(const void *body) override;
    Body *waiting(int num, int &end) const;

    Vector<Body *> bodies;
};

// The script rows of the six setters: the callback goes through the physics module of the
// interpreter whose script makes the call; a null name (the script's 0) removes the callback.
void body_set_frozen_callback(Body *body, const char *name, const Variable &data0,
                              const Variable &data1);
void body_set_position_callback(Body *body, const char *name, float threshold,
                                const Variable &data0, const Variable &data1);
void body_set_contact_callback(Body *body, const char *name, const Variable &data0,
                               const Variable &data1);
void joint_set_broken_callback(Joint *joint, const char *name, const Variable &data0,
                               const Variable &data1);
void physical_trigger_set_enter_callback(PhysicalTrigger *trigger, const char *name,
                                         const Variable &data0, const Variable &data1);
void physical_trigger_set_leave_callback(PhysicalTrigger *trigger, const char *name,
                                         const Variable &data0, const Variable &data1);
