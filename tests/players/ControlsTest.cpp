// The controls factory as the library fills it: entry 1 builds ControlsDummy, the entries of
// the other controls types stay empty until their classes register.

#include "players/Controls.h"
#include "corelib/Factory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ControlsFactory, EntryOneBuildsControlsDummy) {
    EXPECT_EQ(Factory<Controls>::size(), 5);
    FactoryCreatorBase<Controls> *creator = Factory<Controls>::getCreator(Controls::CONTROLS_DUMMY);
    ASSERT_NE(creator, nullptr);
    std::unique_ptr<Controls> controls(creator->create());
    EXPECT_NE(dynamic_cast<ControlsDummy *>(controls.get()), nullptr);
    EXPECT_EQ(controls->getType(), Controls::CONTROLS_DUMMY);
    for (int type :
         std::initializer_list<int>{Controls::CONTROLS_APP, Controls::CONTROLS_RESERVED,
                                    Controls::CONTROLS_XPAD360, Controls::CONTROLS_JOYSTICK, 5, -1})
        EXPECT_EQ(Factory<Controls>::getCreator(type), nullptr) << type;
}

} // namespace
