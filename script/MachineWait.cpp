// Suspension: wait files every frame of its run into the interpreter's waits with what its
// activation owns, and a resumed frame takes its locals back (Machine::enter_first puts back
// the rest).

#include "script/Machine.h"

#include "script/Interpreter.h"
#include "script/ScriptError.h"

#include <utility>

// Innermost frame first, each with the values above its base and its locals; then its
// activation ends as a return would end it, which gives a recursion's caller its locals back
// from the stack. The waited value stays on the stack for the group.
void Machine::do_wait(Frames &frames, int resume_address, Mode mode, int object_depth) {
    if (mode != ENTRY) {
        script_error("Machine::do_wait(): can't wait inside a constructor, destructor, operator, "
                     "method called by name or top-level code\n");
    }
    if (interpreter->objects.getDepth() != object_depth) {
        script_error(
            "Machine::do_wait(): can't wait inside a method or an assignment to a member\n");
    }
    ValueStack &stack = interpreter->stack;
    frames.top().address = resume_address;
    int thread = interpreter->calls.top().thread;
    Variable waited;
    waited.swap(stack.pop());
    for (int d = frames.depth; d >= 0; d--) {
        Frame &frame = frames.frames[d];
        interpreter->waits.append(SuspendedFrame());
        SuspendedFrame &suspended = *interpreter->waits.last();
        suspended.address = frame.address;
        suspended.thread = thread;
        for (int i = frame.base; i < stack.getDepth(); i++) {
            suspended.pending.append(Variable());
            suspended.pending.last()->swap(stack[i]);
        }
        if (frame.base < stack.getDepth()) {
            stack.setDepth(frame.base);
        }
        FunctionDecl *f = frame.function;
        frame.function = nullptr;
        if (f != nullptr) {
            suspended.function = frame.id;
            keep_locals(suspended, f->scope);
            if (--f->depth > 0 && f->scope != nullptr) {
                restore_locals(*f);
            }
        } else if (d == 0) {
            keep_locals(suspended, frames.block);
        }
    }
    stack.push().swap(waited);
    interpreter->calls.top().wait = 1;
}

// Copies: a function that is not running keeps its last locals in the scope, as after a call.
void Machine::keep_locals(SuspendedFrame &suspended, NameSpace *scope) {
    if (scope == nullptr) {
        return;
    }
    suspended.scope = scope->getID();
    Vector<Variable *> locals;
    scope->collectVariables(locals);
    for (const Variable *value : locals) {
        suspended.locals.append(*value);
    }
    Vector<int *> array_ids;
    scope->collectArrayIds(array_ids);
    for (const int *array_id : array_ids) {
        suspended.array_ids.append(*array_id);
    }
}

// Exchanged: the frame's locals go into the scope, and what it held stays with the frame.
void Machine::put_locals(SuspendedFrame &suspended, NameSpace *scope) {
    Vector<Variable *> locals;
    Vector<int *> array_ids;
    if (scope != nullptr) {
        scope->collectVariables(locals);
        scope->collectArrayIds(array_ids);
    }
    if (locals.size() != suspended.locals.size() ||
        array_ids.size() != suspended.array_ids.size()) {
        script_error("Machine::resume(): bad number of locals %d\n", suspended.locals.size());
    }
    for (int i = 0; i < locals.size(); i++) {
        locals[i]->swap(suspended.locals[i]);
    }
    for (int i = 0; i < array_ids.size(); i++) {
        std::swap(*array_ids[i], suspended.array_ids[i]);
    }
}
