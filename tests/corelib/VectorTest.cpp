/*
 * Checks how Vector, ShortVector and VectorStack grow, copy, refuse and release storage, and that
 * HeapArray frees what it is given. Typed tests run the same checks for int, std::string and a
 * counting type over both vector classes, with makeValue, fill and contents hiding the element
 * type. Tracked and VectorCopyCounted keep their counts in static members, which all tests share,
 * so a test must leave no Tracked object alive and must reset the copy count before using it. The
 * capacities expected throughout follow one rule: growth doubles the needed size, while explicit
 * sizes are exact.
 */
#include "corelib/Vector.h"
#include "corelib/HeapArray.h"
#include "corelib/ShortVector.h"
#include "corelib/String.h"
#include "corelib/VectorStack.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Counts live objects, so that tests can see which elements a container constructs and that it
// destroys every one of them.
struct Tracked {
    static inline int alive = 0;

    // The default -1 belongs to elements that a container constructs without a value.
    Tracked(int value = -1) : value(value) { alive++; }
    // Declaring the copy operations suppresses the implicit moves, so a move of a Tracked copies
    // it and the count stays right.
    Tracked(const Tracked &other) : value(other.value) { alive++; }
    Tracked &operator=(const Tracked &other) = default;
    ~Tracked() { alive--; }
    bool operator==(const Tracked &other) const { return value == other.value; }

    int value;
};

// Counts the copies made of it; moves are free.
struct VectorCopyCounted {
    static inline int copies = 0;

    VectorCopyCounted() = default;
    VectorCopyCounted(const VectorCopyCounted &) { copies++; }
    // Defaulted, so a move leaves copies alone and the count shows real copies only.
    VectorCopyCounted(VectorCopyCounted &&) = default;
    VectorCopyCounted &operator=(const VectorCopyCounted &) {
        copies++;
        return *this;
    }
    VectorCopyCounted &operator=(VectorCopyCounted &&) = default;
};

// Values of every element type from small integers. Strings are long enough to live on the
// heap, so a bytewise copy of a class-type element would show as a double free under ASan.
template <class Type>
Type makeValue(int i) {
    if constexpr (std::is_same_v<Type, std::string>)
        return "element number " + std::to_string(i) + " of a test vector";
    else
        return Type(i);
}

// Takes the type from what begin() points to, so the helpers need no type member in the vector
// classes.
template <class Vec>
using ElementOf = std::remove_cvref_t<decltype(*std::declval<Vec &>().begin())>;

// Values run from first upwards: fill(other, 4, 3) appends 3, 4, 5 and 6.
template <class Vec>
void fill(Vec &vector, int count, int first = 0) {
    for (int i = 0; i < count; i++)
        vector.append(makeValue<ElementOf<Vec>>(first + i));
}

// Copies the elements up to the length only, so spare capacity never enters a comparison.
template <class Vec>
std::vector<ElementOf<Vec>> contents(const Vec &vector) {
    return {vector.begin(), vector.end()};
}

template <class Vec>
class VectorTyped : public ::testing::Test {
protected:
    static ElementOf<Vec> value(int i) { return makeValue<ElementOf<Vec>>(i); }
    // Runs after the test body, when its vectors are gone, so an element that was not destroyed
    // shows here.
    void TearDown() override { EXPECT_EQ(Tracked::alive, 0); }
};

using VectorTypes =
    ::testing::Types<Vector<int>, ShortVector<int>, Vector<std::string>, ShortVector<std::string>,
                     Vector<Tracked>, ShortVector<Tracked>>;
TYPED_TEST_SUITE(VectorTyped, VectorTypes);

TYPED_TEST(VectorTyped, StartsEmpty) {
    TypeParam vector;
    EXPECT_EQ(vector.size(), 0);
    EXPECT_EQ(vector.capacity(), 0);
    EXPECT_FALSE(vector.isOwned());
    EXPECT_EQ(vector.get(), nullptr);
    EXPECT_EQ(vector.begin(), vector.end());
}

