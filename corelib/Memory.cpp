/*
 * Routes the engine's memory requests between size-class pools and the system allocator, and
 * reports on the pools. A request passes from operator new through allocateBlock to the Allocator,
 * which tries a fixed pool or a heap by size and leaves the rest to SystemAllocator; a free asks
 * the pools for the owner first and falls back the same way. All pool state and counters sit in
 * one object built by Memory::init and shared under its spin lock. The reports copy figures out
 * through inspect, then log them with the lock released.
 */
#include "corelib/Memory.h"

#include "corelib/FixedAllocator.h"
#include "corelib/HeapAllocator.h"
#include "corelib/Log.h"
#include "corelib/SpinLock.h"
#include "corelib/SystemAllocator.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

constexpr int NUM_FIXED = 5;
// Must stay ascending and end at MAX_FIXED: fixedFor takes the first size that is large enough and
// has no other stop.
constexpr int FIXED_SIZES[NUM_FIXED] = {4, 8, 16, 32, 64};
constexpr size_t MAX_FIXED = 64;

enum { SMALL, MEDIUM, LARGE, NUM_HEAPS };
// Inclusive limits of the request before rounding. Each is a multiple of 16, so rounding a request
// up cannot carry it past the limit of its heap.
constexpr size_t HEAP_MAX_SIZES[NUM_HEAPS] = {1024, 0x4000, 0x1000000};
constexpr size_t HEAP_POOL_SIZES[NUM_HEAPS] = {0x1000000, 0x1000000, 0x2000000};
// Padded to equal width, like the "Fixed " label in dumpFixed, so that the columns of the dump
// line up.
constexpr const char *HEAP_NAMES[NUM_HEAPS] = {"Small ", "Medium", "Large "};

constexpr int MAP_LINES = 8;
constexpr int MAP_WIDTH = 64;
// Indexed by a cell's chunk count: a blank for 0, the digits 1 to F for 1 to 15, and X for 16 or
// more.
constexpr const char *MAP_DIGITS = " 123456789ABCDEFX";

// The engine allocator: the fixed pools and the heaps behind one lock, with the counters.
// Unrelated to the class-pool template of corelib/Allocator.h, which this file must not include.
class Allocator {
public:
    Allocator();

    // Both unused where the platform's operators stay in force (VELORIN_SYSTEM_MALLOC).
    [[maybe_unused]] void *allocate(size_t size);
    // Whether a pool owned the block; size is a hint (0 when unknown).
    [[maybe_unused]] bool deallocate(void *ptr, size_t size);
    void trim();

    size_t getHeapUsage() const;
    const HeapPool *findPool(int num) const;

    // Taken by allocate, deallocate and trim themselves; the other methods expect the caller to
    // hold it. It is public so that inspect can take it around several reads.
    SpinLock lock;
    int numFixed;
    FixedAllocator *fixed;
    // The pool that served the latest fixed free. It is tried early because an unsized delete
    // gives no hint, and frees of one size often come in runs.
    FixedAllocator *lastFixed;
    HeapAllocator heaps[NUM_HEAPS];
    size_t usage;
    size_t allocations;
    // Counts up only: a free lowers allocations but leaves this alone, until
    // getNumFrameAllocations resets it.
    size_t frameAllocations;

private:
    void *allocatePool(size_t size);
    FixedAllocator *fixedFor(size_t size);
    HeapAllocator *heapFor(size_t size);
    FixedAllocator *findFixed(const void *ptr, size_t size);
    bool freeHeap(HeapAllocator *heap, void *ptr);
    void released(size_t size);
};

