// Shapes, morph shapes and glyphs as the player reads them, and the tessellator that fills
// them: the records of the writer's DefineShape 1 to 4 and DefineMorphShape2 tags against
// yaswfp's, the record rules that matter one by one, the tessellator's cases as a table, and
// the coverage of single shapes against the exact outlines rasterised by numpy
// (tests/flash/shape_oracle.py).

#include "flash/FlashCharacterFont.h"
#include "flash/FlashCharacterMorph.h"
#include "flash/FlashCharacterShape.h"
#include "flash/FlashTessellator.h"
#include "tests/flash/RecordingMovie.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

// JSON of the records.

std::string jsonColor(const FlashColor &c) {
    std::ostringstream out;
    out << "[" << c.r << "," << c.g << "," << c.b << "," << c.a << "]";
    return out.str();
}

std::string jsonMatrix(const FlashMatrix &m) {
    std::ostringstream out;
    out.precision(9);
    out << "[" << m.scale_x << "," << m.scale_y << "," << m.rotate_skew_0 << "," << m.rotate_skew_1
        << "," << m.translate_x << "," << m.translate_y << "]";
    return out.str();
}

std::string jsonFill(const FlashFillStyle &s) {
    std::ostringstream out;
    out << "{\"type\":" << s.type << ",\"color\":" << jsonColor(s.color)
        << ",\"bitmap\":" << s.bitmapId << ",\"focal\":" << s.focalPoint
        << ",\"matrix\":" << jsonMatrix(s.matrix) << ",\"gradient\":[";
    for (int i = 0; i < s.gradient.size(); i++) {
        const FlashColor &c = s.gradient[i].color;
        out << (i ? "," : "") << "[" << s.gradient[i].ratio << "," << c.r << "," << c.g << ","
            << c.b << "," << c.a << "]";
    }
    return out.str() + "]}";
}

std::string jsonEdges(const Vector<FlashEdge> &edges) {
    std::ostringstream out;
    out << "[";
    for (int i = 0; i < edges.size(); i++) {
        const FlashEdge &e = edges[i];
        out << (i ? "," : "") << "[" << e.kind << "," << e.anchor.x << "," << e.anchor.y << ","
            << e.control.x << "," << e.control.y << "]";
    }
    return out.str() + "]";
}

std::string jsonShape(const FlashCharacterShape &shape) {
    std::ostringstream out;
    out << "{\"fills\":[";
    for (int i = 0; i < shape.getFillStyles().size(); i++)
        out << (i ? "," : "") << jsonFill(shape.getFillStyles()[i]);
    out << "],\"lines\":[";
    for (int i = 0; i < shape.getLineStyles().size(); i++) {
        const FlashLineStyle &l = shape.getLineStyles()[i];
        out << (i ? "," : "") << "{\"width\":" << l.width << ",\"caps\":[" << int(l.startCap) << ","
            << int(l.join) << "," << int(l.endCap)
            << "],\"fill\":" << (l.hasFill ? jsonFill(l.fill) : "null")
            << ",\"color\":" << jsonColor(l.color) << "}";
    }
    out << "],\"paths\":[";
    for (int i = 0; i < shape.getPaths().size(); i++) {
        const FlashPath &p = shape.getPaths()[i];
        out << (i ? "," : "") << "{\"line\":" << p.lineStyle << ",\"fill0\":" << p.fill0
            << ",\"fill1\":" << p.fill1 << ",\"edges\":" << jsonEdges(p.edges) << "}";
    }
    return out.str() + "]}";
}

std::string oracle(SwfFolder &folder, const std::vector<std::string> &args) {
    std::vector<std::string> command = {"/usr/bin/python3",
                                        SwfFolder::source("tests/flash/shape_oracle.py")};
    command.insert(command.end(), args.begin(), args.end());
    return folder.run(command);
}

class FlashShapeTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new SwfFolder("flash_shapes");
        oracle(*folder, {"write", folder->path("")});
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    static SwfFolder *folder;
    LogRecorder log;
};

