#include "flash/FlashInterpreter.h"

#include "corelib/Log.h"
#include "corelib/LogLimit.h"
#include "corelib/String.h"
#include "corelib/Timer.h"
#include "flash/Flash.h"
#include "flash/FlashAction.h"
#include "flash/FlashContext.h"
#include "flash/FlashObject.h"
#include "flash/FlashObjectFunction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

FlashInterpreter::FlashInterpreter(Flash *movie)
    : movie(movie), stack(new FlashVariable[STACK_SIZE]) {}

FlashInterpreter::~FlashInterpreter() {
    delete[] stack;
}

FlashVariable &FlashInterpreter::overflow() {
    Log::error("FlashInterpreter::runActions(): stack overflow\n");
    // A scratch slot past the stack takes the dropped value, released at the next overflow or
    // with the stack.
    dropped = FlashVariable();
    return dropped;
}

FlashVariable FlashInterpreter::underflow() {
    Log::error("FlashInterpreter::runActions(): stack underflow\n");
    return FlashVariable();
}

FlashVariable &FlashInterpreter::emptyTop() {
    Log::error("FlashInterpreter::runActions(): stack underflow\n");
    stack[0] = FlashVariable();
    stack_top = 1;
    return stack[0];
}

namespace {

const FlashVariable NO_ENTRY;

// What a Push argument stands for: a register or a pool entry (undefined out of range), else the
// argument itself.
const FlashVariable &pushed(const FlashVariable &value, const Vector<FlashVariable> &registers,
                            const Vector<FlashVariable> &pool) {
    int n = value.getInt();
    if (value.getType() == FlashVariable::TYPE_REGISTER)
        return n >= 0 && n < registers.size() ? registers[n] : NO_ENTRY;
    if (value.getType() == FlashVariable::TYPE_CONSTANT)
        return n >= 0 && n < pool.size() ? pool[n] : NO_ENTRY;
    return value;
}

} // namespace

template <FlashInterpreter::Operation operation>
void FlashInterpreter::operate() {
    if (stack_top < 2)
        fillOperands();
    FlashVariable &a = stack[stack_top - 2];
    FlashVariable &b = stack[stack_top - 1];
    a = operation(a, b);
    spendText(a);
    drop();
}

// A binary action on fewer than two values: the missing deeper ones are undefined, each logged
// as the pop that finds nothing.
void FlashInterpreter::fillOperands() {
    while (stack_top < 2) {
        Log::error("FlashInterpreter::runActions(): stack underflow\n");
        for (int i = stack_top; i > 0; i--)
            stack[i] = std::move(stack[i - 1]);
        stack[0] = FlashVariable();
        stack_top++;
    }
}

int FlashInterpreter::popCount() {
    int count = pop().getIntSafe();
    if (count < 0)
        return 0;
    return count > stack_top ? stack_top : count;
}

// Pops the count and that many values (the first popped is argument 0).
void FlashInterpreter::popArguments(Vector<FlashVariable> &values) {
    int count = popCount();
    values.clear();
    for (int i = 0; i < count; i++)
        values.append(pop());
}

void FlashInterpreter::runEntry(FlashVariable &result, FlashContext *context,
                                const FlashRef<FlashActionList> &actions,
                                const Vector<FlashVariable> *values) {
    int entry_top = stack_top;
    bool outermost = depth == 0;
    if (outermost) {
        if (frame_records_left <= 0) {
            result = FlashVariable();
            return;
        }
        records_left = std::min<long long>(MAX_RECORDS, frame_records_left);
        frame_records_left -= records_left;
        stopped = false;
    }
    // A list looping over a bad record would write a line per pass.
    std::optional<LogLimit> limit;
    if (outermost)
        limit.emplace(
            Flash::LOG_REPEATS,
            "FlashInterpreter::runActions(): %d more errors of the list are not logged\n");
    if (values) {
        runFunction(result, context, actions, *values);
    } else {
        // A list the player runs is no part of a call that may be running in the context.
        FlashLocals *outer = context->setLocals(nullptr);
        runActions(result, context, actions);
        context->setLocals(outer);
    }
    // A list that popped below the values it found cannot give them back.
    while (stack_top > entry_top)
        stack[--stack_top] = FlashVariable();
    if (outermost) {
        frame_records_left += std::max(records_left, 0LL);
        stopped = false;
    }
}

