/* What the binding tests read in saved script states: the Python reads of a class table's
 * object records (after recordReader, tests/support/RecordReader.h), a state's bytes and where
 * two states first differ.
 */

#pragma once

#include "corelib/Buffer.h"

#include <algorithm>
#include <string>

// The reads of a class table's object records (the layout of script/ExternClassObjects.h):
// per record that names its object by reference (tag 3), the node id, or "absent".
inline const char *const REFERENCE_RECORDS = R"(
next_instance, count = take('ii')
for record in range(count):
    counter, instance, tag = take('iiB')
    if tag == 1:
        take('i')
    elif tag == 2:
        take('ii')
    elif tag == 3:
        present, = take('B')
        print(take('i')[0] if present else 'absent')
free, = take('i')
take('i' * free)
assert at == len(data), 'trailing bytes'
)";

// The offset of the first byte in which two states differ (one ending early differs there), or
// -1: a failure names the place, not the whole binary text.
inline long firstDifference(const std::string &a, const std::string &b) {
    auto [at, other] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return at == a.end() && other == b.end() ? -1 : long(at - a.begin());
}

inline std::string bytesOf(const Buffer &buffer) {
    return std::string(reinterpret_cast<const char *>(buffer.getData()), size_t(buffer.getSize()));
}
