// The billboard and the billboard set: sizes, bounds, files and states, the shared set written
// once per save, and the draws through the null back end with recording resources.

#include "tests/objects/ObjectFixture.h"

#include "corelib/Buffer.h"
#include "editor/Editor.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectBillboard.h"
#include "objects/ObjectBillboards.h"
#include "objects/RenderSurface.h"
#include "render/core/NULLBillboards.h"
#include "render/core/RenderRenderer.h"
#include "render/resources/MeshDynamic.h"
#include "tests/objects/RecordingMeshDynamic.h"
#include "tests/render/core/NULLBackEnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using ObjectBillboardTest = ObjectTest;

// The names of the children an object writes before the base object's first element.
std::vector<std::string> ownChildren(const Object &object) {
    Xml xml("node");
    // Exactly one success value is expected, because a failed save could leave an incomplete
    // element whose child list would still look plausible.
    EXPECT_EQ(object.saveWorld(&xml), 1);
    std::vector<std::string> names;
    for (int i = 0; i < xml.getNumChilds(); i++) {
        std::string name = xml.getChild(i)->getName().get();
        // A derived object writes its own children before those of the base object, so the first
        // name of the base part ends the list. An object with nothing of its own gives an empty
        // list.
        if (name == "surface" || name == "transform" || name == "body" || name == "property")
            break;
        names.push_back(name);
    }
    return names;
}

TEST_F(ObjectBillboardTest, FactoryMakesOneBillboardSurface) {
    std::unique_ptr<Node> node(Node::createNode(Node::OBJECT_BILLBOARD));
    ASSERT_NE(node, nullptr);
    auto *billboard = static_cast<ObjectBillboard *>(node.get());
    EXPECT_EQ(billboard->getNumSurfaces(), 1);
    EXPECT_STREQ(billboard->getSurfaceName(0), "billboard");
    // An index past the single surface gives null for the name and 0 for the triangles instead of
    // failing.
    EXPECT_EQ(billboard->getSurfaceName(1), nullptr);
    EXPECT_EQ(billboard->getNumTriangles(0), 2);
    EXPECT_EQ(billboard->getNumTriangles(1), 0);
    EXPECT_EQ(billboard->getWidth(), 1.0f);
    EXPECT_EQ(billboard->getHeight(), 1.0f);
    EXPECT_EQ(billboard->getTexCoord(), vec4(1.0f, 1.0f, 0.0f, 0.0f));
}

TEST_F(ObjectBillboardTest, SizesAreHeldAtZeroOrMore) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        // The two sizes passed to setSize(), then the two expected back. Negative and non-finite
        // values become 0, so infinity gives 0 and not the limit, while a finite 1e30 is cut to
        // MAX_EXTENT. Each side is treated on its own: in {3, -0.5} the width of 3 survives.
        float width, height, stored_width, stored_height;
    } cases[] = {{-1.0f, 2.0f, 0.0f, 2.0f}, {3.0f, -0.5f, 3.0f, 0.0f}, {nan, 1.0f, 0.0f, 1.0f},
                 {2.0f, inf, 2.0f, 0.0f}, {1e30f, 1.0f, ObjectBillboard::MAX_EXTENT, 1.0f}};
    for (const Case &c : cases) {
        ObjectBillboard billboard;
        billboard.setSize(c.width, c.height);
        EXPECT_EQ(billboard.getWidth(), c.stored_width) << c.width;
        EXPECT_EQ(billboard.getHeight(), c.stored_height) << c.height;
    }
    // Huge offsets are held so that the bounds stay finite.
    ObjectBillboard billboard;
    // One component for each outcome: 1 is kept, 1e29 is cut to MAX_EXTENT and NaN becomes 0.
    billboard.setOffset(vec3(1.0f, 1e29f, nan));
    EXPECT_EQ(billboard.getOffset(), vec3(1.0f, ObjectBillboard::MAX_EXTENT, 0.0f));
    EXPECT_TRUE(std::isfinite(billboard.getBoundBox().getMax().x));
    // A radius comes from squared lengths, and 1e29 squared is far past the float maximum of about
    // 3.4e38. Without the limit on the offset the radius would become infinite.
    EXPECT_TRUE(std::isfinite(billboard.getBoundSphere().getRadius()));
}

