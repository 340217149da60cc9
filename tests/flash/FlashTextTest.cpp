// Fonts, static texts, edit texts and buttons as the player reads and draws them: the glyph
// runs of static texts, the lines of outline edit texts and their measures, the readers'
// failures, and the records, hits, bounds and actions of buttons. The drawn triangles are read
// from the fixed-function batch before it is flushed (movie pixels).

#include "flash/FlashCharacterButton.h"
#include "flash/FlashCharacterEdit.h"
#include "flash/FlashCharacterFont.h"
#include "flash/FlashCharacterSprite.h"
#include "flash/FlashCharacterText.h"
#include "flash/FlashContext.h"
#include "flash/FlashFrame.h"
#include "flash/FlashInstance.h"
#include "flash/FlashObjectButton.h"
#include "flash/FlashObjectEdit.h"
#include "flash/FlashVariable.h"
#include "gui/FontRich.h"
#include "math/Vec4.h"
#include "platform/Ffp.h"
#include "render/core/NULLFontTTF.h"
#include "tests/flash/RecordingMovie.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TextBox {
    float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f;
    int vertices = 0;
    void add(float x, float y) {
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
        vertices++;
    }
};

// Draws the character under an instance of the matrix and returns the vertices it added.
// The vertices of the open batch.
std::vector<std::pair<float, float>> batchPoints() {
    std::vector<std::pair<float, float>> points;
    int count = Ffp::isTriangles() ? Ffp::getNumVertices() : 0;
    const Ffp::Vertex *first = count ? Ffp::getVertex() - (count - 1) : nullptr;
    for (int i = 0; i < count; i++)
        points.emplace_back(first[i].position[0], first[i].position[1]);
    return points;
}

std::vector<std::pair<float, float>> drawText(Flash &movie, int id,
                                              const FlashMatrix &matrix = FlashMatrix(),
                                              const FlashRef<FlashObject> &parent = {}) {
    FlashInstance instance(1, id);
    instance.matrix = matrix;
    instance.parent = parent;
    instance.updateID();
    Vector<int> path;
    movie.flush();
    movie.getCharacter(id)->render(path, &instance);
    std::vector<std::pair<float, float>> points = batchPoints();
    movie.flush();
    return points;
}

TextBox boxOf(const std::vector<std::pair<float, float>> &points) {
    TextBox box;
    for (const auto &p : points)
        box.add(p.first, p.second);
    return box;
}

// The text lines' boxes, by the line each point's y falls on.
std::map<int, TextBox> linesOf(const std::vector<std::pair<float, float>> &points, float step) {
    std::map<int, TextBox> lines;
    for (const auto &p : points)
        lines[static_cast<int>(std::floor((p.second + step / 4) / step))].add(p.first, p.second);
    return lines;
}

// Font 1: DefineFont2 of a 1,024-unit square glyph for "A"; font 2: DefineFont3 of a
// 20,480-unit one; font 3: DefineFont2 with layout (advance 1,024, ascent 800, a kerning pair).
const char *TEXT_FONTS = R"(
def square(s):
    return w.rectangle_records(0, -s, s, 0)
fonts = [w.define_font2(1, 'one', [square(1024)], [65]),
         w.define_font2(2, 'three', [square(20480)], [65], version=3),
         w.define_font2(3, 'laid', [square(1024)], [65],
                        layout=(800, 200, 0, [1024], [(0, 1024, -1024, 0)], [(65, 65, -300)]))]
)";

struct RunCase {
    const char *name;
    const char *records;
    float xmin, xmax, ymin, ymax; // pixels; xmax < xmin: nothing drawn
};

