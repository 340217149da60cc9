/*
 * Raises script errors: the text is formatted into a per-thread buffer and thrown, and the size
 * check reports a refusal the same way.
 */
#include "script/ScriptError.h"

#include "corelib/Memory.h"
#include "corelib/String.h"

#include <cstdarg>
#include <cstdint>

void script_error(const char *format, ...) {
    static thread_local StringStack<256> message;
    va_list args;
    va_start(args, format);
    message.vprintf(format, args);
    va_end(args);
    throw static_cast<const char *>(message.get());
}

void script_check_size(const char *function, long long count, size_t size) {
    unsigned long long bytes = 0;
    // A count of zero or less leaves bytes at 0; an overflowing product becomes UINT64_MAX.
    if (count > 0 && __builtin_mul_overflow(static_cast<unsigned long long>(count), size, &bytes)) {
        bytes = UINT64_MAX;
    }
    if (bytes > SIZE_MAX || !Memory::isAvailable(static_cast<size_t>(bytes))) {
        script_error("%s: can't allocate %llu bytes\n", function, bytes);
    }
}
