/* The Flash test movies drawn by a Direct3D back end's Flash renderer against the OpenGL back
 * end's (GLFlash) pictures of them in the same program: the fixtures of
 * tests/render/gl/flash_pixels.py (solid fills and a stroke, linear, radial and focal
 * gradients, clipped and repeating bitmaps with and without the atlas, a mask, nine slices,
 * morph shapes) and a movie of texts (a static text of two runs, one translucent, and an
 * outline edit text), 64 x 48 pixels each.
 *
 * Pixels are compared on the OpenGL picture's interiors (pixels whose eight neighbours are
 * equal to them), which must be equal, and its edges (the others: outlines, gradients,
 * filtered bitmaps), which may differ by 1 per channel; the statistics must be equal.
 *
 * Rules of use: main thread only, under Wine, inside NULLBackEndFixture (or what gives a movie
 * the engine it needs), while no Direct3D call runs; the Direct3D drawing is the caller's.
 */

#pragma once

#include "tests/flash/SwfFixtures.h"
#include "tests/support/OpenGLFlash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

inline const char FLASH_TEXT_MOVIE[] = R"(
def polygon(points):
    out = [('style', {'move': points[0], 'fill1': 1})]
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        out.append(('line', x1 - x0, y1 - y0))
    return out

glyphs = [polygon([(0, -1024), (300, -1024), (300, -300), (900, -300), (900, 0), (0, 0)]),
          polygon([(0, 0), (512, -1024), (1024, 0)])]
font = w.define_font2(1, 'pictures', glyphs, [65, 66],
                      layout=(900, 124, 0, [1100, 1100], [(0, 1024, -1024, 0)] * 2, []))
text = w.define_text(2, (0, 1280, -400, 960), w.matrix(), [
    {'font': 1, 'height': 400, 'color': (200, 0, 0, 255), 'glyphs': [(0, 450), (1, 450), (0, 0)]},
    {'color': (0, 0, 200, 128), 'x': 300, 'y': 200, 'glyphs': [(1, 0)]}], version=2)
edit = w.define_edit_text(3, (0, 1200, 0, 400), text='ABBA', font=1, height=300,
                          c=(90, 0, 160, 255), layout=(0, 40, 40, 0, 0), read_only=True,
                          no_select=True, use_outlines=True)
tags = [w.file_attributes(), font, text, edit,
        w.place_object2(1, 2, matrix_bytes=w.matrix(translate=(100, 500))),
        w.place_object2(2, 3, matrix_bytes=w.matrix(translate=(60, 560)))]
open('texts.swf', 'wb').write(w.movie(tags + [w.show_frame(), w.end()], version=8,
                                      frame=(0, 1280, 0, 960)))
)";

/* 300 masks in one render, past the 255 references of an 8-bit stencil: 32 x 10 cells of 2 x 2
 * pixels, the mask of each its top left pixel, its content the whole movie in a colour of its
 * own (a reference shared with an earlier mask would show that mask's colour).
 */
