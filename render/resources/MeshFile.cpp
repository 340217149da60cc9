// The ".mesh" file: magic "mi08", the mesh bounds, the surface headers (name and bounds), then
// the surface bodies (vertices with packed normals, optional texture coordinate sets,
// triangles with 16-bit or 32-bit indices).
#include "render/resources/Mesh.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "render/resources/MeshFileIO.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the vertex records are copied as is");

namespace {

constexpr int MESH_MAGIC = 0x3830696D;

// Bytes of a stored vertex: a float position and three 16-bit normal components.
constexpr int VERTEX_BYTES = 18;
// The smallest surface header: an empty name (length and terminator) and ten floats.
constexpr int MIN_HEADER_BYTES = 4 + 1 + 40;

using namespace mesh_file;

int is_mesh_name(const char *name) {
    return has_extension(name, ".mesh", ".MESH");
}

int read_bounds(MeshFileReader &in, BoundBox &bb, BoundSphere &bs) {
    float v[10];
    if (!in.readFloats(v, 10))
        return 0;
    bb.set(vec3(v[0], v[1], v[2]), vec3(v[3], v[4], v[5]));
    bs.set(vec3(v[6], v[7], v[8]), v[9]);
    return 1;
}

void write_bounds(File &file, int &ok, const BoundBox &bb, const BoundSphere &bs) {
    vec3 center = bs.getCenter();
    const float v[10] = {bb.getMin().x, bb.getMin().y, bb.getMin().z, bb.getMax().x,
                         bb.getMax().y, bb.getMax().z, center.x,      center.y,
                         center.z,      bs.getRadius()};
    ok &= file.writeFloatArray(v, 10);
}

// Reads one surface body into s; returns the reason of a failure or null.
const char *read_body(MeshFileReader &in, MeshSurface &s) {
    int num_vertex;
    if (!in.readInt(num_vertex) || !in.has(VERTEX_BYTES * (long long)num_vertex))
        return "bad number of vertices";
    s.num_vertex = num_vertex;
    s.vertex = new MeshVertex[num_vertex];
    std::vector<unsigned char> bytes(size_t(num_vertex) * VERTEX_BYTES);
    if (!in.readBytes(bytes.data(), bytes.size()))
        return "truncated vertices";
    for (int i = 0; i < num_vertex; i++) {
        const unsigned char *record = bytes.data() + size_t(i) * VERTEX_BYTES;
        float position[3];
        uint16_t normal[3];
        std::memcpy(position, record, sizeof(position));
        std::memcpy(normal, record + sizeof(position), sizeof(normal));
        MeshVertex &v = s.vertex[i];
        v.position = vec3(position[0], position[1], position[2]);
        v.normal = normalize(
            vec3(unpack_normal(normal[0]), unpack_normal(normal[1]), unpack_normal(normal[2])));
    }

    return read_body_tail(in, s.vertex, num_vertex, s.indices, s.num_indices);
}

}  // namespace

/******************************************************************************\
*
* Front ends
*
\******************************************************************************/

int Mesh::load(const char *name) {
    clear();
    if (!is_mesh_name(name)) {
        Log::error("Mesh::load(): unknown format of \"%s\" file\n", name);
        return 0;
    }
    return load_mesh(name);
}

int Mesh::info(const char *name) {
    clear();
    if (!is_mesh_name(name))
        return 0;
    return info_mesh(name);
}

int Mesh::save(const char *name) const {
    if (!is_mesh_name(name)) {
        Log::error("Mesh::save(): unknown format of \"%s\" file\n", name);
        return 0;
    }
    return save_mesh(name);
}

/******************************************************************************\
*
* Reading
*
\******************************************************************************/

int Mesh::load_mesh(const char *name) {
    return read_mesh(name, "load_mesh", 1);
}

int Mesh::info_mesh(const char *name) {
    return read_mesh(name, "info_mesh", 0);
}

int Mesh::read_mesh(const char *name, const char *function, int bodies) {
    File file;
    if (!file.open(name, "rb")) {
        Log::error("Mesh::%s(): can't open \"%s\" file\n", function, name);
        return 0;
    }
    MeshFileReader in(file);
    int magic = file.readInt();
    if (magic != MESH_MAGIC) {
        Log::error("Mesh::%s(): wrong magic 0x%x in \"%s\" file\n", function, unsigned(magic),
                   name);
        return 0;
    }

    const char *error = nullptr;
    int num_surfaces = 0;
    if (!read_bounds(in, bound_box, bound_sphere))
        error = "truncated bounds";
    else if (!in.readInt(num_surfaces) || num_surfaces < 0 || num_surfaces > SHRT_MAX ||
             !in.has(MIN_HEADER_BYTES * (long long)num_surfaces))
        error = "bad number of surfaces";
    else
        surfaces.allocate(num_surfaces);

    for (int i = 0; !error && i < num_surfaces; i++) {
        MeshSurface &s = append_surface("");
        if (!in.readName(s.name, sizeof(s.name)))
            error = "bad surface name";
        else if (!read_bounds(in, s.bound_box, s.bound_sphere))
            error = "truncated surface bounds";
        else if (!bodies)
            add_surface(s);
    }

    for (int i = 0; !error && bodies && i < num_surfaces; i++) {
        error = read_body(in, surfaces[i]);
        if (!error)
            add_surface(surfaces[i]);
    }

    if (error) {
        Log::error("Mesh::%s(): %s in \"%s\" file\n", function, error, name);
        clear();
        return 0;
    }
    return 1;
}

/******************************************************************************\
*
* Writing
*
\******************************************************************************/

int Mesh::save_mesh(const char *name) const {
    File file;
    if (!file.open(name, "wb")) {
        Log::error("Mesh::save_mesh(): can't create \"%s\" file\n", name);
        return 0;
    }
    int ok = write_mesh(file) && file.flush() == 0;
    file.close();
    if (!ok) {
        Log::error("Mesh::save_mesh(): can't write \"%s\" file\n", name);
        return 0;
    }
    return 1;
}

int Mesh::write_mesh(File &file) const {
    int ok = file.writeInt(MESH_MAGIC);
    write_bounds(file, ok, bound_box, bound_sphere);
    ok &= file.writeInt(surfaces.size());
    for (const MeshSurface &s : surfaces) {
        ok &= file.writeString(s.name);
        write_bounds(file, ok, s.bound_box, s.bound_sphere);
    }

    for (const MeshSurface &s : surfaces) {
        ok &= file.writeInt(s.num_vertex);
        std::vector<unsigned char> bytes(size_t(s.num_vertex) * VERTEX_BYTES);
        for (int i = 0; i < s.num_vertex; i++) {
            const MeshVertex &v = s.vertex[i];
            const float position[3] = {v.position.x, v.position.y, v.position.z};
            const uint16_t normal[3] = {pack_normal(v.normal.x), pack_normal(v.normal.y),
                                        pack_normal(v.normal.z)};
            unsigned char *record = bytes.data() + size_t(i) * VERTEX_BYTES;
            std::memcpy(record, position, sizeof(position));
            std::memcpy(record + sizeof(position), normal, sizeof(normal));
        }
        ok &= file.write(bytes.data(), 1, bytes.size()) == bytes.size();
        ok &= write_body_tail(file, s.vertex, s.num_vertex, s.indices, s.num_indices);
    }
    return ok;
}
