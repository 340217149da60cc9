#include "corelib/FileStdio.h"

#include <sys/stat.h>

namespace {

// The longest name and mode the engine hands to the system, in characters.
constexpr int STDIO_MAX_NAME = 1023;
constexpr int MAX_MODE = 63;

int isDirectory(FILE *file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

FileStdio *FileStdio::open(const char *name, const char *mode) {
    if (String::utf8strlen(name) > STDIO_MAX_NAME || String::utf8strlen(mode) > MAX_MODE)
        return nullptr;
    FILE *file = fopen(name, mode);
    if (file == nullptr)
        return nullptr;
    // The system opens a directory for reading like a file; the engine's platform never does.
    if (isDirectory(file)) {
        fclose(file);
        return nullptr;
    }
    return new FileStdio(name, file);
}

FileStdio::FileStdio(const char *name, FILE *file) : name(name), file(file) {}

FileStdio::~FileStdio() {
    fclose(file);
}

int FileStdio::getSize() {
    long position = ftell(file);
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, position, SEEK_SET);
    return static_cast<int>(size);
}

int FileStdio::eof() {
    return feof(file);
}

int FileStdio::getc() {
    return fgetc(file);
}

int FileStdio::seekSet(int offset) {
    return fseek(file, offset, SEEK_SET) == 0;
}

int FileStdio::seekEnd(int offset) {
    return fseek(file, -static_cast<long>(offset), SEEK_END) == 0;
}

int FileStdio::seekCur(int offset) {
    return fseek(file, offset, SEEK_CUR) == 0;
}

int FileStdio::tell() {
    return static_cast<int>(ftell(file));
}

int FileStdio::flush() {
    return fflush(file);
}

// Nothing to move touches neither the stream nor the pointer: empty arrays may come with a null
// pointer, which the C library must not be given.
size_t FileStdio::read(void *ptr, size_t size, size_t nmemb) {
    if (size == 0 || nmemb == 0)
        return 0;
    return fread(ptr, size, nmemb, file);
}

size_t FileStdio::write(const void *ptr, size_t size, size_t nmemb) {
    if (size == 0 || nmemb == 0)
        return 0;
    return fwrite(ptr, size, nmemb, file);
}
