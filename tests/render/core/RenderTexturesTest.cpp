// The render's built-in textures: the images it builds, checked against numpy's recomputation
// of their definitions (tests/render/core/scripts/builtin_textures.py), when it builds and
// rebuilds them, and the empty textures cleared through pooled targets.

#include "math/MathLib.h"
#include "render/core/NULLRenderManager.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The null factory, but its textures keep their images.
class KeepingManager : public NULLRenderManager {
protected:
    // The render under test asks the global manager for textures loaded from files. With this type
    // their pixels can be read back through imageOf().
    Texture *create_texture() override { return new KeptTexture(); }
};

// A pooled target that notes what is attached to it and when it draws.
class NotingTarget : public FakeTextureRender {
public:
    // Targets are square here, and the deferred creator passes on its width alone. The base class
    // gets the same event list, so attachments and drawing appear in one sequence.
    NotingTarget(Events *events, int size) : FakeTextureRender(events, nullptr), events(events) {
        width = size;
        height = size;
    }
    void setColorTexture(int index, Texture *texture) override {
        events->push_back("colour " + std::to_string(index) + (texture ? " set" : " cleared"));
    }
    void setDepthTexture(Texture *texture) override {
        events->push_back(texture ? "depth set" : "depth cleared");
    }
    void setLayer(int layer) override { events->push_back("layer " + std::to_string(layer)); }

private:
    Events *events;
};

// A render whose creators make textures that keep their pixels, with switches for the features
// that decide which textures exist. Tests set the switches directly, without console variables or
// a restart.
class TexturesRender : public TestRender {
public:
    explicit TexturesRender(Events *events) : events(events) {}

    int getTextureArray() const override { return texture_array; }
    int hasDepthTextures() const override { return depth_textures; }

    // The creators that take an image all go through made(), so images_made tells a new texture
    // from one updated in place.
    Texture *createAlphaFadeTexture(const Image &image) override { return made(image); }
    Texture *createEnvironmentTexture(const Image &image) override { return made(image); }
    Texture *createLightNoiseTexture(const Image &image) override { return made(image); }
    Texture *createLightVCubeTexture(const Image &image) override { return made(image); }
    Texture *createColorTexture(const Image &image) override { return made(image); }

    // Textures made without an image carry a name instead, and report their release and deletion
    // under it.
    Texture *createTextureDeferred(int w, int h) override { return sized("deferred", w, h); }
    Texture *createTextureShadowDepthProj(int s) override { return sized("depth 2D", s, s); }
    Texture *createTextureShadowDepthOmni(int s) override { return sized("depth cube", s, s); }
    Texture *createTextureShadowColorProj(int s) override { return sized("colour 2D", s, s); }
    Texture *createTextureShadowColorOmni(int s) override { return sized("colour cube", s, s); }
    TextureRender *createTextureRenderDeferred(int w, int) override { return target(w); }
    TextureRender *createTextureRenderShadowDepthProj(int s) override { return target(s); }
    TextureRender *createTextureRenderShadowDepthOmni(int s) override { return target(s); }
    TextureRender *createTextureRenderShadowColorProj(int s) override { return target(s); }
    TextureRender *createTextureRenderShadowColorOmni(int s) override { return target(s); }

    int texture_array = 0;
    int depth_textures = 1;
    // Counts textures created from images. A getter that answers from its cache or updates its
    // texture leaves it unchanged.
    int images_made = 0;
    // Counts targets really created; a target reused from a pool does not raise it.
    int targets_made = 0;

private:
    Texture *made(const Image &image) {
        images_made++;
        return new KeptTexture(image);
    }
    Texture *sized(const char *name, int w, int h) { return new KeptTexture(events, name, w, h); }
    TextureRender *target(int size) {
        targets_made++;
        return new NotingTarget(events, size);
    }

    Events *events;
};

// A null texture, or one that keeps no image, gives a shared empty image. The comparison then
// fails on the size and nothing is dereferenced.
const Image &imageOf(Texture *texture) {
    static const Image none;
    auto *kept = dynamic_cast<KeptTexture *>(texture);
    return kept ? kept->image : none;
}

