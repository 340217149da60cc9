// The machine's instructions on script class objects: entering and leaving objects, members
// through values, this, construction and method calls with and without virtual dispatch.

#include "script/Machine.h"

#include "script/Interpreter.h"
#include "script/Opcode.h"
#include "script/ScriptError.h"
#include "script/UserArray.h"
#include "script/UserClass.h"

namespace {

[[noreturn]] void objectError(const char *caller, const char *what, const Variable &object) {
    StringStack<256> info;
    object.getTypeInfo(info);
    script_error("Machine::%s(): \"%s\" is not a %s\n", caller, info.get(), what);
}

// A popped slot that names an object lets go of it now rather than when the slot is reused.
void releaseReference(Variable &slot) {
    if (slot.getType() > Variable::STRING) {
        slot.setInt(0);
    }
}

} // namespace

// The class of a user-class value, checked against the class an instruction names: the same
// class when exact, else that class or one derived from it. Every method call asks twice, for
// the call and for leaving the object: the class itself is told without a call.
inline UserClass &Machine::object_class(const Variable &object, int class_id, bool exact,
                                        const char *caller) {
    UserClass *c = object.getType() == Variable::USER_CLASS
                       ? interpreter->getUserClass(object.getClassId())
                       : nullptr;
    if (c == nullptr) {
        objectError(caller, "user class", object);
    }
    if (c->getID() != class_id && (exact || !c->isClass(class_id))) {
        objectError(caller, "suitable user class", object);
    }
    return *c;
}

void Machine::set_object(int class_id) {
    const Variable &object = interpreter->stack.top();
    object_class(object, class_id, false, "run").set_object(object.getObjectId(),
                                                           object.getSerial());
}

// END_OBJECT pops the object; KEEP and DROP find it under a result, which KEEP moves down into
// the object's slot. The popped slots let go of their references at once, the object's first.
void Machine::end_object(int class_id, int opcode) {
    ValueStack &stack = interpreter->stack;
    int results = opcode == Opcode::END_OBJECT ? 0 : 1;
    Variable *object = stack.pop(1 + results);
    object_class(*object, class_id, false, "run").get_object(object->getObjectId(),
                                                            object->getSerial());
    if (opcode == Opcode::END_OBJECT_KEEP) {
        object->swap(object[1]);
        stack.push();
        releaseReference(object[1]);
        return;
    }
    releaseReference(object[0]);
    if (results != 0) {
        releaseReference(object[1]);
    }
}

// PUSH_MEMBER, ELEM_MEMBER, SWIZZLE_MEMBER and PUSH_MEMBER_A: operands K, the member, and the
// swizzle; the index or key lies above the object.
void Machine::push_member(int opcode, const int *operands) {
    ValueStack &stack = interpreter->stack;
    Variable key, object;
    if (opcode == Opcode::ELEM_MEMBER || opcode == Opcode::PUSH_MEMBER_A) {
        key.swap(stack.pop());
    }
    object.swap(stack.pop());
    int class_id = operands[0];
    int index = static_cast<unsigned>(operands[1]) >> 16;
    UserClass &c = object_class(object, class_id, false, "run");
    int id = object.getObjectId();
    int serial = object.getSerial();
    switch (opcode) {
    case Opcode::PUSH_MEMBER:
        c.pushVariable(class_id, id, serial, index);
        break;
    case Opcode::ELEM_MEMBER:
        c.pushVariableElement(class_id, id, serial, index, key);
        break;
    case Opcode::SWIZZLE_MEMBER:
        c.pushVariableSwizzle(class_id, id, serial, index, operands[2]);
        break;
    default:
        c.pushArrayVariable(class_id, id, serial, index, key);
    }
}

// The current object of the class, as a reference of the most derived class it is current
// through.
void Machine::push_this(int class_id) {
    UserClass *c = interpreter->getUserClass(class_id);
    for (int step = 0; c != nullptr && c->getDerived() != -1 && step < UserClass::MAX_CHAIN;
         step++) {
        c = interpreter->getUserClass(c->getDerived());
    }
    Variable object;
    if (c != nullptr) {
        object.setUserClass(c->getID(), c->getCurrentID(), c->getCurrentSerial());
    }
    interpreter->stack.push().swap(object);
}

void Machine::new_user_object(int class_id, int count) {
    Variable object;
    interpreter->user_class_constructor(object, class_id, count);
    interpreter->stack.push().swap(object);
}

// CALLUCF and CALLUCFV: [object, args...]; the object stays under the result for END_OBJECT.
int Machine::call_method(Frames &frames, const int *operands, bool virtual_call,
                         int return_address) {
    const Variable &object = interpreter->stack.below(operands[2]);
    UserClass &c = object_class(object, operands[0], !virtual_call,
                                virtual_call ? "do_callucfv" : "do_callucf");
    int function = virtual_call ? c.getOverride(operands[1]) : operands[1];
    c.set_object(object.getObjectId(), object.getSerial());
    return enter_function(frames, function, return_address);
}

// A call inside a method: on the current object, through the override of the most derived
// class it is current through.
int Machine::call_this(Frames &frames, int class_id, int function, bool virtual_call,
                       int return_address) {
    if (virtual_call) {
        UserClass *c = interpreter->getUserClass(class_id);
        for (int step = 0; c != nullptr && c->getDerived() != -1 && step < UserClass::MAX_CHAIN;
             step++) {
            c = interpreter->getUserClass(c->getDerived());
        }
        if (c != nullptr) {
            function = c->getOverride(function);
        }
    }
    return enter_function(frames, function, return_address);
}

// object.call(name or id, args...) on a script object: the method runs in a nested run with
// the object entered.
void Machine::call_method_dynamic(const Variable &object, const Variable &callee, int count) {
    ValueStack &stack = interpreter->stack;
    UserClass &c = object_class(object, object.getClassId(), true, "do_callcfd");
    NameSpace *scope = interpreter->getScope(c.getID() & 0xffff)->getClass(c.getID() >> 16).scope;
    int function = -1;
    if (callee.getType() == Variable::INT) {
        if (callee.getInt() < 1) {
            script_error("Machine::do_callcfd(): bad function id %d\n", callee.getInt());
        }
        function = checkFunctionId(callee.getInt());
        if (count == -1) {
            push_array_arguments(stack.pop().getIntSafe());
        }
    } else {
        const char *name = callee.getStringSafe();
        int array_id = -1;
        if (count == -1) {
            array_id = stack.pop().getIntSafe();
            count = interpreter->getArrayVector(array_id).size();
        }
        if (!scope->isFunction(name, count)) {
            script_error("Machine::do_callcfd(): can't find \"%s\" function with %d arguments\n",
                         name, count);
        }
        function = scope->getFunctionID(name, count);
        if (array_id != -1) {
            push_array_arguments(array_id);
        }
    }
    function = c.getOverride(function);
    c.set_object(object.getObjectId(), object.getSerial());
    run(getEntry(function), function);
    c.get_object(object.getObjectId(), object.getSerial());
}
