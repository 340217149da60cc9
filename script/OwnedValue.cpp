// Script values handed between interpreters.

#include "script/OwnedValue.h"

#include "script/Interpreter.h"
#include "script/ScriptError.h"

OwnedValue::~OwnedValue() {
    if (owner != nullptr) {
        HooksOf hooks(owner);
        value.setInt(0);
    }
}

void OwnedValue::copy(Interpreter *interpreter, const Variable &from) {
    owner = interpreter;
    HooksOf hooks(owner);
    value = from;
}

void OwnedValue::handTo(Interpreter *target, const char *function) {
    if (target == owner) {
        return;
    }
    if (value.getType() == Variable::USER_CLASS) {
        script_error("\"%s\"(): can't share user class between interpreters\n", function);
    }
    if (value.getType() == Variable::EXTERN_CLASS) {
        TypeInfo type;
        void *object;
        {
            HooksOf hooks(owner);
            type = value.getExternClassType();
            object = value.getExternClassObject(type);
            value.setInt(0);
        }
        owner = target;
        HooksOf hooks(target);
        value.setExternClassObject(type, object, 0, 0);
    }
    owner = target;
}
