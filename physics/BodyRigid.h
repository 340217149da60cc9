/* BodyRigid: the body kind that moves (type 1), a single rigid object with a mass, a centre of
 * mass and an inertia tensor, driven by gravity, forces, impulses, contacts and joints.
 *
 * Mass properties: while shape_based is set (the default) the mass, the centre of mass and the
 * inertia are summed from the enabled shapes whenever the shape list or a shape changes (each
 * shape's tensor moved to the body's centre of mass by the parallel-axis rule, then made
 * symmetric, and no principal moment left below a quarter of the largest, the trace kept); the
 * three setters then only last on a body whose shape_based is 0. A mass of 0 makes the body
 * immovable (an inverse mass of 0, velocities zeroed by every recomputation); a singular tensor
 * stops it from turning.
 *
 * The solver side lives in a pooled RigidState: the inverse mass and world inertia, the world
 * centre of mass, the velocities and the pseudo-velocities of the position correction, which the
 * contact solver and the joints change in place. Forces and torques gather until the next step's
 * solve_begin; impulses change the velocities at once. All of them are in world axes.
 *
 * Contacts: each contact reported by the narrow phase is matched with a kept one of the same
 * identity (features, shapes, object and surface) that this step has not reported yet, so the
 * solver starts from last step's impulses; a contact not reported again is solved one more step
 * with no penetration correction and then dropped. A new contact wakes both bodies and queues
 * the contact callbacks of both and of their ancestors. Restitution acts once per impact: the
 * step after a contact appeared warm-starts its impact impulse scaled by one plus the
 * restitution, every later step only the plain impulse, so that a resting contact is not
 * pushed apart again each step (a stack of bouncy boxes would otherwise gain energy and creep).
 * A contact restored from a state counts as settled.
 *
 * The step calls, in order: update_bounds_swept, add_contacts, prepare_contacts, solve_begin
 * (gravity, the physical nodes around the body, damping), the solver's iterations, solve_end
 * (scales, speed limits, the rest counter that freezes and wakes the body, integration) and
 * store_contacts; flush_object at the end of the frame places the object, extrapolated by the
 * time the steps have not taken.
 *
 * Files and states: the rigid keys are children of the "body" element, written only where they
 * differ from a new body's; the binary state, the snapshot part (save_flags) and the contact
 * list (save_extra) come before the base's records (BodyRigidFile.cpp).
 *
 * Rules of use:
 * - Those of Body. Setters clamp (masses, dampings, limits and thresholds at 0 or above, scales
 *   within [0, 1]) and ignore values that are not finite; files and states holding such a value
 *   are refused and change nothing.
 * - The contact accessors take 0 .. getNumContacts() - 1; outside it they answer the base's zero
 *   values.
 * - A body keeps at most MAX_CONTACTS contacts; further new ones in a step are dropped (logged).
 */

#pragma once

#include "corelib/ShortVector.h"
#include "math/Mat3.h"
#include "math/MathConstants.h"
#include "math/Quat.h"
#include "physics/Body.h"

struct RigidState;

// The identity of a contact: the narrow phase's feature id, this body's shape, the other body's
// shape (null against a surface), the object and the surface (-1 between two shapes).
struct BodyContactKey {
    int id;
    Shape *shape0;
    Shape *shape1;
    Object *object;
    int surface;
};

// The data of a contact. state is -1 while reported in the current step and counts the steps
// since; steps counts the steps the contact has been solved in, up to SETTLED; the five impulses
// are the solver's carried values (normal, two friction, position, largest normal step).
struct BodyContact {
    enum { NEW = 0, HIT = 1, SETTLED = 2 };

    int state;
    int steps;
    int solver_index;
    float time;
    float depth;
    float friction;
    float restitution;
    Body *body0;
    Body *body1;
    vec3 point;
    vec3 normal;
    vec3 velocity;
    float impulses[5];
};

class BodyRigid : public Body, public BodyRigidBase {
public:
    static constexpr int MAX_CONTACTS = 32767;

    BodyRigid();
    // Becomes the object's body and takes its world transform.
    explicit BodyRigid(Object *object);
    ~BodyRigid() override;

    // The rigid body behind a body: itself when it is one, else null.
    static BodyRigid *cast(Body *body);
    // The float parameter of that name (looked up through the cache slot) of the property of an
    // object's surface, times value; value when there is none.
    static float getSurfaceFactor(Object *object, int surface, const char *name, int slot,
                                  float value);

    // A copy of the settings, mass properties, velocities and placement (not the forces,
    // contacts and rest counters), with copies of the shapes and joints, linked to the object
    // without telling it.
    Body *clone(Object *object) const override;

    // 0 also wakes the body.
    void setFreezable(int freezable);
    int isFreezable() const { return freezable; }
    void setShapeBased(int shape_based);
    int isShapeBased() const { return shape_based; }

    void setMass(float mass);
    float getMass() const { return mass; }
    float getIMass() const;
    void setInertia(const mat3 &inertia);
    const mat3 &getInertia() const { return inertia; }
    void setCenterOfMass(const vec3 &center);
    const vec3 &getCenterOfMass() const override { return center_of_mass; }
    const mat3 &getIWorldInertia() const;
    const vec3 &getWorldCenterOfMass() const;

