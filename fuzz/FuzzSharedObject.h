/* The round trip of the fuzz targets of objects whose data is shared and written once per save:
 * an element that loads is written back (with the save buffers emptied, so the object writes
 * its data, and its id argument neutral) and must load again to the same text, and its saved
 * state must restore. key(object) checks what loaded (and may work on it) and gives a value
 * the loaded and the restored copy agree on.
 */

#pragma once

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "fuzz/FuzzInput.h"
#include "objects/Object.h"

#include <string>

inline std::string fuzzSharedElement(const Object &object) {
    Editor::clearBuffers();
    Xml xml("node");
    FUZZ_CHECK(object.saveWorld(&xml));
    xml.setArg("id", "0");
    return xml.getSubTree().get();
}

template <class Type, class Key>
void fuzzSharedObject(const Xml &xml, Key key) {
    std::string first;
    Buffer state;
    float kept = 0.0f;
    {
        Type object;
        if (!object.loadWorld(&xml))
            return;
        kept = key(object);
        first = fuzzSharedElement(object);
        Editor::clearBuffers();
        FUZZ_CHECK(object.saveState(state));
    }
    state.seekSet(0);
    Type restored;
    FUZZ_CHECK(restored.restoreState(state));
    FUZZ_CHECK(key(restored) == kept);
    Xml saved;
    FUZZ_CHECK(saved.parse(first.c_str()));
    Type again;
    FUZZ_CHECK(again.loadWorld(&saved));
    FUZZ_CHECK(fuzzSharedElement(again) == first);
    Editor::clearBuffers();
}
