// Velorin::String from the application's side, against Python's bytes, % formatting and UTF-8
// codec (client_oracle.py) and the standard library's std::string: growth read from the fields
// the application embeds, byte order with bytes above 127 and null operands, formatting, the
// conversions, and edits at positions outside the string.

#include "ClientOracle.h"

#include "Velorin/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The fields in their binary order: length, capacity, data, the inline store.
struct StringFields {
    // Lengths and capacities are counted in bytes. The inline store holds 4 of them, one of which
    // is the terminator.
    int length, capacity;
    const char *data;
    bool inside;
};

// The fields are copied out of the object's raw bytes at fixed offsets: two 4-byte ints, then an
// 8-byte pointer, then the inline store at offset 16. A change to the class layout makes these
// reads meaningless without any compile error. The returned data pointer belongs to the string, so
// it has to be read again after an edit that may move the text.
StringFields fieldsOf(const Velorin::String &s) {
    StringFields fields;
    const char *object = reinterpret_cast<const char *>(&s);
    memcpy(&fields.length, object, sizeof(int));
    memcpy(&fields.capacity, object + 4, sizeof(int));
    memcpy(&fields.data, object + 8, sizeof(char *));
    fields.inside = fields.data == object + 16;
    return fields;
}

// The text is taken by its stated size rather than up to the first zero byte, so a wrong length
// shows up in comparisons even when the terminator is in the right place.
std::string textOf(const Velorin::String &s) {
    return std::string(s.get(), static_cast<size_t>(s.size()));
}

// Capacities are compared exactly because the rules are part of what an application can see in the
// object it embeds; a string that merely had enough room would fail here.
TEST(ClientString, GrowthFollowsTheDoublingRules) {
    Velorin::String s;
    StringFields fields = fieldsOf(s);
    EXPECT_EQ(fields.length, 0);
    EXPECT_EQ(fields.capacity, 4);
    EXPECT_TRUE(fields.inside);
    // One byte at a time: inline for lengths 0 to 2, then 2 * length + 3 when length + 1 reaches
    // the capacity.
    const int capacities[] = {4, 4, 4, 9, 9, 9, 9, 9, 19};
    // Entry i is the capacity once the length is i + 1. Going from 3 bytes to 4, the old length
    // plus one reaches 4, so the capacity becomes 2 * 3 + 3 = 9; going from 8 to 9 it becomes 2 *
    // 8 + 3 = 19.
    for (int i = 0; i < 9; i++) {
        s += char('a' + i);
        fields = fieldsOf(s);
        EXPECT_EQ(fields.capacity, capacities[i]) << "length " << i + 1;
        EXPECT_EQ(fields.length, i + 1);
        EXPECT_EQ(fields.data[i + 1], '\0');
        // Capacity 4 stands for the inline store, so the data pointer has to leave the object at
        // exactly the step where the capacity first changes.
        EXPECT_EQ(fields.inside, capacities[i] == 4);
    }
    // n bytes: 2 * (length + n) + 1 when length + n reaches the capacity; clear keeps it.
    struct Case {
        const char *start, *run;
        int capacity;
    };
    // "abcde" needs 2 * 5 + 1 = 11 and "ab" with "cd" 2 * 4 + 1 = 9, while three bytes still fit
    // inline. The last case starts at 2 * 8 + 1 = 17 from its first text alone; ten bytes stay
    // below that, so the append does not grow it to 21.
    const Case runs[] = {{"", "abcde", 11}, {"", "abc", 4}, {"ab", "cd", 9}, {"abcdefgh", "ij", 17}};
    for (const Case &test : runs) {
        Velorin::String t(test.start);
        t.append(test.run);
        EXPECT_EQ(fieldsOf(t).capacity, test.capacity) << test.start << "+" << test.run;
        EXPECT_EQ(textOf(t), std::string(test.start) + test.run);
        t.clear();
        EXPECT_EQ(fieldsOf(t).capacity, test.capacity);
        EXPECT_STREQ(t.get(), "");
    }
}

