/* GLQuadIndices: a static index buffer of camera-facing quads, shared by every object of a
 * class that draws them. Quad q uses vertices 4q to 4q + 3 as the triangles (4q, 4q + 1, 4q + 2)
 * and (4q + 2, 4q + 3, 4q). The indices are 16-bit, so the buffer stops at MAX_INDICES: 16384
 * quads reach every vertex of a 65536-vertex draw. It grows to twice a need it cannot hold, so
 * growing draws do not refill it every frame.
 *
 * Rules of use:
 * - Main thread only, with the engine's context current.
 * - create before the first reserve; release deletes the buffer (when OpenGL still knows it),
 *   forget drops it without OpenGL calls after a context loss.
 */

#pragma once

#include <cstddef>

class GLQuadIndices {
public:
    static constexpr int MAX_INDICES = 98304;

    int exists() const { return buffer != 0; }
    void create();
    // Refills the buffer (left bound) when it holds fewer than the quads' indices; message is
    // logged when the driver refuses the mapping.
    void reserve(int quads, const char *message);
    void bind() const;
    void release();
    void forget();

    unsigned int getBufferID() const { return buffer; }
    int getNumIndices() const { return num_indices; }
    size_t getMemoryUsage() const { return 2 * size_t(num_indices); }

private:
    unsigned int buffer = 0;
    int num_indices = 0;
};
