// Script classes in the interpreter: the class table, construction, the operator functions,
// the value hooks of script objects, deferred destruction and clearing.

#include "script/Interpreter.h"

#include "corelib/Log.h"
#include "script/Machine.h"
#include "script/NameSpace.h"
#include "script/ScriptError.h"
#include "script/UserClass.h"

UserClass *Interpreter::find_user_class(int class_id) const {
    int scope = class_id & 0xffff;
    int index = class_id >> 16;
    if (class_id < 0 || scope >= scopes.size() || index >= scopes[scope]->classes.size()) {
        return nullptr;
    }
    int position = scopes[scope]->classes[index].index;
    if (position < 0 || position >= classes.size()) {
        return nullptr;
    }
    found_class_id = class_id;
    found_class = classes[position];
    return found_class;
}

int Interpreter::add_user_class() {
    classes.append(new UserClass);
    return classes.size() - 1;
}

NameSpace *Interpreter::get_base_class_scope(int class_id) const {
    UserClass *c = getUserClass(class_id);
    if (c == nullptr || c->getBaseID() == -1) {
        return nullptr;
    }
    int base = c->getBaseID();
    return scopes[base & 0xffff]->classes[base >> 16].scope;
}

// The links again with the final function tables, then the layouts, bases before the classes
// derived from them (a class copies its base's special functions).
void Interpreter::init_user_classes() {
    for (UserClass *c : classes) {
        c->setBase(c->getBaseID());
    }
    for (int chain = 0, done = 0; done < classes.size(); chain++) {
        for (UserClass *c : classes) {
            int length = 0;
            for (UserClass *base = c->getBase(); base != nullptr; base = base->getBase()) {
                length++;
            }
            if (length == chain) {
                c->init();
                done++;
            }
        }
    }
}

// The class code of the chain from the farthest base, then the bases' constructors without
// arguments, then the class's own constructor with copies of the arguments; all inside the
// new object. The arguments leave the stack at the end.
void Interpreter::user_class_constructor(Variable &ret, int class_id, int num_args) {
    ret.setInt(0);
    UserClass *c = getUserClass(class_id);
    if (c == nullptr) {
        script_error("Interpreter::user_class_constructor(): bad class %d\n", class_id);
    }
    UserClass *chain[UserClass::MAX_CHAIN];
    int count = 0;
    for (UserClass *part = c; part != nullptr; part = part->getBase()) {
        if (count == UserClass::MAX_CHAIN) {
            script_error("Interpreter::user_class_constructor(): too many base classes\n");
        }
        chain[count++] = part;
    }
    auto constructor = [](UserClass *part, int n) {
        NameSpace *scope = part->getScope();
        String name = String("__") + scope->getName() + "__";
        int index = scope->findFunction(name.get(), n, false);
        return index == -1 ? -1 : (index << 16) | scope->getID();
    };
    int function = constructor(c, num_args);
    if (function == -1 && num_args != 0) {
        script_error("Interpreter::user_class_constructor(): can't find \"%s\" constructor with %d "
                     "arguments\n",
                     getUserClassName(class_id).get(), num_args);
    }
    int object_id = -1;
    int serial = -1;
    c->new_object(object_id, serial);
    ret.setUserClass(class_id, object_id, serial);
    c->set_object(object_id, serial);
    int depth = stack.getDepth();
    for (int k = count - 1; k >= 0; k--) {
        int id = chain[k]->getID();
        machine->run(scopes[id & 0xffff]->classes[id >> 16].begin);
    }
    for (int k = count - 1; k >= 1; k--) {
        int base_constructor = constructor(chain[k], 0);
        if (base_constructor != -1) {
            machine->run(scopes[base_constructor & 0xffff]->getFunctionAddresses()
                             [base_constructor >> 16],
                         base_constructor);
            stack.setDepth(depth);
        }
    }
    if (function != -1) {
        for (int i = 0; i < num_args; i++) {
            stack.push(stack[depth - num_args + i]);
        }
        machine->run(scopes[function & 0xffff]->getFunctionAddresses()[function >> 16], function);
        stack.setDepth(depth);
    }
    c->get_object(object_id, serial);
    stack.setDepth(depth - num_args);
}

