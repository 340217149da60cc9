/* PlayerSpectator: the free-flying camera (node type 48).
 *
 * It turns with the mouse deltas and the turn states of its controls and flies along its view:
 * the states give an impulse (forward and backward along the view, left and right across it,
 * crouch and jump along the camera's up) of the minimum speed, or of the maximum one while the
 * run state is on; the velocity accelerates towards it, decays as exp(-damping * t) when there
 * is no input or it is faster, and never passes the target by accelerating. Time runs in
 * sub-steps of at most 1/60 s. With collision on, the spectator's sphere is pushed out of the
 * world after each sub-step in up to four passes, each moving it by depth / n along the normals
 * of its n contacts and removing the velocity's part along each normal.
 *
 * Angles are degrees: phi is the yaw about up, theta the pitch, positive looking down, kept
 * within the pitch limits (at most 89.9 either way). With t and b the basis that orthoBasis
 * gives for up, direction = (Q(up, -phi) x Q(t, -theta)) b; for up (0, 0, 1) phi 0 and theta 0
 * look along +x and growing phi turns towards -y. flushTransform writes the position and the
 * direction into the node's world transform (the camera looks along its local -z); moving the
 * node from outside reads them back.
 *
 * Rules of use:
 * - A frame time that is not finite or below 0 counts as 0, and one update covers at most one
 *   second (60 sub-steps): updateControls is a script call.
 * - A view direction of zero length or along up, given or read from a transform, is replaced by
 *   the direction of its clamped angles; angles that are not finite are ignored.
 * - Main thread only.
 */

#pragma once

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "physics/collision/ShapeContact.h"
#include "physics/collision/ShapeSphere.h"
#include "players/Player.h"
#include "players/PlayerAngles.h"

class PlayerSpectator : public Player {
public:
    PlayerSpectator();
    ~PlayerSpectator() override;

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    void transform_changed() override;
    void updateControls(float ifps) override;
    void flushTransform() override;

    void setCollision(int collision) { this->collision = collision; }
    int getCollision() const { return collision; }
    void setCollisionMask(int mask) { shape->setCollisionMask(mask); }
    int getCollisionMask() const { return shape->getCollisionMask(); }
    // Also the radius of the local bounds.
    void setCollisionRadius(float radius);
    float getCollisionRadius() const { return shape->getRadius(); }

    // Kept at 0 or above.
    void setMinVelocity(float velocity) { min_velocity = positive(velocity); }
    float getMinVelocity() const { return min_velocity; }
    void setMaxVelocity(float velocity) { max_velocity = positive(velocity); }
    float getMaxVelocity() const { return max_velocity; }
    void setAcceleration(float value) { acceleration = positive(value); }
    float getAcceleration() const { return acceleration; }
    void setDamping(float value) { damping = positive(value); }
    float getDamping() const { return damping; }
    void setTurning(float value) { turning = positive(value); }
    float getTurning() const { return turning; }
    // Kept within [-89.9, 89.9]; nothing orders the two.
    void setMinThetaAngle(float angle) { min_theta_angle = playerPitch(angle); }
    float getMinThetaAngle() const { return min_theta_angle; }
    void setMaxThetaAngle(float angle) { max_theta_angle = playerPitch(angle); }
    float getMaxThetaAngle() const { return max_theta_angle; }

    // Each turns the view and writes the transform.
    void setPhiAngle(float angle);
    float getPhiAngle() const { return phi; }
    void setThetaAngle(float angle);
    float getThetaAngle() const { return theta; }
    void setViewDirection(const vec3 &direction);
    const vec3 &getViewDirection() const { return direction; }
    const vec3 &getPosition() const { return position; }

    // The contacts of the last collision pass.
    int getNumContacts() const { return contacts.size(); }
    const ShapeContact &getContact(int num) const { return contacts[num]; }

    // One pass's response: each of the n contacts pushes the position by depth / n along its
    // normal (which points out of the obstacle) and removes the velocity's part along it.
    static void respond(const Vector<ShapeContact> &contacts, vec3 &position, vec3 &velocity);

protected:
    // The sphere's contacts with the world at its current place (a discrete query).
    virtual int find_contacts(Vector<ShapeContact> &found);

private:
    // The float settings of the element and the state, in their order.
    static constexpr int NUM_SETTINGS = 8;
    void get_settings(float *settings) const;
    void set_settings(const float *settings);
    static float positive(float value) { return value > 0.0f ? value : 0.0f; }
    float clamp_theta(float angle) const;
    // phi and theta of direction (theta clamped); a degenerate direction becomes that of the
    // angles.
    void look(const vec3 &direction);
    // Position and direction from the node's world transform.
    void read_transform();
    vec3 impulse(Controls *controls, float ifps);
    void step(const vec3 &impulse, float step);
    void collide(vec3 &velocity);

    int collision = 1;
    ShapeSphere *shape;
    float min_velocity = 2.0f;
    float max_velocity = 4.0f;
    float min_theta_angle = -89.9f;
    float max_theta_angle = 89.9f;
    float acceleration = 4.0f;
    float damping = 8.0f;
    float turning = 90.0f;
    int flushing = 0;
    vec3 position;
    vec3 direction = vec3(1.0f, 0.0f, 0.0f);
    float phi = 0.0f;
    float theta = 0.0f;
    BoundBox bound_box;
    BoundSphere bound_sphere;
    Vector<ShapeContact> contacts;
};
