/*
 * Ties a set of physics bodies to the bones of a skinned mesh, each body carried by a dummy object
 * that the rag doll owns. bind_bones() pairs bodies with mesh bones by name and stores the offset
 * between the two frames, which the later steps rely on. With frame_based set, update_bones()
 * turns the animated pose into body placements and velocities, and update_collision() hands these
 * to the bodies. Otherwise the bodies lead, and write_bones() copies their placements back to the
 * mesh. Both modes share the Bone records, whose bone_transform remembers the last animated
 * placement.
 */
#include "physics/BodyRagDoll.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "editor/Editor.h"
#include "math/MathLib.h"
#include "math/Quat.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMeshSkinned.h"
#include "physics/BodyRagDollPose.h"
#include "physics/BodyRigid.h"
#include "physics/PhysicsHost.h"
#include "physics/collision/Joint.h"
#include "physics/collision/Shape.h"
#include "render/resources/MeshSkinned.h"
#include "world/NodeDummy.h"

#include <algorithm>
#include <cstring>

namespace {

FactoryCreator<Body, BodyRagDoll> body_rag_doll_creator(Body::BODY_RAG_DOLL);

// The eigenvalues of the point-mass tensor below this share of the largest count as zero.
constexpr float RAGDOLL_SINGULAR = 1e-6f;

// The skew matrix of r: skew(r) * v = cross(r, v).
mat3 ragdollSkew(const vec3 &r) {
    mat3 m;
    m.setColumn(0, vec3(0.0f, r.z, -r.y));
    m.setColumn(1, vec3(-r.z, 0.0f, r.x));
    m.setColumn(2, vec3(r.y, -r.x, 0.0f));
    return m;
}

} // namespace

BodyRagDoll::BodyRagDoll() : Body(BODY_RAG_DOLL) {}

BodyRagDoll::BodyRagDoll(Object *object) : BodyRagDoll() {
    setObject(object, 1);
}

BodyRagDoll::~BodyRagDoll() {
    delete_bones();
}

void BodyRagDoll::delete_bones() {
    // Only the dummy is deleted. b.body is a plain pointer taken from that dummy, so it must not
    // be used once the dummy is gone.
    for (Bone &b : bones)
        delete b.object;
    bones.clear();
}

// The object must already have a body, since its pointer is used at once. The record stays unbound
// (-1) until bind_bones() runs. The returned reference points into the vector, so a later append
// may invalidate it.
BodyRagDoll::Bone &BodyRagDoll::add_bone(ObjectDummy *object) {
    Bone b;
    b.object = object;
    b.body = object->getBody();
    b.body->setParent(this);
    b.bone = -1;
    b.frame_based = 1;
    bones.append(b);
    return bones[bones.size() - 1];
}

Body *BodyRagDoll::clone(Object *object) const {
    auto *body = new BodyRagDoll();
    body->frame_based = frame_based;
    body->rigidity = rigidity;
    for (const Bone &b : bones) {
        auto *copy_object = static_cast<ObjectDummy *>(b.object->clone());
        // A bone whose copy has no body is dropped, so bone numbers in the clone can be lower than
        // in the source.
        if (copy_object->getBody() == nullptr) {
            delete copy_object;
            continue;
        }
        // Copying the whole record keeps the binding, offsets and flags. Both pointers must then
        // be replaced, or two rag dolls would delete the same dummy.
        Bone to = b;
        to.object = copy_object;
        to.body = copy_object->getBody();
        to.body->setParent(body);
        body->bones.append(to);
    }
    copy(body);
    body->setObject(object, 0);
    return body;
}

/******************************************************************************\
 *
 * Children and settings
 *
\******************************************************************************/

int BodyRagDoll::isChild(const Body *body) const {
    for (const Bone &b : bones) {
        if (b.body == body)
            return 1;
    }
    return 0;
}

int BodyRagDoll::findChild(const char *name) const {
    return findBone(name);
}