void FlashInterpreter::runActions(FlashVariable &result, FlashContext *context,
                                  const FlashRef<FlashActionList> &actions) {
    result = FlashVariable();
    if (!actions || context == nullptr || stopped)
        return;
    if (depth >= MAX_DEPTH) {
        Log::error("FlashInterpreter::runActions(): recursion is too deep\n");
        return;
    }
    // The list stays alive while it runs, even when a record drops the last other reference.
    FlashRef<FlashActionList> list = actions;
    depth++;
    run(result, context, list.get());
    depth--;
    if (stopped)
        result = FlashVariable();
}

int FlashInterpreter::walk(FlashActionList *list, int position, int offset, Branch &last,
                           const char *error) {
    int from = position, from_offset = offset;
    int count = list->getNumRecords();
    while (offset < 0 && position > 0) {
        position--;
        offset += list->getRecord(position).getSize();
    }
    if (offset > 0) {
        while (position < count) {
            offset -= list->getRecord(position).getSize();
            position++;
            if (offset <= 0)
                break;
        }
    }
    if (offset != 0)
        Log::error(error, offset);
    else
        last = {from, from_offset, position};
    return position;
}

FlashObject *FlashInterpreter::findClip(FlashContext *context) {
    FlashRef<FlashObject> object = context->getObject(context->getTarget());
    while (object && object->getType() != FlashObject::TYPE_SPRITE)
        object = object->getParent();
    // The clip's display parent keeps it alive while the record runs.
    return object.get();
}

void FlashInterpreter::runClip(FlashContext *context, const char *name) {
    FlashRef<FlashObject> clip(findClip(context));
    FlashVariable dropped;
    if (clip)
        clip->runFunction(dropped, name, context);
}

void FlashInterpreter::runClip(FlashContext *context, const char *name,
                               const FlashVariable &argument) {
    FlashRef<FlashObject> clip(findClip(context));
    FlashVariable dropped;
    if (clip)
        clip->runFunction(dropped, name, context, argument);
}

void FlashInterpreter::pushMemberNames(const FlashRef<FlashObject> &object) {
    push(FlashVariable::makeNull());
    if (!object)
        return;
    Vector<String> names;
    object->getMemberNames(names);
    for (const String &name : names)
        push(FlashVariable(name));
}

void FlashInterpreter::extend(FlashObject *subclass, FlashObject *superclass) {
    FlashRef<FlashObject> prototype;
    if (superclass && superclass->getType() == FlashObject::TYPE_FUNCTION) {
        FlashVariable value(superclass->getSelf());
        prototype = FlashRef<FlashObject>(new FlashObjectFunction(movie, value.getActionsSafe()));
        prototype->setPrototype(superclass->getPrototype());
    } else if (superclass) {
        prototype = superclass->getSelf();
    }
    if (subclass)
        subclass->setPrototype(prototype);
}

/******************************************************************************\
*
* Functions
*
\******************************************************************************/

FlashRef<FlashActionList> FlashInterpreter::defineBody(FlashContext *context, FlashActionList *list,
                                                       int &position, const char *error) {
    const FlashAction &header = list->getRecord(position - 1);
    FlashRef<FlashActionList> body(new FlashActionList());
    body->setHeader(header);
    body->setOwner(context->getObject()->getSelf());
    body->getPool() = list->getPool();
    int size = header.getArgument(header.getNumArguments() - 1).getIntSafe();
    while (size > 0 && position < list->getNumRecords()) {
        const FlashAction &record = list->getRecord(position++);
        body->getRecords().append(record);
        size -= record.getSize();
    }
    if (size != 0)
        Log::error(error, size);
    return body;
}

void FlashInterpreter::defineFunction(FlashContext *context,
                                      const FlashRef<FlashActionList> &body) {
    FlashVariable function(FlashRef<FlashObject>(new FlashObjectFunction(movie, body)));
    StringStack<256> name = body->getHeader().getArgument(0).getStringSafe();
    if (name.empty())
        push(function);
    else
        context->setVariable(name.get(), function);
}

