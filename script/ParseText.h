/* Small text helpers of the compiler: comma-separated lists and blank texts.
 *
 * Rules of use:
 * - splitItems cuts at the commas of nesting level 0 (parentheses, brackets, braces and quoted
 *   parts are kept whole); a blank text has no item, and a text ending in ',' has an empty last
 *   item, so "1, ,3" is three items and the middle one is blank.
 */

#pragma once

#include "corelib/Parser.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "script/Variable.h"

#include <cstring>

inline bool isBlankText(const char *text) {
    return Parser::getSymbol(text) == '\0';
}

inline void splitItems(const char *text, Vector<String> &items) {
    items.clear();
    if (isBlankText(text)) {
        return;
    }
    int length = static_cast<int>(std::strlen(text));
    String item;
    for (int position = 0; position < length;) {
        position += Parser::readBlock(text + position, item, 0, ',');
        items.append(item);
        if (position == length && text[length - 1] == ',') {
            items.append(String());
        }
    }
}

// The number of items before the first blank one: the arguments a call gives.
inline int givenItems(const char *text) {
    Vector<String> items;
    splitItems(text, items);
    int count = 0;
    while (count < items.size() && !isBlankText(items[count].get())) {
        count++;
    }
    return count;
}

// The text without its blanks at both ends.
inline String trimmedText(const char *text) {
    const char *s = text + Parser::skipSpaces(text);
    int size = static_cast<int>(std::strlen(s));
    while (size > 0 && std::strchr(" \t\n\r", s[size - 1]) != nullptr) {
        size--;
    }
    String trimmed;
    trimmed.copy(s, size);
    return trimmed;
}

// The first character of text at nesting level 0, outside quoted parts and "::", for which
// found answers true; the end of the text when there is none.
template <class Found>
const char *findAtLevelZero(const char *text, Found found) {
    int level = 0;
    const char *s = text;
    for (; *s != '\0'; s++) {
        char c = *s;
        if (c == '"' || c == '\'') {
            String quoted;
            s += Parser::readBlock(s, quoted, c, c) - 1;
        } else if (c == '(' || c == '[' || c == '{') {
            level++;
        } else if (c == ')' || c == ']' || c == '}') {
            level--;
        } else if (level == 0 && c == ':' && s[1] == ':') {
            s++;
        } else if (level == 0 && found(s)) {
            break;
        }
    }
    return s;
}

// True for an argument text whose last item is "...": the bound function takes any number of
// further arguments, and every call passes their count right after the declared arguments.
inline bool hasFurtherArguments(const char *info) {
    Vector<String> items;
    splitItems(info, items);
    return items.size() > 0 && trimmedText(items[items.size() - 1].get()) == "...";
}

inline Variable intValue(int value) {
    Variable v;
    v.setInt(value);
    return v;
}
