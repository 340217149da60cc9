#include "bindings/physics/PhysicsCallbacks.h"

#include "bindings/physics/PhysicsInterpreter.h"
#include "corelib/DestroyListeners.h"
#include "corelib/Stream.h"
#include "physics/Body.h"
#include "physics/PhysicalTrigger.h"
#include "physics/collision/Joint.h"

namespace {

// Contacts that push less than this by the time of the run are not reported.
constexpr float CONTACT_MIN_IMPULSE = 1e-6f;

// The callbacks with waiting bodies, in which a destroyed body is looked for.
Vector<PhysicsBodyWaiter *> &physicsWaiters() {
    static Vector<PhysicsBodyWaiter *> waiters;
    return waiters;
}

vec3 bodyPosition(const Body *body) {
    return body->getTransform().getColumn3(3);
}

} // namespace

/******************************************************************************\
*
* PhysicsBodyWaiter
*
\******************************************************************************/

PhysicsBodyWaiter::PhysicsBodyWaiter() {
    static const int listening = DestroyListeners::add(&body_destroyed);
    (void)listening;
}

std::mutex &PhysicsBodyWaiter::mutex() {
    static std::mutex lock;
    return lock;
}

void PhysicsBodyWaiter::join() {
    physicsWaiters().append(this);
}

void PhysicsBodyWaiter::leave() {
    Vector<PhysicsBodyWaiter *> &waiters = physicsWaiters();
    PhysicsBodyWaiter **it = waiters.find(this);
    if (it != waiters.end())
        waiters.remove(int(it - waiters.begin()), 1);
}

void PhysicsBodyWaiter::body_destroyed(const void *object) {
    std::lock_guard<std::mutex> lock(mutex());
    for (PhysicsBodyWaiter *waiter : physicsWaiters())
        waiter->drop_body(object);
}

/******************************************************************************\
*
* BodyFrozenCallback
*
\******************************************************************************/

ScriptCallback *BodyFrozenCallback::make(ScriptCallbackKind *kind) {
    return new BodyFrozenCallback(kind);
}

int BodyFrozenCallback::attach(ScriptCallback *callback, int id) {
    return attach_to<BodyFrozenCallback>(callback, Body::getBody(id), &Body::setFrozenCallback);
}

/******************************************************************************\
*
* BodyPositionCallback
*
\******************************************************************************/

BodyPositionCallback::BodyPositionCallback(ScriptCallbackKind *kind, Body *body, const char *name,
                                           float threshold, const Variable &data0,
                                           const Variable &data1)
    : PhysicsScriptCallback(kind, body, name, data0, data1), threshold(threshold),
      position(bodyPosition(body)) {}

// The squared distances are compared: no root, and a NaN threshold or position counts nothing.
void BodyPositionCallback::queue(Body *argument) {
    if (body != nullptr || argument == nullptr)
        return;
    vec3 current = bodyPosition(argument);
    vec3 moved = current - position;
    float distance2 = moved.x * moved.x + moved.y * moved.y + moved.z * moved.z;
    if (!(distance2 > threshold * threshold) || !enqueue())
        return;
    body = argument;
    position = current;
}

void BodyPositionCallback::runQueued(Interpreter *interpreter) {
    Function function = probe(interpreter, 3, "Body", "BodyPositionCallback");
    if (function.num_args >= 0)
        call(interpreter, function, body);
}

int BodyPositionCallback::saveFields(Stream *stream) const {
    return stream->writeFloat(threshold) == 1;
}

void BodyPositionCallback::restoreFields(Stream *stream) {
    threshold = stream->readFloat();
}

ScriptCallback *BodyPositionCallback::make(ScriptCallbackKind *kind) {
    return new BodyPositionCallback(kind);
}

// A restored callback counts its first event from where the body is.
int BodyPositionCallback::attach(ScriptCallback *callback, int id) {
    Body *found = Body::getBody(id);
    if (!attach_to<BodyPositionCallback>(callback, found, &Body::setPositionCallback))
        return 0;
    if (callback != nullptr)
        static_cast<BodyPositionCallback *>(callback)->position = bodyPosition(found);
    return 1;
}

/******************************************************************************\
*
* BodyContactCallback
*
\******************************************************************************/

