// The collider tables and the dispatcher: each ordered pair of kinds reaches the function of its
// cell or of the mirrored one, whose contacts then point the other way; the contact helpers
// drop negative depths and repeated contacts.

#include "tests/physics/ShapeFixture.h"

#include "physics/collision/ShapeCollider.h"
#include "physics/collision/ShapeConvex.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The cells of the pair table that hold a function: the first kind, the second kind.
const int REGISTERED_PAIRS[15][2] = {
    {0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4},
    {3, 0}, {3, 1}, {3, 3}, {4, 0}, {4, 1}, {4, 3}, {4, 4},
};

// The arguments in the order the collider function received them, so a test can tell a direct call
// from a mirrored one.
struct PairCall {
    Shape *shape0;
    Shape *shape1;
    float ifps;
};
// Shared by the tests, since record_pair has no other place to report to; clear it before each
// dispatch whose calls are counted.
std::vector<PairCall> pair_calls;

// Appends one contact that tells the call apart: its id is the cell, its normal leans towards
// the first shape's kind.
void record_pair(Shape *shape0, Shape *shape1, Vector<ShapeContact> &contacts, float ifps) {
    pair_calls.push_back({shape0, shape1, ifps});
    // With five kinds, kind 2 against kind 3 gives 2 * 5 + 3 = 13, so the id alone names both
    // kinds and their order.
    int cell = shape0->getType() * Shape::NUM_SHAPES + shape1->getType();
    // x and z are never zero, so a flipped normal shows even when the first kind is 0.
    vec3 normal(1.0f, float(shape0->getType()), -2.0f);
    add_contact(cell, vec3(float(cell), 0.0f, 0.0f), normal, 0.25f, 0.5f, contacts);
}

// Does nothing: only its address matters, as a non-null entry in the triangle table.
void record_triangle(Shape *, const vec3[3], const unsigned char[3], const vec4 &, int, int,
                     Vector<ShapeContact> &, float) {}

// One shape of each kind, convex included.
std::vector<std::unique_ptr<Shape>> everyKind() {
    // The index must equal the shape's getType(), because the tests use shapes[a] as kind a and
    // derive the expected ids from it. PRIMITIVE_TYPES therefore has to run in kind order, with
    // the convex shape last.
    std::vector<std::unique_ptr<Shape>> shapes;
    for (int type : PRIMITIVE_TYPES)
        shapes.push_back(makePrimitive(type, {1.0f, 1.0f, 1.0f}));
    shapes.push_back(std::make_unique<ShapeConvex>());
    return shapes;
}

// Matches the exact order only: (1, 0) is listed, (0, 1) is not. The table lists each unordered
// pair of kinds once, so a 0 here means that the mirrored cell holds the function.
int isRegistered(int type0, int type1) {
    for (const int *pair : REGISTERED_PAIRS) {
        if (pair[0] == type0 && pair[1] == type1)
            return 1;
    }
    return 0;
}

