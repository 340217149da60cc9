// MeshSkinned animation instances: slots, layers, the attached animations, sampling frames,
// blending layers into the final frame, bone matrices, bone overrides and per-surface bone data.
#include "render/resources/MeshSkinned.h"

#include "corelib/Clamp.h"
#include "corelib/Log.h"
#include "corelib/VectorStack.h"
#include "math/MathLib.h"
#include "math/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

/* Visits the marked bones and every bone below them in the children lists, in bone order from
 * `from`. A bone's children come after it, so one pass reaches the whole hierarchy without
 * recursion, however deep. A bone added after the bind frame is in no children list: it is
 * reached only when marked itself.
 */
template <class Visit>
void walkDown(const ShortVector<MeshSkinnedBone> &bones, Vector<unsigned char> &marked, int from,
              Visit visit) {
    for (int bone = from; bone < bones.size(); bone++) {
        if (!marked[bone])
            continue;
        visit(bone);
        for (int child : bones[bone].childs)
            marked[child] = 1;
    }
}

constexpr float ANIMATION_EPSILON = 1e-6f;

mat4 identity_matrix() {
    mat4 m;
    m.setIdentity();
    return m;
}

// Grows a per-bone list to num entries of value; existing entries stay.
template <class Type>
void grow(ShortVector<Type> &list, int num, const Type &value) {
    while (list.size() < num)
        list.append(value);
}

}  // namespace

/******************************************************************************\
*
* Interpolation
*
\******************************************************************************/

void MeshSkinned::lerp_bone(MeshSkinnedTransform &dest, const MeshSkinnedTransform &a,
                            const MeshSkinnedTransform &b, float k) {
    if (k < ANIMATION_EPSILON) {
        dest = a;
        return;
    }
    if (k > 0.999999f) {
        dest = b;
        return;
    }
    quat ra = a.rotation, rb = b.rotation;
    dest.position = a.position * (1.0f - k) + b.position * k;
    float d = ra.x * rb.x + ra.y * rb.y + ra.z * rb.z + ra.w * rb.w;
    float cosine = std::fabs(d), wa, wb;
    if (cosine >= 0.999999f) {
        // Nearly equal rotations: the sine below would vanish.
        wa = 1.0f - k;
        wb = k;
    } else {
        float theta = fast_acos(cosine);
        float inverse = fast_rcp(fast_sin(theta));
        wa = fast_sin((1.0f - k) * theta) * inverse;
        wb = fast_sin(k * theta) * inverse;
    }
    if (d < 0.0f)
        wb = -wb;
    for (int i = 0; i < 4; i++)
        dest.rotation[i] = ra[i] * wa + rb[i] * wb;
}

/******************************************************************************\
*
* Instances
*
\******************************************************************************/

void MeshSkinned::free_surface_states(MeshSkinnedInstance &instance) {
    for (MeshSkinnedSurfaceState &state : instance.surfaces) {
        delete[] state.bone_data;
        delete[] state.points;
        delete[] state.planes;
        delete state.tree;
        state.tree = nullptr;
        state.bone_data = state.points = state.planes = nullptr;
    }
    instance.surfaces.clear();
}

// Fresh states marked dirty, so the first query fills the bone data from the current bones.
void MeshSkinned::reset_surface_states(MeshSkinnedInstance &instance) const {
    free_surface_states(instance);
    instance.surfaces.resize(surfaces.size());
    for (int i = 0; i < surfaces.size(); i++) {
        MeshSkinnedSurfaceState &state = instance.surfaces[i];
        state = MeshSkinnedSurfaceState();
        state.flags = MeshSkinnedSurfaceState::ENABLED | MeshSkinnedSurfaceState::DIRTY;
        state.bone_data = new vec4[getNumSurfaceBoneVectors(i)];
    }
}

void MeshSkinned::update_instance_surfaces() {
    for (MeshSkinnedInstance *instance : instances)
        reset_surface_states(*instance);
}

