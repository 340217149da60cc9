// The canvas on the null back end: ids of one counter over three kinds, the defaults of ids
// that name nothing, texts measured and placed, the batches of runs of lines and polygons, the
// textures polygons draw with, the draw order against a transcription of the canvas's sort,
// and the hit tests against Shapely.

#include "gui/WidgetCanvas.h"
#include "gui/WidgetSprite.h"
#include "math/Transform.h"
#include "tests/render/core/FakeTexture.h"
#include "tests/support/FixedFontGui.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A texture whose flags stay as the canvas sets them.
class CanvasFlagTexture : public KeptTexture {
public:
    void setFlags(int value) override { flags = value; }
};

class CanvasTextureImage : public TextureImage {
public:
    explicit CanvasTextureImage(std::shared_ptr<int> live) : live(std::move(live)) {
        (*this->live)++;
    }
    ~CanvasTextureImage() override {
        destroyTexture();
        (*live)--;
    }

protected:
    Texture *create_texture() override { return new CanvasFlagTexture; }

private:
    std::shared_ptr<int> live;
};

constexpr int CANVAS_CLAMP = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;

// The tests' Gui, whose textures (but the skin's, made before) keep their flags, are counted
// while they live and are recorded as they are bound.
class CanvasGui : public FixedFontGui {
public:
    std::vector<Texture *> bound;
    std::shared_ptr<int> live = std::make_shared<int>(0);
    int made = 0;

    void bind_texture(Texture *texture) override { bound.push_back(texture); }

protected:
    TextureImage *create_texture(const Image &image, int) override {
        made++;
        auto *texture = new CanvasTextureImage(live);
        texture->setImage(image, CANVAS_CLAMP);
        return texture;
    }
};

// Counts the transforms the GUI hands the fixed-function layer.
class CanvasFfp : public RecordingFfp {
public:
    int transforms = 0;
    void setTransform(const mat4 &value) override {
        transforms++;
        RecordingFfp::setTransform(value);
    }
};

class WidgetCanvasTest : public testing::Test {
protected:
    void SetUp() override {
        gui.setSize(300, 200);
        canvas.setPosition(10, 20);
        canvas.setFontSize(16);
        gui.addChild(&canvas, GUI_ALIGN_OVERLAP);
        gui.update(1.0f); // exposed
        draw();
        base_transforms = ffp.transforms;
    }
    void TearDown() override { gui.removeChild(&canvas); }

    // The batches of one frame, and the texts and textures it drew.
    const std::vector<RecordingFfp::Batch> &draw() {
        ffp.batches.clear();
        ffp.transforms = 0;
        gui.bound.clear();
        gui.drawn.clear();
        gui.render(290, 190, 0, 0);
        return ffp.batches;
    }

    static Image image(int width, int height) {
        Image made;
        made.create2D(width, height, Image::IMAGE_FORMAT_RGBA8);
        return made;
    }

    // A polygon of n points on a circle around (x, y).
    int polygon(int order, int n, float x = 50.0f, float y = 50.0f) {
        const int id = canvas.addPolygon(order);
        for (int i = 0; i < n; i++) {
            const float angle = 6.2831853f * float(i) / float(n);
            canvas.addPolygonPoint(id, vec3(x + 20.0f * std::cos(angle),
                                            y + 20.0f * std::sin(angle), 0.0f));
        }
        return id;
    }
    int line(int order, int n) {
        const int id = canvas.addLine(order);
        for (int i = 0; i < n; i++)
            canvas.addLinePoint(id, vec3(float(10 * i), float(5 * i), 0.5f));
        return id;
    }

    // The colour bytes of a vertex.
    static std::vector<int> rgba(const Ffp::Vertex &vertex) {
        return {vertex.color[0], vertex.color[1], vertex.color[2], vertex.color[3]};
    }

    CanvasFfp ffp;
    CanvasGui gui;
    // The transforms of a frame of an empty canvas.
    int base_transforms = 0;
    WidgetCanvas canvas{&gui};
};

} // namespace

