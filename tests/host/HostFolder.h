/* A folder of its own for one run of the host: a copy of the host program (its application
 * folder, where it writes its log and configuration), a data folder with the system script
 * and the GUI's default and console fonts, and a home folder for projects. The folder is named
 * after the test and removed at its end. An engine started in the test's own process moves into
 * its application folder, this one; the end moves back to where the test began first, so that the
 * programs that later tests start do not inherit a removed working folder.
 *
 * Rules of use:
 * - run starts the copy without a shell, with HOME set to the home folder; standard error joins
 *   the output. start does the same and leaves the program running beside the test (a HostRun
 *   that the folder owns, one at a time), which waits for what it logs with waitForEntry, or
 *   for any condition with eventually: bounded far beyond what a loaded machine needs, never a
 *   blind sleep, and over at once when the run has ended without it.
 * - When the test has failed, the folder's end prints the tail of the log and of what the
 *   started run printed, so that a failure seen only in a CI log can be understood.
 * - A run of "host" that loads a plugin (-extern_plugin) starts the copy of plugin_host, the
 *   host linked to the engine's internal library as the test plugins are (hostFor).
 * - logEntries reads a log file back as "<class> <text>" per entry ("m", "w", "e", "f"), the
 *   time stamps dropped and the text unescaped; inOrder finds entries in order, each by its
 *   start, or whole when the expected text begins with "=".
 */

#pragma once

#include "tests/host/HostRun.h"
#include "tests/support/LogFiles.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

// Finds each expected start of an entry after the previous one: empty when all are found, else
// what is missing.
inline std::string inOrder(const std::vector<std::string> &entries,
                           const std::vector<std::string> &starts) {
    size_t at = 0;
    for (const std::string &start : starts) {
        bool whole = start[0] == '=';
        std::string text = whole ? start.substr(1) : start;
        while (at < entries.size() && (whole ? entries[at] != text : entries[at].rfind(text, 0) != 0))
            at++;
        if (at == entries.size())
            return "missing in order: [" + start + "]";
        at++;
    }
    return "";
}

inline bool contains(const std::vector<std::string> &entries, const std::string &start) {
    return inOrder(entries, {start}).empty();
}

