// Terrain materials: the drawn layers of a surface, clamps and refusals, the element (what is
// written and what a bad block does) and the state, read back by Python's struct module.

#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "objects/ObjectTerrain.h"
#include "objects/ObjectTerrainMaterial.h"
#include "tests/support/Process.h"
#include "tests/support/RecordReader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Layer = ObjectTerrainMaterial::Layer;

// A terrain of 2 x 2 surfaces made in memory, with its materials.
class ObjectTerrainMaterialTest : public ObjectTest {
protected:
    // A surface spans 256 steps and neighbours share their border samples, so 2 * 256 + 1 = 513
    // samples a side give two surfaces each way. Surface coordinates run from 0 to 1 in the tests
    // below, and 2 is the first refused one.
    ObjectTerrainMaterialTest() {
        EXPECT_EQ(object.create(513, 513, 1.0f, 10.0f), 1);
        material = object.getTerrainMaterial();
    }

    // The element as text, so that a test can compare everything saveWorld() writes with one
    // string comparison.
    std::string element() const {
        Xml xml("material");
        EXPECT_EQ(material->saveWorld(&xml), 1);
        return xml.getSubTree().get();
    }
    // Text that doesn't parse fails the test here; the result of loadWorld() goes back to the
    // caller, which decides whether it should have succeeded.
    int load(const char *text) {
        Xml xml;
        EXPECT_EQ(xml.parse(text), 1) << text;
        return material->loadWorld(&xml);
    }
    // The bytes are copied with their length because a state holds zero bytes, at which a plain C
    // string would end.
    std::string state() const {
        Buffer buffer;
        EXPECT_EQ(material->saveState(buffer), 1);
        return std::string(reinterpret_cast<const char *>(buffer.getData()), buffer.getSize());
    }
    // Writing leaves the buffer's position at the end, so it is set back to the start before the
    // restore reads. The result is returned unchecked, since damaged states are expected to give
    // 0.
    int restore(const std::string &data) {
        Buffer buffer;
        buffer.write(data.data(), 1, data.size());
        buffer.seekSet(0);
        return material->restoreState(buffer);
    }

    ObjectTerrain object;
    ObjectTerrainMaterial *material = nullptr;
};

// The values of a layer with no material behind it. Its overlap_ithreshold of 1e9 differs from the
// 1e6 that a real material with threshold 0 gets, so the two can be told apart.
void expectEmptyLayer(const Layer &layer) {
    EXPECT_EQ(layer.material, -1);
    EXPECT_EQ(layer.detail, 0);
    EXPECT_EQ(layer.overlap_value, 0.5f);
    EXPECT_EQ(layer.overlap_ithreshold, 1e9f);
    EXPECT_EQ(layer.diffuse_scale, 0.0f);
    EXPECT_EQ(layer.normal_scale, 0.0f);
}

} // namespace

TEST_F(ObjectTerrainMaterialTest, ASurfaceOfSixMaterialsDrawsItsFirstFourAndKeepsSix) {
    for (int i = 0; i < 6; i++) {
        int m = material->addMaterial();
        material->setMaterialDetail(m, i % 3);
        material->setMaterialDiffuseScale(m, 0.1f * float(i));
    }
    // The materials are listed in reverse, position i holding material 5 - i, so a mix-up of list
    // position and material number shows. The four drawn layers are materials 5, 4, 3 and 2 with
    // details 2, 1, 0 and 2.
    for (int i = 0; i < 6; i++)
        ASSERT_EQ(material->addSurfaceMaterial(1, 1, 5 - i), i);
    Layer layers[ObjectTerrainMaterial::MAX_LAYERS];
    EXPECT_EQ(material->getSurfaceLayers(1, 1, layers), 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(layers[i].material, 5 - i);
        EXPECT_EQ(layers[i].detail, (5 - i) % 3);
        EXPECT_FLOAT_EQ(layers[i].diffuse_scale, 0.1f * float(5 - i));
    }
    std::string saved = state();
    ASSERT_EQ(restore(saved), 1) << log.errors;
    EXPECT_EQ(material->getNumSurfaceMaterials(1, 1), 6);
    // Position 5 lies beyond the drawn layers, so it shows that the state carries the whole list
    // and not just the part that is drawn.
    EXPECT_EQ(material->getSurfaceMaterial(1, 1, 5), 0);
    EXPECT_EQ(state(), saved);
    // A surface without materials draws four empty layers.
    EXPECT_EQ(material->getSurfaceLayers(0, 0, layers), 0);
    // The array still holds the four layers of surface (1, 1), so this also checks that every
    // entry is overwritten when the returned count is 0.
    for (const Layer &layer : layers)
        expectEmptyLayer(layer);
}

