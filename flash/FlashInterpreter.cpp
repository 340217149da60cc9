#include "flash/FlashInterpreter.h"

#include "flash/FlashAction.h"

FlashInterpreter::FlashInterpreter(Flash *movie) : movie(movie) {}

void FlashInterpreter::runActions(FlashVariable &result, FlashContext *,
                                  const FlashRef<FlashActionList> &) {
    result = FlashVariable();
}
