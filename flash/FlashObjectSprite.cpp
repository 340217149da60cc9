#include "flash/FlashObjectSprite.h"

#include "corelib/Log.h"
#include "flash/Flash.h"
#include "flash/FlashAction.h"
#include "flash/FlashCharacterBitmap.h"
#include "flash/FlashCharacterShape.h"
#include "flash/FlashCharacterSprite.h"
#include "flash/FlashContext.h"
#include "flash/FlashFrame.h"
#include "flash/FlashFunction.h"
#include "flash/FlashHost.h"
#include "flash/FlashInstance.h"
#include "flash/FlashPointer.h"
#include "image/Image.h"
#include "math/Mat4.h"
#include "math/MathConstants.h"
#include "script/Interpreter.h"
#include "script/TypeInfo.h"
#include "script/Variable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

FlashObjectSprite *flashSprite(const FlashRef<FlashObject> &self) {
    return static_cast<FlashObjectSprite *>(self.get());
}

// Depths are 16 bits: a script's depth is clamped into them.
int flashDepth(const FlashVariable &depth) {
    return std::clamp(depth.getIntSafe(), 0, 65535);
}

// The next free character id, or -1 (logged under the function's name) when every 16-bit id
// that an instance can name is taken.
int flashNewCharacterID(Flash *movie, const char *function) {
    int id = movie->getFreeCharacterID();
    if (id > 65535) {
        Log::error("%s(): can't create character\n", function);
        return -1;
    }
    return id;
}

// A script's pixels as twips, saturated (NaN gives 0).
int flashTwips(const FlashVariable &pixels) {
    double value = double(pixels.getFloatSafe()) * 20.0;
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -1073741824.0, 1073741824.0));
}

// The character of a clip's instance when it is a sprite, else null after logging.
FlashCharacterSprite *flashSpriteCharacter(FlashObject *clip, const char *function) {
    FlashCharacter *character = clip->getCharacter();
    if (character == nullptr) {
        Log::error("%s(): character is NULL\n", function);
        return nullptr;
    }
    if (character->getType() != FlashCharacter::TYPE_SPRITE) {
        Log::error("%s(): bad character type %d\n", function, character->getType());
        return nullptr;
    }
    return static_cast<FlashCharacterSprite *>(character);
}

// The display list of a clip's current frame, or null without frames.
FlashFrame *flashCurrentFrame(FlashObject *clip, FlashCharacterSprite *character) {
    if (character->getNumFrames() == 0)
        return nullptr;
    int frame = std::clamp(static_cast<FlashObjectSprite *>(clip)->getCurrentFrame(), 0,
                           character->getNumFrames() - 1);
    return character->getFrame(frame);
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
    int id = flashNewCharacterID(movie, "flash_sprite_create_empty_movie_clip");
    if (id < 0)
        return FlashVariable();
    auto *sprite = new FlashCharacterSprite(movie, id);
    if (!sprite->isDefined()) {
        delete sprite;
        return FlashVariable();
    }
    sprite->addFrame(new FlashFrame(movie));
    sprite->setRuntime(1);
    StringStack<256> name = arguments[0].getStringSafe();
    return FlashVariable(flashSprite(self)->createChild(flashDepth(arguments[1]), id, name.get()));
}

FlashVariable flash_sprite_duplicate_movie_clip(const FlashRef<FlashObject> &self,
                                                const Vector<FlashVariable> &arguments) {
    if (arguments.size() != 2) {
        Log::error("flash_sprite_duplicate_movie_clip(): bad number of arguments\n");
        return FlashVariable();
    }
    FlashRef<FlashObject> parent = self->getParent();
    if (!parent) {
        Log::error("flash_sprite_duplicate_movie_clip(): parent is NULL\n");
        return FlashVariable();
    }
    if (parent->getType() != FlashObject::TYPE_SPRITE) {
        Log::error("flash_sprite_duplicate_movie_clip(): bad parent type %d\n", parent->getType());
        return FlashVariable();
    }
    FlashCharacter *character = self->FlashObject::getCharacter();
    if (character == nullptr) {
        Log::error("flash_sprite_duplicate_movie_clip(): character is NULL\n");
        return FlashVariable();
    }
    Flash *movie = self->getMovie();
    int id = flashNewCharacterID(movie, "flash_sprite_duplicate_movie_clip");
    if (id < 0)
        return FlashVariable();
    if (FlashCharacter *copy = character->clone(id))
        copy->setRuntime(1);
    StringStack<256> name = arguments[0].getStringSafe();
    return FlashVariable(flashSprite(parent)->createChild(flashDepth(arguments[1]), id, name.get()));
}

