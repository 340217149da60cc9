// The built-in water and volume programs, drawn by the engine through OpenGL on llvmpipe over a
// lit floor: each object alone, seen from outside and from inside, equals numpy's model of its
// program (fog_model.py) blended over the picture of the same view without it, at every pixel
// away from the edges where the model's answer changes: the water's surface in the ambient
// light with Fresnel's term, the fog below the water from its surface or the near plane to the
// floor's depth, the fog of a box and of an ellipsoid along the view rays inside them, the glow
// around a rectangle and the slices of a beam.

#include "objects/Object.h"
#include "tests/render/scene/SceneEngine.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const int FOG_WIDTH = 64;
const int FOG_HEIGHT = 48;
const float FOG_FOV = 60.0f;
const vec4 FOG_AMBIENT = vec4(0.5f, 0.4f, 0.3f, 1.0f);

// The nodes of tests/data/lights/fog.world: the water, the box, the ellipsoid, the glow and the
// beam (the floor stays).
const int FOG_WATER = 2;
const int FOG_OBJECTS[] = {FOG_WATER, 3, 4, 5, 6};

struct FogCase {
    const char *name;
    int node;
    // The water's surface drawn alone (0: "surface", 1: "volume"); -1 for the volumes.
    int water_surface;
    vec3 eye, target;
    std::vector<std::string> model;
};

using FogModel = std::vector<std::string>;

// The models' kinds and values: tests/data/lights/fog.mat's colours, the world's places.
const FogModel FOG_SURFACE = {"surface", "1", "0.2", "0.6", "0.9", "0.5", "0.5", "0.4", "0.3"};
const FogModel FOG_UNDERWATER = {"water", "1", "0.1", "0.5", "0.3", "0.4"};
const FogModel FOG_BOX = {"box", "0.5", "0", "1", "3", "2", "2", "0.9", "0.7", "0.2", "0.6"};
const FogModel FOG_ELLIPSOID = {"ellipsoid", "-0.5", "0.5", "0.8", "2",  "1.5",
                                "1",         "0.9",  "0.7", "0.2", "0.6"};
const FogModel FOG_GLOW = {"glow", "0", "0", "2", "2", "1", "1", "0.3", "0.5", "0.9", "0.4"};
const FogModel FOG_BEAM = {"beam", "-2",  "0",   "2",   "0.2", "4",
                           "30",   "0.5", "0.3", "0.5", "0.9", "0.4"};

// name, node, water surface, eye, target, model.
const FogCase FOG_CASES[] = {
    {"water surface", FOG_WATER, 0, vec3(0.0f, -6.0f, 5.0f), vec3(0.0f, 0.0f, 0.5f), FOG_SURFACE},
    {"water from above", FOG_WATER, 1, vec3(0.0f, -6.0f, 5.0f), vec3(0.0f, 0.0f, 0.5f),
     FOG_UNDERWATER},
    {"water from below", FOG_WATER, 1, vec3(0.0f, -6.0f, 0.6f), vec3(0.0f, 0.0f, 0.2f),
     FOG_UNDERWATER},
    {"box", 3, -1, vec3(1.0f, -7.0f, 4.0f), vec3(0.0f, 0.0f, 0.8f), FOG_BOX},
    {"box from inside", 3, -1, vec3(0.2f, -0.5f, 1.5f), vec3(0.5f, 3.0f, 0.2f), FOG_BOX},
    {"ellipsoid", 4, -1, vec3(-3.0f, -6.0f, 4.0f), vec3(-0.5f, 0.5f, 0.5f), FOG_ELLIPSOID},
    {"ellipsoid from inside", 4, -1, vec3(-0.8f, 0.2f, 1.2f), vec3(1.5f, 2.0f, 0.4f),
     FOG_ELLIPSOID},
    {"glow", 5, -1, vec3(0.0f, -8.0f, 2.0f), vec3(0.0f, 0.0f, 2.0f), FOG_GLOW},
    {"beam", 6, -1, vec3(0.0f, -8.0f, 2.5f), vec3(0.0f, 0.0f, 2.0f), FOG_BEAM},
};

std::string fogNumber(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Shows the case's object alone (of the water, the one surface) or none of them.
void showFogObject(const FogCase &c, bool shown) {
    for (int id : FOG_OBJECTS)
        Node::getNode(id)->setEnabled(shown && id == c.node);
    if (c.water_surface >= 0) {
        auto *water = static_cast<Object *>(Node::getNode(c.node));
        for (int surface = 0; surface < 2; surface++)
            water->setEnabled(surface == c.water_surface, surface);
    }
}

TEST(SceneFog, TheWaterAndVolumeProgramsDrawTheModelsFog) {
    SceneEngine scene("lights/fog", FOG_WIDTH, FOG_HEIGHT);
    ASSERT_TRUE(scene.loaded());
    scene.console("render_use_environment 0");
    engine_globals.render->setAmbientColor(FOG_AMBIENT);
    const std::string world = scene.folder + "data/lights/fog.world";
    for (const FogCase &c : FOG_CASES) {
        SCOPED_TRACE(c.name);
        scene.look(c.eye, c.target, FOG_FOV);
        showFogObject(c, true);
        std::string picture = scene.save(scene.picture(), "fog");
        showFogObject(c, false);
        std::string base = scene.save(scene.picture(), "base");
        std::vector<std::string> args = {"/usr/bin/python3", FOG_MODEL_SCRIPT, picture, base,
                                         world, fogNumber(FOG_FOV)};
        for (float v : {c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z})
            args.push_back(fogNumber(v));
        args.insert(args.end(), c.model.begin(), c.model.end());
        ProcessResult result = runProgram(args, {.errors_too = true});
        ASSERT_EQ(result.status, 0) << result.output;
        std::istringstream verdict(result.output);
        int wrong = -1, largest = -1, compared = 0;
        ASSERT_TRUE(verdict >> wrong >> largest >> compared) << result.output;
        EXPECT_GT(compared, FOG_WIDTH * FOG_HEIGHT / 2);
        EXPECT_EQ(wrong, 0) << "pixels off by more than 3; the largest difference " << largest;
    }
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

} // namespace
