// Spacers over grass, drawn by the engine through OpenGL on llvmpipe: the switch table's field of
// grass seen from above, with the spacer box over its right half's middle on and off. Which
// pixels show the ground inside the spacer or well outside it comes from the camera's own
// projection of the ground plane.

#include "render/core/Render.h"
#include "tests/render/scene/SceneEngine.h"
#include "world/WorldSpacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

const int SPACER_SIZE = 64;
const vec3 SPACER_EYE(0.0f, -1.0f, 14.0f);
const vec3 SPACER_TARGET(0.0f, 0.0f, 0.0f);
const float SPACER_FOV = 45.0f;
const vec3 SPACER_CENTER(2.0f, 0.0f, 0.0f);

// The nodes of switches.world.
const int SPACER_GRASS = 28;
const int SPACER_SPACER = 29;

// The ground point z = 0 whose projection is the pixel's centre.
vec3 spacerGround(int x, int y) {
    mat4 iview = inverse4(lookAt(SPACER_EYE, SPACER_TARGET, vec3(0.0f, 0.0f, 1.0f)));
    float half = std::tan(SPACER_FOV * 0.5f * MATH_DEG2RAD);
    float sx = ((float(x) + 0.5f) / SPACER_SIZE * 2.0f - 1.0f) * half;
    float sy = (1.0f - (float(y) + 0.5f) / SPACER_SIZE * 2.0f) * half;
    vec3 ray = iview * vec3(sx, sy, -1.0f) - SPACER_EYE;
    return SPACER_EYE + ray * (-SPACER_EYE.z / ray.z);
}

bool spacerSame(const Image &a, const Image &b, int x, int y) {
    size_t at = (size_t(y) * SPACER_SIZE + x) * 3;
    return std::memcmp(a.getPixels() + at, b.getPixels() + at, 3) == 0;
}

/* Where the ground lies within 0.75 units of the spacer's centre (the box is 3 by 3), the grass is
 * cut away: the picture is the one without grass, though the uncut grass covers much of it.
 * Where it lies 2.5 units or more from the centre on either axis, the picture is the uncut one.
 * A spacer whose mask shares no bit with the grass's cuts nothing.
 */
TEST(SceneSpacer, ASpacerCutsTheGrassItHolds) {
    SceneEngine scene("lights/switches", SPACER_SIZE, SPACER_SIZE);
    ASSERT_TRUE(scene.loaded());
    scene.look(SPACER_EYE, SPACER_TARGET, SPACER_FOV);
    auto *spacer = dynamic_cast<WorldSpacer *>(Node::getNode(SPACER_SPACER));
    ASSERT_NE(spacer, nullptr);
    engine_globals.render->setAmbientColor(vec4(0.5f, 0.5f, 0.5f, 1.0f));
    Image bare = scene.picture();
    Node::getNode(SPACER_GRASS)->setEnabled(1);
    Image grass = scene.picture();
    spacer->setEnabled(1);
    Image cut = scene.picture();
    spacer->setSpacerMask(2);
    Image other = scene.picture();
    int inside = 0, covered = 0, kept = 0, outside = 0, changed = 0, masked = 0;
    for (int y = 0; y < SPACER_SIZE; y++) {
        for (int x = 0; x < SPACER_SIZE; x++) {
            vec3 d = spacerGround(x, y) - SPACER_CENTER;
            masked += !spacerSame(other, grass, x, y);
            if (std::fabs(d.x) < 0.75f && std::fabs(d.y) < 0.75f) {
                inside++;
                covered += !spacerSame(grass, bare, x, y);
                kept += !spacerSame(cut, bare, x, y);
            } else if (std::fabs(d.x) >= 2.5f || std::fabs(d.y) >= 2.5f) {
                outside++;
                changed += !spacerSame(cut, grass, x, y);
            }
        }
    }
    ASSERT_GT(inside, 20);
    EXPECT_GT(covered, inside / 3);
    EXPECT_EQ(kept, 0);
    EXPECT_GT(outside, SPACER_SIZE * SPACER_SIZE / 2);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(masked, 0);
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

} // namespace