class HostFolder {
public:
    HostFolder() {
        std::error_code unknown;
        entered_from = std::filesystem::current_path(unknown);
        const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char &c : name) {
            if (c == '/')
                c = '_';
        }
        path = testing::TempDir() + "velorin_host_" + name + "_" + std::to_string(getpid()) + "/";
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path + "data/core");
        std::filesystem::create_directories(path + "home");
        std::filesystem::copy_file(HOST_PROGRAM, path + "host");
        std::filesystem::copy_file(PLUGIN_HOST_PROGRAM, path + "plugin_host");
        std::filesystem::copy_file(ENGINE_DRIVER, path + "engine_driver");
        std::filesystem::copy_file(SYSTEM_SCRIPT, path + "data/core/velorin.cpp");
        std::filesystem::create_directories(path + "data/core/gui");
        std::filesystem::copy_file(GUI_FONT, path + "data/core/gui/font.ttf");
        std::filesystem::copy_file(CONSOLE_FONT, path + "data/core/gui/console.ttf");
        for (const auto &entry : std::filesystem::directory_iterator(GUI_SKIN)) {
            if (entry.path().extension() == ".png" || entry.path().filename() == "gui.rc")
                std::filesystem::copy_file(entry.path(),
                                           path + "data/core/gui/" +
                                               entry.path().filename().string());
        }
    }
    ~HostFolder() {
        if (testing::Test::HasFailure())
            report();
        running.reset();
        std::error_code gone;
        if (!entered_from.empty())
            std::filesystem::current_path(entered_from, gone);
        std::filesystem::remove_all(path);
    }
    HostFolder(const HostFolder &) = delete;
    HostFolder &operator=(const HostFolder &) = delete;

    void write(const std::string &name, const std::string &text) const {
        std::filesystem::create_directories(std::filesystem::path(path + name).parent_path());
        std::ofstream(path + name, std::ios::binary) << text;
    }
    bool exists(const std::string &name) const { return std::filesystem::exists(path + name); }

    // A folder of the engine's bundled data ("core", "core_render"), whole, under the data
    // folder (what the folder already holds is replaced).
    void copyEngineData(const std::string &name) const {
        const auto options = std::filesystem::copy_options::recursive |
                             std::filesystem::copy_options::overwrite_existing;
        std::filesystem::copy(std::string(VELORIN_SOURCE_DIR) + "/data/" + name,
                              path + "data/" + name, options);
    }

    // Runs a start of the program with HOME set to the home folder.
    template <class Run>
    auto withHome(Run run) const {
        std::string saved = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", (path + "home").c_str(), 1);
        auto result = run();
        setenv("HOME", saved.c_str(), 1);
        return result;
    }

    // The host program for a run: the test plugins' own when the arguments load a plugin.
    static std::string hostFor(const std::vector<std::string> &args) {
        for (const std::string &arg : args) {
            if (arg == "-extern_plugin")
                return "plugin_host";
        }
        return "host";
    }

    // program is "host" or "engine_driver".
    ProcessResult run(std::vector<std::string> args, const std::string &program = "host") const {
        args.insert(args.begin(), path + (program == "host" ? hostFor(args) : program));
        return withHome([&] { return runProgram(args, {.errors_too = true}); });
    }
    // The program runs beside the test until the test ends it, it ends by itself or the folder
    // goes; a run started before it is ended first. Its output goes to "output.txt" beside it.
    HostRun *start(std::vector<std::string> args, const std::string &program = "host") {
        running.reset();
        args.insert(args.begin(), path + (program == "host" ? hostFor(args) : program));
        running = withHome([&] { return std::make_unique<HostRun>(args, path + "output.txt"); });
        return running.get();
    }

    // Polls the condition until it holds; false when it has not after timeout_ms, which is far
    // beyond the time a loaded machine needs, or when the started run has ended without it (a
    // last look decides: what the run logged is complete then). Once a wait has run out, the
    // run is taken as stuck: later waits look once, so that a failing test ends (and reports)
    // well within its shard's time limit.
    template <class Condition>
    bool eventually(Condition condition, int timeout_ms = 120000) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!condition()) {
            if (stuck)
                return false;
            if (std::chrono::steady_clock::now() > deadline) {
                stuck = true;
                return false;
            }
            if (running != nullptr && running->hasEnded())
                return condition();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Waits until the log holds an entry that starts with the text (eventually's bounds).
    bool waitForEntry(const std::string &start, int timeout_ms = 120000,
                      const std::string &name = "log.html") const {
        return eventually([&] { return contains(logEntries(name), start); }, timeout_ms);
    }
    // The same for an entry after the first `after` entries of the log: one that a step logs
    // again, once the step has come.
    bool waitForEntryAfter(size_t after, const std::string &start, int timeout_ms = 120000) const {
        return eventually([&] {
            std::vector<std::string> entries = logEntries();
            entries.erase(entries.begin(), entries.begin() + std::min(after, entries.size()));
            return contains(entries, start);
        }, timeout_ms);
    }

    std::vector<std::string> logEntries(const std::string &name = "log.html") const {
        return readLogEntries(path + name);
    }

    std::string path;

private:
    // The last entries of the log and the last lines the started run printed, with its state.
    void report() const {
        const size_t shown = 40;
        std::vector<std::string> entries = logEntries();
        std::cout << "--- the last " << std::min(shown, entries.size()) << " of " << entries.size()
                  << " entries of " << path << "log.html:\n";
        for (size_t at = entries.size() > shown ? entries.size() - shown : 0; at < entries.size();
             at++)
            std::cout << entries[at] << (entries[at].ends_with('\n') ? "" : "\n");
        if (running == nullptr)
            return;
        // From the start of the last lines the run printed.
        std::string output = running->output();
        size_t from = output.size();
        for (size_t lines = 0; from > 0 && lines <= shown; lines += output[from] == '\n')
            from--;
        std::cout << "--- the run " << runState() << "; the end of what it printed:\n"
                  << output.substr(from) << "\n---" << std::endl;
    }
    std::string runState() const {
        if (!running->hasEnded())
            return "was still running";
        if (int signal = running->endSignal())
            return "was ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
        return "exited with code " + std::to_string(running->wait(0));
    }

    // mutable: a look at whether the run has ended collects its exit code.
    // The working folder at the start, to go back to; empty where it was already gone.
    std::filesystem::path entered_from;
    mutable std::unique_ptr<HostRun> running;
    mutable bool stuck = false;
};

// The lines of a run's output that the test plugin printed ("plugin: <call>\n" each).
inline std::string pluginCalls(const std::string &output) {
    std::string calls;
    for (size_t at = output.find("plugin: "); at != std::string::npos;
         at = output.find("plugin: ", at + 1)) {
        size_t end = output.find('\n', at);
        calls += output.substr(at, end + 1 - at);
    }
    return calls;
}

// What a script run logged: the entries from the interpreter's version line to the memory
// report of shutdown, one entry per line, the folder's path and the load times masked.
inline std::string scriptLog(const HostFolder &folder) {
    std::string text;
    bool inside = false;
    for (const std::string &entry : folder.logEntries()) {
        if (entry.rfind("m Memory usage: ", 0) == 0)
            break;
        if (inside)
            text += entry + "\n";
        inside |= entry == "m Version: 2.52\n";
    }
    text = std::regex_replace(text, std::regex(folder.path), "$$FOLDER/");
    return std::regex_replace(text, std::regex("(\" | propert(y|ies) )[0-9]+ms"), "$1Nms");
}
