/* BodyRagDoll: the body kind that turns the skeleton of a skinned mesh object into jointed bodies
 * (type 2).
 *
 * It holds one bone record per simulated bone. Each record owns a dummy object carrying the
 * bone's own body (normally a BodyRigid whose parent is the ragdoll) and names the skinned bone
 * it drives. A bone is either frame based (its body follows the animation and takes the
 * animation's velocity) or simulated (its body moves under physics and the skinned bone follows
 * it). A rigidity in [0, 1] pulls every bone body towards the common rigid motion of the whole
 * ragdoll each step. The ragdoll has no shapes and is never integrated: its bone bodies take
 * part in the physics step like any other body, while the ragdoll places frame-based bones and
 * blends velocities in update_collision, and the skinned object calls update_bones once per
 * frame.
 *
 * Bones are named by their bodies: binding looks the skinned bones up by the body's name. The
 * binding transform of a record maps the bone body's frame onto the skinned bone's.
 *
 * Files and states: "frame_based", "rigidity" and one "bone" element per bone (its body's own
 * "body" element, "bone", "num_childs", "frame_based", "transform") before the base's keys; the
 * binary state holds the same with each bone object's node state, before the base's record
 * (BodyRagDollFile.cpp).
 *
 * Rules of use:
 * - Those of Body. update_bones runs in the skinned object's update, update_collision in the
 *   physics step; both touch the bone bodies without locks.
 * - Any object but a skinned mesh is let go at once (logged).
 * - Matrices read from files and states that are missing, singular or not finite become the
 *   identity. A "bone" element without a body is dropped (logged), so every record has an object
 *   and a body.
 * - With no rigid bone mass the common motion is zero and nothing is blended; a point-mass
 *   tensor that cannot be inverted (bones on one line) gives its least-norm solution.
 */

#pragma once

#include "corelib/ShortVector.h"
#include "math/MathConstants.h"
#include "math/Mat4.h"
#include "physics/Body.h"

class Node;
class ObjectDummy;
class ObjectMeshSkinned;

class BodyRagDoll : public Body {
public:
    struct Bone {
        ObjectDummy *object = nullptr;
        Body *body = nullptr;
        int bone = 0;
        int num_childs = 0;
        int frame_based = 0;
        mat4 transform = mat4_zero;
        mat4 itransform = mat4_zero;
        mat4 bone_transform = mat4_zero;
        vec3 linear_velocity = vec3_zero;
        vec3 angular_velocity = vec3_zero;
    };

    BodyRagDoll();
    // Becomes the object's body and binds the bones to it.
    explicit BodyRagDoll(Object *object);
    ~BodyRagDoll() override;

    Body *clone(Object *object) const override;

    int isChild(const Body *body) const override;
    int getNumChilds() const override { return bones.size(); }
    int findChild(const char *name) const override;
    Body *getChild(int num) const override;

    void setFrameBased(int based) { frame_based = based != 0; }
    int isFrameBased() const { return frame_based; }
    // Clamped to [0, 1].
    void setRigidity(float rigidity);
    float getRigidity() const { return rigidity; }
    // Shares the mass among all shapes of the bone bodies by their volumes (equally when they
    // have none).
    void setMass(float mass);
    float getMass() const;

    // Bone access; a bad index is logged and answers zero, null or identity.
    int getNumBones() const { return bones.size(); }
    int findBone(const char *name) const;
    const char *getBoneName(int num) const;
    int getBoneNumber(int num) const;
    const mat4 &getBoneTransform(int num) const;
    void setBoneFrameBased(int num, int based);
    int isBoneFrameBased(int num) const;
    const Bone &getBone(int num) const { return bones[num]; }

    // Replaces the bones by clones of the bodies of a node hierarchy, placed relative to it.
    void setBones(Node *node);
    // A new hierarchy (the caller owns it) of dummies carrying clones of the bone bodies at
    // their binding places relative to the skinned object; null without bones.
    Node *getBones();
    // Replaces the bones by hulls of the vertices each skinned bone carries (bones whose hull
    // holds at most threshold times the mean volume are merged into their parents), capsules
    // in their place when asked, joined by ball joints; 1 when any bone was made.
    int createBones(float error = 0.2f, float threshold = 0.01f, int capsules = 0);

    // The skinned object's calls: once per frame at the end of its update (1 when the ragdoll
    // has an object and is enabled), and the common motion of the rigid bone bodies.
    int update_bones();
    vec3 get_center_of_mass() const;
    vec3 get_linear_velocity() const;
    vec3 get_angular_velocity(const vec3 &center) const;
    // For each bone of the mesh surface, in the surface's order, the body that moves it (its
    // own bone's or its nearest bound ancestor's, later records winning): the body's center of
    // mass in its own space and its two velocities times scale, zeros for a bone without a
    // rigid body. 1 when out holds anything; without an object out is left as it is.
    int get_bone_velocities(int surface, float scale, Vector<vec3> &out) const;

    void update_collision(float ifps) override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void update_object() override;
    void update_enabled() override;
    void update_gravity() override;
    void update_transform(int mode) override;
    void update_shapes() override;
    void update_bounds() override;

private:
    void delete_bones();
    // Takes the object (and its body) as a new bone record with the defaults of a loaded one.
    Bone &add_bone(ObjectDummy *object);
    void create_bones(ObjectMeshSkinned *mesh, float error, float threshold, int capsules);
    // Deletes the bone's object and body, keeping the record.
    static void drop_bone(Bone &b);
    void bind_bones();
    ObjectMeshSkinned *skinned() const;
    // The skinned bone's transform in world space through a record's binding.
    mat4 animated_transform(const ObjectMeshSkinned *mesh, const Bone &b) const;
    void write_bones(ObjectMeshSkinned *mesh);

    int restore_bone(Stream &stream);

    int frame_based = 1;
    float rigidity = 0.0f;
    ShortVector<Bone> bones;
};
