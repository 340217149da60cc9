// The render room of data/core_render drawn with the window multisampled: the deferred buffers
// are then multisampled textures, which every pass that reads them must read sample by sample.
// Each of the room's lights alone gives the picture it gives without multisampling, but at the
// edges of what it shows, where the samples smooth the steps.

#include "tests/render/scene/SceneEngine.h"
#include "world/Light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int MSAA_WIDTH = 96;
const int MSAA_HEIGHT = 72;

// The room's lights by their ids in core_render.world: the sun (world light), the lamp (omni),
// the glow (spot), the torch (projected) and the probe.
const int MSAA_LIGHTS[] = {1006, 1007, 1008, 1009, 1010};

int msaaChannel(const Image &image, int x, int y, int c) {
    return image.getPixels()[(size_t(y) * image.getWidth() + x) * 3 + c];
}

// The largest difference of a channel between the pixel and those within two pixels of it:
// the samples of a pixel may see what lies that near.
int msaaEdge(const Image &image, int x, int y) {
    int step = 0;
    for (int dy = -2; dy <= 2; dy++) {
        for (int dx = -2; dx <= 2; dx++) {
            int nx = std::clamp(x + dx, 0, image.getWidth() - 1);
            int ny = std::clamp(y + dy, 0, image.getHeight() - 1);
            for (int c = 0; c < 3; c++)
                step = std::max(
                    step, std::abs(msaaChannel(image, nx, ny, c) - msaaChannel(image, x, y, c)));
        }
    }
    return step;
}

// The room under each light alone (deferred where the light can be), with no program or OpenGL
// error in the log.
std::vector<Image> msaaPictures(int multisample) {
    SceneEngine scene("core_render/core_render", MSAA_WIDTH, MSAA_HEIGHT, multisample);
    std::vector<Image> pictures;
    if (!scene.loaded()) {
        ADD_FAILURE() << "the room did not load";
        return pictures;
    }
    scene.look(vec3(0.0f, -9.0f, 4.0f), vec3(0.0f, 1.0f, 1.0f), 60.0f);
    for (int id : MSAA_LIGHTS) {
        for (int other : MSAA_LIGHTS)
            Node::getNode(other)->setEnabled(other == id);
        if (auto *light = dynamic_cast<Light *>(Node::getNode(id)))
            light->setDeferred(1);
        pictures.push_back(scene.picture());
    }
    EXPECT_EQ(scene.problems(), std::vector<std::string>{}) << "multisample " << multisample;
    return pictures;
}

/* The 4-sample picture differs from the plain one by less than two levels on the mean, and by
 * more than 16 levels only at an edge of the plain picture (a step of 24 levels or more nearby),
 * there by at most that step. (A sample's depth is read at the pixel's centre, so a light may
 * differ by a few levels inside a surface.) A pass that read a multisampled buffer as a plain
 * texture would read nothing there: the lights would vanish, or the picture go black.
 */
TEST(RoomMultisample, EachLightGivesThePlainPicture) {
    std::vector<Image> plain = msaaPictures(0);
    std::vector<Image> smooth = msaaPictures(2);
    ASSERT_EQ(plain.size(), std::size(MSAA_LIGHTS));
    ASSERT_EQ(smooth.size(), plain.size());
    for (size_t i = 0; i < plain.size(); i++) {
        SCOPED_TRACE("light " + std::to_string(MSAA_LIGHTS[i]));
        long total = 0;
        int off = 0;
        for (int y = 0; y < MSAA_HEIGHT; y++) {
            for (int x = 0; x < MSAA_WIDTH; x++) {
                int edge = msaaEdge(plain[i], x, y);
                int allowed = edge < 24 ? 16 : edge;
                for (int c = 0; c < 3; c++) {
                    int difference =
                        std::abs(msaaChannel(plain[i], x, y, c) - msaaChannel(smooth[i], x, y, c));
                    total += difference;
                    off += difference > allowed;
                }
            }
        }
        EXPECT_LT(double(total) / (MSAA_WIDTH * MSAA_HEIGHT * 3), 2.0);
        EXPECT_EQ(off, 0);
    }
}

} // namespace
