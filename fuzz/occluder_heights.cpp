// Fuzz target of the terrain occluder's heights image, as a world names one: the first byte
// picks the file format (PGM, TGA or DDS) and the next six place the camera; the rest is the
// file. A small image that loads becomes the occluder's RGB8 copy with its cones, whose red
// channel must be the file's and whose cones must name a rise (green and blue both 0 or both
// not), and is traced from the camera into an occlusion buffer.

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "image/Image.h"
#include "math/MathConstants.h"
#include "math/Occluder.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "world/WorldManager.h"
#include "world/WorldOccluderTerrain.h"

#include <cmath>

namespace {

const char *const OCCLUDER_HEIGHTS_EXTENSIONS[3] = {"pgm", "tga", "dds"};

// Larger images only make the cone pass slow, not different.
constexpr int OCCLUDER_HEIGHTS_MAX_TEXELS = 64 * 64;

// The world manager of the target, published while it lives.
class OccluderHeightsManager {
public:
    OccluderHeightsManager() { engine_globals.world_manager = &manager; }
    ~OccluderHeightsManager() { engine_globals.world_manager = nullptr; }

private:
    WorldManager manager;
};

void occluder_heights_check(const Image &file, const Image &heights) {
    Image red(file);
    if (red.getFormat() != Image::IMAGE_FORMAT_RGB8) {
        FUZZ_CHECK(red.convertToFormat(Image::IMAGE_FORMAT_RGB8));
        for (int y = 0; y < heights.getHeight(); y++) {
            for (int x = 0; x < heights.getWidth(); x++) {
                Image::Pixel p = heights.get2D(x, y);
                FUZZ_CHECK((p.i[1] == 0) == (p.i[2] == 0));
            }
        }
    }
    FUZZ_CHECK(red.getWidth() == heights.getWidth() && red.getHeight() == heights.getHeight());
    for (int y = 0; y < heights.getHeight(); y++) {
        for (int x = 0; x < heights.getWidth(); x++)
            FUZZ_CHECK(red.get2D(x, y).i[0] == heights.get2D(x, y).i[0]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzWorld world;
    OccluderHeightsManager manager;
    FuzzInput input(data, size);
    const char *extension = OCCLUDER_HEIGHTS_EXTENSIONS[input.byte() % 3];
    float place[6];
    for (float &value : place)
        value = float(input.byte()) - 64.0f;
    TempFile file(input.remaining(), input.left(), extension);
    Image image;
    if (!image.load(file.get()) || image.getType() != Image::IMAGE_2D ||
        image.getWidth() * image.getHeight() > OCCLUDER_HEIGHTS_MAX_TEXELS)
        return 0;
    WorldOccluderTerrain terrain(vec3(64.0f, 64.0f, 16.0f));
    if (!terrain.setHeightsImageName(file.get()))
        return 0;
    FUZZ_CHECK(terrain.getHeightsImage() != nullptr);
    occluder_heights_check(image, *terrain.getHeightsImage());
    mat4 projection = perspective(60.0f, 2.0f, 0.5f, 1000.0f);
    vec3 eye(place[0], place[1], place[2] * 0.25f), target(place[3], place[4], place[5] * 0.1f);
    if (length(eye - target) < 1e-3f)
        return 0;
    Occluder occluder(projection, mat4_identity);
    terrain.renderOccluder(projection, lookAt(eye, target, vec3(0.0f, 0.0f, 1.0f)), &occluder);
    for (int i = 0; i < Occluder::WIDTH * Occluder::HEIGHT; i++)
        FUZZ_CHECK(std::isfinite(occluder.getBuffer()[i]));
    return 0;
}