void MeshSkinned::grow_instance_bones(MeshSkinnedInstance &instance) const {
    int num = getNumBones();
    MeshSkinnedTransform identity = MeshSkinnedTransform::identity();
    for (MeshSkinnedLayer &layer : instance.layers) {
        grow(layer.transforms, num, identity);
        grow(layer.flags, num, (unsigned char)0);
    }
    for (MeshSkinnedBuffer &buffer : instance.buffers) {
        grow(buffer.transforms, num, identity);
        grow(buffer.flags, num, (unsigned char)0);
    }
    grow(instance.frame, num, identity);
    grow(instance.frame_weights, num, 0.0f);
    grow(instance.frame_flags, num, (unsigned char)0);
    grow(instance.bones, num, identity_matrix());
    grow(instance.skin, num, identity_matrix());
}

int MeshSkinned::addInstance() {
    for (int id = 0; id < instances.size(); id++) {
        MeshSkinnedInstance &instance = *instances[id];
        if (!(instance.flags & MeshSkinnedInstance::FREE))
            continue;
        instance.flags = MeshSkinnedInstance::LAYERS_DIRTY | MeshSkinnedInstance::BOUNDS_DIRTY |
                         MeshSkinnedInstance::BONES_DIRTY;
        instance.layer = 0;
        setNumLayers(1, id);
        setFrame(0.0f, -1, -1, id);
        return id;
    }
    MeshSkinnedInstance *instance = new MeshSkinnedInstance();
    grow_instance_bones(*instance);
    reset_surface_states(*instance);
    instances.append(instance);
    int id = instances.size() - 1;
    setNumLayers(1, id);
    setFrame(0.0f, -1, -1, id);
    return id;
}

void MeshSkinned::allocateInstances(int num) {
    for (int i = instances.size(); i < num; i++)
        addInstance();
}

void MeshSkinned::releaseInstance(int id) {
    instances[id]->flags |= MeshSkinnedInstance::FREE;
}

/******************************************************************************\
*
* Layers
*
\******************************************************************************/

MeshSkinnedLayer &MeshSkinned::current_layer(int id) const {
    MeshSkinnedInstance &instance = *instances[id];
    return instance.layers[instance.layer];
}

void MeshSkinned::reset_layer(MeshSkinnedLayer &layer) const {
    layer.weight = 0.0f;
    layer.animation = const_cast<MeshSkinnedAnimation *>(&base);
    layer.time = 0.0f;
    layer.from = layer.to = -1;
    reset_buffer(layer);
}

int MeshSkinned::addLayer(int id) {
    MeshSkinnedInstance &instance = *instances[id];
    instance.flags |= MeshSkinnedInstance::LAYERS_DIRTY;
    MeshSkinnedLayer layer;
    reset_layer(layer);
    instance.layers.append(layer);
    if (instance.layers.size() == 1) {
        instance.layer = 0;
        instance.layers[0].weight = 1.0f;
    }
    return instance.layers.size() - 1;
}

// An instance always keeps one layer, and its current index stays inside the list.
void MeshSkinned::removeLayer(int layer, int id) {
    MeshSkinnedInstance &instance = *instances[id];
    if (instance.layers.size() == 1) {
        setNumLayers(1, id);
        return;
    }
    instance.flags |= MeshSkinnedInstance::LAYERS_DIRTY;
    instance.layers.remove(layer, 1);
    instance.layer = std::min(instance.layer, instance.layers.size() - 1);
}

void MeshSkinned::setNumLayers(int num, int id) {
    MeshSkinnedInstance &instance = *instances[id];
    instance.flags |= MeshSkinnedInstance::LAYERS_DIRTY;
    instance.layers.resize(std::max(num, 1));
    for (MeshSkinnedLayer &layer : instance.layers)
        reset_layer(layer);
    instance.layer = 0;
    instance.layers[0].weight = 1.0f;
}

void MeshSkinned::setLayer(int layer, int id) {
    instances[id]->layer = layer;
}

void MeshSkinned::setWeight(float weight, int id) {
    current_layer(id).weight = clampAtLeast(weight, 0.0f);
}

