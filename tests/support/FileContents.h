/* Whole files for the tests: the text of a file that the file system opened, a file's bytes read
 * and written by path, and a fresh folder under the test's temporary folder. */

#pragma once

#include "corelib/FileInterface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

// Takes the opened file and returns its bytes, or "<null>" when nothing was opened.
inline std::string contents(FileInterface *file) {
    std::unique_ptr<FileInterface> owned(file);
    if (!file)
        return "<null>";
    std::string text(static_cast<size_t>(file->getSize()), '\0');
    file->read(text.data(), 1, text.size());
    return text;
}

// The file's bytes; empty when it cannot be opened.
inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A new empty folder "velorin-NAME-XXXXXX" in the test's temporary folder, with a trailing '/'.
inline std::string makeTempDir(const std::string &name) {
    std::string pattern = testing::TempDir() + "velorin-" + name + "-XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern + "/";
}
