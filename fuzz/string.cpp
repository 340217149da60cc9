// Fuzz target: the text functions of String that read outside text: numbers, the scanner,
// UTF-8, paths, splitting and wildcard matching. The input is two texts separated by a zero byte.

#include "corelib/String.h"
#include "fuzz/FuzzInput.h"

#include <vector>

namespace {

void numbers(const char *s) {
    String::atoi(s);
    String::atol(s);
    String::atof(s);
    String::atod(s);
}

// The scanner over outside text, with formats as the engine's callers write them.
void scan(const char *s) {
    int i = 0, x = 0;
    float f = 0.0f;
    double d = 0.0;
    long long l = 0;
    char word[64];
    char c = 0;
    String::sscanf(s, "%d %f %x %63s %c %lf %lld", &i, &f, &x, word, &c, &d, &l);
    String::sscanf(s, "%d,%d;%63s", &i, &x, word);
}

// Decoding never reads past the text, and what it decodes encodes back without a fault.
void utf8(const char *s) {
    size_t length = strlen(s);
    std::vector<unsigned int> codes(length + 1);
    int count = String::utf8ToUnicode(s, codes.data(), static_cast<int>(codes.size()));
    FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) <= length);
    String::unicodeToUtf8(codes.data());
    std::vector<wchar_t> wide(length + 1);
    String::utf8ToUnicode(s, wide.data(), static_cast<int>(wide.size()));
    String::unicodeToUtf8(wide.data());
    for (const char *p = s; *p;) {
        unsigned int code = 0;
        int used = String::utf8ToUnicode(p, code);
        FUZZ_CHECK(used > 0 && static_cast<size_t>(used) <= strlen(p));
        p += used;
    }
    int characters = String::utf8strlen(s);
    String::utf8substr(s, characters / 3, characters / 2);
    String::utf8substr(s, characters / 2);
}

void paths(const char *a, const char *b) {
    String::dirname(a);
    String::basename(a);
    String::pathname(a);
    String::absname(a, b);
    String::relname(a, b);
    String::extension(a, b);
    String::extension(a, nullptr);
}

void texts(const char *a, const char *b) {
    StringArray tokens = String::split(a, b);
    for (int i = 0; i < tokens.size(); i++) {
        FUZZ_CHECK(strlen(tokens[i]) <= strlen(a));
    }
    String::match(b, a);
    String::trim(a, b);
    String::replace(a, b, "x");
    String::substr(a, static_cast<int>(strlen(b)), static_cast<int>(strlen(b)) - 2);
    String::stripslashes(String::addslashes(a).get());
    String::lower(a);
    String::upper(a);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    std::string a = input.text('\0');
    std::string b = input.text('\0');
    numbers(a.c_str());
    scan(a.c_str());
    utf8(a.c_str());
    paths(a.c_str(), b.c_str());
    texts(a.c_str(), b.c_str());
    return 0;
}
