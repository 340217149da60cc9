/*
 * Reads and writes an archive in which every byte after the magic is scrambled from one running
 * generator state, so reader and writer must take the same steps in the same order. Loading walks
 * the entries once, unscrambles names and sizes, notes each block's offset and generator state,
 * and skips the block. A later read seeks there, restores that state, unscrambles, checks the CRC
 * and inflates. Appending does the reverse, then puts the generator back to where the block began,
 * so loading can skip blocks. Private helpers throw string literals, which the public calls log.
 */
#include "corelib/PackageVrn.h"
#include "corelib/CRC32.h"
#include "corelib/Log.h"

#include <cstring>
#include <memory>
#include <zlib.h>

namespace {

constexpr unsigned int VRN_MAGIC = 0x33307261; // "ar03"
constexpr int VRN_MAX_NAME = 1024;             // bytes of a stored name, its zero included

// The generator: a Lehmer-style step (state x multiplier mod 2^32, then mod a 31-bit prime)
// that a password perturbs. Archives depend on every value here; never change them.
constexpr unsigned int MULTIPLIER = 48271u;
constexpr unsigned int MODULUS = 0x7fffffffu;
constexpr unsigned int INITIAL_STATE = 0x1b873593u;
constexpr int KEY_SHIFT = 9;
constexpr int LENGTH_FACTOR = 131;
constexpr unsigned int KEY_FACTOR = 0x9e3779b1u;

// Scrambled integers: stored position k holds value byte STORE_ORDER[k]; the value bytes are
// masked in MASK_ORDER; even bytes rotate left, odd bytes right.
constexpr int STORE_ORDER[4] = {2, 0, 3, 1};
// The value 0x44332211 has the bytes 11, 22, 33, 44 from index 0 up: byte 1 (22) is masked first,
// then 44, 11 and 33, while the file receives them in the order 33, 11, 44, 22.
constexpr int MASK_ORDER[4] = {1, 3, 0, 2};

// zlib's deflate never shrinks data by more than this factor, so a larger uncompressed size
// is a lie that would only make the reader allocate for nothing.
constexpr long long VRN_MAX_RATIO = 1032;

// Rotates within 8 bits: the amount counts modulo 8 and the cast drops what went past bit 7. 0x81
// left by 1 gives 0x102 | 0x01, cut to 0x03; an amount of 0 gives the byte back in either
// direction.
unsigned char rotate(unsigned int byte, unsigned int amount, bool left) {
    amount &= 7;
    unsigned int rotated = left ? (byte << amount) | (byte >> (8 - amount))
                                : (byte >> amount) | (byte << (8 - amount));
    return static_cast<unsigned char>(rotated);
}

} // namespace

PackageVrn::PackageVrn(const char *password) : password(password ? password : "") {
    reset();
}

PackageVrn::~PackageVrn() {
    reset();
}

void PackageVrn::reset() {
    // Between calls the file is open exactly when mode is 1 (reading) or 2 (writing), so the
    // constructor's reset closes nothing.
    if (mode != 0)
        file.close();
    mode = 0;
    entries.clear();
    state = INITIAL_STATE;
    names.clear();
    selected = -1;
}

int PackageVrn::load(const char *name) {
    reset();
    if (!file.open(name, "rb")) {
        Log::error("PackageVrn::load() can't open \"%s\" file\n", name);
        return 0;
    }
    unsigned int magic = file.readUInt();
    if (magic != VRN_MAGIC) {
        Log::error("PackageVrn::load(): wrong magic 0x%x in \"%s\" file\n", magic, name);
        file.close();
        return 0;
    }
    // Set before the entries are read, so that the reset in the handler below closes the file and
    // drops entries already listed.
    mode = 1;
    try {
        loadEntries(name);
    } catch (const char *text) {
        Log::error("%sPackageVrn::load(): can't load \"%s\" file\n", text, name);
        reset();
        return 0;
    }
    return 1;
}

int PackageVrn::create(const char *name) {
    reset();
    if (!file.open(name, "wb")) {
        Log::error("PackageVrn::create() can't create \"%s\" file\n", name);
        return 0;
    }
    file.writeUInt(VRN_MAGIC);
    mode = 2;
    return 1;
}

