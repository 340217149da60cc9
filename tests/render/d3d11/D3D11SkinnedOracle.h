/* The CPU skinning the Direct3D 11 skinned meshes' output is checked against, written with
 * Eigen from the skinning rules: the 48-byte packed vertices as the mesh uploads them (or its
 * float vertices, the compute path's source) and the bone rows of the instance, quaternion or
 * dual-quaternion. Also the posing of instances and a
 * staging read-back of a buffer.
 */

#pragma once

#include "math/Transform.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/resources/MeshSkinned.h"

#include <Eigen/Geometry>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace d3d11_skinned_test {

// The tangent's fourth component is carried over from the input unskinned.
struct SkinnedVertex {
    Eigen::Vector3f position, normal;
    Eigen::Vector4f tangent;
};

// The vertices of a surface as the mesh packs them, decoded: the 48-byte half vertices or the
// 88-byte float ones.
struct PackedVertex {
    // The order is fixed: floatVertices() has the mesh write straight into this struct, 22 floats
    // or 88 bytes. normal_z holds the normal in its first three values and the position's z in the
    // fourth.
    float x, y, bones[4], weights[4], texcoord[4], normal_z[4], tangent[4];
};

// Reinterprets the bits instead of converting the integer: 0x3C00 gives 1.0, not 15360.
inline float halfValue(uint16_t bits) {
    return static_cast<float>(Eigen::numext::bit_cast<Eigen::half>(bits));
}

// A packed vertex is two floats, x and y, followed by 20 halves: 8 + 40 = 48 bytes. Vertex 1
// therefore starts at byte 48 and its halves at 56; half 15 is the position's z.
inline std::vector<PackedVertex> packedVertices(const MeshSkinned &mesh, int surface) {
    const MeshSkinnedSurface &s = mesh.getSurface(surface);
    std::vector<unsigned char> bytes(size_t(s.num_vertex) * MeshSkinned::HALF_VERTEX_SIZE);
    mesh.pack_half_vertices(s, bytes.data(), nullptr, 0);
    std::vector<PackedVertex> result(size_t(s.num_vertex));
    for (size_t i = 0; i < result.size(); i++) {
        const unsigned char *v = bytes.data() + i * MeshSkinned::HALF_VERTEX_SIZE;
        uint16_t halves[20];
        std::memcpy(&result[i].x, v, 4);
        std::memcpy(&result[i].y, v + 4, 4);
        std::memcpy(halves, v + 8, 40);
        for (int k = 0; k < 4; k++) {
            result[i].bones[k] = halfValue(halves[k]);
            result[i].weights[k] = halfValue(halves[4 + k]);
            result[i].texcoord[k] = halfValue(halves[8 + k]);
            result[i].normal_z[k] = halfValue(halves[12 + k]);
            result[i].tangent[k] = halfValue(halves[16 + k]);
        }
    }
    return result;
}

inline std::vector<PackedVertex> floatVertices(const MeshSkinned &mesh, int surface) {
    const MeshSkinnedSurface &s = mesh.getSurface(surface);
    std::vector<PackedVertex> result(size_t(s.num_vertex));
    // Guards the direct write below against a change in either layout.
    static_assert(sizeof(PackedVertex) == MeshSkinned::FLOAT_VERTEX_SIZE);
    mesh.pack_float_vertices(s, result.data(), nullptr, 0);
    return result;
}

using Rows = Eigen::Matrix<float, 3, 4>;

// The index counts rows, not bones: a bone has two consecutive rows, at index and index + 1. It is
// stored as a float and cut to an integer, with no range check.
inline Eigen::Vector4f row(const vec4 *bones, float index) {
    const vec4 &v = bones[int(index)];
    return {v.x, v.y, v.z, v.w};
}

// Eigen's constructor takes w first. toRotationMatrix() doesn't normalise, so q must have unit
// length.
inline Eigen::Matrix3f rotation(const Eigen::Vector4f &q) {
    return Eigen::Quaternionf(q.w(), q.x(), q.y(), q.z()).toRotationMatrix();
}

// A bone's first row is its translation with the scale in w, the second its rotation. Weighting
// the whole first row weights both: scale 2 at weight 0.5 adds the rotation once. All four slots
// are read, so even those with weight 0 need valid indices.
inline Rows quaternionRows(const PackedVertex &v, const vec4 *bones) {
    Rows m = Rows::Zero();
    for (int b = 0; b < 4; b++) {
        Eigen::Vector4f t = row(bones, v.bones[b]) * v.weights[b];
        m.block<3, 3>(0, 0) += t.w() * rotation(row(bones, v.bones[b] + 1));
        m.col(3) += t.head<3>();
    }
    return m;
}

