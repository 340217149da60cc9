/* The script core library: the vocabulary every interpreter offers its scripts.
 *
 * add_core_externs registers, in this order, the math constants (vec3_zero ... quat_identity,
 * bound read-only to the engine's shared constants), then the built-in functions family by
 * family, then the script classes. The order is the order of the interpreter's tables and of
 * the extern_info listing, so a new family goes in its place in add_core_externs, not at the
 * end.
 *
 * Rules of use:
 * - Call it once per interpreter, before anything else is registered with the same names.
 * - Every name is global: the library registers no library prefix.
 */

#pragma once

class Interpreter;

void add_core_externs(Interpreter *interpreter);