    void setLinearScale(const vec3 &scale);
    const vec3 &getLinearScale() const { return linear_scale; }
    void setAngularScale(const vec3 &scale);
    const vec3 &getAngularScale() const { return angular_scale; }
    void setLinearDamping(float damping);
    float getLinearDamping() const { return linear_damping; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return angular_damping; }
    // 0 also keeps the motion out of the solver's effective masses.
    void setMaxLinearVelocity(float velocity);
    float getMaxLinearVelocity() const { return max_linear_velocity; }
    void setMaxAngularVelocity(float velocity);
    float getMaxAngularVelocity() const { return max_angular_velocity; }
    void setFrozenLinearVelocity(float velocity);
    float getFrozenLinearVelocity() const { return frozen_linear_velocity; }
    void setFrozenAngularVelocity(float velocity);
    float getFrozenAngularVelocity() const { return frozen_angular_velocity; }

    void setLinearVelocity(const vec3 &velocity);
    const vec3 &getLinearVelocity() const override;
    void setAngularVelocity(const vec3 &velocity);
    const vec3 &getAngularVelocity() const override;
    const quat &getOrientation() const { return orientation; }

    /* Forces and torques act at the next solve_begin; a radius is a vector from the world
     * centre of mass, a point a world position. addTorque with a radius adds radius x torque to
     * the force, as addForce with a radius adds radius x force to the torque.
     */
    void addForce(const vec3 &force);
    void addTorque(const vec3 &torque);
    void addForce(const vec3 &radius, const vec3 &force);
    void addTorque(const vec3 &radius, const vec3 &torque);
    void addWorldForce(const vec3 &point, const vec3 &force);
    void addWorldTorque(const vec3 &point, const vec3 &torque);
    void addImpulse(const vec3 &radius, const vec3 &impulse);
    void addWorldImpulse(const vec3 &point, const vec3 &impulse);
    vec3 getVelocity(const vec3 &radius) const;
    vec3 getWorldVelocity(const vec3 &point) const override;

    int getNumContacts() const override { return contacts.size(); }
    int getContactID(int num) const override;
    const vec3 &getContactPoint(int num) const override;
    const vec3 &getContactNormal(int num) const override;
    const vec3 &getContactVelocity(int num) const override;
    float getContactImpulse(int num) const override;
    float getContactTime(int num) const override;
    float getContactDepth(int num) const override;
    float getContactFriction(int num) const override;
    float getContactRestitution(int num) const override;
    Body *getContactBody0(int num) const override;
    Body *getContactBody1(int num) const override;
    Shape *getContactShape0(int num) const override;
    Shape *getContactShape1(int num) const override;
    Object *getContactObject(int num) const override;
    int getContactSurface(int num) const override;

    /* Replaces the shapes by convex hulls of the object's enabled surfaces (a static or a
     * dynamic mesh), split into convex parts at most depth (0 to 15) times; error is each
     * hull's vertex tolerance, threshold the concavity a part may keep. The old shapes are gone
     * in every case; 1 when at least one shape results.
     */
    int createShapes(int depth = 4, float error = 0.01f, float threshold = 0.01f);

    // Where the body would be t seconds ahead at its current velocities: its orientation, a
    // point at radius from the centre of mass, and the origin for a predicted orientation.
    quat predict_orientation(float t) const;
    vec3 predict_point(const vec3 &radius, float t) const;
    vec3 predict_position(const quat &orientation, float t) const;

    // The solver's view of the body.
    RigidState *getState() const { return state; }

    void update_bounds_swept(float ifps) override;
    void add_contacts(Vector<ShapeContact> &contacts) override;
    void prepare_contacts(Vector<SolverContact> &records) override;
    void store_contacts(Vector<SolverContact> &records) override;
    void clear_contacts() override;
    void solve_begin(float ifps) override;
    void solve_end(float ifps) override;
    void flush_object(float time) override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int save_flags(Stream &stream) const override;
    int restore_flags(Stream &stream) override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    int save_extra(Stream &stream) const override;
    int restore_extra(Stream &stream) override;

    void update_transform(int mode) override;
    void update_shapes() override;

    BodyRigidBase *getBodyRigid() override { return this; }
    // Both bases ask the same of the body.
    void update_enabled() override {}
    const BoundBox &getWorldBoundBox() const override { return bound_box; }
    Body *getPhysicsBody() override { return this; }

private:
    struct Settings;
    struct Motion;
    struct StateRecord;
    struct ContactRecord;

    void update_mass();
    // The inverse world inertia and the world centre of mass at the current placement.
    void update_world_mass();
    void update_world_inertia();
    // A new contact from the narrow phase's record.
    void add_contact(const ShapeContact &contact);
    void remove_contact(int num);
    int isContactLive(int num) const;
    // The body transform from position and orientation, then the base's placement.
    void place();

    Motion get_motion() const;
    void set_motion(const Motion &motion);
    // The dampings, maximum and frozen velocities, in the order of files and states.
    void get_scalars(float values[6]) const;
    void set_scalars(const float values[6]);
    int save_contacts(Stream &stream) const;
    static int read_contacts(Stream &stream, Vector<ContactRecord> &records, const char *caller);
    void apply_contacts(const Vector<ContactRecord> &records);

    int freezable = 1;
    int shape_based = 1;
    float mass = 0.0f;
    mat3 inertia = mat3_identity;
    vec3 center_of_mass;
    vec3 linear_scale = vec3(1.0f);
    vec3 angular_scale = vec3(1.0f);
    float linear_damping = 0.0f;
    float angular_damping = 0.0f;
    float max_linear_velocity = 1e9f;
    float max_angular_velocity = 1e9f;
    float frozen_linear_velocity = 0.0f;
    float frozen_angular_velocity = 0.0f;
    RigidState *state;
    vec3 force;
    vec3 torque;
    vec3 position;
    quat orientation = quat_identity;
    int at_rest = 0;
    int rest_counter = 0;
    int num_step_contacts = 0;
    int skip_integration = 0;
    ShortVector<BodyContactKey> contact_keys;
    ShortVector<BodyContact> contacts;
};
