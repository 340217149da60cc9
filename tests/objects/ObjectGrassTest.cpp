// The grass object: made by the factory, setters that keep or drop the generated cells, world
// elements and saved states, masks of one to four channels (averages against Pillow, flips,
// refusals, a streamed mask that has not arrived yet), the ground found through dummies on a
// terrain (against Embree) and on a mesh, and the cells of the main and shadow views.

#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "image/Image.h"
#include "image/ImageFilePNG.h"
#include "math/Transform.h"
#include "objects/ObjectGrass.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectTerrain.h"
#include "platform/EngineGlobals.h"
#include "math/Projection.h"
#include "objects/RenderSurface.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Grass.h"
#include "render/resources/Mesh.h"
#include "render/resources/Terrain.h"
#include "tests/support/EmbreeTerrain.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/support/Process.h"
#include "tests/world/WorldManagerFixture.h"
#include "world/NodeDummy.h"
#include "world/WorldManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <stdlib.h>

namespace {

// Gives each test a world manager, a NULLRenderManager and a private directory, and puts the
// engine globals back afterwards. The globals point at members of the fixture, so TearDown
// restores them before those members are destroyed.
class ObjectGrassTest : public ObjectTest {
protected:
    void SetUp() override {
        saved = engine_globals;
        engine_globals.render_manager = &manager;
        engine_globals.world_manager = &images;
        engine_globals.render = nullptr;
        engine_globals.frame = 1;
        // mkdtemp replaces the six X characters in place with a unique suffix and creates the
        // directory, so it needs a writable buffer; root is taken from the same string afterwards
        // and ends in a slash, so that file names can be appended.
        std::string pattern = testing::TempDir() + "velorin-grass-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
    }
    void TearDown() override {
        engine_globals = saved;
        std::filesystem::remove_all(root);
    }

    // A 4 x 4 field of cells of size 1 with the cell at the origin generated.
    static void grow(ObjectGrass &grass) {
        // The sizes are set first, since setters like these drop cells already generated; the
        // point given to update_cells lies in the middle of the cell from 0 to 1.
        grass.setSizeX(4.0f);
        grass.setSizeY(4.0f);
        grass.getGrass()->update();
        grass.getGrass()->update_cells(vec3(0.5f, 0.5f, 0.0f));
    }

    // Runs a Pillow script with the arguments; its output.
    static std::string pillow(const std::string &script, std::vector<std::string> args) {
        // Goes before the caller's arguments; with -c, Python puts the first of them in
        // sys.argv[1].
        args.insert(args.begin(), {"/usr/bin/python3", "-c", script});
        ProcessResult python = runProgram(args);
        EXPECT_EQ(python.status, 0) << python.output;
        return python.output;
    }