Body *BodyRagDoll::getChild(int num) const {
    // Out-of-range numbers give null, so the -1 that findChild() returns for an unknown name can
    // be passed straight in.
    return num >= 0 && num < bones.size() ? bones[num].body : nullptr;
}

void BodyRagDoll::setRigidity(float value) {
    // std::clamp lets NaN through, because comparisons with it are false, so non-finite input is
    // turned into 0 first. Thus 1.7 becomes 1, but infinity becomes 0.
    rigidity = std::clamp(std::isfinite(value) ? value : 0.0f, 0.0f, 1.0f);
}

// Shares the mass among the shapes of the bones by volume: with volumes 1 and 3, a mass of 8 is
// split into 2 and 6. If the total volume is zero, each shape gets an equal part instead. Without
// shapes nothing is stored, and getMass() then returns 0.
void BodyRagDoll::setMass(float mass) {
    float total = 0.0f;
    int count = 0;
    for (const Bone &b : bones) {
        for (int i = 0; i < b.body->getNumShapes(); i++, count++)
            total += b.body->getShape(i)->getVolume();
    }
    if (count == 0)
        return;
    for (const Bone &b : bones) {
        for (int i = 0; i < b.body->getNumShapes(); i++) {
            Shape *shape = b.body->getShape(i);
            shape->setMass(total > 0.0f ? mass * shape->getVolume() / total : mass / count);
        }
    }
}

float BodyRagDoll::getMass() const {
    float mass = 0.0f;
    for (const Bone &b : bones) {
        for (int i = 0; i < b.body->getNumShapes(); i++)
            mass += b.body->getShape(i)->getMass();
    }
    return mass;
}

int BodyRagDoll::findBone(const char *name) const {
    if (name == nullptr)
        return -1;
    // With duplicate names the first record wins.
    for (int i = 0; i < bones.size(); i++) {
        if (strcmp(bones[i].body->getName(), name) == 0)
            return i;
    }
    return -1;
}

namespace {

int ragdollCheck(const char *function, int num, int size) {
    if (num >= 0 && num < size)
        return 1;
    Log::error("BodyRagDoll::%s(): bad bone number %d\n", function, num);
    return 0;
}

} // namespace

const char *BodyRagDoll::getBoneName(int num) const {
    return ragdollCheck("getBoneName", num, bones.size()) ? bones[num].body->getName() : nullptr;
}

int BodyRagDoll::getBoneNumber(int num) const {
    return ragdollCheck("getBoneNumber", num, bones.size()) ? bones[num].bone : -1;
}

// A valid number gives a reference into the bone vector, so it must not be kept across a call that
// rebuilds the bones, such as setBones(). A bad number is logged and gives the identity.
const mat4 &BodyRagDoll::getBoneTransform(int num) const {
    if (!ragdollCheck("getBoneTransform", num, bones.size()))
        return mat4_identity;
    return bones[num].bone_transform;
}

void BodyRagDoll::setBoneFrameBased(int num, int based) {
    if (ragdollCheck("setBoneFrameBased", num, bones.size()))
        bones[num].frame_based = based != 0;
}

int BodyRagDoll::isBoneFrameBased(int num) const {
    return ragdollCheck("isBoneFrameBased", num, bones.size()) ? bones[num].frame_based : 0;
}

/******************************************************************************\
 *
 * Bones of a node hierarchy
 *
\******************************************************************************/

namespace {

// Lists the node itself first, then its subtree depth first, so a parent stands before its
// children. Nodes more than 256 levels below the start are left out.
void ragdollCollect(Node *node, Vector<Node *> &out, int depth) {
    if (depth > 256)
        return;
    out.append(node);
    for (int i = 0; i < node->getNumChilds(); i++)
        ragdollCollect(node->getChild(i), out, depth + 1);
}

} // namespace

