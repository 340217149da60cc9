/* Velorin::Mesh and Velorin::MeshSkinned over the engine's static and skinned meshes: each
 * hidden class always owns its mesh. The engine meshes trust every number they are given, so
 * the handles check surface, vertex, index and bone numbers, the indices of new surfaces and
 * weight counts first, log a bad one and change nothing. Packed vertices (14 floats; 23 words
 * for skinned ones) become the engine's vertices in a temporary array.
 */

#include "api/MathTypes.h"
#include "corelib/Log.h"
#include "render/resources/Mesh.h"
#include "render/resources/MeshSkinned.h"

#include "Velorin/Mesh.h"
#include "Velorin/MeshSkinned.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace Velorin {

namespace {

// Puts exported handles in front of the engine's static and skinned meshes. A call enters through
// MeshInterface or MeshSkinnedInterface; element access goes on to the CheckedMesh member that
// both hold, which tests the surface number, then the vertex or index number, and then reaches
// into the engine's arrays. Raw vertex data for a new surface is checked, unpacked and handed to
// the engine in that order. The skinned handle adds bone and weight checks, reads animation frames
// through an instance, and can also take surfaces from a static handle through MeshInterface::get.
constexpr int PACKED_FLOATS = 14;
// The 14 floats, then one word for the weight count, then four pairs of bone and weight: 14 + 1 +
// 4 * 2 = 23 words, or 92 bytes a vertex.
constexpr int PACKED_SKINNED_WORDS = 23;
// Matches the four lanes of the vec4 and ivec4 that carry weights and bones through the interface,
// and the four pairs of a packed vertex. Changing it means changing all of these.
constexpr int MAX_WEIGHTS = 4;

// Reads position (3 floats), normal (3), tangent (4) and texcoord (4), in that order. It takes the
// base MeshVertex, so the skinned unpacker uses it for the front part of its vertices too. The ::
// picks the engine's vectors over the exported ones.
void unpackMeshVertex(const float *in, MeshVertex &v) {
    v.position = ::vec3(in[0], in[1], in[2]);
    v.normal = ::vec3(in[3], in[4], in[5]);
    v.tangent = ::vec4(in[6], in[7], in[8], in[9]);
    v.texcoord = ::vec4(in[10], in[11], in[12], in[13]);
}

// The caller must have checked num_vertex and the pointer first, as the addSurface methods do: a
// negative count would turn into a huge size_t. With a count of 0 the array is empty, the loop
// does not run and vertices is not read.
std::unique_ptr<MeshVertex[]> unpackMeshVertices(const void *vertices, int num_vertex) {
    std::unique_ptr<MeshVertex[]> out(new MeshVertex[size_t(num_vertex)]);
    const float *in = static_cast<const float *>(vertices);
    for (int i = 0; i < num_vertex; i++)
        unpackMeshVertex(in + size_t(i) * PACKED_FLOATS, out[size_t(i)]);
    return out;
}

} // namespace

/* The checks and per-element accessors both mesh handles share: Engine is the engine mesh,
 * whose surfaces hold num_vertex vertices and num_indices indices; owner names the family in
 * messages.
 */
template <class Engine>
class CheckedMesh {
public:
    // Keeps the pointer without taking ownership: the handle that creates the engine mesh deletes
    // it in its own destructor. owner must outlive this object; the handles pass string literals.
    CheckedMesh(Engine *internal, const char *owner) : internal(internal), owner(owner) {}

