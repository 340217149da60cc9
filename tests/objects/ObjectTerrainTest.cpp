// The terrain object: its terrain file and materials through loads, creates, edits and clones,
// segment hits on ImageMagick plasma height fields against Embree, the world element and the
// state, the refusals of bad surface coordinates and the per-pass surface lists.

#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "corelib/ConsoleVariable.h"
#include "image/Image.h"
#include "image/ImageFilePNG.h"
#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "objects/ObjectTerrain.h"
#include "objects/ObjectTerrainMaterial.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/resources/Terrain.h"
#include "render/resources/TerrainSurface.h"
#include "tests/render/core/NULLBackEnd.h"
#include "tests/render/resources/MeshTestUtil.h"
#include "tests/support/EmbreeTerrain.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>

extern ConsoleVariableBool render_show_normals;

namespace {

// A terrain file of 2 x 2 surfaces (513 x 513 samples, step 1) with a slope, written once.
class ObjectTerrainTest : public ObjectTest {
protected:
    static void SetUpTestSuite() {
        file = new std::string(tempPath("object_terrain.terrain"));
        Terrain terrain(513, 513, 1.0f, 100.0f);
        for (int y = 0; y < 513; y += 8) {
            for (int x = 0; x < 513; x += 8)
                terrain.setHeight(x, y, float(x + y) * 0.05f);
        }
        ASSERT_EQ(terrain.save(file->c_str()), 1);
    }
    static void TearDownTestSuite() {
        for (const auto &entry : std::filesystem::directory_iterator(testing::TempDir())) {
            if (entry.path().string().rfind(*file, 0) == 0)
                std::filesystem::remove(entry.path());
        }
        delete file;
    }

    // Two materials, the second listed on surface (1, 0).
    static void addMaterials(ObjectTerrain &object) {
        ObjectTerrainMaterial *m = object.getTerrainMaterial();
        m->setMaterialName(m->addMaterial(), "grass");
        m->setMaterialName(m->addMaterial(), "rock");
        ASSERT_EQ(m->addSurfaceMaterial(1, 0, 1), 0);
        m->setSurfaceCastShadow(1, 1, 1);
    }

    static std::string *file;
};
std::string *ObjectTerrainTest::file = nullptr;

std::string terrainObjectState(const ObjectTerrain &object) {
    Buffer buffer;
    EXPECT_EQ(object.saveState(buffer), 1);
    return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
}

int terrainObjectRestore(ObjectTerrain &object, const std::string &data) {
    Buffer buffer;
    buffer.write(data.data(), 1, data.size());
    buffer.seekSet(0);
    return object.restoreState(buffer);
}

std::string terrainObjectElement(const ObjectTerrain &object) {
    Xml xml("node");
    EXPECT_EQ(object.saveWorld(&xml), 1);
    xml.setArg("id", "0");
    return xml.getSubTree().get();
}

} // namespace

TEST_F(ObjectTerrainTest, FactoryMakesAnEmptyTerrainWithOneSurface) {
    std::unique_ptr<Node> node(Node::createNode("ObjectTerrain"));
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->getType(), Node::OBJECT_TERRAIN);
    auto *object = static_cast<ObjectTerrain *>(node.get());
    EXPECT_EQ(object->getNumSurfaces(), 1);
    EXPECT_STREQ(object->getSurfaceName(0), "terrain");
    EXPECT_EQ(object->getSurfaceName(1), nullptr);
    EXPECT_EQ(object->findSurface("terrain"), 0);
    EXPECT_EQ(object->isLoaded(), 0);
    EXPECT_EQ(object->hasShadows(), 1);
    EXPECT_EQ(object->getTerrainMaterial()->getSurfacesX(), 0);
    EXPECT_EQ(object->getIntersection(vec3(1.0f, 1.0f, 50.0f), vec3(1.0f, 1.0f, -50.0f), 0), 0);
    EXPECT_EQ(object->getBoundBox(0).isValid(), 0);
    EXPECT_EQ(object->getNumTriangles(0), 0);
    // Distances are held at 0 and above, not-a-number included.
    object->setVisibleDistance(-5.0f);
    object->setShadowDistance(std::nanf(""));
    object->setShadowRadius(-1.0f);
    EXPECT_EQ(object->getVisibleDistance(), 0.0f);
    EXPECT_EQ(object->getShadowDistance(), 0.0f);
    EXPECT_EQ(object->getShadowRadius(), 0.0f);
}

TEST_F(ObjectTerrainTest, NamedConstructorLoadsTheFileAndSizesTheGrid) {
    ObjectTerrain object(file->c_str());
    ASSERT_EQ(object.isLoaded(), 1);
    EXPECT_STREQ(object.getTerrainName(), file->c_str());
    EXPECT_EQ(object.getSurfacesX(), 2);
    EXPECT_EQ(object.getTerrainMaterial()->getSurfacesX(), 2);
    EXPECT_EQ(object.getTerrainMaterial()->getSurfacesY(), 2);
    EXPECT_NEAR(object.getHeight(256, 256), 25.6f, 0.01f);
    EXPECT_EQ(object.getBoundBox().getMax().x, 512.0f);
}

