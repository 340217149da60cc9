#include "corelib/Log.h"
#include "corelib/Memory.h"

#include "Velorin/Memory.h"

#include <new>

namespace Velorin {

// The engine's own new and delete: its allocator once it runs, the system's before. Running
// out of memory ends the process, as it does inside the engine.
void *Memory::allocate(unsigned int size) {
    if (size == 0)
        return nullptr;
    void *ptr = ::operator new(size, std::nothrow);
    if (ptr == nullptr)
        ::Log::fatal("Velorin::Memory::allocate(): can't allocate %u bytes\n", size);
    return ptr;
}

void Memory::deallocate(void *ptr) {
    ::operator delete(ptr);
}

void Memory::deallocate(void *ptr, unsigned int size) {
    ::Memory::deallocate(ptr, size);
}

} // namespace Velorin
