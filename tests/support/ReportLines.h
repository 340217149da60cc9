/* Test helpers of the file system's tests: a log console that keeps every report as its own
 * line (warnings count as errors, as the file system reports its skipped data as warnings),
 * and the whole text of a file that the file system opened.
 */

#pragma once

#include "corelib/FileInterface.h"
#include "corelib/Log.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class ReportLines : public LogConsole {
public:
    ReportLines() { Log::setConsole(this); }
    ~ReportLines() override { Log::setConsole(nullptr); }
    ReportLines(const ReportLines &) = delete;
    ReportLines &operator=(const ReportLines &) = delete;

    void message(const char *text) override { messages.push_back(text); }
    void warning(const char *text) override { errors.push_back(text); }
    void error(const char *text) override { errors.push_back(text); }

    bool hasError(const std::string &text) const {
        return std::find(errors.begin(), errors.end(), text) != errors.end();
    }

    std::vector<std::string> messages;
    std::vector<std::string> errors;
};

// Takes the opened file and returns its bytes, or "<null>" when nothing was opened.
inline std::string contents(FileInterface *file) {
    std::unique_ptr<FileInterface> owned(file);
    if (!file)
        return "<null>";
    std::string text(static_cast<size_t>(file->getSize()), '\0');
    file->read(text.data(), 1, text.size());
    return text;
}
