/* EnvironmentProjection: the lighting of a cube image as nine second-order spherical-harmonics
 * coefficients, the form in which the shaders receive the environment.
 *
 * Every texel of the first mipmap level of the six faces counts once, weighted by the solid
 * angle it covers; its direction is the face rotation (cubeTransform) of the point (u, -v, -1)
 * at its centre. Each coefficient is premultiplied by the basis constant and by the cosine
 * convolution of its band, and the sum is scaled so that the coefficients reconstruct the
 * light of a white diffuse surface: a uniformly white cube gives (1, 1, 1) in every direction.
 *
 * Texel colours: 8-bit channels over 255; half channels through environmentHalfToFloat; any
 * other format reads as black (the weights still count). The red, green and blue of
 * coefficient i are in x, y, z; w is 0.
 *
 * Rules of use: the image must be a loaded cube image of a raw format (decombine and decompress
 * first); anything else projects to nine zeros. Pure function, any thread.
 */

#pragma once

#include "math/Vec4.h"

#include <cstdint>

class Image;

void projectEnvironmentCube(const Image &image, vec4 coefficients[9]);

// A half-precision pattern as a float, with the exponent rebased by 112 whatever it is: an
// infinity or NaN becomes a large finite number (65536 for infinity) that the sums can carry.
float environmentHalfToFloat(uint16_t half);
