// The image benchmarks' input: a square RGBA8 image of seeded random pixels, the same in every
// run, so that no operation meets a flat colour it could take a shortcut through.
#pragma once

#include "image/Image.h"

#include <cstdint>
#include <random>

inline Image noiseImage(int size) {
    Image image;
    image.create2D(size, size, Image::IMAGE_FORMAT_RGBA8);
    std::mt19937 random(1);
    auto *words = reinterpret_cast<uint32_t *>(image.getPixels());
    size_t count = image.getSize() / 4;
    for (size_t i = 0; i < count; i++)
        words[i] = random();
    return image;
}
