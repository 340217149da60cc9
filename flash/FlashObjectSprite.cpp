#include "flash/FlashObjectSprite.h"

#include "corelib/Log.h"
#include "flash/Flash.h"
#include "flash/FlashAction.h"
#include "flash/FlashCharacterSprite.h"
#include "flash/FlashContext.h"
#include "flash/FlashFrame.h"
#include "flash/FlashFunction.h"
#include "flash/FlashInstance.h"
#include "flash/FlashPointer.h"
#include "math/Mat4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

FlashObjectSprite *flashSprite(const FlashRef<FlashObject> &self) {
    return static_cast<FlashObjectSprite *>(self.get());
}

// A frame argument: a label, or a number counted from base (1 for gotoAndPlay, 0 for setFrame).
void flashGotoArgument(FlashObjectSprite *sprite, const FlashVariable &frame, int base) {
    if (frame.isString())
        sprite->gotoLabel(frame.getString());
    else
        sprite->gotoFrame(FlashVariable::toInt(std::floor(double(frame.getFloatSafe())) - base));
}

void flash_sprite_play(const FlashRef<FlashObject> &self) {
    flashSprite(self)->play();
}

void flash_sprite_stop(const FlashRef<FlashObject> &self) {
    flashSprite(self)->stop();
}

void flash_sprite_next_frame(const FlashRef<FlashObject> &self) {
    FlashObjectSprite *sprite = flashSprite(self);
    if (sprite->getCurrentFrame() + 1 < sprite->getNumFrames())
        sprite->gotoFrame(sprite->getCurrentFrame() + 1);
}

void flash_sprite_prev_frame(const FlashRef<FlashObject> &self) {
    FlashObjectSprite *sprite = flashSprite(self);
    if (sprite->getCurrentFrame() > 0)
        sprite->gotoFrame(sprite->getCurrentFrame() - 1);
}

void flash_sprite_goto_and_play(const FlashRef<FlashObject> &self, const FlashVariable &frame) {
    flashGotoArgument(flashSprite(self), frame, 1);
    flashSprite(self)->play();
}

void flash_sprite_goto_and_stop(const FlashRef<FlashObject> &self, const FlashVariable &frame) {
    flashGotoArgument(flashSprite(self), frame, 1);
    flashSprite(self)->stop();
}

FlashVariable flash_sprite_get_num_frames(const FlashRef<FlashObject> &self) {
    return FlashVariable(flashSprite(self)->getNumFrames());
}

void flash_sprite_set_frame(const FlashRef<FlashObject> &self, const FlashVariable &frame) {
    flashGotoArgument(flashSprite(self), frame, 0);
}

FlashVariable flash_sprite_get_frame(const FlashRef<FlashObject> &self) {
    return FlashVariable(flashSprite(self)->getCurrentFrame());
}

FlashVariable flash_sprite_set_timeout(const FlashRef<FlashObject> &self,
                                       const Vector<FlashVariable> &arguments) {
    if (arguments.size() < 2) {
        Log::error("flash_sprite_set_timeout(): bad number of arguments\n");
        return FlashVariable();
    }
    return FlashVariable(flashSprite(self)->addTimer(arguments, 0));
}

FlashVariable flash_sprite_set_interval(const FlashRef<FlashObject> &self,
                                        const Vector<FlashVariable> &arguments) {
    if (arguments.size() < 2) {
        Log::error("flash_sprite_set_interval(): bad number of arguments\n");
        return FlashVariable();
    }
    return FlashVariable(flashSprite(self)->addTimer(arguments, 1));
}

void flash_sprite_clear_timeout(const FlashRef<FlashObject> &self, const FlashVariable &id) {
    flashSprite(self)->removeTimer(id.getIntSafe());
}

FlashVariable flash_sprite_create_empty_movie_clip(const FlashRef<FlashObject> &self,
                                                   const Vector<FlashVariable> &arguments) {
    if (arguments.size() != 2) {
        Log::error("flash_sprite_create_empty_movie_clip(): bad number of arguments\n");
        return FlashVariable();
    }
    Flash *movie = self->getMovie();
    int id = movie->getFreeCharacterID();
    auto *sprite = new FlashCharacterSprite(movie, id);
    if (!sprite->isDefined()) {
        delete sprite;
        return FlashVariable();
    }
    sprite->addFrame(new FlashFrame(movie));
    sprite->setRuntime(1);
    StringStack<256> name = arguments[0].getStringSafe();
    return FlashVariable(flashSprite(self)->createChild(arguments[1].getIntSafe(), id, name.get()));
}

