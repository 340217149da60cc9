// The sprites that render into textures, on recorded render calls: the target and the texture
// made on the first update (their flags, the clear), one pass per engine frame in the
// renderer's order, layer 0 showing the texture the back end's way up, the viewport sprite's
// frame period and nested renders, the node sprite forgetting a deleted node, clear and size
// changes, the material sprite's meshes, grey without a material and its gamma program,
// renderImage's rows from the top; and the shader sprite without a material or post shader.

#include "corelib/Xml.h"
#include "gui/WidgetSpriteMaterial.h"
#include "gui/WidgetSpriteNode.h"
#include "gui/WidgetSpriteShader.h"
#include "gui/WidgetSpriteViewport.h"
#include "math/Transform.h"
#include "render/core/Material.h"
#include "render/core/NULLRenderManager.h"
#include "render/resources/Mesh.h"
#include "tests/render/core/RenderDoubles.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/Process.h"
#include "tests/support/RecordingFfp.h"
#include "world/NodeDummy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A texture the sprites render into: its creation, copies and read-backs noted.
class SpriteTexture : public FakeTexture {
public:
    SpriteTexture(Events *events, int flipped) : FakeTexture(events), events(events) {
        this->flipped = flipped;
    }
    int create2D(int w, int h, int f, int made_flags) override {
        type = TEXTURE_2D;
        width = w;
        height = h;
        format = f;
        flags = made_flags;
        events->push_back("texture " + std::to_string(w) + "x" + std::to_string(h));
        return 1;
    }
    void copy2D(int x, int y, int sx, int sy, int w, int h) override {
        events->push_back("copy " + std::to_string(x) + " " + std::to_string(y) + " " +
                          std::to_string(sx) + " " + std::to_string(sy) + " " +
                          std::to_string(w) + " " + std::to_string(h));
    }
    void setFlags(int value) override { flags = value; }

private:
    Events *events;
};

class SpriteTarget : public FakeTextureRender {
public:
    explicit SpriteTarget(Events *events) : FakeTextureRender(events, nullptr), events(events) {}
    int create2D(int w, int h, int made_flags) override {
        flags = made_flags;
        events->push_back("target " + std::to_string(w) + "x" + std::to_string(h));
        return 1;
    }
    void destroy() override { events->push_back("target destroyed"); }

private:
    Events *events;
};

// The null factory with the textures and targets above, the textures reading back the
// manager's images.
class SpriteManager : public NULLRenderManager {
public:
    explicit SpriteManager(Events *events) : events(events) {}

    Events *events;
    int flipped = 0;
    std::vector<Image> readbacks;
    SpriteTexture *texture = nullptr;
    SpriteTarget *target = nullptr;

protected:
    Texture *create_texture() override {
        texture = new SpriteTexture(events, flipped);
        texture->readbacks = readbacks;
        return texture;
    }
    TextureRender *create_texture_render() override { return target = new SpriteTarget(events); }
};

class WidgetSpriteTargetTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine_globals.render_manager = &manager;
        makeRender();
        renderer().during = [this] { events.push_back("render " + renderer().calls.back().kind); };
        host.game_ifps = 1.0f / 60.0f;
        gui.setSize(300, 200);
    }

    RecordingRenderer &renderer() { return *render->recording_renderer; }
    int renders() const { return int(render->recording_renderer->calls.size()); }

    // An update of the sprite in a new engine frame.
    void frame(Widget &sprite) {
        engine_globals.frame++;
        sprite.update(1.0f / 60.0f);
    }
    // A drawn frame of the Gui, which the back end begins in the plain program: the batches of
    // the sprite.
    std::vector<RecordingFfp::Batch> draw(Widget &sprite) {
        gui.addChild(&sprite, GUI_ALIGN_OVERLAP);
        ffp.batches.clear();
        ffp.enable(0);
        gui.render(290, 190, 0, 0);
        gui.removeChild(&sprite);
        return ffp.batches;
    }

    SpriteManager manager{&events};
    RecordingFfp ffp;
    FixedFontGui gui;
};

// The pass of the sprites in the renderer's order, after the new texture's clear.
const Events FIRST_PASS = {
    "target 32x16",      "texture 32x16",
    "enable",            "flush",
    "copy 0 0 0 0 -1 -1", "disable",
    "enable",            "render material",
    "flush",             "copy 0 0 0 0 -1 -1",
    "disable",
};

} // namespace

