/*
 * Records the request for an indirect light map and returns 0, leaving the image untouched.
 */
#include "engine/seams/WorldSeams.h"

#include "engine/seams/SeamCalls.h"

int Editor::renderLightMapIndirect(Object *, const Vector<int> &, int, float, int, int, Image &) {
    SeamCalls::record("Editor::renderLightMapIndirect");
    return 0;
}
