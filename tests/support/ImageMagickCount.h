/* The pixel counts that ImageMagick prints for the picture tests: compare's metric, which it
 * writes on standard error, and a convert -format expression, on standard output. Both run with
 * standard error joined to the output, so that a failure shows what ImageMagick said. The
 * warnings it gives along with a count (a PNG chunk it did not like, say) are lines that start
 * with the program's name, before the count or right after it without a line break.
 *
 * Rules of use:
 * - imageMagickCount runs the command and gives the count; when the command fails (an exit
 *   status above the highest that still counts) or prints no count, the test fails with the
 *   command and its output, and the count is -1.
 * - A count may come in exponent form ("2e+06" for two million pixels); it is rounded.
 */

#pragma once

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// The last line of the output that starts with a digit (where ImageMagick's numbers are, past
// its warnings); empty when no line does.
inline std::string imageMagickNumberLine(const std::string &output) {
    std::string found;
    for (size_t line = 0; line < output.size();) {
        size_t end = output.find('\n', line);
        end = end == std::string::npos ? output.size() : end;
        if (std::isdigit(static_cast<unsigned char>(output[line])))
            found = output.substr(line, end - line);
        line = end + 1;
    }
    return found;
}

// The number that starts that line; -1 when there is none, or it is out of range.
inline long imageMagickCountIn(const std::string &output) {
    std::string line = imageMagickNumberLine(output);
    if (line.empty())
        return -1;
    double value = std::strtod(line.c_str(), nullptr);
    return std::isfinite(value) && value < 1e15 ? std::lround(value) : -1;
}

inline long imageMagickCount(const std::vector<std::string> &command, int highest_status) {
    ProcessResult result = runProgram(command, {.errors_too = true});
    long count = result.status >= 0 && result.status <= highest_status
                     ? imageMagickCountIn(result.output)
                     : -1;
    if (count < 0) {
        std::string line;
        for (const std::string &arg : command)
            line += (line.empty() ? "" : " ") + arg;
        ADD_FAILURE() << "no pixel count from \"" << line << "\" (exit status " << result.status
                      << "); it printed:\n"
                      << result.output;
    }
    return count;
}
