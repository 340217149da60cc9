/* What GLRender's log says it found: the names of its "Found required" or "Found optional"
 * lines, in order; and the report variables in which it publishes the driver's strings, emptied
 * again after a test.
 */

#pragma once

#include "corelib/ConsoleVariable.h"
#include "tests/support/ConsoleVariables.h"
#include "tests/support/LogRecorder.h"

#include <string>
#include <vector>

inline std::vector<std::string> foundExtensions(const LogRecorder &log, const char *kind) {
    std::vector<std::string> names;
    std::string start = std::string("Found ") + kind + " ";
    for (const std::string &text : log.texts("m")) {
        if (text.rfind(start, 0) == 0)
            names.push_back(text.substr(start.size(), text.size() - start.size() - 1));
    }
    return names;
}

inline void clearGLReports() {
    for (const char *name : {"gl_render_vendor", "gl_render_renderer", "gl_render_version",
                             "gl_render_shading_language", "gl_render_extensions"})
        consoleVariable<ConsoleVariableString>(name).set("");
}
