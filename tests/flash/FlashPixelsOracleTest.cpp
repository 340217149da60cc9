// Frames of movies as the player draws them on the null back end against Ruffle 0.6.0's
// screenshots of the same frames at quality "low", all taken in one browser run: shapes with
// solid, gradient and bitmap fills, morph shapes, a mask and nested tinted sprites; static
// texts in 1,024- and 20,480-unit glyphs, runs of text records, aligned outline edit texts, the
// states of a DefineButton2 under the same pointer, the display list after the clips' methods under
// rotated and scaled parents, and an image loaded into a clip, drawn at 1:1 (also through "img://"
// and "system://", against ImageMagick's picture of the PNG).

#include "flash/FlashHost.h"
#include "script/Interpreter.h"
#include "tests/flash/ClipScripts.h"
#include "tests/flash/MoviePixels.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

/* The texts and buttons, 160 x 100 pixels. Glyphs 0 to 2 are an L, a triangle and a ring of
 * curves; font 1 holds them in 1,024 units (DefineFont2), font 2 in 20,480 (DefineFont3), font 3
 * in 1,024 with codes "ABC" and advances for edit texts. Every movie traces "#end" in its only
 * frame.
 */
const char *const TEXT_PIXELS = R"(
import math

def polygon(points):
    out = [('style', {'move': points[0], 'fill1': 1})]
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        out.append(('line', x1 - x0, y1 - y0))
    return out

def ring(cx, cy, r, k):
    def at(radius, turn):
        a = turn * math.pi / 4
        return (round(cx + radius * math.cos(a)), round(cy + radius * math.sin(a)))
    corners = [at(r, a) for a in range(9)]
    controls = [at(r / math.cos(math.pi / 8), a + 0.5) for a in range(8)]
    if k < 0:
        corners, controls = corners[::-1], controls[::-1]
    out = [('style', {'move': corners[0], 'fill1': 1})]
    x, y = corners[0]
    for (qx, qy), (ax, ay) in zip(controls, corners[1:]):
        out.append(('curve', qx - x, qy - y, ax - qx, ay - qy))
        x, y = ax, ay
    return out

def glyphs(s):
    return [polygon([(0, -1024 * s), (300 * s, -1024 * s), (300 * s, -300 * s),
                     (900 * s, -300 * s), (900 * s, 0), (0, 0)]),
            polygon([(0, 0), (512 * s, -1024 * s), (1024 * s, 0)]),
            ring(512 * s, -512 * s, 500 * s, 1) + ring(512 * s, -512 * s, 250 * s, -1)]

fonts = [w.define_font2(1, 'one', glyphs(1), [65, 66, 67]),
         w.define_font2(2, 'three', glyphs(20), [65, 66, 67], version=3),
         w.define_font2(3, 'laid', glyphs(1), [65, 66, 67],
                        layout=(900, 124, 0, [1100, 1100, 1100], [(0, 1024, -1024, 0)] * 3, []))]

def pixel_movie(name, tags):
    end = w.Actions().push('#end').op('Trace').op('Stop')
    tags = [w.file_attributes(), w.set_background_color((255, 255, 255))] + fonts + tags + \
        [w.do_action(end), w.show_frame(), w.end()]
    open(name + '.swf', 'wb').write(w.movie(tags, version=8, rate=12.0, frame=(0, 3200, 0, 2000)))

def text_movie(name, records, version=1):
    text = w.define_text(10, (0, 3200, -400, 2000), w.matrix(), records, version=version)
    pixel_movie(name, [text, w.place_object2(1, 10, matrix_bytes=w.matrix(translate=(200, 600)))])

