// Cube maps against Mesa's nearest cube sampler.
//
// Rotations: after rotate(1), which turns the cube so that the
// directions +X, +Z and +Y go to +Z, +Y and +X, the new cube seen towards R(d) = (d.y, d.z, d.x)
// must show what the old cube showed towards d; after rotate(-1) the same with the inverse.
// Directions point at texel centres of every face (the two minor components at centres), so
// nearest filtering never meets a tie and the comparison is texel for texel.
//
// The blur's neighbourhoods: for every face, the row or column of texels just across each of
// its four sides in the assembled 3x3 working image must be what the sampler shows in the
// directions of those texels, which lie just past the face's edge and so on the neighbouring
// face: 6 faces x 4 sides, all 24 face-edge sides.
#include "image/Image.h"
#include "image/ImageKernels.h"

#include "tests/support/MesaGL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

class ImageCubeGL : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(context.error(), ""); }

    MesaContext context;
};

const char *CUBE_SHADER = R"(#version 320 es
precision highp float;
uniform highp samplerCube image;
flat in vec4 v_input;
out vec4 colour;
void main() { colour = texture(image, v_input.xyz); }
)";

// An RGBA8 cube whose texels each tell their face and place.
Image labelledCube(int n) {
    Image cube;
    EXPECT_TRUE(cube.createCube(n, n, Image::IMAGE_FORMAT_RGBA8));
    for (int face = 0; face < 6; face++)
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++)
                cube.setCube(x, y, face, 40 * face + 7, 40 * x + 3, 40 * y + 5, 255);
    return cube;
}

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

TEST_F(ImageCubeGL, CubeRotationsTurnWhatTheSamplerSees) {
    constexpr int N = 6;
    Image cube = labelledCube(N);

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

// The direction towards face coordinates (u, v), each -1 at the face's first texel edge and 1
// at its last, as the cube map faces are laid out (s to the right, t down).
vec4 direction(int face, float u, float v) {
    switch (face) {
    case 0:
        return vec4(1.0f, -v, -u, 0.0f);
    case 1:
        return vec4(-1.0f, -v, u, 0.0f);
    case 2:
        return vec4(u, 1.0f, v, 0.0f);
    case 3:
        return vec4(u, -1.0f, -v, 0.0f);
    case 4:
        return vec4(u, -v, 1.0f, 0.0f);
    default:
        return vec4(-u, -v, -1.0f, 0.0f);
    }
}

TEST_F(ImageCubeGL, NeighbourhoodsMatchTheCubeSampler) {
    constexpr int N = 5;
    Image cube = labelledCube(N);

    // Texel (x, y) of the working image, relative to the centre cell, has its centre at
    // u = (2x + 1) / N - 1: one texel past an edge is just beyond +-1.
    struct Texel {
        int face, x, y;
    };
    std::vector<Texel> texels;
    std::vector<vec4> directions;
    auto coordinate = [](int i) { return float(2 * i + 1) / float(N) - 1.0f; };
    for (int face = 0; face < 6; face++)
        for (int i = 0; i < N; i++)
            for (Texel t : {Texel{face, i, -1}, Texel{face, i, N}, Texel{face, -1, i},
                            Texel{face, N, i}}) {
                texels.push_back(t);
                directions.push_back(direction(face, coordinate(t.x), coordinate(t.y)));
            }
    std::vector<vec4> seen = sampleCube(cube, directions);
    ASSERT_EQ(seen.size(), texels.size());

    const size_t pitch = size_t(3 * N) * 4;
    std::vector<unsigned char> working(pitch * 3 * N), scratch(size_t(N) * N * 4);
    for (int face = 0; face < 6; face++) {
        ImageKernels::assembleCubeNeighbourhood(cube.getPixels(), N, 4, face, working.data(),
                                                scratch.data());
        for (size_t k = 0; k < texels.size(); k++) {
            const Texel &t = texels[k];
            if (t.face != face)
                continue;
            const unsigned char *p = working.data() + size_t(t.y + N) * pitch + size_t(t.x + N) * 4;
            for (int c = 0; c < 4; c++)
                ASSERT_EQ(int(p[c]), int(std::lround(seen[k][c] * 255.0f)))
                    << "face " << face << " texel " << t.x << " " << t.y << " channel " << c;
        }
        // The centre cell is the face itself.
        for (int y = 0; y < N; y++)
            ASSERT_EQ(memcmp(working.data() + size_t(y + N) * pitch + size_t(N) * 4,
                             cube.getPixels(face, 0) + size_t(y) * N * 4, size_t(N) * 4),
                      0);
    }
}

} // namespace
