/* UserThread: a script function running as a cooperative thread.
 *
 * The script's thread(f, args...) call makes a UserThread for f and registers it under a thread
 * id. Function locals are static (one copy, in the function's body scope), so a thread carries
 * its own copy of the body scope's values and swaps it into the scope whenever its code runs;
 * two threads of one function thus keep separate locals. The thread's first run (start) happens
 * after the script call that created it returns to its entry point; a wait inside the thread
 * suspends it into the interpreter's waits, which the next runWaits resumes; it ends when its
 * function returns.
 *
 * Rules of use:
 * - Create threads only while their interpreter is current: the constructor takes the call's
 *   arguments from its value stack.
 * - Wrap every run of the thread's code in resume() and suspend(): they exchange the thread's
 *   values with the ones in the body scope, so what used the scope before gets its values back.
 * - The saved form is function, address, the arguments and the values; restoreState reads it
 *   into an empty thread and trusts no count. check() tells whether a restored thread fits the
 *   restored program before any of its code runs.
 */

#pragma once

#include "corelib/Allocator.h"
#include "corelib/Vector.h"
#include "script/Variable.h"

class Interpreter;
class Stream;

class UserThread : public Allocator<UserThread, 128> {
public:
    // A thread of the function with that scoped id, its arguments popped from the value stack.
    explicit UserThread(int function);
    // An empty thread for restoreState.
    UserThread();
    virtual ~UserThread() = default;
    UserThread(const UserThread &) = delete;
    UserThread &operator=(const UserThread &) = delete;

    int getFunction() const { return function; }
    int getAddress() const { return address; }
    // A thread killed while its code runs ends when that run returns (Interpreter::killThread).
    int isRunning() const { return running > 0; }
    int isKilled() const { return killed; }
    void kill() { killed = 1; }

    // The first run, under the thread id: nothing once it has happened. 1 when the function
    // returned in it (the thread has ended), 0 when it waits or had started before.
    int start(int id);
    // Around every later run of the thread's code: its locals in, then out again.
    void resume();
    void suspend();

    // A script error when the function or the values do not fit the interpreter's program.
    void check() const;
    void saveState(Stream *s) const;
    void restoreState(Stream *s);

private:
    Vector<Variable *> getLocals() const;
    void exchange();

    Interpreter *interpreter;
    int function = -1;
    int address = -1;
    int running = 0;
    int killed = 0;
    Vector<Variable> arguments; // stack order: the last entry was the top
    Vector<Variable> values;    // the body scope's values in NameSpace::collectVariables order
};
