/* PlayerActor: the first-person walking character (node type 50), an upright capsule.
 *
 * It turns with the mouse deltas and the turn states of its controls, walks and strafes on the
 * plane across up with an acceleration, a damping and a speed limit (the minimum speed, the
 * maximum one while running), falls under gravity, jumps to a set height and tells when it
 * stands on something (ground) or touches something above (ceiling). For each of thirteen
 * actions (the CONTROLS_STATE_* of the same names, forward to fire) it keeps a state, disabled
 * 0, enabled 1, begin 2 or end 3, and the seconds spent in the current begin/enabled run: a
 * press gives one update of begin and then enabled, a release one of end and then disabled; of
 * two opposite actions pressed together, both count as released; a jump begins only on the
 * ground and, without controls, ends only there.
 *
 * It runs in one of two modes. Physical (the default): the capsule belongs to a rigid body that
 * the simulation moves; the actor steers it by impulses, damps its velocity across up, sets the
 * capsule's friction (the minimum one while moving, the maximum one at rest) and reads the
 * body's place and contacts back. Kinematic: the capsule belongs to a dummy body; the actor
 * integrates its own motion in sub-steps of at most 1/60 s of physics time and, with collision
 * on, pushes the capsule out of the world in up to four passes a sub-step, removing the
 * velocity's part along each contact normal, with friction while there is no input and
 * without lifting a body that has stopped by more than the penetration tolerance.
 *
 * Frames: the node sits at the feet (the bottom of the capsule) with x along the heading, y to
 * the left and z along up; the body frame is the same at the capsule's centre; the eye is the
 * centre of the upper cap, and the view (modelview) looks from it along the view direction.
 * Changing the radius or the height keeps the feet where they are.
 *
 * Rules of use:
 * - The actor owns an ObjectDummy that carries the active body; the object follows the actor's
 *   enabled flag.
 * - A frame time that is not finite or below 0 counts as 0, and so do mouse deltas that are not
 *   finite; one kinematic update covers at most 60 sub-steps. A jump with a frame time (times
 *   the acceleration) too small to carry it adds its speed at once.
 * - Element keys and state fields are outside input: values that are not finite, a view
 *   direction that is not of unit length or runs along up, and a state whose body or capsule is not the actor's
 *   kind fail with a logged error and leave the actor whole (its bodies and capsule, settings
 *   and place). A restored object stands upright at the actor's body frame.
 * - Main thread only; the physical mode reads and writes the rigid body between steps.
 */

#pragma once

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "physics/collision/ShapeContact.h"
#include "players/Player.h"
#include "players/PlayerAngles.h"

class Body;
class BodyDummy;
class BodyRigid;
class ObjectDummy;
class ShapeCapsule;

class PlayerActor : public Player {
public:
    // The actions, as the controls' states of the same names.
    enum {
        STATE_FORWARD = 0,
        STATE_BACKWARD,
        STATE_MOVE_LEFT,
        STATE_MOVE_RIGHT,
        STATE_TURN_UP,
        STATE_TURN_DOWN,
        STATE_TURN_LEFT,
        STATE_TURN_RIGHT,
        STATE_CROUCH,
        STATE_JUMP,
        STATE_RUN,
        STATE_USE,
        STATE_FIRE,
        NUM_STATES,
    };
    // What an action is in.
    enum {
        STATE_DISABLED = 0,
        STATE_ENABLED,
        STATE_BEGIN,
        STATE_END,
    };

    PlayerActor();
    ~PlayerActor() override;

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    void update_enabled() override;
    void transform_changed() override;
    void updateControls(float ifps) override;
    void flushTransform() override;

    // The rigid body in physical mode, else the dummy one.
    Body *getBody() const;
    ShapeCapsule *getShape() const { return shape; }
    ObjectDummy *getObject() const { return object; }
    void setPhysical(int physical);
    int isPhysical() const { return physical; }

    // The capsule's mass and masks; the physical mask is the rigid body's in either mode.
    void setPhysicalMass(float mass);
    float getPhysicalMass() const;
    void setPhysicalMask(int mask);
    int getPhysicalMask() const;
    void setIntersectionMask(int mask);
    int getIntersectionMask() const;
    void setCollisionMask(int mask);
    int getCollisionMask() const;

    void setCollision(int collision) { this->collision = collision; }
    int getCollision() const { return collision; }
    // Both keep the feet where they are and rebuild the local bounds.
    void setCollisionRadius(float radius);
    float getCollisionRadius() const;
    void setCollisionHeight(float height);
    float getCollisionHeight() const;

