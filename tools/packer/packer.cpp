// packer: builds and lists vrn packages.
//
//   packer [-p password] create <package.vrn> <file or directory>...
//   packer [-p password] list <package.vrn>
//
// A directory is packed with every file below it, named by its path relative to that
// directory ('/' separators, sorted); a file given alone is named by its file name. Failures
// are reported by the package on standard error and end the program with status 1.

#include "corelib/PackageVrn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Inputs = std::vector<std::pair<std::string, fs::path>>; // entry name, disk path

void collect(const fs::path &argument, Inputs &inputs) {
    if (!fs::is_directory(argument)) {
        inputs.emplace_back(argument.filename().string(), argument);
        return;
    }
    Inputs found;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(argument)) {
        if (entry.is_regular_file())
            found.emplace_back(entry.path().lexically_relative(argument).generic_string(),
                               entry.path());
    }
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
}

bool readWhole(const fs::path &path, std::string &data) {
    std::ifstream stream(path, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    return !stream.bad() && stream.is_open();
}

int create(PackageVrn &package, const char *name, int argc, char **argv) {
    Inputs inputs;
    for (int i = 0; i < argc; i++)
        collect(argv[i], inputs);
    if (!package.create(name))
        return 1;
    std::string data;
    for (const auto &[entry, path] : inputs) {
        if (!readWhole(path, data)) {
            fprintf(stderr, "packer: can't read \"%s\"\n", path.c_str());
            return 1;
        }
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(data.data());
        if (!package.writeFile(entry.c_str(), bytes, static_cast<int>(data.size())))
            return 1;
    }
    printf("%s: %d files\n", name, package.getNumFiles());
    return 0;
}

int list(PackageVrn &package, const char *name) {
    if (!package.load(name))
        return 1;
    for (int i = 0; i < package.getNumFiles(); i++) {
        int size = 0;
        package.selectFile(package.getFileName(i), size);
        printf("%10d %s\n", size, package.getFileName(i));
    }
    return 0;
}

int usage() {
    fprintf(stderr, "usage: packer [-p password] create <package.vrn> <file or directory>...\n"
                    "       packer [-p password] list <package.vrn>\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    const char *password = "";
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "-p") == 0) {
        password = argv[2];
        first = 3;
    }
    if (argc - first < 2)
        return usage();
    const char *command = argv[first];
    const char *name = argv[first + 1];
    PackageVrn package(password);
    if (strcmp(command, "create") == 0 && argc - first > 2)
        return create(package, name, argc - first - 2, argv + first + 2);
    if (strcmp(command, "list") == 0 && argc - first == 2)
        return list(package, name);
    return usage();
}
