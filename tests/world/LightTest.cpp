// The light base through its smallest type: the clamps of every setter, the fades by camera
// distance, the keys of the element (only where a value differs from its default), the saved
// state, the copy into clones (never the frame values) and the debug drawing.

#include "corelib/Buffer.h"
#include "corelib/Xml.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/VisualizerScene.h"
#include "tests/world/NodeFakes.h"
#include "world/LightSpot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Serves as a given value, not as an expected one: NaN compares unequal even to itself, so an
// EXPECT_EQ against it would fail whatever the setter stored.
constexpr float LIGHT_TEST_NAN = std::numeric_limits<float>::quiet_NaN();

// The names come in document order with repeats kept, so comparing the result with a list checks
// the order of writing and not just which keys are present.
std::vector<std::string> lightChildNames(const Xml &xml) {
    std::vector<std::string> names;
    for (int i = 0; i < xml.getNumChilds(); i++)
        names.push_back(xml.getChild(i)->getName().get());
    return names;
}

// The keys a light writes of its own: everything before the node's transform, without the
// spot light's radius.
std::vector<std::string> lightOwnKeys(const Light &light) {
    // The checks here are EXPECT and not ASSERT because GoogleTest's ASSERT macros return without
    // a value and compile only in functions that return void.
    Xml xml("node");
    EXPECT_EQ(light.saveWorld(&xml), 1);
    std::vector<std::string> names = lightChildNames(xml);
    std::vector<std::string> own;
    for (const std::string &name : names) {
        // The two foreign keys are dropped by name wherever they stand, so this helper says
        // nothing about their position; the names that remain keep their order.
        if (name != "radius" && name != "transform")
            own.push_back(name);
    }
    return own;
}

TEST(Light, SettersClampAsTheirRulesSay) {
    // One row pairs a setter with its getter behind a common float signature, which lets a single
    // loop drive settings of different types. The text in what is printed on failure, as the
    // numbers alone would not tell which setter is meant.
    struct Case {
        const char *what;
        std::function<void(LightSpot &, float)> set;
        std::function<float(const LightSpot &)> get;
        float given;
        float stored;
    };
    auto multiplier = [](LightSpot &l, float v) { l.setMultiplier(v); };
    auto attenuation = [](LightSpot &l, float v) { l.setAttenuation(v); };
    auto ambient = [](LightSpot &l, float v) { l.setShadowAmbient(v); };
    auto bias = [](LightSpot &l, float v) { l.setShadowBias(v); };
    auto visible = [](LightSpot &l, float v) { l.setVisibleDistance(v); };
    // The shadow size is an int, so the row's float is cast on the way in and cast back by the
    // getter. The whole numbers used here survive both casts exactly. A NaN row must not use this
    // setter, because converting NaN to int is undefined.
    auto size = [](LightSpot &l, float v) { l.setShadowSize(int(v)); };
    const Case cases[] = {
        {"multiplier 2000", multiplier, [](const LightSpot &l) { return l.getMultiplier(); },
         2000.0f, 1000.0f},
        {"multiplier -1", multiplier, [](const LightSpot &l) { return l.getMultiplier(); }, -1.0f,
         0.0f},
        {"multiplier NaN", multiplier, [](const LightSpot &l) { return l.getMultiplier(); },
         LIGHT_TEST_NAN, 0.0f},
        {"attenuation 0", attenuation, [](const LightSpot &l) { return l.getAttenuation(); }, 0.0f,
         0.001f},
        {"attenuation 3", attenuation, [](const LightSpot &l) { return l.getAttenuation(); }, 3.0f,
         1.0f},
        {"shadow ambient -1", ambient, [](const LightSpot &l) { return l.getShadowAmbient(); },
         -1.0f, 0.0f},
        {"shadow ambient 2", ambient, [](const LightSpot &l) { return l.getShadowAmbient(); }, 2.0f,
         1.0f},
        {"shadow bias -3", bias, [](const LightSpot &l) { return l.getShadowBias(); }, -3.0f, 0.0f},
        {"shadow bias NaN", bias, [](const LightSpot &l) { return l.getShadowBias(); },
         LIGHT_TEST_NAN, 0.0f},
        {"visible distance 0", visible, [](const LightSpot &l) { return l.getVisibleDistance(); },
         0.0f, 0.0f},
        {"visible distance 50", visible, [](const LightSpot &l) { return l.getVisibleDistance(); },
         50.0f, 50.0f},
        {"shadow size -7", size, [](const LightSpot &l) { return float(l.getShadowSize()); }, -7.0f,
         -1.0f},
        {"shadow size 3", size, [](const LightSpot &l) { return float(l.getShadowSize()); }, 3.0f,
         3.0f},
        // A size past the byte's range stops at its top instead of wrapping negative.
        {"shadow size 200", size, [](const LightSpot &l) { return float(l.getShadowSize()); },
         200.0f, 127.0f},
    };
    for (const Case &c : cases) {
        // A fresh light for each row keeps the rows independent. The multiplier starts at 1, so
        // the NaN row shows that NaN is stored as 0; on a shared light the 0 left by the row
        // before it would hide a setter that simply ignored NaN.
        LightSpot light;
        c.set(light, c.given);
        // Exact comparison is right here: a clamp stores either the given value or the bound
        // itself, with no arithmetic that could round.
        EXPECT_EQ(c.get(light), c.stored) << c.what;
    }
}

