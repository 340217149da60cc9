// Script threads of an interpreter: their ids, their first runs after an entry point, killing
// them, and the resumption of suspended frames, which runs a thread's frames with its locals.

#include "script/Interpreter.h"

#include "script/Machine.h"
#include "script/ScriptError.h"
#include "script/UserThread.h"

int Interpreter::add_user_thread(UserThread *thread) {
    return add_with_free_id(threads, free_threads, thread);
}

void Interpreter::remove_user_thread(int id) {
    if (threads[id] == nullptr) {
        return;
    }
    free_threads.append(id);
    delete threads[id];
    threads[id] = nullptr;
}

UserThread *Interpreter::getUserThread(int id) const {
    return id >= 0 && id < threads.size() ? threads[id] : nullptr;
}

// A thread whose code runs now holds the body scope's values of whatever ran before it: it
// ends when that run returns (end_thread_run), never under its own feet.
void Interpreter::killThread(int id) {
    if (id < 0 || id >= threads.size()) {
        script_error("Interpreter::killThread(): bad thread id %d\n", id);
    }
    UserThread *thread = threads[id];
    if (thread == nullptr) {
        return;
    }
    remove_thread_waits(id);
    if (thread->isRunning()) {
        thread->kill();
    } else {
        remove_user_thread(id);
    }
}

// The suspended groups of a thread leave waits with it: a reused id must not resume them.
void Interpreter::remove_thread_waits(int id) {
    Vector<SuspendedFrame> kept;
    for (int i = 0; i < waits.size();) {
        int end = i;
        while (end < waits.size() && waits[end].address != -1) {
            end++;
        }
        if (end == i || waits[i].thread != id) {
            for (int j = i; j <= end && j < waits.size(); j++) {
                kept.append(waits[j]);
            }
        }
        i = end + 1;
    }
    waits.destroy();
    waits = kept;
}

int Interpreter::end_thread_run(int id, UserThread *thread) {
    thread->suspend();
    if (!thread->isKilled() || thread->isRunning()) {
        return 0;
    }
    remove_thread_waits(id);
    remove_user_thread(id);
    return 1;
}

// Resumes the frame at i and answers where the walk goes on. A frame that suspends again
// carries the rest of its group into the next round. The last frame of a thread's group ends
// the thread. The frames of a killed thread are dropped, and its group's closing record finds
// one value to take as for any group.
int Interpreter::resume_wait(Vector<SuspendedFrame> &list, int i) {
    int id = list[i].thread;
    UserThread *thread = getUserThread(id);
    if (id != -1 && thread == nullptr) {
        if (i == 0 || list[i - 1].address == -1) {
            stack.push().setInt(0);
        }
        while (i < list.size() && list[i].address != -1) {
            i++;
        }
        return i;
    }
    calls.top().thread = id;
    calls.top().wait = 0;
    bool innermost = i == 0 || list[i - 1].address == -1;
    int ended = 0;
    if (thread != nullptr) {
        thread->resume();
        try {
            machine->resume(list[i], innermost);
        } catch (...) {
            thread->suspend();
            throw;
        }
        ended = end_thread_run(id, thread);
    } else {
        machine->resume(list[i], innermost);
    }
    i++;
    if (calls.top().wait) {
        for (; i < list.size() && list[i].address != -1; i++) {
            waits.append(list[i]);
        }
        waits.append(SuspendedFrame());
        stack.pop();
        return i + 1;
    }
    if (thread != nullptr && !ended && (i >= list.size() || list[i].address == -1)) {
        remove_user_thread(id);
    }
    return i;
}

// Threads made during the entry point run their first part, in id order; threads that these
// runs make wait for the next entry point. A thread that returns without waiting ends here.
void Interpreter::start_threads() {
    Vector<UserThread *> started = threads;
    for (int id = 0; id < started.size(); id++) {
        UserThread *thread = started[id];
        if (thread != nullptr && threads[id] == thread && thread->getAddress() != -1) {
            if (thread->start(id) || thread->isKilled()) {
                remove_thread_waits(id);
                remove_user_thread(id);
            }
        }
    }
}