// Nothing is made before the first update; then the target (RGBA8 colour, 24-bit depth), the
// RGBA8 texture (anisotropy 16, bilinear) cleared whole, and the pass; layer 0 shows the texture
// upside down on a back end that keeps render results bottom row first, the right way up on
// one that does not.
TEST_F(WidgetSpriteTargetTest, TheFirstUpdateMakesTheTargetsAndRenders) {
    for (int flipped : {0, 1}) {
        SCOPED_TRACE(flipped);
        manager.flipped = flipped;
        events.clear();
        WidgetSpriteMaterial sprite(&gui, 32, 16);
        EXPECT_EQ(sprite.getBlendSrcFunc(), GUI_BLEND_NONE);
        EXPECT_EQ(sprite.getBlendDestFunc(), GUI_BLEND_NONE);
        EXPECT_EQ(sprite.getRender(), nullptr);
        EXPECT_TRUE(events.empty());
        render->recording_state->clears.clear();
        frame(sprite);
        EXPECT_EQ(events, FIRST_PASS);
        EXPECT_EQ(manager.target->getFlags(), 0x102);
        EXPECT_EQ(manager.texture->getFlags(), 0x81000);
        EXPECT_EQ(manager.texture->getFormat(), int(Image::IMAGE_FORMAT_RGBA8));
        ASSERT_EQ(render->recording_state->clears.size(), 1u);
        EXPECT_EQ(render->recording_state->clears[0].mask, 63);
        EXPECT_EQ(render->recording_state->clears[0].depth, 1.0f);
        EXPECT_EQ(render->recording_state->clears[0].stencil, 0);
        EXPECT_EQ(sprite.getRender(), manager.texture);
        sprite.setPosition(10, 20);
        std::vector<RecordingFfp::Batch> batches = draw(sprite);
        ASSERT_EQ(batches.size(), 1u);
        const RecordingFfp::Batch &quad = batches[0];
        ASSERT_EQ(quad.vertices.size(), 4u);
        // Corners (0, 0), (0, 16), (32, 16), (32, 0): t runs from 1 at the top when flipped.
        EXPECT_EQ(RecordingFfp::placed(quad, quad.vertices[0]), vec2(10.0f, 20.0f));
        EXPECT_EQ(RecordingFfp::placed(quad, quad.vertices[2]), vec2(42.0f, 36.0f));
        EXPECT_EQ(quad.vertices[0].texcoord[1], flipped ? 0.0f : 1.0f);
        EXPECT_EQ(quad.vertices[1].texcoord[1], flipped ? 1.0f : 0.0f);
        EXPECT_NE(std::find(gui.blending.begin(), gui.blending.end(),
                            std::make_pair(int(GUI_BLEND_NONE), int(GUI_BLEND_NONE))),
                  gui.blending.end());
    }
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// The material sprite renders once per engine frame, however often it is updated; while the
// splash screen shows, on every update; the viewport sprite at its period, the node sprite
// like the material sprite. Nothing reaches the renderer while the splash screen shows.
TEST_F(WidgetSpriteTargetTest, OncePerEngineFrame) {
    WidgetSpriteMaterial material(&gui, 8, 8);
    frame(material);
    material.update(0.0f);
    material.update(1.0f);
    EXPECT_EQ(renders(), 1);
    frame(material);
    EXPECT_EQ(renders(), 2);
    events.clear();
    host.splash = 1;
    material.update(0.0f);
    material.update(0.0f);
    EXPECT_EQ(events, (Events{"enable", "flush", "copy 0 0 0 0 -1 -1", "disable", "enable",
                              "flush", "copy 0 0 0 0 -1 -1", "disable"}))
        << "a pass on every update, whose render call draws nothing";
    EXPECT_EQ(renders(), 2);
}

// The accumulated game time against the frame period: 1e-6 renders on every frame, 0.5 s every
// 30 or 31 frames of 1/60 s (the remainder carried), keeping the last picture in between; the
// widget's own update time plays no part; a paused game (frame time 0) renders nothing.
TEST_F(WidgetSpriteTargetTest, TheViewportRendersAtItsPeriod) {
    struct Case {
        float period;
        float game_ifps;
        int frames;
        int first, last; // the renders expected
    };
    const Case cases[] = {
        {1e-6f, 1.0f / 60.0f, 60, 60, 60},
        {0.0f, 1.0f / 60.0f, 30, 30, 30},
        {0.5f, 1.0f / 60.0f, 120, 3, 4},
        {0.5f, 0.0f, 120, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.period);
        host.game_ifps = c.game_ifps;
        WidgetSpriteViewport sprite(&gui, 16, 16);
        sprite.setIFps(c.period);
        EXPECT_EQ(sprite.getIFps(), std::max(c.period, 1e-6f));
        sprite.setMaterials("post_a,post_b");
        sprite.setViewportMask(5);
        sprite.setReflectionMask(6);
        sprite.setShadows(1);
        sprite.setModelview(translate(1.0f, 2.0f, 3.0f));
        renderer().calls.clear();
        std::vector<int> rendered_at;
        for (int i = 1; i <= c.frames; i++) {
            const size_t before = renderer().calls.size();
            engine_globals.frame++;
            sprite.update(5.0f);
            if (renderer().calls.size() != before)
                rendered_at.push_back(i);
            // Layer 0 shows the texture from the first update on, rendered or not.
            EXPECT_EQ(sprite.getRender(), manager.texture);
        }
        EXPECT_GE(int(rendered_at.size()), c.first);
        EXPECT_LE(int(rendered_at.size()), c.last);
        for (size_t i = 1; i < rendered_at.size() && c.period == 0.5f; i++) {
            EXPECT_GE(rendered_at[i] - rendered_at[i - 1], 30);
            EXPECT_LE(rendered_at[i] - rendered_at[i - 1], 31);
        }
        for (const RecordingRenderer::Call &call : renderer().calls) {
            EXPECT_EQ(call.kind, "view");
            EXPECT_EQ(call.materials, "post_a,post_b");
            EXPECT_EQ(call.viewport, 5);
            EXPECT_EQ(call.reflection, 6);
            EXPECT_EQ(call.shadows, 1);
            EXPECT_EQ(call.modelview, translate(1.0f, 2.0f, 3.0f));
        }
    }
    WidgetSpriteViewport sprite(&gui, 16, 16);
    for (float period : {std::nanf(""), -1.0f, INFINITY}) {
        sprite.setIFps(period);
        EXPECT_TRUE(std::isfinite(sprite.getIFps()) && sprite.getIFps() >= 1e-6f) << period;
    }
}

// A period of 0.1 s at frames of 1/60 s, which no float holds exactly: the sprite renders on the
// frames that the accumulator's float arithmetic picks (the sum of the frame times, past the
// period, carried modulo it), every one of them as numpy computes it in 32-bit floats.
TEST_F(WidgetSpriteTargetTest, ATenthOfASecondRendersWhereFloatArithmeticSays) {
    const char *const script = R"(
import numpy as np
period, step, accumulated = np.float32(0.1), np.float32(1.0) / np.float32(60.0), np.float32(0.0)
for frame in range(1, 121):
    accumulated = np.float32(accumulated + step)
    if accumulated > period:
        accumulated = np.fmod(accumulated, period)
        print(frame)
)";
    ProcessResult numpy = runProgram({"/usr/bin/python3", "-c", script});
    ASSERT_EQ(numpy.status, 0) << numpy.output;
    std::vector<int> expected;
    std::istringstream lines(numpy.output);
    for (int frame; lines >> frame;)
        expected.push_back(frame);
    ASSERT_GE(expected.size(), 15u);
    host.game_ifps = 1.0f / 60.0f;
    WidgetSpriteViewport sprite(&gui, 16, 16);
    sprite.setIFps(0.1f);
    EXPECT_EQ(sprite.getIFps(), 0.1f);
    renderer().calls.clear();
    std::vector<int> rendered_at;
    for (int i = 1; i <= 120; i++) {
        const size_t before = renderer().calls.size();
        engine_globals.frame++;
        sprite.update(0.0f);
        if (renderer().calls.size() != before)
            rendered_at.push_back(i);
    }
    EXPECT_EQ(rendered_at, expected);
}