inline const char FLASH_MASKS_MOVIE[] = R"(
tags = [w.file_attributes()]
for i in range(300):
    x, y = (i % 32) * 40, (i // 32) * 40
    tags.append(w.define_shape(1 + 2 * i, (0, 1280, 0, 960), [w.solid((0, 0, 0))], [],
                               w.rectangle_records(x, y, x + 20, y + 20)))
    tags.append(w.define_shape(2 + 2 * i, (0, 1280, 0, 960),
                               [w.solid((i % 256, i // 256 * 100 + 50, 200))], [],
                               w.rectangle_records(0, 0, 1280, 960)))
    tags.append(w.place_object2(1 + 2 * i, 1 + 2 * i, clip_depth=2 + 2 * i))
    tags.append(w.place_object2(2 + 2 * i, 2 + 2 * i))
open('masks300.swf', 'wb').write(w.movie(tags + [w.show_frame(), w.end()], version=8,
                                         frame=(0, 1280, 0, 960)))
)";

inline FlashMovieFile writeFlashMasksMovie(const SwfFolder &folder) {
    folder.python(FLASH_MASKS_MOVIE);
    return {folder.path("masks300.swf"), 64, 48};
}

// Writes the movies into the folder: their files and sizes.
inline std::vector<FlashMovieFile> writeFlashPictureMovies(const SwfFolder &folder) {
    folder.run({"/usr/bin/python3", SwfFolder::source("tests/render/gl/flash_pixels.py"), "write",
                folder.path("")});
    folder.python(FLASH_TEXT_MOVIE);
    std::vector<FlashMovieFile> movies;
    std::ifstream listing(folder.path("fixtures.txt"));
    FlashMovieFile movie;
    std::string name;
    while (listing >> name >> movie.width >> movie.height) {
        movie.path = folder.path(name + ".swf");
        movies.push_back(movie);
    }
    movies.push_back({folder.path("texts.swf"), 64, 48});
    return movies;
}

struct PictureDifference {
    int interior = 0;
    int edge = 0;
};

// The largest channel differences from the reference on its interiors and on its edges; 256
// for both when the sizes differ.
inline PictureDifference comparePictures(const std::vector<unsigned char> &ours,
                                         const std::vector<unsigned char> &reference, int width,
                                         int height) {
    if (ours.size() != reference.size() || reference.size() != size_t(width * height * 4))
        return {256, 256};
    auto pixel = [&](int x, int y) {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return &reference[size_t(y * width + x) * 4];
    };
    PictureDifference difference;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            bool interior = true;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    interior =
                        interior && std::equal(pixel(x, y), pixel(x, y) + 4, pixel(x + dx, y + dy));
            int &worst = interior ? difference.interior : difference.edge;
            for (int c = 0; c < 4; c++) {
                size_t i = size_t(y * width + x) * 4 + size_t(c);
                worst = std::max(worst, std::abs(int(ours[i]) - int(reference[i])));
            }
        }
    }
    return difference;
}

// The texts' font is looked up as a device font by each renderer, which finds no file of its
// name: the log of drawing every movie through two renderers.
inline const char FLASH_PICTURES_LOG[] = "FontTTF::FontTTF(): can't open \"pictures.ttf\" file\n"
                                         "FontTTF::FontTTF(): can't open \"pictures.ttf\" file\n";

/* Every movie, loaded by a BilinearFlash<Renderer> and drawn by draw (the FlashPicture of a
 * Flash) into a target of width x height, against GLFlash's picture.
 */
template <class Renderer, class Draw>
void expectFlashPictures(const std::string &folder_name, int width, int height, Draw draw) {
    SwfFolder folder(folder_name);
    std::vector<FlashMovieFile> movies = writeFlashPictureMovies(folder);
    ASSERT_EQ(movies.size(), 16u);
    std::vector<FlashPicture> references = drawOpenGLFlash(movies);
    ASSERT_EQ(references.size(), movies.size());
    for (size_t i = 0; i < movies.size(); i++) {
        SCOPED_TRACE(movies[i].path);
        ASSERT_EQ(movies[i].width, width);
        ASSERT_EQ(movies[i].height, height);
        ASSERT_FALSE(references[i].pixels.empty());
        BilinearFlash<Renderer> movie(movies[i].path.c_str());
        ASSERT_TRUE(movie.isLoaded());
        FlashPicture ours = draw(movie);
        PictureDifference difference =
            comparePictures(ours.pixels, references[i].pixels, width, height);
        EXPECT_EQ(difference.interior, 0);
        EXPECT_LE(difference.edge, 1);
        EXPECT_EQ(ours.dips, references[i].dips);
        EXPECT_EQ(ours.lines, references[i].lines);
        EXPECT_EQ(ours.triangles, references[i].triangles);
    }
}

// The 300 masks movie, loaded by a Renderer and drawn by draw, against GLFlash's picture.
template <class Renderer, class Draw>
void expectFlashMasks(const std::string &folder_name, Draw draw) {
    SwfFolder folder(folder_name);
    FlashMovieFile file = writeFlashMasksMovie(folder);
    std::vector<FlashPicture> references = drawOpenGLFlash({file});
    ASSERT_EQ(references.size(), 1u);
    Renderer movie(file.path.c_str());
    ASSERT_TRUE(movie.isLoaded());
    FlashPicture picture = draw(movie);
    EXPECT_EQ(picture.dips, 600);
    EXPECT_EQ(picture.pixels, references[0].pixels);
}

// The back end's factory (Manager, bound by init) makes a widget's movie as a loaded Renderer,
// whose create makes another Renderer.
template <class Manager, class Renderer>
void expectFactoryFlash(const std::string &folder_name) {
    SwfFolder folder(folder_name);
    FlashMovieFile file = writeFlashMasksMovie(folder);
    Manager factory;
    ASSERT_EQ(factory.init(), 1);
    std::unique_ptr<Flash> movie(factory.createFlash(file.path.c_str()));
    ASSERT_NE(dynamic_cast<Renderer *>(movie.get()), nullptr);
    EXPECT_TRUE(movie->isLoaded());
    std::unique_ptr<Flash> other(movie->create());
    EXPECT_NE(dynamic_cast<Renderer *>(other.get()), nullptr);
    EXPECT_FALSE(other->isLoaded());
}