// Every channel of every texel of a one-level image, layers one after another.
std::vector<int> texels(const Image &image) {
    std::vector<int> values;
    const unsigned char *pixels = image.getPixels();
    // The size is in bytes, so a format with 16-bit channels has half as many values: 64 bytes
    // give 32. Reading them as bytes would split each channel in two.
    if (image.isUShortFormat()) {
        const auto *shorts = reinterpret_cast<const unsigned short *>(pixels);
        values.assign(shorts, shorts + image.getSize() / 2);
    } else {
        values.assign(pixels, pixels + image.getSize());
    }
    return values;
}

// The numpy recomputation of the built-in textures, given its arguments and standard input.
ProcessResult runTexturesScript(const std::vector<std::string> &arguments,
                                const std::string &input = "") {
    // The script's path starts from the source directory given by the build, so the tests can run
    // from any working directory.
    std::vector<std::string> command = {"/usr/bin/python3",
                                        std::string(VELORIN_SOURCE_DIR) +
                                            "/tests/render/core/scripts/builtin_textures.py"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.input = input;
    return runProgram(command, options);
}

std::vector<int> texturesOracle(const std::vector<std::string> &arguments) {
    ProcessResult result = runTexturesScript(arguments);
    // EXPECT is used because ASSERT needs a function that returns void. After a failure the output
    // is still parsed, and the message shows what the script printed.
    EXPECT_EQ(result.status, 0) << result.output;
    std::istringstream in(result.output);
    std::vector<int> values;
    // Reading stops at the end or at the first word that is not an integer. A damaged answer so
    // becomes a shorter list, which expectTexels() rejects by its size.
    for (int value; in >> value;)
        values.push_back(value);
    return values;
}

// Nine significant digits are enough to bring any float back exactly, so the script computes with
// the same values as the render.
std::string texturesDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

// The texels against the oracle's: equal sizes, each within tolerance; reports the first miss.
void expectTexels(const Image &image, const std::vector<int> &expected, int tolerance,
                  const std::string &what) {
    std::vector<int> actual = texels(image);
    // The loop indexes both lists with one counter and relies on this. ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    size_t misses = 0, first = 0;
    for (size_t i = 0; i < actual.size(); i++) {
        // The counter is raised only for a value outside the tolerance, and its old value is zero
        // only for the first of them, so later misses do not move the reported position.
        if (std::abs(actual[i] - expected[i]) > tolerance && misses++ == 0)
            first = i;
    }
    // The message is evaluated only on failure, when there is at least one miss and the index is
    // valid. With two empty lists it would read past the end.
    EXPECT_EQ(misses, 0u) << what << ": first at value " << first << ", " << actual[first]
                          << " for " << expected[first];
}

// Puts a TexturesRender and a manager with readable textures in place of the usual ones. Both go
// into the engine's globals, through which the code under test reaches them.
class RenderTexturesTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // The manager is in place before the render is constructed, so it is there for whatever
        // the render looks up.
        engine_globals.render_manager = &manager;
        textures = std::make_unique<TexturesRender>(&events);
        engine_globals.render = textures.get();
    }
    void TearDown() override {
        // The render goes first, because its destruction still writes to the events and needs what
        // the base fixture set up.
        textures.reset();
        RenderFixture::TearDown();
    }

    KeepingManager manager;
    std::unique_ptr<TexturesRender> textures;
};

// The four numbers after the getter are the expected image type, the value shared by red, green
// and blue, the alpha, and the texture flags.
struct ClassTextureCase {
    const char *name;
    Texture *(Render::*get)() const;
    int type;
    int color;
    int alpha;
    int flags;
};

