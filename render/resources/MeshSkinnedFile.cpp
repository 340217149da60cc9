// The skinned mesh files: ".smesh" (magic "ms08": bones, frames, then surface names and bodies
// whose vertices carry packed normals and byte weights) and ".sanim" (magic "as08": bones and
// frames quantised to 16 bits per component, each component stored only where it changed).
// Every count, index and weight is checked before it is used; a bad file is reported with the
// reason and its name.
#include "render/resources/MeshSkinned.h"

#include "corelib/Clamp.h"
#include "corelib/File.h"
#include "corelib/Log.h"
#include "render/resources/MeshFileIO.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace mesh_file;

constexpr int SMESH_MAGIC = 0x3830736D;
constexpr int SANIM_MAGIC = 0x38307361;
// 1/255 as the weight unpacking multiplies by it.
constexpr float WEIGHT_SCALE = std::bit_cast<float>(0x3B808081u);
// The smallest stored bone (an empty name and the parent), transform, vertex (position, normal
// and no weights) and surface name.
constexpr long long MIN_BONE_BYTES = 4 + 1 + 4;
constexpr long long TRANSFORM_BYTES = 32;
constexpr long long MIN_VERTEX_BYTES = 12 + 6 + 1;
constexpr long long MIN_NAME_BYTES = 4 + 1;
constexpr int MAX_LIST = 32767;

int is_smesh(const char *name) {
    return has_extension(name, ".smesh", ".SMESH");
}

int is_sanim(const char *name) {
    return has_extension(name, ".sanim", ".SANIM");
}

void set_name(char (&dst)[128], const char *src) {
    std::snprintf(dst, sizeof(dst), "%s", src);
}

// Opens the file and checks its magic; logs why it cannot be read.
int open_file(File &file, const char *name, int magic, const char *function) {
    if (!file.open(name, "rb")) {
        Log::error("MeshSkinned::%s(): can't open \"%s\" file\n", function, name);
        return 0;
    }
    int value = file.readInt();
    if (value != magic) {
        Log::error("MeshSkinned::%s(): wrong magic 0x%x in \"%s\" file\n", function,
                   unsigned(value), name);
        return 0;
    }
    return 1;
}

// Bones with their parents and children; a parent must come before its bone, which also rules
// out cycles and lets every walk of the hierarchy go in bone order.
const char *read_bones(MeshFileReader &in, MeshSkinnedAnimation &record) {
    int num;
    if (!in.readInt(num) || num < 0 || num > MAX_LIST || !in.has(MIN_BONE_BYTES * num))
        return "bad number of bones";
    for (int i = 0; i < num; i++) {
        MeshSkinnedBone bone;
        if (!in.readName(bone.name, sizeof(bone.name)) || !in.readInt(bone.parent))
            return "truncated bones";
        if (bone.parent < -1 || bone.parent >= i)
            return "bad bone parent";
        record.bones.append(bone);
    }
    for (int i = 0; i < num; i++) {
        if (record.bones[i].parent != -1)
            record.bones[record.bones[i].parent].childs.append(i);
    }
    return nullptr;
}

// The number of frames: bones need frame 0 for their bind pose, and a file without bones has
// no frames (they would take no bytes, so nothing would bound their number).
const char *read_num_frames(MeshFileReader &in, const MeshSkinnedAnimation &record,
                            long long min_frame_bytes, int &num) {
    int bones = record.bones.size();
    if (!in.readInt(num) || num < 0 || (bones > 0) != (num > 0) ||
        !in.has(min_frame_bytes * bones * num))
        return "bad number of frames";
    return nullptr;
}

const char *read_frames(MeshFileReader &in, MeshSkinnedAnimation &record) {
    int num, bones = record.bones.size();
    if (const char *error = read_num_frames(in, record, TRANSFORM_BYTES, num))
        return error;
    for (int f = 0; f < num; f++) {
        MeshSkinnedTransform *frame = new MeshSkinnedTransform[bones];
        record.frames.append(frame);
        for (int i = 0; i < bones; i++) {
            if (!in.readFloats(&frame[i].position.x, 4) || !in.readFloats(&frame[i].rotation.x, 4))
                return "truncated frames";
        }
    }
    return nullptr;
}

