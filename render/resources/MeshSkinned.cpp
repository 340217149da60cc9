#include "render/resources/MeshSkinned.h"

#include "corelib/Log.h"
#include "math/Half.h"
#include "math/Transform.h"
#include "render/resources/VertexMerger.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>
#include <memory>
#include <vector>

namespace {

constexpr float SKINNED_EPSILON = 1e-6f;

void copy_name(char (&dst)[128], const char *src) {
    std::strncpy(dst, src ? src : "", sizeof(dst) - 1);
    dst[sizeof(dst) - 1] = '\0';
}

// Positions, normals and texture coordinates within the tolerance, tangents of the same
// direction and handedness, then the same weights.
int skinned_compare_vertices(const MeshSkinnedVertex &a, const MeshSkinnedVertex &b) {
    const float *fa[] = {&a.position.x, &a.position.y, &a.position.z, &a.normal.x, &a.normal.y,
                         &a.normal.z,   &a.texcoord.x, &a.texcoord.y, &a.texcoord.z,
                         &a.texcoord.w};
    const float *fb[] = {&b.position.x, &b.position.y, &b.position.z, &b.normal.x, &b.normal.y,
                         &b.normal.z,   &b.texcoord.x, &b.texcoord.y, &b.texcoord.z,
                         &b.texcoord.w};
    for (int i = 0; i < 10; i++) {
        if (int ret = VertexMerger::compareTolerant(*fa[i], *fb[i]))
            return ret;
    }
    vec3 ta(a.tangent.x, a.tangent.y, a.tangent.z), tb(b.tangent.x, b.tangent.y, b.tangent.z);
    if (dot(ta, tb) < SKINNED_EPSILON || a.tangent.w * b.tangent.w < SKINNED_EPSILON)
        return 1;
    if (int ret = VertexMerger::compareInts(a.num_weights, b.num_weights))
        return ret;
    for (int i = 0; i < 4; i++) {
        if (int ret = VertexMerger::compareInts(a.weights[i].bone, b.weights[i].bone))
            return ret;
        if (int ret = VertexMerger::compareTolerant(a.weights[i].weight, b.weights[i].weight))
            return ret;
    }
    return 0;
}

// The static mesh's routines read MeshVertex arrays: a packed copy of the shared fields.
std::unique_ptr<MeshVertex[]> mesh_vertices(const MeshSkinnedVertex *vertex, int num_vertex) {
    std::unique_ptr<MeshVertex[]> ret(new MeshVertex[num_vertex]);
    for (int i = 0; i < num_vertex; i++)
        ret[i] = vertex[i];
    return ret;
}

void free_derived(MeshSkinnedSurface &s) {
    delete[] s.points;
    delete[] s.triangles;
    s.points = nullptr;
    s.triangles = nullptr;
    s.num_points = s.num_triangles = 0;
}

void free_arrays(MeshSkinnedSurface &s) {
    free_derived(s);
    delete[] s.vertex;
    delete[] s.indices;
    s.vertex = nullptr;
    s.indices = nullptr;
    s.bones.destroy();
    s.bone_boxes.destroy();
}

// The packed bone values (twice the surface position) of the mesh bones, looked up in a table
// made once a pack rather than searched for every weight. Bones outside a small table's reach
// (only hand-made records hold them) are searched for as before.
class BoneSlots {
public:
    explicit BoneSlots(const MeshSkinnedSurface &s) : surface(s) {
        int top = -1;
        for (int bone : s.bones) {
            if (bone < 0 || bone >= MAX_TABLE)
                return;
            top = std::max(top, bone);
        }
        values.assign(size_t(top + 1), 0.0f);
        // From the back, so that the first position of a repeated bone is the one kept.
        for (int i = s.bones.size() - 1; i >= 0; i--)
            values[size_t(s.bones[i])] = float(i * 2);
        table = true;
    }
    float operator()(int bone) const {
        if (!table)
            return float(MeshSkinned::findSurfaceBone(surface, bone) * 2);
        return bone >= 0 && bone < int(values.size()) ? values[size_t(bone)] : 0.0f;
    }

private:
    static constexpr int MAX_TABLE = 1 << 16;
    const MeshSkinnedSurface &surface;
    std::vector<float> values;
    bool table = false;
};

// The values a vertex packs after its position's x and y, in their packed order.
constexpr int PACKED_VALUES = 20;

void gather_values(const MeshSkinnedVertex &v, const BoneSlots &slots,
                   float (&values)[PACKED_VALUES]) {
    MeshSkinnedWeight weights[4];
    std::copy(v.weights, v.weights + 4, weights);
    // A vertex without weights follows bone 0 rather than vanishing on the GPU.
    if (v.num_weights == 0)
        weights[0] = {0, 1.0f};
    for (int i = 0; i < 4; i++) {
        values[i] = slots(weights[i].bone);
        values[4 + i] = weights[i].weight;
    }
    const float rest[] = {v.texcoord.x, v.texcoord.y, v.texcoord.z, v.texcoord.w,
                          v.normal.x,   v.normal.y,   v.normal.z,   v.position.z,
                          v.tangent.x,  v.tangent.y,  v.tangent.z,  v.tangent.w};
    std::copy(std::begin(rest), std::end(rest), values + 8);
}

// Vertices are gathered in blocks and each block's values converted at once: convert turns
// floats into the packed Values.
constexpr int PACK_BLOCK = 64;

template <class Value, class Convert>
void pack_values(const MeshSkinnedSurface &s, unsigned char *out, Convert convert) {
    BoneSlots slots(s);
    float values[PACK_BLOCK][PACKED_VALUES];
    Value packed[PACK_BLOCK][PACKED_VALUES];
    for (int first = 0; first < s.num_vertex; first += PACK_BLOCK) {
        int count = std::min(PACK_BLOCK, s.num_vertex - first);
        for (int i = 0; i < count; i++)
            gather_values(s.vertex[first + i], slots, values[i]);
        convert(values[0], packed[0], count * PACKED_VALUES);
        for (int i = 0; i < count; i++) {
            std::memcpy(out, &s.vertex[first + i].position.x, 2 * sizeof(float));
            std::memcpy(out + 2 * sizeof(float), packed[i], sizeof(packed[i]));
            out += 2 * sizeof(float) + sizeof(packed[i]);
        }
    }
}

// The half layout straight from each vertex's fields, four values an F16C conversion, in the
// order gather_values gives them; the same bytes as the gathering packer.
__attribute__((target("f16c"))) void pack_halves_f16c(const MeshSkinnedSurface &s,
                                                       unsigned char *out) {
    BoneSlots slots(s);
    for (int i = 0; i < s.num_vertex; i++, out += MeshSkinned::HALF_VERTEX_SIZE) {
        const MeshSkinnedVertex &v = s.vertex[i];
        const __m128 position = _mm_load_ps(&v.position.x);
        const __m128 normal = _mm_load_ps(&v.normal.x);
        const __m128 pairs01 = _mm_loadu_ps(reinterpret_cast<const float *>(&v.weights[0]));
        const __m128 pairs23 = _mm_loadu_ps(reinterpret_cast<const float *>(&v.weights[2]));
        __m128 weights = _mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(3, 1, 3, 1));
        int bone0 = v.weights[0].bone;
        // A vertex without weights follows bone 0 rather than vanishing on the GPU.
        if (v.num_weights == 0) {
            bone0 = 0;
            weights = _mm_move_ss(weights, _mm_set_ss(1.0f));
        }
        const __m128 bones = _mm_setr_ps(slots(bone0), slots(v.weights[1].bone),
                                         slots(v.weights[2].bone), slots(v.weights[3].bone));
        // normal x, y, z and position z
        const __m128 zs = _mm_shuffle_ps(normal, position, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 normal_z = _mm_shuffle_ps(normal, zs, _MM_SHUFFLE(2, 0, 1, 0));
        const int round = _MM_FROUND_TO_ZERO;
        __m128i first = _mm_unpacklo_epi64(_mm_cvtps_ph(bones, round),
                                           _mm_cvtps_ph(weights, round));
        __m128i second = _mm_unpacklo_epi64(_mm_cvtps_ph(_mm_load_ps(&v.texcoord.x), round),
                                            _mm_cvtps_ph(normal_z, round));
        _mm_storel_pi(reinterpret_cast<__m64 *>(out), position);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), first);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 24), second);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 40),
                         _mm_cvtps_ph(_mm_load_ps(&v.tangent.x), round));
    }
}

