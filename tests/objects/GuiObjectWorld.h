/* The world around the GUI objects' tests: a 200 x 100 window with the mouse at its centre, a
 * camera player with the identity projection, and the first object hit along the mouse ray as
 * the world finds it (WorldQueries over its own spatial index, which settle brings up to date);
 * it counts the rays cast and keeps the length of the last.
 */

#pragma once

#include "corelib/Buffer.h"
#include "math/MathConstants.h"
#include "tests/objects/ObjectFixture.h"
#include "tests/objects/RecordingGui.h"
#include "world/WorldQueries.h"
#include "world/WorldSpatial.h"

#include <functional>
#include <memory>
#include <string>

class GuiWorld : public ObjectTestWorld {
public:
    int getMouse(NodeMouse &mouse) override {
        mouse = {100, 50, 200, 100, captured};
        return 1;
    }
    Node *getFirstIntersection(const vec3 &p0, const vec3 &p1, vec4 &texcoord) override {
        rays++;
        ray_length = length(p1 - p0);
        vec3 point, normal;
        int surface = -1;
        return WorldQueries(&spatial).getIntersection(p0, p1, ~0, nullptr, &point, &normal,
                                                      &texcoord, &surface);
    }
    // The objects made or moved since go into the index's trees.
    void settle() { spatial.update(); }

    int getCameraPlayer(mat4 &imodelview, mat4 &projection) override {
        imodelview = camera;
        projection = mat4_identity;
        return 1;
    }

    WorldSpatial spatial;
    mat4 camera = mat4_identity;
    int captured = 0;
    int rays = 0;
    float ray_length = 0.0f;
};


// The object's element loaded twice over one object, its clone's element and its saved state
// restored all read as the object's own. release drops the object (and what the test keeps of
// it) before the restore, so that the saved identifier is free again.
template <class Type>
void expectGuiRoundTrip(Type &object, const std::function<void()> &release) {
    std::string element = objectElement(object);
    Xml xml("node");
    ASSERT_EQ(object.saveWorld(&xml), 1);
    Type loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1);
    ASSERT_EQ(loaded.loadWorld(&xml), 1);
    EXPECT_EQ(objectElement(loaded), element);
    std::unique_ptr<Node> copy(object.clone());
    EXPECT_EQ(objectElement(*static_cast<Type *>(copy.get())), element);
    Buffer state;
    ASSERT_EQ(object.saveState(state), 1);
    copy.reset();
    release();
    state.seekSet(0);
    Type restored;
    ASSERT_EQ(restored.restoreState(state), 1);
    EXPECT_EQ(objectElement(restored), element);
}
