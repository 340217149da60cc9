/* Velorin::Log: reports written to the engine's log.
 *
 * Each call formats its arguments with the engine's printf-style formatter (64-bit integers take
 * an 'l' or 'L' flag; "%s" ignores width and precision) into a text of any length, and writes
 * that text as it is, so a '%' inside the result stays a '%'. While the engine runs, a report
 * goes to the HTML log, the on-screen message list and the console like the engine's own;
 * without an engine only to the standard output (message) or standard error (the others).
 *
 * fatal writes its report, ends the engine's log and the process with exit code 1, and does not
 * return.
 *
 * Rules of use:
 * - Any thread: one lock covers each report, so reports never interleave.
 */

#pragma once

#include "Velorin/Export.h"

namespace Velorin {

class VELORIN_API Log {
public:
    static void message(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static void warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static void error(const char *format, ...) __attribute__((format(printf, 1, 2)));
    [[noreturn]] static void fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace Velorin
