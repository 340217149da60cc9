// The script classes WidgetSprite and WidgetCanvas over a Gui of the null back end: every
// set/get pair of their rows round-trips (generated from the block), the fields of new layers
// and items, the 8- and 16-bit fields, ids and positions, texture coordinates following their
// points; layers, ids, positions and point indices that name nothing refused; textures shared by
// name and rewritten in place, their sizes against ImageMagick's identify; the mouse sprite
// deleted while set; and the hit tests of random canvases against a model built on shapely.

#include "bindings/gui/GuiInterpreter.h"
#include "gui/WidgetCanvas.h"
#include "gui/WidgetSprite.h"
#include "tests/bindings/ModuleBlock.h"
#include "tests/bindings/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using SpriteClasses = GuiFixture;

// The script text of a value of each type a pair carries, two of them, and a neutral one.
const std::map<std::string, std::vector<std::string>> SPRITE_VALUES = {
    {"int", {"37", "-2"}},
    {"vec3", {"vec3(1.5f,-2.0f,3.25f)", "vec3(0.0f,4.0f,0.5f)"}},
    {"vec4", {"vec4(0.25f,0.5f,0.75f,1.0f)", "vec4(1.0f,0.0f,0.0f,0.5f)"}},
    {"mat4", {"translate(1.0f,2.0f,3.0f)", "rotateZ(30.0f)"}},
    {"string", {"\"first.png\"", "\"second.png\""}},
};

// The rows of one class in the block: "T name(A,B)" without the tab and the semicolon.
std::vector<std::string> spriteClassRows(const std::vector<std::string> &block,
                                         const std::string &cls) {
    std::vector<std::string> rows;
    bool inside = false;
    for (const std::string &line : block) {
        if (line.rfind("class ", 0) == 0 && line.back() == '{')
            inside = line.rfind("class " + cls + " ", 0) == 0;
        else if (line == "};")
            inside = false;
        else if (inside && line[0] == '\t')
            rows.push_back(line.substr(1, line.size() - 2));
    }
    return rows;
}

/* Every pair "void setX(K...,T)" with "T getX(K...)" or "int isX(K...)", where K is the int
 * naming a layer or an item, sets each value on the second layer or item and reads it back,
 * the first keeping its own: generated from the block, so a row bound to the wrong member
 * shows.
 */
TEST_F(SpriteClasses, EverySetGetPairRoundTrips) {
    for (const char *name : {"first.png", "second.png"}) {
        ProcessResult made = runProgram({"convert", "-size", "3x2", "xc:red", name});
        ASSERT_EQ(made.status, 0) << made.output;
    }
    std::vector<std::string> block = moduleBlockOf(
        [](EngineInterpreterOwner *owner) { return std::make_unique<GuiInterpreter>(owner); });
    struct Kind {
        const char *cls;
        const char *make;            // makes w and the int k it names, and j, another
        std::set<std::string> keyed; // the name prefixes whose rows take k first
    };
    const Kind kinds[] = {
        {"WidgetSprite",
         "WidgetSprite w = new WidgetSprite(engine.getGui()); int j = w.addLayer(); "
         "int k = w.addLayer();",
         {"Layer"}},
        {"WidgetCanvas",
         "WidgetCanvas w = new WidgetCanvas(engine.getGui()); int j = -1; int k = -1; "
         "if (\"%s\" == \"Text\") { j = w.addText(); k = w.addText(); }\n"
         "if (\"%s\" == \"Line\") { j = w.addLine(); k = w.addLine(); }\n"
         "if (\"%s\" == \"Polygon\") { j = w.addPolygon(); k = w.addPolygon(); }",
         {"Text", "Line", "Polygon"}},
    };
    int pairs = 0;
    std::vector<std::string> found;
    for (const Kind &kind : kinds) {
        std::vector<std::string> rows = spriteClassRows(block, kind.cls);
        std::set<std::string> have(rows.begin(), rows.end());
        for (const std::string &row : rows) {
            if (row.rfind("void set", 0) != 0)
                continue;
            std::string name = row.substr(8, row.find('(') - 8);
            std::string args = row.substr(row.find('(') + 1, row.find(')') - row.find('(') - 1);
            std::string prefix;
            for (const std::string &p : kind.keyed) {
                if (name.rfind(p, 0) == 0 && name.size() > p.size() && isupper(name[p.size()]))
                    prefix = p; // "TextSize", never "Texture"
            }
            std::string type = prefix.empty() ? args : args.substr(args.find(',') + 1);
            std::string key = prefix.empty() ? "" : "int";
            std::string getter;
            for (const char *get : {"get", "is"}) {
                if (have.count(type + " " + get + name + "(" + key + ")"))
                    getter = get + name;
            }
            if (getter.empty() || !SPRITE_VALUES.count(type) || type.find(',') != std::string::npos)
                continue;
            pairs++;
            found.push_back(name);
            SCOPED_TRACE(std::string(kind.cls) + "." + name);
            char make[512];
            snprintf(make, sizeof(make), kind.make, prefix.c_str(), prefix.c_str(), prefix.c_str());
            const std::string k = prefix.empty() ? "" : "k, ";
            const std::string j = prefix.empty() ? "" : "j";
            const std::string kk = prefix.empty() ? "" : "k";
            std::string first = call(std::string(make) + " " + type + " r = w." + getter + "(" +
                                     kk + "); delete w; return r;");
            for (const std::string &value : SPRITE_VALUES.at(type)) {
                std::string expected = call(type + " r = " + value + "; return r;");
                EXPECT_EQ(call(std::string(make) + " w.set" + name + "(" + k + value + "); " +
                               type + " r = w." + getter + "(" + kk + "); delete w; return r;"),
                          expected)
                    << value;
                if (!prefix.empty()) {
                    EXPECT_EQ(call(std::string(make) + " w.set" + name + "(" + k + value + "); " +
                                   type + " r = w." + getter + "(" + j + "); delete w; return r;"),
                              first)
                        << "the other keeps its own";
                }
            }
        }
    }
    EXPECT_EQ(pairs, 13 + 18) << testing::PrintToString(found);
    EXPECT_EQ(gui->getNumWidgets(), 1);
}

