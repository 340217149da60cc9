/* FlashObjectSprite: the ActionScript object of a movie clip, of the root movie and of every
 * placed sprite instance. It chooses the clip's current frame and keeps the playing flag, the
 * frame clock, the clip's own context, the children made by script and the timers, and sends
 * pointer, key and frame events to the clip's handlers. The frames themselves belong to the
 * sprite character and are shared by every clip of it.
 *
 * Per movie update the sprite character calls updateInput (after the children had theirs),
 * updateTime (before the children) and updateFrame (after them). A clip enters frame 0 at its
 * first updateFrame or gotoFrame, whichever comes first; only updateFrame fires "onLoad".
 * "onEnterFrame" fires at the movie's frame rate, also while the clip is stopped, before that
 * step's frame actions run. A movie of frame rate 0 advances no frame.
 *
 * Rules of use:
 * - Handlers may remove the clip, its children or its timers while they run: removed instances
 *   and contexts are retired by the movie (flash/Flash.h), a removed timer never fires again,
 *   and timers added while the timers fire start with the next update. A clip without a
 *   context (one that was removed or cleared) runs no frames, events or timers.
 * - Listener lists may change while they are dispatched: the dispatch walks a copy and skips
 *   the listeners removed meanwhile.
 * - All clips share one table of natives (play, gotoAndStop, setTimeout...), made by the first
 *   and freed with the last.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "flash/FlashObject.h"
#include "flash/FlashVariable.h"

#include <memory>

class FlashCharacterSprite;
class FlashContext;
class FlashInstance;

class FlashObjectSprite : public FlashObject {
public:
    // The clip events that placed instances' clip actions can also handle.
    enum {
        EVENT_LOAD = 1,
        EVENT_ENTER_FRAME = 2,
        EVENT_MOUSE_MOVE = 8,
        EVENT_MOUSE_DOWN = 16,
        EVENT_MOUSE_UP = 32,
    };

    FlashObjectSprite(Flash *movie, FlashInstance *instance);
    ~FlashObjectSprite() override;

    void clear() override;
    FlashContext *getContext() override;
    FlashRef<FlashObject> getChild(const char *name) override;
    int setProperty(int index, const FlashVariable &value) override;
    int getProperty(int index, FlashVariable &result) override;
    // Children are looked up by name again on the next getChild.
    void clearNameCache() { name_cache.clear(); }

    // The sprite character of the clip's instance, or null.
    FlashCharacterSprite *getCharacter() const;
    int getNumFrames() const;

    // 1 when the clip has frames: it entered the frame (clamped to its frames).
    int gotoFrame(int index);
    // The first frame of that label: the result of gotoFrame, 0 without one.
    int gotoLabel(const char *label);
    int getCurrentFrame() const { return current_frame; }
    void play() { playing = 1; }
    void stop() { playing = 0; }
    int isPlaying() const { return playing; }

    void updateInput(int over);
    void updateTime(float step);
    void updateFrame();
    // The clip's own handler of that name, then the nearest prototype's, then (for bit != 0)
    // the instance's clip actions of that event.
    void fireEvent(const char *name, int bit);
    // The listener's own handler of that name, then the nearest prototype's.
    void callListener(const FlashRef<FlashObject> &listener, const char *name);
    // Whether the clip or its prototype chain handles the pointer's button events.
    int hasButtonHandlers() const;
    int getPointerState() const { return pointer_state; }

    // Timers: the arguments are (function, delay in milliseconds, extra arguments...); the id,
    // counted from 1 per clip and never reused, or 0 with fewer than two arguments.
    int addTimer(const Vector<FlashVariable> &arguments, int repeat);
    // 1 when a timer of that id was removed.
    int removeTimer(int id);
    int getNumTimers() const { return timers.size(); }

    // The children made by script, in creation order.
    const Vector<FlashInstance *> &getChildren() const { return children; }
    // 0 when the instance is a child already.
    int addChild(FlashInstance *instance);
    // 0 when the instance is not a child.
    int removeChild(FlashInstance *instance);
    // Removes the object's instance from the children, the object from the movie's registry and
    // the instance from the object; 0 when it was not a child.
    int removeChildObject(const FlashRef<FlashObject> &object);
    void removeChildren();
    // A new child instance of the character, and its object.
    FlashRef<FlashObject> createChild(int depth, int character, const char *name);
    // A copy of the source's instance as a new child, and its object; empty without one.
    FlashRef<FlashObject> duplicateChild(const FlashRef<FlashObject> &source, int depth,
                                         const char *name);

private:
    struct Timer {
        float remaining = 0.0f;
        // -1 for a timer that fires once.
        float interval = -1.0f;
        FlashVariable function;
        Vector<FlashVariable> arguments;
    };

    void runFrame(int index);
    void runTimers(float step);
    void advanceClock(float step);
    void updatePointer(int over);
    // The handler of the name on the object, then on its prototype chain: the own one runs in
    // its defining context, a prototype's in this clip's.
    void runHandler(const FlashRef<FlashObject> &target, const char *name);
    // Every listener still listed when its turn comes gets the event.
    void callListeners(const Vector<FlashRef<FlashObject>> &listeners, int mouse,
                       const char *name);
    void enterCurrentFrame();

    std::unique_ptr<FlashContext> context;
    float frame_clock = 0.0f;
    int playing = 1;
    int current_frame = 0;
    int run_frame = 0;
    int frame_advanced = 0;
    int first_frame_pending = 1;
    int pointer_state = 0;
    int previous_button = 0;
    int last_pointer_x = 0;
    int last_pointer_y = 0;
    Vector<FlashInstance *> children;
    Map<String, FlashInstance *> name_cache;
    int next_timer = 1;
    Map<int, Timer> timers;
};