TYPED_TEST(VectorTyped, AppendDoublesTheNeededSize) {
    TypeParam vector;
    int expected = 0;
    for (int i = 0; i < 40; i++) {
        // Growth happens only when the element does not fit, and then to twice the new size: the
        // 1st append gives 2, the 3rd gives 6, the 7th gives 14. The 40th element still fits into
        // the 62 allocated at the 31st.
        if (i + 1 > expected)
            expected = 2 * (i + 1);
        vector.append(this->value(i));
        EXPECT_EQ(vector.capacity(), expected) << "after append " << i + 1;
        EXPECT_TRUE(vector.isOwned());
    }
    static const int growth[][2] = {{1, 2}, {3, 6}, {7, 14}, {15, 30}, {31, 62}};
    for (const auto &[appends, capacity] : growth) {
        TypeParam probe;
        fill(probe, appends);
        EXPECT_EQ(probe.capacity(), capacity) << appends << " appends";
    }
    EXPECT_EQ(vector.size(), 40);
    EXPECT_EQ(vector[39], this->value(39));
    EXPECT_EQ(*vector.last(), this->value(39));
}

TYPED_TEST(VectorTyped, AllocateIsExactAndReserveKeepsEnoughStorage) {
    TypeParam vector;
    vector.allocate(10);
    EXPECT_EQ(vector.capacity(), 10);
    EXPECT_TRUE(vector.isOwned());
    EXPECT_EQ(vector.size(), 0);
    auto *data = vector.get();
    // Requests that the 10 slots already satisfy must neither move nor shrink the storage, so
    // pointers into it stay valid.
    vector.reserve(8);
    vector.reserve(10);
    vector.allocate(4);
    EXPECT_EQ(vector.get(), data);
    EXPECT_EQ(vector.capacity(), 10);
    // One more than the capacity: reserve doubles the request to 22, where allocate would have
    // taken it exactly.
    vector.reserve(11);
    EXPECT_EQ(vector.capacity(), 22);
}

TYPED_TEST(VectorTyped, ResizeAllocatesExactlyAndKeepsElements) {
    TypeParam vector;
    fill(vector, 3);
    vector.resize(7);
    EXPECT_EQ(vector.size(), 7);
    EXPECT_EQ(vector.capacity(), 7);
    vector.resize(2);
    EXPECT_EQ(vector.capacity(), 7);
    EXPECT_EQ(contents(vector), (std::vector{this->value(0), this->value(1)}));
}

TYPED_TEST(VectorTyped, RemoveMovesTheTailDown) {
    TypeParam vector;
    fill(vector, 5);
    // Removes two elements from index 1. The tail 3, 4 is copied down over 1, 2, so the slots hold
    // 0, 3, 4, 3, 4 with a length of 3.
    vector.remove(1, 2);
    EXPECT_EQ(contents(vector), (std::vector{this->value(0), this->value(3), this->value(4)}));
    // Past the length the elements stay constructed with their last values.
    EXPECT_EQ(vector[3], this->value(3));
    EXPECT_EQ(vector[4], this->value(4));
    vector.remove(0, 3);
    EXPECT_EQ(vector.size(), 0);
}

TYPED_TEST(VectorTyped, ClearKeepsStorageAndDestroyFreesIt) {
    TypeParam vector;
    fill(vector, 5);
    auto *data = vector.get();
    vector.clear();
    EXPECT_EQ(vector.size(), 0);
    // Five appends left 6 slots (2 at the first, 6 at the third), and clear touches only the
    // length: element 0 can still be read.
    EXPECT_EQ(vector.capacity(), 6);
    EXPECT_EQ(vector.get(), data);
    EXPECT_EQ(vector[0], this->value(0));
    vector.destroy();
    EXPECT_EQ(vector.size(), 0);
    EXPECT_EQ(vector.capacity(), 0);
    EXPECT_FALSE(vector.isOwned());
    EXPECT_EQ(vector.get(), nullptr);
    fill(vector, 1);
    EXPECT_EQ(vector.capacity(), 2);
}

