// Timed sections on the time-stamp counter and the "engine_analyze" report.

#include "engine/EngineAnalyzer.h"

#include "corelib/FramePause.h"
#include "corelib/Log.h"
#include "corelib/String.h"
#include "corelib/Timer.h"
#include "corelib/VectorStack.h"
#include "engine/Console.h"
#include "engine/Engine.h"

#include <algorithm>
#include <cstdio>
#include <x86intrin.h>

// Accumulates call counts and time-stamp ticks per key and reports them as a table of seconds and
// milliseconds per call. beginFunction finds or creates the record for a key, stores a start stamp
// in it and pushes it on a stack shared by all records; endFunction takes the stamp back and
// charges the elapsed ticks. Sections must close in the reverse order of opening, because the end
// pops the top of that stack without comparing it with the key. The report converts ticks to
// seconds and resets the records it prints. One spin lock covers all three steps.
struct EngineAnalyzer::Function {
    // Start stamps of the open calls, innermost last; recursion rarely goes deeper than this.
    VectorStack<unsigned long long, 4> stamps;
    unsigned long long total = 0;
    unsigned long long self = 0;
    int calls = 0;
    String name;
};

namespace {

constexpr int CALIBRATION_USEC = 100000;

unsigned long long timeStamp() {
    return __rdtsc();
}

// The engine timer paces the counter over a short sleep: the counter's rate is not known
// otherwise, and it is the same for the whole run on processors with an invariant counter.
double calibratedSecondsPerTick() {
    long long time = Timer::getTime();
    unsigned long long ticks = __rdtsc();
    Timer::usleep(CALIBRATION_USEC);
    double elapsed = double(Timer::getTime() - time);
    // Dividing by the measured time, not the requested one, keeps a late wake-up from skewing the
    // rate: 100000 microseconds over 300000000 ticks give about 3.33e-10 seconds per tick.
    return elapsed / double(__rdtsc() - ticks) * 0.000001;
}

void printOnConsole(const String &text) {
    if (Console *console = engine_globals.console) {
        console->print(text);
        return;
    }
    fputs(text.get(), stdout);
    fflush(stdout);
}

void writeReport(const char *name, const String &text) {
    FILE *file = fopen(name, "wb");
    if (file == nullptr) {
        Log::error("EngineAnalyzer::engine_analyze(): can't create \"%s\" file\n", name);
        if (engine_globals.engine)
            engine_globals.engine->dialogError("Can't create file");
        return;
    }
    fwrite(text.get(), 1, size_t(text.size()), file);
    fclose(file);
}

} // namespace

// Each clock function left null is replaced by its default on its own, so a caller may supply just
// one.
EngineAnalyzer::EngineAnalyzer(Clock clock)
    : clock{clock.ticks ? clock.ticks : timeStamp,
            clock.secondsPerTick ? clock.secondsPerTick : calibratedSecondsPerTick} {
    commands.add(COMMAND_NAME, COMMAND_HELP,
                 new ConsoleCommand_Args<EngineAnalyzer>(this, &EngineAnalyzer::engine_analyze));
}

// The map holds the records by raw pointer and owns them; the stack only borrows them.
EngineAnalyzer::~EngineAnalyzer() {
    for (auto it = functions.begin(); it != functions.end(); ++it)
        delete it->data;
}

void EngineAnalyzer::beginFunction(const char *name, const void *key) {
    SpinLockGuard guard(lock);
    auto *node = functions.find(key);
    if (node == nullptr) {
        node = functions.append(key);
        node->data = new Function();
        // The name is taken on the first call with a key; later calls with that key keep it.
        node->data->name = name;
    }
    // The clock is read after the lookup, so creating a record is not counted in its own section.
    node->data->stamps.append(clock.ticks());
    stack.append(node->data);
}

void EngineAnalyzer::endFunction(const void *key) {
    SpinLockGuard guard(lock);
    auto *node = functions.find(key);
    if (node == nullptr)
        Log::fatal("EngineAnalyzer::endFunction(): can't find %p function\n", key);
    Function *function = node->data;
    if (function->stamps.size() == 0)
        Log::fatal("EngineAnalyzer::endFunction(): stack underflow\n");
    unsigned long long ticks = clock.ticks() - *function->stamps.last();
    function->stamps.remove(function->stamps.size() - 1, 1);
    function->total += ticks;
    function->self += ticks;
    function->calls++;
    stack.remove(stack.size() - 1, 1);
    // The enclosing section gives up its child's ticks before its own are added. With 100 ticks
    // around a child of 30, self wraps to minus 30 and ends at 70; unsigned arithmetic makes the
    // wrap harmless.
    if (stack.size() > 0)
        (*stack.last())->self -= ticks;
}

void EngineAnalyzer::engine_analyze(int argc, char **argv) {
    SpinLockGuard guard(lock);
    StringStack<256> text;
    double seconds = clock.secondsPerTick();

    VectorStack<Function *, 128> sorted;
    for (auto it = functions.begin(); it != functions.end(); ++it)
        sorted.append(it->data);
    std::sort(sorted.begin(), sorted.end(),
              [](const Function *a, const Function *b) { return a->self > b->self; });

    text += "    total     self                 total      self\n";
    text += "   seconds   seconds     calls    ms/call    ms/call  name\n";
    for (Function *function : sorted) {
        // An open section keeps its counts for a later report, and skipping zero calls avoids a
        // division by zero below.
        if (function->stamps.size() != 0 || function->calls == 0)
            continue;
        double total = double(function->total) * seconds;
        double self = double(function->self) * seconds;
        text += String::format(" %9.3f %9.3f %9d %10.4f %10.4f  %s\n", total, self, function->calls,
                               total * 1000.0 / function->calls, self * 1000.0 / function->calls,
                               function->name.get());
        function->total = 0;
        function->self = 0;
        function->calls = 0;
    }

    FramePause pause;
    if (argc < 2)
        printOnConsole(text);
    else
        writeReport(argv[1], text);
}
