// ObjectMeshSkinned: the mesh handle and the instance, playback and the controlled update,
// cloning, and the animation operations forwarded to the object's instance.

#include "objects/ObjectMeshSkinned.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "physics/BodyRagDoll.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderManager.h"
#include "render/resources/MeshSkinned.h"
#include "world/NodeBoxSize.h"

#include <cmath>
#include <cstring>

namespace {

// Turns calls on a scene node into calls on a shared mesh, adding the instance number that selects
// this object's own pose. That number is taken when a mesh is bound or an object is cloned, and
// given back before another mesh is bound or the object dies. Without one, the animation calls do
// nothing or return a neutral value. An update moves the time, poses the instance, lets a
// controlled object overwrite bones from its parent, then hands over to a ragdoll if there is one.
// Later steps write over the pose left by earlier ones, so their order matters.
FactoryCreator<Node, ObjectMeshSkinned> object_mesh_skinned_creator(Node::OBJECT_MESH_SKINNED);

// What a refused bone query answers.
const mat4 object_mesh_skinned_identity = [] {
    mat4 m;
    m.setIdentity();
    return m;
}();

} // namespace

ObjectMeshSkinned::ObjectMeshSkinned() : Object(OBJECT_MESH_SKINNED) {}

ObjectMeshSkinned::ObjectMeshSkinned(const char *name, int unique)
    : Object(OBJECT_MESH_SKINNED) {
    bind_mesh(name, unique);
}

// The destructor body runs before the members are destroyed, so the mesh handle is still held when
// the instance is given back through it.
ObjectMeshSkinned::~ObjectMeshSkinned() {
    release_instance();
}

/* The mesh and the instance.
 */

MeshSkinned *ObjectMeshSkinned::getMeshSkinned() const {
    return mesh.getForce();
}

// An instance of -1 means there is nothing to animate. Callers test the result for null and need
// no separate test of the instance.
MeshSkinned *ObjectMeshSkinned::animated() const {
    return instance != -1 ? getMeshSkinned() : nullptr;
}

void ObjectMeshSkinned::release_instance() {
    if (MeshSkinned *m = animated())
        m->releaseInstance(instance);
    // Resetting to -1 makes a second call harmless: animated() then answers null and nothing is
    // released twice.
    instance = -1;
}

// An object that takes another mesh gives its old instance back first, so that reloading a
// world or a state into one object does not leave instances behind in the mesh.
void ObjectMeshSkinned::bind_mesh(const char *mesh_name, int unique) {
    // Must come before the handle changes: the instance number has meaning only in the mesh that
    // issued it.
    release_instance();
    name = mesh_name != nullptr ? mesh_name : "";
    RenderManager *manager = engine_globals.render_manager;
    if (manager != nullptr)
        mesh = manager->loadMeshSkinned(name.get(), unique);
    else
        mesh.clear();
    // If the load gave no mesh, the instance stays at the -1 left by release_instance, and the
    // object behaves as one without a mesh.
    if (MeshSkinned *m = getMeshSkinned())
        instance = m->addInstance();
    // The bone map is indexed by this object's own bones, so a new mesh makes it stale. Clearing
    // the controller as well makes the next controlled update build it again.
    controller = nullptr;
    bone_map.clear();
    // These two come last because the surface count is read from the mesh, and the bounds from the
    // mesh and its instance.
    update_surfaces();
    update_spatial();
}

int ObjectMeshSkinned::get_num_surfaces() const {
    const MeshSkinned *m = getMeshSkinned();
    return m != nullptr ? m->getNumSurfaces() : 0;
}

// The bone count belongs to the mesh, but the check goes through animated(), so an object without
// an instance is refused too, silently, without a log line.
MeshSkinned *ObjectMeshSkinned::checked_bone(const char *function, int bone) const {
    return checked(function, "bone", bone, [](const MeshSkinned *m) { return m->getNumBones(); });
}

// Buffers are counted per instance, so the same buffer number can be valid for one object and
// refused for another that shares the mesh.
MeshSkinned *ObjectMeshSkinned::checked_buffer(const char *function, int buffer) const {
    return checked(function, "buffer", buffer,
                   [this](const MeshSkinned *m) { return m->getNumBuffers(instance); });
}

