// Cube rotations against Mesa's cube sampler: after rotate(1), which turns the cube so that the
// directions +X, +Z and +Y go to +Z, +Y and +X, the new cube seen towards R(d) = (d.y, d.z, d.x)
// must show what the old cube showed towards d; after rotate(-1) the same with the inverse.
// Directions point at texel centres of every face (the two minor components at centres), so
// nearest filtering never meets a tie and the comparison is texel for texel.
#include "image/Image.h"

#include "tests/support/MesaGL.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <set>
#include <string>
#include <vector>

namespace {

class ImageOrientationGL : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(context.error(), ""); }

#if defined(__SANITIZE_ADDRESS__)
    // Mesa keeps a few blocks of its own past eglTerminate; they are not ours to report.
    __lsan::ScopedDisabler mesa_blocks;
#endif
    MesaContext context;
};

const char *CUBE_SHADER = R"(#version 320 es
precision highp float;
uniform highp samplerCube image;
flat in vec4 v_input;
out vec4 colour;
void main() { colour = texture(image, v_input.xyz); }
)";

// What Mesa's nearest cube sampler shows of the cube towards each direction.
std::vector<vec4> sampleCube(const Image &cube, const std::vector<vec4> &directions) {
    int n = cube.getWidth();
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    for (int face = 0; face < 6; face++)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, n, n, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, cube.getPixels(face, 0));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    std::string log;
    std::vector<vec4> colours = drawPoints(CUBE_SHADER, directions, log);
    EXPECT_EQ(log, "");
    glDeleteTextures(1, &texture);
    return colours;
}

TEST_F(ImageOrientationGL, CubeRotationsTurnWhatTheSamplerSees) {
    constexpr int N = 6;
    Image cube;
    ASSERT_TRUE(cube.createCube(N, N, Image::IMAGE_FORMAT_RGBA8));
    for (int face = 0; face < 6; face++)
        for (int y = 0; y < N; y++)
            for (int x = 0; x < N; x++)
                cube.setCube(x, y, face, 40 * face + 7, 40 * x + 3, 40 * y + 5, 255);

    // Major axis +-1, the other two at texel centres: each texel of each face once.
    std::vector<vec4> directions;
    for (int axis = 0; axis < 3; axis++)
        for (float sign : {1.0f, -1.0f})
            for (int i = 0; i < N; i++)
                for (int j = 0; j < N; j++) {
                    float d[3];
                    d[axis] = sign;
                    d[(axis + 1) % 3] = (2.0f * float(i) + 1.0f) / float(N) - 1.0f;
                    d[(axis + 2) % 3] = (2.0f * float(j) + 1.0f) / float(N) - 1.0f;
                    directions.push_back(vec4(d[0], d[1], d[2], 0.0f));
                }
    std::vector<vec4> before = sampleCube(cube, directions);
    std::set<std::vector<float>> seen;
    for (const vec4 &c : before)
        seen.insert({c.x, c.y, c.z});
    ASSERT_EQ(seen.size(), size_t(6 * N * N)) << "every texel is seen once";

    struct Case {
        int turns;
        vec4 (*rotation)(const vec4 &);
    };
    const Case cases[] = {
        {1, [](const vec4 &d) { return vec4(d.y, d.z, d.x, 0.0f); }},
        {-1, [](const vec4 &d) { return vec4(d.z, d.x, d.y, 0.0f); }},
        {-2, [](const vec4 &d) { return vec4(d.y, d.z, d.x, 0.0f); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "rotate " << c.turns);
        Image rotated = cube;
        ASSERT_EQ(rotated.rotate(c.turns), 1);
        std::vector<vec4> turned;
        for (const vec4 &d : directions)
            turned.push_back(c.rotation(d));
        std::vector<vec4> after = sampleCube(rotated, turned);
        for (size_t k = 0; k < directions.size(); k++)
            for (int ch = 0; ch < 4; ch++)
                ASSERT_EQ(after[k][ch], before[k][ch])
                    << "towards " << directions[k].x << " " << directions[k].y << " "
                    << directions[k].z << " channel " << ch;
    }
}

} // namespace
