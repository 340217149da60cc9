/*
 * Lists a ZIP archive through minizip and reads its entries whole, deciphering encrypted ones
 * itself. Loading records each accepted name with its central directory offset; selecting jumps to
 * that offset, checks the header's sizes against the archive and opens the entry. An encrypted
 * entry is opened raw and its 12-byte header deciphered first, which leaves the cipher keys and
 * the read position where the data begins. Reading then lets minizip inflate, or deciphers and
 * inflates chunk by chunk, and accepts the result only if the CRC matches. A successful select has
 * to come before each read, which uses up the open entry.
 */
#include "corelib/PackageZip.h"
#include "corelib/Log.h"

#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unzip.h>
#include <zlib.h>

namespace {

constexpr int NAME_SIZE = 4096;
constexpr int HEADER_SIZE = 12; // the encryption header in front of a ciphered entry
constexpr int CHUNK = 65536;

// zlib's deflate never shrinks data by more than this factor.
constexpr unsigned long ZIP_MAX_RATIO = 1032;

/* The traditional PKWARE stream cipher: three 32-bit keys that every plain byte updates. */
unsigned int crcStep(unsigned int crc, unsigned char byte) {
    // One table step without the inversions that zlib's crc32() adds around a buffer; the cipher
    // works on the bare register.
    return static_cast<unsigned int>(get_crc_table()[(crc ^ byte) & 0xff]) ^ (crc >> 8);
}

// The order matters: keys[1] takes in the new keys[0], and keys[2] the top byte of the new
// keys[1]. The arithmetic wraps at 2^32.
void updateKeys(unsigned int *keys, unsigned char plain) {
    keys[0] = crcStep(keys[0], plain);
    keys[1] = (keys[1] + (keys[0] & 0xff)) * 134775813u + 1;
    keys[2] = crcStep(keys[2], static_cast<unsigned char>(keys[1] >> 24));
}

void initKeys(unsigned int *keys, const String &password) {
    keys[0] = 0x12345678u;
    keys[1] = 0x23456789u;
    keys[2] = 0x34567890u;
    for (int i = 0; i < password.size(); i++)
        updateKeys(keys, static_cast<unsigned char>(password[i]));
}

// The keys carry on from call to call, so an entry can be deciphered in pieces of any length as
// long as they come in order.
void decrypt(unsigned int *keys, unsigned char *bytes, int size) {
    for (int i = 0; i < size; i++) {
        unsigned int temp = (keys[2] & 0xffff) | 2;
        bytes[i] ^= static_cast<unsigned char>((temp * (temp ^ 1)) >> 8);
        updateKeys(keys, bytes[i]);
    }
}

// Sizes that the archive can really hold, so that the reader's buffer is never a damaged
// header's invention.
bool plausibleSizes(const unz_file_info &info, long long archive_size) {
    unsigned long header = (info.flag & 1) ? HEADER_SIZE : 0;
    if (info.uncompressed_size > INT_MAX ||
        info.compressed_size > static_cast<unsigned long>(archive_size) ||
        info.compressed_size < header)
        return false;
    // Cannot wrap below zero, as a size smaller than the header was refused above. A stored entry
    // of 100 bytes has a compressed size of 112 when encrypted and 100 when not.
    unsigned long data = info.compressed_size - header;
    if (info.compression_method == 0)
        return info.uncompressed_size == data;
    if (info.compression_method == Z_DEFLATED)
        return info.uncompressed_size <= data * ZIP_MAX_RATIO;
    return true;
}

} // namespace

PackageZip::PackageZip(const char *password) : password(password ? password : "") {}

PackageZip::~PackageZip() {
    unload();
}

void PackageZip::unload() {
    if (archive)
        unzClose(archive);
    archive = nullptr;
    opened = CLOSED;
    names.clear();
    positions.clear();
}