// The fields of new layers and items, what the narrow fields keep, ids, positions and points.
TEST_F(SpriteClasses, NewFieldsNarrowFieldsIdsAndPoints) {
    const std::string sprite = "WidgetSprite s = new WidgetSprite(engine.getGui());\n";
    const std::string canvas = "WidgetCanvas c = new WidgetCanvas(engine.getGui());\n";
    struct Case {
        std::string body;
        const char *expected;
    } cases[] = {
        // a sprite of the Gui alone: one layer without a texture
        {sprite + "return s.getNumLayers() * 100 + s.getLayerWidth(0) * 10 + "
                  "strlen(s.getTexture());",
         "int: 100"},
        {sprite + "int a = s.addLayer(); int b = s.addLayer(); s.setLayerColor(2, vec4(0.5f));\n"
                  "s.removeLayer(1); vec4 moved = s.getLayerColor(1);\n"
                  "return string(a) + b + s.getNumLayers() + moved.x;",
         "string: \"1220.5\""},
        {sprite + "int l = s.addLayer(); return string(s.getLayerColor(l)) + \" \" + "
                  "s.getLayerTexCoord(l) + \" \" + (s.getLayerTransform(l) == mat4_identity) + "
                  "s.isLayerEnabled(l) + s.getLayerWrapRepeat(l) + \" \" + "
                  "s.getLayerBufferMask(l) + s.getLayerBlendSrcFunc(l) + "
                  "s.getLayerBlendDestFunc(l);",
         "string: \"1 1 1 1 0 0 1 1 110 1556\""},
        {sprite + "s.setColor(vec4(0.25f)); vec4 a = s.getLayerColor(0);\n"
                  "s.setLayerTexCoord(0, vec4(0.5f)); vec4 t = s.getTexCoord(); "
                  "return string(a.x) + t.y;",
         "string: \"0.250.5\""},
        {sprite + "s.setLayerBlendFunc(0, 256, 255); s.setLayerEnabled(0, 256);\n"
                  "s.setBufferMask(255); return string(s.getBlendSrcFunc()) + \" \" + "
                  "s.getBlendDestFunc() + \" \" + s.isLayerEnabled(0) + \" \" + s.getBufferMask();",
         "string: \"0 -1 0 -1\""},
        // a canvas: one counter for the three kinds, restarted by clear
        {canvas + "int t = c.addText(); int l = c.addLine(); int p = c.addPolygon(4);\n"
                  "string r = string(t) + l + p + c.getTextOrder(t) + c.getPolygonOrder(p);\n"
                  "c.clear(); return r + c.addLine(2) + c.getNumTexts() + c.getLineOrder(0);",
         "string: \"01204002\""},
        {canvas + "int a = c.addText(); int b = c.addText(); int d = c.addText();\n"
                  "c.removeText(a); return string(c.getNumTexts()) + c.getText(0) + c.getText(1);",
         "string: \"212\""},
        {canvas + "c.setFontSize(21); int t = c.addText(); return string(c.getTextColor(t)) + "
                  "\" \" + c.getTextPosition(t) + \" \" + "
                  "(c.getTextTransform(t) == mat4_identity) + c.getTextSize(t) + "
                  "c.getTextOutline(t) + c.getTextWidth(t) + c.getTextHeight(t);",
         "string: \"1 1 1 1 0 0 0 121000\""},
        {canvas + "int t = c.addText(); c.setTextOutline(t, 256); int o = c.getTextOutline(t);\n"
                  "c.setTextSize(t, 65536); int z = c.getTextSize(t); c.setTextSize(t, 65535);\n"
                  "int p = c.addPolygon(); c.setPolygonBlendFunc(p, 255, 256);\n"
                  "c.setPolygonWrapRepeat(p, 511);\n"
                  "return string(o) + z + c.getTextSize(t) + c.getPolygonBlendSrcFunc(p) + "
                  "c.getPolygonBlendDestFunc(p) + c.getPolygonWrapRepeat(p);",
         "string: \"00-1-10-1\""},
        {canvas + "int t = c.addText(); c.setTextText(t, \"Wide text\");\n"
                  "int w = c.getTextWidth(t); c.setTextText(t, 0);\n"
                  "return string(w > 0) + c.getTextWidth(t) + strlen(c.getTextText(t));",
         "string: \"100\""},
        // hit tests: a line of one point, a distance of exactly the argument, orders and ids
        {canvas + "int a = c.addLine(); c.addLinePoint(a, vec3(0, 0, 0));\n"
                  "int r = c.getLineIntersection(0, 0, 5.0f); int l = c.addLine();\n"
                  "c.addLinePoint(l, vec3(0, 0, 0)); c.addLinePoint(l, vec3(10, 0, 0));\n"
                  "return string(r) + \" \" + c.getLineIntersection(5, 3, 3.0f) + \" \" + "
                  "c.getLineIntersection(5, 3, 3.01f);",
         "string: \"-1 -1 1\""},
        {canvas +
             "for (int i = 0; i < 4; i++) { int p = c.addPolygon(i == 3 ? -1 : i);\n"
             "c.addPolygonPoint(p, vec3(i * 2, 0, 0)); c.addPolygonPoint(p, vec3(i * 2 + 8, 0, "
             "0));\n"
             "c.addPolygonPoint(p, vec3(i * 2 + 8, 8, 0)); c.addPolygonPoint(p, vec3(i * 2, 8, "
             "0)); }\n"
             "string r = string(c.getPolygonIntersection(1, 4)) + c.getPolygonIntersection(3, 4) + "
             "c.getPolygonIntersection(5, 4) + c.getPolygonIntersection(13, 4);\n"
             "c.setPolygonOrder(2, 1); r += c.getPolygonIntersection(5, 4);\n"
             "c.setPolygonOrder(0, 3); return r + c.getPolygonIntersection(5, 4);",
         "string: \"012-120\""},
        // points and their texture coordinates
        {canvas + "int p = c.addPolygon();\n"
                  "string r = string(c.addPolygonPoint(p, vec3(1, 0, 0))) + "
                  "c.addPolygonPoint(p, vec3(2, 0, 0)) + c.addPolygonPoint(p, vec3(3, 0, 0));\n"
                  "c.setPolygonTexCoord(p, vec3(0.5f, 0.25f, 0)); r += \" \" + "
                  "c.getPolygonTexCoord(p, 0) + \" \" + c.getPolygonTexCoord(p, 1) + \" \" + "
                  "c.getPolygonTexCoord(p, 2);\nc.removePolygonPoint(p, 0); "
                  "vec3 q = c.getPolygonPoint(p, 0); vec3 u = c.getPolygonTexCoord(p, 0);\n"
                  "return r + \" \" + c.getNumPolygonPoints(p) + q.x + u.x;",
         "string: \"012 0 0 0 0 0 0 0.5 0.25 0 220\""},
        {canvas +
             "int p = c.addPolygon(); c.addPolygonPoint(p, vec3(1, 0, 0));\n"
             "c.addPolygonPoint(p, vec3(2, 0, 0)); c.setPolygonTexCoord(p, vec3(0.5f, 0.25f, 0));\n"
             "c.removePolygonPoint(p, 0); vec3 u = c.getPolygonTexCoord(p, 0);\n"
             "vec3 q = c.getPolygonPoint(p, 0); return string(u) + \" \" + q.x;",
         "string: \"0.5 0.25 0 2\""},
        {canvas + "int l = c.addLine(); c.addLinePoint(l, vec3(1, 2, 3)); "
                  "c.addLinePoint(l, vec3(4, 5, 6));\nc.removeLinePoint(l, 0); "
                  "string r = string(c.getNumLinePoints(l)) + c.getLinePoint(l, 0);\n"
                  "c.clearLinePoints(l); return r + c.getNumLinePoints(l);",
         "string: \"14 5 60\""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(call(c.body), c.expected) << c.body;
        script->clear();
    }
    EXPECT_EQ(gui->getNumWidgets(), 1);
}

// Layers, ids, positions and point indices the widget does not hold are the script's errors,
// also every layer-0 row once layer 0 is gone.
TEST_F(SpriteClasses, IndicesThatNameNothingAreRefused) {
    struct Case {
        const char *statement;
        const char *error;
    } cases[] = {
        {"s.getLayerColor(1)", "WidgetSprite::getLayerColor(): bad layer 1\n"},
        {"s.setLayerTexture(-1, \"a.png\")", "WidgetSprite::setLayerTexture(): bad layer -1\n"},
        {"s.removeLayer(1)", "WidgetSprite::removeLayer(): bad layer 1\n"},
        {"s.getLayerImage(5)", "WidgetSprite::getLayerImage(): bad layer 5\n"},
        {"s.setLayerImage(1, image)", "WidgetSprite::setLayerImage(): bad layer 1\n"},
        {"s.setLayerImage(0, 0)", "WidgetSprite::setLayerImage(): image is NULL\n"},
        {"s.removeLayer(0); s.setColor(vec4(1))", "WidgetSprite::setColor(): bad layer 0\n"},
        {"s.removeLayer(0); s.getTransform()", "WidgetSprite::getTransform(): bad layer 0\n"},
        {"s.removeLayer(0); s.setImage(image)", "WidgetSprite::setImage(): bad layer 0\n"},
        {"s.removeLayer(0); s.getImage()", "WidgetSprite::getImage(): bad layer 0\n"},
        {"s.removeLayer(0); s.getTexture()", "WidgetSprite::getTexture(): bad layer 0\n"},
        {"s.removeLayer(0); s.getNumLayers(); s.getLayerWidth(0)",
         "WidgetSprite::getLayerWidth(): bad layer 0\n"},
        {"c.setTextText(9, \"x\")", "WidgetCanvas::setTextText(): bad text 9\n"},
        {"c.getTextOrder(l)", "WidgetCanvas::getTextOrder(): bad text 1\n"},
        {"c.removeText(t); c.getTextWidth(t)", "WidgetCanvas::getTextWidth(): bad text 0\n"},
        {"c.setLineColor(p, vec4(1))", "WidgetCanvas::setLineColor(): bad line 2\n"},
        {"c.getPolygonImage(t)", "WidgetCanvas::getPolygonImage(): bad polygon 0\n"},
        {"c.clear(); c.getPolygonOrder(p)", "WidgetCanvas::getPolygonOrder(): bad polygon 2\n"},
        {"c.getText(1)", "WidgetCanvas::getText(): bad text number 1\n"},
        {"c.getLine(-1)", "WidgetCanvas::getLine(): bad line number -1\n"},
        {"c.getPolygon(1)", "WidgetCanvas::getPolygon(): bad polygon number 1\n"},
        {"c.getLinePoint(l, 2)", "WidgetCanvas::getLinePoint(): bad point 2\n"},
        {"c.removeLinePoint(l, -1)", "WidgetCanvas::removeLinePoint(): bad point -1\n"},
        {"c.getLinePoint(9, 0)", "WidgetCanvas::getLinePoint(): bad line 9\n"},
        {"c.getPolygonPoint(p, 0)", "WidgetCanvas::getPolygonPoint(): bad point 0\n"},
        {"c.removePolygonPoint(p, 0)", "WidgetCanvas::removePolygonPoint(): bad point 0\n"},
        {"c.getPolygonTexCoord(p, 0)", "WidgetCanvas::getPolygonTexCoord(): bad point 0\n"},
        {"c.setPolygonTexCoord(p, vec3(1))",
         "WidgetCanvas::setPolygonTexCoord(): polygon 2 has no points\n"},
        {"c.setPolygonTexCoord(7, vec3(1))", "WidgetCanvas::setPolygonTexCoord(): bad polygon 7\n"},
        {"c.setPolygonImage(p, 0)", "WidgetCanvas::setPolygonImage(): image is NULL\n"},
        {"c.setImage(0)", "WidgetCanvas::setImage(): image is NULL\n"},
    };
    for (const Case &c : cases) {
        std::string body =
            "WidgetSprite s = new WidgetSprite(engine.getGui());\n"
            "WidgetCanvas c = new WidgetCanvas(engine.getGui());\n"
            "int t = c.addText(); int l = c.addLine(); int p = c.addPolygon();\n"
            "c.addLinePoint(l, vec3(0)); c.addLinePoint(l, vec3(1));\n"
            "Image image = new Image(); image.create2D(2, 2, IMAGE_FORMAT_RGBA8);\n" +
            std::string(c.statement) + "; return 1;";
        EXPECT_EQ(call(body), std::string("error: ") + c.error) << c.statement;
        script->clear();
        EXPECT_EQ(gui->getNumWidgets(), 1);
    }
}

// Textures through the Gui's table: a layer's image rewritten in place, a file's texture shared by
// name and never rewritten by a layer that named it before, sizes as identify reads the files,
// and a null Image value for a layer, a canvas or a polygon without a texture.
TEST_F(SpriteClasses, TexturesAreSharedByNameAndRewrittenInPlace) {
    for (const char *size : {"5x3", "16x9"}) {
        ProcessResult made = runProgram({"convert", "-size", size, "xc:#3060c0", "-alpha", "on",
                                         std::string("tile_") + size + ".png"});
        ASSERT_EQ(made.status, 0) << made.output;
    }
    WidgetSprite first(gui.get());
    WidgetSprite second(gui.get());
    WidgetCanvas canvas(gui.get());
    load("Image image(int w, int h) { Image i = new Image(); i.create2D(w, h, IMAGE_FORMAT_RGBA8);"
         " return i; }\n"
         "int twice(WidgetSprite s) { s.setLayerImage(0, image(4, 2)); s.setLayerImage(0, "
         "image(6, 3), 1); return s.getLayerWidth(0) * 10 + s.getLayerHeight(0); }\n"
         "int named(WidgetSprite s) { s.setLayerTexture(0, \"tile_5x3.png\"); "
         "return s.getLayerWidth(0) * 10 + s.getLayerHeight(0); }\n"
         "int image8(WidgetSprite s) { s.setImage(image(8, 8)); return strlen(s.getTexture()) + "
         "s.getLayerWidth(0) * 10; }\n"
         "int big(WidgetSprite s) { s.setTexture(\"tile_16x9.png\"); "
         "return s.getLayerWidth(0) * 100 + s.getLayerHeight(0); }\n"
         "int none(WidgetCanvas c) { int p = c.addPolygon(); WidgetSprite s = new "
         "WidgetSprite(engine.getGui()); int r = (c.getImage() == 0) + (c.getPolygonImage(p) == 0) "
         "* 10 + (s.getImage() == 0) * 100 + (s.getLayerImage(0) == 0) * 1000; delete s; "
         "c.setPolygonImage(p, image(3, 3)); return r + (c.getPolygonImage(p) != 0) * 10000 + "
         "(c.getImage() == 0) * 100000; }\n"
         "int missing(WidgetSprite s) { s.setTexture(\"missing.png\"); "
         "return s.getLayerWidth(0) * 10 + s.getLayerHeight(0); }\n");
    // One texture for two images on one layer: the image object stays, its size is the new one.
    EXPECT_EQ(callWith("twice", "WidgetSprite", &first), "int: 63");
    const Image *held = &first.getLayerImage(0);
    EXPECT_EQ(callWith("twice", "WidgetSprite", &first), "int: 63");
    EXPECT_EQ(&first.getLayerImage(0), held);

    // Two sprites naming one file share its texture, and a later image on one of them makes a
    // texture of its own: the other still shows the file.
    std::string identify =
        runProgram({"identify", "-format", "%w%h", "tile_5x3.png"}).output; // "53"
    EXPECT_EQ(callWith("named", "WidgetSprite", &first), "int: " + identify);
    EXPECT_EQ(callWith("named", "WidgetSprite", &second), "int: " + identify);
    EXPECT_EQ(&first.getLayerImage(0), &second.getLayerImage(0));
    EXPECT_EQ(callWith("image8", "WidgetSprite", &first), "int: 80");
    EXPECT_NE(&first.getLayerImage(0), &second.getLayerImage(0));
    EXPECT_EQ(second.getLayerWidth(0) * 10 + second.getLayerHeight(0), std::stoi(identify));
    std::istringstream wide(runProgram({"identify", "-format", "%w %h", "tile_16x9.png"}).output);
    int width = 0, height = 0;
    wide >> width >> height;
    EXPECT_EQ(callWith("big", "WidgetSprite", &second),
              "int: " + std::to_string(width * 100 + height));

    // A file that does not load shows the 2 x 2 placeholder; no texture gives null images.
    EXPECT_EQ(callWith("missing", "WidgetSprite", &first),
              "error: ImageFilePNG::load(): can't open \"missing.png\" file\n")
        << "the engine's own report, and no script error:";
    EXPECT_EQ(first.getLayerWidth(0) * 10 + first.getLayerHeight(0), 22);
    EXPECT_EQ(callWith("none", "WidgetCanvas", &canvas), "int: 111111");

    // A layer's Image value reads as null once the layer's texture is released: one made from
    // an image by the layer's removal, a shared file's when its last holder lets it go.
    load("Image made; Image shared;\n"
         "int hold(WidgetSprite s) { s.addLayer(); Image i = new Image(); i.create2D(5, 4, "
         "IMAGE_FORMAT_RGBA8); s.setLayerImage(1, i); made = s.getLayerImage(1); "
         "shared = s.getLayerImage(0); return made.getWidth() * 100 + shared.getWidth(); }\n"
         "int drop(WidgetSprite s) { s.removeLayer(1); return made.getWidth(); }\n"
         "int other(WidgetSprite s) { s.setTexture(0); return shared.getWidth(); }\n");
    EXPECT_EQ(callWith("hold", "WidgetSprite", &second), "int: " + std::to_string(500 + width));
    const std::string gone = "error: ExternClass::run_function(): object is NULL in \"class "
                             "Image *\" class\n";
    EXPECT_EQ(callWith("drop", "WidgetSprite", &second), gone);
    first.setLayerTexture(0, "tile_16x9.png");
    EXPECT_EQ(callWith("other", "WidgetSprite", &second), "int: " + std::to_string(width))
        << "still held by the first sprite";
    first.setLayerTexture(0, nullptr);
    EXPECT_EQ(callWith("other", "WidgetSprite", &second), gone);
}

// A sprite deleted while it is the mouse sprite: the Gui forgets it, the next frames draw.
TEST_F(SpriteClasses, TheMouseSpriteDeletedWhileSetIsForgotten) {
    load("WidgetSprite sprite;\n"
         "int set() { sprite = new WidgetSprite(engine.getGui()); sprite.addLayer(); "
         "engine.gui.setMouseSprite(sprite); return engine.gui.getMouseSprite() == sprite; }\n"
         "int gone() { delete sprite; return engine.gui.getMouseSprite() == 0; }\n"
         "int read() { Gui g = engine.getGui(); return g.getMouseSprite() == 0; }\n");
    for (const char *function : {"set", "gone", "read"}) {
        Variable ret;
        script->getInterpreter()->runFunction(ret, function);
        EXPECT_EQ(typeInfo(ret), "int: 1") << function << log.errors;
        gui->render(0, 0, 0, 0);
    }
    EXPECT_EQ(gui->getMouseSprite(), nullptr);
    EXPECT_TRUE(log.errors.empty()) << log.errors;
}

/* The hit tests of random canvases: texts, lines and polygons of orders -2 to 5 under random
 * canvas and item transforms (turns, scales and moves in the plane), lines of points at
 * several depths, asked on a 64 x 64 grid from the script, against a model that brings each
 * point into each item's space, tests the fan triangles with shapely's contains, the segments
 * by their distance in three dimensions (strictly below the argument) and the text boxes, and
 * keeps the highest order, then the highest id, never a negative order. Points within 1e-2 of
 * a decisive edge in some item's space are the model's "*", where float rounding may decide.
 */
const char *const CANVAS_HIT_MODEL = R"(
import sys, json, numpy as np
from shapely.geometry import Polygon
from shapely import vectorized
items, sizes, dist = json.loads(sys.argv[1]), json.loads(sys.argv[2]), float(sys.argv[3])
def mat(t):
    tx, ty, a, sc = t
    c, s = np.cos(np.radians(a)), np.sin(np.radians(a))
    return np.array([[c * sc, -s * sc, 0, tx], [s * sc, c * sc, 0, ty], [0, 0, sc, 0],
                     [0, 0, 0, 1]])
canvas = mat(items['canvas'])
ys, xs = np.mgrid[0:64, 0:64]
grid = np.stack([xs.ravel(), ys.ravel(), np.zeros(4096), np.ones(4096)]).astype(float)
def segdist(p, a, b):
    ab = b - a
    t = np.clip(((p - a[:, None]) * ab[:, None]).sum(0) / max(ab.dot(ab), 1e-30), 0, 1)
    return np.sqrt(((p - (a[:, None] + ab[:, None] * t)) ** 2).sum(0))
out = []
for kind in ('text', 'line', 'polygon'):
    best, result, near = np.zeros(4096), -np.ones(4096, int), np.zeros(4096, bool)
    for it in sorted(items[kind], key=lambda i: i['id']):
        q = np.linalg.inv(canvas @ mat(it['t'])) @ grid
        p = q[:3]
        if kind == 'text':
            w, h = sizes[str(it['id'])]
            dx, dy = p[0] - it['pos'][0], p[1] - it['pos'][1]
            hit = (dx >= 0) & (dx < w) & (dy >= 0) & (dy < h)
            margin = np.minimum(np.minimum(abs(dx), abs(dx - w)), np.minimum(abs(dy), abs(dy - h)))
        elif kind == 'line':
            pts = np.array(it['pts'], float)
            hit, margin = np.zeros(4096, bool), np.full(4096, np.inf)
            for i in range(1, len(pts)):
                d = segdist(p, pts[i - 1], pts[i])
                hit |= d < dist
                margin = np.minimum(margin, abs(d - dist))
        else:
            pts = np.array(it['pts'], float)
            hit, margin = np.zeros(4096, bool), np.full(4096, np.inf)
            for i in range(2, len(pts)):
                tri = [tuple(pts[0][:2]), tuple(pts[i - 1][:2]), tuple(pts[i][:2])]
                shape = Polygon(tri)
                if shape.area > 1e-9:
                    hit |= vectorized.contains(shape, p[0], p[1])
                for a, b in ((0, 1), (1, 2), (2, 0)):
                    margin = np.minimum(margin, segdist(np.vstack([p[:2], np.zeros(4096)]),
                                        np.array(tri[a] + (0,)), np.array(tri[b] + (0,))))
        if it['order'] >= 0:
            near |= margin < 1e-2
            take = hit & (it['order'] >= best)
            best[take], result[take] = it['order'], it['id']
    out.append([('*' if n else str(r)) for r, n in zip(result, near)])
for i in range(4096):
    print(out[0][i], out[1][i], out[2][i])
)";