// Random byte strings (bytes 1 to 255, many with a common prefix) against Python's ordering of
// bytes, through each of the three operand pairs; a null text operand makes every operator 0.
TEST(ClientString, ComparisonsOrderBytesAsPython) {
    // A fixed seed keeps the pairs the same on each run, so a failure can be repeated. The
    // hand-picked pairs cover equality, a prefix, empty operands and the step from 127 to 128,
    // which a comparison of signed chars would order the wrong way round.
    std::mt19937 random(199);
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"abc", "abd"}, {"ab", "abc"}, {"", ""}, {"", "a"}, {"\x7f", "\x80"}, {"a\xff", "a"}};
    for (int i = 0; i < 120; i++) {
        std::string a, b;
        for (int n = int(random() % 6); n > 0; n--)
            a += char(1 + random() % 255);
        // b begins as a prefix of a, possibly empty or the whole of it, and gains up to three
        // bytes. Independent random strings would nearly always differ in their first byte and
        // leave the length rule untested.
        b = a.substr(0, random() % (a.size() + 1));
        for (int n = int(random() % 4); n > 0; n--)
            b += char(random() % 3 ? 1 + random() % 255 : 0x80 + random() % 0x80);
        // The roles swap on every other pair, so the operand built from the prefix appears on both
        // sides.
        pairs.emplace_back(i % 2 ? a : b, i % 2 ? b : a);
    }
    std::vector<std::string> lines;
    for (const auto &[a, b] : pairs)
        lines.push_back(hexOf(a) + " " + hexOf(b));
    // One line is sent for each pair and the answers are matched by index, so pairs must not be
    // reordered or extended after this point.
    std::vector<std::string> expected = askOracle("compare", lines);
    for (size_t i = 0; i < pairs.size(); i++) {
        Velorin::String a(pairs[i].first.c_str()), b(pairs[i].second.c_str());
        const char *pa = pairs[i].first.c_str(), *pb = pairs[i].second.c_str();
        // Each form spells the results in the order ==, !=, <, >, <=, >=. "abc" against "abd"
        // reads "0 1 1 0 1 0", and the three operand pairs must give that same text.
        const std::string forms[] = {
            std::to_string(a == b) + " " + std::to_string(a != b) + " " + std::to_string(a < b) +
                " " + std::to_string(a > b) + " " + std::to_string(a <= b) + " " +
                std::to_string(a >= b),
            std::to_string(a == pb) + " " + std::to_string(a != pb) + " " +
                std::to_string(a < pb) + " " + std::to_string(a > pb) + " " +
                std::to_string(a <= pb) + " " + std::to_string(a >= pb),
            std::to_string(pa == b) + " " + std::to_string(pa != b) + " " +
                std::to_string(pa < b) + " " + std::to_string(pa > b) + " " +
                std::to_string(pa <= b) + " " + std::to_string(pa >= b),
        };
        for (const std::string &form : forms)
            EXPECT_EQ(form, expected[i]) << lines[i];
    }
    Velorin::String s("abc");
    const char *null = nullptr;
    // The single bars evaluate all twelve comparisons; with || the first true one would hide the
    // rest. Even != answers 0 here, so a null operand is not simply treated as different.
    int any = (s == null) | (s != null) | (s < null) | (s > null) | (s <= null) | (s >= null) |
              (null == s) | (null != s) | (null < s) | (null > s) | (null <= s) | (null >= s);
    EXPECT_EQ(any, 0);
}

