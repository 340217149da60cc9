/* FlashObjectDate: ActionScript's Date object (type 2). It keeps no date: every getter reads the
 * local calendar time of the system clock when it is called. "getMonth" counts from 1 for
 * January; "getMilliseconds" comes from the engine's microsecond timer instead.
 */

#pragma once

#include "flash/FlashObject.h"

class FlashObjectDate : public FlashObject {
public:
    // Constructor arguments are ignored.
    explicit FlashObjectDate(Flash *movie);
    ~FlashObjectDate() override;
};
