// What values ask of their interpreter about the objects they name. Script class objects and
// the reference counts of bound engine objects arrive with their run time; until then counts
// change nothing and every object lookup answers a vanished object.

#include "script/Interpreter.h"

#include "corelib/Log.h"
#include "script/NameSpace.h"
#include "script/ScriptError.h"

void Interpreter::grabUserObject(int, int, int) {}

void Interpreter::releaseUserObject(int, int, int) {}

void *Interpreter::getUserClassObject(int, int, int) {
    return nullptr;
}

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

int Interpreter::isUserClassBase(int, const char *) {
    return 0;
}

int Interpreter::hasUserClassOperator(int, int) {
    return 0;
}

void Interpreter::user_class_operator(Variable &, int class_id, int op, const Variable &,
                                      const Variable &) {
    script_error("Interpreter::user_class_operator(): unknown class %d operator %d\n", class_id, op);
}

void Interpreter::user_class_operator(Variable &, int class_id, int op, const Variable &,
                                      const Variable &, const Variable &) {
    script_error("Interpreter::user_class_operator(): unknown class %d operator %d\n", class_id, op);
}

void Interpreter::grabExternObject(int, int, int) {}

void Interpreter::releaseExternObject(int, int, int) {}

void *Interpreter::getExternObject(int, int, int) {
    return nullptr;
}

StringStack<256> Interpreter::getExternClassName(int type_id) {
    if (type_id < 0 || type_id >= extern_classes.size()) {
        Log::error("Interpreter::getExternClassName(): bad type %d\n", type_id);
        return StringStack<256>();
    }
    return StringStack<256>(extern_classes[type_id].name.get());
}

int Interpreter::isExternClassBase(int, const char *) {
    return 0;
}

int Interpreter::isConstructedExternObject(void *) {
    return 0;
}
