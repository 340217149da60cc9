/* FlashObjectKey: the keyboard object (type 0) every context owns one of; its last key and its
 * listeners come with the clips' input.
 */

#pragma once

#include "flash/FlashObject.h"

class FlashObjectKey : public FlashObject {
public:
    explicit FlashObjectKey(Flash *movie) : FlashObject(TYPE_KEY, movie) {}
};