// Built at the start of a frame, all five together, and again after they were deleted.
TEST_F(RenderTexturesTest, ClassTexturesComeWithTheFrame) {
    const ClassTextureCase cases[] = {
        {"black 2D", &Render::getBlackTexture2D, Image::IMAGE_2D, 0, 0, 2048},
        {"black cube", &Render::getBlackTextureCube, Image::IMAGE_CUBE, 0, 0, 2160},
        {"white 2D", &Render::getWhiteTexture2D, Image::IMAGE_2D, 255, 255, 2048},
        {"white cube", &Render::getWhiteTextureCube, Image::IMAGE_CUBE, 255, 255, 2160},
        {"grey 2D", &Render::getGrayTexture2D, Image::IMAGE_2D, 127, 255, 2048},
    };
    TexturesRender &r = *textures;
    // These getters only hand out what beginFrame() made, so there is nothing before the first
    // frame.
    EXPECT_EQ(r.getBlackTexture2D(), nullptr);
    // The second round starts after releaseResources() has deleted the textures, and shows that
    // the next frame makes them again.
    for (int round = 0; round < 2; round++) {
        r.beginFrame();
        for (const ClassTextureCase &c : cases) {
            Texture *texture = (r.*c.get)();
            ASSERT_NE(texture, nullptr) << c.name;
            const Image &image = imageOf(texture);
            EXPECT_EQ(texture->getFlags(), c.flags) << c.name;
            EXPECT_EQ(image.getType(), c.type) << c.name;
            EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGBA8) << c.name;
            EXPECT_EQ(image.getWidth(), 4) << c.name;
            EXPECT_EQ(image.getNumMipmaps(), 1) << c.name;
            std::vector<int> expected;
            // Each layer has 4 x 4 texels of four channels: 64 values for a 2D image, 384 for the
            // six faces of a cube.
            for (int i = 0; i < 16 * image.getNumLayers(); i++)
                expected.insert(expected.end(), {c.color, c.color, c.color, c.alpha});
            expectTexels(image, expected, 0, c.name);
        }
        r.releaseResources();
        EXPECT_EQ(r.getWhiteTextureCube(), nullptr);
    }
}

TEST_F(RenderTexturesTest, AlphaFadeSpreadsTheSeededValuesEvenly) {
    Texture *texture = textures->getAlphaFadeTexture();
    ASSERT_NE(texture, nullptr);
    // The texture is built on the first request and kept, so asking again returns the same object
    // and makes no second image.
    EXPECT_EQ(textures->getAlphaFadeTexture(), texture);
    EXPECT_EQ(textures->images_made, 1);
    const Image &image = imageOf(texture);
    EXPECT_EQ(image.getFormat(), Image::IMAGE_FORMAT_R8);
    expectTexels(image, texturesOracle({"alpha_fade"}), 0, "alpha fade");
    // Dividing by 4 sorts the 256 possible values into 64 buckets, 0 to 3 in the first and 252 to
    // 255 in the last. The limit catches values that crowd together.
    int buckets[64] = {};
    for (int value : texels(image))
        buckets[value / 4]++;
    for (int bucket = 0; bucket < 64; bucket++)
        EXPECT_LE(buckets[bucket], 65) << "bucket " << bucket;
}

// Nine coefficients times the exposure light the cube; new ones rebuild it in place.
TEST_F(RenderTexturesTest, EnvironmentCubeFollowsTheScaledCoefficients) {
    // The seed is fixed so that runs can be repeated. The expected pixels are computed from the
    // coefficients actually drawn, so no stored numbers depend on the library's distribution.
    std::mt19937 generator(91);
    std::uniform_real_distribution<float> spread(-0.6f, 0.6f);
    vec4 coefficients[9];
    for (vec4 &c : coefficients)
        c = vec4(spread(generator), spread(generator), spread(generator), 1.0f);
    coefficients[0] += vec4(0.5f, 0.5f, 0.5f, 0.0f);
    TexturesRender &r = *textures;
    r.setEnvironmentExposure(1.5f);
    Texture *first = nullptr;
    const vec4 *none = nullptr;
    // The second pass sends a null pointer, which sets the coefficients to zero. The cast turns
    // the array into a pointer, as the elements of the list must have one type.
    for (const vec4 *set : {static_cast<const vec4 *>(coefficients), none}) {
        r.setEnvironmentCoefficients(set);
        Texture *texture = r.getEnvironmentTexture();
        ASSERT_NE(texture, nullptr);
        // Fetching the texture brings it up to date and clears the changed mark.
        EXPECT_EQ(r.isEnvironmentChanged(), 0);
        first = first ? first : texture;
        EXPECT_EQ(texture, first);
        std::vector<std::string> arguments = {"environment"};
        // The script gets 27 numbers, red, green and blue of the nine coefficients, already
        // multiplied by the exposure. It therefore needs no exposure of its own, and the fourth
        // component is left out.
        for (int i = 0; i < 9; i++) {
            for (int channel = 0; channel < 3; channel++)
                arguments.push_back(
                    texturesDecimal(r.getEnvironmentScaledCoefficients()[i][channel]));
        }
        expectTexels(imageOf(texture), texturesOracle(arguments), 1,
                     set ? "random coefficients" : "zero coefficients");
    }
    // The first coefficients created the texture and the zero ones updated it, so there is one
    // image and one update.
    EXPECT_EQ(static_cast<KeptTexture *>(first)->updates, 1);
    EXPECT_EQ(r.images_made, 1);
    // Zero coefficients leave the cube black and opaque.
    std::vector<int> black = texels(imageOf(first));
    for (size_t i = 0; i < black.size(); i++)
        ASSERT_EQ(black[i], i % 4 == 3 ? 255 : 0) << i;
}

