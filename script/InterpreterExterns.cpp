// The bound interface as a whole: the extern_info text, the layout hash, and the list of live
// interpreters through which engine objects leave every object table when they are deleted.

#include "script/Interpreter.h"

#include "corelib/DestroyListeners.h"
#include "corelib/SpinLock.h"

namespace {

// Never destroyed: engine objects may be deleted during the process's exit. The lock guards
// the list and the registry list of each interpreter in it.
SpinLock live_lock;

Vector<Interpreter *> &liveInterpreters() {
    static Vector<Interpreter *> *live = new Vector<Interpreter *>();
    return *live;
}

// FNV-1a over the texts and numbers of the layout, each text with its terminating zero so that
// "ab","c" and "a","bc" differ.
class LayoutHash {
public:
    void add(const char *text) {
        do {
            mix((unsigned char)*text);
        } while (*text++ != '\0');
    }
    void add(int number) {
        for (int i = 0; i < 4; i++) {
            mix((unsigned int)number >> (8 * i) & 0xff);
        }
    }
    unsigned int get() const { return hash; }

private:
    void mix(unsigned int byte) { hash = (hash ^ byte) * 16777619u; }
    unsigned int hash = 2166136261u;
};

} // namespace

Interpreter::Live::Live(Interpreter *interpreter) : interpreter(interpreter) {
    DestroyListeners::add(&Interpreter::forgetExternObject);
    SpinLockGuard guard(live_lock);
    liveInterpreters().append(interpreter);
}

void Interpreter::Live::leave() {
    SpinLockGuard guard(live_lock);
    Vector<Interpreter *> &live = liveInterpreters();
    Interpreter **found = live.find(interpreter);
    if (found != live.end()) {
        live.remove(int(found - live.begin()), 1);
    }
}

int Interpreter::isLive(const Interpreter *interpreter) {
    if (interpreter == nullptr) {
        return 0;
    }
    SpinLockGuard guard(live_lock);
    Vector<Interpreter *> &live = liveInterpreters();
    return live.find(const_cast<Interpreter *>(interpreter)) != live.end();
}

// Under the lock, so that the hook never walks a registry list while it grows.
void Interpreter::append_extern_class(ExternClassBase *registry, const char *name) {
    SpinLockGuard guard(live_lock);
    extern_classes.append(ExternEntry{registry, name});
}

// The object may die on any thread: the walk holds the list's lock, and each registry takes
// its own for the object's entries.
void Interpreter::forgetExternObject(const void *object) noexcept {
    SpinLockGuard guard(live_lock);
    for (Interpreter *interpreter : liveInterpreters()) {
        for (ExternEntry &entry : interpreter->extern_classes) {
            static_cast<ExternClassBase *>(entry.binding)->forget_object(object);
        }
    }
}

// Each heading only when its table has entries; everything in registration order.
void Interpreter::getExternInfo(String &text) {
    Entry entry(this);
    text.clear();
    if (extern_variables.size() > 0) {
        text += "// variables\n";
        for (int i = 0; i < extern_variables.size(); i++) {
            text += getExternVariable(i)->get_declaration(extern_variables[i].name);
        }
    }
    if (extern_functions.size() > 0) {
        text += "\n// functions\n";
        for (int i = 0; i < extern_functions.size(); i++) {
            text += getExternFunction(i)->get_declaration(extern_functions[i].name);
        }
    }
    if (extern_classes.size() > 0) {
        text += "\n// classes\n";
        for (int i = 0; i < extern_classes.size(); i++) {
            text += extern_class(i)->get_info(extern_classes[i].name);
        }
    }
}

unsigned int Interpreter::get_extern_layout_hash() const {
    LayoutHash hash;
    for (auto it = extern_libraries.begin(); it != extern_libraries.end(); ++it) {
        hash.add(it->key.get());
    }
    for (const ExternEntry &entry : extern_variables) {
        hash.add(entry.name);
    }
    for (int i = 0; i < extern_functions.size(); i++) {
        hash.add(extern_functions[i].name);
        hash.add(getExternFunction(i)->get_num_args());
    }
    for (int i = 0; i < extern_classes.size(); i++) {
        hash.add(extern_classes[i].name);
        ExternClassBase *registry = extern_class(i);
        for (int j = 0; j < registry->get_num_functions(); j++) {
            hash.add(registry->get_function_name(j).get());
            hash.add(registry->get_function_num_args(j));
        }
    }
    return hash.get();
}