Allocator::Allocator()
    : numFixed(NUM_FIXED), lastFixed(nullptr), heaps{HeapAllocator(HEAP_POOL_SIZES[SMALL]),
                                                     HeapAllocator(HEAP_POOL_SIZES[MEDIUM]),
                                                     HeapAllocator(HEAP_POOL_SIZES[LARGE])},
      usage(0), allocations(0), frameAllocations(0) {
    size_t bytes = sizeof(FixedAllocator) * numFixed;
    // Raw memory from malloc keeps the array independent of the operator new that this object
    // serves. The pools are then constructed in place, one per entry of FIXED_SIZES.
    fixed = static_cast<FixedAllocator *>(malloc(bytes));
    if (fixed == nullptr) {
        Log::fatal("Allocator::Allocator(): can't allocate %d bytes\n", static_cast<int>(bytes));
    }
    for (int i = 0; i < numFixed; i++) {
        new (&fixed[i]) FixedAllocator(FIXED_SIZES[i]);
    }
}

// Pool allocations run under the lock; the platform's malloc does not need it.
void *Allocator::allocate(size_t size) {
    void *block;
    {
        SpinLockGuard guard(lock);
        block = allocatePool(size);
    }
    return block != nullptr ? block : SystemAllocator::allocate(size);
}

// A sized free goes straight to the pool of its size; a wrong size only costs the search.
bool Allocator::deallocate(void *ptr, size_t size) {
    SpinLockGuard guard(lock);
    // A size above 64 names its heap directly. Above the large heap's limit heapFor gives null,
    // which freeHeap turns into false, so the search below still runs.
    if (size > MAX_FIXED && freeHeap(heapFor(size), ptr)) {
        return true;
    }
    if (FixedAllocator *owner = findFixed(ptr, size)) {
        owner->deallocate(ptr);
        lastFixed = owner;
        // Subtracts the block size, not the hint, because allocatePool added the block size: a
        // 20-byte object in a 32-byte block counts as 32 both ways.
        released(owner->getBlockSize());
        return true;
    }
    for (HeapAllocator &heap : heaps) {
        if (freeHeap(&heap, ptr)) {
            return true;
        }
    }
    return false;
}

// Leaves the counters alone, so blocks still live after a shutdown stay counted until they are
// freed.
void Allocator::trim() {
    SpinLockGuard guard(lock);
    for (int i = 0; i < numFixed; i++) {
        fixed[i].trim();
    }
    for (HeapAllocator &heap : heaps) {
        heap.trim();
    }
}

size_t Allocator::getHeapUsage() const {
    size_t bytes = 0;
    for (int i = 0; i < numFixed; i++) {
        bytes += fixed[i].getReserved();
    }
    for (const HeapAllocator &heap : heaps) {
        bytes += heap.getNumPools() * heap.getPoolSize();
    }
    return bytes;
}

// Numbers the pools of all heaps in one sequence by subtracting each heap's count in turn. With 2
// small pools and 1 medium, number 2 fails in the small heap, becomes 0 and finds the medium
// heap's first pool. A negative number only falls further and ends as null.
const HeapPool *Allocator::findPool(int num) const {
    for (const HeapAllocator &heap : heaps) {
        if (num >= 0 && num < heap.getNumPools()) {
            return &heap.getPool(num);
        }
        num -= heap.getNumPools();
    }
    return nullptr;
}

// Returns null for a size above every heap limit or when the chosen pool gives no block; allocate
// then turns to the system. The counters move only on success, so system blocks never enter them.
void *Allocator::allocatePool(size_t size) {
    void *block = nullptr;
    size_t taken = 0;
    if (size <= MAX_FIXED) {
        FixedAllocator *pool = fixedFor(size);
        taken = pool->getBlockSize();
        block = pool->allocate();
    } else if (HeapAllocator *heap = heapFor(size)) {
        // Rounds up to a multiple of 16: 65 becomes 80, while 80 stays 80. The rounded size is
        // what usage counts.
        taken = (size + 15) & ~size_t(15);
        block = heap->allocate(taken);
    }
    if (block != nullptr) {
        usage += taken;
        allocations++;
        frameAllocations++;
    }
    return block;
}