TEST(Light, FadesFollowTheCameraDistance) {
    // The diffuse scale is 2 and the specular scale 4 throughout.
    struct Case {
        // visible and shadow are the distances where the two fades begin, and fade is the length
        // of both. distance is the camera distance asked about, and the last two fields are the
        // results expected there. A limit of 1e9 puts that fade out of reach, so each row
        // exercises one of them.
        float visible, shadow, fade, ambient, distance;
        float diffuse, shadow_ambient;
    };
    // The scale falls linearly beyond the visible distance: at 105 with a fade of 10 half is left,
    // 2 * 0.5 = 1, and from 110 on it stays at 0 instead of going negative. With a fade of 0 the
    // limit is a hard edge that still belongs to the lit side: 100 gives 2, 100.01 gives 0. The
    // shadow ambient rises from its own value to 1, so 55 gives 0.25 + 0.75 * 0.5 = 0.625.
    const Case cases[] = {
        {100.0f, 1e9f, 10.0f, 0.0f, 105.0f, 1.0f, 0.0f},
        {100.0f, 1e9f, 10.0f, 0.0f, 110.0f, 0.0f, 0.0f},
        {100.0f, 1e9f, 10.0f, 0.0f, 500.0f, 0.0f, 0.0f},
        {100.0f, 1e9f, 0.0f, 0.0f, 100.0f, 2.0f, 0.0f},
        {100.0f, 1e9f, 0.0f, 0.0f, 100.01f, 0.0f, 0.0f},
        {1e9f, 50.0f, 0.0f, 0.25f, 50.0f, 2.0f, 0.25f},
        {1e9f, 50.0f, 0.0f, 0.25f, 50.01f, 2.0f, 1.0f},
        {1e9f, 50.0f, 10.0f, 0.25f, 55.0f, 2.0f, 0.625f},
    };
    for (const Case &c : cases) {
        LightSpot light;
        light.setDiffuseScale(2.0f);
        light.setSpecularScale(4.0f);
        light.setVisibleDistance(c.visible);
        light.setShadowDistance(c.shadow);
        light.setFadeDistance(c.fade);
        light.setShadowAmbient(c.ambient);
        EXPECT_FLOAT_EQ(light.getFadedDiffuseScale(c.distance), c.diffuse) << c.distance;
        // Both scales shrink by the same factor, so the specular result stays twice the diffuse
        // one, as 4 is twice 2. At distance 105 that means 2 against 1.
        EXPECT_FLOAT_EQ(light.getFadedSpecularScale(c.distance), c.diffuse * 2.0f) << c.distance;
        EXPECT_FLOAT_EQ(light.getFadedShadowAmbient(c.distance), c.shadow_ambient) << c.distance;
    }
    LightSpot light;
    // Without any setting the range is unlimited in practice, from -1e9 to 1e9.
    EXPECT_EQ(light.getMaxDistance(), 1e9f);
    EXPECT_EQ(light.getMinDistance(), -1e9f);
    light.setVisibleDistance(100.0f);
    light.setFadeDistance(10.0f);
    // The maximum includes the fade, 100 + 10, which is the distance at which the table above
    // first finds the scale at 0. Leaving out the fade would cut the light off while it still
    // shines at full strength.
    EXPECT_EQ(light.getMaxDistance(), 110.0f);
}

