/*
 * Answers scripts' questions about the keyboard and pointer and keeps the lists of objects that
 * want their events. The constructors bind the natives through a table the object owns; a native
 * call arrives with that object as self and goes on to its listener list or last key code. The
 * stored key stays an engine code, and translation happens only where a script passes or asks for
 * a Flash code. The stage's width and height are answered here too, straight from the movie.
 */
#include "flash/FlashObjectKey.h"

#include "flash/Flash.h"
#include "flash/FlashFunction.h"
#include "flash/FlashObjectStage.h"
#include "flash/FlashVariable.h"
#include "platform/App.h"

#include <cstring>

namespace {

struct FlashKeyPair {
    int flash;
    int engine;
};

// Both directions search from the top and take the first match, so a code listed twice would hide
// its later entry.
constexpr FlashKeyPair FLASH_KEY_CODES[] = {
    {8, App::KEY_BACKSPACE}, {9, App::KEY_TAB},    {13, App::KEY_RETURN}, {16, App::KEY_SHIFT},
    {17, App::KEY_CTRL},     {20, App::KEY_CAPS},  {27, App::KEY_ESC},    {33, App::KEY_PGUP},
    {34, App::KEY_PGDOWN},   {35, App::KEY_END},   {36, App::KEY_HOME},   {37, App::KEY_LEFT},
    {38, App::KEY_UP},       {39, App::KEY_RIGHT}, {40, App::KEY_DOWN},   {45, App::KEY_INSERT},
    {46, App::KEY_DELETE},
};

struct FlashKeyName {
    const char *name;
    int code;
};

constexpr FlashKeyName FLASH_KEY_NAMES[] = {
    {"SPACE", 32},    {"ESCAPE", 27}, {"TAB", 9},    {"BACKSPACE", 8}, {"ENTER", 13},
    {"DELETEKEY", 46}, {"INSERT", 45}, {"HOME", 36},  {"END", 35},      {"PGUP", 33},
    {"PGDN", 34},     {"LEFT", 37},   {"RIGHT", 39}, {"UP", 38},       {"DOWN", 40},
    {"SHIFT", 16},    {"CONTROL", 17}, {"CAPSLOCK", 20},
};

// The two classes have no common base that holds the listeners, so the type picks the cast.
// Whatever is not a Key is taken for a Mouse: self must be one of the two.
FlashListeners *flashListenersOf(const FlashRef<FlashObject> &self) {
    if (self->getType() == FlashObject::TYPE_KEY)
        return &static_cast<FlashObjectKey *>(self.get())->getListeners();
    return &static_cast<FlashObjectMouse *>(self.get())->getListeners();
}

void flash_input_add_listener(const FlashRef<FlashObject> &self, const FlashVariable &object) {
    flashListenersOf(self)->add(object.getObjectSafe(self->getMovie()));
}

FlashVariable flash_input_remove_listener(const FlashRef<FlashObject> &self,
                                          const FlashVariable &object) {
    return FlashVariable(flashListenersOf(self)->remove(object.getObjectSafe(self->getMovie())) != 0);
}

FlashVariable flash_key_is_down(const FlashVariable &code) {
    // A script can pass any integer, so the range is checked before the key state is read; without
    // an App the answer is false.
    int key = FlashObjectKey::toEngineCode(code.getIntSafe());
    App *app = App::get();
    return FlashVariable(app != nullptr && key >= 0 && key < App::NUM_KEYS &&
                         app->getKeyState(key) != 0);
}

FlashVariable flash_key_get_code(const FlashRef<FlashObject> &self) {
    return FlashVariable(
        FlashObjectKey::toFlashCode(static_cast<FlashObjectKey *>(self.get())->getKeyCode()));
}

// Hands out the stored engine code untranslated: with 97 stored for the letter A, this gives 97
// and getCode gives 65.
FlashVariable flash_key_get_ascii(const FlashRef<FlashObject> &self) {
    return FlashVariable(static_cast<FlashObjectKey *>(self.get())->getKeyCode());
}

} // namespace

