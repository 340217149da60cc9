// The light table: every kind of light alone over a small scene of a floor and two boxes
// (tests/data/lights), drawn by the engine through OpenGL on llvmpipe, deferred and forward,
// with its shadows, from above, beside and behind the boxes; the omni light at each shader
// quality (a cube map below the highest, a six-layer array at it), and an omni light as the
// render room's lamp is, with every light's defaults and a highlight. A ray cast in numpy
// (light_table.py) checks each picture:
// - the light adds light wherever it reaches the floor unshadowed;
// - the floor pixels it shadows are those the boxes hide from it, away from the shadows'
//   edges, where the map's filter and bias move the line by a texel;
// - its deferred and forward pictures show the same light.

#include "tests/render/scene/SceneEngine.h"
#include "tests/support/Process.h"
#include "world/Light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int TABLE_WIDTH = 160;
const int TABLE_HEIGHT = 120;
const vec3 TABLE_EYE(0.0f, -11.0f, 8.0f);
const vec3 TABLE_TARGET(0.0f, 0.5f, 0.0f);
const float TABLE_FOV = 45.0f;

// Where a case puts the light: its position, or for a world light the direction towards it.
struct TablePlacement {
    const char *name;
    vec3 position;
};

const std::vector<TablePlacement> TABLE_PLACEMENTS = {
    {"above", vec3(-2.5f, 3.0f, 5.0f)},
    {"beside", vec3(7.0f, 0.5f, 2.5f)},
    {"behind", vec3(-0.5f, 6.0f, 3.0f)},
};

// The same sides nearer the boxes, for a light whose radius would leave their shadows out.
const std::vector<TablePlacement> TABLE_NEAR_PLACEMENTS = {
    {"above", vec3(-2.5f, 3.0f, 5.0f)},
    {"beside", vec3(4.5f, 0.5f, 2.5f)},
    {"behind", vec3(-0.5f, 3.5f, 3.0f)},
};

// A light of the scene (its case name, its kind as the oracle reads it, its node id and radius
// there), the shader qualities it is drawn at, whether it casts shadows (spot lights never do),
// where it is placed and whether it adds a highlight to the floor.
struct TableLight {
    const char *name;
    const char *kind;
    int id;
    float radius;
    std::vector<int> qualities;
    bool shadows;
    const std::vector<TablePlacement> *placements = &TABLE_PLACEMENTS;
    bool highlight = false;
};

void PrintTo(const TableLight &light, std::ostream *out) {
    *out << light.name;
}

// The projected light looks at the scene's centre through a square of 90 degrees.
const vec3 PROJ_TARGET(0.0f, 0.5f, 0.0f);
const float PROJ_FOV = 90.0f;

// The light's transform for the placement: the world light's z axis points towards it, the
// projected light looks at the scene's centre, the others stand there.
mat4 tableLightTransform(const TableLight &light, const vec3 &position) {
    if (std::string(light.kind) == "world") {
        vec3 z = normalize(position);
        vec3 x = normalize(cross(vec3(0.0f, 0.0f, 1.0f), z));
        if (length(cross(vec3(0.0f, 0.0f, 1.0f), z)) < 1e-3f)
            x = vec3(1.0f, 0.0f, 0.0f);
        vec3 y = cross(z, x);
        mat4 m = mat4_identity;
        m.setColumn3(0, x);
        m.setColumn3(1, y);
        m.setColumn3(2, z);
        return m;
    }
    if (std::string(light.kind) == "proj")
        return inverse4(lookAt(position, PROJ_TARGET, vec3(0.0f, 0.0f, 1.0f)));
    return translate(position);
}

// The case's light as the oracle reads it: kind, then its numbers.
std::string tableLightLine(const TableLight &light, const vec3 &p) {
    const float radius = light.radius;
    std::ostringstream line;
    line << light.kind << " " << p.x << " " << p.y << " " << p.z;
    if (std::string(light.kind) == "proj")
        line << " " << PROJ_TARGET.x << " " << PROJ_TARGET.y << " " << PROJ_TARGET.z << " "
             << radius << " " << PROJ_FOV;
    else if (std::string(light.kind) != "world")
        line << " " << radius;
    return line.str();
}

// What the oracle printed for a case: the compared, shadowed, wrong, well-reached and dark
// pixel counts.
struct TableVerdict {
    int compared = 0;
    int shadowed = 0;
    int wrong = 0;
    int reached = 0;
    int dark = 0;
    int dimmed = 0;
};

// And for a pair of a light's deferred and forward pictures: the differences of their light.
struct TablePair {
    double mean = 0.0;
    double p99 = 0.0;
    double max = 0.0;
};

class LightTable : public testing::TestWithParam<TableLight> {};