    // function is the exported method's name and appears only in the message. With 2 surfaces, 0
    // and 1 pass, while -1 and 2 are logged and give 0.
    int checkSurface(const char *function, int surface) const {
        if (surface >= 0 && surface < internal->getNumSurfaces())
            return 1;
        Log::error("Velorin::%s::%s(): bad surface number %d\n", owner, function, surface);
        return 0;
    }
    // Gives a pointer into the engine's own vertex array, so a write through it changes the mesh
    // directly. Null means the failure is already logged, and callers just return a default. The
    // vertex type follows from Engine, which lets the skinned handle reach weights through the
    // same method.
    auto *vertexAt(const char *function, int num, int surface) const {
        // A null pointer of the exact vertex pointer type: all the returns of an auto function
        // must deduce one type, and a bare nullptr would not match. The expression inside decltype
        // is not evaluated, so a mesh with no surfaces is fine here.
        decltype(internal->getSurface(0).vertex) none = nullptr;
        if (!checkSurface(function, surface))
            return none;
        auto &s = internal->getSurface(surface);
        if (num >= 0 && num < s.num_vertex)
            return &s.vertex[num];
        Log::error("Velorin::%s::%s(): bad vertex number %d\n", owner, function, num);
        return none;
    }
    // Locates a slot of the index array; num is a position in that array, not the vertex number
    // stored there. The value itself is checked by setIndex.
    int *indexAt(const char *function, int num, int surface) const {
        if (!checkSurface(function, surface))
            return nullptr;
        auto &s = internal->getSurface(surface);
        if (num >= 0 && num < s.num_indices)
            return &s.indices[num];
        Log::error("Velorin::%s::%s(): bad index number %d\n", owner, function, num);
        return nullptr;
    }
    // Counts and arrays of a new surface; every index below the vertex count.
    int checkNewSurface(const void *vertices, int num_vertex, const int *indices,
                        int num_indices) const {
        // A null array is accepted as long as its count is 0, so an empty surface passes.
        if (num_vertex < 0 || num_indices < 0 || (num_vertex > 0 && vertices == nullptr) ||
            (num_indices > 0 && indices == nullptr)) {
            Log::error("Velorin::%s::addSurface(): bad vertex or index count %d %d\n", owner,
                       num_vertex, num_indices);
            return 0;
        }
        // Relies on the counts and pointers tested above. With 3 vertices the indices 0, 1, 2 pass
        // and 3 is refused; with 0 vertices no index can pass. The first bad one ends the check.
        for (int i = 0; i < num_indices; i++) {
            if (indices[i] < 0 || indices[i] >= num_vertex) {
                Log::error("Velorin::%s::addSurface(): index %d is out of %d vertices\n", owner,
                           indices[i], num_vertex);
                return 0;
            }
        }
        return 1;
    }
    // A plain triangle list: three vertices a triangle.
    int checkTriangleList(const void *vertices, int num_vertex) const {
        // The sign needs its own test, since -3 % 3 is 0 as well. A count of 6 makes two
        // triangles, 7 leaves a remainder of 1 and is refused, and 0 passes even with a null
        // array.
        if (num_vertex >= 0 && num_vertex % 3 == 0 && (num_vertex == 0 || vertices != nullptr))
            return 1;
        Log::error("Velorin::%s::addSurface(): bad vertex count %d\n", owner, num_vertex);
        return 0;
    }

    // Returns the engine's own string without copying it, or null for a bad surface number.
    const char *surfaceName(int surface) const {
        return checkSurface("getSurfaceName", surface) ? internal->getSurface(surface).name
                                                       : nullptr;
    }
    // A bad surface number gives 0, the same as an empty surface; the log line tells them apart.
    int numVertex(int surface) const {
        return checkSurface("getNumVertex", surface) ? internal->getSurface(surface).num_vertex
                                                     : 0;
    }
    int numIndices(int surface) const {
        return checkSurface("getNumIndices", surface) ? internal->getSurface(surface).num_indices
                                                      : 0;
    }
    // The name passed to vertexAt is that of the exported method, setVertex, so the message shows
    // what the caller called. The other accessors follow the same pattern.
    void setPosition(int num, const vec3 &vertex, int surface) const {
        if (auto *v = vertexAt("setVertex", num, surface))
            v->position = engineOf(vertex);
    }
    // A bad number gives a default-constructed vector, so the result alone doesn't show that the
    // read failed.
    vec3 position(int num, int surface) const {
        auto *v = vertexAt("getVertex", num, surface);
        return v ? exportedOf(v->position) : vec3();
    }
    void setNormal(int num, const vec3 &normal, int surface) const {
        if (auto *v = vertexAt("setNormal", num, surface))
            v->normal = engineOf(normal);
    }
    vec3 normal(int num, int surface) const {
        auto *v = vertexAt("getNormal", num, surface);
        return v ? exportedOf(v->normal) : vec3();
    }
    void setTangent(int num, const vec4 &tangent, int surface) const {
        if (auto *v = vertexAt("setTangent", num, surface))
            v->tangent = engineOf(tangent);
    }
    vec4 tangent(int num, int surface) const {
        auto *v = vertexAt("getTangent", num, surface);
        return v ? exportedOf(v->tangent) : vec4();
    }
    void setTexCoord(int num, const vec4 &texcoord, int surface) const {
        if (auto *v = vertexAt("setTexCoord", num, surface))
            v->texcoord = engineOf(texcoord);
    }
    vec4 texCoord(int num, int surface) const {
        auto *v = vertexAt("getTexCoord", num, surface);
        return v ? exportedOf(v->texcoord) : vec4();
    }
    void setIndex(int num, int index, int surface) const {
        int *at = indexAt("setIndex", num, surface);
        if (at == nullptr)
            return;
        // The surface number was already proven by indexAt, so the surface can be read again
        // without a check. The new value must name an existing vertex of this surface: with 8
        // vertices, 7 is stored, while 8 is logged and the old index stays.
        int num_vertex = internal->getSurface(surface).num_vertex;
        if (index < 0 || index >= num_vertex) {
            Log::error("Velorin::%s::setIndex(): index %d is out of %d vertices\n", owner, index,
                       num_vertex);
            return;
        }
        *at = index;
    }
    int index(int num, int surface) const {
        int *at = indexAt("getIndex", num, surface);
        // -1 can't be mistaken for an index set through this handle, since setIndex and
        // checkNewSurface both refuse negative values.
        return at ? *at : -1;
    }