SwfFolder *FlashShapeTest::folder = nullptr;

TEST_F(FlashShapeTest, RecordsEqualYaswfps) {
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder->path("records.swf").c_str()));
    std::string json = "{\"shapes\":{";
    for (int id = 1; id <= 4; id++) {
        FlashCharacter *character = movie.getCharacter(id);
        ASSERT_TRUE(character && character->getType() == FlashCharacter::TYPE_SHAPE) << id;
        json += (id > 1 ? ",\"" : "\"") + std::to_string(id) +
                "\":" + jsonShape(*static_cast<FlashCharacterShape *>(character));
    }
    FlashCharacter *character = movie.getCharacter(5);
    ASSERT_TRUE(character && character->getType() == FlashCharacter::TYPE_MORPH);
    Vector<FlashEdge> end;
    for (const FlashMorphPath &path : static_cast<FlashCharacterMorph *>(character)->getPaths())
        end.append(path.endEdges);
    json += "},\"morphs\":{\"5\":{\"end\":" + jsonEdges(end) + "}}}";
    folder->write("records.json", json);
    oracle(*folder, {"records", folder->path("records.json"), folder->path("records.swf")});
    EXPECT_EQ(log.errors + log.warnings, "");
}

TEST_F(FlashShapeTest, RecordRulesThatMatter) {
    // Raw style arrays after the bounds: (fills, lines, records) in the writer's terms, with
    // the count bytes written by hand where the writer would not.
    const char *const raw = R"(
def raw_shape(code, head, fill_bits, line_bits, records, version):
    bits = w.Bits()
    bits.value, bits.count = int.from_bytes(head, 'big'), len(head) * 8
    bits.ub(4, fill_bits).ub(4, line_bits)
    body = w.shape_records(bits, records, fill_bits, line_bits, version).bytes()
    return w.tag(code, w.u16(1) + w.rect(0, 100, 0, 100) + body, long=True)
)";
    struct Case {
        const char *name;
        std::string tag;
        // Checks on the character (a shape unless said).
        std::function<void(const FlashCharacterShape &)> check;
    };
    using S = const FlashCharacterShape &;
    const std::string sq = "w.rectangle_records(0, 0, 100, 100)";
    const Case cases[] = {
        {"extended_count_v1",
         "raw_shape(2, b'\\xff' + w.u16(2) + w.fill_style(w.solid((1, 2, 3)), 1) * 2 + w.u8(0), "
         "2, 0, [('style', {'move': (0, 0), 'fill1': 2}), ('line', 10, 0)], 1)",
         [](S s) {
             ASSERT_EQ(s.getFillStyles().size(), 2);
             ASSERT_EQ(s.getPaths().size(), 1);
             EXPECT_EQ(s.getPaths()[0].fill1, 1);
         }},
        {"continue_after_straight",
         "w.define_shape(1, (0, 100, 0, 100), [w.solid((0, 0, 0))], [w.Line(1)], "
         "[('style', {'move': (5, 6), 'fill1': 1}), ('line', 10, 0), ('style', {'line': 1}), "
         "('line', 0, 10), ('curve', 5, 5, 5, -5), ('style', {'fill1': 0}), ('line', 1, 1)])",
         [](S s) {
             ASSERT_EQ(s.getPaths().size(), 3);
             const FlashPath &second = s.getPaths()[1];
             ASSERT_EQ(second.edges.size(), 3);
             EXPECT_EQ(second.edges[0].kind, FlashEdge::KIND_STRAIGHT);
             EXPECT_EQ(second.edges[0].anchor.x, 15);
             EXPECT_EQ(second.edges[0].anchor.y, 6);
             EXPECT_EQ(second.lineStyle, 0);
             EXPECT_EQ(second.fill1, 0);
             // After a curve the next path starts at its anchor with a straight entry: a
             // curve there would draw a closing curve from the path's end.
             const FlashPath &third = s.getPaths()[2];
             FlashEdge pen;
             pen.anchor = pen.control = second.edges[2].anchor;
             EXPECT_TRUE(third.edges[0] == pen);
             EXPECT_EQ(third.fill1, -1);
         }},
        {"selectors_and_new_styles",
         "w.define_shape(1, (0, 100, 0, 100), [w.solid((1, 0, 0)), w.solid((2, 0, 0))], [], "
         "[('style', {'move': (0, 0), 'fill0': 0, 'fill1': 2}), ('line', 10, 0), "
         "('style', {'new': ([w.solid((3, 0, 0))], [w.Line(5)]), 'move': (0, 0)}), "
         "('style', {'fill0': 1, 'line': 1}), ('line', 0, 10)], version=3)",
         [](S s) {
             ASSERT_EQ(s.getFillStyles().size(), 3);
             ASSERT_EQ(s.getLineStyles().size(), 1);
             // The move of the new-styles record is committed as a path of its own by the
             // next style change.
             ASSERT_EQ(s.getPaths().size(), 3);
             EXPECT_EQ(s.getPaths()[0].fill0, -1);
             EXPECT_EQ(s.getPaths()[0].fill1, 1);
             EXPECT_EQ(s.getPaths()[1].edges.size(), 1);
             EXPECT_EQ(s.getPaths()[1].fill1, -1);
             EXPECT_EQ(s.getPaths()[2].fill0, 2);
             EXPECT_EQ(s.getPaths()[2].fill1, -1);
             EXPECT_EQ(s.getPaths()[2].lineStyle, 0);
             EXPECT_EQ(s.getFillStyles()[2].color.r, 3);
         }},
        {"solid_v3_alpha",
         "w.define_shape(1, (0, 100, 0, 100), [w.solid((1, 2, 3, 4))], [], " + sq + ", version=3)",
         [](S s) { EXPECT_TRUE(s.getFillStyles()[0].color == FlashColor(1, 2, 3, 4)); }},
        {"solid_v2_opaque",
         "w.define_shape(1, (0, 100, 0, 100), [w.solid((1, 2, 3))], [], " + sq + ", version=2)",
         [](S s) { EXPECT_TRUE(s.getFillStyles()[0].color == FlashColor(1, 2, 3, 255)); }},
        {"miter_join",
         "w.define_shape(1, (0, 100, 0, 100), [], [w.Line(9, (1, 2, 3, 4), join=2, "
         "miter=1.5)], w.rectangle_records(0, 0, 100, 100, fill1=None, line=1), version=4)",
         [](S s) {
             ASSERT_EQ(s.getLineStyles().size(), 1);
             EXPECT_EQ(s.getLineStyles()[0].join, 2);
             EXPECT_TRUE(s.getLineStyles()[0].color == FlashColor(1, 2, 3, 4));
             EXPECT_EQ(s.getPaths().size(), 1);
         }},
        {"focal_reads_its_point",
         "w.define_shape(1, (0, 100, 0, 100), [w.focal([(0, (1, 1, 1)), (255, (2, 2, 2))], "
         "-0.5), w.radial([(0, (3, 3, 3))])], [], " +
             sq + ", version=3)",
         [](S s) {
             ASSERT_EQ(s.getFillStyles().size(), 2);
             EXPECT_FLOAT_EQ(s.getFillStyles()[0].focalPoint, -0.5f);
             EXPECT_EQ(s.getFillStyles()[0].gradient.size(), 2);
             EXPECT_FLOAT_EQ(s.getFillStyles()[1].focalPoint, 0.0f);
             EXPECT_EQ(s.getFillStyles()[1].gradient.size(), 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        RecordingMovie movie;
        folder->python(std::string(raw) + "open('" + c.name + ".swf', 'wb').write(w.movie([" +
                       c.tag + ", w.show_frame(), w.end()], version=6))\n");
        ASSERT_TRUE(movie.load(folder->path(std::string(c.name) + ".swf").c_str()));
        FlashCharacter *character = movie.getCharacter(1);
        ASSERT_TRUE(character && character->getType() == FlashCharacter::TYPE_SHAPE);
        c.check(*static_cast<FlashCharacterShape *>(character));
        EXPECT_EQ(log.errors + log.warnings, "");
    }
}

// Morph shapes pair each start entry with the end entry after as many end edges as there were
// start edges before it: one contour pairs place by place, a style change without a move
// pairs the next path's first entry with the end edge that ended the path before, and start
// entries past a short end list pair with themselves.
TEST_F(FlashShapeTest, MorphEntriesPairWithTheirEndEdges) {
    folder->python(R"(
start = [('style', {'move': (0, 0), 'fill1': 1}), ('line', 100, 0), ('line', 0, 100),
         ('style', {'fill1': 0}), ('curve', -50, 0, -50, 0), ('line', 0, -100)]
end_shape = [('move', 10, 10), ('line', 190, 0), ('line', 0, 190), ('curve', -100, 0, -90, 0),
             ('line', 0, -190)]
tags = [w.define_morph_shape(1, (0, 100, 0, 100), (0, 200, 0, 200),
                             [w.morph_solid((1, 2, 3, 4), (5, 6, 7, 8))], [], start, end_shape)]
tags += [w.define_morph_shape(2, (0, 100, 0, 100), (0, 200, 0, 200),
                              [w.morph_solid((1, 2, 3, 4), (5, 6, 7, 8))], [], start,
                              end_shape[:2])]
open('morph.swf', 'wb').write(w.movie(tags + [w.show_frame(), w.end()], version=6))
)");
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder->path("morph.swf").c_str()));
    auto text = [](const Vector<FlashEdge> &edges) {
        std::string out;
        for (const FlashEdge &e : edges)
            out += std::to_string(e.kind) + ":" + std::to_string(e.anchor.x) + "," +
                   std::to_string(e.anchor.y) + " ";
        return out;
    };
    auto *morph = static_cast<FlashCharacterMorph *>(movie.getCharacter(1));
    ASSERT_TRUE(morph && morph->getType() == FlashCharacter::TYPE_MORPH);
    ASSERT_EQ(morph->getPaths().size(), 2);
    EXPECT_EQ(text(morph->getPaths()[0].startEdges), "0:0,0 0:100,0 0:100,100 ");
    EXPECT_EQ(text(morph->getPaths()[0].endEdges), "0:10,10 0:200,10 0:200,200 ");
    EXPECT_EQ(morph->getPaths()[0].fill1, 0);
    EXPECT_EQ(text(morph->getPaths()[1].startEdges), "0:100,100 1:0,100 0:0,0 ");
    EXPECT_EQ(text(morph->getPaths()[1].endEdges), "0:200,200 1:10,200 0:10,10 ");
    EXPECT_EQ(morph->getPaths()[1].fill1, -1);
    EXPECT_TRUE(morph->getStartBounds() == FlashRect(0, 100, 0, 100));
    EXPECT_TRUE(morph->getEndBounds() == FlashRect(0, 200, 0, 200));
    ASSERT_EQ(morph->getFillStyles().size(), 1);
    EXPECT_TRUE(morph->getFillStyles()[0].endColor == FlashColor(5, 6, 7, 8));
    auto *short_end = static_cast<FlashCharacterMorph *>(movie.getCharacter(2));
    ASSERT_TRUE(short_end && short_end->getType() == FlashCharacter::TYPE_MORPH);
    EXPECT_EQ(text(short_end->getPaths()[0].endEdges), "0:10,10 0:200,10 0:100,100 ");
    EXPECT_EQ(text(short_end->getPaths()[1].endEdges), "0:100,100 1:0,100 0:0,0 ");
    EXPECT_EQ(log.errors + log.warnings, "");
}