/* The owner's contacts waiting in the other contact callbacks of the queue (its parents') go
 * with it: they are nulled, as a destroyed body's are, so that a run over them keeps its
 * places.
 */
BodyContactCallback::~BodyContactCallback() {
    reset();
    if (kind == nullptr || owner == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mutex());
    for (ScriptCallback *queued : kind->getQueue()) {
        auto *other = static_cast<BodyContactCallback *>(queued);
        if (other != this)
            other->drop_body(owner);
    }
}

Vector<BodyContactEvent> BodyContactCallback::getContacts() const {
    std::lock_guard<std::mutex> lock(mutex());
    return contacts;
}

void BodyContactCallback::queue(Body *argument, int contact) {
    if (argument == nullptr || contact < 0 || contact >= argument->getNumContacts())
        return;
    const BodyContactEvent event = {
        argument->getContactID(contact),     argument,
        argument->getContactShape0(contact), argument->getContactShape1(contact),
        argument->getContactObject(contact), argument->getContactSurface(contact),
    };
    std::lock_guard<std::mutex> lock(mutex());
    if (contacts.find(event) != contacts.end())
        return;
    if (contacts.size() == 0) {
        if (!enqueue())
            return;
        join();
    }
    contacts.append(event);
    DestroyListeners::watch(argument);
}

void BodyContactCallback::drop_body(const void *body) {
    for (BodyContactEvent &event : contacts) {
        if (event.body == body) {
            event.body = nullptr;
            DestroyListeners::unwatch(body);
        }
    }
}

void BodyContactCallback::reset() {
    std::lock_guard<std::mutex> lock(mutex());
    if (contacts.size() == 0)
        return;
    for (const BodyContactEvent &event : contacts) {
        if (event.body != nullptr)
            DestroyListeners::unwatch(event.body);
    }
    contacts.clear();
    leave();
}

int BodyContactCallback::waiting(int num, BodyContactEvent &event) const {
    std::lock_guard<std::mutex> lock(mutex());
    if (num >= contacts.size())
        return 0;
    event = contacts[num];
    return 1;
}

/* Each contact is looked for again among its body's contacts of now, by everything but its
 * index, and must still push; a call may destroy this callback (only the kind, taken before,
 * is asked after it) or bodies (they read null).
 */
void BodyContactCallback::runQueued(Interpreter *interpreter) {
    Function function = probe(interpreter, 4, "Body", "BodyContactCallback");
    if (function.num_args < 0)
        return;
    ScriptCallbackKind *live = kind;
    BodyContactEvent event;
    for (int i = 0; waiting(i, event); i++) {
        Body *body = event.body;
        if (body == nullptr)
            continue;
        int found = -1;
        for (int j = 0; j < body->getNumContacts() && found < 0; j++) {
            if (body->getContactID(j) == event.id && body->getContactShape0(j) == event.shape0 &&
                body->getContactShape1(j) == event.shape1 &&
                body->getContactObject(j) == event.object &&
                body->getContactSurface(j) == event.surface &&
                !(body->getContactImpulse(j) < CONTACT_MIN_IMPULSE))
                found = j;
        }
        if (found < 0)
            continue;
        call(interpreter, function, body, found);
        if (!isQueuedIn(live, this))
            return;
    }
}

ScriptCallback *BodyContactCallback::make(ScriptCallbackKind *kind) {
    return new BodyContactCallback(kind);
}

int BodyContactCallback::attach(ScriptCallback *callback, int id) {
    return attach_to<BodyContactCallback>(callback, Body::getBody(id), &Body::setContactCallback);
}

/******************************************************************************\
*
* JointBrokenCallback
*
\******************************************************************************/

ScriptCallback *JointBrokenCallback::make(ScriptCallbackKind *kind) {
    return new JointBrokenCallback(kind);
}

int JointBrokenCallback::attach(ScriptCallback *callback, int id) {
    return attach_to<JointBrokenCallback>(callback, Joint::getJoint(id), &Joint::setBrokenCallback);
}

/******************************************************************************\
*
* PhysicalTriggerCallback
*
\******************************************************************************/

PhysicalTriggerCallback::~PhysicalTriggerCallback() {
    reset();
}

