// The built-in water and volume programs, drawn by the engine through OpenGL on llvmpipe over a
// lit floor: each object alone, seen from outside and from inside, equals numpy's model of its
// program (fog_model.py) blended over the picture of the same view without it, at every pixel
// away from the edges where the model's answer changes: the water's surface in the ambient
// light with Fresnel's term, flat and under four waves at two game times (the model's rays meet
// the raised surface; the two pictures differ where the waves move), the fog below the water
// from its surface or the near plane to the floor's depth, the fog of a box and of an ellipsoid
// along the view rays inside them, the glow around a rectangle and the slices of a beam.

#include "objects/Object.h"
#include "objects/ObjectWaterBase.h"
#include "tests/render/scene/SceneEngine.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
    // The game time of the water's waves (FOG_WAVES); below 0 the water is flat.
    float wave_time = -1.0f;
};

using FogModel = std::vector<std::string>;

// The models' kinds and values: tests/data/lights/fog.mat's colours, the world's places.
const FogModel FOG_SURFACE = {"surface", "1", "0.2", "0.6", "0.9", "0.5", "0.5", "0.4", "0.3"};
const FogModel FOG_WAVY_SURFACE = {"waves", "1", "0.2", "0.6", "0.9", "0.5", "0.5", "0.4", "0.3"};
const FogModel FOG_UNDERWATER = {"water", "1", "0.1", "0.5", "0.3", "0.4"};

// Four waves (kx, ky, omega, amplitude), their slopes together at most 0.1: the camera of the
// wave cases looks down at the water more steeply than twice that over most of the picture, so
// that no crest hides a trough, and at a grazing enough angle that Fresnel's term follows the
// slopes closely.
const vec4 FOG_WAVES[] = {vec4(0.8f, 0.6f, 2.0f, 0.02f), vec4(0.3f, -0.95f, 3.0f, 0.01f),
                          vec4(-0.6f, 0.8f, 1.5f, 0.013f), vec4(0.0f, 1.0f, 2.5f, 0.004f)};
const vec3 FOG_WAVES_EYE = vec3(0.0f, -7.0f, 3.0f);
const vec3 FOG_WAVES_TARGET = vec3(0.0f, 0.0f, 0.5f);
// The pixels that the waves change between their two times, at least.
const int FOG_WAVES_MOVED = FOG_WIDTH * FOG_HEIGHT / 8;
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
    {"waves at 0.5 s", FOG_WATER, 0, FOG_WAVES_EYE, FOG_WAVES_TARGET, FOG_WAVY_SURFACE, 0.5f},
    {"waves at 1.3 s", FOG_WATER, 0, FOG_WAVES_EYE, FOG_WAVES_TARGET, FOG_WAVY_SURFACE, 1.3f},
};

std::string fogNumber(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// The water's waves and the game time, held still, for the case: its waves or none. The frame
// that sees the water lists it for the next one, whose flush of it turns its materials' "waves"
// state over to the waves it has now, before the picture is drawn.
void setFogWaves(const FogCase &c) {
    auto *water = static_cast<ObjectWaterBase *>(Node::getNode(FOG_WATER));
    for (int i = 0; i < 4; i++)
        water->setWave(i, c.wave_time >= 0.0f ? FOG_WAVES[i] : vec4(0.0f));
    engine_globals.game->setScale(0.0f);
    engine_globals.game->setTime(std::max(c.wave_time, 0.0f));
}

// The time and the waves' numbers, for the model's arguments.
void addFogWaves(const FogCase &c, std::vector<std::string> &args) {
    args.push_back(fogNumber(c.wave_time));
    for (const vec4 &wave : FOG_WAVES) {
        for (float v : {wave.x, wave.y, wave.z, wave.w})
            args.push_back(fogNumber(v));
    }
}

// The pixels of two pictures of the same size whose channels differ by more than 3.
int fogMovedPixels(const Image &first, const Image &second) {
    int moved = 0;
    const unsigned char *a = first.getPixels(), *b = second.getPixels();
    for (int i = 0; i < first.getWidth() * first.getHeight(); i++) {
        bool differs = false;
        for (int channel = 0; channel < 3; channel++)
            differs |= std::abs(a[i * 3 + channel] - b[i * 3 + channel]) > 3;
        moved += differs;
    }
    return moved;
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
    std::vector<Image> wavy;
    for (const FogCase &c : FOG_CASES) {
        SCOPED_TRACE(c.name);
        scene.look(c.eye, c.target, FOG_FOV);
        setFogWaves(c);
        showFogObject(c, true);
        Image shown = scene.picture();
        std::string picture = scene.save(shown, "fog");
        if (c.wave_time >= 0.0f)
            wavy.push_back(std::move(shown));
        showFogObject(c, false);
        std::string base = scene.save(scene.picture(), "base");
        std::vector<std::string> args = {"/usr/bin/python3", FOG_MODEL_SCRIPT, picture, base, world,
                                         fogNumber(FOG_FOV)};
        for (float v : {c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z})
            args.push_back(fogNumber(v));
        args.insert(args.end(), c.model.begin(), c.model.end());
        if (c.wave_time >= 0.0f)
            addFogWaves(c, args);
        ProcessResult result = runProgram(args, {.errors_too = true});
        ASSERT_EQ(result.status, 0) << result.output;
        std::istringstream verdict(result.output);
        int wrong = -1, largest = -1, compared = 0;
        ASSERT_TRUE(verdict >> wrong >> largest >> compared) << result.output;
        EXPECT_GT(compared, FOG_WIDTH * FOG_HEIGHT / 2);
        EXPECT_EQ(wrong, 0) << "pixels off by more than 3; the largest difference " << largest;
    }
    ASSERT_EQ(wavy.size(), 2u);
    EXPECT_GE(fogMovedPixels(wavy[0], wavy[1]), FOG_WAVES_MOVED) << "the waves move";
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

} // namespace
