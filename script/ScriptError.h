/* ScriptError: how the script language raises a run-time error.
 *
 * A script error is an exception that carries only its message text, thrown as a const char *.
 * The interpreter's entry points catch it, log the text and return their failure value, so the
 * running script unwinds to the engine. The message begins with the reporting function's
 * qualified name and "(): " and ends with a newline, like every engine message.
 *
 * Rules of use:
 * - script_error never returns. The text lives in one buffer per thread and stays valid until
 *   the next error is raised on that thread: copy it if it must outlive that.
 * - Fixed texts may be thrown directly as string literals; catch them the same way.
 * - A size that a script chooses is checked with script_check_size before anything is
 *   allocated for it: a request the machine cannot give is the script's error, never the
 *   allocator's fatal one.
 */

#pragma once

#include <cstddef>

[[noreturn]] void script_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Raises "function: can't allocate N bytes" unless count elements of size bytes can be
// allocated now (Memory::isAvailable). function names the caller with its "()".
void script_check_size(const char *function, long long count, size_t size);
