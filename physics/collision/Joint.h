/* Joint: a constraint between two bodies, the base of the nine joint kinds (fixed, ball, hinge,
 * prismatic, cylindrical, suspension, wheel, particles, rail; type ids 0 to 8).
 *
 * A joint names its two bodies and their rigid parts (the part that takes impulses: a rigid body
 * itself, a fracture body's rigid body, else none), and carries the flags the step reads
 * (enabled, collision between its two bodies, broken, frozen), a name, its number of solver
 * iterations, its current error (which orders the joints in the solver's rounds), the island
 * build's visit mark and the callback raised when it breaks. Joints are made by type id or type
 * name through the joint factory (Factory<Joint>), where each kind registers its creator, and
 * each has a random 31-bit id unique among live joints (Instance<Joint>).
 *
 * The virtual operations are what the step calls on every kind (reset, then the solver's begin,
 * preparation, iterations and end), the debug drawing, the clone, the file element, the
 * snapshot part and the binary state; the base does nothing in the solver and writes nothing of
 * its own but its type.
 *
 * Rules of use:
 * - Main thread only, but for the solver operations, which the physics update calls on its
 *   thread (one joint on one thread at a time).
 * - setBody0 and setBody1 keep both sides: the body lists the joint (Body::addJoint) while the
 *   joint names the body. A body holds one end only: setting a body that holds the other end
 *   changes nothing; null detaches an end.
 * - Deleting a joint takes it out of its bodies' lists, the current islands, the physics
 *   callback queues and the script calls queued for it; deleting either body deletes it.
 */

#pragma once

#include "corelib/Instance.h"
#include "corelib/String.h"
#include "math/Vec4.h"

class Body;
class BodyRigidBase;
class JointBrokenCallback;
class Stream;
class Xml;

class Joint : public Instance<Joint> {
public:
    // Joint type ids, in the order of their names.
    enum {
        JOINT_FIXED = 0,
        JOINT_BALL,
        JOINT_HINGE,
        JOINT_PRISMATIC,
        JOINT_CYLINDRICAL,
        JOINT_SUSPENSION,
        JOINT_WHEEL,
        JOINT_PARTICLES,
        JOINT_RAIL,
        NUM_JOINTS,
    };
    // The size of the joint factory's table (Factory<Joint>).
    static constexpr int NUM_TYPES = NUM_JOINTS;

    virtual ~Joint();
    Joint(const Joint &) = delete;
    Joint &operator=(const Joint &) = delete;

    // A new joint of a type id or an exact type name; an unknown or unregistered one is logged
    // and gives null.
    static Joint *createJoint(int type);
    static Joint *createJoint(const char *name);
    // The name of a type id, null outside 0 .. NUM_JOINTS - 1.
    static const char *getTypeName(int type);
    // The live joint with that id; a missing one is logged and gives null.
    static Joint *getJoint(int id);
    // 1 when the pointer is a live joint.
    static int is_joint(const Joint *joint);

    int getType() const { return type; }
    const char *getTypeName() const { return getTypeName(type); }

    void setBody0(Body *body);
    void setBody1(Body *body);
    Body *getBody0() const { return body0; }
    Body *getBody1() const { return body1; }
    BodyRigidBase *getBodyRigid0() const { return rigid0; }
    BodyRigidBase *getBodyRigid1() const { return rigid1; }

    void setEnabled(int enable) { enabled = (unsigned char)enable; }
    // The flag, both bodies present and enabled, and each rigid part enabled.
    int isEnabled() const;
    void setCollision(int value) { collision = (unsigned char)value; }
    int getCollision() const { return collision; }
    // A change queues the broken callback.
    void setBroken(int value);
    int isBroken() const { return broken; }
    void setFrozen(int value) { frozen = (unsigned char)value; }
    int isFrozen() const { return frozen; }
    // An empty or null name removes the stored one; getName gives "" without one.
    void setName(const char *value) { name = value != nullptr ? value : ""; }
    const char *getName() const { return name.get(); }
    void setNumIterations(int value) { num_iterations = value > 1 ? value : 1; }
    int getNumIterations() const { return num_iterations; }

    // The kind's current error; the solver's rounds take the largest first.
    float getOrderKey() const { return order_key; }
    // The island build's visit mark.
    int getStamp() const { return stamp; }
    void setStamp(int value) { stamp = value; }

    // Owned: a new callback deletes the one it replaces.
    void setBrokenCallback(JointBrokenCallback *callback);
    JointBrokenCallback *getBrokenCallback() const { return broken_callback; }

    // The solver: accumulated impulses cleared for a joint that takes no part in a step, then
    // the step's begin, preparation, iterations and end.
    virtual void reset() {}
    virtual void solve_begin(float) {}
    virtual void solve_prepare(float) {}
    virtual void solve_iteration(float) {}
    virtual void solve_end(float) {}
    virtual void renderVisualizer(const vec4 &color) const = 0;
    // A new, unattached joint of the same kind and settings; the base makes none.
    virtual Joint *clone() const { return nullptr; }
    // The joint's keys in its "joint" element (the body writes the element and the bodies, and
    // reads the type): 1, or 0 after a logged error. The base writes the type.
    virtual int loadWorld(const Xml *) { return 1; }
    virtual int saveWorld(Xml *xml) const;
    // A snapshot's part and the binary state: 1, or 0 after a logged error.
    virtual int save_scene(Stream &) const { return 1; }
    virtual int restore_scene(Stream &) { return 1; }
    virtual int saveState(Stream &) const { return 1; }
    virtual int restoreState(Stream &) { return 1; }

protected:
    explicit Joint(int type);

    float order_key = 0.0f;

private:
    // Attaches one end: the body's list gains the joint, the old body's list loses it.
    void set_body(Body *&end, BodyRigidBase *&rigid, Body *other, Body *body);

    signed char type;
    unsigned char enabled = 1;
    unsigned char collision = 0;
    unsigned char broken = 0;
    unsigned char frozen = 0;
    String name;
    Body *body0 = nullptr;
    Body *body1 = nullptr;
    BodyRigidBase *rigid0 = nullptr;
    BodyRigidBase *rigid1 = nullptr;
    int stamp = -1;
    int num_iterations = 1;
    JointBrokenCallback *broken_callback = nullptr;
};
