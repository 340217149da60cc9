// Factory: creators enter their slot when made and empty it when destroyed; ids outside the
// table (negative ones too) and empty slots have no creator.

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

} // namespace