float MeshSkinned::getWeight(int id) const {
    return current_layer(id).weight;
}

/******************************************************************************\
*
* Animations
*
\******************************************************************************/

int MeshSkinned::attach_animation(MeshSkinnedAnimation *animation) {
    animation->bone_map.resize(animation->bones.size());
    int found = 0;
    for (int i = 0; i < animation->bones.size(); i++) {
        animation->bone_map[i] = findBone(animation->bones[i].name);
        found |= animation->bone_map[i] != -1;
    }
    if (!found) {
        Log::error("MeshSkinned::setAnimation(): can't find bones in \"%s\" animation\n",
                   animation->name);
        return -1;
    }
    animation_map.append(String(animation->name))->data = animations.size();
    animations.append(animation);
    return animations.size() - 1;
}

int MeshSkinned::setAnimation(const char *name, int id) {
    MeshSkinnedLayer &layer = current_layer(id);
    if (name && std::strcmp(layer.animation->name, name) == 0)
        return 1;
    if (!name || std::strcmp(name, base.name) == 0) {
        layer.animation = &base;
        return 1;
    }
    if (auto *node = animation_map.find(String(name))) {
        layer.animation = animations[node->data];
        return 1;
    }
    MeshSkinnedAnimation *animation = new MeshSkinnedAnimation();
    if (!load(name, *animation) || attach_animation(animation) == -1) {
        free_animation(*animation);
        delete animation;
        layer.animation = &base;
        return 0;
    }
    layer.animation = animation;
    return 1;
}

const char *MeshSkinned::getAnimation(int id) const {
    return current_layer(id).animation->name;
}

void MeshSkinned::setAnimationID(int animation, int id) {
    current_layer(id).animation = animation == -1 ? &base : animations[animation];
}

int MeshSkinned::getAnimationID(int id) const {
    const MeshSkinnedAnimation *animation = current_layer(id).animation;
    for (int i = 0; i < animations.size(); i++) {
        if (animations[i] == animation)
            return i;
    }
    return -1;
}

int MeshSkinned::getNumFrames(int id) const {
    return current_layer(id).animation->frames.size();
}

/******************************************************************************\
*
* Frames of a layer
*
\******************************************************************************/

// The frame range and the wrapping are computed in double, where every float time is an exact
// integer part and fraction, so times beyond 2^31 frames still wrap into the range.
int MeshSkinned::sample_frame(MeshSkinnedLayer &layer, float time, int from, int to) const {
    const MeshSkinnedAnimation &animation = *layer.animation;
    int num = animation.frames.size();
    if (from < 0)
        from = 0;
    if (to < 0)
        to = num;
    if (from >= num)
        from = num - 1;
    if (to > num)
        to = num;
    if (from >= to)
        to = from + 1;
    int span = to - from;
    std::fill(layer.flags.begin(), layer.flags.end(), 0);

    const MeshSkinnedTransform *frame0 = animation.frames[from], *frame1 = frame0;
    float k;
    if (time < 0.0f) {
        k = std::clamp(time + 1.0f, 0.0f, 1.0f);
    } else if (std::isfinite(time)) {
        double f = std::floor(double(time));
        k = float(double(time) - f);
        frame0 = animation.frames[from + int(std::fmod(f, span))];
        frame1 = animation.frames[from + int(std::fmod(std::ceil(double(time)), span))];
    } else {
        k = 0.0f;
    }
    for (int i = 0; i < animation.bones.size(); i++) {
        int bone = animation.bone_map[i];
        // An animation's root moves only a root of the mesh.
        if (bone == -1 || (animation.bones[i].parent == -1 && base.bones[bone].parent != -1))
            continue;
        if (time < 0.0f)
            lerp_bone(layer.transforms[bone], layer.transforms[bone], frame0[i], k);
        else
            lerp_bone(layer.transforms[bone], frame0[i], frame1[i], k);
        layer.flags[bone] = 1;
    }
    return span;
}

