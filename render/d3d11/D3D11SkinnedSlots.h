/* D3D11SkinnedSlots: the output slots of one surface of a skinned mesh that skins each animated
 * instance once per frame into buffers of a fixed number of instance slots. A slot is free when
 * the frame that last used it is not the current one, so slots are recycled frame by frame and
 * the buffers grow only with the most instances skinned in one frame. An instance keeps its
 * slot, and what was skinned there, until another instance takes it in a later frame.
 *
 * The buffers belong to the mesh: take asks it for one more when every slot is used in the
 * frame. Slots are handed out lowest first, so those taken in one frame are a prefix of all.
 *
 * Rules of use: main thread only; the same slot size at every take.
 */

#pragma once

#include "corelib/Map.h"

#include <functional>
#include <vector>

struct D3D11SkinnedSlot {
    int buffer = 0;
    // The slot within its buffer and its byte offset there.
    int slot = 0;
    unsigned int offset = 0;
    int frame = -1;
};

class D3D11SkinnedSlots {
public:
    explicit D3D11SkinnedSlots(int per_buffer) : per_buffer(per_buffer) {}

    // The instance's slot for the frame; null when it already has one in this frame (it is
    // skinned) or add_buffer, asked when every slot is used in this frame, fails.
    const D3D11SkinnedSlot *take(int frame, int instance, unsigned int slot_bytes,
                                 const std::function<bool()> &add_buffer);
    // The slot the instance was last skinned into; null when it never was.
    const D3D11SkinnedSlot *find(int instance) const;

private:
    int per_buffer;
    // Per slot of every buffer, the frame that last used it (-1: never).
    std::vector<int> frames;
    Map<int, D3D11SkinnedSlot> instances;
};
