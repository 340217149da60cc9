// Text functions of String: trimming, escapes, paths, UTF-8, splitting and wildcards.

#include "corelib/String.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

namespace {

struct TextCase {
    const char *input;
    const char *expected;
};

// A null second is handed on as it is, to cover functions that give a missing second argument a
// meaning of its own.
struct PairCase {
    const char *first;
    const char *second;
    const char *expected;
};

// The second argument is a set of characters, not a prefix: "+-" strips both signs in any order.
// Null selects the default blanks, while an empty set strips nothing.
TEST(StringText, Trim) {
    const PairCase cases[] = {
        {"  a b  ", nullptr, "a b"}, {"xxx", "x", ""},      {"", nullptr, ""},
        {"-+a+-", "+-", "a"},        {"a", "a", ""},        {" a ", "", " a "},
        {"ab  ", nullptr, "ab"},     {"\ta\t", " \t", "a"},
    };
    for (const PairCase &c : cases) {
        EXPECT_EQ(String::trim(c.first, c.second), c.expected) << c.first;
    }
}

// Matches are taken from left to right without overlap: in "aaa" the first "aa" becomes "b" and
// one "a" remains. An empty search text changes nothing, and a null replacement deletes the match.
TEST(StringText, Replace) {
    const struct {
        const char *str, *before, *after, *expected;
    } cases[] = {
        {"a.b.c", ".", "::", "a::b::c"}, {"aaa", "aa", "b", "ba"}, {"abc", "", "x", "abc"},
        {"abc", "b", nullptr, "ac"},     {"abc", "z", "y", "abc"}, {"", "a", "b", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(String::replace(c.str, c.before, c.after), c.expected) << c.str;
    }
}

TEST(StringText, Substr) {
    // Positions -1 to 3 are asked for; -1 and 3 lie outside the text and become spaces.
    EXPECT_EQ(String::substr("abc", -1, 5), " abc ");
    EXPECT_EQ(String::substr("abcdef", 2), "cdef");
    EXPECT_EQ(String::substr("abcdef", 2, 2), "cd");
    // Past the end an explicit size is still filled with spaces, but without a size there is
    // nothing left to return.
    EXPECT_EQ(String::substr("abc", 5, 2), "  ");
    EXPECT_EQ(String::substr("abc", 5), "");
}

TEST(StringText, SlashesRoundTrip) {
    const TextCase cases[] = {
        {"tab\there", "tab\\there"},
        {"line\nfeed\r", "line\\nfeed\\r"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"back\\slash", "back\\\\slash"},
        {"plain", "plain"},
    };
    // Each row is run in both directions, so the two functions must stay exact inverses for these
    // characters.
    for (const TextCase &c : cases) {
        EXPECT_EQ(String::addslashes(c.input), c.expected) << c.input;
        EXPECT_EQ(String::stripslashes(c.expected), c.input) << c.expected;
    }
}

// An octal escape is a 0 followed by exactly two octal digits: \061 is 49, the character "1", and
// \0101x is \010 (backspace) followed by "1x". Incomplete or unknown escapes stay as written,
// backslash included. An escaped backslash is consumed as a pair, so the n after it does not turn
// into a line feed.
TEST(StringText, StripslashesOctalAndStrayBackslashes) {
    const TextCase cases[] = {
        {"\\061", "1"},   {"\\0101x", "\b1x"}, {"\\08", "\\08"}, {"\\0", "\\0"},
        {"a\\q", "a\\q"}, {"end\\", "end\\"},  {"\\077", "?"},   {"\\\\n", "\\n"},
    };
    for (const TextCase &c : cases) {
        EXPECT_EQ(String::stripslashes(c.input), c.expected) << c.input;
    }
}

// The last forward slash splits the path, and a backslash counts only when there is no forward
// slash: "a/b\c" splits after "a/". The directory keeps its separator, so dir followed by base
// gives the path again in every row.
TEST(StringPath, DirnameAndBasename) {
    const struct {
        const char *path, *dir, *base;
    } cases[] = {
        {"a/b/c.txt", "a/b/", "c.txt"},
        {"c.txt", "", "c.txt"},
        {"a\\b\\c", "a\\b\\", "c"},
        {"a\\b/c", "a\\b/", "c"},
        {"a/b\\c", "a/", "b\\c"},
        {"dir/", "dir/", ""},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(String::dirname(c.path), c.dir) << c.path;
        EXPECT_EQ(String::basename(c.path), c.base) << c.path;
    }
}

// What follows the last separator is dropped as a file name. A ".." removes the directory before
// it; with none left it is kept in a relative path but dropped at a root. So "a/../../b/" gives
// "../b/", while "C:/a/../../b/" gives "C:/b/". Empty and "." parts vanish.
TEST(StringPath, Pathname) {
    const TextCase cases[] = {
        {"a/b/../c/./d.txt", "a/c/"},
        {"C:/../x/y", "C:/x/"},
        {"../a/", "../a/"},
        {"a//b/", "a/b/"},
        {"../../x/f", "../../x/"},
        {"a/../../b/", "../b/"},
        {"file.txt", ""},
        {"./a/./b/", "a/b/"},
        {"/usr/../lib/x", "/lib/"},
        {"/../x/", "/x/"},
        {"C:/a/../../b/", "C:/b/"},
    };
    for (const TextCase &c : cases) {
        EXPECT_EQ(String::pathname(c.input), c.expected) << c.input;
    }
}

TEST(StringPath, AbsnameAndRelname) {
    EXPECT_EQ(String::absname("data/", "mesh.mesh"), "data/mesh.mesh");
    // A name that starts at a drive or at the root is already absolute, so the directory is
    // ignored.
    EXPECT_EQ(String::absname("data/", "C:/mesh.mesh"), "C:/mesh.mesh");
    EXPECT_EQ(String::absname("data/", "/tmp/mesh.mesh"), "/tmp/mesh.mesh");
    EXPECT_EQ(String::absname("data/", ""), "data/");

    // Leading directories in common are removed, then each directory left in the first path
    // becomes one "../": from "a/b/c/d/" to "a/x" three remain after "a/". With nothing in common,
    // the second path is returned as it is.
    const PairCase cases[] = {
        {"a/b/c/", "a/b/d/e.txt", "../d/e.txt"},
        {"x/", "y/z", "y/z"},
        {"a/", "a/f", "f"},
        {"a/b/", "a/b/c/d", "c/d"},
        {"a/b/c/d/", "a/x", "../../../x"},
        {"", "name", "name"},
    };
    for (const PairCase &c : cases) {
        EXPECT_EQ(String::relname(c.first, c.second), c.expected) << c.first << " " << c.second;
    }
}

// Only a dot after the last separator, of either kind, starts an extension, so "dir.v/file" has
// none and gets one added. An extension that differs only in case is kept as written, and null
// changes nothing.
TEST(StringPath, Extension) {
    const PairCase cases[] = {
        {"mesh.MESH", ".mesh", "mesh.MESH"},
        {"dir.v/file", ".txt", "dir.v/file.txt"},
        {"a.png", ".dds", "a.dds"},
        {"a.png", nullptr, "a.png"},
        {"noext", nullptr, "noext"},
        {"dir.v\\file", ".txt", "dir.v\\file.txt"},
        {"a.b.c", ".d", "a.b.d"},
    };
    for (const PairCase &c : cases) {
        EXPECT_EQ(String::extension(c.first, c.second), c.expected) << c.first;
    }
}

TEST(StringUtf8, DecodingRules) {
    unsigned int code = 0;
    // The return value is the number of bytes consumed. The lead byte E0 adds no bits, A4 gives
    // 0x24 << 6 = 0x900 and 95 gives 0x15, together 0x915.
    EXPECT_EQ(String::utf8ToUnicode("\xE0\xA4\x95", code), 3);
    EXPECT_EQ(code, 0x915u);
    EXPECT_EQ(String::utf8ToUnicode("\xF0\x9F\x98\x80", code), 4);
    EXPECT_EQ(code, 0x1F600u);
    // A sequence cut off by the terminator yields the bits read so far: 3 << 6 = 0xC0. The count
    // stops before the terminator, so a caller that advances by it cannot step over the end.
    EXPECT_EQ(String::utf8ToUnicode("\xC3", code), 1);
    EXPECT_EQ(code, 0xC0u);
    EXPECT_EQ(String::utf8ToUnicode("\xE0\xA4", code), 2);
    EXPECT_EQ(code, 0x900u);
    // A continuation byte without a lead byte is taken as a code of its own, one byte long.
    EXPECT_EQ(String::utf8ToUnicode("\x80x", code), 1);
    EXPECT_EQ(code, 0x80u);

    wchar_t wide[4];
    // The last argument is the room in units, terminator included. A code above 16 bits is stored
    // as the square 0x25A1. The literal is split because "a" is a hex digit and would otherwise
    // join the escape before it.
    EXPECT_EQ(String::utf8ToUnicode("\xF0\x9F\x98\x80"
                                    "a",
                                    wide, 4),
              2);
    EXPECT_EQ(wide[0], 0x25A1);
    EXPECT_EQ(wide[1], L'a');
    EXPECT_EQ(wide[2], 0);

    unsigned int codes[3];
    // Room for 3 units holds 2 codes and the closing zero; room for 1, below, holds the zero
    // alone.
    EXPECT_EQ(String::utf8ToUnicode("abcd", codes, 3), 2);
    EXPECT_EQ(codes[1], unsigned('b'));
    EXPECT_EQ(codes[2], 0u);
    EXPECT_EQ(String::utf8ToUnicode("abcd", codes, 1), 0);
    EXPECT_EQ(codes[0], 0u);
}

// 0xFFFF is the last value kept. 0x1F600 comes out as E2 96 A1, which is the square 0x25A1 in
// UTF-8.
TEST(StringUtf8, WideFormStaysWithin16Bits) {
    const wchar_t wide[] = {L'a', 0xE9, 0x915, 0xFFFF, 0x1F600, 0};
    EXPECT_EQ(String::unicodeToUtf8(wide), "a\xC3\xA9\xE0\xA4\x95\xEF\xBF\xBF\xE2\x96\xA1");
}

// Four bytes carry 21 bits, so 0x1FFFFF is the largest code that can be written. 0x200000 needs a
// 22nd bit and leaves no trace in the output, and encoding goes on with the next code.
TEST(StringUtf8, CodePointsAboveTheEncodableRangeAreSkipped) {
    const unsigned int codes[] = {'x', 0x200000, 0x1FFFFF, 'y', 0};
    EXPECT_EQ(String::unicodeToUtf8(codes), "x\xF7\xBF\xBF\xBFy");
}

// Our encoder against glibc's iconv over every scalar value, then decode(encode(c)) == c over
// the whole encodable range, surrogates included.
TEST(StringUtf8, EncodingMatchesIconvAndRoundTrips) {
    std::vector<unsigned int> codes;
    for (unsigned int c = 1; c <= 0x10FFFF; c++) {
        // Surrogates are not scalar values and iconv would refuse them, so they are left out here
        // and covered only by the round trip below.
        if (c < 0xD800 || c > 0xDFFF) {
            codes.push_back(c);
        }
    }
    // The encoder reads until a zero, which is also why the codes start at 1. This terminator is
    // left out of the iconv input and of the expected length.
    codes.push_back(0);
    StringStack<256> ours = String::unicodeToUtf8(codes.data());

    // The explicit byte order matches how x86 stores unsigned int, and no byte order mark is
    // expected or written.
    iconv_t converter = iconv_open("UTF-8", "UTF-32LE");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    // No scalar value takes more than 4 bytes in UTF-8, so the output cannot run out of room.
    std::string theirs(codes.size() * 4, '\0');
    char *in = reinterpret_cast<char *>(codes.data());
    size_t inLeft = (codes.size() - 1) * 4;
    char *out = theirs.data();
    size_t outLeft = theirs.size();
    ASSERT_NE(iconv(converter, &in, &inLeft, &out, &outLeft), static_cast<size_t>(-1));
    iconv_close(converter);
    // iconv lowers outLeft by what it writes, so the difference is the length of the result.
    theirs.resize(theirs.size() - outLeft);
    ASSERT_EQ(std::string(ours.get(), static_cast<size_t>(ours.size())), theirs);

    EXPECT_EQ(String::utf8strlen(ours.get()), static_cast<int>(codes.size() - 1));
    for (unsigned int c = 1; c <= 0x1FFFFF; c++) {
        const unsigned int one[] = {c, 0};
        StringStack<256> text = String::unicodeToUtf8(one);
        unsigned int decoded = 0;
        // The bytes consumed must equal the bytes encoded, which catches a decoder that stops
        // early even when the value looks right.
        ASSERT_EQ(String::utf8ToUnicode(text.get(), decoded), text.size()) << c;
        ASSERT_EQ(decoded, c);
        // Up to 0xFFFF the wide overload must give the same bytes; above that it would write the
        // square instead.
        if (c < 0x10000) {
            const wchar_t unit[] = {static_cast<wchar_t>(c), 0};
            ASSERT_EQ(String::unicodeToUtf8(unit), text) << c;
        }
    }
}

TEST(StringUtf8, LengthAndSubstr) {
    // Four characters in 7 bytes (1 + 2 + 1 + 3). Positions and sizes below count characters, so a
    // piece never cuts a sequence.
    const char *text = "a\xC3\xA9"
                       "b\xE0\xA4\x95";
    EXPECT_EQ(String::utf8strlen(text), 4);
    // An incomplete sequence counts as one character, in line with how the decoder consumes it.
    EXPECT_EQ(String::utf8strlen("\xE0\xA4"), 1);
    EXPECT_EQ(String::utf8substr(text, 1, 2), "\xC3\xA9"
                                              "b");
    EXPECT_EQ(String::utf8substr(text, 2), "b\xE0\xA4\x95");
    EXPECT_EQ(String::utf8substr(text, -1, 3), " a\xC3\xA9");
    EXPECT_EQ(String::utf8substr(text, 3, 3), "\xE0\xA4\x95  ");
}

// Runs of delimiters give no empty tokens. A backslash before a delimiter makes it part of the
// token and is itself removed, as in "b\,c"; before any other character, or at the end, it stays.
TEST(StringSplit, Tokens) {
    const struct {
        const char *text, *delimiters;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a,,b\\,c", ",", {"a", "b,c"}},
        {"  one two\tthree\n", " \t\n\r", {"one", "two", "three"}},
        {"", " ", {}},
        {",,,", ",", {}},
        {"x\\y", ",", {"x\\y"}},
        {"\\,a", ",", {",a"}},
        {"tail\\", ",", {"tail\\"}},
    };
    for (const auto &c : cases) {
        StringArray array = String::split(c.text, c.delimiters);
        std::vector<std::string> tokens;
        for (int i = 0; i < array.size(); i++) {
            tokens.emplace_back(array[i]);
        }
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
}

// The pattern has to cover the whole text: "ab" does not match "abc". A star also matches nothing,
// and a question mark may stand at the end of the text, so "a?" accepts "a". A bar separates
// alternatives, each tried against the full text.
TEST(StringMatch, Wildcards) {
    const struct {
        const char *pattern, *str;
        int result;
    } cases[] = {
        {"*.txt", "notes.txt", 1},
        {"a?c", "abc", 1},
        {"x|abc", "abc", 1},
        {"*", "", 1},
        {"ab", "abc", 0},
        {"*.txt", "notes.png", 0},
        {"abc", "ab", 0},
        {"a*", "abc", 1},
        {"*c", "c", 1},
        {"*abc", "bc", 0},
        {"x|y|z", "z", 1},
        {"x|y", "q", 0},
        {"", "", 1},
        {"", "a", 0},
        {"abc|x", "abc", 1},
        {"*.mesh|*.smesh", "a.smesh", 1},
        {"a?", "a", 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(String::match(c.pattern, c.str), c.result) << c.pattern << " on " << c.str;
    }
}

} // namespace