    EngineGlobals saved;
    NULLRenderManager manager;
    WorldManager images;
    std::string root;
};

TEST_F(ObjectGrassTest, FactoryMakesAGrassWithOneSurface) {
    for (Node *made : {Node::createNode(Node::OBJECT_GRASS), Node::createNode("ObjectGrass")}) {
        std::unique_ptr<Node> node(made);
        auto *grass = dynamic_cast<ObjectGrass *>(node.get());
        ASSERT_NE(grass, nullptr);
        EXPECT_EQ(grass->getType(), 34);
        EXPECT_EQ(grass->getNumSurfaces(), 1);
        EXPECT_STREQ(grass->getSurfaceName(0), "grass");
        EXPECT_EQ(grass->getSurfaceName(1), nullptr);
        EXPECT_EQ(grass->hasShadows(), 1);
        EXPECT_EQ(grass->hasQuery(), 1);
        EXPECT_EQ(grass->hasSurfaceDistances(), 0);
        EXPECT_EQ(grass->getSpacerMask(), 1);
        EXPECT_EQ(grass->getGrass()->getWorld(), grass->getGrassWorld());
        EXPECT_EQ(grass->getGrassWorld()->getNumChannels(), 4);
    }
}

// Thinning and the spawn rate only change how cells are drawn and made; everything else drops
// them. Values are clamped as the resource clamps them.
TEST_F(ObjectGrassTest, SettersKeepOrDropTheCells) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case gives a setter a value, often one out of range, checks what was stored, and says
    // in keeps whether the cells remain. For example, a spawn rate of -3 becomes 1, a subdivision
    // of 100 becomes 32, and a step of 0 becomes 1e-6, which keeps it above zero.
    struct Case {
        const char *name;
        std::function<void(ObjectGrass &)> set;
        std::function<bool(const ObjectGrass &)> check;
        int keeps;
    } cases[] = {
        {"thinning", [](ObjectGrass &g) { g.setThinning(0); },
         [](const ObjectGrass &g) { return g.getThinning() == 0; }, 1},
        {"spawn rate", [](ObjectGrass &g) { g.setSpawnRate(-3); },
         [](const ObjectGrass &g) { return g.getSpawnRate() == 1; }, 1},
        {"seed", [](ObjectGrass &g) { g.setSeed(-5); },
         [](const ObjectGrass &g) { return g.getSeed() == 0; }, 0},
        {"textures", [](ObjectGrass &g) { g.setNumTextures(0); },
         [](const ObjectGrass &g) { return g.getNumTextures() == 1; }, 0},
        {"subdivision", [](ObjectGrass &g) { g.setSubdivision(100); },
         [](const ObjectGrass &g) { return g.getSubdivision() == 32; }, 0},
        {"step", [](ObjectGrass &g) { g.setStep(0.0f); },
         [](const ObjectGrass &g) { return g.getStep() == 1e-6f; }, 0},
        {"threshold", [](ObjectGrass &g) { g.setThreshold(2.0f); },
         [](const ObjectGrass &g) { return g.getThreshold() == 1.0f; }, 0},
        {"angle", [](ObjectGrass &g) { g.setAngle(-1.0f); },
         [](const ObjectGrass &g) { return g.getAngle() == 0.0f; }, 0},
        {"density", [](ObjectGrass &g) { g.setDensity(-1.0f); },
         [](const ObjectGrass &g) { return g.getDensity() == 0.0f; }, 0},
        {"min height", [](ObjectGrass &g) { g.setMinHeight(vec4(0.0f), vec4(2.0f)); },
         [](const ObjectGrass &g) {
             return g.getMinHeightMean() == vec4(1e-6f) && g.getMinHeightSpread() == vec4(2.0f);
         },
         0},
        {"mask flip", [](ObjectGrass &g) { g.setMaskFlipX(7); },
         [](const ObjectGrass &g) { return g.getMaskFlipX() == 1; }, 0},
        {"mask name", [](ObjectGrass &g) { g.setMaskImageName(""); },
         [](const ObjectGrass &g) { return *g.getMaskImageName() == 0; }, 0},
    };
    for (const Case &c : cases) {
        // A new grass for each case, because a setter that drops the cells would leave none for
        // the next.
        ObjectGrass grass;
        grow(grass);
        // Without cells at the start, a case that expects them gone would pass without testing
        // anything.
        ASSERT_GT(grass.getGrass()->getCells().size(), 0) << c.name;
        c.set(grass);
        EXPECT_TRUE(c.check(grass)) << c.name;
        EXPECT_EQ(grass.getGrass()->getCells().size() > 0, c.keeps != 0) << c.name;
    }
    ObjectGrass grass;
    // NaN compares false with every number, so a plain test for less than zero does not catch it;
    // it must end as 0 like a negative radius.
    for (float radius : {-1.0f, nan}) {
        grass.setShadowRadius(radius);
        EXPECT_EQ(grass.getShadowRadius(), 0.0f);
    }
}