TYPED_TEST(VectorTyped, AssignmentAllocatesExactly) {
    TypeParam source;
    fill(source, 5);
    TypeParam target;
    target = source;
    EXPECT_EQ(target.capacity(), 5);
    EXPECT_NE(target.get(), source.get());
    EXPECT_EQ(contents(target), contents(source));

    TypeParam copy(source);
    EXPECT_EQ(contents(copy), contents(source));

    auto *data = target.get();
    // Self-assignment must keep storage and elements; freeing the target first would destroy the
    // source.
    target = target;
    EXPECT_EQ(target.get(), data);
    EXPECT_EQ(target.size(), 5);

    // Assigning something smaller keeps the larger storage.
    TypeParam small;
    fill(small, 2, 100);
    target = small;
    EXPECT_EQ(target.capacity(), 5);
    EXPECT_EQ(contents(target), contents(small));
}

TYPED_TEST(VectorTyped, AppendVectorReservesForBoth) {
    TypeParam vector;
    fill(vector, 3);
    TypeParam other;
    fill(other, 4, 3);
    vector.append(other);
    EXPECT_EQ(vector.size(), 7);
    // The needed size 3 + 4 = 7 exceeds the capacity of 6, so it is doubled once to 14 rather than
    // grown element by element.
    EXPECT_EQ(vector.capacity(), 14);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(vector[i], this->value(i));
}

// Growing frees the storage that the appended value may come from.
TYPED_TEST(VectorTyped, AppendFromItselfWhileGrowing) {
    TypeParam vector;
    fill(vector, 2);
    ASSERT_EQ(vector.capacity(), 2);
    // The vector is full, so this append replaces the storage that the reference points into; the
    // value has to be saved before that.
    vector.append(vector[0]);
    EXPECT_EQ(vector[2], this->value(0));

    // The three elements fit into the 6 slots left by the last growth. What matters here is that
    // the source gets longer while it is appended: its length must be taken beforehand.
    vector.append(vector);
    EXPECT_EQ(contents(vector), (std::vector{this->value(0), this->value(1), this->value(0),
                                             this->value(0), this->value(1), this->value(0)}));
}

TYPED_TEST(VectorTyped, FindReturnsFirstEqualOrEnd) {
    TypeParam vector;
    fill(vector, 4);
    vector.append(this->value(1));
    EXPECT_EQ(vector.find(this->value(1)), vector.begin() + 1);
    EXPECT_EQ(vector.find(this->value(9)), vector.end());
    const TypeParam &constant = vector;
    EXPECT_EQ(constant.find(this->value(3)), constant.begin() + 3);
}

