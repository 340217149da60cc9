/* Clouds: volumetric sky clouds simulated as a cellular automaton of bit fields (humidity,
 * activation and cloud bits per cell, one bit per layer in a 32-bit word per column), with
 * random supply of humidity and activation and random extinction drawn from probability
 * tables. The cloud bits are smoothed over space and over the last steps into a density, and
 * the density is lit by marching towards the light at half resolution. The result is one 3D
 * RG8 image: red the light transmittance, green the density.
 *
 * One simulation step is spread over seven calls of update (supply and extinction, forget the
 * oldest step, automaton, add the new step, density, lighting, finish), so no frame carries
 * the whole step; the call that finishes a step returns 1.
 *
 * Rules of use:
 * - create needs an even width and height and a depth that is a multiple of 4 from 4 to 32;
 *   other sizes are refused with an error. update, saveState and restoreState refuse to run
 *   before create.
 * - Every random decision comes from the clouds' own generator, in a fixed order, so a seed
 *   (saved with the state) reproduces the simulation.
 * - The density image, when set, must be a 3D RGB8 image: red drives humidity, green
 *   activation, blue (inverted) extinction. The clouds keep their own copy.
 * - The state holds the seed, sizes, stage, grids, accumulator and result image; parameters,
 *   offset, light direction and density image are not part of it. A state of other sizes is
 *   refused without changing the simulation beyond the seed.
 * - Main thread only.
 */

#pragma once

#include "math/Random.h"
#include "math/Vec4.h"

#include <cstdint>
#include <memory>
#include <vector>

class Image;
class Stream;

class Clouds {
public:
    Clouds();
    virtual ~Clouds();
    Clouds(const Clouds &) = delete;
    Clouds &operator=(const Clouds &) = delete;

    int create(int width, int height, int depth, int steps);
    void clear();
    int isCreated() const { return image != nullptr; }

    void setSeed(int seed) { random.setSeed(seed); }
    int getSeed() const { return random.getSeed(); }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getDepth() const { return depth; }
    int getSteps() const { return steps; }

    void setHumidity(float value);
    float getHumidity() const { return humidity; }
    void setTransition(float value);
    float getTransition() const { return transition; }
    void setExtinction(float value);
    float getExtinction() const { return extinction; }

    int setDensityImage(const Image &image);
    const Image *getDensityImage() const { return density_image.get(); }
    void setDensityOffset(const vec4 &offset) { density_offset = offset; }
    const vec4 &getDensityOffset() const { return density_offset; }
    void setLightDirection(const vec4 &direction);
    const vec4 &getLightDirection() const { return light_direction; }

    int update(float ifps);
    const Image *getImage() const { return image.get(); }

    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);

    static constexpr int TABLE_SIZE = 256 * 256;
    const uint32_t *getHumidityTable() const { return humidity_table.data(); }
    const uint32_t *getExtinctionTable() const { return extinction_table.data(); }

private:
    void create_tables();
    uint32_t *slice(std::vector<uint32_t> &grid, int num) {
        return grid.data() + size_t(num) * width * height;
    }
    void supply();
    void count_clouds(int num, int sign);
    void automaton();
    void density();
    void lighting();

    Random random;
    int width = 0;
    int height = 0;
    int depth = 0;
    int steps = 0;
    int count = 0;
    int stage = 0;
    float humidity = 0.01f;
    float transition = 0.005f;
    float extinction = 0.1f;
    std::unique_ptr<Image> density_image;
    vec4 density_offset = vec4(0.0f, 0.0f, 0.0f, 0.0f);
    vec4 light_direction = vec4(0.0f, 0.0f, 1.0f, 0.0f);
    std::vector<uint32_t> humidity_table;
    std::vector<uint32_t> extinction_table;
    std::vector<uint32_t> hum, act, cld;
    std::vector<uint16_t> accumulator;
    // Half resolution: byte 0 transmittance, byte 1 transparency.
    std::vector<unsigned char> light;
    std::unique_ptr<Image> image;
};
