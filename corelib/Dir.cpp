/*
 * Lists a folder with opendir and readdir into two arrays of heap-allocated paths, directories and
 * files, and wraps the system calls that work on single paths. open drops the previous listing,
 * collects entries in the order the system gives them, sorts both arrays and sets the name last,
 * because that name is what isOpened tests. close frees all of it and serves open, the failure
 * path and the destructor alike. The static functions touch no listing.
 */
#include "corelib/Dir.h"

#include "corelib/DestroyListeners.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int DIR_TEXT_SIZE = 1024;
constexpr int GROW_STEP = 256;

// strnlen bounds the scan, so at most 1023 bytes are copied and the copy always ends in a null.
// The caller owns it and must free it with delete[].
char *dirCopyText(const char *text) {
    int size = static_cast<int>(strnlen(text, DIR_TEXT_SIZE - 1));
    char *copy = new char[size + 1];
    memcpy(copy, text, size);
    copy[size] = '\0';
    return copy;
}

// The entry's byte at i, with the '/' that marks a directory read as the end of the text.
int entryByte(const char *entry, int i) {
    // Without this "a-b/" would sort before "a/", because '-' (45) is below '/' (47). Read as an
    // end, the slash lets "a" come first.
    if (entry[i] == '/' && entry[i + 1] == '\0')
        return 0;
    return static_cast<unsigned char>(entry[i]);
}

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass unchanged.
int upperByte(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Windows disks list names in upper-cased order; names that differ only in case follow byte
// order, so the order is total.
bool entryLess(const char *a, const char *b) {
    // Holds the first difference that upper-casing hides, and decides only when both texts end
    // together. For "Ab" and "ab" it is 65 - 97 = -32, so "Ab" comes first.
    int tie = 0;
    for (int i = 0;; i++) {
        int ca = entryByte(a, i);
        int cb = entryByte(b, i);
        if (upperByte(ca) != upperByte(cb))
            return upperByte(ca) < upperByte(cb);
        // The upper-cased bytes are equal here, so ca being 0 means that both texts end.
        if (ca == 0)
            return tie < 0;
        if (tie == 0)
            tie = ca - cb;
    }
}

int isDirectoryEntry(const char *path, const dirent *entry) {
    if (entry->d_type == DT_DIR)
        return 1;
    // Some file systems report no type, and a link's own type says nothing about its target. Both
    // cases go on to stat, which follows links, so a link to a folder counts as a directory.
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return 0;
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Drive letters upper-cased and backslashes turned into slashes, where the text has them.
const char *normalizePath(char *path) {
    if (path[0] != '\0' && path[1] == ':')
        path[0] = static_cast<char>(upperByte(static_cast<unsigned char>(path[0])));
    for (char *s = path; *s; s++) {
        if (*s == '\\')
            *s = '/';
    }
    return path;
}

void appendEntry(int &count, char **&entries, const char *entry) {
    // The capacity is not stored: it is count rounded up to a multiple of 256. A multiple
    // therefore means the array is full, or still null at 0; at 256 entries a 512-slot array takes
    // over.
    if (count % GROW_STEP == 0) {
        char **grown = new char *[count + GROW_STEP];
        std::copy(entries, entries + count, grown);
        delete[] entries;
        entries = grown;
    }
    entries[count++] = dirCopyText(entry);
}

void freeEntries(int &count, char **&entries) {
    for (int i = 0; i < count; i++)
        delete[] entries[i];
    delete[] entries;
    entries = nullptr;
    count = 0;
}

} // namespace

struct Dir::Listing {
    char *name = nullptr;
    int numDirs = 0;
    char **dirs = nullptr;
    int numFiles = 0;
    char **files = nullptr;
};

Dir::Dir() : listing(new Listing) {}

Dir::~Dir() {
    DestroyListeners::notify(this);
    // close works through listing, so the struct itself has to go last.
    close();
    delete listing;
}

// The listing of path + "*": the entries of the folder before the last '/' whose names begin
// with the text after it (all of them when path ends with '/'), each stored as path + name. A
// pattern that matches nothing, "." and ".." included, is a failed listing.
int Dir::open(const char *path) {
    close();
    if (path == nullptr)
        return 0;
    const char *slash = strrchr(path, '/');
    // "data/tex" splits into folder "data/" and prefix "tex". Without a '/' the folder is empty
    // and "." is read instead.
    const char *prefix = slash != nullptr ? slash + 1 : path;
    size_t prefixSize = strlen(prefix);
    char folder[DIR_TEXT_SIZE];
    snprintf(folder, sizeof(folder), "%.*s", static_cast<int>(prefix - path), path);
    DIR *dir = opendir(folder[0] != '\0' ? folder : ".");
    if (dir == nullptr)
        return 0;
    int matched = 0;
    char entry[DIR_TEXT_SIZE];
    char located[2 * DIR_TEXT_SIZE]; // the folder and a name of at most 255 bytes
    while (const dirent *found = readdir(dir)) {
        if (strncmp(found->d_name, prefix, prefixSize) != 0)
            continue;
        // Set before "." and ".." are skipped, so an empty folder opened with a trailing '/' is a
        // successful listing without entries.
        matched = 1;
        if (strcmp(found->d_name, ".") == 0 || strcmp(found->d_name, "..") == 0)
            continue;
        snprintf(entry, sizeof(entry), "%s%s", path, found->d_name);
        // The type query needs the entry's real location, which path + name gives only when the
        // prefix is empty.
        snprintf(located, sizeof(located), "%s%s", folder, found->d_name);
        if (isDirectoryEntry(located, found)) {
            snprintf(entry + strlen(entry), sizeof(entry) - strlen(entry), "/");
            appendEntry(listing->numDirs, listing->dirs, entry);
        } else {
            appendEntry(listing->numFiles, listing->files, entry);
        }
    }
    closedir(dir);
    if (!matched) {
        close();
        return 0;
    }
    std::sort(listing->dirs, listing->dirs + listing->numDirs, entryLess);
    std::sort(listing->files, listing->files + listing->numFiles, entryLess);
    listing->name = dirCopyText(path);
    return 1;
}

// Closing twice is harmless, since the first call leaves null pointers and zero counts.
int Dir::close() {
    delete[] listing->name;
    listing->name = nullptr;
    freeEntries(listing->numDirs, listing->dirs);
    freeEntries(listing->numFiles, listing->files);
    return 1;
}

int Dir::isOpened() const {
    return listing->name != nullptr;
}

const char *Dir::getName() const {
    return listing->name;
}

int Dir::getNumDirs() const {
    return listing->numDirs;
}

// num is not checked and must lie in 0 .. getNumDirs() - 1. The text belongs to the listing and
// lasts until the next open or close.
const char *Dir::getDirName(int num) const {
    return listing->dirs[num];
}

int Dir::getNumFiles() const {
    return listing->numFiles;
}

const char *Dir::getFileName(int num) const {
    return listing->files[num];
}

const char *Dir::getHomePath() {
    static char path[DIR_TEXT_SIZE];
    const char *home = getenv("HOME");
    snprintf(path, sizeof(path), "%s", home ? home : "");
    return normalizePath(path);
}

const char *Dir::getCurrentPath() {
    static char path[DIR_TEXT_SIZE];
    if (getcwd(path, sizeof(path)) == nullptr)
        path[0] = '\0';
    return normalizePath(path);
}

int Dir::chdir(const char *path) {
    return ::chdir(path) == 0;
}

int Dir::mkdir(const char *path) {
    return ::mkdir(path, 0777) == 0;
}

int Dir::rmdir(const char *path) {
    return ::rmdir(path) == 0;
}

int Dir::remove(const char *path) {
    return unlink(path) == 0;
}

int Dir::rename(const char *from, const char *to) {
    return ::rename(from, to) == 0;
}

int Dir::isDir(const char *path) {
    char name[DIR_TEXT_SIZE];
    snprintf(name, sizeof(name), "%s", path);
    size_t size = strlen(name);
    // stat does not take '\\' as a separator, so "data\\" has to become "data". The size test
    // keeps the root "/" whole.
    if (size > 1 && (name[size - 1] == '/' || name[size - 1] == '\\'))
        name[size - 1] = '\0';
    struct stat info;
    return stat(name, &info) == 0 && S_ISDIR(info.st_mode);
}

int Dir::isFile(const char *path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

long long Dir::getMTime(const char *path) {
    struct stat info;
    if (stat(path, &info) != 0)
        return -1;
    return static_cast<long long>(info.st_mtime);
}
