/* FlashContext: the scope in which a clip's ActionScript runs: its movie, the clip object that
 * is its base (whose members are the variables and locals of the scripts run here), the `this`
 * and `super` of the running list, and the target path that tell-target actions set.
 *
 * The movie makes one for every clip object. The root clip's context makes the shared built-in
 * objects (Math, Stage, Number, String, Object, Engine), which every other context copies;
 * each context has a Key and a Mouse object of its own. All of them, and the clip itself as
 * "movieclip", are variables of the clip, under their lower-case and capitalised names.
 *
 * Rules of use:
 * - Paths: an empty path is the base object; "/" starts at the root, a leading "_level0" is
 *   skipped, ".." is the display parent, other segments are children by name; a ':' ends the
 *   path. A name holding ':' reads or writes the variable after it in the context of the
 *   object before it.
 * - getVariable looks for "this", the parameters of the function call running here, "_root",
 *   "_global", the base object's own name, its children, its members and last the _global
 *   object's members. setVariable writes a parameter of the running call when it has that name,
 *   else a member of the base object: each call has its parameters to itself, so a recursion
 *   sees its own arguments and the clip keeps none of them.
 * - runActions runs a list with an explicit `this` (its prototype becomes `super`), restoring
 *   both afterwards; callActions does the same for a function's list with arguments.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "flash/FlashRef.h"
#include "flash/FlashVariable.h"

#include <utility>

class Flash;
class FlashActionList;
class FlashObject;

// The parameters of one function call, by name.
using FlashLocals = Map<String, FlashVariable>;

class FlashContext {
public:
    // object: the clip the context serves (not owned: the clip owns its context).
    FlashContext(Flash *movie, FlashObject *object);
    ~FlashContext();
    FlashContext(const FlashContext &) = delete;
    FlashContext &operator=(const FlashContext &) = delete;

    Flash *getMovie() const { return movie; }
    FlashObject *getObject() const { return object; }

    const FlashRef<FlashObject> &getThis() const { return self; }
    const FlashRef<FlashObject> &getSuper() const { return super; }
    void setThis(const FlashRef<FlashObject> &value) { self = value; }
    void setSuper(const FlashRef<FlashObject> &value) { super = value; }

    // The parameters of the call that runs here now (null between calls); the previous ones.
    FlashLocals *setLocals(FlashLocals *value) { return std::exchange(locals, value); }

    const char *getTarget() const { return target.get(); }
    void setTarget(const char *path) { target = path; }

    // The Key object's last key (an engine code), set by the clip's input pass for every key.
    void setKeyCode(int code);
    // The listeners of this context's Key and Mouse objects.
    const Vector<FlashRef<FlashObject>> &getKeyListeners() const;
    const Vector<FlashRef<FlashObject>> &getMouseListeners() const;

    // The object a path leads to; an empty reference (logged) when it leads nowhere.
    FlashRef<FlashObject> getObject(const char *path);

    int isVariable(const char *name);
    // 1 with the value when found; 0 with undefined otherwise.
    int getVariable(const char *name, FlashVariable &result);
    int setVariable(const char *name, const FlashVariable &value);
    // Removes the variable when it is an own member of the base object; 1 when removed.
    int deleteVariable(const char *name);

    // A built-in class's new object, or a user constructor's instance; empty on failure.
    FlashRef<FlashObject> createObject(const char *name, const Vector<FlashVariable> &arguments);

    // The global functions: Object (one argument), setTimeout and setInterval (two or more),
    // clearTimeout and clearInterval (one), ASSetPropFlags (three or four, does nothing).
    int isFunction(const char *name, int count) const;
    void runFunction(FlashVariable &result, const char *name,
                     const Vector<FlashVariable> &arguments);

    void runActions(FlashVariable &result, const FlashRef<FlashActionList> &actions,
                    const FlashRef<FlashObject> &self);
    void callActions(FlashVariable &result, const FlashRef<FlashActionList> &actions,
                     const FlashRef<FlashObject> &self, const Vector<FlashVariable> &arguments);
    void callActions(FlashVariable &result, const FlashRef<FlashActionList> &actions,
                     const FlashRef<FlashObject> &self);

private:
    void runWith(FlashVariable &result, const FlashRef<FlashActionList> &actions,
                 const FlashRef<FlashObject> &self, const Vector<FlashVariable> *arguments);
    // The context of the object a name's part before ':' leads to, and the rest of the name;
    // null when there is no such object or context.
    FlashContext *splitName(const char *name, const char *&rest);

    Flash *movie;
    FlashObject *object;
    FlashRef<FlashObject> self;
    FlashRef<FlashObject> super;
    FlashLocals *locals = nullptr;
    String target;
    FlashRef<FlashObject> key_object;
    FlashRef<FlashObject> math_object;
    FlashRef<FlashObject> mouse_object;
    FlashRef<FlashObject> stage_object;
    FlashRef<FlashObject> number_object;
    FlashRef<FlashObject> string_object;
    FlashRef<FlashObject> object_object;
    FlashRef<FlashObject> engine_object;
};