int PackageVrn::getNumFiles() {
    return entries.size();
}

const char *PackageVrn::getFileName(int num) {
    return entries[num].name.get();
}

int PackageVrn::selectFile(const char *name, int &size) {
    Map<String, int>::Node *node = names.find(name);
    if (!node) {
        Log::error("PackageVrn::selectFile(): can't find \"%s\" file\n", name);
        return 0;
    }
    // The selection outlives a read, so the entry can be read again; a failed lookup returns above
    // and keeps the previous one.
    selected = node->data;
    size = entries[selected].size;
    return 1;
}

int PackageVrn::readFile(unsigned char *data, int size) {
    try {
        readSelected(data, size);
    } catch (const char *text) {
        const char *name = selected >= 0 ? entries[selected].name.get() : "";
        Log::error("%sPackageVrn::readFile(): can't read \"%s\" file\n", text, name);
        return 0;
    }
    return 1;
}

int PackageVrn::writeFile(const char *name, const unsigned char *data, int size) {
    try {
        appendEntry(name, data, size);
    } catch (const char *text) {
        Log::error("%sPackageVrn::writeFile(): can't write \"%s\" file\n", text, name);
        return 0;
    }
    return 1;
}

/* Archive structure.
 */

int PackageVrn::remainingBytes() {
    return file.getSize() - file.tell();
}

void PackageVrn::loadEntries(const char *name) {
    char entry_name[VRN_MAX_NAME];
    // Starts at the whole file size, magic included, so it ends at exactly 4: an archive of 104
    // bytes with one entry of 100 goes from 104 to 4 and stops.
    int remaining = file.getSize();
    while (remaining > 4) {
        int start = file.tell();
        read_string(entry_name);
        VrnEntry entry;
        entry.name = entry_name;
        entry.size = static_cast<int>(read_int());
        // The state before the block's first length: readSelected starts from it at offset, and
        // the next entry's name continues from it.
        entry.state = state;
        // These two lengths open the data block and must agree. The 4 added below is the block's
        // CRC; a block of 10 bytes may claim at most 10320 uncompressed ones, and a size above
        // INT_MAX turns negative and fails.
        unsigned int compressed = read_int();
        if (compressed != read_int())
            throw "PackageVrn::load(): bad file size\n";
        // Both sizes must fit the archive before anyone allocates for them.
        if (entry.size < 0 || compressed + 4ll > remainingBytes() ||
            entry.size > compressed * VRN_MAX_RATIO)
            throw "PackageVrn::load(): bad file size\n";
        // appendEntry rewinds the generator the same way after a block, so the reader can pass
        // over it without unscrambling it.
        state = entry.state;
        // Back over the two 4-byte lengths, since read_data reads them again; the seek then passes
        // the CRC and the block.
        entry.offset = file.tell() - 8;
        file.seekCur(static_cast<int>(compressed) + 4);
        remaining -= file.tell() - start;
        if (!isSafeName(entry_name)) {
            Log::error("PackageVrn::load(): unsafe file name \"%s\" in \"%s\" file skipped\n",
                       entry_name, name);
            continue;
        }
        names.append(entry.name)->data = entries.size();
        entries.append(entry);
    }
}

void PackageVrn::readSelected(unsigned char *data, int size) {
    if (mode != 1 || selected < 0)
        throw "PackageVrn::readFile(): no file is selected\n";
    const VrnEntry &entry = entries[selected];
    if (size != entry.size)
        throw "PackageFile::readFile(): bad buffer size\n";
    file.seekSet(entry.offset);
    state = entry.state;
    int block_size = 0;
    std::unique_ptr<unsigned char[]> block(read_data(block_size));
    uLongf length = static_cast<uLongf>(size);
    if (uncompress(data, &length, block.get(), static_cast<uLong>(block_size)) != Z_OK)
        throw "PackageVrn::readFile(): can't decompress file\n";
    if (length != static_cast<uLongf>(size))
        throw "PackageVrn::readFile(): bad file size\n";
}

