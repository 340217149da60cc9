// The keys that a numeric edit line lets through, given its text and the cursor.

#include "gui/Gui.h"

#include "platform/App.h"

namespace {

// The text as the rules read it: characters past either end are 0, letters lower case.
struct ValidatedText {
    const unsigned int *text;
    int length;

    // The range test lets the rules ask for position - 1 and position + 1 without checks of their
    // own.
    unsigned int at(int i) const { return i >= 0 && i < length ? lower(text[i]) : 0; }
    // Looks from "from" up to but not including "to", clipped to the text.
    int holds(unsigned int c, int from, int to) const {
        for (int i = from < 0 ? 0 : from; i < to && i < length; i++) {
            if (at(i) == c)
                return 1;
        }
        return 0;
    }
    static unsigned int lower(unsigned int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
};

int isDigit(unsigned int key) {
    return key >= '0' && key <= '9';
}

int isSign(unsigned int c) {
    return c == '-' || c == '+';
}

// The character at position is the one to the right of the cursor. A digit is refused in front of
// a "-": in "-5" at position 0 it would give "1-5".
int validateInt(const ValidatedText &text, int position, unsigned int key) {
    if (isDigit(key))
        return text.at(position) != '-';
    if (key == '-')
        return position == 0 && text.at(0) != '-';
    return key == App::KEY_BACKSPACE || key == App::KEY_DELETE;
}

int validateUint(unsigned int key) {
    return isDigit(key) || key == App::KEY_BACKSPACE || key == App::KEY_DELETE;
}

// After an optional "-", "i", "in" or "inf" takes only the rest of "inf".
int validateInfinity(const ValidatedText &text, int start, int position, unsigned int key) {
    static const char INF[] = "inf";
    int typed = text.length - start;
    // More than three letters cannot be a start of "inf"; the test also keeps the index inside
    // INF. For "-in", start is 1 and typed is 2, so the next letter taken is "f".
    int prefix = typed <= 3;
    for (int i = 0; prefix && i < typed; i++)
        prefix = text.at(start + i) == (unsigned char)INF[i];
    if (prefix && typed < 3 && ValidatedText::lower(key) == (unsigned char)INF[typed])
        return 1;
    if (key == App::KEY_BACKSPACE || key == App::KEY_DELETE)
        return 1;
    return key == '-' && position == 0 && text.at(0) != '-';
}

int validateFloatChar(const ValidatedText &text, int position, unsigned int key) {
    unsigned int c = ValidatedText::lower(key);
    if (c == 'i')
        return 1;
    // No digit goes directly before a sign: "1e-5" at position 2 would become "1e3-5".
    if (isDigit(c))
        return !isSign(text.at(position));
    if (c == '-' && position == 0 && text.at(0) != '-')
        return 1;
    // Inside the number a sign must follow the "e" directly, and just one fits: "1e5" at position
    // 2 can become "1e-5".
    if (isSign(c))
        return position >= 2 && text.at(position - 1) == 'e' && !isSign(text.at(position));
    // One point in the whole text, and none after the exponent mark.
    if (c == '.')
        return !text.holds('.', 0, text.length) && !text.holds('e', 0, position);
    if (c == 'e') {
        // At least one character must stand before the "e", not counting a leading "-". A point to
        // the right of the cursor would fall into the exponent, so "1.5" takes "e" at position 3
        // but not at 1.
        int first = text.at(0) == '-' ? 2 : 1;
        return position >= first && !text.holds('.', position, text.length) &&
               !text.holds('e', 0, text.length);
    }
    return 0;
}

int validateFloat(const ValidatedText &text, int position, unsigned int key) {
    int start = text.at(0) == '-' ? 1 : 0;
    if (text.at(start) == 'i')
        return validateInfinity(text, start, position, key);
    if (key == App::KEY_BACKSPACE) {
        if (position == 1)
            return 1;
        // In "1e-5" at position 2, removing the "e" would leave "1-5". The delete key below is
        // refused for the same reason with the cursor before the "e".
        return !(text.at(position) == '-' && (position == 0 || text.at(position - 1) == 'e'));
    }
    if (key == App::KEY_DELETE)
        return !(text.at(position) == 'e' && text.at(position + 1) == '-' && position > 0);
    return validateFloatChar(text, position, key);
}

} // namespace

int Gui::validate(int validator, const unsigned int *text, int position, unsigned int key) {
    ValidatedText read{text, 0};
    // The text ends at its first 0; null counts as empty.
    while (text && text[read.length])
        read.length++;
    switch (validator) {
    case GUI_VALIDATOR_INT:
        return validateInt(read, position, key);
    case GUI_VALIDATOR_UINT:
        return validateUint(key);
    case GUI_VALIDATOR_FLOAT:
        return validateFloat(read, position, key);
    // Other validators, GUI_VALIDATOR_ANY among them, let every key through.
    default:
        return 1;
    }
}
