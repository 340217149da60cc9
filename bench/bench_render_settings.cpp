// The projection of an environment cube onto nine lighting coefficients: the engine's loop over
// a 6 x 256 x 256 RGBA8 cube against the same sum written with Eigen arrays, a face at a time.
// Aim: at most 1.5 times Eigen's time and at most 20 ms.

#include "image/Image.h"
#include "math/Mat4.h"
#include "math/Transform.h"
#include "render/core/EnvironmentProjection.h"

#include <Eigen/Core>
#include <benchmark/benchmark.h>

namespace {

constexpr int SIZE = 256;

// Built on the first call and shared by both benchmarks, which fetch it before their timed loops,
// so filling the cube is never measured.
Image &environmentCube() {
    static Image image = [] {
        Image cube;
        cube.createCube(SIZE, SIZE, Image::IMAGE_FORMAT_RGBA8);
        unsigned char *pixels = cube.getPixels();
        // The product wraps modulo 2^32 and its top byte is kept, giving scattered but repeatable
        // bytes: i = 0, 1, 2 yield 0, 158, 60. One run over all six faces relies on their pixels
        // lying back to back.
        for (int i = 0; i < SIZE * SIZE * 6 * 4; i++)
            pixels[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
        return cube;
    }();
    return image;
}

void BM_ProjectEnvironment(benchmark::State &state) {
    Image &cube = environmentCube();
    vec4 coefficients[9];
    for (auto _ : state) {
        projectEnvironmentCube(cube, coefficients);
        benchmark::DoNotOptimize(coefficients);
    }
}
BENCHMARK(BM_ProjectEnvironment)->Unit(benchmark::kMillisecond);

using Array = Eigen::ArrayXf;
using Channel =
    Eigen::Map<const Eigen::Array<unsigned char, Eigen::Dynamic, 1>, 0, Eigen::InnerStride<4>>;

// Row by row, so that the arrays stay in the cache.
void BM_ProjectEnvironmentEigen(benchmark::State &state) {
    Image &cube = environmentCube();
    Array u(SIZE);
    // Texel centres mapped into (-1, 1): k = 0 gives -0.99609375 and k = 255 gives 0.99609375.
    for (int k = 0; k < SIZE; k++)
        u(k) = (k + 0.5f) * 2.0f / SIZE - 1.0f;
    // Cosine-lobe factors per spherical harmonic band, pi, 2 pi / 3 and pi / 4, for the 1 + 3 + 5
    // functions in the order of basis below.
    const float band[9] = {3.141593f, 2.094395f, 2.094395f, 2.094395f, 0.785398f,
                           0.785398f, 0.785398f, 0.785398f, 0.785398f};
    for (auto _ : state) {
        // Double totals, since 393,216 texels are added up; only the sums within a row are in
        // float.
        double sums[9][3] = {};
        double weights = 0.0;
        for (int face = 0; face < 6; face++) {
            mat4 m = cubeTransform(face);
            const unsigned char *pixels = cube.getPixels(face, 0);
            for (int j = 0; j < SIZE; j++) {
                float v = (j + 0.5f) * 2.0f / SIZE - 1.0f;
                // The matrix applied to (u, -v, -1), one component at a time for the whole row.
                Array dx = m.m00 * u - (m.m01 * v + m.m02);
                Array dy = m.m10 * u - (m.m11 * v + m.m12);
                Array dz = m.m20 * u - (m.m21 * v + m.m22);
                Array length = (dx * dx + dy * dy + dz * dz).sqrt();
                Array x = dx / length, y = dy / length, z = dz / length;
                Array t = u * u + (v * v + 1.0f);
                // Proportional to the texel's solid angle: about 1 at a face's centre, where t is
                // near 1, and about 0.19 at a corner, where t nears 3.
                Array a = 1.0f / (t * t.sqrt());
                weights += a.sum();
                Array rgb[3];
                // The stride of 4 picks channel c out of the interleaved RGBA bytes, scaled by
                // 1/255; alpha is not read.
                for (int c = 0; c < 3; c++)
                    rgb[c] =
                        Channel(pixels + (j * SIZE) * 4 + c, SIZE).cast<float>() * 0.003921569f;
                // Stored as arrays rather than left as lazy expressions, so each product is
                // computed once and reused for three channels.
                const Array basis[9] = {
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
                    for (int c = 0; c < 3; c++)
                        sums[i][c] += band[i] * (basis[i] * rgb[c]).sum();
                }
            }
        }
        benchmark::DoNotOptimize(sums);
        benchmark::DoNotOptimize(weights);
    }
}
BENCHMARK(BM_ProjectEnvironmentEigen)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