// Height 400 twips: a glyph square is 20 pixels; advances are twips.
const RunCase RUN_CASES[] = {
    {"DefineFont2 glyph", "[{'font': 1, 'height': 400, 'glyphs': [(0, 600)]}]", 0, 20, -20, 0},
    {"DefineFont3 glyph, same size", "[{'font': 2, 'height': 400, 'glyphs': [(0, 600)]}]", 0, 20,
     -20, 0},
    {"second run in the first run's font",
     "[{'font': 1, 'height': 400, 'glyphs': [(0, 600)]}, "
     "{'glyphs': [(0, 600)]}]",
     0, 50, -20, 0},
    {"runs continue at the pen, y offset stays",
     "[{'font': 1, 'height': 400, 'y': 400, 'glyphs': [(0, 600)]}, {'glyphs': [(0, 0)]}]", 0, 50, 0,
     20},
    {"x offset restarts the pen",
     "[{'font': 1, 'height': 400, 'glyphs': [(0, 600)]}, {'x': 200, 'glyphs': [(0, 0)]}]", 0, 30,
     -20, 0},
    {"height 0 draws nothing and keeps x",
     "[{'font': 1, 'height': 0, 'glyphs': [(0, 600)]}, {'font': 1, 'height': 400, "
     "'glyphs': [(0, 0)]}]",
     0, 20, -20, 0},
    {"a font id that is no font draws nothing",
     "[{'font': 10, 'height': 400, 'glyphs': [(0, 600)]}, {'font': 1, 'height': 400, "
     "'glyphs': [(0, 0)]}]",
     0, 20, -20, 0},
    {"negative advance", "[{'font': 1, 'height': 400, 'glyphs': [(0, -600), (0, 0)]}]", -30, 20,
     -20, 0},
    {"index outside the font still advances",
     "[{'font': 1, 'height': 400, 'glyphs': [(5, 600), (0, 0)]}]", 30, 50, -20, 0},
    {"no runs", "[]", 1, 0, 0, 0},
    // 20,480 x 2^20 passes 32 bits: the glyph lands at 2^20 twips all the same.
    {"pen past 104,857 twips", "[{'font': 2, 'height': 400, 'glyphs': [(0, 1 << 20), (0, 0)]}]", 0,
     52428.8f + 20, -20, 0},
};

TEST(FlashText, StaticTextRunsAsDrawn) {
    SwfFolder folder("flash_text_runs");
    std::string code = TEXT_FONTS;
    code += "texts = []\n";
    for (const RunCase &c : RUN_CASES)
        code += "texts.append(w.define_text(10 + len(texts), (0, 2000, -400, 400), w.matrix(), " +
                std::string(c.records) + ", version=2))\n";
    code += "open('runs.swf', 'wb').write(w.movie([w.file_attributes()] + fonts + texts + "
            "[w.show_frame(), w.end()]))\n";
    folder.python(code);
    LogRecorder log;
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder.path("runs.swf").c_str()));
    movie.render(0, 0, 0);
    for (int i = 0; i < int(std::size(RUN_CASES)); i++) {
        const RunCase &c = RUN_CASES[i];
        FlashCharacter *text = movie.getCharacter(10 + i);
        ASSERT_TRUE(text && text->getType() == FlashCharacter::TYPE_TEXT) << c.name;
        TextBox box = boxOf(drawText(movie, 10 + i));
        if (c.xmax < c.xmin) {
            EXPECT_EQ(box.vertices, 0) << c.name;
            continue;
        }
        EXPECT_NEAR(box.xmin, c.xmin, 0.01f) << c.name;
        EXPECT_NEAR(box.xmax, c.xmax, 0.01f) << c.name;
        EXPECT_NEAR(box.ymin, c.ymin, 0.01f) << c.name;
        EXPECT_NEAR(box.ymax, c.ymax, 0.01f) << c.name;
    }
    // The bounds are the tag's box under the instance's matrix, never the text matrix's.
    FlashInstance instance(1, 10);
    instance.matrix.translate_x = 100;
    FlashRect bounds;
    movie.getCharacter(10)->getBounds(bounds, &instance);
    EXPECT_EQ(bounds.xmin, 100);
    EXPECT_EQ(bounds.xmax, 2100);
    EXPECT_EQ(movie.getCharacter(10)->hitTest(&instance, 150, 0), 0);
    EXPECT_EQ(log.errors + log.warnings, "");
}

