/* FlashInterpreter: the stack machine that runs a movie's action lists; one per movie, made
 * when the movie loads. Every context of the movie runs its lists here, and nested runs share
 * the stack.
 *
 * Rules of use:
 * - The stack holds 1024 values and is not cleared between lists: a value a list leaves stays
 *   for the next one. The player's own entries (frame actions, init actions, events) go
 *   through runEntry, which restores the stack top it found; nested runs do not.
 * - A push beyond the last slot is dropped and a pop of the empty stack gives undefined; both
 *   log an error. Counts taken from the stack are cut to the values on it.
 * - Registers belong to the list, so every run of it (recursive ones too) sees the same ones;
 *   named parameters belong to the call, so each run sees its own arguments.
 * - Runs nest at most 256 deep. One entry runs at most MAX_RECORDS records and the entries of
 *   one frame (from one beginFrame to the next) MAX_FRAME_RECORDS in all; past either every
 *   open run returns undefined, and once the frame's are spent its further entries run
 *   nothing. Natives that copy or walk many elements spend a record per element (spend).
 * - One entry logs each error at most Flash::LOG_REPEATS times, then counts the rest in one
 *   error when it ends.
 */

#pragma once

#include "corelib/Vector.h"
#include "corelib/VectorStack.h"
#include "flash/FlashContext.h"
#include "flash/FlashRef.h"
#include "flash/FlashVariable.h"

class Flash;
class FlashAction;
class FlashActionList;
class FlashObject;

class FlashInterpreter {
public:
    enum {
        STACK_SIZE = 1024,
        MAX_DEPTH = 256,
        MAX_RECORDS = 1 << 20,
        MAX_FRAME_RECORDS = 1 << 22,
    };

    explicit FlashInterpreter(Flash *movie);
    ~FlashInterpreter();
    FlashInterpreter(const FlashInterpreter &) = delete;
    FlashInterpreter &operator=(const FlashInterpreter &) = delete;

    Flash *getMovie() const { return movie; }
    int getStackTop() const { return stack_top; }

    // The list's result (a Return's value), or undefined.
    void runActions(FlashVariable &result, FlashContext *context,
                    const FlashRef<FlashActionList> &actions);
    // Binds the arguments to the parameters of the list's defining record (variables of this
    // call alone, DefineFunction2's in its registers where it names one), then runs the list in
    // the context.
    void runFunction(FlashVariable &result, FlashContext *context,
                     const FlashRef<FlashActionList> &actions,
                     const Vector<FlashVariable> &arguments);
    // A new instance of a function constructor (a function object for movies before version 7):
    // its prototype is the constructor's, and the constructor's list runs on it in the context.
    FlashRef<FlashObject> construct(FlashContext *context, const FlashRef<FlashObject> &constructor,
                                    const Vector<FlashVariable> &values);
    // runActions (runFunction with arguments) for one of the player's own entries: the stack
    // top and the record budget are restored when the run ends.
    void runEntry(FlashVariable &result, FlashContext *context,
                  const FlashRef<FlashActionList> &actions,
                  const Vector<FlashVariable> *arguments = nullptr);
    // Ends every open run at its next record, silently (the movie is going away).
    void stop() { stopped = true; }
    // A new frame's record budget.
    void beginFrame() { frame_records_left = MAX_FRAME_RECORDS; }
    // Counts work done for the running list (elements a native copies) against its budget.
    void spend(long long records) { records_left -= records; }
    // A text that a record made costs a record per 64 bytes: a list joining long strings in a
    // loop copies megabytes per record.
    void spendText(const FlashVariable &value) { records_left -= value.getStringSize() >> 6; }

private:
    // The last branch a run took, which a loop takes again; valid while the run's records stay.
    struct Branch {
        int from = -1;
        int offset = 0;
        int to = 0;
    };

