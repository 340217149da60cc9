/* D3D11GeometryBuffers: small steps the geometry classes share when they fill index buffers of
 * the device (their immutable buffers come from createImmutableBuffer, D3D11ImmutableBuffer.h).
 *
 * Rules of use: the back end's .cpp files only, after D3D11Functions.h; main thread only, with
 * D3D11Ext holding the device.
 */

#pragma once

#include "render/d3d11/D3D11Ext.h"

#include <cstddef>
#include <cstdint>

namespace D3D11GeometryBuffers {

// Above this many vertices a 16-bit index no longer reaches every vertex.
constexpr int MAX_SHORT_VERTICES = 65536;

// Narrows 32-bit indices to 16 bits in the same storage, front to back, so no value is
// overwritten before it is read.
inline void narrowIndices(int *indices, int num) {
    auto *out = reinterpret_cast<uint16_t *>(indices);
    for (int i = 0; i < num; i++)
        out[i] = static_cast<uint16_t>(indices[i]);
}

} // namespace D3D11GeometryBuffers