TEST(FlashText, FontReadersAndTheirFailures) {
    SwfFolder folder("flash_text_fonts");
    folder.python(std::string(TEXT_FONTS) + R"(
def save(name, tags):
    open(name, 'wb').write(w.movie([w.file_attributes()] + tags + [w.show_frame(), w.end()]))
glyph = w.shape(w.rectangle_records(0, -1024, 1024, 0), 1, 0)
def font2(table_shift=0, count=1, tail=b''):
    body = w.u16(5) + w.u8(0x04) + w.u8(0) + w.u8(1) + b'x' + w.u16(count) + w.u16(4) + \
        w.u16(4 + len(glyph) + table_shift) + glyph + w.u16(65) + tail
    return w.tag(48, body, long=True)
save('fonts.swf', fonts + [w.define_font_info(1, 'Info', [66], italic=True, bold=True),
                           w.define_font_info(2, '\0x', [67], version=2),
                           w.tag(10, w.u16(6), long=True),
                           w.tag(10, w.u16(7) + w.u16(1), long=True),
                           w.define_font(8, [w.rectangle_records(0, -1024, 1024, 0)] * 2)])
save('short.swf', [font2(-1)])
save('long.swf', [font2(1)])
save('count.swf', [font2(0, 65535)])
save('info.swf', [w.define_font_info(9, 'none', [65])])
)");
    {
        LogRecorder log;
        RecordingMovie movie;
        ASSERT_TRUE(movie.load(folder.path("fonts.swf").c_str()));
        auto font = [&](int id) {
            FlashCharacter *c = movie.getCharacter(id);
            EXPECT_TRUE(c && c->getType() == FlashCharacter::TYPE_FONT) << id;
            return static_cast<FlashCharacterFont *>(c);
        };
        EXPECT_EQ(font(1)->getEmSquare(), 1024);
        EXPECT_EQ(font(2)->getEmSquare(), 20480);
        // The infos replace name, style and code table.
        EXPECT_STREQ(font(1)->getName().get(), "Info");
        EXPECT_EQ(font(1)->isItalic() + 2 * font(1)->isBold(), 3);
        EXPECT_EQ(font(1)->findGlyph('B'), 0);
        EXPECT_EQ(font(1)->findGlyph('A'), -1);
        EXPECT_STREQ(font(2)->getName().get(), "");
        EXPECT_EQ(font(2)->findGlyph('C'), 0);
        // Layout: advances, bounds and metrics; the kerning pair changes nothing.
        EXPECT_EQ(font(3)->getAscent(), 800);
        EXPECT_EQ(font(3)->getDescent(), 200);
        EXPECT_EQ(font(3)->getGlyph(0).advance, 1024);
        EXPECT_EQ(font(3)->getGlyph(0).bounds.ymin, -1024);
        const unsigned int line[] = {'A', 'A', 'x', 13, 'A', 0};
        EXPECT_EQ(font(3)->getLineAdvance(line), 2048);
        // DefineFont without data, and with a first offset below 2: no glyphs.
        EXPECT_EQ(font(6)->getNumGlyphs(), 0);
        EXPECT_EQ(font(7)->getNumGlyphs(), 0);
        EXPECT_EQ(font(8)->getNumGlyphs(), 2);
        EXPECT_EQ(font(8)->getGlyph(1).paths.size(), 1);
        EXPECT_EQ(log.errors + log.warnings, "");
    }
    for (const char *file : {"short.swf", "long.swf"}) {
        LogRecorder log;
        RecordingMovie movie;
        movie.load(folder.path(file).c_str());
        // Both positions, one byte apart.
        int expected = 0, actual = 0;
        ASSERT_EQ(sscanf(log.errors.c_str(),
                         "FlashCharacterFont::parse_font(): can't parse glyphs %d %d", &expected,
                         &actual),
                  2)
            << file << log.errors;
        EXPECT_EQ(expected - actual, file[0] == 's' ? -1 : 1) << file;
    }
    for (const char *file : {"count.swf", "info.swf"}) {
        LogRecorder log;
        RecordingMovie movie;
        movie.load(folder.path(file).c_str());
        if (file[0] == 'c')
            EXPECT_NE(
                log.errors.find("FlashCharacterFont::parse_font(): bad number of glyphs 65535\n"),
                std::string::npos)
                << log.errors;
        EXPECT_NE(log.errors.find("Flash::load(): can't parse"), std::string::npos)
            << file << log.errors;
    }
}