FlashVariable flash_sprite_attach_movie(const FlashRef<FlashObject> &self,
                                        const Vector<FlashVariable> &arguments) {
    if (arguments.size() != 3) {
        Log::error("flash_sprite_attach_movie(): bad number of arguments\n");
        return FlashVariable();
    }
    Flash *movie = self->getMovie();
    StringStack<256> name = arguments[0].getStringSafe();
    int id = movie->getExportID(name.get());
    if (id == -1) {
        Log::error("flash_sprite_attach_movie(): can't find \"%s\" character\n", name.get());
        return FlashVariable();
    }
    FlashCharacter *character = movie->getCharacter(id);
    if (character == nullptr) {
        Log::error("flash_sprite_attach_movie(): character is NULL\n");
        return FlashVariable();
    }
    int copy_id = movie->getFreeCharacterID();
    if (FlashCharacter *copy = character->clone(copy_id))
        copy->setRuntime(1);
    StringStack<256> new_name = arguments[1].getStringSafe();
    return FlashVariable(
        flashSprite(self)->createChild(arguments[2].getIntSafe(), copy_id, new_name.get()));
}

void flash_sprite_remove_movie_clip(const FlashRef<FlashObject> &self) {
    if (self->getType() != FlashObject::TYPE_SPRITE) {
        Log::error("flash_sprite_remove_movie_clip(): bad object type %d\n", self->getType());
        return;
    }
    FlashRef<FlashObject> parent = self->getParent();
    if (!parent) {
        Log::error("flash_sprite_remove_movie_clip(): parent is NULL\n");
        return;
    }
    if (parent->getType() != FlashObject::TYPE_SPRITE) {
        Log::error("flash_sprite_remove_movie_clip(): bad parent type %d\n", parent->getType());
        return;
    }
    FlashCharacter *character = self->FlashObject::getCharacter();
    if (character && character->isRuntime())
        self->getMovie()->removeCharacter(character);
    flashSprite(parent)->removeChildObject(self);
    self->clear();
}

FlashVariable flash_sprite_get_bytes(const FlashRef<FlashObject> &self) {
    return FlashVariable(self->getMovie()->getLength());
}

void buildSpriteNatives(FlashNatives &table) {
    table.add("play", makeFlashFunction<11>(&flash_sprite_play));
    table.add("stop", makeFlashFunction<11>(&flash_sprite_stop));
    table.add("nextFrame", makeFlashFunction<11>(&flash_sprite_next_frame));
    table.add("prevFrame", makeFlashFunction<11>(&flash_sprite_prev_frame));
    table.add("gotoAndPlay", makeFlashFunction<12>(&flash_sprite_goto_and_play));
    table.add("gotoAndStop", makeFlashFunction<12>(&flash_sprite_goto_and_stop));
    table.add("getNumFrames", makeFlashFunction<50>(&flash_sprite_get_num_frames));
    table.add("setFrame", makeFlashFunction<12>(&flash_sprite_set_frame));
    table.add("getFrame", makeFlashFunction<50>(&flash_sprite_get_frame));
    table.add("createEmptyMovieClip",
              makeFlashFunction<52>(&flash_sprite_create_empty_movie_clip));
    table.add("removeMovieClip", makeFlashFunction<11>(&flash_sprite_remove_movie_clip));
    table.add("attachMovie", makeFlashFunction<52>(&flash_sprite_attach_movie));
    table.add("setTimeout", makeFlashFunction<52>(&flash_sprite_set_timeout));
    table.add("setInterval", makeFlashFunction<52>(&flash_sprite_set_interval));
    table.add("clearTimeout", makeFlashFunction<12>(&flash_sprite_clear_timeout));
    table.add("clearInterval", makeFlashFunction<12>(&flash_sprite_clear_timeout));
    table.add("getBytesTotal", makeFlashFunction<50>(&flash_sprite_get_bytes));
    table.add("getBytesLoaded", makeFlashFunction<50>(&flash_sprite_get_bytes));
}

FlashSharedNatives sprite_natives(&buildSpriteNatives);