    Engine *internal;
    const char *owner;
};

/* Static meshes.
 */

class MeshInterface : public Velorin::Mesh {
public:
    MeshInterface() : mesh(new ::Mesh(), "Mesh") {}
    ~MeshInterface() override { delete mesh.internal; }

    // Unwraps a handle to its engine mesh, or null for a null handle. The static_cast is unchecked
    // and relies on the handle's object being a MeshInterface, which is what create_mesh makes.
    // Public because the skinned handle needs it to copy static surfaces.
    static ::Mesh *get(const Ptr<Velorin::Mesh> &handle) {
        return handle.isNull() ? nullptr
                               : static_cast<MeshInterface *>(handle.get())->mesh.internal;
    }

    int load(const char *name) override { return mesh.internal->load(name); }
    int save(const char *name) override { return mesh.internal->save(name); }
    void clear() override { mesh.internal->clear(); }
    int getNumSurfaces() override { return mesh.internal->getNumSurfaces(); }
    int findSurface(const char *name) override { return mesh.internal->findSurface(name); }
    const char *getSurfaceName(int surface) override { return mesh.surfaceName(surface); }
    // The engine's own result is returned when the surface exists; 0 also stands for a bad surface
    // number.
    int setSurfaceTransform(const mat4 &transform, int surface) override {
        return mesh.checkSurface("setSurfaceTransform", surface)
                   ? mesh.internal->setSurfaceTransform(engineOf(transform), surface)
                   : 0;
    }
    int addMeshSurface(int dest, Ptr<Velorin::Mesh> source, int surface) override {
        // Two different surface numbers are in play: surface belongs to the source mesh and dest
        // to this one, and each is tested against its own mesh before the engine merges anything.
        const ::Mesh *from = checkSource(source, surface);
        if (from == nullptr || !mesh.checkSurface("addMeshSurface", dest))
            return 0;
        // This form adds to the existing surface dest, while the overload with a name leaves the
        // choice of surface to the engine and returns its result.
        mesh.internal->addMeshSurface(dest, from, surface);
        return 1;
    }
    int addMeshSurface(const char *name, Ptr<Velorin::Mesh> source, int surface) override {
        const ::Mesh *from = checkSource(source, surface);
        return from ? mesh.internal->addMeshSurface(name, from, surface) : 0;
    }
    int addSurface(const char *name, const void *vertices, int num_vertex, const int *indices,
                   int num_indices) override {
        if (!mesh.checkNewSurface(vertices, num_vertex, indices, num_indices))
            return 0;
        // Unpacking comes after the check because it trusts the count and the pointer. The array
        // is freed when the method returns, so it lives just for the duration of the engine call.
        std::unique_ptr<MeshVertex[]> unpacked = unpackMeshVertices(vertices, num_vertex);
        return mesh.internal->addSurface(name, unpacked.get(), num_vertex, indices, num_indices);
    }
    int addSurface(const char *name, const void *vertices, int num_vertex, int flag) override {
        if (!mesh.checkTriangleList(vertices, num_vertex))
            return 0;
        std::unique_ptr<MeshVertex[]> unpacked = unpackMeshVertices(vertices, num_vertex);
        // flag is passed on to the engine untouched; this form has no index array to check.
        return mesh.internal->addSurface(name, unpacked.get(), num_vertex, flag);
    }
    int getNumVertex(int surface) override { return mesh.numVertex(surface); }
    void setVertex(int num, const vec3 &vertex, int surface) override {
        mesh.setPosition(num, vertex, surface);
    }
    vec3 getVertex(int num, int surface) override { return mesh.position(num, surface); }
    void setNormal(int num, const vec3 &normal, int surface) override {
        mesh.setNormal(num, normal, surface);
    }
    vec3 getNormal(int num, int surface) override { return mesh.normal(num, surface); }
    void setTangent(int num, const vec4 &tangent, int surface) override {
        mesh.setTangent(num, tangent, surface);
    }
    vec4 getTangent(int num, int surface) override { return mesh.tangent(num, surface); }
    void setTexCoord(int num, const vec4 &texcoord, int surface) override {
        mesh.setTexCoord(num, texcoord, surface);
    }
    vec4 getTexCoord(int num, int surface) override { return mesh.texCoord(num, surface); }
    int getNumIndices(int surface) override { return mesh.numIndices(surface); }
    void setIndex(int num, int index, int surface) override {
        mesh.setIndex(num, index, surface);
    }
    int getIndex(int num, int surface) override { return mesh.index(num, surface); }

private:
    // Shared by both addMeshSurface forms. It tests the number against the source's surfaces, not
    // this mesh's, and logs the reason itself, so callers turn null straight into 0.
    static const ::Mesh *checkSource(const Ptr<Velorin::Mesh> &source, int surface) {
        const ::Mesh *from = get(source);
        if (from == nullptr) {
            Log::error("Velorin::Mesh::addMeshSurface(): mesh is NULL\n");
            return nullptr;
        }
        if (surface < 0 || surface >= from->getNumSurfaces()) {
            Log::error("Velorin::Mesh::addMeshSurface(): bad surface number %d\n", surface);
            return nullptr;
        }
        return from;
    }

