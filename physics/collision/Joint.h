/* Joint: a constraint between two bodies, the base of the nine joint kinds (fixed, ball, hinge,
 * prismatic, cylindrical, suspension, wheel, particles, rail; type ids 0 to 8).
 *
 * A joint names its two bodies and their rigid parts (the part that takes impulses: a rigid body
 * itself, a fracture body's rigid body, else none), an anchor in each body's frame (in world
 * space while that body is missing), the flags the step reads (enabled, collision between its
 * two bodies, broken, frozen), a name, its number of solver iterations, the breaking limits
 * (a linear impulse above max_force times the step, an angular one above max_torque times the
 * step breaks the joint, when the limit is not the default 1e9), the restitution (the fraction of
 * an error corrected per step) and softness of its linear and angular rows, its current error
 * (order_key, which orders the joints in the solver's rounds), the island build's visit mark and
 * the callback raised when it breaks. Joints are made by type id or type name through the joint
 * factory (Factory<Joint>), where each kind registers its creator, and each has a random 31-bit
 * id unique among live joints (Instance<Joint>).
 *
 * The virtual operations are what the step calls on every kind (reset, then the solver's begin,
 * preparation, iterations and end), the debug drawing, the clone, the file element, the island
 * scene state and the binary state. The kinds share the operations of JointRows.cpp: impulses with
 * the breaking test, the response matrices, the predicted rotations, the scalar rows (limits,
 * springs, motors, damping) and the block system of their main constraint.
 *
 * Files and states: the base's keys of the "joint" element, its binary state and its island
 * scene state (JointFile.cpp).
 *
 * Rules of use:
 * - Main thread only, but for the solver operations, which the physics update calls on its
 *   thread (one joint and its two rigid parts on one thread at a time).
 * - setBody0 and setBody1 keep both sides: the body lists the joint (Body::addJoint) while the
 *   joint names the body. A body holds one end only: setting a body that holds the other end
 *   changes nothing; null detaches an end.
 * - Setters clamp (iterations at least 1, limits at 0 or above, restitutions and softness within
 *   [0, 1]) and keep the current value for an argument that is not finite; files and states
 *   holding one are refused.
 * - A broken joint applies nothing and leaves the islands; setBroken(0) mends it.
 * - Deleting a joint takes it out of its bodies' lists, the current islands, the physics
 *   callback queues and the script calls queued for it; deleting either body deletes it.
 */

#pragma once

#include "corelib/Instance.h"
#include "corelib/String.h"
#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Quat.h"
#include "math/Vec4.h"

