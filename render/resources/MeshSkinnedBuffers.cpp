// MeshSkinned buffers: per-instance sets of bone transforms that scripts fill from layers or the
// final frame, combine bone by bone and write back. Only setBuffer raises a dirty bit.
#include "render/resources/MeshSkinned.h"

#include "math/Transform.h"

#include <algorithm>
#include <cmath>

namespace {

// Writes dest where either source sets the bone: both through combine, one by copying it.
template <class Combine>
void combine_buffers(MeshSkinnedBuffer &dest, const MeshSkinnedBuffer &a,
                     const MeshSkinnedBuffer &b, Combine combine) {
    // Bones that neither source sets keep both their transform and their flag in dest, so earlier
    // contents of dest survive. The loop is bounded by dest alone, so a and b must hold at least
    // as many bones.
    for (int bone = 0; bone < dest.flags.size(); bone++) {
        if (a.flags[bone] && b.flags[bone])
            combine(dest.transforms[bone], a.transforms[bone], b.transforms[bone]);
        else if (a.flags[bone])
            dest.transforms[bone] = a.transforms[bone];
        else if (b.flags[bone])
            dest.transforms[bone] = b.transforms[bone];
        else
            continue;
        // Set after the sources are read, because dest may be the same buffer as a or b.
        dest.flags[bone] = 1;
    }
}

// Copies the flags and every flagged transform.
void copy_flagged(ShortVector<MeshSkinnedTransform> &dest_transforms,
                  ShortVector<unsigned char> &dest_flags,
                  const ShortVector<MeshSkinnedTransform> &transforms,
                  const ShortVector<unsigned char> &flags) {
    // Nothing is resized here, so the destination must already hold flags.size() bones.
    for (int bone = 0; bone < flags.size(); bone++) {
        // Zero flags are copied too: a bone unset in the source becomes unset in the destination,
        // while its old transform stays behind.
        dest_flags[bone] = flags[bone];
        if (flags[bone])
            dest_transforms[bone] = transforms[bone];
    }
}

}  // namespace

// Sizes the buffer to the current bone count, which the loops over bones rely on, and leaves each
// bone at identity and unset.
void MeshSkinned::reset_buffer(MeshSkinnedBuffer &buffer) const {
    buffer.transforms.resize(getNumBones());
    std::fill(buffer.transforms.begin(), buffer.transforms.end(), MeshSkinnedTransform::identity());
    buffer.flags.resize(getNumBones());
    std::fill(buffer.flags.begin(), buffer.flags.end(), 0);
}

// Returns the new buffer's position in the instance's list, which is the number the other buffer
// methods take.
int MeshSkinned::addBuffer(int id) {
    MeshSkinnedBuffer buffer;
    reset_buffer(buffer);
    instances[id]->buffers.append(buffer);
    return instances[id]->buffers.size() - 1;
}

void MeshSkinned::removeBuffer(int buffer, int id) {
    instances[id]->buffers.remove(buffer, 1);
}

// Resets the buffers that were already there as well as the new ones, so whatever they held is
// lost.
void MeshSkinned::setNumBuffers(int num, int id) {
    MeshSkinnedInstance &instance = *instances[id];
    instance.buffers.resize(num);
    for (MeshSkinnedBuffer &buffer : instance.buffers)
        reset_buffer(buffer);
}

void MeshSkinned::setBufferBoneTransform(int buffer, int bone, const mat4 &m, int id) {
    MeshSkinnedBuffer &b = instances[id]->buffers[buffer];
    decomposeTransform(m, b.transforms[bone].position, b.transforms[bone].rotation);
    b.flags[bone] = 1;
}

// Doesn't look at the flag: an unset bone gives whatever its slot holds, which is identity after a
// reset but the old value after clearBuffer. Use isBufferBoneTransform to tell the cases apart.
mat4 MeshSkinned::getBufferBoneTransform(int buffer, int bone, int id) const {
    const MeshSkinnedTransform &t = instances[id]->buffers[buffer].transforms[bone];
    return composeTransform(t.position, t.rotation);
}

int MeshSkinned::isBufferBoneTransform(int buffer, int bone, int id) const {
    return instances[id]->buffers[buffer].flags[bone];
}

void MeshSkinned::setBuffer(int buffer, int layer, int id) {
    MeshSkinnedInstance &instance = *instances[id];
    const MeshSkinnedBuffer &b = instance.buffers[buffer];
    if (layer == -1) {
        // The final frame is written directly here, so a pending layer update is cancelled and
        // only the work on the bones is requested.
        instance.flags &= ~MeshSkinnedInstance::LAYERS_DIRTY;
        instance.flags |= MeshSkinnedInstance::BONES_DIRTY;
        copy_flagged(instance.frame, instance.frame_flags, b.transforms, b.flags);
    } else {
        instance.flags |= MeshSkinnedInstance::LAYERS_DIRTY;
        MeshSkinnedLayer &l = instance.layers[layer];
        copy_flagged(l.transforms, l.flags, b.transforms, b.flags);
    }
}