    CheckedMesh<::Mesh> mesh;
};

Mesh::~Mesh() = default;

Mesh *Mesh::create_mesh() {
    // Callers receive the abstract Mesh, and the concrete class stays private to this source file.
    return new (std::nothrow) MeshInterface();
}

void Mesh::release(Mesh *mesh) {
    // The virtual destructor leads to ~MeshInterface, which deletes the engine mesh along with the
    // handle. A null pointer does nothing.
    delete mesh;
}

/* Skinned meshes. Frames are counted and read through the mesh's first instance, made when
 * first needed, whose layer plays the mesh's own animation.
 */

namespace {

// Walks the input as bytes, because a packed vertex mixes floats and integers. The same conditions
// on count and pointer hold as for unpackMeshVertices.
std::unique_ptr<MeshSkinnedVertex[]> unpackSkinnedVertices(const void *vertices, int num_vertex) {
    std::unique_ptr<MeshSkinnedVertex[]> out(new MeshSkinnedVertex[size_t(num_vertex)]);
    const unsigned char *in = static_cast<const unsigned char *>(vertices);
    for (int i = 0; i < num_vertex; i++, in += PACKED_SKINNED_WORDS * 4) {
        MeshSkinnedVertex &v = out[size_t(i)];
        float floats[PACKED_FLOATS];
        // memcpy moves the bits as they are, so the input needs no particular alignment and its
        // integer words are not read as floats.
        std::memcpy(floats, in, sizeof(floats));
        unpackMeshVertex(floats, v);
        // The count is word 14, at byte 56, right after the floats. It is copied unchecked here;
        // checkSkinnedVertices looks at it before the engine sees the vertex.
        std::memcpy(&v.num_weights, in + PACKED_FLOATS * 4, 4);
        // Pair w has its bone in word 15 + 2w and its weight in word 16 + 2w: words 15 and 16 for
        // w = 0, words 21 and 22, the last of the vertex, for w = 3. All four pairs are copied
        // whatever the count says.
        for (int w = 0; w < MAX_WEIGHTS; w++) {
            std::memcpy(&v.weights[w].bone, in + (PACKED_FLOATS + 1 + 2 * w) * 4, 4);
            std::memcpy(&v.weights[w].weight, in + (PACKED_FLOATS + 2 + 2 * w) * 4, 4);
        }
    }
    return out;
}

} // namespace

