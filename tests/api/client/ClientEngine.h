/* The engine started by the client, as an application starts it: through Velorin::Engine alone,
 * over a folder of its own holding a copy of the engine's bundled core data, with the null
 * graphics and sound back ends. The log goes to log.html in the folder.
 *
 * engineLogEntries reads the log back through Python's html.parser, one "<class> <text>" per
 * entry ("m", "w", "e", "f"), the time stamps dropped.
 *
 * Rules of use: one engine at a time; the test shuts it down (Velorin::Engine::shutdown) before
 * the folder goes.
 */

#pragma once

#include "ClientOracle.h"

#include "Velorin/Engine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

class ClientEngineFolder {
public:
    ClientEngineFolder() {
        path = testing::TempDir() + "velorin_client_engine_" + std::to_string(getpid()) + "/";
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path + "home");
        std::filesystem::create_directories(path + "data");
        std::filesystem::copy(std::string(VELORIN_SOURCE_DIR) + "/data/core", path + "data/core",
                              std::filesystem::copy_options::recursive);
    }
    ~ClientEngineFolder() { std::filesystem::remove_all(path); }
    ClientEngineFolder(const ClientEngineFolder &) = delete;
    ClientEngineFolder &operator=(const ClientEngineFolder &) = delete;

    Velorin::Engine *start(const char *system_script = "core/velorin.cpp") {
        words = {"client",     "-video_app",     "null",       "-sound_app",
                 "null",       "-system_script", system_script};
        argv.clear();
        for (std::string &word : words)
            argv.push_back(word.data());
        return Velorin::Engine::init(Velorin::Engine::VERSION, nullptr, path.c_str(),
                                     (path + "home").c_str(), int(argv.size()), argv.data());
    }

    std::string path;

private:
    std::vector<std::string> words;
    std::vector<char *> argv;
};

inline std::vector<std::string> engineLogEntries(const std::string &path) {
    std::vector<std::string> answer = askOracle("html", {path});
    std::vector<std::string> entries;
    std::istringstream words(answer[0]);
    for (std::string word; words >> word;) {
        std::string text;
        for (size_t i = 2; i + 1 < word.size(); i += 2)
            text += char(std::stoi(word.substr(i, 2), nullptr, 16));
        if (text.size() >= 9 && text[2] == ':' && text[5] == ':' && text[8] == ' ')
            text.erase(0, 9);
        entries.push_back(word.substr(0, 1) + " " + text);
    }
    return entries;
}

inline bool hasLogEntry(const std::vector<std::string> &entries, const std::string &entry) {
    for (const std::string &e : entries) {
        if (e == entry)
            return true;
    }
    return false;
}

// Whether the entries hold each expected one, in order.
inline bool inLogOrder(const std::vector<std::string> &entries,
                       const std::vector<std::string> &expected) {
    size_t at = 0;
    for (const std::string &entry : entries) {
        if (at < expected.size() && entry == expected[at])
            at++;
    }
    return at == expected.size();
}