int FlashInterpreter::do_define_function(FlashContext *context, FlashActionList *list,
                                         int position) {
    FlashRef<FlashActionList> body = defineBody(
        context, list, position, "FlashInterpreter::do_define_function(): bad function size %d\n");
    defineFunction(context, body);
    return position;
}

int FlashInterpreter::do_define_function2(FlashContext *context, FlashActionList *list,
                                          int position) {
    FlashRef<FlashActionList> body = defineBody(
        context, list, position, "FlashInterpreter::do_define_function2(): bad function size %d\n");
    const FlashAction &header = body->getHeader();
    int count = header.getArgument(2).getIntSafe();
    int flags = header.getArgument(3).getIntSafe();
    int flags2 = header.getArgument(4).getIntSafe();
    Vector<FlashVariable> &registers = body->getRegisters();
    registers.resize(count);
    // _root, _parent and _global are read now, in the defining context.
    int i = (flags & 0x01) && count > 1 ? 2 : 1;
    if ((flags & 0x04) && i < count)
        i++;
    if ((flags & 0x10) && i < count)
        i++;
    if ((flags & 0x40) && i < count)
        context->getVariable("_root", registers[i++]);
    if ((flags & 0x80) && i < count)
        context->getVariable("_parent", registers[i++]);
    if ((flags2 & 0x01) && i < count)
        context->getVariable("_global", registers[i]);
    defineFunction(context, body);
    return position;
}

void FlashInterpreter::bindArguments(FlashContext *context, FlashActionList *list,
                                     const Vector<FlashVariable> &values, FlashLocals &locals) {
    const FlashAction &header = list->getHeader();
    auto argument = [&](int i) { return i < values.size() ? values[i] : FlashVariable(); };
    auto local = [&](int i) -> FlashVariable & {
        return locals.append(String(header.getArgument(i).getStringSafe().get()))->data;
    };
    if (header.getCode() == FlashAction::DEFINE_FUNCTION) {
        int count = header.getArgument(1).getIntSafe();
        for (int i = 0; i < count; i++)
            local(2 + i) = argument(i);
    } else if (header.getCode() == FlashAction::DEFINE_FUNCTION2) {
        Vector<FlashVariable> &registers = list->getRegisters();
        int count = header.getArgument(1).getIntSafe();
        for (int i = 0; i < count; i++) {
            int r = header.getArgument(5 + 2 * i).getIntSafe();
            if (r > 0 && r < registers.size())
                registers[r] = argument(i);
            else
                local(6 + 2 * i) = argument(i);
        }
        int flags = header.getArgument(3).getIntSafe();
        int i = 1;
        if ((flags & 0x01) && registers.size() > 1) {
            registers[1] = FlashVariable(context->getThis());
            i = 2;
        }
        if ((flags & 0x04) && i < registers.size())
            i++;
        if ((flags & 0x10) && i < registers.size())
            registers[i] = FlashVariable(context->getSuper());
    }
}

void FlashInterpreter::runFunction(FlashVariable &result, FlashContext *context,
                                   const FlashRef<FlashActionList> &actions,
                                   const Vector<FlashVariable> &values) {
    result = FlashVariable();
    if (context == nullptr) {
        Log::error("FlashInterpreter::runFunction(): context is NULL\n");
        return;
    }
    if (!actions || stopped)
        return;
    if (depth >= MAX_DEPTH) {
        Log::error("FlashInterpreter::runActions(): recursion is too deep\n");
        return;
    }
    FlashRef<FlashActionList> list = actions;
    FlashLocals locals;
    bindArguments(context, list.get(), values, locals);
    FlashLocals *outer = context->setLocals(&locals);
    runActions(result, context, list);
    context->setLocals(outer);
}

void FlashInterpreter::callIn(FlashVariable &result, const FlashRef<FlashActionList> &actions,
                              const FlashRef<FlashObject> &self, const FlashRef<FlashObject> &super,
                              const Vector<FlashVariable> &values) {
    FlashContext *target = actions->getContext();
    if (target == nullptr) {
        result = FlashVariable();
        Log::error("FlashInterpreter::runFunction(): context is NULL\n");
        return;
    }
    // The clip that owns the context stays alive through the call.
    FlashRef<FlashObject> owner = actions->getOwner();
    FlashRef<FlashObject> saved_this = target->getThis();
    FlashRef<FlashObject> saved_super = target->getSuper();
    target->setThis(self);
    target->setSuper(super);
    runFunction(result, target, actions, values);
    target->setThis(saved_this);
    target->setSuper(saved_super);
}

