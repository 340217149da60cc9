// RegExp against Python's re on a corpus (match, groups, replace, the whole match), the known
// differences of the two dialects, the error texts, and the matcher's limits.

#include "corelib/Log.h"
#include "corelib/RegExp.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RegExpCorpus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace regexp_corpus;

// Our answers in the format the script prints.
std::string engineResult(const std::string &pattern, const std::string &subject) {
    RegExp regexp(pattern.c_str());
    std::string out = std::to_string(regexp.match(subject.c_str()));
    out += " " + hex(regexp.replace(subject.c_str(), "<>").get());
    int count = regexp.search(subject.c_str());
    out += regexp.getMatch() != nullptr ? " " + hex(regexp.getMatch()) : " -";
    out += " " + std::to_string(count);
    for (int i = 0; i < count; i++) {
        out += " " + hex(regexp.getGroup(i));
    }
    return out;
}

TEST(RegExp, AgreesWithPythonOnTheCorpus) {
    std::vector<std::pair<std::string, std::string>> cases;
    for (const PatternCase &c : corpus) {
        for (const std::string &subject : c.subjects) {
            cases.emplace_back(c.pattern, subject);
        }
    }
    std::vector<std::string> expected = pythonResults(cases);
    ASSERT_EQ(expected.size(), cases.size()) << "python3 did not answer for every case";
    LogRecorder log;
    for (size_t i = 0; i < cases.size(); i++) {
        const auto &[pattern, subject] = cases[i];
        SCOPED_TRACE("pattern '" + pattern + "' subject '" + subject + "'");
        ASSERT_TRUE(RegExp(pattern.c_str()).isCompiled());
        std::string want = expected[i];
        std::string got = engineResult(pattern, subject);
        EXPECT_EQ(got, want);
    }
    EXPECT_EQ(log.errors, "");
}

// Where the two dialects part, by design of ours: the engine's own answers.
struct Difference {
    const char *pattern;
    const char *subject;
    int match;
    int groups;
    const char *group0; // the first stored group, when there is one
    const char *replaced;
};

const Difference differences[] = {
    // Operators after an operator merge with it: '*?' is a greedy star, not a lazy one.
    {"a*?", "aaa", 1, 0, nullptr, "<><>"},
    // A repeated repetition is the repetition (Python: "multiple repeat").
    {"a**", "aa", 1, 0, nullptr, "<><>"},
    // Braces are ordinary bytes, and so are escaped letters without a meaning of their own.
    {"a{2}", "a{2}", 1, 0, nullptr, "<>"},
    {"\\n\\d", "nd", 1, 0, nullptr, "<>"},
    // '_' is not a word byte.
    {"\\w", "_", 0, 0, nullptr, "_"},
    // Groups recorded on an abandoned path are kept (Python resets them).
    {"(a)b|ac", "ac", 1, 1, "a", "<>c"},
    // After an empty match the search moves on by one byte, even where a longer alternative
    // would match at the same place (Python retries there for a non-empty match).
    {"a||b", "b", 0, 0, nullptr, "<>b<>"},
    // A reversed range is empty (Python: "bad character range").
    {"[z-a]x", "x", 0, 0, nullptr, "x"},
    // '\b' holds at both ends of the text whatever the bytes (Python needs a word byte).
    {"\\b", " ", 0, 0, nullptr, "<> <>"},
};

TEST(RegExp, DialectDifferences) {
    for (const Difference &d : differences) {
        SCOPED_TRACE(d.pattern);
        RegExp regexp(d.pattern);
        ASSERT_TRUE(regexp.isCompiled());
        EXPECT_EQ(regexp.match(d.subject), d.match);
        ASSERT_EQ(regexp.search(d.subject), d.groups);
        if (d.group0 != nullptr) {
            EXPECT_STREQ(regexp.getGroup(0), d.group0);
        }
        EXPECT_STREQ(regexp.replace(d.subject, "<>").get(), d.replaced);
    }
}

std::string repeated(const char *text, int count) {
    std::string out;
    for (int i = 0; i < count; i++) {
        out += text;
    }
    return out;
}

