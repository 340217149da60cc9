// References to script objects and bound engine objects.

#include "script/Variable.h"

#include "corelib/Log.h"
#include "script/ExternBinding.h"
#include "script/ScriptError.h"
#include "script/VariableHooks.h"

#include <typeinfo>

// Ties values that name objects by class id, object id and serial to the interpreter and to the
// registries of bound classes. Storing a native pointer turns a class name or TypeInfo into a type
// id, finds or adds the object in that class's registry, and writes the resulting ids into the
// value. Reading goes back the same way: the type id selects the registry, and object id with
// serial select the pointer. Marking an object as constructed has to come before managing or
// removing it, since both look it up in the registry's constructed list.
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
    // The function is noexcept, so an exception that left it would end the program; script errors
    // travel as const char * texts and are caught here.
    try {
        if (type == USER_CLASS) {
            hooks->releaseUserObject(getClassId(), getObjectId(), getSerial());
        } else if (type == EXTERN_CLASS) {
            hooks->releaseExternObject(getClassId(), getObjectId(), getSerial());
        }
    } catch (const char *error) {
        // The text goes in as an argument, so a percent sign in it is not read as a format.
        Log::error("%s", error);
    }
}

int Variable::isBaseClass(const char *name) const {
    VariableHooks *hooks = VariableHooks::current();
    if (hooks == nullptr) {
        return 0;
    }
    if (type == USER_CLASS) {
        // The object is looked up before the class, so a value whose object has vanished answers 0
        // even when its class id would match the name.
        return hooks->getUserClassObject(getClassId(), getObjectId(), getSerial()) != nullptr &&
               hooks->isUserClassBase(getClassId(), name);
    }
    if (type == EXTERN_CLASS) {
        return hooks->getExternObject(getClassId(), getObjectId(), getSerial()) != nullptr &&
               hooks->isExternClassBase(getClassId(), name);
    }
    return 0;
}

// Bound engine objects: storing, reading and handing over through the class registries.

namespace {

// The registry of an extern-class value, or the error of the operation with its type name.
ExternClassBase *registryOf(const Variable &v, const char *error) {
    VariableHooks *hooks = VariableHooks::current();
    if (v.getType() != Variable::EXTERN_CLASS || hooks == nullptr || v.getClassId() < 0) {
        // The error text is a format with one %s for the type name. script_error does not return,
        // so the lines below can rely on a current interpreter and a class id of 0 or more.
        script_error(error, Variable::getTypeName(v.getType()));
    }
    return hooks->extern_class(v.getClassId());
}

// The object of an extern-class value and its registry; a vanished object is the operation's
// "object is NULL" error.
void *objectOf(const Variable &v, ExternClassBase *&registry, const char *error,
               const char *null_error) {
    registry = registryOf(v, error);
    void *object = registry->get_object(v.getObjectId(), v.getSerial());
    if (object == nullptr) {
        // Unlike the first text, null_error is complete and takes no argument, so it is passed
        // through %s.
        script_error("%s", null_error);
    }
    return object;
}

} // namespace

// Delegating to the default constructor gives the value a valid state first. If the body then
// raises an error, the object already counts as constructed and its destructor runs.
Variable::Variable(const char *class_name, void *object, int append, int manage) : Variable() {
    setExternClassObject(class_name, object, append, manage);
}

Variable::Variable(const TypeInfo &type, void *object, int append, int manage) : Variable() {
    setExternClassObject(type, object, append, manage);
}

void Variable::setExternClassObject(const char *class_name, void *object, int append,
                                    int manage) {
    VariableHooks *hooks = VariableHooks::current();
    // Having no interpreter ends in the same error as an unknown class, so storeExternObject can
    // use the current hooks without checking them.
    int type_id = hooks != nullptr ? hooks->getExternClassID(class_name) : -1;
    if (type_id == -1) {
        script_error("Variable::setExternClassObject(): can't find %s extern class\n", class_name);
    }
    storeExternObject(type_id, object, append, manage);
}

void Variable::setExternClassObject(const TypeInfo &type, void *object, int append, int manage) {
    VariableHooks *hooks = VariableHooks::current();
    int type_id = hooks != nullptr ? hooks->findExternClass(type) : -1;
    if (type_id == -1) {
        script_error("Variable::setExternClassObject(): can't find %s extern class\n", type.name);
    }
    storeExternObject(type_id, object, append, manage);
}

// The object keeps the id its class gave it before; a null pointer gets an id like any other.
void Variable::storeExternObject(int type_id, void *object, int append, int manage) {
    ExternClassBase *registry = VariableHooks::current()->extern_class(type_id);
    // Looking first keeps one id per pointer in this registry: storing the same pointer twice
    // gives both values the same object id. The answer -1 means the registry does not hold it yet.
    int id = registry->find_object(object);
    if (id == -1) {
        id = registry->add_object(object);
    }
    setExternClass(type_id, id, registry->get_instance(id));
    // The value already holds its ids here, because both calls below read the object back through
    // them. A null pointer with append set therefore raises the "object is NULL" error after the
    // value has changed.
    if (append) {
        appendExternClass();
    }
    // Managing needs an entry in the constructed list. With append 0 and manage 1 the call
    // succeeds only for an object that was appended earlier.
    if (manage) {
        manageExternClass();
    }
}