int PackageZip::load(const char *name) {
    unload();
    archive = unzOpen(name);
    if (!archive) {
        Log::error("PackageZip::load() can't open \"%s\" file\n", name);
        return 0;
    }
    struct stat status;
    // A failed stat gives 0, and plausibleSizes then refuses every entry that has compressed
    // bytes.
    archive_size = stat(name, &status) == 0 ? status.st_size : 0;
    // An archive without a first entry counts as loaded and lists nothing.
    if (unzGoToFirstFile(archive) != UNZ_OK)
        return 1;
    do {
        // minizip adds no zero to a name that fills its buffer, so the last byte is zeroed here
        // and kept out of the size passed below.
        char entry[NAME_SIZE] = {};
        unz_file_info info;
        if (unzGetCurrentFileInfo(archive, &info, entry, NAME_SIZE - 1, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            break;
        if (!isSafeName(entry)) {
            Log::error("PackageZip::load(): unsafe file name \"%s\" in \"%s\" file skipped\n",
                       entry, name);
            // In a do-while loop this jumps to the condition, so the archive still moves on to the
            // next entry.
            continue;
        }
        names.append(String(entry));
        positions.append(entry)->data = unzGetOffset(archive);
    } while (unzGoToNextFile(archive) == UNZ_OK);
    return 1;
}

int PackageZip::getNumFiles() {
    return names.size();
}

const char *PackageZip::getFileName(int num) {
    return names[num].get();
}

int PackageZip::selectFile(const char *name, int &size) {
    Map<String, unsigned long>::Node *node = positions.find(name);
    if (!node) {
        Log::error("PackageZip::selectFile(): can't find \"%s\" file\n", name);
        return 0;
    }
    if (unzSetOffset(archive, node->data) != UNZ_OK) {
        Log::error("PackageZip::selectFile(): can't locate \"%s\" file\n", name);
        return 0;
    }
    return openEntry(name, size);
}

// The entry's header is read before opening: it decides who deciphers the entry.
int PackageZip::openEntry(const char *name, int &size) {
    unz_file_info info;
    if (unzGetCurrentFileInfo(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        !plausibleSizes(info, archive_size)) {
        Log::error("PackageZip::selectFile(): can't get \"%s\" file info\n", name);
        return 0;
    }
    int result = (info.flag & 1) ? openEncrypted(info.flag, info.crc, info.dosDate)
                                 : unzOpenCurrentFile(archive) == UNZ_OK;
    if (!result) {
        Log::error("PackageZip::selectFile(): can't open \"%s\" file\n", name);
        return 0;
    }
    opened = (info.flag & 1) ? ENCRYPTED : PLAIN;
    entry_size = static_cast<int>(info.uncompressed_size);
    entry_method = static_cast<int>(info.compression_method);
    entry_crc = static_cast<unsigned int>(info.crc);
    encrypted_left = info.compressed_size - ((info.flag & 1) ? HEADER_SIZE : 0);
    size = entry_size;
    return 1;
}

/* Opens a ciphered entry raw and deciphers its header. The header's last byte repeats the high
 * byte of the CRC, or of the DOS time when the sizes follow the data (flag bit 3); a mismatch
 * means a wrong password.
 */
int PackageZip::openEncrypted(unsigned long flag, unsigned long crc, unsigned long dos_date) {
    int method = 0;
    int level = 0;
    if (password.empty() || unzOpenCurrentFile2(archive, &method, &level, 1) != UNZ_OK)
        return 0;
    unsigned char header[HEADER_SIZE];
    initKeys(keys, password);
    if (unzReadCurrentFile(archive, header, HEADER_SIZE) == HEADER_SIZE) {
        decrypt(keys, header, HEADER_SIZE);
        // For a CRC of 0x12345678 the byte is 0x12. A single byte can match by chance under a
        // wrong password; the CRC check in readEncrypted then refuses the data.
        unsigned int check = (flag & 8) ? (dos_date >> 8) & 0xff : (crc >> 24) & 0xff;
        if ((method == 0 || method == Z_DEFLATED) && header[HEADER_SIZE - 1] == check)
            return 1;
    }
    unzCloseCurrentFile(archive);
    return 0;
}

int PackageZip::readFile(unsigned char *data, int size) {
    int result = 0;
    // A wrong size fails but leaves the entry open, so the call can be repeated with the right
    // one; a read of the right size uses the entry up whatever the result.
    if (opened != CLOSED && size == entry_size) {
        result = opened == PLAIN ? readPlain(data, size) : readEncrypted(data, size);
        opened = CLOSED;
    }
    if (!result) {
        Log::error("PackageZip::readFile(): can't read file\n");
        return 0;
    }
    return 1;
}

// Closing after the whole entry compares its CRC, which catches damaged data.
int PackageZip::readPlain(unsigned char *data, int size) {
    int read = unzReadCurrentFile(archive, data, static_cast<unsigned int>(size));
    // The close stands first so that a short read still closes the entry.
    return unzCloseCurrentFile(archive) == UNZ_OK && read == size;
}

int PackageZip::readEncrypted(unsigned char *data, int size) {
    z_stream stream = {};
    // Negative window bits select raw deflate, since ZIP entries carry no zlib header or trailer.
    if (entry_method == Z_DEFLATED && inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return 0;
    unsigned char chunk[CHUNK];
    unsigned char spare;
    int produced = 0;
    // A stored entry has no stream end to wait for, so it starts out as finished.
    int status = entry_method == Z_DEFLATED ? Z_OK : Z_STREAM_END;
    while (encrypted_left > 0) {
        int length = encrypted_left < CHUNK ? static_cast<int>(encrypted_left) : CHUNK;
        if (unzReadCurrentFile(archive, chunk, length) != length)
            break;
        encrypted_left -= length;
        decrypt(keys, chunk, length);
        if (entry_method == Z_DEFLATED) {
            stream.next_in = chunk;
            stream.avail_in = length;
            // zlib refuses a null output even when nothing is to be written.
            stream.next_out = size > produced ? data + produced : &spare;
            stream.avail_out = size - produced;
            status = inflate(&stream, Z_NO_FLUSH);
            produced = size - stream.avail_out;
            if (status != Z_OK && status != Z_STREAM_END)
                break;
        } else if (length <= size - produced) {
            // A chunk too big for the rest of the buffer is not copied; produced then falls short
            // and the final check fails.
            memcpy(data + produced, chunk, length);
            produced += length;
        }
    }
    if (entry_method == Z_DEFLATED)
        inflateEnd(&stream);
    // minizip does not compare the CRC of an entry opened raw, so the return below does it on the
    // finished data.
    unzCloseCurrentFile(archive);
    return encrypted_left == 0 && status == Z_STREAM_END && produced == size &&
           crc32(0, data, size) == entry_crc;
}

int PackageZip::writeFile(const char *, const unsigned char *, int) {
    return 0;
}