// Needs size to be at most MAX_FIXED, since the loop has no bound of its own. For 20 it passes 4,
// 8 and 16 and stops at 32.
FixedAllocator *Allocator::fixedFor(size_t size) {
    int i = 0;
    while (size_t(fixed[i].getBlockSize()) < size) {
        i++;
    }
    return &fixed[i];
}

HeapAllocator *Allocator::heapFor(size_t size) {
    for (int i = 0; i < NUM_HEAPS; i++) {
        if (size <= HEAP_MAX_SIZES[i]) {
            return &heaps[i];
        }
    }
    return nullptr;
}

// Tries the likeliest owners first: the pool of the hinted size, then the last one used, then all
// in order. Each guess is confirmed with contains, so a wrong or zero size cannot pick the wrong
// pool.
FixedAllocator *Allocator::findFixed(const void *ptr, size_t size) {
    FixedAllocator *hinted = size > 0 && size <= MAX_FIXED ? fixedFor(size) : nullptr;
    if (hinted != nullptr && hinted->contains(ptr)) {
        return hinted;
    }
    if (lastFixed != nullptr && lastFixed->contains(ptr)) {
        return lastFixed;
    }
    for (int i = 0; i < numFixed; i++) {
        if (fixed[i].contains(ptr)) {
            return &fixed[i];
        }
    }
    return nullptr;
}

bool Allocator::freeHeap(HeapAllocator *heap, void *ptr) {
    if (heap == nullptr || !heap->contains(ptr)) {
        return false;
    }
    // The heap reports the size it freed, which must match the rounded size that allocatePool
    // added, or usage would drift.
    released(heap->deallocate(ptr));
    return true;
}

void Allocator::released(size_t size) {
    usage -= size;
    allocations--;
}

// The allocator is never destroyed: blocks may be freed during and after static destruction.
alignas(Allocator) unsigned char storage[sizeof(Allocator)];
// Both atomics are constant-initialized, so a new or delete run by another file's static
// initializer already sees null and false and goes to the system.
std::atomic<Allocator *> engineAllocator{nullptr};
std::atomic<bool> switchedOn{false};

Allocator *getAllocator() {
    return engineAllocator.load(std::memory_order_acquire);
}

// Runs read under the allocator's lock; gives `none` before the allocator exists.
template <class Read>
auto inspect(Read read, decltype(read(std::declval<Allocator &>())) none = {}) {
    // The result leaves by value, before the guard ends. Read must not use new or delete, as these
    // would ask for the lock already held here; that is why the callers log only afterwards.
    Allocator *allocator = getAllocator();
    if (allocator == nullptr) {
        return none;
    }
    SpinLockGuard guard(allocator->lock);
    return read(*allocator);
}

void logBytes(const char *label, size_t bytes) {
    if (bytes == 0) {
        Log::message("%s none\n", label);
    } else if (bytes < 1024) {
        Log::message("%s %dB\n", label, static_cast<int>(bytes));
    } else if (bytes <= 0xFFFFF) {
        // Sizes from 1024 up to 1048575 bytes print in KB, so 1536 gives 1.5KB; 1048576 is the
        // first to print in MB.
        Log::message("%s %.1fKB\n", label, bytes / 1024.0);
    } else {
        Log::message("%s %.1fMB\n", label, bytes / 1048576.0);
    }
}

struct FixedLine {
    int blockSize;
    int numBlocks;
    int numUsed;
};

void dumpFixed(int num) {
    FixedLine line = inspect(
        [num](Allocator &allocator) {
            const FixedAllocator &pool = allocator.fixed[num];
            return FixedLine{pool.getBlockSize(), pool.getNumBlocks(), pool.getNumUsedBlocks()};
        },
        FixedLine{FIXED_SIZES[num], 0, 0});
    Log::message("%s %3d: %7d/%-7d %7.1f/%.1fKB\n", "Fixed ", line.blockSize, line.numBlocks,
                 line.numUsed, line.numBlocks * line.blockSize / 1024.0,
                 line.numUsed * line.blockSize / 1024.0);
}