TEST(RegExp, BadPatternsAreLoggedAndLeaveItUncompiled) {
    const std::string deep = repeated("(", 100) + "a" + repeated(")", 100);
    const std::string wide = repeated("a|", 101) + "a";
    const struct {
        std::string pattern;
        const char *message;
    } bad[] = {
        {"*a", "Badly placed special character"},
        {"a^b", "Badly placed special character"},
        {"a$b", "Badly placed special character"},
        {"$$", "Badly placed special character"},
        {"a|*b", "Badly placed special character"},
        {"(+a)", "Badly placed special character"},
        {"^*a", "Badly placed special character"},
        {"a)", "Badly placed parenthesis"},
        {"(a", "Badly placed parenthesis"},
        {"(a|(b)", "Badly placed parenthesis"},
        {"[abc", "Regular expression ends prematurely"},
        {"[]", "Regular expression ends prematurely"},
        {"a\\", "Regular expression ends prematurely"},
        {"\\0", "Bad match register number"},
        {deep, "Regular expression too complex"},
        {wide, "Regular expression too complex"},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.pattern);
        LogRecorder log;
        RegExp regexp;
        EXPECT_EQ(regexp.compile(b.pattern.c_str()), 0);
        EXPECT_EQ(regexp.isCompiled(), 0);
        EXPECT_EQ(log.errors, "RegExp::compile(): can't compile \"" + b.pattern + "\" pattern \"" +
                                  b.message + "\"\n");
        EXPECT_EQ(regexp.match("a"), 0);
        EXPECT_EQ(regexp.search("a"), 0);
        EXPECT_STREQ(regexp.replace("a", "b").get(), "a");
    }
    // Just inside the limits.
    EXPECT_TRUE(RegExp((repeated("(", 99) + "a" + repeated(")", 99)).c_str()).isCompiled());
    EXPECT_TRUE(RegExp((repeated("a|", 100) + "a").c_str()).isCompiled());
    EXPECT_TRUE(RegExp(repeated("(a|b)", 300).c_str()).isCompiled());
    EXPECT_EQ(RegExp().compile(nullptr), 0);
}

TEST(RegExp, RecompilingReplacesThePattern) {
    RegExp regexp("(a)");
    EXPECT_EQ(regexp.search("a"), 1);
    LogRecorder log;
    EXPECT_STREQ(regexp.getMatch(), "a");
    EXPECT_EQ(regexp.compile("("), 0);
    EXPECT_EQ(regexp.getNumGroups(), 0);
    EXPECT_EQ(regexp.getMatch(), nullptr);
    EXPECT_EQ(regexp.compile("b+"), 1);
    EXPECT_EQ(regexp.match("bbb"), 1);
    EXPECT_EQ(regexp.match("a"), 0);
}

TEST(RegExp, GroupsBeyond63OnlyGroup) {
    RegExp regexp(repeated("(a)", 64).c_str());
    ASSERT_TRUE(regexp.isCompiled());
    std::string subject = repeated("a", 64);
    EXPECT_EQ(regexp.search(subject.c_str()), 63);
    EXPECT_EQ(regexp.getNumGroups(), 63);
    EXPECT_STREQ(regexp.getGroup(62), "a");
    EXPECT_EQ(regexp.match(subject.c_str()), 1);
}

TEST(RegExp, SearchStoresGroupsUpToTheFirstUnset) {
    RegExp regexp("([0-9]+)-([0-9]+)");
    EXPECT_EQ(regexp.search("x 12-345 y"), 2);
    EXPECT_STREQ(regexp.getGroup(0), "12");
    EXPECT_STREQ(regexp.getGroup(1), "345");
    LogRecorder log;
    EXPECT_STREQ(regexp.getGroup(5), "");
    EXPECT_STREQ(regexp.getGroup(-1), "");
    EXPECT_EQ(log.errors, "RegExp::getGroup(): bad group number 5\n"
                          "RegExp::getGroup(): bad group number -1\n");
    EXPECT_EQ(regexp.search("none"), 0);
    EXPECT_EQ(regexp.getNumGroups(), 0);

    RegExp unset("(a)|(b)(c)");
    EXPECT_EQ(unset.search("bc"), 0);
    EXPECT_EQ(RegExp("b+").search("abbc"), 0);
}