// Removing a material moves the later ones down and leaves the lists: an index past the end
// draws as an empty layer.
TEST_F(ObjectTerrainMaterialTest, StaleIndexDrawsAsAnEmptyLayer) {
    for (const char *name : {"sand", "grass", "rock"})
        material->setMaterialName(material->addMaterial(), name);
    material->addSurfaceMaterial(0, 1, 1);
    material->addSurfaceMaterial(0, 1, 2);
    // The list of the surface is {1, 2}, grass and rock. With sand gone, grass is 0 and rock is 1,
    // but the list still reads {1, 2}: its first entry now means rock and its second points past
    // the end.
    material->removeMaterial(0);
    EXPECT_STREQ(material->getMaterialName(1), "rock");
    EXPECT_EQ(material->getSurfaceMaterial(0, 1, 1), 2);
    Layer layers[ObjectTerrainMaterial::MAX_LAYERS];
    // The stale entry still counts as a layer, so the entries after it would keep their places.
    EXPECT_EQ(material->getSurfaceLayers(0, 1, layers), 2);
    EXPECT_EQ(layers[0].material, 1);
    expectEmptyLayer(layers[1]);
}

TEST_F(ObjectTerrainMaterialTest, OverlapIsCentredOnItsBand) {
    struct Case {
        float value, threshold;
        float overlap_value, ithreshold;
    };
    // The layer's value is the material's value minus half its threshold, and ithreshold is one
    // over the threshold: 0.5 - 0.5 / 2 = 0.25 and 1 / 0.5 = 2. The value may go below zero, as
    // 0.2 - 1 / 2 = -0.3 does. A threshold of 0 gives 1e6 in place of a division by zero.
    const Case cases[] = {
        {0.5f, 0.5f, 0.25f, 2.0f},
        {0.8f, 0.0f, 0.8f, 1e6f},
        {0.2f, 1.0f, -0.3f, 1.0f},
    };
    for (const Case &c : cases) {
        int m = material->addMaterial();
        material->setMaterialOverlapValue(m, c.value);
        material->setMaterialOverlapThreshold(m, c.threshold);
        // Without this the material of the first case would stay at position 0 and be read again
        // in the later cases.
        material->clearSurfaceMaterials(1, 0);
        material->addSurfaceMaterial(1, 0, m);
        Layer layers[ObjectTerrainMaterial::MAX_LAYERS];
        ASSERT_EQ(material->getSurfaceLayers(1, 0, layers), 1);
        EXPECT_FLOAT_EQ(layers[0].overlap_value, c.overlap_value) << c.threshold;
        EXPECT_FLOAT_EQ(layers[0].overlap_ithreshold, c.ithreshold) << c.threshold;
    }
}