void FlashInterpreter::do_call_function(FlashContext *context) {
    StringStack<256> name = pop().getStringSafe();
    Vector<FlashVariable> values;
    popArguments(values);
    FlashVariable result;
    FlashVariable function;
    if (context->isFunction(name.get(), values.size())) {
        context->runFunction(result, name.get(), values);
    } else if (context->getVariable(name.get(), function) && function.isObject() &&
               function.getObject()->getType() == FlashObject::TYPE_FUNCTION) {
        FlashRef<FlashActionList> actions = function.getActionsSafe();
        if (actions)
            callIn(result, actions, context->getObject()->getSelf(), FlashRef<FlashObject>(),
                   values);
    } else {
        Log::error("FlashInterpreter::do_call_function(): can't run \"%s\" function\n", name.get());
    }
    pushSlot() = std::move(result);
}

void FlashInterpreter::do_call_method(FlashContext *context) {
    FlashVariable name = pop();
    FlashRef<FlashObject> object = pop().getObjectSafe(movie);
    Vector<FlashVariable> values;
    popArguments(values);
    FlashVariable result;
    StringStack<256> text = name.getStringSafe();
    if (!object) {
        Log::error(
            "FlashInterpreter::do_call_method(): can't run \"%s\" function, object is NULL\n",
            text.get());
    } else if (!name.isUndefined() && !text.empty()) {
        FlashVariable method;
        // The nearest prototype holding the name decides, whatever the value.
        object->findPrototype([&](FlashObject *link) {
            return link->isMember(text.get()) && link->getMember(text.get(), method);
        });
        if (!method.isObject() && object->isMember(text.get()))
            object->getMember(text.get(), method);
        if (!method.isObject()) {
            object->runFunction(result, text.get(), context, values);
        } else if (FlashRef<FlashActionList> actions = method.getActionsSafe()) {
            const FlashRef<FlashObject> &self = context->getThis();
            bool through_super = self && self->isPrototypeAncestor(object.get());
            callIn(result, actions, through_super ? self : object, object->getPrototype(), values);
        } else {
            Log::error(
                "FlashInterpreter::do_call_method(): can't run \"%s\" function, actions is NULL\n",
                text.get());
        }
    } else if (object->getType() == FlashObject::TYPE_FUNCTION) {
        FlashRef<FlashActionList> actions =
            static_cast<FlashObjectFunction *>(object.get())->getActions();
        if (actions) {
            const FlashRef<FlashObject> &super = context->getSuper();
            callIn(result, actions, context->getThis(),
                   super ? super->getPrototype() : FlashRef<FlashObject>(), values);
        } else {
            Log::error("FlashInterpreter::do_call_method(): can't run function, actions is NULL\n");
        }
    } else if (object->getType() == FlashObject::TYPE_SPRITE) {
        result = FlashVariable(object);
    } else {
        Log::error("FlashInterpreter::do_call_method(): can't run function, bad object\n");
    }
    pushSlot() = std::move(result);
}

FlashRef<FlashObject> FlashInterpreter::construct(FlashContext *context,
                                                  const FlashRef<FlashObject> &constructor,
                                                  const Vector<FlashVariable> &values) {
    FlashRef<FlashActionList> actions =
        static_cast<FlashObjectFunction *>(constructor.get())->getActions();
    FlashRef<FlashObject> instance(movie->getVersion() < 7 ? new FlashObjectFunction(movie, actions)
                                                           : new FlashObject(movie));
    instance->setPrototype(constructor->getPrototype());
    if (actions) {
        FlashVariable dropped;
        context->callActions(dropped, actions, instance, values);
    }
    return instance;
}

void FlashInterpreter::do_new_object(FlashContext *context) {
    FlashVariable name = pop();
    Vector<FlashVariable> values;
    popArguments(values);
    pushSlot() = FlashVariable(context->createObject(name.getStringSafe().get(), values));
}

