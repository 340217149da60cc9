// The built-in sky programs, drawn by the engine through OpenGL on llvmpipe: a spherical sky
// alone, seen towards the horizon and towards the zenith, equals numpy's model of the programs
// (sky_model.py: the horizon colour blended towards the zenith colour by the sine of each
// pixel's elevation) at every pixel.

#include "tests/render/scene/SceneEngine.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const int SKY_SIZE = 48;
const float SKY_FOV = 70.0f;
// The colours of tests/data/lights/sky.mat.
const char *const SKY_COLOURS[] = {"0.9", "0.2", "0.1", "0.1", "0.3", "0.9"};

struct SkyView {
    const char *name;
    vec3 eye, target;
};

const SkyView SKY_VIEWS[] = {
    {"horizon", vec3(0.0f, 0.0f, 1.0f), vec3(5.0f, 1.0f, 1.5f)},
    {"zenith", vec3(0.0f, 0.0f, 1.0f), vec3(0.5f, 0.2f, 5.0f)},
};

std::string skyNumber(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

TEST(SceneSky, TheSkyProgramsDrawTheModelsGradient) {
    SceneEngine scene("lights/sky", SKY_SIZE, SKY_SIZE);
    ASSERT_TRUE(scene.loaded());
    for (const SkyView &view : SKY_VIEWS) {
        SCOPED_TRACE(view.name);
        scene.look(view.eye, view.target, SKY_FOV);
        std::string picture = scene.save(scene.picture(), view.name);
        std::vector<std::string> args = {"/usr/bin/python3", SKY_MODEL_SCRIPT, picture,
                                         skyNumber(SKY_FOV)};
        for (float v :
             {view.eye.x, view.eye.y, view.eye.z, view.target.x, view.target.y, view.target.z})
            args.push_back(skyNumber(v));
        args.insert(args.end(), std::begin(SKY_COLOURS), std::end(SKY_COLOURS));
        ProcessResult result = runProgram(args, {.errors_too = true});
        ASSERT_EQ(result.status, 0) << result.output;
        std::istringstream verdict(result.output);
        int wrong = -1, largest = -1;
        ASSERT_TRUE(verdict >> wrong >> largest) << result.output;
        EXPECT_EQ(wrong, 0) << "pixels off by more than 2; the largest difference " << largest;
    }
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

} // namespace
