/*
 * Keeps one static list of the file names being read, used as a stack: the constructor checks a
 * name and pushes it, the destructor pops the last one. Objects must therefore be destroyed in
 * reverse order of construction, as nested locals are.
 */
#include "world/NodeFileChain.h"

#include "corelib/Log.h"
#include "corelib/Package.h"
#include "corelib/String.h"
#include "corelib/Vector.h"

#include <cstring>

namespace {

Vector<String> &chain_files() {
    static Vector<String> files;
    return files;
}

} // namespace

NodeFileChain::NodeFileChain(const char *name, const char *caller) {
    if (!isDataName(name, caller))
        return;
    Vector<String> &files = chain_files();
    for (const String &file : files) {
        if (strcmp(file.get(), name) == 0) {
            Log::error("%s(): \"%s\" node file includes itself\n", caller, name);
            return;
        }
    }
    // With 32 names listed, a 33rd is refused; entered stays 0, so the destructor pops nothing.
    if (files.size() >= MAX_DEPTH) {
        Log::error("%s(): node files nested too deep at \"%s\"\n", caller, name);
        return;
    }
    files.append(String(name));
    entered = 1;
}

NodeFileChain::~NodeFileChain() {
    if (entered)
        chain_files().remove(chain_files().size() - 1, 1);
}

int NodeFileChain::isDataName(const char *name, const char *caller) {
    if (name == nullptr || name[0] == '\0' || !Package::isSafeName(name)) {
        Log::error("%s(): bad node file name \"%s\"\n", caller, name ? name : "(null)");
        return 0;
    }
    return 1;
}
