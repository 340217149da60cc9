/* FlashObjectFunction: a function of ActionScript (type 13): its action list, and a new plain
 * object as its "prototype" member and prototype link, which the objects it constructs take as
 * their prototype. Its text is "function".
 */

#pragma once

#include "flash/FlashObject.h"

class FlashObjectFunction : public FlashObject {
public:
    FlashObjectFunction(Flash *movie, const FlashRef<FlashActionList> &actions);
    ~FlashObjectFunction() override;

    StringStack<256> getText() const override;
    const FlashRef<FlashActionList> &getActions() const { return actions; }

private:
    FlashRef<FlashActionList> actions;
};
