/*
 * Counts calls by name in a map and also appends each name to the trace while one is set.
 */
#include "engine/seams/SeamCalls.h"

#include "corelib/Map.h"

namespace {

Map<String, int> &counts() {
    static Map<String, int> map;
    return map;
}

// The trace belongs to the caller and must outlive its use here.
Vector<String> *current_trace = nullptr;

} // namespace

void SeamCalls::record(const char *name) {
    counts().append(name)->data++;
    if (current_trace)
        current_trace->append(name);
}

int SeamCalls::getCount(const char *name) {
    auto *node = counts().find(name);
    return node ? node->data : 0;
}

void SeamCalls::setTrace(Vector<String> *trace) {
    current_trace = trace;
}
