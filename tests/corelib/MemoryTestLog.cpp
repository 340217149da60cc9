// The log as the allocator's own test program sees it: reports go to the standard streams and a
// fatal report ends the process with exit code 1, as the real log does. The real log builds on
// the string classes, which this program does not build.

#include "corelib/Log.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

void Log::message(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
}

void Log::fatal(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fflush(stderr);
    _exit(1);
}
