/* PlayerPersecutor: the third-person camera (node type 49) that keeps a target node in view.
 *
 * It looks at the target's anchor (a point in the target's own frame) from a distance kept
 * within [min distance, max distance]: a target that goes farther drags the camera along, one
 * that comes nearer pushes it back. It orbits the anchor under the mouse deltas and the turn
 * states of its controls, in steps of at most half the angle its collision sphere covers at
 * the current distance, and, with collision on, its sphere is pushed out of the world after
 * each step in up to four passes (each moving it by depth / n along the normals of its n
 * contacts). In fixed mode the heading is kept relative to the target's orientation, so the
 * camera turns with the target; otherwise it is kept in world space.
 *
 * Angles are degrees, as the spectator's: phi the yaw about up, theta the pitch, positive
 * looking down, both computed from the view direction. Its velocity (heard by the sound
 * listener) is that of the target's rigid body. Its minimum and maximum distances are the
 * node's (getMinDistance, getMaxDistance).
 *
 * Rules of use:
 * - The target is not owned: a target the engine deletes is noticed by Node::isNode and dropped
 *   at the next update; it is never read once deleted.
 * - A turn ends in bounded time: at most 256 steps, the last taking what remains.
 * - A frame time that is not finite or below 0 counts as 0, and so does a mouse delta that is
 *   not finite; angles, distances and view directions that are not finite are ignored, and so
 *   is a view direction of zero length or along up. A place beyond the float range (a target
 *   or distances near it) is refused: the camera stays where it was, finite.
 * - Main thread only.
 */

#pragma once

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Quat.h"
#include "physics/collision/ShapeContact.h"
#include "physics/collision/ShapeSphere.h"
#include "players/Player.h"

class PlayerPersecutor : public Player {
public:
    PlayerPersecutor();
    ~PlayerPersecutor() override;

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    float getMinDistance() const override { return min_distance; }
    float getMaxDistance() const override { return max_distance; }
    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    int saveHierarchy(Stream &stream) const override;
    int restoreHierarchy(Stream &stream) override;
    void transform_changed() override;
    void updateControls(float ifps) override;
    void flushTransform() override;

    // Each of the three takes the camera back to the target at once.
    void setFixed(int fixed);
    int isFixed() const { return fixed; }
    void setTarget(Node *target);
    // Null once the target is deleted.
    Node *getTarget() const { return has_target() ? target : nullptr; }
    void setAnchor(const vec3 &anchor);
    const vec3 &getAnchor() const { return anchor; }

    void setCollision(int collision) { this->collision = collision; }
    int getCollision() const { return collision; }
    void setCollisionMask(int mask) { shape->setCollisionMask(mask); }
    int getCollisionMask() const { return shape->getCollisionMask(); }
    // Also the radius of the local bounds.
    void setCollisionRadius(float radius);
    float getCollisionRadius() const { return shape->getRadius(); }

    // Kept at 0 or above; nothing orders the two distances.
    void setMinDistance(float distance) { min_distance = positive(distance); }
    void setMaxDistance(float distance) { max_distance = positive(distance); }
    void setTurning(float value) { turning = positive(value); }
    float getTurning() const { return turning; }
    // Kept within [-89.9, 89.9].
    void setMinThetaAngle(float angle) { min_theta_angle = pitch(angle); }
    float getMinThetaAngle() const { return min_theta_angle; }
    void setMaxThetaAngle(float angle) { max_theta_angle = pitch(angle); }
    float getMaxThetaAngle() const { return max_theta_angle; }

    // Clamped to the distances; moves the camera along its view and writes the transform.
    void setDistance(float distance);
    float getDistance() const { return distance; }
    // Only with a live target; turns the view about up and writes the transform.
    void setPhiAngle(float angle);
    // 0 without a live target. In fixed mode, the signed angle about up from the heading kept
    // relative to the target to the view.
    float getPhiAngle() const;
    void setThetaAngle(float angle);
    float getThetaAngle() const;
    // Keeps the position: the camera looks at the target again at the next update.
    void setViewDirection(const vec3 &direction);
    const vec3 &getViewDirection() const { return direction; }
    const vec3 &getPosition() const { return position; }

    // The contacts of the last collision pass.
    int getNumContacts() const { return contacts.size(); }
    const ShapeContact &getContact(int num) const { return contacts[num]; }

protected:
    // The sphere's contacts with the world at its current place (a discrete query).
    virtual int find_contacts(Vector<ShapeContact> &found);

private:
    // The float settings of the element and the state after the anchor, in their order.
    static constexpr int NUM_SETTINGS = 5;
    void get_settings(float *settings) const;
    void set_settings(const float *settings);
    static float positive(float value) { return value > 0.0f ? value : 0.0f; }
    static float pitch(float angle);
    float clamp_theta(float angle) const;
    float clamp_distance(float value) const;
    int has_target() const;
    // The rotation of the target's world transform.
    quat target_rotation() const;
    // Follows the target: the view points at the anchor from within the distances.
    void update_direction();
    // The camera along view at a distance from the target point; 0 (nothing changes) when that
    // place is beyond the float range.
    int place(const vec3 &view, float at);
    // Turns the view by a yaw and a pitch change (degrees) within the pitch limits.
    void rotate(float dphi, float dtheta);
    void collide();

    int fixed = 0;
    int collision = 1;
    ShapeSphere *shape;
    Node *target = nullptr;
    vec3 anchor;
    float min_distance = 1.0f;
    float max_distance = 4.0f;
    float min_theta_angle = 0.0f;
    float max_theta_angle = 89.9f;
    float turning = 90.0f;
    int flushing = 0;
    vec3 target_point;
    vec3 position;
    vec3 direction = vec3(1.0f, 0.0f, 0.0f);
    float distance = 4.0f;
    vec3 target_direction = vec3(1.0f, 0.0f, 0.0f);
    float fixed_theta = 0.0f;
    BoundBox bound_box;
    BoundSphere bound_sphere;
    Vector<ShapeContact> contacts;
};