struct NoiseCase {
    int texture_3d;
    int shaders;
    bool made;
};

TEST_F(RenderTexturesTest, LightNoiseNeeds3DTexturesAndHighShaders) {
    // The one row that makes a texture comes last, so none of the refusals before it can be
    // affected by a texture made earlier.
    const NoiseCase cases[] = {
        {0, 2, false},
        {1, 0, false},
        {1, 1, false},
        {1, 2, true},
    };
    for (const NoiseCase &c : cases) {
        textures->texture_3d = c.texture_3d;
        textures->shaders = c.shaders;
        Texture *texture = textures->getLightNoiseTexture();
        EXPECT_EQ(texture != nullptr, c.made) << c.texture_3d << " " << c.shaders;
        if (texture)
            expectTexels(imageOf(texture), texturesOracle({"light_noise"}), 1, "light noise");
    }
}

// Face coordinates and the face with texture arrays, atlas coordinates of a 3 x 2 atlas
// without.
TEST_F(RenderTexturesTest, VirtualCubeInBothLayouts) {
    struct Layout {
        int arrays;
        const char *name;
        int format;
        int tolerance;
    };
    for (const Layout &layout : {Layout{1, "arrays", Image::IMAGE_FORMAT_RGBA16, 0},
                                 Layout{0, "atlas", Image::IMAGE_FORMAT_RG16, 1}}) {
        // The cube is kept once built. Without this release the second layout would be compared
        // with the cube of the first.
        textures->releaseResources();
        textures->texture_array = layout.arrays;
        const Image &image = imageOf(textures->getLightVCubeTexture());
        EXPECT_EQ(image.getType(), Image::IMAGE_CUBE) << layout.name;
        EXPECT_EQ(image.getFormat(), layout.format) << layout.name;
        expectTexels(image, texturesOracle({"vcube", layout.name}), layout.tolerance, layout.name);
    }
}

struct ColorCase {
    float brightness, contrast, saturation, gamma;
};

// The order is the one the script expects. Callers also rely on it by position: 1 is the
// brightness, 2 the contrast, 3 the saturation and 4 the gamma.
std::vector<std::string> lutArguments(const ColorCase &c) {
    return {"lut", texturesDecimal(c.brightness), texturesDecimal(c.contrast),
            texturesDecimal(c.saturation), texturesDecimal(c.gamma)};
}