// Glyphs keep their raw fill selectors: 0 stays 0, a side that the tessellator fills.
TEST_F(FlashShapeTest, GlyphSelectorsStayRaw) {
    folder->python(R"(
glyphs = [[('style', {'move': (0, 0), 'fill0': 0}), ('line', 0, 100), ('line', 100, 0),
           ('line', -100, -100)],
          [('style', {'move': (0, 0), 'fill1': 1}), ('line', 100, 0), ('line', 0, 100),
           ('line', -100, -100)]]
open('glyphs.swf', 'wb').write(w.movie([w.tag(1000, b''.join(w.shape(g, 1, 0) for g in glyphs),
                                              long=True), w.end()], version=6))
)");
    RecordingMovie movie;
    FlashParser parser;
    ASSERT_TRUE(parser.load(folder->path("glyphs.swf").c_str()));
    FlashRect frame(parser);
    parser.readU16();
    parser.readU16();
    FlashTag tag;
    ASSERT_TRUE(parser.readTag(tag));
    auto *font = new FlashCharacterFont(&movie, 1);
    ASSERT_EQ(font->parse_glyphs(parser, 3), 1);
    EXPECT_EQ(parser.getOffset(), parser.getTagEnd());
    ASSERT_EQ(font->getNumGlyphs(), 3);
    ASSERT_EQ(font->getGlyph(0).paths.size(), 1);
    EXPECT_EQ(font->getGlyph(0).paths[0].fill0, 0);
    EXPECT_EQ(font->getGlyph(0).paths[0].fill1, -1);
    EXPECT_EQ(font->getGlyph(1).paths[0].fill0, -1);
    EXPECT_EQ(font->getGlyph(1).paths[0].fill1, 1);
    // The third glyph lies past the tag's data and stays empty.
    EXPECT_EQ(font->getGlyph(2).paths.size(), 0);
    FlashTessellator t;
    t.clear();
    const FlashGlyphPath &path = font->getGlyph(0).paths[0];
    t.addPath(path.edges, path.fill0, path.fill1, 20);
    ASSERT_EQ(t.triangulate(), 1);
    ASSERT_EQ(t.getNumBatches(), 1);
    EXPECT_EQ(t.getBatch(0).fill, 0);
    EXPECT_EQ(t.getBatch(0).indices.size(), 3);
}

