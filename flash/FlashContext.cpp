/*
 * Resolves names for the scripts of one object and runs their action lists. A name with a colon is
 * split by splitName, its path is followed by getObject, and the rest is handed to the context
 * found there; a plain name is looked up in the locals and the object. createObject and
 * runFunction serve constructors and built-in functions. runActions and callActions meet in
 * runWith, which sets the `this` and `super` that getVariable and the interpreter see during the
 * run.
 */
#include "flash/FlashContext.h"

#include "corelib/Log.h"
#include "flash/Flash.h"
#include "flash/FlashAction.h"
#include "flash/FlashInterpreter.h"
#include "flash/FlashObject.h"
#include "flash/FlashObjectArray.h"
#include "flash/FlashObjectColor.h"
#include "flash/FlashObjectDate.h"
#include "flash/FlashObjectEngine.h"
#include "flash/FlashObjectKey.h"
#include "flash/FlashObjectMath.h"
#include "flash/FlashObjectMouse.h"
#include "flash/FlashObjectNumber.h"
#include "flash/FlashObjectStage.h"
#include "flash/FlashObjectString.h"

#include <cstring>

// The root's context, or one made while no root context exists, creates the shared built-in
// objects; later contexts take references to the same ones. Key and Mouse are made per context,
// because each holds its own listeners.
FlashContext::FlashContext(Flash *movie, FlashObject *object) : movie(movie), object(object) {
    FlashContext *root = movie->getRootObject() ? movie->getRootObject()->getContext() : nullptr;
    if (object->getInstance() == movie->getRootInstance() || root == nullptr) {
        math_object = FlashRef<FlashObject>(new FlashObjectMath(movie));
        stage_object = FlashRef<FlashObject>(new FlashObjectStage(movie));
        number_object =
            FlashRef<FlashObject>(new FlashObjectNumber(movie, Vector<FlashVariable>()));
        string_object =
            FlashRef<FlashObject>(new FlashObjectString(movie, Vector<FlashVariable>()));
        object_object = FlashRef<FlashObject>(new FlashObject(movie));
        engine_object = FlashRef<FlashObject>(new FlashObjectEngine(movie));
    } else {
        math_object = root->math_object;
        stage_object = root->stage_object;
        number_object = root->number_object;
        string_object = root->string_object;
        object_object = root->object_object;
        engine_object = root->engine_object;
    }
    key_object = FlashRef<FlashObject>(new FlashObjectKey(movie));
    mouse_object = FlashRef<FlashObject>(new FlashObjectMouse(movie));
    const struct {
        const char *lower;
        const char *name;
        FlashRef<FlashObject> value;
    } names[] = {
        {"key", "Key", key_object},          {"math", "Math", math_object},
        {"mouse", "Mouse", mouse_object},    {"stage", "Stage", stage_object},
        {"number", "Number", number_object}, {"string", "String", string_object},
        {"object", "Object", object_object}, {"movieclip", "MovieClip", object->getSelf()},
        {"engine", "Engine", engine_object},
    };
    // Both spellings are entered as ordinary variables, so a script can assign over them.
    // MovieClip stands for the context's own object.
    for (const auto &entry : names) {
        setVariable(entry.lower, FlashVariable(entry.value));
        setVariable(entry.name, FlashVariable(entry.value));
    }
}

FlashContext::~FlashContext() = default;

void FlashContext::setKeyCode(int code) {
    // The constructor puts a FlashObjectKey in key_object, which this cast relies on; mouse_object
    // is handled likewise.
    static_cast<FlashObjectKey *>(key_object.get())->setKeyCode(code);
}

const Vector<FlashRef<FlashObject>> &FlashContext::getKeyListeners() const {
    return static_cast<FlashObjectKey *>(key_object.get())->getListeners().get();
}

const Vector<FlashRef<FlashObject>> &FlashContext::getMouseListeners() const {
    return static_cast<FlashObjectMouse *>(mouse_object.get())->getListeners().get();
}

// Walks a slash path from this object, or from the root after a leading slash; an empty path is
// the object itself. "/menu/../panel:x" goes from the root to menu, back to the root, then to
// panel, and stops at the colon. Dots don't separate: "a.b" is looked up as one child name. A step
// that finds nothing ends the walk with null.
FlashRef<FlashObject> FlashContext::getObject(const char *path) {
    FlashRef<FlashObject> current(object);
    if (path[0] == '\0')
        return current;
    const char *s = path;
    if (*s == '/') {
        current = movie->getRootObject();
        s++;
    }
    if (strncmp(s, "_level0", 7) == 0)
        s += 7;
    while (*s != '\0' && *s != ':' && current) {
        const char *end = s;
        while (*end != '\0' && *end != '/' && *end != ':')
            end++;
        StringStack<256> segment;
        segment.copy(s, int(end - s));
        // Steps over a slash but stays on a colon or the terminator, which ends the loop. An empty
        // segment, as in "a//b", therefore still moves forward by one.
        s = *end == '/' ? end + 1 : end;
        if (segment.empty())
            continue;
        if (strcmp(segment.get(), "..") == 0)
            current = current->getParent();
        else
            current = current->getChild(segment.get());
    }
    if (!current)
        Log::error("FlashContext::getObject(): can't get \"%s\" object\n", path);
    return current;
}