// A missing terrain file leaves an empty terrain: the element still loads unless it carries
// materials, which need the terrain's grid.
TEST_F(ObjectTerrainTest, MissingFileWithAndWithoutMaterial) {
    struct Case {
        const char *children;
        int loaded;
        const char *error;
    };
    const Case cases[] = {
        {"<terrain>missing.terrain</terrain>", 1, ""},
        {"<terrain>missing.terrain</terrain><material/>", 0,
         "ObjectTerrain::loadWorld(): can't load terrain material\n"},
        {"<visible_distance>5</visible_distance>", 0,
         "ObjectTerrain::loadWorld(): can't find terrain node\n"},
    };
    for (const Case &c : cases) {
        Xml xml;
        ASSERT_EQ(xml.parse((std::string("<node>") + c.children + "</node>").c_str()), 1);
        ObjectTerrain object;
        LogRecorder record;
        EXPECT_EQ(object.loadWorld(&xml), c.loaded) << c.children;
        EXPECT_EQ(object.isLoaded(), 0);
        std::string errors = record.errors;
        EXPECT_TRUE(errors.find(c.error) != std::string::npos) << errors;
        if (c.loaded)
            EXPECT_EQ(errors.find("ObjectTerrain::"), std::string::npos) << errors;
    }
}

TEST_F(ObjectTerrainTest, LoadAndCreateDropMaterialsEditsKeepThem) {
    Image heights;
    heights.create2D(257, 257, Image::IMAGE_FORMAT_R16);
    Image holes;
    holes.create2D(16, 16, Image::IMAGE_FORMAT_R8);
    struct Case {
        const char *what;
        std::function<int(ObjectTerrain &)> run;
        int kept;
    };
    const Case cases[] = {
        {"load", [&](ObjectTerrain &o) { return o.load(file->c_str()); }, 0},
        {"create", [&](ObjectTerrain &o) { return o.create(513, 513, 1.0f, 10.0f); }, 0},
        {"create image", [&](ObjectTerrain &o) { return o.create(heights, 1.0f, 10.0f); }, 0},
        {"setHeights", [&](ObjectTerrain &o) { return o.setHeights(0, 0, heights); }, 1},
        {"setHoles", [&](ObjectTerrain &o) { return o.setHoles(30, 40, holes); }, 1},
    };
    for (const Case &c : cases) {
        ObjectTerrain object(file->c_str());
        addMaterials(object);
        ASSERT_EQ(c.run(object), 1) << c.what;
        ObjectTerrainMaterial *m = object.getTerrainMaterial();
        EXPECT_EQ(m->getNumMaterials(), c.kept ? 2 : 0) << c.what;
        EXPECT_EQ(m->getSurfacesX(), object.getSurfacesX()) << c.what;
        EXPECT_EQ(m->getSurfacesY(), object.getSurfacesY()) << c.what;
        if (c.kept) {
            EXPECT_EQ(m->getNumSurfaceMaterials(1, 0), 1) << c.what;
            EXPECT_EQ(m->isSurfaceCastShadow(1, 1), 1) << c.what;
        }
    }
    // A failed create leaves the materials alone.
    ObjectTerrain object(file->c_str());
    addMaterials(object);
    EXPECT_EQ(object.create(500, 500, 1.0f, 10.0f), 0);
    EXPECT_EQ(object.getTerrainMaterial()->getNumMaterials(), 2);
}

TEST_F(ObjectTerrainTest, CloneSharesTheHeightFieldAndCopiesMaterials) {
    ObjectTerrain object(file->c_str());
    addMaterials(object);
    object.setVisibleDistance(300.0f);
    object.setShadowRadius(4.0f);
    std::unique_ptr<Node> node(object.clone());
    auto *clone = static_cast<ObjectTerrain *>(node.get());
    EXPECT_EQ(clone->getTerrain(), object.getTerrain());
    EXPECT_STREQ(clone->getTerrainName(), object.getTerrainName());
    EXPECT_EQ(clone->getVisibleDistance(), 300.0f);
    EXPECT_EQ(clone->getShadowRadius(), 4.0f);
    clone->setHeight(100, 100, 77.0f);
    EXPECT_EQ(object.getHeight(100, 100), clone->getHeight(100, 100));
    EXPECT_NEAR(object.getHeight(100, 100), 77.0f, 0.01f);
    // The materials are the clone's own.
    ObjectTerrainMaterial *m = clone->getTerrainMaterial();
    EXPECT_STREQ(m->getMaterialName(1), "rock");
    EXPECT_EQ(m->getSurfaceMaterial(1, 0, 0), 1);
    m->removeMaterial(0);
    EXPECT_EQ(object.getTerrainMaterial()->getNumMaterials(), 2);
    // The terrain outlives the original.
    node.reset();
    EXPECT_EQ(object.isLoaded(), 1);
}

