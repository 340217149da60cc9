#include "corelib/CRC32.h"

#include <array>
#include <cstring>

namespace {

using Table = std::array<std::array<unsigned int, 256>, 16>;

// TABLE[0] is the standard byte table. TABLE[k][b] is the value of byte b followed by k zero
// bytes, which lets the update fold sixteen bytes per step with the same result as sixteen
// single steps. The tables are computed at compile time from the polynomial, so they hold no
// typo.
constexpr Table makeTable() {
    Table table{};
    for (unsigned int i = 0; i < 256; i++) {
        unsigned int c = i;
        for (int bit = 0; bit < 8; bit++) {
            c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        }
        table[0][i] = c;
    }
    for (int k = 1; k < 16; k++) {
        for (int i = 0; i < 256; i++) {
            unsigned int c = table[k - 1][i];
            table[k][i] = (c >> 8) ^ table[0][c & 0xff];
        }
    }
    return table;
}

constexpr Table TABLE = makeTable();
static_assert(TABLE[0][1] == 0x77073096u);

// Little-endian load; the byte order of the word is what the table indices assume.
unsigned int load32(const unsigned char *bytes) {
    unsigned int word;
    memcpy(&word, bytes, sizeof(word));
    return word;
}

// The four table lookups of one 32-bit word whose first byte stands `zeros` bytes before the
// end of the step.
unsigned int word(unsigned int w, int zeros) {
    return TABLE[zeros][w & 0xff] ^ TABLE[zeros - 1][(w >> 8) & 0xff] ^
           TABLE[zeros - 2][(w >> 16) & 0xff] ^ TABLE[zeros - 3][w >> 24];
}

using Kernel = unsigned int (*)(unsigned int, const void *, size_t);

// Chosen while the library loads; anything that runs earlier still gets correct values.
constinit Kernel kernel = CRC32::updateTable;

const bool selected = [] {
    if (CRC32::hasFolding())
        kernel = CRC32::updateFolding;
    return true;
}();

} // namespace

unsigned int CRC32::updateTable(unsigned int value, const void *data, size_t size) {
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    for (; size >= 16; size -= 16, bytes += 16) {
        value = word(value ^ load32(bytes), 15) ^ word(load32(bytes + 4), 11) ^
                word(load32(bytes + 8), 7) ^ word(load32(bytes + 12), 3);
    }
    for (size_t i = 0; i < size; i++) {
        value = (value >> 8) ^ TABLE[0][(value ^ bytes[i]) & 0xff];
    }
    return value;
}

int CRC32::hasFolding() {
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

// A negative size checksums nothing, as it always has.
size_t length(int size) {
    return size > 0 ? static_cast<size_t>(size) : 0;
}

unsigned int CRC32::calc(const void *data, int size) {
    return ~kernel(0xffffffffu, data, length(size));
}

void CRC32::update(const void *data, int size) {
    value = kernel(value, data, length(size));
}