void FlashInterpreter::do_new_method(FlashContext *context) {
    StringStack<256> name = pop().getStringSafe();
    FlashRef<FlashObject> object = pop().getObjectSafe(movie);
    Vector<FlashVariable> values;
    popArguments(values);
    FlashVariable result;
    FlashRef<FlashObject> constructor = object;
    if (object && !name.empty()) {
        FlashVariable member;
        object->getMember(name.get(), member);
        constructor = member.isObject() ? member.getObject() : FlashRef<FlashObject>();
    }
    if (!object)
        Log::error(
            "FlashInterpreter::do_new_method(): can't create \"%s\" object, object is NULL\n",
            name.get());
    else if (!constructor || constructor->getType() != FlashObject::TYPE_FUNCTION)
        Log::error(
            "FlashInterpreter::do_new_method(): can't create \"%s\" object, bad constructor\n",
            name.get());
    else
        result = FlashVariable(construct(context, constructor, values));
    pushSlot() = std::move(result);
}

namespace {

// The SWF 4 substring: the first character is number 1 (an index below 1 starts there too) and
// a negative count takes the rest of the text.
StringStack<256> flashSubstr(const char *text, int number, int count, bool utf8) {
    int length = utf8 ? String::utf8strlen(text) : int(strlen(text));
    int index = number < 1 ? 0 : number - 1;
    if (index >= length)
        return StringStack<256>("");
    if (count < 0 || count > length - index)
        count = length - index;
    return utf8 ? String::utf8substr(text, index, count) : String::substr(text, index, count);
}

bool isInstanceOf(FlashObject *object, FlashObject *constructor) {
    if (!object || !constructor || !constructor->getPrototype())
        return false;
    const FlashObject *prototype = constructor->getPrototype().get();
    if (prototype == object)
        return true;
    return object->findPrototype([&](const FlashObject *link) { return link == prototype; }) !=
           nullptr;
}

} // namespace