// The tone curve, saturation and the fast gamma, for random settings and the edges of their
// ranges; rebuilt in place when a setting changes.
TEST_F(RenderTexturesTest, ColorTableForRandomCorrections) {
    // No row has brightness 0, contrast 0, saturation 1 and gamma 1 together, as that would leave
    // nothing to correct and no table to compare.
    std::vector<ColorCase> cases = {
        {0.0f, 0.0f, 0.0f, 1.0f}, {-1.0f, 1.0f, 2.0f, 0.5f}, {1.0f, -1.0f, 0.3f, 1.5f},
        {0.0f, 0.7f, 1.0f, 1.0f}, {0.4f, 0.0f, 1.0f, 0.62f},
    };
    std::mt19937 generator(1105);
    auto uniform = [&](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(generator);
    };
    // Values in a braced list are evaluated from left to right, so the four draws reach the same
    // fields in each run.
    for (int i = 0; i < 4; i++)
        cases.push_back({uniform(-1, 1), uniform(-1, 1), uniform(0, 2), uniform(0.5f, 1.5f)});
    TexturesRender &r = *textures;
    // The table is a 3D texture; without this the getter returns null.
    r.texture_3d = 1;
    Texture *first = nullptr;
    for (const ColorCase &c : cases) {
        r.setColorBrightness(c.brightness);
        r.setColorContrast(c.contrast);
        r.setColorSaturation(c.saturation);
        r.setColorGamma(c.gamma);
        Texture *texture = r.getColorTexture();
        ASSERT_NE(texture, nullptr);
        // The getter has rebuilt the table from the four settings and cleared their changed mark.
        EXPECT_EQ(r.isColorChanged(), 0);
        first = first ? first : texture;
        EXPECT_EQ(texture, first);
        std::string what = lutArguments(c)[1] + " " + lutArguments(c)[2] + " " +
                           lutArguments(c)[3] + " " + lutArguments(c)[4];
        expectTexels(imageOf(texture), texturesOracle(lutArguments(c)), 1, what);
    }
    EXPECT_EQ(r.images_made, 1);
    // Five fixed and four random cases make nine. The first one creates the texture and the other
    // eight update it.
    EXPECT_EQ(static_cast<KeptTexture *>(first)->updates, int(cases.size()) - 1);
    // Saturation 0 makes every texel its luminance.
    r.setColorBrightness(0.0f);
    r.setColorContrast(0.0f);
    r.setColorSaturation(0.0f);
    r.setColorGamma(1.0f);
    const Image &grey = imageOf(r.getColorTexture());
    // The first, an inner and the last entry of each axis, whose indices run from 0 to 31.
    for (int z : {0, 7, 31}) {
        for (int y : {0, 19, 31}) {
            for (int x : {0, 5, 31}) {
                Image::Pixel p = grey.get3D(x, y, z);
                // For x 5, y 19 and z 7 the weighted sum is 1.5 + 11.21 + 0.77 = 13.48. Divided by
                // 31 and scaled to 255 this is 110.9, cut to 110. The allowance of 1 covers the
                // rounding.
                int luminance = int((0.3f * x + 0.59f * y + 0.11f * z) / 31.0f * 255.0f);
                EXPECT_NEAR(p.i[0], luminance, 1) << x << " " << y << " " << z;
                // The three channels must agree exactly; the tolerance applies only to the
                // brightness itself.
                EXPECT_EQ(p.i[1], p.i[0]);
                EXPECT_EQ(p.i[2], p.i[0]);
            }
        }
    }
}

/* The corrected colour looks up the colour image. A colour the gamma step takes to zero looks up
 * the table's first entry (no brightening: black stays black), also at gamma below 1, where the
 * fast exponent of zero's logarithm would leave the range of floats.
 */
TEST_F(RenderTexturesTest, ColorTableLooksUpTheColorImage) {
    // Each entry holds its own position as a colour, in steps of 0, 127 and 255, so a wrong axis
    // order or a wrong interpolation shows in the result.
    Image table;
    table.create3D(3, 3, 3, Image::IMAGE_FORMAT_RGBA8);
    for (int z = 0; z < 3; z++) {
        for (int y = 0; y < 3; y++) {
            for (int x = 0; x < 3; x++)
                table.set3D(x, y, z, x * 255 / 2, y * 255 / 2, z * 255 / 2, 255);
        }
    }
    TexturesRender &r = *textures;
    r.texture_3d = 1;
    ASSERT_EQ(r.setColorTextureImage(table), 1);
    // The first case corrects nothing, yet a table is built because there is a colour image to
    // look up. The other two lower the brightness and use a gamma below 1, which takes dark
    // colours to zero.
    for (const ColorCase &c :
         {ColorCase{0.0f, 0.0f, 1.0f, 1.0f}, ColorCase{-0.2f, 0.3f, 1.4f, 0.5f},
          ColorCase{-0.3f, -0.2f, 0.6f, 0.7f}}) {
        r.setColorBrightness(c.brightness);
        r.setColorContrast(c.contrast);
        r.setColorSaturation(c.saturation);
        r.setColorGamma(c.gamma);
        std::vector<std::string> arguments = lutArguments(c);
        // Tells the script to look its result up in the same ramp. It goes to the end, so the
        // gamma stays at position 4.
        arguments.push_back("ramp");
        const Image &image = imageOf(r.getColorTexture());
        expectTexels(image, texturesOracle(arguments), 1, "table, gamma " + arguments[4]);
        Image::Pixel black = image.get3D(0, 0, 0);
        // Channel values are not negative, so a sum of zero means that all three are zero.
        EXPECT_EQ(black.i[0] + black.i[1] + black.i[2], 0) << "gamma " << c.gamma;
    }
}

TEST_F(RenderTexturesTest, NoColorTableWithoutCorrectionOr3DTextures) {
    TexturesRender &r = *textures;
    r.texture_3d = 1;
    EXPECT_EQ(r.getColorTexture(), nullptr);
    r.setColorGamma(1.2f);
    // A correction is now set, so the missing 3D textures are the one reason left for a null
    // result.
    r.texture_3d = 0;
    EXPECT_EQ(r.getColorTexture(), nullptr);
    r.texture_3d = 1;
    EXPECT_NE(r.getColorTexture(), nullptr);
    // The two refused requests made no image.
    EXPECT_EQ(r.images_made, 1);
}

