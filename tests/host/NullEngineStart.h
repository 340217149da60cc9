/* The engine started in this process over a host folder: the null graphics and sound back
 * ends and the folder's system script, with seven arguments.
 *
 * Rules of use: one engine at a time; the test shuts it down (Velorin::Engine::shutdown).
 */

#pragma once

#include "Velorin/Engine.h"
#include "tests/host/HostFolder.h"

#include <string>
#include <vector>

inline Velorin::Engine *startNullEngine(const HostFolder &folder) {
    std::vector<std::string> words = {
        "test", "-video_app", "null", "-sound_app", "null", "-system_script", "core/velorin.cpp"};
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    return Velorin::Engine::init(Velorin::Engine::VERSION, nullptr, folder.path.c_str(),
                                 (folder.path + "home").c_str(), int(argv.size()), argv.data());
}