void PackageVrn::appendEntry(const char *name, const unsigned char *data, int size) {
    // A loaded archive is open for reading, and writing would also move the generator that
    // its entries are decoded with.
    if (mode != 2)
        throw "PackageVrn::writeFile(): package is not created for writing\n";
    // loadEntries leaves such names out, so the entry could never be read back.
    if (!isSafeName(name))
        throw "PackageVrn::writeFile(): unsafe file name\n";
    if (names.contains(name))
        throw "PackageVrn::writeFile(): file is already defined\n";
    if (size < 0)
        throw "PackageVrn::writeFile(): can't compress file\n";
    uLongf length = compressBound(static_cast<uLong>(size));
    std::unique_ptr<unsigned char[]> block(new unsigned char[length]);
    if (compress(block.get(), &length, data, static_cast<uLong>(size)) != Z_OK)
        throw "PackageVrn::writeFile(): can't compress file\n";
    write_string(name);
    write_int(static_cast<unsigned int>(size));
    VrnEntry entry;
    entry.name = name;
    entry.state = state;
    entry.size = size;
    write_data(block.get(), static_cast<int>(length));
    // Without this the next name would be scrambled from a state that loadEntries never reaches.
    state = entry.state;
    names.append(entry.name)->data = entries.size();
    entries.append(entry);
}

/* Generator.
 */

void PackageVrn::stepPlain() {
    // The product must wrap at 2^32 before the modulus is taken; multiplying in 64 bits would give
    // other states and make existing archives unreadable.
    state = (state * MULTIPLIER) % MODULUS;
}

void PackageVrn::stepKeyed() {
    stepPlain();
    int length = password.size();
    if (length == 0)
        return;
    // The signed cast gives the same result on platforms where plain char is unsigned; bytes from
    // 0x80 up count as negative. With the password "a" the index is 0 and the step adds (97 + 131)
    // * KEY_FACTOR.
    int byte = static_cast<signed char>(password[static_cast<int>((state >> KEY_SHIFT) % length)]);
    state += static_cast<unsigned int>(byte + length * LENGTH_FACTOR) * KEY_FACTOR;
}

/* The key of one byte of a name (data 0) or of a data block (data 1). It depends on the
 * previous plain byte, so a damaged byte garbles the ones after it and the checksum notices.
 */
PackageVrn::ByteKey PackageVrn::nextByteKey(unsigned char previous, int index, int data) {
    // Each byte costs two plain steps, in names and data alike: the state before them gives the
    // rotation, the state between them the mask. Another number of steps would shift every later
    // key.
    unsigned int s0 = state;
    stepPlain();
    unsigned int s1 = state;
    stepPlain();
    if (data)
        return {static_cast<unsigned char>((s1 & 0xff) - previous), (s0 >> 13) + previous,
                ((index ^ previous) & 1) != 0};
    return {static_cast<unsigned char>((s1 & 0xff) + previous), s0 + previous,
            ((index + previous) & 1) == 0};
}

void PackageVrn::scramble(unsigned char *bytes, int size, int data) {
    unsigned char previous = 0;
    for (int i = 0; i < size; i++) {
        ByteKey key = nextByteKey(previous, i, data);
        // Kept before the byte is overwritten: the next key needs the plain value, which is what
        // the reader has after unscrambling this one.
        previous = bytes[i];
        bytes[i] = rotate(bytes[i] ^ key.mask, key.amount, key.left);
    }
}

unsigned char PackageVrn::unscrambleByte(unsigned char stored, unsigned char previous, int index,
                                         int data) {
    ByteKey key = nextByteKey(previous, index, data);
    // Undoes scramble in reverse order: first rotate back the other way, then remove the mask.
    return rotate(stored, key.amount, !key.left) ^ key.mask;
}

/* Scrambled values.
 */

unsigned int PackageVrn::read_int() {
    unsigned char stored[4];
    if (file.read(stored, 1, 4) != 4)
        throw "PackageVrn::read_int(): end of file\n";
    unsigned char bytes[4];
    unsigned int recorded[4];
    for (int k = 0; k < 4; k++) {
        bytes[STORE_ORDER[k]] = stored[k];
        // recorded[k] belongs to value byte k, not to the byte placed on the line above. As in
        // write_int, four keyed steps serve the rotations and four the masks.
        recorded[k] = state;
        stepKeyed();
    }
    for (int i = 0; i < 4; i++)
        bytes[i] = rotate(bytes[i], recorded[i], i % 2 != 0);
    for (int index : MASK_ORDER) {
        bytes[index] ^= static_cast<unsigned char>(state);
        stepKeyed();
    }
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<unsigned int>(bytes[3]) << 24;
}