void BodyRagDoll::setBones(Node *node) {
    // Without an object the existing bones are kept, whereas a null node further down leaves the
    // rag doll empty.
    if (getObject() == nullptr)
        return;
    Editor::clearBuffers();
    delete_bones();
    if (node != nullptr) {
        Vector<Node *> nodes;
        ragdollCollect(node, nodes, 0);
        // Body placements are taken relative to the root node, so the hierarchy may stand anywhere
        // in the world.
        const mat4 inode = inverse4(node->getWorldTransform());
        for (Node *n : nodes) {
            if (!n->isObject())
                continue;
            Body *source = static_cast<Object *>(n)->getBody();
            if (source == nullptr)
                continue;
            Body *copy_body = source->clone(nullptr);
            if (copy_body == nullptr)
                continue;
            auto *dummy = new ObjectDummy();
            dummy->setWorldTransform(n->getWorldTransform());
            dummy->setBody(copy_body, 1);
            add_bone(dummy);
            // bind_bones() compares body transforms with the mesh's bone transforms, so the body
            // is moved from world space into the root's space before binding.
            copy_body->setTransform(inode * copy_body->getTransform());
        }
    }
    // Binding has to come first: update_transform() needs the bone numbers and offsets, and in
    // frame-based mode it moves the bodies from the root's space to their animated place in the
    // world.
    bind_bones();
    update_transform(0);
}

// Each bone body is cloned onto a dummy named after it, placed where the body stood at the
// binding pose relative to the skinned object (bone transform times the binding's inverse, so
// setBones with the hierarchy binds the same bones again). An unbound bone keeps its body's
// current place relative to the object.
Node *BodyRagDoll::getBones() {
    if (bones.size() == 0)
        return nullptr;
    Editor::clearBuffers();
    auto *root = new NodeDummy();
    ObjectMeshSkinned *mesh = skinned();
    if (mesh == nullptr)
        return root;
    // Not used by name again, but its lifetime must cover the getBoneTransform() reads below,
    // which are meant to see the binding pose.
    RagDollBindPose pose(mesh);
    const mat4 iworld = inverse4(mesh->getWorldTransform());
    for (const Bone &b : bones) {
        if (b.body == nullptr)
            continue;
        Body *copy_body = b.body->clone(nullptr);
        if (copy_body == nullptr)
            continue;
        auto *dummy = new ObjectDummy();
        dummy->setName(b.body->getName());
        dummy->setBody(copy_body, 1);
        const bool bound = b.bone >= 0 && b.bone < mesh->getNumBones();
        dummy->setWorldTransform(bound ? mesh->getBoneTransform(b.bone) * b.itransform
                                       : iworld * b.body->getTransform());
        root->addWorldChild(dummy);
        // update_collision() may have left joints frozen, and the exported copies should not
        // inherit that state.
        for (int i = 0; i < copy_body->getNumJoints(); i++)
            copy_body->getJoint(i)->setFrozen(0);
    }
    return root;
}

/******************************************************************************\
 *
 * Binding and the skinned object's calls
 *
\******************************************************************************/

ObjectMeshSkinned *BodyRagDoll::skinned() const {
    Object *own = getObject();
    return own != nullptr && own->getType() == Node::OBJECT_MESH_SKINNED
               ? static_cast<ObjectMeshSkinned *>(own)
               : nullptr;
}

