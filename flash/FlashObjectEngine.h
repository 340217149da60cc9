/* FlashObjectEngine: the object (type 12) through which scripts reach the engine; the contexts of
 * a movie share one, and its natives come with the engine's bridge.
 */

#pragma once

#include "flash/FlashObject.h"

class FlashObjectEngine : public FlashObject {
public:
    explicit FlashObjectEngine(Flash *movie) : FlashObject(TYPE_ENGINE, movie) {}
};