TEST(RegExp, UncompiledDoesNothing) {
    RegExp regexp;
    EXPECT_EQ(regexp.isCompiled(), 0);
    EXPECT_EQ(regexp.match(""), 0);
    EXPECT_EQ(regexp.search("abc"), 0);
    EXPECT_EQ(regexp.getMatch(), nullptr);
    EXPECT_STREQ(regexp.replace("abc", "x").get(), "abc");
}

TEST(RegExp, ReplaceMovesPastEmptyMatches) {
    const struct {
        const char *pattern, *subject, *after, *expected;
    } cases[] = {
        {"o", "foo boo", "0", "f00 b00"},
        {"a(b)c", "abc abc", "X", "aXc aXc"},
        {"x*", "abc", "-", "-a-b-c-"},
        {"b*", "abc", "-", "-a--c-"},
        {"", "ab", "-", "-a-b-"},
        {"\\>", "ab cd", "!", "ab! cd!"},
        {"^", "a\nb", ">", ">a\n>b"},
        {"$", "a\nb", "<", "a<\nb<"},
        {"a(x*)", "aa", "-", "a-a-"},
        {"(a*)*", "aab", "-", "aa-b-"},
        {"q", "", "-", ""},
        {"", "", "-", "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        RegExp regexp(c.pattern);
        EXPECT_STREQ(regexp.replace(c.subject, c.after).get(), c.expected);
    }
}

// Match, search and replace all fail on the subject, each with an error giving the reason.
void expectMatchingFails(const char *pattern, const std::string &subject, const char *reason) {
    LogRecorder log;
    RegExp regexp(pattern);
    EXPECT_EQ(regexp.match(subject.c_str()), 0);
    EXPECT_EQ(regexp.search(subject.c_str()), 0);
    EXPECT_EQ(regexp.replace(subject.c_str(), "x").get(), subject);
    const std::string message =
        std::string("(): can't match \"") + pattern + "\" pattern \"" + reason + "\"\n";
    EXPECT_EQ(log.errors,
              "RegExp::match" + message + "RegExp::search" + message + "RegExp::replace" + message);
}

// A text that needs more failure points than the matcher has is an error, not "no match".
TEST(RegExp, ExhaustedFailureStackIsAnError) {
    expectMatchingFails("(a|b)*c", repeated("a", 5000), "Failure stack exhausted");

    // The same pattern on a text that fits works, and so does a long text for loops that keep
    // a single failure point.
    LogRecorder log;
    RegExp regexp("(a|b)*c");
    EXPECT_EQ(regexp.search((repeated("ab", 500) + "c").c_str()), 1);
    std::string letters = repeated("a", 100000);
    EXPECT_EQ(RegExp("[a-z]*[0-9]").search((letters + "7").c_str()), 0);
    EXPECT_STREQ(RegExp("([a-z]*)[0-9]").replace((letters + "7").c_str(), "").get(), "7");
    EXPECT_EQ(RegExp("a*").match(letters.c_str()), 1);
    EXPECT_EQ(RegExp("a+b").match(letters.c_str()), 0);
    EXPECT_EQ(log.errors, "");
}

TEST(RegExp, EmptyIterationsEndLoops) {
    const struct {
        const char *pattern, *subject;
        int match;
    } cases[] = {
        {"(a*)*b", "aaab", 1}, {"(a*)*", "aaa", 1},    {"(a?)+c", "c", 1},
        {"(\\b)*a", "a", 1},   {"(()|a)*b", "aab", 1}, {"(a*)*b", "aaac", 0},
    };
    LogRecorder log;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(RegExp(c.pattern).match(c.subject), c.match);
    }
    EXPECT_EQ(log.errors, "");
}