// Width 2, height 4, offset (1, 2, 3).
TEST_F(ObjectBillboardTest, BoundsFollowTheAxisFlags) {
    // Parts of the offset that swing round a held axis: a is sqrt(2*2 + 3*3), from its y and z,
    // and b is sqrt(1*1 + 3*3), from its x and z.
    const float a = std::sqrt(13.0f), b = std::sqrt(10.0f);
    // Half the diagonal of the 2 by 4 quad, sqrt(4 + 16) / 2, plus the whole offset length, sqrt(1
    // + 4 + 9). A quad free to turn in every direction stays within this distance of the origin.
    const float r = std::sqrt(20.0f) / 2.0f + std::sqrt(14.0f);
    struct Case {
        // Expected boxes in object space. With both axes held the quad is flat: x is 1 -+ 1, y
        // stays at 2 and z is 3 -+ 2. With just the z axis held, the offset's y of 2 runs along z,
        // so z is 2 -+ 2, that is 0 to 4.
        int axis_x, axis_z;
        vec3 min, max;
    } cases[] = {
        {1, 1, vec3(0.0f, 2.0f, 1.0f), vec3(2.0f, 2.0f, 5.0f)},
        {1, 0, vec3(0.0f, -1.0f - a, -2.0f - a), vec3(2.0f, 1.0f + a, 2.0f + a)},
        {0, 1, vec3(-1.0f - b, -1.0f - b, 0.0f), vec3(1.0f + b, 1.0f + b, 4.0f)},
        {0, 0, vec3(-r), vec3(r)},
    };
    for (const Case &c : cases) {
        ObjectBillboard billboard(2.0f, 4.0f);
        billboard.setOffset(vec3(1.0f, 2.0f, 3.0f));
        billboard.setAxisX(c.axis_x);
        billboard.setAxisZ(c.axis_z);
        const BoundBox &box = billboard.getBoundBox();
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(box.getMin()[i], c.min[i], 1e-5f) << c.axis_x << c.axis_z << i;
            EXPECT_NEAR(box.getMax()[i], c.max[i], 1e-5f) << c.axis_x << c.axis_z << i;
        }
        // The sphere encloses the box, so its radius is half the box diagonal. For the flat quad
        // that is sqrt(4 + 0 + 16) / 2, about 2.236.
        EXPECT_NEAR(billboard.getBoundSphere().getRadius(), length(c.max - c.min) / 2.0f, 1e-4f);
    }
}

TEST_F(ObjectBillboardTest, DefaultWritesOnlyTheSize) {
    ObjectBillboard billboard;
    // Width and height are written even at their default of 1; the other values appear once they
    // differ from their defaults.
    EXPECT_EQ(ownChildren(billboard), (std::vector<std::string>{"width", "height"}));
    // A difference of 1e-7 lies within the tolerance of the comparison with the default, so
    // neither value is written.
    billboard.setOffset(vec3(0.0f, 0.0f, 1e-7f));
    billboard.setTexCoord(vec4(1.0f, 1.0f, 0.0f, 1e-7f));
    EXPECT_EQ(ownChildren(billboard), (std::vector<std::string>{"width", "height"}));
}