// Requires a colon in the name. "/menu:score" gives the context of /menu and the rest "score";
// ":score" stays with this object. Only the first colon splits, so "a:b:c" leaves "b:c" to be
// resolved from a. The rest points into name and lives no longer than it does.
FlashContext *FlashContext::splitName(const char *name, const char *&rest) {
    const char *colon = strchr(name, ':');
    StringStack<256> path;
    path.copy(name, int(colon - name));
    rest = colon + 1;
    FlashRef<FlashObject> target = getObject(path.get());
    return target ? target->getContext() : nullptr;
}

int FlashContext::isVariable(const char *name) {
    if (strchr(name, ':')) {
        const char *rest = nullptr;
        FlashContext *context = splitName(name, rest);
        if (context == nullptr) {
            Log::error("FlashContext::isVariable(): can't get \"%s\" variable\n", name);
            return 0;
        }
        return context->isVariable(rest);
    }
    // Narrower than getVariable: only locals and the object's members are asked, without the
    // lookups of `_root`, `_global`, child clips or the global object's members.
    return (locals && locals->contains(name)) || object->isMember(name);
}

int FlashContext::getVariable(const char *name, FlashVariable &result) {
    result = FlashVariable();
    if (strchr(name, ':')) {
        const char *rest = nullptr;
        FlashContext *context = splitName(name, rest);
        if (context == nullptr) {
            Log::error("FlashContext::getVariable(): can't get \"%s\" variable\n", name);
            return 0;
        }
        return context->getVariable(rest, result);
    }
    // The order decides what hides what. `this` comes before the locals and can't be shadowed,
    // whereas a local named `_root` wins over the real root. A child clip hides a member of the
    // same name, and the global object is asked last.
    if (strcmp(name, "this") == 0) {
        result = FlashVariable(self ? self : object->getSelf());
        return 1;
    }
    if (auto local = locals ? locals->find(name) : nullptr) {
        result = local->data;
        return 1;
    }
    if (strcmp(name, "_root") == 0) {
        result = FlashVariable(movie->getRootObject());
        return 1;
    }
    if (strcmp(name, "_global") == 0) {
        result = FlashVariable(movie->getGlobalObject());
        return 1;
    }
    if (strcmp(object->getName().get(), name) == 0) {
        result = FlashVariable(object->getSelf());
        return 1;
    }
    if (FlashRef<FlashObject> child = object->getChild(name)) {
        result = FlashVariable(child);
        return 1;
    }
    if (object->getMember(name, result))
        return 1;
    const FlashRef<FlashObject> &global = movie->getGlobalObject();
    if (global && global->getMember(name, result))
        return 1;
    // Clears whatever a failed getMember may have written.
    result = FlashVariable();
    return 0;
}

int FlashContext::setVariable(const char *name, const FlashVariable &value) {
    if (strchr(name, ':')) {
        const char *rest = nullptr;
        FlashContext *context = splitName(name, rest);
        if (context == nullptr) {
            Log::error("FlashContext::setVariable(): can't set \"%s\" variable\n", name);
            return 0;
        }
        return context->setVariable(rest, value);
    }
    // Updates a local that exists but doesn't create one; other names go to the object. Assigning
    // to a name so far found only in the global object thus makes a member here, which hides the
    // global one from getVariable afterwards.
    if (auto local = locals ? locals->find(name) : nullptr) {
        local->data = value;
        return 1;
    }
    return object->setMember(name, value);
}

int FlashContext::deleteVariable(const char *name) {
    if (strchr(name, ':')) {
        const char *rest = nullptr;
        FlashContext *context = splitName(name, rest);
        return context ? context->deleteVariable(rest) : 0;
    }
    // Locals are not deleted. The result is 1 only when the member existed and was removed.
    return object->isMember(name) && object->removeMember(name) ? 1 : 0;
}