/* Playback.
 */

void ObjectMeshSkinned::setTime(float value) {
    // Only the stored time changes here. The pose follows when a playing object next runs
    // advance(); a stopped one needs setFrame to show another frame.
    if (node_value_check("ObjectMeshSkinned::setTime", "time", value))
        time = value;
}

void ObjectMeshSkinned::setSpeed(float value) {
    if (node_value_check("ObjectMeshSkinned::setSpeed", "speed", value))
        speed = value;
}

// Answers 0 without an instance, which play() and advance() treat like a single frame: nothing to
// move through.
int ObjectMeshSkinned::animated_frames() const {
    const MeshSkinned *m = animated();
    return m != nullptr ? m->getNumFrames(instance) : 0;
}

void ObjectMeshSkinned::play() {
    int frames = animated_frames();
    // Time is moved only when playback was stopped, so calling play() on a running animation does
    // not make it jump. With 11 frames, a stopped object at time 0 and speed -1 starts from 10.
    if (!playing && frames > 1) {
        float last = float(frames - 1);
        if (speed > 0.0f && time > last - 1e-6f)
            time = 0.0f;
        else if (speed < 0.0f && time < 1e-6f)
            time = last;
    }
    // Set even with no mesh or a single frame. advance() then returns early, and playback begins
    // once there are at least two frames.
    playing = 1;
}

void ObjectMeshSkinned::setControlled(int enable) {
    // Any nonzero value counts as on. Dropping the map here costs one rebuild by name at the next
    // controlled update.
    controlled = enable != 0;
    controller = nullptr;
    bone_map.clear();
}

// Without loop the playback stops exactly on the end it ran past; with loop the time wraps
// into [0, frames - 1] from either side.
void ObjectMeshSkinned::advance(float ifps) {
    int frames = animated_frames();
    if (!playing || frames < 2)
        return;
    // The wrap length is the last frame number, not the frame count, so in a loop the last frame
    // and frame 0 are the same moment. With 11 frames, last is 10 and a time of 10.5 wraps to 0.5.
    float last = float(frames - 1);
    float t = speed * ifps + time;
    // A huge speed passes the float range, where a looped wrap is lost: it starts over.
    if (loop && !std::isfinite(t))
        t = 0.0f;
    // A time exactly on 0 or on the last frame belongs to neither outer branch, so playback
    // without loop stops only at the update that would pass the end.
    if (t < 0.0f) {
        if (loop) {
            // Ceil of a negative quotient rounds toward zero, which leaves a remainder between
            // -last and 0. With last 10, t = -13 gives ceil(-1.3) = -1, a remainder of -3 and a
            // time of 7.
            time = last + (t - std::ceil(t / last) * last);
        } else {
            time = 0.0f;
            // The end pose has to be set here, because clearing playing makes the setFrame at the
            // bottom skip this update.
            setFrame(0.0f, -1, -1);
            playing = 0;
        }
    } else if (t > last) {
        if (loop) {
            time = std::fmod(t, last);
        } else {
            time = last;
            setFrame(last, -1, -1);
            playing = 0;
        }
    } else {
        time = t;
    }
    if (playing)
        setFrame(time, -1, -1);
}

