#include "physics/collision/Joint.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "physics/Body.h"
#include "physics/Physics.h"
#include "physics/PhysicsCallbacks.h"
#include "physics/PhysicsHost.h"
#include "platform/EngineGlobals.h"

#include <cstring>

namespace {

const char *const JOINT_TYPE_NAMES[Joint::NUM_JOINTS] = {
    "JointFixed",       "JointBall",       "JointHinge",     "JointPrismatic", "JointCylindrical",
    "JointSuspension", "JointWheel",      "JointParticles", "JointRail",
};

// A rigid part that is itself a body must be enabled too.
int isRigidEnabled(const BodyRigidBase *rigid) {
    const Body *body = dynamic_cast<const Body *>(rigid);
    return body == nullptr || body->isEnabled();
}

} // namespace

Joint::Joint(int type) : type((signed char)type) {}

Joint::~Joint() {
    DestroyListeners::notify(this);
    PhysicsHost::get()->removeScriptCallbacks(this);
    if (Physics *physics = engine_globals.physics) {
        physics->removeJoint(this);
        physics->removeJointCallbacks(this);
    }
    setBody0(nullptr);
    setBody1(nullptr);
    delete broken_callback;
}

/******************************************************************************\
 *
 * Factory and registry
 *
\******************************************************************************/

const char *Joint::getTypeName(int type) {
    return static_cast<unsigned int>(type) < NUM_JOINTS ? JOINT_TYPE_NAMES[type] : nullptr;
}

Joint *Joint::createJoint(int type) {
    FactoryCreatorBase<Joint> *creator = Factory<Joint>::getCreator(type);
    if (creator == nullptr) {
        Log::error("Joint::createJoint(): unknown joint type %d\n", type);
        return nullptr;
    }
    return creator->create();
}

Joint *Joint::createJoint(const char *name) {
    for (int type = 0; name != nullptr && type < NUM_JOINTS; type++) {
        if (strcmp(JOINT_TYPE_NAMES[type], name) == 0)
            return createJoint(type);
    }
    Log::error("Joint::createJoint(): unknown joint type name \"%s\"\n",
               name != nullptr ? name : "");
    return nullptr;
}

Joint *Joint::getJoint(int id) {
    Joint *joint = getInstance(id);
    if (joint == nullptr)
        Log::error("Joint::getJoint(): can't find 0x%08x joint id\n", unsigned(id));
    return joint;
}

int Joint::is_joint(const Joint *joint) {
    return isInstance(joint);
}

/******************************************************************************\
 *
 * Bodies and flags
 *
\******************************************************************************/

/* The end names the new body before the body lists the joint, so Body::addJoint finds this end
 * taken and leaves the other alone; the old body drops the joint once neither end names it. A
 * body whose list is full does not take the joint: the end stays free.
 */
void Joint::set_body(Body *&end, BodyRigidBase *&rigid, Body *other, Body *body) {
    if (body == end || (body != nullptr && body == other))
        return;
    Body *old = end;
    end = body;
    rigid = body != nullptr ? body->getBodyRigid() : nullptr;
    if (old != nullptr)
        old->removeJoint(this);
    if (body != nullptr && !body->addJoint(this)) {
        end = nullptr;
        rigid = nullptr;
    }
}

void Joint::setBody0(Body *body) {
    set_body(body0, rigid0, body1, body);
}

void Joint::setBody1(Body *body) {
    set_body(body1, rigid1, body0, body);
}

int Joint::isEnabled() const {
    return enabled && body0 != nullptr && body1 != nullptr && body0->isEnabled() &&
           body1->isEnabled() && isRigidEnabled(rigid0) && isRigidEnabled(rigid1);
}

void Joint::setBroken(int value) {
    if (broken == (unsigned char)value)
        return;
    broken = (unsigned char)value;
    if (broken_callback != nullptr && engine_globals.physics != nullptr)
        engine_globals.physics->queueJointCallback(broken_callback, this);
}

int Joint::saveWorld(Xml *xml) const {
    xml->setArg("type", getTypeName());
    return 1;
}

void Joint::setBrokenCallback(JointBrokenCallback *callback) {
    if (callback == broken_callback)
        return;
    delete broken_callback;
    broken_callback = callback;
}