TEST_F(ObjectTerrainMaterialTest, ScalesAndOverlapsAreHeldToZeroOne) {
    int m = material->addMaterial();
    ObjectTerrainMaterial &t = *material;
    struct Field {
        std::function<void(float)> set;
        std::function<float()> get;
    };
    const Field fields[] = {
        {[&](float v) { t.setMaterialOverlapValue(m, v); },
         [&] { return t.getMaterialOverlapValue(m); }},
        {[&](float v) { t.setMaterialOverlapThreshold(m, v); },
         [&] { return t.getMaterialOverlapThreshold(m); }},
        {[&](float v) { t.setMaterialDiffuseScale(m, v); },
         [&] { return t.getMaterialDiffuseScale(m); }},
        {[&](float v) { t.setMaterialNormalScale(m, v); },
         [&] { return t.getMaterialNormalScale(m); }},
    };
    // The order matters for the last pair: 7 leaves the field at 1, so the 0 after not-a-number
    // must come from that call and can't be a leftover.
    const std::pair<float, float> values[] = {
        {0.3f, 0.3f}, {-2.0f, 0.0f}, {7.0f, 1.0f}, {std::nanf(""), 0.0f}};
    for (const Field &field : fields) {
        // Each of the four fields starts at 0.5 in a new material.
        EXPECT_EQ(field.get(), 0.5f);
        for (const auto &value : values) {
            field.set(value.first);
            EXPECT_EQ(field.get(), value.second) << value.first;
        }
    }
    // Values outside the range are clamped silently, unlike the refusals of the next test, which
    // are logged.
    EXPECT_EQ(log.errors, "");
}

// What scripts and files may not set: each is logged and changes nothing.
TEST_F(ObjectTerrainMaterialTest, OutOfRangeValuesAreRefused) {
    // The only material is number 0, which makes 1 the first bad number, and the surface lists are
    // empty, so even position 0 can't be removed.
    int m = material->addMaterial();
    struct Case {
        std::function<void()> run;
        const char *error;
    };
    const Case cases[] = {
        {[&] { material->setMaterialDetail(m, 3); },
         "ObjectTerrainMaterial::setMaterialDetail(): bad detail 3\n"},
        {[&] { material->setMaterialDetail(m, -1); },
         "ObjectTerrainMaterial::setMaterialDetail(): bad detail -1\n"},
        {[&] { material->setSurfaceTriplanar(0, 0, 2); },
         "ObjectTerrainMaterial::setSurfaceTriplanar(): bad triplanar 2\n"},
        {[&] { material->setSurfaceCastShadow(2, 0, 1); },
         "ObjectTerrainMaterial::setSurfaceCastShadow(): bad surface 2 0\n"},
        {[&] { material->addSurfaceMaterial(0, 0, 1); },
         "ObjectTerrainMaterial::addSurfaceMaterial(): bad material number 1\n"},
        {[&] { material->addSurfaceMaterial(0, -1, 0); },
         "ObjectTerrainMaterial::addSurfaceMaterial(): bad surface 0 -1\n"},
        {[&] { material->removeSurfaceMaterial(0, 0, 0); },
         "ObjectTerrainMaterial::removeSurfaceMaterial(): bad position 0\n"},
        {[&] { material->setMaterialName(4, "x"); },
         "ObjectTerrainMaterial::setMaterialName(): bad material number 4\n"},
        {[&] { material->removeMaterial(-1); },
         "ObjectTerrainMaterial::removeMaterial(): bad material number -1\n"},
        {[&] { material->setSurfaceDiffuseTextureName(0, 9, "a.dds"); },
         "ObjectTerrainMaterial::setSurfaceDiffuseTextureName(): bad surface 0 9\n"},
    };
    // The element is taken before the calls and compared after them, so a change to any value it
    // writes is noticed, not just one to the field a case aimed at.
    std::string before = element();
    for (const Case &c : cases) {
        // A new recorder for each case: the comparison is for equality, so a case must log its one
        // message and nothing more.
        LogRecorder record;
        c.run();
        EXPECT_EQ(std::string(record.errors), c.error);
    }
    EXPECT_EQ(element(), before);
    EXPECT_EQ(material->getMaterialDetail(m), 1);
    EXPECT_EQ(material->getNumMaterials(), 1);
}

