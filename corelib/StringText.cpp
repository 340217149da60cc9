// Text functions of String: case, trimming, escapes, paths, UTF-8, splitting and wildcards.

#include "corelib/String.h"

#include <cstring>

namespace {

int textLength(const char *str) {
    return static_cast<int>(strlen(str));
}

// strchr() also finds the terminator, so without the first test '\0' would count as a member of
// the set. split() leans on this: a backslash at the very end of a text is not taken for an
// escape, which would carry the scan past the terminator.
bool contains(const char *symbols, char c) {
    return c != '\0' && strchr(symbols, c) != nullptr;
}

// A drive root: a letter, ':' and '/'. On this platform the lone "/" is the root as well.
bool isRoot(const String &path) {
    if (path.size() == 1) {
        return path[0] == '/';
    }
    return path.size() == 3 && String::isalpha(path[0]) && path[1] == ':' && path[2] == '/';
}

// Unlike isRoot() this looks at the start of a longer path and ignores a lone leading "/". "c:/a/"
// qualifies, "/a/" does not.
bool beginsWithDriveRoot(const String &path) {
    return path.size() > 2 && String::isalpha(path[0]) && path[1] == ':' && path[2] == '/';
}

// The end of the piece of a text of `total` units that starts at pos and takes size units (-1:
// the rest), computed in 64 bits since both come from callers unchecked. The result is sized
// for one byte per unit, which also refuses (with the error) a piece longer than a string holds.
long long pieceEnd(String &result, int pos, int size, int total, const char *error) {
    // A negative pos with size -1 reaches from before the text to its end: pos -2 in a text of 5
    // gives count 7 and end 5. A pos behind the end gives a negative count, so the caller's loop
    // does not run.
    long long count = size == -1 ? static_cast<long long>(total) - pos : size;
    if (count > String::MAX_SIZE) {
        throw error;
    }
    if (count > 0) {
        result.allocate(static_cast<int>(count));
    }
    return pos + count;
}

bool endsWith(const String &str, const char *suffix) {
    int size = textLength(suffix);
    return str.size() >= size && strcmp(str.get() + str.size() - size, suffix) == 0;
}

} // namespace

StringStack<256> String::lower(const char *str) {
    StringStack<256> result(str);
    result.lower();
    return result;
}

StringStack<256> String::upper(const char *str) {
    StringStack<256> result(str);
    result.upper();
    return result;
}

StringStack<256> String::trim(const char *str, const char *symbols) {
    if (symbols == nullptr) {
        symbols = " ";
    }
    while (contains(symbols, *str)) {
        str++;
    }
    int size = textLength(str);
    // The leading symbols are gone by now, so the first character is either the terminator or one
    // to keep. That is why the loop can stop at size 1.
    while (size > 1 && contains(symbols, str[size - 1])) {
        size--;
    }
    StringStack<256> result;
    result.copy(str, size);
    return result;
}

StringStack<256> String::replace(const char *str, const char *before, const char *after) {
    StringStack<256> result;
    int beforeSize = textLength(before);
    // An empty search text would match everywhere without moving str forward, so the loop below
    // would not end.
    if (beforeSize == 0) {
        result.copy(str);
        return result;
    }
    while (*str) {
        // The scan goes on behind the match and does not look at the inserted text again:
        // replacing "aa" by "b" in "aaa" gives "ba".
        if (strncmp(str, before, static_cast<size_t>(beforeSize)) == 0) {
            result.append(after);
            str += beforeSize;
        } else {
            result.append(*str++);
        }
    }
    return result;
}

// Positions outside the text are filled with blanks instead of being cut off: substr("abc", -1, 3)
// gives " ab" and substr("abc", 1, 4) gives "bc" and two blanks.
StringStack<256> String::substr(const char *str, int pos, int size) {
    int strSize = textLength(str);
    StringStack<256> result;
    long long end = pieceEnd(result, pos, size, strSize, "String::substr(): string is too long\n");
    for (long long i = pos; i < end; i++) {
        result.append(i >= 0 && i < strSize ? str[i] : ' ');
    }
    return result;
}

