// The occluders' depths against Mesa's (llvmpipe, without a window): the same box, mesh and
// height field drawn by Mesa into a 128 x 64 target whose pixel centres lie on the lower
// corners of the occlusion cells, where the occluders sample. Mesa's window depth d becomes the
// buffer's depth 200 (1 - d). A cell may differ by the depth of one texel step: a cell's width
// for the rasterised box and mesh, one texel of the height field along the ray for the
// terrain, which is traced in such steps.

#include "corelib/Xml.h"
#include "math/Occluder.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "tests/support/MesaGL.h"
#include "tests/world/NodeFakes.h"
#include "tests/world/WorldManagerFixture.h"
#include "world/WorldOccluder.h"
#include "world/WorldOccluderMesh.h"
#include "world/WorldOccluderTerrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int MESA_COLUMNS = Occluder::WIDTH, MESA_ROWS = Occluder::HEIGHT;

const char *OCCLUDER_GL_VERTEX = R"(#version 320 es
layout(location = 0) in vec3 position;
uniform mat4 mvp;
void main() {
    gl_Position = mvp * vec4(position, 1.0);
}
)";

const char *OCCLUDER_GL_FRAGMENT = R"(#version 320 es
precision highp float;
out vec4 colour;
void main() {
    colour = vec4(gl_FragCoord.z, 1.0, 0.0, 0.0);
}
)";

// Mesa's depth of each cell in the buffer's units, -1 where nothing was drawn. Triangles wound
// as the box's faces (clockwise seen from outside) are left out where they face the camera
// when far_side is set.
std::vector<float> mesaDepths(const std::vector<vec3> &triangles, const mat4 &projection,
                              const mat4 &modelview, std::string &log, bool far_side = false) {
    MesaTarget target(MESA_COLUMNS, MESA_ROWS, GL_RGBA32F, GL_DEPTH_COMPONENT32F);
    GLuint program = MesaGL::useProgram(OCCLUDER_GL_VERTEX, OCCLUDER_GL_FRAGMENT, log);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    if (far_side)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    target.clear();
    // Half a pixel to the right and up: the cells' lower corners move onto pixel centres.
    mat4 mvp = translate(0.5f / 64.0f, 0.5f / 32.0f, 0.0f) * projection * modelview;
    glUniformMatrix4fv(glGetUniformLocation(program, "mvp"), 1, GL_FALSE, mvp.mat);
    MesaGL::drawTriangles(triangles);
    std::vector<vec4> pixels = target.readFloats(log);
    glDeleteProgram(program);
    std::vector<float> depths(MESA_COLUMNS * MESA_ROWS);
    for (int i = 0; i < MESA_COLUMNS * MESA_ROWS; i++)
        depths[i] = pixels[i].y > 0.5f ? 200.0f * (1.0f - pixels[i].x) : -1.0f;
    return depths;
}

// The twelve triangles of a box, each face as two.
void addBox(std::vector<vec3> &triangles, const vec3 &min, const vec3 &max,
            const mat4 &transform = mat4_identity) {
    auto corner = [&](int k) {
        vec3 p((k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y, (k & 4) ? max.z : min.z);
        vec3 ret;
        mul(ret, transform, p);
        return ret;
    };
    const int faces[6][4] = {{3, 1, 5, 7}, {0, 2, 6, 4}, {2, 3, 7, 6},
                             {1, 0, 4, 5}, {4, 6, 7, 5}, {2, 0, 1, 3}};
    for (const auto &f : faces) {
        for (int k : {f[0], f[1], f[2], f[2], f[3], f[0]})
            triangles.push_back(corner(k));
    }
}

class WorldOccluderGL : public WorldManagerTest {
protected:
    void SetUp() override {
        WorldManagerTest::SetUp();
        ASSERT_EQ(context.error(), "");
    }

    // The largest depth step from a cell to its eight neighbours in Mesa's picture; -1 when a
    // neighbour is outside the buffer or empty (a cell on an edge of the picture).
    static float neighbourStep(const std::vector<float> &mesa, int x, int y) {
        float step = 0.0f;
        for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
                int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= MESA_COLUMNS || ny >= MESA_ROWS ||
                    mesa[ny * MESA_COLUMNS + nx] < 0.0f)
                    return -1.0f;
                step = std::max(
                    step, std::fabs(mesa[ny * MESA_COLUMNS + nx] - mesa[y * MESA_COLUMNS + x]));
            }
        }
        return step;
    }

    // Rasterised geometry: every cell inside Mesa's picture is covered by the occluder within a
    // cell's depth step (twice: the rasteriser snaps its corners to whole cells), and nothing
    // is drawn farther than a cell outside the picture.
    void expectRasterMatch(const Occluder &occluder, const std::vector<float> &mesa) {
        const float *cells = occluder.getBuffer();
        int compared = 0;
        for (int y = 0; y < MESA_ROWS; y++) {
            for (int x = 0; x < MESA_COLUMNS; x++) {
                float step = neighbourStep(mesa, x, y);
                float cell = cells[y * MESA_COLUMNS + x];
                if (step >= 0.0f) {
                    compared++;
                    ASSERT_NEAR(cell, mesa[y * MESA_COLUMNS + x], 2.0f * step + 1e-3f)
                        << x << " " << y;
                } else if (cell > 0.0f) {
                    bool near_picture = false;
                    for (int dy = -1; dy <= 1; dy++) {
                        for (int dx = -1; dx <= 1; dx++) {
                            int nx = std::clamp(x + dx, 0, MESA_COLUMNS - 1),
                                ny = std::clamp(y + dy, 0, MESA_ROWS - 1);
                            near_picture = near_picture || mesa[ny * MESA_COLUMNS + nx] >= 0.0f;
                        }
                    }
                    ASSERT_TRUE(near_picture) << x << " " << y;
                }
            }
        }
        EXPECT_GT(compared, 200);
    }

    MesaContext context;
    FakeWorld world;
    std::string log;
    mat4 projection = perspective(60.0f, 2.0f, 1.0f, 100.0f);
};

