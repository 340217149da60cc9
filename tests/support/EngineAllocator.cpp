/* GoogleTest programs of a build with the engine allocator switch it on again before every test,
 * since an engine that a test starts and shuts down switches it off as a run's shutdown does.
 * The switch before main is EngineAllocatorSwitch.cpp, which every such program links beside
 * this file.
 */

#include "corelib/Memory.h"

#include <gtest/gtest.h>

namespace {

class SwitchOn : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { Memory::init(); }
};

const int switched_on_every_test = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new SwitchOn());
    return 1;
}();

} // namespace
