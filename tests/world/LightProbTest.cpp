// The light probe: its weight over the ellipsoid, the contribution it adds, the projection of
// cube images onto its coefficients against a numpy integration over the texels of
// ImageMagick-written faces (a white cube gives white light through it and through the render's
// environment projection alike), the cube it renders back, and its element and state.

#include "world/LightProb.h"
#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "image/Image.h"
#include "math/Half.h"
#include "render/core/EnvironmentProjection.h"
#include "render/core/Visualizer.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "tests/support/VisualizerScene.h"
#include "tests/world/NodeFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Distinct coefficients whose w marks them.
void lightProbFill(vec4 *coefficients) {
    // Each coefficient differs from the others and, from k = 1 on, in x, y and z too, so a swapped
    // index or channel shows: k = 1 gives (0.1, 0.25, -0.1, 7). The callers pass arrays of 9, so
    // NUM_COEFFICIENTS must not grow past that without them.
    for (int k = 0; k < LightProb::NUM_COEFFICIENTS; k++)
        coefficients[k] = vec4(0.1f * k, 0.2f * k + 0.05f, -0.1f * k, 7.0f);
}

TEST(LightProb, TheWeightFallsOverTheEllipsoid) {
    // The fake world is the first local of each test here, so it is destroyed after the probes
    // declared below it.
    FakeWorld world;
    struct Case {
        vec3 point;
        float attenuation;
        float weight;
    };
    // Radii (2, 4, 8) around (10, 0, 0).
    const Case cases[] = {
        {vec3(10.0f, 0.0f, 0.0f), 1.0f, 1.0f},  {vec3(12.0f, 0.0f, 0.0f), 1.0f, 0.0f},
        {vec3(10.0f, 0.0f, -9.0f), 1.0f, 0.0f}, {vec3(10.0f, 2.0f, 0.0f), 1.0f, 0.5625f},
        {vec3(10.0f, 0.0f, 4.0f), 0.25f, 1.0f}, {vec3(11.0f, 2.0f, 0.0f), 0.25f, 1.0f},
    };
    // The expected weights follow from the distance relative to the radii. (10, 2, 0) lies at 2 /
    // 4 = 0.5 along y, so 1 - 0.25 = 0.75 remains and its square is 0.5625. With attenuation 0.25
    // the points at squared relative distance 0.25 and 0.5 still have full weight. (12, 0, 0) is
    // on the surface and (10, 0, -9) beyond it, so both get 0.
    for (const Case &c : cases) {
        LightProb probe(vec4(0.5f, 1.0f, 2.0f, 9.0f), vec3(2.0f, 4.0f, 8.0f));
        probe.setWorldTransform(translate(10.0f, 0.0f, 0.0f));
        probe.setAttenuation(c.attenuation);
        probe.setMultiplier(2.0f);
        vec4 coefficients[9];
        lightProbFill(coefficients);
        probe.setCoefficients(coefficients);
        vec4 sums[9];
        // The sums start at one, not zero, so that a probe which overwrites them instead of adding
        // is caught, also where the weight is 0.
        for (vec4 &sum : sums)
            sum = vec4(1.0f, 1.0f, 1.0f, 1.0f);
        float weight = probe.addContribution(sums, c.point);
        EXPECT_FLOAT_EQ(weight, c.weight) << c.point.x << " " << c.point.y << " " << c.point.z;
        for (int k = 0; k < 9; k++) {
            // The colour's w (9) and the coefficients' w (7) must not leak in, hence the 0 in the
            // factor: w stays 1. For k = 1 and weight 0.5625 the scale is 2 * 0.5625 = 1.125, so x
            // becomes 1 + 0.1 * 0.5 * 1.125 = 1.05625.
            vec4 expected = vec4(1.0f, 1.0f, 1.0f, 1.0f) +
                            coefficients[k] * vec4(0.5f, 1.0f, 2.0f, 0.0f) * (2.0f * c.weight);
            for (int i = 0; i < 4; i++)
                EXPECT_FLOAT_EQ(sums[k][i], expected[i]) << k;
        }
    }
}