// Edit texts of font 3 (no device font: outlines), height 400 twips: a glyph is 20 pixels, the
// box 0..4000 twips wide with margins 100 and 200.
const char *EDIT_TEXTS = R"(
box = (0, 4000, 0, 2000)
def edit(i, align, text, **more):
    args = dict(text=text, font=3, height=400, layout=(align, 100, 200, 0, 40))
    args.update(more)
    return w.define_edit_text(20 + i, box, **args)
edits = [edit(0, 1, 'A\rAA\rAAA'), edit(1, 2, 'A\rAA\rAAA'), edit(2, 0, 'A\rAA'),
         edit(3, 3, 'A\rAA'), edit(4, 0, 'A?A'), edit(5, 0, 'AA'),
         edit(6, 0, 'AA', variable='v'), edit(7, 0, 'A'),
         edit(8, 0, '<p>A</p>', html=True), edit(9, 0, '<p>A</p>'),
         edit(10, 0, 'a\rb\rc', height=240), edit(11, 0, 'AA', height=0),
         edit(12, 0, 'A', font=1)]
open('edits.swf', 'wb').write(w.movie([w.file_attributes()] + fonts + edits +
                                      [w.show_frame(), w.end()]))
)";

TEST(FlashText, OutlineEditTextsAndTheirMeasures) {
    SwfFolder folder("flash_text_edits");
    folder.python(std::string(TEXT_FONTS) + EDIT_TEXTS);
    LogRecorder log;
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder.path("edits.swf").c_str()));
    movie.render(0, 0, 0);
    // Lines are 1,024 + 40 / (400 / 1024) units apart: 22 pixels (ascent 800 units: y from
    // -4.375 to 15.625 on the first).
    const float step = 1126 * 400.0f / 1024 / 20;
    auto lines = [&](int id) { return linesOf(drawText(movie, id, FlashMatrix()), step); };

    // Right: every line ends at the right margin (3,800 twips); centre: around 1,950 twips.
    for (int id : {20, 21}) {
        auto drawn = lines(id);
        ASSERT_EQ(drawn.size(), 3u) << id;
        int n = 1;
        for (const auto &[line, box] : drawn) {
            EXPECT_NEAR(box.xmax - box.xmin, 20.0f * n, 0.01f) << id;
            if (id == 20)
                EXPECT_NEAR(box.xmax, 190.0f, 0.01f) << id << " line " << line;
            else
                EXPECT_NEAR((box.xmin + box.xmax) / 2, 97.5f, 0.03f) << id << " line " << line;
            n++;
        }
    }
    auto left = drawText(movie, 22);
    ASSERT_FALSE(left.empty());
    // The left margin: 100 twips, 5 pixels.
    EXPECT_NEAR(boxOf(left).xmin, 5.0f, 0.01f);
    // Justify draws as left; a code without a glyph leaves no gap.
    EXPECT_EQ(drawText(movie, 23), left);
    EXPECT_EQ(drawText(movie, 24), drawText(movie, 25));

    // The variable's text, else the initial one; without a variable the object's text.
    FlashRef<FlashObject> root = movie.getRootObject();
    EXPECT_NEAR(boxOf(drawText(movie, 26, FlashMatrix(), root)).xmax, 45.0f, 0.4f);
    root->getContext()->setVariable("v", FlashVariable("AAA"));
    EXPECT_NEAR(boxOf(drawText(movie, 26, FlashMatrix(), root)).xmax, 65.0f, 0.4f);
    FlashInstance instance(1, 27);
    instance.updateID();
    FlashRef<FlashObject> object = movie.getObject(&instance);
    ASSERT_TRUE(object && object->getType() == FlashObject::TYPE_EDIT);
    object->setMember("text", FlashVariable("AA"));
    Vector<int> path;
    movie.flush();
    movie.getCharacter(27)->render(path, &instance);
    TextBox own = boxOf(batchPoints());
    movie.flush();
    EXPECT_NEAR(own.xmax, 45.0f, 0.4f);

    // HTML without a device font draws nothing; the same text without the flag does.
    EXPECT_TRUE(drawText(movie, 28).empty());
    EXPECT_FALSE(drawText(movie, 29).empty());
    // Height 0 or a flat matrix: nothing; a font without advances stacks its glyphs.
    EXPECT_TRUE(drawText(movie, 31).empty());
    FlashMatrix flat;
    flat.scale_y = 0.0f;
    EXPECT_TRUE(drawText(movie, 25, flat).empty());
    EXPECT_NEAR(boxOf(drawText(movie, 32)).xmax - boxOf(drawText(movie, 32)).xmin, 20.0f, 0.4f);

    // textWidth: the box less twice both margins; textHeight: the height per line.
    const struct {
        int id;
        const char *text;
        int width, height;
    } sizes[] = {
        {30, "a\rb\rc", 170, 36},
        {30, "abc", 170, 12},
        {31, "AA", 0, 0},
    };
    for (const auto &size : sizes) {
        FlashInstance placed(2, size.id);
        int width = -1, height = -1;
        static_cast<FlashCharacterEdit *>(movie.getCharacter(size.id))
            ->getTextSize(&placed, size.text, width, height);
        EXPECT_EQ(width, size.width) << size.id << size.text;
        EXPECT_EQ(height, size.height) << size.id << size.text;
    }
    // The object's textWidth and textHeight measure its text so.
    FlashInstance measured(3, 30);
    measured.updateID();
    FlashRef<FlashObject> measuring = movie.getObject(&measured);
    ASSERT_TRUE(measuring && measuring->getType() == FlashObject::TYPE_EDIT);
    FlashVariable text_width, text_height;
    measuring->getMember("textWidth", text_width);
    measuring->getMember("textHeight", text_height);
    EXPECT_EQ(text_width.getIntSafe(), 170);
    EXPECT_EQ(text_height.getIntSafe(), 36);
    // HTML without a device font is not measured.
    int width = -1, height = -1;
    FlashInstance html(2, 28);
    static_cast<FlashCharacterEdit *>(movie.getCharacter(28))
        ->getTextSize(&html, "<p>A</p>", width, height);
    EXPECT_EQ(width + height, -2);
    EXPECT_EQ(log.errors + log.warnings, "");
}

