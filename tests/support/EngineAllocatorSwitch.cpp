/* Programs of a build with the engine allocator run on it from before main, as the engine does
 * once its start-up has run, so that a test program or a helper program it starts meets the
 * same allocator as a release run. Linked only where the build replaces global new and delete
 * (not VELORIN_SYSTEM_MALLOC); needs nothing but the core library.
 */

#include "corelib/Memory.h"

namespace {

const int engine_allocator_on = Memory::init();

} // namespace