// The bone map is built when the parent changes; an entry past the controller's bones (its
// mesh changed since) is passed over.
void ObjectMeshSkinned::update_controller() {
    Node *parent = getParent();
    // A parent that is not a skinned mesh leaves the controller null, so it is examined again at
    // each controlled update. No parent and no controller compare equal and skip the block.
    if (parent != controller) {
        controller = nullptr;
        bone_map.clear();
        ObjectMeshSkinned *skinned = parent != nullptr && parent->getType() == OBJECT_MESH_SKINNED
                                         ? dynamic_cast<ObjectMeshSkinned *>(parent)
                                         : nullptr;
        if (skinned != nullptr) {
            controller = skinned;
            int num = getNumBones();
            bone_map.resize(num);
            // Bones are matched by name, so the two meshes may number them differently. A name the
            // parent lacks is stored as -1.
            for (int i = 0; i < num; i++)
                bone_map[i] = short(skinned->findBone(getBoneName(i)));
        }
    }
    if (controller == nullptr)
        return;
    // Fetched anew at each update, since the controller may have taken another mesh or lost its
    // instance while the map stayed the same.
    MeshSkinned *source = controller->animated();
    if (source == nullptr)
        return;
    ShortVector<int> bones;
    ShortVector<mat4> transforms;
    for (int i = 0; i < bone_map.size(); i++) {
        int bone = bone_map[i];
        // With a map of 4, -1, 0 and a parent of 3 bones, own bones 0 and 1 are skipped and only
        // own bone 2 is written, from the parent's bone 0.
        if (bone == -1 || bone >= source->getNumBones())
            continue;
        bones.append(i);
        // The matrix is copied from the parent's object space into this object's without
        // conversion, so a pose lines up in the world only as far as the two nodes do.
        transforms.append(source->getBoneTransform(bone, controller->instance));
    }
    // Written in one call, so the decals are marked once rather than once per bone.
    if (bones.size() > 0)
        setBoneTransforms(bones.get(), transforms.get(), bones.size());
}

void ObjectMeshSkinned::update(float ifps) {
    // Time stands still while updates are skipped; the missed interval is not added later.
    if (!need_update())
        return;
    // The frame is set before the controller copies its bones, because a directly set bone lasts
    // only until the next blend. In the other order the blend would replace the copied bones.
    advance(ifps);
    if (controlled)
        update_controller();
    Object::update(ifps);
    // A ragdoll takes the animated bones and writes back the ones it simulates.
    if (Body *own = getBody(); own != nullptr && own->getType() == Body::BODY_RAG_DOLL)
        static_cast<BodyRagDoll *>(own)->update_bones();
}

/* Cloning: the clone shares the mesh with an instance of its own, carrying the current
 * layer's animation, the playback and the pose; layers, weights and buffers stay behind.
 */

Node *ObjectMeshSkinned::clone() const {
    ObjectMeshSkinned *clone = new ObjectMeshSkinned();
    clone->name = name;
    // The handle is copied instead of loading by name, so a clone of an object with a private mesh
    // shares that private copy.
    clone->mesh = mesh;
    if (MeshSkinned *m = clone->getMeshSkinned())
        clone->instance = m->addInstance();
    clone->update_surfaces();
    clone->loop = loop;
    clone->setControlled(controlled);
    clone->time = time;
    clone->speed = speed;
    const char *animation = getAnimation();
    // An animation with the mesh's own name is the mesh's own animation and needs no call.
    if (animation != nullptr && std::strcmp(animation, name.get()) != 0)
        clone->setAnimation(animation);
    // Bones are written after the animation is chosen, since a later blend would replace them.
    for (int i = 0; i < getNumBones(); i++)
        clone->setBoneTransform(i, getBoneTransform(i));
    // Assigned directly instead of through play(), which could rewind the copied time.
    clone->playing = playing;
    return copy(clone);
}

/* Layers and animations.
 */

int ObjectMeshSkinned::addLayer() {
    MeshSkinned *m = animated();
    return m != nullptr ? m->addLayer(instance) : -1;
}

void ObjectMeshSkinned::removeLayer(int layer) {
    if (MeshSkinned *m = checked("removeLayer", "layer", layer, [this](const MeshSkinned *m) {
            return m->getNumLayers(instance);
        }))
        m->removeLayer(layer, instance);
}

void ObjectMeshSkinned::setNumLayers(int num) {
    if (MeshSkinned *m = animated())
        m->setNumLayers(num, instance);
}

int ObjectMeshSkinned::getNumLayers() const {
    const MeshSkinned *m = animated();
    return m != nullptr ? m->getNumLayers(instance) : 0;
}

void ObjectMeshSkinned::setLayer(int layer) {
    if (MeshSkinned *m = checked("setLayer", "layer", layer, [this](const MeshSkinned *m) {
            return m->getNumLayers(instance);
        }))
        m->setLayer(layer, instance);
}

