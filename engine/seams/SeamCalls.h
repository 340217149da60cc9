/* SeamCalls: what the stand-ins of the subsystems that are not built yet were asked to do.
 *
 * The engine starts, runs and stops every subsystem in a fixed order. Until a subsystem
 * exists, a stand-in of the same class name takes its place in that order: it does the least
 * the engine relies on (it starts, answers with neutral values and stops) and records each call
 * here under "Class::operation". Each real subsystem replaces its stand-in file when it lands.
 *
 * Rules of use:
 * - Main thread only.
 * - getCount answers the calls since the process started; a trace, while one is set, receives
 *   every call in order (tests compare the frame's order with it).
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"

class SeamCalls {
public:
    static void record(const char *name);
    static int getCount(const char *name);
    // Null stops tracing.
    static void setTrace(Vector<String> *trace);
};
