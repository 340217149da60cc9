// RegExp against Python's re on a corpus (match, groups, replace, the whole match), the known
// differences of the two dialects, the error texts, and the matcher's limits.

#include "corelib/Log.h"
#include "corelib/RegExp.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Case {
    const char *pattern;
    std::vector<std::string> subjects;
};

// `n` bytes that no corpus pattern below begins with.
std::string x(int n) {
    return std::string(static_cast<size_t>(n), 'x');
}

// Patterns in the engine's dialect. The Python side translates them (word tests without '_',
// '\b' true at both ends of the text, sets as explicit byte lists, '$' and '^' per line) and
// compiles them with re.MULTILINE.
const std::vector<Case> corpus = {
    {"abc", {"abc", "xabcx", "ab", "", "abcabc"}},
    {"a|ab", {"ab", "a", "b", "cab"}},
    {"ab|a", {"ab", "a", "xaab"}},
    {"a*", {"", "aaa", "baaa", "aba"}},
    {"a+", {"", "aaa", "baaab", "bbb"}},
    {"a?b", {"b", "ab", "aab", "a"}},
    {"x*y+z?", {"yyz", "xxxy", "z", "xyzxyz"}},
    {"[a-z]*[0-9]", {"abc1", "abc", "1", "ab-c2", "zz9x"}},
    {"[^a]", {"a", "b", "\n", "aab"}},
    {"[]a]+", {"]a]", "b]"}},
    {"[^]a]+", {"]a]bc", "a]"}},
    {"[a-]+", {"a-a", "b-"}},
    {"[-a]+", {"--a", "b"}},
    {"[\\]+", {"a\\\\b", "\\"}},
    {"[0-9a-fA-F]+", {"0x1F", "ghij", "deadBEEF!"}},
    {".", {"\n", "a", "\na"}},
    {".*", {"abc\ndef", "", "\n"}},
    {"^a", {"a", "ba", "b\na", "\na\na"}},
    {"a$", {"a", "ab", "a\nb", "ba\nca"}},
    {"^$", {"", "\n", "a\n\nb", "a"}},
    {"^ab|cd$", {"ab", "xab", "cdx", "xcd", "x\nab\ncd\n"}},
    {"(a)(b)(c)", {"abc", "xabcx", "ab"}},
    {"([0-9]+)-([0-9]+)", {"x 12-345 y", "1-2-3", "-1", "12-"}},
    {"(a|b)*c", {"ababc", "c", "abab", "xbac"}},
    {"(a*)*b", {"aaab", "b", "aaa", "xab"}},
    {"(a*)+", {"aaa", "", "b"}},
    {"(a|)*x", {"aax", "x", "aa"}},
    {"(ab)+c", {"ababc", "abc", "abac"}},
    {"(a(b(c)))", {"abc", "xabcx"}},
    {"(a)|(b)", {"a", "b", "c"}},
    {"()", {"", "a"}},
    {"(|a)+", {"a", ""}},
    {"a||b", {"c"}},
    {"(a)\\1", {"aa", "ab", "xaax"}},
    {"([a-c]+)x\\1", {"abxab", "abxa", "cxcc"}},
    {"(a*)b\\1", {"aabaa", "aaba", "b"}},
    {"\\w+", {"ab_cd", "__", "x9y"}},
    {"\\W+", {"ab_cd", "a b", "__"}},
    {"\\<[a-z]", {"ab cd", "_ab", "9a"}},
    {"[a-z]\\>", {"ab cd", "ab_", "a9"}},
    {"\\b", {"", " ", "a b", "ab"}},
    {"\\bab\\b", {"ab", "cab ab", "ab_", "abab"}},
    {"a\\B", {"ab", "a b", "a", "aa"}},
    {"\\B", {"", "ab", " a", "a "}},
    {"\\`a", {"ab", "ba", "\na"}},
    {"a\\'", {"a", "a\n", "ba"}},
    {"\\(a\\)", {"(a)", "a"}},
    {"a\\|b", {"a|b", "a"}},
    {"a\\.b", {"a.b", "axb"}},
    {"\\\\", {"a\\b", "ab"}},
    {"\\*\\+\\?", {"*+?", "a"}},
    {"a.c", {"abc", "a\nc", "ac"}},
    {"x(a|bc|d)*y", {"xabcdy", "xy", "xbcbcy", "xby"}},
    {"((a)|b)+", {"ab", "ba", "bab"}},
    {"(a|ab)(c|bcd)(d*)", {"abcd", "abcdd"}},
    {"[a-z]+@[a-z]+\\.com", {"mail bob@example.com now", "bob@x.org"}},
    {"(x+x+)+y", {"xxxxxxxxxxy", "xxxxxxxxx"}},
    {"a{2}", {"a{2}", "aa"}},
    {"b*", {"abc", "", "bb", "abbc"}},
    {"x*", {"abc", "xx"}},
    {"a(b)c", {"abc abc", "ac"}},
    {"o", {"foo boo"}},
    {"(a)b*", {"abbab", "b"}},
    {"a(x*)", {"aa", "axa"}},
    {"\\>", {"ab cd", ""}},
    {"$", {"a\nb\n", ""}},
    {"^", {"a\nb\n", ""}},
    // Match starts looked for ahead of the matcher: one byte, up to three byte ranges sixteen
    // bytes at a time (edges of each range, blocks and the tail after them), more byte by byte.
    {"velorin", {x(15) + "velorin", x(16) + "velorin" + x(20), x(40), x(17) + "veloriN"}},
    {"(velorin)", {"velorin" + x(30), x(31) + "vvelorin"}},
    {"(foo|bar|baz)[0-9]", {x(16) + "fob bar baz9", x(32) + "foo1", x(17) + "ba", "bar7" + x(20)}},
    {"([0-9]+)-([0-9]+)", {"Engine renders velorin Frame 12-345 x9 ", x(15) + "/:0-9"}},
    {"([A-Z][a-z]+ [A-Z][a-z]+)", {"the renders node Frame shadow Light Map x", x(30) + "@[A"}},
    {"[a-cu-w0]q", {x(18) + "dq tq 0q", x(16) + "`q/q", x(20) + "aq", x(33) + "wq"}},
    {"[ace@]q", {x(18) + "bq eq", x(19) + "@q"}},
    {"[\x80-\xff]+", {x(17) + "\xe9t\xe9", x(16) + "\x7f\xff"}},
    {"\xe9t\xe9", {x(20) + "\xe9t\xe9", x(20) + "\xe9t"}},
    {"[^a-z ]+",
     {"aaaa aaaa aaaa aaaa aaaa Z", "aaaa aaaa aaaa aaaa \x01"
                                    "aa\xff"}},
    {"q*y", {x(24) + "qqy", x(40)}},
    {"a*$", {"bbbbbbbbbbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbbbbbbbaaa\nbbbbbbbbbbbbbbbbbbbbbb"}},
    {"^foo", {x(22) + "\nfoo", x(17) + "foo"}},
    {"\\`y", {x(20) + "y"}},
    // A byte that every match contains rules out the positions after its last occurrence; one
    // that only some paths take (optional, looped over, in one alternative) must not.
    {"([0-9]+)-([0-9]+)", {"12 34 56 78 90 12 34 56-", "-1 22 33 44 55 66 77 88", "9-9 55 aaaa"}},
    {"[0-9]+-?q", {"12q", "12-q 3", "1-2-3q"}},
    {"[0-9]+(-|:)[0-9]", {"1:2", "12 3-4", "1-"}},
    {"(a[0-9])*-b", {"a1a2-b", "a1a2b", "-b", "zzzz-b", "a1-ba1", "a-a-"}},
    {"^[0-9]+-", {"12\n3-", "\n12-", "1 2-"}},
    {"-?[0-9]+;", {"1;", "-1;", "12 -3;", "1-"}},
    {"[ab]+c*d", {"ab cd abccd", "abc", "bd"}},
    {"[ab](cd)e", {"acde", "bcd acdf bcde", "ae"}},
    {"[0-9](\\b)*-", {"1-", "1 -", "12-3-"}},
};

