// Fuzz target of the movie's drawing: shapes, morph shapes, bitmap and gradient fills, masks
// and strokes through the null back end's renderer. The input is the version byte, then a
// movie's data after its 8-byte header; a loaded movie renders three times (the mouse down in
// it; its last frame; after its resources were released, at a finer threshold), into a
// fixed-function layer that checks every batch: indices within its vertices, never more
// vertices than 16-bit indices reach, and counts that add up to the movie's statistics.
#include "flash/FlashCharacterMorph.h"
#include "flash/FlashCharacterShape.h"
#include "fuzz/FuzzFlash.h"
#include "platform/Ffp.h"
#include "render/core/NULLFlash.h"

#include <cstdint>

namespace {

// Triangulation walks every band's bucket: movies of more records are only loaded, so that
// the fuzzer stays quick.
constexpr int RENDER_FUZZ_RECORDS = 4000;

class CheckingFfp : public Ffp {
public:
    int isEnabled() const override { return 1; }
    void enable(int) override {}
    void disable() override {}
    void setOrtho(int, int) override {}
    void setTransform(const mat4 &) override {}
    void getTransform(mat4 &transform) const override { transform.setIdentity(); }
    void renderLines(const Vertex *, int num_vertices, const unsigned short *indices,
                     int num_indices) override {
        check(num_vertices, indices, num_indices, 2);
        lines += num_indices / 2;
    }
    void renderTriangles(const Vertex *, int num_vertices, const unsigned short *indices,
                         int num_indices) override {
        check(num_vertices, indices, num_indices, 3);
        triangles += num_indices / 3;
    }
    void renderScreen() override {}

    int calls = 0;
    int lines = 0;
    int triangles = 0;

private:
    void check(int num_vertices, const unsigned short *indices, int num_indices, int group) {
        calls++;
        FUZZ_CHECK(num_vertices <= MAX_VERTICES);
        FUZZ_CHECK(num_indices % group == 0);
        for (int i = 0; i < num_indices; i++)
            FUZZ_CHECK(indices[i] < num_vertices);
    }
};

int renderFuzzRecords(Flash &flash) {
    long long records = 0;
    for (int id = 0; id < 65536; id++) {
        FlashCharacter *character = flash.getCharacter(id);
        if (character && character->getType() == FlashCharacter::TYPE_SHAPE) {
            for (const FlashPath &path : static_cast<FlashCharacterShape *>(character)->getPaths())
                records += path.edges.size();
        } else if (character && character->getType() == FlashCharacter::TYPE_MORPH) {
            auto *morph = static_cast<FlashCharacterMorph *>(character);
            for (const FlashMorphPath &path : morph->getPaths())
                records += path.startEdges.size();
        }
    }
    return records > RENDER_FUZZ_RECORDS;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput input(data, size);
    int version = input.byte();
    FuzzMovie movie(input.remaining(), input.left(), version);
    NULLFlash flash;
    if (!flash.load(movie.get()) || renderFuzzRecords(flash))
        return 0;
    CheckingFfp ffp;
    auto render = [&](int x, int y, int buttons) {
        ffp.calls = ffp.lines = ffp.triangles = 0;
        flash.render(x, y, buttons);
        FUZZ_CHECK(flash.getNumDips() >= ffp.calls);
        FUZZ_CHECK(flash.getNumLines() == ffp.lines);
        FUZZ_CHECK(flash.getNumTriangles() == ffp.triangles);
    };
    flash.update(1.0f / 30.0f);
    render(flash.getWidth() / 2, flash.getHeight() / 2, 1);
    flash.setFrame(flash.getNumFrames() - 1);
    flash.update(1.0f / 30.0f);
    render(0, 0, 0);
    flash.clear_resources();
    flash.setThresholdScale(0.25f);
    render(-1, -1, 32);
    return 0;
}
