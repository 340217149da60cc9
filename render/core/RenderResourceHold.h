/* RenderResourceHold: one more reference on every resource of the render manager's caches that
 * something refers to, for the life of the object. A world that replaces all its nodes at once
 * (a state restore) holds them across the change: the resources that the new nodes name again
 * stay loaded and are drawn at once, instead of being released, read again and shown as their
 * stand-ins for the first frames; those the new nodes do not name are released when the hold
 * ends.
 *
 * Rules of use: on the main thread; the render manager outlives the hold (without one, the hold
 * holds nothing).
 */

#pragma once

#include <vector>

class RenderResourceHold {
public:
    RenderResourceHold();
    ~RenderResourceHold();
    RenderResourceHold(const RenderResourceHold &) = delete;
    RenderResourceHold &operator=(const RenderResourceHold &) = delete;

private:
    template <class Entry>
    void hold(std::vector<int> &ids);
    template <class Entry>
    void release(const std::vector<int> &ids);

    std::vector<int> meshes, skinned, dynamic, textures, streamed;
};
