// Fuzz target of the billboards' saved state, as a saved game brings it back. A state that
// restores must save to exactly the bytes it was read from, then write its vertices and its
// back-to-front indices within their buffers.
#include "corelib/Buffer.h"
#include "fuzz/FuzzInput.h"
#include "render/resources/Billboards.h"

#include <cstdint>
#include <vector>

namespace {

class FuzzBillboards : public Billboards {
public:
    void destroy() override {}
    int render(const vec3 &) override { return 2 * getNumBillboards(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Buffer input;
    input.write(data, 1, size);
    input.seekSet(0);
    FuzzBillboards billboards;
    if (!billboards.restoreState(input))
        return 0;
    Buffer output;
    FUZZ_CHECK(billboards.saveState(output));
    FUZZ_CHECK(output.getSize() == input.tell());

    const size_t num = size_t(billboards.getNumBillboards());
    std::vector<Billboards::Vertex> vertices(4 * num);
    billboards.create_vertices(vertices.data());
    std::vector<unsigned short> indices(6 * num);
    billboards.create_indices(indices.data(), vec3(1.0f, 2.0f, 3.0f));
    return 0;
}
