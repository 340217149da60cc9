// The machine's complex instructions: dynamic calls, script threads, bound engine objects,
// deletes, computed gotos and yield.

#include "script/Machine.h"

#include "script/Interpreter.h"
#include "script/ParseText.h"
#include "script/ScriptError.h"
#include "script/UserArray.h"
#include "script/UserClass.h"
#include "script/UserThread.h"

// A run that ends by an error ends the activations it counted; the locals it saved are lost,
// but a later call must not take them for recursions, and their slots let go of their objects
// now rather than when a later save reuses them.
void Machine::unwind(Frames &frames, int saved_depth) {
    for (int d = frames.depth; d >= 0; d--) {
        FunctionDecl *f = frames.frames[d].function;
        if (f != nullptr && f->depth > 0) {
            f->depth--;
        }
    }
    for (int i = saved_depth; i < saved.getDepth(); i++) {
        if (saved[i].getType() > Variable::STRING) {
            saved[i].setInt(0);
        }
    }
    saved.setDepth(saved_depth);
}

// A function id from a value: scoped id plus 1, checked against the scope table.
int Machine::checkFunctionId(int id) const {
    int scope = (id - 1) & 0xffff;
    int index = (id - 1) >> 16;
    if (id <= 0 || scope >= interpreter->scopes.size() ||
        index >= interpreter->scopes[scope]->getNumFunctions()) {
        script_error("Machine::do_callfd(): bad function id %d\n", id);
    }
    return id - 1;
}

int Machine::push_array_arguments(int array_id) {
    ValueStack &stack = interpreter->stack;
    Vector<Variable> &elements = interpreter->getArrayVector(array_id);
    for (int i = elements.size() - 1; i >= 0; i--) {
        stack.push(elements[i]);
    }
    return elements.size();
}

void Machine::enter_with_array(Frames &frames, int id, int array_id, int return_address) {
    FunctionDecl &f = getFunction(id);
    frames.top().address = return_address;
    save_locals(f);
    int base = interpreter->stack.getDepth();
    push_array_arguments(array_id);
    frames.push(&f, id, getEntry(id), base);
    f.depth++;
}

// A dynamic call passes no further arguments: their count 0 goes under the declared ones.
void Machine::insert_no_further_arguments(int num_args) {
    ValueStack &stack = interpreter->stack;
    stack.push().setInt(0);
    int depth = stack.getDepth();
    for (int i = depth - 1; i > depth - 1 - num_args; i--) {
        stack[i].swap(stack[i - 1]);
    }
}

void Machine::do_callfd(Frames &frames, int scope_id, int count, int return_address) {
    ValueStack &stack = interpreter->stack;
    frames.top().address = return_address;
    Variable callee;
    callee.swap(stack.pop());
    if (callee.getType() == Variable::INT) {
        int id = checkFunctionId(callee.getInt());
        if (count == -1) {
            enter_with_array(frames, id, stack.pop().getIntSafe(), return_address);
        } else {
            enter_function(frames, id, return_address);
        }
        return;
    }
    const char *name = callee.getStringSafe();
    if (interpreter->has_extern_function(name)) {
        int num_args = count == -1 ? push_array_arguments(stack.pop().getIntSafe()) : count;
        int index = interpreter->get_extern_function(name, num_args);
        if (index == -1) {
            script_error("Machine::do_callfd(): can't find \"%s\" function with %d arguments\n",
                         name, num_args);
        }
        ExternFunctionBase *function = interpreter->getExternFunction(index);
        if (hasFurtherArguments(function->get_args().get())) {
            insert_no_further_arguments(num_args);
        }
        function->run(stack);
        return;
    }
    NameSpace *scope = interpreter->scopes[scope_id];
    if (count != -1 && scope->isFunction(name, count)) {
        enter_function(frames, scope->getFunctionID(name, count), return_address);
        return;
    }
    if (count == -1 && scope->isFunction(name)) {
        int array_id = stack.pop().getIntSafe();
        int num_args = interpreter->getArrayVector(array_id).size();
        if (!scope->isFunction(name, num_args)) {
            script_error("Machine::do_callfd(): can't find \"%s\" function with %d arguments\n",
                         name, num_args);
        }
        enter_with_array(frames, scope->getFunctionID(name, num_args), array_id, return_address);
        return;
    }
    script_error("Machine::do_callfd(): can't find \"%s\" function with %d arguments\n", name,
                 count);
}

// [args..., callee]: a new thread of the function, which runs after the entry point's call.
void Machine::do_callft(int scope_id, int count) {
    ValueStack &stack = interpreter->stack;
    Variable callee;
    callee.swap(stack.pop());
    int num_args = count == -1 ? push_array_arguments(stack.pop().getIntSafe()) : count;
    int id = -1;
    if (callee.getType() == Variable::INT) {
        id = checkFunctionId(callee.getInt());
    } else {
        const char *name = callee.getStringSafe();
        NameSpace *scope = interpreter->scopes[scope_id];
        if (!scope->isFunction(name, num_args)) {
            script_error("Machine::do_callft(): can't find \"%s\" function with %d arguments\n",
                         name, num_args);
        }
        id = scope->getFunctionID(name, num_args);
    }
    if (getFunction(id).getNumArgs() != num_args) {
        script_error("Machine::do_callft(): bad number of arguments\n");
    }
    int thread = interpreter->add_user_thread(new UserThread(id));
    stack.push().setInt(thread);
}

