// What values ask of their interpreter about the objects they name: bound engine objects go to
// their class registries (script objects: InterpreterClasses.cpp).

#include "script/Interpreter.h"

#include "corelib/Log.h"
#include "script/NameSpace.h"
#include "script/ScriptError.h"

// The qualified name of the class declared under that scoped id: "game::Ship".
StringStack<256> Interpreter::getUserClassName(int class_id) {
    StringStack<256> ret;
    int scope = class_id & 0xffff;
    int index = class_id >> 16;
    if (class_id < 0 || scope >= scopes.size() || index >= scopes[scope]->classes.size()) {
        return ret;
    }
    scopes[scope]->getPrefix(ret);
    ret += scopes[scope]->classes[index].name;
    return ret;
}

// The registry of a value's type id, or null for an id that names none: values of a cleared
// or another program change nothing and read as vanished.
ExternClassBase *Interpreter::registry_of(int type_id) const {
    if (type_id < 0 || type_id >= extern_classes.size()) {
        return nullptr;
    }
    return getBinding<ExternClassBase>(extern_classes, type_id);
}

void Interpreter::grabExternObject(int type_id, int object_id, int serial) {
    if (ExternClassBase *registry = registry_of(type_id)) {
        registry->grab_object(object_id, serial);
    }
}

void Interpreter::releaseExternObject(int type_id, int object_id, int serial) {
    if (ExternClassBase *registry = registry_of(type_id)) {
        registry->release_object(object_id, serial, this);
    }
}

void *Interpreter::getExternObject(int type_id, int object_id, int serial) {
    ExternClassBase *registry = registry_of(type_id);
    if (registry == nullptr || object_id < 0 || object_id >= registry->get_num_objects()) {
        return nullptr;
    }
    return registry->get_object(object_id, serial);
}

StringStack<256> Interpreter::getExternClassName(int type_id) {
    if (type_id < 0 || type_id >= extern_classes.size()) {
        Log::error("Interpreter::getExternClassName(): bad type %d\n", type_id);
        return StringStack<256>();
    }
    return StringStack<256>(extern_classes[type_id].name);
}

int Interpreter::isExternClassBase(int type_id, const char *name) {
    ExternClassBase *registry = registry_of(type_id);
    int base = getExternClassID(name);
    return registry != nullptr && base != -1 &&
           registry->is_type(getBinding<ExternClassBase>(extern_classes, base)->get_type_info());
}

int Interpreter::isConstructedExternObject(void *object) {
    for (ExternEntry &entry : extern_classes) {
        if (static_cast<ExternClassBase *>(entry.binding)->find_constructed_object(object) != -1) {
            return 1;
        }
    }
    return 0;
}