// Moves values away from their defaults, so that one lost on the way shows as a difference in the
// element. The x flip is left alone, which lets the element test check that a default is not
// written. "stone" is found only while an ObjectTestWorld is registered.
ObjectGrass *grassConfigured(ObjectGrass &grass) {
    grass.setSpacerMask(6);
    grass.setThinning(0);
    grass.setVariation(1);
    grass.setIntersection(1);
    grass.setNumTextures(3);
    grass.setShadowRadius(2.5f);
    grass.setSpawnRate(4);
    grass.setSeed(11);
    grass.setSizeX(30.0f);
    grass.setSizeY(20.0f);
    grass.setStep(5.0f);
    grass.setSubdivision(3);
    grass.setDensity(2.0f);
    grass.setThreshold(0.25f);
    grass.setAngle(0.5f);
    grass.setProbability(vec4(0.1f, 0.2f, 0.3f, 0.4f));
    grass.setMinHeight(vec4(0.5f), vec4(0.25f));
    grass.setMaxHeight(vec4(2.0f), vec4(0.75f));
    grass.setAspect(vec4(3.0f), vec4(1.0f));
    grass.setOffset(vec4(0.1f), vec4(0.2f));
    grass.setMaskImageName("fields/mask.png");
    grass.setMaskFlipY(1);
    grass.setMaterial("stone", 0);
    return &grass;
}

TEST_F(ObjectGrassTest, ElementStateAndCloneKeepEveryValue) {
    auto grass = std::make_unique<ObjectGrass>();
    grassConfigured(*grass);
    std::string element = objectElement(*grass);
    EXPECT_NE(element.find("<spacer_mask>6</spacer_mask>"), std::string::npos) << element;
    EXPECT_NE(element.find("<mask_flip_y>"), std::string::npos);
    EXPECT_EQ(element.find("<mask_flip_x>"), std::string::npos);

    Xml xml("node");
    ASSERT_EQ(grass->saveWorld(&xml), 1);
    ObjectGrass loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1);
    EXPECT_EQ(objectElement(loaded), element);

    std::unique_ptr<Node> copy(grass->clone());
    EXPECT_EQ(objectElement(*static_cast<ObjectGrass *>(copy.get())), element);

    Buffer buffer;
    ASSERT_EQ(grass->saveState(buffer), 1);
    buffer.seekSet(0);
    // The state must hold the values themselves: after this a pointer into the source would be
    // invalid.
    grass.reset();
    ObjectGrass restored;
    ASSERT_EQ(restored.restoreState(buffer), 1);
    EXPECT_EQ(objectElement(restored), element);
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(ObjectGrass().saveWorld(&xml), 1);
    EXPECT_EQ(objectElement(ObjectGrass()).find("spacer_mask"), std::string::npos);
}

// A mean read without its spread would pair it with another distribution's spread.
TEST_F(ObjectGrassTest, AMeanWithoutItsSpreadIsNotRead) {
    ObjectGrass grass;
    Xml xml("node");
    xml.addChild("min_height_mean")->setData("3 3 3 3");
    xml.addChild("max_height_mean")->setData("4 4 4 4");
    xml.addChild("max_height_spread")->setData("0 0 0 0");
    // The missing min_height_spread is not an error. The min pair stays at its defaults of 1 and
    // 0.5 as a whole, while the complete max pair is read.
    ASSERT_EQ(grass.loadWorld(&xml), 1);
    EXPECT_EQ(grass.getMinHeightMean(), vec4(1.0f));
    EXPECT_EQ(grass.getMinHeightSpread(), vec4(0.5f));
    EXPECT_EQ(grass.getMaxHeightMean(), vec4(4.0f));
    EXPECT_EQ(grass.getMaxHeightSpread(), vec4(0.0f));
}

