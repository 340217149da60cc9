/* The round trip of a body kind's saved state for the body state fuzz targets: a record that
 * restores into a new body of the kind is saved; each saved record restores into a new body
 * once the previous one is gone (so that the ids are free again), and the two later records
 * must be the same bytes.
 */

#pragma once

#include "corelib/Buffer.h"
#include "editor/Editor.h"
#include "fuzz/FuzzInput.h"

#include <memory>
#include <string>

// Restores the record into a new body and gives what it saves; false when it is refused.
template <class Kind>
bool fuzzBodyStatePass(const std::string &record, std::string &saved) {
    auto body = std::make_unique<Kind>();
    Buffer in;
    in.write(record.data(), 1, record.size());
    in.seekSet(0);
    if (!body->restoreState(in))
        return false;
    Editor::clearBuffers();
    Buffer out;
    FUZZ_CHECK(body->saveState(out));
    saved.assign(reinterpret_cast<const char *>(out.getData()), size_t(out.getSize()));
    return true;
}

template <class Kind>
void fuzzBodyStateRecords(const uint8_t *data, size_t size) {
    std::string first, second, third;
    if (!fuzzBodyStatePass<Kind>(std::string(reinterpret_cast<const char *>(data), size), first))
        return;
    FUZZ_CHECK(fuzzBodyStatePass<Kind>(first, second));
    FUZZ_CHECK(fuzzBodyStatePass<Kind>(second, third));
    FUZZ_CHECK(second == third);
}