struct PoolLine {
    bool found;
    size_t size;
    HeapPoolStats stats;
};

struct MapLine {
    bool found;
    size_t bytes;
    char cells[MAP_WIDTH + 1];
};

// One eighth of a pool: a character per pool size / 512 bytes, showing how many allocated
// chunks start in or cover it.
MapLine mapPool(const HeapPool &pool, int row) {
    // A 16 MB pool gives rows of 2 MB and cells of 32 KB; a 32 MB pool gives rows of 4 MB and
    // cells of 64 KB.
    size_t eighth = pool.getSize() / MAP_LINES;
    unsigned char counts[MAP_WIDTH] = {};
    MapLine line = {true, pool.map(eighth * row, eighth, MAP_WIDTH, counts), {}};
    for (int i = 0; i < MAP_WIDTH; i++) {
        // The cap at 16 keeps the index inside MAP_DIGITS. The terminating zero of cells comes
        // from the empty initializer above.
        line.cells[i] = MAP_DIGITS[std::min<int>(counts[i], 16)];
    }
    return line;
}

// The pool is looked up again for every line: between two lines it may have been released.
bool dumpPool(int heap, int num) {
    PoolLine pool = inspect([heap, num](Allocator &allocator) {
        const HeapAllocator &owner = allocator.heaps[heap];
        if (num >= owner.getNumPools()) {
            return PoolLine{false, 0, {}};
        }
        return PoolLine{true, owner.getPoolSize(), owner.getPool(num).getStats()};
    });
    if (!pool.found) {
        return false;
    }
    Log::message("%s %3d: %7d/%-7d %7.1f/%.1fMB\n", HEAP_NAMES[heap],
                 static_cast<int>(pool.size >> 20), pool.stats.numChunks, pool.stats.numAllocated,
                 pool.size / 1048576.0, pool.stats.allocatedBytes / 1048576.0);
    for (int row = 0; row < MAP_LINES; row++) {
        MapLine line = inspect([heap, num, row](Allocator &allocator) {
            const HeapAllocator &owner = allocator.heaps[heap];
            // An empty MapLine has found false, so the row of a vanished pool is left out instead
            // of printed blank.
            return num < owner.getNumPools() ? mapPool(owner.getPool(num), row) : MapLine{};
        });
        if (line.found) {
            Log::message("|%s| %.1fMB\n", line.cells, line.bytes / 1048576.0);
        }
    }
    return true;
}

} // namespace

namespace {

// Requests up to this size are granted without reading the system's figures, which costs more
// than serving them.
constexpr size_t ALWAYS_AVAILABLE = size_t(64) << 20;

// The bytes the system can still give: its available memory and free swap, or, where those
// cannot be read, its total memory and swap.
unsigned long long systemAvailable() {
    if (FILE *file = fopen("/proc/meminfo", "r")) {
        unsigned long long available = 0, swap = 0, kb = 0;
        bool found = false;
        char line[256];
        while (fgets(line, sizeof(line), file) != nullptr) {
            // The space in the format matches any run of blanks, and the result is 1 only if the
            // label matched too, so other lines fall through.
            if (sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                available = kb;
                found = true;
            } else if (sscanf(line, "SwapFree: %llu kB", &kb) == 1) {
                swap = kb;
            }
        }
        fclose(file);
        // Free swap alone is not enough: a kernel that reports no MemAvailable leads to the
        // sysinfo figures below.
        if (found) {
            return (available + swap) * 1024;
        }
    }
    struct sysinfo info;
    if (sysinfo(&info) == 0) {
        // Widened before the sum and the product, which could overflow a 32-bit unsigned long. The
        // totals count in units of mem_unit bytes.
        return (static_cast<unsigned long long>(info.totalram) + info.totalswap) * info.mem_unit;
    }
    // With no figures at all, every request is granted.
    return UINT64_MAX;
}

} // namespace

