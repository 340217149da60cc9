// MeshSkinned instance state: the attached animations by name, the layers, the buffers, the
// final frame and the bone matrices, in the order the owning object's saved state carries them.
// Reading checks every count against the mesh and stops at the first value the stream lacks.
#include "render/resources/MeshSkinned.h"

#include "corelib/Clamp.h"
#include "corelib/Log.h"
#include "corelib/Stream.h"

#include <algorithm>

namespace {

// Eight floats per transform, the position's fourth one included, because readTransform takes four
// from each part.
int write_transform(Stream &stream, const MeshSkinnedTransform &t) {
    return stream.writeFloatArray(&t.position.x, 4) && stream.writeFloatArray(&t.rotation.x, 4);
}

// Writes no count of its own: a layer's count is written by saveState, while a buffer's is
// implied, so the reader relies on its own buffer having as many bones.
int state_write_bones(Stream &stream, const MeshSkinnedBuffer &buffer) {
    int ok = 1;
    for (int bone = 0; bone < buffer.transforms.size(); bone++) {
        ok = ok && write_transform(stream, buffer.transforms[bone]);
        ok = ok && stream.writeUChar(buffer.flags[bone]);
    }
    return ok;
}

// Reads values in order and remembers whether the stream ran out.
class SkinnedStateReader {
public:
    explicit SkinnedStateReader(Stream &stream) : stream(stream) {}

    bool isComplete() const { return complete; }

    // After the first failed read the stream is not touched again and the numeric reads give 0, so
    // a caller may read several values and check isComplete once.
    int readInt() {
        int value = 0;
        complete = complete && stream.readIntArray(&value, 1);
        return value;
    }
    float readFloat() {
        float value = 0.0f;
        complete = complete && stream.readFloatArray(&value, 1);
        return value;
    }
    void readFloats(float *values, int num) {
        complete = complete && stream.readFloatArray(values, num);
    }
    void readTransform(MeshSkinnedTransform &t) {
        readFloats(&t.position.x, 4);
        readFloats(&t.rotation.x, 4);
    }
    // A flag is 0 or 1, whatever the byte.
    unsigned char readFlag() {
        unsigned char value = 0;
        complete = complete && stream.read(&value, 1, 1) == 1;
        return value != 0;
    }
    // Throws the stream's string error when the string is cut off.
    StreamString readString() { return stream.readString(); }

    // Fills every bone of a buffer or layer; 0 when the stream ran out.
    int readBones(MeshSkinnedBuffer &buffer) {
        for (int bone = 0; bone < buffer.transforms.size() && complete; bone++) {
            readTransform(buffer.transforms[bone]);
            buffer.flags[bone] = readFlag();
        }
        return complete;
    }

private:
    Stream &stream;
    bool complete = true;
};

// Returns 0, as do the two helpers below, so that a caller can log and fail in one return
// statement.
int state_error(const char *message) {
    Log::error("MeshSkinned::restoreState(): %s\n", message);
    return 0;
}

int animation_error(const char *name) {
    Log::error("MeshSkinned::restoreState(): can't restore \"%s\" animation\n", name);
    return 0;
}

int truncated() {
    return state_error("truncated state");
}

// Attaches the saved animations again, so that they get the ids they had.
int restore_animations(MeshSkinned &mesh, SkinnedStateReader &in, int id) {
    // Ids follow the order of attachment, so the name at position i has to come back as id i. If
    // the second saved name gets id 2 instead of 1, the restore fails.
    int num = in.readInt();
    for (int i = 0; i < num && in.isComplete(); i++) {
        StreamString name = in.readString();
        if (!mesh.setAnimation(name.get(), id) || mesh.getAnimationID(id) != i)
            return animation_error(name.get());
    }
    return in.isComplete() ? 1 : truncated();
}

// Fills the instance's current layer, which restore_layers has to select beforehand. The order of
// the reads is the order in which saveState writes a layer.
int restore_layer(MeshSkinned &mesh, SkinnedStateReader &in, int id) {
    float weight = in.readFloat();
    StreamString name = in.readString();
    if (!mesh.setAnimation(name.get(), id))
        return animation_error(name.get());
    MeshSkinnedInstance &instance = mesh.getInstance(id);
    MeshSkinnedLayer &layer = instance.layers[instance.layer];
    layer.weight = clampAtLeast(weight, 0.0f);
    layer.time = in.readFloat();
    // Values below -1 become -1, so a stored -7 is read as -1.
    layer.from = std::max(in.readInt(), -1);
    layer.to = std::max(in.readInt(), -1);
    // The count must equal the size the layer has once its animation is set. A stream that ran out
    // reads as 0 here, hence the check that picks the right message.
    if (in.readInt() != layer.transforms.size())
        return in.isComplete() ? state_error("bad frames number") : truncated();
    return in.readBones(layer) ? 1 : truncated();
}

// Layers are added as they are read, so a state cut short allocates no more than it holds.
int restore_layers(MeshSkinned &mesh, SkinnedStateReader &in, int id) {
    int num = in.readInt();
    if (!in.isComplete())
        return truncated();
    if (num < 1 || num > 32767)
        return state_error("bad layers number");
    // Cuts the instance down to one layer, which the first pass of the loop reuses; with num at 3,
    // passes 1 and 2 each add one.
    mesh.setNumLayers(1, id);
    for (int i = 0; i < num; i++) {
        mesh.setLayer(i ? mesh.addLayer(id) : 0, id);
        if (!restore_layer(mesh, in, id))
            return 0;
    }
    // The loop above leaves the last layer current, so the saved choice is read after it and set
    // again. With 3 layers, 0 to 2 are accepted.
    int layer = in.readInt();
    if (!in.isComplete())
        return truncated();
    if (layer < 0 || layer >= num)
        return state_error("bad layers number");
    mesh.setLayer(layer, id);
    return 1;
}

int restore_buffers(MeshSkinned &mesh, SkinnedStateReader &in, int id) {
    int num = in.readInt();
    if (!in.isComplete())
        return truncated();
    if (num < 0 || num > 32767)
        return state_error("bad buffers number");
    // Old buffers are dropped first, so the new ones are added in saved order. Unlike layers, a
    // count of zero is valid.
    mesh.setNumBuffers(0, id);
    for (int i = 0; i < num; i++) {
        if (!in.readBones(mesh.getInstance(id).buffers[mesh.addBuffer(id)]))
            return truncated();
    }
    return 1;
}

// The frame's size is fixed by the instance, never by the stream: a different count is refused
// before any transform is overwritten.
int restore_frame(SkinnedStateReader &in, MeshSkinnedInstance &instance) {
    if (in.readInt() != instance.frame.size())
        return in.isComplete() ? state_error("bad frames number") : truncated();
    for (MeshSkinnedTransform &t : instance.frame)
        in.readTransform(t);
    return in.isComplete() ? 1 : truncated();
}

}  // namespace