FlashRef<FlashObject> FlashContext::createObject(const char *name,
                                                 const Vector<FlashVariable> &arguments) {
    // The built-in names are compared first, so a script's own function named "Date" or "Array"
    // isn't reached from here.
    if (strcmp(name, "Date") == 0)
        return FlashRef<FlashObject>(new FlashObjectDate(movie));
    if (strcmp(name, "Array") == 0)
        return FlashRef<FlashObject>(new FlashObjectArray(movie, &arguments));
    if (strcmp(name, "Number") == 0)
        return FlashRef<FlashObject>(new FlashObjectNumber(movie, arguments));
    if (strcmp(name, "String") == 0)
        return FlashRef<FlashObject>(new FlashObjectString(movie, arguments));
    if (strcmp(name, "Object") == 0)
        return FlashRef<FlashObject>(new FlashObject(movie));
    if (strcmp(name, "Color") == 0)
        return FlashRef<FlashObject>(new FlashObjectColor(movie, arguments));
    FlashVariable value;
    const FlashRef<FlashObject> &global = movie->getGlobalObject();
    // A global member counts only if it holds an object; otherwise the name is looked up in this
    // context. What is found must be a function, or null is returned.
    if (!(global && global->isMember(name) && global->getMember(name, value) && value.isObject())) {
        value = FlashVariable();
        if (isVariable(name))
            getVariable(name, value);
    }
    FlashRef<FlashObject> constructor =
        value.isObject() ? value.getObject() : FlashRef<FlashObject>();
    if (!constructor) {
        Log::error("FlashContext::createObject(): can't create \"%s\" object\n", name);
        return FlashRef<FlashObject>();
    }
    if (constructor->getType() != FlashObject::TYPE_FUNCTION) {
        Log::error("FlashContext::createObject(): can't create \"%s\" object, bad constructor\n",
                   name);
        return FlashRef<FlashObject>();
    }
    FlashInterpreter *interpreter = movie->getInterpreter();
    return interpreter ? interpreter->construct(this, constructor, arguments)
                       : FlashRef<FlashObject>();
}

// The argument count is part of the test: setTimeout with one argument is reported as no function.
// runFunction depends on this when it reads arguments[0].
int FlashContext::isFunction(const char *name, int count) const {
    if (strcmp(name, "Object") == 0 || strcmp(name, "clearTimeout") == 0 ||
        strcmp(name, "clearInterval") == 0)
        return count == 1;
    if (strcmp(name, "setTimeout") == 0 || strcmp(name, "setInterval") == 0)
        return count >= 2;
    if (strcmp(name, "ASSetPropFlags") == 0)
        return count == 3 || count == 4;
    return 0;
}

void FlashContext::runFunction(FlashVariable &result, const char *name,
                               const Vector<FlashVariable> &arguments) {
    result = FlashVariable();
    if (!isFunction(name, arguments.size())) {
        Log::error("FlashContext::runFunction(): can't run \"%s\" function\n", name);
        return;
    }
    if (strcmp(name, "Object") == 0)
        result = FlashVariable(arguments[0].getObjectSafe(movie));
    else if (strcmp(name, "ASSetPropFlags") != 0)
        object->runFunction(result, name, this, arguments);
}

// Both run with an explicit `this`, whose prototype is `super`; the outer pair comes back after.
void FlashContext::runActions(FlashVariable &result, const FlashRef<FlashActionList> &actions,
                              const FlashRef<FlashObject> &self_object) {
    runWith(result, actions, self_object, nullptr);
}

void FlashContext::callActions(FlashVariable &result, const FlashRef<FlashActionList> &actions,
                               const FlashRef<FlashObject> &self_object,
                               const Vector<FlashVariable> &arguments) {
    runWith(result, actions, self_object, &arguments);
}

void FlashContext::callActions(FlashVariable &result, const FlashRef<FlashActionList> &actions,
                               const FlashRef<FlashObject> &self_object) {
    Vector<FlashVariable> arguments;
    runWith(result, actions, self_object, &arguments);
}

// runActions passes null arguments and callActions a list, even if empty, so runEntry can tell the
// two apart. Without actions, without an interpreter or once the movie is released, nothing runs
// and the result is empty.
void FlashContext::runWith(FlashVariable &result, const FlashRef<FlashActionList> &actions,
                           const FlashRef<FlashObject> &self_object,
                           const Vector<FlashVariable> *arguments) {
    result = FlashVariable();
    FlashInterpreter *interpreter = movie->getInterpreter();
    if (!actions || interpreter == nullptr || movie->isReleased())
        return;
    // What the list removes stays alive until the outermost run returns.
    FlashRun run(movie);
    // A run can start another on the same context, and both use these two fields. The saved
    // references keep the outer pair alive and put it back, so `this` reads the same before and
    // after a nested call.
    FlashRef<FlashObject> saved_this = self;
    FlashRef<FlashObject> saved_super = super;
    self = self_object;
    super = self_object ? self_object->getPrototype() : FlashRef<FlashObject>();
    interpreter->runEntry(result, this, actions, arguments);
    self = saved_this;
    super = saved_super;
}