TEST_F(ObjectGrassTest, BadValuesAndShortStatesChangeNothing) {
    // 1e40 and 1e39 do not fit a float, whose largest value is about 3.4e38. In the vector, one
    // bad component of four refuses the whole value.
    struct Case {
        const char *key, *data, *error;
    } cases[] = {
        {"size_x", "1e40", "ObjectGrass::loadWorld(): bad size_x\n"},
        {"shadow_radius", "-1e39", "ObjectGrass::loadWorld(): bad shadow_radius\n"},
        {"probability", "1 1e39 1 1", "ObjectGrass::loadWorld(): bad probability\n"},
    };
    for (const Case &c : cases) {
        LogRecorder recorder;
        ObjectGrass grass;
        Xml xml("node");
        // A good value placed before the bad one: the seed must still be 0 after the load fails,
        // so it may not be applied before the rest has been read.
        xml.addChild("seed")->setIntData(9);
        xml.addChild(c.key)->setData(c.data);
        EXPECT_EQ(grass.loadWorld(&xml), 0) << c.key;
        EXPECT_EQ(recorder.errors, c.error);
        EXPECT_EQ(grass.getSeed(), 0);
    }
    ObjectGrass grass;
    grassConfigured(grass);
    Buffer full;
    ASSERT_EQ(grass.saveState(full), 1);
    // Prefixes of a full state: nothing at all, and two cuts inside it. The source has seed 11, so
    // a seed of 0 afterwards shows that the part that could be read was not applied.
    for (size_t length : {size_t(0), size_t(10), size_t(80)}) {
        LogRecorder recorder;
        Buffer part;
        part.write(full.getData(), 1, length);
        part.seekSet(0);
        ObjectGrass restored;
        EXPECT_EQ(restored.restoreState(part), 0) << length;
        EXPECT_EQ(recorder.errors, "ObjectGrass::restoreState(): unexpected end of stream\n");
        EXPECT_EQ(restored.getSeed(), 0);
    }
}

// Pillow writes a random RGB8 image and averages windows of it; the grass reads the same
// windows from grass space (one unit per pixel), directly and mirrored in x.
TEST_F(ObjectGrassTest, MaskAveragesEqualPillowsBoxAverages) {
    const std::string path = root + "mask.png";
    // Each window is x0, y0, x1, y1 with the last two exclusive: the first covers 8 x 8 pixels,
    // the last only the pixel at (31, 23).
    const int windows[][4] = {{0, 0, 8, 8}, {3, 5, 20, 9}, {10, 0, 32, 24}, {31, 23, 32, 24}};
    // For each window the script prints two lines, the direct average and the mirrored one, where
    // x0 to x1 becomes 32 - x1 to 32 - x0; 3 to 20 becomes 12 to 29. Dividing by 255 gives the 0
    // to 1 range of getMask. The fixed random seed makes the image the same on each run.
    std::string script = "from PIL import Image, ImageStat\nimport random, sys\n"
                         "r = random.Random(5)\n"
                         "im = Image.frombytes('RGB', (32, 24), bytes(r.randrange(256) for _ in "
                         "range(32 * 24 * 3)))\nim.save(sys.argv[1])\n"
                         "for w in sys.argv[2:]:\n"
                         "    x0, y0, x1, y1 = map(int, w.split(','))\n"
                         "    for box in ((x0, y0, x1, y1), (32 - x1, y0, 32 - x0, y1)):\n"
                         "        print(*[m / 255 for m in ImageStat.Stat(im.crop(box)).mean])\n";
    std::vector<std::string> args = {path};
    for (const auto &w : windows) {
        std::ostringstream s;
        s << w[0] << ',' << w[1] << ',' << w[2] << ',' << w[3];
        args.push_back(s.str());
    }
    std::istringstream expected(pillow(script, args));
    Image image;
    ASSERT_EQ(ImageFilePNG::load(image, path.c_str()), 1);
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGB8);
    ObjectGrass grass;
    grass.setSizeX(32.0f);
    grass.setSizeY(24.0f);
    ObjectGrassWorld *world = grass.getGrassWorld();
    ASSERT_EQ(world->setImage(&image, "mask.png"), 1);
    EXPECT_EQ(world->getNumChannels(), 3);
    for (const auto &w : windows) {
        // The order must follow the script's: for each window first without the flip, then with
        // it, or the values read from the output belong to another window.
        for (int flip : {0, 1}) {
            world->setFlipX(flip);
            vec4 average;
            world->getMask(average, vec2(float(w[0]), float(w[1])), vec2(float(w[2]), float(w[3])));
            float r, g, b;
            expected >> r >> g >> b;
            EXPECT_NEAR(average.x, r, 1e-5f) << w[0] << ' ' << w[1] << ' ' << flip;
            EXPECT_NEAR(average.y, g, 1e-5f);
            EXPECT_NEAR(average.z, b, 1e-5f);
            EXPECT_EQ(average.w, 0.0f);
        }
    }
    vec4 empty;
    // The window is half a pixel wide and averages to zeros in all four channels.
    EXPECT_EQ(world->getMask(empty, vec2(3.0f, 3.0f), vec2(3.5f, 9.0f)), vec4(0.0f));
    EXPECT_EQ(world->getMask(vec2(1.0f, 1.0f), 3), 0.0f);
    // The corners of the field sample the corner pixels, mirrored with the flip.
    EXPECT_NEAR(world->getMask(vec2(0.0f, 0.0f), 1), float(image.get2D(31, 0).i[1]) / 255.0f,
                1e-6f);
    // The loop left the flip on, so the sample above came from column 31; with it off the same
    // point reads column 0.
    world->setFlipX(0);
    EXPECT_NEAR(world->getMask(vec2(0.0f, 0.0f), 1), float(image.get2D(0, 0).i[1]) / 255.0f,
                1e-6f);
}

