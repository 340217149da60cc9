// The string functions of the core library called from scripts: the formatter and the scanner,
// searching, comparing and editing, paths and UTF-8. Python checks the numeric conversions,
// crc32 and UTF-8 on many more values (library_oracle.py).

#include "tests/script/LibraryFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs small script programs through the interpreter and compares what they return, written as
// text, with the expected text. Tables of single expressions go to check(), while programs that
// need variables or several statements go through run(), text() or scan(). run() answers a value
// with its type, such as "int: 15", or an error message. text() strips a string result down to its
// bare characters, and scan() builds on text() to show a count together with the array a call
// filled.
class LibraryStrings : public LibraryFixture {
protected:
    // The text a program's main returns, or "error: " and what it reported.
    std::string text(const std::string &program) {
        // rfind with position 0 tests only the start of the result. An error or a value of another
        // type is handed back as it is, so a failed comparison shows what really came.
        std::string result = run(program);
        if (result.rfind("string: ", 0) != 0) {
            return result;
        }
        // run() gives the string in quoted form, so main is called again to fetch the raw
        // characters. Programs passed here therefore have to return the same text on a second run.
        Variable ret;
        interpreter.runFunction(ret, "main");
        return ret.getStringSafe();
    }

    // The count sscanf (or strsplit) answers, then each value of the array it filled.
    std::string scan(const std::string &call) {
        // The call must fill the array named a. A count of 0 with nothing stored gives just "0";
        // two values give "2|int: 10|int: 20".
        return text("string main() { int a[0]; int n = " + call +
                    ";\n"
                    "string r = \"\" + n; foreach(int v; a) r += \"|\" + typeinfo(v);\n"
                    "return r; }");
    }
};

TEST_F(LibraryStrings, FormatFollowsPrintfExceptThatStringsAreNeverPadded) {
    // A %d keeps the low 32 bits of a long: 5000000001 - 4294967296 = 705032705. %c cuts 105.7 to
    // 105, which is "i", and the integer 0 counts as an empty text for %s. Results stop at 1023
    // characters, whether the length comes from a width or a precision. An unfinished conversion
    // and an unknown one have different messages.
    static const ExpressionCase cases[] = {
        {"format(\"%5.2f|%-4d|%x\", 3.14159, 7, 255)", "string: \" 3.14|7   |ff\""},
        {"format(\"%s\", \"ab\")", "string: \"ab\""},
        {"format(\"%5s|%-5s|\", \"ab\", \"cd\")", "string: \"ab|cd|\""},
        {"format(\"100%%\")", "string: \"100%\""},
        {"format(\"%d\", 2.9)", "string: \"2\""},
        {"format(\"%f\", 1)", "string: \"1.000000\""},
        {"format(\"%c%c\", 72, 105.7)", "string: \"Hi\""},
        {"format(\"%d|%ld\", long(\"5000000001\"), long(\"5000000001\"))",
         "string: \"705032705|5000000001\""},
        {"format(\"%+05d|%#o|%X\", 42, 8, 255)", "string: \"+0042|010|FF\""},
        {"format(\"%s|%s\", 0, \"x\")", "string: \"|x\""},
        {"format(\"no conversions\")", "string: \"no conversions\""},
        {"format(0)", "string: \"\""},
        {"strlen(format(\"%2000d\", 1))", "int: 1023"},
        {"strlen(format(\"%.1500f\", 1.0))", "int: 1023"},
        {"format(\"abc%\")",
         "error: InterpreterFormatFunction(): bad format \"%\" in \"abc%\" string\n"},
        {"format(\"%q\", 1)",
         "error: InterpreterFormatFunction(): unknown format \"%q\" in \"%q\" string\n"},
        {"format(\"%d\", vec3(1, 2, 3))",
         "error: Variable::getIntSafe(): can't convert vec3 to int\n"},
        {"format(\"%s\", 1.5)",
         "error: Variable::getStringSafe(): can't convert double to string\n"},
        {"format(\"%s\", vec3(1, 2, 3))",
         "error: Variable::getStringSafe(): can't convert vec3 to string\n"},
    };
    check(cases, std::size(cases));
}

