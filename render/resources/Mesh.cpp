#include "render/resources/Mesh.h"

#include "math/Half.h"
#include "math/Mat4.h"
#include "math/Simd.h"

#include <cmath>
#include <cstring>

namespace {

// +1 or -1 with the sign bit of w, so that -0 gives -1.
float unit_sign(float w) {
    return std::copysign(1.0f, w);
}

vec3 mesh_xyz(const vec4 &v) {
    return vec3(v.x, v.y, v.z);
}

// Normalises a vector only when it has a length, as the tangent basis needs.
vec3 normalize_nonzero(const vec3 &v) {
    float len = length(v);
    return len > 0.0f ? v * (1.0f / len) : v;
}

// -1 draws every surface; a surface the mesh does not have draws nothing, since the back ends
// index their records by it.
template <class Draw>
int render_surfaces(Mesh &mesh, int surface, Draw draw) {
    if (surface < -1 || surface >= mesh.getNumSurfaces())
        return 0;
    mesh.bind();
    mesh.enable();
    int ret = 0;
    if (surface == -1) {
        for (int i = 0; i < mesh.getNumSurfaces(); i++)
            ret += draw(i);
    } else {
        ret = draw(surface);
    }
    mesh.disable();
    mesh.unbind();
    return ret;
}

void write_float(unsigned char *&out, float value) {
    std::memcpy(out, &value, sizeof(value));
    out += sizeof(value);
}

void write_half(unsigned char *&out, float value) {
    uint16_t half = float_to_half(value);
    std::memcpy(out, &half, sizeof(half));
    out += sizeof(half);
}

void write_indices(const MeshSurface &s, int *indices_out, int base) {
    if (!indices_out)
        return;
    for (int i = 0; i < s.num_indices; i++)
        indices_out[i] = base + s.indices[i];
}

}  // namespace

Mesh::Mesh() {
    Mesh::clear();
}

Mesh::Mesh(const char *name) : Mesh() {
    load(name);
}

Mesh::~Mesh() {
    Mesh::clear();
}

/******************************************************************************\
*
* Slots
*
\******************************************************************************/

void Mesh::clear() {
    for (MeshSurface &s : surfaces) {
        delete[] s.vertex;
        delete[] s.indices;
        free_derived(s);
    }
    delete tree.exchange(nullptr);
    surfaces.clear();
    bound_box.clear();
    bound_sphere.clear();
}

void Mesh::destroy() {}

void Mesh::create() {}

void Mesh::setVertexFloat(int) {}

int Mesh::isVertexFloat() const {
    return 0;
}

void Mesh::setPatches(int) {}

int Mesh::isPatches() const {
    return 0;
}

void Mesh::bind() {}

void Mesh::unbind() {}

void Mesh::enable() {}

void Mesh::disable() {}

int Mesh::renderSurface(uint64_t, const BoundSphere &, int) {
    return 0;
}

int Mesh::renderSurface(int) {
    return 0;
}

int Mesh::renderInstancedSurface(int, uint64_t, const BoundSphere &, int) {
    return 0;
}

int Mesh::renderInstancedSurface(int, int) {
    return 0;
}

int Mesh::isSurfaceEmpty(uint64_t, const BoundSphere &, int) {
    return 0;
}

size_t Mesh::getMemoryUsage() const {
    return 0;
}

int Mesh::add_surface(MeshSurface &s) {
    s.num_points = 0;
    s.points = nullptr;
    s.num_triangles = 0;
    s.triangles = nullptr;
    s.tree = nullptr;
    if (s.num_vertex == 0)
        return 0;
    const vec4 *triangle_tangents = nullptr;
    if (adding_tangents != nullptr && int(adding_tangents->size()) == s.num_indices / 3)
        triangle_tangents = adding_tangents->data();
    create_tangents(s.vertex, s.num_vertex, s.indices, s.num_indices / 3, 1, triangle_tangents);
    return update_bounds(s);
}

/******************************************************************************\
*
* Surfaces
*
\******************************************************************************/

int Mesh::findSurface(const char *name) const {
    if (!name)
        return -1;
    for (int i = 0; i < surfaces.size(); i++) {
        if (std::strcmp(surfaces[i].name, name) == 0)
            return i;
    }
    return -1;
}

MeshSurface &Mesh::append_surface(const char *name) {
    // A tree built over fewer surfaces would never report the new one.
    delete tree.exchange(nullptr);
    surfaces.append(MeshSurface());
    MeshSurface &s = *surfaces.last();
    std::strncpy(s.name, name, sizeof(s.name) - 1);
    return s;
}

