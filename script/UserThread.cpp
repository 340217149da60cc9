// Script threads: their creation from a thread() call, the exchange of their locals with the
// function's body scope around every run, and their saved form.

#include "script/UserThread.h"

#include "corelib/Stream.h"
#include "script/Interpreter.h"
#include "script/Machine.h"
#include "script/NameSpace.h"
#include "script/ScriptError.h"

UserThread::UserThread(int function) : interpreter(Interpreter::get()), function(function) {
    NameSpace *scope = interpreter->getScope(function & 0xffff);
    address = scope->getFunctionAddresses()[function >> 16];
    ValueStack &stack = interpreter->getStack();
    arguments.resize(scope->getFunction(function >> 16).getNumArgs());
    for (int i = arguments.size() - 1; i >= 0; i--) {
        arguments[i].swap(stack.pop());
    }
    Vector<Variable *> locals = getLocals();
    values.resize(locals.size());
    for (int i = 0; i < locals.size(); i++) {
        values[i] = *locals[i];
    }
}

UserThread::UserThread() : interpreter(Interpreter::get()) {}

Vector<Variable *> UserThread::getLocals() const {
    Vector<Variable *> locals;
    NameSpace *body = interpreter->getScope(function & 0xffff)->getFunction(function >> 16).scope;
    if (body != nullptr) {
        body->collectVariables(locals);
    }
    return locals;
}

// The body scope's values and the thread's change places, so resume and suspend are the same
// step, and the value stack is not touched.
void UserThread::exchange() {
    Vector<Variable *> locals = getLocals();
    if (locals.size() != values.size()) {
        script_error("UserThread::resume(): bad number of values %d\n", values.size());
    }
    for (int i = 0; i < locals.size(); i++) {
        locals[i]->swap(values[i]);
    }
}

void UserThread::resume() {
    exchange();
    running++;
}

void UserThread::suspend() {
    running--;
    exchange();
}

// The call record names the thread while its code runs, so a wait files its frames under it.
int UserThread::start(int id) {
    if (address == -1) {
        return 0;
    }
    ValueStack &stack = interpreter->getStack();
    for (Variable &argument : arguments) {
        stack.push().swap(argument);
    }
    arguments.destroy();
    int start_address = address;
    address = -1;
    Interpreter::CallRecord saved = interpreter->getCallRecord();
    Interpreter::CallRecord &call = interpreter->getCallRecord();
    call.thread = id;
    call.wait = 0;
    resume();
    try {
        interpreter->getMachine()->run(start_address, function, Machine::ENTRY);
    } catch (...) {
        suspend();
        throw;
    }
    suspend();
    int finished = !call.wait;
    if (call.wait) {
        interpreter->getWaits().append(Interpreter::SuspendedFrame());
    }
    stack.pop();
    call.thread = saved.thread;
    call.wait = saved.wait;
    return finished;
}

void UserThread::check() const {
    int scope = function & 0xffff;
    int index = function >> 16;
    if (function < 0 || scope >= interpreter->getNumScopes() ||
        index >= interpreter->getScope(scope)->getNumFunctions()) {
        script_error("UserThread::restoreState(): bad function id %d\n", function);
    }
    // The arguments wait for the first run only.
    int num_args =
        address != -1 ? interpreter->getScope(scope)->getFunction(index).getNumArgs() : 0;
    if (arguments.size() != num_args) {
        script_error("UserThread::restoreState(): bad number of arguments %d\n", arguments.size());
    }
    if (getLocals().size() != values.size()) {
        script_error("UserThread::restoreState(): bad number of values %d\n", values.size());
    }
}

void UserThread::saveState(Stream *s) const {
    s->writeInt(function);
    s->writeInt(address);
    Variable::saveValues(s, arguments);
    Variable::saveValues(s, values);
}

void UserThread::restoreState(Stream *s) {
    function = s->readInt();
    address = s->readInt();
    Variable::restoreValues(s, arguments);
    Variable::restoreValues(s, values);
}
