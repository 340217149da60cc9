// Sampling against real textures: Mesa's samplers, run by llvmpipe without a window.
//
// Cube maps: every face of a small cube holds distinct texels. The directions land exactly on
// texels of our sampler (u = i / (N - 1)) and stay off the face edges, where the choice between
// two faces is a tie; nearest filtering in GL then picks that same texel, so the two must agree
// texel for texel, which pins both the face choice and each face's orientation.
//
// Filtering: float textures of random values, sampled with linear filtering at the same
// positions (our x = (width - 1) u is GL's u' width - 1/2), must blend the same neighbours with
// the same weights: bilinear in 2D images and array layers, trilinear in volumes.
#include "image/Image.h"

#include "tests/support/MesaGL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

class ImageSamplingGL : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(context.error(), ""); }

    MesaContext context;
};

// The direction that lands on texel (i, j) of a face of an n-wide cube, at distance scale
// along the face's axis, by the face coordinates of the GL cube map table.
vec3 towards(int face, int i, int j, int n, float scale) {
    float s = (2.0f * float(i) / float(n - 1) - 1.0f) * scale;
    float t = (2.0f * float(j) / float(n - 1) - 1.0f) * scale;
    switch (face) {
    case 0:
        return vec3(scale, -t, -s);
    case 1:
        return vec3(-scale, -t, s);
    case 2:
        return vec3(s, scale, t);
    case 3:
        return vec3(s, -scale, -t);
    case 4:
        return vec3(s, -t, scale);
    default:
        return vec3(-s, -t, -scale);
    }
}

TEST_F(ImageSamplingGL, CubeFacesAndOrientationMatchMesa) {
    constexpr int N = 8;
    Image cube;
    ASSERT_TRUE(cube.createCube(N, N, Image::IMAGE_FORMAT_RGBA8));
    for (int face = 0; face < 6; face++)
        for (int y = 0; y < N; y++)
            for (int x = 0; x < N; x++)
                cube.setCube(x, y, face, 40 * face + 7, 30 * x + 3, 30 * y + 5, 255 - face);
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    for (int face = 0; face < 6; face++)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, N, N, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, cube.getPixels(face, 0));
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    std::vector<vec4> directions;
    for (float scale : {1.0f, 0.25f, 3.5f, 1000.0f})
        for (int face = 0; face < 6; face++)
            for (int j = 1; j < N - 1; j++)
                for (int i = 1; i < N - 1; i++)
                    directions.push_back(vec4(towards(face, i, j, N, scale), 0.0f));

    std::string log;
    std::vector<vec4> mesa = drawPoints(R"(#version 320 es
precision highp float;
uniform highp samplerCube image;
flat in vec4 v_input;
out vec4 colour;
void main() { colour = texture(image, v_input.xyz); }
)",
                                        directions, log);
    ASSERT_EQ(log, "");
    std::set<int> texels;
    for (size_t k = 0; k < directions.size(); k++) {
        const vec4 &d = directions[k];
        Image::Pixel ours = cube.getCube(vec3(d));
        for (int c = 0; c < 4; c++)
            ASSERT_EQ(ours.i[c], int(std::lrint(mesa[k][c] * 255.0f)))
                << "channel " << c << " towards " << d.x << " " << d.y << " " << d.z;
        texels.insert(ours.i[0] << 16 | ours.i[1] << 8 | ours.i[2]);
    }
    // Every interior texel of every face was reached, so nothing collapsed onto one face.
    EXPECT_EQ(texels.size(), size_t(6 * (N - 2) * (N - 2)));
}

// RGBA32F images of random values and the matching float texture with linear filtering.
struct FloatTexture {
    static constexpr int WIDTH = 8, HEIGHT = 4, DEPTH = 4;

