/*
 * Gives each skinned instance one slot a frame: a linear search over the last-used frames picks
 * the lowest slot not used in this frame.
 */
#include "render/d3d11/D3D11SkinnedSlots.h"

#include <algorithm>

const D3D11SkinnedSlot *D3D11SkinnedSlots::take(int frame, int instance, unsigned int slot_bytes,
                                                const std::function<bool()> &add_buffer) {
    auto *found = instances.find(instance);
    if (found && found->data.frame == frame)
        return nullptr;
    auto free =
        std::find_if(frames.begin(), frames.end(), [frame](int used) { return used != frame; });
    if (free == frames.end()) {
        if (!add_buffer())
            return nullptr;
        frames.insert(frames.end(), size_t(per_buffer), -1);
        // The insert may have moved the vector's storage, so the iterator is taken anew at the
        // first added slot.
        free = frames.end() - per_buffer;
    }
    *free = frame;
    // With per_buffer 4, index 6 is slot 2 of buffer 1.
    const int index = int(free - frames.begin());
    D3D11SkinnedSlot &slot = (found ? found : instances.append(instance))->data;
    slot.buffer = index / per_buffer;
    slot.slot = index % per_buffer;
    slot.offset = unsigned(slot.slot) * slot_bytes;
    slot.frame = frame;
    return &slot;
}

const D3D11SkinnedSlot *D3D11SkinnedSlots::find(int instance) const {
    auto *found = instances.find(instance);
    return found ? &found->data : nullptr;
}