Vector<Body *> PhysicalTriggerCallback::getBodies() const {
    std::lock_guard<std::mutex> lock(mutex());
    return bodies;
}

void PhysicalTriggerCallback::queue(Body *argument) {
    if (argument == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mutex());
    if (bodies.size() == 0) {
        if (!enqueue())
            return;
        join();
    }
    bodies.append(argument);
    DestroyListeners::watch(argument);
}

void PhysicalTriggerCallback::drop_body(const void *body) {
    for (Body *&waiting_body : bodies) {
        if (waiting_body == body) {
            waiting_body = nullptr;
            DestroyListeners::unwatch(body);
        }
    }
}

void PhysicalTriggerCallback::reset() {
    std::lock_guard<std::mutex> lock(mutex());
    if (bodies.size() == 0)
        return;
    for (Body *body : bodies) {
        if (body != nullptr)
            DestroyListeners::unwatch(body);
    }
    bodies.clear();
    leave();
}

Body *PhysicalTriggerCallback::waiting(int num, int &end) const {
    std::lock_guard<std::mutex> lock(mutex());
    end = num >= bodies.size();
    return end ? nullptr : bodies[num];
}

// A call may destroy this callback: after each one only the kind, taken before, is asked.
void PhysicalTriggerCallback::runQueued(Interpreter *interpreter) {
    Function function = probe(interpreter, 3, "Body", "PhysicalTriggerCallback");
    if (function.num_args < 0)
        return;
    ScriptCallbackKind *live = kind;
    for (int i = 0, end = 0;; i++) {
        Body *body = waiting(i, end);
        if (end)
            return;
        if (body == nullptr)
            continue;
        call(interpreter, function, body);
        if (!isQueuedIn(live, this))
            return;
    }
}

ScriptCallback *PhysicalTriggerCallback::make(ScriptCallbackKind *kind) {
    return new PhysicalTriggerCallback(kind);
}

// Only a trigger takes the callback: another node fails as an unknown id does.
static PhysicalTrigger *physicalTriggerOf(int id) {
    return dynamic_cast<PhysicalTrigger *>(Node::getNode(id));
}

int PhysicalTriggerCallback::attachEnter(ScriptCallback *callback, int id) {
    return attach_to<PhysicalTriggerCallback>(callback, physicalTriggerOf(id),
                                              &PhysicalTrigger::setEnterCallback);
}

int PhysicalTriggerCallback::attachLeave(ScriptCallback *callback, int id) {
    return attach_to<PhysicalTriggerCallback>(callback, physicalTriggerOf(id),
                                              &PhysicalTrigger::setLeaveCallback);
}

/******************************************************************************\
*
* Setters
*
\******************************************************************************/

void body_set_frozen_callback(Body *body, const char *name, const Variable &data0,
                              const Variable &data1) {
    if (PhysicsInterpreter *module = PhysicsInterpreter::current())
        module->set_frozen_callback(body, name, data0, data1);
}

void body_set_position_callback(Body *body, const char *name, float threshold,
                                const Variable &data0, const Variable &data1) {
    if (PhysicsInterpreter *module = PhysicsInterpreter::current())
        module->set_position_callback(body, name, threshold, data0, data1);
}

void body_set_contact_callback(Body *body, const char *name, const Variable &data0,
                               const Variable &data1) {
    if (PhysicsInterpreter *module = PhysicsInterpreter::current())
        module->set_contact_callback(body, name, data0, data1);
}

void joint_set_broken_callback(Joint *joint, const char *name, const Variable &data0,
                               const Variable &data1) {
    if (PhysicsInterpreter *module = PhysicsInterpreter::current())
        module->set_broken_callback(joint, name, data0, data1);
}

void physical_trigger_set_enter_callback(PhysicalTrigger *trigger, const char *name,
                                         const Variable &data0, const Variable &data1) {
    if (PhysicsInterpreter *module = PhysicsInterpreter::current())
        module->set_enter_callback(trigger, name, data0, data1);
}

void physical_trigger_set_leave_callback(PhysicalTrigger *trigger, const char *name,
                                         const Variable &data0, const Variable &data1) {
    if (PhysicsInterpreter *module = PhysicsInterpreter::current())
        module->set_leave_callback(trigger, name, data0, data1);
}