void PackageVrn::write_int(unsigned int value) {
    unsigned char bytes[4];
    unsigned int recorded[4];
    for (int i = 0; i < 4; i++) {
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
        recorded[i] = state;
        stepKeyed();
    }
    for (int index : MASK_ORDER) {
        bytes[index] ^= static_cast<unsigned char>(state);
        stepKeyed();
    }
    // The rotation comes last although its states were recorded first, so read_int has to rotate
    // back before it removes the masks.
    unsigned char stored[4];
    for (int k = 0; k < 4; k++)
        stored[k] =
            rotate(bytes[STORE_ORDER[k]], recorded[STORE_ORDER[k]], STORE_ORDER[k] % 2 == 0);
    writeBytes(stored, 4, "PackageVrn::write_int(): can't write int\n");
}

// Reads a name of at most VRN_MAX_NAME bytes with its zero into name.
void PackageVrn::read_string(char *name) {
    unsigned int check = read_int();
    unsigned char previous = 0;
    for (int i = 0;; i++) {
        if (i == VRN_MAX_NAME)
            throw "PackageVrn::read_string(): buffer overflow\n";
        // No length is stored: the end shows only when a byte unscrambles to zero, so the name is
        // read byte by byte.
        int stored = file.getc();
        if (stored < 0)
            throw "PackageVrn::read_string(): end of file\n";
        previous = unscrambleByte(static_cast<unsigned char>(stored), previous, i, 0);
        name[i] = static_cast<char>(previous);
        if (previous == 0)
            break;
    }
    if (CRC32::calc(name, static_cast<int>(strlen(name))) != check)
        throw "PackageVrn::read_string(): CRC error\n";
}

void PackageVrn::write_string(const char *name) {
    int size = static_cast<int>(strlen(name)) + 1;
    // A longer name would make an archive that no reader accepts.
    if (size > VRN_MAX_NAME)
        throw "PackageVrn::write_string(): can't write string\n";
    write_int(CRC32::calc(name, size - 1));
    unsigned char bytes[VRN_MAX_NAME];
    memcpy(bytes, name, size);
    scramble(bytes, size, 0);
    writeBytes(bytes, size, "PackageVrn::write_string(): can't write string\n");
}

// Returns the unscrambled block (size bytes) for the caller to delete[].
unsigned char *PackageVrn::read_data(int &size) {
    unsigned int length = read_int();
    if (length != read_int())
        throw "PackageVrn::read_data(): bad data size\n";
    unsigned int check = read_int();
    if (length > static_cast<unsigned int>(remainingBytes()))
        throw "PackageVrn::read_data(): end of file\n";
    size = static_cast<int>(length);
    std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
    if (file.read(block.get(), 1, size) != static_cast<size_t>(size))
        throw "PackageVrn::read_data(): end of file\n";
    unsigned char previous = 0;
    for (int i = 0; i < size; i++)
        previous = block[i] = unscrambleByte(block[i], previous, i, 1);
    if (CRC32::calc(block.get(), size) != check)
        throw "PackageVrn::read_data(): CRC error\n";
    return block.release();
}

// Scrambles data in place: it is the writer's own compressed copy.
void PackageVrn::write_data(unsigned char *data, int size) {
    write_int(static_cast<unsigned int>(size));
    write_int(static_cast<unsigned int>(size));
    // Must come before scramble, which overwrites data: the sum covers the compressed bytes in
    // their plain form.
    write_int(CRC32::calc(data, size));
    scramble(data, size, 1);
    writeBytes(data, size, "PackageVrn::write_data(): can't write data\n");
}

void PackageVrn::writeBytes(const unsigned char *bytes, int size, const char *error) {
    // Only the pointer is thrown, so error has to outlive this call; the string literals passed
    // here do.
    if (file.write(bytes, 1, size) != static_cast<size_t>(size))
        throw error;
}