// Tessellation.

Vector<FlashEdge> straightPath(std::initializer_list<ivec2> points) {
    Vector<FlashEdge> path;
    for (const ivec2 &p : points) {
        FlashEdge edge;
        edge.anchor = edge.control = p;
        path.append(edge);
    }
    return path;
}

Vector<FlashEdge> curvePath(ivec2 start, ivec2 control, ivec2 end) {
    Vector<FlashEdge> path = straightPath({start});
    FlashEdge curve;
    curve.kind = FlashEdge::KIND_CURVE;
    curve.control = control;
    curve.anchor = end;
    path.append(curve);
    return path;
}

// The batch's triangles as point triples "x,y x,y x,y;".
std::string triangles(const FlashFillBatch &batch) {
    std::string out;
    for (int i = 0; i + 2 < batch.indices.size(); i += 3) {
        for (int k = 0; k < 3; k++) {
            const ivec2 &p = batch.points[batch.indices[i + k]];
            out += std::to_string(p.x) + "," + std::to_string(p.y) + (k < 2 ? " " : ";");
        }
    }
    return out;
}

TEST(FlashTessellator, CasesThatMatter) {
    LogRecorder log;
    FlashTessellator t;
    // A square of straight edges: 5 points, 4 edges, one batch of 4 points and 2 triangles.
    t.clear();
    ASSERT_EQ(t.addPath(straightPath({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}), -1, 1, 20),
              1);
    EXPECT_EQ(t.getNumPoints(), 5);
    EXPECT_EQ(t.getNumEdges(), 4);
    ASSERT_EQ(t.triangulate(), 1);
    ASSERT_EQ(t.getNumBatches(), 1);
    EXPECT_EQ(t.getBatch(0).fill, 1);
    EXPECT_EQ(t.getBatch(0).points.size(), 4);
    EXPECT_EQ(t.getBatch(0).indices.size(), 6);

    // Flattening: a control point on the chord, or one twip off it, gives one segment for
    // tolerances 0 and 1 (squared tolerance 1); two twips off splits.
    struct Curve {
        ivec2 control;
        int tolerance;
        int points;
    };
    for (const Curve &c : {Curve{{50, 0}, 20, 2}, Curve{{50, 1}, 0, 2}, Curve{{50, 1}, 1, 2},
                           Curve{{50, 2}, 1, 3}, Curve{{50, 2}, 2, 2}}) {
        t.clear();
        t.addPath(curvePath({0, 0}, c.control, {100, 0}), -1, 1, c.tolerance);
        EXPECT_EQ(t.getNumPoints(), c.points) << c.control.y << " " << c.tolerance;
    }
    // One entry adds nothing; three points on one row fill nothing.
    t.clear();
    EXPECT_EQ(t.addPath(straightPath({{5, 5}}), -1, 1, 20), 0);
    EXPECT_EQ(t.getNumPoints(), 0);
    t.addPath(straightPath({{0, 0}, {10, 0}, {20, 0}, {0, 0}}), -1, 1, 20);
    EXPECT_EQ(t.triangulate(), 0);
    EXPECT_EQ(t.getNumBatches(), 0);

    // Two triangles sharing the diagonal of a square, fill 1 on one side and 2 on the other:
    // two batches; the degenerate triangle of each quad is dropped.
    t.clear();
    t.addPath(straightPath({{0, 0}, {100, 0}, {100, 100}}), -1, 1, 20);
    t.addPath(straightPath({{100, 100}, {0, 100}, {0, 0}}), -1, 2, 20);
    t.addPath(straightPath({{0, 0}, {100, 100}}), 1, 2, 20);
    ASSERT_EQ(t.triangulate(), 1);
    ASSERT_EQ(t.getNumBatches(), 2);
    for (int i = 0; i < 2; i++) {
        const FlashFillBatch &batch = t.getBatch(i);
        EXPECT_EQ(triangles(batch), batch.fill == 1 ? "0,0 100,100 100,0;" : "0,0 0,100 100,100;")
            << batch.fill;
    }

    // Edges crossing inside a band are not split: the quad joins their ends in the order of
    // their x at the band's top, then at its bottom.
    t.clear();
    t.addPath(straightPath({{0, 0}, {100, 100}}), 1, -1, 20);
    t.addPath(straightPath({{100, 0}, {0, 100}}), -1, 1, 20);
    t.addPath(straightPath({{0, 0}, {100, 0}}), -1, -1, 20);
    ASSERT_EQ(t.triangulate(), 1);
    ASSERT_EQ(t.getNumBatches(), 1);
    EXPECT_EQ(triangles(t.getBatch(0)), "0,0 100,100 100,0;100,0 100,100 0,100;");

    // 5,000 bands of one key: the first batch takes quads until it holds more than 16,384
    // points (4,097 quads), the next quad starts a new batch, which comes first.
    t.clear();
    Vector<FlashEdge> zigzag;
    std::vector<ivec2> corners;
    for (int k = 0; k <= 5000; k++)
        corners.push_back({100 + (k % 2) * 10, k * 10});
    zigzag = straightPath({{0, 0}});
    for (const ivec2 &p : corners) {
        FlashEdge edge;
        edge.anchor = edge.control = p;
        zigzag.append(edge);
    }
    FlashEdge back;
    back.anchor = back.control = ivec2(0, 50000);
    zigzag.append(back);
    zigzag.append(zigzag[0]);
    t.addPath(zigzag, -1, 1, 20);
    ASSERT_EQ(t.triangulate(), 1);
    ASSERT_EQ(t.getNumBatches(), 2);
    EXPECT_EQ(t.getBatch(0).indices.size(), 6 * (5000 - 4097));
    EXPECT_EQ(t.getBatch(1).indices.size(), 6 * 4097);

    // Curves of coordinates near 2^30 split into 2^16 segments each: past 2^20 points of
    // one use the rest are chords, with one error until the errors are reset.
    t.clear();
    Vector<FlashEdge> huge = straightPath({{-(1 << 30), 0}});
    for (int i = 0; i < 20; i++) {
        FlashEdge curve;
        curve.kind = FlashEdge::KIND_CURVE;
        curve.control = ivec2(0, i % 2 ? -(1 << 30) : 1 << 30);
        curve.anchor = ivec2(i % 2 ? -(1 << 30) : 1 << 30, 0);
        huge.append(curve);
    }
    t.addPath(huge, -1, 1, 1);
    t.addPath(huge, -1, 1, 1);
    EXPECT_LE(t.getNumPoints(), FlashTessellator::MAX_POINTS + 2 * 21 * 33);
    EXPECT_GE(t.getNumPoints(), FlashTessellator::MAX_POINTS);
    EXPECT_EQ(log.errors, "FlashTessellator::addPath(): too many points\n");
    t.resetErrors();
    t.addPath(huge, -1, 1, 1);
    EXPECT_EQ(log.errors, "FlashTessellator::addPath(): too many points\n"
                          "FlashTessellator::addPath(): too many points\n");
}

