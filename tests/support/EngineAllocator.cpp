/* Test programs of a build with the engine allocator run on it, as the engine does once its
 * start-up has run: switched on before main and again before every test, since an engine that a
 * test starts and shuts down switches it off as a run's shutdown does. Linked into the test
 * programs only where the build replaces global new and delete (not VELORIN_SYSTEM_MALLOC).
 */

#include "corelib/Memory.h"

#include <gtest/gtest.h>

namespace {

class SwitchOn : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { Memory::init(); }
};

const int switched_on = [] {
    Memory::init();
    testing::UnitTest::GetInstance()->listeners().Append(new SwitchOn());
    return 1;
}();

} // namespace