three = [(0, 500), (1, 500), (2, 500)]
text_movie('static2', [{'font': 1, 'height': 400, 'color': (200, 0, 0), 'glyphs': three}])
text_movie('static3', [{'font': 2, 'height': 400, 'color': (0, 0, 200), 'glyphs': three}])
text_movie('runs', [{'font': 1, 'height': 400, 'color': (200, 0, 0, 255), 'glyphs': three},
                    {'color': (0, 120, 0, 255), 'glyphs': [(2, 600)]},
                    {'x': 2200, 'glyphs': [(0, 400)]},
                    {'font': 2, 'height': 600, 'y': 500, 'color': (0, 0, 200, 128),
                     'glyphs': [(1, 700), (0, 0)]}], version=2)

def edit_movie(name, align):
    edit = w.define_edit_text(11, (0, 3000, 0, 1000), text='ABC\rCA', font=3, height=300,
                              c=(90, 0, 160, 255), layout=(align, 100, 200, 0, 40),
                              multiline=True, read_only=True, no_select=True, use_outlines=True)
    pixel_movie(name, [edit, w.place_object2(1, 11, matrix_bytes=w.matrix(translate=(100, 100)))])

edit_movie('edit_left', 0)
edit_movie('edit_right', 1)
edit_movie('edit_centre', 2)

def square(i, c, size):
    return w.define_shape(i, (0, size, 0, size), [w.solid(c)], [],
                          w.rectangle_records(0, 0, size, size), version=3)
half = w.cxform(mult=(128, 256, 256, 256), add=(0, 0, 100, 0), alpha=True)
button = w.define_button2(20, [
    w.button_record(w.BUTTON_UP, 12, 1, version=2),
    w.button_record(w.BUTTON_OVER, 12, 2, w.matrix(translate=(400, 0)), half, version=2),
    w.button_record(w.BUTTON_DOWN | w.BUTTON_OVER, 13, 3, w.matrix(translate=(200, 200)),
                    version=2),
    w.button_record(w.BUTTON_DOWN, 14, 4, w.matrix(translate=(1200, 0)), version=2),
    w.button_record(w.BUTTON_HIT, 12, 5, version=2)], [])
pixel_movie('button', [square(12, (220, 40, 0), 800), square(13, (0, 160, 0, 200), 300),
                       square(14, (20, 20, 200), 400), button,
                       w.place_object2(1, 20, matrix_bytes=w.matrix(translate=(400, 200)))])
)";

// Where the pointer is for each button picture (pixels) and whether it is pressed, in the
// order Ruffle takes them in one play of the movie.
struct ButtonPicture {
    const char *name;
    int x, y, down;
};
const ButtonPicture BUTTON_PICTURES[] = {
    {"button_up", 150, 55, 0}, {"button_over", 40, 30, 0}, {"button_down", 40, 30, 1}};

/* The display list after the methods, and an image loaded into a clip at "picture" (a file
 * path, "img://" and "system://pic"), 160 x 100 pixels on white. Clips 5 and 7 are a 20-pixel red
 * and blue square ("box", "blue"); "p" (sprite 6: "a" a box at depth 1, "b" a blue turned by a
 * quarter at depth 5) is placed scaled by 1.5 and 1, "q" turned by 30 degrees and halved.
 */
const char *const DISPLAY_PIXELS = R"(
import math
def square(i, c):
    return w.define_shape(i, (0, 400, 0, 400), [w.solid(c)], [],
                          w.rectangle_records(0, 0, 400, 400))

def set_member(a, path, name, value):
    return get(a, path).push(name, value).op('SetMember')

def pixel_movie(file, tags, r):
    trace(r, '#end').op('Stop')
    tags = [w.file_attributes(), w.set_background_color((255, 255, 255))] + tags + \
        [w.do_action(r), w.show_frame(), w.end()]
    open(file, 'wb').write(w.movie(tags, version=8, rate=12.0, frame=(0, 3200, 0, 2000)))

