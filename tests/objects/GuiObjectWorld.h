/* The world around the GUI objects' tests: a 200 x 100 window with the mouse at its centre, a
 * camera player with the identity projection, and a first hit along the mouse ray that the test
 * decides; it counts the rays cast and keeps the length of the last.
 */

#pragma once

#include "math/MathConstants.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/objects/RecordingGui.h"

// The window's mouse at the centre of a 200 x 100 window and a first hit the test decides.
class GuiWorld : public ObjectTestWorld {
public:
    int getMouse(NodeMouse &mouse) override {
        mouse = {100, 50, 200, 100, captured};
        return 1;
    }
    Node *getFirstIntersection(const vec3 &p0, const vec3 &p1, vec4 &texcoord) override {
        rays++;
        ray_length = length(p1 - p0);
        texcoord = hit_texcoord;
        return first;
    }

    int getCameraPlayer(mat4 &imodelview, mat4 &projection) override {
        imodelview = camera;
        projection = mat4_identity;
        return 1;
    }

    Node *first = nullptr;
    mat4 camera = mat4_identity;
    vec4 hit_texcoord = vec4(0.0f);
    int captured = 0;
    int rays = 0;
    float ray_length = 0.0f;
};

