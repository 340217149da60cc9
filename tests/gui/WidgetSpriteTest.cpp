// The sprite on the null back end: its layers' defaults and the indices that name no layer,
// the base size of layer 0 through its transform and the scale of a size set, the texture
// sources (an image updated in place, others made anew), and which layers draw with which
// blending and write mask.

#include "gui/WidgetSprite.h"
#include "math/Transform.h"
#include "tests/gui/GuiWidgetFixture.h"
#include "tests/render/core/FakeTexture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

class WidgetSpriteTest : public GuiWidgetFixture {
protected:
    WidgetSpriteTest() : GuiWidgetFixture(0) {}

    // The batches of one frame.
    size_t drawnBatches() {
        ffp.batches.clear();
        frame(290, 190, 0);
        return ffp.batches.size();
    }

    RecordingFfp ffp;
};

// A texture another widget renders into, of a type other than 2D.
class CubeTexture : public FakeTexture {
public:
    CubeTexture() { type = TEXTURE_CUBE; }
};

} // namespace

TEST_F(WidgetSpriteTest, EmptySpriteAndIndicesOfNoLayer) {
    WidgetSprite sprite(&gui);
    place(sprite, "S", 10, 10);
    EXPECT_EQ(sprite.getNumLayers(), 1);
    EXPECT_EQ(sprite.getTexture(), std::string());
    sprite.arrange();
    EXPECT_EQ(sprite.getWidth(), 1);
    EXPECT_EQ(sprite.getHeight(), 1);
    EXPECT_EQ(drawnBatches(), 0u) << "no texture, nothing drawn";
    // Setters ignore a layer that does not exist; getters give the defaults.
    for (int layer : {-1, 1, 7}) {
        sprite.setLayerColor(layer, vec4(0.5f));
        sprite.setLayerBlendFunc(layer, GUI_BLEND_ONE, GUI_BLEND_ONE);
        sprite.setLayerImage(layer, image(2, 2));
        sprite.setLayerTransform(layer, translate(1.0f, 2.0f, 3.0f));
        sprite.removeLayer(layer);
        EXPECT_EQ(sprite.getLayerColor(layer), vec4(1.0f));
        EXPECT_EQ(sprite.getLayerBlendSrcFunc(layer), 0);
        EXPECT_EQ(sprite.getLayerTransform(layer), mat4_identity);
        EXPECT_FALSE(sprite.getLayerImage(layer).isLoaded());
        EXPECT_EQ(sprite.getLayerTexture(layer), nullptr);
    }
    EXPECT_EQ(sprite.getNumLayers(), 1);
    EXPECT_EQ(sprite.getBlendSrcFunc(), GUI_BLEND_SRC_ALPHA);
    EXPECT_EQ(sprite.getBlendDestFunc(), GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(sprite.getBufferMask(), GUI_BUFFER_ALL);
    EXPECT_EQ(sprite.getTexCoord(), vec4(0.0f, 0.0f, 1.0f, 1.0f));
}

// Layer 0's rectangle through its transform (0 the floor) and the size set, which scales; a
// base side of 0 keeps the scale 1 on that axis.
TEST_F(WidgetSpriteTest, BaseSizeAndScale) {
    struct Case {
        int w, h;
        mat4 transform;
        int set_w, set_h;
        int width, height;
        float scale_x, scale_y;
    };
    const Case cases[] = {
        {64, 32, translate(10.0f, 20.0f, 0.0f), 0, 0, 74, 52, 1.0f, 1.0f},
        {64, 32, translate(-100.0f, 0.0f, 0.0f), 0, 0, 0, 32, 1.0f, 1.0f},
        {64, 32, translate(-100.0f, 0.0f, 0.0f), 50, 64, 50, 64, 1.0f, 2.0f},
        {100, 10, mat4_identity, 200, 0, 200, 10, 2.0f, 1.0f},
        {64, 32, scale(0.5f, 2.0f, 1.0f), 0, 0, 32, 64, 1.0f, 1.0f},
    };
    for (const Case &c : cases) {
        WidgetSprite sprite(&gui);
        sprite.setImage(image(c.w, c.h));
        sprite.setTransform(c.transform);
        sprite.setWidth(c.set_w);
        sprite.setHeight(c.set_h);
        sprite.arrange();
        EXPECT_EQ(sprite.getWidth(), c.width) << c.w << " " << c.set_w;
        EXPECT_EQ(sprite.getHeight(), c.height);
        EXPECT_FLOAT_EQ(sprite.getScaleX(), c.scale_x);
        EXPECT_FLOAT_EQ(sprite.getScaleY(), c.scale_y);
    }
    // An expanding sprite in the flow scales to its room.
    WidgetSprite sprite(&gui);
    sprite.setImage(image(10, 10));
    sprite.setFlags(GUI_ALIGN_EXPAND);
    sprite.arrange();
    sprite.expand(30, 5);
    EXPECT_EQ(sprite.getWidth(), 30);
    EXPECT_EQ(sprite.getHeight(), 10);
    EXPECT_FLOAT_EQ(sprite.getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(sprite.getScaleY(), 1.0f);
}

// An image on a layer that holds one updates its texture in place; any other source, and an
// image after it, make a new texture; the last source's fields alone stay.
TEST_F(WidgetSpriteTest, TextureSources) {
    LogRecorder log; // the missing file
    WidgetSprite sprite(&gui);
    const int made = gui.textures->made, live = gui.textures->live;
    sprite.setImage(image(4, 4), 1);
    sprite.setImage(image(8, 2));
    EXPECT_EQ(gui.textures->made, made + 1) << "updated in place";
    EXPECT_EQ(sprite.getLayerWidth(0), 8);
    EXPECT_EQ(sprite.getLayerHeight(0), 2);
    EXPECT_EQ(sprite.getImage().getWidth(), 8);
    sprite.setTexture("missing.png");
    EXPECT_STREQ(sprite.getTexture(), "missing.png");
    EXPECT_EQ(sprite.getLayerWidth(0), 2) << "the red placeholder";
    sprite.setImage(image(4, 4));
    EXPECT_STREQ(sprite.getTexture(), "");
    EXPECT_EQ(gui.textures->made, made + 3);
    EXPECT_EQ(gui.textures->live, live + 1) << "each source's texture went with it";
    CubeTexture cube;
    sprite.setRender(&cube, 1);
    EXPECT_EQ(sprite.getRender(), &cube);
    EXPECT_FALSE(sprite.getImage().isLoaded());
    EXPECT_EQ(gui.textures->live, live);
    EXPECT_EQ(sprite.addLayer(), 1);
    sprite.setLayerImage(1, image(2, 2));
    sprite.removeLayer(0);
    EXPECT_EQ(sprite.getNumLayers(), 1);
    EXPECT_EQ(sprite.getLayerWidth(0), 2) << "later layers move down";
}

// Disabled layers, layers of alpha below 1e-6 and layers without a texture draw nothing; a
// layer whose texture is not 2D sets its blending but draws no quad.
TEST_F(WidgetSpriteTest, WhichLayersDraw) {
    WidgetSprite sprite(&gui);
    place(sprite, "S", 10, 10);
    CubeTexture cube;
    struct Case {
        int enabled;
        float alpha;
        int texture; // 0 none, 1 an image, 2 a cube render texture
        size_t batches;
        std::pair<int, int> blending;
    };
    const Case cases[] = {
        {1, 1.0f, 1, 1, {GUI_BLEND_ONE, GUI_BLEND_ZERO}},
        {1, 1e-6f, 1, 1, {GUI_BLEND_ONE, GUI_BLEND_ZERO}},
        {1, 0.0f, 1, 0, {}},
        {0, 1.0f, 1, 0, {}},
        {1, 1.0f, 0, 0, {}},
        {1, 1.0f, 2, 0, {GUI_BLEND_ONE, GUI_BLEND_ZERO}},
    };
    for (const Case &c : cases) {
        if (c.texture == 1)
            sprite.setImage(image(4, 4));
        else if (c.texture == 2)
            sprite.setRender(&cube, 0);
        else
            sprite.setTexture(nullptr);
        sprite.setLayerEnabled(0, c.enabled);
        sprite.setColor(vec4(1.0f, 1.0f, 1.0f, c.alpha));
        sprite.setBlendFunc(GUI_BLEND_ONE, GUI_BLEND_ZERO);
        gui.blending.clear();
        EXPECT_EQ(drawnBatches(), c.batches) << c.enabled << " " << c.alpha << " " << c.texture;
        const bool blended = std::find(gui.blending.begin(), gui.blending.end(),
                                       c.blending) != gui.blending.end();
        EXPECT_EQ(blended, c.blending.first != 0);
    }
}

namespace {

// A render texture of a size, whose flags the sprite may rewrite.
class WrappedTexture : public KeptTexture {
public:
    WrappedTexture(int w, int h) : KeptTexture(nullptr, "render", w, h) {}
    void setFlags(int value) override {
        flags = value;
        writes++;
    }
    int writes = 0;
};

} // namespace

// One quad the size of the texture through the layer's transform, the sprite's scale and its
// position, with the texture window (t exchanged when flipped); the wrap mode written into
// the texture's clamp bits only when they disagree.
TEST_F(WidgetSpriteTest, LayerQuadAndWrap) {
    WidgetSprite sprite(&gui);
    place(sprite, "S", 10, 10);
    WrappedTexture texture(20, 10);
    sprite.setWidth(40);
    sprite.setLayerTransform(0, translate(3.0f, 4.0f, 0.0f));
    sprite.setTexCoord(vec4(0.25f, 0.5f, 0.75f, 1.0f));
    struct Case {
        int flip, repeat;
        float t0, t1;
        int clamped, writes;
    };
    const Case cases[] = {
        {0, 0, 0.5f, 1.0f, Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z, 1},
        {1, 0, 1.0f, 0.5f, Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z, 1},
        {1, 1, 1.0f, 0.5f, 0, 2},
        {0, 1, 0.5f, 1.0f, 0, 2},
    };
    for (const Case &c : cases) {
        sprite.setRender(&texture, c.flip);
        sprite.setWrapRepeat(c.repeat);
        ASSERT_EQ(drawnBatches(), 1u);
        const RecordingFfp::Batch &batch = ffp.batches[0];
        ASSERT_EQ(batch.vertices.size(), 4u);
        // The width set, 40, over the base width, 3 + 20, scales across.
        const vec2 first = RecordingFfp::placed(batch, batch.vertices[0]);
        const vec2 last = RecordingFfp::placed(batch, batch.vertices[2]);
        EXPECT_NEAR(first.x, 10.0f + 3.0f * 40.0f / 23.0f, 1e-4f);
        EXPECT_NEAR(first.y, 14.0f, 1e-4f);
        EXPECT_NEAR(last.x, 50.0f, 1e-4f);
        EXPECT_NEAR(last.y, 24.0f, 1e-4f);
        EXPECT_FLOAT_EQ(batch.vertices[0].texcoord[0], 0.25f);
        EXPECT_FLOAT_EQ(batch.vertices[0].texcoord[1], c.t0);
        EXPECT_FLOAT_EQ(batch.vertices[2].texcoord[0], 0.75f);
        EXPECT_FLOAT_EQ(batch.vertices[2].texcoord[1], c.t1);
        EXPECT_EQ(texture.getFlags() & 0x70, c.clamped);
        EXPECT_EQ(texture.writes, c.writes) << "written only on a change";
    }
}

// Textures made from images give up their device texture and make it again on the next draw;
// a file's texture keeps its own.
TEST_F(WidgetSpriteTest, ClearReleasesImageTextures) {
    WidgetSprite sprite(&gui);
    place(sprite, "S", 10, 10);
    sprite.setImage(image(4, 4));
    drawnBatches();
    gui.textures->device.clear();
    sprite.clear();
    EXPECT_EQ(gui.textures->device, (Events{"gui destroyed", "gui deleted"}));
    EXPECT_EQ(sprite.getImage().getWidth(), 4) << "the image stays";
    EXPECT_EQ(drawnBatches(), 1u);
}

// The Gui draws a sprite as its mouse pointer, centred on the mouse.
TEST_F(WidgetSpriteTest, MousePointer) {
    WidgetSprite pointer(&gui);
    KeptTexture texture(nullptr, "pointer", 8, 6);
    pointer.setRender(&texture, 0);
    gui.setMouseSprite(&pointer);
    ffp.batches.clear();
    gui.render(100, 50, 0, 1);
    ASSERT_EQ(ffp.batches.size(), 1u);
    const RecordingFfp::Batch &batch = ffp.batches[0];
    EXPECT_EQ(RecordingFfp::placed(batch, batch.vertices[0]), vec2(96.0f, 47.0f));
    EXPECT_EQ(RecordingFfp::placed(batch, batch.vertices[2]), vec2(104.0f, 53.0f));
    gui.setMouseSprite(nullptr);
}