TEST_F(SpriteClasses, HitTestsOfRandomCanvasesMatchTheModel) {
    const char *words[] = {"a", "Canvas", "hit", "W", "tests"};
    for (unsigned seed : {11u, 29u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto uniform = [&](float low, float high) {
            return std::uniform_real_distribution<float>(low, high)(random);
        };
        auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        char text[256];
        // A transform as the script writes it and as the model reads it.
        auto transform = [&](float move, float turn, float low, float high, std::string &json) {
            float tx = uniform(-move, move) + (move > 20.0f ? 32.0f : 0.0f);
            float ty = uniform(-move, move) + (move > 20.0f ? 32.0f : 0.0f);
            float a = uniform(-turn, turn), sc = uniform(low, high);
            snprintf(text, sizeof(text),
                     "translate(%.6ff,%.6ff,0.0f) * rotateZ(%.6ff) * "
                     "scale(%.6ff,%.6ff,%.6ff)",
                     tx, ty, a, sc, sc, sc);
            std::string script = text;
            snprintf(text, sizeof(text), "[%.9g,%.9g,%.9g,%.9g]", tx, ty, a, sc);
            json = text;
            return script;
        };
        std::string canvas_json;
        std::string program = "WidgetCanvas c;\nint build() { c = new WidgetCanvas("
                              "engine.getGui()); int id;\nc.setTransform(" +
                              transform(24.0f, 40.0f, 0.8f, 1.25f, canvas_json) + ");\n";
        std::map<std::string, std::string> kinds = {{"text", ""}, {"line", ""}, {"polygon", ""}};
        for (int n = 0; n < 200; n++) {
            int kind = pick(0, 2), order = pick(-2, 5);
            std::string item_json;
            std::string item_transform = transform(20.0f, 180.0f, 0.5f, 2.0f, item_json);
            const char *names[] = {"Text", "Line", "Polygon"};
            program += std::string("id = c.add") + names[kind] + "(" + std::to_string(order) +
                       "); c.set" + names[kind] + "Transform(id, " + item_transform + ");\n";
            std::string json = "{\"id\":" + std::to_string(n) +
                               ",\"order\":" + std::to_string(order) + ",\"t\":" + item_json;
            if (kind == 0) {
                float x = uniform(-10.0f, 10.0f), y = uniform(-10.0f, 10.0f);
                snprintf(text, sizeof(text),
                         "c.setTextPosition(id, vec3(%.6ff,%.6ff,0.0f)); c.setTextSize(id, %d); "
                         "c.setTextText(id, \"%s\");\n",
                         x, y, pick(8, 20), words[pick(0, 4)]);
                program += text;
                snprintf(text, sizeof(text), ",\"pos\":[%.9g,%.9g]}", x, y);
                kinds["text"] += (kinds["text"].empty() ? "" : ",") + json + text;
                continue;
            }
            int count = kind == 1 ? pick(1, 4) : pick(2, 8);
            std::string points = ",\"pts\":[";
            for (int i = 0; i < count; i++) {
                float x = uniform(-12.0f, 12.0f), y = uniform(-12.0f, 12.0f);
                float z = kind == 1 ? uniform(-2.0f, 2.0f) : 0.0f;
                snprintf(text, sizeof(text), "c.add%sPoint(id, vec3(%.6ff,%.6ff,%.6ff));\n",
                         names[kind], x, y, z);
                program += text;
                snprintf(text, sizeof(text), "%s[%.9g,%.9g,%.9g]", i ? "," : "", x, y, z);
                points += text;
            }
            std::string &list = kinds[kind == 1 ? "line" : "polygon"];
            list += (list.empty() ? "" : ",") + json + points + "]}";
        }
        program +=
            "return 1; }\n"
            "string sizes() { string r = \"{\"; for (int i = 0; i < c.getNumTexts(); i++) {"
            " int id = c.getText(i); if (i) r += \",\"; r += \"\\\"\" + id + \"\\\":[\" + "
            "c.getTextWidth(id) + \",\" + c.getTextHeight(id) + \"]\"; } return r + \"}\"; }\n"
            "string grid() { string r; for (int y = 0; y < 64; y++) { "
            "for (int x = 0; x < 64; x++) { r += string(c.getTextIntersection(x, y)) + \" \" "
            "+ c.getLineIntersection(x, y, 2.5f) + \" \" + c.getPolygonIntersection(x, y) + "
            "\"\\n\"; } } delete c; return r; }\n";
        load(program);
        Interpreter *interpreter = script->getInterpreter();
        Variable built, sizes, grid;
        interpreter->runFunction(built, "build");
        interpreter->runFunction(sizes, "sizes");
        interpreter->runFunction(grid, "grid");
        ASSERT_TRUE(log.errors.empty()) << log.errors;
        std::string items = "{\"canvas\":" + canvas_json + ",\"text\":[" + kinds["text"] +
                            "],\"line\":[" + kinds["line"] + "],\"polygon\":[" + kinds["polygon"] +
                            "]}";
        std::istringstream want(python(CANVAS_HIT_MODEL, {items, sizes.getString().get(), "2.5"}));
        std::istringstream got(grid.getString().get());
        int compared = 0, hits = 0, point = 0;
        for (std::string w, g; want >> w && got >> g; point++) {
            if (w == "*")
                continue;
            compared++;
            hits += w != "-1";
            EXPECT_EQ(g, w) << "at " << point / 3 % 64 << ", " << point / 3 / 64;
        }
        EXPECT_EQ(point, 3 * 4096);
        EXPECT_GT(compared, 3 * 3800);
        EXPECT_GT(hits, 3 * 500) << "the canvas covers the grid";
    }
}

} // namespace