// A group start recorded by an iteration that was later abandoned never pairs with the end
// of the path that resumed: every span ends at or after its start.
TEST(RegExp, GroupStartsAreUndoneOnBacktracking) {
    LogRecorder log;
    // The back-reference once compared a span of negative size.
    RegExp backref("((a|)*)\\2B");
    EXPECT_EQ(backref.search("a"), 0);
    EXPECT_EQ(backref.match("aB"), 1);
    ASSERT_EQ(backref.search("xaaB"), 2);
    EXPECT_STREQ(backref.getGroup(0), "aa");
    EXPECT_STREQ(backref.getGroup(1), "");
    // The span of group 1 once ended before it started and read as "b" (Python: "").
    RegExp span("(a*)*ab");
    ASSERT_EQ(span.search("aab"), 1);
    EXPECT_STREQ(span.getGroup(0), "");
    // The replacement once moved backwards and looped until memory ran out.
    EXPECT_STREQ(RegExp("(a*)*a").replace("a", "x").get(), "xa");
    EXPECT_STREQ(RegExp("(a*)*a").replace("aaa", "x").get(), "aaxa");
    EXPECT_EQ(log.errors, "");
}

// Operators that follow one another act as the one operator that matches the same texts, so
// a run of them costs no more than one.
TEST(RegExp, RepeatedOperatorsMerge) {
    const struct {
        const char *pattern, *same;
    } cases[] = {
        {"a**b", "a*b"}, {"a++b", "a+b"},  {"a??b", "a?b"},       {"a+?b", "a*b"},
        {"a?+b", "a*b"}, {"a*+?b", "a*b"}, {"(ab)+*c", "(ab)*c"},
    };
    const char *subjects[] = {"b", "ab", "aab", "xaaab", "abab", "ababc", "c", ""};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        RegExp merged(c.pattern);
        RegExp same(c.same);
        for (const char *subject : subjects) {
            EXPECT_EQ(merged.match(subject), same.match(subject)) << subject;
            EXPECT_EQ(merged.search(subject), same.search(subject)) << subject;
            EXPECT_STREQ(merged.replace(subject, "-").get(), same.replace(subject, "-").get());
        }
    }
    LogRecorder log;
    std::string letters = repeated("a", 40) + "!";
    EXPECT_EQ(RegExp(".++++++").match(letters.c_str()), 1);
    EXPECT_EQ(RegExp(".++++++x").search(letters.c_str()), 0);
    EXPECT_EQ(log.errors, "");
}

// Nested loops that fail can take time exponential in the text; past its step budget the
// matcher gives up with an error instead of running for minutes.
TEST(RegExp, TooManyStepsIsAnError) {
    expectMatchingFails("(a+)+b", repeated("a", 40), "Too many matching steps");

    // Ordinary work on a long text stays far below the budget.
    LogRecorder log;
    std::string text = repeated("some words, key=value; ", 40000);
    EXPECT_EQ(RegExp("([a-z]+)=([a-z]+)").search(text.c_str()), 2);
    // "words" and "value" become "X".
    EXPECT_EQ(RegExp("\\<[wv][a-z]*\\>").replace(text.c_str(), "X").size(),
              static_cast<int>(text.size()) - 8 * 40000);
    EXPECT_EQ(RegExp("(a+)+b").search("aaaab"), 1);
    EXPECT_EQ(log.errors, "");
}

// The budget counts the steps of every position the matcher tries, however it gets through
// them, and a search that would run out of steps still does when its text lacks a byte that
// every match needs ('0' here). "[a-z]*0" on n letters tries each of the n positions; the one
// at i takes a failure point, two steps per letter from i on, a failed letter test and a
// failed '0': n^2 + 4n steps in all, which first exceeds 1000000 + 1000n at n = 1616.
TEST(RegExp, StepBudgetCountsEachTriedPosition) {
    LogRecorder log;
    RegExp regexp("[a-z]*0");
    EXPECT_EQ(regexp.search(repeated("a", 1615).c_str()), 0);
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(regexp.search(repeated("a", 1616).c_str()), 0);
    EXPECT_EQ(log.errors, "RegExp::search(): can't match \"[a-z]*0\" pattern \"Too many "
                          "matching steps\"\n");
}

} // namespace
