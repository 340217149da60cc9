#include "render/core/EnvironmentProjection.h"

#include "image/Image.h"
#include "math/Half.h"
#include "math/Mat4.h"
#include "math/Transform.h"

#include <bit>
#include <cmath>
#include <cstring>

float environmentHalfToFloat(uint16_t half) {
    uint32_t bits = half & 0x7fffu;
    if ((bits & 0x7c00u) == 0)
        return half_to_float(half);
    uint32_t sign = uint32_t(half & 0x8000u) << 16;
    return std::bit_cast<float>(sign | ((bits + 0x1c000u) << 13));
}

namespace {

// The first three channels of one texel; missing channels read 0.
struct environment_texels {
    int channels = 0;
    int half = 0;

    explicit environment_texels(const Image &image) {
        int format = image.getFormat();
        if (image.isUCharFormat()) {
            channels = format - Image::IMAGE_FORMAT_R8 + 1;
        } else if (image.isHalfFormat()) {
            channels = format - Image::IMAGE_FORMAT_R16F + 1;
            half = 1;
        }
    }

    void read(const unsigned char *row, int k, float rgb[3]) const {
        for (int c = 0; c < 3; c++)
            rgb[c] = 0.0f;
        if (half) {
            const unsigned char *texel = row + size_t(k) * channels * 2;
            for (int c = 0; c < channels && c < 3; c++) {
                uint16_t value;
                std::memcpy(&value, texel + c * 2, 2);
                rgb[c] = environmentHalfToFloat(value);
            }
        } else {
            const unsigned char *texel = row + size_t(k) * channels;
            for (int c = 0; c < channels && c < 3; c++)
                rgb[c] = texel[c] * 0.003921569f;
        }
    }

    size_t rowSize(int width) const { return size_t(width) * channels * (half ? 2 : 1); }
};

// Basis constants times the cosine convolution of each band (pi, 2pi/3, pi/4).
constexpr float ENVIRONMENT_BAND[9] = {3.141593f, 2.094395f, 2.094395f, 2.094395f, 0.785398f,
                                       0.785398f, 0.785398f, 0.785398f, 0.785398f};
constexpr float ENVIRONMENT_SCALE[9] = {0.282095f, 0.488603f, 0.488603f, 0.488603f, 1.092548f,
                                        1.092548f, 1.092548f, 0.315392f, 0.546274f};

} // namespace

/* The sum of the texel weights stands for the whole sphere (4 pi); the 1 / pi turns the
 * convolved light into the colour of a white diffuse surface, hence the factor 4 / weights.
 * A uniform white cube thus gives the constant term 1 and white light in every direction, on
 * purpose: white in, white out, as the light probe's projection (LightProb::setImageTexture)
 * gives too.
 */
void projectEnvironmentCube(const Image &image, vec4 coefficients[9]) {
    for (int i = 0; i < 9; i++)
        coefficients[i] = vec4();
    if (!image.isLoaded() || image.getType() != Image::IMAGE_CUBE)
        return;
    environment_texels texels(image);
    int width = image.getWidth();
    int height = image.getHeight();
    double sums[9][3] = {};
    double weights = 0.0;
    for (int face = 0; face < 6; face++) {
        mat4 rotation = cubeTransform(face);
        const unsigned char *pixels = texels.channels ? image.getPixels(face, 0) : nullptr;
        for (int j = 0; j < height; j++) {
            float v = (j + 0.5f) * 2.0f / height - 1.0f;
            const unsigned char *row = pixels ? pixels + texels.rowSize(width) * j : nullptr;
            // A row is summed in single precision, the rows in double.
            float row_sums[9][3] = {};
            float row_weights = 0.0f;
            for (int k = 0; k < width; k++) {
                float u = (k + 0.5f) * 2.0f / width - 1.0f;
                vec3 d;
                mul3(d, rotation, vec3(u, -v, -1.0f));
                float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                float x = d.x / length, y = d.y / length, z = d.z / length;
                float t = u * u + v * v + 1.0f;
                float a = 1.0f / (t * std::sqrt(t));
                row_weights += a;
                if (row == nullptr)
                    continue;
                float rgb[3];
                texels.read(row, k, rgb);
                const float basis[9] = {
                    0.282095f * a,
                    0.488603f * a * y,
                    0.488603f * a * z,
                    0.488603f * a * x,
                    -1.092548f * a * x * y,
                    -1.092548f * a * y * z,
                    1.092548f * a * x * z,
                    0.946176f * a * z * z - 0.315392f * a,
                    0.546274f * a * (x * x - y * y),
                };
                for (int i = 0; i < 9; i++) {
                    row_sums[i][0] += basis[i] * rgb[0];
                    row_sums[i][1] += basis[i] * rgb[1];
                    row_sums[i][2] += basis[i] * rgb[2];
                }
            }
            weights += row_weights;
            for (int i = 0; i < 9; i++) {
                for (int c = 0; c < 3; c++)
                    sums[i][c] += double(row_sums[i][c]) * ENVIRONMENT_BAND[i];
            }
        }
    }
    double scale = 4.0 / weights;
    for (int i = 0; i < 9; i++) {
        double s = scale * ENVIRONMENT_SCALE[i];
        coefficients[i] =
            vec4(float(sums[i][0] * s), float(sums[i][1] * s), float(sums[i][2] * s), 0.0f);
    }
}