    FloatTexture(int type, GLenum target) : target(target) {
        std::mt19937 random(101);
        std::uniform_real_distribution<float> value(-10.0f, 10.0f);
        if (type == Image::IMAGE_3D)
            image.create3D(WIDTH, HEIGHT, DEPTH, Image::IMAGE_FORMAT_RGBA32F);
        else if (type == Image::IMAGE_2D_ARRAY)
            image.create2DArray(WIDTH, HEIGHT, DEPTH, Image::IMAGE_FORMAT_RGBA32F);
        else
            image.create2D(WIDTH, HEIGHT, Image::IMAGE_FORMAT_RGBA32F);
        float *floats = reinterpret_cast<float *>(image.getPixels());
        for (size_t i = 0; i < image.getSize() / sizeof(float); i++)
            floats[i] = value(random);

        glGenTextures(1, &texture);
        glBindTexture(target, texture);
        if (target == GL_TEXTURE_2D)
            glTexImage2D(target, 0, GL_RGBA32F, WIDTH, HEIGHT, 0, GL_RGBA, GL_FLOAT, floats);
        else
            glTexImage3D(target, 0, GL_RGBA32F, WIDTH, HEIGHT, DEPTH, 0, GL_RGBA, GL_FLOAT, floats);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
            glTexParameteri(target, wrap, GL_CLAMP_TO_EDGE);
    }
    ~FloatTexture() { glDeleteTextures(1, &texture); }

    Image image;
    GLenum target;
    GLuint texture = 0;
};

// Positions in texels from the first to the last texel centre, in eighths, with GL's texture
// coordinate for each: GL puts texel i's centre at (i + 1/2) / size.
struct Positions {
    std::vector<vec4> ours;
    std::vector<vec4> gl;
};

Positions positions(bool third_is_layer) {
    Positions p;
    std::mt19937 random(7);
    auto eighths = [&random](int size) { return float(random() % (8 * (size - 1) + 1)) / 8.0f; };
    for (int n = 0; n < 2000; n++) {
        float x = eighths(FloatTexture::WIDTH), y = eighths(FloatTexture::HEIGHT);
        float z =
            third_is_layer ? float(random() % FloatTexture::DEPTH) : eighths(FloatTexture::DEPTH);
        p.ours.push_back(vec4(x / float(FloatTexture::WIDTH - 1),
                              y / float(FloatTexture::HEIGHT - 1),
                              third_is_layer ? z : z / float(FloatTexture::DEPTH - 1), 0.0f));
        p.gl.push_back(vec4((x + 0.5f) / float(FloatTexture::WIDTH),
                            (y + 0.5f) / float(FloatTexture::HEIGHT),
                            third_is_layer ? z : (z + 0.5f) / float(FloatTexture::DEPTH), 0.0f));
    }
    return p;
}

const char *filteringShader(const char *sampler, const char *coordinates) {
    static std::string text;
    text = std::string("#version 320 es\nprecision highp float;\nuniform highp ") + sampler +
           " image;\nflat in vec4 v_input;\nout vec4 colour;\n"
           "void main() { colour = texture(image, v_input." +
           coordinates + "); }\n";
    return text.c_str();
}

TEST_F(ImageSamplingGL, FilteringMatchesMesa) {
    const char *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(strstr(extensions, "GL_OES_texture_float_linear"), nullptr);
    struct Case {
        const char *what;
        int type;
        GLenum target;
        const char *sampler;
        const char *coordinates;
        Image::Pixel (*sample)(const Image &, const vec4 &);
    };
    const Case cases[] = {
        {"bilinear", Image::IMAGE_2D, GL_TEXTURE_2D, "sampler2D", "xy",
         [](const Image &i, const vec4 &q) { return i.get2D(q.x, q.y); }},
        {"bilinear in a layer", Image::IMAGE_2D_ARRAY, GL_TEXTURE_2D_ARRAY, "sampler2DArray", "xyz",
         [](const Image &i, const vec4 &q) { return i.get2DArray(q.x, q.y, int(q.z)); }},
        {"trilinear", Image::IMAGE_3D, GL_TEXTURE_3D, "sampler3D", "xyz",
         [](const Image &i, const vec4 &q) { return i.get3D(q.x, q.y, q.z); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FloatTexture texture(c.type, c.target);
        Positions p = positions(c.type == Image::IMAGE_2D_ARRAY);
        std::string log;
        std::vector<vec4> mesa = drawPoints(filteringShader(c.sampler, c.coordinates), p.gl, log);
        ASSERT_EQ(log, "");
        for (size_t k = 0; k < mesa.size(); k++) {
            Image::Pixel ours = c.sample(texture.image, p.ours[k]);
            for (int ch = 0; ch < 4; ch++)
                ASSERT_NEAR(ours.f[ch], mesa[k][ch], 2e-5f) << "sample " << k << " channel " << ch;
        }
    }
}

} // namespace