TEST_F(ObjectTerrainMaterialTest, ASurfaceListStopsAt255) {
    material->addMaterial();
    // The same material fills the list, so duplicates are accepted and each takes a position of
    // its own.
    for (int i = 0; i < 255; i++)
        ASSERT_EQ(material->addSurfaceMaterial(1, 1, 0), i);
    EXPECT_EQ(material->addSurfaceMaterial(1, 1, 0), -1);
    EXPECT_EQ(log.errors, "ObjectTerrainMaterial::addSurfaceMaterial(): surface 1 1 has 255 "
                          "materials\n");
    EXPECT_EQ(material->getNumSurfaceMaterials(1, 1), 255);
    // The state holds the length of a list in one unsigned byte, and 255 is the largest value that
    // fits; the round trip checks that limit.
    std::string saved = state();
    ASSERT_EQ(restore(saved), 1);
    EXPECT_EQ(material->getNumSurfaceMaterials(1, 1), 255);
}

// A state stores indices as bytes: an index above 255 is refused instead of being cut.
TEST_F(ObjectTerrainMaterialTest, StateRefusesAnIndexAbove255) {
    for (int i = 0; i < 300; i++)
        material->addMaterial();
    // Listing material 299 is allowed, and only saving the state fails. Cut to a byte it would
    // become 299 - 256 = 43, another existing material, and the restore could not notice.
    material->addSurfaceMaterial(0, 1, 299);
    Buffer buffer;
    EXPECT_EQ(material->saveState(buffer), 0);
    // The object's state includes that of its materials, so it fails too and adds its own message
    // after a second copy of the first.
    EXPECT_EQ(object.saveState(buffer), 0);
    EXPECT_EQ(log.errors, "ObjectTerrainMaterial::saveState(): material 299 of surface 0 1 does "
                          "not fit the state\n"
                          "ObjectTerrainMaterial::saveState(): material 299 of surface 0 1 does "
                          "not fit the state\n"
                          "ObjectTerrain::saveState(): can't save terrain material\n");
}

// A new material writes an empty element; the transform only when it differs by more than
// 1e-6; every surface, even one with all defaults.
TEST_F(ObjectTerrainMaterialTest, TheElementWritesWhatDiffers) {
    int plain = material->addMaterial();
    int near = material->addMaterial();
    int moved = material->addMaterial();
    // The 1e-7 is under the tolerance and leaves this element empty, while the 1e-5 of the next
    // material is written.
    material->setMaterialTransform(near, vec4(1.0f, 1.0f, 0.0f, 1e-7f));
    material->setMaterialTransform(moved, vec4(1.0f, 1.0f, 0.0f, 1e-5f));
    material->setMaterialDetail(moved, 2);
    material->setMaterialOverlapThreshold(moved, 0.25f);
    material->setSurfaceTriplanar(1, 0, 1);
    material->addSurfaceMaterial(1, 0, moved);
    material->addSurfaceMaterial(1, 0, plain);
    material->setNormalTextureName("terrain_n.dds");
    // The order is fixed: materials by number, surfaces row by row with x running first, then the
    // texture names that aren't empty. The list "2 0" keeps the order in which the materials were
    // added.
    EXPECT_EQ(element(), "<material><material/><material/>"
                         "<material><detail>2</detail><transform>1 1 0 1e-05</transform>"
                         "<overlap_threshold>0.25</overlap_threshold></material>"
                         "<surface x=\"0\" y=\"0\"/>"
                         "<surface x=\"1\" y=\"0\"><triplanar>1</triplanar>"
                         "<materials num=\"2\">2 0</materials></surface>"
                         "<surface x=\"0\" y=\"1\"/><surface x=\"1\" y=\"1\"/>"
                         "<normal_texture>terrain_n.dds</normal_texture></material>");
    // The element is loaded into the object that wrote it, so equal text also shows that a load
    // replaces the three materials and doesn't append three more.
    std::string written = element();
    ASSERT_EQ(load(written.c_str()), 1);
    EXPECT_EQ(element(), written);
}

