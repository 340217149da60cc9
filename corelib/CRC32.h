/* CRC32: the standard CRC-32 checksum (IEEE 802.3, the one zlib and PNG use).
 *
 * Reflected polynomial 0xEDB88320, starting value 0xFFFFFFFF, final complement, so results
 * match every other tool that reports a CRC-32. Saved states, packages and caches store these
 * values, which is why the algorithm can never change.
 *
 * Two kernels compute it: table lookups sixteen bytes at a time, which runs everywhere, and
 * carry-less multiply folding (PCLMULQDQ), several times faster on long blocks. The engine picks
 * folding once, while the library loads, when the processor has it; both give the same values.
 *
 * Rules of use:
 * - CRC32::calc checksums one block in a single call; that is what the engine normally needs.
 * - To checksum data that arrives in pieces, call begin(), then update() for each piece in
 *   order, then end(); the result equals calc over the concatenated pieces.
 * - updateTable and updateFolding are the kernels themselves, on the running (uncomplemented)
 *   value; call updateFolding only when hasFolding() is true.
 */

#pragma once

#include <cstddef>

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

    static int hasFolding();
    static unsigned int updateTable(unsigned int value, const void *data, size_t size);
    static unsigned int updateFolding(unsigned int value, const void *data, size_t size);

private:
    unsigned int value = 0;
};