int ObjectMeshSkinned::getLayer() const {
    const MeshSkinned *m = animated();
    return m != nullptr ? m->getLayer(instance) : 0;
}

void ObjectMeshSkinned::setWeight(float weight) {
    if (MeshSkinned *m = animated())
        m->setWeight(weight, instance);
}

float ObjectMeshSkinned::getWeight() const {
    const MeshSkinned *m = animated();
    return m != nullptr ? m->getWeight(instance) : 0.0f;
}

// An answer of 0 can also mean that the object has no instance.
int ObjectMeshSkinned::setAnimation(const char *animation) {
    MeshSkinned *m = animated();
    return m != nullptr ? m->setAnimation(animation, instance) : 0;
}

const char *ObjectMeshSkinned::getAnimation() const {
    const MeshSkinned *m = animated();
    return m != nullptr ? m->getAnimation(instance) : nullptr;
}

void ObjectMeshSkinned::setAnimationID(int id) {
    MeshSkinned *m = animated();
    if (m == nullptr)
        return;
    // The value -1 passes on purpose, as it selects the mesh's own animation. With 3 loaded
    // animations the accepted numbers are -1 to 2.
    if (id < -1 || id >= m->getNumAnimations()) {
        Log::error("ObjectMeshSkinned::setAnimationID(): bad animation number %d\n", id);
        return;
    }
    m->setAnimationID(id, instance);
}

int ObjectMeshSkinned::getNumAnimations() const {
    const MeshSkinned *m = animated();
    return m != nullptr ? m->getNumAnimations() : 0;
}

// The answer -1 has two meanings, the mesh's own animation or no instance; getMeshSkinned() tells
// them apart.
int ObjectMeshSkinned::getAnimationID() const {
    const MeshSkinned *m = animated();
    return m != nullptr ? m->getAnimationID(instance) : -1;
}

int ObjectMeshSkinned::getNumFrames() const {
    return animated_frames();
}

float ObjectMeshSkinned::setFrame(float frame, int from, int to) {
    MeshSkinned *m = animated();
    if (m == nullptr)
        return 0.0f;
    float ret = m->setFrame(frame, from, to, instance);
    // Decals are fitted to the posed surface, so they must be marked whenever the pose moves.
    // Playback reaches this through advance().
    invalidateObjectDecals();
    return ret;
}

float ObjectMeshSkinned::getFrameTime() const {
    const MeshSkinned *m = animated();
    return m != nullptr ? m->getFrameTime(instance) : 0.0f;
}

int ObjectMeshSkinned::getFrameFrom() const {
    const MeshSkinned *m = animated();
    return m != nullptr ? m->getFrameFrom(instance) : -1;
}

int ObjectMeshSkinned::getFrameTo() const {
    const MeshSkinned *m = animated();
    return m != nullptr ? m->getFrameTo(instance) : -1;
}

void ObjectMeshSkinned::getFrame() {
    if (MeshSkinned *m = animated())
        m->getFrame(instance);
}

void ObjectMeshSkinned::clearFrame() {
    if (MeshSkinned *m = animated())
        m->clearFrame(instance);
}

/* Buffers.
 */

int ObjectMeshSkinned::addBuffer() {
    MeshSkinned *m = animated();
    return m != nullptr ? m->addBuffer(instance) : -1;
}

void ObjectMeshSkinned::removeBuffer(int buffer) {
    if (MeshSkinned *m = checked_buffer("removeBuffer", buffer))
        m->removeBuffer(buffer, instance);
}

void ObjectMeshSkinned::setNumBuffers(int num) {
    // A negative count is held to 0 before it reaches the mesh.
    if (MeshSkinned *m = animated())
        m->setNumBuffers(num < 0 ? 0 : num, instance);
}

int ObjectMeshSkinned::getNumBuffers() const {
    const MeshSkinned *m = animated();
    return m != nullptr ? m->getNumBuffers(instance) : 0;
}

