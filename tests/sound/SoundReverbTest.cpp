// SoundReverb: defaults and clamps of the EAX ranges, size and threshold, the fade of points
// and boxes (the examples, then numpy over rotated zones), the node element (canonical through
// xmllint) and the saved state against Python's struct, failed restores, clones, and what both
// sound nodes draw in the visualizer.

#include "sound/SoundReverb.h"
#include "corelib/Xml.h"
#include "math/Transform.h"
#include "tests/sound/SoundNodeFixture.h"
#include "tests/support/NodeElement.h"
#include "tests/support/StateBytes.h"
#include "tests/support/VisualizerScene.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <sstream>

namespace {

constexpr float REVERB_NAN = std::numeric_limits<float>::quiet_NaN();

using SoundReverbTest = SoundNodeTest;

// The eighteen parameters with their EAX default and range, in the order of the files.
struct ReverbParameter {
    void (SoundReverb::*set)(float);
    float (SoundReverb::*get)() const;
    float default_value, min, max;
};

const ReverbParameter REVERB_PARAMETERS[] = {
    {&SoundReverb::setGain, &SoundReverb::getGain, 0.32f, 0.0f, 1.0f},
    {&SoundReverb::setGainLF, &SoundReverb::getGainLF, 1.0f, 0.0f, 1.0f},
    {&SoundReverb::setGainHF, &SoundReverb::getGainHF, 0.89f, 0.0f, 1.0f},
    {&SoundReverb::setRoomRolloff, &SoundReverb::getRoomRolloff, 0.0f, 0.0f, 10.0f},
    {&SoundReverb::setAirAbsorption, &SoundReverb::getAirAbsorption, 0.994f, 0.892f, 1.0f},
    {&SoundReverb::setDensity, &SoundReverb::getDensity, 1.0f, 0.0f, 1.0f},
    {&SoundReverb::setDiffusion, &SoundReverb::getDiffusion, 1.0f, 0.0f, 1.0f},
    {&SoundReverb::setEchoTime, &SoundReverb::getEchoTime, 0.25f, 0.075f, 0.25f},
    {&SoundReverb::setEchoDepth, &SoundReverb::getEchoDepth, 0.0f, 0.0f, 1.0f},
    {&SoundReverb::setModulationTime, &SoundReverb::getModulationTime, 0.25f, 0.04f, 4.0f},
    {&SoundReverb::setModulationDepth, &SoundReverb::getModulationDepth, 0.0f, 0.0f, 1.0f},
    {&SoundReverb::setDecayTime, &SoundReverb::getDecayTime, 1.49f, 0.1f, 20.0f},
    {&SoundReverb::setDecayLFRatio, &SoundReverb::getDecayLFRatio, 1.0f, 0.1f, 2.0f},
    {&SoundReverb::setDecayHFRatio, &SoundReverb::getDecayHFRatio, 0.83f, 0.1f, 2.0f},
    {&SoundReverb::setReflectionGain, &SoundReverb::getReflectionGain, 0.05f, 0.0f, 3.16f},
    {&SoundReverb::setReflectionDelay, &SoundReverb::getReflectionDelay, 0.007f, 0.0f, 0.3f},
    {&SoundReverb::setLateReverbGain, &SoundReverb::getLateReverbGain, 1.26f, 0.0f, 10.0f},
    {&SoundReverb::setLateReverbDelay, &SoundReverb::getLateReverbDelay, 0.011f, 0.0f, 0.1f},
};

TEST_F(SoundReverbTest, DefaultsAndTheEAXRanges) {
    std::unique_ptr<Node> made(Node::createNode("SoundReverb"));
    auto *reverb = dynamic_cast<SoundReverb *>(made.get());
    ASSERT_NE(reverb, nullptr);
    EXPECT_EQ(reverb->getType(), Node::SOUND_REVERB);
    EXPECT_EQ(reverb->getReverbMask(), 1);
    EXPECT_EQ(reverb->getSize(), vec3(1.0f));
    EXPECT_EQ(reverb->getThreshold(), vec3(0.0f));
    for (const ReverbParameter &p : REVERB_PARAMETERS) {
        EXPECT_EQ((reverb->*p.get)(), p.default_value);
        for (auto [value, expected] : {std::pair{p.min - 1.0f, p.min},
                                       {p.max + 1.0f, p.max},
                                       {REVERB_NAN, p.min},
                                       {(p.min + p.max) / 2.0f, (p.min + p.max) / 2.0f}}) {
            (reverb->*p.set)(value);
            EXPECT_EQ((reverb->*p.get)(), expected) << p.default_value << " " << value;
        }
    }
    std::unique_ptr<Node> by_id(Node::createNode(Node::SOUND_REVERB));
    EXPECT_NE(dynamic_cast<SoundReverb *>(by_id.get()), nullptr);
}

// Each component at least 0 (NaN gives 0); the size is the box and its sphere.
TEST_F(SoundReverbTest, SizeAndThresholdClampAndTheSizeIsTheBounds) {
    SoundReverb reverb(vec3(4.0f, -2.0f, REVERB_NAN));
    EXPECT_EQ(reverb.getSize(), vec3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(reverb.getBoundBox().getMin(), vec3(-2.0f, 0.0f, 0.0f));
    EXPECT_EQ(reverb.getBoundBox().getMax(), vec3(2.0f, 0.0f, 0.0f));
    reverb.setSize(vec3(6.0f, 8.0f, 0.0f));
    EXPECT_EQ(reverb.getBoundSphere().getCenter(), vec3(0.0f));
    EXPECT_FLOAT_EQ(reverb.getBoundSphere().getRadius(), 5.0f);
    reverb.setThreshold(vec3(-1.0f, REVERB_NAN, 2.0f));
    EXPECT_EQ(reverb.getThreshold(), vec3(0.0f, 0.0f, 2.0f));
}

TEST_F(SoundReverbTest, TheFadeRampsFromTheFaces) {
    SoundReverb reverb(vec3(10.0f));
    mat4 placed = translate(vec3(3.0f, -2.0f, 1.0f)) * rotate(vec3(0.0f, 0.0f, 1.0f), 90.0f);
    reverb.setWorldTransform(placed);
    struct Case {
        vec3 threshold, local;
        float fade;
    };
    const Case cases[] = {
        {vec3(0.0f), vec3(0.0f), 1.0f},
        {vec3(0.0f), vec3(4.999f, -4.999f, 4.0f), 1.0f},
        {vec3(0.0f), vec3(5.01f, 0.0f, 0.0f), 0.0f},
        {vec3(0.0f), vec3(0.0f, 0.0f, -5.01f), 0.0f},
        {vec3(2.0f, 0.0f, 0.0f), vec3(4.0f, 0.0f, 0.0f), 0.5f},
        {vec3(2.0f, 0.0f, 0.0f), vec3(-4.0f, 4.9f, 0.0f), 0.5f},
        {vec3(2.0f, 0.0f, 0.0f), vec3(2.0f, 0.0f, 0.0f), 1.0f},
        {vec3(2.0f, 4.0f, 0.0f), vec3(4.0f, 4.0f, 0.0f), 0.25f},
        {vec3(1e-6f, 0.0f, 0.0f), vec3(4.9f, 0.0f, 0.0f), 1.0f},
    };
    for (const Case &c : cases) {
        reverb.setThreshold(c.threshold);
        EXPECT_NEAR(reverb.getFade(placed * c.local), c.fade, 1e-5f)
            << c.local.x << " " << c.local.y << " " << c.local.z;
    }
    // A box weighs what its worst corner does: 0 when a corner is outside.
    reverb.setThreshold(vec3(2.0f, 0.0f, 0.0f));
    BoundBox box(vec3(-1.0f), vec3(1.0f));
    EXPECT_NEAR(reverb.getFade(box, placed * translate(vec3(2.0f, 0.0f, 0.0f))), 1.0f, 1e-5f);
    EXPECT_NEAR(reverb.getFade(box, placed * translate(vec3(3.0f, 0.0f, 0.0f))), 0.5f, 1e-5f);
    EXPECT_EQ(reverb.getFade(box, placed * translate(vec3(0.0f, 4.5f, 0.0f))), 0.0f);
}

// numpy transforms each point into the zone's frame with the zone's inverse world transform and
// weighs it as the fade's rules say, in double precision; points within 1e-5 of a face are left
// out (which side they fall on is a matter of rounding).
const char *const FADE_ORACLE = R"(
import sys
import numpy as np
def matrix(values):
    return np.array([float(v) for v in values], dtype=np.float64).reshape(4, 4).T
def fade(local, size, threshold):
    depth = size * 0.5 - np.abs(local)
    if np.min(np.abs(depth)) < 1e-5:
        return None
    if np.any(depth < 0):
        return 0.0
    result = 1.0
    for axis in range(3):
        if threshold[axis] > 1e-6:
            result = min(result, depth[axis] / threshold[axis])
    return result
def corners(bmin, bmax):
    return [np.array([(bmin, bmax)[x][0], (bmin, bmax)[y][1], (bmin, bmax)[z][2], 1.0])
            for z in (0, 1) for y in (0, 1) for x in (0, 1)]
for line in sys.stdin:
    f = line.split()
    if f[0] == 'Z':
        iworld = matrix(f[1:17])
        size = np.array([float(v) for v in f[17:20]])
        threshold = np.array([float(v) for v in f[20:23]])
        continue
    if f[0] == 'P':
        points = [np.array([float(v) for v in f[1:4]] + [1.0])]
        to_local = iworld
    else:
        bmin = np.array([float(v) for v in f[1:4]])
        bmax = np.array([float(v) for v in f[4:7]])
        points = corners(bmin, bmax)
        to_local = iworld @ matrix(f[7:23])
    weights = [fade((to_local @ p)[:3], size, threshold) for p in points]
    if any(w is None for w in weights):
        print('skip')
    else:
        print('%.9g' % min(weights))
)";

std::string numbers(const float *values, int num) {
    std::string text;
    char number[32];
    for (int i = 0; i < num; i++) {
        std::snprintf(number, sizeof(number), " %.9g", values[i]);
        text += number;
    }
    return text;
}

mat4 randomTransform(std::mt19937 &random, float reach) {
    std::uniform_real_distribution<float> place(-reach, reach), unit(-1.0f, 1.0f),
        angle(0.0f, 360.0f);
    vec3 axis(unit(random), unit(random), unit(random) + 2.0f);
    return translate(vec3(place(random), place(random), place(random))) *
           rotate(normalize(axis), angle(random));
}

TEST_F(SoundReverbTest, TheFadeOfPointsAndBoxesAgreesWithNumpy) {
    std::mt19937 random(23);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), extent(0.5f, 3.0f), ramp(0.5f, 2.0f);
    std::string input;
    std::vector<float> fades;
    for (int z = 0; z < 40; z++) {
        SoundReverb reverb(vec3(extent(random), extent(random), extent(random)));
        vec3 threshold;
        for (int i = 0; i < 3; i++)
            threshold[i] = random() % 3 == 0 ? 0.0f : ramp(random);
        reverb.setThreshold(threshold);
        reverb.setWorldTransform(randomTransform(random, 1.0f));
        input += "Z" + numbers(reverb.getIWorldTransform().mat, 16) +
                 numbers(&reverb.getSize().x, 3) + numbers(&threshold.x, 3) + "\n";
        for (int p = 0; p < 50; p++) {
            vec3 local = reverb.getSize() * vec3(unit(random), unit(random), unit(random)) * 0.7f;
            vec3 point = reverb.getWorldTransform() * local;
            input += "P" + numbers(&point.x, 3) + "\n";
            fades.push_back(reverb.getFade(point));
        }
        for (int b = 0; b < 20; b++) {
            vec3 half = reverb.getSize() * (0.25f * extent(random) / 3.0f);
            BoundBox box(-half, half);
            mat4 transform = reverb.getWorldTransform() * randomTransform(random, 0.3f);
            input += "B" + numbers(&box.getMin().x, 3) + numbers(&box.getMax().x, 3) +
                     numbers(transform.mat, 16) + "\n";
            fades.push_back(reverb.getFade(box, transform));
        }
    }
    std::vector<std::string> expected = pythonLines(FADE_ORACLE, input);
    ASSERT_EQ(expected.size(), fades.size());
    int compared = 0, inside = 0;
    for (size_t i = 0; i < fades.size(); i++) {
        if (expected[i] == "skip")
            continue;
        compared++;
        float oracle = std::stof(expected[i]);
        inside += oracle > 0.0f;
        EXPECT_NEAR(fades[i], oracle, 1e-6f) << i;
    }
    // Most queries are far from a face, and they fall on both sides.
    EXPECT_GT(compared, int(fades.size()) * 9 / 10);
    EXPECT_GT(inside, compared / 5);
    EXPECT_LT(inside, compared * 4 / 5);
}

