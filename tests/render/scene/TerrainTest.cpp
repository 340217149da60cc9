// A flat terrain drawn by the engine through OpenGL on llvmpipe with the built-in terrain
// programs, deferred, seen from above. In the render's ambient light alone every pixel of it is
// its white surface in that light, as the arithmetic of the ambient pass gives it (the deferred
// buffers holding no light and no occlusion). Under each forward light (omni, projected,
// world) it is the picture of a mesh floor of the same shading where the terrain lies, the mesh
// programs being the ones the light table checks against numpy. The terrain binds its own
// textures to the low units as it draws, which the render's textures must stay clear of.

#include "editor/Editor.h"
#include "math/Transform.h"
#include "objects/ObjectTerrain.h"
#include "tests/render/scene/SceneEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int TERRAIN_SIZE = 32;
const vec4 TERRAIN_AMBIENT = vec4(0.5f, 0.4f, 0.3f, 1.0f);
// The nodes of tests/data/lights/terrain.world: the floor and the forward lights.
const int TERRAIN_FLOOR = 1;
const int TERRAIN_LIGHTS[] = {2, 3, 4};

// The engine on the terrain test's scene with a flat terrain of 12.8 units square whose surface
// lies where the floor's top does, in the ambient light, the camera above both.
class SceneTerrain : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.loaded());
        scene.console("render_use_environment 0");
        engine_globals.render->setAmbientColor(TERRAIN_AMBIENT);
        terrain = new ObjectTerrain();
        ASSERT_EQ(engine_globals.editor->addNode(terrain), 1);
        ASSERT_EQ(terrain->create(257, 257, 0.05f, 1.0f), 1);
        terrain->setMaterial("terrain_plain", "*");
        terrain->setWorldTransform(translate(vec3(-6.4f, -6.4f, 0.0f)));
        scene.look(vec3(0.0f, -1.0f, 5.0f), vec3(0.0f, 0.0f, 0.0f), 60.0f);
    }
    void TearDown() override {
        if (terrain != nullptr)
            EXPECT_EQ(engine_globals.editor->removeNode(terrain), 1);
        EXPECT_EQ(scene.problems(), std::vector<std::string>{});
    }

    // The picture of the terrain alone, or of the floor alone.
    Image picture(bool of_terrain) {
        terrain->setEnabled(of_terrain);
        Node::getNode(TERRAIN_FLOOR)->setEnabled(!of_terrain);
        return scene.picture();
    }

    SceneEngine scene{"lights/terrain", TERRAIN_SIZE, TERRAIN_SIZE};
    ObjectTerrain *terrain = nullptr;
};

// The channels of the two pictures that differ by more than 2.
int differingChannels(const Image &a, const Image &b) {
    int wrong = 0;
    for (int i = 0; i < TERRAIN_SIZE * TERRAIN_SIZE * 3; i++)
        wrong += std::abs(int(a.getPixels()[i]) - int(b.getPixels()[i])) > 2;
    return wrong;
}

TEST_F(SceneTerrain, AFlatTerrainShowsItsSurfaceInTheAmbientLight) {
    Image shown = picture(true);
    const unsigned char *pixels = shown.getPixels();
    int wrong = 0;
    for (int i = 0; i < TERRAIN_SIZE * TERRAIN_SIZE; i++) {
        for (int c = 0; c < 3; c++) {
            int expected = int(TERRAIN_AMBIENT[c] * 255.0f + 0.5f);
            wrong += std::abs(int(pixels[i * 3 + c]) - expected) > 2;
        }
    }
    EXPECT_EQ(wrong, 0) << "channels off the ambient colour by more than 2, first pixel "
                        << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]);
}

TEST_F(SceneTerrain, EachForwardLightLightsTheTerrainAsTheMeshFloor) {
    const Image ambient = picture(true);
    for (int light : TERRAIN_LIGHTS) {
        SCOPED_TRACE(light);
        Node::getNode(light)->setEnabled(1);
        Image lit = picture(true);
        Image floor = picture(false);
        Node::getNode(light)->setEnabled(0);
        EXPECT_GT(differingChannels(lit, ambient), TERRAIN_SIZE * TERRAIN_SIZE / 4) << "lit";
        EXPECT_EQ(differingChannels(lit, floor), 0);
    }
}

} // namespace