constexpr const char *FLASH_BUTTON_EVENTS[] = {
    "onDragOver", "onDragOut", "onRollOver", "onRollOut", "onPress", "onRelease",
    "onReleaseOutside",
};

} // namespace

/******************************************************************************\
*
* Life
*
\******************************************************************************/

FlashObjectSprite::FlashObjectSprite(Flash *movie, FlashInstance *instance)
    : FlashObject(TYPE_SPRITE, movie) {
    setNatives(sprite_natives.acquire());
    attachInstance(instance);
    // The context tells the root clip by its instance, and names the clip among its variables.
    context = std::make_unique<FlashContext>(movie, this);
}

FlashObjectSprite::~FlashObjectSprite() {
    getMovie()->retire(context.release());
    removeChildren();
    while (timers.size())
        removeTimer(timers.begin()->key);
    setNatives(nullptr);
    sprite_natives.release();
}

// A handler may be clearing its own clip: the context lives on until the run returns.
void FlashObjectSprite::clear() {
    getMovie()->retire(context.release());
    frame_clock = 0.0f;
    current_frame = 0;
    run_frame = 0;
    playing = 1;
    frame_advanced = 0;
    first_frame_pending = 1;
    removeChildren();
    while (timers.size())
        removeTimer(timers.begin()->key);
    FlashObject::clear();
}

FlashContext *FlashObjectSprite::getContext() {
    return context.get();
}

FlashCharacterSprite *FlashObjectSprite::getCharacter() const {
    FlashInstance *instance = getInstance();
    if (instance == nullptr)
        return nullptr;
    FlashCharacter *character = getMovie()->getCharacter(instance->character);
    if (character == nullptr || character->getType() != FlashCharacter::TYPE_SPRITE)
        return nullptr;
    return static_cast<FlashCharacterSprite *>(character);
}

int FlashObjectSprite::getNumFrames() const {
    FlashCharacterSprite *sprite = getCharacter();
    return sprite ? sprite->getNumFrames() : 0;
}

/******************************************************************************\
*
* Properties and children
*
\******************************************************************************/

int FlashObjectSprite::getProperty(int index, FlashVariable &result) {
    switch (index) {
    case PROPERTY_CURRENTFRAME:
        result = FlashVariable(std::min(current_frame + 1, getNumFrames()));
        return 1;
    case PROPERTY_TOTALFRAMES:
    case PROPERTY_FRAMESLOADED:
        result = FlashVariable(getNumFrames());
        return 1;
    default:
        return FlashObject::getProperty(index, result);
    }
}

int FlashObjectSprite::setProperty(int index, const FlashVariable &value) {
    if (index == PROPERTY_CURRENTFRAME) {
        gotoFrame(FlashVariable::toInt(std::floor(double(value.getFloatSafe())) - 1.0));
        return 1;
    }
    return FlashObject::setProperty(index, value);
}

// Later entries of a name replace earlier ones: the deepest timeline child, then the script's.
FlashRef<FlashObject> FlashObjectSprite::getChild(const char *name) {
    FlashCharacterSprite *sprite = getCharacter();
    if (sprite == nullptr)
        return FlashRef<FlashObject>();
    if (name_cache.size() == 0) {
        auto enter = [this](FlashInstance *instance) {
            if (!instance->name.empty())
                name_cache.append(instance->name)->data = instance;
        };
        if (sprite->getNumFrames()) {
            int frame = std::clamp(current_frame, 0, sprite->getNumFrames() - 1);
            for (auto &node : sprite->getFrame(frame)->getInstances())
                enter(node.data);
        }
        for (FlashInstance *child : children)
            enter(child);
    }
    auto *node = name_cache.find(String(name));
    if (node == nullptr)
        return FlashRef<FlashObject>();
    FlashInstance *instance = node->data;
    instance->parent = getSelf();
    return getMovie()->getObject(instance);
}

int FlashObjectSprite::addChild(FlashInstance *instance) {
    if (children.find(instance) != children.end())
        return 0;
    children.append(instance);
    if (name_cache.size() && !instance->name.empty())
        name_cache.append(instance->name)->data = instance;
    return 1;
}

int FlashObjectSprite::removeChild(FlashInstance *instance) {
    FlashInstance **found = children.find(instance);
    if (found == children.end())
        return 0;
    children.remove(int(found - children.begin()), 1);
    if (name_cache.size() && !instance->name.empty()) {
        if (auto *node = name_cache.remove(instance->name))
            name_cache.release(node);
    }
    return 1;
}

