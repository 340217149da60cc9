/* FlashObjectKey and FlashObjectMouse: the keyboard and pointer objects, of which every context
 * owns one each (bound as "key"/"Key" and "mouse"/"Mouse").
 *
 * The Key object holds the last key the clip's input pass saw (an engine key code) and the
 * objects listening for "onKeyDown"; the Mouse object holds the objects listening for
 * "onMouseDown", "onMouseUp" and "onMouseMove". A listener added to one context's object hears
 * only that clip's dispatch.
 *
 * Key codes: scripts use Flash codes and the movie queues engine codes (platform/App.h). The
 * named keys map between the two by a table, letters are upper case (65..90) on the Flash side
 * and lower case on the engine side, and every other code is the same on both.
 *
 * Rules of use: "isDown" reads the window's live key state (App::getKeyState), not the queue;
 * codes outside the window's key range are never down.
 */

#pragma once

#include "corelib/Vector.h"
#include "flash/FlashObject.h"

#include <memory>

// The objects listening to a Key or Mouse object, in the order added, each once.
class FlashListeners {
public:
    // 0 when the object is listed already (or empty).
    int add(const FlashRef<FlashObject> &object);
    // 0 when the object is not listed.
    int remove(const FlashRef<FlashObject> &object);
    int contains(const FlashObject *object) const;
    const Vector<FlashRef<FlashObject>> &get() const { return list; }
    void clear() { list.clear(); }

private:
    Vector<FlashRef<FlashObject>> list;
};

class FlashObjectKey : public FlashObject {
public:
    explicit FlashObjectKey(Flash *movie);
    ~FlashObjectKey() override;

    void clear() override;

    int getKeyCode() const { return key; }
    void setKeyCode(int code) { key = code; }
    FlashListeners &getListeners() { return listeners; }

    // The engine code of a Flash key code, and back.
    static int toEngineCode(int code);
    static int toFlashCode(int code);

private:
    int key = 0;
    FlashListeners listeners;
    std::unique_ptr<FlashNatives> table;
};

class FlashObjectMouse : public FlashObject {
public:
    explicit FlashObjectMouse(Flash *movie);
    ~FlashObjectMouse() override;

    void clear() override;

    FlashListeners &getListeners() { return listeners; }

private:
    FlashListeners listeners;
    std::unique_ptr<FlashNatives> table;
};