class Body;
class BodyRigid;
class JointBrokenCallbackBase;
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
    // The breaking limits' value that turns the test off.
    static constexpr float NO_LIMIT = 1e9f;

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
    // 1 when the pointer is a live joint, or a live joint has the id.
    static int is_joint(const Joint *joint);
    static int is_joint_id(int id);
    static int getNumJoints();
    /* A joint named inside another record (a script's saved state): a byte 1 and the id for a
     * live joint whose two bodies are live bodies, else a byte 0; always 1. Restoring gives null
     * for a 0 byte, a short record or a joint that is gone (logged by getJoint).
     */
    static int save_joint_reference(Stream &stream, const Joint *joint);
    static Joint *restore_joint_reference(Stream &stream);

    int getType() const { return type; }
    const char *getTypeName() const { return getTypeName(type); }

    void setBody0(Body *body);
    void setBody1(Body *body);
    Body *getBody0() const { return body0; }
    Body *getBody1() const { return body1; }
    BodyRigid *getBodyRigid0() const { return rigid0; }
    BodyRigid *getBodyRigid1() const { return rigid1; }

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

    void setMaxForce(float force);
    float getMaxForce() const { return max_force; }
    void setMaxTorque(float torque);
    float getMaxTorque() const { return max_torque; }
    void setLinearRestitution(float restitution);
    float getLinearRestitution() const { return linear_restitution; }
    void setAngularRestitution(float restitution);
    float getAngularRestitution() const { return angular_restitution; }
    void setLinearSoftness(float softness);
    float getLinearSoftness() const { return linear_softness; }
    void setAngularSoftness(float softness);
    float getAngularSoftness() const { return angular_softness; }

    // The anchors in each body's frame.
    void setAnchor0(const vec3 &anchor);
    const vec3 &getAnchor0() const { return anchor0; }
    void setAnchor1(const vec3 &anchor);
    const vec3 &getAnchor1() const { return anchor1; }
    // Both anchors from one world point; the midpoint of the two in world space.
    void setWorldAnchor(const vec3 &point);
    vec3 getWorldAnchor() const;

    // The kind's current error; the solver's rounds take the largest first.
    float getOrderKey() const { return order_key; }
    // The island build's visit mark.
    int getStamp() const { return stamp; }
    void setStamp(int value) { stamp = value; }

    // Owned: a new callback deletes the one it replaces.
    void setBrokenCallback(JointBrokenCallbackBase *callback);
    JointBrokenCallbackBase *getBrokenCallback() const { return broken_callback; }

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
    // reads the type): 1, or 0 after a logged error. Kinds handle their own keys, then the base.
    virtual int loadWorld(const Xml *xml);
    virtual int saveWorld(Xml *xml) const;
    // The island scene state of a snapshot: the base's flags and arms, or a kind's impulses.
    virtual int save_scene(Stream &stream) const;
    virtual int restore_scene(Stream &stream);
    // The binary state: the kind's fields, then the base's. 1, or 0 after a logged error; a
    // refused state changes nothing.
    virtual int saveState(Stream &stream) const;
    virtual int restoreState(Stream &stream);

    /* The main block system of a kind: up to three linear rows along unit axes at the anchors,
     * then up to three angular rows along unit axes, factored once per preparation from the
     * response matrices. A block whose matrix cannot be factored (no rigid part can move along
     * it) solves to zero impulses.
     */
    struct Block {
        int num_linear = 0;
        int num_angular = 0;
        vec3 axes[6];
        float lu[36] = {};
        int pivots[6] = {};
        // The matrix was scaled by this before factoring; 0 when it could not be factored.
        float scale = 0.0f;
        // The inverse of the matrix, from its factors: the iterations solve by one product.
        float inverse[36] = {};
    };

