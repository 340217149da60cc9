/* The engine started by the client, as an application starts it: through Velorin::Engine alone,
 * over a folder of its own holding a copy of the engine's bundled core data, with the null
 * graphics and sound back ends. The log goes to log.html in the folder.
 *
 * Rules of use: one engine at a time; the test shuts it down (Velorin::Engine::shutdown) before
 * the folder goes.
 */

#pragma once

#include "Velorin/Engine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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

    Velorin::Engine *start() {
        words = {"client",     "-video_app",     "null", "-sound_app",
                 "null",       "-system_script", "core/velorin.cpp"};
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