// 1025 samples with step 2 span 2048 units: a hit at (1024, 512) lies at (0.5, 0.25).
TEST_F(ObjectTerrainTest, HitTextureCoordinatesSpanTheTerrain) {
    ObjectTerrain object;
    ASSERT_EQ(object.create(1025, 1025, 2.0f, 100.0f), 1);
    object.setHeight(512, 256, 10.0f);
    object.getTerrain()->update();
    vec3 point, normal;
    vec4 texcoord;
    int triangle = -1;
    ASSERT_EQ(object.getIntersection(vec3(1024.0f, 512.0f, 50.0f), vec3(1024.0f, 512.0f, -5.0f),
                                     point, normal, texcoord, triangle, 0),
              1);
    EXPECT_NEAR(point.z, 10.0f, 1e-4f);
    EXPECT_EQ(texcoord, vec4(0.5f, 0.25f, 0.0f, 0.0f));
    EXPECT_EQ(triangle, 0);
    EXPECT_NEAR(length(normal), 1.0f, 1e-5f);
}

// Segments over 16-bit ImageMagick plasmas hit where Embree hits the same triangles, with the
// same plane; the object asks the terrain to let segments through holes.
TEST_F(ObjectTerrainTest, SegmentHitsOnPlasmaEqualEmbree) {
    for (int seed : {3, 17}) {
        std::string png = tempPath("object_plasma.png");
        ProcessResult made =
            runProgram({"convert", "-size", "513x513", "-seed", std::to_string(seed),
                        "plasma:fractal", "-colorspace", "gray", "-depth", "16", "-define",
                        "png:color-type=0", "-define", "png:bit-depth=16", png},
                       {.errors_too = true});
        ASSERT_EQ(made.status, 0) << made.output;
        Image image;
        ASSERT_EQ(ImageFilePNG::load(image, png.c_str()), 1);
        std::filesystem::remove(png);
        ObjectTerrain object;
        ASSERT_EQ(object.create(image, 1.0f, 60.0f), 1);
        for (int i = 0; i < 64 * 64; i++)
            object.setHole(100 + i % 64, 300 + i / 64, 1);
        object.getTerrain()->update();
        EmbreeTerrain embree(*object.getTerrain(), true);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> across(0.0f, 512.0f), up(61.0f, 90.0f),
            reach(-40.0f, 40.0f);
        int hits = 0;
        for (int i = 0; i < 10000; i++) {
            vec3 p0(across(random), across(random), up(random));
            vec3 p1(p0.x + reach(random), p0.y + reach(random), -5.0f);
            vec3 theirs, their_normal, point, normal;
            vec4 texcoord, plane;
            int triangle = -1;
            int hit = object.getIntersection(p0, p1, point, normal, texcoord, triangle, 0);
            ASSERT_EQ(hit, int(embree.intersect(p0, p1, theirs, their_normal))) << i;
            ASSERT_EQ(object.getIntersection(p0, p1, 0), hit);
            ASSERT_EQ(object.getIntersection(p0, p1, point, plane, triangle, 0), hit);
            if (!hit)
                continue;
            hits++;
            EXPECT_LE(length(point - theirs), 1e-4f) << i;
            EXPECT_NEAR(length(normal - their_normal), 0.0f, 1e-4f) << i;
            EXPECT_NEAR(texcoord.x, point.x / 512.0f, 1e-6f);
            EXPECT_NEAR(dot(vec3(plane.x, plane.y, plane.z), point) + plane.w, 0.0f, 1e-3f);
        }
        // Holes and edges let a few hundred through.
        EXPECT_GT(hits, 9000);
        EXPECT_LT(hits, 9900);
    }
}

TEST_F(ObjectTerrainTest, SurfaceCoordinatesOutsideTheGridAreRefused) {
    ObjectTerrain object(file->c_str());
    object.setSurfaceEnabled(1, 1, 0);
    EXPECT_EQ(object.isSurfaceEnabled(1, 1), 0);
    EXPECT_EQ(object.isSurfaceEnabled(0, 1), 1);
    EXPECT_EQ(object.getSurfaceBoundMax(1, 1).x, 512.0f);
    EXPECT_EQ(log.errors, "");
    struct Case {
        int x, y;
    };
    for (Case c : {Case{2, 0}, Case{0, 2}, Case{-1, 0}, Case{0, -1}}) {
        LogRecorder record;
        object.setSurfaceEnabled(c.x, c.y, 0);
        object.setSurfaceFlatnessThreshold(c.x, c.y, 5);
        EXPECT_EQ(object.getSurfaceFlatnessThreshold(c.x, c.y), -1);
        EXPECT_EQ(object.getSurfaceBoundRadius(c.x, c.y), 0.0f);
        EXPECT_EQ(object.getSurfaceBoundCenter(c.x, c.y), vec3(0.0f));
        std::string expected = "ObjectTerrain::setSurfaceEnabled(): bad surface " +
                               std::to_string(c.x) + " " + std::to_string(c.y) + "\n";
        EXPECT_EQ(std::string(record.errors).substr(0, expected.size()), expected);
    }
}

