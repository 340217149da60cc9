#include "corelib/Log.h"
#include "corelib/String.h"

#include "Velorin/Log.h"

#include <cstdarg>

namespace {

using Report = void (*)(const char *format, ...);

// The text is formatted here, of any length, and handed on as data: a '%' that formatting
// produced is not read as a conversion again.
void report(Report level, const char *format, va_list args) {
    StringStack<256> text = String::vformat(format, args);
    level("%s", text.get());
}

} // namespace

namespace Velorin {

void Log::message(const char *format, ...) {
    va_list args;
    va_start(args, format);
    report(&::Log::message, format, args);
    va_end(args);
}

void Log::warning(const char *format, ...) {
    va_list args;
    va_start(args, format);
    report(&::Log::warning, format, args);
    va_end(args);
}

void Log::error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    report(&::Log::error, format, args);
    va_end(args);
}

void Log::fatal(const char *format, ...) {
    va_list args;
    va_start(args, format);
    report(&::Log::fatal, format, args);
    __builtin_unreachable();
}

} // namespace Velorin
