// Direct3D 11 textures sampled by a subset program equal the OpenGL back end's GLTexture of the
// same image and flags in the same program, pixel for pixel: every raw and block format under
// point and linear filtering with wrap, clamp and white and black borders; and copy2D of a
// rectangle of a drawn target equals GLTexture's copy2D of the same scene.

#include "tests/render/d3d11/D3D11TextureFixture.h"

#include <string>

namespace d3d11_texture_test {

using I = Image;
using T = Texture;
using TexturePixels = D3D11TextureFixture;

const int SAMPLERS[] = {
    T::FILTER_POINT | T::CLAMP_X | T::CLAMP_Y,
    T::FILTER_LINEAR | T::CLAMP_X | T::CLAMP_Y,
    T::FILTER_POINT,
    T::FILTER_LINEAR,
    T::FILTER_POINT | T::CLAMP_BORDER_X | T::CLAMP_BORDER_Y | T::BORDER_WHITE,
    T::FILTER_LINEAR | T::CLAMP_BORDER_X | T::CLAMP_BORDER_Y,
};

struct FormatCase {
    int image_format;
    int flags;
};

TEST_F(TexturePixels, EveryFormatAndSamplerDrawsAsOpenGLDoes) {
    std::vector<FormatCase> formats;
    for (int format = 0; format <= I::IMAGE_FORMAT_RGB10A2; format++)
        formats.push_back({format, 0});
    for (int format = I::IMAGE_FORMAT_DXT1; format <= I::IMAGE_FORMAT_ATI2; format++)
        formats.push_back({format, T::FORMAT_DXT | T::FORMAT_ATI});
    formats.push_back({I::IMAGE_FORMAT_DXT1, T::FORMAT_DXT | T::FORMAT_SRGB});
    formats.push_back({I::IMAGE_FORMAT_ATI2, T::FORMAT_ATI | T::FORMAT_SIGNED});
    formats.push_back({I::IMAGE_FORMAT_RGBA8, T::FORMAT_SIGNED});
    formats.push_back({I::IMAGE_FORMAT_RG16, T::FORMAT_SIGNED});

    std::vector<Image> images;
    for (const FormatCase &row : formats) {
        images.push_back(makeImage(row.image_format));
        ASSERT_TRUE(images.back().isLoaded()) << row.image_format;
    }
    std::vector<SampledImage> cases;
    std::vector<std::vector<unsigned char>> pictures;
    {
        Sampler sampler;
        ASSERT_TRUE(sampler.isCreated());
        for (size_t i = 0; i < formats.size(); i++) {
            for (int flags : SAMPLERS) {
                cases.push_back({&images[i], formats[i].flags | flags});
                D3D11Texture texture(images[i], cases.back().flags);
                pictures.push_back(sampler.draw(texture));
            }
        }
    }
    std::vector<std::vector<unsigned char>> references = drawOpenGLTextures(SIZE, cases);
    ASSERT_EQ(references.size(), cases.size());
    for (size_t i = 0; i < cases.size(); i++) {
        int format = cases[i].image->getFormat();
        SCOPED_TRACE(std::string(cases[i].image->getFormatName()) + " " +
                     std::to_string(cases[i].flags));
        ASSERT_EQ(references[i].size(), size_t(SIZE) * SIZE * 4);
        // Direct3D keeps RGB images in four channels, whose transparent border is transparent,
        // where OpenGL's three-channel textures answer alpha 1.
        bool opaque = format == I::IMAGE_FORMAT_RGB8 || format == I::IMAGE_FORMAT_RGB16 ||
                      format == I::IMAGE_FORMAT_RGB16F || format == I::IMAGE_FORMAT_RGB32F ||
                      format == I::IMAGE_FORMAT_R5G6B5;
        bool black_border =
            (cases[i].flags & T::CLAMP_BORDER_X) && !(cases[i].flags & T::BORDER_WHITE);
        // The 5-bit channels reach Direct3D through the image library's conversion to RGBA8,
        // which truncates where OpenGL replicates bits (1 apart at most); and OpenGL keeps
        // R5G6B5 as GL_RGB5, whose green has 5 bits (5 apart at most).
        int tolerance = format == I::IMAGE_FORMAT_R5G6B5 ? 5 : format == I::IMAGE_FORMAT_RGB5A1;
        EXPECT_EQ(differing(pictures[i], references[i], tolerance, opaque && black_border ? 3 : 4),
                  0u);
    }
    // The pictures differ by sampler: the flags reached both back ends.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[0], pictures[2]);
    EXPECT_NE(pictures[4], pictures[5]);
}

// The rectangle of a picture of width columns.
std::vector<unsigned char> region(const std::vector<unsigned char> &pixels, int width,
                                  const int rectangle[6]) {
    std::vector<unsigned char> result;
    for (int y = rectangle[1]; y < rectangle[1] + rectangle[5]; y++) {
        auto row = pixels.begin() + (size_t(y) * width + rectangle[0]) * 4;
        result.insert(result.end(), row, row + rectangle[4] * 4);
    }
    return result;
}

TEST_F(TexturePixels, Copy2DOfADrawnTargetEqualsOpenGLs) {
    constexpr int TEXTURE_SIZE = 64;
    const int rectangle[6] = {5, 9, 100, 30, 40, 24};
    const int WHOLE_FACE[6] = {0, 0, 0, 0, TEXTURE_SIZE, TEXTURE_SIZE};
    Image image = makeImage(I::IMAGE_FORMAT_RGBA8);
    const SampledImage scene = {&image, T::FILTER_LINEAR};
    std::vector<unsigned char> copied;
    {
        Sampler sampler;
        ASSERT_TRUE(sampler.isCreated());
        D3D11Texture source(image, scene.flags);
        std::vector<unsigned char> scene_pixels = sampler.draw(source);
        ASSERT_EQ(scene_pixels.size(), size_t(SIZE) * SIZE * 4);
        D3D11Texture texture(TEXTURE_SIZE, TEXTURE_SIZE, T::FORMAT_RGBA8, 0);
        texture.copy2D(rectangle[0], rectangle[1], rectangle[2], rectangle[3], rectangle[4],
                       rectangle[5]);
        Image read;
        ASSERT_EQ(texture.getImage(read), 1);
        copied.assign(read.getPixels(), read.getPixels() + read.getSize());

        // Face 3 of a cube takes the same rectangle, and a negative size copies the whole face.
        D3D11Texture cube;
        ASSERT_EQ(cube.createCube(TEXTURE_SIZE, TEXTURE_SIZE, T::FORMAT_RGBA8, 0), 1);
        cube.copyCube(3, rectangle[0], rectangle[1], rectangle[2], rectangle[3], rectangle[4],
                      rectangle[5]);
        EXPECT_EQ(
            readSubresource(cube.getTexture(), 3, TEXTURE_SIZE, TEXTURE_SIZE, TEXTURE_SIZE * 4),
            copied);
        cube.copyCube(5, 0, 0, 0, 0, -1, -1);
        std::vector<unsigned char> corner = region(scene_pixels, SIZE, WHOLE_FACE);
        EXPECT_EQ(
            readSubresource(cube.getTexture(), 5, TEXTURE_SIZE, TEXTURE_SIZE, TEXTURE_SIZE * 4),
            corner);

        LogRecorder log;
        source.copyCube(0, 0, 0, 0, 0, -1, -1);
        EXPECT_TRUE(log.hasError("D3D11Texture::copyCube(): bad texture type 2D\n"));
        cube.copyCube(6, 0, 0, 0, 0, -1, -1);
        EXPECT_TRUE(log.hasError("D3D11Texture::copyCube(): bad face 6\n"));
        texture.copy2D(0, 0, 0, 0, -1, -1);
        ASSERT_EQ(texture.getImage(read), 1);
        EXPECT_EQ(std::vector<unsigned char>(read.getPixels(), read.getPixels() + read.getSize()),
                  corner);
    }
    std::vector<unsigned char> reference = copyOpenGLRegion(SIZE, scene, TEXTURE_SIZE, rectangle);
    ASSERT_EQ(reference.size(), copied.size());
    std::vector<unsigned char> ours = region(copied, TEXTURE_SIZE, rectangle);
    EXPECT_EQ(differing(ours, region(reference, TEXTURE_SIZE, rectangle)), 0u);
    EXPECT_NE(std::vector<unsigned char>(ours.begin(), ours.begin() + 4),
              std::vector<unsigned char>(ours.end() - 4, ours.end()));
}

} // namespace d3d11_texture_test
