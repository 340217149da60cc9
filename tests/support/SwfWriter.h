/* Movies for tests, written by tests/support/swf_writer.py (run by /usr/bin/python3 with the
 * writer imported as `w`): the C++ side of the writer, for any test program.
 *
 * Rules of use: the program defines VELORIN_SOURCE_DIR (the source tree, where the writer
 * lives). A writer that fails fails the test with its output.
 */

#pragma once

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <string>

#ifndef VELORIN_SOURCE_DIR
#error "the writer is read from the source tree"
#endif

// Runs Python code with the writer imported as `w` in the folder, the input on its standard
// input; what it printed.
inline std::string runSwfWriter(const std::string &folder, const std::string &code,
                                const std::string &input = "") {
    std::string program = "import sys\nsys.path.insert(0, '" VELORIN_SOURCE_DIR
                          "/tests/support')\nimport swf_writer as w\n" + code;
    ProcessResult result =
        runProgram({"/usr/bin/python3", "-c", program}, {.directory = folder, .input = input});
    EXPECT_EQ(result.status, 0) << "swf_writer: " << result.output;
    return result.output;
}

// A movie of the frame rectangle (twips), rate and frame count, with nothing in its frames:
// its path.
inline std::string writeEmptyMovie(const std::string &path, int width, int height, float rate,
                                   int frames) {
    runSwfWriter("/", "open('" + path + "', 'wb').write(w.movie([w.show_frame()] * " +
                          std::to_string(frames) + " + [w.end()], version=6, frame=(0, " +
                          std::to_string(width) + ", 0, " + std::to_string(height) +
                          "), rate=" + std::to_string(rate) + "))\n");
    return path;
}
