// Drawing with the fonts' shared loops: a glyph page that cannot be made leaves the packing as
// it was, so no later glyph lands on an earlier one; colour sequences colour the glyph quads
// (an unknown or overlong code is logged and keeps the colour); a bitmap font's outline shadow
// lies outline cells right and down, scaled.

#include "gui/FontTTFFace.h"
#include "gui/FontTextureGlyphs.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A glyph cache whose pages are numbers; the next page can be made to fail.
class DrawingGlyphs : public FontTTFGlyphs {
public:
    using FontTTFGlyphs::FontTTFGlyphs;

    void release_textures() override {}
    void render_string(int x, int y, const unsigned char *color, const unsigned int *str) override {
        draw_string(x, y, color, str, "DrawingGlyphs: unknown color code %d\n");
    }
    void render_string(int x, int y, const unsigned char *color, const char *str) override {
        draw_string(x, y, color, str, "DrawingGlyphs: unknown color code %d\n");
    }
    int create_texture() override {
        if (fail_pages)
            return 0;
        pages++;
        return 1;
    }
    int render_glyph(int width, int height, const unsigned char *) override {
        if (width && height)
            writes.emplace_back(pages - 1, getPenX(), getPenY());
        return pages - 1;
    }

    bool fail_pages = false;
    int pages = 0;
    // Page, x, y of every glyph written.
    std::vector<std::tuple<int, int, int>> writes;

protected:
    void bind_texture(int) override {}
};

class DrawingFace : public FontTTFFace {
public:
    DrawingFace() : FontTTFFace(TEST_TTF_FONT) {}
    DrawingGlyphs *glyphs(int size) { return static_cast<DrawingGlyphs *>(get_glyphs(size)); }

protected:
    FontTTFGlyphs *create_glyphs(int size) override { return new DrawingGlyphs(getFace(), size); }
};

TEST(FontDrawing, AFailedPageLeavesThePackingAsItWas) {
    DrawingFace face;
    DrawingGlyphs *cache = face.glyphs(14);
    ASSERT_NE(cache, nullptr);
    // Fill the first page; every further page fails until allowed again.
    unsigned int code = 33;
    for (; cache->pages < 2 && code < 0x500; code++) {
        if (cache->pages == 1)
            cache->fail_pages = true;
        if (cache->get_glyph(code) == nullptr && cache->fail_pages)
            break;
    }
    ASSERT_TRUE(cache->fail_pages) << "the first page never filled";
    ASSERT_EQ(cache->get_glyph(code), nullptr) << "tried again while pages fail";
    cache->fail_pages = false;
    const FontTTFGlyph *glyph = cache->get_glyph(code);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->texture, 1);
    EXPECT_EQ(glyph->texture_x, FontTTFGlyphs::BORDER);
    EXPECT_EQ(glyph->texture_y, FontTTFGlyphs::BORDER);
    std::set<std::tuple<int, int, int>> places(cache->writes.begin(), cache->writes.end());
    EXPECT_EQ(places.size(), cache->writes.size()) << "a glyph written over another";
}

TEST(FontDrawing, ColourSequencesColourTheGlyphQuads) {
    LogRecorder log;
    RecordingFfp ffp;
    DrawingFace face;
    const unsigned char color[4] = {10, 20, 30, 200};
    face.render(0, 0, 14, color, "\x1b[31mA\x1b[0mB\x1b[1;32mC\x1b[99999999999999mD\x1b[36mE");
    std::vector<std::vector<int>> colours;
    for (const RecordingFfp::Batch &batch : ffp.batches) {
        for (size_t i = 0; i < batch.vertices.size(); i += 4) {
            const unsigned char *c = batch.vertices[i].color;
            colours.push_back({c[0], c[1], c[2], c[3]});
        }
    }
    EXPECT_EQ(colours, (std::vector<std::vector<int>>{{255, 0, 0, 200},
                                                      {10, 20, 30, 200},
                                                      {10, 20, 30, 200},
                                                      {10, 20, 30, 200},
                                                      {0, 255, 255, 200}}));
    EXPECT_TRUE(log.hasError("DrawingGlyphs: unknown color code 1\n"));
    EXPECT_TRUE(log.hasError("DrawingGlyphs: unknown color code 2147483647\n"));
}

TEST(FontDrawing, ABitmapShadowLiesOutlineCellsRightAndDownScaled) {
    Image image;
    image.create2D(256, 128, Image::IMAGE_FORMAT_R8);
    const int x0 = ('A' % 16) * 16, y0 = ('A' / 16) * 16;
    for (int y = 0; y < 16; y++)
        image.getPixels(0)[(y0 + y) * 256 + x0 + 5] = 255;
    const std::string path = testing::TempDir() + "font_drawing_bitmap.png";
    ASSERT_TRUE(image.save(path.c_str()));
    FontTextureGlyphs glyphs(path.c_str());
    glyphs.setOutline(1);
    RecordingFfp ffp;
    const unsigned char color[4] = {255, 255, 255, 99};
    glyphs.render_string(10, 20, 2.0f, color, "A");
    ASSERT_EQ(ffp.batches.size(), 1u);
    const std::vector<Ffp::Vertex> &v = ffp.batches[0].vertices;
    ASSERT_EQ(v.size(), 8u);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(v[i].position[0] - v[i + 4].position[0], 2.0f);
        EXPECT_EQ(v[i].position[1] - v[i + 4].position[1], 2.0f);
        EXPECT_EQ(std::vector<int>(v[i].color, v[i].color + 4), (std::vector<int>{0, 0, 0, 99}));
    }
    // The ink column, two pixels wide at scale 2, from a quarter cell below y.
    EXPECT_EQ(v[4].position[0], 10.0f);
    EXPECT_EQ(v[5].position[0], 12.0f);
    EXPECT_EQ(v[7].position[1], 20.0f + 2.0f * 4.0f);
}

} // namespace