box = w.define_sprite(5, [w.place_object2(1, 1), w.show_frame(), w.end()])
blue = w.define_sprite(7, [w.place_object2(1, 2), w.show_frame(), w.end()])
turned = w.matrix(scale=(0.0, 0.0), rotate=(1.0, -1.0), translate=(1200, 0))
holder = w.define_sprite(6, [w.place_object2(1, 5, name='a'),
                             w.place_object2(5, 7, name='b', matrix_bytes=turned),
                             w.show_frame(), w.end()])
c, s = math.cos(math.pi / 6) * 0.5, math.sin(math.pi / 6) * 0.5
tags = [square(1, (220, 30, 30)), square(2, (30, 30, 220)), box, blue, holder,
        w.export_assets([(5, 'box'), (7, 'blue')]),
        w.place_object2(1, 6, name='p', matrix_bytes=w.matrix(scale=(1.5, 1.0),
                                                                translate=(200, 200))),
        w.place_object2(2, 6, name='q', matrix_bytes=w.matrix(scale=(c, c), rotate=(s, -s),
                                                                translate=(2400, 1000)))]
r = A()
call(r, 'p', 'attachMovie', 'blue', 'c', 3)
set_member(r, 'p.c', '_x', 10); set_member(r, 'p.c', '_y', 10)
call(r, 'p.a', 'swapDepths', 7)
call(r, 'p.a', 'duplicateMovieClip', 'd', 8); set_member(r, 'p.d', '_y', 40)
set_member(r, 'p.d', '_rotation', 30)
call(r, 'p', 'attachMovie', 'box', 'f', 11); set_member(r, 'p.f', '_y', 70)
call(r, 'p.f', 'removeMovieClip')
call(r, 'p', 'createEmptyMovieClip', 'e', 9); set_member(r, 'p.e', '_x', 50)
set_member(r, 'p.e', '_yscale', 50)
call(r, 'p.e', 'attachMovie', 'box', 'g', 1)
r.push('p').op('GetVariable').push('c').op('GetMember').push(1, 'p').op('GetVariable')
r.push('e').op('GetMember').push('swapDepths').op('CallMethod', 'Pop')
call(r, 'q', 'attachMovie', 'box', 'h', 4); set_member(r, 'q.h', '_x', 40)
call(r, 'q.b', 'swapDepths', 0)
pixel_movie('methods.swf', tags, r)

for name, location in [('image', picture), ('image_img', 'img://' + picture),
                       ('image_system', 'system://pic')]:
    r = A()
    call(r, 'this', 'createEmptyMovieClip', 'i', 3)
    set_member(r, 'i', '_x', 30); set_member(r, 'i', '_y', 20)
    call(r, 'i', 'loadMovie', location)
    pixel_movie(name + '.swf', [square(1, (220, 30, 30)),
                                w.place_object2(1, 1, matrix_bytes=w.matrix(translate=(400, 200)))],
                r)
)";

/* Shapes, 160 x 100 pixels on white, each movie tracing "#end" in its only frame: solid fills
 * (one half transparent, one a concave star), linear and radial gradients through their
 * matrices, a bitmap clipped (its edge texels stretched) and repeated, a morph shape at three
 * ratios, a mask over two depths, and a square in two nested sprites, each level moved, turned
 * or scaled and tinted by its colour transform. No movie strokes its shapes: the player draws
 * strokes one pixel wide, Ruffle at their width, so they are left out of the comparison.
 */
const char *const SHAPE_PIXELS = R"(
import math

def square(x0, y0, x1, y1):
    return w.rectangle_records(x0, y0, x1, y1)

def polygon(points):
    out = [('style', {'move': points[0], 'fill1': 1})]
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        out.append(('line', x1 - x0, y1 - y0))
    return out

def shape(i, bounds, fill, records):
    return w.define_shape(i, bounds, [fill], [], records, version=3)

def box(i, fill, x0, y0, x1, y1):
    return shape(i, (x0, x1, y0, y1), fill, square(x0, y0, x1, y1))

def scaled(sx, sy, x, y):
    return w.matrix(scale=(sx, sy), translate=(x, y))

