/* FlashCharacterSprite: a character with a timeline of its own. The root movie is the sprite
 * of id 0; DefineSprite tags define the others.
 *
 * parseTags is the tag loop of the whole file: it reads a timeline's tags into frames and
 * hands each definition tag to the character that reads it, recursing into DefineSprite.
 * At run time a placed sprite walks the instances of its clip's current frame, followed by
 * the clip's own (made by script), in ascending depth: the input, time and drawing passes,
 * bounds and hit tests.
 *
 * Rules of use:
 * - The frames are fixed after loading; the run-time state (current frame, dynamic children,
 *   timers) lives in the clip objects, one per instance path.
 * - Outside input bounds the work: definitions nest at most 64 deep, a movie copies at most
 *   2^22 instances into its frames, and the passes descend at most 64 instances deep (a sprite
 *   that places itself stops there, with one error per movie).
 * - The first definition of a character id wins; a later one is logged and deleted.
 */

#pragma once

#include "corelib/Vector.h"
#include "corelib/VectorStack.h"
#include "flash/FlashCharacter.h"
#include "flash/FlashRef.h"

class FlashFrame;
class FlashObject;
class FlashObjectSprite;

class FlashCharacterSprite : public FlashCharacter {
public:
    // The deepest instance path the passes walk, and the deepest nesting of definitions.
    static constexpr int MAX_DEPTH = 64;

    FlashCharacterSprite(Flash *movie, int id);
    // DefineSprite: the id and the frame count (not used).
    FlashCharacterSprite(Flash *movie, FlashParser &parser);
    ~FlashCharacterSprite() override;

    // Reads the tags of this timeline up to its End tag: 1, or 0 when a tag failed or the data
    // ended first. nesting counts the sprites whose tags are being read around this one.
    int parseTags(FlashParser &parser, int nesting = 0);

    using FlashCharacter::render;
    void update(Vector<int> &path, FlashInstance *instance) override;
    void advance(Vector<int> &path, FlashInstance *instance, float step) override;
    void render(Vector<int> &path, FlashInstance *instance) override;
    int hitTest(FlashInstance *instance, int x, int y) override;
    void getBounds(FlashRect &bounds, FlashInstance *instance) override;
    FlashCharacter *clone(int id) override;

    const FlashRect &getScalingGrid() const { return grid; }
    void setScalingGrid(const FlashRect &rect) { grid = rect; }
    int getNumFrames() const { return frames.size(); }
    FlashFrame *getFrame(int num) const { return frames[num]; }
    // Appends a frame, which the sprite then owns.
    void addFrame(FlashFrame *frame) { frames.append(frame); }
    // The function registered for the sprite's clips.
    const FlashRef<FlashObject> &getClass() const { return klass; }
    void setClass(const FlashRef<FlashObject> &function) { klass = function; }

private:
    using InstanceList = VectorStack<FlashInstance *, 128>;

    // The clip object of the path after this instance's id, and its instances in depth order.
    FlashObjectSprite *getInstances(Vector<int> &path, FlashInstance *instance,
                                    InstanceList &list, bool visible);
    // Whether the path may grow by one more instance (one error per movie otherwise).
    bool canDescend(const Vector<int> &path, const char *function);
    void bounds(FlashRect &bounds, FlashInstance *instance, int depth);
    int parseTag(FlashParser &parser, const FlashTag &tag, int end, int nesting);
    // Whether the dictionary took the character just read; a refused one is deleted.
    static bool isNew(FlashCharacter *character, FlashParser &parser, int end);
    int parseScalingGrid(FlashParser &parser);

    FlashRect grid;
    Vector<FlashFrame *> frames;
    FlashRef<FlashObject> klass;
};
