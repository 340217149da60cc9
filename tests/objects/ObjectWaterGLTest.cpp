// The water plane's projected grid drawn by Mesa (llvmpipe, without a window): a vertex shader
// takes each grid point through the projector matrix to a ray and places it where the ray meets
// the water plane, as the water shaders do. For 100 random cameras above and below the water,
// every pixel whose view ray meets the plane between the near and far planes is covered.

#include "math/MathConstants.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectWater.h"
#include "objects/WaterWaves.h"
#include "render/core/NULLMeshDynamic.h"
#include "tests/support/MesaGL.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int WATER_GL_SIZE = 64;

const char *WATER_GL_VERTEX = R"(#version 320 es
layout(location = 0) in vec3 position;
uniform mat4 grid;
uniform mat4 projection;
uniform vec4 plane;
void main() {
    vec4 a = grid * vec4(position.xy, -1.0, 1.0);
    vec4 b = grid * vec4(position.xy, 1.0, 1.0);
    vec3 p0 = a.xyz / a.w;
    vec3 d = b.xyz / b.w - p0;
    float t = -(dot(plane.xyz, p0) + plane.w) / dot(plane.xyz, d);
    gl_Position = projection * vec4(p0 + d * t, 1.0);
}
)";

const char *WATER_GL_FRAGMENT = R"(#version 320 es
precision highp float;
out vec4 colour;
void main() {
    colour = vec4(1.0 / 255.0);
}
)";

class ObjectWaterGL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(context.error(), "");
        ObjectWater::create_grid(&grid, ObjectWater::GRID_LOW);
    }

    // Whether a triangle of the grid covers each pixel, rows from the bottom.
    std::vector<bool> drawGrid(const mat4 &projector, const mat4 &projection, const vec4 &plane) {
        MesaTarget target(WATER_GL_SIZE, WATER_GL_SIZE, GL_RGBA8);
        GLuint program = MesaGL::useProgram(WATER_GL_VERTEX, WATER_GL_FRAGMENT, log);
        glUniformMatrix4fv(glGetUniformLocation(program, "grid"), 1, GL_FALSE, projector.mat);
        glUniformMatrix4fv(glGetUniformLocation(program, "projection"), 1, GL_FALSE,
                           projection.mat);
        glUniform4f(glGetUniformLocation(program, "plane"), plane.x, plane.y, plane.z, plane.w);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        target.clear();
        const float *uv = reinterpret_cast<const float *>(grid.getVertex());
        std::vector<vec3> positions;
        for (int i = 0; i < grid.getNumIndices(); i++) {
            int index = grid.getIndices()[i];
            positions.emplace_back(uv[2 * index], uv[2 * index + 1], 0.0f);
        }
        MesaGL::drawTriangles(positions);
        std::vector<unsigned char> pixels = target.readBytes(log);
        glDeleteProgram(program);
        std::vector<bool> covered(WATER_GL_SIZE * WATER_GL_SIZE);
        for (size_t i = 0; i < covered.size(); i++)
            covered[i] = pixels[4 * i] != 0;
        return covered;
    }

    MesaContext context;
    NULLMeshDynamic grid{0};
    std::string log;
};

// Whether the view ray through the pixel centre meets the plane between the near and far
// planes.
bool waterInView(const mat4 &projection, const mat4 &iprojection, const vec4 &plane, int px,
                 int py) {
    vec3 ndc((float(px) + 0.5f) * 2.0f / WATER_GL_SIZE - 1.0f,
             (float(py) + 0.5f) * 2.0f / WATER_GL_SIZE - 1.0f, 0.0f);
    vec3 direction, clip;
    proj(direction, iprojection, ndc);
    vec3 normal(plane.x, plane.y, plane.z);
    float t = -plane.w / dot(normal, direction);
    if (!(t > 0.0f))
        return false;
    proj(clip, projection, direction * t);
    return clip.z > -1.0f && clip.z < 1.0f;
}

TEST_F(ObjectWaterGL, GridCoversEveryPixelOfVisibleWater) {
    const float znear = 0.1f;
    const mat4 projection = perspective(60.0f, 1.0f, znear, 100.0f);
    mat4 iprojection;
    inverse(iprojection, projection);
    std::mt19937 random(152);
    std::uniform_real_distribution<float> pitch(-89.0f, 89.0f), height(-30.0f, 30.0f),
        heading(0.0f, 360.0f);
    int cameras = 0, pixels = 0;
    while (cameras < 100) {
        mat4 camera = translate(0.0f, 0.0f, height(random)) * rotateZ(heading(random)) *
                      rotateX(90.0f + pitch(random));
        vec4 plane = WaterWaves::getViewPlane(mat4_identity, camera);
        mat4 projector;
        if (!ObjectWater::get_grid_projection(projection, plane, znear, 0.0f, projector))
            continue;
        std::vector<bool> covered = drawGrid(projector, projection, plane);
        ASSERT_EQ(log, "");
        for (int py = 0; py < WATER_GL_SIZE; py++) {
            for (int px = 0; px < WATER_GL_SIZE; px++) {
                if (!waterInView(projection, iprojection, plane, px, py))
                    continue;
                EXPECT_TRUE(covered[py * WATER_GL_SIZE + px])
                    << "camera " << cameras << " pixel " << px << " " << py;
                pixels++;
            }
        }
        cameras++;
    }
    EXPECT_GT(pixels, 100000);
}

} // namespace