TEST_F(ObjectTerrainTest, WorldElementRoundTrip) {
    ObjectTerrain object(file->c_str());
    addMaterials(object);
    object.setLodDistance(80.0f);
    object.setFlatnessThreshold(3);
    object.setShadowDistance(250.0f);
    object.setShadowRadius(6.0f);
    object.setMaterial("stone", 0);
    std::string element = terrainObjectElement(object);
    Xml xml;
    ASSERT_EQ(xml.parse(element.c_str()), 1);
    EXPECT_EQ(xml.getChild(0)->getName(), "terrain");
    ObjectTerrain loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1) << log.errors;
    EXPECT_EQ(loaded.isLoaded(), 1);
    EXPECT_EQ(loaded.getLodDistance(), 80.0f);
    EXPECT_EQ(loaded.getFlatnessThreshold(), 3);
    EXPECT_EQ(loaded.getShadowDistance(), 250.0f);
    EXPECT_EQ(loaded.getShadowRadius(), 6.0f);
    EXPECT_STREQ(loaded.getMaterialName(0), "stone");
    EXPECT_EQ(loaded.getTerrainMaterial()->getSurfaceMaterial(1, 0, 0), 1);
    EXPECT_EQ(terrainObjectElement(loaded), element);
    // Without a material child the materials follow the terrain's grid, empty.
    delete xml.removeChild(xml.getChild("material"));
    ASSERT_EQ(loaded.loadWorld(&xml), 1);
    EXPECT_EQ(loaded.getTerrainMaterial()->getNumMaterials(), 0);
    EXPECT_EQ(loaded.getTerrainMaterial()->getSurfacesX(), 2);
    EXPECT_EQ(log.errors, "");
}

// A distance beyond the float range would save as a text that reads back as 0: it keeps the
// value the object had, reported, and the element writes the same text again.
TEST_F(ObjectTerrainTest, DistancesBeyondTheFloatRangeKeepTheirValues) {
    struct Case {
        const char *key;
        float (ObjectTerrain::*get)() const;
        float kept;
    };
    const Case cases[] = {
        {"lod_distance", &ObjectTerrain::getLodDistance, 1e9f},
        {"visible_distance", &ObjectTerrain::getVisibleDistance, 1e9f},
        {"shadow_distance", &ObjectTerrain::getShadowDistance, 1e9f},
        {"shadow_radius", &ObjectTerrain::getShadowRadius, 0.0f},
    };
    for (const Case &c : cases) {
        log.clear();
        std::string key = c.key;
        Xml xml;
        ASSERT_EQ(xml.parse(("<node><terrain>" + *file + "</terrain><" + key + ">1e50</" + key +
                             "></node>")
                                .c_str()),
                  1);
        ObjectTerrain loaded;
        ASSERT_EQ(loaded.loadWorld(&xml), 1);
        EXPECT_EQ((loaded.*c.get)(), c.kept) << key;
        EXPECT_EQ(log.errors, "ObjectTerrain::loadWorld(): bad \"" + key + "\" value\n");
        std::string element = terrainObjectElement(loaded);
        Xml saved;
        ASSERT_EQ(saved.parse(element.c_str()), 1);
        ObjectTerrain again;
        ASSERT_EQ(again.loadWorld(&saved), 1);
        EXPECT_EQ(terrainObjectElement(again), element);
    }
}

