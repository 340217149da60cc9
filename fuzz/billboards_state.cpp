// Fuzz target of the billboards' saved state, as a saved game brings it back, and of what a set
// does afterwards. A state that restores must save to as many bytes as it was read from. The
// bytes after those the restore read are a program run on the set: each step is an operation
// byte, an index byte and a float (NaN and infinities included) that adds, removes and edits
// billboards, switches the depth sort, clears or saves and restores the set, or draws it. A draw
// writes the vertices and the back-to-front indices within their buffers, and the indices name
// every billboard exactly once whatever the distances (NaN ones too).
#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "render/resources/Billboards.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class FuzzBillboards : public Billboards {
public:
    void destroy() override {}
    int render(const vec3 &) override { return 2 * getNumBillboards(); }
};

void draw(FuzzBillboards &billboards, const vec3 &camera) {
    const size_t num = size_t(billboards.getNumBillboards());
    std::vector<Billboards::Vertex> vertices(4 * num);
    billboards.create_vertices(vertices.data());
    std::vector<unsigned short> indices(6 * num);
    billboards.create_indices(indices.data(), camera);
    std::vector<int> seen(num, 0);
    for (size_t i = 0; i < indices.size(); i += 6) {
        size_t quad = indices[i] / 4u;
        FUZZ_CHECK(quad < num && indices[i] % 4u == 0);
        seen[quad]++;
    }
    for (int count : seen)
        FUZZ_CHECK(count == 1);
}

// Saving and restoring into a second set gives the same set, which saves to the same bytes.
void roundTrip(FuzzBillboards &billboards) {
    Buffer first;
    FUZZ_CHECK(billboards.saveState(first));
    first.seekSet(0);
    FuzzBillboards again;
    FUZZ_CHECK(again.restoreState(first));
    Buffer second;
    FUZZ_CHECK(again.saveState(second));
    FUZZ_CHECK(second.getSize() == first.getSize());
    FUZZ_CHECK(std::memcmp(second.getData(), first.getData(), size_t(first.getSize())) == 0);
}

float number(FuzzInput &input) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; i++)
        bits |= uint32_t(input.byte()) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void step(FuzzBillboards &billboards, FuzzInput &input) {
    int operation = input.byte() % 12;
    int index = input.byte();
    float value = number(input);
    int num = billboards.getNumBillboards();
    int chosen = num > 0 ? index % num : -1;
    if (operation >= 1 && operation <= 6 && chosen < 0)
        return;
    switch (operation) {
    case 0:
        billboards.addBillboard(value, float(index));
        break;
    case 1:
        billboards.removeBillboard(chosen);
        break;
    case 2:
        billboards.setPosition(chosen, vec3(value, float(index), -value));
        break;
    case 3:
        billboards.setWidth(chosen, value);
        break;
    case 4:
        billboards.setHeight(chosen, value);
        break;
    case 5:
        billboards.setTexCoord(chosen, vec4(value, 1.0f, float(index) / 255.0f, -value));
        break;
    case 6:
        billboards.setAngle(chosen, value);
        break;
    case 7:
        billboards.setDepthSort(index & 1);
        break;
    case 8:
        billboards.clearBillboards();
        break;
    case 9:
        billboards.allocateBillboards(index * 64);
        break;
    case 10:
        roundTrip(billboards);
        break;
    default:
        draw(billboards, vec3(value, float(index), 1.0f));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Buffer input;
    input.write(data, 1, size);
    input.seekSet(0);
    FuzzBillboards billboards;
    if (billboards.restoreState(input)) {
        Buffer output;
        FUZZ_CHECK(billboards.saveState(output));
        FUZZ_CHECK(output.getSize() == input.tell());
    }
    FuzzInput program(data + input.tell(), size - size_t(input.tell()));
    while (program.left() > 0)
        step(billboards, program);
    draw(billboards, vec3(1.0f, 2.0f, 3.0f));
    return 0;
}