// Whether the object held through source may be seen through target: target is the class
// that holds it or one of its bases, target's family rule says the object is one of it, or the
// class of the object's own run-time type is target or derives from it.
namespace {

int isSeenAs(VariableHooks *hooks, ExternClassBase *source, ExternClassBase *target,
             void *object) {
    const TypeInfo &wanted = target->get_type_info();
    if (source->is_type(wanted)) {
        return 1;
    }
    // The answer -1 means that the target has no rule for this object and the search goes on; 0 or
    // 1 is final.
    int family = target->is_object_of(source, object);
    if (family != -1) {
        return family;
    }
    const std::type_info *real = source->get_dynamic_type(object);
    if (real == nullptr) {
        return 0;
    }
    // Only an exact match of the run-time type counts, and the first one decides. An object held
    // as a base whose real class is a bound derived one converts to that derived class here,
    // although the test on source failed. If the real class is not bound, the answer is 0.
    for (int i = 0; i < hooks->getNumExternClasses(); i++) {
        ExternClassBase *registry = hooks->extern_class(i);
        if (registry->get_native_type() == *real) {
            return registry->is_type(wanted);
        }
    }
    return 0;
}

} // namespace

// A null or vanished object has no class to check: the value becomes a null one of the class.
void Variable::setExternClassType(const char *class_name) {
    VariableHooks *hooks = VariableHooks::current();
    if (type != EXTERN_CLASS || hooks == nullptr) {
        script_error("Variable::setExternClassType(): can't convert %s to %s\n",
                     getTypeName(type), class_name);
    }
    ExternClassBase *source = hooks->extern_class(getClassId());
    // The pointer is fetched through the old ids, before storeExternObject overwrites them.
    void *object = source->get_object(getObjectId(), getSerial());
    int type_id = hooks->getExternClassID(class_name);
    if (type_id == -1) {
        script_error("Interpreter::get_extern_class(): can't find \"%s\" extern class\n",
                     class_name);
    }
    ExternClassBase *target = hooks->extern_class(type_id);
    if (object != nullptr && !isSeenAs(hooks, source, target, object)) {
        script_error("Variable::setExternClassType(): can't convert %s to %s\n",
                     hooks->getExternClassName(getClassId()).get(), class_name);
    }
    int kept = object != nullptr && source->is_kept(object);
    // Both flags are 0 because a conversion only changes the class through which the object is
    // held; it neither constructs the object nor starts managing it.
    storeExternObject(type_id, object, 0, 0);
    // appendExternClass asks the value's current registry whether the object is kept. Carrying the
    // mark over to the target makes it go on refusing an engine-owned object after the conversion.
    if (kept) {
        target->keep_object(object);
    }
}

void *Variable::getExternClassObject(const TypeInfo &t) const {
    // The integer 0 serves as the null pointer of every class; other integers end in the error
    // below.
    if (type == INT && value.int_value == 0) {
        return nullptr;
    }
    VariableHooks *hooks = VariableHooks::current();
    if (type == EXTERN_CLASS && hooks != nullptr && getClassId() >= 0) {
        ExternClassBase *registry = hooks->extern_class(getClassId());
        // This accepts only the holding class or its bases and does not look at the run-time type.
        // A vanished object of a fitting class gives null without an error, so callers must expect
        // null.
        if (registry->is_type(t)) {
            return registry->get_object(getObjectId(), getSerial());
        }
    }
    script_error("Variable::getExternClassObject(): can't convert %s to %s\n", getTypeName(type),
                 t.name);
}

// Answers the class through which the object is held, which may be a base of its real class. The
// object is not looked up, so this works for a vanished one too.
const TypeInfo &Variable::getExternClassType() const {
    return registryOf(*this, "Variable::getExternClassType(): can't get type from %s\n")
        ->get_type_info();
}

void Variable::appendExternClass() {
    ExternClassBase *registry;
    void *object = objectOf(*this, registry, "Variable::appendExternClass(): can't add %s\n",
                            "Variable::appendExternClass(): object is NULL\n");
    // An object may enter the constructed list once; a second entry would outlive the removal of
    // the first, as removeExternClass takes out one slot.
    if (registry->find_constructed_object(object) != -1) {
        script_error("Variable::appendExternClass(): object is already constructed\n");
    }
    if (registry->is_kept(object)) {
        script_error("Variable::appendExternClass(): object is owned by the engine\n");
    }
    registry->add_constructed_object(object);
}

void Variable::removeExternClass() {
    ExternClassBase *registry;
    void *object = objectOf(*this, registry, "Variable::removeExternClass(): can't remove %s\n",
                            "Variable::removeExternClass(): object is NULL\n");
    // The slot is searched anew at each call and used at once, so no value has to remember a
    // position in the list.
    int slot = registry->find_constructed_object(object);
    if (slot == -1) {
        script_error("Variable::removeExternClass(): object is not constructed\n");
    }
    registry->remove_constructed_object(slot);
}

void Variable::manageExternClass() {
    ExternClassBase *registry;
    void *object = objectOf(*this, registry, "Variable::manageExternClass(): can't manage %s\n",
                            "Variable::manageExternClass(): object is NULL\n");
    int slot = registry->find_constructed_object(object);
    if (slot == -1) {
        script_error("Variable::manageExternClass(): object is not constructed\n");
    }
    registry->manage_constructed_object(slot);
}

// A vanished object gives 0 rather than an error, unlike the three operations above; a value of
// another type still raises one.
int Variable::isExternClass() const {
    ExternClassBase *registry = registryOf(*this, "Variable::isExternClass(): can't check %s\n");
    void *object = registry->get_object(getObjectId(), getSerial());
    return object != nullptr && registry->find_constructed_object(object) != -1;
}
