/* MeshFileIO: what the mesh files (".mesh") and the skinned mesh files (".smesh", ".sanim")
 * share: the extension test, the 16-bit normal and component packing, a reader that checks
 * every count against the bytes left, and the tail of a surface body (texture coordinate sets
 * and triangles).
 *
 * Rules of use:
 * - Extensions match exactly, all in lower case or all in upper case.
 * - Packing truncates toward zero and clamps to 0 .. 65535; not-a-number packs as 0.
 * - MeshFileReader's reads return 1 only when every byte arrived; has() tells whether a count
 *   of bytes can still be in the file, so a count read from the file is checked before it
 *   sizes a read or an allocation. readName catches the stream's string error.
 * - The body tail is the same for every vertex type that begins with MeshVertex's fields.
 */

#pragma once

#include "corelib/File.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mesh_file {

// Surfaces with more vertices than this store 32-bit indices.
constexpr int MAX_SHORT_VERTEX = 65535;
// 1/65535 as the unpacking multiplies by it.
constexpr float UNPACK_SCALE = std::bit_cast<float>(0x37800080u);

// A null name (a script's 0) has none.
inline int has_extension(const char *name, const char *lower, const char *upper) {
    const char *dot = name != nullptr ? std::strrchr(name, '.') : nullptr;
    return dot && (std::strcmp(dot, lower) == 0 || std::strcmp(dot, upper) == 0);
}

// A value of 0 .. 1 as 0 .. 65535.
inline uint16_t pack_unit(float v) {
    v *= 65535.0f;
    if (!(v > 0.0f))
        return 0;
    return v >= 65535.0f ? 65535 : uint16_t(v);
}

// A value of -1 .. 1 (a normal or rotation component).
inline uint16_t pack_normal(float n) {
    return pack_unit((n + 1.0f) * 0.5f);
}

inline float unpack_normal(uint16_t p) {
    return float(p) * UNPACK_SCALE * 2.0f - 1.0f;
}

// Whether the texture coordinate set (0 or 1) is worth storing: any value of at least 1e-6 or
// not a number.
template <class Vertex>
int has_texcoords(const Vertex *vertex, int num_vertex, int set) {
    for (int i = 0; i < num_vertex; i++) {
        const float *tc = &vertex[i].texcoord.x + set * 2;
        if (!(std::fabs(tc[0]) < 1e-6f) || !(std::fabs(tc[1]) < 1e-6f))
            return 1;
    }
    return 0;
}

class MeshFileReader {
public:
    explicit MeshFileReader(File &file) : file(file), size(file.getSize()) {}

    int has(long long bytes) { return bytes >= 0 && bytes <= size - file.tell(); }

    int readInt(int &value) { return file.readIntArray(&value, 1); }
    int readFloats(float *dest, int n) { return file.readFloatArray(dest, n); }
    int readBytes(void *dest, size_t n) { return file.read(dest, 1, n) == n; }

    int readName(char *name, size_t capacity) {
        try {
            StreamString text = file.readString();
            std::strncpy(name, text.get(), capacity - 1);
            return 1;
        } catch (const char *) {
            return 0;
        }
    }

    // Reads num_indices indices of the width that num_vertex selects.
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

// The texture coordinate sets and the triangles of a surface body whose vertices are read;
// returns the reason of a failure or null.
template <class Vertex>
const char *read_body_tail(MeshFileReader &in, Vertex *vertex, int num_vertex, int *&indices,
                           int &num_indices) {
    for (int set = 0; set < 2; set++) {
        int num_texcoords;
        if (!in.readInt(num_texcoords) || (num_texcoords != 0 && num_texcoords != num_vertex) ||
            !in.has(8LL * num_texcoords))
            return "bad number of texture coordinates";
        std::vector<float> uv(size_t(num_texcoords) * 2);
        if (!in.readFloats(uv.data(), num_texcoords * 2))
            return "truncated texture coordinates";
        for (int i = 0; i < num_texcoords; i++) {
            float *tc = &vertex[i].texcoord.x + set * 2;
            tc[0] = uv[size_t(i) * 2];
            tc[1] = uv[size_t(i) * 2 + 1];
        }
    }

    int num_triangles;
    long long width = num_vertex > MAX_SHORT_VERTEX ? 4 : 2;
    if (!in.readInt(num_triangles) || num_triangles < 0 || num_triangles > INT_MAX / 3 ||
        !in.has(3 * width * num_triangles))
        return "bad number of triangles";
    num_indices = num_triangles * 3;
    indices = new int[num_indices];
    if (!in.readIndices(indices, num_indices, num_vertex))
        return "truncated indices";
    for (int i = 0; i < num_indices; i++) {
        if (indices[i] < 0 || indices[i] >= num_vertex)
            return "vertex index out of range";
    }
    return nullptr;
}

template <class Vertex>
int write_body_tail(File &file, const Vertex *vertex, int num_vertex, const int *indices,
                    int num_indices) {
    int ok = 1;
    for (int set = 0; set < 2; set++) {
        int num_texcoords = has_texcoords(vertex, num_vertex, set) ? num_vertex : 0;
        ok &= file.writeInt(num_texcoords);
        std::vector<float> uv(size_t(num_texcoords) * 2);
        for (int i = 0; i < num_texcoords; i++) {
            const float *tc = &vertex[i].texcoord.x + set * 2;
            uv[size_t(i) * 2] = tc[0];
            uv[size_t(i) * 2 + 1] = tc[1];
        }
        ok &= file.writeFloatArray(uv.data(), num_texcoords * 2);
    }
    ok &= file.writeInt(num_indices / 3);
    if (num_vertex > MAX_SHORT_VERTEX) {
        ok &= file.writeIntArray(indices, num_indices);
    } else {
        std::vector<unsigned short> shorts(indices, indices + num_indices);
        ok &= file.writeUShortArray(shorts.data(), num_indices);
    }
    return ok;
}

}  // namespace mesh_file
