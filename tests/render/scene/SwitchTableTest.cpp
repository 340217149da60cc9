// The switch table: each render switch and material parameter that the surface and light
// programs honour, drawn by the engine through OpenGL on llvmpipe over a small scene of its own
// (tests/data/lights/switches.world, or the light table's scene for the shadows), and checked
// by switch_table.py against the switch's formula at every pixel apart from the silhouettes, or
// against the property it must show where a formula is not the point (the penumbra's width, the
// share of a fading surface kept, the parallax shift of a checker). The picture with a switch
// off is checked too: its effect leaves the picture as it was before the switch existed.

#include "objects/Object.h"
#include "objects/ObjectMesh.h"
#include "render/resources/Mesh.h"
#include "tests/render/scene/SceneEngine.h"
#include "tests/support/Process.h"
#include "world/Light.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int SWITCH_WIDTH = 96;
const int SWITCH_HEIGHT = 72;
const float SWITCH_FOV = 45.0f;

// The oracle's input for one scene, and its answers, one line of numbers per case, by the case's
// first words.
class SwitchOracle {
public:
    // The scene in view: the world file, the camera and the ids of the boxes in view, the floor
    // first.
    SwitchOracle(SceneEngine &scene, const std::string &world, const vec3 &eye,
                 const vec3 &target, const std::vector<int> &boxes)
        : scene(scene) {
        scene.look(eye, target, SWITCH_FOV);
        input << "scene " << scene.folder << "data/lights/" << world << ".world " << scene.width
              << " " << scene.height << " " << SWITCH_FOV << " " << eye.x << " " << eye.y << " "
              << eye.z << " " << target.x << " " << target.y << " " << target.z;
        for (int id : boxes)
            input << " " << id;
        input << "\n";
    }

    // Draws the picture after the console lines and saves it; its path.
    std::string picture(const std::string &name, const std::string &console = "") {
        if (!console.empty())
            scene.console(console);
        return scene.save(scene.picture(), name);
    }

    void add(const std::string &line) { input << line << "\n"; }

    // Runs the oracle; its answer lines by their leading words (the case's kind, and its name
    // where it has one), each the numbers after them.
    std::map<std::string, std::vector<double>> run() {
        std::ofstream(scene.folder + "oracle.txt") << input.str();
        ProcessResult result = runProgram({"/usr/bin/python3", SWITCH_TABLE_SCRIPT},
                                          {.input = input.str()});
        EXPECT_EQ(result.status, 0) << result.output;
        std::map<std::string, std::vector<double>> answers;
        std::istringstream lines(result.output);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string key;
            std::vector<double> values;
            for (std::string word; words >> word;) {
                char *end = nullptr;
                double value = std::strtod(word.c_str(), &end);
                if (*end == '\0' && !key.empty())
                    values.push_back(value);
                else
                    key += (key.empty() ? "" : " ") + word;
            }
            answers[key].insert(answers[key].end(), values.begin(), values.end());
        }
        return answers;
    }

private:
    SceneEngine &scene;
    std::ostringstream input;
};

std::string numbers(std::initializer_list<float> values) {
    std::ostringstream out;
    for (float value : values)
        out << " " << value;
    return out.str();
}

// The formula answer of a kind: most of the view compared, no pixel off by more than the
// oracle's tolerance. A second answer of the same kind, for the picture with the switch on, must
// find the switch's effect: many pixels off.
void expectFormula(const std::vector<double> &answer, const char *what) {
    SCOPED_TRACE(what);
    ASSERT_GE(answer.size(), 3u);
    EXPECT_GT(answer[0], 1000);
    EXPECT_EQ(answer[1], 0) << "largest error " << answer[2];
    if (answer.size() == 6u) {
        EXPECT_GT(answer[4], answer[3] / 5) << "the switch changes nothing";
    }
}

// A formula of the oracle and its numbers.
struct SwitchFormula {
    std::string kind;
    std::string args;
};

