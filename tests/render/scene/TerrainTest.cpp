// A terrain drawn by the engine through OpenGL on llvmpipe with the built-in terrain programs,
// deferred, with no light but the render's ambient colour: seen from above, every pixel of it
// is its white surface in that ambient light, as numpy's arithmetic of the ambient pass gives
// it (the deferred buffers holding no light and no occlusion). The terrain binds its own
// textures to the low units as it draws, which the deferred buffers must stay clear of.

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

TEST(SceneTerrain, AFlatTerrainShowsItsSurfaceInTheAmbientLight) {
    SceneEngine scene("lights/terrain", TERRAIN_SIZE, TERRAIN_SIZE);
    ASSERT_TRUE(scene.loaded());
    scene.console("render_use_environment 0");
    engine_globals.render->setAmbientColor(TERRAIN_AMBIENT);
    auto *terrain = new ObjectTerrain();
    ASSERT_EQ(engine_globals.editor->addNode(terrain), 1);
    ASSERT_EQ(terrain->create(257, 257, 0.05f, 1.0f), 1);
    terrain->setMaterial("terrain_plain", "*");
    terrain->setWorldTransform(translate(vec3(-6.4f, -6.4f, 0.0f)));
    scene.look(vec3(0.0f, -1.0f, 5.0f), vec3(0.0f, 0.0f, 0.0f), 60.0f);
    scene.frames(10);
    Image picture = scene.picture();
    ASSERT_EQ(engine_globals.editor->removeNode(terrain), 1);
    const unsigned char *pixels = picture.getPixels();
    int wrong = 0;
    for (int i = 0; i < TERRAIN_SIZE * TERRAIN_SIZE; i++) {
        for (int c = 0; c < 3; c++) {
            int expected = int(TERRAIN_AMBIENT[c] * 255.0f + 0.5f);
            wrong += std::abs(int(pixels[i * 3 + c]) - expected) > 2;
        }
    }
    EXPECT_EQ(wrong, 0) << "channels off the ambient colour by more than 2, first pixel "
                        << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]);
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

} // namespace