TEST(ShapeCollider, EveryOrderReachesItsCellOrTheMirroredOne) {
    // Held by pointer so that growth of the vector does not destroy a registration, which would
    // empty its slot.
    std::vector<std::unique_ptr<ShapeShapeCollider>> pairs;
    for (const int *pair : REGISTERED_PAIRS) {
        pairs.push_back(std::make_unique<ShapeShapeCollider>(pair[0], pair[1], record_pair));
        pairs.back()->init();
    }
    std::vector<std::unique_ptr<Shape>> shapes = everyKind();
    // Just a recognizable address to compare with later. No Object lives there, so it must not be
    // dereferenced.
    Object *object = reinterpret_cast<Object *>(&pairs);
    for (int a = 0; a < Shape::NUM_SHAPES; a++) {
        for (int b = 0; b < Shape::NUM_SHAPES; b++) {
            SCOPED_TRACE(std::to_string(a) + " against " + std::to_string(b));
            Shape *shape = shapes[a].get(), *other = shapes[b].get();
            Vector<ShapeContact> contacts;
            // A contact already in the list before the dispatch. It must come back unchanged,
            // which fails if the dispatcher flips normals or fills in shapes for the whole list
            // instead of the newly appended part.
            ShapeContact earlier = {};
            earlier.id = 77;
            earlier.surface = 3;
            earlier.normal = vec3(0.0f, 0.0f, 1.0f);
            contacts.append(earlier);
            pair_calls.clear();
            collide_shapes(shape, object, other, contacts, 0.125f);
            // For a = 0, b = 1 the cell (0, 1) is not registered, so the function of (1, 0) runs
            // with the shapes exchanged. It writes id 5 and normal (1, 1, -2), and the caller must
            // see (-1, -1, 2).
            int swapped = !isRegistered(a, b);
            ASSERT_EQ(pair_calls.size(), 1u);
            EXPECT_EQ(pair_calls[0].shape0, swapped ? other : shape);
            EXPECT_EQ(pair_calls[0].shape1, swapped ? shape : other);
            EXPECT_EQ(pair_calls[0].ifps, 0.125f);
            ASSERT_EQ(contacts.size(), 2);
            EXPECT_EQ(contacts[0].id, 77);
            EXPECT_EQ(contacts[0].surface, 3);
            EXPECT_EQ(contacts[0].shape0, nullptr);
            EXPECT_EQ(contacts[0].normal, vec3(0.0f, 0.0f, 1.0f));
            const ShapeContact &c = contacts[1];
            int first = swapped ? b : a, second = swapped ? a : b;
            EXPECT_EQ(c.id, first * Shape::NUM_SHAPES + second);
            vec3 normal(1.0f, float(first), -2.0f);
            EXPECT_EQ(c.normal, swapped ? -normal : normal);
            EXPECT_EQ(c.point, vec3(float(c.id), 0.0f, 0.0f));
            EXPECT_EQ(c.time, 0.25f);
            EXPECT_EQ(c.depth, 0.5f);
            EXPECT_EQ(c.surface, -1);
            // The shapes stay in the caller's order even when the function ran mirrored, which is
            // why the normal had to be turned. record_pair passes neither shapes nor object, so
            // the dispatcher fills them in.
            EXPECT_EQ(c.shape0, shape);
            EXPECT_EQ(c.shape1, other);
            EXPECT_EQ(c.object, object);
        }
    }
    // The tables outlive the test, so they are emptied before the next one uses them.
    clear_colliders();
}

// init_colliders fills every registered slot of both tables, clear_colliders empties them, and
// a dispatch then does nothing.
TEST(ShapeCollider, ClearedTablesHoldNothing) {
    std::vector<std::unique_ptr<ShapeShapeCollider>> pairs;
    for (const int *pair : REGISTERED_PAIRS)
        pairs.push_back(std::make_unique<ShapeShapeCollider>(pair[0], pair[1], record_pair));
    std::vector<std::unique_ptr<ShapeTriangleCollider>> triangles;
    for (int type = 0; type < Shape::NUM_SHAPES; type++)
        triangles.push_back(std::make_unique<ShapeTriangleCollider>(type, record_triangle));
    init_colliders();
    for (const int *pair : REGISTERED_PAIRS)
        EXPECT_NE(ShapeShapeCollider::get(pair[0], pair[1]), nullptr) << pair[0] << pair[1];
    for (int type = 0; type < Shape::NUM_SHAPES; type++)
        EXPECT_NE(ShapeTriangleCollider::get(type), nullptr) << type;
    clear_colliders();
    for (int a = 0; a < Shape::NUM_SHAPES; a++) {
        EXPECT_EQ(ShapeTriangleCollider::get(a), nullptr) << a;
        for (int b = 0; b < Shape::NUM_SHAPES; b++)
            EXPECT_EQ(ShapeShapeCollider::get(a, b), nullptr) << a << b;
    }
    // Kinds run from 0 to 4; a lookup just outside either end gives null.
    EXPECT_EQ(ShapeShapeCollider::get(-1, 0), nullptr);
    EXPECT_EQ(ShapeShapeCollider::get(0, 5), nullptr);
    EXPECT_EQ(ShapeTriangleCollider::get(5), nullptr);
    std::vector<std::unique_ptr<Shape>> shapes = everyKind();
    Vector<ShapeContact> contacts;
    pair_calls.clear();
    // Kind 0 against kind 3 is registered only as (3, 0), so this dispatch finds both the direct
    // and the mirrored cell empty.
    collide_shapes(shapes[0].get(), nullptr, shapes[3].get(), contacts, 0.1f);
    EXPECT_EQ(contacts.size(), 0);
    EXPECT_TRUE(pair_calls.empty());
    // A registration that goes away leaves its slot empty.
    pairs[0]->init();
    EXPECT_EQ(ShapeShapeCollider::get(0, 0), record_pair);
    // Destroys the (0, 0) registration that was just put back into its slot.
    pairs.erase(pairs.begin());
    EXPECT_EQ(ShapeShapeCollider::get(0, 0), nullptr);
}