void Mesh::free_derived(MeshSurface &s) {
    delete s.tree;
    delete[] s.points;
    delete[] s.triangles;
    s.tree = nullptr;
    s.num_points = 0;
    s.points = nullptr;
    s.num_triangles = 0;
    s.triangles = nullptr;
}

// Boxes of the surface changed: its tree and the mesh tree would answer from the old ones.
void Mesh::free_trees(MeshSurface &s) {
    delete s.tree;
    s.tree = nullptr;
    delete tree.exchange(nullptr);
}

int Mesh::addSurface(const char *name, const MeshVertex *vertex, int num_vertex,
                     const int *indices, int num_indices) {
    MeshSurface &s = append_surface(name);
    s.num_vertex = num_vertex;
    s.vertex = new MeshVertex[num_vertex];
    std::copy(vertex, vertex + num_vertex, s.vertex);
    s.num_indices = num_indices;
    s.indices = new int[num_indices];
    std::copy(indices, indices + num_indices, s.indices);
    return add_surface(s);
}

int Mesh::addMeshSurface(const char *name, const Mesh *mesh, int surface) {
    const MeshSurface &src = mesh->getSurface(surface);
    return addSurface(name, src.vertex, src.num_vertex, src.indices, src.num_indices);
}

void Mesh::addMeshSurface(int dest, const Mesh *mesh, int surface) {
    const MeshSurface &src = mesh->getSurface(surface);
    MeshSurface &s = surfaces[dest];

    MeshVertex *vertex = new MeshVertex[s.num_vertex + src.num_vertex];
    std::copy(s.vertex, s.vertex + s.num_vertex, vertex);
    std::copy(src.vertex, src.vertex + src.num_vertex, vertex + s.num_vertex);
    int *indices = new int[s.num_indices + src.num_indices];
    std::copy(s.indices, s.indices + s.num_indices, indices);
    for (int i = 0; i < src.num_indices; i++)
        indices[s.num_indices + i] = s.num_vertex + src.indices[i];

    delete[] s.vertex;
    delete[] s.indices;
    s.vertex = vertex;
    s.indices = indices;
    s.num_vertex += src.num_vertex;
    s.num_indices += src.num_indices;
    free_derived(s);
    free_trees(s);
    update_bounds(s);
}