// A format held in a variable is not counted when compiled: the formatter takes exactly the
// values of its call, and drops those no conversion asked for.
TEST_F(LibraryStrings, FormatsInVariablesTakeOnlyTheirOwnArguments) {
    // The format asks for two values but the call has one. The error shows that the second is not
    // taken from something else on the stack, such as a.
    EXPECT_EQ(run("int main() { string f = \"%d %d\"; int a = 5; return format(f, 1) + a; }"),
              "error: InterpreterFormatFunction(): bad arguments for \"%d %d\" string\n");
    // Only the 1 is used, so the length is 1 and the sum 1 * 10 + 5 = 15. Leftover values of the
    // call would disturb this arithmetic.
    EXPECT_EQ(run("int main() { string f = \"%d\"; int a = 5;\n"
                  "return strlen(format(f, 1, 2, 3)) * 10 + a; }"),
              "int: 15");
    // Neither the failed call nor the one with surplus values may leave anything on the stack.
    EXPECT_EQ(interpreter.getStackDepth(), 0);
    EXPECT_EQ(text("string main() { string f = \"<%s>\"; return call(\"format\", f); }"),
              "error: InterpreterFormatFunction(): bad arguments for \"<%s>\" string\n");
    // The "a" is already waiting as the left operand when the call by name runs, and must still be
    // there afterwards.
    EXPECT_EQ(text("string main() { return \"a\" + call(\"format\", \"b%%\") + \"c\"; }"), "ab%c");
    // Flags and a width before the second percent sign are accepted and dropped, so each of the
    // three groups gives one "%".
    EXPECT_EQ(text("string main() { string f = \"%-%|%5%|%%\"; return format(f); }"), "%|%|%");
    // A literal format is counted while compiling, so this message carries a file and a line,
    // unlike the one for a format in a variable.
    EXPECT_EQ(run("int main() { return format(\"%d %d\", 1); }"),
              "error: library.cpp:1: Interpreter::parse_args(): too few arguments for format "
              "\"%d %d\"\n");
}

TEST_F(LibraryStrings, PrintfWritesTheTextToStandardOutput) {
    testing::internal::CaptureStdout();
    std::string result = run("int main() { printf(\"%s=%03d\\n\", \"x\", 7); string f = \"%s\";\n"
                             "printf(f, \"no newline\", 1); return 4; }");
    // Fetching the text also ends the capture, so the checks print their failures to the real
    // output. The 7 is padded to "007", and the surplus 1 of the second printf is dropped.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "x=007\nno newline");
    EXPECT_EQ(result, "int: 4");
}

