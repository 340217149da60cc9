// Fuzz target of the editor's part of a saved state: bytes restored into the node registry,
// with the sample property library and the null render manager. A state that restores is saved
// and restored again after a clear, twice: the second and third saves are the same bytes (the
// first pass may drop what a record carries beyond its layout). One that fails leaves no node
// listed and none alive.

#include "corelib/Buffer.h"
#include "editor/Editor.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "world/Node.h"

#include <string>

namespace {

std::string editorStateSave(Editor &editor) {
    Buffer output;
    FUZZ_CHECK(editor.saveState(output));
    return std::string(reinterpret_cast<const char *>(output.getData()),
                       size_t(output.getSize()));
}

int editorStateRestore(Editor &editor, const void *data, size_t size) {
    Buffer input;
    input.write(data, 1, size);
    input.seekSet(0);
    return editor.restoreState(input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    int before = Node::getNumNodes();
    {
        Editor editor;
        if (!editorStateRestore(editor, data, size)) {
            FUZZ_CHECK(editor.getNumNodes() == 0);
            FUZZ_CHECK(Node::getNumNodes() == before);
            return 0;
        }
        std::string saved[3] = {editorStateSave(editor)};
        for (int pass = 1; pass < 3; pass++) {
            editor.clearWorld();
            FUZZ_CHECK(editorStateRestore(editor, saved[pass - 1].data(), saved[pass - 1].size()));
            saved[pass] = editorStateSave(editor);
        }
        FUZZ_CHECK(saved[1] == saved[2]);
    }
    FUZZ_CHECK(Node::getNumNodes() == before);
    return 0;
}
