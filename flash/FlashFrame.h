/* FlashFrame: one frame of a sprite's timeline: its label, its DoAction lists and the whole
 * display list as it stands in that frame, by depth.
 *
 * The tag loop builds the frames while it reads: each frame starts as a copy of the previous
 * one's display list, and the place, remove, label and action tags of the frame change it.
 * At run time a clip shows the snapshot of its current frame; nothing replays the commands.
 *
 * Rules of use:
 * - The parse functions read one tag each with the reader after the tag header and answer 1,
 *   or 0 to fail the tag loop (and the load) after logging why.
 * - Deleting a frame removes the objects of its instances from the movie's registry.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "flash/FlashRef.h"

class Flash;
class FlashActionList;
class FlashInstance;
class FlashParser;

class FlashFrame {
public:
    explicit FlashFrame(Flash *movie);
    // The next frame: an empty label, no actions, a copy of the previous display list.
    FlashFrame(Flash *movie, const FlashFrame &previous);
    ~FlashFrame();
    FlashFrame(const FlashFrame &) = delete;
    FlashFrame &operator=(const FlashFrame &) = delete;

    // A copy for a cloned sprite: the label, the shared action lists, a copy of the display list.
    FlashFrame *clone() const;

    int parseFrameLabel(FlashParser &parser, int length);
    int parseDoAction(FlashParser &parser);
    int parsePlaceObject(FlashParser &parser, int length);
    int parsePlaceObject2(FlashParser &parser);
    int parsePlaceObject3(FlashParser &parser);
    int parseRemoveObject(FlashParser &parser);
    int parseRemoveObject2(FlashParser &parser);

    const String &getLabel() const { return label; }
    int getNumActions() const { return actions.size(); }
    const FlashRef<FlashActionList> &getActions(int num) const { return actions[num]; }
    // By ascending depth.
    const Map<int, FlashInstance *> &getInstances() const { return instances; }
    FlashInstance *getInstance(int depth) const;
    // Moves an instance of this list to the depth (its depth field too); one found there takes
    // the instance's old depth. 0 when the instance is not in the list. Every clip showing the
    // frame sees the change.
    int swapInstance(FlashInstance *instance, int depth);

private:
    void copyInstances(const FlashFrame &other);
    // PlaceObject2 and 3 from the depth on; name is the tag's for the messages.
    int parsePlace(FlashParser &parser, int flags, int depth, const char *function);
    void removeInstance(int depth);

    Flash *movie;
    String label;
    Vector<FlashRef<FlashActionList>> actions;
    Map<int, FlashInstance *> instances;
};