// Bad blocks are logged and left out; the rest of the element loads.
TEST_F(ObjectTerrainMaterialTest, BadBlocksAreLoggedAndLeftOut) {
    // One fault to a block: a detail above 2, a number beyond the float range, a value to be
    // clamped, a surface off the grid, one without y, a missing material, a count above 255, a
    // count that doesn't match its list, and a second list for one surface. The load as a whole
    // still returns 1.
    ASSERT_EQ(load("<material>"
                   "<material><name>a</name><detail>7</detail><transform>1 1e40 0 0</transform>"
                   "</material>"
                   "<material><name>b</name><overlap_value>3</overlap_value></material>"
                   "<surface x=\"5\" y=\"0\"><cast_shadow>1</cast_shadow></surface>"
                   "<surface x=\"0\"><cast_shadow>1</cast_shadow></surface>"
                   "<surface x=\"0\" y=\"0\"><materials num=\"2\">1 2</materials></surface>"
                   "<surface x=\"1\" y=\"0\"><materials num=\"300\">0</materials></surface>"
                   "<surface x=\"0\" y=\"1\"><materials num=\"3\">0 1</materials></surface>"
                   "<surface x=\"1\" y=\"1\"><triplanar>1</triplanar>"
                   "<materials num=\"2\">1 0</materials><materials num=\"1\">0</materials>"
                   "</surface>"
                   "</material>"),
              1);
    EXPECT_EQ(material->getNumMaterials(), 2);
    EXPECT_EQ(material->getMaterialDetail(0), 1);
    // One bad number discards the whole transform, which stays at the default.
    EXPECT_EQ(material->getMaterialTransform(0), vec4(1.0f, 1.0f, 0.0f, 0.0f));
    // The overlap value 3 is clamped to 1, as the setter does, and not refused.
    EXPECT_EQ(material->getMaterialOverlapValue(1), 1.0f);
    // All four surfaces are checked, so the flag of a refused block can't have landed on another
    // one, for instance by taking a missing y as 0.
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 2; x++)
            EXPECT_EQ(material->isSurfaceCastShadow(x, y), 0);
    }
    // The list "1 2" keeps material 1 and leaves out the missing 2.
    ASSERT_EQ(material->getNumSurfaceMaterials(0, 0), 1);
    EXPECT_EQ(material->getSurfaceMaterial(0, 0, 0), 1);
    EXPECT_EQ(material->getNumSurfaceMaterials(1, 0), 0);
    // The list announces three indices and has two, so none of them is kept.
    EXPECT_EQ(material->getNumSurfaceMaterials(0, 1), 0);
    // The second list neither replaces the first, which would leave 1, nor adds to it, which would
    // make 3.
    EXPECT_EQ(material->getNumSurfaceMaterials(1, 1), 2);
    EXPECT_EQ(material->isSurfaceTriplanar(1, 1), 1);
    // Each message is searched for by itself, so their order and anything else in the log don't
    // matter.
    std::string errors = log.errors;
    for (const char *expected : {
             "ObjectTerrainMaterial::setMaterialDetail(): bad detail 7\n",
             "ObjectTerrainMaterial::loadWorld(): bad \"transform\" value\n",
             "ObjectTerrainMaterial::loadWorld(): bad surface 5 0\n",
             "ObjectTerrainMaterial::loadWorld(): bad material number 2\n",
             "ObjectTerrainMaterial::loadWorld(): bad number of materials 300\n",
         })
        EXPECT_NE(errors.find(expected), std::string::npos) << expected << errors;
}