int FlashObjectSprite::removeChildObject(const FlashRef<FlashObject> &object) {
    FlashInstance *instance = object ? object->getInstance() : nullptr;
    if (instance == nullptr || !removeChild(instance))
        return 0;
    FlashRef<FlashObject> held = object;
    getMovie()->removeObject(held.get());
    held->attachInstance(nullptr);
    instance->removed = 1;
    getMovie()->retire(instance);
    return 1;
}

// The children's objects go with them; the instances may still be walked by an open pass.
void FlashObjectSprite::removeChildren() {
    Vector<FlashInstance *> removed;
    std::swap(removed, children);
    name_cache.clear();
    Flash *movie = getMovie();
    for (FlashInstance *child : removed) {
        if (FlashRef<FlashObject> object = child->object) {
            FlashCharacter *character = movie->getCharacter(child->character);
            if (character && character->isRuntime())
                movie->removeCharacter(character);
            movie->removeObject(object.get());
            object->clear();
        }
        child->removed = 1;
        movie->retire(child);
    }
}

FlashRef<FlashObject> FlashObjectSprite::createChild(int depth, int character, const char *name) {
    auto *instance = new FlashInstance(depth, character);
    instance->name = name;
    instance->updateID();
    instance->parent = getSelf();
    addChild(instance);
    return getMovie()->getObject(instance);
}

FlashRef<FlashObject> FlashObjectSprite::duplicateChild(const FlashRef<FlashObject> &source,
                                                        int depth, const char *name) {
    FlashInstance *original = source ? source->getInstance() : nullptr;
    if (original == nullptr)
        return FlashRef<FlashObject>();
    auto *instance = new FlashInstance(*original);
    instance->object.release();
    instance->depth = static_cast<unsigned short>(depth);
    instance->name = name;
    instance->updateID();
    instance->parent = getSelf();
    instance->visible = 1;
    addChild(instance);
    return getMovie()->getObject(instance);
}

/******************************************************************************\
*
* Frames
*
\******************************************************************************/

int FlashObjectSprite::gotoFrame(int index) {
    int count = getNumFrames();
    if (count == 0)
        return 0;
    FlashRef<FlashObject> held = getSelf();
    name_cache.clear();
    if (first_frame_pending) {
        current_frame = run_frame = 0;
        first_frame_pending = 0;
        runFrame(0);
    }
    count = getNumFrames();
    if (count == 0)
        return 1;
    index = std::clamp(index, 0, count - 1);
    if (index != current_frame) {
        current_frame = run_frame = index;
        name_cache.clear();
        runFrame(index);
    }
    return 1;
}

int FlashObjectSprite::gotoLabel(const char *label) {
    FlashCharacterSprite *sprite = getCharacter();
    for (int i = 0; sprite && i < sprite->getNumFrames(); i++) {
        if (sprite->getFrame(i)->getLabel() == label)
            return gotoFrame(i);
    }
    return 0;
}

// The frame's actions run with the clip as the parent of every child, which the snapshot
// instances (shared by every clip of the character) are given back afterwards. Children the
// actions remove stay alive until the run is over.
void FlashObjectSprite::runFrame(int index) {
    FlashCharacterSprite *sprite = getCharacter();
    if (sprite == nullptr || sprite->getNumFrames() == 0 || context == nullptr)
        return;
    Flash *movie = getMovie();
    FlashRun run(movie);
    FlashRef<FlashObject> held = getSelf();
    FlashFrame *frame = sprite->getFrame(std::clamp(index, 0, sprite->getNumFrames() - 1));
    Vector<FlashInstance *> claimed;
    Vector<FlashRef<FlashObject>> parents;
    for (auto &node : frame->getInstances())
        claimed.append(node.data);
    for (FlashInstance *child : children)
        claimed.append(child);
    for (FlashInstance *child : claimed) {
        parents.append(child->parent);
        child->parent = held;
    }
    Vector<FlashRef<FlashActionList>> lists;
    for (int i = 0; i < frame->getNumActions(); i++)
        lists.append(frame->getActions(i));
    FlashVariable result;
    for (const FlashRef<FlashActionList> &actions : lists) {
        if (context == nullptr)
            break;
        context->runActions(result, actions, held);
    }
    for (int i = 0; i < claimed.size(); i++)
        claimed[i]->parent = parents[i];
}