TEST_F(LibraryStrings, SscanfAppendsOneValuePerConversion) {
    // A conversion that finds no number still stores 0 ("x" with %d), but used-up input ends the
    // scan: "5 6" with three %d gives 2. A literal that differs ends it too. %c stores a signed
    // byte, so 0xe9 becomes 233 - 256 = -23. strsplit makes no empty pieces from repeated
    // separators, and a backslash keeps the separator after it in the piece.
    static const ExpressionCase cases[] = {
        {"sscanf(\"10 20\", \"%d %d\", a)", "2|int: 10|int: 20"},
        {"sscanf(\"12,34\", \"%d,%d\", a)", "2|int: 12|int: 34"},
        {"sscanf(\"0x1f\", \"%d\", a)", "1|int: 31"},
        {"sscanf(\"ff\", \"%x\", a)", "1|int: 255"},
        {"sscanf(\"abc\", \"%2s%s\", a)", "2|string: \"ab\"|string: \"c\""},
        {"sscanf(\"x\", \"%d\", a)", "1|int: 0"},
        {"sscanf(\"a=5\", \"b=%d\", a)", "0"},
        {"sscanf(\"a=5\", \"a=%d\", a)", "1|int: 5"},
        {"sscanf(\"\", \"%d\", a)", "0"},
        {"sscanf(\"1.5 2.5 7\", \"%lf %f %ld\", a)", "3|double: 1.5|float: 2.5|long: 7"},
        {"sscanf(\"A\xe9\", \"%c%c\", a)", "2|int: 65|int: -23"},
        {"sscanf(\"  1 \\t\\n 2\", \"%d%d\", a)", "2|int: 1|int: 2"},
        {"sscanf(\"5 6\", \"%d %d %d\", a)", "2|int: 5|int: 6"},
        {"sscanf(\"5\", \"%q\", a)", "error: sscanf(): unknown format \"q\" in \"%q\" string\n"},
        {"strsplit(\"a  b,c\", \" ,\", a)", "3|string: \"a\"|string: \"b\"|string: \"c\""},
        {"strsplit(\"a\\\\ b c\", \" \", a)", "2|string: \"a b\"|string: \"c\""},
        {"strsplit(\" x\\ty\\n\", 0, a)", "2|string: \"x\"|string: \"y\""},
        {"strsplit(\"\", \",\", a)", "0"},
    };
    // check() evaluates a bare expression, which has no array to fill, so each call goes through
    // scan() instead.
    for (const ExpressionCase &c : cases) {
        EXPECT_EQ(scan(c.expression), c.expected) << c.expression;
    }
    EXPECT_NE(run("int main() { return sscanf(\"1\", \"%d\"); }").find("too few arguments"),
              std::string::npos);
}

TEST_F(LibraryStrings, SearchAndCompare) {
    // strchr looks at the low byte only: 'a' + 256 finds "a" at 0. strcmp orders bytes as
    // unsigned, so 0xe9 (233) comes after "a" (97); as a signed byte it would come before.
    static const ExpressionCase cases[] = {
        {"strlen(\"abc\") * 10 + strlen(0)", "int: 30"},
        {"strchr(\"abc\", 'c')", "int: 2"},
        {"strchr(\"abc\", 'z')", "int: -1"},
        {"strchr(\"abc\", 'a' + 256)", "int: 0"},
        {"strrchr(\"abca\", 'a')", "int: 3"},
        {"strstr(\"abcabc\", \"ca\")", "int: 2"},
        {"strstr(\"abc\", 0)", "int: -1"},
        {"strrstr(\"abcabc\", \"bc\")", "int: 4"},
        {"strrstr(\"abc\", \"x\")", "int: -1"},
        {"strcmp(\"a\", \"b\")", "int: -1"},
        {"strcmp(\"b\", \"a\")", "int: 1"},
        {"strcmp(\"ab\", \"ab\")", "int: 0"},
        {"strcmp(\"\xe9\", \"a\")", "int: 1"},
        {"strncmp(\"abcd\", \"abcx\", 3)", "int: 0"},
        {"strncmp(\"abcd\", \"abcx\", 4) < 0", "int: 1"},
        {"match(\"*.txt|*.png\", \"a.png\")", "int: 1"},
        {"match(\"a?c\", \"abd\")", "int: 0"},
    };
    check(cases, std::size(cases));
}