def tint(mult, add):
    return w.cxform(mult=mult, add=add, alpha=True)

def shape_movie(name, tags):
    end = w.Actions().push('#end').op('Trace').op('Stop')
    tags = [w.file_attributes(), w.set_background_color((255, 255, 255))] + tags + \
        [w.do_action(end), w.show_frame(), w.end()]
    data = w.movie(tags, version=8, rate=12.0, frame=(0, 3200, 0, 2000))
    open(name + '.swf', 'wb').write(data)

place = w.place_object2

# Solid fills: an opaque square, a half-transparent triangle over it and a star of five points
# whose outline never crosses itself.
star = []
for k in range(10):
    r = 500 if k % 2 == 0 else 200
    star.append((2400 + round(r * math.sin(k * 0.2 * math.pi)),
                 1000 - round(r * math.cos(k * 0.2 * math.pi))))
shape_movie('solid', [
    box(1, w.solid((200, 40, 20, 255)), 200, 200, 1400, 1600),
    shape(2, (600, 2000, 400, 1800), w.solid((20, 60, 220, 128)),
          polygon([(600, 1800), (1300, 400), (2000, 1800)])),
    shape(3, (1900, 2900, 500, 1500), w.solid((30, 160, 60, 255)), polygon(star)),
    place(1, 1), place(2, 2), place(3, 3)])

# Gradients: a linear ramp of three stops along a rectangle and turned across another, and two
# radial ones, all through their gradient matrices (the gradient square is 32768 twips wide).
ramp = [(0, (255, 0, 0, 255)), (128, (255, 255, 0, 255)), (255, (0, 0, 255, 255))]
k = 1 / 32768
turned = w.matrix(scale=(0.0, 0.0), rotate=(800 * k, -800 * k), translate=(800, 1400))
shape_movie('linear', [
    box(1, w.linear(ramp, scaled(2800 * k, 2800 * k, 1600, 500)), 200, 200, 3000, 800),
    box(2, w.linear(ramp, turned), 200, 1000, 1400, 1800),
    place(1, 1), place(2, 2)])
white_green = [(0, (255, 255, 255, 255)), (255, (0, 120, 0, 255))]
shape_movie('radial', [
    box(1, w.radial(ramp, scaled(1400 * k, 1400 * k, 1100, 900)), 400, 200, 1800, 1600),
    box(2, w.radial(white_green, scaled(1000 * k, 1600 * k, 2500, 1000)), 2000, 200, 3000, 1800),
    place(1, 1), place(2, 2)])

# Bitmaps: an 8 x 6 picture, every texel its own colour, without smoothing: 80 twips a texel
# clipped in a rectangle larger than the picture (the edge texels stretch), 40 repeated.
pixels = [[((x * 37 + y * 11) % 256, (x * 71 + 40 * y) % 256, (200 - x * 23 - y * 17) % 256, 255)
           for x in range(8)] for y in range(6)]
picture = w.define_bits_lossless(9, 5, 8, 6, pixels, alpha=True)
shape_movie('bitmap_clipped', [
    picture, box(1, w.bitmap_fill(9, scaled(80, 80, 400, 400), kind=0x43), 200, 200, 1400, 1400),
    place(1, 1)])
shape_movie('bitmap_repeated', [
    picture, box(1, w.bitmap_fill(9, scaled(40, 40, 200, 200), kind=0x42), 200, 200, 3000, 1800),
    place(1, 1)])

# A morph shape: a red square turning into a larger blue one further right, at three ratios.
morph = w.define_morph_shape(
    1, (200, 1000, 200, 1000), (1200, 3000, 200, 1800),
    [w.morph_solid((220, 20, 20, 255), (20, 40, 220, 255))], [],
    [('style', {'move': (200, 200), 'fill1': 1}), ('line', 800, 0), ('line', 0, 800),
     ('line', -800, 0), ('line', 0, -800)],
    [('move', 1200, 200), ('line', 1800, 0), ('line', 0, 1600), ('line', -1800, 0),
     ('line', 0, -1600)])
