/* FlashInterpreter: the machine that runs a movie's action lists; one per movie, made when
 * the movie loads. It runs nothing yet: every list gives undefined.
 */

#pragma once

#include "flash/FlashRef.h"
#include "flash/FlashVariable.h"

class Flash;
class FlashActionList;
class FlashContext;

class FlashInterpreter {
public:
    explicit FlashInterpreter(Flash *movie);
    FlashInterpreter(const FlashInterpreter &) = delete;
    FlashInterpreter &operator=(const FlashInterpreter &) = delete;

    Flash *getMovie() const { return movie; }

    // The list's result (a Return's value); undefined.
    void runActions(FlashVariable &result, FlashContext *context,
                    const FlashRef<FlashActionList> &actions);

private:
    Flash *movie;
};
