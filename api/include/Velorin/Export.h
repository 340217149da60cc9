/* Export: what the engine library shows applications.
 *
 * The library is built with its symbols hidden, and libVelorin_x86.so exports only what a
 * version script lists: the namespace Velorin. VELORIN_API marks a class or function of this
 * interface visible; VELORIN_LOCAL keeps a member of such a class inside the library. These
 * headers include only each other and the standard library, and build as C++17 or C++20.
 *
 * Rules of use:
 * - Applications, plugins and the library must come from the same compiler family (GCC's
 *   Itanium ABI): the layouts and the order of the virtual functions in these headers are the
 *   binary interface.
 * - Link libstdc++ dynamically: a few calls let a const char * exception reach the application.
 */

#pragma once

#define VELORIN_API __attribute__((visibility("default")))
#define VELORIN_LOCAL __attribute__((visibility("hidden")))