// stripslashes() undoes these five escapes, so a character added here needs its counterpart there.
StringStack<256> String::addslashes(const char *str) {
    StringStack<256> result;
    for (; *str; str++) {
        switch (*str) {
        case '\t':
            result.append("\\t");
            break;
        case '\n':
            result.append("\\n");
            break;
        case '\r':
            result.append("\\r");
            break;
        case '"':
            result.append("\\\"");
            break;
        case '\\':
            result.append("\\\\");
            break;
        default:
            result.append(*str);
        }
    }
    return result;
}

StringStack<256> String::stripslashes(const char *str) {
    auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    StringStack<256> result;
    while (*str) {
        // A backslash with nothing behind it is copied as it is. This also guarantees that str[1]
        // exists for the code below.
        if (str[0] != '\\' || str[1] == '\0') {
            result.append(*str++);
            continue;
        }
        char next = str[1];
        if (next == '"' || next == '\\') {
            result.append(next);
        } else if (next == 'n') {
            result.append('\n');
        } else if (next == 'r') {
            result.append('\r');
        } else if (next == 't') {
            // The octal form is a zero and exactly two more octal digits: \033 gives 3 * 8 + 3 =
            // 27. It takes four characters, so it skips the common step of two at the end of the
            // loop. The test stops at the first character that is no digit and so does not read
            // past the terminator.
            result.append('\t');
        } else if (next == '0' && isOctal(str[2]) && isOctal(str[3])) {
            result.append(static_cast<char>(((str[2] - '0') * 8 + (str[3] - '0')) & 0xff));
            str += 4;
            continue;
        } else {
            // An unknown escape keeps its backslash, so "\d" stays "\d".
            result.append(str, 2);
        }
        str += 2;
    }
    return result;
}

namespace {

// The position just after the last '/', or else the last '\\'; 0 when there is neither.
int nameStart(const char *path) {
    const char *slash = strrchr(path, '/');
    if (slash == nullptr) {
        slash = strrchr(path, '\\');
    }
    return slash ? static_cast<int>(slash - path) + 1 : 0;
}

} // namespace

// The closing slash stays in the result, so dirname() and basename() put together give the path
// again: "a/b.c" splits into "a/" and "b.c". A path without a slash has an empty dirname().
StringStack<256> String::dirname(const char *path) {
    StringStack<256> result;
    result.copy(path, nameStart(path));
    return result;
}

StringStack<256> String::basename(const char *path) {
    return StringStack<256>(path + nameStart(path));
}

// Builds the folder part of a path piece by piece, with p at the start of a piece on each round.
// Repeated slashes and "./" are dropped and "../" takes back the last folder, so "a/./b/../c.txt"
// gives "a/". The text behind the last slash is not part of the result.
StringStack<256> String::pathname(const char *path) {
    StringStack<256> r;
    const char *p = path;
    while (*p) {
        if (*p == '/' && r.size() > 0 && r[r.size() - 1] == '/') {
            p++;
        } else if (strncmp(p, "./", 2) == 0) {
            p += 2;
        } else if (strncmp(p, "../", 3) == 0) {
            p += 3;
            // There is no folder to take back when the result is empty or already ends in "../",
            // so the step up is kept: "../../x" gives "../../".
            if (r.size() == 0 || r[r.size() - 1] != '/' || (r.size() > 2 && endsWith(r, "../"))) {
                if (!beginsWithDriveRoot(r)) {
                    r.append("../");
                }
            } else if (!isRoot(r)) {
                r.removeLast();
                int slash = r.rfind('/');
                r.resize(slash + 1);
            }
        } else {
            const char *slash = strchr(p, '/');
            // What remains has no slash, so it is a file name.
            if (slash == nullptr) {
                break;
            }
            r.append(p, static_cast<int>(slash - p) + 1);
            p = slash + 1;
        }
    }
    return r;
}

// The two are joined without a separator, so path has to end with its slash. A name that starts
// with '/' or has ':' as its second character is absolute and replaces the path.
StringStack<256> String::absname(const char *path, const char *name) {
    if (name[0] == '/' || (name[0] != '\0' && name[1] == ':')) {
        return StringStack<256>(name);
    }
    StringStack<256> result(path);
    result.append(name);
    return result;
}