int FlashListeners::add(const FlashRef<FlashObject> &object) {
    if (!object || contains(object.get()))
        return 0;
    list.append(object);
    return 1;
}

int FlashListeners::remove(const FlashRef<FlashObject> &object) {
    for (int i = 0; object && i < list.size(); i++) {
        if (list[i].get() == object.get()) {
            // Holds the reference until the entry has left the list, so a destructor run by its
            // release finds the list already consistent.
            FlashRef<FlashObject> removed = std::move(list[i]);
            list.remove(i, 1);
            return 1;
        }
    }
    return 0;
}

int FlashListeners::contains(const FlashObject *object) const {
    for (const FlashRef<FlashObject> &listener : list) {
        if (listener.get() == object)
            return 1;
    }
    return 0;
}

FlashObjectKey::FlashObjectKey(Flash *movie)
    : FlashObject(TYPE_KEY, movie), table(std::make_unique<FlashNatives>()) {
    table->add("isDown", makeFlashFunction<41>(&flash_key_is_down));
    table->add("getCode", makeFlashFunction<50>(&flash_key_get_code));
    table->add("getAscii", makeFlashFunction<50>(&flash_key_get_ascii));
    table->add("addListener", makeFlashFunction<12>(&flash_input_add_listener));
    table->add("removeListener", makeFlashFunction<51>(&flash_input_remove_listener));
    setNatives(table.get());
    for (const FlashKeyName &entry : FLASH_KEY_NAMES)
        setMember(entry.name, FlashVariable(entry.code));
}

// The table member is destroyed before the base class part, which must not be left pointing at it.
FlashObjectKey::~FlashObjectKey() {
    setNatives(nullptr);
}

// The listeners may hold this object's context (and so this object) in a cycle.
void FlashObjectKey::clear() {
    // These copies keep the listeners alive until the method returns, so destructors they set off
    // meet an emptied list and a cleared object.
    Vector<FlashRef<FlashObject>> released = listeners.get();
    listeners.clear();
    FlashObject::clear();
}

// Named keys are looked up first, then upper case letters move by 32: 65 becomes 97, while 49
// passes unchanged.
int FlashObjectKey::toEngineCode(int code) {
    for (const FlashKeyPair &pair : FLASH_KEY_CODES) {
        if (pair.flash == code)
            return pair.engine;
    }
    return code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code;
}

int FlashObjectKey::toFlashCode(int code) {
    for (const FlashKeyPair &pair : FLASH_KEY_CODES) {
        if (pair.engine == code)
            return pair.flash;
    }
    return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
}

FlashObjectMouse::FlashObjectMouse(Flash *movie)
    : FlashObject(TYPE_MOUSE, movie), table(std::make_unique<FlashNatives>()) {
    table->add("addListener", makeFlashFunction<12>(&flash_input_add_listener));
    table->add("removeListener", makeFlashFunction<51>(&flash_input_remove_listener));
    setNatives(table.get());
}

FlashObjectMouse::~FlashObjectMouse() {
    setNatives(nullptr);
}

void FlashObjectMouse::clear() {
    Vector<FlashRef<FlashObject>> released = listeners.get();
    listeners.clear();
    FlashObject::clear();
}

// The two sizes are matched before the ordinary members, so a member stored under either name is
// not what a read returns.
int FlashObjectStage::getMember(const char *name, FlashVariable &result) {
    Flash *movie = getMovie();
    if (strcmp(name, "width") == 0) {
        result = FlashVariable(movie ? movie->getWidth() : 0);
        return 1;
    }
    if (strcmp(name, "height") == 0) {
        result = FlashVariable(movie ? movie->getHeight() : 0);
        return 1;
    }
    return FlashObject::getMember(name, result);
}