class MeshSkinnedInterface : public Velorin::MeshSkinned {
public:
    MeshSkinnedInterface() : mesh(new ::MeshSkinned(), "MeshSkinned") {}
    ~MeshSkinnedInterface() override { delete mesh.internal; }

    // Works as MeshInterface::get does, for objects made by create_mesh_skinned.
    static ::MeshSkinned *get(const Ptr<Velorin::MeshSkinned> &handle) {
        return handle.isNull() ? nullptr
                               : static_cast<MeshSkinnedInterface *>(handle.get())->mesh.internal;
    }

    int load(const char *name) override { return mesh.internal->load(name); }
    int save(const char *name) override { return mesh.internal->save(name); }
    void clear() override { mesh.internal->clear(); }
    // Not a plain read: on a mesh without instances ownFrames adds one, which then stays with the
    // mesh. No animation counts as 0 frames.
    int getNumFrames() override {
        const MeshSkinnedAnimation *own = ownFrames(mesh.internal);
        return own ? own->frames.size() : 0;
    }
    int getNumBones() override { return mesh.internal->getNumBones(); }
    int findBone(const char *name) override { return mesh.internal->findBone(name); }
    const char *getBoneName(int bone) override {
        return checkBone("getBoneName", bone) ? mesh.internal->getBoneName(bone) : nullptr;
    }
    int getBoneParent(int bone) override {
        return checkBone("getBoneParent", bone) ? mesh.internal->getBoneParent(bone) : -1;
    }
    int getNumBoneChilds(int bone) override {
        return checkBone("getNumBoneChilds", bone) ? mesh.internal->getNumBoneChilds(bone) : 0;
    }
    int getBoneChild(int bone, int child) override {
        if (!checkBone("getBoneChild", bone))
            return -1;
        // The child number is a position among this bone's children, so its limit depends on the
        // bone and can be asked for once the bone itself is proven.
        if (child < 0 || child >= mesh.internal->getNumBoneChilds(bone)) {
            Log::error("Velorin::MeshSkinned::getBoneChild(): bad child number %d\n", child);
            return -1;
        }
        return mesh.internal->getBoneChild(bone, child);
    }
    int getNumSurfaces() override { return mesh.internal->getNumSurfaces(); }
    int findSurface(const char *name) override { return mesh.internal->findSurface(name); }
    const char *getSurfaceName(int surface) override { return mesh.surfaceName(surface); }
    int addBone(const char *name, int parent) override {
        int bones = mesh.internal->getNumBones();
        mesh.internal->addBone(name, parent);
        // Success is read from the bone count: 1 if the call made it grow, 0 if it stayed the
        // same.
        return mesh.internal->getNumBones() > bones;
    }
    int addFrame(const void *frame) override;
    int addMeshFrame(Ptr<Velorin::MeshSkinned> source, int frame) override;
    int addMeshSurface(const char *name, Ptr<Velorin::MeshSkinned> source,
                       int surface) override;
    int addMeshSurface(const char *name, Ptr<Velorin::Mesh> source, int surface) override;
    int addSurface(const char *name, const void *vertices, int num_vertex, const int *indices,
                   int num_indices) override;
    int addSurface(const char *name, const void *vertices, int num_vertex, int flag) override;
    int getNumVertex(int surface) override { return mesh.numVertex(surface); }
    void setVertex(int num, const vec3 &vertex, int surface) override {
        mesh.setPosition(num, vertex, surface);
    }
    vec3 getVertex(int num, int surface) override { return mesh.position(num, surface); }
    void setNormal(int num, const vec3 &normal, int surface) override {
        mesh.setNormal(num, normal, surface);
    }
    vec3 getNormal(int num, int surface) override { return mesh.normal(num, surface); }
    void setTangent(int num, const vec4 &tangent, int surface) override {
        mesh.setTangent(num, tangent, surface);
    }
    vec4 getTangent(int num, int surface) override { return mesh.tangent(num, surface); }
    void setTexCoord(int num, const vec4 &texcoord, int surface) override {
        mesh.setTexCoord(num, texcoord, surface);
    }
    vec4 getTexCoord(int num, int surface) override { return mesh.texCoord(num, surface); }
    void setNumWeights(int num, int count, int surface) override {
        MeshSkinnedVertex *v = mesh.vertexAt("setNumWeights", num, surface);
        // vertexAt runs first, so a bad vertex is logged without the count being looked at. Counts
        // 0 to 4 are stored; the weights and bones themselves stay as they were.
        if (v && checkWeightCount("setNumWeights", count))
            v->num_weights = count;
    }
    int getNumWeights(int num, int surface) override {
        MeshSkinnedVertex *v = mesh.vertexAt("getNumWeights", num, surface);
        return v ? v->num_weights : 0;
    }
    void setWeights(int num, const vec4 &weights, int surface) override {
        if (MeshSkinnedVertex *v = mesh.vertexAt("setWeights", num, surface)) {
            // All four weights are written whatever num_weights is, and the values are neither
            // normalised nor range checked.
            const float values[MAX_WEIGHTS] = {weights.x, weights.y, weights.z, weights.w};
            for (int w = 0; w < MAX_WEIGHTS; w++)
                v->weights[w].weight = values[w];
        }
    }
    vec4 getWeights(int num, int surface) override {
        MeshSkinnedVertex *v = mesh.vertexAt("getWeights", num, surface);
        return v ? vec4(v->weights[0].weight, v->weights[1].weight, v->weights[2].weight,
                        v->weights[3].weight)
                 : vec4();
    }
    void setBones(int num, const ivec4 &bones, int surface) override {
        MeshSkinnedVertex *v = mesh.vertexAt("setBones", num, surface);
        const int values[MAX_WEIGHTS] = {bones.x, bones.y, bones.z, bones.w};
        if (v == nullptr)
            return;
        // All four bones are tested before the first is written, so one bad number leaves the
        // vertex as it was. Bones (1, 2, 99, 0) on a mesh of 10 change nothing, not even the first
        // two.
        for (int bone : values) {
            if (!checkWeightBone("setBones", bone))
                return;
        }
        for (int w = 0; w < MAX_WEIGHTS; w++)
            v->weights[w].bone = values[w];
    }
    ivec4 getBones(int num, int surface) override {
        MeshSkinnedVertex *v = mesh.vertexAt("getBones", num, surface);
        // Returns all four bone numbers, including those of pairs beyond num_weights.
        return v ? ivec4(v->weights[0].bone, v->weights[1].bone, v->weights[2].bone,
                         v->weights[3].bone)
                 : ivec4();
    }
    int getNumIndices(int surface) override { return mesh.numIndices(surface); }
    void setIndex(int num, int index, int surface) override {
        mesh.setIndex(num, index, surface);
    }
    int getIndex(int num, int surface) override { return mesh.index(num, surface); }

private:
    // The animation the mesh's first instance plays: the mesh's own frames.
    static const MeshSkinnedAnimation *ownFrames(::MeshSkinned *mesh) {
        // Instance 0 must exist before it can be read. A source mesh passed to addMeshFrame may
        // gain an instance here too.
        if (mesh->getNumInstances() == 0)
            mesh->addInstance();
        const MeshSkinnedInstance &instance = mesh->getInstance(0);
        // instance.layer selects the current layer, so the list must be non-empty before it is
        // indexed; with no layers the result is null, which callers have to expect.
        return instance.layers.size() > 0 ? instance.layers[instance.layer].animation : nullptr;
    }
    int checkBone(const char *function, int bone) const {
        if (bone >= 0 && bone < mesh.internal->getNumBones())
            return 1;
        Log::error("Velorin::MeshSkinned::%s(): bad bone number %d\n", function, bone);
        return 0;
    }
    // The bone of a weight: one of the mesh's, or 0 (an unused pair) before there are any.
    int checkWeightBone(const char *function, int bone) const {
        // Looser than checkBone, which refuses 0 on a mesh without bones. It lets surfaces be
        // added before bones, as long as their weights all name bone 0.
        if (bone == 0 || (bone > 0 && bone < mesh.internal->getNumBones()))
            return 1;
        Log::error("Velorin::MeshSkinned::%s(): bad bone number %d\n", function, bone);
        return 0;
    }
    static int checkWeightCount(const char *function, int count) {
        if (count >= 0 && count <= MAX_WEIGHTS)
            return 1;
        Log::error("Velorin::MeshSkinned::%s(): bad number of weights %d\n", function, count);
        return 0;
    }
    // Covers what checkNewSurface can't see, since counts and bones are readable only after
    // unpacking. All four pairs are tested, so a pair beyond num_weights must still hold a valid
    // bone number or 0.
    int checkSkinnedVertices(const MeshSkinnedVertex *vertices, int num_vertex) const {
        for (int i = 0; i < num_vertex; i++) {
            if (!checkWeightCount("addSurface", vertices[i].num_weights))
                return 0;
            for (const MeshSkinnedWeight &weight : vertices[i].weights) {
                if (!checkWeightBone("addSurface", weight.bone))
                    return 0;
            }
        }
        return 1;
    }
    // The common end of the indexed addSurface and the copy from a static mesh. Indices are not
    // tested here, so raw ones must have passed checkNewSurface first.
    int addChecked(const char *name, const MeshSkinnedVertex *vertices, int num_vertex,
                   const int *indices, int num_indices) {
        if (!checkSkinnedVertices(vertices, num_vertex))
            return 0;
        int surfaces = mesh.internal->getNumSurfaces();
        mesh.internal->addSurface(name, vertices, num_vertex, indices, num_indices);
        // Success means that the engine's surface count grew across the call.
        return mesh.internal->getNumSurfaces() > surfaces;
    }