// Every value set away from its default: the element, the state and the clone keep it.
TEST_F(ObjectBillboardTest, ElementStateAndCloneKeepTheValues) {
    auto source = std::make_unique<ObjectBillboard>(2.0f, 3.0f);
    source->setOffset(vec3(0.5f, -1.0f, 2.0f));
    source->setAxisX(1);
    source->setAxisZ(1);
    source->setScreen(1);
    source->setTexCoord(vec4(0.5f, 0.25f, 0.5f, 0.75f));
    EXPECT_EQ(ownChildren(*source),
              (std::vector<std::string>{"width", "height", "offset", "axis_x", "axis_z", "screen",
                                        "texcoord"}));
    // Exact comparisons work even after the trip through text, because all these values are exact
    // binary fractions.
    auto same = [](const ObjectBillboard &copy) {
        EXPECT_EQ(copy.getWidth(), 2.0f);
        EXPECT_EQ(copy.getHeight(), 3.0f);
        EXPECT_EQ(copy.getOffset(), vec3(0.5f, -1.0f, 2.0f));
        EXPECT_EQ(copy.getAxisX(), 1);
        EXPECT_EQ(copy.getAxisZ(), 1);
        EXPECT_EQ(copy.getScreen(), 1);
        EXPECT_EQ(copy.getTexCoord(), vec4(0.5f, 0.25f, 0.5f, 0.75f));
        // The bounds have to follow the values that were read. With both axes held the minimum is
        // 0.5 - 2 / 2 in x, the offset's -1 in y and 2 - 3 / 2 in z.
        EXPECT_EQ(copy.getBoundBox().getMin(), vec3(-0.5f, -1.0f, 0.5f));
    };
    Xml xml("node");
    ASSERT_EQ(source->saveWorld(&xml), 1);
    ObjectBillboard loaded;
    ASSERT_EQ(loaded.loadWorld(&xml), 1);
    same(loaded);
    std::unique_ptr<Node> clone(source->clone());
    same(*static_cast<ObjectBillboard *>(clone.get()));

    Buffer buffer;
    ASSERT_EQ(source->saveState(buffer), 1);
    // A restored node takes the ID stored in the state, so the source is destroyed first to keep
    // two live nodes from having the same one.
    source.reset();
    // Saving leaves the position at the end of the buffer; without the rewind the restore would
    // find nothing to read.
    buffer.seekSet(0);
    ObjectBillboard restored;
    ASSERT_EQ(restored.restoreState(buffer), 1);
    same(restored);
}

// Values that are not finite would not read back from the file they are written to.
TEST_F(ObjectBillboardTest, BadOffsetsTexcoordsAndShortStatesAreRefused) {
    // 1e39 is a valid number in text but exceeds the float range, so it turns infinite when read.
    // Each row holds the child element, its data and a part of the expected message.
    const char *const cases[][3] = {{"offset", "1 1e39 2", "bad offset"},
                                    {"texcoord", "0.5 0.5 0 1e39", "bad texcoord"},
                                    {"texcoord", "-1e39 1 0 0", "bad texcoord"}};
    for (const auto &[child, data, error] : cases) {
        log.clear();
        Xml xml("node");
        xml.addChild(child)->setData(data);
        ObjectBillboard billboard;
        EXPECT_EQ(billboard.loadWorld(&xml), 0) << data;
        EXPECT_NE(log.errors.find(error), std::string::npos) << data;
        // A refused element leaves the texture coordinates at their defaults, not half replaced.
        EXPECT_EQ(billboard.getTexCoord(), vec4(1.0f, 1.0f, 0.0f, 0.0f)) << data;
    }

    ObjectBillboard billboard;
    Buffer infinite;
    // Unlike setSize() and setOffset(), this setter keeps an infinite value, and saveState()
    // writes it without complaint. The check sits on the reading side, in restoreState().
    billboard.setTexCoord(vec4(1.0f, INFINITY, 0.0f, 0.0f));
    ASSERT_EQ(billboard.saveState(infinite), 1);
    infinite.seekSet(0);
    ObjectBillboard restored;
    EXPECT_EQ(restored.restoreState(infinite), 0);
    EXPECT_NE(log.errors.find("restoreState(): bad texcoord"), std::string::npos);

    // Finite again, so that the cut is the one reason left for the next restore to fail.
    billboard.setTexCoord(vec4(1.0f, 1.0f, 0.0f, 0.0f));
    Buffer buffer;
    ASSERT_EQ(billboard.saveState(buffer), 1);
    Buffer truncated;
    // Ten bytes cannot hold a state: the four texture coordinates alone take sixteen.
    truncated.write(buffer.getData(), 1, 10);
    truncated.seekSet(0);
    EXPECT_EQ(billboard.restoreState(truncated), 0);
    EXPECT_NE(log.errors.find("unexpected end of stream"), std::string::npos);
}

// Draws two triangles per billboard and keeps the camera it was given.
class RecordingBillboards : public NULLBillboards {
public:
    // The object keeps the returned number as its triangle count, so a set of two billboards makes
    // getNumTriangles(0) give 4 after a draw.
    int render(const vec3 &position) override {
        camera = position;
        return 2 * getNumBillboards();
    }
    vec3 camera;
};

