/* The regular-expression corpus that the engine's RegExp and the script functions over it are
 * checked on, and its oracle: Python's re, given each pattern translated from the engine's
 * dialect.
 *
 * pythonResults answers one line per (pattern, subject) pair: whether the first match at 0
 * covers the subject, the text of a replace of every match with "<>" (group 1 of a match when
 * it is set, else the whole match), the whole match of a search ("-" for none), the number of
 * groups up to the first unset one, and their texts. Texts are hex() of their bytes.
 */

#pragma once

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace regexp_corpus {

struct PatternCase {
    const char *pattern;
    std::vector<std::string> subjects;
};

// `n` bytes that no corpus pattern below begins with.
inline std::string x(int n) {
    return std::string(static_cast<size_t>(n), 'x');
}

// Patterns in the engine's dialect. The Python side translates them (word tests without '_',
// '\b' true at both ends of the text, sets as explicit byte lists, '$' and '^' per line) and
// compiles them with re.MULTILINE.
inline const std::vector<PatternCase> corpus = {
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

inline std::string hex(const std::string &bytes) {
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
inline const char *const pythonScript = R"PY(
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

inline std::string writeFile(const std::string &dir, const char *name, const std::string &text) {
    std::string path = dir + "/" + name;
    FILE *file = fopen(path.c_str(), "w");
    if (file != nullptr) {
        fputs(text.c_str(), file);
        fclose(file);
    }
    return path;
}

inline std::vector<std::string> pythonResults(const std::vector<std::pair<std::string, std::string>> &in) {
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

} // namespace regexp_corpus
