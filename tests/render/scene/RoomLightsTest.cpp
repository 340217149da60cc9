// The render room of data/core_render through OpenGL on llvmpipe, as its camera sees it: each
// of its lights alone, deferred and forward, with its shadows, lights the room, and the stain
// decal covers the floor under it wholly, without streaks of the bare floor, wherever the camera
// flies along its view.

#include "tests/render/scene/SceneEngine.h"
#include "world/Light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int ROOM_WIDTH = 160;
const int ROOM_HEIGHT = 120;
const vec3 ROOM_EYE(0.0f, -9.0f, 4.0f);
const vec3 ROOM_TARGET(0.0f, 1.0f, 1.0f);
const float ROOM_FOV = 60.0f;

// The room's nodes by their ids in core_render.world.
const int ROOM_SUN = 1006;
const int ROOM_LAMP = 1007;
const int ROOM_GLOW = 1008;
const int ROOM_TORCH = 1009;
const int ROOM_PROBE = 1010;
const int ROOM_LIGHTS[] = {ROOM_SUN, ROOM_LAMP, ROOM_GLOW, ROOM_TORCH, ROOM_PROBE};

// A pixel's brightness: the mean of its channels.
float roomBrightness(const Image &image, int x, int y) {
    const unsigned char *p = image.getPixels() + (size_t(y) * image.getWidth() + x) * 3;
    return (float(p[0]) + float(p[1]) + float(p[2])) / 3.0f;
}

class RoomLights : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.loaded());
        scene.look(ROOM_EYE, ROOM_TARGET, ROOM_FOV);
    }

    // Only the light of that id on (none for 0).
    void only(int id) {
        for (int light : ROOM_LIGHTS)
            Node::getNode(light)->setEnabled(light == id);
    }

    SceneEngine scene{"core_render/core_render", ROOM_WIDTH, ROOM_HEIGHT};
};

/* Each light alone, its shadows on, makes a good part of the view (a twentieth at the least:
 * the spot light of radius 4 lights the least) brighter than the room without lights by more
 * than 8 levels of 255, whether the light is drawn deferred or forward (the probe has no such
 * switch).
 */
TEST_F(RoomLights, EachLightAloneLightsTheRoom) {
    only(0);
    Image dark = scene.picture();
    for (int id : ROOM_LIGHTS) {
        auto *light = dynamic_cast<Light *>(Node::getNode(id));
        for (int deferred = 1; deferred >= (light != nullptr ? 0 : 1); deferred--) {
            SCOPED_TRACE(std::string(Node::getNode(id)->getName()) +
                         (deferred ? " deferred" : " forward"));
            only(id);
            if (light != nullptr)
                light->setDeferred(deferred);
            Image lit = scene.picture();
            int brighter = 0;
            for (int y = 0; y < ROOM_HEIGHT; y++) {
                for (int x = 0; x < ROOM_WIDTH; x++)
                    brighter += roomBrightness(lit, x, y) > roomBrightness(dark, x, y) + 8.0f;
            }
            EXPECT_GT(brighter, ROOM_WIDTH * ROOM_HEIGHT / 20);
        }
    }
}

// The floor point a pixel's centre shows, on the plane z = 0, by a camera of the room's field of
// view at the eye looking along the direction.
vec3 roomFloorPoint(const vec3 &eye, const vec3 &forward, int x, int y) {
    vec3 right = normalize(cross(forward, vec3(0.0f, 0.0f, 1.0f)));
    vec3 up = cross(right, forward);
    float half = std::tan(ROOM_FOV * 0.5f * MATH_DEG2RAD);
    float sx = ((float(x) + 0.5f) / ROOM_WIDTH * 2.0f - 1.0f) * half * ROOM_WIDTH / ROOM_HEIGHT;
    float sy = (1.0f - (float(y) + 0.5f) / ROOM_HEIGHT * 2.0f) * half;
    vec3 ray = forward + right * sx + up * sy;
    return eye + ray * (-eye.z / ray.z);
}

/* Where the room's camera flies forward from its start (as W moves it, along its view), in
 * units: the start and the places at which the stain's two triangles and the floor's round one
 * plane's depth apart by more than a step of the depth buffer, which an offset of that one step
 * alone drew as streaks of bare floor across the stain (from 3.4 units on, with W held for about
 * three seconds). The depth rounds that far apart by a part of its slope, at exact eyes only:
 * these are the eyes as floats.
 */
const float STAIN_FLIGHT[] = {0.0f,        3.4499979f,  6.05000496f, 6.15000534f, 6.9000082f,
                              7.05000877f, 7.15000916f, 7.30000973f, 7.35000992f, 7.85001183f};

/* The stain's pieces cover the floor's square |x|, |y| < 1.73 (the decal's projection from 3
 * units above, 60 degrees wide). Well inside it (and clear of the mirror ball behind it), every
 * pixel under the sun differs from the same pixel with the decal passes skipped: where the
 * pieces' depth and the floor's round apart, the bare floor would show through in streaks.
 */
TEST_F(RoomLights, TheStainCoversTheFloorUnderItAlongTheFlight) {
    only(ROOM_SUN);
    auto *sun = dynamic_cast<Light *>(Node::getNode(ROOM_SUN));
    ASSERT_NE(sun, nullptr);
    const vec3 forward = normalize(ROOM_TARGET - ROOM_EYE);
    for (float flight : STAIN_FLIGHT) {
        const vec3 eye = ROOM_EYE + forward * flight;
        scene.look(eye, eye + forward, ROOM_FOV);
        for (int deferred = 1; deferred >= 0; deferred--) {
            SCOPED_TRACE(std::to_string(flight) + (deferred ? " deferred" : " forward"));
            sun->setDeferred(deferred);
            scene.console("render_skip_decal_ambient 0 && render_skip_decal_light 0");
            Image stained = scene.picture();
            scene.console("render_skip_decal_ambient 1 && render_skip_decal_light 1");
            Image bare = scene.picture();
            int inside = 0, uncovered = 0;
            for (int y = 0; y < ROOM_HEIGHT; y++) {
                for (int x = 0; x < ROOM_WIDTH; x++) {
                    vec3 p = roomFloorPoint(eye, forward, x, y);
                    if (std::fabs(p.x) > 1.4f || p.y < -1.4f || p.y > 0.6f)
                        continue;
                    inside++;
                    uncovered += std::fabs(roomBrightness(stained, x, y) -
                                           roomBrightness(bare, x, y)) < 4.0f;
                }
            }
            EXPECT_GT(inside, 200);
            EXPECT_EQ(uncovered, 0);
        }
    }
    scene.console("render_skip_decal_ambient 0 && render_skip_decal_light 0");
}

} // namespace