// The bones and frames that open a ".smesh".
const char *read_skeleton(MeshFileReader &in, MeshSkinnedAnimation &record) {
    const char *error = read_bones(in, record);
    return error ? error : read_frames(in, record);
}

// Weights are stored as bytes relative to the largest; only their ratios matter. A vertex
// without weights, or whose weights are all 0, follows its first bone (or bone 0).
const char *read_vertex(MeshFileReader &in, MeshSkinnedVertex &v, int num_bones) {
    unsigned char record[MIN_VERTEX_BYTES];
    if (!in.readBytes(record, sizeof(record)))
        return "truncated vertices";
    float position[3];
    uint16_t normal[3];
    std::memcpy(position, record, sizeof(position));
    std::memcpy(normal, record + sizeof(position), sizeof(normal));
    v.position = vec3(position[0], position[1], position[2]);
    v.normal = normalize(
        vec3(unpack_normal(normal[0]), unpack_normal(normal[1]), unpack_normal(normal[2])));
    int num_weights = record[18];
    if (num_weights > 4)
        return "bad number of weights";
    unsigned char pairs[12];
    if (!in.readBytes(pairs, size_t(num_weights) * 3))
        return "truncated weights";
    float sum = 0.0f;
    for (int j = 0; j < num_weights; j++) {
        uint16_t bone;
        std::memcpy(&bone, pairs + j * 3, sizeof(bone));
        if (bone >= num_bones)
            return "bad bone index";
        v.weights[j] = {bone, float(pairs[j * 3 + 2]) * WEIGHT_SCALE};
        sum += v.weights[j].weight;
    }
    v.num_weights = num_weights;
    if (sum > 0.0f) {
        for (MeshSkinnedWeight &w : v.weights)
            w.weight /= sum;
    } else {
        v.num_weights = 1;
        v.weights[0].weight = 1.0f;
    }
    // A vertex without weights follows bone 0, which a mesh without bones lacks.
    return v.weights[0].bone < num_bones ? nullptr : "bad bone index";
}

const char *read_surface(MeshFileReader &in, MeshSkinnedSurface &s, int num_bones) {
    int num_vertex;
    if (!in.readInt(num_vertex) || !in.has(MIN_VERTEX_BYTES * num_vertex))
        return "bad number of vertices";
    s.num_vertex = num_vertex;
    s.vertex = new MeshSkinnedVertex[num_vertex];
    for (int i = 0; i < num_vertex; i++) {
        if (const char *error = read_vertex(in, s.vertex[i], num_bones))
            return error;
    }
    return read_body_tail(in, s.vertex, num_vertex, s.indices, s.num_indices);
}

// One stored frame of an animation: per bone a mask of the components that follow, the others
// taken from the bone in the frame before.
const char *read_sanim_frame(MeshFileReader &in, const float *min, const float *range,
                             const MeshSkinnedTransform *previous, MeshSkinnedTransform *frame,
                             int bones) {
    for (int i = 0; i < bones; i++) {
        MeshSkinnedTransform &t = frame[i];
        unsigned char mask;
        if (!in.readBytes(&mask, 1))
            return "truncated frames";
        if (!previous && mask != 0xff)
            return "incomplete first frame";
        if (previous)
            t = previous[i];
        for (int c = 0; c < 8; c++) {
            uint16_t p;
            if (!(mask & (1 << c)))
                continue;
            if (!in.readBytes(&p, sizeof(p)))
                return "truncated frames";
            if (c < 4)
                t.position[c] = float(p) * UNPACK_SCALE * range[c] + min[c];
            else
                t.rotation[c - 4] = unpack_normal(p);
        }
        if (mask > 15)
            t.rotation = normalize(t.rotation);
    }
    return nullptr;
}

int file_write_bones(File &file, const MeshSkinnedAnimation &record) {
    int ok = file.writeInt(record.bones.size());
    for (const MeshSkinnedBone &bone : record.bones)
        ok &= file.writeString(bone.name) && file.writeInt(bone.parent);
    return ok;
}