TEST(ClientString, PrintfFormatsAsPython) {
    struct Case {
        const char *python;
        std::function<Velorin::String()> format;
    };
    // The left side is a JSON list that Python formats, the right side the same call in C++. The
    // two must be edited together, and the C++ arguments need the types their conversions expect,
    // such as the u suffix for %u and L for %ld.
    const Case cases[] = {
        {R"(["%d|%5d|%-5d|%05d", 42, -7, 3, 12])",
         [] { return Velorin::String::format("%d|%5d|%-5d|%05d", 42, -7, 3, 12); }},
        {R"(["%x %X %o %u %c", 255, 48879, 8, 4000000000, 65])",
         [] { return Velorin::String::format("%x %X %o %u %c", 255, 48879, 8, 4000000000u, 65); }},
        {R"(["%f %.3f %8.2f %e %g %g", 3.14159, -2.5, 1234.567, 12345.678, 0.0001, 1e20])",
         [] {
             return Velorin::String::format("%f %.3f %8.2f %e %g %g", 3.14159, -2.5, 1234.567,
                                            12345.678, 0.0001, 1e20);
         }},
        {R"(["%ld and %ld", 1099511627776, -9000000000000000000])",
         [] { return Velorin::String::format("%ld and %ld", 1L << 40, -9000000000000000000L); }},
        {R"(["%s: 100%% of %s", "caf\u00e9", ""])",
         [] { return Velorin::String::format("%s: 100%% of %s", "caf\xc3\xa9", ""); }},
        {R"(["%s", "a text longer than the formatter's inline store of two hundred and fifty-six bytes, which it grows beyond on the heap: a text longer than the formatter's inline store of two hundred and fifty-six bytes, which it grows beyond on the heap, once more"])",
         [] {
             // The string already holds text, which shows that printf replaces the contents
             // instead of adding to them.
             Velorin::String s("old text");
             s.printf("%s", "a text longer than the formatter's inline store of two hundred "
                            "and fifty-six bytes, which it grows beyond on the heap: a text "
                            "longer than the formatter's inline store of two hundred and "
                            "fifty-six bytes, which it grows beyond on the heap, once more");
             return s;
         }},
    };
    std::vector<std::string> lines;
    for (const Case &test : cases)
        lines.push_back(test.python);
    std::vector<std::string> expected = askOracle("printf", lines);
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(hexOf(textOf(cases[i].format())), expected[i]) << lines[i];
    // A formatted argument may be the string's own text.
    Velorin::String self("me");
    // Both arguments point into the text that the call replaces, so the result has to be complete
    // before the old text is overwritten or released.
    self.printf("%s and %s", self.get(), self.get());
    EXPECT_STREQ(self.get(), "me and me");
}

// Random code points encoded by the unsigned int constructor and decoded back, both against
// Python's codec; the wchar_t forms work on 16-bit units (U+25A1 above 0xFFFF).
TEST(ClientString, Utf8ConvertsAsPythonsCodec) {
    std::mt19937 random(2130706432);
    // The fixed text has code points of one, two, three and four bytes and ends with the highest
    // one, 0x10FFFF.
    std::vector<std::vector<unsigned int>> texts = {{'a', 0xE9, 0x20AC, 0x1F600, 0x10FFFF}};
    for (int i = 0; i < 40; i++) {
        std::vector<unsigned int> text;
        for (int n = 1 + int(random() % 8); n > 0; n--) {
            // A quarter of the texts stay below 0x80 and a quarter below 0x800, so one-byte and
            // two-byte forms are common. Drawn from the full range alone, they would hardly occur.
            unsigned int top = (i % 4 == 0) ? 0x80 : (i % 4 == 1) ? 0x800 : 0x110000;
            unsigned int c = 1 + random() % (top - 1);
            // Surrogates are not characters and Python's codec refuses them, so 0xD800 to 0xDFFF
            // move down to 0xD000 to 0xD7FF. Zero is excluded by the 1 + above, since it would end
            // the text early.
            if (c >= 0xD800 && c < 0xE000)
                c -= 0x800;
            text.push_back(c);
        }
        texts.push_back(text);
    }
    std::vector<std::string> lines;
    // The text is taken by value because the zero that the constructor needs at the end must not
    // enter texts, which is compared later.
    for (std::vector<unsigned int> text : texts) {
        text.push_back(0);
        lines.push_back(hexOf(textOf(Velorin::String(text.data()))));
    }
    std::vector<std::string> decoded = askOracle("utf8", lines);
    for (size_t i = 0; i < texts.size(); i++) {
        std::string points, wide;
        for (unsigned int c : texts[i]) {
            points += (points.empty() ? "" : " ") + std::to_string(c);
            wide += (wide.empty() ? "" : " ") + std::to_string(c > 0xFFFF ? 0x25A1 : c);
        }
        EXPECT_EQ(decoded[i], points) << lines[i];
        std::vector<unsigned char> bytes;
        // The bytes are rebuilt from the hex line, two digits at a time, so the decoder reads
        // exactly what Python was given.
        for (size_t k = 0; k < lines[i].size(); k += 2)
            bytes.push_back(static_cast<unsigned char>(std::stoi(lines[i].substr(k, 2), nullptr, 16)));
        bytes.push_back(0);
        Velorin::String s(reinterpret_cast<const char *>(bytes.data()));
        unsigned int full[16];
        wchar_t units[16];
        // The second argument counts elements, not bytes. Texts have at most eight characters, so
        // sixteen places leave room for the terminator.
        int count = s.utf8ToUnicode(full, 16), wide_count = s.utf8ToUnicode(units, 16);
        std::string back, wide_back;
        for (int k = 0; k < count; k++)
            back += (k ? " " : "") + std::to_string(full[k]);
        for (int k = 0; k < wide_count; k++)
            wide_back += (k ? " " : "") + std::to_string(static_cast<unsigned int>(units[k]));
        EXPECT_EQ(back, points) << lines[i];
        EXPECT_EQ(wide_back, wide) << lines[i];
        EXPECT_EQ(full[count], 0u);
    }
    // At most size - 1 characters and a terminator.
    Velorin::String five("h\xc3\xa9llo");
    // The sevens make untouched places visible. With three places, two characters are written and
    // then the zero; the two bytes of the accented letter count as one character.
    unsigned int small[3] = {7, 7, 7};
    EXPECT_EQ(five.utf8ToUnicode(small, 3), 2);
    EXPECT_EQ(small[0], 'h');
    EXPECT_EQ(small[1], 0xE9u);
    EXPECT_EQ(small[2], 0u);
    EXPECT_EQ(five.utf8ToUnicode(small, 0), 0);
    // 16-bit units encode as one to three bytes.
    const wchar_t units[] = {L'a', 0xE9, 0x20AC, 0};
    EXPECT_EQ(hexOf(textOf(Velorin::String(units))), "61c3a9e282ac");
    // The casts say which pointer constructor is meant. A null source gives an empty string in
    // both.
    EXPECT_EQ(Velorin::String(static_cast<const wchar_t *>(nullptr)).size(), 0);
    EXPECT_EQ(Velorin::String(static_cast<const unsigned int *>(nullptr)).size(), 0);
}