TEST_F(ObjectTerrainTest, StateRoundTripReloadsTheTerrainByName) {
    auto object = std::make_unique<ObjectTerrain>(file->c_str());
    addMaterials(*object);
    object->setVisibleDistance(900.0f);
    object->setLodDistance(40.0f);
    std::string state = terrainObjectState(*object);
    object.reset();
    // A state whose terrain file is gone by the time of the restore cannot place its
    // materials: the state names the file that holds the samples.
    std::string orphan;
    {
        const std::string copy = tempPath("object_terrain_gone.terrain");
        ObjectTerrain gone;
        ASSERT_EQ(gone.load(file->c_str()), 1);
        ASSERT_EQ(gone.save(copy.c_str()), 1);
        gone.setTerrainName(copy.c_str());
        addMaterials(gone);
        orphan = terrainObjectState(gone);
        EXPECT_LT(orphan.size(), state.size() + copy.size());
        for (const auto &entry : std::filesystem::directory_iterator(testing::TempDir())) {
            if (entry.path().string().rfind(copy, 0) == 0)
                std::filesystem::remove(entry.path());
        }
    }
    ObjectTerrain restored;
    ASSERT_EQ(terrainObjectRestore(restored, state), 1) << log.errors;
    EXPECT_EQ(restored.isLoaded(), 1);
    EXPECT_EQ(restored.getVisibleDistance(), 900.0f);
    EXPECT_EQ(restored.getLodDistance(), 40.0f);
    EXPECT_EQ(restored.getTerrainMaterial()->getSurfaceMaterial(1, 0, 0), 1);
    EXPECT_EQ(terrainObjectState(restored), state);
    // Cut anywhere, the state fails with a message and no crash.
    for (size_t size : {size_t(0), size_t(3), state.size() / 2, state.size() - 1}) {
        LogRecorder record;
        ObjectTerrain cut;
        EXPECT_EQ(terrainObjectRestore(cut, state.substr(0, size)), 0) << size;
        EXPECT_NE(std::string(record.errors), "") << size;
    }
    LogRecorder record;
    ObjectTerrain lost;
    EXPECT_EQ(terrainObjectRestore(lost, orphan), 0);
    EXPECT_NE(std::string(record.errors)
                  .find("ObjectTerrain::restoreState(): can't restore terrain material\n"),
              std::string::npos);
}

// A terrain its file holds keeps the state's layout, its flatness threshold as it is after the
// name and the lod distance; one that a script made writes the threshold t as -1 - t and its
// height field after the distances, and comes back with its samples.
TEST_F(ObjectTerrainTest, AMadeTerrainCarriesItsHeightFieldInTheState) {
    ObjectTerrain from_file(file->c_str());
    ObjectTerrain made;
    ASSERT_EQ(made.create(257, 257, 0.5f, 10.0f), 1);
    made.setHeight(7, 9, 4.0f);
    // A step that a truncating re-encoding of its decoded height would lower.
    const float step = TerrainSurface::decode_height(105, 10.0f);
    made.setHeight(8, 9, step);
    made.setTerrainName(file->c_str());
    for (ObjectTerrain *object : {&from_file, &made})
        object->setFlatnessThreshold(3);
    const struct {
        ObjectTerrain *object;
        int written;
    } cases[] = {{&from_file, 3}, {&made, -4}};
    for (const auto &c : cases) {
        Buffer buffer;
        ASSERT_EQ(c.object->saveState(buffer), 1);
        buffer.seekSet(0);
        EXPECT_STREQ(buffer.readString().get(), file->c_str());
        EXPECT_EQ(buffer.readFloat(), c.object->getLodDistance());
        EXPECT_EQ(buffer.readInt(), c.written);
    }
    const std::string state = terrainObjectState(made);
    ASSERT_EQ(made.create(257, 257, 1.0f, 1.0f), 1);
    ASSERT_EQ(terrainObjectRestore(made, state), 1) << log.errors;
    EXPECT_EQ(made.getStep(), 0.5f);
    EXPECT_EQ(made.getFlatnessThreshold(), 3);
    EXPECT_NEAR(made.getHeight(7, 9), 4.0f, 10.0f / 32767.0f);
    EXPECT_EQ(made.getHeight(8, 9), step);
    EXPECT_STREQ(made.getTerrainName(), file->c_str());
    EXPECT_EQ(terrainObjectState(made), state);
}

/******************************************************************************\
*
* Per-pass surface lists
*
\******************************************************************************/

namespace {

// A camera high above the terrain looking straight down, seeing all of it; the frustum is in
// view space, as the renderer keeps it.
ObjectTerrainView terrainObjectView(const vec3 &camera) {
    ObjectTerrainView view;
    view.camera = camera;
    view.modelview = lookAt(camera, camera - vec3(0.0f, 0.0f, 1.0f), vec3(0.0f, 1.0f, 0.0f));
    mat4 projection = ortho(-2000.0f, 2000.0f, -2000.0f, 2000.0f, 0.1f, 5000.0f);
    view.frustum.set(projection, mat4_identity);
    return view;
}

std::set<TerrainSurface *> terrainObjectSurfaces(const TerrainRenderList &list) {
    std::set<TerrainSurface *> surfaces;
    for (const TerrainPatchItem &item : list.patches)
        surfaces.insert(item.surface);
    for (const TerrainSurfaceItem &item : list.surfaces)
        surfaces.insert(item.surface);
    return surfaces;
}

int terrainObjectCount(const TerrainRenderList &list) {
    return int(terrainObjectSurfaces(list).size() + list.coarse.size());
}

} // namespace

