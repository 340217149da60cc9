// Fuzz target of the terrain file reader. A terrain that loads (its surface files are missing,
// so its heights read -1) is touched, updated, and when it is small saved and loaded again
// with the same sizes and settings.
#include "fuzz/FuzzInput.h"
#include "render/resources/Terrain.h"

#include <cstdint>
#include <string>

namespace {

void removeSaved(const std::string &name, int files) {
    remove(name.c_str());
    for (int n = 0; n < files; n++) {
        char digits[16];
        snprintf(digits, sizeof(digits), "%04x", n);
        remove((name + digits).c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TempFile input(data, size, "terrain");
    Terrain terrain;
    if (!terrain.load(input.get()))
        return 0;
    int last_x = terrain.getSizeX() - 1, last_y = terrain.getSizeY() - 1;
    FUZZ_CHECK(terrain.getHeight(last_x, last_y) == -1.0f);
    FUZZ_CHECK(terrain.getHole(last_x / 2, last_y / 2) == 0);
    terrain.setHeight(last_x / 2, 0, 1.0f);
    terrain.update();
    if (terrain.getSurfacesX() * terrain.getSurfacesY() > 4)
        return 0;
    std::string saved = std::string(input.get()) + ".saved";
    FUZZ_CHECK(terrain.save(saved.c_str()));
    Terrain again(saved.c_str());
    FUZZ_CHECK(again.getSizeX() == terrain.getSizeX() && again.getSizeY() == terrain.getSizeY());
    FUZZ_CHECK(again.getFlatnessThreshold() == terrain.getFlatnessThreshold());
    removeSaved(saved, 1);
    return 0;
}
