/* FlashObjectSprite: the ActionScript object of a movie clip, of the root movie and of every
 * placed sprite instance. It chooses the clip's current frame and keeps the playing flag and
 * the clip's own context and children; the frames themselves belong to the sprite character
 * and are shared by every clip of it.
 *
 * Rules of use:
 * - gotoFrame enters a frame (clamped to the character's frames) and runs its actions; the
 *   first call, or the first frame update, enters frame 0 first.
 * - The per-frame entry points (updateInput, updateTime, updateFrame) are called by the sprite
 *   character's passes; the frame clock, timers and events do not run yet.
 */

#pragma once

#include "corelib/Vector.h"
#include "flash/FlashObject.h"

#include <memory>

class FlashCharacterSprite;
class FlashContext;
class FlashInstance;

class FlashObjectSprite : public FlashObject {
public:
    FlashObjectSprite(Flash *movie, FlashInstance *instance);
    ~FlashObjectSprite() override;

    void clear() override;
    FlashContext *getContext() override;

    // The sprite character of the clip's instance, or null.
    FlashCharacterSprite *getCharacter() const;
    int getNumFrames() const;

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
    // Whether the clip or its prototype chain handles the pointer's button events.
    int hasButtonHandlers() const;

    // The children made by script, in creation order.
    const Vector<FlashInstance *> &getChildren() const { return children; }

private:
    void runFrame(int index);
    void removeChildren();

    std::unique_ptr<FlashContext> context;
    float frame_clock = 0.0f;
    int playing = 1;
    int current_frame = 0;
    int run_frame = 0;
    int frame_advanced = 0;
    int first_frame_pending = 1;
    Vector<FlashInstance *> children;
};
