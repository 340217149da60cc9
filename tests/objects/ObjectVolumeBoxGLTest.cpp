// The box volume's polygons drawn additively by Mesa (llvmpipe, without a window): from 200
// random cameras outside, every pixel is drawn at most once and the pixels drawn are those
// inside the box's silhouette, the union of its projected faces from shapely; from 200 random
// cameras inside, every pixel is drawn exactly once.

#include "math/Projection.h"
#include "objects/ObjectVolumeBox.h"
#include "tests/objects/VolumeBoxScenes.h"
#include "tests/support/MesaGL.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int BOX_GL_SIZE = 80;
constexpr float BOX_GL_ZNEAR = 0.01f;

const char *BOX_GL_VERTEX = R"(#version 320 es
layout(location = 0) in vec3 position;
uniform mat4 projection;
void main() {
    gl_Position = projection * vec4(position, 1.0);
}
)";

// One step of an 8-bit target per triangle that covers the pixel.
const char *BOX_GL_FRAGMENT = R"(#version 320 es
precision highp float;
out vec4 colour;
void main() {
    colour = vec4(1.0 / 255.0);
}
)";

class ObjectVolumeBoxGL : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(context.error(), ""); }

    // How many triangles of the geometry cover each pixel, rows from the bottom.
    std::vector<int> drawCounts(const ObjectVolumeBox::Geometry &geometry, const mat4 &projection) {
        MesaTarget target(BOX_GL_SIZE, BOX_GL_SIZE, GL_RGBA8);
        GLuint program = MesaGL::useProgram(BOX_GL_VERTEX, BOX_GL_FRAGMENT, log);
        glUniformMatrix4fv(glGetUniformLocation(program, "projection"), 1, GL_FALSE,
                           projection.mat);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        target.clear();
        std::vector<vec3> positions;
        for (int index : geometry.indices)
            positions.push_back(geometry.vertices[index].position);
        MesaGL::drawTriangles(positions);
        std::vector<unsigned char> pixels = target.readBytes(log);
        glDeleteProgram(program);
        std::vector<int> counts(BOX_GL_SIZE * BOX_GL_SIZE);
        for (size_t i = 0; i < counts.size(); i++)
            counts[i] = pixels[4 * i];
        return counts;
    }

    MesaContext context;
    std::string log;
};

// The box's corners in view space.
void boxGLPoints(const vec3 &size, const mat4 &modelview, vec3 (&points)[8]) {
    BoundBox(size * -0.5f, size * 0.5f).getPoints(points);
    for (vec3 &p : points)
        p = modelview * p;
}

// The box's corners in pixel units for the oracle; false when one lies behind the near plane,
// where a projection of the faces means nothing.
bool boxGLCorners(const vec3 (&points)[8], const mat4 &projection, std::string &input) {
    for (const vec3 &p : points) {
        if (p.z > -4.0f * BOX_GL_ZNEAR)
            return false;
    }
    input += "scene\n";
    for (const vec3 &p : points) {
        vec4 clip = projection * vec4(p, 1.0f);
        input += std::to_string((clip.x / clip.w + 1.0f) * 0.5f * BOX_GL_SIZE) + " " +
                 std::to_string((clip.y / clip.w + 1.0f) * 0.5f * BOX_GL_SIZE) + "\n";
    }
    return true;
}

} // namespace

TEST_F(ObjectVolumeBoxGL, OutsideCoversTheSilhouetteOnce) {
    const mat4 projection = perspective(60.0f, 1.0f, BOX_GL_ZNEAR, 100.0f);
    Random random(29);
    std::string input =
        "size " + std::to_string(BOX_GL_SIZE) + " " + std::to_string(BOX_GL_SIZE) + "\n";
    std::vector<std::vector<int>> pictures;
    while (pictures.size() < 200) {
        vec3 size = volume_box_size(random);
        mat4 world = volume_box_world(random);
        mat4 iworld;
        inverse(iworld, world);
        vec3 centre = world * vec3(0.0f);
        vec3 eye = centre + vec3(random.getFloat(-6.0f, 6.0f), random.getFloat(-6.0f, 6.0f),
                                 random.getFloat(-6.0f, 6.0f));
        if (BoundBox(size * -0.5f, size * 0.5f).inside(iworld * eye, 0.2f))
            continue;
        // Aimed beside the centre, so that the silhouette also meets the picture's edges.
        vec3 target = centre + vec3(random.getFloat(-1.0f, 1.0f), random.getFloat(-1.0f, 1.0f),
                                    random.getFloat(-1.0f, 1.0f));
        vec3 points[8];
        boxGLPoints(size, lookAt(eye, target, vec3(0.0f, 0.0f, 1.0f)) * world, points);
        if (!boxGLCorners(points, projection, input))
            continue;
        ObjectVolumeBox::Geometry geometry;
        ObjectVolumeBox::buildGeometry(points, size, 0, 100.0f, geometry);
        pictures.push_back(drawCounts(geometry, projection));
        ASSERT_EQ(log, "");
    }
    ProcessOptions options;
    options.input = input;
    options.errors_too = true;
    const std::string script =
        std::string(VELORIN_SOURCE_DIR) + "/tests/objects/scripts/box_silhouette.py";
    ProcessResult oracle = runProgram({"/usr/bin/python3", script}, options);
    ASSERT_EQ(oracle.status, 0) << oracle.output;
    std::istringstream lines(oracle.output);
    int covered = 0, edges = 0;
    for (size_t scene = 0; scene < pictures.size(); scene++) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected)) << scene;
        ASSERT_EQ(expected.size(), pictures[scene].size());
        int wrong = 0;
        for (size_t i = 0; i < expected.size(); i++) {
            const int count = pictures[scene][i];
            EXPECT_LE(count, 1) << "scene " << scene << " pixel " << i;
            edges += expected[i] == '?';
            covered += count;
            if (expected[i] != '?')
                wrong += count != (expected[i] == '1');
        }
        EXPECT_EQ(wrong, 0) << "scene " << scene;
    }
    EXPECT_GT(covered, 200 * 300);
    EXPECT_LT(edges, covered / 100);
}

TEST_F(ObjectVolumeBoxGL, InsideCoversEveryPixelOnce) {
    Random random(31);
    for (int scene = 0; scene < 200; scene++) {
        vec3 size = volume_box_size(random);
        mat4 world = volume_box_world(random);
        const mat4 view = volume_box_inside_view(random, size, world);
        // Half the scenes reach beyond the far plane, where the cap closes the box.
        float zfar = scene % 2 ? 100.0f : random.getFloat(0.3f, 2.0f);
        vec3 points[8];
        boxGLPoints(size, view * world, points);
        ObjectVolumeBox::Geometry geometry;
        ObjectVolumeBox::buildGeometry(points, size, 1, zfar, geometry);
        std::vector<int> counts =
            drawCounts(geometry, perspective(60.0f, 1.0f, BOX_GL_ZNEAR, zfar));
        ASSERT_EQ(log, "");
        int wrong = 0;
        for (int count : counts)
            wrong += count != 1;
        EXPECT_EQ(wrong, 0) << "scene " << scene << " zfar " << zfar;
    }
}