// The real row's length is the bone's scale, so it is divided out before blending and blended
// separately. A real row of length zero would give NaN even at weight 0.
inline Rows dualQuaternionRows(const PackedVertex &v, const vec4 *bones) {
    Eigen::Vector4f a = row(bones, v.bones[0]);
    Eigen::Vector4f r = a / a.norm() * v.weights[0];
    Eigen::Vector4f d = row(bones, v.bones[0] + 1) * v.weights[0];
    float scale = a.norm() * v.weights[0];
    for (int b = 1; b < 4; b++) {
        a = row(bones, v.bones[b]);
        float dot = r.dot(a);
        // A quaternion and its negative are the same rotation, so a bone on the far side of the
        // sum so far is flipped: weight 0.25 with a negative dot gives -0.25. The scale above the
        // blend keeps the unsigned weight.
        float w = v.weights[b] * float((dot > 0) - (dot < 0));
        scale += a.norm() * v.weights[b];
        r += a * w / a.norm();
        d += row(bones, v.bones[b] + 1) * w;
    }
    const Eigen::Quaternionf real(r.w(), r.x(), r.y(), r.z()), dual(d.w(), d.x(), d.y(), d.z());
    Rows m;
    m.block<3, 3>(0, 0) = scale * rotation(r / r.norm());
    // Dividing by the squared length of r undoes the length lost in blending: halving both r and d
    // leaves the result unchanged. The translation isn't multiplied by the scale.
    m.col(3) = 2.0f / r.dot(r) * (real * dual).vec();
    return m;
}

inline std::vector<SkinnedVertex> cpuSkinned(const std::vector<PackedVertex> &vertices,
                                             const vec4 *bones, bool dual) {
    std::vector<SkinnedVertex> result;
    for (const PackedVertex &v : vertices) {
        Rows m = dual ? dualQuaternionRows(v, bones) : quaternionRows(v, bones);
        // w = 1 lets the translation act on the position; normal and tangent take only the 3x3
        // part and are not renormalised, so a scale of 1.3 also lengthens them.
        Eigen::Vector4f p(v.x, v.y, v.normal_z[3], 1.0f);
        Eigen::Vector3f n(v.normal_z[0], v.normal_z[1], v.normal_z[2]);
        Eigen::Vector3f t(v.tangent[0], v.tangent[1], v.tangent[2]);
        Eigen::Vector3f skinned_t = m.block<3, 3>(0, 0) * t;
        result.push_back({m * p,
                          m.block<3, 3>(0, 0) * n,
                          {skinned_t.x(), skinned_t.y(), skinned_t.z(), v.tangent[3]}});
    }
    return result;
}

// The skinning of the half vertices, the stream path's input.
inline std::vector<SkinnedVertex> cpuSkinned(const MeshSkinned &mesh, int surface,
                                             const vec4 *bones, bool dual) {
    return cpuSkinned(packedVertices(mesh, surface), bones, dual);
}

// Every bone of the instance turned about a random axis, moved and scaled uniformly.
inline void poseInstance(MeshSkinned &mesh, int id, unsigned int seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), angle(-60.0f, 60.0f), size(0.7f, 1.3f);
    for (int bone = 0; bone < mesh.getNumBones(); bone++) {
        // The z component lies between 1 and 3, so the axis can't have zero length.
        vec3 axis(unit(random), unit(random), unit(random) + 2.0f);
        quat rotation(axis, angle(random));
        vec3 move(unit(random) * 0.2f, unit(random) * 0.2f, unit(random) * 0.2f);
        float s = size(random);
        // A vertex is scaled first, then turned and moved. The scale has to be uniform because the
        // bone rows hold a single factor.
        mesh.setBoneTransform(bone, mat4(rotation, move) * scale(s, s, s), id);
    }
}

inline int posedInstance(MeshSkinned &mesh, unsigned int seed) {
    int id = mesh.addInstance();
    poseInstance(mesh, id, seed);
    return id;
}

// The bytes of a buffer through a staging copy.
inline std::vector<unsigned char> readBuffer(ID3D11Device *device, ID3D11DeviceContext *context,
                                             ID3D11Buffer *buffer) {
    D3D11_BUFFER_DESC desc = {};
    buffer->GetDesc(&desc);
    // CopyResource needs buffers of equal size, and staging usage allows no bind flags.
    D3D11_BUFFER_DESC staging_desc = {
        desc.ByteWidth, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ID3D11Buffer *staging = nullptr;
    std::vector<unsigned char> bytes;
    if (FAILED(device->CreateBuffer(&staging_desc, nullptr, &staging)))
        return bytes;
    context->CopyResource(staging, buffer);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // Without flags, Map waits until the copy is finished. If it fails, the result is empty, as
    // when the staging buffer can't be made.
    if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
        const auto *data = static_cast<const unsigned char *>(mapped.pData);
        bytes.assign(data, data + desc.ByteWidth);
        context->Unmap(staging, 0);
    }
    staging->Release();
    return bytes;
}

} // namespace d3d11_skinned_test