void pack_indices(const MeshSkinnedSurface &s, int *indices_out, int base) {
    for (int i = 0; i < s.num_indices; i++)
        indices_out[i] = base + s.indices[i];
}

}  // namespace

MeshSkinned::MeshSkinned() = default;

MeshSkinned::MeshSkinned(const char *name) {
    load(name);
}

MeshSkinned::~MeshSkinned() {
    MeshSkinned::clear();
}

/******************************************************************************\
*
* Slots
*
\******************************************************************************/

void MeshSkinned::free_animation(MeshSkinnedAnimation &animation) {
    for (MeshSkinnedTransform *frame : animation.frames)
        delete[] frame;
    for (MeshSkinnedBone &bone : animation.bones)
        bone.childs.destroy();
    animation.frames.clear();
    animation.bones.clear();
    animation.bone_map.clear();
}

void MeshSkinned::clear() {
    free_animation(base);
    for (MeshSkinnedAnimation *animation : animations) {
        free_animation(*animation);
        delete animation;
    }
    animations.clear();
    animation_map.clear();
    inverse_bind.clear();
    for (MeshSkinnedSurface &s : surfaces)
        free_arrays(s);
    surfaces.clear();
    for (MeshSkinnedInstance *instance : instances) {
        free_surface_states(*instance);
        delete instance;
    }
    instances.clear();
}