// Every set and dynamic mesh made through this manager is a recording one, which is what makes the
// static casts in mesh() and in the camera test valid.
class RecordingManager : public RecordingMeshDynamicManager {
protected:
    Billboards *create_billboards() override { return new RecordingBillboards(); }
};

class ObjectBillboardRenderTest : public NULLBackEndFixture {
protected:
    void SetUp() override {
        NULLBackEndFixture::SetUp();
        makeNullRender();
        // Objects made after this point get their meshes and billboard sets from the recording
        // manager, so it has to be in place before a test creates any.
        engine_globals.render_manager = &recording;
    }
    void TearDown() override {
        // Members live until the fixture is destroyed, which is after TearDown(). The billboards
        // have to go while the render globals they were made with still exist.
        billboards.clear();
        NULLBackEndFixture::TearDown();
    }

    // n billboards in a row; the records after from use the other material.
    std::vector<RenderSurface> &records(int n, int from) {
        // Both vectors are reused: a list returned by an earlier call, and the billboards its
        // records point to, are no longer valid after another call.
        billboards.clear();
        // Sized once, before any linking, because the records point to each other; growing the
        // vector later would move them and leave the next pointers dangling.
        list.assign(n, RenderSurface());
        for (int i = 0; i < n; i++) {
            billboards.push_back(std::make_unique<ObjectBillboard>());
            billboards[i]->setWorldTransform(translate(float(i), 0.0f, 0.0f));
            if (i >= from)
                billboards[i]->setMaterial("stone", 0);
            list[i].set(billboards[i].get(), 0);
            // The last record keeps its null next, and render() returns that null when it has
            // drawn the whole list.
            if (i > 0)
                list[i - 1].next = &list[i];
        }
        return list;
    }
    RecordingMeshDynamic *mesh() {
        // Loading by the name the billboards use gives the same shared mesh they draw with, so its
        // recorded draws can be read here.
        return static_cast<RecordingMeshDynamic *>(
            recording.getMeshDynamic(recording.loadMeshDynamic("object_billboard", 1).getId()));
    }

    ObjectTestWorld world;
    RecordingManager recording;
    std::vector<std::unique_ptr<ObjectBillboard>> billboards;
    std::vector<RenderSurface> list;
};

TEST_F(ObjectBillboardRenderTest, OneMaterialRunIsOneDraw) {
    Render &render = *engine_globals.render;
    // Records 0 to 2 share one material and record 3 has "stone", so the run has to stop before
    // the last one.
    std::vector<RenderSurface> &run = records(4, 3);
    // Set to a known value so that the check at the end shows the draw puts the cull mode back.
    render.getState()->setCullFace(RenderState::CULL_BACK);
    const int dips = render.getNumDips(), surfaces = render.getNumSurfaces();
    // The result is the first record that was not drawn, from which the caller can go on with the
    // next material.
    EXPECT_EQ(billboards[0]->render(Material::PASS_AMBIENT, &run[0]), &run[3]);
    EXPECT_EQ(render.getNumDips(), dips + 1);
    EXPECT_EQ(render.getNumSurfaces(), surfaces + 3);
    // One entry per draw call, counted in triangles: 3 quads of 2 triangles each.
    EXPECT_EQ(mesh()->draws, (std::vector<int>{6}));
    // Four attributes of four floats each: 4 * 4 * 4 bytes.
    EXPECT_EQ(mesh()->getVertexSize(), 64);
    EXPECT_EQ(mesh()->getNumAttributes(), 4);
    EXPECT_EQ(render.getState()->getCullFace(), RenderState::CULL_BACK);
}

// 2049 quads fill the mesh past 8192 vertices: the 2050th draws them first.
TEST_F(ObjectBillboardRenderTest, LongRunsFlushPast8192Vertices) {
    std::vector<RenderSurface> &run = records(4200, 4200);
    EXPECT_EQ(billboards[0]->render(Material::PASS_AMBIENT, &run[0]), nullptr);
    // 2048 quads make exactly 8192 vertices, which is not yet past the limit; the 2049th brings
    // 8196, and the next one triggers the draw. 4200 quads therefore split into 2049, 2049 and the
    // remaining 102.
    EXPECT_EQ(mesh()->draws, (std::vector<int>{2 * 2049, 2 * 2049, 2 * 102}));
}

