#include "corelib/Log.h"

#include "corelib/LogLimit.h"
#include "corelib/String.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <emmintrin.h>
#include <unistd.h>

namespace {

const char *const HEADER[] = {
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n",
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n",
    "<html><head>\n",
    "<title>Velorin log file</title>\n",
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>\n",
    "<style type=\"text/css\">\n",
    "body { background: #1a242a; color: #b4c8d2; margin-right: 20px; margin-left: 20px; "
    "font-size: 14px; font-family: Arial, sans-serif, sans; }\n",
    "a { text-decoration: none; }\n",
    "a:link { color: #b4c8d2; }\n",
    "a:active { color: #ff9900; }\n",
    "a:visited { color: #b4c8d2; }\n",
    "a:hover { color: #ff9900; }\n",
    "h1 { text-align: center; }\n",
    "h2 { color: #ffffff; }\n",
    ".m, .w, .e, .f { padding: 3px; overflow: auto; }\n",
    ".m { background-color: #080c10; color: #b4c8d2; }\n",
    ".w { background-color: #839ca7; color: #1a242a; }\n",
    ".e { background-color: #ff9933; color: #1a242a; }\n",
    ".f { background-color: #ff0000; color: #1a242a; }\n",
    "</style></head><body>\n",
    "<h1><a href=\"\">Velorin</a> log file</h1>\n",
    // Opens the element that the closing "</div>" of Log::close ends, so the file is
    // well-formed.
    "<div>\n",
};

const char *const FOOTER = "</div>\n</body></html>\n";

FILE *log_file;
LogSink *log_list;
LogConsole *log_console;
bool messages_to_stderr;

/* The log lock. It is a word of its own rather than a corelib SpinLock because Log::fatal must
 * never wait for ever, and must not wait at all for a lock that its own thread holds:
 * - the thread that holds the lock notes it in lock_held, so a fatal report raised under it
 *   (by the allocator during a sink's allocation, by a sink itself) goes straight on;
 * - a fatal report on another thread waits a bounded time only: a report holds the lock for
 *   microseconds, so a holder that keeps it far longer is stuck, typically on a lock that the
 *   fatal thread holds (the allocator's), and the process ends without it.
 */
std::atomic<int> lock_word;
thread_local int lock_held;

constexpr long long FATAL_WAIT_NSEC = 500000000;

bool tryTake() {
    int expected = 0;
    return lock_word.compare_exchange_weak(expected, 1);
}

void take() {
    while (!tryTake())
        _mm_pause();
    lock_held = 1;
}

void release() {
    lock_held = 0;
    lock_word.store(0);
}

long long monotonicNsec() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void takeForFatal() {
    if (lock_held)
        return;
    long long deadline = monotonicNsec() + FATAL_WAIT_NSEC;
    while (!tryTake()) {
        if (monotonicNsec() > deadline)
            return;
        _mm_pause();
    }
    lock_held = 1;
}

// "hh:mm:ss " and its terminator.
constexpr int STAMP_SIZE = 10;

void formatTimeStamp(char (&stamp)[STAMP_SIZE]) {
    time_t now = time(nullptr);
    tm local = {};
    localtime_r(&now, &local);
    snprintf(stamp, sizeof(stamp), "%02d:%02d:%02d ", local.tm_hour, local.tm_min, local.tm_sec);
}

/* Hands the escaped text to put(bytes, size) run by run, so that the log file is written
 * without building the escaped string: the fatal path may not allocate. "&nbsp;" would be
 * undefined in a standalone XML document, so a tab becomes numeric no-break spaces.
 */
template <class Put>
void escapeText(const char *text, Put &&put) {
    char stamp[STAMP_SIZE];
    formatTimeStamp(stamp);
    put(stamp, STAMP_SIZE - 1);
    for (const char *s = text; *s; s++) {
        int plain = static_cast<int>(strcspn(s, "\t<>&\n"));
        if (plain) {
            put(s, plain);
            s += plain;
            if (*s == '\0')
                break;
        }
        switch (*s) {
        case '\t':
            put("&#160; &#160; ", 14);
            break;
        case '<':
            put("&lt;", 4);
            break;
        case '>':
            put("&gt;", 4);
            break;
        case '&':
            put("&amp;", 5);
            break;
        default: // A newline: the last one leaves no trace, the others start a line.
            if (s[1] != '\0') {
                put("<br/>", 5);
                formatTimeStamp(stamp);
                put(stamp, STAMP_SIZE - 1);
            }
            break;
        }
    }
}

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n';
}

/* Texts taken from files (names, parsed tokens, script strings) may hold control bytes, which
 * would reach the terminal raw and make the XHTML file ill-formed: every byte below 0x20 but
 * tab and newline stands as "\xHH". Handed to put(bytes, size) run by run, since the fatal
 * path may not allocate.
 */