TEST(ShapeCollider, ContactHelpers) {
    // Near y = 2 floats are about 2.4e-7 apart, so adding 9e-7 really moves the point by about
    // 9.5e-7, still within the 1e-6 tolerance.
    const vec3 point(1.0f, 2.0f, 3.0f), normal(0.0f, 0.0f, 1.0f);
    struct Case {
        const char *title;
        vec3 point;
        vec3 normal;
        float time;
        float depth;
        // Index at which add_contact_unique starts comparing; earlier contacts are ignored. With 2
        // the equal contact at index 1 is not looked at, so the new one is appended.
        int first;
        // 1 when add_contact_unique should append, 0 when it should drop the contact.
        int appended;
    };
    // The list holds one contact at (point, normal, time 0.5) at index 1, after a different one.
    const Case cases[] = {
        {"negative depth", vec3(9.0f), normal, 0.0f, -0.001f, 0, 0},
        {"zero depth", vec3(9.0f), normal, 0.0f, 0.0f, 0, 1},
        {"same from first on, other depth", point, normal, 0.5f, 2.0f, 1, 0},
        {"same within 1e-6", point + vec3(0.0f, 9e-7f, 0.0f), normal, 0.5f + 5e-7f, 1.0f, 0, 0},
        {"same but before first", point, normal, 0.5f, 1.0f, 2, 1},
        {"point apart by 2e-6", point + vec3(2e-6f, 0.0f, 0.0f), normal, 0.5f, 1.0f, 0, 1},
        {"other normal", point, vec3(0.0f, 1.0f, 0.0f), 0.5f, 1.0f, 0, 1},
        {"other time", point, normal, 0.5f + 2e-6f, 1.0f, 0, 1},
        {"negative depth of a new one", vec3(5.0f), normal, 0.0f, -1.0f, 0, 0},
    };
    for (const Case &c : cases) {
        Vector<ShapeContact> contacts;
        // Its depth of zero is kept, which puts the contact to be repeated at index 1.
        add_contact(1, vec3(-5.0f), normal, 0.0f, 0.0f, contacts);
        add_contact(2, point, normal, 0.5f, 1.0f, contacts);
        // Point, normal and time decide whether a contact is a repeat; depth does not, so depth 2
        // against the stored 1 is still dropped.
        add_contact_unique(9, c.point, c.normal, c.time, c.depth, c.first, contacts);
        // Stops here on a wrong size, since contacts[2] exists only if the contact was appended.
        ASSERT_EQ(contacts.size(), 2 + c.appended) << c.title;
        if (c.appended) {
            const ShapeContact &added = contacts[2];
            EXPECT_EQ(added.id, 9) << c.title;
            EXPECT_EQ(added.point, c.point) << c.title;
            EXPECT_EQ(added.normal, c.normal) << c.title;
            EXPECT_EQ(added.time, c.time) << c.title;
            EXPECT_EQ(added.depth, c.depth) << c.title;
            EXPECT_EQ(added.surface, 0) << c.title;
            EXPECT_EQ(added.shape0, nullptr) << c.title;
            EXPECT_EQ(added.object, nullptr) << c.title;
        }
        // The plain form keeps every contact that is not below zero.
        add_contact(3, c.point, c.normal, c.time, c.depth, contacts);
        // The comparison adds 1 or 0. Zero depth gives 2 + 1 + 1 = 4, a repeated contact 2 + 0 + 1
        // = 3, and a negative depth stays at 2.
        EXPECT_EQ(contacts.size(), 2 + c.appended + (c.depth >= 0.0f)) << c.title;
    }
}

} // namespace
