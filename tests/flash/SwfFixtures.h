/* SWF fixtures of the Flash player's tests, made at test time in a folder of the test's own:
 * movies written by tests/support/swf_writer.py (a Python snippet that has the writer imported
 * as `w`), byte tables wrapped in a plain header, and files that ffmpeg writes.
 *
 * Rules of use: make one SwfFolder per test suite; a tool that fails fails the test with its
 * output. Nothing here is downloaded or kept after the test.
 */

#pragma once

#include "tests/support/Process.h"
#include "tests/support/SwfWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class SwfFolder {
public:
    explicit SwfFolder(const std::string &name)
        : folder(testing::TempDir() + name + "_" + std::to_string(getpid()) + "/") {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~SwfFolder() { std::filesystem::remove_all(folder); }
    SwfFolder(const SwfFolder &) = delete;
    SwfFolder &operator=(const SwfFolder &) = delete;

    std::string path(const std::string &file) const { return folder + file; }

    static std::string support(const std::string &file) {
        return std::string(VELORIN_SOURCE_DIR) + "/tests/support/" + file;
    }
    static std::string source(const std::string &file) {
        return std::string(VELORIN_SOURCE_DIR) + "/" + file;
    }

    // Runs Python code with the writer imported as `w`, in the folder, with the input on its
    // standard input; its output.
    std::string python(const std::string &code, const std::string &input = "") const {
        return runSwfWriter(folder, code, input);
    }

    std::string run(const std::vector<std::string> &args, const std::string &input = "") const {
        ProcessResult result = runProgram(args, {.directory = folder, .input = input});
        EXPECT_EQ(result.status, 0) << args[0] << ": " << result.output;
        return result.output;
    }

    // What Ruffle traces playing the folder's movie, one trace a line; on a failure Ruffle's
    // whole answer, which the caller's end-marker check then shows.
    std::string ruffleTraces(const std::string &file) const {
        std::string job = "{\"movies\": [{\"file\": \"" + path(file) + "\"}]}";
        std::string output = run({"/usr/bin/python3", support("ruffle_oracle.py")}, job);
        std::string traces = run(
            {"/usr/bin/python3", "-c",
             "import json, sys\nfor line in json.load(sys.stdin)[0]['traces']: print(line)"},
            output);
        return traces.empty() ? output : traces;
    }

    std::string read(const std::string &file) const {
        std::ifstream in(path(file), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write(const std::string &file, const std::string &bytes) const {
        std::ofstream(path(file), std::ios::binary) << bytes;
    }

    // A plain movie of the given data bytes (everything after the 8-byte header).
    std::string writeData(const std::string &file, const std::vector<uint8_t> &data,
                          int version = 8) const {
        std::string bytes = "FWS";
        bytes += char(version);
        uint32_t length = uint32_t(8 + data.size());
        for (int i = 0; i < 4; i++)
            bytes += char(length >> (8 * i));
        bytes.append(data.begin(), data.end());
        write(file, bytes);
        return path(file);
    }

private:
    std::string folder;
};