TEST_F(ObjectTerrainMaterialTest, TheStateFollowsTheLayout) {
    int m = material->addMaterial();
    material->setMaterialName(m, "rock");
    material->setMaterialDetail(m, 2);
    material->setMaterialTransform(m, vec4(2.0f, 3.0f, 0.5f, 0.25f));
    material->setMaterialNormalScale(m, 0.75f);
    material->addMaterial();
    material->setSurfaceCastShadow(1, 0, 1);
    material->addSurfaceMaterial(1, 0, 1);
    material->addSurfaceMaterial(1, 0, 0);
    material->setMaskTextureName("mask.dds");
    ProcessOptions options;
    // The bytes are decoded outside the engine, because a round trip alone would still pass if
    // saving and restoring changed their layout together. The trailing len(data) - at must print
    // 0: nothing follows the three texture names.
    options.input = state();
    ProcessResult python = runProgram({"python3", "-c", recordReader(R"py(
(count,) = take('i')
for i in range(count):
    print('material', text(), take('i')[0], *take('4f'), *take('2f'), text(), take('f')[0],
          text(), take('f')[0])
(count,) = take('i')
for i in range(count):
    x, y, triplanar, cast = take('iiBB')
    names = [text() for k in range(3)]
    (num,) = take('B')
    print('surface', x, y, triplanar, cast, names, *take('%dB' % num))
print('textures', [text() for k in range(3)], len(data) - at)
)py")},
                                      options);
    EXPECT_EQ(python.status, 0) << python.output;
    // The values used are exact in binary, so Python prints the floats without rounding digits.
    // The double spaces are empty texture names.
    EXPECT_EQ(python.output, "material rock 2 2.0 3.0 0.5 0.25 0.5 0.5  0.5  0.75\n"
                             "material  1 1.0 1.0 0.0 0.0 0.5 0.5  0.5  0.5\n"
                             "surface 0 0 0 0 ['', '', '']\n"
                             "surface 1 0 0 1 ['', '', ''] 1 0\n"
                             "surface 0 1 0 0 ['', '', '']\n"
                             "surface 1 1 0 0 ['', '', '']\n"
                             "textures ['', '', 'mask.dds'] 0\n");
}

TEST_F(ObjectTerrainMaterialTest, DamagedStatesAreRefused) {
    int m = material->addMaterial();
    material->addSurfaceMaterial(1, 1, m);
    std::string saved = state();
    // Lengths 0, 7, 14 and so on, always short of the full state; each cut must be refused and
    // leave a message.
    for (size_t size = 0; size < saved.size(); size += 7) {
        LogRecorder record;
        EXPECT_EQ(restore(saved.substr(0, size)), 0) << size;
        EXPECT_NE(std::string(record.errors), "") << size;
    }
    // A surface record outside the grid: x of the first surface set to 2.
    std::string moved = saved;
    // The material count takes 4 bytes, the single material 51 and the surface count 4, so the
    // first surface starts at byte 59. An empty text takes 4 + 1 bytes, so the sum holds only
    // while the material has no name or textures.
    size_t first_surface = 4 + (4 + 1 + 4 + 16 + 8 + 4 + 1 + 4 + 4 + 1 + 4) + 4;
    // This is the lowest byte of x, which turns 0 into 2 on a little-endian machine.
    moved[first_surface] = 2;
    LogRecorder record;
    EXPECT_EQ(restore(moved), 0);
    EXPECT_EQ(std::string(record.errors),
              "ObjectTerrainMaterial::restoreState(): bad surface 2 0\n");
    // Without a loaded terrain the surface records lie outside the empty grid; the state of
    // an empty terrain's material restores.
    ObjectTerrain empty;
    Buffer buffer;
    buffer.write(saved.data(), 1, saved.size());
    buffer.seekSet(0);
    EXPECT_EQ(empty.getTerrainMaterial()->restoreState(buffer), 0);
    Buffer none;
    ASSERT_EQ(empty.getTerrainMaterial()->saveState(none), 1);
    none.seekSet(0);
    EXPECT_EQ(empty.getTerrainMaterial()->restoreState(none), 1);
    // The restore must read exactly what the save wrote, since in an object's state other data may
    // follow.
    EXPECT_EQ(none.tell(), none.getSize());
}