float MeshSkinned::setFrame(float time, int from, int to, int id) {
    MeshSkinnedLayer &layer = current_layer(id);
    instances[id]->flags |= MeshSkinnedInstance::LAYERS_DIRTY;
    layer.time = time;
    layer.from = from = std::max(from, -1);
    layer.to = to = std::max(to, -1);
    int num = layer.animation->frames.size();
    if (num == 0)
        return 0.0f;
    int span = sample_frame(layer, time, from, to);
    return float(std::fmod(double(time), double(span)));
}

float MeshSkinned::getFrameTime(int id) const {
    return current_layer(id).time;
}

int MeshSkinned::getFrameFrom(int id) const {
    return current_layer(id).from;
}

int MeshSkinned::getFrameTo(int id) const {
    return current_layer(id).to;
}

void MeshSkinned::clearFrame(int id) {
    MeshSkinnedLayer &layer = current_layer(id);
    instances[id]->flags |= MeshSkinnedInstance::LAYERS_DIRTY;
    layer.time = 0.0f;
    layer.from = layer.to = -1;
    std::fill(layer.flags.begin(), layer.flags.end(), 0);
}

void MeshSkinned::getFrame(int id) {
    MeshSkinnedInstance &instance = *instances[id];
    update_frame(instance);
    update_bones(instance);
    MeshSkinnedLayer &layer = instance.layers[instance.layer];
    std::fill(layer.flags.begin(), layer.flags.end(), 0);
    for (int bone = 0; bone < getNumBones(); bone++) {
        if (!instance.frame_flags[bone])
            continue;
        int parent = getBoneParent(bone);
        mat4 local = instance.bones[bone];
        if (parent != -1)
            mul4(local, inverse4(instance.bones[parent]), instance.bones[bone]);
        MeshSkinnedTransform &t = layer.transforms[bone];
        decomposeTransform(local, t.position, t.rotation);
        layer.flags[bone] = 1;
    }
}

void MeshSkinned::setFrameBoneTransform(int bone, const mat4 &m, int id) {
    MeshSkinnedLayer &layer = current_layer(id);
    MeshSkinnedTransform &t = layer.transforms[bone];
    decomposeTransform(m, t.position, t.rotation);
    layer.flags[bone] = 1;
    instances[id]->flags |= MeshSkinnedInstance::LAYERS_DIRTY;
}

mat4 MeshSkinned::getFrameBoneTransform(int bone, int id) const {
    const MeshSkinnedTransform &t = current_layer(id).transforms[bone];
    return composeTransform(t.position, t.rotation);
}

int MeshSkinned::isFrameBoneTransform(int bone, int id) const {
    return current_layer(id).flags[bone];
}

/******************************************************************************\
*
* Blending and bones
*
\******************************************************************************/

// The flagged bones of every layer that carries weight: a bone set by one layer is copied, a
// bone set by several is blended in layer order, each layer by its share of the weights so far.
// A single layer is copied whatever its weight.
void MeshSkinned::blend_layers(MeshSkinnedInstance &instance) const {
    std::fill(instance.frame_flags.begin(), instance.frame_flags.end(), 0);
    int weighted = 0;
    for (const MeshSkinnedLayer &layer : instance.layers)
        weighted += layer.weight >= ANIMATION_EPSILON;
    bool blend = instance.layers.size() > 1 && weighted > 1;
    std::fill(instance.frame_weights.begin(), instance.frame_weights.end(), 0.0f);
    for (const MeshSkinnedLayer &layer : instance.layers) {
        if (instance.layers.size() > 1 && layer.weight < ANIMATION_EPSILON)
            continue;
        for (int bone = 0; bone < layer.flags.size(); bone++) {
            if (!layer.flags[bone])
                continue;
            float &sum = instance.frame_weights[bone];
            if (!blend || sum < ANIMATION_EPSILON) {
                sum = layer.weight;
                instance.frame[bone] = layer.transforms[bone];
            } else {
                sum += layer.weight;
                lerp_bone(instance.frame[bone], instance.frame[bone], layer.transforms[bone],
                          layer.weight / sum);
            }
            instance.frame_flags[bone] = 1;
        }
    }
    // A layer contributes to one blend per frame it is given.
    for (MeshSkinnedLayer &layer : instance.layers)
        std::fill(layer.flags.begin(), layer.flags.end(), 0);
}