void MeshSkinned::destroy() {}

void MeshSkinned::create() {}

void MeshSkinned::setDualQuaternions(int enable) {
    dual_quaternions = enable != 0;
}

int MeshSkinned::isDualQuaternions() const {
    return dual_quaternions;
}

int MeshSkinned::skinSurface(int, int, int *, int) {
    return 0;
}

int MeshSkinned::skinSurface(int, int, int) {
    return 0;
}

void MeshSkinned::setPatches(int) {}

int MeshSkinned::isPatches() const {
    return 0;
}

void MeshSkinned::bind() {}

void MeshSkinned::unbind() {}

void MeshSkinned::enable() {}

void MeshSkinned::disable() {}

int MeshSkinned::renderSurface(int, int) {
    return 0;
}

int MeshSkinned::renderInstancedSurface(int, int, int) {
    return 0;
}

size_t MeshSkinned::getMemoryUsage() const {
    return 0;
}

int MeshSkinned::add_surface(MeshSkinnedSurface &s) {
    s.num_points = s.num_triangles = 0;
    s.points = nullptr;
    s.triangles = nullptr;
    if (s.num_vertex == 0)
        return 0;
    std::unique_ptr<MeshVertex[]> vertex = mesh_vertices(s.vertex, s.num_vertex);
    Mesh::create_tangents(vertex.get(), s.num_vertex, s.indices, s.num_indices / 3, 1);
    for (int i = 0; i < s.num_vertex; i++)
        static_cast<MeshVertex &>(s.vertex[i]) = vertex[i];
    add_bone_boxes(s, 0);
    return s.num_vertex;
}

/******************************************************************************\
*
* Bones and frames
*
\******************************************************************************/

int MeshSkinned::findBone(const char *name) const {
    if (!name)
        return -1;
    for (int i = 0; i < base.bones.size(); i++) {
        if (std::strcmp(base.bones[i].name, name) == 0)
            return i;
    }
    return -1;
}

void MeshSkinned::addBone(const char *name, int parent) {
    if (parent < -1 || parent >= base.bones.size()) {
        Log::error("MeshSkinned::addBone(): bad parent %d of \"%s\" bone\n", parent,
                   name ? name : "");
        return;
    }
    MeshSkinnedBone bone;
    copy_name(bone.name, name);
    bone.parent = parent;
    base.bone_map.append(base.bones.size());
    base.bones.append(bone);
    // Grown by doubling: sized exactly, a skeleton built bone by bone would copy every matrix
    // again for each bone added after it.
    inverse_bind.reserve(base.bones.size());
    inverse_bind.resize(base.bones.size());
    for (MeshSkinnedInstance *instance : instances)
        grow_instance_bones(*instance);
}

void MeshSkinned::addFrame(const MeshSkinnedTransform *transforms) {
    int num_bones = base.bones.size();
    MeshSkinnedTransform *frame = new MeshSkinnedTransform[num_bones];
    std::copy(transforms, transforms + num_bones, frame);
    base.frames.append(frame);
    if (base.frames.size() != 1)
        return;
    for (int i = 0; i < num_bones; i++) {
        if (base.bones[i].parent != -1)
            base.bones[base.bones[i].parent].childs.append(i);
    }
    update_inverse_binds();
}