namespace {

[[noreturn]] void valueError(const char *format, const Variable &value) {
    StringStack<256> info;
    value.getTypeInfo(info);
    script_error(format, info.get());
}

} // namespace

// The constructor pops its arguments; the new object's reference is pushed.
void Machine::new_extern_object(int type, int index) {
    ExternClassBase *registry = interpreter->extern_class(type);
    int id = registry->run_constructor(index, interpreter->stack);
    Variable object;
    object.setExternClass(type, id, registry->get_instance(id));
    interpreter->stack.push().swap(object);
}

// A value of the compiled class calls its own table; a value of a derived class calls through
// the compiled class as its base.
void Machine::do_callecf(int type, int index) {
    ValueStack &stack = interpreter->stack;
    Variable object;
    object.swap(stack.pop());
    if (object.getType() != Variable::EXTERN_CLASS) {
        valueError("Machine::run(): \"%s\" is not an extern class\n", object);
    }
    ExternClassBase *registry = interpreter->extern_class(object.getClassId());
    if (object.getClassId() == type) {
        registry->run_function(object.getObjectId(), object.getSerial(), index, stack);
    } else {
        registry->run_function(object.getObjectId(), object.getSerial(), index,
                               interpreter->extern_class(type)->get_type_info(), stack);
    }
}

void Machine::do_callccd(int scope_id, int count) {
    Variable name;
    name.swap(interpreter->stack.pop());
    const char *text = name.getStringSafe();
    int type = interpreter->getExternClassID(text);
    if (type != -1) {
        ExternClassBase *registry = interpreter->extern_class(type);
        int index = registry->get_constructor(count);
        if (registry->get_constructor_num_args(index) != count) {
            script_error("Machine::do_callccd(): can't find \"%s\" constructor with %d arguments\n",
                         text, count);
        }
        new_extern_object(type, index);
        return;
    }
    NameSpace *scope = interpreter->scopes[scope_id];
    if (scope->isClass(text)) {
        new_user_object(scope->getClassID(text), count);
        return;
    }
    script_error("Machine::do_callccd(): can't find \"%s\" class\n", text);
}

// [args..., callee, object]: the callee names a method or gives its index.
void Machine::do_callcfd(int count) {
    ValueStack &stack = interpreter->stack;
    Variable object, callee;
    object.swap(stack.pop());
    callee.swap(stack.pop());
    if (object.getType() == Variable::USER_CLASS) {
        call_method_dynamic(object, callee, count);
        return;
    }
    if (object.getType() != Variable::EXTERN_CLASS) {
        valueError("Machine::do_callcfd(): \"%s\" is not a suitable class\n", object);
    }
    ExternClassBase *registry = interpreter->extern_class(object.getClassId());
    int index = 0;
    if (callee.getType() == Variable::INT) {
        index = callee.getInt();
        if (count == -1 && push_array_arguments(stack.pop().getIntSafe()) !=
                               registry->get_function_num_args(index)) {
            script_error("Machine::do_callcfd(): bad number of arguments\n");
        }
    } else {
        const char *name = callee.getStringSafe();
        if (!registry->is_function(name)) {
            script_error("Machine::do_callcfd(): can't find \"%s\" function with %d arguments\n",
                         name, count);
        }
        int num_args = count == -1 ? push_array_arguments(stack.pop().getIntSafe()) : count;
        index = registry->get_function(name, num_args);
        // The lookup also answers a function whose missing arguments have defaults, which only
        // the compiler fills in: here the stack holds exactly num_args values.
        if (registry->get_function_num_args(index) != num_args) {
            script_error("Machine::do_callcfd(): can't find \"%s\" function with %d arguments\n",
                         name, num_args);
        }
        if (hasFurtherArguments(registry->get_function_args(index).get())) {
            insert_no_further_arguments(num_args);
        }
    }
    registry->run_function(object.getObjectId(), object.getSerial(), index, stack);
}

// Deleting nothing (int 0, a null reference) is allowed; a bound object is deleted by its class.
void Machine::do_callcd() {
    Variable value;
    value.swap(interpreter->stack.pop());
    int type = value.getType();
    bool object = type == Variable::USER_CLASS || type == Variable::EXTERN_CLASS;
    if ((type == Variable::INT && value.getInt() == 0) || (object && value.getObjectId() == -1)) {
        return;
    }
    if (type == Variable::EXTERN_CLASS) {
        interpreter->extern_class(value.getClassId())
            ->destructor(value.getObjectId(), value.getSerial(), interpreter);
        return;
    }
    UserClass *user_class = type == Variable::USER_CLASS
                                ? interpreter->getUserClass(value.getClassId())
                                : nullptr;
    if (user_class != nullptr) {
        user_class->runDestructor(value.getObjectId(), value.getSerial());
        return;
    }
    valueError("Machine::do_callcd(): \"%s\" is not a suitable class\n", value);
}

int Machine::do_gotod() {
    Variable name;
    name.swap(interpreter->stack.pop());
    auto *label = interpreter->labels.find(name.getStringSafe());
    if (label == nullptr) {
        script_error("Machine::do_gotod(): can't find \"%s\" label\n", name.getStringSafe());
    }
    return label->data;
}

// The next call of the function resumes after the yield.
void Machine::do_return(int function, int resume_address) {
    interpreter->scopes[function & 0xffff]->getFunctionAddresses()[function >> 16] = resume_address;
}
