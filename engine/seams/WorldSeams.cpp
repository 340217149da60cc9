#include "engine/seams/WorldSeams.h"

#include "engine/seams/SeamCalls.h"

Node *Editor::getIntersection(const vec3 &, const vec3 &, const Vector<Node *> &, vec3 *, vec3 *,
                              int *) {
    SeamCalls::record("Editor::getIntersection");
    return nullptr;
}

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

Node *Editor::loadMesh(const char *) {
    SeamCalls::record("Editor::loadMesh");
    return nullptr;
}

int Editor::saveMesh(const char *, const Vector<Node *> &) {
    SeamCalls::record("Editor::saveMesh");
    return 0;
}