/******************************************************************************\
*
* Node element, state and clone
*
\******************************************************************************/

void setReverbEverything(SoundReverb &reverb) {
    reverb.setReverbMask(6);
    reverb.setSize(vec3(4.0f, 5.0f, 6.0f));
    reverb.setThreshold(vec3(0.5f, 0.0f, 1.5f));
    float step = 0.0f;
    for (const ReverbParameter &p : REVERB_PARAMETERS) {
        (reverb.*p.set)(p.min + (p.max - p.min) * (0.125f + step));
        step += 0.03125f;
    }
    reverb.setName("hall");
    reverb.setTransform(translate(vec3(1.0f, 2.0f, 3.0f)));
}

TEST_F(SoundReverbTest, TheElementHoldsOnlyWhatDiffersAndLoadsBack) {
    SoundReverb plain;
    Xml xml("node");
    ASSERT_EQ(plain.saveWorld(&xml), 1);
    ASSERT_EQ(xml.getNumChilds(), 1);
    EXPECT_STREQ(xml.getChild(0)->getName().get(), "transform");
    // Within 1e-6 of its default the size is not written.
    plain.setSize(vec3(1.0f + 5e-7f, 1.0f, 1.0f));
    Xml close("node");
    ASSERT_EQ(plain.saveWorld(&close), 1);
    EXPECT_FALSE(close.isChild("size"));

    SoundReverb loaded;
    std::string saved = loadSavedElement(
        [] {
            auto *reverb = new SoundReverb();
            setReverbEverything(*reverb);
            return reverb;
        },
        loaded);
    EXPECT_EQ(canonicalNodeElement(loaded), saved);
    EXPECT_EQ(loaded.getBoundBox().getMax(), vec3(2.0f, 2.5f, 3.0f));
}