// Copies of the operands go on the stack, the first operand on top, and the function's result
// comes back.
void Interpreter::user_class_operator(Variable &ret, int class_id, int op, const Variable &left,
                                      const Variable &right) {
    const Variable *operands[] = {&left, &right};
    run_operator(ret, class_id, op, operands, 2);
}

void Interpreter::user_class_operator(Variable &ret, int class_id, int op, const Variable &a,
                                      const Variable &b, const Variable &c) {
    const Variable *operands[] = {&a, &b, &c};
    run_operator(ret, class_id, op, operands, 3);
}

void Interpreter::run_operator(Variable &ret, int class_id, int op, const Variable *const *operands,
                               int count) {
    UserClass *c = getUserClass(class_id);
    int address = c != nullptr ? c->getSlot(op) : -1;
    if (address == -1) {
        script_error("Interpreter::user_class_operator(): can't find operator \"%s\" in \"%s\" "
                     "class\n",
                     UserClass::getSlotName(op), getUserClassName(class_id).get());
    }
    for (int i = count - 1; i >= 0; i--) {
        stack.push(*operands[i]);
    }
    machine->run(address, c->findFunction(address));
    ret = stack.pop();
}

void Interpreter::grabUserObject(int class_id, int object_id, int serial) {
    if (UserClass *c = getUserClass(class_id)) {
        c->grabObject(object_id, serial);
    }
}

void Interpreter::releaseUserObject(int class_id, int object_id, int serial) {
    if (UserClass *c = getUserClass(class_id)) {
        c->releaseObject(object_id, serial);
    }
}

// A lookup never raises: an id outside the class's table is a vanished object too.
void *Interpreter::getUserClassObject(int class_id, int object_id, int serial) {
    UserClass *c = getUserClass(class_id);
    if (c == nullptr || object_id < 0 || object_id >= c->getNumObjects()) {
        return nullptr;
    }
    return c->getObjectPointer(class_id, object_id, serial);
}

int Interpreter::isUserClassBase(int class_id, const char *name) {
    for (UserClass *c = getUserClass(class_id); c != nullptr; c = c->getBase()) {
        if (getUserClassName(c->getID()) == name) {
            return 1;
        }
    }
    return 0;
}

int Interpreter::hasUserClassOperator(int class_id, int op) {
    UserClass *c = getUserClass(class_id);
    return c != nullptr && op >= 0 && op < UserClass::NUM_SLOTS && c->getSlot(op) != -1;
}

// Only the outermost entry collects: a nested call from a bound function returns into script
// code that may still use what it released. Popped stack slots would keep their objects alive
// until overwritten, so their references go first.
void Interpreter::collect_objects() {
    if (calls.getDepth() != 1) {
        return;
    }
    for (int i = stack.getDepth(); i < stack.getCapacity(); i++) {
        if (stack[i].getType() == Variable::USER_CLASS) {
            stack[i].setInt(0);
        }
    }
    bool collected = true;
    while (collected) {
        collected = false;
        for (int i = classes.size() - 1; i >= 0; i--) {
            collected |= classes[i]->collectObjects() != 0;
        }
    }
}

void Interpreter::leave_objects(int depth) noexcept {
    while (objects.getDepth() > depth) {
        ObjectRecord &entry = objects[objects.getDepth() - 1];
        objects.setDepth(objects.getDepth() - 1);
        if (UserClass *c = getUserClass(entry.class_id)) {
            c->leave(entry);
        }
    }
}

// Destructors run while the whole program still exists; a failing one is logged and the
// others still run. Then the members let go of what they reference.
void Interpreter::destroy_user_objects() {
    for (int i = classes.size() - 1; i >= 0; i--) {
        classes[i]->destroyObjects();
    }
    for (int i = classes.size() - 1; i >= 0; i--) {
        classes[i]->clearObjects();
    }
}

// A state that failed to restore may name scopes and code that never arrived: its objects go
// without their destructors. Their members are emptied first, while every class still exists
// to take the releases; the values that refer to them afterwards find no class.
void Interpreter::discard_user_classes() {
    for (int i = classes.size() - 1; i >= 0; i--) {
        classes[i]->clearObjects();
    }
    delete_user_classes();
    classes.clear();
}

void Interpreter::delete_user_classes() {
    found_class_id = -1;
    found_class = nullptr;
    for (UserClass *c : classes) {
        delete c;
    }
}