// Attributes of one quad: view-space origin with offset z, x axis with the axis mode, z axis
// with the screen flag, and the corner's offset and texture coordinates.
TEST_F(ObjectBillboardRenderTest, QuadCarriesTheViewSpaceFrame) {
    std::vector<RenderSurface> &run = records(1, 1);
    ObjectBillboard &b = *billboards[0];
    b.setSize(2.0f, 4.0f);
    b.setOffset(vec3(0.5f, 1.0f, 3.0f));
    b.setAxisX(1);
    b.setScreen(1);
    b.setTexCoord(vec4(0.5f, 0.25f, 0.1f, 0.2f));
    b.setWorldTransform(translate(1.0f, 2.0f, 3.0f) * rotateZ(90.0f));
    // The vertices hold view-space values, so the modelview has to be set before the draw fills
    // the mesh.
    engine_globals.render->getRenderer()->setModelview(translate(0.0f, 0.0f, -10.0f));
    b.render(Material::PASS_AMBIENT, &run[0]);
    RecordingMeshDynamic *m = mesh();
    ASSERT_EQ(m->getNumVertex(), 4);
    const float *v = reinterpret_cast<const float *>(m->getVertex());
    // The origin is (1, 2, 3) moved by -10 in z, followed by the offset's z of 3. The 90 degree
    // turn takes the x axis to (0, 1, 0), with axis mode 2 for a held x axis alone. The z axis is
    // unchanged by the turn and is followed by the screen flag.
    const float frame[12] = {1.0f, 2.0f, -7.0f, 3.0f, 0.0f, 1.0f, 0.0f, 2.0f,
                             0.0f, 0.0f, 1.0f, 1.0f};
    // Corner x is 0.5 -+ 1 and y is 1 -+ 2, from the offset and the half sizes. The texture
    // coordinates start at (0.1, 0.2) and reach 0.1 + 0.5 and 0.2 + 0.25; the smaller second
    // coordinate belongs to the upper corners.
    const float corners[4][4] = {{1.5f, 3.0f, 0.6f, 0.2f},
                                 {-0.5f, 3.0f, 0.1f, 0.2f},
                                 {-0.5f, -1.0f, 0.1f, 0.45f},
                                 {1.5f, -1.0f, 0.6f, 0.45f}};
    for (int i = 0; i < 4; i++) {
        // These twelve floats are the same in all four vertices; just the last four of each
        // sixteen differ by corner.
        for (int k = 0; k < 12; k++)
            EXPECT_NEAR(v[i * 16 + k], frame[k], 1e-5f) << i << " " << k;
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(v[i * 16 + 12 + k], corners[i][k], 1e-6f) << i << " " << k;
    }
    EXPECT_EQ(std::vector<unsigned short>(m->getIndices(), m->getIndices() + 6),
              (std::vector<unsigned short>{0, 1, 2, 2, 3, 0}));
}

using ObjectBillboardsTest = ObjectBillboardRenderTest;

TEST_F(ObjectBillboardsTest, FactoryMakesOneSurfaceWithoutTriangles) {
    std::unique_ptr<Node> node(Node::createNode(Node::OBJECT_BILLBOARDS));
    ASSERT_NE(node, nullptr);
    auto *set = static_cast<ObjectBillboards *>(node.get());
    EXPECT_EQ(set->getNumSurfaces(), 1);
    EXPECT_STREQ(set->getSurfaceName(0), "billboards");
    EXPECT_EQ(set->getSurfaceName(1), nullptr);
    EXPECT_EQ(set->getNumTriangles(0), 0);
    // An empty set with default settings adds no element of its own.
    EXPECT_EQ(ownChildren(*set), std::vector<std::string>{});
}

