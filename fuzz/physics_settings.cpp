// Fuzz target of the physics settings file. The text is read as a settings file; one that loads
// is saved, and the saved file loads into fresh settings and saves again, twice: the two later
// files must be the same text (the first pass may round what the file held).

#include "fuzz/FuzzInput.h"
#include "physics/Physics.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string physics_settings_saved(const Physics &physics, const char *path) {
    FUZZ_CHECK(physics.saveSettings(path));
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The saved text of fresh settings that loaded the file's text.
std::string physics_settings_reloaded(const std::string &text) {
    TempFile file(text.data(), text.size(), "settings");
    Physics physics;
    FUZZ_CHECK(physics.loadSettings(file.get()));
    return physics_settings_saved(physics, file.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TempFile file(data, size, "settings");
    Physics physics;
    if (!physics.loadSettings(file.get()))
        return 0;
    std::string first = physics_settings_saved(physics, file.get());
    // Default settings save no physics element, and such a file does not load.
    if (first.find("<physics>") == std::string::npos)
        return 0;
    std::string second = physics_settings_reloaded(first);
    if (second.find("<physics>") == std::string::npos)
        return 0;
    FUZZ_CHECK(physics_settings_reloaded(second) == second);
    return 0;
}