// Random edits mirrored on std::string, runs taken from the string itself included; positions
// and lengths outside the string leave it as it is.
TEST(ClientString, EditsMatchStdStringAndIgnoreOutsidePositions) {
    std::mt19937 random(26);
    Velorin::String s;
    std::string mirror;
    for (int step = 0; step < 400; step++) {
        int size = int(mirror.size());
        // pos may equal the size, which means the end, and len is cut so that pos + len stays
        // inside. These edits are therefore valid ones; the outside positions have their own table
        // below.
        int pos = int(random() % (size + 1)), len = size ? int(random() % (size - pos + 1)) : 0;
        switch (random() % 6) {
        case 0:
            s.append(pos, char('a' + step % 26));
            mirror.insert(mirror.begin() + pos, char('a' + step % 26));
            break;
        case 1: {
            int n = int(random() % 4);
            s.append(pos, "xyz", n);
            mirror.insert(size_t(pos), "xyz", size_t(n));
            break;
        }
        case 2:
            // Removal waits until the text is longer than 40 bytes; otherwise it would keep the
            // string short and growth would seldom be reached.
            if (size > 40) {
                s.remove(pos, len);
                mirror.erase(size_t(pos), size_t(len));
            }
            break;
        case 3: {
            Velorin::String copy(s);
            s.append(pos, copy, len);
            mirror.insert(size_t(pos), mirror.substr(0, size_t(len)));
            break;
        }
        case 4:
            // The source lies in the string's own buffer, and the append may have to move that
            // buffer, so the run must survive the growth. The mirror avoids the question by making
            // a temporary with substr.
            s.append(s.get() + pos, len);
            mirror += mirror.substr(size_t(pos), size_t(len));
            break;
        default:
            s += "\xc3\xa9";
            mirror += "\xc3\xa9";
            break;
        }
        // Cutting 150 bytes from the front keeps the text near the sizes of interest and exercises
        // a large move towards the start.
        if (mirror.size() > 200) {
            s.remove(0, 150);
            mirror.erase(0, 150);
        }
        // An ASSERT, since after the first difference the later steps would only repeat it.
        ASSERT_EQ(textOf(s), mirror) << "step " << step;
        ASSERT_EQ(s.get()[s.size()], '\0');
    }

    struct Outside {
        const char *name;
        std::function<void(Velorin::String &)> edit;
    };
    // Position 3 is the end of "abc" and would be valid, so 4 is the first one outside. A removal
    // that runs past the end is dropped whole and not shortened to what is there.
    const Outside outside[] = {
        {"remove before", [](Velorin::String &t) { t.remove(-1, 2); }},
        {"remove past the end", [](Velorin::String &t) { t.remove(2, 10); }},
        {"remove a negative length", [](Velorin::String &t) { t.remove(1, -1); }},
        {"remove after the end", [](Velorin::String &t) { t.remove(4, 0); }},
        {"insert a byte before", [](Velorin::String &t) { t.append(-1, 'x'); }},
        {"insert a byte after", [](Velorin::String &t) { t.append(4, 'x'); }},
        {"insert a text far after", [](Velorin::String &t) { t.append(1000000, "yz"); }},
        {"insert a string before", [](Velorin::String &t) { t.append(-5, Velorin::String("q")); }},
        {"insert a null text", [](Velorin::String &t) { t.append(1, nullptr, 3); }},
        {"assign its own text", [](Velorin::String &t) { t = t.get(); }},
        {"assign itself", [](Velorin::String &t) { t = t; }},
    };
    for (const Outside &test : outside) {
        Velorin::String t("abc");
        test.edit(t);
        EXPECT_STREQ(t.get(), "abc") << test.name;
        EXPECT_EQ(t.size(), 3) << test.name;
    }
    Velorin::String empty;
    // Without arguments remove takes the last byte, and an empty string stays empty.
    empty.remove();
    EXPECT_EQ(empty.size(), 0);
    Velorin::String three("abc");
    three.remove();
    EXPECT_STREQ(three.get(), "ab");
}