// Parents come before their children, so one pass in bone order meets every parent first.
void MeshSkinned::update_inverse_binds() {
    inverse_bind.resize(base.bones.size());
    for (int bone = 0; bone < base.bones.size(); bone++) {
        const MeshSkinnedTransform &t = base.frames[0][bone];
        mat4 inverse_local = inverse4(composeTransform(t.position, t.rotation));
        int parent = base.bones[bone].parent;
        if (parent == -1)
            inverse_bind[bone] = inverse_local;
        else
            mul4(inverse_bind[bone], inverse_local, inverse_bind[parent]);
    }
}

/******************************************************************************\
*
* Surfaces
*
\******************************************************************************/

int MeshSkinned::findSurface(const char *name) const {
    if (!name)
        return -1;
    for (int i = 0; i < surfaces.size(); i++) {
        if (std::strcmp(surfaces[i].name, name) == 0)
            return i;
    }
    return -1;
}

int MeshSkinned::findSurfaceBone(const MeshSkinnedSurface &s, int bone) {
    for (int i = 0; i < s.bones.size(); i++) {
        if (s.bones[i] == bone)
            return i;
    }
    return 0;
}

void MeshSkinned::add_bone_boxes(MeshSkinnedSurface &s, int begin) const {
    for (int i = begin; i < s.num_vertex; i++) {
        const MeshSkinnedVertex &v = s.vertex[i];
        for (int j = 0; j < v.num_weights; j++) {
            int bone = v.weights[j].bone;
            vec3 p = inverse_bind[bone] * v.position;
            const int *found = s.bones.find(bone);
            if (found != s.bones.end()) {
                s.bone_boxes[int(found - s.bones.begin())].expand(p);
            } else {
                s.bones.append(bone);
                s.bone_boxes.append(BoundBox(p, p));
            }
        }
    }
}

MeshSkinnedSurface *MeshSkinned::append_surface(const char *name,
                                                const MeshSkinnedVertex *vertex,
                                                int num_vertex) {
    for (int i = 0; i < num_vertex; i++) {
        const MeshSkinnedVertex &v = vertex[i];
        for (int j = 0; j < v.num_weights; j++) {
            if (v.weights[j].bone < 0 || v.weights[j].bone >= base.bones.size()) {
                Log::error("MeshSkinned::addSurface(): bad bone %d in \"%s\" surface\n",
                           v.weights[j].bone, name ? name : "");
                return nullptr;
            }
        }
    }
    MeshSkinnedSurface s;
    copy_name(s.name, name);
    s.num_vertex = num_vertex;
    s.vertex = new MeshSkinnedVertex[num_vertex];
    std::copy(vertex, vertex + num_vertex, s.vertex);
    for (int i = 0; i < num_vertex; i++) {
        if (s.vertex[i].num_weights == 0) {
            s.vertex[i].num_weights = 1;
            s.vertex[i].weights[0] = {0, 1.0f};
        }
    }
    surfaces.append(s);
    return surfaces.last();
}

void MeshSkinned::addSurface(const char *name, const MeshSkinnedVertex *vertex, int num_vertex,
                             const int *indices, int num_indices) {
    MeshSkinnedSurface *s = append_surface(name, vertex, num_vertex);
    if (!s)
        return;
    s->num_indices = num_indices;
    s->indices = new int[num_indices];
    std::copy(indices, indices + num_indices, s->indices);
    add_surface(*s);
    update_instance_surfaces();
}

void MeshSkinned::addSurface(const char *name, const MeshSkinnedVertex *vertex, int num_vertex,
                             int optimize) {
    MeshSkinnedSurface *s = append_surface(name, vertex, num_vertex);
    if (!s)
        return;
    weld_vertices(*s);
    if (optimize) {
        std::unique_ptr<MeshVertex[]> positions = mesh_vertices(s->vertex, s->num_vertex);
        Mesh::optimize_indices(positions.get(), s->num_vertex, s->indices, s->num_indices,
                               nullptr, 0, 12);
    }
    add_surface(*s);
    update_instance_surfaces();
}

void MeshSkinned::weld_vertices(MeshSkinnedSurface &s) {
    for (int i = 0; i + 2 < s.num_vertex; i += 3) {
        vec4 tangent = Mesh::triangle_tangent(s.vertex[i], s.vertex[i + 1], s.vertex[i + 2]);
        for (int k = 0; k < 3; k++)
            s.vertex[i + k].tangent = tangent;
    }
    VertexMerger().weld(s, skinned_compare_vertices);
}