protected:
    explicit Joint(int type);

    // The base settings of a clone: flags, name, iterations, limits, restitutions, softness and
    // the local anchors.
    void copy(Joint *joint) const;

    // The bodies' frames: identity, zero or identity when a body is missing; the rigid part's
    // centre of mass, orientation, mass and velocities when it has one.
    const mat4 &get_body_transform0() const;
    const mat4 &get_body_transform1() const;
    vec3 get_body_position0() const;
    vec3 get_body_position1() const;
    quat get_body_rotation0() const;
    quat get_body_rotation1() const;
    float get_body_mass0() const;
    float get_body_mass1() const;
    vec3 get_body_velocity0() const;
    vec3 get_body_velocity1() const;
    vec3 get_body_angular_velocity0() const;
    vec3 get_body_angular_velocity1() const;
    // The world anchors from the transforms, and the arms from the rigid parts' centres.
    void update_anchors();
    // The common drawing: a point at each world anchor (the anchors from the current transforms)
    // sized by the visualizer's scale at the first one times size, a line from each body's
    // position to its anchor, and, unless broken, a line between the anchors in link.
    void render_anchors(const vec4 &color, float size, const vec4 &link) const;

    // Impulses: minus to the first rigid part at its arm, plus to the second; a linear one above
    // max_force * ifps (an angular one above max_torque * ifps) breaks the joint instead.
    void apply_linear_impulse(const vec3 &impulse, float ifps);
    void apply_angular_impulse(const vec3 &impulse, float ifps);
    // The response of each end (zero without its rigid part).
    mat3 get_linear_response0() const;
    mat3 get_linear_response1() const;
    mat3 get_angular_response0() const;
    mat3 get_angular_response1() const;
    mat3 get_left_cross_response0() const;
    mat3 get_left_cross_response1() const;
    mat3 get_right_cross_response0() const;
    mat3 get_right_cross_response1() const;
    // The inverse of a summed response, zero when nothing can move that way.
    static mat3 effective_mass(const mat3 &response);
    quat predict_rotation0(float ifps) const;
    quat predict_rotation1(float ifps) const;

    // The scalar rows along a world axis with the matching effective mass; angles in degrees;
    // damping is the step's factor 1 - exp(-ifps * damping).
    void solve_linear_limit(float from, float to, const vec3 &axis, const mat3 &mass, float ifps);
    void solve_linear_spring(float distance, float spring, const vec3 &axis, const mat3 &mass,
                             float ifps);
    void solve_linear_motor(float velocity, float force, const vec3 &axis, const mat3 &mass,
                            float ifps);
    void solve_linear_damping(float damping, const vec3 &axis, const mat3 &mass, float ifps);
    void solve_angular_limit(float from, float to, const vec3 &axis, const mat3 &mass, float ifps);
    // The same with the twist already found: the twist about the axis of the relative rotation
    // of two predicted rotations, in degrees.
    void solve_twist_limit(float twist, float from, float to, const vec3 &axis, const mat3 &mass,
                           float ifps);
    static float predicted_twist(const quat &rotation0, const quat &rotation1, const vec3 &axis);
    void solve_angular_spring(float angle, float spring, const vec3 &axis, const mat3 &mass,
                              float ifps);
    void solve_angular_motor(float velocity, float torque, const vec3 &axis, const mat3 &mass,
                             float ifps);
    void solve_angular_axis_damping(float damping, const vec3 &axis, const mat3 &mass, float ifps);
    void solve_angular_damping(float damping, const mat3 &mass, float ifps);
    // An angle in degrees into (-180, 180).
    static float wrap(float angle);

    // The block system: build and factor it from the current responses and the axes; solve it
    // for a right-hand side (linear rows first), zero for a block that could not be factored;
    // add a solution to the accumulated impulses (in row order) and apply it along the axes.
    void build_block(Block &block) const;
    static void solve_block(const Block &block, const float *rhs, float *x);
    void apply_block(const Block &block, const float *x, float *accumulated, float ifps);
    // The softness term's divisor: the sum of the rigid parts' masses, 0 when there is none.
    float softness_mass() const;

    // Helpers of the kinds with axes and angle ranges.
    // The direction normalised; zero when its squared length is below 1e-18; one of unit length
    // within rounding as it is.
    static vec3 normalize_axis(const vec3 &v);
    // Two unit vectors perpendicular to the direction and to each other; a fixed pair, (0, -1, 0)
    // and (1, 0, 0), for a direction of squared length at most 1e-6.
    static void get_basis(const vec3 &n, vec3 &t1, vec3 &t2);
    // The anchor and axis of a joint made between its two bodies: the midpoint of their positions
    // and, with d from body0's position to body1's, the axis d x (0, 0, 1) across the line
    // between them, or d x (1, 0, 0) when d is nearly along z; (0, 0, 0) and (0, 0, 1) without
    // both bodies.
    void get_pair_axis(vec3 &anchor, vec3 &axis) const;
    // Along or about a world axis, with both bodies (else 0): the relative velocity of the rigid
    // parts' centres of mass, body0's minus body1's (zero for a missing part), the relative spin
    // likewise, and the distance of the anchors in the current transforms.
    float get_relative_velocity(const vec3 &axis) const;
    float get_relative_spin(const vec3 &axis) const;
    float get_anchor_distance(const vec3 &axis) const;
    // The matrix with the rows t1, t2 and zero.
    static mat3 get_basis_rows(const vec3 &t1, const vec3 &t2);
    /* The five right-hand sides of a sliding block (linear across the slide, then angular):
     * the biases plus the relative velocities at the anchors, less the accumulated impulses
     * (world space) times the softness over the rigid parts' mass sum where there is one; the
     * linear part in the basis rows t1 and t2.
     */
    void get_slide_rhs(const mat3 &basis, const vec3 &linear_bias, const vec3 &angular_bias,
                       const vec3 &linear_impulse, const vec3 &angular_impulse,
                       float rhs[5]) const;
    // Both anchors moved along a unit axis to their common place along it, and the arms from
    // the moved anchors: the anchors then differ only across the axis.
    void meet_anchors_along(const vec3 &axis);
    // The rotation parts of the bodies' transforms, the identity for a missing body.
    mat3 get_body_matrix0() const { return mat3(get_body_transform0()); }
    mat3 get_body_matrix1() const { return mat3(get_body_transform1()); }
    // A world direction in each body's frame (as given for a missing body).
    vec3 get_local_axis0(const vec3 &axis) const;
    vec3 get_local_axis1(const vec3 &axis) const;
    // The world axis of a pair of body axes: their normalised sum in world space with both
    // bodies, else the normalised sum of the stored axes.
    vec3 get_world_axis(const vec3 &axis0, const vec3 &axis1) const;
    // The twist, in degrees, about the axis of body0's rotation relative to body1's (their
    // transforms); 0 without both bodies.
    float get_twist(const vec3 &axis) const;
    /* A joint frame attached to a body, from a matrix: the matrix itself when it is orthonormal
     * within the rounding of a file's six digits (so that a frame read back is the one saved),
     * else its orthonormalised form (column 0 keeps its direction), with the conjugate of its
     * quaternion. 0, changing nothing, for a matrix that is not finite or has no such form (a
     * zero first column, or parallel first two).
     */
    static int orthonormal_rotation(const mat3 &m, mat3 &ret);
    static int set_frame(const mat3 &m, mat3 &rotation, quat &rotation_inverse);
    // The world frame of a pair of joint frames: their mean in world space with both bodies,
    // else of the stored frames, orthonormalised.
    mat3 get_world_frame(const mat3 &rotation0, const mat3 &rotation1) const;
    // The angular bias of a pair of joint frames: the axis of body0's rotation since its frame
    // was set relative to body1's, times the angle (degrees to radians) and the restitution over
    // the step.
    vec3 get_frame_bias(const quat &rotation0_inverse, const quat &rotation1_inverse,
                        float ifps) const;
    /* The drawing of the kinds with axes: the anchors' points and lines, a point at each anchor
     * plus s times its world axis with its line, and the link unless broken, with s the
     * visualizer's scale at the first anchor times 0.25; the frame at the first anchor that
     * looks along body0's world axis with body0's z column up (body0's transform moved to the
     * anchor when the two are parallel). limit draws the marks of a limit at the second anchor
     * along body1's z column. Gives s, 0 without a visualizer.
     */
    float render_axes(const vec4 &color, const vec3 &axis0, const vec3 &axis1, int limit,
                      mat4 &frame) const;
    /* The drawing of the sliding kinds, with p0 and p1 the anchors from the current transforms
     * and s0, s1 the visualizer's scale at each times 0.25: points of size s times 0.1 at p0, p1,
     * then at p0 + s0 axes0[k] and p1 + s1 axes1[k] for each k; lines from each body's position
     * to its anchor, then from p0 and p1 to those points; unless broken, the line from p0 to p1
     * in link. The axes are world directions.
     */
    void render_slide(const vec4 &color, const vec3 *axes0, const vec3 *axes1, int num,
                      const vec4 &link) const;

    float order_key = 0.0f;
    vec3 anchor0;
    vec3 anchor1;
    vec3 world_anchor0;
    vec3 world_anchor1;
    vec3 arm0;
    vec3 arm1;