void MeshSkinned::update_frame(MeshSkinnedInstance &instance) {
    SpinLockGuard guard(instance.lock);
    if (!(instance.flags & MeshSkinnedInstance::LAYERS_DIRTY))
        return;
    instance.flags &= ~MeshSkinnedInstance::LAYERS_DIRTY;
    instance.flags |= MeshSkinnedInstance::BONES_DIRTY;
    blend_layers(instance);
}

void MeshSkinned::update_bone(MeshSkinnedInstance &instance, int bone) const {
    const MeshSkinnedTransform &t = instance.frame[bone];
    mat4 local = composeTransform(t.position, t.rotation);
    int parent = getBoneParent(bone);
    if (parent == -1)
        instance.bones[bone] = local;
    else
        mul4(instance.bones[bone], instance.bones[parent], local);
    mul4(instance.skin[bone], instance.bones[bone], inverse_bind[bone]);
}

void MeshSkinned::mark_surfaces(MeshSkinnedInstance &instance, int bone) const {
    for (int i = 0; i < instance.surfaces.size(); i++) {
        MeshSkinnedSurfaceState &state = instance.surfaces[i];
        if (!(state.flags & MeshSkinnedSurfaceState::ENABLED))
            continue;
        if (bone == -1 || surfaces[i].bones.find(bone) != surfaces[i].bones.end())
            state.flags |= MeshSkinnedSurfaceState::DIRTY;
    }
}

void MeshSkinned::update_bones(MeshSkinnedInstance &instance) {
    SpinLockGuard guard(instance.lock);
    if (!(instance.flags & MeshSkinnedInstance::BONES_DIRTY))
        return;
    instance.flags &= ~MeshSkinnedInstance::BONES_DIRTY;
    VectorStack<unsigned char, 1024> marked(getNumBones());
    for (int bone = 0; bone < getNumBones(); bone++)
        marked[bone] = getBoneParent(bone) == -1;
    walkDown(base.bones, marked, 0, [&](int bone) { update_bone(instance, bone); });
    instance.flags |= MeshSkinnedInstance::BOUNDS_DIRTY;
    mark_surfaces(instance, -1);
}

const mat4 &MeshSkinned::getBoneTransform(int bone, int id) {
    MeshSkinnedInstance &instance = *instances[id];
    update_frame(instance);
    update_bones(instance);
    return instance.bones[bone];
}

void MeshSkinned::set_bone(MeshSkinnedInstance &instance, int bone, const mat4 &m) const {
    instance.bones[bone] = m;
    mul4(instance.skin[bone], m, inverse_bind[bone]);
}

void MeshSkinned::setBoneTransform(int bone, const mat4 &m, int id) {
    MeshSkinnedInstance &instance = *instances[id];
    instance.flags |= MeshSkinnedInstance::BOUNDS_DIRTY;
    update_frame(instance);
    update_bones(instance);
    set_bone(instance, bone, m);
    mark_surfaces(instance, bone);
}

// The whole subtree moves with the bone: every bone below it takes the bone's change, the new
// matrix times the inverse of the old one, in front of its own matrix.
void MeshSkinned::setBoneChildsTransform(int bone, const mat4 &m, int id) {
    MeshSkinnedInstance &instance = *instances[id];
    update_frame(instance);
    update_bones(instance);
    mat4 change;
    mul4(change, m, inverse4(instance.bones[bone]));
    VectorStack<unsigned char, 1024> marked(getNumBones(), 0);
    marked[bone] = 1;
    walkDown(base.bones, marked, bone, [&](int moving) {
        mat4 moved = m;
        if (moving != bone)
            mul4(moved, change, instance.bones[moving]);
        setBoneTransform(moving, moved, id);
    });
}

