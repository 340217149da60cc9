/* A log sink for tests: while it exists it takes the place of the real console (or, when made
 * with Log::setMessageList, of the message list) and keeps every report, so that a test can
 * check what the code under test reported. Only one may hold each place at a time.
 *
 * The same reports are kept in the forms that tests compare: each kind's texts one after
 * another (messages, warnings, errors), and every report in order with its kind letter first
 * ("m", "w" or "e") in reports.
 */

#pragma once

#include "corelib/Log.h"

#include <algorithm>
#include <string>
#include <vector>

class LogRecorder : public LogConsole {
public:
    using Attach = void (*)(LogSink *sink);

    explicit LogRecorder(Attach attach = Log::setConsole) : attach(attach) { attach(this); }
    ~LogRecorder() override { attach(nullptr); }
    LogRecorder(const LogRecorder &) = delete;
    LogRecorder &operator=(const LogRecorder &) = delete;

    void message(const char *text) override { record('m', text, messages); }
    void warning(const char *text) override { record('w', text, warnings); }
    void error(const char *text) override { record('e', text, errors); }

    // The texts of every report of the given kinds ("m", "we", ...), in order.
    std::vector<std::string> texts(const std::string &kinds) const {
        std::vector<std::string> result;
        for (const std::string &report : reports) {
            if (kinds.find(report[0]) != std::string::npos)
                result.push_back(report.substr(1));
        }
        return result;
    }

    // Whether an error report contains the text.
    bool has(const std::string &text) const { return errors.find(text) != std::string::npos; }
    // Whether a warning or an error is exactly the text.
    bool hasError(const std::string &text) const {
        std::vector<std::string> failures = texts("we");
        return std::find(failures.begin(), failures.end(), text) != failures.end();
    }

    void clear() {
        messages = warnings = errors = "";
        reports.clear();
    }

    std::string messages;
    std::string warnings;
    std::string errors;
    std::vector<std::string> reports;

private:
    Attach attach;

    void record(char kind, const char *text, std::string &texts_of_kind) {
        texts_of_kind += text;
        reports.push_back(kind + std::string(text));
    }
};