// The list of a pass is made once per frame for one camera: a surface switched off after the
// first query is still listed until flush.
TEST_F(ObjectTerrainTest, OneQueryPerPassUntilFlush) {
    ObjectTerrain object(file->c_str());
    object.setLodDistance(10000.0f);
    ObjectTerrainView view = terrainObjectView(vec3(256.0f, 256.0f, 1000.0f));
    engine_globals.frame++;
    object.flush(0.0f);
    for (int pass : {int(Material::PASS_AMBIENT), int(Material::PASS_SHADOW)}) {
        EXPECT_EQ(terrainObjectCount(object.findSurfaces(pass, view)), 4) << pass;
    }
    object.setSurfaceEnabled(0, 0, 0);
    for (int pass : {int(Material::PASS_DEFERRED), int(Material::PASS_SHADOW)})
        EXPECT_EQ(terrainObjectCount(object.findSurfaces(pass, view)), 4) << pass;
    // Another camera asks again at once.
    ObjectTerrainView moved = terrainObjectView(vec3(256.0f, 255.0f, 1000.0f));
    EXPECT_EQ(terrainObjectCount(object.findSurfaces(Material::PASS_AMBIENT, moved)), 3);
    // The same flush twice in one frame clears once; a new frame asks again.
    engine_globals.frame++;
    object.flush(0.0f);
    for (int pass : {int(Material::PASS_AMBIENT), int(Material::PASS_SHADOW)})
        EXPECT_EQ(terrainObjectCount(object.findSurfaces(pass, view)), 3) << pass;
    object.setSurfaceEnabled(0, 0, 1);
    object.flush(0.0f);
    EXPECT_EQ(terrainObjectCount(object.findSurfaces(Material::PASS_AMBIENT, view)), 3);
}

// Shadow distance 50, the render's 100, visible 1e9 and distance scale 2: the shadow pass
// looks 100 far, as the terrain's own query at that distance finds.
TEST_F(ObjectTerrainTest, ShadowQueryDistance) {
    ObjectTerrain object;
    ASSERT_EQ(object.create(2049, 257, 1.0f, 10.0f), 1);
    object.setLodDistance(10000.0f);
    object.setShadowDistance(50.0f);
    // Surfaces are 256 wide: from x = -140 the first one's bound sphere is 88 away, from x = 90
    // the second one's is 113 away.
    Terrain *terrain = object.getTerrain();
    for (float x : {-140.0f, 90.0f}) {
        ObjectTerrainView view = terrainObjectView(vec3(x, 128.0f, 20.0f));
        view.distance_scale = 2.0f;
        view.shadow_distance = 100.0f;
        engine_globals.frame++;
        object.flush(0.0f);
        const TerrainRenderList &list = object.findSurfaces(Material::PASS_SHADOW, view);
        BoundFrustum frustum(view.frustum, view.modelview);
        TerrainRenderList expected;
        terrain->findVisible(expected, view.camera, 100.0f, frustum);
        EXPECT_EQ(terrainObjectSurfaces(list), terrainObjectSurfaces(expected)) << x;
        EXPECT_EQ(list.coarse, expected.coarse) << x;
        int counts[3];
        for (int k = 0; k < 3; k++) {
            TerrainRenderList other;
            terrain->findVisible(other, view.camera, 50.0f * float(1 << k), frustum);
            counts[k] = terrainObjectCount(other);
        }
        // The camera positions tell 100 from 50 and from 200.
        EXPECT_TRUE(counts[0] != counts[1] || counts[1] != counts[2]) << x;
        EXPECT_EQ(terrainObjectCount(list), counts[1]) << x;
    }
}

/******************************************************************************\
*
* Drawing
*
\******************************************************************************/

namespace {

// The null render looking across a terrain of 8 x 8 surfaces of the null back end, near enough
// for patches, middle surface-level meshes and far coarse quads.
class ObjectTerrainRenderTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        render = &makeNullRender();
        object = std::make_unique<ObjectTerrain>();
        ASSERT_EQ(object->create(2049, 2049, 1.0f, 10.0f), 1);
        object->setLodDistance(2.0f);
        object->setMaterial("stone", 0);
        RenderRenderer *renderer = render->getRenderer();
        renderer->setProjection(perspective(70.0f, 1.0f, 1.0f, 5000.0f));
        renderer->setModelview(lookAt(vec3(60.0f, 60.0f, 30.0f), vec3(1500.0f, 1500.0f, 0.0f),
                                      vec3(0.0f, 0.0f, 1.0f)));
        record.set(object.get(), 0);
        engine_globals.frame++;
        object->flush(0.0f);
    }
    void TearDown() override {
        object.reset();
        NULLBackEndFixture::TearDown();
    }

    // Every surface's cast-shadow flag.
    void castShadows(int cast) {
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 8; x++)
                object->getTerrainMaterial()->setSurfaceCastShadow(x, y, cast);
        }
    }
    const TerrainRenderList &list(int pass) {
        return object->findSurfaces(pass, ObjectTerrainView::current(*render));
    }

    ObjectTestWorld world;
    NULLRender *render = nullptr;
    std::unique_ptr<ObjectTerrain> object;
    RenderSurface record;
};

} // namespace