int write_vertex(File &file, const MeshSkinnedVertex &v) {
    const float position[3] = {v.position.x, v.position.y, v.position.z};
    const uint16_t normal[3] = {pack_normal(v.normal.x), pack_normal(v.normal.y),
                                pack_normal(v.normal.z)};
    int ok = file.writeFloatArray(position, 3) && file.writeUShortArray(normal, 3);
    ok &= file.writeUChar((unsigned char)v.num_weights);
    float max = 1e-6f;
    for (int j = 0; j < v.num_weights; j++)
        max = std::max(max, v.weights[j].weight);
    for (int j = 0; j < v.num_weights; j++) {
        float packed = v.weights[j].weight * (255.0f / max);
        ok &= file.writeUShort((unsigned short)v.weights[j].bone);
        ok &= file.writeUChar((unsigned char)clampRange(packed, 0.0f, 255.0f));
    }
    return ok;
}

// A transform's eight components: position x, y, z, scale, rotation x, y, z, w.
float component(const MeshSkinnedTransform &t, int c) {
    return c < 4 ? t.position[c] : t.rotation[c - 4];
}

int write_sanim_frame(File &file, const float *min, const float *range,
                      const MeshSkinnedTransform *previous, const MeshSkinnedTransform *frame,
                      int bones) {
    int ok = 1;
    for (int i = 0; i < bones; i++) {
        unsigned char mask = 0;
        for (int c = 0; c < 8; c++) {
            if (!previous || std::fabs(component(frame[i], c) - component(previous[i], c)) >= 1e-6f)
                mask |= 1 << c;
        }
        ok &= file.writeUChar(mask);
        for (int c = 0; c < 8; c++) {
            if (!(mask & (1 << c)))
                continue;
            float value = component(frame[i], c);
            ok &= file.writeUShort(c < 4 ? pack_unit((value - min[c]) / range[c])
                                         : pack_normal(value));
        }
    }
    return ok;
}

// Closes the file and reports a failed write.
int finish(File &file, int ok, const char *function, const char *name) {
    ok = ok && file.flush() == 0;
    file.close();
    if (!ok)
        Log::error("MeshSkinned::%s(): can't write \"%s\" file\n", function, name);
    return ok;
}

}  // namespace

/******************************************************************************\
*
* Front ends
*
\******************************************************************************/

int MeshSkinned::load(const char *name) {
    clear();
    if (is_smesh(name))
        return load_smesh(name);
    if (!is_sanim(name)) {
        Log::error("MeshSkinned::load(): unknown format of \"%s\" file\n", name);
        return 0;
    }
    if (!load_sanim(name, base)) {
        clear();
        return 0;
    }
    for (int i = 0; i < base.bones.size(); i++)
        base.bone_map.append(i);
    update_inverse_binds();
    addInstance();
    return 1;
}

int MeshSkinned::load(const char *name, MeshSkinnedAnimation &record) {
    if (is_smesh(name))
        return load_smesh(name, record);
    if (is_sanim(name))
        return load_sanim(name, record);
    Log::error("MeshSkinned::load(): unknown format of \"%s\" file\n", name);
    return 0;
}

int MeshSkinned::save(const char *name) const {
    if (is_smesh(name))
        return save_smesh(name);
    if (is_sanim(name))
        return save_sanim(name);
    Log::error("MeshSkinned::save(): unknown format of \"%s\" file\n", name);
    return 0;
}

/******************************************************************************\
*
* Reading
*
\******************************************************************************/

int MeshSkinned::load_smesh(const char *name) {
    File file;
    if (!open_file(file, name, SMESH_MAGIC, "load_smesh"))
        return 0;
    MeshFileReader in(file);
    set_name(base.name, name);
    const char *error = read_skeleton(in, base);
    for (int i = 0; !error && i < base.bones.size(); i++)
        base.bone_map.append(i);
    int num_surfaces = 0;
    if (!error) {
        update_inverse_binds();
        if (!in.readInt(num_surfaces) || num_surfaces < 0 || num_surfaces > MAX_LIST ||
            !in.has(MIN_NAME_BYTES * num_surfaces))
            error = "bad number of surfaces";
    }
    if (!error)
        surfaces.allocate(num_surfaces);
    for (int i = 0; !error && i < num_surfaces; i++) {
        surfaces.append(MeshSkinnedSurface());
        if (!in.readName(surfaces[i].name, sizeof(surfaces[i].name)))
            error = "bad surface name";
    }
    for (int i = 0; !error && i < num_surfaces; i++) {
        error = read_surface(in, surfaces[i], base.bones.size());
        if (!error)
            add_surface(surfaces[i]);
    }
    if (error) {
        Log::error("MeshSkinned::load_smesh(): %s in \"%s\" file\n", error, name);
        clear();
        return 0;
    }
    addInstance();
    return 1;
}