// The records the loop does not run itself: the position to go on from, or END_RUN.
int FlashInterpreter::runRecord(FlashVariable &result, FlashContext *context, FlashActionList *list,
                                const FlashAction &action, int position) {
    int code = action.getCode();
    switch (code) {
    case 0x00:
        return END_RUN;
    case 0x04:
        runClip(context, "nextFrame");
        break;
    case 0x05:
        runClip(context, "prevFrame");
        break;
    case 0x06:
        runClip(context, "play");
        break;
    case 0x07:
        runClip(context, "stop");
        break;
    case 0x08:
    case 0x09:
    case 0x28:
    case 0x83:
    case 0x8a:
        break;
    case 0x0e:
    case 0x0f: {
        float b = pop().getFloatSafe();
        float a = pop().getFloatSafe();
        pushSlot() = FlashVariable(code == 0x0e ? a == b : a < b);
        break;
    }
    case 0x10:
    case 0x11: {
        bool b = pop().getBoolSafe();
        bool a = pop().getBoolSafe();
        pushSlot() = FlashVariable(code == 0x10 ? a && b : a || b);
        break;
    }
    case 0x13:
    case 0x29:
    case 0x68: {
        FlashVariable b = pop();
        FlashVariable a = pop();
        int order = strcmp(a.getStringSafe().get(), b.getStringSafe().get());
        pushSlot() = FlashVariable(code == 0x13   ? order == 0
                                   : code == 0x29 ? order < 0
                                                  : order > 0);
        break;
    }
    case 0x14:
        top() = FlashVariable(top().getStringSafe().size());
        break;
    case 0x31:
        top() = FlashVariable(String::utf8strlen(top().getStringSafe().get()));
        break;
    case 0x15:
    case 0x35: {
        int length = pop().getIntSafe();
        int index = pop().getIntSafe();
        FlashVariable text = pop();
        pushSlot() =
            FlashVariable(flashSubstr(text.getStringSafe().get(), index, length, code == 0x35));
        break;
    }
    case 0x18:
        top() = FlashVariable(top().getIntSafe());
        break;
    case 0x1c: {
        FlashVariable name = pop();
        FlashVariable value;
        context->getVariable(name.getStringSafe().get(), value);
        pushSlot() = std::move(value);
        break;
    }
    case 0x1d:
    case 0x3c: {
        FlashVariable value = pop();
        FlashVariable name = pop();
        context->setVariable(name.getStringSafe().get(), value);
        break;
    }
    case 0x20:
        context->setTarget(pop().getStringSafe().get());
        break;
    case 0x21: {
        FlashVariable b = pop();
        FlashVariable a = pop();
        StringStack<256> text = a.getStringSafe();
        text += b.getStringSafe();
        spendText(pushSlot() = FlashVariable(text));
        break;
    }
    case 0x22: {
        int index = pop().getIntSafe();
        FlashRef<FlashObject> object = context->getObject(pop().getStringSafe().get());
        FlashVariable value;
        if (object)
            object->getProperty(index, value);
        pushSlot() = std::move(value);
        break;
    }
    case 0x23: {
        FlashVariable value = pop();
        int index = pop().getIntSafe();
        FlashRef<FlashObject> object = context->getObject(pop().getStringSafe().get());
        if (object)
            object->setProperty(index, value);
        break;
    }
    case 0x24: {
        int clone_depth = pop().getIntSafe();
        FlashVariable name = pop();
        FlashRef<FlashObject> source = context->getObject(pop().getStringSafe().get());
        FlashRef<FlashObject> parent = source ? source->getParent() : FlashRef<FlashObject>();
        if (!source)
            Log::error(
                "FlashInterpreter::runActions(): can't clone \"%s\" object, object is NULL\n",
                name.getStringSafe().get());
        else if (!parent || parent->getType() != FlashObject::TYPE_SPRITE)
            Log::error("FlashInterpreter::runActions(): can't clone \"%s\" object, bad parent\n",
                       name.getStringSafe().get());
        else {
            // The clip's own duplicateMovieClip makes the copy under its parent.
            Vector<FlashVariable> clone;
            clone.append(name);
            clone.append(FlashVariable(clone_depth));
            FlashVariable dropped;
            source->runFunction(dropped, "duplicateMovieClip", context, clone);
        }
        break;
    }
    case 0x25: {
        FlashRef<FlashObject> object = context->getObject(pop().getStringSafe().get());
        FlashRef<FlashObject> parent = object ? object->getParent() : FlashRef<FlashObject>();
        if (!object)
            Log::error("FlashInterpreter::runActions(): can't remove object, object is NULL\n");
        else if (!parent || parent->getType() != FlashObject::TYPE_SPRITE)
            Log::error("FlashInterpreter::runActions(): can't remove object, bad parent\n");
        else {
            FlashVariable dropped;
            object->runFunction(dropped, "removeMovieClip", context);
        }
        break;
    }
    case 0x26:
        Log::error("%s\n", pop().getStringSafe().get());
        break;
    case 0x27:
        pop();
        pop();
        if (pop().getBoolSafe()) {
            for (int i = 0; i < 4; i++)
                pop();
        }
        break;
    case 0x30: {
        int maximum = top().getIntSafe();
        top() = FlashVariable(maximum > 0 ? rand() % maximum : 0);
        break;
    }
    case 0x32: {
        StringStack<256> text = top().getStringSafe();
        top() = FlashVariable(int((signed char)text.get()[0]));
        break;
    }
    case 0x33: {
        char text[2] = {char(top().getIntSafe() & 0xff), 0};
        top() = FlashVariable(text);
        break;
    }
    case 0x34:
        pushSlot() = FlashVariable(int(Timer::getTime() / 1000));
        break;
    case 0x36: {
        unsigned int point = 0;
        String::utf8ToUnicode(top().getStringSafe().get(), point);
        top() = FlashVariable(int(point));
        break;
    }
    case 0x37: {
        unsigned int points[2] = {(unsigned int)top().getIntSafe(), 0};
        top() = FlashVariable(String::unicodeToUtf8(points));
        break;
    }
    case 0x3a: {
        FlashVariable name = pop();
        FlashRef<FlashObject> object = pop().getObjectSafe(movie);
        pushSlot() = FlashVariable(object && object->removeMember(name.getStringSafe().get()) != 0);
        break;
    }
    case 0x3b:
        top() = FlashVariable(context->deleteVariable(top().getStringSafe().get()) != 0);
        break;
    case 0x9b:
        position = do_define_function(context, list, position);
        break;
    case 0x8e:
        position = do_define_function2(context, list, position);
        break;
    case 0x3e:
        result = pop();
        return END_RUN;
    case 0x3f: {
        double b = pop().getDoubleSafe();
        double a = pop().getDoubleSafe();
        pushSlot() = FlashVariable(std::fmod(a, b));
        break;
    }
    case 0x41: {
        StringStack<256> name = pop().getStringSafe();
        if (!context->isVariable(name.get()))
            context->setVariable(name.get(), FlashVariable());
        break;
    }
    case 0x42: {
        popArguments(arguments);
        pushSlot() = FlashVariable(context->createObject("Array", arguments));
        break;
    }
    case 0x43: {
        int members = pop().getIntSafe();
        members = members < 0 ? 0 : members > stack_top / 2 ? stack_top / 2 : members;
        FlashRef<FlashObject> object = context->createObject("Object", Vector<FlashVariable>());
        for (int i = 0; i < members; i++) {
            FlashVariable value = pop();
            StringStack<256> name = pop().getStringSafe();
            if (object)
                object->setMember(name.get(), value);
        }
        pushSlot() = FlashVariable(object);
        break;
    }
    case 0x44:
        top() = FlashVariable(top().getTypeName());
        break;
    case 0x45: {
        FlashRef<FlashObject> object = pop().getObjectSafe(movie);
        if (object)
            pushSlot() = FlashVariable(object->getName());
        break;
    }
    case 0x46: {
        FlashVariable value;
        context->getVariable(pop().getStringSafe().get(), value);
        pushMemberNames(value.getObjectSafe(movie));
        break;
    }
    case 0x55:
        pushMemberNames(pop().getObjectSafe(movie));
        break;
    case 0x4a:
        top() = FlashVariable(top().getDoubleSafe());
        break;
    case 0x4b:
        top() = FlashVariable(top().getStringSafe());
        break;
    case 0x4d: {
        FlashVariable b = pop();
        FlashVariable a = pop();
        pushSlot() = std::move(b);
        pushSlot() = std::move(a);
        break;
    }
    case 0x4e: {
        StringStack<256> name = pop().getStringSafe();
        FlashRef<FlashObject> object = pop().getObjectSafe(movie);
        FlashVariable value;
        if (object)
            object->getMember(name.get(), value);
        pushSlot() = std::move(value);
        break;
    }
    case 0x4f: {
        FlashVariable value = pop();
        StringStack<256> name = pop().getStringSafe();
        FlashRef<FlashObject> object = pop().getObjectSafe(movie);
        if (object)
            object->setMember(name.get(), value);
        break;
    }
    case 0x54: {
        FlashRef<FlashObject> constructor = pop().getObjectSafe(movie);
        FlashRef<FlashObject> object = pop().getObjectSafe(movie);
        pushSlot() = FlashVariable(isInstanceOf(object.get(), constructor.get()));
        break;
    }
    case 0x60:
    case 0x61:
    case 0x62:
    case 0x63:
    case 0x64:
    case 0x65: {
        int b = pop().getIntSafe();
        int a = pop().getIntSafe();
        int value = code == 0x60   ? a & b
                    : code == 0x61 ? a | b
                    : code == 0x62 ? a ^ b
                    : code == 0x63 ? int(unsigned(a) << (b & 31))
                    : code == 0x64 ? a >> (b & 31)
                                   : int(unsigned(a) >> (b & 31));
        pushSlot() = FlashVariable(value);
        break;
    }
    case 0x69: {
        FlashRef<FlashObject> superclass = pop().getObjectSafe(movie);
        FlashRef<FlashObject> subclass = pop().getObjectSafe(movie);
        extend(subclass.get(), superclass.get());
        break;
    }
    case 0x81:
        runClip(context, "setFrame", FlashVariable(action.getArgument(0).getIntSafe()));
        runClip(context, "stop");
        break;
    case 0x88: {
        Vector<FlashVariable> &pool = list->getPool();
        int entries = action.getArgument(0).getIntSafe();
        entries = entries < 0 ? 0 : entries;
        pool.resize(entries);
        for (int i = 0; i < entries; i++)
            pool[i] = action.getArgument(i + 1);
        break;
    }
    case 0x8b:
        context->setTarget(action.getArgument(0).getStringSafe().get());
        break;
    case 0x8c:
        runClip(context, "setFrame", action.getArgument(0));
        break;
    case 0x8d:
        pop();
        break;
    case 0x9a:
        pop();
        pop();
        break;
    case 0x9e: {
        FlashVariable frame = pop();
        FlashRef<FlashObject> object = context->getObject(context->getTarget());
        FlashVariable dropped;
        if (object)
            object->runFunction(dropped, "setFrame", context, frame);
        break;
    }
    case 0x9f: {
        FlashVariable frame = pop();
        int flags = action.getArgument(0).getIntSafe();
        if (flags & 0x02)
            frame = FlashVariable::add(frame, FlashVariable(action.getArgument(1).getIntSafe()));
        runClip(context, "setFrame", frame);
        runClip(context, flags & 0x01 ? "play" : "stop");
        break;
    }
    default:
        Log::error("FlashInterpreter::runActions(): unknown action 0x%02x\n", code);
        break;
    }
    return position;
}

