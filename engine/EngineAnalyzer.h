/* EngineAnalyzer: function-level timing of engine code with the processor's time-stamp counter.
 *
 * An instrumented function calls beginFunction on entry and endFunction on exit with the same
 * key (normally its own address). Each function gets one record: calls, total ticks (inclusive)
 * and self ticks (exclusive: the ticks of the calls made inside it are subtracted from it when
 * they end). The console command "engine_analyze", which the analyzer registers while it
 * exists, calibrates the counter against the engine timer, prints the table sorted by self
 * time on the console (standard output without one) or writes it to the file named as its
 * argument, and resets the counters of every function that has no call open. The frame timer
 * is paused meanwhile.
 *
 * Rules of use:
 * - Any thread may record; one lock serialises everything, and the report holds it for the
 *   0.1 s calibration, so recorders wait meanwhile.
 * - Nesting is one stack for the process: calls that overlap on different threads are charged
 *   to each other as if they were nested.
 * - Every begin needs its end: ending a key that has no open call is fatal. Names are copied.
 * - The clock given to the constructor (a tick counter and its calibration) is what calls are
 *   timed with; tests give their own.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/SpinLock.h"
#include "corelib/Vector.h"
#include "corelib/ConsoleCommand.h"

class EngineAnalyzer {
public:
    static constexpr const char *COMMAND_NAME = "engine_analyze";
    static constexpr const char *COMMAND_HELP = "performance analyzer of engine";

    // The ticks of the calls and the seconds per tick that a report converts them with.
    struct Clock {
        unsigned long long (*ticks)();
        double (*secondsPerTick)();
    };

    // Without a clock: the time-stamp counter, calibrated against the engine timer.
    explicit EngineAnalyzer(Clock clock = {nullptr, nullptr});
    virtual ~EngineAnalyzer();
    EngineAnalyzer(const EngineAnalyzer &) = delete;
    EngineAnalyzer &operator=(const EngineAnalyzer &) = delete;

    void beginFunction(const char *name, const void *key);
    void endFunction(const void *key);

    // The console command; argv[1] names an optional output file.
    void engine_analyze(int argc, char **argv);

private:
    struct Function;

    Clock clock;
    SpinLock lock;
    Map<const void *, Function *> functions;
    Vector<Function *> stack;
    ConsoleCommands commands;
};