void BodyRagDoll::bind_bones() {
    ObjectMeshSkinned *mesh = skinned();
    if (mesh == nullptr)
        return;
    // Must stay in scope while the offsets are computed, since they are defined at the binding
    // pose.
    RagDollBindPose pose(mesh);
    const int num = mesh->getNumBones();

    // Maps a mesh bone number to an index in bones, with -1 for a bone that has no body.
    Vector<int> table;
    table.resize(num);
    std::fill(table.begin(), table.end(), -1);
    for (int i = 0; i < bones.size(); i++) {
        Bone &b = bones[i];
        // The record is reset before the name lookup, so a body without a matching bone ends up
        // with -1 and identity offsets and is skipped by the later steps.
        b.bone = -1;
        b.num_childs = 0;
        b.frame_based = 1;
        b.transform = b.itransform = b.bone_transform = mat4_identity;
        b.linear_velocity = b.angular_velocity = vec3_zero;
        const int bone = mesh->findBone(b.body->getName());
        if (bone < 0) {
            Log::message("BodyRagDoll::bind_bones(): can't find \"%s\" bone\n",
                         b.body->getName());
            continue;
        }
        table[bone] = i;
        b.bone = bone;
        b.num_childs = mesh->getNumBoneChilds(bone);
        // The binding carries the body's frame onto the bone's: at the binding pose the
        // animated placement W * bone * itransform gives the body back its own transform.
        b.transform = inverse4(b.body->getTransform()) * mesh->getBoneTransform(bone);
        // With translations only, a body at x = 2 and its bone at x = 5 give a transform of +3 and
        // an itransform of -3. The bone's 5 plus -3 is the body's 2 again.
        b.itransform = inverse4(b.transform);
    }
    // Reduces num_childs to the direct children that have no body of their own. A bone with three
    // children, two of them bound, ends with 1, and write_bones() then uses
    // setBoneChildsTransform(); with all three bound it ends with 0.
    for (int i = 0; i < num; i++) {
        const int parent = mesh->getBoneParent(i);
        if (table[i] != -1 && parent >= 0 && table[parent] != -1)
            bones[table[parent]].num_childs--;
    }
}

mat4 BodyRagDoll::animated_transform(const ObjectMeshSkinned *mesh, const Bone &b) const {
    // Read from right to left: body frame to bone frame, then to object space, then to world
    // space. b.bone must be a valid number, which callers check beforehand.
    return mesh->getWorldTransform() * mesh->getBoneTransform(b.bone) * b.itransform;
}

void BodyRagDoll::write_bones(ObjectMeshSkinned *mesh) {
    const mat4 &iworld = mesh->getIWorldTransform();
    for (const Bone &b : bones) {
        // In frame-based mode a frame-based bone takes its pose from the animation, so writing it
        // back would feed the result into its own source. With the mode off, the flag of the
        // single bone is ignored.
        if (b.bone == -1 || (frame_based && b.frame_based))
            continue;
        // The inverse of animated_transform(): the dummy's world placement goes into object space,
        // and the stored offset leads from the body's frame to the bone's.
        const mat4 m = iworld * b.object->getWorldTransform() * b.transform;
        if (b.num_childs == 0)
            mesh->setBoneTransform(b.bone, m);
        else
            mesh->setBoneChildsTransform(b.bone, m);
    }
}

// Returns 0 without an object or when disabled, and 1 otherwise, even if the object is not a
// skinned mesh and nothing was updated.
int BodyRagDoll::update_bones() {
    if (getObject() == nullptr || !isEnabled())
        return 0;
    ObjectMeshSkinned *mesh = skinned();
    if (mesh == nullptr)
        return 1;
    if (frame_based) {
        const float h = PhysicsHost::get()->getFrameTime();
        for (Bone &b : bones) {
            if (b.bone == -1)
                continue;
            const mat4 a = animated_transform(mesh, b);
            BodyRigid *rigid = b.frame_based ? BodyRigid::cast(b.body) : nullptr;
            if (rigid != nullptr) {
                // A paused game has no frame time, and nothing moves.
                if (h < 1e-6f) {
                    b.linear_velocity = b.angular_velocity = vec3_zero;
                } else {
                    // The centre of mass is in the body's own space, so both placements are
                    // applied to it. If it moves 0.1 units in 0.02 seconds, the speed is 5 units
                    // per second.
                    const vec3 &c = rigid->getCenterOfMass();
                    b.linear_velocity = (a * c - b.bone_transform * c) * (1.0f / h);
                    // The turn from the last placement to this one, about an axis in world
                    // space, as the rigid body's own spin is.
                    quat d = normalize(quat(mat3(a)) * inverse(quat(mat3(b.bone_transform))));
                    vec3 axis;
                    float angle = 0.0f;
                    // Without a turn the quaternion's vector part is zero and defines no axis, so
                    // a zero axis is used and the spin becomes zero.
                    if (d.x * d.x + d.y * d.y + d.z * d.z > 0.0f)
                        d.getAxisAngle(axis, angle);
                    else
                        axis = vec3_zero;
                    // The angle is in degrees and the spin in radians per second: 90 degrees in
                    // half a second gives about 3.14.
                    b.angular_velocity = axis * (angle * 0.017453292f / h);
                }
            }
            // Stored only after the velocities are computed, because they need the previous
            // placement.
            b.bone_transform = a;
        }
    } else {
        for (Bone &b : bones) {
            // Keeps the last placement current, so the first update after switching to frame-based
            // mode does not measure speed from an old pose.
            if (b.bone != -1)
                b.bone_transform = animated_transform(mesh, b);
        }
    }
    // Comes last because it changes bone transforms that animated_transform() reads above.
    write_bones(mesh);
    return 1;
}

