// Script values handed between interpreters.

#include "script/OwnedValue.h"

#include "corelib/Log.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"

OwnedValue::~OwnedValue() {
    clear();
}

Interpreter *OwnedValue::getLiveOwner() const {
    return Interpreter::isLive(owner) ? owner : nullptr;
}

void OwnedValue::clear() {
    if (value.getType() <= Variable::STRING) {
        return;
    }
    Interpreter *live = getLiveOwner();
    if (live == nullptr && owner != nullptr) {
        Log::warning("OwnedValue::clear(): the interpreter of a held %s is gone, its reference "
                     "is dropped\n",
                     Variable::getTypeName(value.getType()));
    }
    HooksOf hooks(live);
    value.setInt(0);
}

void OwnedValue::copy(Interpreter *interpreter, const Variable &from) {
    clear();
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
            HooksOf hooks(getLiveOwner());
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