int Memory::isAvailable(size_t bytes) {
    // The short circuit spares small requests the file read. The answer is a snapshot and reserves
    // nothing.
    return bytes <= ALWAYS_AVAILABLE || bytes <= systemAvailable();
}

int Memory::init() {
    if (getAllocator() == nullptr) {
        // Built only once: an init after a shutdown finds the same object, with its live blocks
        // and counters. The pointer is set before the switch because allocateBlock uses it without
        // a null check once switchedOn is true.
        engineAllocator.store(new (storage) Allocator(), std::memory_order_release);
    }
    switchedOn.store(true, std::memory_order_relaxed);
    return 1;
}

int Memory::shutdown() {
    // Switched off before the trim, so that new requests no longer go to the pools. The pointer
    // stays set, which lets later deletes still find the owner of a pool block.
    switchedOn.store(false, std::memory_order_relaxed);
    if (Allocator *allocator = getAllocator()) {
        allocator->trim();
    }
    return 1;
}

size_t Memory::getMemoryUsage() {
    return inspect([](Allocator &allocator) { return allocator.usage; });
}

size_t Memory::getNumAllocations() {
    return inspect([](Allocator &allocator) { return allocator.allocations; });
}

size_t Memory::getNumFrameAllocations() {
    // Reads and resets under one lock, so an allocation on another thread is counted in exactly
    // one frame.
    return inspect(
        [](Allocator &allocator) { return std::exchange(allocator.frameAllocations, 0); });
}

size_t Memory::getHeapUsage() {
    return inspect([](Allocator &allocator) { return allocator.getHeapUsage(); });
}

int Memory::getNumHeapPools() {
    return inspect([](Allocator &allocator) {
        int count = 0;
        for (const HeapAllocator &heap : allocator.heaps) {
            count += heap.getNumPools();
        }
        return count;
    });
}

size_t Memory::getHeapPoolSize(int num) {
    return inspect([num](Allocator &allocator) {
        const HeapPool *pool = allocator.findPool(num);
        return pool != nullptr ? pool->getSize() : 0;
    });
}

// The address is that of the moment of the call: pools may come and go afterwards, and the numbers
// shift with them.
void *Memory::getHeapPoolData(int num) {
    return inspect([num](Allocator &allocator) -> void * {
        const HeapPool *pool = allocator.findPool(num);
        return pool != nullptr ? pool->begin : nullptr;
    });
}

void Memory::info() {
    // Both counters are read under one lock, so they describe the same moment.
    std::pair<size_t, size_t> counters = inspect([](Allocator &allocator) {
        return std::pair<size_t, size_t>(allocator.usage, allocator.allocations);
    });
    logBytes("Memory usage:", counters.first);
    if (counters.second == 0) {
        Log::message("Allocations:  none\n");
    } else {
        Log::message("Allocations:  %d\n", static_cast<int>(counters.second));
    }
}

void Memory::dump() {
    for (int i = 0; i < NUM_FIXED; i++) {
        dumpFixed(i);
    }
    for (int heap = 0; heap < NUM_HEAPS; heap++) {
        // The body is empty because dumpPool does the printing and its result ends the loop. Each
        // line takes the lock anew, so the dump as a whole is not one snapshot.
        for (int num = 0; dumpPool(heap, num); num++) {
        }
    }
    logBytes("Heap usage:", getHeapUsage());
}

// The sanitizer build keeps the platform's operators, which hand every block to malloc as it
// is, so that the sanitizer sees it whole.
#ifdef VELORIN_SYSTEM_MALLOC

// The sanitizer pairs its new with its delete only.
void Memory::deallocate(void *ptr, size_t) {
    ::operator delete(ptr);
}

#else