void FlashObjectSprite::enterCurrentFrame() {
    name_cache.clear();
    runFrame(current_frame);
}

void FlashObjectSprite::updateTime(float step) {
    name_cache.clear();
    if (first_frame_pending)
        return;
    FlashRun run(getMovie());
    FlashRef<FlashObject> held = getSelf();
    runTimers(step);
    advanceClock(step);
}

// The pass walks the ids it found when it began: a timer removed meanwhile is skipped, one
// added meanwhile waits for the next pass. The function and its arguments are copied out, as
// the callback may drop its own record.
void FlashObjectSprite::runTimers(float step) {
    Vector<int> ids;
    for (auto &node : timers)
        ids.append(node.key);
    Vector<int> expired;
    for (int id : ids) {
        if (context == nullptr)
            return;
        auto *node = timers.find(id);
        if (node == nullptr)
            continue;
        node->data.remaining -= step;
        if (!(node->data.remaining < 0.0f))
            continue;
        node->data.remaining = node->data.interval;
        FlashVariable function = node->data.function;
        Vector<FlashVariable> arguments = node->data.arguments;
        FlashRef<FlashActionList> actions = function.getActionsSafe();
        if (actions && actions->getContext()) {
            FlashVariable result;
            actions->getContext()->callActions(result, actions, getSelf(), arguments);
        }
        node = timers.find(id);
        if (node && node->data.remaining < 0.0f)
            expired.append(id);
    }
    for (int id : expired)
        removeTimer(id);
}

// Whole frame periods leave the clock; a stopped clip keeps its frame but still counts them.
void FlashObjectSprite::advanceClock(float step) {
    float rate = getMovie()->getFrameRate();
    if (!(rate > 0.0f)) {
        frame_clock = 0.0f;
        return;
    }
    frame_clock += step;
    if (!std::isfinite(frame_clock))
        frame_clock = 0.0f;
    double periods = std::floor(double(rate) * frame_clock);
    int frames = int(std::clamp(periods, -1e9, 1e9));
    frame_clock -= float(frames / double(rate));
    if (frames == 0)
        return;
    int count = getNumFrames();
    if (playing && count != 0) {
        int next = int((current_frame + (long long)frames) % count);
        current_frame = next < 0 ? next + count : next;
        name_cache.clear();
    }
    frame_advanced = 1;
}

void FlashObjectSprite::updateFrame() {
    FlashRun run(getMovie());
    FlashRef<FlashObject> held = getSelf();
    if (first_frame_pending) {
        current_frame = run_frame = 0;
        first_frame_pending = 0;
        enterCurrentFrame();
        fireEvent("onLoad", EVENT_LOAD);
        fireEvent("onEnterFrame", EVENT_ENTER_FRAME);
        return;
    }
    if (!frame_advanced)
        return;
    frame_advanced = 0;
    fireEvent("onEnterFrame", EVENT_ENTER_FRAME);
    if (playing && current_frame != run_frame)
        enterCurrentFrame();
    run_frame = current_frame;
}

/******************************************************************************\
*
* Timers
*
\******************************************************************************/

int FlashObjectSprite::addTimer(const Vector<FlashVariable> &arguments, int repeat) {
    if (arguments.size() < 2)
        return 0;
    int id = next_timer++;
    Timer &timer = timers.append(id)->data;
    timer.remaining = arguments[1].getFloatSafe() * 0.001f;
    timer.interval = repeat ? timer.remaining : -1.0f;
    timer.function = arguments[0];
    for (int i = 2; i < arguments.size(); i++)
        timer.arguments.append(arguments[i]);
    return id;
}

// The record's values are released after it left the map: releasing them may run destructors
// that reach this clip again.
int FlashObjectSprite::removeTimer(int id) {
    auto *node = timers.remove(id);
    if (node == nullptr)
        return 0;
    Timer removed = std::move(node->data);
    timers.release(node);
    return 1;
}

/******************************************************************************\
*
* Events
*
\******************************************************************************/