/* Draws the picture with the console switch off and on, the programs rebuilt for each: the
 * picture with it off is the off formula's, the one with it on the on formula's and, by many
 * pixels, not the off formula's.
 */
void expectSwitch(SwitchOracle &oracle, const std::string &variable, const SwitchFormula &off,
                  const SwitchFormula &on) {
    std::string off_picture = oracle.picture(variable + "_off", variable + " 0 && render_reload");
    std::string on_picture = oracle.picture(variable + "_on", variable + " 1 && render_reload");
    oracle.add("formula " + off.kind + " " + off_picture + off.args);
    oracle.add("formula " + on.kind + " " + on_picture + on.args);
    oracle.add("formula " + off.kind + " " + on_picture + off.args);
    auto answers = oracle.run();
    expectFormula(answers["formula " + off.kind], (variable + " 0").c_str());
    expectFormula(answers["formula " + on.kind], (variable + " 1").c_str());
}

void enable(int id, int enabled) {
    Node *node = Node::getNode(id);
    ASSERT_NE(node, nullptr) << id;
    node->setEnabled(enabled);
}

const vec3 SWITCH_EYE(0.0f, -9.0f, 6.0f);
const vec3 SWITCH_TARGET(0.0f, 0.0f, 0.5f);

// The nine harmonics of an environment brighter above than below, reddish towards +x, greenish
// towards +y.
const float SWITCH_ENVIRONMENT[9][3] = {
    {0.30f, 0.25f, 0.20f}, {0.02f, 0.06f, -0.02f}, {0.10f, 0.10f, 0.12f},
    {0.08f, -0.02f, 0.00f}, {0.03f, 0.00f, -0.03f}, {-0.02f, 0.02f, 0.01f},
    {0.02f, -0.01f, 0.03f}, {0.03f, 0.02f, 0.01f}, {-0.03f, 0.02f, 0.00f}};

const float SWITCH_AMBIENT = 0.1f;
const std::string SWITCH_AMBIENT_COLOR = numbers({SWITCH_AMBIENT, SWITCH_AMBIENT, SWITCH_AMBIENT});

// The Fresnel floor and box switched on in a grey ambient light, in the oracle's view.
SwitchOracle ambientOracle(SceneEngine &scene) {
    enable(21, 1);
    enable(26, 1);
    engine_globals.render->setAmbientColor(
        vec4(SWITCH_AMBIENT, SWITCH_AMBIENT, SWITCH_AMBIENT, 1.0f));
    return SwitchOracle(scene, "switches", SWITCH_EYE, SWITCH_TARGET, {21, 26});
}

