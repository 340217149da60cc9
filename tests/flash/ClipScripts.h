/* What the movie-clip tests share: the prefix that gives a movie script the builders of
 * tests/flash/script_actions.py (and `A` for swf_writer's Actions), and the lines of a text.
 */

#pragma once

#include <sstream>
#include <string>
#include <vector>

inline const std::string CLIP_SCRIPT_PREFIX = "import sys\nsys.path.insert(0, '" VELORIN_SOURCE_DIR
                                              "/tests/flash')\nfrom script_actions import *\n"
                                              "A = w.Actions\n";

inline std::vector<std::string> clipLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