// Mass-weighted mean over the rigid bodies; other bodies are skipped, and zero mass gives the zero
// vector.
vec3 BodyRagDoll::get_center_of_mass() const {
    float mass = 0.0f;
    vec3 sum = vec3_zero;
    for (const Bone &b : bones) {
        if (const BodyRigid *rigid = BodyRigid::cast(b.body)) {
            mass += rigid->getMass();
            sum += rigid->getWorldCenterOfMass() * rigid->getMass();
        }
    }
    return mass > 0.0f ? sum * (1.0f / mass) : vec3_zero;
}

// Total momentum divided by total mass, so equal masses moving at +3 and -3 give zero.
vec3 BodyRagDoll::get_linear_velocity() const {
    float mass = 0.0f;
    vec3 sum = vec3_zero;
    for (const Bone &b : bones) {
        if (const BodyRigid *rigid = BodyRigid::cast(b.body)) {
            mass += rigid->getMass();
            sum += rigid->getLinearVelocity() * rigid->getMass();
        }
    }
    return mass > 0.0f ? sum * (1.0f / mass) : vec3_zero;
}

// Finds the one spin about center that best explains how the bodies move around it, by solving
// tensor * omega = moment with each body as a point mass. The bodies' own spins do not enter.
vec3 BodyRagDoll::get_angular_velocity(const vec3 &center) const {
    mat3 tensor;
    vec3 moment = vec3_zero;
    for (const Bone &b : bones) {
        if (const BodyRigid *rigid = BodyRigid::cast(b.body)) {
            const float m = rigid->getMass();
            const vec3 r = rigid->getWorldCenterOfMass() - center;
            const mat3 s = ragdollSkew(r);
            // Adds the point's inertia about center. Two unit masses at x = 1 and x = -1 together
            // add 0, 2, 2 on the diagonal: they have no inertia about the line through them.
            tensor += s * transpose(s) * m;
            moment += cross(r, rigid->getLinearVelocity()) * m;
        }
    }
    // The least-norm solution through the eigen decomposition of the symmetric tensor.
    mat3 v;
    mat3 d;
    jacobi(d, tensor, v);
    const vec3 e = d.getDiagonal();
    const float largest = std::max({std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)});
    // The negated test also catches a NaN, which a plain comparison with zero would let through.
    if (!(largest > 0.0f))
        return vec3_zero;
    vec3 omega = vec3_zero;
    for (int k = 0; k < 3; k++) {
        // An axis with almost no inertia has no measurable spin, and dividing by its eigenvalue
        // would blow up. With eigenvalues 0, 2, 2 and a moment of 2 about z, the first axis is
        // skipped and the spin is 1 about z.
        if (std::fabs(e[k]) <= RAGDOLL_SINGULAR * largest)
            continue;
        const vec3 axis = v.getColumn(k);
        omega += axis * (dot(axis, moment) / e[k]);
    }
    return omega;
}