// Coverage: the batches of every single-shape fixture (and of a glyph read by the font's
// glyph loop) against the exact outlines.
TEST_F(FlashShapeTest, CoverageEqualsTheOutlines) {
    RecordingMovie movie;
    ASSERT_TRUE(movie.load(folder->path("coverage.swf").c_str()));
    std::ifstream names(folder->path("coverage.txt"));
    std::string json = "{";
    FlashTessellator t;
    auto add = [&](const std::string &name) {
        ASSERT_EQ(t.triangulate(), 1) << name;
        json += (json.size() > 1 ? ",\"" : "\"") + name + "\":[";
        bool first = true;
        for (int b = 0; b < t.getNumBatches(); b++) {
            const FlashFillBatch &batch = t.getBatch(b);
            for (int i = 0; i + 2 < batch.indices.size(); i += 3) {
                json += first ? "[" : ",[";
                first = false;
                for (int k = 0; k < 3; k++) {
                    const ivec2 &p = batch.points[batch.indices[i + k]];
                    json += std::to_string(p.x) + "," + std::to_string(p.y) + (k < 2 ? "," : "]");
                }
            }
        }
        json += "]";
    };
    std::string name;
    for (int id = 1; std::getline(names, name); id++) {
        FlashCharacter *character = movie.getCharacter(id);
        ASSERT_TRUE(character && character->getType() == FlashCharacter::TYPE_SHAPE) << name;
        t.clear();
        for (const FlashPath &path : static_cast<FlashCharacterShape *>(character)->getPaths())
            t.addPath(path.edges, path.fill0, path.fill1, 20);
        add(name);
    }
    FlashParser parser;
    ASSERT_TRUE(parser.load(folder->path("glyph.swf").c_str()));
    FlashRect frame(parser);
    parser.readFixed8();
    parser.readU16();
    FlashTag tag;
    ASSERT_TRUE(parser.readTag(tag));
    auto *font = new FlashCharacterFont(&movie, 1000);
    ASSERT_EQ(font->parse_glyphs(parser, 1), 1);
    ASSERT_EQ(font->getNumGlyphs(), 1);
    t.clear();
    for (const FlashGlyphPath &path : font->getGlyph(0).paths)
        t.addPath(path.edges, path.fill0, path.fill1, 20);
    add("glyph");
    folder->write("coverage.json", json + "}");
    oracle(*folder, {"coverage", folder->path("coverage.json")});
    EXPECT_EQ(log.errors + log.warnings, "");
}

} // namespace