    CheckedMesh<::MeshSkinned> mesh;
};

int MeshSkinnedInterface::addFrame(const void *frame) {
    // The bone count sets how much of frame is read, so the bones must be added before the frames.
    int bones = mesh.internal->getNumBones();
    if (frame == nullptr || bones == 0) {
        Log::error("Velorin::MeshSkinned::addFrame(): no frame or no bones\n");
        return 0;
    }
    std::vector<MeshSkinnedTransform> transforms(static_cast<size_t>(bones));
    const float *in = static_cast<const float *>(frame);
    // Eight floats a bone, in bone order: four of position, then the rotation quaternion. A mesh
    // of 20 bones needs 160 floats behind the pointer.
    for (int i = 0; i < bones; i++, in += 8) {
        transforms[size_t(i)].position = ::vec4(in[0], in[1], in[2], in[3]);
        transforms[size_t(i)].rotation = ::quat(in[4], in[5], in[6], in[7]);
    }
    // The vector is released on return, so the engine gets the transforms just for this call.
    mesh.internal->addFrame(transforms.data());
    return 1;
}

// Bones by name; one the source lacks keeps this mesh's first frame, or the identity.
int MeshSkinnedInterface::addMeshFrame(Ptr<Velorin::MeshSkinned> source, int frame) {
    ::MeshSkinned *from = get(source);
    // A null source skips ownFrames, which would dereference it; null here therefore covers both a
    // missing mesh and one without an animation.
    const MeshSkinnedAnimation *record = from ? ownFrames(from) : nullptr;
    int bones = mesh.internal->getNumBones();
    if (record == nullptr || bones == 0) {
        Log::error("Velorin::MeshSkinned::addMeshFrame(): mesh is NULL or has no bones\n");
        return 0;
    }
    if (frame < 0 || frame >= record->frames.size()) {
        Log::error("Velorin::MeshSkinned::addMeshFrame(): bad frame number %d\n", frame);
        return 0;
    }
    const MeshSkinnedAnimation *own = ownFrames(mesh.internal);
    // The fallback frame is looked up before the new one is added. It is null while this mesh has
    // no frames yet.
    const MeshSkinnedTransform *first =
        own && own->frames.size() > 0 ? own->frames[0] : nullptr;
    std::vector<MeshSkinnedTransform> transforms(static_cast<size_t>(bones));
    for (int i = 0; i < bones; i++) {
        int found = -1;
        // Stops at the first match, so among equal names in the source the lowest bone number
        // wins.
        for (int j = 0; j < record->bones.size() && found < 0; j++) {
            if (std::strcmp(record->bones[j].name, mesh.internal->getBoneName(i)) == 0)
                found = j;
        }
        // found is the source's bone number and i is this mesh's, so the two skeletons may list
        // their bones in different orders. If this mesh has bones hip, arm and the source has just
        // arm, hip takes first[0], or the identity without a first frame, and arm takes the
        // source's transform 0.
        transforms[size_t(i)] = found >= 0 ? record->frames[frame][found]
                                : first    ? first[i]
                                           : MeshSkinnedTransform::identity();
    }
    // The frame is gathered in full before it is added, so reading is over when the mesh changes,
    // even if the source is this same mesh.
    mesh.internal->addFrame(transforms.data());
    return 1;
}

