/* Sound and video files made at test time by the outside tools that also check the readers
 * (sox, oggenc, oggdec, ffmpeg, python3), in a folder of the test's own.
 *
 * Rules of use: make a MediaFolder once per test suite (making the files takes a moment); a
 * tool that fails fails the test with its output.
 */

#pragma once

#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class MediaFolder {
public:
    explicit MediaFolder(const std::string &name)
        : folder(testing::TempDir() + name + "_" + std::to_string(getpid()) + "/") {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~MediaFolder() { std::filesystem::remove_all(folder); }
    MediaFolder(const MediaFolder &) = delete;
    MediaFolder &operator=(const MediaFolder &) = delete;

    std::string path(const std::string &file) const { return folder + file; }

    // What the tool wrote on its standard output.
    std::string output(const std::vector<std::string> &args) const {
        ProcessResult result = runProgram(args, {.directory = folder});
        EXPECT_EQ(result.status, 0) << args[0] << ": " << result.output;
        return result.output;
    }
    void run(const std::vector<std::string> &args) const { output(args); }

    std::string read(const std::string &file) const {
        std::ifstream in(path(file), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write(const std::string &file, const std::string &bytes) const {
        std::ofstream(path(file), std::ios::binary) << bytes;
    }

private:
    std::string folder;
};