TEST(Light, TheElementHoldsOnlyKeysThatDifferFromTheirDefaults) {
    struct Case {
        const char *what;
        std::function<void(LightSpot &)> change;
        // The expected keys stand in the order of writing, since the vectors are compared element
        // by element.
        std::vector<std::string> keys;
    };
    // One differing component is enough to write the whole value, as the alpha and offset rows
    // show. The comparison has a tolerance: 1.0000001f is stored as about 1.00000012, which is off
    // by less than 1e-6 and therefore counts as the default.
    const Case cases[] = {
        {"defaults", [](LightSpot &) {}, {}},
        {"alpha 0.5", [](LightSpot &l) { l.setColor(vec4(1.0f, 1.0f, 1.0f, 0.5f)); }, {"color"}},
        {"red within 1e-6",
         [](LightSpot &l) { l.setColor(vec4(1.0000001f, 1.0f, 1.0f, 1.0f)); },
         {}},
        {"offset",
         [](LightSpot &l) { l.setShadowOffset(vec3(0.0f, 0.0f, 0.5f)); },
         {"shadow_offset"}},
        {"every key",
         [](LightSpot &l) {
             // Each value must differ from the default, or its key would be missing from the
             // result; that is why the shadow is set to 0 here. The calls follow the order of the
             // expected list, so a new key needs a call here and its name at the matching place
             // there.
             l.setLightMask(2);
             l.setViewportMask(4);
             l.setDeferred(1);
             l.setColor(vec4(0.5f, 0.5f, 0.5f, 1.0f));
             l.setMultiplier(2.0f);
             l.setAttenuation(0.5f);
             l.setDiffuseScale(0.5f);
             l.setSpecularScale(0.5f);
             l.setSpecularPower(8.0f);
             l.setShadow(0);
             l.setTranslucent(1);
             l.setShadowSize(2);
             l.setTranslucentSize(1);
             l.setShadowOffset(vec3(1.0f, 0.0f, 0.0f));
             l.setShadowAmbient(0.5f);
             l.setShadowBias(1.0f);
             l.setShadowSlope(1.0f);
             l.setShadowSoftness(2.0f);
             l.setTranslucentBias(1.0f);
             l.setDeferredDistance(10.0f);
             l.setVisibleDistance(20.0f);
             l.setShadowDistance(30.0f);
             l.setFadeDistance(5.0f);
         },
         {"light_mask",       "viewport_mask",   "deferred",         "color",
          "multiplier",       "attenuation",     "diffuse_scale",    "specular_scale",
          "specular_power",   "shadow",          "translucent",      "shadow_size",
          "translucent_size", "shadow_offset",   "shadow_ambient",   "shadow_bias",
          "shadow_slope",     "shadow_softness", "translucent_bias", "deferred_distance",
          "visible_distance", "shadow_distance", "fade_distance"}},
    };
    // Declared ahead of the lights, so it is destroyed after every one of them.
    FakeWorld world;
    for (const Case &c : cases) {
        // A spot light starts without shadows: back to the base's default.
        LightSpot light;
        // The key is compared with 1, so the 0 of a new spot light would add "shadow" to rows that
        // do not expect it.
        light.setShadow(1);
        c.change(light);
        EXPECT_EQ(lightOwnKeys(light), c.keys) << c.what;
    }
}