// With the back-face flag the box sends the faces turned away, and the buffer keeps the nearest
// of them, as Mesa does with the faces towards the camera culled.
TEST_F(WorldOccluderGL, BoxDepths) {
    const mat4 modelview = lookAt(vec3(6.0f, -9.0f, 5.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
    for (int back_face : {0, 1}) {
        SCOPED_TRACE(back_face ? "back faces" : "front faces");
        WorldOccluder box(vec3(5.0f, 3.0f, 2.5f));
        box.setBackFace(back_face);
        box.setWorldTransform(translate(0.5f, 0.0f, 0.5f) * rotateZ(20.0f));
        Occluder occluder(projection, mat4_identity);
        box.renderOccluder(modelview, &occluder);
        std::vector<vec3> triangles;
        addBox(triangles, box.getBoundBox().getMin(), box.getBoundBox().getMax(),
               box.getWorldTransform());
        std::vector<float> mesa = mesaDepths(triangles, projection, modelview, log, back_face);
        ASSERT_EQ(log, "");
        expectRasterMatch(occluder, mesa);
    }
}

TEST_F(WorldOccluderGL, MeshDepths) {
    // A bent sheet of four triangles and a tetrahedron beside it.
    Xml xml;
    ASSERT_EQ(xml.parse("<node><vertex num_vertex=\"10\">"
                        "-4 0 -2  0 0 -2  0 0 2  -4 0 2  2 3 -2  2 3 2 "
                        "3 -2 0  5 -2 0  4 -1 2  4 -3 1</vertex>"
                        "<indices num_indices=\"24\">0 1 2 2 3 0 1 4 5 5 2 1 "
                        "6 7 8 6 8 9 6 9 7 7 9 8</indices></node>"),
              1);
    WorldOccluderMesh mesh;
    ASSERT_EQ(mesh.loadWorld(&xml), 1);
    mesh.setWorldTransform(translate(0.0f, 1.0f, 0.0f) * rotateZ(-15.0f));
    const mat4 modelview = lookAt(vec3(2.0f, -12.0f, 4.0f), vec3(0.0f), vec3(0.0f, 0.0f, 1.0f));
    Occluder occluder(projection, mat4_identity);
    mesh.renderOccluder(modelview, &occluder);
    std::vector<vec3> triangles;
    for (int i = 0; i < mesh.getNumIndices(); i++) {
        vec3 p;
        mul(p, mesh.getWorldTransform(), mesh.getVertices()[mesh.getIndices()[i]]);
        triangles.push_back(p);
    }
    std::vector<float> mesa = mesaDepths(triangles, projection, modelview, log);
    ASSERT_EQ(log, "");
    expectRasterMatch(occluder, mesa);
}

// How a traced buffer compares with Mesa's picture of the same height field.
struct TerrainMatch {
    int both = 0;         // cells where both hit
    int missed = 0;       // cells only Mesa hits, though the ray crosses a texel or more in the box
    int short_missed = 0; // cells only Mesa hits, whose ray crosses less than a texel
    int extra = 0;        // cells only the occluder hits
    int nearer = 0;       // cells the occluder puts nearer than Mesa
    int far = 0;          // cells more than a texel step (and half a step of rounding) farther
};

// How far in x and y the segment from p along dir runs inside the box from 0 to max.
float insideLength(const vec3 &p, const vec3 &dir, const vec3 &max) {
    float t0 = 0.0f, t1 = 1e9f;
    for (int axis = 0; axis < 3; axis++) {
        if (dir[axis] == 0.0f)
            continue;
        float a = -p[axis] / dir[axis], b = (max[axis] - p[axis]) / dir[axis];
        t0 = std::max(t0, std::min(a, b));
        t1 = std::min(t1, std::max(a, b));
    }
    return t1 > t0 ? (t1 - t0) * std::sqrt(dir.x * dir.x + dir.y * dir.y) : 0.0f;
}

// The height field as Mesa sees it: a column of ground over every texel. A ray traced through
// it meets the ground never before Mesa's hit, and at most a texel step (and half a step of
// rounding) after it, except where its steps cut the corner of a column. A ray whose segment
// inside the box is shorter than a texel across finds nothing; others miss only where the
// ground is thinner than a step. With the cones the rays keep within the same bounds as the
// walk one texel at a time over the same heights (an RGB8 copy whose cones are all zero).
TEST_F(WorldOccluderGL, TerrainDepths) {
    const int size = 32;
    Image image, walked;
    ASSERT_EQ(image.create2D(size, size, Image::IMAGE_FORMAT_R8), 1);
    ASSERT_EQ(walked.create2D(size, size, Image::IMAGE_FORMAT_RGB8), 1);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            float r2 = float((x - 16) * (x - 16) + (y - 12) * (y - 12));
            int red = int(100.0f + 140.0f * std::exp(-r2 / 50.0f) + 10.0f * std::sin(float(x)));
            image.set2D(x, y, red, 0, 0, 255);
            walked.set2D(x, y, red, 0, 0, 255);
        }
    }
    ASSERT_EQ(image.save(path("hill.png").c_str()), 1);
    ASSERT_EQ(walked.save(path("walk.png").c_str()), 1);
    init();
    const vec3 extent(32.0f, 32.0f, 8.0f);
    const vec3 eye(14.0f, -14.0f, 10.0f);
    const mat4 modelview = lookAt(eye, vec3(16.0f, 18.0f, 2.0f), vec3(0.0f, 0.0f, 1.0f));

    std::vector<vec3> triangles;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            float top = float(image.get2D(x, y).i[0]) * extent.z / 255.0f;
            addBox(triangles, vec3(float(x), float(y), 0.0f),
                   vec3(float(x + 1), float(y + 1), top));
        }
    }
    std::vector<float> mesa = mesaDepths(triangles, projection, modelview, log);
    ASSERT_EQ(log, "");

    mat4 to_buffer =
        scale(64.0f, 32.0f, -100.0f) * translate(1.0f, 1.0f, -1.0f) * projection * modelview;
    mat4 from_buffer;
    inverse(from_buffer, to_buffer);
    auto compare = [&](const char *name) {
        WorldOccluderTerrain terrain(extent);
        EXPECT_EQ(terrain.setHeightsImageName(name), 1);
        Occluder occluder(projection, mat4_identity);
        terrain.renderOccluder(projection, modelview, &occluder);
        const float *cells = occluder.getBuffer();
        TerrainMatch match;
        for (int y = 0; y < MESA_ROWS; y++) {
            for (int x = 0; x < MESA_COLUMNS; x++) {
                float cell = cells[y * MESA_COLUMNS + x], reference = mesa[y * MESA_COLUMNS + x];
                match.extra += cell > 0.0f && reference < 0.0f;
                if (reference < 0.0f)
                    continue;
                // Mesa's point, and the point a texel and a half further along the cell's ray.
                vec3 hit, further_depth;
                proj(hit, from_buffer, vec3(float(x), float(y), reference));
                vec3 ray = hit - eye;
                if (cell == 0.0f) {
                    (insideLength(eye, ray, extent) < 1.0f ? match.short_missed : match.missed)++;
                    continue;
                }
                match.both++;
                vec3 further = hit + ray * (1.5f / std::sqrt(ray.x * ray.x + ray.y * ray.y));
                proj(further_depth, to_buffer, further);
                match.nearer += cell > reference + 1e-3f;
                match.far += cell < further_depth.z - 1e-3f;
            }
        }
        return match;
    };
    for (const char *name : {"walk.png", "hill.png"}) {
        SCOPED_TRACE(name);
        TerrainMatch match = compare(name);
        EXPECT_GT(match.both, MESA_COLUMNS * MESA_ROWS / 4);
        EXPECT_EQ(match.extra, 0);
        EXPECT_EQ(match.nearer, 0);
        EXPECT_LE(match.far, match.both * 3 / 100);
        EXPECT_LE(match.missed, match.both / 100);
        EXPECT_GT(match.short_missed, 0);
    }
}

} // namespace