// Button 9: DefineButton of records at depths 3, 1, 2 (up, over and down) and a hit-only
// record at depth 4, with a scaling grid; button 10: DefineButton2 with actionOffset 0 and six
// bytes after its records.
const char *CLIP_BUTTON_SCRIPT = R"(
records = [w.button_record(7, 31, 3), w.button_record(7, 32, 1), w.button_record(7, 33, 2),
           w.button_record(8, 34, 4)]
button = w.define_button(9, records, b'\x07\x06\x00')
body = w.u16(10) + w.u8(0) + w.u16(0) + w.button_record(1, 31, 1, version=2, blend_mode=3) + \
    w.u8(0) + bytes(6)
tags = [w.file_attributes(), button, w.define_scaling_grid(9, (0, 100, 0, 100)),
        w.tag(34, body, long=True), w.place_object2(1, 9, matrix_bytes=w.matrix(translate=(400, 0))),
        w.show_frame(), w.end()]
open('buttons.swf', 'wb').write(w.movie(tags))
)";

TEST(FlashText, ButtonRecordsHitsBoundsAndActions) {
    SwfFolder folder("flash_text_buttons");
    folder.python(CLIP_BUTTON_SCRIPT);
    std::vector<std::string> events;
    LogRecorder log;
    RecordingMovie movie(&events);
    ASSERT_TRUE(movie.load(folder.path("buttons.swf").c_str()));
    for (int id = 31; id <= 34; id++)
        new RecordingCharacter(&movie, id, FlashRect(0, 200 * (id - 30), 0, 200));
    auto *button = static_cast<FlashCharacterButton *>(movie.getCharacter(9));
    ASSERT_TRUE(button && button->getType() == FlashCharacter::TYPE_BUTTON);
    // Sorted by depth; DefineButton's one action runs on release.
    ASSERT_EQ(button->getNumRecords(), 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(button->getRecord(i).placement->depth, i + 1);
    ASSERT_EQ(button->getNumActions(), 1);
    EXPECT_EQ(button->getButtonAction(0).conditions, 0x08);
    // Stop, Play and the End record.
    EXPECT_EQ(button->getAction(0)->getNumRecords(), 3);
    // The scaling grid is the button's.
    EXPECT_EQ(button->getGrid().xmax, 100);
    // actionOffset 0: no actions though bytes follow (the loop reports those).
    auto *offset0 = static_cast<FlashCharacterButton *>(movie.getCharacter(10));
    ASSERT_TRUE(offset0);
    EXPECT_EQ(offset0->getNumActions(), 0);
    EXPECT_EQ(offset0->getRecord(0).blend_mode, 3);
    EXPECT_EQ(log.errors, "FlashCharacterSprite::parseTags(): can't parse 34 tag 6\n");

    // Nothing draws before the first input pass; then the up records in depth order. The
    // hit-only record (id 34, depth 4) never draws but makes the button the mouse target.
    movie.render(5, 5, 0);
    auto renders = [&] {
        std::string out;
        for (const std::string &e : events)
            if (e.rfind("render", 0) == 0)
                out += e.substr(0, 9) + ";";
        events.clear();
        return out;
    };
    EXPECT_EQ(renders(), "");
    movie.update(0.1f);
    events.clear();
    movie.render(35, 5, 0);
    EXPECT_EQ(renders(), "render 32;render 33;render 31;");
    FlashRef<FlashObject> object =
        movie.getObject(movie.getRootSprite()->getFrame(0)->getInstance(1));
    EXPECT_EQ(movie.getMouseObject().get(), object.get());
    movie.render(65, 5, 0);
    EXPECT_FALSE(movie.getMouseObject());
    // Bounds of every record, hit-only ones too, under the instance's matrix (x + 20 pixels).
    FlashRect bounds;
    button->getBounds(bounds, movie.getRootSprite()->getFrame(0)->getInstance(1));
    EXPECT_EQ(bounds.xmin, 400);
    EXPECT_EQ(bounds.xmax, 400 + 800);
    // A clone copies the records and shares the action lists.
    auto *copy = static_cast<FlashCharacterButton *>(button->clone(500));
    ASSERT_TRUE(copy && movie.getCharacter(500) == copy);
    EXPECT_EQ(copy->getNumRecords(), 4);
    EXPECT_NE(copy->getRecord(0).placement, button->getRecord(0).placement);
    EXPECT_EQ(copy->getAction(0).get(), button->getAction(0).get());
}

// Device fonts: the movie's fonts are the DejaVu files of data/core/flash, measured by the
// null back end's TrueType font; the drawn lines are recorded.
class LineFont : public NULLFontTTF {
public:
    LineFont(const char *name, std::vector<std::string> *lines) : NULLFontTTF(name), lines(lines) {}
    void render(int x, int y, int size, const unsigned int *str) override {
        std::string text;
        for (const unsigned int *c = str; *c; c++)
            text += char(*c);
        lines->push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(size) +
                         " " + text);
    }

private:
    std::vector<std::string> *lines;
};