// Fills out with three vectors for each bone of the surface: centre of mass in body space, scaled
// linear velocity, scaled angular velocity. Without an object out is left untouched; the other
// failures leave it empty.
int BodyRagDoll::get_bone_velocities(int surface, float scale, Vector<vec3> &out) const {
    if (getObject() == nullptr)
        return 0;
    out.clear();
    const ObjectMeshSkinned *mesh = skinned();
    MeshSkinned *m = mesh != nullptr ? mesh->getMeshSkinned() : nullptr;
    if (m == nullptr || surface < 0 || surface >= m->getNumSurfaces())
        return 0;
    const int num = m->getNumBones();
    // Gives each mesh bone the body that moves it. A record claims its bone's whole subtree and
    // later records overwrite earlier ones, so a body deeper in the tree keeps its part only if
    // its record follows its ancestor's.
    Vector<Body *> table;
    table.resize(num);
    std::fill(table.begin(), table.end(), nullptr);
    Vector<int> pending;
    for (const Bone &b : bones) {
        if (b.bone < 0 || b.bone >= num)
            continue;
        pending.clear();
        pending.append(b.bone);
        // The bone hierarchy is a tree: each bone is visited once per record.
        for (int count = 0; pending.size() > 0 && count < num; count++) {
            const int bone = pending[pending.size() - 1];
            pending.remove(pending.size() - 1, 1);
            table[bone] = b.body;
            for (int i = 0; i < m->getNumBoneChilds(bone); i++)
                pending.append(m->getBoneChild(bone, i));
        }
    }
    for (int i = 0; i < m->getNumSurfaceBones(surface); i++) {
        const int bone = m->getSurfaceBone(i, surface);
        const BodyRigid *rigid = bone >= 0 && bone < num ? BodyRigid::cast(table[bone]) : nullptr;
        if (rigid == nullptr) {
            // Bones without a rigid body still take three entries, so the data of surface bone i
            // starts at 3 * i.
            out.append(vec3_zero);
            out.append(vec3_zero);
            out.append(vec3_zero);
            continue;
        }
        out.append(rigid->getCenterOfMass());
        out.append(rigid->getLinearVelocity() * scale);
        out.append(rigid->getAngularVelocity() * scale);
    }
    return out.size() > 0;
}

void BodyRagDoll::update_collision(float) {
    if (getObject() == nullptr)
        return;
    // Clears the flags of the last step, because the frozen value is used as a counter below.
    for (const Bone &b : bones) {
        for (int i = 0; i < b.body->getNumJoints(); i++)
            b.body->getJoint(i)->setFrozen(0);
    }
    if (frame_based) {
        for (const Bone &b : bones) {
            if (!b.frame_based)
                continue;
            for (int i = 0; i < b.body->getNumJoints(); i++) {
                Joint *joint = b.body->getJoint(i);
                // Counts how many of the joint's bodies are frame-based: 2 means the animation
                // moves both ends, so there is nothing for the joint to solve.
                joint->setFrozen(joint->isFrozen() + 1);
            }
        }
        for (const Bone &b : bones) {
            for (int i = 0; i < b.body->getNumJoints(); i++) {
                Joint *joint = b.body->getJoint(i);
                // A joint is met once from each of its bodies. The mark 3 tells the second visit
                // that the joint is done; writing 1 at once would make that visit clear it. A
                // joint between two frame-based bodies goes 0, 1, 2, 3 and finally 1, while one
                // with a single frame-based end goes back to 0.
                if (joint->isFrozen() == 2) {
                    joint->reset();
                    joint->setFrozen(3);
                } else if (joint->isFrozen() != 3) {
                    joint->setFrozen(0);
                }
            }
        }
        for (const Bone &b : bones) {
            for (int i = 0; i < b.body->getNumJoints(); i++) {
                Joint *joint = b.body->getJoint(i);
                if (joint->isFrozen() == 3)
                    joint->setFrozen(1);
            }
        }
        if (skinned() != nullptr) {
            for (const Bone &b : bones) {
                if (!b.frame_based || b.bone == -1)
                    continue;
                b.body->setVelocityTransform(b.bone_transform);
                if (BodyRigid *rigid = BodyRigid::cast(b.body)) {
                    // Uses the velocities from the last update_bones(), set after
                    // setVelocityTransform() so that these values stand.
                    rigid->setLinearVelocity(b.linear_velocity);
                    rigid->setAngularVelocity(b.angular_velocity);
                }
            }
        }
    }
    if (rigidity > 1e-6f) {
        // All three are taken before the loop, since it changes the velocities they are computed
        // from.
        const vec3 c = get_center_of_mass();
        const vec3 v = get_linear_velocity();
        const vec3 w = get_angular_velocity(c);
        for (const Bone &b : bones) {
            BodyRigid *rigid = BodyRigid::cast(b.body);
            if (rigid == nullptr)
                continue;
            // The velocity this body would have if the whole doll were one rigid piece. Rigidity
            // sets how far it is pulled there: from 4 towards 10 at 0.25 gives 5.5, and 1 gives
            // the full 10.
            const vec3 target = v + cross(w, rigid->getWorldCenterOfMass() - c);
            rigid->setLinearVelocity(lerp(rigid->getLinearVelocity(), target, rigidity));
            rigid->setAngularVelocity(lerp(rigid->getAngularVelocity(), w, rigidity));
        }
    }
}