template <class Put>
void escapeControls(const char *text, Put &&put) {
    const char *run = text;
    for (const char *s = text; *s; s++) {
        if (!isControl(*s))
            continue;
        put(run, static_cast<int>(s - run));
        char code[5];
        snprintf(code, sizeof(code), "\\x%02x", static_cast<unsigned char>(*s));
        put(code, 4);
        run = s + 1;
    }
    put(run, static_cast<int>(strlen(run)));
}

StringStack<256> withoutControls(const char *text) {
    StringStack<256> result;
    escapeControls(text, [&result](const char *bytes, int size) { result.append(bytes, size); });
    return result;
}

void writeEntry(char level, const char *text) {
    if (log_file == nullptr)
        return;
    fprintf(log_file, "<div class=\"%c\">", level);
    escapeText(text, [](const char *bytes, int size) { fwrite(bytes, 1, size, log_file); });
    fputs("</div>\n", log_file);
    fflush(log_file);
}

void send(LogSink *sink, char level, const char *text) {
    if (sink == nullptr)
        return;
    if (level == 'm')
        sink->message(text);
    else if (level == 'w')
        sink->warning(text);
    else
        sink->error(text);
}

void report(char level, const char *format, va_list args) {
    if (level != 'm' && !LogLimit::admit(format))
        return;
    LogLock lock;
    StringStack<256> raw;
    raw.vprintf(format, args);
    StringStack<256> text = withoutControls(raw.get());
    writeEntry(level, text.get());
    send(log_list, level, text.get());
    send(log_console, level, text.get());
    fputs(text.get(), level == 'm' && !messages_to_stderr ? stdout : stderr);
}

} // namespace

LogLock::LogLock() {
    take();
}

LogLock::~LogLock() {
    release();
}

int Log::open(const char *name) {
    FILE *file = fopen(name, "wb");
    if (file == nullptr)
        return 0;
    for (const char *line : HEADER)
        fputs(line, file);
    fflush(file);
    // A log opened again replaces the previous file, which is finished so it stays well-formed.
    if (log_file) {
        fputs(FOOTER, log_file);
        fclose(log_file);
    }
    log_file = file;
    return 1;
}

int Log::close() {
    fputs("Shutdown\n", stdout);
    fflush(stdout);
    fflush(stderr);
    if (log_file) {
        writeEntry('m', "Shutdown\n");
        fputs(FOOTER, log_file);
        fflush(log_file);
        fclose(log_file);
        log_file = nullptr;
    }
    return 1;
}

void Log::message(const char *format, ...) {
    va_list args;
    va_start(args, format);
    report('m', format, args);
    va_end(args);
}

void Log::warning(const char *format, ...) {
    va_list args;
    va_start(args, format);
    report('w', format, args);
    va_end(args);
}

void Log::error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    report('e', format, args);
    va_end(args);
}

/* Log::fatal is reached from anywhere, the allocator and the log's own sinks included, so it
 * takes the lock only as takeForFatal allows and allocates nothing: the text goes into a stack
 * buffer through the C library's formatter, the entry is escaped straight into the already
 * open file, and the message list's error text is read in place instead of being appended to. The
 * process ends with _exit: static destructors could need the very locks that are held here.
 */
void Log::fatal(const char *format, ...) {
    takeForFatal();
    char raw[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(raw, sizeof(raw), format, args);
    va_end(args);
    char text[sizeof(raw)];
    size_t used = 0;
    escapeControls(raw, [&text, &used](const char *bytes, int size) {
        size_t taken = std::min(static_cast<size_t>(size), sizeof(text) - 1 - used);
        memcpy(text + used, bytes, taken);
        used += taken;
    });
    text[used] = '\0';
    writeEntry('f', text);
    fputs("\nVelorin fatal error\n", stderr);
    if (const char *pending = log_list ? log_list->getPendingErrors() : nullptr)
        fputs(pending, stderr);
    fputs(text, stderr);
    fflush(stderr);
    if (log_file)
        close();
    fflush(stdout);
    _exit(1);
}

StringStack<256> Log::timeStamp() {
    char stamp[STAMP_SIZE];
    formatTimeStamp(stamp);
    return StringStack<256>(stamp);
}

StringStack<256> Log::escape(const char *text) {
    StringStack<256> result;
    escapeText(withoutControls(text).get(),
               [&result](const char *bytes, int size) { result.append(bytes, size); });
    return result;
}

void Log::setConsole(LogConsole *console) {
    LogLock lock;
    log_console = console;
}

void Log::setMessageList(LogSink *list) {
    LogLock lock;
    log_list = list;
}

void Log::setMessageOutput(int standard_error) {
    LogLock lock;
    messages_to_stderr = standard_error != 0;
}
