#include "flash/FlashContext.h"

#include "flash/Flash.h"
#include "flash/FlashAction.h"
#include "flash/FlashInterpreter.h"

FlashContext::FlashContext(Flash *movie, FlashObject *object) : movie(movie), object(object) {}

void FlashContext::runActions(FlashVariable &result, const FlashRef<FlashActionList> &actions,
                              const FlashRef<FlashObject> &) {
    result = FlashVariable();
    if (actions && movie->getInterpreter())
        movie->getInterpreter()->runActions(result, this, actions);
}

void FlashContext::callActions(FlashVariable &result, const FlashRef<FlashActionList> &actions,
                               const FlashRef<FlashObject> &self, const Vector<FlashVariable> &) {
    runActions(result, actions, self);
}