// Each write is chained on ok, so nothing follows the first failure. The order here is the format:
// restoreState has to read the same values in the same sequence, and the bone matrices carry no
// count.
int MeshSkinned::saveState(Stream &stream, int id) const {
    const MeshSkinnedInstance &instance = *instances[id];
    int ok = stream.writeInt(animations.size());
    for (const MeshSkinnedAnimation *animation : animations)
        ok = ok && stream.writeString(animation->name);
    ok = ok && stream.writeInt(instance.layers.size());
    for (const MeshSkinnedLayer &layer : instance.layers) {
        ok = ok && stream.writeFloat(layer.weight) && stream.writeString(layer.animation->name);
        ok = ok && stream.writeFloat(layer.time) && stream.writeInt(layer.from) &&
             stream.writeInt(layer.to);
        ok = ok && stream.writeInt(layer.transforms.size()) && state_write_bones(stream, layer);
    }
    ok = ok && stream.writeInt(instance.layer) && stream.writeInt(instance.buffers.size());
    for (const MeshSkinnedBuffer &buffer : instance.buffers)
        ok = ok && state_write_bones(stream, buffer);
    ok = ok && stream.writeInt(instance.frame.size());
    for (const MeshSkinnedTransform &t : instance.frame)
        ok = ok && write_transform(stream, t);
    for (const mat4 &m : instance.bones)
        ok = ok && stream.writeFloatArray(m.mat, 16);
    return ok;
}

// Each step starts where the previous one left the stream, so their order cannot change. A failure
// returns 0 and leaves in the instance whatever was restored before it.
int MeshSkinned::restoreState(Stream &stream, int id) {
    MeshSkinnedInstance &instance = *instances[id];
    try {
        SkinnedStateReader in(stream);
        if (!restore_animations(*this, in, id) || !restore_layers(*this, in, id) ||
            !restore_buffers(*this, in, id) || !restore_frame(in, instance))
            return 0;
        // Both updates run before the loop, so that the saved matrices are the last values given
        // to the bones.
        instance.flags |= MeshSkinnedInstance::LAYERS_DIRTY;
        update_frame(instance);
        update_bones(instance);
        for (int bone = 0; bone < getNumBones() && in.isComplete(); bone++) {
            mat4 m;
            in.readFloats(m.mat, 16);
            set_bone(instance, bone, m);
        }
        return in.isComplete() ? 1 : truncated();
    } catch (const char *error) {
        // A string cut short arrives here as a thrown message, while other short reads go through
        // isComplete; both end in 0.
        Log::error("%s", error);
        return 0;
    }
}
