/* FlashObjectStage: the stage object (type 5) that the contexts of a movie share. Its "width"
 * and "height" read the movie's size in pixels (0 while no movie is loaded); every other
 * member is an ordinary one.
 */

#pragma once

#include "flash/FlashObject.h"

class FlashObjectStage : public FlashObject {
public:
    explicit FlashObjectStage(Flash *movie) : FlashObject(TYPE_STAGE, movie) {}

    int getMember(const char *name, FlashVariable &result) override;
};
