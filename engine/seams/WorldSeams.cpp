#include "engine/seams/WorldSeams.h"

#include "engine/seams/SeamCalls.h"

int Editor::renderLightMapDirect(Object *, const Vector<int> &, int, int, int, Image &) {
    SeamCalls::record("Editor::renderLightMapDirect");
    return 0;
}

int Editor::renderLightMapIndirect(Object *, const Vector<int> &, int, float, int, int, Image &) {
    SeamCalls::record("Editor::renderLightMapIndirect");
    return 0;
}

int Editor::renderLightProb(LightProb *, float, float, int) {
    SeamCalls::record("Editor::renderLightProb");
    return 0;
}