// Covers three reasons for refusal: an image that is no cube, a block-compressed cube and a cube
// with packed channels. Each must return 0 and log exactly one known message.
TEST(LightProb, BadImagesAreRefusedAndChangeNothing) {
    FakeWorld world;
    struct Case {
        const char *what;
        std::function<void(Image &)> make;
        const char *error;
    };
    const Case cases[] = {
        {"2D", [](Image &i) { i.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8); },
         "LightProb::setImageTexture(): bad texture type 2D\n"},
        {"compressed cube", [](Image &i) { i.createCube(4, 4, Image::IMAGE_FORMAT_DXT1); },
         "LightProb::setImageTexture(): bad texture format DXT1\n"},
        {"packed cube", [](Image &i) { i.createCube(4, 4, Image::IMAGE_FORMAT_R5G6B5); },
         "LightProb::setImageTexture(): bad texture format R5G6B5\n"},
    };
    for (const Case &c : cases) {
        LightProb probe;
        vec4 coefficients[9];
        // The probe gets known coefficients first; with the defaults, a refusal that cleared them
        // would go unseen.
        lightProbFill(coefficients);
        probe.setCoefficients(coefficients);
        Image image;
        c.make(image);
        // An image that failed to be created could be refused for another reason than the one
        // under test.
        ASSERT_TRUE(image.isLoaded()) << c.what;
        // Recording starts after the image is made, so the exact comparison below concerns the
        // refusal.
        LogRecorder log;
        EXPECT_EQ(probe.setImageTexture(image), 0) << c.what;
        EXPECT_EQ(log.errors, c.error) << c.what;
        EXPECT_EQ(probe.getCoefficients()[4], coefficients[4]) << c.what;
    }
}

// Float channels are not read: the coefficients are all zero.
TEST(LightProb, AFloatCubeGivesZeroCoefficients) {
    FakeWorld world;
    Image image;
    ASSERT_EQ(image.createCube(4, 4, Image::IMAGE_FORMAT_RGBA32F), 1);
    LightProb probe;
    vec4 coefficients[9];
    lightProbFill(coefficients);
    // Filled beforehand so that zeros afterwards prove a write. The call returns 1: such a cube is
    // accepted, unlike the images refused above.
    probe.setCoefficients(coefficients);
    EXPECT_EQ(probe.setImageTexture(image), 1);
    for (int k = 0; k < 9; k++)
        EXPECT_EQ(vec3(probe.getCoefficients()[k]), vec3(0.0f)) << k;
}

// The parameter is the name of the environment that the Python script paints. A test takes its
// faces through oracle(), which writes the files, and then loadCube(), which reads them; the order
// matters.
class LightProbOracle : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the string must be writable and end in them. A
        // folder per test keeps parallel runs from overwriting each other's faces.
        std::string pattern = testing::TempDir() + "light_prob_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }
    // rmdir removes nothing but an empty folder, so both files of all six faces go first; another
    // kind of file written there would have to be removed here as well. Removing a face that was
    // never written merely returns an error.
    void TearDown() override {
        for (int face = 0; face < 6; face++) {
            std::remove(face_path(face, "ppm").c_str());
            std::remove(face_path(face, "png").c_str());
        }
        rmdir(directory.c_str());
    }

    // The face number is also the cube's face index in loadCube(), and the ppm names are the ones
    // convert is given as input.
    std::string face_path(int face, const char *extension) const {
        return directory + "/face_" + std::to_string(face) + "." + extension;
    }

    // Writes the faces, has ImageMagick turn them into RGB PNG files and gives the expected
    // coefficient values.
    std::vector<double> oracle(const char *environment) {
        ProcessResult python = runProgram(
            {"/usr/bin/python3",
             std::string(VELORIN_SOURCE_DIR) + "/tests/world/scripts/light_prob_oracle.py",
             directory, std::to_string(SIZE), environment});
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
        // form. After a failure the code runs on, and a caller that uses the numbers must check
        // their count.
        EXPECT_EQ(python.status, 0) << python.output;
        for (int face = 0; face < 6; face++) {
            // PNG24 forces three 8-bit channels. Without it ImageMagick may store a plain white
            // face as greyscale or with a palette, and loadCube() insists on RGB8. The env prefix
            // limits the threads of this one child.
            ProcessResult magick =
                runProgram({"env", "MAGICK_THREAD_LIMIT=1", "convert", face_path(face, "ppm"),
                            "PNG24:" + face_path(face, "png")},
                           {.errors_too = true});
            EXPECT_EQ(magick.status, 0) << magick.output;
        }
        std::vector<double> values;
        std::istringstream lines(python.output);
        double value;
        // Reads numbers separated by any white space and stops at the first word that is none, so
        // stray output shortens the list.
        while (lines >> value)
            values.push_back(value);
        return values;
    }

    // The six PNG faces as one RGB8 cube.
    void loadCube(Image &cube) {
        // A fatal failure in here leaves this function alone; the calling test carries on with
        // whatever the cube holds.
        ASSERT_EQ(cube.createCube(SIZE, SIZE, Image::IMAGE_FORMAT_RGB8), 1);
        for (int face = 0; face < 6; face++) {
            Image image;
            ASSERT_EQ(image.load(face_path(face, "png").c_str()), 1);
            // Pixels are handed from the face to the cube as they are, so both are held to the
            // same format.
            ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB8);
            for (int y = 0; y < SIZE; y++) {
                for (int x = 0; x < SIZE; x++)
                    cube.setCube(x, y, face, image.get2D(x, y));
            }
        }
    }

    // Goes to the script and sizes the cube, so both integrations run over the same texels.
    static constexpr int SIZE = 32;
    std::string directory;
};