int MeshSkinnedInterface::addMeshSurface(const char *name, Ptr<Velorin::MeshSkinned> source,
                                         int surface) {
    ::MeshSkinned *from = get(source);
    if (from == nullptr || surface < 0 || surface >= from->getNumSurfaces()) {
        Log::error("Velorin::MeshSkinned::addMeshSurface(): bad mesh or surface number %d\n",
                   surface);
        return 0;
    }
    int surfaces = mesh.internal->getNumSurfaces();
    mesh.internal->addMeshSurface(name, from, surface);
    // Reports 1 when the surface count grew, as addChecked does.
    return mesh.internal->getNumSurfaces() > surfaces;
}

// A static surface's vertices carry no weights: each is weighted 1 on bone 0.
int MeshSkinnedInterface::addMeshSurface(const char *name, Ptr<Velorin::Mesh> source,
                                         int surface) {
    ::Mesh *from = MeshInterface::get(source);
    if (from == nullptr || surface < 0 || surface >= from->getNumSurfaces()) {
        Log::error("Velorin::MeshSkinned::addMeshSurface(): bad mesh or surface number %d\n",
                   surface);
        return 0;
    }
    const MeshSurface &s = from->getSurface(surface);
    // New vertices start with their default weights; the cast below then assigns just the
    // MeshVertex part, leaving those weights in place.
    std::vector<MeshSkinnedVertex> vertices(static_cast<size_t>(s.num_vertex));
    for (int i = 0; i < s.num_vertex; i++)
        static_cast<MeshVertex &>(vertices[size_t(i)]) = s.vertex[i];
    // Bone 0 passes checkWeightBone even before the mesh has bones, so a static surface can be
    // copied into an empty skinned mesh.
    return addChecked(name, vertices.data(), s.num_vertex, s.indices, s.num_indices);
}