// The gamma step raises through the fast logarithm and exponent: close to numpy's power over
// the values and exponents the table uses.
TEST_F(RenderTexturesTest, FastGammaStaysCloseToNumpy) {
    std::vector<std::pair<float, float>> pairs;
    // The exponents run from 2/3 to 2, the reciprocals of 1.5 and 0.5, which are the ends of the
    // gamma range in the colour cases. Bases above 1 are included.
    for (float x : {1e-4f, 0.003f, 0.05f, 0.2f, 0.5f, 0.77f, 0.999f, 1.0f, 1.4f, 2.0f}) {
        for (float power : {2.0f / 3.0f, 0.8f, 1.0f / 1.1f, 1.25f, 1.6f, 2.0f})
            pairs.push_back({x, power});
    }
    // The 60 pairs go to one run of the script, one pair to a line, and the answers are read back
    // in the same order.
    std::string input;
    for (const auto &[x, power] : pairs)
        input += texturesDecimal(x) + " " + texturesDecimal(power) + "\n";
    ProcessResult result = runTexturesScript({"power"}, input);
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream expected(result.output);
    for (const auto &[x, power] : pairs) {
        double exact = 0.0;
        // Fails if the script gave fewer numbers than there are pairs, instead of comparing with
        // an old value.
        ASSERT_TRUE(expected >> exact);
        // The allowance is relative, 0.2 percent of the exact power. For 0.5 squared that is 0.25
        // plus or minus 0.0005.
        EXPECT_NEAR(fast_exp2(fast_log2(x) * power), exact, 2e-3 * exact) << x << "^" << power;
    }
}

// Level 0 red, 1 green, ... 8 dark blue, and from level 12 on black; one texture per size.
TEST_F(RenderTexturesTest, MipmapTexturesColourTheirLevels) {
    TexturesRender &r = *textures;
    Texture *texture = r.getMipmapTexture(256, 256);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getFlags(), 40960);
    // The size is the key: the same size gives the same object, another size a different one.
    EXPECT_EQ(r.getMipmapTexture(256, 256), texture);
    EXPECT_NE(r.getMipmapTexture(4096, 1), texture);
    struct Level {
        int level;
        int r, g, b;
    };
    const Image &image = imageOf(texture);
    // Halving 256 down to 1 takes levels 0 to 8, so nine levels.
    EXPECT_EQ(image.getNumMipmaps(), 9);
    for (const Level &l : {Level{0, 255, 0, 0}, Level{1, 0, 255, 0}, Level{8, 0, 0, 127}}) {
        // The first texel of each level is enough to tell its colour.
        const unsigned char *texel = image.getPixels(l.level);
        EXPECT_EQ(std::vector<int>(texel, texel + 4), (std::vector<int>{l.r, l.g, l.b, 255}))
            << "level " << l.level;
    }
    const Image &wide = imageOf(r.getMipmapTexture(4096, 1));
    // 4096 x 1 has levels 0 to 12. That makes it long enough to reach the first level past the
    // coloured ones, where alpha is zero too.
    ASSERT_EQ(wide.getNumMipmaps(), 13);
    const unsigned char *last = wide.getPixels(12);
    EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{0, 0, 0, 0}));
    const unsigned char *eleventh = wide.getPixels(11);
    EXPECT_EQ(std::vector<int>(eleventh, eleventh + 4), (std::vector<int>{0, 127, 127, 255}));
    // A size with a zero side has no texture, and the getter answers null.
    EXPECT_EQ(r.getMipmapTexture(0, 16), nullptr);
}

// The lens setting's texture, waiting for its file: a file that cannot be read gives the
// manager's 2 x 2 stand-in, the same texture on every call.
TEST_F(RenderTexturesTest, LensTextureIsTheSettingsFile) {
    TexturesRender &r = *textures;
    EXPECT_EQ(r.getHDRLensTexture(), nullptr);
    r.setHDRLensTextureName("missing_lens.png");
    Texture *lens = r.getHDRLensTexture();
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(imageOf(lens).getWidth(), 2);
    EXPECT_EQ(r.getHDRLensTexture(), lens);
    // Moves on to another frame, to show that the texture stays the same beyond the frame in which
    // it was first asked for.
    engine_globals.frame++;
    EXPECT_EQ(r.getHDRLensTexture(), lens);
    r.setHDRLensTextureName("");
    EXPECT_EQ(r.getHDRLensTexture(), nullptr);
}

