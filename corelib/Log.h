/* Log: the four report levels and the HTML log file.
 *
 * Every subsystem reports through Log::message, Log::warning, Log::error and Log::fatal, with a
 * printf format. One report fans out, in this order, to the log file (one classed div entry:
 * "m", "w", "e" or "f"), the message list, the console, and standard output (messages, unless
 * setMessageOutput moves them) or standard error (everything else). The message list and the
 * console are sinks that the layers above plug in while they exist (the engine its on-screen
 * list and error text, the console itself), so the core library reports without knowing them.
 * Sinks that do not exist yet, or any more, are skipped: reports work before Log::open and
 * after Log::close.
 *
 * Log::fatal writes its entry, shows the message list's pending error text on standard error
 * after the line "Velorin fatal error", closes the log and ends the process with exit code 1 at
 * once, without running static destructors. It allocates nothing and never waits for ever.
 *
 * Rules of use:
 * - Reports may come from any thread. One lock covers the whole fan-out of a report, so file
 *   entries never interleave and the sinks change under it only.
 * - The lock is not re-entrant: a sink must not report through Log, except that Log::fatal
 *   may be raised anywhere, even under the lock or from inside the allocator.
 * - Texts reach the sinks as data, never as formats: a percent sign is interpreted once.
 * - Every sink gets the text with its control bytes (below 0x20, but tab and newline) written
 *   as "\xHH": texts taken from files must not drive the terminal or break the log file.
 * - The log file is XHTML: every byte that XML gives a meaning to is escaped.
 */

#pragma once

template <int N>
class StringStack;

/* A receiver of finished reports. Each call receives one report text and runs under the log
 * lock. The console registers itself with Log::setConsole while it exists, the engine its
 * message list with Log::setMessageList.
 */
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void message(const char *text) = 0;
    virtual void warning(const char *text) = 0;
    virtual void error(const char *text) = 0;
    // The error text that nobody has taken yet, which Log::fatal shows before its own. It is
    // read in place, so it must not allocate; null when there is none.
    virtual const char *getPendingErrors() const { return nullptr; }
};

using LogConsole = LogSink;

class Log {
public:
    static int open(const char *name);
    static int close();

    static void message(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static void warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static void error(const char *format, ...) __attribute__((format(printf, 1, 2)));
    [[noreturn]] static void fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));

    // The local time as "hh:mm:ss " and a text as it stands in a log entry.
    static StringStack<256> timeStamp();
    static StringStack<256> escape(const char *text);

    // Null detaches the console or the message list.
    static void setConsole(LogConsole *console);
    static void setMessageList(LogSink *list);
    // Messages go to standard output, or with 1 to standard error: for a program whose standard
    // output carries data of its own.
    static void setMessageOutput(int standard_error);
};

/* Holds the log lock for a scope. Code that reads or prunes what the reports write (a message
 * list and its error text) takes it, so that no report changes them meanwhile.
 * Like a report, it must not be taken by a thread that already holds it.
 */
class LogLock {
public:
    LogLock();
    ~LogLock();
    LogLock(const LogLock &) = delete;
    LogLock &operator=(const LogLock &) = delete;
};