    // Kept at 0 or above.
    void setMinFriction(float value) { min_friction = positive(value); }
    float getMinFriction() const { return min_friction; }
    void setMaxFriction(float value) { max_friction = positive(value); }
    float getMaxFriction() const { return max_friction; }
    void setMinVelocity(float value) { min_velocity = positive(value); }
    float getMinVelocity() const { return min_velocity; }
    void setMaxVelocity(float value) { max_velocity = positive(value); }
    float getMaxVelocity() const { return max_velocity; }
    void setAcceleration(float value) { acceleration = positive(value); }
    float getAcceleration() const { return acceleration; }
    void setDamping(float value) { damping = positive(value); }
    float getDamping() const { return damping; }
    void setTurning(float value) { turning = positive(value); }
    float getTurning() const { return turning; }
    void setJumping(float value) { jumping = positive(value); }
    float getJumping() const { return jumping; }
    // Kept within [-89.9, 89.9]; nothing orders the two.
    void setMinThetaAngle(float angle) { min_theta_angle = playerPitch(angle); }
    float getMinThetaAngle() const { return min_theta_angle; }
    void setMaxThetaAngle(float angle) { max_theta_angle = playerPitch(angle); }
    float getMaxThetaAngle() const { return max_theta_angle; }

    // Each turns the view and writes the transform; values that are not finite are ignored.
    void setPhiAngle(float angle);
    float getPhiAngle() const { return phi; }
    void setThetaAngle(float angle);
    float getThetaAngle() const { return theta; }
    void setViewDirection(const vec3 &direction);
    const vec3 &getViewDirection() const { return direction; }
    // The feet.
    const vec3 &getPosition() const { return position; }

    // An action's state and time; 0 outside 0 .. NUM_STATES - 1.
    int getState(int action) const;
    float getStateTime(int action) const;

    void setGround(int ground) { this->ground = ground; }
    int getGround() const { return ground; }
    void setCeiling(int ceiling) { this->ceiling = ceiling; }
    int getCeiling() const { return ceiling; }

    // The contacts of the last kinematic collision pass.
    int getNumContacts() const { return contacts.size(); }
    const ShapeContact &getContact(int num) const { return contacts[num]; }

    // One action's step: the new state of an action pressed or not, and whether it may begin
    // and end; the result is the new state when it begins, runs or ends, else 0.
    static int update_state(int &state, float &time, int pressed, int can_begin, int can_end,
                            float ifps);

protected:
    // The capsule's contacts with the world at its current place (a discrete query).
    virtual int find_contacts(Vector<ShapeContact> &found);

private:
    // The float settings of the element and the state, in their order after the sizes.
    static constexpr int NUM_SETTINGS = 10;
    struct Settings;
    void get_settings(float *settings) const;
    void set_settings(const float *settings);
    static float positive(float value) { return value > 0.0f ? value : 0.0f; }
    float clamp_theta(float angle) const;
    float half_height() const;
    // The frame at a point with x along the heading and z along up.
    mat4 frame_at(const vec3 &point) const;
    mat4 body_transform() const;
    mat4 eye_modelview() const;
    void update_bounds();
    // Moves the active body along up by a distance, keeping the feet when a size changes.
    void lift_body(float distance);
    void update_states(int controlled, float ifps);
    void update_kinematic(const vec3 &impulse, const vec3 &up0, float target, float ifps);
    void update_physical(const vec3 &impulse, const vec3 &up0, float target, float ifps);
    void collide(vec3 &velocity, const vec3 &up0, float friction, float tolerance, int &stopped);
    void touch(const vec3 &point, const vec3 &normal, const vec3 &low, const vec3 &high);
    // After a failed restore: the body made for the state deleted, the active body back on the
    // object, both bodies and the capsule under their own identifiers again.
    void keep_body(Body *active, int body_id, int shape_id, int idle_id);

    int eye_frame = -1;
    int physical = 1;
    ObjectDummy *object = nullptr;
    BodyRigid *body_rigid = nullptr;
    BodyDummy *body_dummy = nullptr;
    int collision = 1;
    ShapeCapsule *shape = nullptr;
    float min_friction = 0.5f;
    float max_friction = 2.0f;
    float min_velocity = 2.0f;
    float max_velocity = 4.0f;
    float min_theta_angle = -89.9f;
    float max_theta_angle = 89.9f;
    float acceleration = 8.0f;
    float damping = 8.0f;
    float turning = 90.0f;
    float jumping = 0.5f;
    int flushing = 0;
    vec3 position;
    vec3 direction = vec3(1.0f, 0.0f, 0.0f);
    float phi = 0.0f;
    float theta = 0.0f;
    int states[NUM_STATES] = {};
    float state_times[NUM_STATES] = {};
    int ground = 0;
    int ceiling = 0;
    BoundBox bound_box;
    BoundSphere bound_sphere;
    Vector<ShapeContact> contacts;
};