TEST_P(LightProbOracle, ProjectionMatchesTheNumpyIntegration) {
    FakeWorld world;
    // This call must come before loadCube(), since it also writes the faces.
    std::vector<double> expected = oracle(GetParam());
    // Nine coefficients of three channels; the index 3 * k + c below runs up to 26. Coefficient 5,
    // green, is value 16.
    ASSERT_EQ(expected.size(), 27u);
    Image cube;
    loadCube(cube);
    LightProb probe;
    ASSERT_EQ(probe.setImageTexture(cube), 1);
    for (int k = 0; k < 9; k++) {
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(probe.getCoefficients()[k][c], expected[3 * k + c], 1e-3)
                << GetParam() << " coefficient " << k << " channel " << c;
    }
}

// The names are passed to the script unchanged, so it has to know each one listed here.
INSTANTIATE_TEST_SUITE_P(Environments, LightProbOracle,
                         testing::Values("uniform", "cosine", "face"));

// A white environment gives white light both ways, through the probe's projection and through
// the render's environment projection: the constant term is the integral of the constant basis
// function times its constant (1, white in, white out), the others vanish, and the probe lights
// its centre white with either set of coefficients.
TEST_F(LightProbOracle, AWhiteCubeGivesWhiteLightBothWays) {
    FakeWorld world;
    // Called for the files alone; the numbers are dropped. The name is spelled out because
    // GetParam() has no value in a TEST_F, even on a parameterized fixture.
    oracle("uniform");
    Image cube;
    loadCube(cube);
    struct Way {
        const char *name;
        void (*project)(const Image &cube, LightProb &probe);
    };
    const Way ways[] = {
        {"probe", [](const Image &c, LightProb &probe) { ASSERT_EQ(probe.setImageTexture(c), 1); }},
        {"environment",
         [](const Image &c, LightProb &probe) {
             vec4 coefficients[9];
             projectEnvironmentCube(c, coefficients);
             probe.setCoefficients(coefficients);
         }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        LightProb probe;
        way.project(cube, probe);
        // 0.282095 squared times 4 pi is 1.0 to within the tolerance.
        EXPECT_NEAR(probe.getCoefficients()[0].x, 0.282095 * 0.282095 * 4.0 * M_PI, 1e-3);
        // Green stands for all three channels, which are equal under white light; the colours
        // below are checked channel by channel.
        for (int k = 1; k < 9; k++)
            EXPECT_NEAR(probe.getCoefficients()[k].y, 0.0f, 1e-3f) << k;
        // Starting from zero at the centre, with weight 1, the sums are the probe's own
        // contribution. Lighting a second probe with them gives white as long as the default
        // colour times the multiplier is 1.
        vec4 sums[9] = {};
        EXPECT_EQ(probe.addContribution(sums, vec3(0.0f)), 1.0f);
        // Two axes and a diagonal, where terms that mix x, y and z would show as well.
        for (const vec3 &direction :
             {vec3(0.0f, 0.0f, 1.0f), vec3(1.0f, 0.0f, 0.0f), normalize(vec3(1.0f, -1.0f, 1.0f))}) {
            vec3 color = probe.getColor(direction);
            for (int c = 0; c < 3; c++)
                EXPECT_NEAR(color[c], 1.0f, 0.01f);
            LightProb lit;
            lit.setCoefficients(sums);
            vec3 added = lit.getColor(direction);
            for (int c = 0; c < 3; c++)
                EXPECT_NEAR(added[c], 1.0f, 0.01f);
        }
    }
}

// The rendered cube: RGBA16F, 32 x 32, alpha 1 everywhere, each texel the colour of its
// direction; a uniform environment comes back nearly uniform.
TEST(LightProb, TheRenderedCubeHoldsTheEnvironment) {
    FakeWorld world;
    Image white;
    ASSERT_EQ(white.createCube(16, 16, Image::IMAGE_FORMAT_RGBA8), 1);
    for (int face = 0; face < 6; face++) {
        for (int y = 0; y < 16; y++) {
            // Mid grey despite the variable's name: 128 / 255 is about 0.502, a value that neither
            // black, nor full white, nor a clamp to 1 could produce by chance.
            for (int x = 0; x < 16; x++)
                white.setCube(x, y, face, 128, 128, 128, 255);
        }
    }
    LightProb probe;
    ASSERT_EQ(probe.setImageTexture(white), 1);
    Image cube;
    probe.getImageTexture(cube);
    ASSERT_EQ(cube.getType(), Image::IMAGE_CUBE);
    ASSERT_EQ(cube.getFormat(), Image::IMAGE_FORMAT_RGBA16F);
    ASSERT_EQ(cube.getWidth(), 32);
    ASSERT_EQ(cube.getNumMipmaps(), 1);
    for (int face = 0; face < 6; face++) {
        // Steps of 3 take 11 x 11 texels of each face, enough to cover it from 0 to 30.
        for (int y = 0; y < 32; y += 3) {
            for (int x = 0; x < 32; x += 3) {
                Image::Pixel p = cube.getCube(x, y, face);
                // The pixel holds the raw bits of half floats: 0x3C00 is 1.0, and the colours need
                // half_to_float before they can be compared.
                EXPECT_EQ(p.i[3], 0x3C00);
                for (int c = 0; c < 3; c++)
                    EXPECT_NEAR(half_to_float(uint16_t(p.i[c])), 128.0f / 255.0f, 0.01f);
            }
        }
    }
    // A z-only environment: the texel looking along +z is the brightest.
    vec4 coefficients[9] = {};
    // Coefficient 2 alone is set, the one that follows z. The result must be signed: -1 towards
    // -z, not clamped to 0.
    coefficients[2] = vec4(1.0f, 1.0f, 1.0f, 0.0f);
    probe.setCoefficients(coefficients);
    probe.getImageTexture(cube);
    // The tolerance leaves room for the texel grid. With 32 texels a side no centre lies on the
    // axis; the nearest is 1/32 off both ways, which gives z = 0.999.
    EXPECT_NEAR(half_to_float(uint16_t(cube.getCube(vec3(0.0f, 0.0f, 1.0f)).i[0])), 1.0f, 0.05f);
    EXPECT_NEAR(half_to_float(uint16_t(cube.getCube(vec3(0.0f, 0.0f, -1.0f)).i[0])), -1.0f, 0.05f);
}

TEST(LightProb, ElementAndStateCarryRadiiAndCoefficients) {
    FakeWorld world;
    LightProb fresh;
    Xml defaults("node");
    // Radius and coefficients are written even at their defaults. The text has 27 values, 9 times
    // x, y and z; w is not saved.
    ASSERT_EQ(fresh.saveWorld(&defaults), 1);
    ASSERT_TRUE(defaults.isChild("radius"));
    Vector<float> values;
    defaults.getChild("radius")->getFloatArrayData(values);
    EXPECT_EQ(std::vector<float>(values.begin(), values.end()), std::vector<float>(3, 1.0f));
    defaults.getChild("coefficients")->getFloatArrayData(values);
    EXPECT_EQ(std::vector<float>(values.begin(), values.end()), std::vector<float>(27, 0.0f));

    // On the heap so that it can be destroyed before its state is restored.
    auto source = std::make_unique<LightProb>(vec4(0.5f), vec3(1.0f, 2.0f, 3.0f));
    LightProb &probe = *source;
    vec4 coefficients[9];
    lightProbFill(coefficients);
    probe.setCoefficients(coefficients);
    Xml xml("node");
    ASSERT_EQ(probe.saveWorld(&xml), 1);
    LightProb loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1);
    EXPECT_EQ(loaded.getRadius(), vec3(1.0f, 2.0f, 3.0f));
    // The sphere must enclose the largest of the three radii, so loading has to refresh the bounds
    // along with the radii.
    EXPECT_EQ(loaded.getBoundSphere().getRadius(), 3.0f);
    for (int k = 0; k < 9; k++)
        EXPECT_EQ(vec3(loaded.getCoefficients()[k]), vec3(coefficients[k])) << k;

    std::unique_ptr<Node> clone(probe.clone());
    // Compared with w, unlike the element: a clone keeps the 7 that the text leaves out.
    EXPECT_EQ(static_cast<LightProb *>(clone.get())->getCoefficients()[5], coefficients[5]);

    Buffer buffer;
    ASSERT_EQ(probe.saveState(buffer), 1);
    // With the source gone, the restored probe can draw on nothing but the buffer, which must be
    // rewound since saving left its position at the end.
    source.reset();
    buffer.seekSet(0);
    LightProb restored;
    ASSERT_EQ(restored.restoreState(buffer), 1);
    EXPECT_EQ(restored.getRadius(), vec3(1.0f, 2.0f, 3.0f));
    for (int k = 0; k < 9; k++)
        EXPECT_EQ(vec3(restored.getCoefficients()[k]), vec3(coefficients[k])) << k;
}