TEST(Vector, ClassElementsFillTheWholeCapacity) {
    {
        Vector<Tracked> vector;
        vector.append(Tracked(1));
        // One element but two live objects, since the capacity of 2 is constructed in full. The
        // third append makes 6 slots, and clear destroys none of them. The temporaries are gone by
        // the time of each check.
        EXPECT_EQ(Tracked::alive, 2);
        vector.append(Tracked(2));
        vector.append(Tracked(3));
        EXPECT_EQ(Tracked::alive, 6);
        vector.clear();
        EXPECT_EQ(Tracked::alive, 6);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

// Growing moves the elements into the new storage: their heap texts stay where they are.
TEST(Vector, GrowingMovesTheElements) {
    Vector<String> vector;
    vector.append(String("a text that lives on the heap"));
    const char *text = vector[0].get();
    for (int i = 0; i < 40; i++)
        vector.append(String("another text on the heap"));
    EXPECT_EQ(vector[0].get(), text);
    EXPECT_STREQ(vector[0].get(), "a text that lives on the heap");
}

// A value that makes the vector grow is kept aside and then moved in: copied once, like a value
// that fits.
TEST(Vector, AnAppendCopiesTheValueOnce) {
    Vector<VectorCopyCounted> vector;
    VectorCopyCounted value;
    VectorCopyCounted::copies = 0;
    for (int i = 0; i < 5; i++)
        vector.append(value);
    // The first and third appends grow the storage; had they copied the old elements or the value
    // a second time, the count would exceed 5.
    EXPECT_EQ(VectorCopyCounted::copies, 5);
}

TEST(ShortVector, OwnedBitIsBit15) {
    ShortVector<int> vector;
    fill(vector, 100);
    // The capacity runs through 2, 6, 14, 30, 62 and 126, each twice the first size that no longer
    // fitted.
    EXPECT_EQ(vector.capacity(), 126);
    EXPECT_LT(vector.capacity(), 0x8000);
    EXPECT_TRUE(vector.isOwned());
    EXPECT_EQ(ShortVector<int>::OwnedBit, 0x8000);
    EXPECT_EQ(Vector<int>::OwnedBit, 0x80000000u);
}

// Doubling past 32767 would carry into the owned bit: growth stops at the largest count.
TEST(ShortVector, GrowthStopsAtTheLargestCount) {
    ShortVector<char> vector;
    for (int i = 0; i < 0x7FFE; i++)
        vector.append(char(i));
    // The doubling sequence 2, 6, 14 and so on consists of powers of two less 2, and 32766 is one
    // of them. The next element needs 32767; doubled that is 65534, which does not fit into 15
    // bits, so the capacity becomes 32767 instead.
    EXPECT_EQ(vector.capacity(), 0x7FFE);
    vector.append(char(0x7FFE));
    EXPECT_EQ(vector.capacity(), 0x7FFF);
    EXPECT_TRUE(vector.isOwned());
    EXPECT_EQ(vector.size(), 0x7FFF);
    EXPECT_EQ(vector[0x7FFE], char(0x7FFE));
}

// Asking for more than the counters hold is refused before anything changes, by each way of
// growing: the element, the vector appended and the explicit sizes.
TEST(ShortVector, CountsPastTheLargestAreRefusedAndChangeNothing) {
    // Three starting points: full has no count left, almost has room for one more element but not
    // for two (32766 + 2 = 32768), and two is small, so its explicit requests fail by their size
    // alone.
    ShortVector<char> full;
    full.resize(0x7FFF);
    full[0x7FFE] = 'z';
    ShortVector<char> two;
    two.append('a');
    two.append('b');
    ShortVector<char> almost;
    almost.resize(0x7FFE);
    const std::function<void()> requests[] = {
        [&] { full.append('x'); },
        [&] { full.append(two); },
        [&] { almost.append(two); },
        [&] { two.reserve(0x8000); },
        [&] { two.allocate(0x8000); },
        [&] { two.resize(0x8000); },
    };
    for (const auto &request : requests) {
        try {
            request();
            // Reached only if the request did not throw.
            ADD_FAILURE() << "a count past 32767 was accepted";
        } catch (const char *message) {
            EXPECT_STREQ(message, "Vector::reserve(): too many elements\n");
        }
    }
    EXPECT_EQ(full.size(), 0x7FFF);
    EXPECT_EQ(full[0x7FFE], 'z');
    EXPECT_EQ(almost.size(), 0x7FFE);
    EXPECT_EQ(two.size(), 2);
    EXPECT_EQ(two.capacity(), 2);
}

TEST(VectorStack, InlineUntilFullThenOwnedHeap) {
    VectorStack<int, 128> vector;
    const char *object = reinterpret_cast<const char *>(&vector);
    // Tells inline from heap storage by address: the inline array lies within the bytes of the
    // object itself.
    auto isInline = [&](const int *data) {
        const char *p = reinterpret_cast<const char *>(data);
        return p >= object && p < object + sizeof(vector);
    };
    EXPECT_EQ(vector.capacity(), 128);
    EXPECT_FALSE(vector.isOwned());
    ASSERT_TRUE(isInline(vector.get()));
    int *data = vector.get();
    for (int i = 0; i < 128; i++)
        vector.append(i);
    EXPECT_EQ(vector.get(), data);
    EXPECT_FALSE(vector.isOwned());
    vector.append(128);
    // The 129th element does not fit into the 128 inline slots, and twice 129 is 258. The elements
    // must be carried over to the heap, which the loop below checks.
    EXPECT_EQ(vector.capacity(), 258);
    EXPECT_TRUE(vector.isOwned());
    EXPECT_FALSE(isInline(vector.get()));
    for (int i = 0; i < 129; i++)
        ASSERT_EQ(vector[i], i);
    // After destroy the vector does not fall back to its inline array: get returns null.
    vector.destroy();
    EXPECT_EQ(vector.get(), nullptr);
}

TEST(VectorStack, Constructors) {
    VectorStack<int, 8> sized(5);
    EXPECT_EQ(sized.size(), 5);
    EXPECT_EQ(sized.capacity(), 8);
    EXPECT_FALSE(sized.isOwned());

    // Twelve elements exceed the 8 inline slots, so the storage is on the heap and exactly 12
    // long. Not finding a 0 shows that the fill value reached the elements.
    VectorStack<int, 8> filled(12, 7);
    EXPECT_EQ(filled.size(), 12);
    EXPECT_EQ(filled.capacity(), 12);
    EXPECT_TRUE(filled.isOwned());
    EXPECT_EQ(filled.find(0), filled.end());

    Vector<int> source;
    fill(source, 3);
    VectorStack<int, 8> copied(source);
    EXPECT_EQ(contents(copied), (std::vector{0, 1, 2}));
    EXPECT_EQ(copied.capacity(), 8);
}

TEST(VectorStack, ClassElementsLiveWithTheObject) {
    {
        VectorStack<Tracked, 4> vector;
        EXPECT_EQ(Tracked::alive, 4);
        for (int i = 0; i < 5; i++)
            vector.append(Tracked(i));
        // The fifth append allocates 2 * 5 = 10 elements on the heap, and the 4 inline ones live
        // on until the object itself is destroyed.
        EXPECT_EQ(Tracked::alive, 4 + 10);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(VectorStack, CopiesUseTheirOwnInlineArray) {
    using Stack = VectorStack<std::string, 4>;
    Stack small;
    small.append(makeValue<std::string>(1));
    Stack large;
    for (int i = 0; i < 6; i++)
        large.append(makeValue<std::string>(i));

    Stack copy(small);
    // A copied pointer would refer to the inline array of the other object and dangle once that
    // object is gone.
    EXPECT_NE(copy.get(), small.get());
    EXPECT_FALSE(copy.isOwned());
    EXPECT_EQ(contents(copy), contents(small));

    copy = large;
    EXPECT_EQ(contents(copy), contents(large));
    EXPECT_TRUE(copy.isOwned());
    copy = small;
    EXPECT_EQ(contents(copy), contents(small));

    Stack target;
    target = small;
    EXPECT_FALSE(target.isOwned());
    EXPECT_EQ(contents(target), contents(small));
    // Assigning through the base class must cope with inline storage too: six elements do not fit
    // into the 4 slots, so the vector has to leave them without freeing them.
    Vector<std::string> &base = target;
    base = large;
    EXPECT_EQ(contents(target), contents(large));
}

TEST(HeapArray, ClearFreesAndEmpties) {
    HeapArray<std::string> array;
    // The array takes ownership of memory from new[]; data and count are plain members and have to
    // be set together.
    array.data = new std::string[3];
    array.count = 3;
    array.data[2] = makeValue<std::string>(2);
    array.clear();
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.data, nullptr);
    // Left for the destructor: the leak checker fails the test if it does not free it.
    array.data = new std::string[2];
    array.count = 2;
}

} // namespace