// Every key comes back through its setter, so the clamps apply to what a file holds.
TEST(Light, TheElementComesBackThroughTheSetters) {
    FakeWorld world;
    LogRecorder log;
    Xml xml;
    // Three values lie outside their limits on purpose: 5000, -9 and -4 have to arrive as 1000, -1
    // and 0. A loader that wrote the fields directly would keep them as they are.
    ASSERT_EQ(xml.parse("<node type=\"LightSpot\"><light_mask>6</light_mask><deferred>1</deferred>"
                        "<color>0.5 0.25 1 1</color><multiplier>5000</multiplier>"
                        "<shadow>0</shadow><shadow_size>-9</shadow_size>"
                        "<shadow_offset>1 2 3</shadow_offset><shadow_ambient>-4</shadow_ambient>"
                        "<fade_distance>12</fade_distance></node>"),
              1);
    LightSpot light;
    ASSERT_EQ(light.loadWorld(&xml), 1);
    EXPECT_EQ(light.getLightMask(), 6);
    EXPECT_EQ(light.isDeferred(), 1);
    EXPECT_EQ(light.getColor(), vec4(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(light.getMultiplier(), 1000.0f);
    EXPECT_EQ(light.getShadow(), 0);
    EXPECT_EQ(light.getShadowSize(), -1);
    EXPECT_EQ(light.getShadowOffset(), vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(light.getShadowAmbient(), 0.0f);
    EXPECT_EQ(light.getFadeDistance(), 12.0f);
    // The element has no viewport_mask, so the light keeps the value it started with.
    EXPECT_EQ(light.getViewportMask(), 1);
    // Clamping is silent: an out-of-range number in the element is corrected without an error in
    // the log.
    EXPECT_EQ(log.errors, "");
}

// The record's bytes in the order of the layout, read back field by field.
TEST(Light, TheStateFollowsTheLayoutAndComesBack) {
    FakeWorld world;
    // Held by pointer so that it can be destroyed in the middle of the test; a local light would
    // keep its id until the end.
    auto source = std::make_unique<LightSpot>();
    LightSpot &light = *source;
    // Neighbouring fields of the same type get different values, such as 5 beside the untouched
    // viewport mask of 1, or -1 beside 6, so that two fields swapped in the record would be
    // noticed.
    light.setRadius(2.5f);
    light.setLightMask(5);
    light.setColor(vec4(0.1f, 0.2f, 0.3f, 0.4f));
    light.setTranslucent(1);
    light.setShadowSize(-1);
    light.setTranslucentSize(6);
    light.setShadowOffset(vec3(7.0f, 8.0f, 9.0f));
    light.setFadeDistance(3.0f);
    Buffer buffer;
    ASSERT_EQ(light.saveState(buffer), 1);
    buffer.seekSet(0);
    StateReader in(buffer);
    float radius = 0.0f;
    int light_mask = 0, viewport_mask = 0, shadow_size = 0, translucent_size = 0;
    // The bytes start at 9, which is neither of the flag values 0 and 1 expected below, so a read
    // that did not happen cannot pass for a flag.
    unsigned char deferred = 9, shadow = 9, translucent = 9;
    vec4 color;
    // Neither array is initialised, so their elements may be looked at only after in.ok has been
    // checked.
    float terms[5], tail[9];
    vec3 offset;
    in.f32(radius);
    in.i32(light_mask);
    in.i32(viewport_mask);
    in.byte(deferred);
    in.v4(color);
    for (float &value : terms)
        in.f32(value);
    in.byte(shadow);
    in.byte(translucent);
    in.i32(shadow_size);
    in.i32(translucent_size);
    in.v3(offset);
    for (float &value : tail)
        in.f32(value);
    ASSERT_TRUE(in.ok);
    EXPECT_EQ(radius, 2.5f);
    EXPECT_EQ(light_mask, 5);
    EXPECT_EQ(viewport_mask, 1);
    EXPECT_EQ(deferred, 0);
    EXPECT_EQ(color, vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(shadow, 0);
    EXPECT_EQ(translucent, 1);
    EXPECT_EQ(terms[0], 1.0f);
    EXPECT_EQ(shadow_size, -1);
    EXPECT_EQ(translucent_size, 6);
    EXPECT_EQ(offset, vec3(7.0f, 8.0f, 9.0f));
    // The last of the nine floats behind the offset is the fade distance. Finding the 3 there
    // shows that no field before it was added, dropped or given another size.
    EXPECT_EQ(tail[8], 3.0f);

    // The restored node takes the saved id: the source goes first.
    source.reset();
    buffer.seekSet(0);
    LightSpot restored;
    ASSERT_EQ(restored.restoreState(buffer), 1);
    EXPECT_EQ(restored.getRadius(), 2.5f);
    EXPECT_EQ(restored.getColor(), vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(restored.getTranslucent(), 1);
    EXPECT_EQ(restored.getTranslucentSize(), 6);
    EXPECT_EQ(restored.getShadowOffset(), vec3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(restored.getFadeDistance(), 3.0f);
}

// A record cut anywhere inside the light's block fails with the reader's error and changes
// none of the light's values.
TEST(Light, AShortStateFailsAndChangesNothing) {
    FakeWorld world;
    LightSpot saved;
    // The saved multiplier differs from the 1 of a new light, so a value that slipped through from
    // a cut record would show.
    saved.setMultiplier(7.0f);
    Buffer full;
    ASSERT_EQ(saved.saveState(full), 1);
    // Counting 4 bytes per number and 1 per flag byte, the cuts fall inside the radius, the
    // colour, the shadow offset and the floats at the end. The multiplier ends at byte 33, so the
    // cuts at 60 and 100 come after it: a restore that stored each field as it was read would
    // leave 7 there.
    for (size_t cut : {size_t(2), size_t(20), size_t(60), size_t(100)}) {
        // A new recorder for each cut, so that the error of an earlier cut cannot satisfy the
        // check of a later one.
        LogRecorder log;
        Buffer part;
        part.write(full.getData(), 1, cut);
        part.seekSet(0);
        LightSpot light;
        light.setRadius(4.0f);
        EXPECT_EQ(light.restoreState(part), 0) << cut;
        EXPECT_EQ(light.getMultiplier(), 1.0f) << cut;
        EXPECT_NE(log.errors, "") << cut;
    }
}

TEST(Light, ClonesCopyEverySettingButNeverTheFrameValues) {
    FakeWorld world;
    LightSpot light(vec4(0.5f, 0.5f, 0.5f, 1.0f), 3.0f);
    // A spot light starts with shadows off, so the 1 found in the clone can only have been copied.
    light.setShadow(1);
    light.setShadowAmbient(0.5f);
    light.setShadowOffset(vec3(1.0f, 2.0f, 3.0f));
    light.setViewportMask(8);
    light.setCameraDistance(42.0f);
    int texture_storage = 0;
    // The clone's null means something only if the source's pointer is not null, and any address
    // does for that. There is no Texture object behind it, so the pointer may be stored and
    // compared but not used, and the light must not release it when it is destroyed.
    Texture *borrowed = reinterpret_cast<Texture *>(&texture_storage);
    light.setShadowTexture(borrowed);
    light.setTranslucentTexture(borrowed);
    std::unique_ptr<Node> node(light.clone());
    ASSERT_NE(node, nullptr);
    // The type is asserted before the static_cast, which checks nothing by itself and would be
    // undefined on another kind of node.
    ASSERT_EQ(node->getType(), Node::LIGHT_SPOT);
    LightSpot *clone = static_cast<LightSpot *>(node.get());
    EXPECT_EQ(clone->getRadius(), 3.0f);
    EXPECT_EQ(clone->getColor(), light.getColor());
    EXPECT_EQ(clone->getShadow(), 1);
    EXPECT_EQ(clone->getShadowAmbient(), 0.5f);
    EXPECT_EQ(clone->getShadowOffset(), light.getShadowOffset());
    EXPECT_EQ(clone->getViewportMask(), 8);
    // The frame values of the clone are those of a new light: distance 0 and no textures, although
    // the source holds 42 and two pointers.
    EXPECT_EQ(clone->getCameraDistance(), 0.0f);
    EXPECT_EQ(clone->getShadowTexture(), nullptr);
    EXPECT_EQ(clone->getTranslucentTexture(), nullptr);
}

// The handler is a small sphere in the opaque colour; the shadow arrows are drawn only for a
// light with shadows, from the shadow offset along both directions of each axis.
TEST(Light, DrawsItsHandlerAndItsShadowAxes) {
    FakeWorld world;
    VisualizerScene scene;
    Visualizer &visualizer = scene.visualizer;
    // An alpha of 0.1 makes the opacity check meaningful, and the unequal channels make the order
    // of the colours visible.
    LightSpot light(vec4(1.0f, 0.5f, 0.25f, 0.1f), 2.0f);
    light.setWorldTransform(translate(10.0f, 0.0f, 0.0f));
    light.renderHandler();
    VisualizerScene::Drawn drawn = scene.draw();
    ASSERT_EQ(visualizer.getNumHandlers(), 1);
    vec4 half;
    EXPECT_EQ(visualizer.getHandler(0, half), &light);
    EXPECT_TRUE(VisualizerScene::near(scene.handlerSize(0, vec3(10.0f, 0.0f, 0.0f)),
                                      vec3(1.0f / 3.0f), 1e-5f));
    // Opaque, and each face in the colour's proportions until it saturates.
    ASSERT_FALSE(drawn.triangles.empty());
    // Red, green and blue fall from 1 over 0.5 to 0.25. A common shading factor keeps that order
    // and saturation can at most make neighbours equal, so the checks use greater-or-equal and not
    // exact values.
    for (const VisualizerScene::Point &point : drawn.triangles) {
        EXPECT_EQ(point.color[3], 255);
        EXPECT_GE(point.color[0], point.color[1]);
        EXPECT_GE(point.color[1], point.color[2]);
    }
    light.renderVisualizer();
    EXPECT_EQ(visualizer.getNumPrimitives(), 96) << "no shadow, only the sphere";
    // Flushes the sphere just queued; its 96 lines must not be counted again with the lines queued
    // next.
    scene.draw();
    light.setShadow(1);
    light.setShadowOffset(vec3(0.0f, 1.0f, 0.0f));
    light.renderVisualizer();
    drawn = scene.draw();
    // The sphere's 96 lines, then the shafts of the six arrows, each 2/3 of the screen scale.
    ASSERT_EQ(drawn.lines.size(), 2u * (96 + 6));
    // The first 96 lines are the sphere, two points each. Their extent is the diameter, 4 for the
    // radius of 2.
    EXPECT_TRUE(VisualizerScene::near(
        VisualizerScene::extent({drawn.lines.begin(), drawn.lines.begin() + 2 * 96}), vec3(4.0f),
        1e-5f));
    // The arrows start at the light's position plus the shadow offset, (10, 0, 0) + (0, 1, 0), and
    // the scale has to be taken at that same point.
    float scale = visualizer.getScale(vec3(10.0f, 1.0f, 0.0f));
    // Line i owns the points 2 * i and 2 * i + 1, so the first shaft runs from point 192 to point
    // 193. All six share their start and differ only in direction, of which the length alone is
    // checked.
    for (int i = 96; i < 102; i++) {
        const VisualizerScene::Point &from = drawn.lines[2 * i], &to = drawn.lines[2 * i + 1];
        EXPECT_TRUE(VisualizerScene::near(from.position, vec3(10.0f, 1.0f, 0.0f), 1e-4f)) << i;
        EXPECT_NEAR(length(to.position - from.position), scale * 2.0f / 3.0f, 1e-4f) << i;
    }
}

} // namespace