TEST_F(ObjectGrassTest, MaskChannelsFollowTheFormat) {
    // A refused image leaves the world as it was without a mask, so the channel count stays 4. The
    // 16-bit and the 3D image are refused; the 2D images with 8-bit channels are kept with their
    // own count.
    struct Case {
        int format, type, kept, channels;
        const char *error;
    } cases[] = {
        {Image::IMAGE_FORMAT_R8, Image::IMAGE_2D, 1, 1, ""},
        {Image::IMAGE_FORMAT_RG8, Image::IMAGE_2D, 1, 2, ""},
        {Image::IMAGE_FORMAT_RGBA8, Image::IMAGE_2D, 1, 4, ""},
        {Image::IMAGE_FORMAT_R16, Image::IMAGE_2D, 0, 4,
         "ObjectGrassWorld::setImage(): bad image format \"R16\" in \"m\" file\n"},
        {Image::IMAGE_FORMAT_R8, Image::IMAGE_3D, 0, 4,
         "ObjectGrassWorld::setImage(): bad image type \"3D\" in \"m\" file\n"},
    };
    for (const Case &c : cases) {
        LogRecorder recorder;
        Image image;
        if (c.type == Image::IMAGE_2D)
            image.create2D(4, 4, c.format);
        else
            image.create3D(4, 4, 4, c.format);
        ObjectGrass grass;
        EXPECT_EQ(grass.getGrassWorld()->setImage(&image, "m"), c.kept) << c.format;
        EXPECT_EQ(grass.getGrassWorld()->getNumChannels(), c.channels) << c.format;
        EXPECT_EQ(recorder.errors, c.error);
    }
    LogRecorder recorder;
    Image unloaded;
    ObjectGrass grass;
    EXPECT_EQ(grass.getGrassWorld()->setImage(&unloaded, "m"), 0);
    EXPECT_EQ(recorder.errors, "ObjectGrassWorld::setImage(): can't load \"m\" file\n");
}

// A refused mask is reported once: the name goes, and the grass grows without a mask.
TEST_F(ObjectGrassTest, ARefusedMaskFileIsReportedOnce) {
    const std::string path = root + "grey16.png";
    // The pixel value 300 does not fit in 8 bits, and mode I;16 saves a 16-bit greyscale PNG, a
    // format setImage refuses.
    pillow("from PIL import Image\nimport sys\nImage.new('I;16', (8, 8), 300).save(sys.argv[1])\n",
           {path});
    ObjectGrass grass;
    grass.setMaskImageName(path.c_str());
    Image copy;
    // Reading the file succeeds; the refusal comes only when update_mask gives the image to the
    // grass world.
    ASSERT_EQ(grass.getMaskImage(copy), 1);
    // 1 means the grass can grow, here without a mask, rather than waiting for one.
    EXPECT_EQ(grass.update_mask(), 1);
    EXPECT_NE(log.errors.find("bad image format"), std::string::npos) << log.errors;
    EXPECT_STREQ(grass.getMaskImageName(), "");
    EXPECT_EQ(grass.getMaskImage(copy), 0);
    EXPECT_EQ(grass.setMaskImage(copy), 0);
}