void MeshSkinned::setBoneTransforms(const int *bones, const mat4 *m, int num, int id) {
    MeshSkinnedInstance &instance = *instances[id];
    instance.flags |= MeshSkinnedInstance::BOUNDS_DIRTY;
    update_frame(instance);
    update_bones(instance);
    for (int i = 0; i < num; i++)
        set_bone(instance, bones[i], m[i]);
    mark_surfaces(instance, -1);
}

/******************************************************************************\
*
* Surfaces of an instance
*
\******************************************************************************/

void MeshSkinned::setEnabled(int enable, int surface, int id) {
    unsigned char &flags = instances[id]->surfaces[surface].flags;
    if (enable)
        flags |= MeshSkinnedSurfaceState::ENABLED;
    else
        flags &= ~MeshSkinnedSurfaceState::ENABLED;
}

int MeshSkinned::isEnabled(int surface, int id) const {
    return instances[id]->surfaces[surface].flags & MeshSkinnedSurfaceState::ENABLED;
}

// Under the instance lock, as renderers and physics may ask for one surface at once.
void MeshSkinned::update_surface_bones(MeshSkinnedInstance &instance, int surface) {
    SpinLockGuard guard(instance.lock);
    MeshSkinnedSurfaceState &state = instance.surfaces[surface];
    if (!(state.flags & MeshSkinnedSurfaceState::BONES_DIRTY))
        return;
    state.flags &= ~MeshSkinnedSurfaceState::BONES_DIRTY;
    const ShortVector<int> &bones = surfaces[surface].bones;
    for (int j = 0; j < bones.size(); j++) {
        const mat4 &m = instance.skin[bones[j]];
        vec4 *data = state.bone_data + 2 * j;
        if (dual_quaternions) {
            quat real, dual;
            decomposeDualQuat(m, real, dual);
            data[0] = vec4(real.x, real.y, real.z, real.w);
            data[1] = vec4(dual.x, dual.y, dual.z, dual.w);
        } else {
            quat rotation;
            decomposeTransform(m, data[0], rotation);
            data[1] = vec4(rotation.x, rotation.y, rotation.z, rotation.w);
        }
    }
}

const vec4 *MeshSkinned::getSurfaceBones(int surface, int id) {
    MeshSkinnedInstance &instance = *instances[id];
    update_frame(instance);
    update_bones(instance);
    update_surface_bones(instance, surface);
    return instance.surfaces[surface].bone_data;
}

/******************************************************************************\
*
* Frames built from instances
*
\******************************************************************************/

// The bind pose, or identities for a mesh without frames.
void MeshSkinned::copy_bind_frame(MeshSkinnedTransform *transforms) const {
    int num = getNumBones();
    if (base.frames.size())
        std::copy(base.frames[0], base.frames[0] + num, transforms);
    else
        std::fill(transforms, transforms + num, MeshSkinnedTransform::identity());
}

MeshSkinnedTransform *MeshSkinned::getAnimationFrame(int frame, int id) const {
    MeshSkinnedTransform *ret = new MeshSkinnedTransform[getNumBones()];
    copy_bind_frame(ret);
    const MeshSkinnedAnimation &animation = *current_layer(id).animation;
    for (int i = 0; i < animation.bones.size(); i++) {
        if (animation.bone_map[i] != -1)
            ret[animation.bone_map[i]] = animation.frames[frame][i];
    }
    return ret;
}

void MeshSkinned::addMeshFrame(const MeshSkinned *mesh, int frame, int id) {
    std::unique_ptr<MeshSkinnedTransform[]> transforms(new MeshSkinnedTransform[getNumBones()]);
    copy_bind_frame(transforms.get());
    const MeshSkinnedAnimation &animation = *mesh->current_layer(id).animation;
    for (int i = 0; i < animation.bones.size(); i++) {
        int other = animation.bone_map[i];
        int bone = other == -1 ? -1 : findBone(mesh->getBoneName(other));
        if (bone != -1)
            transforms[bone] = animation.frames[frame][i];
    }
    addFrame(transforms.get());
}