void FlashObjectSprite::runHandler(const FlashRef<FlashObject> &target, const char *name) {
    FlashVariable value;
    FlashVariable result;
    if (target->isMember(name) && target->getMember(name, value)) {
        FlashRef<FlashActionList> actions = value.getActionsSafe();
        if (actions && actions->getContext())
            actions->getContext()->callActions(result, actions, target);
    }
    FlashRef<FlashActionList> inherited;
    target->findPrototype([&](FlashObject *link) {
        FlashVariable member;
        if (!link->isMember(name) || !link->getMember(name, member))
            return false;
        inherited = member.getActionsSafe();
        return !inherited.isEmpty();
    });
    if (inherited && context)
        context->callActions(result, inherited, target);
}

void FlashObjectSprite::fireEvent(const char *name, int bit) {
    if (context == nullptr)
        return;
    FlashRun run(getMovie());
    FlashRef<FlashObject> held = getSelf();
    runHandler(held, name);
    FlashInstance *instance = getInstance();
    if (bit == 0 || context == nullptr || instance == nullptr || !instance->clip_actions ||
        !(instance->clip_actions->flags[0] & bit))
        return;
    Vector<FlashRef<FlashActionList>> lists;
    for (const FlashClipAction &record : instance->clip_actions->records) {
        if (record.flags[0] & bit)
            lists.append(record.actions);
    }
    FlashVariable result;
    for (const FlashRef<FlashActionList> &actions : lists) {
        if (context == nullptr)
            break;
        context->runActions(result, actions, held);
    }
}

void FlashObjectSprite::callListener(const FlashRef<FlashObject> &listener, const char *name) {
    if (context == nullptr || !listener)
        return;
    FlashRun run(getMovie());
    FlashRef<FlashObject> held = getSelf();
    runHandler(listener, name);
}

void FlashObjectSprite::callListeners(const Vector<FlashRef<FlashObject>> &listeners, int mouse,
                                      const char *name) {
    Vector<FlashRef<FlashObject>> copy = listeners;
    for (const FlashRef<FlashObject> &listener : copy) {
        if (context == nullptr)
            return;
        const Vector<FlashRef<FlashObject>> &live =
            mouse ? context->getMouseListeners() : context->getKeyListeners();
        bool listed = false;
        for (const FlashRef<FlashObject> &entry : live)
            listed = listed || entry.get() == listener.get();
        if (listed)
            callListener(listener, name);
    }
}

int FlashObjectSprite::hasButtonHandlers() const {
    auto handles = [](const FlashObject *object) {
        for (const char *name : FLASH_BUTTON_EVENTS) {
            if (object->isMember(name))
                return true;
        }
        return false;
    };
    return handles(this) || findPrototype(handles) != nullptr;
}

void FlashObjectSprite::updateInput(int over) {
    if (context == nullptr)
        return;
    Flash *movie = getMovie();
    FlashRun run(movie);
    FlashRef<FlashObject> held = getSelf();
    updatePointer(over);
    if (context == nullptr)
        return;
    int down = movie->getMouseButton();
    if (down != previous_button) {
        const char *name = down ? "onMouseDown" : "onMouseUp";
        fireEvent(name, down ? EVENT_MOUSE_DOWN : EVENT_MOUSE_UP);
        if (context)
            callListeners(context->getMouseListeners(), 1, name);
    }
    previous_button = down;
    if (context == nullptr)
        return;
    // The pointer in the clip's pixels, through the transform of the clip's last render.
    mat4 inverse;
    inverse4(inverse, getGlobalTransform());
    vec3 point = inverse * vec3(float(movie->getMouseX()), float(movie->getMouseY()), 0.0f);
    auto pixels = [](float twips) {
        return FlashVariable::toInt(std::trunc(double(twips))) / 20;
    };
    int x = pixels(point.x);
    int y = pixels(point.y);
    if (x != last_pointer_x || y != last_pointer_y) {
        last_pointer_x = x;
        last_pointer_y = y;
        fireEvent("onMouseMove", EVENT_MOUSE_MOVE);
        if (context)
            callListeners(context->getMouseListeners(), 1, "onMouseMove");
    }
    for (int i = 0; i < movie->getNumKeys() && context; i++) {
        context->setKeyCode(movie->getKey(i));
        callListeners(context->getKeyListeners(), 0, "onKeyDown");
    }
}

void FlashObjectSprite::updatePointer(int over) {
    const FlashPointerStep &step =
        flashPointerStep(pointer_state, getMovie()->getMouseButton(), over);
    pointer_state = step.next;
    if (step.event)
        fireEvent(step.event, 0);
}
