/* printf: the one function of the script core library that interpreters can register before the
 * library itself exists, so that scripts (and the velorin_script runner) can print.
 *
 * printf(format, ...) formats its further arguments with the library's formatter rules and
 * writes the text to standard output, without adding a newline; it returns int 0. Conversions
 * "cdiouxX" take an int (a 64-bit value with 'l' or 'L'), "fgGeE" a double, 's' a value's
 * string (int 0 gives nothing), "%%" a percent sign; width, precision and flags apply except
 * to 's'. The compiler checks the argument count of a literal format.
 *
 * Rules of use:
 * - Register it once per interpreter with addPrintfFunction; the core library's registration
 *   takes its place when it arrives.
 */

#pragma once

class Interpreter;
class String;
template <class Type>
class FixedStack;
class Variable;

// Registers "printf" in the interpreter.
void addPrintfFunction(Interpreter &interpreter);

// The formatter: the text of format with the values taken from the stack, first one on top.
void formatScriptText(String &result, const char *format, FixedStack<Variable> &stack);
