// The ".mesh" file: magic "mi08", the mesh bounds, the surface headers (name and bounds), then
// the surface bodies (vertices with packed normals, optional texture coordinate sets,
// triangles with 16-bit or 32-bit indices).
#include "render/resources/Mesh.h"

#include "corelib/File.h"
#include "corelib/Log.h"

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
// Surfaces with more vertices than this store 32-bit indices.
constexpr int MAX_SHORT_VERTEX = 65535;
// 1/65535 as the unpacking multiplies by it.
constexpr float NORMAL_SCALE = std::bit_cast<float>(0x37800080u);

int is_mesh_name(const char *name) {
    const char *dot = std::strrchr(name, '.');
    return dot && (std::strcmp(dot, ".mesh") == 0 || std::strcmp(dot, ".MESH") == 0);
}

uint16_t pack_normal(float n) {
    float v = (n + 1.0f) * 0.5f * 65535.0f;
    if (!(v > 0.0f))
        return 0;
    return v >= 65535.0f ? 65535 : uint16_t(v);
}

float unpack_normal(uint16_t p) {
    return float(p) * NORMAL_SCALE * 2.0f - 1.0f;
}

// Whether the texture coordinate set (0 or 1) is worth storing: any value of at least 1e-6
// or not a number.
int has_texcoords(const MeshSurface &s, int set) {
    for (int i = 0; i < s.num_vertex; i++) {
        const float *tc = &s.vertex[i].texcoord.x + set * 2;
        if (!(std::fabs(tc[0]) < 1e-6f) || !(std::fabs(tc[1]) < 1e-6f))
            return 1;
    }
    return 0;
}

/* Reads the file with every count checked against the bytes left before it sizes a read or
 * an allocation. Each read returns 1 only when all its bytes arrived.
 */
class MeshFileReader {
public:
    explicit MeshFileReader(File &file) : file(file), size(file.getSize()) {}

    int has(long long bytes) { return bytes >= 0 && bytes <= size - file.tell(); }

    int readInt(int &value) { return file.readIntArray(&value, 1); }
    int readFloats(float *dest, int n) { return file.readFloatArray(dest, n); }
    int readBytes(void *dest, size_t n) { return file.read(dest, 1, n) == n; }

    int readBounds(BoundBox &bb, BoundSphere &bs) {
        float v[10];
        if (!readFloats(v, 10))
            return 0;
        bb.set(vec3(v[0], v[1], v[2]), vec3(v[3], v[4], v[5]));
        bs.set(vec3(v[6], v[7], v[8]), v[9]);
        return 1;
    }

    // The stream's string reader throws on a bad length or a missing terminator.
    int readName(char *name, size_t capacity) {
        try {
            StreamString text = file.readString();
            std::strncpy(name, text.get(), capacity - 1);
            return 1;
        } catch (const char *) {
            return 0;
        }
    }

    // Reads 3 * num_triangles indices of the width that num_vertex selects.
    int readIndices(int *indices, int num_indices, int num_vertex) {
        if (num_vertex > MAX_SHORT_VERTEX)
            return file.readIntArray(indices, num_indices);
        std::vector<unsigned short> shorts(static_cast<size_t>(num_indices));
        if (!file.readUShortArray(shorts.data(), num_indices))
            return 0;
        std::copy(shorts.begin(), shorts.end(), indices);
        return 1;
    }

private:
    File &file;
    long long size;
};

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

    for (int set = 0; set < 2; set++) {
        int num_texcoords;
        if (!in.readInt(num_texcoords) || (num_texcoords != 0 && num_texcoords != num_vertex) ||
            !in.has(8LL * num_texcoords))
            return "bad number of texture coordinates";
        std::vector<float> uv(size_t(num_texcoords) * 2);
        if (!in.readFloats(uv.data(), num_texcoords * 2))
            return "truncated texture coordinates";
        for (int i = 0; i < num_texcoords; i++) {
            float *tc = &s.vertex[i].texcoord.x + set * 2;
            tc[0] = uv[size_t(i) * 2];
            tc[1] = uv[size_t(i) * 2 + 1];
        }
    }

    int num_triangles;
    long long width = num_vertex > MAX_SHORT_VERTEX ? 4 : 2;
    if (!in.readInt(num_triangles) || num_triangles > INT_MAX / 3 ||
        !in.has(3 * width * num_triangles))
        return "bad number of triangles";
    s.num_indices = num_triangles * 3;
    s.indices = new int[s.num_indices];
    if (!in.readIndices(s.indices, s.num_indices, num_vertex))
        return "truncated indices";
    for (int i = 0; i < s.num_indices; i++) {
        if (s.indices[i] < 0 || s.indices[i] >= num_vertex)
            return "vertex index out of range";
    }
    return nullptr;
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
    if (!in.readBounds(bound_box, bound_sphere))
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
        else if (!in.readBounds(s.bound_box, s.bound_sphere))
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

        for (int set = 0; set < 2; set++) {
            int num_texcoords = has_texcoords(s, set) ? s.num_vertex : 0;
            ok &= file.writeInt(num_texcoords);
            std::vector<float> uv(size_t(num_texcoords) * 2);
            for (int i = 0; i < num_texcoords; i++) {
                const float *tc = &s.vertex[i].texcoord.x + set * 2;
                uv[size_t(i) * 2] = tc[0];
                uv[size_t(i) * 2 + 1] = tc[1];
            }
            ok &= file.writeFloatArray(uv.data(), num_texcoords * 2);
        }

        ok &= file.writeInt(s.num_indices / 3);
        if (s.num_vertex > MAX_SHORT_VERTEX) {
            ok &= file.writeIntArray(s.indices, s.num_indices);
        } else {
            std::vector<unsigned short> shorts(s.indices, s.indices + s.num_indices);
            ok &= file.writeUShortArray(shorts.data(), s.num_indices);
        }
    }
    return ok;
}
