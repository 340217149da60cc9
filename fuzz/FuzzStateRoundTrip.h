/* The round trip of the saved-state fuzz targets: the bytes are restored onto a node (or any
 * object with saveState and restoreState over a Stream); a record that restores is saved and
 * restored again, twice, and the second and third records must be the same bytes (the first
 * pass may drop what a record carries beyond the layout, such as the high bits of a flag byte).
 * touch runs after every successful restore, to use what came back.
 */

#pragma once

#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"

#include <string>

// Restores the bytes onto the node; on success gives what it saves back.
template <class Saved, class Touch>
bool fuzzRestoreAndSave(Saved &node, const std::string &data, std::string &saved, Touch touch) {
    Buffer input;
    input.write(data.data(), 1, data.size());
    input.seekSet(0);
    if (!node.restoreState(input))
        return false;
    touch();
    Buffer output;
    FUZZ_CHECK(node.saveState(output));
    saved.assign(reinterpret_cast<const char *>(output.getData()), size_t(output.getSize()));
    return true;
}

// 1 when the record restored (and the round trip held), 0 when the node refused it.
template <class Saved, class Touch>
int fuzzStateRoundTrip(Saved &node, const std::string &record, Touch touch) {
    std::string first, second, third;
    if (!fuzzRestoreAndSave(node, record, first, touch))
        return 0;
    FUZZ_CHECK(fuzzRestoreAndSave(node, first, second, touch));
    FUZZ_CHECK(fuzzRestoreAndSave(node, second, third, touch));
    FUZZ_CHECK(second == third);
    return 1;
}
