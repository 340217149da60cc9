/* CRC32: the standard CRC-32 checksum (IEEE 802.3, the one zlib and PNG use).
 *
 * Reflected polynomial 0xEDB88320, starting value 0xFFFFFFFF, final complement, so results
 * match every other tool that reports a CRC-32. Saved states, packages and caches store these
 * values, which is why the algorithm can never change.
 *
 * Rules of use:
 * - CRC32::calc checksums one block in a single call; that is what the engine normally needs.
 * - To checksum data that arrives in pieces, call begin(), then update() for each piece in
 *   order, then end(); the result equals calc over the concatenated pieces.
 */

#pragma once

class CRC32 {
public:
    CRC32() = default;

    static unsigned int calc(const void *data, int size);

    void begin() { value = 0xffffffffu; }
    void update(const void *data, int size);
    unsigned int end() {
        value = ~value;
        return value;
    }

private:
    unsigned int value = 0;
};