std::string hex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "x";
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Per case: whether the first match at 0 covers the subject, the text of re.sub with "<>" (our
// span rule: group 1 when set), the whole match of a search, and the groups up to the first
// unset one.
const char *const pythonScript = R"PY(
import re, sys
W = 'A-Za-z0-9'
ESC = {'w': '[%s]' % W, 'W': '[^%s]' % W,
       '<': '(?<![%s])(?=[%s])' % (W, W), '>': '(?<=[%s])(?![%s])' % (W, W),
       'b': '(?:\\A|\\Z|(?<=[%s])(?![%s])|(?<![%s])(?=[%s]))' % (W, W, W, W),
       'B': '(?:(?<=[%s])(?=[%s])|(?<=[^%s])(?=[^%s]))' % (W, W, W, W),
       '`': '\\A', "'": '\\Z'}

def translate(p):
    out, i, n = [], 0, len(p)
    while i < n:
        c = p[i]; i += 1
        if c == '\\':
            d = p[i]; i += 1
            out.append('\\' + d if d in '123456789' else ESC.get(d) or re.escape(d))
        elif c == '[':
            negate = i < n and p[i] == '^'
            i += negate
            members, first = set(), True
            while True:
                low = p[i]; i += 1
                if low == ']' and not first:
                    break
                first, high = False, low
                if i + 1 < n and p[i] == '-' and p[i + 1] != ']':
                    high = p[i + 1]; i += 2
                members.update(range(ord(low), ord(high) + 1))
            if negate:
                members = set(range(256)) - members
            out.append('[%s]' % ''.join('\\x%02x' % b for b in sorted(members)))
        elif c in '()|*+?.^$':
            out.append(c)
        else:
            out.append(re.escape(c))
    return ''.join(out)

def replace(r, s):
    out, copied, start, last_empty = [], 0, 0, -1
    while start <= len(s):
        m = r.search(s, start)
        if not m:
            break
        g = 1 if r.groups and m.start(1) >= 0 else 0
        a, b = m.span(g)
        if a == b == last_empty:
            start = a + 1
            continue
        out += [s[copied:a], '<>']
        copied = start = b
        last_empty = a if a == b else -1
    return ''.join(out) + s[copied:]

def h(t):
    return 'x' + t.encode('latin-1').hex()

for line in open(sys.argv[1]):
    p, s = (bytes.fromhex(f[1:]).decode('latin-1') for f in line.split())
    r = re.compile(translate(p), re.M)
    m = r.match(s)
    whole = r.search(s)
    groups = []
    for g in (whole.groups()[:63] if whole else []):
        if g is None:
            break
        groups.append(g)
    sub = r.sub('<>', s) if r.groups == 0 else replace(r, s)
    print(int(bool(m) and m.end() == len(s)), h(sub), h(whole.group(0)) if whole else '-',
          len(groups), *map(h, groups))
)PY";

