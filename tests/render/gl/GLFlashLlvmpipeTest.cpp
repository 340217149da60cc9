// The OpenGL Flash renderer on Mesa's llvmpipe, through the fixed-function layer's Flash
// program: fixture movies (solid fills and a stroke, linear, radial and focal gradients,
// clipped and repeating bitmaps with and without the atlas, clip depths, morph shapes of one
// and two contours at three ratios, nine slices) equal cairo's pictures of the same numbers
// (tests/render/gl/flash_pixels.py), and their draw calls, lines and triangles equal the
// script's count from their records; 300 masks in one render each let their square through
// only inside themselves, past the stencil's 255 references.

#include "render/gl/GLFlash.h"

#include "render/gl/GLFfp.h"
#include "render/gl/GLFunctions.h"
#include "tests/flash/SwfFixtures.h"
#include "tests/render/gl/GLFlashTarget.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/OpenGLFlash.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class GLFlashPixels : public GLRenderLlvmpipe {
protected:
    void TearDown() override {
        release();
        GLRenderLlvmpipe::TearDown();
    }

    // A colour and depth-stencil target of the size, cleared to opaque white.
    void target(int w, int h) {
        release();
        width = w;
        height = h;
        flash_target = std::make_unique<GLFlashTarget>(w, h);
    }
    void release() { flash_target.reset(); }

    // One render of the movie in the Flash program; the pixels, rows from the top.
    std::vector<unsigned char> draw(Flash &movie) {
        Ffp *ffp = Ffp::get();
        ffp->enable(8);
        ffp->setOrtho(width, height);
        movie.render(0, 0, 0);
        ffp->disable();
        std::vector<unsigned char> rows = flash_target->read();
        EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
        return rows;
    }

    int width = 0, height = 0;
    std::unique_ptr<GLFlashTarget> flash_target;
    LogRecorder log;
};

TEST_F(GLFlashPixels, FixturesEqualCairo) {
    SwfFolder folder("gl_flash_pixels");
    std::string script = SwfFolder::source("tests/render/gl/flash_pixels.py");
    folder.run({"/usr/bin/python3", script, "write", folder.path("")});
    std::ifstream listing(folder.path("fixtures.txt"));
    std::string name;
    int w = 0, h = 0, count = 0;
    while (listing >> name >> w >> h) {
        SCOPED_TRACE(name);
        BilinearFlash<GLFlash> movie(folder.path(name + ".swf").c_str());
        ASSERT_TRUE(movie.isLoaded());
        target(w, h);
        std::vector<unsigned char> pixels = draw(movie);
        folder.write(name + ".rgba", std::string(pixels.begin(), pixels.end()));
        folder.write(name + ".stats", std::to_string(movie.getNumDips()) + " " +
                                          std::to_string(movie.getNumLines()) + " " +
                                          std::to_string(movie.getNumTriangles()));
        // The resources go and come back: the second picture is the first.
        movie.clear_resources();
        target(w, h);
        EXPECT_EQ(draw(movie), pixels);
        count++;
    }
    EXPECT_EQ(count, 15);
    std::istringstream verdicts(
        folder.run({"/usr/bin/python3", script, "compare", folder.path("")}));
    std::string line;
    int lines = 0;
    while (std::getline(verdicts, line)) {
        lines++;
        EXPECT_EQ(line.substr(line.find(' ') + 1), "ok") << line;
    }
    EXPECT_EQ(lines, count);
    EXPECT_EQ(log.errors, "");
}

// 300 masks in one render, each over content of its own colour: every colour shows exactly
// inside its mask (the inner half of its cell), also after the stencil's 255 references ran
// out and it was cleared again.
TEST_F(GLFlashPixels, ThreeHundredMasks) {
    SwfFolder folder("gl_flash_masks");
    // 20 x 15 cells of 4 x 4 pixels (80 twips); the mask of a cell is its inner 2 x 2 pixels,
    // its content the whole movie, so a reference shared with an earlier mask would show.
    folder.python(R"(
tags = [w.file_attributes()]
for i in range(300):
    x, y = (i % 20) * 80, (i // 20) * 80
    tags.append(w.define_shape(1 + 2 * i, (0, 1600, 0, 1200), [w.solid((0, 0, 0))], [],
                               w.rectangle_records(x + 20, y + 20, x + 60, y + 60)))
    tags.append(w.define_shape(2 + 2 * i, (0, 1600, 0, 1200),
                               [w.solid((i % 256, i // 256 * 100 + 50, 200))], [],
                               w.rectangle_records(0, 0, 1600, 1200)))
    tags.append(w.place_object2(1 + 2 * i, 1 + 2 * i, clip_depth=2 + 2 * i))
    tags.append(w.place_object2(2 + 2 * i, 2 + 2 * i))
open('masks.swf', 'wb').write(w.movie(tags + [w.show_frame(), w.end()], version=8,
                                      frame=(0, 1600, 0, 1200)))
)");
    GLFlash movie(folder.path("masks.swf").c_str());
    ASSERT_TRUE(movie.isLoaded());
    target(80, 60);
    std::vector<unsigned char> pixels = draw(movie);
    folder.write("masks.rgba", std::string(pixels.begin(), pixels.end()));
    EXPECT_EQ(movie.getNumDips(), 600);
    std::string verdict = folder.run({"/usr/bin/python3", "-c", R"(
import numpy as np
ours = np.fromfile('masks.rgba', dtype=np.uint8).reshape(60, 80, 4)[..., :3].astype(int)
want = np.full((60, 80, 3), 255)
for i in range(300):
    x, y = (i % 20) * 4, (i // 20) * 4
    want[y + 1:y + 3, x + 1:x + 3] = (i % 256, i // 256 * 100 + 50, 200)
bad = np.argwhere(np.any(ours != want, axis=-1))
print(len(bad), *(bad[0] if len(bad) else []))
)"});
    EXPECT_EQ(verdict, "0\n");
    EXPECT_EQ(log.errors, "");
}

} // namespace