TEST_P(LightTable, EachLightAloneLightsAndShadowsTheFloorAsTheRayCastSays) {
    const TableLight &light = GetParam();
    SceneEngine scene("lights/lights", TABLE_WIDTH, TABLE_HEIGHT);
    ASSERT_TRUE(scene.loaded());
    scene.look(TABLE_EYE, TABLE_TARGET, TABLE_FOV);
    auto *node = dynamic_cast<Light *>(Node::getNode(light.id));
    ASSERT_NE(node, nullptr);

    std::ostringstream input;
    input << "scene " << scene.folder << "data/lights/lights.world " << TABLE_WIDTH << " "
          << TABLE_HEIGHT << " " << TABLE_FOV << " " << TABLE_EYE.x << " " << TABLE_EYE.y << " "
          << TABLE_EYE.z << " " << TABLE_TARGET.x << " " << TABLE_TARGET.y << " "
          << TABLE_TARGET.z << "\n";
    std::vector<std::string> cases;
    for (int quality : light.qualities) {
        scene.console("render_shaders " + std::to_string(quality) + " && render_restart");
        node->setEnabled(0);
        std::string base = scene.save(scene.picture(), "base" + std::to_string(quality));
        for (const TablePlacement &placement : *light.placements) {
            node->setWorldTransform(tableLightTransform(light, placement.position));
            node->setEnabled(1);
            std::string names[2];
            for (int deferred = 1; deferred >= 0; deferred--) {
                node->setDeferred(deferred);
                std::string name = std::string(light.name) + "_q" + std::to_string(quality) +
                                   "_" + placement.name + (deferred ? "_deferred" : "_forward");
                scene.console("render_force_no_shadows 0");
                std::string shadows = scene.save(scene.picture(), name + "_shadows");
                scene.console("render_force_no_shadows 1");
                std::string lit = scene.save(scene.picture(), name + "_lit");
                input << name << " " << tableLightLine(light, placement.position) << " "
                      << base << " " << shadows << " " << lit << "\n";
                cases.push_back(name);
                names[deferred] = name;
            }
            input << "pair " << names[1] << " " << names[0] << "\n";
            node->setEnabled(0);
        }
    }
    scene.console("render_force_no_shadows 0");

    std::ofstream(scene.folder + "table.txt") << input.str();
    ProcessResult result =
        runProgram({"/usr/bin/python3", LIGHT_TABLE_SCRIPT}, {.input = input.str()});
    ASSERT_EQ(result.status, 0) << result.output;
    std::map<std::string, TableVerdict> verdicts;
    std::map<std::string, TablePair> pairs;
    std::istringstream lines(result.output);
    for (std::string word; lines >> word;) {
        if (word == "pair") {
            std::string first, second;
            TablePair pair;
            lines >> first >> second >> pair.mean >> pair.p99 >> pair.max;
            pairs[first] = pair;
            continue;
        }
        TableVerdict &v = verdicts[word];
        lines >> v.compared >> v.shadowed >> v.wrong >> v.reached >> v.dark >> v.dimmed;
    }
    ASSERT_EQ(verdicts.size(), cases.size()) << result.output;
    for (const std::string &name : cases) {
        SCOPED_TRACE(name);
        const TableVerdict &v = verdicts[name];
        // The light reaches a good part of the floor, and adds light wherever it does.
        EXPECT_GT(v.reached, TABLE_WIDTH * TABLE_HEIGHT / 20);
        EXPECT_EQ(v.dark, 0);
        if (!light.shadows)
            continue;
        // Each placement throws a shadow of the boxes onto the floor in view (some tens of
        // pixels away from its edges at the least, the sun high above), and the engine shadows
        // what the ray cast shadows: at most one pixel in two hundred away from the shadows'
        // edges (a texel of the map covers about a pixel of the floor here).
        EXPECT_GT(v.shadowed, 40);
        EXPECT_LE(v.wrong, v.compared / 200);
        // Nor does the map's filter darken the floor where nothing stands between it and the
        // light, away from the soft edges of the shadows: an omni light's kernel reading across
        // the edge of a cube face drew a dim line along every edge of the cube.
        EXPECT_LE(v.dimmed, v.compared / 1000);
    }
    /* The deferred and forward pictures of a light agree up to the rounding of the 8-bit
     * buffers each passes through (the deferred light buffer, the normal buffer, the screen):
     * a level of 255 on average and almost everywhere, a few at the most. A depth kept to 8 bits
     * would put the deferred points off by up to 0.8 units, steps of many levels along a
     * fall-off and shadow edges moved by as much. A highlight of power 16 turns the normal
     * buffer's rounding (a fraction of a degree) into a few levels where it falls off steepest;
     * deferred lights that raised it to their own power alone, not the surface's as the forward
     * ones do, drew a wide pool where the forward light draws a small spot: a hundred levels
     * apart.
     */
    const double pair_p99 = light.highlight ? 3.0 : 1.0;
    const double pair_max = light.highlight ? 6.0 : 3.0;
    for (const auto &[name, pair] : pairs) {
        SCOPED_TRACE(name);
        EXPECT_LE(pair.mean, 1.0);
        EXPECT_LE(pair.p99, pair_p99);
        EXPECT_LE(pair.max, pair_max);
    }
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Kinds, LightTable,
                         testing::Values(TableLight{"world", "world", 11, 0.0f, {1}, true},
                                         TableLight{"omni", "omni", 12, 16.0f, {0, 1, 2}, true},
                                         TableLight{"proj", "proj", 13, 24.0f, {1}, true},
                                         TableLight{"spot", "spot", 14, 8.0f, {1}, false},
                                         TableLight{"lamp", "omni", 15, 8.0f, {1}, true,
                                                    &TABLE_NEAR_PLACEMENTS, true}),
                         [](const testing::TestParamInfo<TableLight> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