MeshSkinnedVertex *MeshSkinned::copy_vertices(const MeshSkinned *mesh, int surface) const {
    const MeshSkinnedSurface &src = mesh->surfaces[surface];
    MeshSkinnedVertex *vertex = new MeshSkinnedVertex[src.num_vertex];
    std::copy(src.vertex, src.vertex + src.num_vertex, vertex);
    Map<String, int> cache;
    for (int i = 0; i < src.num_vertex; i++) {
        for (int j = 0; j < vertex[i].num_weights; j++) {
            const char *name = mesh->getBoneName(vertex[i].weights[j].bone);
            auto *node = cache.find(String(name));
            if (!node) {
                node = cache.append(String(name));
                node->data = findBone(name);
                if (node->data == -1) {
                    Log::error("MeshSkinned::addMeshSurface(): can't find \"%s\" bone\n", name);
                    node->data = 0;
                }
            }
            vertex[i].weights[j].bone = node->data;
        }
    }
    return vertex;
}

void MeshSkinned::addMeshSurface(const char *name, const MeshSkinned *mesh, int surface) {
    const MeshSkinnedSurface &src = mesh->surfaces[surface];
    MeshSkinnedSurface s;
    copy_name(s.name, name);
    s.num_vertex = src.num_vertex;
    s.vertex = copy_vertices(mesh, surface);
    s.num_indices = src.num_indices;
    s.indices = new int[src.num_indices];
    std::copy(src.indices, src.indices + src.num_indices, s.indices);
    surfaces.append(s);
    add_surface(*surfaces.last());
    update_instance_surfaces();
}

void MeshSkinned::addMeshSurface(int dest, const MeshSkinned *mesh, int surface) {
    MeshSkinnedSurface &d = surfaces[dest];
    const MeshSkinnedSurface &src = mesh->surfaces[surface];
    free_derived(d);
    std::unique_ptr<MeshSkinnedVertex[]> added(copy_vertices(mesh, surface));

    int old_vertex = d.num_vertex;
    MeshSkinnedVertex *vertex = new MeshSkinnedVertex[old_vertex + src.num_vertex];
    std::copy(d.vertex, d.vertex + old_vertex, vertex);
    std::copy(added.get(), added.get() + src.num_vertex, vertex + old_vertex);
    int *indices = new int[d.num_indices + src.num_indices];
    std::copy(d.indices, d.indices + d.num_indices, indices);
    for (int i = 0; i < src.num_indices; i++)
        indices[d.num_indices + i] = src.indices[i] + old_vertex;

    delete[] d.vertex;
    delete[] d.indices;
    d.vertex = vertex;
    d.num_vertex = old_vertex + src.num_vertex;
    d.indices = indices;
    d.num_indices += src.num_indices;
    add_bone_boxes(d, old_vertex);
    update_instance_surfaces();
}

/******************************************************************************\
*
* GPU support
*
\******************************************************************************/

// Bone positions, weights, texture coordinates, normal and position.z, tangent as halves;
// position.x and .y stay floats.
void MeshSkinned::pack_half_vertices(const MeshSkinnedSurface &s, void *vertex_out,
                                     int *indices_out, int base) const {
    auto *out = static_cast<unsigned char *>(vertex_out);
    if (out != nullptr && hasHardwareHalves())
        pack_halves_f16c(s, out);
    else if (out != nullptr)
        pack_values<uint16_t>(s, out, floats_to_halves);
    if (indices_out != nullptr)
        pack_indices(s, indices_out, base);
}

void MeshSkinned::pack_float_vertices(const MeshSkinnedSurface &s, void *vertex_out,
                                      int *indices_out, int base) const {
    if (vertex_out != nullptr)
        pack_values<float>(s, static_cast<unsigned char *>(vertex_out),
                           [](const float *in, float *out, int count) {
                               std::copy(in, in + count, out);
                           });
    if (indices_out != nullptr)
        pack_indices(s, indices_out, base);
}

// A surface the mesh does not have draws nothing: the back ends index their records by it.
int MeshSkinned::render(int surface, int instance) {
    if (surface < 0 || surface >= getNumSurfaces())
        return 0;
    bind();
    enable();
    int ret = renderSurface(surface, instance);
    disable();
    unbind();
    return ret;
}

int MeshSkinned::renderInstanced(int num, int surface, int instance) {
    if (surface < 0 || surface >= getNumSurfaces())
        return 0;
    bind();
    enable();
    int ret = renderInstancedSurface(num, surface, instance);
    disable();
    unbind();
    return ret;
}