// Layer -1 is the blended frame; any other must be a layer of the instance.
void ObjectMeshSkinned::setBuffer(int buffer, int layer) {
    MeshSkinned *m = checked_buffer("setBuffer", buffer);
    // Layer -1 skips the range check, which would log it as bad. The buffer is tested first, so a
    // bad buffer produces one message and the layer is not looked at.
    if (m != nullptr && (layer == -1 || checked("setBuffer", "layer", layer, [this](auto *m) {
                             return m->getNumLayers(instance);
                         })))
        m->setBuffer(buffer, layer, instance);
}

void ObjectMeshSkinned::getBuffer(int buffer, int layer) {
    MeshSkinned *m = checked_buffer("getBuffer", buffer);
    if (m != nullptr && (layer == -1 || checked("getBuffer", "layer", layer, [this](auto *m) {
                             return m->getNumLayers(instance);
                         })))
        m->getBuffer(buffer, layer, instance);
}

void ObjectMeshSkinned::clearBuffer(int buffer) {
    if (MeshSkinned *m = checked_buffer("clearBuffer", buffer))
        m->clearBuffer(buffer, instance);
}

void ObjectMeshSkinned::copyBuffer(int dest, int src) {
    // A passed check proves that the mesh and the instance exist, so animated() can be used
    // without another null test. The first bad number ends the chain, leaving dest untouched.
    if (checked_buffer("copyBuffer", dest) && checked_buffer("copyBuffer", src))
        animated()->copyBuffer(dest, src, instance);
}

void ObjectMeshSkinned::inverseBuffer(int dest, int src) {
    if (checked_buffer("inverseBuffer", dest) && checked_buffer("inverseBuffer", src))
        animated()->inverseBuffer(dest, src, instance);
}

void ObjectMeshSkinned::lerpBuffer(int dest, int src0, int src1, float k) {
    if (checked_buffer("lerpBuffer", dest) && checked_buffer("lerpBuffer", src0) &&
        checked_buffer("lerpBuffer", src1))
        animated()->lerpBuffer(dest, src0, src1, k, instance);
}

void ObjectMeshSkinned::mulBuffer(int dest, int src0, int src1, float k) {
    if (checked_buffer("mulBuffer", dest) && checked_buffer("mulBuffer", src0) &&
        checked_buffer("mulBuffer", src1))
        animated()->mulBuffer(dest, src0, src1, k, instance);
}

/* Bones.
 */

int ObjectMeshSkinned::getNumBones() const {
    // Needs only the mesh, as do findBone and the surface count; the queries that take a bone
    // number also need an instance.
    const MeshSkinned *m = getMeshSkinned();
    return m != nullptr ? m->getNumBones() : 0;
}

int ObjectMeshSkinned::findBone(const char *bone) const {
    const MeshSkinned *m = getMeshSkinned();
    return m != nullptr ? m->findBone(bone) : -1;
}

const char *ObjectMeshSkinned::getBoneName(int bone) const {
    const MeshSkinned *m = checked_bone("getBoneName", bone);
    return m != nullptr ? m->getBoneName(bone) : nullptr;
}

int ObjectMeshSkinned::getBoneParent(int bone) const {
    const MeshSkinned *m = checked_bone("getBoneParent", bone);
    return m != nullptr ? m->getBoneParent(bone) : -1;
}

int ObjectMeshSkinned::getNumBoneChilds(int bone) const {
    const MeshSkinned *m = checked_bone("getNumBoneChilds", bone);
    return m != nullptr ? m->getNumBoneChilds(bone) : 0;
}

int ObjectMeshSkinned::getBoneChild(int bone, int child) const {
    const MeshSkinned *m = checked_bone("getBoneChild", bone);
    if (m == nullptr)
        return -1;
    // The child argument is a position among this bone's children, not a bone number: a bone with
    // two children accepts 0 and 1.
    if (child < 0 || child >= m->getNumBoneChilds(bone)) {
        Log::error("ObjectMeshSkinned::getBoneChild(): bad child number %d\n", child);
        return -1;
    }
    return m->getBoneChild(bone, child);
}

