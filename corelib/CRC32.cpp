#include "corelib/CRC32.h"

#include <array>

namespace {

using Table = std::array<std::array<unsigned int, 256>, 8>;

// TABLE[0] is the standard byte table. TABLE[k][b] is the value of byte b followed by k zero
// bytes, which lets the update fold eight bytes per step with the same result as eight single
// steps. The tables are computed at compile time from the polynomial, so they hold no typo.
constexpr Table makeTable() {
    Table table{};
    for (unsigned int i = 0; i < 256; i++) {
        unsigned int c = i;
        for (int bit = 0; bit < 8; bit++) {
            c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        }
        table[0][i] = c;
    }
    for (int k = 1; k < 8; k++) {
        for (int i = 0; i < 256; i++) {
            unsigned int c = table[k - 1][i];
            table[k][i] = (c >> 8) ^ table[0][c & 0xff];
        }
    }
    return table;
}

constexpr Table TABLE = makeTable();
static_assert(TABLE[0][1] == 0x77073096u);

unsigned int advance(unsigned int value, const void *data, int size) {
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    for (; size >= 8; size -= 8, bytes += 8) {
        unsigned int low = value ^ (bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                    static_cast<unsigned int>(bytes[3]) << 24);
        value = TABLE[7][low & 0xff] ^ TABLE[6][(low >> 8) & 0xff] ^ TABLE[5][(low >> 16) & 0xff] ^
                TABLE[4][low >> 24] ^ TABLE[3][bytes[4]] ^ TABLE[2][bytes[5]] ^ TABLE[1][bytes[6]] ^
                TABLE[0][bytes[7]];
    }
    for (int i = 0; i < size; i++) {
        value = (value >> 8) ^ TABLE[0][(value ^ bytes[i]) & 0xff];
    }
    return value;
}

} // namespace

unsigned int CRC32::calc(const void *data, int size) {
    return ~advance(0xffffffffu, data, size);
}

void CRC32::update(const void *data, int size) {
    value = advance(value, data, size);
}