// Inside a render of a view, a reflection or an auxiliary pass the viewport sprite waits, and
// renders in the next frame outside it; the node sprite renders there too.
TEST_F(WidgetSpriteTargetTest, TheViewportWaitsOutsideNestedRenders) {
    WidgetSpriteViewport viewport(&gui, 8, 8);
    WidgetSpriteNode node(&gui, 8, 8);
    const std::function<void(std::function<void()>)> nestings[] = {
        // Inside the view's world pass, once.
        [&](std::function<void()> inside) {
            renderer().during = [&] {
                renderer().during = nullptr;
                inside();
            };
            renderer().RenderRenderer::renderView("", -1, -1, 0);
        },
        [&](std::function<void()> inside) {
            renderer().setReflectionFlag(1);
            inside();
            renderer().setReflectionFlag(0);
        },
        [&](std::function<void()> inside) {
            renderer().setAuxiliaryFlag(RenderRenderer::AUXILIARY_TEXTURE, 1);
            inside();
            renderer().setAuxiliaryFlag(RenderRenderer::AUXILIARY_TEXTURE, 0);
        },
    };
    for (const auto &nested : nestings) {
        renderer().calls.clear();
        renderer().during = nullptr;
        engine_globals.frame++;
        nested([&] {
            viewport.update(0.0f);
            node.update(0.0f);
        });
        std::vector<std::string> kinds;
        for (const RecordingRenderer::Call &call : renderer().calls)
            kinds.push_back(call.kind);
        // The view nesting records its own world call first.
        std::erase(kinds, std::string("world"));
        EXPECT_EQ(kinds, std::vector<std::string>{"node"});
        viewport.update(0.0f);
        EXPECT_EQ(renderer().calls.back().kind, "view") << "outside, in the same frame";
    }
}

