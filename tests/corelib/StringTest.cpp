// Storage, growth, editing, search and ordering of String, StringStack and StringArray.

#include "corelib/String.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <climits>
#include <functional>
#include <string>

namespace {

// The three values are compared together, so one expectation pins size, capacity and ownership at
// once and a failure shows all of them.
struct Storage {
    int size;
    int capacity;
    bool owned;
};

Storage storageOf(const String &s) {
    // Comparing isOwned() with 0 turns any nonzero answer into true, so the flag can be matched
    // against a bool.
    return {s.size(), s.getCapacity(), s.isOwned() != 0};
}

bool operator==(const Storage &a, const Storage &b) {
    return a.size == b.size && a.capacity == b.capacity && a.owned == b.owned;
}

// GoogleTest finds this overload through the argument's namespace. Without it a failed comparison
// would show the struct as raw bytes.
void PrintTo(const Storage &s, std::ostream *os) {
    *os << "{size " << s.size << ", capacity " << s.capacity << (s.owned ? ", owned}" : "}");
}

// Capacity counts the terminator, so the inline store of 4 bytes holds at most 3 characters.
// Building from a null pointer must give the same empty state as the default constructor.
TEST(StringStorage, DefaultStringUsesInlineStore) {
    String s;
    EXPECT_EQ(storageOf(s), (Storage{0, 4, false}));
    EXPECT_STREQ(s.get(), "");
    String n(nullptr);
    EXPECT_EQ(storageOf(n), (Storage{0, 4, false}));
}

// "abc" and its terminator fill the 4 inline bytes exactly. The fourth character needs a fifth
// byte, so storage grows from the old length: 2 x 3 + 3 = 9.
TEST(StringStorage, AppendingGrowsToTwiceLengthPlusThree) {
    String s;
    s.append("abc");
    EXPECT_EQ(storageOf(s), (Storage{3, 4, false}));
    s.append('d');
    EXPECT_EQ(storageOf(s), (Storage{4, 9, true}));
    EXPECT_STREQ(s.get(), "abcd");
    for (char c : std::string("efghi")) {
        s += c;
    }
    // 8 bytes fit in 9; the ninth byte grows the storage to 2 x 8 + 3.
    EXPECT_EQ(storageOf(s), (Storage{9, 19, true}));
    EXPECT_STREQ(s.get(), "abcdefghi");
}

// A run grows from the length after the append, unlike a single character: 2 + 5 = 7, and 2 x 7 +
// 1 = 15. The next two bytes need 10 in all, so the block stays. Position 0 inserts in front.
TEST(StringStorage, AppendingARunGrowsToTwiceTheNewLengthPlusOne) {
    String s("ab");
    s.append("cdefg");
    EXPECT_EQ(storageOf(s), (Storage{7, 15, true}));
    s.append(0, "XY");
    EXPECT_EQ(storageOf(s), (Storage{9, 15, true}));
    EXPECT_STREQ(s.get(), "XYabcdefg");
}

// Assignment takes no spare room: 10 characters and a terminator make 11. A shorter text and
// clear() both keep that block, and only destroy() goes back to the inline store.
TEST(StringStorage, AssignmentAllocatesExactlyAndReuses) {
    String s;
    s = "0123456789";
    EXPECT_EQ(storageOf(s), (Storage{10, 11, true}));
    s = "abcde";
    EXPECT_EQ(storageOf(s), (Storage{5, 11, true}));
    s.clear();
    EXPECT_EQ(storageOf(s), (Storage{0, 11, true}));
    s.destroy();
    EXPECT_EQ(storageOf(s), (Storage{0, 4, false}));
}

TEST(StringStorage, ReserveAllocateAndResize) {
    String s("xy");
    // 3 characters and the terminator are exactly the 4 inline bytes, so nothing is allocated.
    s.reserve(3);
    EXPECT_EQ(storageOf(s), (Storage{2, 4, false}));
    // reserve() takes spare room when it has to grow, 2 x 10 + 1 = 21, while allocate(10) below
    // takes exactly 10 + 1 = 11. Both keep the text.
    s.reserve(10);
    EXPECT_EQ(storageOf(s), (Storage{2, 21, true}));
    EXPECT_STREQ(s.get(), "xy");
    String t("xy");
    t.allocate(10);
    EXPECT_EQ(storageOf(t), (Storage{2, 11, true}));
    // Shrinking ends the text earlier but gives no storage back.
    t.resize(1);
    EXPECT_EQ(storageOf(t), (Storage{1, 11, true}));
    EXPECT_STREQ(t.get(), "x");
}

// 255 characters and the terminator fill the 256 inline bytes. The next character follows the
// single-character growth rule: 2 x 255 + 3 = 513.
TEST(StringStorage, StringStackHoldsNMinusOneBytesInline) {
    StringStack<256> s;
    EXPECT_EQ(storageOf(s), (Storage{0, 256, false}));
    for (int i = 0; i < 255; i++) {
        s.append('a');
    }
    EXPECT_EQ(storageOf(s), (Storage{255, 256, false}));
    s.append('b');
    EXPECT_EQ(storageOf(s), (Storage{256, 513, true}));
    EXPECT_EQ(s[255], 'b');
}

TEST(StringStorage, CopiesAndMovesKeepTheirOwnStorage) {
    StringStack<8> small("abc");
    StringStack<8> copied(small);
    // Both texts are inline, so sharing a pointer would tie the copy to the lifetime of the object
    // it came from.
    EXPECT_NE(copied.get(), small.get());
    EXPECT_STREQ(copied.get(), "abc");

    StringStack<8> big("a text longer than eight bytes");
    // The address is kept before the move. Finding it again in the target proves that the block
    // changed hands, which comparing the text alone could not show.
    const char *heap = big.get();
    StringStack<8> moved(std::move(big));
    EXPECT_EQ(moved.get(), heap);
    EXPECT_STREQ(moved.get(), "a text longer than eight bytes");
    // The source falls back to its own inline store of 8 bytes, owns nothing, and must still
    // accept a new text.
    EXPECT_EQ(storageOf(big), (Storage{0, 8, false}));
    big = "reused";
    EXPECT_STREQ(big.get(), "reused");

    // A heap block can also pass from a StringStack to a plain String, whatever the inline size of
    // either.
    String plain(std::move(moved));
    EXPECT_EQ(plain.get(), heap);
    // Inline bytes live inside the temporary and die with it, so they have to be copied. The
    // result reports the String's own inline capacity of 4, not the source's 8.
    String inlineMoved(StringStack<8>("ab"));
    EXPECT_STREQ(inlineMoved.get(), "ab");
    EXPECT_EQ(storageOf(inlineMoved), (Storage{2, 4, false}));

    // Assigned from a string about to go: a heap text changes hands (what the target held is
    // freed), an inline one is copied into the target's storage.
    String target("the target's own long text");
    target = std::move(plain);
    EXPECT_EQ(target.get(), heap);
    EXPECT_EQ(storageOf(plain), (Storage{0, 4, false}));
    target = String("ab");
    EXPECT_STREQ(target.get(), "ab");
    EXPECT_EQ(target.get(), heap);
}

// Adopted storage (an arena's text) is written while edits fit and left behind, unfreed, once the
// string grows or is destroyed; an owned block that it replaces is freed.
TEST(StringStorage, AdoptedStorageIsUsedButNeverFreed) {
    char arena[16] = "arena text";
    {
        String s("an owned text that lives on the heap");
        // The size passed in excludes the terminator, so 10 gives a capacity of 11. The byte after
        // the text, arena[10], has to be part of the storage as well.
        s.useStorage(arena, 10);
        EXPECT_EQ(s.get(), arena);
        EXPECT_EQ(storageOf(s), (Storage{10, 11, false}));
        // 6 characters and a terminator fit in 11 bytes, so the edit goes straight into the arena.
        s = "edited";
        EXPECT_EQ(s.get(), arena);
        EXPECT_STREQ(arena, "edited");
        // 6 + 18 = 24 characters no longer fit, so the text moves to an owned block of 2 x 24 + 1
        // = 49 bytes.
        s.append(" and grown past it");
        EXPECT_NE(s.get(), arena);
        EXPECT_EQ(storageOf(s), (Storage{24, 49, true}));
        EXPECT_STREQ(s.get(), "edited and grown past it");
    }
    {
        String s;
        // The string is destroyed at the end of this scope while it still uses the arena. The text
        // must remain readable afterwards, both after this and after the earlier growth.
        s.useStorage(arena, 6);
    }
    EXPECT_STREQ(arena, "edited");
}

TEST(StringStorage, SelfAssignmentAndOwnDataAreNoOps) {
    String s("some text");
    s = s;
    EXPECT_STREQ(s.get(), "some text");
    // Here the source pointer is the string's own storage, so clearing or freeing before copying
    // would lose the text. A null pointer, in contrast, empties the string.
    s = s.get();
    EXPECT_STREQ(s.get(), "some text");
    s = static_cast<const char *>(nullptr);
    EXPECT_STREQ(s.get(), "");
}

// A text of the largest size, adopted over reserved memory whose pages are never touched but
// for its end: every edit and size that would take a string past MAX_SIZE is refused with the
// message before a byte is written, and leaves the strings as they were. Sums such as length +
// size overflow int here, which once let an append pass its room check and write past the
// storage.
class StringLimit : public testing::Test {
protected:
    void SetUp() override {
        // Anonymous mappings read as zero, so the terminator at text[MAX_SIZE] is there without
        // being written. MAP_NORESERVE avoids setting swap aside for about 2 GB that is hardly
        // touched.
        void *memory = mmap(nullptr, BYTES, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(memory, MAP_FAILED);
        text = static_cast<char *>(memory);
        // A marker in the last character, checked after the refused edits to show that the end of
        // the text was not overwritten.
        text[String::MAX_SIZE - 1] = 'z';
        full.useStorage(text, String::MAX_SIZE);
    }
    void TearDown() override {
        // TearDown runs even when the assertion in SetUp fails, and then text is still null.
        if (text != nullptr) {
            munmap(text, BYTES);
        }
    }

    static constexpr size_t BYTES = size_t(String::MAX_SIZE) + 1;
    char *text = nullptr;
    // This member is destroyed after TearDown has unmapped its bytes, so destroying a string must
    // not touch adopted storage.
    String full;
};

TEST_F(StringLimit, SizesPastTheLargestAreRefusedAndChangeNothing) {
    // Capacity is size + 1, which makes MAX_SIZE equal to INT_MAX - 1. One more character would
    // need a capacity that int cannot hold.
    ASSERT_EQ(full.getCapacity(), INT_MAX);
    String small("small");
    // The calls are stored and run one by one because each must throw on its own. They capture by
    // reference, so all of them act on the same two strings, and a change made by any of them
    // shows in the checks at the end.
    const std::function<void()> requests[] = {
        [&] { full.append('x'); },
        [&] { full.append("ab"); },
        [&] { full.append("0123456789", 10); },
        [&] { full += full; },
        [&] { full.append(0, 'x'); },
        [&] { full.append(3, "ab"); },
        [&] { small.append(full); },
        [&] { small.append(0, full); },
        [&] { small.copy("abc", INT_MAX); },
        [&] { small.allocate(INT_MAX); },
        [&] { small.reserve(INT_MAX); },
        [&] { small.resize(INT_MAX); },
        [&] { String::substr("abc", 0, INT_MAX); },
        [&] { String::substr("abc", INT_MIN, -1); },
        [&] { String::utf8substr("abc", 0, INT_MAX); },
    };
    for (const auto &request : requests) {
        try {
            request();
            // Reached only when a request returns normally, since a refusal leaves the block by
            // throwing.
            ADD_FAILURE() << "a text past MAX_SIZE was accepted";
        } catch (const char *message) {
            // The thrown value is a plain C string that starts with the name of the refusing
            // function, so only the common ending is compared.
            EXPECT_NE(std::string(message).find("(): string is too long\n"), std::string::npos)
                << message;
        }
    }
    EXPECT_EQ(full.size(), String::MAX_SIZE);
    EXPECT_EQ(full.get(), text);
    EXPECT_EQ(full[String::MAX_SIZE - 1], 'z');
    EXPECT_EQ(full[String::MAX_SIZE], '\0');
    EXPECT_EQ(small, "small");
}

// Positions and sizes near the ends of int are counted without overflow.
TEST(StringText, PiecesNearTheEndsOfIntArePadded) {
    // Position plus size would overflow here: INT_MAX - 1 + 3. All three positions lie past the
    // text, so each gives a space.
    EXPECT_EQ(String::substr("abc", INT_MAX - 1, 3), "   ");
    EXPECT_EQ(String::substr("abc", INT_MIN, 2), "  ");
    // A size of -1 means up to the end of the text, and the two positions before the start still
    // count as padding. INT_MIN as a size, below, gives an empty piece instead.
    EXPECT_EQ(String::substr("abc", -2, -1), "  abc");
    EXPECT_EQ(String::utf8substr("abc", INT_MAX - 1, 2), "  ");
    EXPECT_EQ(String::substr("abc", 1, INT_MIN), "");
}

// The text goes "hello", "Hhello", "Hello", "Hello world", "Hello, world". Each position refers to
// the text as the previous step left it.
TEST(StringEditing, InsertRemoveAndCase) {
    String s("hello");
    s.append(0, 'H');
    s.remove(1, 1);
    s.append(5, " world", 6);
    s.append(5, String(","));
    EXPECT_STREQ(s.get(), "Hello, world");
    s.removeLast();
    s.upper();
    EXPECT_STREQ(s.get(), "HELLO, WORL");
    s.lower();
    EXPECT_STREQ(s.get(), "hello, worl");
    // This call only has to return: copy() on the next line replaces the whole text.
    s.append(static_cast<const char *>(nullptr));
    s.copy("abcdef", 3);
    EXPECT_STREQ(s.get(), "abc");
    s.copy(String("xyz"), 2);
    EXPECT_STREQ(s.get(), "xy");
}

TEST(StringEditing, AppendingItsOwnTextIsSafe) {
    String s("abc");
    // The source is the string being grown, so its bytes must stay available until they have been
    // copied.
    s += s;
    EXPECT_STREQ(s.get(), "abcabc");
    // Room is made first, so the insertions below happen in place. Opening a gap at 1 shifts the
    // source "cab" from 2 to 5, and reading the old position would pick up wrong bytes: "a" +
    // "cab" + "bcabc" is expected.
    s.reserve(40);
    s.append(1, s.get() + 2, 3);
    EXPECT_STREQ(s.get(), "acabbcabc");
    s.append(0, s);
    EXPECT_STREQ(s.get(), "acabbcabcacabbcabc");
}

// The bytes C3 89 and C3 A9 encode a capital and a small accented e and must pass unchanged. The
// characters @, [, ` and { sit right beside the letter ranges in ASCII and catch a bound that is
// off by one.
TEST(StringEditing, CaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(String::lower("AbC-\xC3\x89Z[@"), "abc-\xC3\x89z[@");
    EXPECT_EQ(String::upper("abc-\xC3\xA9z{`"), "ABC-\xC3\xA9Z{`");
}

TEST(StringSearch, FindAndRfind) {
    String s("abcabc");
    EXPECT_EQ(s.find('b'), 1);
    EXPECT_EQ(s.rfind('b'), 4);
    EXPECT_EQ(s.find('z'), -1);
    EXPECT_EQ(s.find("ca"), 2);
    EXPECT_EQ(s.rfind("bc"), 4);
    EXPECT_EQ(s.find("abcd"), -1);
    EXPECT_EQ(s.find(static_cast<const char *>(nullptr)), -1);
    EXPECT_EQ(s.find(""), 0);
    // An empty needle is found at the last character, 5, not at the length, 6. An empty string has
    // no such position, hence -1 below.
    EXPECT_EQ(s.rfind(""), 5);
    EXPECT_EQ(String().find(""), -1);
    EXPECT_EQ(s.find(String("cab")), 2);
}

TEST(StringCompare, UnsignedByteOrderAndPrefixes) {
    struct Case {
        const char *a;
        const char *b;
        // The sign of a compared with b. The expected answer of each operator is derived from it,
        // for two Strings and for a String with plain text on either side.
        int order;
    };
    // The byte E9 is 233 and sorts after "z" (122); compared as signed char it would be negative
    // and sort before. A prefix sorts before the longer text.
    const Case cases[] = {
        {"abc", "abd", -1}, {"ab", "abc", -1}, {"\xE9", "z", 1},
        {"", "", 0},        {"B", "a", -1},    {"same", "same", 0},
    };
    for (const Case &c : cases) {
        String a(c.a);
        String b(c.b);
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a > b, c.order > 0);
        EXPECT_EQ(a <= b, c.order <= 0);
        EXPECT_EQ(a >= b, c.order >= 0);
        EXPECT_EQ(a < c.b, c.order < 0);
        EXPECT_EQ(c.a < b, c.order < 0);
        EXPECT_EQ(a == c.b, c.order == 0);
        EXPECT_EQ(c.a != b, c.order != 0);
    }
}

// Because even != is false for null, s != p is not the opposite of s == p here, and code must not
// replace one by the negation of the other.
TEST(StringCompare, NullTextComparesFalseEverywhere) {
    String s("x");
    const char *null = nullptr;
    EXPECT_FALSE(s == null);
    EXPECT_FALSE(s != null);
    EXPECT_FALSE(null == s);
    EXPECT_FALSE(null != s);
    EXPECT_FALSE(s < null);
    EXPECT_FALSE(null > s);
    EXPECT_FALSE(s <= null);
    EXPECT_FALSE(null >= s);
}

TEST(StringConcat, OperatorPlus) {
    String a("ab");
    EXPECT_EQ(a + String("cd"), "abcd");
    EXPECT_EQ(a + "cd", "abcd");
    EXPECT_EQ("cd" + a, "cdab");
    // A null operand adds nothing, on either side.
    EXPECT_EQ(a + static_cast<const char *>(nullptr), "ab");
    EXPECT_EQ(static_cast<const char *>(nullptr) + a, "ab");
}

TEST(StringArrayStorage, ManyTokensAndLongTextsMoveToTheHeap) {
    std::string text;
    for (int i = 0; i < 600; i++) {
        text += std::to_string(i) + " ";
    }
    StringArray array = String::split(text.c_str(), " ");
    // The text ends with a space, yet there is no 601st token, because split() drops empty ones.
    ASSERT_EQ(array.size(), 600);
    for (int i = 0; i < 600; i++) {
        EXPECT_EQ(std::string(array[i]), std::to_string(i));
    }
    // The copy is taken before the move, so reading it afterwards shows that it does not depend on
    // the array that was emptied.
    StringArray copied(array);
    StringArray moved(std::move(array));
    EXPECT_STREQ(copied[599], "599");
    EXPECT_STREQ(moved[599], "599");
    EXPECT_EQ(array.size(), 0);

    // The same move with two short tokens, whose texts must be readable through the new array.
    StringArray small = String::split("a b", " ");
    StringArray smallMoved(std::move(small));
    EXPECT_EQ(smallMoved.size(), 2);
    EXPECT_STREQ(smallMoved[1], "b");
}

} // namespace
