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
 */

#pragma once

[[noreturn]] void script_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
