// MeshSkinned files: the readers of animation records.
#include "render/resources/MeshSkinned.h"

#include "corelib/Log.h"

// No animation file format is read yet: every name is refused.
int MeshSkinned::load(const char *name, MeshSkinnedAnimation &) {
    Log::error("MeshSkinned::load(): unknown format of \"%s\" file\n", name);
    return 0;
}
