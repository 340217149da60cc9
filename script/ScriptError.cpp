#include "script/ScriptError.h"

#include "corelib/String.h"

#include <cstdarg>

void script_error(const char *format, ...) {
    static thread_local StringStack<256> message;
    va_list args;
    va_start(args, format);
    message.vprintf(format, args);
    va_end(args);
    throw static_cast<const char *>(message.get());
}