int MeshSkinnedInterface::addSurface(const char *name, const void *vertices, int num_vertex,
                                     const int *indices, int num_indices) {
    if (!mesh.checkNewSurface(vertices, num_vertex, indices, num_indices))
        return 0;
    // Two checks surround the unpacking: counts, pointers and indices before it, weight counts and
    // bones after it, in addChecked.
    std::unique_ptr<MeshSkinnedVertex[]> unpacked = unpackSkinnedVertices(vertices, num_vertex);
    return addChecked(name, unpacked.get(), num_vertex, indices, num_indices);
}

int MeshSkinnedInterface::addSurface(const char *name, const void *vertices, int num_vertex,
                                     int flag) {
    if (!mesh.checkTriangleList(vertices, num_vertex))
        return 0;
    std::unique_ptr<MeshSkinnedVertex[]> unpacked = unpackSkinnedVertices(vertices, num_vertex);
    // Without indices this form can't go through addChecked, so it repeats the same steps: check
    // the weights, add, then compare the surface counts.
    if (!checkSkinnedVertices(unpacked.get(), num_vertex))
        return 0;
    int surfaces = mesh.internal->getNumSurfaces();
    mesh.internal->addSurface(name, unpacked.get(), num_vertex, flag);
    return mesh.internal->getNumSurfaces() > surfaces;
}

MeshSkinned::~MeshSkinned() = default;

MeshSkinned *MeshSkinned::create_mesh_skinned() {
    return new (std::nothrow) MeshSkinnedInterface();
}

void MeshSkinned::release(MeshSkinned *mesh) {
    // Deletes through the virtual destructor, so the engine's skinned mesh goes with the handle;
    // null is allowed.
    delete mesh;
}

} // namespace Velorin
