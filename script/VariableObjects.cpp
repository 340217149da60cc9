// References to script objects and bound engine objects.

#include "script/Variable.h"

#include "corelib/Log.h"
#include "script/VariableHooks.h"

void Variable::grabObject() {
    VariableHooks *hooks = VariableHooks::current();
    if (hooks == nullptr || getClassId() == -1 || getObjectId() == -1) {
        return;
    }
    if (type == USER_CLASS) {
        hooks->grabUserObject(getClassId(), getObjectId(), getSerial());
    } else if (type == EXTERN_CLASS) {
        hooks->grabExternObject(getClassId(), getObjectId(), getSerial());
    }
}

// Runs in destructors and while a script error unwinds, so a failure is logged, never thrown.
void Variable::releaseObject() noexcept {
    VariableHooks *hooks = VariableHooks::current();
    if (hooks == nullptr || getClassId() == -1 || getObjectId() == -1) {
        return;
    }
    try {
        if (type == USER_CLASS) {
            hooks->releaseUserObject(getClassId(), getObjectId(), getSerial());
        } else if (type == EXTERN_CLASS) {
            hooks->releaseExternObject(getClassId(), getObjectId(), getSerial());
        }
    } catch (const char *error) {
        Log::error("%s", error);
    }
}

int Variable::isBaseClass(const char *name) const {
    VariableHooks *hooks = VariableHooks::current();
    if (hooks == nullptr) {
        return 0;
    }
    if (type == USER_CLASS) {
        return hooks->getUserClassObject(getClassId(), getObjectId(), getSerial()) != nullptr &&
               hooks->isUserClassBase(getClassId(), name);
    }
    if (type == EXTERN_CLASS) {
        return hooks->getExternObject(getClassId(), getObjectId(), getSerial()) != nullptr &&
               hooks->isExternClassBase(getClassId(), name);
    }
    return 0;
}
