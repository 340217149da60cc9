// Fuzz target of the surface file reader. A valid 513 x 257 terrain is saved once; each input
// then damages its surface file (the first byte chooses: odd bytes cut the file at the length
// in the next three bytes, even bytes overwrite the bytes at the offset in the next three
// bytes with the rest of the input), and the terrain is loaded and read at samples of the
// surfaces whose records the damage reaches: each height is -1 (data unreadable) or within the
// height scale. Reading a surface decodes all its 66049 samples; an undamaged one would decode
// the same bytes on every input, so it is left unread.
#include "fuzz/FuzzInput.h"
#include "render/resources/Terrain.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float SCALE = 50.0f;

// The saved terrain stays alive for the whole process: while it holds surfaces, their pool keeps
// its chunk, which every input's terrain would otherwise allocate and clear again.
struct SavedTerrain {
    std::string name;
    std::vector<uint8_t> surfaces;
    Terrain terrain{513, 257, 1.0f, SCALE};

    SavedTerrain() {
        const char *dir = getenv("TMPDIR");
        name = std::string(dir && *dir ? dir : "/tmp") + "/velorin-fuzz-" +
               std::to_string(getpid()) + ".surfaces";
        for (int y = 0; y < 257; y += 3) {
            for (int x = 0; x < 513; x += 2)
                terrain.setHeight(x, y, float((x + y) % 50));
        }
        terrain.setHole(300, 7, 1);
        FUZZ_CHECK(terrain.save(name.c_str()));
        std::ifstream in(name + "0000", std::ios::binary);
        surfaces.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~SavedTerrain() {
        remove(name.c_str());
        remove((name + "0000").c_str());
    }
};

size_t number(FuzzInput &input) {
    size_t value = input.byte();
    value |= size_t(input.byte()) << 8;
    return value | size_t(input.byte()) << 16;
}

// Writes the surface file damaged by the input; returns the bytes [first, last) that the damage
// reaches.
std::pair<size_t, size_t> writeDamaged(const std::string &path,
                                       const std::vector<uint8_t> &surfaces, FuzzInput &input) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    auto write = [&](const uint8_t *bytes, size_t count) {
        file.write(reinterpret_cast<const char *>(bytes), std::streamsize(count));
    };
    if (input.byte() & 1) {
        size_t length = std::min(number(input), surfaces.size());
        write(surfaces.data(), length);
        return {length, surfaces.size()};
    }
    size_t offset = std::min(number(input), surfaces.size());
    size_t count = std::min(input.left(), surfaces.size() - offset);
    write(surfaces.data(), offset);
    write(input.remaining(), count);
    write(surfaces.data() + offset + count, surfaces.size() - offset - count);
    return {offset, offset + count};
}

void checkSurface(Terrain &terrain, int col) {
    for (int y = 0; y < 257; y += 64) {
        for (int x = col * 256 + 1; x < col * 256 + 256; x += 51) {
            float h = terrain.getHeight(x, y);
            FUZZ_CHECK(h == -1.0f || (h >= 0.0f && h <= SCALE));
            terrain.getHole(x, y);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static SavedTerrain saved;
    FuzzInput input(data, size);
    auto [first, last] = writeDamaged(saved.name + "0000", saved.surfaces, input);
    Terrain terrain(saved.name.c_str());
    FUZZ_CHECK(terrain.isLoaded());
    const size_t record = saved.surfaces.size() / 2;
    for (int col = 0; col < 2; col++) {
        if (first < record * size_t(col + 1) && last > record * size_t(col))
            checkSurface(terrain, col);
    }
    terrain.update();
    return 0;
}