TEST_F(ObjectTerrainRenderTest, ThreeStagesCountIntoTheRender) {
    const TerrainRenderList &seen = list(Material::PASS_AMBIENT);
    ASSERT_GT(seen.patches.size(), 0u);
    ASSERT_GT(seen.surfaces.size(), 0u);
    ASSERT_GT(seen.coarse.size(), 0u);
    Material *material = object->getMaterialInherit(0);
    material->addState("surface", 7);
    int triangles = render->getNumTriangles(), dips = render->getNumDips();
    EXPECT_EQ(object->render(Material::PASS_AMBIENT, &record), nullptr);
    int drawn = object->getNumTriangles(0);
    EXPECT_GT(drawn, int(2 * seen.coarse.size()));
    EXPECT_EQ(render->getNumTriangles() - triangles, drawn);
    // Three stages, at least one draw call each.
    EXPECT_GE(render->getNumDips() - dips, 3);
    EXPECT_EQ(object->getTerrain()->getMaterial(), object->getTerrainMaterial());
    // The material state "surface" follows the stages; the last one is the distant stage.
    EXPECT_EQ(material->getStateValue(material->findState("surface")),
              ObjectTerrainMaterial::STAGE_DISTANT);
    // A sphere around the camera draws part of it and leaves the count of the whole object.
    triangles = render->getNumTriangles();
    object->render(Material::PASS_AMBIENT, BoundSphere(vec3(60.0f, 60.0f, 0.0f), 100.0f),
                   &record);
    int part = render->getNumTriangles() - triangles;
    EXPECT_GT(part, 0);
    EXPECT_LT(part, drawn);
    EXPECT_EQ(object->getNumTriangles(0), drawn);
}

// In the shadow pass a surface that casts no shadow is left out of the detail and coarse
// stages; the distant stage draws its quads regardless (two triangles each).
TEST_F(ObjectTerrainRenderTest, ShadowPassDrawsCastersOnly) {
    render->setShadowDistance(1e9f);
    object->render(Material::PASS_DEFERRED, &record);
    castShadows(0);
    object->renderShadow(Material::PASS_SHADOW, &record);
    const TerrainRenderList &shadow = list(Material::PASS_SHADOW);
    ASSERT_GT(shadow.coarse.size(), 0u);
    ASSERT_GT(shadow.patches.size() + shadow.surfaces.size(), 0u);
    EXPECT_EQ(object->getNumTriangles(0), int(2 * shadow.coarse.size()));
    castShadows(1);
    object->renderShadow(Material::PASS_SHADOW, &record);
    EXPECT_GT(object->getNumTriangles(0), int(2 * shadow.coarse.size()));
    // Outside the shadow pass the flag does not matter.
    castShadows(0);
    object->render(Material::PASS_AMBIENT, &record);
    int ambient = object->getNumTriangles(0);
    castShadows(1);
    object->render(Material::PASS_AMBIENT, &record);
    EXPECT_EQ(object->getNumTriangles(0), ambient);
}

// Without texture names the render's white and black textures: the last stage leaves them in
// the object-wide diffuse and normal units, the detail stage in the mask unit.
TEST_F(ObjectTerrainRenderTest, TexturesFallBackToTheRenderDefaults) {
    RenderState *state = render->getState();
    object->render(Material::PASS_AMBIENT, &record);
    EXPECT_EQ(state->getTexture(4, 0), render->getWhiteTexture2D());
    EXPECT_EQ(state->getTexture(4, 1), render->getBlackTexture2D());
    EXPECT_EQ(state->getTexture(4, 2), render->getBlackTexture2D());
}