// The product root x ... x parent x clip of the instance matrices (walks at most 64 levels).
mat4 flashGlobalMatrix(FlashInstance *instance) {
    mat4 m = mat4_identity;
    for (int level = 0; instance != nullptr && level < 64; level++) {
        m = instance->matrix.getMat4() * m;
        FlashObject *parent = instance->parent.get();
        instance = parent ? parent->getInstance() : nullptr;
    }
    return m;
}

void flashConvertPoint(const FlashRef<FlashObject> &self, const FlashVariable &point,
                       const char *function, bool to_global) {
    if (self->getInstance() == nullptr) {
        Log::error("%s(): instance is NULL\n", function);
        return;
    }
    FlashRef<FlashObject> object = point.getObjectSafe(self->getMovie());
    if (!object || !object->isMember("x") || !object->isMember("y")) {
        Log::error("%s(): bad argument\n", function);
        return;
    }
    mat4 m = flashGlobalMatrix(self->getInstance());
    if (!to_global) {
        mat4 inverted;
        m = inverse(inverted, m);
    }
    FlashVariable x, y;
    object->getMember("x", x);
    object->getMember("y", y);
    vec2 p = m * vec2(x.getFloatSafe() * 20.0f, y.getFloatSafe() * 20.0f);
    object->setMember("x", FlashVariable(p.x * 0.05f));
    object->setMember("y", FlashVariable(p.y * 0.05f));
}

void flash_sprite_local_to_global(const FlashRef<FlashObject> &self, const FlashVariable &point) {
    flashConvertPoint(self, point, "flash_sprite_local_to_global", true);
}

void flash_sprite_global_to_local(const FlashRef<FlashObject> &self, const FlashVariable &point) {
    flashConvertPoint(self, point, "flash_sprite_global_to_local", false);
}

FlashVariable flash_sprite_hit_test(const FlashRef<FlashObject> &self,
                                    const Vector<FlashVariable> &arguments) {
    FlashInstance *instance = self->getInstance();
    if (instance == nullptr) {
        Log::error("flash_sprite_hit_test(): instance is NULL\n");
        return FlashVariable();
    }
    FlashCharacter *character = self->getCharacter();
    if (character == nullptr) {
        Log::error("flash_sprite_hit_test(): character is NULL\n");
        return FlashVariable();
    }
    if (arguments.size() == 1) {
        FlashRef<FlashObject> other = arguments[0].getObjectSafe(self->getMovie());
        if (!other) {
            Log::error("flash_sprite_hit_test(): object is NULL\n");
            return FlashVariable();
        }
        if (other->getInstance() == nullptr) {
            Log::error("flash_sprite_hit_test(): object instance is NULL\n");
            return FlashVariable();
        }
        FlashCharacter *other_character = other->getCharacter();
        if (other_character == nullptr) {
            Log::error("flash_sprite_hit_test(): object character is NULL\n");
            return FlashVariable();
        }
        FlashRect a, b;
        other_character->getBounds(a, other->getInstance());
        character->getBounds(b, instance);
        return FlashVariable(b.xmax >= a.xmin && b.xmin < a.xmax && b.ymax >= a.ymin &&
                             b.ymin < a.ymax);
    }
    if (arguments.size() == 2)
        return FlashVariable(
            character->hitTest(instance, flashTwips(arguments[0]), flashTwips(arguments[1])) != 0);
    Log::error("flash_sprite_hit_test(): bad number of arguments\n");
    return FlashVariable();
}

FlashVariable flash_sprite_get_depth(const FlashRef<FlashObject> &self) {
    if (self->getInstance() == nullptr) {
        Log::error("flash_sprite_get_depth(): instance is NULL\n");
        return FlashVariable();
    }
    return FlashVariable(static_cast<int>(self->getInstance()->depth));
}

FlashVariable flash_sprite_get_next_highest_depth(const FlashRef<FlashObject> &self) {
    FlashCharacterSprite *character =
        flashSpriteCharacter(self.get(), "flash_sprite_get_next_highest_depth");
    if (character == nullptr)
        return FlashVariable();
    int highest = 0;
    if (FlashFrame *frame = flashCurrentFrame(self.get(), character)) {
        for (const auto &entry : frame->getInstances())
            highest = std::max(highest, entry.key);
    }
    for (FlashInstance *child : flashSprite(self)->getChildren())
        highest = std::max(highest, static_cast<int>(child->depth));
    return FlashVariable(highest + 1);
}