// Under two dummies on a terrain the blades stand on its triangles, where Embree finds them.
TEST_F(ObjectGrassTest, GroundHeightsOnATerrainEqualEmbree) {
    ObjectTerrain terrain;
    ASSERT_EQ(terrain.create(257, 257, 1.0f, 50.0f), 1);
    for (int y = 0; y < 257; y++) {
        for (int x = 0; x < 257; x++)
            terrain.setHeight(x, y, 10.0f + 8.0f * std::sin(0.3f * x) * std::cos(0.2f * y));
    }
    terrain.getTerrain()->update();
    terrain.setWorldTransform(translate(vec3(100.0f, -20.0f, 5.0f)));
    NodeDummy outer, inner;
    terrain.addChild(&outer);
    outer.addChild(&inner);
    ObjectGrass grass;
    grass.setIntersection(1);
    inner.addChild(&grass);
    // The grass origin relative to the terrain is (110, -10, 40) - (100, -20, 5) = (10, 10, 35),
    // which gives the offsets used in the comparison below.
    grass.setWorldTransform(translate(vec3(110.0f, -10.0f, 40.0f)));
    ObjectGrassWorld *world = grass.getGrassWorld();
    // Finds the ground by going up past the dummies to the terrain; it has to run after the nodes
    // are linked and before getIntersection.
    world->beginIntersection();
    EXPECT_EQ(world->getGround(), &terrain);
    EmbreeTerrain embree(*terrain.getTerrain(), false);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(0.0f, 40.0f);
    for (int i = 0; i < 500; i++) {
        vec2 p(across(random), across(random));
        GrassWorldBase::Intersection hit;
        ASSERT_EQ(world->getIntersection(p, hit), 1) << i;
        // Embree works in the terrain's own space, so the point moves by 10 in x and y. The ray
        // runs from z 100 down to -100 and so crosses the whole height range, 2 to 18.
        vec3 local(p.x + 10.0f, p.y + 10.0f, 0.0f);
        vec3 theirs, normal;
        ASSERT_TRUE(embree.intersect(local + vec3(0, 0, 100), local - vec3(0, 0, 100), theirs,
                                     normal));
        // The grass stands 35 above the terrain's origin, so a ground height of 18 becomes -17 in
        // grass space. The transforms only translate, so normals need no conversion.
        EXPECT_NEAR(hit.point.z, theirs.z - 35.0f, 1e-3f) << i;
        EXPECT_NEAR(hit.point.x, p.x, 1e-4f);
        EXPECT_NEAR(length(hit.normal - normal), 0.0f, 1e-3f) << i;
    }
    // Past the terrain's far edge there is no ground.
    GrassWorldBase::Intersection hit;
    EXPECT_EQ(world->getIntersection(vec2(300.0f, 1.0f), hit), 0);
    // The nodes are on the stack, so the links are undone from the inside out before any of them
    // is destroyed.
    inner.removeChild(&grass);
    outer.removeChild(&inner);
    terrain.removeChild(&outer);
}

