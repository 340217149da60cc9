/* A log console for tests: while it exists it takes the place of the real console and keeps
 * every report text, by kind, so that a test can check what the code under test reported.
 * Only one may exist at a time, since the log has a single console.
 */

#pragma once

#include "corelib/Log.h"

#include <string>

class LogRecorder : public LogConsole {
public:
    LogRecorder() { Log::setConsole(this); }
    ~LogRecorder() override { Log::setConsole(nullptr); }
    LogRecorder(const LogRecorder &) = delete;
    LogRecorder &operator=(const LogRecorder &) = delete;

    void message(const char *text) override { messages += text; }
    void warning(const char *text) override { warnings += text; }
    void error(const char *text) override { errors += text; }

    // Whether an error report contains the text.
    bool has(const std::string &text) const { return errors.find(text) != std::string::npos; }
    void clear() { messages = warnings = errors = ""; }

    std::string messages;
    std::string warnings;
    std::string errors;
};