    // The stack's ends inline; the overflow and underflow cases out of line.
    void push(const FlashVariable &value) { pushSlot() = value; }
    FlashVariable &pushSlot() { return stack_top < STACK_SIZE ? stack[stack_top++] : overflow(); }
    FlashVariable pop() { return stack_top > 0 ? std::move(stack[--stack_top]) : underflow(); }
    FlashVariable &top() { return stack_top > 0 ? stack[stack_top - 1] : emptyTop(); }
    // Takes the top value off a stack that has one: a string or an object is released at once,
    // a number's slot is left for the next push to overwrite.
    void drop() {
        FlashVariable &value = stack[--stack_top];
        if (value.isString() || value.isObject())
            value = FlashVariable();
    }
    [[gnu::cold]] FlashVariable &overflow();
    [[gnu::cold]] FlashVariable underflow();
    [[gnu::cold]] FlashVariable &emptyTop();
    // The top two values become operation(a, b) in place: a (the deeper) takes the result and
    // b is dropped. Forced inline, so that each of the loop's cases runs its own
    // operation's fast path.
    using Operation = FlashVariable (*)(const FlashVariable &a, const FlashVariable &b);
    template <Operation operation>
    [[gnu::always_inline]] inline void operate();
    void fillOperands();
    // Pops a count and cuts it to the values on the stack.
    int popCount();
    void popArguments(Vector<FlashVariable> &values);

    // The function whose defining record is the one before position; the position after its
    // body.
    int do_define_function(FlashContext *context, FlashActionList *list, int position);
    int do_define_function2(FlashContext *context, FlashActionList *list, int position);
    FlashRef<FlashActionList> defineBody(FlashContext *context, FlashActionList *list,
                                         int &position, const char *error);
    void defineFunction(FlashContext *context, const FlashRef<FlashActionList> &body);
    void do_call_function(FlashContext *context);
    void do_call_method(FlashContext *context);
    void do_new_object(FlashContext *context);
    void do_new_method(FlashContext *context);
    // runFunction in the list's defining context with the given this and super, restored after.
    void callIn(FlashVariable &result, const FlashRef<FlashActionList> &actions,
                const FlashRef<FlashObject> &self, const FlashRef<FlashObject> &super,
                const Vector<FlashVariable> &values);
    void bindArguments(FlashContext *context, FlashActionList *list,
                       const Vector<FlashVariable> &values, FlashLocals &locals);

    // The loop runs the records of loops and expressions (stack, registers, arithmetic,
    // comparisons, branches) and the calls itself, and hands every other record to runRecord:
    // its few locals keep it fast, and nested calls do not hold runRecord's larger frame.
    static constexpr int END_RUN = -1;
    void run(FlashVariable &result, FlashContext *context, FlashActionList *list);
    int runRecord(FlashVariable &result, FlashContext *context, FlashActionList *list,
                  const FlashAction &action, int position);
    // The position a branch of offset bytes from position lands on: the last branch's again,
    // or the records walked (a walk that ends inside a record logs error with the bytes left).
    int branch(FlashActionList *list, int position, int offset, Branch &last, const char *error) {
        if (last.from == position && last.offset == offset)
            return last.to;
        return walk(list, position, offset, last, error);
    }
    int walk(FlashActionList *list, int position, int offset, Branch &last, const char *error);
    FlashObject *findClip(FlashContext *context);
    void runClip(FlashContext *context, const char *name);
    void runClip(FlashContext *context, const char *name, const FlashVariable &argument);
    void extend(FlashObject *subclass, FlashObject *superclass);
    void pushMemberNames(const FlashRef<FlashObject> &object);

    Flash *movie;
    int stack_top = 0;
    FlashVariable *stack;
    FlashVariable dropped;
    VectorStack<FlashVariable, 32> arguments;
    int depth = 0;
    long long records_left = MAX_RECORDS;
    long long frame_records_left = MAX_FRAME_RECORDS;
    bool stopped = false;
};
