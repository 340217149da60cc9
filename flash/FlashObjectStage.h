/* FlashObjectStage: the stage object (type 5) the contexts of a movie share; its members come with
 * the clips' natives.
 */

#pragma once

#include "flash/FlashObject.h"

class FlashObjectStage : public FlashObject {
public:
    explicit FlashObjectStage(Flash *movie) : FlashObject(TYPE_STAGE, movie) {}
};
