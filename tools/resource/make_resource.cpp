// make_resource: turns a file into the source text of an embedded resource.
//
//   make_resource <input file> [<output file>]
//
// The array is named after the input's file name ('.' becomes '_'); the text goes to the
// output file, or to standard output when none is given.

#include "corelib/Resource.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool readFile(const char *path, std::vector<char> &data) {
    FILE *file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;)
        data.insert(data.end(), buffer, buffer + n);
    bool ok = ferror(file) == 0;
    fclose(file);
    return ok;
}

bool writeFile(const char *path, const char *text) {
    FILE *file = path ? fopen(path, "wb") : stdout;
    if (file == nullptr)
        return false;
    bool ok = fputs(text, file) >= 0;
    return (path ? fclose(file) : fflush(file)) == 0 && ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: make_resource <input file> [<output file>]\n");
        return 2;
    }
    std::vector<char> data;
    if (!readFile(argv[1], data) || data.size() > INT_MAX) {
        fprintf(stderr, "make_resource: can't read \"%s\"\n", argv[1]);
        return 1;
    }
    const char *name = strrchr(argv[1], '/') ? strrchr(argv[1], '/') + 1 : argv[1];
    char *text = Resource::save(name, data.data(), static_cast<int>(data.size()));
    if (text == nullptr)
        return 1;
    bool written = writeFile(argc == 3 ? argv[2] : nullptr, text);
    delete[] text;
    if (!written) {
        fprintf(stderr, "make_resource: can't write \"%s\"\n", argc == 3 ? argv[2] : "stdout");
        return 1;
    }
    return 0;
}
