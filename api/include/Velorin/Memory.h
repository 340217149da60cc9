/* Velorin::Memory: blocks from the engine's allocator, for memory that passes between an
 * application and the engine.
 *
 * allocate gives a null pointer for 0 bytes; otherwise a block of the engine allocator once the
 * engine runs, else of the system allocator, as every allocation inside the engine. Running out
 * of memory ends the process through the engine's fatal path.
 *
 * Rules of use:
 * - Free a block with deallocate, never with free or delete: the library's allocator may not
 *   be the application's. The sized form must be given the size that was allocated.
 * - Thread-safe, like the allocator itself.
 */

#pragma once

#include "Velorin/Export.h"

namespace Velorin {

class VELORIN_API Memory {
public:
    static void *allocate(unsigned int size);
    // Null is ignored.
    static void deallocate(void *ptr);
    static void deallocate(void *ptr, unsigned int size);
};

} // namespace Velorin
