/*
 * Writes and reads a saved state as version text, body and checksum. Saving moves the old file
 * aside, writes and closes the new one, then reads it back to append the checksum, and any failure
 * on the way brings the old file back. Restoring works in memory: the whole file is loaded and
 * checked before the body is handed to the reader.
 */
#include "engine/StateFile.h"

#include "corelib/Buffer.h"
#include "corelib/CRC32.h"
#include "corelib/Dir.h"
#include "corelib/File.h"

#include <cstring>

namespace {

constexpr int CRC_SIZE = 4;

// The whole file, or 0 when it cannot be read.
int readAll(const char *path, Buffer &bytes) {
    File file;
    if (!file.open(path, "rb"))
        return 0;
    int size = file.getSize();
    bytes.resize(size);
    // An empty file counts as read, without a call to read; restore then rejects it for its size.
    int read = size == 0 || file.read(bytes.getData(), 1, size_t(size)) == size_t(size);
    file.close();
    return read;
}

} // namespace

int StateFile::isName(const char *name) {
    return name[0] != '\0' && std::strpbrk(name, "/\\") == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

StateFile::Result StateFile::save(const char *path, const Body &write) {
    StringStack<256> backup = String::format("%s_", path);
    int backed_up = 0;
    if (Dir::isFile(path)) {
        // The older backup goes first, to free the name for the rename.
        Dir::remove(backup.get());
        backed_up = Dir::rename(path, backup.get());
    }
    Result result = write_file(path, write);
    if (result != DONE) {
        Dir::remove(path);
        if (backed_up)
            Dir::rename(backup.get(), path);
    }
    return result;
}

StateFile::Result StateFile::write_file(const char *path, const Body &write) {
    File file;
    if (!file.open(path, "wb"))
        return CANT_CREATE;
    if (!file.writeString(VERSION) || !write(&file)) {
        file.close();
        return CANT_WRITE;
    }
    // Closed before the checksum is made, so that the bytes read back are all in the file.
    if (!file.close())
        return CANT_FINISH;
    return append_checksum(path) ? DONE : CANT_FINISH;
}

int StateFile::append_checksum(const char *path) {
    Buffer bytes;
    if (!readAll(path, bytes))
        return 0;
    File file;
    // This mode keeps the contents, where "wb" would empty the file.
    if (!file.open(path, "rb+"))
        return 0;
    int written = file.seekEnd(0) && file.writeUInt(CRC32::calc(bytes.getData(), bytes.getSize()));
    // The close comes first in the test, so the file is closed even when the write failed.
    return file.close() && written;
}

StateFile::Result StateFile::restore(const char *path, const Body &read) {
    version.clear();
    Buffer bytes;
    if (!readAll(path, bytes))
        return CANT_OPEN;
    // With a body of 100 bytes the file has 8 + 100 + 4 = 112, so 108 are checked and the checksum
    // is read at 108. Fewer than 4 bytes give a negative size.
    int size = bytes.getSize() - CRC_SIZE;
    if (size < 0)
        return CRC_ERROR;
    bytes.seekSet(size);
    unsigned int crc = bytes.readUInt();
    if (CRC32::calc(bytes.getData(), size) != crc)
        return CRC_ERROR;
    bytes.resize(size);
    bytes.seekSet(0);
    char text[256];
    if (!bytes.readString(text, sizeof(text)))
        return BAD_VERSION;
    version = text;
    if (version != VERSION)
        return BAD_VERSION;
    return read(&bytes) ? DONE : CANT_READ;
}
