/* FlashObjectMouse: the mouse object (type 4) every context owns one of; its listeners come with
 * the clips' input.
 */

#pragma once

#include "flash/FlashObject.h"

class FlashObjectMouse : public FlashObject {
public:
    explicit FlashObjectMouse(Flash *movie) : FlashObject(TYPE_MOUSE, movie) {}
};