// A deleted node is forgotten: getNode answers null and the sprite renders without a node.
TEST_F(WidgetSpriteTargetTest, ADeletedNodeIsForgotten) {
    WidgetSpriteNode sprite(&gui, 8, 8);
    auto node = std::make_unique<NodeDummy>();
    sprite.setNode(node.get());
    sprite.setMaterials("post");
    frame(sprite);
    EXPECT_EQ(renderer().calls.back().node, node.get());
    EXPECT_EQ(renderer().calls.back().materials, "post");
    node.reset();
    EXPECT_EQ(sprite.getNode(), nullptr);
    frame(sprite);
    EXPECT_EQ(renderer().calls.back().kind, "node");
    EXPECT_EQ(renderer().calls.back().node, nullptr);
    // Two sprites on one node both forget it.
    WidgetSpriteNode other(&gui, 8, 8);
    node = std::make_unique<NodeDummy>();
    sprite.setNode(node.get());
    other.setNode(node.get());
    sprite.setNode(node.get());
    node.reset();
    EXPECT_EQ(sprite.getNode(), nullptr);
    EXPECT_EQ(other.getNode(), nullptr);
}

// A deleted material is forgotten by the shader and material sprites that hold it: their
// getters answer null, the shader sprite draws as a plain sprite and the material sprite
// renders its grey without a material.
TEST_F(WidgetSpriteTargetTest, ADeletedMaterialIsForgotten) {
    auto material = std::make_unique<Material>();
    Xml xml;
    ASSERT_TRUE(xml.parse("<material name=\"no_post\"/>"));
    ASSERT_EQ(material->load(&xml), 1);
    WidgetSpriteShader shader(&gui);
    Image picture;
    picture.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    shader.setImage(picture);
    WidgetSpriteMaterial preview(&gui, 8, 8);
    shader.setMaterial(material.get());
    preview.setMaterial(material.get());
    frame(preview);
    EXPECT_EQ(renderer().calls.back().material, material.get());
    material.reset();
    EXPECT_EQ(shader.getMaterial(), nullptr);
    EXPECT_EQ(preview.getMaterial(), nullptr);
    log.clear();
    EXPECT_EQ(draw(shader).size(), 1u);
    frame(preview);
    EXPECT_EQ(renderer().calls.back().material, nullptr);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// Texture sizes that make no texture (none, negative, beyond the back end's largest, 4096 here):
// nothing is made or rendered, renderImage leaves its image empty, and each size set is
// reported once however often the sprite tries; a good size afterwards renders again.
TEST_F(WidgetSpriteTargetTest, SizesThatMakeNoTextureAreReportedOnce) {
    render->setMaxTextureSize(4096);
    WidgetSpriteViewport sprite(&gui, 0, 16);
    const struct {
        int width, height;
    } sizes[] = {{0, 16}, {-5, 16}, {100000, 16}, {16, 4097}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        sprite.setTextureWidth(size.width);
        sprite.setTextureHeight(size.height);
        log.clear();
        events.clear();
        frame(sprite);
        frame(sprite);
        Image image;
        image.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8);
        sprite.renderImage(image);
        EXPECT_FALSE(image.isLoaded());
        EXPECT_EQ(events, Events{});
        EXPECT_EQ(renders(), 0);
        EXPECT_EQ(log.texts("e"), std::vector<std::string>{
                                      "WidgetSpriteTarget::create_targets(): can't make a " +
                                      std::to_string(size.width) + "x" +
                                      std::to_string(size.height) + " texture\n"});
    }
    sprite.setTextureWidth(32);
    sprite.setTextureHeight(16);
    log.clear();
    frame(sprite);
    EXPECT_EQ(renders(), 1);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
}

