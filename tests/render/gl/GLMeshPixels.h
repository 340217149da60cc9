/* Pixels of flat-coloured triangles for the OpenGL mesh tests on llvmpipe: numpy rasterises
 * the same triangles by the pixel-centre rule, in the order given, and ImageMagick's compare
 * counts the pixels in which the two images differ by more than 2 %. GLMeshPixels is the
 * fixture: a pixel buffer of PIXELS_WIDTH x PIXELS_HEIGHT with the render object, depth test
 * and culling off, and the shader of the test current.
 *
 * Rules of use: give triangles in normalised device coordinates, in the order OpenGL draws
 * them; readWindow reads the current framebuffer's colour, rows from the bottom as numpy
 * writes them.
 */

#pragma once

#include "render/gl/GLFunctions.h"
#include "render/gl/GLRenderState.h"
#include "render/gl/GLShader.h"
#include "tests/render/gl/GLLlvmpipeFixture.h"
#include "tests/support/ImageMagickCount.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Large enough that the pixels along edges, where the driver's snapping of vertices may decide
// a centre otherwise, stay below 0.1 %.
constexpr int PIXELS_WIDTH = 256;
constexpr int PIXELS_HEIGHT = 192;

struct PixelTriangle {
    float x[3];
    float y[3];
    int colour[3];
};

// Each line: frame x0 y0 x1 y1 x2 y2 r g b in device coordinates; argv: width, height, frames,
// output path. The frames are stacked, the first at the start of the file.
inline const char *const RASTER_ORACLE = R"(
import sys
import numpy as np
width, height, frames, path = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
image = np.zeros((frames, height, width, 3), np.uint8)
ys, xs = np.mgrid[0:height, 0:width] + 0.5
for line in sys.stdin:
    v = [float(t) for t in line.split()]
    frame, v = int(v[0]), v[1:]
    px = [(v[2 * k] + 1.0) * width / 2.0 for k in range(3)]
    py = [(v[2 * k + 1] + 1.0) * height / 2.0 for k in range(3)]
    area = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0])
    if area == 0.0:
        continue
    # Only the pixels of the triangle's bounding box (with one to spare) can be inside it.
    x0, x1, y0, y1 = 0, width, 0, height
    if all(np.isfinite(px + py)):
        x0, x1 = max(0, int(np.floor(min(px))) - 1), min(width, int(np.ceil(max(px))) + 1)
        y0, y1 = max(0, int(np.floor(min(py))) - 1), min(height, int(np.ceil(max(py))) + 1)
    if x0 >= x1 or y0 >= y1:
        continue
    bx, by = xs[y0:y1, x0:x1], ys[y0:y1, x0:x1]
    edges = [(px[(k + 1) % 3] - px[k]) * (by - py[k]) - (py[(k + 1) % 3] - py[k]) * (bx - px[k])
             for k in range(3)]
    inside = np.logical_and.reduce([e >= 0 for e in edges]) if area > 0 else \
        np.logical_and.reduce([e <= 0 for e in edges])
    image[frame, y0:y1, x0:x1][inside] = [int(c) for c in v[6:9]]
open(path, 'wb').write(image.tobytes())
)";

// A drawn image and the triangles it should show.
struct PixelFrame {
    std::vector<unsigned char> drawn;
    std::vector<PixelTriangle> triangles;
};

inline std::string pixelPath(const std::string &name) {
    return testing::TempDir() + "velorin_" + std::to_string(getpid()) + "_" + name;
}

// The colour of the current framebuffer, RGB rows from the bottom.
inline std::vector<unsigned char> readWindow(int width, int height) {
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The pixels in which the drawn images differ from numpy's rasterisation of their triangles
// by more than 2 %, all frames together; -1 when an outside program failed (the test fails
// with its output).
inline long differingPixels(const std::vector<PixelFrame> &frames, int width, int height) {
    std::ostringstream input;
    std::string drawn;
    for (size_t f = 0; f < frames.size(); f++) {
        for (const PixelTriangle &t : frames[f].triangles) {
            input << f;
            for (int k = 0; k < 3; k++)
                input << " " << t.x[k] << " " << t.y[k];
            input << " " << t.colour[0] << " " << t.colour[1] << " " << t.colour[2] << "\n";
        }
        drawn.append(frames[f].drawn.begin(), frames[f].drawn.end());
    }
    std::string expected_path = pixelPath("mesh_expected.rgb");
    std::string drawn_path = pixelPath("mesh_drawn.rgb");
    ProcessResult oracle =
        runProgram({"/usr/bin/python3", "-c", RASTER_ORACLE, std::to_string(width),
                    std::to_string(height), std::to_string(frames.size()), expected_path},
                   {.input = input.str(), .errors_too = true});
    EXPECT_EQ(oracle.status, 0) << oracle.output;
    std::ofstream(drawn_path, std::ios::binary).write(drawn.data(), std::streamsize(drawn.size()));
    std::string size = std::to_string(width) + "x" + std::to_string(height * int(frames.size()));
    // compare exits with 1 when the images differ, and prints the count either way.
    long count = imageMagickCount({"compare", "-metric", "AE", "-fuzz", "2%", "-size", size,
                                   "-depth", "8", "rgb:" + expected_path, "rgb:" + drawn_path,
                                   "null:"},
                                  1);
    std::remove(expected_path.c_str());
    std::remove(drawn_path.c_str());
    return oracle.status != 0 ? -1 : count;
}

class GLMeshPixels : public GLRenderLlvmpipe {
protected:
    // The shader the test draws with, one file with stage defines.
    virtual const char *shaderText() const = 0;

    void SetUp() override {
        GLRenderLlvmpipe::SetUp();
        ASSERT_EQ(gl_window->setVideoMode(PIXELS_WIDTH, PIXELS_HEIGHT, App::VIDEO_DEFAULT, 0), 1);
        makeGL();
        state = static_cast<GLRenderState *>(gl_render->getState());
        state->restore();
        state->setViewport(0, 0, PIXELS_WIDTH, PIXELS_HEIGHT);
        state->setDepthFunc(RenderState::DEPTH_NONE);
        state->setCullFace(RenderState::CULL_NONE);
        shader = std::make_unique<GLShader>(shaderText(), nullptr);
        ASSERT_NE(shader->getProgramID(), 0u);
        state->setShader(shader.get());
    }
    void TearDown() override {
        state->restore();
        shader.reset();
        GLRenderLlvmpipe::TearDown();
    }
    void clearWindow() {
        vec4 black(0.0f);
        state->clear(RenderState::BUFFER_COLOR, &black, 1.0f, 0);
    }
    // The window as drawn now, kept with the triangles it should show.
    void keepFrame(const std::vector<PixelTriangle> &triangles) {
        frames.push_back({readWindow(PIXELS_WIDTH, PIXELS_HEIGHT), triangles});
    }
    // At most 0.1 % of the kept frames' pixels differ from numpy's rasterisation.
    void expectFrames() {
        long differing = differingPixels(frames, PIXELS_WIDTH, PIXELS_HEIGHT);
        EXPECT_GE(differing, 0);
        EXPECT_LE(differing, long(frames.size()) * PIXELS_WIDTH * PIXELS_HEIGHT / 1000);
        frames.clear();
    }

    GLRenderState *state = nullptr;
    std::unique_ptr<GLShader> shader;
    std::vector<PixelFrame> frames;
};