// A coefficient text of the wrong length is reported; what it lacks becomes 0.
TEST(LightProb, AShortCoefficientTextLeavesZeros) {
    FakeWorld world;
    Xml xml;
    ASSERT_EQ(xml.parse("<node type=\"LightProb\"><coefficients>1 2 3 4</coefficients></node>"), 1);
    LightProb probe;
    vec4 coefficients[9];
    lightProbFill(coefficients);
    // The old values must be non-zero, or the zeros expected below could be leftovers.
    probe.setCoefficients(coefficients);
    LogRecorder log;
    probe.loadWorld(&xml);
    EXPECT_NE(log.errors, "");
    // The four numbers fill coefficient 0 and the x of coefficient 1. Loading writes x, y and z,
    // so the w of 7 from before survives.
    EXPECT_EQ(vec3(probe.getCoefficients()[0]), vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(vec3(probe.getCoefficients()[1]), vec3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(vec3(probe.getCoefficients()[8]), vec3(0.0f));
    EXPECT_EQ(probe.getCoefficients()[8].w, 7.0f);
}

// A coefficient beyond the float range is refused and changes nothing, so that no file changes
// on its second save; the largest floats are kept.
TEST(LightProb, CoefficientsBeyondTheFloatRangeAreRefused) {
    FakeWorld world;
    const struct {
        // Position among the 27 values: 2 is the z of coefficient 0, and 26, the z of coefficient
        // 8, checks that the last value is looked at too.
        int at;
        const char *value;
        // The expected return of loadWorld(). The largest float is about 3.4028e38, so 3.4e38 just
        // fits, while 3e39 fits a double and 1e999 not even that.
        int loaded;
    } cases[] = {
        {2, "3e39", 0},
        {0, "-1e39", 0},
        {26, "1e999", 0},
        {0, "3.4e38", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        std::string text;
        // The other values are the negated positions, so the first case reads 0 -1 3e39 -3 and so
        // on to -26.
        for (int i = 0; i < 27; i++)
            text += (i ? " " : "") + (i == c.at ? std::string(c.value) : std::to_string(-i));
        Xml xml;
        const std::string element = "<node type=\"LightProb\"><radius>5 6 7</radius>"
                                    "<coefficients>" +
                                    text + "</coefficients></node>";
        ASSERT_EQ(xml.parse(element.c_str()), 1);
        LightProb probe;
        vec4 coefficients[9];
        lightProbFill(coefficients);
        probe.setCoefficients(coefficients);
        LogRecorder log;
        EXPECT_EQ(probe.loadWorld(&xml), c.loaded);
        if (!c.loaded) {
            EXPECT_EQ(log.errors, "LightProb::loadWorld(): bad coefficients\n");
            // The element asks for 5 6 7, yet the default radius stays: a bad coefficient must
            // stop the load before any part of it is applied.
            EXPECT_EQ(probe.getRadius(), vec3(1.0f));
            for (int k = 0; k < 9; k++)
                EXPECT_EQ(probe.getCoefficients()[k], coefficients[k]) << k;
            continue;
        }
        Xml saved("node"), again("node");
        ASSERT_EQ(probe.saveWorld(&saved), 1);
        LightProb reloaded;
        ASSERT_EQ(reloaded.loadWorld(&saved), 1);
        ASSERT_EQ(reloaded.saveWorld(&again), 1);
        // Comparing the texts, not the floats, shows that a second save writes the same
        // characters.
        EXPECT_STREQ(again.getChild("coefficients")->getData().get(),
                     saved.getChild("coefficients")->getData().get());
        // Holds because the one accepted case puts its value at position 0; another accepted
        // position would need its own check.
        EXPECT_EQ(reloaded.getCoefficients()[0].x, 3.4e38f);
    }
}

// The handler takes the probe's colour in each face's direction; the ellipse its radii.
TEST(LightProb, DrawsItsHandlerAndEllipse) {
    FakeWorld world;
    VisualizerScene scene;
    Visualizer &visualizer = scene.visualizer;
    LightProb probe(vec4(0.2f, 0.4f, 0.6f, 0.0f), vec3(1.0f, 2.0f, 3.0f));
    vec4 coefficients[LightProb::NUM_COEFFICIENTS] = {};
    // A constant term alone gives the same colour in all directions, so one sample serves for all
    // triangles.
    coefficients[0] = vec4(0.5f, 0.0f, 0.0f, 0.0f);
    probe.setCoefficients(coefficients);
    probe.renderHandler();
    VisualizerScene::Drawn drawn = scene.draw();
    ASSERT_EQ(visualizer.getNumHandlers(), 1);
    vec4 half;
    EXPECT_EQ(visualizer.getHandler(0, half), &probe);
    EXPECT_TRUE(VisualizerScene::near(scene.handlerSize(0, vec3(0.0f)), vec3(1.0f / 3.0f), 1e-5f));
    // A red environment: every face red times the probe's colour, opaque.
    ASSERT_FALSE(drawn.triangles.empty());
    vec3 red = probe.getColor(vec3(0.0f, 0.0f, 1.0f));
    // getColor() leaves out the probe's own colour, so its red of 0.2 is multiplied in here. Alpha
    // is 1 although that colour's w is 0.
    std::array<int, 4> expected = VisualizerScene::bytes(vec4(red.x * 0.2f, 0.0f, 0.0f, 1.0f));
    for (const VisualizerScene::Point &point : drawn.triangles)
        EXPECT_EQ(VisualizerScene::colorOf(point), expected);
    probe.renderVisualizer();
    drawn = scene.draw();
    // 96 segments of two points each. Their extent is the full width, twice the radii 1, 2 and 3.
    ASSERT_EQ(drawn.lines.size(), 2u * 96);
    EXPECT_TRUE(
        VisualizerScene::near(VisualizerScene::extent(drawn.lines), vec3(2.0f, 4.0f, 6.0f), 1e-4f));
}

} // namespace