int MeshSkinned::load_smesh(const char *name, MeshSkinnedAnimation &record) {
    File file;
    if (!open_file(file, name, SMESH_MAGIC, "load_smesh"))
        return 0;
    MeshFileReader in(file);
    set_name(record.name, name);
    if (const char *error = read_skeleton(in, record)) {
        Log::error("MeshSkinned::load_smesh(): %s in \"%s\" file\n", error, name);
        return 0;
    }
    return 1;
}

int MeshSkinned::load_sanim(const char *name, MeshSkinnedAnimation &record) {
    File file;
    if (!open_file(file, name, SANIM_MAGIC, "load_sanim"))
        return 0;
    MeshFileReader in(file);
    set_name(record.name, name);
    const char *error = read_bones(in, record);
    float min[4], range[4];
    if (!error && (!in.readFloats(min, 4) || !in.readFloats(range, 4)))
        error = "truncated ranges";
    int num = 0, bones = record.bones.size();
    if (!error)
        error = read_num_frames(in, record, 1, num);
    for (int f = 0; !error && f < num; f++) {
        MeshSkinnedTransform *frame = new MeshSkinnedTransform[bones];
        const MeshSkinnedTransform *previous = f ? record.frames[f - 1] : nullptr;
        record.frames.append(frame);
        error = read_sanim_frame(in, min, range, previous, frame, bones);
    }
    if (error) {
        Log::error("MeshSkinned::load_sanim(): %s in \"%s\" file\n", error, name);
        return 0;
    }
    return 1;
}

/******************************************************************************\
*
* Writing
*
\******************************************************************************/

int MeshSkinned::save_smesh(const char *name) const {
    File file;
    if (!file.open(name, "wb")) {
        Log::error("MeshSkinned::save_smesh(): can't create \"%s\" file\n", name);
        return 0;
    }
    int ok = file.writeInt(SMESH_MAGIC) && file_write_bones(file, base);
    ok &= file.writeInt(base.frames.size());
    for (const MeshSkinnedTransform *frame : base.frames) {
        for (int i = 0; i < base.bones.size(); i++)
            ok &= file.writeFloatArray(&frame[i].position.x, 4) &&
                  file.writeFloatArray(&frame[i].rotation.x, 4);
    }
    ok &= file.writeInt(surfaces.size());
    for (const MeshSkinnedSurface &s : surfaces)
        ok &= file.writeString(s.name);
    for (const MeshSkinnedSurface &s : surfaces) {
        ok &= file.writeInt(s.num_vertex);
        for (int i = 0; i < s.num_vertex; i++)
            ok &= write_vertex(file, s.vertex[i]);
        ok &= write_body_tail(file, s.vertex, s.num_vertex, s.indices, s.num_indices);
    }
    return finish(file, ok, "save_smesh", name);
}

int MeshSkinned::save_sanim(const char *name) const {
    File file;
    if (!file.open(name, "wb")) {
        Log::error("MeshSkinned::save_sanim(): can't create \"%s\" file\n", name);
        return 0;
    }
    int bones = base.bones.size();
    float min[4] = {1e9f, 1e9f, 1e9f, 1e9f}, range[4] = {-1e9f, -1e9f, -1e9f, -1e9f};
    for (const MeshSkinnedTransform *frame : base.frames) {
        for (int i = 0; i < bones; i++) {
            for (int c = 0; c < 4; c++) {
                min[c] = std::min(min[c], frame[i].position[c]);
                range[c] = std::max(range[c], frame[i].position[c]);
            }
        }
    }
    for (int c = 0; c < 4; c++)
        range[c] = range[c] - min[c] + 1.0f;
    int ok = file.writeInt(SANIM_MAGIC) && file_write_bones(file, base);
    ok &= file.writeFloatArray(min, 4) && file.writeFloatArray(range, 4);
    ok &= file.writeInt(base.frames.size());
    for (int f = 0; f < base.frames.size(); f++) {
        const MeshSkinnedTransform *previous = f ? base.frames[f - 1] : nullptr;
        ok &= write_sanim_frame(file, min, range, previous, base.frames[f], bones);
    }
    return finish(file, ok, "save_sanim", name);
}
