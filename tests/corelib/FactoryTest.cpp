// Factory: creators enter their slot when made and empty it when destroyed; ids outside the
// table (negative ones too) and empty slots have no creator; stand-ins give the slot back.

#include "corelib/Factory.h"

#include <gtest/gtest.h>

namespace {

struct Shape {
    static constexpr int NUM_TYPES = 3;
    virtual ~Shape() = default;
    virtual int kind() const = 0;
};

struct Circle : Shape {
    int kind() const override { return 1; }
};

struct Square : Shape {
    int kind() const override { return 2; }
};

TEST(Factory, CreatorsFillAndEmptyTheirSlots) {
    EXPECT_EQ(Factory<Shape>::size(), 3);
    for (int type : {-1, 0, 1, 2, 3, 1 << 30})
        EXPECT_EQ(Factory<Shape>::getCreator(type), nullptr) << type;
    {
        FactoryCreator<Shape, Circle> circle(1);
        FactoryCreator<Shape, Square> square(2);
        ASSERT_EQ(Factory<Shape>::getCreator(1), &circle);
        EXPECT_EQ(Factory<Shape>::getCreator(1)->getType(), 1);
        EXPECT_EQ(Factory<Shape>::getCreator(0), nullptr);
        for (int type : {1, 2}) {
            Shape *shape = Factory<Shape>::getCreator(type)->create();
            EXPECT_EQ(shape->kind(), type);
            delete shape;
        }
    }
    EXPECT_EQ(Factory<Shape>::getCreator(1), nullptr);
    EXPECT_EQ(Factory<Shape>::getCreator(2), nullptr);
}

// A stand-in takes its slot, taken or empty, for its own life and gives it back to whoever held
// it; stand-ins of one slot nest.
TEST(Factory, StandInsGiveTheSlotBack) {
    FactoryCreator<Shape, Circle> circle(1);
    {
        FactoryStandIn<Shape, Square> square(1);
        FactoryStandIn<Shape, Square> empty(0);
        EXPECT_EQ(Factory<Shape>::getCreator(1), &square);
        EXPECT_EQ(Factory<Shape>::getCreator(0), &empty);
        {
            FactoryStandIn<Shape, Circle> inner(1);
            EXPECT_EQ(Factory<Shape>::getCreator(1), &inner);
        }
        Shape *shape = Factory<Shape>::getCreator(1)->create();
        EXPECT_EQ(shape->kind(), 2);
        delete shape;
    }
    EXPECT_EQ(Factory<Shape>::getCreator(1), &circle);
    EXPECT_EQ(Factory<Shape>::getCreator(0), nullptr);
}

} // namespace
