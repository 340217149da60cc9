/* GLRing: a streaming buffer written behind the data of earlier draws. Writes go through
 * unsynchronised mapping, so an upload never waits for the GPU to finish with what it is still
 * drawing: the store grows to four times a write that takes more than half of it, and is
 * orphaned (re-created empty, the driver keeping the old store for draws in flight) when the
 * next write no longer fits behind the offset. Sizes are counted in units (vertices, indices)
 * of a fixed byte size.
 *
 * Rules of use:
 * - Main thread only, with the engine's context current; the buffer is the one bound to the
 *   target.
 * - The owner moves the offset past what it drew; reset forgets the store without OpenGL calls
 *   (after a context loss).
 */

#pragma once

class GLRing {
public:
    // Makes the bound store four times count when count takes more than half of it.
    void reserve(unsigned int target, long long count, int unit);
    // Makes the bound store capacity units when it is smaller.
    void allocate(unsigned int target, long long capacity, int unit);
    // Maps count units behind the offset, orphaning a store they no longer fit in; null when
    // the driver refuses the mapping.
    void *map(unsigned int target, long long count, int unit);
    void reset() { *this = GLRing(); }

    long long capacity = 0;
    long long offset = 0;
};