void ObjectMeshSkinned::setBoneTransform(int bone, const mat4 &transform) {
    if (MeshSkinned *m = checked_bone("setBoneTransform", bone)) {
        m->setBoneTransform(bone, transform, instance);
        invalidateObjectDecals();
    }
}

void ObjectMeshSkinned::setBoneChildsTransform(int bone, const mat4 &transform) {
    if (MeshSkinned *m = checked_bone("setBoneChildsTransform", bone)) {
        m->setBoneChildsTransform(bone, transform, instance);
        invalidateObjectDecals();
    }
}

void ObjectMeshSkinned::setBoneTransforms(const int *bones, const mat4 *transforms, int num) {
    MeshSkinned *m = animated();
    if (m == nullptr)
        return;
    // All numbers are checked before anything is written, so one bad entry rejects the whole set.
    // In a mesh of 40 bones, the list 0, 99, 1 moves none of them.
    for (int i = 0; i < num; i++) {
        if (!checked_bone("setBoneTransforms", bones[i]))
            return;
    }
    m->setBoneTransforms(bones, transforms, num, instance);
    invalidateObjectDecals();
}

const mat4 &ObjectMeshSkinned::getBoneTransform(int bone) const {
    MeshSkinned *m = checked_bone("getBoneTransform", bone);
    // The method returns a reference, so the refused case needs an object that outlives the call;
    // a local matrix would not.
    return m != nullptr ? m->getBoneTransform(bone, instance) : object_mesh_skinned_identity;
}

void ObjectMeshSkinned::setWorldBoneTransform(int bone, const mat4 &transform) {
    // The inverse world matrix goes on the left to bring the transform into object space. For an
    // unrotated, unscaled object at x = 10, a world position of x = 12 becomes x = 2.
    setBoneTransform(bone, getIWorldTransform() * transform);
}

void ObjectMeshSkinned::setWorldBoneChildsTransform(int bone, const mat4 &transform) {
    setBoneChildsTransform(bone, getIWorldTransform() * transform);
}

mat4 ObjectMeshSkinned::getWorldBoneTransform(int bone) const {
    // For a refused bone the identity makes this the object's own world transform, not a world
    // identity.
    return getWorldTransform() * getBoneTransform(bone);
}

void ObjectMeshSkinned::setFrameBoneTransform(int bone, const mat4 &transform) {
    if (MeshSkinned *m = checked_bone("setFrameBoneTransform", bone)) {
        m->setFrameBoneTransform(bone, transform, instance);
        invalidateObjectDecals();
    }
}

mat4 ObjectMeshSkinned::getFrameBoneTransform(int bone) const {
    const MeshSkinned *m = checked_bone("getFrameBoneTransform", bone);
    return m != nullptr ? m->getFrameBoneTransform(bone, instance) : object_mesh_skinned_identity;
}

int ObjectMeshSkinned::isFrameBoneTransform(int bone) const {
    const MeshSkinned *m = checked_bone("isFrameBoneTransform", bone);
    return m != nullptr && m->isFrameBoneTransform(bone, instance);
}

void ObjectMeshSkinned::setBufferBoneTransform(int buffer, int bone, const mat4 &transform) {
    if (checked_buffer("setBufferBoneTransform", buffer) &&
        checked_bone("setBufferBoneTransform", bone))
        animated()->setBufferBoneTransform(buffer, bone, transform, instance);
}

mat4 ObjectMeshSkinned::getBufferBoneTransform(int buffer, int bone) const {
    if (checked_buffer("getBufferBoneTransform", buffer) &&
        checked_bone("getBufferBoneTransform", bone))
        return animated()->getBufferBoneTransform(buffer, bone, instance);
    return object_mesh_skinned_identity;
}

int ObjectMeshSkinned::isBufferBoneTransform(int buffer, int bone) const {
    // The short circuit keeps animated() from being used unless both numbers passed; a refused one
    // answers 0.
    return checked_buffer("isBufferBoneTransform", buffer) &&
           checked_bone("isBufferBoneTransform", bone) &&
           animated()->isBufferBoneTransform(buffer, bone, instance);
}
