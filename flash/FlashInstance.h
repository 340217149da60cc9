/* FlashInstance: one character placed in a display list, with the clip actions of a placed
 * sprite.
 *
 * An instance is identified in instance paths by its id, the CRC-32 of "n<name>:c<character>:
 * d<depth>", so the same name, character and depth keep their ActionScript object from frame
 * to frame although every frame holds its own copy of the instance. The instance refers to
 * its object (attached by the movie's registry) and to the object of the sprite that last
 * walked it (its parent).
 *
 * Clip actions are the event handlers of a placed sprite: per record two bytes of event flags
 * (key up, key down, mouse up, mouse down, mouse move, unload, enter frame, load from the top
 * bit of the first; drag over, roll out, roll over, release outside, release, press,
 * initialize, data in the second) and an action list.
 *
 * Rules of use:
 * - Copies share the objects and the action lists, and copy everything else.
 * - Deleting an instance detaches its object from it.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "flash/FlashParser.h"
#include "flash/FlashRef.h"

#include <memory>

class FlashActionList;
class FlashObject;

struct FlashClipAction {
    int flags[2] = {0, 0};
    FlashRef<FlashActionList> actions;
};

struct FlashClipActions {
    // Reads the clip actions of a place tag with the movie's SWF version: 1, or 0 when the
    // reads ran past the data.
    int parse(FlashParser &parser, int version);

    int flags[2] = {0, 0};
    Vector<FlashClipAction> records;
};

class FlashInstance {
public:
    FlashInstance(int depth, int character);
    FlashInstance(const FlashInstance &other);
    ~FlashInstance();
    FlashInstance &operator=(const FlashInstance &) = delete;

    // The id from name, character and depth.
    void updateID();
    int getID() const { return id; }

    // Sizes as the file stores them: a movie may hold millions of instances in its frames.
    unsigned short depth;
    unsigned short character;
    String name;
    FlashRef<FlashObject> object;
    FlashRef<FlashObject> parent;
    unsigned char blend_mode = 0;
    unsigned char visible = 1;
    // Set when script removed the instance: the passes that still hold it skip it.
    unsigned char removed = 0;
    unsigned short ratio = 0;
    unsigned short clip_depth = 0;
    FlashMatrix matrix;
    FlashCXForm cxform;
    std::unique_ptr<FlashClipActions> clip_actions;

private:
    int id = -1;
};