// The material states of each surface's layer combination, set once per combination until
// the next detail stage begins; the shadow pass draws with the plain combination.
TEST_F(ObjectTerrainRenderTest, LayerCombinationsSetTheMaterialStatesOncePerDrawing) {
    Material *inherited = object->getMaterialInherit(0);
    const char *names[5] = {"detail_0", "detail_1", "detail_2", "detail_3", "triplanar"};
    int states[5];
    for (int i = 0; i < 5; i++)
        states[i] = inherited->addState(names[i], 9);
    auto values = [&] {
        std::vector<int> v;
        for (int state : states)
            v.push_back(inherited->getStateValue(state));
        return v;
    };
    auto mark = [&] {
        for (int state : states)
            inherited->setState(state, 9);
    };
    ObjectTerrainMaterial *terrain = object->getTerrainMaterial();
    int rock = terrain->addMaterial(), sand = terrain->addMaterial();
    terrain->setMaterialDetail(rock, 2);
    terrain->setMaterialDetail(sand, 0);
    terrain->addSurfaceMaterial(1, 0, rock);
    terrain->addSurfaceMaterial(1, 0, sand);
    terrain->addSurfaceMaterial(1, 0, rock);
    terrain->setSurfaceTriplanar(1, 0, 1);
    terrain->addSurfaceMaterial(2, 0, rock);

    terrain->beginStage(ObjectTerrainMaterial::STAGE_DETAIL, Material::PASS_AMBIENT, &record,
                        inherited);
    EXPECT_EQ(terrain->bindPatchMaterial(1, 0), 1);
    EXPECT_EQ(values(), (std::vector<int>{2, 0, 2, 0, 1}));
    mark();
    // The same combination again: its shader is cached and the states are left alone.
    terrain->bindPatchMaterial(1, 0);
    EXPECT_EQ(values(), (std::vector<int>{9, 9, 9, 9, 9}));
    terrain->bindPatchMaterial(2, 0);
    EXPECT_EQ(values(), (std::vector<int>{2, 0, 0, 0, 0}));
    // A surface without materials is the combination of empty layers.
    terrain->bindPatchMaterial(0, 0);
    EXPECT_EQ(values(), (std::vector<int>{0, 0, 0, 0, 0}));
    mark();
    terrain->beginStage(ObjectTerrainMaterial::STAGE_DETAIL, Material::PASS_AMBIENT, &record,
                        inherited);
    terrain->bindPatchMaterial(1, 0);
    EXPECT_EQ(values(), (std::vector<int>{2, 0, 2, 0, 1}));
    // The far stages keep the states last set.
    terrain->beginStage(ObjectTerrainMaterial::STAGE_COARSE, Material::PASS_AMBIENT, &record,
                        inherited);
    EXPECT_EQ(values(), (std::vector<int>{2, 0, 2, 0, 1}));
    terrain->beginStage(ObjectTerrainMaterial::STAGE_DETAIL, Material::PASS_SHADOW, &record,
                        inherited);
    EXPECT_EQ(values(), (std::vector<int>{0, 0, 0, 0, 0}));
}

// With render_show_normals on, the layers' and the far stages' diffuse textures are gray; the
// surface's own diffuse unit keeps its texture.
TEST_F(ObjectTerrainRenderTest, ShowNormalsGraysTheDetailAndFarDiffuseTextures) {
    RenderState *state = render->getState();
    ObjectTerrainMaterial *terrain = object->getTerrainMaterial();
    terrain->addSurfaceMaterial(0, 0, terrain->addMaterial());
    Material *inherited = object->getMaterialInherit(0);
    struct Case {
        int show;
        Texture *layer;
        Texture *far;
    };
    const Case cases[] = {
        {0, nullptr, render->getWhiteTexture2D()},
        {1, render->getGrayTexture2D(), render->getGrayTexture2D()},
    };
    for (const Case &c : cases) {
        render_show_normals.set(c.show);
        terrain->beginStage(ObjectTerrainMaterial::STAGE_DETAIL, Material::PASS_AMBIENT, &record,
                            inherited);
        terrain->bindPatchMaterial(0, 0);
        EXPECT_EQ(state->getTexture(4, 0), render->getWhiteTexture2D()) << c.show;
        EXPECT_EQ(state->getTexture(4, 3), c.layer) << c.show;
        for (int stage :
             {ObjectTerrainMaterial::STAGE_COARSE, ObjectTerrainMaterial::STAGE_DISTANT}) {
            terrain->beginStage(stage, Material::PASS_AMBIENT, &record, inherited);
            EXPECT_EQ(state->getTexture(4, 0), c.far) << c.show << stage;
            EXPECT_EQ(state->getTexture(4, 1), render->getBlackTexture2D()) << c.show << stage;
        }
    }
    render_show_normals.set(0);
}

// The shared terrain forgets the materials of a clone that drew last and is gone.
TEST_F(ObjectTerrainRenderTest, ADeletedCloneLeavesNoMaterialsBehind) {
    std::unique_ptr<Node> node(object->clone());
    auto *clone = static_cast<ObjectTerrain *>(node.get());
    RenderSurface surface;
    surface.set(clone, 0);
    clone->render(Material::PASS_AMBIENT, &surface);
    ASSERT_EQ(object->getTerrain()->getMaterial(), clone->getTerrainMaterial());
    node.reset();
    EXPECT_EQ(object->getTerrain()->getMaterial(), nullptr);
    object->render(Material::PASS_AMBIENT, &record);
    EXPECT_EQ(object->getTerrain()->getMaterial(), object->getTerrainMaterial());
}

TEST_F(ObjectTerrainRenderTest, NothingWithoutATerrain) {
    ObjectTerrain empty;
    RenderSurface surface;
    surface.set(&empty, 0);
    int triangles = render->getNumTriangles();
    EXPECT_EQ(empty.render(Material::PASS_AMBIENT, &surface), nullptr);
    EXPECT_EQ(render->getNumTriangles(), triangles);
    EXPECT_EQ(empty.getNumTriangles(0), 0);
}