class DeviceFontMovie : public RecordingMovie {
public:
    Font *create_font(const char *name) override {
        files.push_back(name);
        return new LineFont(SwfFolder::source(std::string("data/core/flash/") + name).c_str(),
                            &lines);
    }
    std::vector<std::string> files;
    std::vector<std::string> lines;
};

TEST(FlashText, DeviceFontLinesAsPillowPlacesThem) {
    SwfFolder folder("flash_text_device");
    // Pillow's advances of the lines in DejaVu Sans at 20 pixels (the text height of 400
    // twips), one a line.
    std::string widths = folder.python(R"(
from PIL import ImageFont
glyph = w.rectangle_records(0, -1024, 1024, 0)
fonts = [w.define_font2(4 + i, '_sans', [glyph], [65], italic=i & 1, bold=i & 2) for i in range(4)]
texts = 'Hello\rWorld wide'
edits = [w.define_edit_text(40 + a, (0, 4000, 0, 2000), text=texts, font=4, height=400,
                            layout=(a, 100, 200, 0, 40)) for a in range(3)]
edits += [w.define_edit_text(43 + i, (0, 4000, 0, 2000), text='A', font=5 + i, height=400)
          for i in range(3)]
edits.append(w.define_edit_text(46, (0, 4000, 0, 2000), text='<p>Hello <b>World</b></p>',
                                font=4, height=400, html=True))
open('device.swf', 'wb').write(w.movie([w.file_attributes()] + fonts + edits +
                                       [w.show_frame(), w.end()]))
font = ImageFont.truetype('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', 20)
for line in texts.split('\r'):
    print(font.getlength(line))
)");
    std::istringstream in(widths);
    double pillow[2] = {0, 0};
    in >> pillow[0] >> pillow[1];
    ASSERT_GT(pillow[1], pillow[0]);
    LogRecorder log;
    DeviceFontMovie movie;
    ASSERT_TRUE(movie.load(folder.path("device.swf").c_str()));
    movie.render(0, 0, 0);
    // Left at the margin (5 pixels); right and centre shift by (box - width - 4) and half of
    // it, the box being 185 pixels; lines 20 + 2 pixels apart.
    for (int align = 0; align < 3; align++) {
        movie.lines.clear();
        EXPECT_TRUE(drawText(movie, 40 + align).empty());
        ASSERT_EQ(movie.lines.size(), 2u) << align;
        for (int line = 0; line < 2; line++) {
            int x = 0, y = 0, size = 0;
            ASSERT_EQ(sscanf(movie.lines[line].c_str(), "%d %d %d", &x, &y, &size), 3);
            int shift = static_cast<int>(185 - pillow[line] - 4);
            int expected = 5 + (align == 1 ? shift : align == 2 ? shift / 2 : 0);
            EXPECT_NEAR(x, expected, 1.0) << align << " " << movie.lines[line];
            EXPECT_EQ(y, 22 * line);
            EXPECT_EQ(size, 20);
        }
    }
    EXPECT_EQ(movie.lines[1].substr(movie.lines[1].size() - 10), "World wide");
    // Bold and italic pick their files.
    for (int id = 43; id <= 45; id++)
        drawText(movie, id);
    EXPECT_EQ(movie.files,
              (std::vector<std::string>{"sans.ttf", "sansi.ttf", "sansb.ttf", "sansib.ttf"}));
    // HTML measures as the rich-text layout sizes the same markup at the font height.
    const char *markup = "<p>Hello <b>World</b></p>";
    FlashInstance html(2, 46);
    int width = -1, height = -1;
    static_cast<FlashCharacterEdit *>(movie.getCharacter(46))
        ->getTextSize(&html, markup, width, height);
    Font *sans = movie.getFont("_sans", 0, 0);
    struct SansManager : FontManagerBase {
        Font *font = nullptr;
        Font *getFont(const char *) override { return font; }
    } manager;
    manager.font = sans;
    FontRich rich(&manager);
    int rich_width = 4000 / 20, rich_height = 2000 / 20;
    rich.parse(sans, 20, 1.0f, 1, vec4(1.0f, 1.0f, 1.0f, 1.0f), markup, rich_width, rich_height);
    EXPECT_EQ(width, rich_width);
    EXPECT_EQ(height, rich_height);
    EXPECT_GT(width, 0);
    movie.lines.clear();
    drawText(movie, 46);
    EXPECT_FALSE(movie.lines.empty());
    EXPECT_EQ(log.errors + log.warnings, "");
}

} // namespace