TEST_F(ObjectGrassTest, GroundOnAMeshAndWithoutParent) {
    Mesh *box = new Mesh();
    box->addBoxSurface(vec3(2.0f));
    ObjectMesh mesh("grass_ground_box", box);
    NodeDummy dummy;
    mesh.addChild(&dummy);
    ObjectGrass grass;
    dummy.addChild(&grass);
    // The ground is looked for within the mesh's bound radius above and below the grass.
    grass.setWorldTransform(translate(vec3(-0.5f, -0.5f, 0.5f)));
    ObjectGrassWorld *world = grass.getGrassWorld();
    world->beginIntersection();
    EXPECT_EQ(world->getGround(), &mesh);
    GrassWorldBase::Intersection hit;
    // The box runs from -1 to 1, so its top is at world z 1, which is 0.5 above the grass. The
    // point (0.25, 0.75) is (-0.25, 0.25) in world x and y, over the top face; (5, 0.5) falls at x
    // 4.5 and misses.
    ASSERT_EQ(world->getIntersection(vec2(0.25f, 0.75f), hit), 1);
    EXPECT_NEAR(length(hit.point - vec3(0.25f, 0.75f, 0.5f)), 0.0f, 1e-5f);
    EXPECT_NEAR(length(hit.normal - vec3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);
    EXPECT_EQ(world->getIntersection(vec2(5.0f, 0.5f), hit), 0) << "beside the box";
    dummy.removeChild(&grass);
    mesh.removeChild(&dummy);

    // The ground is looked up again, because the links have changed since the first lookup found
    // the mesh. Without a parent the ground is the flat plane z = 0 of grass space, and the hit is
    // the very point asked for.
    world->beginIntersection();
    EXPECT_EQ(world->getGround(), nullptr);
    ASSERT_EQ(world->getIntersection(vec2(2.0f, 3.0f), hit), 1);
    EXPECT_EQ(hit.point, vec3(2.0f, 3.0f, 0.0f));
    EXPECT_EQ(hit.normal, vec3(0.0f, 0.0f, 1.0f));
}

class ObjectGrassRenderTest : public NULLBackEndFixture {
protected:
    ObjectTestWorld world;
};

// The main view grows the cells it sees and keeps its frustum for the frame's shadow passes;
// the shadow pass draws without growing any; a flush forgets the frustum. Culling comes back
// as it was.
TEST_F(ObjectGrassRenderTest, MainViewGrowsCellsAndShadowsDrawThem) {
    NULLRender &render = makeNullRender();
    RenderRenderer *renderer = render.getRenderer();
    renderer->setProjection(perspective(60.0f, 1.0f, 0.1f, 100.0f));
    // The camera looks at (2, 2, 0), the centre of the 4 x 4 field, so cells are in view.
    renderer->setModelview(
        lookAt(vec3(2.0f, -3.0f, 2.0f), vec3(2.0f, 2.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)));
    ObjectGrass grass;
    grass.setSizeX(4.0f);
    grass.setSizeY(4.0f);
    grass.setSpawnRate(16);
    RenderSurface record;
    record.set(&grass, 0);
    render.getState()->setCullFace(RenderState::CULL_BACK);
    const int surfaces = render.getNumSurfaces();
    grass.getGrass()->update();
    // There has been no main view yet, so there is no frustum to draw by and no cells appear.
    EXPECT_EQ(grass.renderShadow(Material::PASS_SHADOW, &record), nullptr);
    EXPECT_EQ(grass.getGrass()->getCells().size(), 0);
    EXPECT_EQ(grass.render(Material::PASS_AMBIENT, &record), nullptr);
    const int grown = grass.getGrass()->getCells().size();
    EXPECT_GT(grown, 0);
    // The count was taken before both passes, so the difference of 2 covers the early shadow pass
    // as well as the main view.
    EXPECT_EQ(render.getNumSurfaces(), surfaces + 2);
    EXPECT_EQ(render.getState()->getCullFace(), RenderState::CULL_BACK);
    EXPECT_EQ(grass.renderShadow(Material::PASS_SHADOW, &record), nullptr);
    EXPECT_EQ(grass.getGrass()->getCells().size(), grown);
    EXPECT_EQ(log.errors, "");
}

using ObjectGrassStreamTest = WorldManagerTest;

// Until the file system has read the mask, the grass has no mask to grow by and draws nothing
// (update_mask is the first step of every draw); nothing is reported meanwhile.
TEST_F(ObjectGrassStreamTest, AStreamingMaskDrawsNothingUntilItArrives) {
    writeImage("mask.tga", 8, 8);
    init();
    LogRecorder log;
    {
        ObjectGrass grass;
        grass.setMaskImageName("mask.tga");
        EXPECT_EQ(grass.update_mask(), 0);
        EXPECT_EQ(grass.update_mask(), 0);
        EXPECT_EQ(grass.getGrassWorld()->getImage(), nullptr);
        filesystem->process();
        EXPECT_EQ(grass.update_mask(), 1);
        ASSERT_NE(grass.getGrassWorld()->getImage(), nullptr);
        // Four is also the count without a mask, so the image pointer above is what shows that the
        // mask arrived.
        EXPECT_EQ(grass.getGrassWorld()->getNumChannels(), 4);
        // An accepted mask keeps its name, unlike a refused one.
        EXPECT_STREQ(grass.getMaskImageName(), "mask.tga");
    }
    EXPECT_EQ(log.errors, "");
}

} // namespace