// Here depth_textures is the switch to set before the call, and expected is the full list of
// events the first request must leave.
struct EmptyCase {
    const char *name;
    Texture *(Render::*get)();
    int depth_textures;
    Events expected;
};

// The empty textures are cleared through a pooled target: colour to zero (deferred) or white
// (shadow colour), depth to 1, a cube face by face; the buffer mask is put back and the pool
// takes the target back.
TEST_F(RenderTexturesTest, EmptyTexturesAreClearedOnce) {
    const Events draw = {"enable", "flush", "disable"};
    // Builds the events of a cube: it is attached once, each of the six faces is selected and
    // drawn, and it is detached at the end. That is 1 + 6 * 4 + 1 = 26 events.
    auto faces = [&](const char *attach, const char *detach) {
        Events e = {attach};
        for (int face = 0; face < 6; face++) {
            e.push_back("layer " + std::to_string(face));
            e.insert(e.end(), draw.begin(), draw.end());
        }
        e.push_back(detach);
        return e;
    };
    // The deferred texture is cleared even without depth textures. The shadow colour texture is
    // not: it is still returned, but no target is attached and nothing is drawn.
    const EmptyCase cases[] = {
        {"deferred",
         &Render::getEmptyDeferredTexture,
         0,
         {"colour 0 set", "enable", "flush", "disable", "colour 0 cleared"}},
        {"depth 2D",
         &Render::getEmptyShadowDepth2D,
         1,
         {"depth set", "enable", "flush", "disable", "depth cleared"}},
        {"depth cube", &Render::getEmptyShadowDepthCube, 1, faces("depth set", "depth cleared")},
        {"colour cube", &Render::getEmptyShadowColorCube, 1,
         faces("colour 0 set", "colour 0 cleared")},
        {"colour 2D without depth textures", &Render::getEmptyShadowColor2D, 0, {}},
    };
    // With texture arrays the omni depth texture is a cube of its own. Without them the 2D one
    // takes its place.
    textures->texture_array = 1;
    RecordingRenderState &state = *textures->recording_state;
    for (const EmptyCase &c : cases) {
        textures->depth_textures = c.depth_textures;
        // 7 differs from the masks used for clearing, so finding it again afterwards shows that
        // the mask was saved and restored.
        state.setBufferMask(0, 7);
        state.clears.clear();
        events.clear();
        Texture *texture = (*textures.*c.get)();
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->getWidth(), 4) << c.name;
        EXPECT_EQ(events, c.expected) << c.name;
        EXPECT_EQ(state.getBufferMask(0), 7) << c.name;
        bool depth = std::string(c.name).starts_with("depth");
        bool deferred = std::string(c.name) == "deferred";
        for (const RecordingRenderState::Clear &clear : state.clears) {
            EXPECT_EQ(clear.mask, depth ? 16 : 15) << c.name;
            EXPECT_EQ(clear.depth, 1.0f) << c.name;
            // Only red is looked at. It is 1 for the shadow colours and 0 for the deferred texture
            // and for depth.
            EXPECT_EQ(clear.color.x, depth || deferred ? 0.0f : 1.0f) << c.name;
        }
        events.clear();
        // A second request returns the same texture without any event, so the clearing is done
        // once and not on each use.
        EXPECT_EQ((*textures.*c.get)(), texture) << c.name;
        EXPECT_TRUE(events.empty()) << c.name;
    }
    // Every target went back to its pool: a second depth cube this frame reuses its target.
    int targets = textures->targets_made;
    textures->getTextureRenderShadowDepthOmni(textures->getEmptyShadowDepthCube());
    EXPECT_EQ(textures->targets_made, targets);
}

