/* FlashContext: the scope in which a clip's ActionScript runs: its movie, the clip object that
 * is `this` by default, and the target path that tell-target actions set.
 *
 * The movie makes one for every clip object. Rules of use: runActions runs an action list with
 * a `this`, callActions a function's list with a `this` and arguments; until the interpreter
 * runs lists they return undefined and do nothing.
 */

#pragma once

#include "corelib/Vector.h"
#include "flash/FlashRef.h"
#include "flash/FlashVariable.h"

class Flash;
class FlashActionList;
class FlashObject;

class FlashContext {
public:
    // object: the clip the context serves (not owned: the clip owns its context).
    FlashContext(Flash *movie, FlashObject *object);
    FlashContext(const FlashContext &) = delete;
    FlashContext &operator=(const FlashContext &) = delete;

    Flash *getMovie() const { return movie; }
    FlashObject *getObject() const { return object; }

    void runActions(FlashVariable &result, const FlashRef<FlashActionList> &actions,
                    const FlashRef<FlashObject> &self);
    void callActions(FlashVariable &result, const FlashRef<FlashActionList> &actions,
                     const FlashRef<FlashObject> &self, const Vector<FlashVariable> &arguments);

private:
    Flash *movie;
    FlashObject *object;
};
