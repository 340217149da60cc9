/* RegExp: a compiled regular expression over byte strings, for testing, searching and replacing.
 *
 * The pattern is compiled once into a byte-coded program that a backtracking matcher runs. The
 * dialect is fixed: '(' ')' and '|' are operators without a backslash, '*' '+' '?' are greedy,
 * '^' and '$' test line starts and ends, '\1' to '\9' are back-references, '\w' '\W' '\<' '\>'
 * '\b' '\B' are word tests (word bytes are ASCII letters and digits, not '_'), '\`' and '\''
 * the text's start and end, and a backslash before any other byte makes it ordinary ('\n' is an
 * 'n'). A misplaced operator is an error, never a literal. There is no Unicode awareness and no
 * case folding.
 *
 * Rules of use:
 * - Alternatives are tried in order and the first path that reaches the end wins, so 'a|ab'
 *   matches only 'a' at a position. match() asks whether that first match covers the text.
 * - Groups 1 to 63 capture; a later '(' only groups. A span is recorded when its group ends,
 *   from the start that the same path recorded, and spans recorded on an abandoned path are
 *   not undone: a group keeps the last span recorded before the match succeeded.
 * - The matcher has a bounded stack of failure points and a bounded number of steps per
 *   operation (a million, and a thousand more per subject byte). A text that exhausts either
 *   is an error, logged with the pattern, and the operation fails (0, or replace() returns the
 *   text as it was). Loops whose body cannot run into what follows them need only one point.
 * - Operators that follow one another apply together to the operand before them: 'a+?' is
 *   'a*' and 'a??' is 'a?'.
 * - A loop stops repeating when an iteration matched nothing, so nested loops such as '(a*)*'
 *   end.
 * - Matching mutates the object (registers, groups): one RegExp per thread.
 */

#pragma once

#include "corelib/String.h"

class RegExp {
public:
    RegExp();
    explicit RegExp(const char *pattern);
    ~RegExp();
    RegExp(const RegExp &) = delete;
    RegExp &operator=(const RegExp &) = delete;

    // Logs the reason and returns 0 when the pattern does not compile.
    int compile(const char *pattern);
    int isCompiled() const;

    // 1 when the first match at position 0 covers the whole text.
    int match(const char *str);

    // Finds the leftmost match and stores the texts of groups 1, 2, ... up to the first unset
    // one; returns their number (0 when nothing matched, or the match has no groups).
    int search(const char *str);
    int getNumGroups() const;
    const char *getGroup(int num) const;
    // The whole text of the last search's match, or null when it found none.
    const char *getMatch() const;

    // Replaces every match (its group 1 when that is set) with `after`. An empty match is
    // replaced once and the search moves on by one byte.
    String replace(const char *str, const char *after);

private:
    struct State;

    void startSteps(int length);
    int findMatch(const char *function, const char *str, int length, int start);

    State *state;
};