// clear destroys and deletes the texture and the target and leaves layer 0 without one; the
// viewport and node sprites then render at their next update whatever their period. A size
// change deletes them without destroying; the next update makes them at the new size.
TEST_F(WidgetSpriteTargetTest, ClearAndSizeChangesDropTheTargets) {
    struct Case {
        const char *name;
        std::function<std::unique_ptr<WidgetSpriteTarget>()> make;
    };
    const Case cases[] = {
        {"material", [&] { return std::make_unique<WidgetSpriteMaterial>(&gui, 32, 16); }},
        {"viewport", [&] {
             auto sprite = std::make_unique<WidgetSpriteViewport>(&gui, 32, 16);
             sprite->setIFps(100.0f);
             return sprite;
         }},
        {"node", [&] {
             auto sprite = std::make_unique<WidgetSpriteNode>(&gui, 32, 16);
             sprite->setIFps(100.0f);
             return sprite;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WidgetSpriteTarget> sprite = c.make();
        renderer().calls.clear();
        frame(*sprite);
        const int after_first = renders();
        EXPECT_EQ(after_first, std::string(c.name) == "material" ? 1 : 0);
        events.clear();
        sprite->clear();
        EXPECT_EQ(events, (Events{"texture destroyed", "target destroyed", "texture deleted",
                                  "target deleted"}));
        EXPECT_EQ(sprite->getRender(), nullptr);
        events.clear();
        frame(*sprite);
        EXPECT_EQ(renders(), after_first + 1) << "at once after clear";
        EXPECT_EQ(events[0], "target 32x16");
        EXPECT_EQ(sprite->getRender(), manager.texture);
        events.clear();
        sprite->setTextureWidth(24);
        EXPECT_EQ(events, (Events{"texture deleted", "target deleted"}));
        EXPECT_EQ(sprite->getRender(), nullptr);
        sprite->setTextureHeight(12);
        EXPECT_EQ(sprite->getTextureWidth(), 24);
        EXPECT_EQ(sprite->getTextureHeight(), 12);
        events.clear();
        frame(*sprite);
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[0], "target 24x12");
        EXPECT_EQ(events[1], "texture 24x12");
    }
}

// The mesh of each primitive with the material; a primitive of no mesh, like no material,
// renders the grey of the renderer's clear alone, into the enabled target.
TEST_F(WidgetSpriteTargetTest, MaterialsOnTheBuiltInMeshes) {
    Material material;
    WidgetSpriteMaterial sprite(&gui, 8, 8);
    sprite.setProjection(scale(2.0f, 2.0f, 1.0f));
    sprite.setModelview(translate(0.0f, 0.0f, -3.0f));
    struct Case {
        int primitive;
        Material *given;
        Material *rendered;
        Mesh *mesh;
    };
    const Case cases[] = {
        {WIDGET_SPRITE_MATERIAL_PRIMITIVE_BOX, &material, &material, render->getBoxMesh()},
        {WIDGET_SPRITE_MATERIAL_PRIMITIVE_SPHERE, &material, &material, render->getSphereMesh()},
        {WIDGET_SPRITE_MATERIAL_PRIMITIVE_DODECAHEDRON, &material, &material,
         render->getDodecahedronMesh()},
        {3, &material, nullptr, nullptr},
        {-1, &material, nullptr, nullptr},
        {WIDGET_SPRITE_MATERIAL_PRIMITIVE_SPHERE, nullptr, nullptr, render->getSphereMesh()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.primitive);
        sprite.setPrimitive(c.primitive);
        sprite.setMaterial(c.given);
        EXPECT_EQ(sprite.getPrimitive(), c.primitive);
        EXPECT_EQ(sprite.getMaterial(), c.given);
        frame(sprite);
        const RecordingRenderer::Call &call = renderer().calls.back();
        EXPECT_EQ(call.material, c.rendered);
        EXPECT_EQ(call.mesh, c.mesh);
        EXPECT_EQ(call.modelview, translate(0.0f, 0.0f, -3.0f));
    }
    // The renderer's own preview without a material: the grey, into the sprite's target.
    renderer().during = [this] {
        events.push_back("render");
        renderer().RenderRenderer::renderMaterial(nullptr, nullptr);
    };
    render->recording_state->clears.clear();
    events.clear();
    frame(sprite);
    EXPECT_EQ(events, (Events{"enable", "render", "flush", "copy 0 0 0 0 -1 -1", "disable"}));
    ASSERT_EQ(render->recording_state->clears.size(), 1u);
    EXPECT_EQ(render->recording_state->clears[0].color, vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(render->recording_state->clears[0].depth, 1.0f);
}

// With render_use_srgb the material sprite draws through the gamma program and then gives the
// plain one back; without it, plainly.
TEST_F(WidgetSpriteTargetTest, LinearColourDrawsThroughTheGammaProgram) {
    WidgetSpriteMaterial sprite(&gui, 8, 8);
    frame(sprite);
    for (int srgb : {0, 1}) {
        ScopedVariable use_srgb("render_use_srgb", srgb);
        std::vector<RecordingFfp::Batch> batches = draw(sprite);
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0].mode, srgb ? 9 : 0);
        EXPECT_EQ(ffp.mode, 0) << "the plain program after the frame";
    }
}