private:
    struct Record;

    void get_record(Record &record) const;
    void apply(const Record &record);

    // Attaches one end: the body's list gains the joint, the old body's list loses it.
    void set_body(Body *&end, BodyRigid *&rigid, Body *other, Body *body);
    // The predicted anchor points of the limit and spring rows, with the arms they use.
    float predicted_distance(const vec3 &axis, float ifps, vec3 &r0, vec3 &r1) const;
    // Applies a linear impulse at the given arms, with the breaking test.
    void apply_at(const vec3 &impulse, const vec3 &r0, const vec3 &r1, float ifps);
    // The twist of the predicted relative rotation about the axis, in degrees.
    float predicted_twist(const vec3 &axis, float ifps) const;

    signed char type;
    unsigned char enabled = 1;
    unsigned char collision = 0;
    unsigned char broken = 0;
    unsigned char frozen = 0;
    unsigned char max_force_enabled = 0;
    unsigned char max_torque_enabled = 0;
    String name;
    Body *body0 = nullptr;
    Body *body1 = nullptr;
    BodyRigid *rigid0 = nullptr;
    BodyRigid *rigid1 = nullptr;
    int stamp = -1;
    int num_iterations = 1;
    float max_force = NO_LIMIT;
    float max_torque = NO_LIMIT;
    float linear_restitution = 0.2f;
    float angular_restitution = 0.2f;
    float linear_softness = 0.0f;
    float angular_softness = 0.0f;
    JointBrokenCallbackBase *broken_callback = nullptr;
};