TEST(ClientString, DerivedStringsNumbersAndScanning) {
    struct Case {
        Velorin::String result;
        const char *expected;
    };
    // pathname drops the file name, folds "core/.." away, joins the double slash and keeps the
    // trailing one. The check after the loop confirms that neither path call altered its source.
    Velorin::String path("data/core/../meshes//box.mesh");
    const Case cases[] = {
        {Velorin::String("  padded  ").trim(), "padded"},
        {Velorin::String("--x-y--").trim("-"), "x-y"},
        {Velorin::String("a.b.c").replace(".", "::"), "a::b::c"},
        {path.basename(), "box.mesh"},
        {Velorin::String("C:\\dir\\file.txt").basename(), "file.txt"},
        {path.pathname(), "data/meshes/"},
        {Velorin::String("ab") + "cd", "abcd"},
        {"ab" + Velorin::String("cd"), "abcd"},
        {Velorin::String("ab") + Velorin::String("cd"), "abcd"},
    };
    for (const Case &test : cases)
        EXPECT_STREQ(test.result.get(), test.expected);
    EXPECT_STREQ(path.get(), "data/core/../meshes//box.mesh");

    // Leading blanks are skipped and a 0x prefix selects base 16, so "0x1F" is 16 + 15 = 31. Text
    // without digits gives 0, not an error.
    EXPECT_EQ(Velorin::String(" \t-12").getInt(), -12);
    EXPECT_EQ(Velorin::String("0x1F").getInt(), 31);
    EXPECT_EQ(Velorin::String("1099511627776").getLong(), 1LL << 40);
    EXPECT_FLOAT_EQ(Velorin::String("2.5").getFloat(), 2.5f);
    EXPECT_DOUBLE_EQ(Velorin::String("-0.125").getDouble(), -0.125);
    EXPECT_EQ(Velorin::String("word").getInt(), 0);

    int a = 0, b = 0;
    float f = 0.0f;
    EXPECT_EQ(Velorin::String("7 9 1.5").scanf("%d %d %f", &a, &b, &f), 3);
    EXPECT_EQ(a + b, 16);
    EXPECT_FLOAT_EQ(f, 1.5f);
    // The text ends before the second number, so one conversion is reported.
    EXPECT_EQ(Velorin::String("8").scanf("%d %d", &a, &b), 1);
    EXPECT_EQ(a, 8);

    // Strings made with new live in the engine's allocator.
    Velorin::String *one = new Velorin::String("heap");
    Velorin::String *many = new Velorin::String[3];
    many[2] = *one;
    EXPECT_STREQ(many[2].get(), "heap");
    // "heap" and its terminator take five bytes, more than the inline store. The copy in many[2]
    // must own its text, or the two deletes would release the same memory.
    delete one;
    delete[] many;
}

} // namespace
