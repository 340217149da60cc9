/* Velorin::Mesh over the engine's static mesh: MeshInterface always owns its mesh. The engine
 * mesh trusts every number it is given, so the handle checks surface, vertex and index numbers
 * and the indices of new surfaces first, logs a bad one and changes nothing. Packed vertices
 * (14 floats) become the engine's vertices in a temporary array.
 */

#include "api/MathTypes.h"
#include "corelib/Log.h"
#include "render/resources/Mesh.h"

#include "Velorin/Mesh.h"

#include <memory>
#include <new>

namespace Velorin {

namespace {

constexpr int PACKED_FLOATS = 14;

std::unique_ptr<MeshVertex[]> unpackMeshVertices(const void *vertices, int num_vertex) {
    std::unique_ptr<MeshVertex[]> out(new MeshVertex[size_t(num_vertex)]);
    const float *in = static_cast<const float *>(vertices);
    for (int i = 0; i < num_vertex; i++, in += PACKED_FLOATS) {
        MeshVertex &v = out[size_t(i)];
        v.position = ::vec3(in[0], in[1], in[2]);
        v.normal = ::vec3(in[3], in[4], in[5]);
        v.tangent = ::vec4(in[6], in[7], in[8], in[9]);
        v.texcoord = ::vec4(in[10], in[11], in[12], in[13]);
    }
    return out;
}

} // namespace

class MeshInterface : public Velorin::Mesh {
public:
    MeshInterface() : internal(new ::Mesh()) {}
    ~MeshInterface() override { delete internal; }

    static ::Mesh *get(const Ptr<Velorin::Mesh> &handle) {
        return handle.isNull() ? nullptr : static_cast<MeshInterface *>(handle.get())->internal;
    }

    int load(const char *name) override { return internal->load(name); }
    int save(const char *name) override { return internal->save(name); }
    void clear() override { internal->clear(); }
    int getNumSurfaces() override { return internal->getNumSurfaces(); }
    int findSurface(const char *name) override { return internal->findSurface(name); }
    const char *getSurfaceName(int surface) override {
        return checkSurface("getSurfaceName", surface) ? internal->getSurface(surface).name
                                                       : nullptr;
    }
    int setSurfaceTransform(const mat4 &transform, int surface) override {
        return checkSurface("setSurfaceTransform", surface)
                   ? internal->setSurfaceTransform(engineOf(transform), surface)
                   : 0;
    }
    int addMeshSurface(int dest, Ptr<Velorin::Mesh> mesh, int surface) override {
        const ::Mesh *source = checkSource("addMeshSurface", mesh, surface);
        if (source == nullptr || !checkSurface("addMeshSurface", dest))
            return 0;
        internal->addMeshSurface(dest, source, surface);
        return 1;
    }
    int addMeshSurface(const char *name, Ptr<Velorin::Mesh> mesh, int surface) override {
        const ::Mesh *source = checkSource("addMeshSurface", mesh, surface);
        return source ? internal->addMeshSurface(name, source, surface) : 0;
    }
    int addSurface(const char *name, const void *vertices, int num_vertex, const int *indices,
                   int num_indices) override;
    int addSurface(const char *name, const void *vertices, int num_vertex, int flag) override;
    int getNumVertex(int surface) override {
        return checkSurface("getNumVertex", surface) ? internal->getSurface(surface).num_vertex
                                                     : 0;
    }
    void setVertex(int num, const vec3 &vertex, int surface) override {
        if (MeshVertex *v = vertexAt("setVertex", num, surface))
            v->position = engineOf(vertex);
    }
    vec3 getVertex(int num, int surface) override {
        MeshVertex *v = vertexAt("getVertex", num, surface);
        return v ? exportedOf(v->position) : vec3();
    }
    void setNormal(int num, const vec3 &normal, int surface) override {
        if (MeshVertex *v = vertexAt("setNormal", num, surface))
            v->normal = engineOf(normal);
    }
    vec3 getNormal(int num, int surface) override {
        MeshVertex *v = vertexAt("getNormal", num, surface);
        return v ? exportedOf(v->normal) : vec3();
    }
    void setTangent(int num, const vec4 &tangent, int surface) override {
        if (MeshVertex *v = vertexAt("setTangent", num, surface))
            v->tangent = engineOf(tangent);
    }
    vec4 getTangent(int num, int surface) override {
        MeshVertex *v = vertexAt("getTangent", num, surface);
        return v ? exportedOf(v->tangent) : vec4();
    }
    void setTexCoord(int num, const vec4 &texcoord, int surface) override {
        if (MeshVertex *v = vertexAt("setTexCoord", num, surface))
            v->texcoord = engineOf(texcoord);
    }
    vec4 getTexCoord(int num, int surface) override {
        MeshVertex *v = vertexAt("getTexCoord", num, surface);
        return v ? exportedOf(v->texcoord) : vec4();
    }
    int getNumIndices(int surface) override {
        return checkSurface("getNumIndices", surface) ? internal->getSurface(surface).num_indices
                                                      : 0;
    }
    void setIndex(int num, int index, int surface) override;
    int getIndex(int num, int surface) override {
        int *at = indexAt("getIndex", num, surface);
        return at ? *at : -1;
    }

private:
    int checkSurface(const char *function, int surface) const {
        if (surface >= 0 && surface < internal->getNumSurfaces())
            return 1;
        Log::error("Velorin::Mesh::%s(): bad surface number %d\n", function, surface);
        return 0;
    }
    static const ::Mesh *checkSource(const char *function, const Ptr<Velorin::Mesh> &mesh,
                                     int surface) {
        const ::Mesh *source = get(mesh);
        if (source == nullptr) {
            Log::error("Velorin::Mesh::%s(): mesh is NULL\n", function);
            return nullptr;
        }
        if (surface < 0 || surface >= source->getNumSurfaces()) {
            Log::error("Velorin::Mesh::%s(): bad surface number %d\n", function, surface);
            return nullptr;
        }
        return source;
    }
    MeshVertex *vertexAt(const char *function, int num, int surface) const {
        if (!checkSurface(function, surface))
            return nullptr;
        MeshSurface &s = internal->getSurface(surface);
        if (num >= 0 && num < s.num_vertex)
            return &s.vertex[num];
        Log::error("Velorin::Mesh::%s(): bad vertex number %d\n", function, num);
        return nullptr;
    }
    int *indexAt(const char *function, int num, int surface) const {
        if (!checkSurface(function, surface))
            return nullptr;
        MeshSurface &s = internal->getSurface(surface);
        if (num >= 0 && num < s.num_indices)
            return &s.indices[num];
        Log::error("Velorin::Mesh::%s(): bad index number %d\n", function, num);
        return nullptr;
    }