// The size goes through its setter; the threshold is kept as read.
TEST_F(SoundReverbTest, LoadingClampsTheSizeButNotTheThreshold) {
    Xml xml;
    ASSERT_TRUE(xml.parse("<node type=\"SoundReverb\"><size>-1 2 3</size>"
                          "<threshold>-1 0 2</threshold><gain>7</gain>"
                          "<reverb_mask>-9</reverb_mask></node>"));
    SoundReverb reverb;
    ASSERT_EQ(reverb.loadWorld(&xml), 1);
    EXPECT_EQ(reverb.getSize(), vec3(0.0f, 2.0f, 3.0f));
    EXPECT_EQ(reverb.getThreshold(), vec3(-1.0f, 0.0f, 2.0f));
    EXPECT_EQ(reverb.getGain(), 1.0f);
    EXPECT_EQ(reverb.getReverbMask(), -9);
}

// A size or threshold beyond the float range is refused with the zone unchanged: it would be
// saved as a text that reads back as another value.
TEST_F(SoundReverbTest, LoadingRefusesValuesBeyondTheFloatRange) {
    const struct {
        const char *element;
        const char *error;
    } cases[] = {
        {"<size>1 3.5e38 2</size>", "SoundReverb::loadWorld(): bad size\n"},
        {"<size>-1e39 1 1</size>", "SoundReverb::loadWorld(): bad size\n"},
        {"<threshold>0 0 1e39</threshold>", "SoundReverb::loadWorld(): bad threshold\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.element);
        Xml xml;
        const std::string text = std::string("<node type=\"SoundReverb\"><reverb_mask>5"
                                             "</reverb_mask>") +
                                 c.element + "</node>";
        ASSERT_TRUE(xml.parse(text.c_str()));
        SoundReverb reverb;
        reverb.setSize(vec3(2.0f));
        reverb.setThreshold(vec3(0.5f));
        log.clear();
        EXPECT_EQ(reverb.loadWorld(&xml), 0);
        EXPECT_EQ(log.errors, c.error);
        EXPECT_EQ(reverb.getSize(), vec3(2.0f));
        EXPECT_EQ(reverb.getThreshold(), vec3(0.5f));
        EXPECT_EQ(reverb.getReverbMask(), 1);
    }
}

TEST_F(SoundReverbTest, TheStateIsTheRecordThatPythonPacks) {
    std::string expected;
    {
        SoundReverb reverb;
        setReverbEverything(reverb);
        std::string values = "6, 4, 5, 6, 0.5, 0, 1.5";
        for (const ReverbParameter &p : REVERB_PARAMETERS) {
            char number[32];
            std::snprintf(number, sizeof(number), ", %.9g", (reverb.*p.get)());
            values += number;
        }
        std::string node = savedBytes([&](Stream &s) { return reverb.Node::saveState(s); });
        expected = structBytes("<i3f3f18f", values) + node;
        EXPECT_EQ(savedBytes([&](Stream &s) { return reverb.saveState(s); }), expected);
    }
    SoundReverb restored;
    ASSERT_EQ(restored.restoreState(*bytesStream(expected)), 1) << log.errors;
    EXPECT_EQ(savedBytes([&](Stream &s) { return restored.saveState(s); }), expected);
    EXPECT_EQ(restored.getBoundBox().getMax(), vec3(2.0f, 2.5f, 3.0f));
}

// While the zone lives, a record cut inside the node's part is refused at its id, before the
// node changes: a cut anywhere fails, logged, and changes nothing.
TEST_F(SoundReverbTest, AFailedRestoreChangesNothing) {
    SoundReverb reverb;
    setReverbEverything(reverb);
    std::string record = savedBytes([&](Stream &s) { return reverb.saveState(s); });
    SoundReverb target;
    expectCutRecordsFail(target, record);
}

TEST_F(SoundReverbTest, AClonesSettingsAreTheZones) {
    SoundReverb reverb;
    setReverbEverything(reverb);
    std::unique_ptr<SoundReverb> clone(reverb.clone());
    ASSERT_NE(clone, nullptr);
    std::string element = canonicalNodeElement(reverb);
    std::string id = "id=\"" + std::to_string(reverb.getID()) + "\"";
    element.replace(element.find(id), id.size(), "id=\"" + std::to_string(clone->getID()) + "\"");
    EXPECT_EQ(canonicalNodeElement(*clone), element);
}

/******************************************************************************\
*
* Visualizer
*
\******************************************************************************/

std::vector<vec3> positions(const std::vector<VisualizerScene::Point> &points) {
    std::vector<vec3> out;
    for (const VisualizerScene::Point &point : points)
        out.push_back(point.position);
    return out;
}

// Both draw a white handler box of a third; a source its four cones (min and max distance,
// inner and outer angle), a zone its box in white at a quarter alpha.
TEST_F(SoundReverbTest, TheVisualizerDrawsHandlersConesAndTheZone) {
    VisualizerScene scene;
    SoundSource source;
    source.setMaxDistance(4.0f);
    source.setMinDistance(1.0f);
    source.setConeOuterAngle(60.0f);
    source.setConeInnerAngle(30.0f);
    mat4 placed = translate(vec3(1.0f, 0.0f, 0.0f)) * rotate(vec3(1.0f, 0.0f, 0.0f), 30.0f);
    source.setWorldTransform(placed);
    SoundReverb reverb(vec3(2.0f, 3.0f, 4.0f));
    reverb.setWorldTransform(placed);
    for (Node *node : {static_cast<Node *>(&source), static_cast<Node *>(&reverb)}) {
        node->renderHandler();
        scene.draw();
        ASSERT_EQ(scene.visualizer.getNumHandlers(), 1);
        vec4 half;
        EXPECT_EQ(scene.visualizer.getHandler(0, half), node);
        EXPECT_TRUE(VisualizerScene::near(scene.handlerSize(0, vec3(1.0f, 0.0f, 0.0f)),
                                          vec3(1.0f / 3.0f), 1e-5f));
    }
    source.renderVisualizer();
    std::vector<vec3> cones = positions(scene.draw().lines);
    for (auto [radius, angle] :
         {std::pair{1.0f, 30.0f}, {1.0f, 60.0f}, {4.0f, 30.0f}, {4.0f, 60.0f}})
        scene.visualizer.renderCone(radius, angle, placed, vec4_one);
    EXPECT_EQ(cones, positions(scene.draw().lines));

    reverb.renderVisualizer();
    VisualizerScene::Drawn zone = scene.draw();
    scene.visualizer.renderSolidBox(vec3(2.0f, 3.0f, 4.0f), placed, vec4(1.0f, 1.0f, 1.0f, 0.25f));
    VisualizerScene::Drawn box = scene.draw();
    ASSERT_FALSE(zone.triangles.empty());
    EXPECT_EQ(positions(zone.triangles), positions(box.triangles));
    EXPECT_EQ(positions(zone.lines), positions(box.lines));
    EXPECT_EQ(VisualizerScene::colorOf(zone.triangles[0]), (std::array<int, 4>{255, 255, 255, 63}));
}

} // namespace