// renderImage renders once (the last frame and the period untouched) and reads the texture
// back with its rows from the top, whichever way the back end keeps them; a texture that
// reads nothing back leaves the image empty.
TEST_F(WidgetSpriteTargetTest, RenderImageReadsRowsFromTheTop) {
    Image rows;
    rows.create2D(2, 3, Image::IMAGE_FORMAT_RGBA8);
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 2; x++)
            rows.set2D(x, y, 10 * y, 0, 0, 255);
    }
    for (int flipped : {0, 1}) {
        SCOPED_TRACE(flipped);
        manager.flipped = flipped;
        manager.readbacks = {rows};
        WidgetSpriteViewport sprite(&gui, 2, 3);
        sprite.setIFps(0.5f);
        Image image;
        image.create2D(1, 1, Image::IMAGE_FORMAT_R8);
        events.clear();
        sprite.renderImage(image);
        EXPECT_EQ(std::count(events.begin(), events.end(), "render view"), 1);
        EXPECT_EQ(events.back(), "disable");
        ASSERT_TRUE(image.isLoaded());
        // Stored bottom row first (not flipped), the rows come back turned round.
        for (int y = 0; y < 3; y++)
            EXPECT_EQ(image.get2D(0, y).i[0], 10 * (flipped ? y : 2 - y)) << y;
        EXPECT_EQ(renders(), 1);
        // The first update still comes in this frame, and the period has not begun.
        events.clear();
        sprite.update(0.0f);
        EXPECT_EQ(renders(), 1);
        EXPECT_EQ(sprite.getRender(), manager.texture);
        renderer().calls.clear();
    }
    manager.readbacks.clear();
    WidgetSpriteMaterial sprite(&gui, 4, 4);
    Image image;
    image.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8);
    sprite.renderImage(image);
    EXPECT_FALSE(image.isLoaded());
}

// The shader sprite without a material draws as a plain sprite; with a material that has no
// post shader it reports that on every draw and draws nothing.
TEST_F(WidgetSpriteTargetTest, ShaderSpritesWithoutAPostShader) {
    Material material;
    Xml xml;
    ASSERT_TRUE(xml.parse("<material name=\"no_post\"/>"));
    ASSERT_EQ(material.load(&xml), 1);
    WidgetSpriteShader sprite(&gui);
    Image picture;
    picture.create2D(4, 4, Image::IMAGE_FORMAT_RGBA8);
    sprite.setImage(picture);
    EXPECT_EQ(draw(sprite).size(), 1u);
    EXPECT_EQ(log.texts("we"), std::vector<std::string>{});
    sprite.setMaterial(&material);
    EXPECT_EQ(sprite.getMaterial(), &material);
    for (int i = 0; i < 2; i++) {
        log.clear();
        EXPECT_EQ(draw(sprite).size(), 0u);
        EXPECT_EQ(log.texts("e"),
                  std::vector<std::string>{
                      "WidgetSpriteShader::render(): can't find post shader in \"no_post\" "
                      "material\n"});
    }
    EXPECT_EQ(gui.getMaterial(), nullptr);
}