std::string writeFile(const std::string &dir, const char *name, const std::string &text) {
    std::string path = dir + "/" + name;
    FILE *file = fopen(path.c_str(), "w");
    if (file != nullptr) {
        fputs(text.c_str(), file);
        fclose(file);
    }
    return path;
}

std::vector<std::string> pythonResults(const std::vector<std::pair<std::string, std::string>> &in) {
    char dir[] = "/tmp/regexp_testXXXXXX";
    std::vector<std::string> lines;
    if (mkdtemp(dir) == nullptr) {
        return lines;
    }
    std::string corpusText;
    for (const auto &[pattern, subject] : in) {
        corpusText += hex(pattern) + " " + hex(subject) + "\n";
    }
    std::string script = writeFile(dir, "corpus.py", pythonScript);
    std::string data = writeFile(dir, "corpus.txt", corpusText);
    ProcessResult python = runProgram({"python3", script, data});
    EXPECT_EQ(python.status, 0) << python.output;
    std::istringstream output(python.output);
    for (std::string line; std::getline(output, line);) {
        lines.push_back(line);
    }
    unlink(script.c_str());
    unlink(data.c_str());
    rmdir(dir);
    return lines;
}

bool hasBackReference(const std::string &pattern) {
    for (size_t i = 0; i + 1 < pattern.size(); i++) {
        if (pattern[i] == '\\' && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            return true;
        }
        i += pattern[i] == '\\' ? 1 : 0;
    }
    return false;
}

// Our answers in the format the script prints.
std::string engineResult(const std::string &pattern, const std::string &subject) {
    RegExp regexp(pattern.c_str());
    std::string out = std::to_string(regexp.match(subject.c_str()));
    out += " " + hex(regexp.replace(subject.c_str(), "<>").get());
    // The whole match, as group 1 of the pattern in parentheses (numbers shift by one, so
    // back-references cannot take part).
    RegExp whole(("(" + pattern + ")").c_str());
    if (whole.search(subject.c_str()) > 0) {
        out += " " + hex(whole.getGroup(0));
    } else {
        out += " -";
    }
    int count = regexp.search(subject.c_str());
    out += " " + std::to_string(count);
    for (int i = 0; i < count; i++) {
        out += " " + hex(regexp.getGroup(i));
    }
    return out;
}

TEST(RegExp, AgreesWithPythonOnTheCorpus) {
    std::vector<std::pair<std::string, std::string>> cases;
    for (const Case &c : corpus) {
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
        if (hasBackReference(pattern)) {
            // Fields: match, replace, whole match, groups; the whole match is not comparable.
            auto dropWhole = [](std::string s) {
                size_t a = s.find(' ', s.find(' ') + 1);
                size_t b = s.find(' ', a + 1);
                return s.erase(a, b - a);
            };
            want = dropWhole(want);
            got = dropWhole(got);
        }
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
    EXPECT_EQ(regexp.compile("("), 0);
    EXPECT_EQ(regexp.getNumGroups(), 0);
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