// A new canvas has no background and measures only what was set, or what an expanding place
// gives it; ids and point indices that name nothing are ignored by setters and give defaults.
TEST_F(WidgetCanvasTest, NewCanvasAndIdsOfNoItem) {
    EXPECT_EQ(canvas.getColor().w, 0.0f);
    canvas.arrange();
    EXPECT_EQ(canvas.getWidth(), 0);
    EXPECT_EQ(canvas.getHeight(), 0);
    EXPECT_TRUE(draw().empty());
    canvas.setWidth(40);
    canvas.setHeight(30);
    canvas.arrange();
    EXPECT_EQ(canvas.getWidth(), 40);
    EXPECT_EQ(canvas.getHeight(), 30);
    canvas.expand(80, 60);
    EXPECT_EQ(canvas.getWidth(), 40) << "overlapping: not expanded";
    canvas.setFlags(GUI_ALIGN_EXPAND);
    canvas.expand(80, 20);
    EXPECT_EQ(canvas.getWidth(), 80);
    EXPECT_EQ(canvas.getHeight(), 30);
    canvas.setFlags(GUI_ALIGN_OVERLAP);

    const int text = canvas.addText(), line = canvas.addLine(), polygon = canvas.addPolygon();
    for (int id : {-1, 7}) {
        canvas.removeText(id);
        canvas.removeLine(id);
        canvas.removePolygon(id);
        canvas.setTextText(id, "x");
        canvas.setLineColor(id, vec4(0.5f));
        canvas.setPolygonTransform(id, translate(1.0f, 2.0f, 3.0f));
        canvas.setPolygonImage(id, image(2, 2));
        canvas.setPolygonTexCoord(id, vec3(1.0f));
        EXPECT_EQ(canvas.addLinePoint(id, vec3(1.0f)), -1);
        EXPECT_EQ(canvas.addPolygonPoint(id, vec3(1.0f)), -1);
        EXPECT_STREQ(canvas.getTextText(id), "");
        EXPECT_EQ(canvas.getTextOrder(id), 0);
        EXPECT_EQ(canvas.getLineColor(id), vec4(1.0f));
        EXPECT_EQ(canvas.getPolygonTransform(id), mat4_identity);
        EXPECT_EQ(canvas.getPolygonBlendSrcFunc(id), 0);
        EXPECT_FALSE(canvas.getPolygonImage(id).isLoaded());
        EXPECT_EQ(canvas.getNumLinePoints(id), 0);
        EXPECT_EQ(canvas.getText(id), -1);
        EXPECT_EQ(canvas.getLine(id), -1);
        EXPECT_EQ(canvas.getPolygon(id), -1);
    }
    // An id of another kind names nothing of this one.
    canvas.setLineOrder(text, 5);
    canvas.setTextOrder(polygon, 6);
    EXPECT_EQ(canvas.getTextOrder(text), 0);
    EXPECT_EQ(canvas.getPolygonOrder(polygon), 0);
    EXPECT_EQ(canvas.getLineOrder(line), 0);
    // Points that do not exist.
    EXPECT_EQ(canvas.addLinePoint(line, vec3(1.0f, 2.0f, 3.0f)), 0);
    canvas.removeLinePoint(line, 1);
    canvas.removeLinePoint(line, -1);
    EXPECT_EQ(canvas.getNumLinePoints(line), 1);
    EXPECT_EQ(canvas.getLinePoint(line, 1), vec3(0.0f));
    EXPECT_EQ(canvas.getLinePoint(line, 0), vec3(1.0f, 2.0f, 3.0f));
    canvas.setPolygonTexCoord(polygon, vec3(1.0f));
    EXPECT_EQ(canvas.getNumPolygonPoints(polygon), 0) << "no points: nothing to set";
    EXPECT_EQ(canvas.getPolygonTexCoord(polygon, 0), vec3(0.0f));
    EXPECT_FALSE(canvas.getImage().isLoaded());
}

// One counter numbers texts, lines and polygons; ids are not reused until clearItems, which
// starts it at 0 again; the id lists keep the order of creation.
TEST_F(WidgetCanvasTest, OneCounterForEveryKind) {
    EXPECT_EQ(canvas.addText(), 0);
    EXPECT_EQ(canvas.addText(), 1);
    EXPECT_EQ(canvas.addLine(), 2);
    EXPECT_EQ(canvas.addPolygon(3), 3);
    EXPECT_EQ(canvas.getPolygonOrder(3), 3);
    canvas.removeText(0);
    EXPECT_EQ(canvas.getNumTexts(), 1);
    EXPECT_EQ(canvas.getText(0), 1);
    EXPECT_EQ(canvas.addText(), 4);
    EXPECT_EQ(canvas.getText(1), 4);
    canvas.removeLine(2);
    EXPECT_EQ(canvas.addLine(), 5);
    EXPECT_EQ(canvas.getNumLines(), 1);
    canvas.clearItems();
    EXPECT_EQ(canvas.getNumTexts() + canvas.getNumLines() + canvas.getNumPolygons(), 0);
    EXPECT_EQ(canvas.addText(), 0);
    EXPECT_EQ(canvas.addPolygon(), 1);
    EXPECT_EQ(canvas.getPolygon(0), 1);
}