// Finds the common start of both texts, backs up to a slash, then writes one "../" for each folder
// left in path, followed by the rest of name. From "a/b/x/" to "a/c/d" the common folder is "a/",
// "b/x/" is left, and the result is "../../c/d".
StringStack<256> String::relname(const char *path, const char *name) {
    int p = 0;
    while (path[p] && path[p] == name[p]) {
        p++;
    }
    int n = p;
    while (p > 0 && path[p] != '/') {
        p--;
    }
    while (n > 0 && name[n] != '/') {
        n--;
    }
    // Without a common folder there is no relative way, and the name is returned unchanged.
    if (path[p] != '/' || name[n] != '/') {
        return StringStack<256>(name);
    }
    StringStack<256> result;
    for (const char *rest = path + p + 1; *rest; rest++) {
        if (*rest == '/') {
            result.append("../");
        }
    }
    result.append(name + n + 1);
    return result;
}

StringStack<256> String::extension(const char *name, const char *ext) {
    StringStack<256> result(name);
    int dot = result.rfind('.');
    // A dot in front of the last slash belongs to a folder: "a.b/c" has no extension, so ".txt" is
    // added to give "a.b/c.txt".
    if (dot < result.rfind('/') || dot < result.rfind('\\')) {
        dot = -1;
    }
    // Only the name's side is lowered, so ext has to be in lower case and include its dot. "A.TXT"
    // with ".txt" keeps its capitals.
    if (ext == nullptr || (dot >= 0 && lower(name + dot) == ext)) {
        return result;
    }
    if (dot >= 0) {
        result.resize(dot);
    }
    result.append(ext);
    return result;
}

