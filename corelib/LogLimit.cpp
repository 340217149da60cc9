/*
 * Passes a report's format through the thread's linked limits, innermost first, until one refuses
 * it.
 */
#include "corelib/LogLimit.h"

#include "corelib/Log.h"

#include <algorithm>

namespace {

thread_local LogLimit *log_limit = nullptr;

} // namespace

LogLimit::LogLimit(int repeats, const char *summary)
    : repeats(repeats), summary(summary), outer(log_limit) {
    log_limit = this;
}

LogLimit::~LogLimit() {
    // Unlinked first, so that the summary below is counted by the outer limits only.
    log_limit = outer;
    if (held > 0)
        Log::error(summary, held);
}

int LogLimit::admit(const char *format) {
    for (LogLimit *limit = log_limit; limit != nullptr; limit = limit->outer) {
        if (!limit->take(format))
            return 0;
    }
    return 1;
}

int LogLimit::take(const char *format) {
    Seen *end = seen + num_seen;
    // Formats are matched by address, not by text.
    Seen *found =
        std::find_if(seen, end, [format](const Seen &entry) { return entry.format == format; });
    if (found == end && num_seen < NUM_FORMATS) {
        *found = Seen{format, 0};
        num_seen++;
    } else if (found == end) {
        held++;
        return 0;
    }
    // With repeats 2, counts 0 and 1 pass and the third report is held.
    if (found->count == repeats) {
        held++;
        return 0;
    }
    found->count++;
    return 1;
}