FlashVariable flash_sprite_get_instance_at_depth(const FlashRef<FlashObject> &self,
                                                 const FlashVariable &argument) {
    FlashCharacterSprite *character =
        flashSpriteCharacter(self.get(), "flash_sprite_get_instance_at_depth");
    if (character == nullptr)
        return FlashVariable();
    int depth = argument.getIntSafe();
    if (FlashFrame *frame = flashCurrentFrame(self.get(), character)) {
        if (FlashInstance *instance = frame->getInstance(depth))
            return FlashVariable(instance->object);
    }
    for (FlashInstance *child : flashSprite(self)->getChildren()) {
        if (child->depth == depth)
            return FlashVariable(child->object);
    }
    return FlashVariable();
}

void flash_sprite_swap_depths(const FlashRef<FlashObject> &self, const FlashVariable &target) {
    FlashInstance *instance = self->getInstance();
    if (instance == nullptr) {
        Log::error("flash_sprite_swap_depths(): instance is NULL\n");
        return;
    }
    FlashRef<FlashObject> parent = self->getParent();
    if (!parent) {
        Log::error("flash_sprite_swap_depths(): parent is NULL\n");
        return;
    }
    if (parent->getType() != FlashObject::TYPE_SPRITE) {
        Log::error("flash_sprite_swap_depths(): bad parent type %d\n", parent->getType());
        return;
    }
    FlashCharacterSprite *character = flashSpriteCharacter(parent.get(), "flash_sprite_swap_depths");
    if (character == nullptr)
        return;
    int depth = 0;
    if (target.isObject()) {
        FlashRef<FlashObject> other = target.getObjectSafe(self->getMovie());
        if (!other) {
            Log::error("flash_sprite_swap_depths(): swap object is NULL\n");
            return;
        }
        if (other->getInstance() == nullptr) {
            Log::error("flash_sprite_swap_depths(): swap instance is NULL\n");
            return;
        }
        depth = other->getInstance()->depth;
    } else {
        depth = flashDepth(target);
    }
    FlashFrame *frame = flashCurrentFrame(parent.get(), character);
    if (frame && frame->swapInstance(instance, depth))
        return;
    const Vector<FlashInstance *> &children = flashSprite(parent)->getChildren();
    if (std::find(children.begin(), children.end(), instance) == children.end()) {
        Log::error("flash_sprite_swap_depths(): can't find instance\n");
        return;
    }
    int old_depth = instance->depth;
    for (FlashInstance *child : children) {
        if (child != instance && child->depth == depth) {
            child->depth = static_cast<unsigned short>(old_depth);
            break;
        }
    }
    instance->depth = static_cast<unsigned short>(depth);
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
    int copy_id = flashNewCharacterID(movie, "flash_sprite_attach_movie");
    if (copy_id < 0)
        return FlashVariable();
    if (FlashCharacter *copy = character->clone(copy_id))
        copy->setRuntime(1);
    StringStack<256> new_name = arguments[1].getStringSafe();
    return FlashVariable(
        flashSprite(self)->createChild(flashDepth(arguments[2]), copy_id, new_name.get()));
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

// The image a script interpreter's variable holds; 0 after logging when it holds none.
int flashScriptImage(Interpreter *interpreter, const char *name, Image &image) {
    // The value's class is the interpreter's: read it as that interpreter's code would.
    Interpreter::Entry entry(interpreter);
    Variable value = interpreter->getVariable(name);
    if (value.getType() == Variable::EXTERN_CLASS &&
        value.getExternClassType() == typeInfo<Image *>()) {
        if (auto *held = static_cast<Image *>(value.getExternClassObject(typeInfo<Image *>()))) {
            image = *held;
            return 1;
        }
    }
    StringStack<256> info;
    value.getTypeInfo(info);
    Log::error("flash_sprite_load_movie(): bad variable type %s\n", info.get());
    return 0;
}

// The image that the location names: "img://" a file, "system://", "world://" or "editor://"
// a variable of that script, else a file. 0 after logging when there is none.
int flashLocationImage(const char *location, Image &image) {
    auto starts = [&](const char *prefix) { return strncmp(location, prefix, strlen(prefix)) == 0; };
    FlashHost *host = FlashHost::get();
    if (starts("img://")) {
        image.load(location + 6);
        return 1;
    }
    // The script interpreters by their prefixes, where they are loaded.
    const struct {
        const char *prefix;
        const char *what;
        Interpreter *interpreter;
    } scripts[] = {
        {"system://", "system", host->getSystemInterpreter()},
        {"world://", "world", host->isWorldLoaded() ? host->getWorldInterpreter() : nullptr},
        {"editor://", "editor", host->isEditorLoaded() ? host->getEditorInterpreter() : nullptr},
    };
    for (const auto &script : scripts) {
        if (!starts(script.prefix))
            continue;
        if (script.interpreter == nullptr) {
            Log::error("flash_sprite_load_movie(): %s is not loaded\n", script.what);
            return 0;
        }
        return flashScriptImage(script.interpreter, location + strlen(script.prefix), image);
    }
    if (!image.load(location)) {
        Log::error("flash_sprite_load_movie(): can't load \"%s\"\n", location);
        return 0;
    }
    return 1;
}

void flash_sprite_load_movie(const FlashRef<FlashObject> &self, const FlashVariable &argument) {
    StringStack<256> location = argument.getStringSafe();
    Image image;
    if (!flashLocationImage(location.get(), image))
        return;
    if (!image.isLoaded()) {
        Log::error("flash_sprite_load_movie(): can't load image\n");
        return;
    }
    FlashCharacterSprite *character = flashSpriteCharacter(self.get(), "flash_sprite_load_movie");
    if (character == nullptr)
        return;
    Flash *movie = self->getMovie();
    FlashObjectSprite *clip = flashSprite(self);
    clip->removeChildren();
    character->clearFrames();
    // The image's bitmap at depth 0, and the rectangle that shows it at depth 1.
    auto place = [&](FlashCharacter *made, int depth) {
        if (!made->isDefined()) {
            delete made;
            return;
        }
        made->setRuntime(1);
        auto *instance = new FlashInstance(depth, made->getID());
        instance->updateID();
        instance->parent = self;
        clip->addChild(instance);
    };
    int bitmap_id = flashNewCharacterID(movie, "flash_sprite_load_movie");
    if (bitmap_id < 0)
        return;
    auto *bitmap = new FlashCharacterBitmap(movie, bitmap_id);
    bitmap->getImage() = image;
    place(bitmap, 0);
    int shape_id = flashNewCharacterID(movie, "flash_sprite_load_movie");
    if (shape_id < 0)
        return;
    auto *shape = new FlashCharacterShape(movie, shape_id);
    shape->setBitmap(image.getWidth(), image.getHeight(), bitmap_id);
    place(shape, 1);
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
    table.add("localToGlobal", makeFlashFunction<12>(&flash_sprite_local_to_global));
    table.add("globalToLocal", makeFlashFunction<12>(&flash_sprite_global_to_local));
    table.add("hitTest", makeFlashFunction<52>(&flash_sprite_hit_test));
    table.add("getDepth", makeFlashFunction<50>(&flash_sprite_get_depth));
    table.add("swapDepths", makeFlashFunction<12>(&flash_sprite_swap_depths));
    table.add("getNextHighestDepth", makeFlashFunction<50>(&flash_sprite_get_next_highest_depth));
    table.add("getInstanceAtDepth", makeFlashFunction<51>(&flash_sprite_get_instance_at_depth));
    table.add("createEmptyMovieClip",
              makeFlashFunction<52>(&flash_sprite_create_empty_movie_clip));
    table.add("duplicateMovieClip", makeFlashFunction<52>(&flash_sprite_duplicate_movie_clip));
    table.add("removeMovieClip", makeFlashFunction<11>(&flash_sprite_remove_movie_clip));
    table.add("attachMovie", makeFlashFunction<52>(&flash_sprite_attach_movie));
    table.add("loadMovie", makeFlashFunction<12>(&flash_sprite_load_movie));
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
        // A run-time character goes with its clip, also one that no script object reached (the
        // bitmap and the shape of a loaded image).
        FlashCharacter *character = movie->getCharacter(child->character);
        if (character && character->isRuntime())
            movie->removeCharacter(character);
        if (FlashRef<FlashObject> object = child->object) {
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