/******************************************************************************\
 *
 * Hooks
 *
\******************************************************************************/

void BodyRagDoll::update_object() {
    Object *own = getObject();
    if (own == nullptr)
        return;
    if (own->getType() == Node::OBJECT_MESH_SKINNED) {
        bind_bones();
        return;
    }
    Log::error("BodyRagDoll::update_object(): can't set %s to %s\n", getTypeName(),
               own->getTypeName());
    // Detaches the unsuitable object. The null test at the top ends the call should this hook run
    // again for the detachment.
    setObject(nullptr, 1);
}

void BodyRagDoll::update_enabled() {
    const int enable = isEnabled();
    for (Bone &b : bones)
        b.object->setEnabled(enable);
}

void BodyRagDoll::update_gravity() {
    for (Bone &b : bones)
        b.body->setGravity(isGravity());
}

void BodyRagDoll::update_transform(int mode) {
    if (!PhysicsHost::get()->isWorldLoaded())
        return;
    Body::update_transform(mode);
    // Only frame-based bones follow the object here; simulated bodies keep their own place in the
    // world.
    ObjectMeshSkinned *mesh = frame_based ? skinned() : nullptr;
    if (mesh == nullptr)
        return;
    for (Bone &b : bones) {
        if (!b.frame_based || b.bone == -1)
            continue;
        const mat4 s = animated_transform(mesh, b);
        // Mode 2 only flushes the body's transform and leaves bone_transform at the earlier
        // placement.
        if (mode == 2) {
            b.body->flushTransform();
            continue;
        }
        if (mode == 1)
            b.body->setPreserveTransform(s);
        else
            b.body->setTransform(s);
        // Makes the new placement the starting point for update_bones(). Otherwise moving the
        // object by 10 units would appear as a speed of 10 divided by the frame time.
        b.bone_transform = s;
        b.body->flushTransform();
    }
}

void BodyRagDoll::update_shapes() {
    // The rag doll holds no shapes itself, as they belong to the bone bodies. The loop relies on a
    // deleted shape leaving this body's list.
    while (getNumShapes() > 0) {
        Log::error("BodyRagDoll::update_shapes(): can't create shape\n");
        delete getShape(getNumShapes() - 1);
    }
}

void BodyRagDoll::update_bounds() {
    Body::update_bounds();
    for (const Bone &b : bones) {
        const BoundBox &box = b.body->getWorldBoundBox();
        // Invalid boxes are skipped so they cannot distort the union, and the sphere is derived
        // only once the box is complete.
        if (box.isValid())
            bound_box.expand(box);
    }
    bound_sphere.set(bound_box);
}