for name, ratio in (('morph_0', 0), ('morph_half', 32768), ('morph_1', 65535)):
    shape_movie(name, [morph, place(1, 1, ratio=ratio)])

# A mask: a triangle at depth 1 masks depths 2 and 3 (a square and a bar); depth 4 is drawn whole.
shape_movie('mask', [
    shape(1, (200, 2600, 200, 1800), w.solid((0, 0, 0, 255)),
          polygon([(200, 1800), (1400, 200), (2600, 1800)])),
    box(2, w.solid((40, 120, 220, 255)), 400, 400, 2000, 1600),
    box(3, w.solid((230, 160, 20, 255)), 0, 900, 3200, 1300),
    box(4, w.solid((20, 150, 60, 255)), 2600, 200, 3100, 700),
    place(1, 1, clip_depth=3), place(2, 2), place(3, 3), place(4, 4)])

# Nested transforms with colour transforms: a square in a sprite in a sprite, each level
# moved, turned or scaled and tinted; the outer sprite also holds the square untinted.
c, s = math.cos(math.pi / 6), math.sin(math.pi / 6)
inner = w.define_sprite(2, [
    place(1, 1, matrix_bytes=w.matrix(scale=(c, c), rotate=(s, -s), translate=(300, 0)),
          cxform_bytes=tint((256, 128, 256, 256), (0, 0, 60, 0))),
    w.show_frame(), w.end()])
outer = w.define_sprite(3, [
    place(1, 2, matrix_bytes=scaled(1.5, 0.75, 200, 300),
          cxform_bytes=tint((192, 256, 128, 200), (40, 0, 0, 0))),
    place(2, 1, matrix_bytes=w.matrix(translate=(1400, 0))),
    w.show_frame(), w.end()])
half_turn = w.matrix(scale=(0.0, 0.0), rotate=(0.5, -0.5), translate=(2200, 1000))
shape_movie('nested', [
    box(1, w.solid((200, 200, 200, 255)), 0, 0, 600, 600), inner, outer,
    place(1, 3, matrix_bytes=w.matrix(translate=(300, 200)),
          cxform_bytes=tint((256, 200, 256, 256), (0, 30, 0, 0))),
    place(2, 3, matrix_bytes=half_turn)])
)";

/* The tolerance of each shape picture by pixel class: fuzz, in levels of 255 per channel, for
 * the pixels inside what was drawn (and the background), and the share of the pixels of the
 * one-pixel ring along its edges, in percent, that may differ beyond it (the two players may
 * put a turned edge's pixel on either side). Gradients are ramps of 64 texels sampled at the
 * nearest texel here and interpolated per pixel in Ruffle: up to 10 levels apart.
 */
struct ShapePicture {
    const char *name;
    int fuzz;
    int edges;
};
const ShapePicture SHAPE_PICTURES[] = {
    {"solid", 4, 2},          {"linear", 10, 2},         {"radial", 10, 2},
    {"bitmap_clipped", 4, 2}, {"bitmap_repeated", 4, 2}, {"morph_0", 4, 2},
    {"morph_half", 4, 2},     {"morph_1", 4, 2},         {"mask", 4, 2},
    {"nested", 4, 2},
};

// The system interpreter alone.
class PixelsFlashHost : public FlashHost {
public:
    Interpreter *getSystemInterpreter() const override { return system; }
    Interpreter *system = nullptr;
};

// Ruffle insets the text of an edit text by 2 pixels on every side, which the player's outline
// layout does not: its left-aligned lines sit 2 pixels higher and further left, right-aligned
// ones 2 pixels higher and further right, centred ones only higher. Ruffle's pictures of them
// are moved back by that much.
const std::map<std::string, std::pair<int, int>> EDIT_INSETS = {
    {"edit_left", {-2, -2}}, {"edit_right", {2, -2}}, {"edit_centre", {0, -2}}};