TEST_F(LibraryStrings, EditingAndPaths) {
    // The first expected text is split in two because a \x escape would otherwise swallow the hex
    // digits "ABC" after it. substr pads with spaces on both sides: start -2 and length 3 give two
    // spaces and "a". extension compares without regard to case, and a dot in a folder name does
    // not count.
    static const ExpressionCase cases[] = {
        {"lower(\"AbC\xc9\") + upper(\"aBc\")", "string: \"abc\xc9"
                                                "ABC\""},
        {"trim(\"  a b  \")", "string: \"a b\""},
        {"trim(\"--a-\", \"-\")", "string: \"a\""},
        {"replace(\"a.b.c\", \".\", \"::\")", "string: \"a::b::c\""},
        {"substr(\"abc\", 1)", "string: \"bc\""},
        {"substr(\"abc\", 1, 5)", "string: \"bc   \""},
        {"substr(\"abc\", -2, 3)", "string: \"  a\""},
        {"addslashes(\"a\\tb\\\"c\\\\\")", "string: \"a\\\\tb\\\\\\\"c\\\\\\\\\""},
        {"stripslashes(\"a\\\\tb\\\\041\\\\q\")", "string: \"a\\tb!\\\\q\""},
        {"dirname(\"a/b/c.txt\")", "string: \"a/b/\""},
        {"dirname(\"a\\\\b.txt\")", "string: \"a\\\\\""},
        {"dirname(\"c.txt\")", "string: \"\""},
        {"basename(\"a/b/c.txt\")", "string: \"c.txt\""},
        {"basename(\"c.txt\")", "string: \"c.txt\""},
        {"pathname(\"a/./b//c/../d/e.txt\")", "string: \"a/b/d/\""},
        {"absname(\"data/\", \"a.txt\")", "string: \"data/a.txt\""},
        {"absname(\"data/\", \"C:/a.txt\")", "string: \"C:/a.txt\""},
        {"relname(\"data/worlds/\", \"data/meshes/a.mesh\")", "string: \"../meshes/a.mesh\""},
        {"extension(\"a.txt\", \".png\")", "string: \"a.png\""},
        {"extension(\"a.PNG\", \".png\")", "string: \"a.PNG\""},
        {"extension(\"dir.d/a\", \".png\")", "string: \"dir.d/a.png\""},
        {"substr(\"abc\", 2147483646, 2)", "string: \"  \""},
    };
    check(cases, std::size(cases));
}

// A piece longer than a string holds, or than the machine can give, is the script's error; the
// sizes near the ends of int count without overflow.
TEST_F(LibraryStrings, PiecesPastTheLargestSizeAreErrors) {
    // Without a length the piece runs to the end: from -2147483648 that is 2147483648 + 3
    // characters, more than an int can count.
    static const ExpressionCase cases[] = {
        {"substr(\"abc\", 0, 2147483647)", "error: String::substr(): string is too long\n"},
        {"substr(\"abc\", -2147483647 - 1)", "error: String::substr(): string is too long\n"},
        {"utf8substr(\"abc\", 0, 2147483647)",
         "error: String::utf8substr(): string is too long\n"},
    };
    check(cases, std::size(cases));
}

TEST_F(LibraryStrings, Utf8CountsCharacters) {
    // The first text has 1 + 2 + 3 = 6 bytes but 3 characters. The checksum 3421780262 appears as
    // a signed int: 3421780262 - 4294967296 = -873187034.
    static const ExpressionCase cases[] = {
        {"utf8strlen(\"a\xc3\xa9\xe2\x82\xac\")", "int: 3"},
        {"utf8substr(\"a\xc3\xa9\xe2\x82\xac\", 1, 1)", "string: \"\xc3\xa9\""},
        {"utf8substr(\"a\xc3\xa9\", 1)", "string: \"\xc3\xa9\""},
        {"utf8substr(\"a\xc3\xa9\", -1, 3)", "string: \" a\xc3\xa9\""},
        {"crc32(\"123456789\")", "int: -873187034"},
        {"crc32(\"\")", "int: 0"},
    };
    check(cases, std::size(cases));
    // The array gets a closing 0, which is counted: two characters give 3.
    EXPECT_EQ(scan("utf8ToUnicode(\"a\xc3\xa9\", a)"), "3|int: 97|int: 233|int: 0");
    EXPECT_EQ(text("string main() { int a[0]; utf8ToUnicode(\"a\xc3\xa9\xe2\x82\xac\", a);\n"
                   "return unicodeToUtf8(a); }"),
              "a\xc3\xa9\xe2\x82\xac");
    // 2097152 lies above 1114111, the last Unicode code point, and is skipped. The 0 ends the
    // text, so the 33 after it is not written.
    EXPECT_EQ(
        text("string main() { int a[] = (72, 2097152, 105, 0, 33); return unicodeToUtf8(a); }"),
        "Hi");
    EXPECT_EQ(text("string main() { int a[] = (128512); return unicodeToUtf8(a); }"),
              "\xf0\x9f\x98\x80");
}

} // namespace
