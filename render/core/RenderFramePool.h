/* RenderFramePool: the textures or render targets of one kind that the frame passes share.
 *
 * A pass asks for an object of a size; it gets the first pooled one made for that size that
 * nobody took in this frame, or a new one from the back end's creator. What was taken goes into the
 * frame's taken list, which the render object empties at the end of every frame; each entry
 * remembers the frame in which it was last taken, so that objects no frame wanted for a while
 * can be deleted.
 *
 * Rules of use:
 * - The pool owns its objects: expire, clear and the destructor delete them.
 * - The taken list is shared by every pool of the same object type and is the caller's.
 * - A creator that fails (null) hands its null to the caller without pooling it: a null has no
 *   size to match and would only grow the pool.
 * - Frame numbers wrap to 0: an entry last taken before the wrap does not expire until it is
 *   taken again.
 */

#pragma once

#include "corelib/Vector.h"

// What a request asks for: the size, and the image format where a kind has several (0 else).
// An object is pooled under the key it was made for, so a walk reads no object.
struct RenderFrameKey {
    int width;
    int height;
    int format;

    bool operator==(const RenderFrameKey &) const = default;
};

template <class Object>
class RenderFramePool {
public:
    RenderFramePool() = default;
    ~RenderFramePool() { clear(0); }
    RenderFramePool(const RenderFramePool &) = delete;
    RenderFramePool &operator=(const RenderFramePool &) = delete;

    // The first free object made for key, else create(), taken in frame.
    template <class Create>
    Object *get(Vector<Object *> &taken, int frame, const RenderFrameKey &key, Create create) {
        for (Entry &entry : entries) {
            if (entry.key == key && taken.find(entry.object) == taken.end()) {
                entry.frame = frame;
                taken.append(entry.object);
                return entry.object;
            }
        }
        Object *object = create();
        if (object) {
            entries.append(Entry{object, frame, key});
            taken.append(object);
        }
        return object;
    }

    // Deletes the objects last taken more than frames frames before frame. Runs for every pool
    // at the end of every frame, where most pools are empty: the test stays inline.
    void expire(int frame, int frames) {
        if (entries.size() != 0)
            expire_entries(frame, frames);
    }

    // Deletes every object; release frees their GPU objects first (the device is lost).
    void clear(int release) {
        for (Entry &entry : entries) {
            if (release)
                entry.object->destroy();
            delete entry.object;
        }
        entries.clear();
    }

    // The entry holding object, if any, counts as taken in frame.
    void touch(const Object *object, int frame) {
        for (Entry &entry : entries) {
            if (entry.object == object)
                entry.frame = frame;
        }
    }

    int size() const { return entries.size(); }
    Object *getObject(int num) const { return entries[num].object; }
    int getFrame(int num) const { return entries[num].frame; }

private:
    struct Entry {
        Object *object;
        int frame;
        RenderFrameKey key;
    };

    void expire_entries(int frame, int frames) {
        int kept = 0;
        for (Entry &entry : entries) {
            if (frame - entry.frame > frames)
                delete entry.object;
            else
                entries[kept++] = entry;
        }
        entries.remove(kept, entries.size() - kept);
    }

    Vector<Entry> entries;
};