// Lights of passes 8 to 10 find an empty shadow texture; without texture arrays the omni depth
// texture is the 2D one, which is then deleted once.
TEST_F(RenderTexturesTest, EmptyShadowTexturesPerLightPass) {
    TexturesRender &r = *textures;
    r.texture_array = 1;
    // Pass 8 gets the cube, passes 9 and 10 share the 2D texture, and the passes on either side, 7
    // and 11, get null.
    Texture *cube = r.getEmptyShadowColorTexture(8);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube, r.getEmptyShadowColorCube());
    EXPECT_EQ(r.getEmptyShadowColorTexture(9), r.getEmptyShadowColor2D());
    EXPECT_EQ(r.getEmptyShadowColorTexture(10), r.getEmptyShadowColor2D());
    EXPECT_NE(r.getEmptyShadowColorTexture(9), cube);
    EXPECT_EQ(r.getEmptyShadowColorTexture(7), nullptr);
    EXPECT_NE(r.getEmptyShadowDepthTexture(8), r.getEmptyShadowDepthTexture(9));
    EXPECT_EQ(r.getEmptyShadowDepthTexture(11), nullptr);

    // Drops the textures made with arrays, so that the next requests are answered for the new
    // setting. The events are cleared afterwards, because this release writes to them as well.
    r.releaseResources();
    r.texture_array = 0;
    events.clear();
    EXPECT_EQ(r.getEmptyShadowDepthTexture(8), r.getEmptyShadowDepthTexture(10));
    r.releaseResources();
    // Passes 8 and 10 share one depth texture here, so a release that handled the omni and the 2D
    // one separately would delete the same object twice.
    EXPECT_EQ(std::count(events.begin(), events.end(), "depth 2D deleted"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "depth 2D destroyed"), 1);
}

class RenderTexturesNullTest : public NULLBackEndFixture {};

struct NullTextureCase {
    const char *name;
    // A std::function takes both a member pointer and a lambda, which the getters with an argument
    // or a preceding call need.
    std::function<Texture *(Render &)> get;
    int type;
    int format;
    int mipmaps;
};

// The null back end's creators take every built-in image and description.
TEST_F(RenderTexturesNullTest, TheNullBackEndMakesEveryBuiltinTexture) {
    // The formats show a back end without texture arrays: the virtual cube is the RG16 atlas, and
    // the empty depth texture of pass 8 is 2D while its colour texture is still a cube. The mipmap
    // texture of 64 x 32 has 7 levels, from 64 down to 1.
    const NullTextureCase cases[] = {
        {"black 2D", &Render::getBlackTexture2D, Texture::TEXTURE_2D, Texture::FORMAT_RGBA8, 1},
        {"white cube", &Render::getWhiteTextureCube, Texture::TEXTURE_CUBE, Texture::FORMAT_RGBA8,
         1},
        {"alpha fade", &Render::getAlphaFadeTexture, Texture::TEXTURE_2D, Texture::FORMAT_R8, 1},
        {"environment", &Render::getEnvironmentTexture, Texture::TEXTURE_CUBE,
         Texture::FORMAT_RGBA8, 1},
        {"virtual cube", &Render::getLightVCubeTexture, Texture::TEXTURE_CUBE, Texture::FORMAT_RG16,
         1},
        {"mipmap", [](Render &r) { return r.getMipmapTexture(64, 32); }, Texture::TEXTURE_2D,
         Texture::FORMAT_RGBA8, 7},
        {"empty deferred", &Render::getEmptyDeferredTexture, Texture::TEXTURE_2D,
         Texture::FORMAT_RGBA8, 1},
        {"empty depth", [](Render &r) { return r.getEmptyShadowDepthTexture(8); },
         Texture::TEXTURE_2D, Texture::FORMAT_D24, 1},
        {"empty colour cube", [](Render &r) { return r.getEmptyShadowColorTexture(8); },
         Texture::TEXTURE_CUBE, Texture::FORMAT_RGBA16F, 1},
        // What the occluder view binds while it draws.
        {"occluder view",
         [](Render &r) {
             // The occluder view has no getter for its texture, so it is drawn first and the
             // texture is then read from the state, where it is still bound.
             r.renderOccluder();
             return r.getState()->getTexture(4, 0);
         },
         Texture::TEXTURE_2D, Texture::FORMAT_R32F, 1},
    };
    makeWindow(640, 480);
    NULLRender &r = makeNullRender();
    // The black and white textures exist only once a frame has begun.
    r.beginFrame();
    for (const NullTextureCase &c : cases) {
        Texture *texture = c.get(r);
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->getType(), c.type) << c.name;
        EXPECT_EQ(texture->getFormat(), c.format) << c.name;
        EXPECT_EQ(texture->getNumMipmaps(), c.mipmaps) << c.name;
    }
    r.endFrame();
}

} // namespace
