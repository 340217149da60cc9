/* SampleWorld: the sample world of tests/data/world (its world file, its script and its
 * material library) copied into a folder, which is the current directory while the object
 * lives: the world file names its library relative to it.
 *
 * Rules of use: the folder exists and has no sample files yet; one at a time.
 */

#pragma once

#include <filesystem>
#include <string>

class SampleWorld {
public:
    explicit SampleWorld(const std::string &folder)
        : name(folder + "sample"), previous(std::filesystem::current_path()) {
        std::string source = std::string(VELORIN_SOURCE_DIR) + "/tests/data/world/";
        for (const char *file : {"sample.world", "sample.cpp", "materials/sample.mat"}) {
            std::filesystem::create_directories(std::filesystem::path(folder + file).parent_path());
            std::filesystem::copy_file(source + file, folder + file);
        }
        std::filesystem::current_path(folder);
    }
    ~SampleWorld() { std::filesystem::current_path(previous); }
    SampleWorld(const SampleWorld &) = delete;
    SampleWorld &operator=(const SampleWorld &) = delete;

    // The world's name, as World::loadWorld takes it.
    const std::string name;

private:
    std::filesystem::path previous;
};