int Mesh::setSurfaceTransform(const mat4 &m, int surface) {
    MeshSurface &s = surfaces[surface];
    for (int i = 0; i < s.num_vertex; i++) {
        MeshVertex &v = s.vertex[i];
        vec3 position, normal, tangent;
        v.position = mul(position, m, v.position);
        v.normal = normalize(mul3(normal, m, v.normal));
        v.tangent = vec4(normalize(mul3(tangent, m, mesh_xyz(v.tangent))), v.tangent.w);
    }
    for (int i = 0; i < s.num_points; i++) {
        vec3 point;
        s.points[i] = vec4(mul(point, m, mesh_xyz(s.points[i])), s.points[i].w);
    }
    for (int i = 0; i < s.num_triangles; i++)
        s.triangles[i].plane = triangle_plane(s.points, s.triangles[i]);
    free_trees(s);
    return update_bounds(s);
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

int Mesh::render(int surface) {
    return render_surfaces(*this, surface, [this](int i) { return renderSurface(i); });
}

int Mesh::renderInstanced(int num, int surface) {
    return render_surfaces(*this, surface,
                           [this, num](int i) { return renderInstancedSurface(num, i); });
}

void Mesh::pack_float_vertices(int surface, void *vertex_out, int *indices_out, int base) const {
    const MeshSurface &s = surfaces[surface];
    if (vertex_out) {
        unsigned char *out = static_cast<unsigned char *>(vertex_out);
        for (int i = 0; i < s.num_vertex; i++) {
            const MeshVertex &v = s.vertex[i];
            for (float value : {v.position.x, v.position.y, v.texcoord.x, v.texcoord.y,
                                v.texcoord.z, v.texcoord.w, v.normal.x, v.normal.y, v.normal.z})
                write_float(out, value);
            write_float(out, v.position.z);
            for (float value : {v.tangent.x, v.tangent.y, v.tangent.z, v.tangent.w})
                write_float(out, value);
        }
    }
    write_indices(s, indices_out, base);
}

// The half layout keeps x and y as floats and stores z as a half beside the normal.
void Mesh::pack_half_vertices(int surface, void *vertex_out, int *indices_out, int base) const {
    const MeshSurface &s = surfaces[surface];
    if (vertex_out) {
        unsigned char *out = static_cast<unsigned char *>(vertex_out);
        for (int i = 0; i < s.num_vertex; i++) {
            const MeshVertex &v = s.vertex[i];
            write_float(out, v.position.x);
            write_float(out, v.position.y);
            for (float value : {v.texcoord.x, v.texcoord.y, v.texcoord.z, v.texcoord.w,
                                v.normal.x, v.normal.y, v.normal.z, v.position.z, v.tangent.x,
                                v.tangent.y, v.tangent.z, v.tangent.w})
                write_half(out, value);
        }
    }
    write_indices(s, indices_out, base);
}

/******************************************************************************\
*
* Tangents and bounds
*
\******************************************************************************/

void Mesh::create_tangents(MeshVertex *vertex, int num_vertex, const int *indices,
                           int num_triangles, int normalize, const vec4 *triangle_tangents) {
    for (int i = 0; i < num_vertex; i++)
        vertex[i].tangent = vec4(0.0f);
    for (int i = 0; i < num_triangles; i++) {
        const int *t = indices + i * 3;
        vec4 tangent = triangle_tangents != nullptr
                           ? triangle_tangents[i]
                           : triangle_tangent(vertex[t[0]], vertex[t[1]], vertex[t[2]]);
        for (int k = 0; k < 3; k++)
            vertex[t[k]].tangent += tangent;
    }
    for (int i = 0; i < num_vertex; i++) {
        MeshVertex &v = vertex[i];
        vec4 &t = v.tangent;
        // A vertex that no triangle gives a direction falls back to an axis away from its
        // normal.
        if (length2(mesh_xyz(t)) < 1e-6f || std::fabs(t.w) < 1e-6f)
            t = std::fabs(v.normal.z) < 0.5f ? vec4(0.0f, 0.0f, 1.0f, 1.0f)
                                             : vec4(1.0f, 0.0f, 0.0f, 1.0f);
        t = vec4(cross(cross(v.normal, mesh_xyz(t)), v.normal), t.w);
        if (normalize) {
            v.normal = ::normalize(v.normal);
            t = vec4(::normalize(mesh_xyz(t)), t.w);
        }
        t.w = unit_sign(t.w);
    }
}

vec4 Mesh::triangle_tangent(const MeshVertex &a, const MeshVertex &b, const MeshVertex &c) {
    vec3 e1 = b.position - a.position;
    vec3 e2 = c.position - a.position;
    vec3 n = normalize_nonzero(cross(e1, e2));

    // A basis perpendicular to the face stands in when the texture coordinates give none.
    vec3 t(1.0f, 0.0f, 0.0f);
    vec3 bt(0.0f, 1.0f, 0.0f);
    if (std::fabs(n.z) > 0.7f) {
        float s = std::sqrt(n.y * n.y + n.z * n.z);
        if (s > 0.0f) {
            t = vec3(0.0f, -n.z / s, n.y / s);
            bt = vec3(s, -n.x * n.y / s, -n.x * n.z / s);
        }
    } else {
        float s = std::sqrt(n.x * n.x + n.y * n.y);
        if (s > 0.0f) {
            t = vec3(-n.y / s, n.x / s, 0.0f);
            bt = vec3(-n.z * n.x / s, -n.z * n.y / s, s);
        }
    }

    float du1 = b.texcoord.x - a.texcoord.x;
    float dv1 = b.texcoord.y - a.texcoord.y;
    float du2 = c.texcoord.x - a.texcoord.x;
    float dv2 = c.texcoord.y - a.texcoord.y;
    if (du1 != 0.0f || dv1 != 0.0f || du2 != 0.0f || dv2 != 0.0f) {
        float det = du1 * dv2 - dv1 * du2;
        if (std::fabs(det) > 1e-6f) {
            float idet = 1.0f / det;
            t = (e1 * dv2 - e2 * dv1) * idet;
            bt = (e2 * du1 - e1 * du2) * idet;
        }
    }
    t = normalize_nonzero(t);
    bt = normalize_nonzero(bt);

    float w = dot(n, cross(t, bt)) < 0.0f ? -1.0f : 1.0f;
    t = normalize_nonzero(cross(n, cross(t, n)));
    return vec4(t, w);
}

int Mesh::update_bounds(MeshSurface &s) {
    vec3 min, max;
    // The position opens the vertex record, so the array is also the position array.
    Simd::minMaxVec3(min, max, s.vertex, sizeof(MeshVertex), s.num_vertex);
    s.bound_box.set(min, max);

    vec3 center = (min + max) * 0.5f;
    float radius2 = 0.0f;
    for (int i = 0; i < s.num_vertex; i++)
        radius2 = std::max(radius2, length2(s.vertex[i].position - center));
    s.bound_sphere.set(center, std::sqrt(radius2));

    bound_box.clear();
    bound_sphere.clear();
    for (const MeshSurface &surface : surfaces) {
        bound_box.expand(surface.bound_box);
        bound_sphere.expand(surface.bound_sphere);
    }
    return surfaces.size();
}