namespace {

// The lead byte tells the length and each further byte carries six bits: 0x20AC becomes E2 82 AC.
// The last branch has room for 21 bits, so callers have to keep code at or below 0x1FFFFF.
void appendUtf8(String &out, unsigned int code) {
    if (code < 0x80) {
        out.append(static_cast<char>(code));
    } else if (code < 0x800) {
        out.append(static_cast<char>(0xC0 | code >> 6));
        out.append(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(static_cast<char>(0xE0 | code >> 12));
        out.append(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | code >> 18));
        out.append(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Wide text is made of 16-bit code units; a unit beyond that range stands for a character the
// 16-bit form cannot hold.
constexpr unsigned int WIDE_REPLACEMENT = 0x25A1;

unsigned int wideUnit(unsigned int code) {
    return code < 0x10000 ? code : WIDE_REPLACEMENT;
}

} // namespace

StringStack<256> String::unicodeToUtf8(const wchar_t *src) {
    StringStack<256> result;
    for (; *src; src++) {
        // wchar_t has 32 bits on this platform, so larger values do occur and wideUnit() replaces
        // them.
        appendUtf8(result, wideUnit(static_cast<unsigned int>(*src)));
    }
    return result;
}

StringStack<256> String::unicodeToUtf8(const unsigned int *src) {
    StringStack<256> result;
    for (; *src; src++) {
        // Codes that do not fit the four-byte form are left out of the result.
        if (*src <= 0x1FFFFF) {
            appendUtf8(result, *src);
        }
    }
    return result;
}

// Decodes one character and returns the bytes it took, at least 1, so loops that add the result
// advance. E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC and 3.
int String::utf8ToUnicode(const char *str, unsigned int &code) {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(str);
    unsigned int lead = s[0];
    int continuations = 0;
    if (lead >= 0xF0) {
        code = (lead & 0x07) << 18;
        continuations = 3;
    } else if (lead >= 0xE0) {
        code = (lead & 0x0F) << 12;
        continuations = 2;
    } else if (lead >= 0xC0) {
        code = (lead & 0x1F) << 6;
        continuations = 1;
    } else {
        code = lead;
        return 1;
    }
    int size = 1;
    // The shift runs 12, 6, 0 for three further bytes. A sequence cut short by the terminator ends
    // there, so the returned size does not lead past the end of the text.
    for (int shift = continuations * 6 - 6; shift >= 0 && s[size] != 0; shift -= 6) {
        code |= (s[size++] & 0x3Fu) << shift;
    }
    return size;
}

// size counts the terminator too and has to be at least 1, since dest[count] is written even when
// nothing fits. The result is the number of characters without it.
int String::utf8ToUnicode(const char *src, unsigned int *dest, int size) {
    int count = 0;
    while (*src && count < size - 1) {
        src += utf8ToUnicode(src, dest[count++]);
    }
    dest[count] = 0;
    return count;
}

int String::utf8ToUnicode(const char *src, wchar_t *dest, int size) {
    int count = 0;
    while (*src && count < size - 1) {
        unsigned int code = 0;
        src += utf8ToUnicode(src, code);
        // A character above 16 bits becomes one replacement unit, not a pair, so one character
        // stays one element.
        dest[count++] = static_cast<wchar_t>(wideUnit(code));
    }
    dest[count] = 0;
    return count;
}

int String::utf8strlen(const char *str) {
    int count = 0;
    unsigned int code = 0;
    while (*str) {
        str += utf8ToUnicode(str, code);
        count++;
    }
    return count;
}

StringStack<256> String::utf8substr(const char *str, int pos, int size) {
    int count = 0;
    const char *begin = str;
    unsigned int code = 0;
    for (const char *s = str; *s; count++) {
        // The first pass finds the byte where character pos starts and counts them all. A pos
        // outside the text leaves begin at the start, which suits a negative pos: the copy reaches
        // index 0 after the blanks.
        if (count == pos) {
            begin = s;
        }
        s += utf8ToUnicode(s, code);
    }
    StringStack<256> result;
    long long end =
        pieceEnd(result, pos, size, count, "String::utf8substr(): string is too long\n");
    const char *s = begin;
    for (long long i = pos; i < end; i++) {
        if (i < 0 || i >= count) {
            result.append(' ');
            continue;
        }
        int bytes = utf8ToUnicode(s, code);
        result.append(s, bytes);
        s += bytes;
    }
    return result;
}

// Copies the text into one buffer, turns each delimiter into a terminator and records where the
// pieces start. Runs of delimiters give no empty pieces. Splitting "a,,b\,c" at ',' stores offsets
// 0 and 3, for "a" and "b,c".
StringArray String::split(const char *str, const char *delimiters) {
    StringArray array;
    array.setText(textLength(str));
    char *out = array.buffer;
    int o = 0;
    int open = -1;
    const char *s = str;
    while (*s) {
        if (contains(delimiters, *s)) {
            if (open >= 0) {
                array.appendOffset(open);
                open = -1;
            }
            while (contains(delimiters, *s)) {
                out[o++] = '\0';
                s++;
            }
            continue;
        }
        // The backslash is dropped and the delimiter behind it is copied below as ordinary text.
        if (s[0] == '\\' && contains(delimiters, s[1])) {
            s++;
        }
        if (open < 0) {
            open = o;
        }
        out[o++] = *s++;
    }
    if (open >= 0) {
        array.appendOffset(open);
    }
    out[o] = '\0';
    return array;
}

int String::match(const char *pattern, const char *str) {
    const char *end = str + strlen(str);
    const char *s = str;
    int ok = 1;
    bool stoppedEarly = false;
    for (const char *p = pattern; *p; p++) {
        if (*p == '*' && ok) {
            if (p[1] == '|' || p[1] == '\0') {
                stoppedEarly = true;
                break;
            }
            // The star jumps straight to the end of the text, leaving as many characters as the
            // pattern still has before '|'. With "*.cpp" and "main.cpp" the tail is 4 and the
            // comparison goes on at ".cpp". A text too short for the tail continues at its
            // terminator, where the next literal fails.
            size_t tail = strcspn(p + 1, "|");
            s = static_cast<size_t>(end - str) >= tail ? end - tail : end;
        } else if (*p == '|') {
            if (ok) {
                stoppedEarly = true;
                break;
            }
            // This alternative failed, so the next one starts again at the beginning of the text.
            s = str;
            ok = 1;
        } else {
            if (*p != '?') {
                ok = ok && *p == *s;
            }
            // s stays on the terminator once it gets there, so surplus literals in the pattern
            // compare with '\0' and fail.
            if (s != end) {
                s++;
            }
        }
    }
    return s == end ? ok : (ok && stoppedEarly);
}
