// What values ask of their interpreter about the objects they name. Script classes and the
// reference counts of bound engine classes arrive with their run time; until then counts change
// nothing and every object lookup answers a vanished object.

#include "script/Interpreter.h"

#include "engine/Log.h"
#include "script/ScriptError.h"

void Interpreter::grabUserObject(int, int, int) {}

void Interpreter::releaseUserObject(int, int, int) {}

void *Interpreter::getUserClassObject(int, int, int) {
    return nullptr;
}

StringStack<256> Interpreter::getUserClassName(int) {
    return StringStack<256>();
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
