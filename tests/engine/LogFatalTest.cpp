// Log::fatal: what it leaves behind, and that it ends the process from wherever it is raised,
// including under the log lock and from inside an allocation, without allocating itself.

#include "corelib/Log.h"
#include "corelib/Memory.h"
#include "engine/Engine.h"
#include "tests/support/Deadline.h"
#include "tests/support/LogFiles.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

/* The fatal report must allocate nothing, whichever allocator the build has. The sanitizer
 * build keeps the platform's operators, so this program replaces them with a stand-in for the
 * engine allocator; the build with the engine allocator meets the allocator itself.
 */
#ifdef VELORIN_SYSTEM_MALLOC

namespace {

/* The test program's allocation functions stand in for the engine allocator. Once armed, the
 * next allocation raises Log::fatal as the allocator does on heap corruption; an allocation
 * made after that, by Log::fatal itself, aborts, which no test accepts as an exit with code 1.
 * Every form without an alignment is replaced, so each block is freed by the family that made
 * it.
 */
enum AllocationState { NORMAL, FATAL_ON_NEXT, INSIDE_FATAL };
std::atomic<int> allocation_state = NORMAL;

void *allocate(size_t size) {
    if (allocation_state == FATAL_ON_NEXT) {
        allocation_state = INSIDE_FATAL;
        Log::fatal("heap corrupted at %d\n", 42);
    }
    if (allocation_state == INSIDE_FATAL) {
        fputs("allocation inside Log::fatal\n", stderr);
        abort();
    }
    void *block = malloc(size ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace

void *operator new(size_t size) {
    return allocate(size);
}
void *operator new[](size_t size) {
    return allocate(size);
}
void *operator new(size_t size, const std::nothrow_t &) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void operator delete(void *block) noexcept {
    free(block);
}
void operator delete[](void *block) noexcept {
    free(block);
}
void operator delete(void *block, size_t) noexcept {
    free(block);
}
void operator delete[](void *block, size_t) noexcept {
    free(block);
}

#endif

namespace {

class LogFatal : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // The file left by the child: the header, the given entries, the "Shutdown" entry and the
    // closing tags, well-formed.
    void expectLog(const std::string &entries) {
        EXPECT_EQ(maskStamps(readFile(path)), LOG_HEADER + entries + LOG_FOOTER);
        EXPECT_EQ(xmllint(path), "");
    }

    std::string path = logPath();
};

TEST_F(LogFatal, WritesItsEntryTheErrorTextAndClosesTheLog) {
    EXPECT_EXIT(
        {
            Engine engine;
            LogRecorder console;
            Log::open(path.c_str());
            Log::warning("earlier & kept\n");
            Log::fatal("broken %s at 100%%\n", "<thi\x01ng>");
        },
        testing::ExitedWithCode(1),
        "\nVelorin fatal error\nearlier & kept\nbroken <thi\\\\x01ng> at 100%\n$");
    expectLog("<div class=\"w\">@ earlier &amp; kept</div>\n"
              "<div class=\"f\">@ broken &lt;thi\\x01ng&gt; at 100%</div>\n");
}

TEST(LogFatalAlone, NeedsNeitherLogNorEngine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Log::fatal("alone\n"), testing::ExitedWithCode(1),
                "^\nVelorin fatal error\nalone\n$");
}

class FatalConsole : public LogRecorder {
public:
    void message(const char *) override { Log::fatal("console failed\n"); }
};

// The console sink runs under the log lock, which the fatal report then must not wait for.
TEST_F(LogFatal, RaisedFromASinkUnderTheLogLock) {
    EXPECT_EXIT(
        {
            FatalConsole console;
            Log::open(path.c_str());
            Log::message("trigger\n");
        },
        testing::ExitedWithCode(1), "\nVelorin fatal error\nconsole failed\n$");
    expectLog("<div class=\"m\">@ trigger</div>\n"
              "<div class=\"f\">@ console failed</div>\n");
}

#ifdef VELORIN_SYSTEM_MALLOC

// The first message makes the engine's list allocate, under the log lock; that allocation
// fails fatally, and the fatal report may allocate nothing.
TEST_F(LogFatal, RaisedFromInsideAnAllocationDuringAReport) {
    EXPECT_EXIT(
        {
            Engine engine;
            Log::open(path.c_str());
            allocation_state = FATAL_ON_NEXT;
            Log::message("grows the list\n");
        },
        testing::ExitedWithCode(1), "\nVelorin fatal error\nheap corrupted at 42\n$");
    expectLog("<div class=\"m\">@ grows the list</div>\n"
              "<div class=\"f\">@ heap corrupted at 42</div>\n");
}

#else

// Frees its block at the first report: a block freed before, so the engine allocator finds the
// corruption under its own lock and the log's.
class FreeingConsole : public LogRecorder {
public:
    explicit FreeingConsole(char *block) : block(block) {}
    void message(const char *) override { delete[] block; }

private:
    char *block;
};

// The engine allocator raises Log::fatal on a block freed twice while it holds its lock; an
// allocation inside the report would wait for that lock for ever, which the watchdog turns into
// an abort that no test accepts as an exit with code 1.
TEST_F(LogFatal, RaisedFromInsideTheAllocatorDuringAReport) {
    EXPECT_EXIT(
        {
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(120));
                fputs("the fatal report waited for a lock it holds\n", stderr);
                abort();
            }).detach();
            Memory::init();
            Engine engine;
            char *block = new char[100];
            char *neighbour = new char[100];
            FreeingConsole console(block);
            delete[] block;
            Log::open(path.c_str());
            Log::message("frees a freed block\n");
            delete[] neighbour;
        },
        testing::ExitedWithCode(1),
        "\nVelorin fatal error\nHeapChunk::deallocate\\(\\): chunk is not allocated\n$");
    expectLog("<div class=\"m\">@ frees a freed block</div>\n"
              "<div class=\"f\">@ HeapChunk::deallocate(): chunk is not allocated</div>\n");
}

#endif

// Another thread holds the log lock and never lets go (as when it waits for a lock that the
// fatal thread holds): the fatal report stops waiting after a bounded time.
TEST_F(LogFatal, DoesNotWaitForeverForAStuckHolder) {
    EXPECT_EXIT(
        {
            std::atomic<int> held = 0;
            std::thread holder([&held] {
                LogLock lock;
                held = 1;
                for (;;)
                    std::this_thread::yield();
            });
            waitUntil([&held] { return held == 1; });
            Log::open(path.c_str());
            Log::fatal("stuck\n");
        },
        testing::ExitedWithCode(1), "\nVelorin fatal error\nstuck\n$");
    expectLog("<div class=\"f\">@ stuck</div>\n");
}

} // namespace