namespace {

// Only this side looks at the switch; deallocateBlock does not, since a block from a pool must
// return there even after shutdown.
void *allocateBlock(size_t size) {
    if (size == 0) {
        return nullptr;
    }
    if (switchedOn.load(std::memory_order_relaxed)) {
        return getAllocator()->allocate(size);
    }
    return SystemAllocator::allocate(size);
}

void *allocateAligned(size_t size, std::align_val_t alignment) {
    void *block = nullptr;
    // A size of 0 skips the call and leaves block null. These blocks come straight from the
    // platform, belong to no pool and enter no counter, so they must go back through free and not
    // through Memory::deallocate.
    if (size != 0 && posix_memalign(&block, static_cast<size_t>(alignment), size) != 0) {
        return nullptr;
    }
    return block;
}

void *allocateAlignedOrThrow(size_t size, std::align_val_t alignment) {
    void *block = allocateAligned(size, alignment);
    // Null has two meanings here: for size 0 it is the agreed result, for any other size it means
    // failure.
    if (block == nullptr && size != 0) {
        throw std::bad_alloc();
    }
    return block;
}

// A null pointer returns before the lock is touched. A block that no pool claims is handed to the
// system after deallocate has released the lock.
void deallocateBlock(void *ptr, size_t size) {
    if (ptr == nullptr) {
        return;
    }
    Allocator *allocator = getAllocator();
    if (allocator == nullptr || !allocator->deallocate(ptr, size)) {
        SystemAllocator::deallocate(ptr);
    }
}

} // namespace

void Memory::deallocate(void *ptr, size_t size) {
    deallocateBlock(ptr, size);
}

void *operator new(size_t size) {
    return allocateBlock(size);
}

void *operator new[](size_t size) {
    return allocateBlock(size);
}

void *operator new(size_t size, const std::nothrow_t &) noexcept {
    return allocateBlock(size);
}

void *operator new[](size_t size, const std::nothrow_t &) noexcept {
    return allocateBlock(size);
}

// Size 0 means unknown, so the owner is found by searching: the last used fixed pool, the other
// fixed pools, then the heaps.
void operator delete(void *ptr) noexcept {
    deallocateBlock(ptr, 0);
}

void operator delete[](void *ptr) noexcept {
    deallocateBlock(ptr, 0);
}

// The size is what the compiler knows of the deleted object; it serves only as a hint to try the
// matching pool first.
void operator delete(void *ptr, size_t size) noexcept {
    deallocateBlock(ptr, size);
}

void operator delete[](void *ptr, size_t size) noexcept {
    deallocateBlock(ptr, size);
}

// Called by the language when a constructor throws inside a nothrow new, so it must mirror the
// plain delete.
void operator delete(void *ptr, const std::nothrow_t &) noexcept {
    deallocateBlock(ptr, 0);
}

void operator delete[](void *ptr, const std::nothrow_t &) noexcept {
    deallocateBlock(ptr, 0);
}

// Also reached by explicit calls with a small alignment: NodePool passes its slab's alignment, so
// its slabs bypass the pools and the counters.
void *operator new(size_t size, std::align_val_t alignment) {
    return allocateAlignedOrThrow(size, alignment);
}

void *operator new[](size_t size, std::align_val_t alignment) {
    return allocateAlignedOrThrow(size, alignment);
}

void *operator new(size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
    return allocateAligned(size, alignment);
}

void *operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
    return allocateAligned(size, alignment);
}

// All aligned deletes use free, the counterpart of posix_memalign, which needs neither size nor
// alignment. Passing such a block to deallocateBlock would treat it as a system block with a
// header it does not have.
void operator delete(void *ptr, std::align_val_t) noexcept {
    free(ptr);
}

void operator delete[](void *ptr, std::align_val_t) noexcept {
    free(ptr);
}

void operator delete(void *ptr, size_t, std::align_val_t) noexcept {
    free(ptr);
}

void operator delete[](void *ptr, size_t, std::align_val_t) noexcept {
    free(ptr);
}

void operator delete(void *ptr, std::align_val_t, const std::nothrow_t &) noexcept {
    free(ptr);
}

void operator delete[](void *ptr, std::align_val_t, const std::nothrow_t &) noexcept {
    free(ptr);
}

#endif