TEST_F(ObjectBillboardsTest, ClonesShareTheSet) {
    ObjectBillboards source;
    std::unique_ptr<Node> clone(source.clone());
    auto *copy = static_cast<ObjectBillboards *>(clone.get());
    // The same pointer, not an equal copy: a billboard added through one holder is seen and
    // changed through the other, with the same index.
    EXPECT_EQ(copy->getBillboards(), source.getBillboards());
    int index = copy->addBillboard(1.0f, 2.0f);
    source.setAngle(index, 30.0f);
    EXPECT_EQ(source.getNumBillboards(), 1);
    EXPECT_EQ(copy->getAngle(index), 30.0f);
}

// The second holder writes only a reference; reading both gives one shared set again.
TEST_F(ObjectBillboardsTest, SharedSetIsWrittenOnce) {
    auto *first = new ObjectBillboards();
    first->setDepthSort(1);
    int index = first->addBillboard(2.0f, 3.0f);
    first->setPosition(index, vec3(1.0f, 2.0f, 3.0f));
    first->setTexCoord(index, vec4(0.5f, 0.5f, 0.25f, 0.0f));
    first->setAngle(index, 45.0f);
    auto *second = static_cast<ObjectBillboards *>(first->clone());
    Xml xml("nodes");
    Vector<Node *> saved;
    saved.append(first);
    saved.append(second);
    ASSERT_EQ(Editor::saveNodes(&xml, saved), 1);
    const Xml *a = xml.getChild(0), *b = xml.getChild(1);
    EXPECT_EQ(a->getIntArg("id"), first->getID());
    // Ten numbers per billboard: position, the four texture coordinates, width and height, then
    // the angle.
    EXPECT_EQ(a->getChild("billboards")->getData(), String("1 2 3 0.5 0.5 0.25 0 2 3 45"));
    // The reference is the ID of the node that wrote the set, so that node has to be loaded before
    // the ones that refer to it.
    EXPECT_EQ(b->getChild("reference")->getIntData(), first->getID());
    EXPECT_FALSE(b->isChild("billboards"));
    // With both holders gone, the set that the loaded nodes share can come from nowhere but the
    // XML.
    delete first;
    delete second;

    Vector<Node *> nodes;
    ASSERT_EQ(Editor::loadNodes(&xml, nodes), 1);
    ASSERT_EQ(nodes.size(), 2);
    auto *x = static_cast<ObjectBillboards *>(nodes[0]);
    auto *y = static_cast<ObjectBillboards *>(nodes[1]);
    EXPECT_EQ(x->getBillboards(), y->getBillboards());
    EXPECT_EQ(x->getDepthSort(), 1);
    ASSERT_EQ(y->getNumBillboards(), 1);
    EXPECT_EQ(y->getPosition(0), vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(y->getWidth(0), 2.0f);
    EXPECT_EQ(y->getHeight(0), 3.0f);
    EXPECT_EQ(y->getAngle(0), 45.0f);
    delete x;
    delete y;
}

TEST_F(ObjectBillboardsTest, BadElementsAreRefusedWithAnError) {
    LogRecorder log;
    ObjectBillboards set;
    // Far enough from the set's own ID that no node of this test has it.
    int missing = set.getID() + 1000;
    struct Case {
        // Two numbers of billboards fail by themselves, -1 and 99999. The others fail on the data:
        // ten numbers where two billboards need twenty, an angle of 1e39 that is infinite as a
        // float, and an angle of 1e30 that is finite but still too large.
        const char *element, *error;
    } cases[] = {
        {"<node><reference>%d</reference></node>", "can't find"},
        {"<node><billboards num_billboards=\"2\">1 2 3 4 5 6 7 8 9 10</billboards></node>",
         "bad billboards data"},
        {"<node><billboards num_billboards=\"-1\"></billboards></node>", "bad number"},
        {"<node><billboards num_billboards=\"99999\"></billboards></node>", "bad number"},
        {"<node><billboards num_billboards=\"1\">1 2 3 4 5 6 7 8 9 1e39</billboards></node>",
         "bad billboards data"},
        {"<node><billboards num_billboards=\"1\">1 2 3 4 5 6 7 8 9 1e30</billboards></node>",
         "bad billboards data"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element);
        char text[256];
        // Only the first element has a %d; for the others the extra argument is ignored.
        snprintf(text, sizeof(text), c.element, missing);
        Xml xml;
        ASSERT_EQ(xml.parse(text), 1) << text;
        log.clear();
        EXPECT_EQ(set.loadWorld(&xml), 0) << text;
        EXPECT_NE(log.errors.find(c.error), std::string::npos) << log.errors;
        // The same set goes through every case, so billboards left by a failed load would show up
        // here.
        EXPECT_EQ(set.getNumBillboards(), 0);
    }
    char expected[80];
    // The message prints the ID as eight hexadecimal digits, while the reference in the XML is
    // decimal.
    snprintf(expected, sizeof(expected),
             "ObjectBillboards::loadWorld(): can't find 0x%08x node id\n", missing);
    Xml xml;
    ASSERT_EQ(xml.parse(("<node><reference>" + std::to_string(missing) + "</reference></node>")
                            .c_str()),
              1);
    log.clear();
    set.loadWorld(&xml);
    EXPECT_NE(log.errors.find(expected), std::string::npos);
}

// The state of two sharers holds the set once; restored in order they share one set again. A
// reference to a missing node fails without a message of its own.
TEST_F(ObjectBillboardsTest, StatesShareTheSet) {
    auto first = std::make_unique<ObjectBillboards>();
    first->addBillboard(1.0f, 1.0f);
    std::unique_ptr<Node> second(first->clone());
    const int id = first->getID();
    Editor::clearBuffers();
    Buffer a, b;
    // Both states belong to one save, so the first holder writes the set and the second just names
    // that holder; this is why b comes out smaller than a.
    ASSERT_EQ(first->saveState(a), 1);
    ASSERT_EQ(second->saveState(b), 1);
    Editor::clearBuffers();
    EXPECT_LT(b.getSize(), a.getSize());
    first.reset();
    second.reset();
    a.seekSet(0);
    b.seekSet(0);
    ObjectBillboards restored;
    // The holder of the set is restored first and stays alive, since the state in b finds the set
    // through the node with the saved ID.
    ASSERT_EQ(restored.restoreState(a), 1);
    EXPECT_EQ(restored.getID(), id);
    EXPECT_EQ(restored.getNumBillboards(), 1);
    auto sharer = std::make_unique<ObjectBillboards>();
    ASSERT_EQ(sharer->restoreState(b), 1);
    EXPECT_EQ(sharer->getBillboards(), restored.getBillboards());

    LogRecorder log;
    Buffer missing;
    // The beginning of a sharer's state: a byte of 1 marks a reference, and the ID of the node
    // that holds the set follows.
    missing.writeUChar(1);
    missing.writeInt(id + 1000);
    missing.seekSet(0);
    ObjectBillboards refused;
    EXPECT_EQ(refused.restoreState(missing), 0);
    EXPECT_EQ(log.errors.find("ObjectBillboards"), std::string::npos);
}

// The set draws for the camera in object space, and the object keeps the count.
TEST_F(ObjectBillboardsTest, DrawHandsTheSetTheLocalCamera) {
    ObjectBillboards set;
    set.addBillboard(1.0f, 1.0f);
    set.addBillboard(1.0f, 1.0f);
    set.setWorldTransform(translate(5.0f, 0.0f, 0.0f));
    RenderSurface record;
    record.set(&set, 0);
    RenderRenderer *renderer = engine_globals.render->getRenderer();
    // The eye is at (5, 0, 10) in the world and the object at (5, 0, 0), so in object space the
    // camera is at (0, 0, 10).
    renderer->setModelview(
        lookAt(vec3(5.0f, 0.0f, 10.0f), vec3(5.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f)));
    // The single record has no successor, so the result is null.
    EXPECT_EQ(set.render(Material::PASS_AMBIENT, &record), nullptr);
    EXPECT_EQ(set.getNumTriangles(0), 4);
    vec3 camera = static_cast<RecordingBillboards *>(set.getBillboards())->camera;
    // The local camera comes out of matrix arithmetic, so a small distance is allowed instead of
    // an exact match.
    EXPECT_NEAR(length(camera - vec3(0.0f, 0.0f, 10.0f)), 0.0f, 1e-4f);
}

} // namespace