// Replaces the buffer's flags with those of the source, unlike copyBuffer, which merges.
void MeshSkinned::getBuffer(int buffer, int layer, int id) {
    MeshSkinnedInstance &instance = *instances[id];
    MeshSkinnedBuffer &b = instance.buffers[buffer];
    if (layer == -1) {
        // Writing a layer through setBuffer only marks the layers dirty, so the frame has to be
        // brought up to date before it is copied.
        update_frame(instance);
        copy_flagged(b.transforms, b.flags, instance.frame, instance.frame_flags);
    } else {
        const MeshSkinnedLayer &l = instance.layers[layer];
        copy_flagged(b.transforms, b.flags, l.transforms, l.flags);
    }
}

// Only the flags are cleared; the transforms stay in place but no longer take part in copies or
// combinations.
void MeshSkinned::clearBuffer(int buffer, int id) {
    ShortVector<unsigned char> &flags = instances[id]->buffers[buffer].flags;
    std::fill(flags.begin(), flags.end(), 0);
}

// Merges src into dest: with flags 1,0,1 in dest and 0,1,1 in src, dest ends with 1,1,1 and its
// first transform untouched. Call clearBuffer on dest first for an exact copy of the set bones.
void MeshSkinned::copyBuffer(int dest, int src, int id) {
    MeshSkinnedBuffer &d = instances[id]->buffers[dest];
    const MeshSkinnedBuffer &s = instances[id]->buffers[src];
    for (int bone = 0; bone < s.flags.size(); bone++) {
        if (!s.flags[bone])
            continue;
        d.transforms[bone] = s.transforms[bone];
        d.flags[bone] = 1;
    }
}

// Inverts each component separately, matching mulBuffer at k = 1, where positions add and scales
// multiply: a position x of 3 and scale 2 become -3 and 0.5, which combine to 0 and 1. The scale
// in position.w must not be zero. As in copyBuffer, bones unset in src are left alone in dest.
void MeshSkinned::inverseBuffer(int dest, int src, int id) {
    MeshSkinnedBuffer &d = instances[id]->buffers[dest];
    const MeshSkinnedBuffer &s = instances[id]->buffers[src];
    for (int bone = 0; bone < s.flags.size(); bone++) {
        if (!s.flags[bone])
            continue;
        const MeshSkinnedTransform &t = s.transforms[bone];
        d.transforms[bone].position = vec4(-t.position.x, -t.position.y, -t.position.z,
                                           1.0f / t.position.w);
        d.transforms[bone].rotation = inverse(t.rotation);
        d.flags[bone] = 1;
    }
}

void MeshSkinned::lerpBuffer(int dest, int src0, int src1, float k, int id) {
    // The factor k matters only for bones set in both sources; a bone set in one is copied whole,
    // even when k is 0 and only src1 has it.
    MeshSkinnedInstance &instance = *instances[id];
    combine_buffers(instance.buffers[dest], instance.buffers[src0], instance.buffers[src1],
                    [k](MeshSkinnedTransform &d, const MeshSkinnedTransform &a,
                        const MeshSkinnedTransform &b) { lerp_bone(d, a, b, k); });
}

// With k = 1 the product of the two transforms; otherwise the way from a towards it.
void MeshSkinned::mulBuffer(int dest, int src0, int src1, float k, int id) {
    MeshSkinnedInstance &instance = *instances[id];
    combine_buffers(instance.buffers[dest], instance.buffers[src0], instance.buffers[src1],
                    [k](MeshSkinnedTransform &d, const MeshSkinnedTransform &a,
                        const MeshSkinnedTransform &b) {
                        vec4 p;
                        quat product = a.rotation * b.rotation;
                        // Close enough to 1 the product is taken as it is, without a slerp.
                        if (std::fabs(k - 1.0f) < 1e-6f) {
                            p = vec4(vec3(a.position) + vec3(b.position),
                                     a.position.w * b.position.w);
                            d.rotation = product;
                        } else {
                            // For x of 1 and 4, scales of 2 and 3 and k = 0.5, x becomes 1 + 4 *
                            // 0.5 = 3 and the scale 2 + 0.5 * (6 - 2) = 4. With k = 0 the result
                            // is a.
                            p = vec4(vec3(a.position) + vec3(b.position) * k,
                                     a.position.w + k * (a.position.w * b.position.w -
                                                         a.position.w));
                            d.rotation = slerp(a.rotation, product, k);
                        }
                        d.position = p;
                    });
}