TEST(FlashPixelsOracle, ShapesTextsButtonsClipsAndImagesAsInRuffle) {
    SwfFolder folder("flash_pixels_oracle");
    // 64 x 32 pixels of ImageMagick's built-in photograph: every texel differs from its
    // neighbours, so a picture a pixel off or scaled is seen everywhere.
    std::string picture = folder.path("rose.png");
    folder.run({"convert", "rose:", "-crop", "64x32+3+7", "+repage", "PNG24:" + picture});
    folder.run({"convert", "-size", "160x100", "xc:white", "-fill", "#dc1e1e", "-draw",
                "rectangle 20,10 39,29", picture, "-geometry", "+30+20", "-composite",
                "PNG24:" + folder.path("composite.png")});
    folder.python(TEXT_PIXELS);
    folder.python(SHAPE_PIXELS);
    folder.python("picture = '" + picture + "'\n" + CLIP_SCRIPT_PREFIX + DISPLAY_PIXELS);
    Interpreter system;
    LogRecorder log;
    ASSERT_EQ(
        system.compile(("Image pic = new Image(\"" + picture + "\");\n").c_str(), "system.cpp"), 1)
        << log.errors;
    PixelsFlashHost host;
    host.system = &system;
    FlashHost::set(&host);

    std::vector<PixelFrame> frames;
    for (const char *name :
         {"static2", "static3", "runs", "edit_left", "edit_right", "edit_centre"}) {
        EXPECT_TRUE(drawMovieFrame(folder, std::string(name) + ".swf", name)) << log.errors;
        auto inset = EDIT_INSETS.find(name);
        frames.push_back({name, std::string(name) + ".swf", "", "",
                          inset == EDIT_INSETS.end() ? 0 : inset->second.first,
                          inset == EDIT_INSETS.end() ? 0 : inset->second.second});
    }
    // Ruffle plays the button's movie once and takes the pictures in turn.
    for (const ButtonPicture &button : BUTTON_PICTURES) {
        EXPECT_TRUE(
            drawMovieFrame(folder, "button.swf", button.name, button.x, button.y, button.down))
            << log.errors;
        std::string at =
            ", \"x\": " + std::to_string(button.x) + ", \"y\": " + std::to_string(button.y) + "}";
        std::string events = std::string("{\"mouse\": \"") + (button.down ? "down" : "move") +
                             "\"" + at + ", {\"wait\": 0.3}";
        frames.push_back({button.name, &button == BUTTON_PICTURES ? "button.swf" : "", events});
    }
    log.clear();
    for (const char *name : {"methods", "image", "image_img", "image_system"})
        EXPECT_TRUE(drawMovieFrame(folder, std::string(name) + ".swf", name)) << log.errors;
    FlashHost::set(nullptr);
    EXPECT_EQ(log.errors, "#end\n#end\n#end\n#end\n");
    for (const char *name : {"methods", "image"})
        frames.push_back({name, std::string(name) + ".swf", "{\"wait\": 0.5}",
                          "\"networking\": \"internal\", \"files\": {\"" + picture + "\": \"" +
                              picture + "\"}"});

    for (const ShapePicture &shape : SHAPE_PICTURES) {
        EXPECT_TRUE(drawMovieFrame(folder, std::string(shape.name) + ".swf", shape.name))
            << log.errors;
        frames.push_back(
            {shape.name, std::string(shape.name) + ".swf", "", "", 0, 0, shape.fuzz, shape.edges});
    }

    std::map<std::string, std::string> results = comparePixelFrames(folder, frames, 160, 100);
    for (const PixelFrame &frame : frames)
        EXPECT_EQ(results[frame.name], "ok") << frame.name;
    for (const char *name : {"image", "image_img", "image_system"})
        EXPECT_EQ(comparePicture(folder, name, "composite.png", 1), "ok") << name;
}

} // namespace