void FlashInterpreter::run(FlashVariable &result, FlashContext *context, FlashActionList *list) {
    Vector<FlashVariable> &registers = list->getRegisters();
    if (registers.size() < 4)
        registers.resize(4);
    int count = list->getNumRecords();
    int position = 0;
    Branch last_branch;
    while (position < count) {
        // A stopped entry has spent its budget or lost its movie: every open run ends.
        if (stopped)
            return;
        if (--records_left < 0) {
            if (!stopped)
                Log::error("FlashInterpreter::runActions(): too many actions\n");
            stopped = true;
            return;
        }
        const FlashAction &action = list->getRecord(position++);
        int code = action.getCode();
        switch (code) {
        case 0x0a:
        case 0x0b:
        case 0x0c:
        case 0x0d: {
            long double b = pop().getFloatSafe();
            long double a = pop().getFloatSafe();
            long double value = code == 0x0a   ? a + b
                                : code == 0x0b ? a - b
                                : code == 0x0c ? a * b
                                               : a / b;
            pushSlot() = FlashVariable(float(value));
            break;
        }
        case 0x12:
            top() = FlashVariable(!top().getBoolSafe());
            break;
        case 0x17:
            if (stack_top > 0)
                drop();
            break;
        case 0x3d:
            do_call_function(context);
            break;
        case 0x40:
            do_new_object(context);
            break;
        case 0x52:
            do_call_method(context);
            break;
        case 0x53:
            do_new_method(context);
            break;
        case 0x47:
            operate<FlashVariable::add>();
            break;
        case 0x48:
            operate<FlashVariable::less>();
            break;
        case 0x49:
        case 0x66:
            operate<FlashVariable::equals>();
            break;
        case 0x67:
            operate<FlashVariable::greater>();
            break;
        case 0x4c: {
            FlashVariable copy = top();
            push(copy);
            break;
        }
        case 0x50:
            top().inc();
            break;
        case 0x51:
            top().dec();
            break;
        case 0x87: {
            int number = action.getArgument(0).getIntSafe();
            if (number < 0 || number >= registers.size())
                Log::error("FlashInterpreter::runActions(): bad register %d\n", number);
            else
                registers[number] = top();
            break;
        }
        case 0x96: {
            const Vector<FlashVariable> &pool = list->getPool();
            int values = action.getNumArguments();
            for (int i = 0; i < values; i++)
                push(pushed(action.getArgument(i), registers, pool));
            break;
        }
        case 0x99:
            position = branch(list, position, action.getArgument(0).getIntSafe(), last_branch,
                              "FlashInterpreter::runActions(): bad jump offset %d\n");
            break;
        case 0x9d: {
            bool taken = top().getBoolSafe();
            drop();
            if (taken)
                position = branch(list, position, action.getArgument(0).getIntSafe(), last_branch,
                                  "FlashInterpreter::runActions(): bad if offset %d\n");
            break;
        }
        default:
            position = runRecord(result, context, list, action, position);
            if (position == END_RUN)
                return;
            break;
        }
    }
}