    ::Mesh *internal;
};

int MeshInterface::addSurface(const char *name, const void *vertices, int num_vertex,
                              const int *indices, int num_indices) {
    if (num_vertex < 0 || num_indices < 0 || (num_vertex > 0 && vertices == nullptr) ||
        (num_indices > 0 && indices == nullptr)) {
        Log::error("Velorin::Mesh::addSurface(): bad vertex or index count %d %d\n", num_vertex,
                   num_indices);
        return 0;
    }
    for (int i = 0; i < num_indices; i++) {
        if (indices[i] < 0 || indices[i] >= num_vertex) {
            Log::error("Velorin::Mesh::addSurface(): index %d is out of %d vertices\n",
                       indices[i], num_vertex);
            return 0;
        }
    }
    std::unique_ptr<MeshVertex[]> unpacked = unpackMeshVertices(vertices, num_vertex);
    return internal->addSurface(name, unpacked.get(), num_vertex, indices, num_indices);
}

// Three vertices a triangle.
int MeshInterface::addSurface(const char *name, const void *vertices, int num_vertex, int flag) {
    if (num_vertex < 0 || num_vertex % 3 != 0 || (num_vertex > 0 && vertices == nullptr)) {
        Log::error("Velorin::Mesh::addSurface(): bad vertex count %d\n", num_vertex);
        return 0;
    }
    std::unique_ptr<MeshVertex[]> unpacked = unpackMeshVertices(vertices, num_vertex);
    return internal->addSurface(name, unpacked.get(), num_vertex, flag);
}

void MeshInterface::setIndex(int num, int index, int surface) {
    int *at = indexAt("setIndex", num, surface);
    if (at == nullptr)
        return;
    int num_vertex = internal->getSurface(surface).num_vertex;
    if (index < 0 || index >= num_vertex) {
        Log::error("Velorin::Mesh::setIndex(): index %d is out of %d vertices\n", index,
                   num_vertex);
        return;
    }
    *at = index;
}

Mesh::~Mesh() = default;

Mesh *Mesh::create_mesh() {
    return new (std::nothrow) MeshInterface();
}

void Mesh::release(Mesh *mesh) {
    delete mesh;
}

} // namespace Velorin