// Points and texture coordinates go together; a texture coordinate is set on the last point.
TEST_F(WidgetCanvasTest, PolygonPointsAndTextureCoordinates) {
    const int id = canvas.addPolygon();
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(canvas.addPolygonPoint(id, vec3(float(i), 0.0f, 0.0f)), i);
    canvas.setPolygonTexCoord(id, vec3(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(canvas.getPolygonTexCoord(id, 0), vec3(0.0f));
    EXPECT_EQ(canvas.getPolygonTexCoord(id, 1), vec3(0.0f));
    EXPECT_EQ(canvas.getPolygonTexCoord(id, 2), vec3(0.5f, 0.25f, 1.0f));
    canvas.removePolygonPoint(id, 0);
    EXPECT_EQ(canvas.getNumPolygonPoints(id), 2);
    EXPECT_EQ(canvas.getPolygonPoint(id, 0), vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(canvas.getPolygonTexCoord(id, 1), vec3(0.5f, 0.25f, 1.0f)) << "moved with it";
    canvas.clearPolygonPoints(id);
    EXPECT_EQ(canvas.getNumPolygonPoints(id), 0);
    EXPECT_EQ(canvas.getPolygonTexCoord(id, 0), vec3(0.0f));
}

// Texts take the widget's font size when made and are measured by its font when their text or
// size is set; each draws on its own at its position's integer part through the canvas and
// text transforms, in its colour times the widget's, unless it is empty or transparent.
TEST_F(WidgetCanvasTest, TextsMeasuredAndPlaced) {
    const int id = canvas.addText();
    EXPECT_EQ(canvas.getTextSize(id), 16);
    canvas.setTextText(id, "abcd");
    EXPECT_EQ(canvas.getTextWidth(id), 32) << "4 characters of half the size";
    EXPECT_EQ(canvas.getTextHeight(id), 16);
    canvas.setTextSize(id, 10);
    EXPECT_EQ(canvas.getTextWidth(id), 20);
    EXPECT_EQ(canvas.getTextHeight(id), 10);
    canvas.setTextSize(id, 70000);
    EXPECT_EQ(canvas.getTextSize(id), 70000 - 65536) << "a 16-bit size";
    canvas.setTextSize(id, 10);
    canvas.setTextOutline(id, 2);
    EXPECT_EQ(canvas.getTextOutline(id), 2);
    canvas.setTextColor(id, vec4(1.0f, 0.5f, 0.25f, 1.0f));

    struct Case {
        vec3 position;
        mat4 transform;
        float alpha;
        const char *text;
        std::string drawn; // "x,y,size:text" in GUI pixels, empty for nothing
    };
    const Case cases[] = {
        {vec3(10.7f, -3.2f, 0.0f), mat4_identity, 1.0f, "abcd", "20,17,10:abcd"},
        {vec3(-0.9f, 4.9f, 0.0f), mat4_identity, 1.0f, "abcd", "10,24,10:abcd"},
        // Within 2^24 pixels, NaN at 0.
        {vec3(1e20f, NAN, 0.0f), mat4_identity, 1.0f, "x", "16777226,20,10:x"},
        {vec3(-1e20f, 0.0f, 0.0f), translate(16777216.0f, 0.0f, 0.0f), 1.0f, "x",
         "10,20,10:x"},
        {vec3(1.0f, 2.0f, 0.0f), translate(5.0f, 6.0f, 0.0f), 1e-6f, "abcd", "16,28,10:abcd"},
        {vec3(1.0f, 2.0f, 0.0f), mat4_identity, 0.0f, "abcd", ""},
        {vec3(1.0f, 2.0f, 0.0f), mat4_identity, 1.0f, "", ""},
    };
    for (const Case &c : cases) {
        canvas.setTextPosition(id, c.position);
        canvas.setTextTransform(id, c.transform);
        canvas.setTextColor(id, vec4(1.0f, 0.5f, 0.25f, c.alpha));
        canvas.setTextText(id, c.text);
        draw();
        if (c.drawn.empty()) {
            EXPECT_TRUE(gui.drawn.empty()) << gui.drawn[0].place();
            continue;
        }
        ASSERT_EQ(gui.drawn.size(), 1u) << c.drawn;
        EXPECT_EQ(gui.drawn[0].place(), c.drawn);
        EXPECT_EQ(gui.drawn[0].color, vec4(1.0f, 0.5f, 0.25f, c.alpha));
    }
    // The canvas transform comes first; a disabled widget tints with the disabled alpha.
    canvas.setTextText(id, "abcd");
    canvas.setTextColor(id, vec4(1.0f));
    canvas.setTextTransform(id, scale(2.0f, 2.0f, 1.0f));
    canvas.setTransform(translate(100.0f, 0.0f, 0.0f));
    canvas.setTextPosition(id, vec3(1.0f, 2.0f, 0.0f));
    canvas.setEnabled(0);
    draw();
    ASSERT_EQ(gui.drawn.size(), 1u);
    EXPECT_EQ(gui.drawn[0].place(), "112,24,10:abcd");
    EXPECT_FLOAT_EQ(gui.drawn[0].color.w, gui.getDisabledAlpha());
}

// The background is the widget's rectangle in the canvas colour times the widget's, drawn
// when its alpha is above 1e-6.
TEST_F(WidgetCanvasTest, Background) {
    canvas.setWidth(40);
    canvas.setHeight(30);
    for (float alpha : {1e-6f, 0.5f}) {
        canvas.setColor(vec4(1.0f, 0.5f, 0.25f, alpha));
        const auto &batches = draw();
        if (alpha <= 1e-6f) {
            EXPECT_TRUE(batches.empty());
            continue;
        }
        ASSERT_EQ(batches.size(), 1u);
        const RecordingFfp::Batch &batch = batches[0];
        ASSERT_EQ(batch.vertices.size(), 4u);
        EXPECT_EQ(RecordingFfp::placed(batch, batch.vertices[0]), vec2(10.0f, 20.0f));
        EXPECT_EQ(RecordingFfp::placed(batch, batch.vertices[2]), vec2(50.0f, 50.0f));
        EXPECT_EQ(rgba(batch.vertices[0]), (std::vector<int>{255, 127, 63, 127}));
        EXPECT_EQ(gui.bound, std::vector<Texture *>{gui.getTexture(Gui::SKIN_WHITE)});
    }
}

/* Neighbouring polygons of one own texture, wrap mode, blend pair and transform share one
 * triangle batch, each in its own colour (the second even at alpha 0); a polygon of too few
 * points among them is passed over; anything else that differs starts a batch of its own.
 */
TEST_F(WidgetCanvasTest, PolygonRuns) {
    LogRecorder log; // the texture files that do not exist
    struct Case {
        const char *name;
        std::function<void(int second)> change;
        size_t batches;
    };
    const Case cases[] = {
        {"same state", [](int) {}, 1},
        {"transparent, unblended", [&](int second) {
             canvas.setPolygonColor(second, vec4(0.0f, 1.0f, 0.0f, 0.0f));
             canvas.setPolygonBlendFunc(0, GUI_BLEND_NONE, GUI_BLEND_NONE);
             canvas.setPolygonBlendFunc(second, GUI_BLEND_NONE, GUI_BLEND_NONE);
         }, 1},
        {"transform within 1e-6", [&](int second) {
             canvas.setPolygonTransform(second, translate(5e-7f, 0.0f, 0.0f));
         }, 1},
        {"transform", [&](int second) {
             canvas.setPolygonTransform(second, translate(1.0f, 0.0f, 0.0f));
         }, 2},
        {"own texture", [&](int second) { canvas.setPolygonTexture(second, "b.png"); }, 2},
        {"wrap", [&](int second) { canvas.setPolygonWrapRepeat(second, 1); }, 2},
        {"blend source", [&](int second) {
             canvas.setPolygonBlendFunc(second, GUI_BLEND_ONE, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
         }, 2},
        {"blend destination", [&](int second) {
             canvas.setPolygonBlendFunc(second, GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE);
         }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        canvas.clearItems();
        // In this order (equal orders would come in the order the sort leaves them).
        polygon(0, 4);
        canvas.setPolygonColor(0, vec4(1.0f, 0.0f, 0.0f, 1.0f));
        // Passed over between the two: fewer than three points.
        canvas.addPolygonPoint(canvas.addPolygon(1), vec3(0.0f));
        const int second = polygon(2, 5);
        canvas.setPolygonColor(second, vec4(0.0f, 1.0f, 0.0f, 1.0f));
        c.change(second);
        const auto &batches = draw();
        ASSERT_EQ(batches.size(), c.batches);
        size_t vertices = 0;
        for (const RecordingFfp::Batch &batch : batches)
            vertices += batch.vertices.size();
        EXPECT_EQ(vertices, size_t(3 * (2 + 3))) << "both fans drawn";
        const RecordingFfp::Batch &first = batches[0];
        EXPECT_EQ(rgba(first.vertices[0]), (std::vector<int>{255, 0, 0, 255}));
        const Ffp::Vertex &last = batches.back().vertices.back();
        EXPECT_EQ(last.color[1], 255) << "the second polygon keeps its colour";
        EXPECT_EQ(ffp.transforms, base_transforms + int(2 * c.batches)) << "a push per run";
    }
    // A transparent first polygon is not drawn, and its run does not begin.
    canvas.clearItems();
    canvas.setPolygonColor(polygon(0, 4), vec4(1.0f, 1.0f, 1.0f, 0.0f));
    polygon(1, 3);
    const auto &batches = draw();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].vertices.size(), 3u);
}

// Lines after the first share its transform push while their transform equals its own (a
// line of too few points passed over), each in a batch of its own and in its own colour
// without an alpha test; a line of another transform starts its own run.
TEST_F(WidgetCanvasTest, LineRuns) {
    struct Case {
        const char *name;
        mat4 second;
        float alpha;
        size_t batches;
        int runs;
    };
    const Case cases[] = {
        {"same transform", mat4_identity, 0.0f, 2, 1},
        {"another transform", translate(0.0f, 1.0f, 0.0f), 1.0f, 2, 2},
        {"another, transparent", translate(0.0f, 1.0f, 0.0f), 0.0f, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        canvas.clearItems();
        line(0, 3);
        line(1, 1);
        const int second = line(2, 2);
        canvas.setLineTransform(second, c.second);
        canvas.setLineColor(second, vec4(0.0f, 0.0f, 1.0f, c.alpha));
        const auto &batches = draw();
        ASSERT_EQ(batches.size(), c.batches);
        EXPECT_TRUE(batches[0].lines);
        EXPECT_EQ(batches[0].indices, (std::vector<int>{0, 1, 1, 2}));
        EXPECT_FLOAT_EQ(batches[0].vertices[2].position[2], 0.5f) << "z kept";
        EXPECT_EQ(ffp.transforms, base_transforms + 2 * c.runs);
        if (c.batches < 2)
            continue;
        EXPECT_EQ(batches[1].indices, (std::vector<int>{0, 1}));
        EXPECT_EQ(rgba(batches[1].vertices[0]), (std::vector<int>{0, 0, 255, int(c.alpha * 255)}));
    }
}

// Items of order -1 are drawn first but never hit; a line and a polygon of equal order come in
// the order the sort leaves them (the polygon first); the greater id wins between equal
// orders, the greater order over them.
TEST_F(WidgetCanvasTest, OrdersInDrawingAndHits) {
    const int behind = polygon(-1, 4, 50.0f, 50.0f);
    const int front = polygon(0, 4, 80.0f, 50.0f);
    const auto &batches = draw();
    ASSERT_EQ(batches.size(), 1u) << "one run, the order -1 polygon first";
    EXPECT_FLOAT_EQ(batches[0].vertices[0].position[0], 70.0f);
    EXPECT_EQ(canvas.getPolygonIntersection(40, 50), -1) << "order -1 is never found";
    EXPECT_EQ(canvas.getPolygonIntersection(65, 50), front);
    canvas.setPolygonOrder(behind, 0);
    EXPECT_EQ(canvas.getPolygonIntersection(40, 50), behind);
    EXPECT_EQ(canvas.getPolygonIntersection(65, 50), front) << "the greater id";
    canvas.setPolygonOrder(behind, 1);
    EXPECT_EQ(canvas.getPolygonIntersection(65, 50), behind) << "the greater order";

    canvas.clearItems();
    line(0, 2);
    polygon(0, 3);
    const auto &mixed = draw();
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_FALSE(mixed[0].lines);
    EXPECT_TRUE(mixed[1].lines);
}

/* Polygons draw with their own texture, else the canvas's, else the white image, and write
 * their wrap mode into it. An image set on a polygon goes into the texture it holds, so a
 * file's texture shows it to every holder; the textures go with the polygons, the canvas and
 * clearItems.
 */
TEST_F(WidgetCanvasTest, PolygonTextures) {
    LogRecorder log; // the texture files that do not exist
    Texture *white = gui.getTexture(Gui::SKIN_WHITE);
    const int plain = polygon(0, 3);
    draw();
    EXPECT_EQ(gui.bound, std::vector<Texture *>{white});

    canvas.setTexture("a.png");
    EXPECT_STREQ(canvas.getTexture(), "a.png");
    TextureImage *a = gui.loadTexture("a.png");
    canvas.setPolygonWrapRepeat(plain, 1);
    draw();
    EXPECT_EQ(gui.bound, std::vector<Texture *>{a->getTexture()});
    EXPECT_EQ(a->getTexture()->getFlags() & CANVAS_CLAMP, 0) << "repeat clears the clamp";

    const int own = polygon(1, 3);
    canvas.setPolygonTexture(own, "b.png");
    EXPECT_STREQ(canvas.getPolygonTexture(own), "b.png");
    TextureImage *b = gui.loadTexture("b.png");
    draw();
    EXPECT_EQ(gui.bound, (std::vector<Texture *>{a->getTexture(), b->getTexture()}));
    EXPECT_EQ(b->getTexture()->getFlags() & CANVAS_CLAMP, CANVAS_CLAMP);

    // The image goes into b's texture, shared with a sprite showing b.png.
    WidgetSprite sprite(&gui, "b.png");
    const int made = gui.made;
    canvas.setPolygonImage(own, image(8, 4));
    EXPECT_EQ(gui.made, made) << "written in place";
    EXPECT_STREQ(canvas.getPolygonTexture(own), "");
    EXPECT_EQ(sprite.getImage().getWidth(), 8);
    EXPECT_EQ(canvas.getPolygonImage(own).getHeight(), 4);
    // A polygon without a texture makes one of its own, then writes into it.
    canvas.setPolygonImage(plain, image(4, 4));
    canvas.setPolygonImage(plain, image(2, 6));
    EXPECT_EQ(gui.made, made + 1);
    EXPECT_EQ(canvas.getPolygonImage(plain).getHeight(), 6);

    Gui::releaseTexture(a);
    Gui::releaseTexture(b);
    sprite.setTexture(nullptr);
    const int live = *gui.live;
    canvas.removePolygon(own);
    EXPECT_EQ(*gui.live, live - 1) << "b went with its last holder";
    canvas.clearItems();
    EXPECT_EQ(*gui.live, live - 2);
    {
        WidgetCanvas other(&gui);
        other.setImage(image(2, 2));
        other.setPolygonImage(other.addPolygon(), image(2, 2));
        EXPECT_EQ(*gui.live, live);
    }
    EXPECT_EQ(*gui.live, live - 2) << "the canvas's textures went with it";
}

// A line or a polygon too long for one batch goes on in the next: the strip starts again at
// the point the full batch ended with, the fan keeps every triangle.
TEST_F(WidgetCanvasTest, LongLinesAndPolygonsSpanBatches) {
    const int n = 20000;
    line(0, n);
    const auto &lines = draw();
    ASSERT_GT(lines.size(), 1u);
    size_t segments = 0;
    for (size_t k = 0; k < lines.size(); k++) {
        segments += lines[k].indices.size() / 2;
        if (k > 0) {
            const Ffp::Vertex &end = lines[k - 1].vertices.back();
            const Ffp::Vertex &start = lines[k].vertices.front();
            EXPECT_EQ(std::vector<float>(end.position, end.position + 3),
                      std::vector<float>(start.position, start.position + 3));
        }
    }
    EXPECT_EQ(segments, size_t(n - 1));
    canvas.clearItems();
    polygon(0, n);
    const auto &triangles = draw();
    ASSERT_GT(triangles.size(), 1u);
    size_t count = 0;
    for (const RecordingFfp::Batch &batch : triangles) {
        EXPECT_LE(batch.vertices.size(), size_t(Gui::MAX_BATCH_VERTICES + 3));
        count += batch.indices.size() / 3;
    }
    EXPECT_EQ(count, size_t(n - 2));
}

namespace {

// The ids of the canvas's sort of (order, id) lines, as the transcription in
// tests/gui/scripts/canvas_sort.py orders them.
std::vector<std::string> canvasSortOracle(const std::string &input) {
    ProcessResult result =
        runProgram({"/usr/bin/python3", VELORIN_SOURCE_DIR "/tests/gui/scripts/canvas_sort.py"},
                   {.input = input});
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<std::string> ids;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        ids.push_back(line);
    return ids;
}

} // namespace

// Texts of 10^4 random orders (few values, so many are equal) draw in the order of the sort as
// it is written down; 10^5 equal orders and an organ pipe, which defeat a middle pivot, draw
// every text once, by order.
TEST_F(WidgetCanvasTest, DrawOrderFollowsTheSort) {
    std::mt19937 random(153);
    std::string input;
    const int n = 10000;
    for (int i = 0; i < n; i++) {
        const int order = int(random() % 41) - 20;
        const int id = canvas.addText(order);
        canvas.setTextText(id, std::to_string(id).c_str());
        input += std::to_string(order) + " " + std::to_string(id) + "\n";
    }
    draw();
    std::vector<std::string> drawn;
    for (const FixedFontText &text : gui.drawn)
        drawn.push_back(text.text);
    EXPECT_EQ(drawn, canvasSortOracle(input));

    const int m = 100000;
    for (int shape = 0; shape < 2; shape++) {
        canvas.clearItems();
        std::vector<int> orders(m);
        for (int i = 0; i < m; i++) {
            orders[size_t(i)] = shape == 0 ? 7 : (i < m / 2 ? i : m - i);
            canvas.setTextText(canvas.addText(orders[size_t(i)]), std::to_string(i).c_str());
        }
        draw();
        ASSERT_EQ(gui.drawn.size(), size_t(m));
        std::vector<char> seen(m, 0);
        int previous = orders[size_t(std::stoi(gui.drawn[0].text))];
        for (const FixedFontText &text : gui.drawn) {
            const int id = std::stoi(text.text);
            ASSERT_FALSE(seen[size_t(id)]) << shape;
            seen[size_t(id)] = 1;
            ASSERT_LE(previous, orders[size_t(id)]) << shape;
            previous = orders[size_t(id)];
        }
    }
}

namespace {

std::string canvasNumbers(const float *values, int count) {
    std::string out;
    char number[32];
    for (int i = 0; i < count; i++) {
        std::snprintf(number, sizeof(number), " %.9g", double(values[i]));
        out += number;
    }
    return out;
}

mat4 canvasRandomTransform(std::mt19937 &random) {
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f), side(0.5f, 2.0f),
        move(-40.0f, 40.0f);
    return translate(move(random), move(random), 0.0f) * rotateZ(angle(random)) *
           scale(side(random), side(random), 1.0f);
}

// Points around the origin in a radius of 30: on a circle with random radii (star-shaped,
// often not convex) or anywhere (a polyline that crosses itself).
std::vector<vec3> canvasRandomPoints(std::mt19937 &random, int n, bool star) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), anywhere(-30.0f, 30.0f);
    std::vector<float> angles;
    for (int i = 0; i < n; i++)
        angles.push_back(6.2831853f * unit(random));
    std::sort(angles.begin(), angles.end());
    std::vector<vec3> points;
    for (int i = 0; i < n; i++) {
        if (star) {
            const float radius = 30.0f * (0.3f + 0.7f * unit(random));
            points.push_back(vec3(radius * std::cos(angles[size_t(i)]),
                                  radius * std::sin(angles[size_t(i)]), 0.0f));
        } else {
            points.push_back(vec3(anywhere(random), anywhere(random), 0.0f));
        }
    }
    return points;
}

// A random item of the kind on the canvas with its description for canvas_hits.py.
std::string canvasRandomItem(WidgetCanvas &canvas, char kind, int order, std::mt19937 &random,
                             float distance) {
    const mat4 transform = canvasRandomTransform(random);
    std::string line;
    std::vector<vec3> points;
    int id = -1;
    if (kind == 'T') {
        id = canvas.addText(order);
        canvas.setTextSize(id, 8 + int(random() % 17));
        canvas.setTextText(id, std::string(1 + random() % 6, 'x').c_str());
        const vec3 position(float(int(random() % 40) - 20), float(int(random() % 40) - 20),
                            0.0f);
        canvas.setTextPosition(id, position);
        canvas.setTextTransform(id, transform);
        const float box[4] = {position.x, position.y, float(canvas.getTextWidth(id)),
                              float(canvas.getTextHeight(id))};
        line = canvasNumbers(box, 4);
    } else if (kind == 'L') {
        id = canvas.addLine(order);
        points = canvasRandomPoints(random, 1 + int(random() % 6), random() % 2);
        for (const vec3 &point : points)
            canvas.addLinePoint(id, point);
        canvas.setLineTransform(id, transform);
        line = canvasNumbers(&distance, 1) + " " + std::to_string(points.size());
    } else {
        id = canvas.addPolygon(order);
        points = canvasRandomPoints(random, 2 + int(random() % 8), random() % 4 != 0);
        for (const vec3 &point : points)
            canvas.addPolygonPoint(id, point);
        canvas.setPolygonTransform(id, transform);
        line = " " + std::to_string(points.size());
    }
    for (const vec3 &point : points)
        line += canvasNumbers(&point.x, 2);
    return std::string(1, kind) + " " + std::to_string(id) + " " + std::to_string(order) +
           canvasNumbers(transform.mat, 16) + line + "\n";
}

int canvasHit(const WidgetCanvas &canvas, char kind, int x, int y, float distance) {
    if (kind == 'T')
        return canvas.getTextIntersection(x, y);
    if (kind == 'L')
        return canvas.getLineIntersection(x, y, distance);
    return canvas.getPolygonIntersection(x, y);
}

} // namespace

/* Random transforms, texts, poly-lines (some crossing themselves) and polygons (star-shaped,
 * often not convex, and anywhere): each item alone is hit exactly where Shapely finds the point
 * in its box, within the distance of its LineString or inside the union of its fan triangles
 * (points within 1e-3 of an edge left out); among a dozen overlapping items of random orders
 * (negative ones and many equal) the one found follows the order rule.
 */
TEST_F(WidgetCanvasTest, HitTestsAgreeWithShapely) {
    std::mt19937 random(2031);
    const float distance = 3.5f;
    struct Query {
        char kind;
        int x, y;
        int alone; // the item's id when it is alone on the canvas, else -1
        int found;
    };
    std::vector<Query> queries;
    std::string input;
    auto block = [&](char kind, int items) {
        canvas.clearItems();
        const mat4 transform = canvasRandomTransform(random);
        canvas.setTransform(transform);
        input += "C" + canvasNumbers(transform.mat, 16) + "\n";
        for (int i = 0; i < items; i++) {
            const int order = items == 1 ? 0 : int(random() % 6) - 2;
            input += canvasRandomItem(canvas, kind, order, random, distance);
        }
        // Points over the item alone (a text's box lies right of and below its position),
        // or around the middle of many.
        const mat4 item = kind == 'T'   ? canvas.getTextTransform(0)
                          : kind == 'L' ? canvas.getLineTransform(0)
                                        : canvas.getPolygonTransform(0);
        const mat4 near = items == 1 ? transform * item : transform;
        std::uniform_real_distribution<float> across(-28.0f, kind == 'T' ? 60.0f : 28.0f),
            down(-28.0f, kind == 'T' ? 30.0f : 28.0f);
        for (int q = 0; q < 24; q++) {
            const vec3 at = near * vec3(across(random), down(random), 0.0f);
            const int x = int(std::lround(at.x)), y = int(std::lround(at.y));
            input += "Q " + std::to_string(x) + " " + std::to_string(y) + "\n";
            queries.push_back({kind, x, y, items == 1 ? 0 : -1,
                               canvasHit(canvas, kind, x, y, distance)});
        }
        input += "end\n";
    };
    for (char kind : {'T', 'L', 'P'}) {
        for (int i = 0; i < 40; i++)
            block(kind, 1);
        for (int i = 0; i < 15; i++)
            block(kind, 12);
    }
    ProcessResult result =
        runProgram({"/usr/bin/python3", VELORIN_SOURCE_DIR "/tests/gui/scripts/canvas_hits.py"},
                   {.input = input});
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream expected(result.output);
    std::map<std::string, int> counts;
    for (const Query &query : queries) {
        std::string flags, winner;
        ASSERT_TRUE(expected >> flags >> winner);
        const std::string where = std::string(1, query.kind) + " at " +
                                  std::to_string(query.x) + "," + std::to_string(query.y);
        if (query.alone >= 0) {
            if (flags == "-")
                continue;
            counts[std::string(1, query.kind) + flags]++;
            EXPECT_EQ(query.found == query.alone, flags == "1") << where;
        } else if (winner != "-") {
            counts[std::string(1, query.kind) + (winner == "-1" ? " none" : " some")]++;
            EXPECT_EQ(std::to_string(query.found), winner) << where << " " << flags;
        }
    }
    // Enough of every outcome to mean something.
    for (const char *outcome : {"T1", "T0", "L1", "L0", "P1", "P0", "T some", "L some",
                                "P some", "P none"})
        EXPECT_GE(counts[outcome], 40) << outcome;
}
