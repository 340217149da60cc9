// Shared helper of the render resource tests that check against outside tools: the folder of
// the helper scripts. Outside programs start through tests/support/Process.h, without a shell.
#pragma once

#include <string>

inline std::string scriptPath(const std::string &name) {
    return VELORIN_SOURCE_DIR "/tests/render/resources/scripts/" + name;
}
