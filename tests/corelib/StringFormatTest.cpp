// The engine's formatter, scanner and number parsing, checked against their own rules and
// against glibc's snprintf and sscanf wherever the two must agree.

#include "corelib/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// The formatter's rule for a null "%s" argument is tested on purpose.
#pragma GCC diagnostic ignored "-Wformat-overflow"

namespace {

// The C library's answer to compare against. The longest text asked for here is the most negative
// double under "%.100f": a sign, 309 digits, the point and 100 decimals, 411 bytes, so the
// 2048-byte buffer never cuts a reference.
template <typename... Args>
std::string glibc(const char *format, Args... args) {
    char buffer[2048];
    snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

// Fixed expectations rather than a comparison with glibc, because several of these rules differ
// from printf.
TEST(StringFormat, EngineRules) {
    EXPECT_EQ(String::format("%5.2f|%s|%lld|%%", 3.14159, "x", 1LL << 32), " 3.14|x|4294967296|%");
    // Width and precision have no effect on "%s". The C library would pad "ab" to ten columns and
    // cut "abc" to "a" plus two spaces.
    EXPECT_EQ(String::format("[%10s]", "ab"), "[ab]");
    EXPECT_EQ(String::format("[%-3.1s]", "abc"), "[abc]");
    EXPECT_EQ(String::format("a%sb", static_cast<const char *>(nullptr)), "ab");
    // A zero character adds nothing, where the C library would emit a NUL byte.
    EXPECT_EQ(String::format("%c", 0), "");
    EXPECT_EQ(String::format("x%cy", 'z'), "xzy");
    // 0xfffffffff is 36 bits wide, nine f digits; reading the argument as 32 bits would print only
    // eight.
    EXPECT_EQ(String::format("%ld|%Ld|%lx", -5L, 1LL << 40, 0xfffffffffL),
              "-5|1099511627776|fffffffff");
}

// Text before the bad conversion is kept and everything after it is dropped, so the "cd" behind
// "%q" never appears. A "*" width counts as unknown too, and its arguments print nothing.
TEST(StringFormat, UnknownOrCutConversionsEndTheOutput) {
    // The format strings below are deliberately outside what printf checks.
    const char *unknown = "ab%qcd";
    const char *cut = "ab%5";
    const char *star = "ab%*d";
    EXPECT_EQ(String::format(unknown), "ab");
    EXPECT_EQ(String::format(cut), "ab");
    EXPECT_EQ(String::format(star, 3, 4), "ab");
}

// The limit applies to one numeric conversion, not to the whole result. "%2000d" gives 1023
// spaces, its 7 lies beyond the cut, and the literal "|" still follows at index 1023.
TEST(StringFormat, RenderingIsCutAt1023Bytes) {
    StringStack<256> text = String::format("%2000d|", 7);
    EXPECT_EQ(text.size(), 1024);
    EXPECT_EQ(text[1022], ' ');
    EXPECT_EQ(text[1023], '|');
    std::string longText(5000, 'q');
    // "%s" is copied in full, with no such limit.
    EXPECT_EQ(String::format("%s", longText.c_str()).size(), 5000);
}

// Widths and precisions far past the cut render the same first 1023 bytes without the C
// library padding gigabytes for them.
TEST(StringFormat, HugeWidthsAndPrecisionsAreCutLikeTheirRendering) {
    struct Case {
        const char *format;
        std::string expected;
    };
    // Right-aligned cases lose the 7 and keep only padding; the left-aligned one keeps the 7 and
    // 1022 spaces. The "|" shows that formatting goes on after the cut.
    const Case cases[] = {
        {"%2000000000d|", std::string(1023, ' ') + "|"},
        {"%-2000000000d|", "7" + std::string(1022, ' ') + "|"},
        {"%02000000000d|", std::string(1023, '0') + "|"},
        {"%.2000000000d|", std::string(1023, '0') + "|"},
        {"%5000.3d|", std::string(1023, ' ') + "|"},
        {"%2000.1d|", std::string(1023, ' ') + "|"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(std::string(String::format(c.format, 7).get()), c.expected) << c.format;
    // "1." and "5" take three bytes, so 1020 zeros fill the rendering up to 1023.
    EXPECT_EQ(std::string(String::format("%.2000000000f|", 1.5).get()),
              "1." + std::string("5") + std::string(1020, '0') + "|");
}

TEST(StringFormat, PrintfClearsFirstAndMayReadItsOwnText) {
    String s("old");
    s.printf("%d-%s", 42, "x");
    EXPECT_EQ(s, "42-x");
    // The argument points at the text of s itself, so that text must be read before the result
    // replaces it. Clearing s too early would give "[]".
    s.printf("[%s]", s.get());
    EXPECT_EQ(s, "[42-x]");
}

TEST(StringFormat, NumericConversionsAgreeWithGlibc) {
    const char *intFormats[] = {"%d", "%5d", "%-5d|", "%05d", "%+d", "% d",  "%i",   "%u",
                                "%x", "%X",  "%#x",   "%o",   "%#o", "%.3d", "%8.3d"};
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so the
    // literal would take a wider type before the minus applied.
    const int ints[] = {0, 1, -1, 42, -42, 2147483647, -2147483647 - 1, 0x7f00ff};
    for (const char *format : intFormats) {
        for (int value : ints) {
            EXPECT_EQ(std::string(String::format(format, value).get()), glibc(format, value))
                << format << " " << value;
        }
    }
    const char *longFormats[] = {"%lld", "%llx", "%llu", "%20lld", "%-20lld|", "%+lld"};
    // Values past 32 bits, such as 1LL << 40, show an argument that was read at int width.
    const long long longs[] = {0, -1, 1LL << 40, -(1LL << 50), 9223372036854775807LL};
    for (const char *format : longFormats) {
        for (long long value : longs) {
            EXPECT_EQ(std::string(String::format(format, value).get()), glibc(format, value))
                << format << " " << value;
        }
    }
    const char *doubleFormats[] = {"%f", "%.0f", "%10.3f", "%-10.2f|", "%+f",   "%e",
                                   "%E", "%.3e", "%g",     "%G",       "%.10g", "%#g"};
    // Negative zero must keep its sign. 1e300 under "%f" takes 308 bytes, below the 1023-byte cut,
    // so both sides can still agree.
    const double doubles[] = {0.0, -0.0, 1.0, -2.5, 3.14159265358979, 1e-7, 1e300, -123456.789};
    for (const char *format : doubleFormats) {
        for (double value : doubles) {
            EXPECT_EQ(std::string(String::format(format, value).get()), glibc(format, value))
                << format << " " << value;
        }
    }
    // The address is only printed, never dereferenced.
    void *pointer = reinterpret_cast<void *>(0x1234abcd);
    EXPECT_EQ(std::string(String::format("%p", pointer).get()), glibc("%p", pointer));
}

// The conversions written without the C library (integers with no flags, floats with no flags
// or only a precision) against glibc: rounding ties and near-ties at several precisions, the
// extremes of each type, and seeded random values over the whole exponent range.
TEST(StringFormat, PlainConversionsGiveGlibcDigits) {
    const char *floatFormats[] = {"%f",   "%.0f", "%.1f",  "%.2f", "%.3f", "%.17f", "%.99f",
                                  "%.f",  "%e",   "%.0e",  "%.3e", "%.16e", "%g",   "%.0g",
                                  "%.1g", "%.3g", "%.15g", "%.17g", "%.100f", "%.25g"};
    // 0.5, 1.5 and 2.5 are exact ties that "%.0f" rounds to even: 0, 2 and 2. 2.675 is stored
    // slightly below its decimal value, so "%.2f" gives 2.67. 999999.5 under "%g" carries into a
    // seventh digit and becomes 1e+06.
    std::vector<double> doubles = {0.0,    -0.0,    0.5,     1.5,     2.5,      -2.5,
                                   0.125,  0.375,   0.0005,  0.0015,  -0.0004,  9.9995,
                                   0.1,    0.7,     1.0005,  2.675,   1e-5,     1e-4,
                                   99999.5, 999999.5, 1e15,  1e16,    1e22,     1e23,
                                   123456789.0, 0.0001234, 5e-324, 2.2250738585072014e-308,
                                   1.7976931348623157e308, -1.7976931348623157e308};
    // The seed must not be zero: the shift and xor steps below would then yield zero forever.
    // Being fixed, it gives the same values on every run.
    unsigned long long seed = 88172645463325252ULL;
    for (int i = 0; i < 400; i++) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        // The shift leaves 53 bits, as many as a double holds exactly, and the divisor is 2^53, so
        // the mantissa lies in [0, 1).
        double mantissa = static_cast<double>(seed >> 11) / 9007199254740992.0;
        // Scales by 2^-100 to 2^99, with the sign alternating between rounds.
        doubles.push_back(std::ldexp(i % 2 ? mantissa : -mantissa, static_cast<int>(seed % 200) - 100));
        double bits;
        // The same 64 bits taken directly as a double reach very large and very small exponents.
        // Infinities and NaNs are skipped here and covered by the special list below.
        memcpy(&bits, &seed, sizeof(bits));
        if (std::isfinite(bits)) {
            doubles.push_back(bits);
        }
    }
    for (const char *format : floatFormats) {
        for (double value : doubles) {
            EXPECT_EQ(std::string(String::format(format, value).get()), glibc(format, value))
                << format << " " << value;
        }
    }
    const double special[] = {INFINITY, -INFINITY, NAN, -NAN};
    for (double value : special) {
        EXPECT_EQ(std::string(String::format("%.3f %e %g", value, value, value).get()),
                  glibc("%.3f %e %g", value, value, value));
    }

    // 9, 10, 99 and 100 sit where the digit count changes. Negative values also go through "%u"
    // and "%x", where -1 must give 4294967295 and ffffffff.
    const int ints[] = {0, 1, -1, 9, 10, -10, 99, 100, 2147483647, -2147483647 - 1, 0x7f00ff};
    for (int value : ints) {
        EXPECT_EQ(std::string(String::format("%d %i %u %x", value, value, value, value).get()),
                  glibc("%d %i %u %x", value, value, value, value));
    }
    const long long longs[] = {0, -1, 1LL << 40, -9223372036854775807LL - 1, 9223372036854775807LL};
    for (long long value : longs) {
        EXPECT_EQ(std::string(String::format("%lld %lli %llu %llx", value, value, value, value).get()),
                  glibc("%lld %lli %llu %llx", value, value, value, value));
    }
    EXPECT_EQ(String::format("Node \"%s\" %d at %.3f\n", "camera", 12, 1.25),
              "Node \"camera\" 12 at 1.250\n");
}

TEST(StringFormat, MemorySizes) {
    // The unit is chosen from the byte count before rounding. 0xFFFFF is one byte short of a
    // megabyte, so it stays in KB and its 1023.999 rounds up to "1024.0KB".
    const std::pair<size_t, const char *> cases[] = {
        {0, "0B"},
        {1023, "1023B"},
        {1024, "1.0KB"},
        {1536, "1.5KB"},
        {0xFFFFF, "1024.0KB"},
        {1048576, "1.0MB"},
        {0x3FFFFFFF, "1024.0MB"},
        {0x40000000, "1.0GB"},
        {size_t(6) << 30, "6.0GB"},
    };
    for (const auto &[bytes, text] : cases) {
        EXPECT_EQ(String::memory(bytes), text) << bytes;
    }
}

TEST(StringScan, EngineRules) {
    float f[3] = {};
    EXPECT_EQ(String::sscanf("1.5 2 3", "%f %f %f", &f[0], &f[1], &f[2]), 3);
    EXPECT_FLOAT_EQ(f[0], 1.5f);
    EXPECT_FLOAT_EQ(f[2], 3.0f);

    int rgb[3] = {-1, -1, -1};
    // The width limits each field to two digits, which splits the run into ff, 80 and 00.
    EXPECT_EQ(String::sscanf("ff8000", "%02x%02x%02x", &rgb[0], &rgb[1], &rgb[2]), 3);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 128);
    EXPECT_EQ(rgb[2], 0);

    int i = 0;
    EXPECT_EQ(String::sscanf("12abc", "%d", &i), 1);
    EXPECT_EQ(i, 12);
    // "%d" accepts a hex prefix here; the C library would store 0 and stop at the "x".
    EXPECT_EQ(String::sscanf("0x1f", "%d", &i), 1);
    EXPECT_EQ(i, 31);

    char word[32];
    EXPECT_EQ(String::sscanf("hello world", "%s", word), 1);
    EXPECT_STREQ(word, "hello");

    double d[3] = {};
    EXPECT_EQ(String::sscanf("1e3, -2.25,7", "%lf,%lf,%lf", &d[0], &d[1], &d[2]), 3);
    EXPECT_DOUBLE_EQ(d[0], 1000.0);
    EXPECT_DOUBLE_EQ(d[1], -2.25);
    EXPECT_DOUBLE_EQ(d[2], 7.0);

    long long l = 0;
    EXPECT_EQ(String::sscanf("-8589934592", "%ld", &l), 1);
    EXPECT_EQ(l, -8589934592LL);
    // l still holds -8589934592 from the scan above. A store of only the low 32 bits would leave
    // its upper half in place, and 123 would not come back.
    EXPECT_EQ(String::sscanf("123", "%ld", &l), 1);
    EXPECT_EQ(l, 123);
    EXPECT_EQ(String::sscanf("-1", "%ld", &l), 1);
    EXPECT_EQ(l, -1);
    EXPECT_EQ(String::sscanf("100000000", "%lx", &l), 1);
    EXPECT_EQ(l, 1LL << 32);
}

TEST(StringScan, LiteralsCharactersAndStops) {
    int a = 0;
    int b = 0;
    EXPECT_EQ(String::sscanf("size=10x20", "size=%dx%d", &a, &b), 2);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
    // The ":" does not match the literal "=", so scanning stops before anything is stored.
    EXPECT_EQ(String::sscanf("size:10", "size=%d", &a), 0);

    char c = 0;
    char word[16];
    // "%c" skips leading blanks here, while the C library would store the first space.
    EXPECT_EQ(String::sscanf("  k rest", "%c%s", &c, word), 2);
    EXPECT_EQ(c, 'k');
    EXPECT_STREQ(word, "rest");

    // Input that ends before any conversion gives 0, where the C library returns EOF.
    EXPECT_EQ(String::sscanf("", "%d", &a), 0);
    EXPECT_EQ(String::sscanf("   ", "%d", &a), 0);
    // An unknown conversion stops the scan but keeps the count reached so far.
    EXPECT_EQ(String::sscanf("5 6", "%d %q", &a, &b), 1);
    EXPECT_EQ(String::sscanf("12345", "%3d%d", &a, &b), 2);
    EXPECT_EQ(a, 123);
    EXPECT_EQ(b, 45);

    String own("7 8");
    EXPECT_EQ(own.scanf("%d %d", &a, &b), 2);
    EXPECT_EQ(b, 8);
}

TEST(StringScan, DecimalAndHexIntegersAgreeWithGlibc) {
    const char *inputs[] = {"0", "7", "-7", "+12", "2147483647", "-2147483648", "  99", "42 rest"};
    for (const char *input : inputs) {
        // The two start values differ, so a conversion that neither side stores cannot pass as
        // equal.
        int ours = -1;
        int theirs = -2;
        EXPECT_EQ(String::sscanf(input, "%d", &ours), ::sscanf(input, "%d", &theirs)) << input;
        EXPECT_EQ(ours, theirs) << input;
    }
    const char *hexInputs[] = {"0", "ff", "FF", "7fffffff", "deadBEEF", "a0 x"};
    for (const char *input : hexInputs) {
        unsigned int ours = 1;
        unsigned int theirs = 2;
        EXPECT_EQ(String::sscanf(input, "%x", &ours), ::sscanf(input, "%x", &theirs)) << input;
        EXPECT_EQ(ours, theirs) << input;
    }
}

TEST(StringScan, FloatsAgreeWithGlibcWithinRounding) {
    const char *inputs[] = {"0",     "1.5",   "-2.75", "3.",      ".5",    "1e3",
                            "1.5e2", "-4e-3", "+7.25", "123.456", "1E+10", "0.1"};
    for (const char *input : inputs) {
        double ours = -1.0;
        double theirs = -2.0;
        EXPECT_EQ(String::sscanf(input, "%lf", &ours), ::sscanf(input, "%lf", &theirs)) << input;
        // The tolerance grows with the value: 1e-12 at zero, about 1.2e-10 at 123.456.
        EXPECT_NEAR(ours, theirs, 1e-12 * (1.0 + std::abs(theirs))) << input;
    }
}

TEST(StringNumbers, Parsing) {
    struct IntCase {
        const char *text;
        int value;
    };
    // Values past 32 bits keep their low bits: 4294967297 is 2^32 + 1 and gives 1, and 2147483648
    // becomes the smallest int. A sign or prefix with no digits after it gives 0.
    const IntCase ints[] = {
        {"  -0x1F", -31},  {"12abc", 12},
        {"\t+7", 7},       {"0XfF", 255},
        {"", 0},           {"abc", 0},
        {"-", 0},          {"0x", 0},
        {"4294967297", 1}, {"2147483648", -2147483647 - 1},
    };
    for (const IntCase &c : ints) {
        EXPECT_EQ(String::atoi(c.text), c.value) << c.text;
    }
    EXPECT_EQ(String::atol("-0x100000000"), -(1LL << 32));
    EXPECT_EQ(String::atol("9223372036854775807"), 9223372036854775807LL);

    struct DoubleCase {
        const char *text;
        double value;
    };
    // An exponent mark without digits is ignored, so " 1e" is 1. An exponent too big for an int
    // must still end in infinity.
    const DoubleCase doubles[] = {
        {"1.5e2", 150.0}, {".5", 0.5},  {"3.", 3.0},
        {"-2.5", -2.5},   {" 1e", 1.0}, {"1e-2", 0.01},
        {"+4E+1", 40.0},  {"x1", 0.0},  {"1e999999999999", HUGE_VAL},
    };
    for (const DoubleCase &c : doubles) {
        EXPECT_DOUBLE_EQ(String::atod(c.text), c.value) << c.text;
    }
    EXPECT_FLOAT_EQ(String::atof("0.25"), 0.25f);

    // Short decimals take a path of their own: the same bits as the C library's conversion,
    // for every digit count and position of the point up to 17 digits, halves included.
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; i++) {
        int digits = 1 + i % 17;
        std::string text = std::to_string(random() % 100000000000000000ULL);
        // The random number can have fewer digits than asked for, hence the minimum.
        text = text.substr(0, static_cast<size_t>(std::min<int>(digits, int(text.size()))));
        // The position may be either end, which also produces forms like ".123" and "123.".
        text.insert(random() % (text.size() + 1), ".");
        if (i % 3 == 0)
            text += "5";
        double expected = strtod(text.c_str(), nullptr);
        double value = String::atod(text.c_str());
        // Compares the bits because EXPECT_DOUBLE_EQ would accept a result a few units off in the
        // last place.
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof(double)), 0) << text;
    }
}

} // namespace