TEST(SwitchTable, TheEnvironmentLightsAndFresnelReflectsAsTheirFormulasSay) {
    SceneEngine scene("lights/switches", SWITCH_WIDTH, SWITCH_HEIGHT);
    ASSERT_TRUE(scene.loaded());
    SwitchOracle oracle = ambientOracle(scene);
    vec4 coefficients[9];
    std::string harmonics;
    for (int i = 0; i < 9; i++) {
        const float *c = SWITCH_ENVIRONMENT[i];
        coefficients[i] = vec4(c[0], c[1], c[2], 0.0f);
        harmonics += numbers({c[0], c[1], c[2]});
    }
    engine_globals.render->setEnvironmentCoefficients(coefficients);
    engine_globals.render->setEnvironmentExposure(1.0f);
    expectSwitch(oracle, "render_use_environment", {"ambient", SWITCH_AMBIENT_COLOR},
                 {"environment", SWITCH_AMBIENT_COLOR + numbers({0.2f, 3.0f}) + harmonics});
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

// The ambient floor and box of the environment's case, the screen's gamma on and off.
TEST(SwitchTable, SRGBGammaEncodesTheFinalPicture) {
    SceneEngine scene("lights/switches", SWITCH_WIDTH, SWITCH_HEIGHT);
    ASSERT_TRUE(scene.loaded());
    SwitchOracle oracle = ambientOracle(scene);
    expectSwitch(oracle, "render_use_srgb", {"ambient", SWITCH_AMBIENT_COLOR},
                 {"srgb", SWITCH_AMBIENT_COLOR});
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

// The floor of the id switched on, lit by the world light alone from straight above; the light.
Light *litFromAbove(int floor) {
    enable(floor, 1);
    auto *sun = dynamic_cast<Light *>(Node::getNode(11));
    EXPECT_NE(sun, nullptr);
    if (sun != nullptr)
        sun->setEnabled(1);
    engine_globals.render->setAmbientColor(vec4(0.0f, 0.0f, 0.0f, 1.0f));
    return sun;
}

TEST(SwitchTable, ARimOfLightFollowsTheOutlineAsItsWidthAndScaleSay) {
    SceneEngine scene("lights/switches", SWITCH_WIDTH, SWITCH_HEIGHT);
    ASSERT_TRUE(scene.loaded());
    Light *sun = litFromAbove(22);
    ASSERT_NE(sun, nullptr);
    sun->setMultiplier(0.5f);
    // A low camera, so that the floor turns from it by more than the rim's width far off.
    SwitchOracle oracle(scene, "switches", vec3(0.0f, -9.0f, 2.0f), vec3(0.0f, 0.0f, 0.0f), {22});
    const std::string light = numbers({0.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f});
    expectSwitch(oracle, "render_use_phong_rim", {"lambert", light},
                 {"rim", light + numbers({0.5f, 0.8f})});
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

/* The deferred lights add light alone, which each surface scales by its material: a floor at
 * half the light's diffuse and specular light shows the same Phong shading deferred and
 * forward, and not the light's own.
 */
TEST(SwitchTable, DeferredLightTakesTheMaterialsDiffuseAndSpecularScales) {
    SceneEngine scene("lights/switches", SWITCH_WIDTH, SWITCH_HEIGHT);
    ASSERT_TRUE(scene.loaded());
    Light *sun = litFromAbove(27);
    ASSERT_NE(sun, nullptr);
    sun->setSpecularScale(2.0f);
    sun->setSpecularPower(2.0f);
    SwitchOracle oracle(scene, "switches", SWITCH_EYE, SWITCH_TARGET, {27});
    const std::string light = numbers({0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    const std::string material = light + numbers({0.5f, 1.0f, 2.0f});
    for (int deferred = 1; deferred >= 0; deferred--) {
        sun->setDeferred(deferred);
        std::string picture = oracle.picture(deferred ? "deferred" : "forward");
        oracle.add("formula phong " + picture + material);
        if (deferred)
            oracle.add("formula phong " + picture + light + numbers({1.0f, 2.0f, 2.0f}));
    }
    auto answers = oracle.run();
    const std::vector<double> &phong = answers["formula phong"];
    ASSERT_EQ(phong.size(), 9u);
    expectFormula({phong[0], phong[1], phong[2], phong[3], phong[4], phong[5]}, "deferred");
    expectFormula({phong[6], phong[7], phong[8]}, "forward");
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

/* A floor whose material is anisotropic at 30 degrees with the scale 3, lit forward by the world
 * light from straight above: its highlight is Blinn's half vector scaled along the surface in
 * the texture's axes (the box mesh's tangent on its top face, carried by the floor's
 * transform), and not Phong's isotropic one.
 */
TEST(SwitchTable, AnAnisotropicHighlightStretchesAlongTheTexturesAxes) {
    SceneEngine scene("lights/switches", SWITCH_WIDTH, SWITCH_HEIGHT);
    ASSERT_TRUE(scene.loaded());
    Light *sun = litFromAbove(30);
    ASSERT_NE(sun, nullptr);
    sun->setSpecularScale(1.0f);
    auto *floor = dynamic_cast<ObjectMesh *>(Node::getNode(30));
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(floor->getMesh(), nullptr);
    const MeshSurface &box = floor->getMesh()->getSurface(0);
    vec4 tangent(0.0f);
    for (int i = 0; i < box.num_vertex; i++) {
        if (box.vertex[i].normal.z > 0.99f)
            tangent = box.vertex[i].tangent;
    }
    ASSERT_NE(tangent.w, 0.0f) << "the box has a top face";
    const vec3 world = mat3(floor->getWorldTransform()) * vec3(tangent.x, tangent.y, tangent.z);
    SwitchOracle oracle(scene, "switches", SWITCH_EYE, SWITCH_TARGET, {30});
    const std::string light = numbers({0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    const std::string shading = numbers({0.5f, 0.5f, 4.0f});
    std::string picture = oracle.picture("anisotropic");
    oracle.add("formula anisotropic " + picture + light + shading +
               numbers({world.x, world.y, world.z, tangent.w, 30.0f, 3.0f}));
    oracle.add("formula phong " + picture + light + shading);
    auto answers = oracle.run();
    expectFormula(answers["formula anisotropic"], "anisotropic");
    const std::vector<double> &phong = answers["formula phong"];
    ASSERT_EQ(phong.size(), 3u);
    EXPECT_GT(phong[1], phong[0] / 5) << "the highlight is Phong's";
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

TEST(SwitchTable, TheDetailTextureBlendsOverTheSurfaceByItsMask) {
    SceneEngine scene("lights/switches", SWITCH_WIDTH, SWITCH_HEIGHT);
    ASSERT_TRUE(scene.loaded());
    enable(23, 1);
    engine_globals.render->setAmbientColor(vec4(0.5f, 0.5f, 0.5f, 1.0f));
    SwitchOracle oracle(scene, "switches", SWITCH_EYE, SWITCH_TARGET, {23});
    // The detail texture's colour and mask (tests/data/lights/detail.tga), at half strength.
    oracle.add("formula detail " + oracle.picture("detail") +
               numbers({0.5f, 0.5f, 0.5f, 200.0f / 255.0f, 90.0f / 255.0f, 40.0f / 255.0f,
                        128.0f / 255.0f, 0.5f}));
    expectFormula(oracle.run()["formula detail"], "detail");
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

TEST(SwitchTable, AFadingSurfaceKeepsTheShareOfItsPixelsItsFadeFactorSays) {
    SceneEngine scene("lights/switches", SWITCH_WIDTH, SWITCH_HEIGHT);
    ASSERT_TRUE(scene.loaded());
    enable(25, 1);
    engine_globals.render->setAmbientColor(vec4(1.0f, 1.0f, 1.0f, 1.0f));
    auto *box = dynamic_cast<Object *>(Node::getNode(25));
    ASSERT_NE(box, nullptr);
    const BoundSphere &sphere = box->getWorldBoundSphere();
    const vec3 center = sphere.getCenter();
    // Visible up to 8 units, fading out over the 4 after: the factor 3/4, 1/2 and 1/4.
    const float distances[] = {9.0f, 10.0f, 11.0f};
    std::vector<std::string> names;
    SwitchOracle oracle(scene, "switches", center - vec3(0.0f, 12.0f, 0.0f), center, {25});
    for (float distance : distances) {
        const vec3 eye = center - vec3(0.0f, distance + sphere.getRadius(), 0.0f);
        scene.look(eye, center, SWITCH_FOV);
        std::string name = "fade" + std::to_string(int(distance));
        box->setMaxVisibleDistance(1e9f, 0);
        std::string whole = oracle.picture(name + "_whole");
        box->setMaxVisibleDistance(8.0f, 0);
        std::string fading = oracle.picture(name);
        oracle.add("fade " + whole + " " + fading + numbers({distance, -1e9f, 8.0f, 0.0f, 4.0f}));
        names.push_back(name);
    }
    auto answers = oracle.run();
    // One answer line per case, all under "fade": the oracle prints them in order.
    ASSERT_EQ(answers["fade"].size(), 3u * std::size(distances));
    for (size_t i = 0; i < std::size(distances); i++) {
        SCOPED_TRACE(names[i]);
        double covered = answers["fade"][3 * i];
        double kept = answers["fade"][3 * i + 1];
        double factor = answers["fade"][3 * i + 2];
        EXPECT_GT(covered, 300);
        EXPECT_NEAR(kept / covered, factor, 0.06);
    }
    // Without alpha fading the surface is drawn whole up to its visible distance, and not at all
    // beyond it.
    scene.look(center - vec3(0.0f, 10.0f + sphere.getRadius(), 0.0f), center, SWITCH_FOV);
    scene.console("render_alpha_fade 0 && render_restart");
    Image off = scene.picture();
    int lit = 0;
    for (int i = 0; i < off.getWidth() * off.getHeight() * 3; i++)
        lit += off.getPixels()[i] > 20;
    EXPECT_EQ(lit, 0);
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

TEST(SwitchTable, ParallaxShiftsTheCheckerByTheHeightAlongTheView) {
    SceneEngine scene("lights/switches", SWITCH_WIDTH, SWITCH_HEIGHT);
    ASSERT_TRUE(scene.loaded());
    enable(24, 1);
    engine_globals.render->setAmbientColor(vec4(1.0f, 1.0f, 1.0f, 1.0f));
    SwitchOracle oracle(scene, "switches", vec3(0.0f, -9.0f, 4.0f), vec3(0.0f, 0.0f, 0.0f), {24});
    std::string flat = oracle.picture("flat", "render_parallax 0 && render_restart");
    std::string raised = oracle.picture("raised", "render_parallax 1 && render_restart");
    oracle.add("parallax " + flat + " " + raised + " 0.5");
    const std::vector<double> answer = oracle.run()["parallax"];
    ASSERT_EQ(answer.size(), 3u);
    // Most of the floor is compared, the raised checker is where the flat one is seen at the
    // shifted place, and not where it is seen at the pixel itself.
    EXPECT_GT(answer[0], SWITCH_WIDTH * SWITCH_HEIGHT / 4);
    EXPECT_LE(answer[1], answer[0] / 100);
    EXPECT_GT(answer[2], answer[0] / 5);
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

/* Shadows, over the light table's scene: the projected light above the boxes.
 */

const vec3 SHADOW_EYE(0.0f, -11.0f, 8.0f);
const vec3 SHADOW_TARGET(0.0f, 0.5f, 0.0f);
const vec3 SHADOW_LIGHT(-2.5f, 3.0f, 5.0f);

Light *placeLight(int id, const mat4 &transform) {
    auto *light = dynamic_cast<Light *>(Node::getNode(id));
    EXPECT_NE(light, nullptr) << id;
    if (light != nullptr) {
        light->setWorldTransform(transform);
        light->setEnabled(1);
    }
    return light;
}

TEST(SwitchTable, TheShadowKernelWidensThePenumbraWithTheSoftness) {
    SceneEngine scene("lights/lights", SWITCH_WIDTH * 2, SWITCH_HEIGHT * 2);
    ASSERT_TRUE(scene.loaded());
    Light *proj =
        placeLight(13, inverse4(lookAt(SHADOW_LIGHT, SHADOW_TARGET, vec3(0.0f, 0.0f, 1.0f))));
    ASSERT_NE(proj, nullptr);
    SwitchOracle oracle(scene, "lights", SHADOW_EYE, SHADOW_TARGET, {1, 2, 3});
    std::string lit = oracle.picture("lit", "render_force_no_shadows 1");
    struct Case {
        const char *name;
        int kernel;
        float softness;
    };
    const Case cases[] = {{"hard", 0, 1.0f}, {"soft1", 1, 1.0f}, {"soft3", 1, 3.0f}};
    for (const Case &c : cases) {
        proj->setShadowSoftness(c.softness);
        std::string shadows =
            oracle.picture(c.name, "render_force_no_shadows 0 && render_use_shadow_kernel " +
                                       std::to_string(c.kernel) + " && render_reload");
        oracle.add(std::string("penumbra ") + c.name + " " + shadows + " " + lit);
        if (c.softness == 3.0f) {
            std::string red = oracle.picture("red", "render_show_penumbra 1 && render_reload");
            oracle.add(std::string("red ") + c.name + " " + red + " " + shadows + " " + lit);
            scene.console("render_show_penumbra 0 && render_reload");
        }
    }
    auto answers = oracle.run();
    // The penumbra's width in pixels across the shadow's edge.
    std::map<std::string, double> width;
    for (const Case &c : cases) {
        const std::vector<double> &v = answers[std::string("penumbra ") + c.name];
        ASSERT_EQ(v.size(), 2u) << c.name;
        ASSERT_GT(v[1], 40) << c.name << ": the shadow's edge is in view";
        width[c.name] = v[0] / v[1];
    }
    // Without the kernel the edge is the linear filter's texel; the kernel widens it, three
    // times the softness widening it about three times.
    EXPECT_LT(width["hard"], 1.5);
    EXPECT_GT(width["soft1"], width["hard"] * 1.3);
    EXPECT_GT(width["soft3"], width["soft1"] * 2.0);
    EXPECT_LT(width["soft3"], width["soft1"] * 4.0);
    // The penumbra shown in red: red where the light is partly hidden, and there only.
    const std::vector<double> &red = answers["red soft3"];
    ASSERT_EQ(red.size(), 4u);
    EXPECT_GT(red[0], 100);
    EXPECT_GE(red[1], red[0] * 0.97);
    EXPECT_GE(red[3], red[2] * 0.97);
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

TEST(SwitchTable, TheDebugViewsShowSplitsLightAreasAndOcclusion) {
    SceneEngine scene("lights/lights", SWITCH_WIDTH * 2, SWITCH_HEIGHT * 2);
    ASSERT_TRUE(scene.loaded());
    // A long view over the floor, the shadows 16 units deep, so that the world light's splits
    // follow one another.
    SwitchOracle oracle(scene, "lights", vec3(0.0f, -7.0f, 1.5f), vec3(0.0f, 6.0f, 0.0f),
                        {1, 2, 3});
    engine_globals.render->setShadowDistance(16.0f);
    Light *sun = placeLight(11, mat4_identity);
    ASSERT_NE(sun, nullptr);
    oracle.add("splits " + oracle.picture("splits", "render_show_splits 1 && render_reload"));
    scene.console("render_show_splits 0");
    sun->setEnabled(0);
    const vec3 position(2.0f, -2.0f, 3.0f);
    placeLight(12, translate(position));
    oracle.add("formula omni " +
               oracle.picture("lights", "render_force_no_shadows 1 && render_show_lights 1 && "
                                        "render_reload") +
               numbers({position.x, position.y, position.z, 16.0f, 1.0f, 1.0f, 1.0f}));
    oracle.add("occlusion " + oracle.picture("occlusion", "render_show_lights 0 && "
                                                          "render_occlusion 1 && "
                                                          "render_show_occlusion 1 && "
                                                          "render_restart"));
    auto answers = oracle.run();
    const std::vector<double> &means = answers["splits"];
    ASSERT_EQ(means.size(), 4u);
    // The splits tint the floor from near to far: red (the nearest may fall short of the floor
    // in view), green, blue; the scene's light has three.
    if (means[0] > 0.0) {
        EXPECT_LT(means[0], means[1]);
    }
    EXPECT_GT(means[1], 0.0);
    EXPECT_GT(means[2], means[1]);
    EXPECT_EQ(means[3], -1.0);
    expectFormula(answers["formula omni"], "the omni light's whole area");
    // The screen-space occlusion alone, in grey, where the scene without lights is black: the
    // open floor is hardly occluded. (The occlusion pass darkens the boxes' feet by too little
    // here for the view to show it.)
    const std::vector<double> &occlusion = answers["occlusion"];
    ASSERT_EQ(occlusion.size(), 4u);
    EXPECT_GT(occlusion[0], 1000);
    EXPECT_EQ(occlusion[1], 0);
    EXPECT_GT(occlusion[3], 200.0);
    EXPECT_EQ(scene.problems(), std::vector<std::string>{});
}

} // namespace
