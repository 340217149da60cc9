// Direct3D 11 buffers on a real device of Wine's: each usage's transfers, directly and through
// the staging copy, checked by reading the buffer back through a staging buffer of the test's
// own; the size and map-range messages; the views as the device describes them.

#include "render/d3d11/D3D11Buffer.h"
#include "tests/render/d3d11/D3D11ShaderFixture.h"

#include <numeric>

namespace d3d11_buffer_test {

using namespace d3d11_shader_test;
using Buffers = D3D11ShaderFixture;

// A byte count, well under 256, so the consecutive values pattern() writes are all distinct within
// one buffer and data that lands at a wrong offset shows up in a comparison.
constexpr int SIZE = 64;

// SIZE consecutive values from first, wrapping past 255: pattern(1) is 1 to 64, while pattern(200)
// is 200 to 255 followed by 0 to 7.
std::vector<unsigned char> pattern(unsigned char first) {
    std::vector<unsigned char> bytes(SIZE);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// The buffer's bytes as the device holds them, read without D3D11Buffer.
std::vector<unsigned char> deviceBytes(D3D11Device &device, ID3D11Buffer *buffer) {
    // The copy takes its ByteWidth from the source because CopyResource needs both buffers to have
    // the same size. Staging with read access is the usage the CPU can map for reading, so this
    // works whichever usage the source has.
    D3D11_BUFFER_DESC desc = {};
    buffer->GetDesc(&desc);
    D3D11_BUFFER_DESC copy_desc = {
        desc.ByteWidth, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
    ID3D11Buffer *copy = nullptr;
    // An empty result stands for failure, here and when Map fails below. It can't equal the SIZE
    // bytes a test expects, so callers see a mismatch; a caller that indexes the result has to
    // check its size first.
    if (FAILED(device.device->CreateBuffer(&copy_desc, nullptr, &copy)))
        return {};
    device.context->CopyResource(copy, buffer);
    std::vector<unsigned char> bytes;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // With no map flags, Map waits until the copy queued above is finished, so the bytes read are
    // the copied ones.
    if (SUCCEEDED(device.context->Map(copy, 0, D3D11_MAP_READ, 0, &mapped))) {
        const auto *data = static_cast<const unsigned char *>(mapped.pData);
        bytes.assign(data, data + desc.ByteWidth);
        device.context->Unmap(copy, 0);
    }
    copy->Release();
    return bytes;
}

// One access mode: bind and access go to the D3D11Buffer constructor, and usage is what the device
// must then report for the buffer made from them.
struct Usage {
    const char *name;
    int bind;
    int access;
    D3D11_USAGE usage;
};

// A staging buffer takes no bind flags.
const Usage USAGES[] = {
    {"none", D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0, D3D11_USAGE_DEFAULT},
    {"write", D3D11_BIND_SHADER_RESOURCE, D3D11_CPU_ACCESS_WRITE, D3D11_USAGE_DYNAMIC},
    {"read", 0, D3D11_CPU_ACCESS_READ, D3D11_USAGE_STAGING},
};

// The CPU can't map a default buffer, and can map a dynamic one only for writing, so between them
// the rows cover transfers that can go directly and ones that need a staging copy. Each write is
// checked through deviceBytes() before the class's own read is trusted.
TEST_F(Buffers, EachUsageMovesDataBothWaysDirectlyOrThroughStaging) {
    for (const Usage &row : USAGES) {
        SCOPED_TRACE(row.name);
        D3D11Buffer buffer(row.bind, row.access, 0, SIZE);
        ASSERT_NE(buffer.getBuffer(), nullptr);
        D3D11_BUFFER_DESC desc = {};
        buffer.getBuffer()->GetDesc(&desc);
        EXPECT_EQ(desc.Usage, row.usage);
        EXPECT_EQ(desc.CPUAccessFlags, UINT(row.access));
        // Raw views are expected to be allowed on every buffer with a bind flag; the staging row
        // has none and must carry no misc flag.
        EXPECT_EQ(desc.MiscFlags, row.bind ? UINT(D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS) : 0u);

        // Size 0 writes and reads the whole buffer.
        std::vector<unsigned char> bytes = pattern(1), read(SIZE);
        EXPECT_EQ(buffer.setData(bytes.data(), 0), 1);
        EXPECT_EQ(deviceBytes(*device, buffer.getBuffer()), bytes);
        EXPECT_EQ(buffer.getData(read.data(), 0), 1);
        EXPECT_EQ(read, bytes);

        // The offset moves the pointer into the mapped buffer; a discard leaves the bytes
        // before it undefined.
        auto *mapped = static_cast<unsigned char *>(buffer.mapData(D3D11Buffer::MAP_WRITE, 16, 48));
        ASSERT_NE(mapped, nullptr);
        std::vector<unsigned char> tail = pattern(100);
        // Fills the mapped range exactly: 100 to 147 go to bytes 16 to 63, as 16 + 48 = 64.
        memcpy(mapped, tail.data(), 48);
        // The write has to be ended before deviceBytes() copies the buffer, since a mapped
        // resource can't be used by the device.
        EXPECT_EQ(buffer.unmapData(), 1);
        std::vector<unsigned char> held = deviceBytes(*device, buffer.getBuffer());
        // Stops here if the read back failed, because the iterator arithmetic below would run
        // outside an empty vector.
        ASSERT_EQ(held.size(), size_t(SIZE));
        EXPECT_TRUE(std::equal(held.begin() + 16, held.end(), tail.begin()));

        const auto *view =
            static_cast<const unsigned char *>(buffer.mapData(D3D11Buffer::MAP_READ, 4, 60));
        ASSERT_NE(view, nullptr);
        // Compared with held and not with the patterns: the range starts at byte 4, and bytes 4 to
        // 15 may be undefined after the discard. Only agreement with the device's own content can
        // be asked of them.
        EXPECT_EQ(std::vector<unsigned char>(view, view + 60),
                  std::vector<unsigned char>(held.begin() + 4, held.end()));
        buffer.unmapData();
    }
}

TEST_F(Buffers, SizesAndRangesOutsideTheBufferAreRefusedWithTheirMessage) {
    D3D11Buffer buffer(D3D11_BIND_SHADER_RESOURCE, 0, 0, SIZE);
    // Kept to show that neither the equal setSize nor the refused calls replace the buffer; the
    // last check reads through this pointer.
    ID3D11Buffer *made = buffer.getBuffer();
    std::vector<unsigned char> bytes = pattern(1), larger(SIZE + 1, 0xee);
    ASSERT_EQ(buffer.setData(bytes.data(), 0), 1);

    // The same size keeps the buffer and what it holds.
    EXPECT_EQ(buffer.setSize(SIZE), 1);
    EXPECT_EQ(buffer.getBuffer(), made);

    LogRecorder log;
    EXPECT_EQ(buffer.setData(larger.data(), SIZE + 1), 0);
    EXPECT_EQ(buffer.getData(larger.data(), -1), 0);
    // Size 0 means the whole buffer even with an offset, so this asks for 64 bytes from byte 16,
    // ending at 80, and the message shows the expanded 64 instead of the 0 passed.
    EXPECT_EQ(buffer.mapData(D3D11Buffer::MAP_WRITE, 16, 0), nullptr);
    EXPECT_EQ(buffer.mapData(D3D11Buffer::MAP_WRITE, -1, 8), nullptr);
    EXPECT_EQ(buffer.mapData(3, 0, 0), nullptr);
    // This map succeeds and stays open on purpose: until unmapData, a second map and a setData
    // must both be refused, and neither may disturb the open one.
    ASSERT_NE(buffer.mapData(D3D11Buffer::MAP_READ, 0, 0), nullptr);
    EXPECT_EQ(buffer.mapData(D3D11Buffer::MAP_READ, 0, 0), nullptr);
    EXPECT_EQ(buffer.setData(bytes.data(), 0), 0);
    buffer.unmapData();
    // One message for each refused call, in call order; the successful map adds none.
    EXPECT_EQ(log.texts("e"), (std::vector<std::string>{
                                  "D3D11Buffer::setData(): bad size 65 for 64 buffer\n",
                                  "D3D11Buffer::getData(): bad size -1 for 64 buffer\n",
                                  "D3D11Buffer::mapData(): bad map range 16 64 for 64 buffer\n",
                                  "D3D11Buffer::mapData(): bad map range -1 8 for 64 buffer\n",
                                  "D3D11Buffer::mapData(): bad map type 3\n",
                                  "D3D11Buffer::mapData(): buffer is already mapped\n",
                                  "D3D11Buffer::setData(): buffer is already mapped\n",
                              }));
    // None of the refused writes reached the device: the bytes are still those of the first
    // setData.
    EXPECT_EQ(deviceBytes(*device, made), bytes);
}

// The full write comes first so that both halves are known. The second write passes only 32 bytes,
// and the result must be 200 to 231 followed by the first pattern's 33 to 64, not zeros or
// leftovers in the upper half.
TEST_F(Buffers, AHalfWriteThroughStagingKeepsWhatTheCopyHeldInTheOtherHalf) {
    D3D11Buffer buffer(D3D11_BIND_SHADER_RESOURCE, 0, 0, SIZE);
    std::vector<unsigned char> first = pattern(1), second = pattern(200);
    ASSERT_EQ(buffer.setData(first.data(), 0), 1);
    ASSERT_EQ(buffer.setData(second.data(), SIZE / 2), 1);
    std::vector<unsigned char> expected(second.begin(), second.begin() + SIZE / 2);
    expected.insert(expected.end(), first.begin() + SIZE / 2, first.end());
    EXPECT_EQ(deviceBytes(*device, buffer.getBuffer()), expected);
}

// A stride given to the constructor and the view description expected from it. The element count
// is in structures of 16 bytes for the first row, 64 / 16 = 4, and in 32-bit words for the raw
// one, 64 / 4 = 16.
struct ViewRow {
    const char *name;
    int stride;
    DXGI_FORMAT format;
    UINT elements;
    bool raw;
};

TEST_F(Buffers, ViewsAreStructuredByTheStrideAndRawWithoutOne) {
    // Without a stride the resource view is raw as the access view is: size / stride would
    // divide by zero.
    const ViewRow rows[] = {
        {"structured", 16, DXGI_FORMAT_UNKNOWN, SIZE / 16, false},
        {"raw", 0, DXGI_FORMAT_R32_TYPELESS, SIZE / 4, true},
    };
    for (const ViewRow &row : rows) {
        SCOPED_TRACE(row.name);
        D3D11Buffer buffer(D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS, 0, row.stride,
                           SIZE);
        ID3D11ShaderResourceView *resource = buffer.getShaderResourceView();
        ID3D11UnorderedAccessView *access = buffer.getUnorderedAccessView();
        ASSERT_NE(resource, nullptr);
        ASSERT_NE(access, nullptr);
        // A repeated call must give the same view, not create another.
        EXPECT_EQ(buffer.getShaderResourceView(), resource);
        EXPECT_EQ(buffer.getUnorderedAccessView(), access);

        D3D11_SHADER_RESOURCE_VIEW_DESC resource_desc = {};
        resource->GetDesc(&resource_desc);
        EXPECT_EQ(resource_desc.Format, row.format);
        // A raw shader resource view has to use the BUFFEREX dimension, the one with a flags
        // field. An access view has flags in its plain buffer description, so its dimension is the
        // same for both rows.
        if (row.raw) {
            EXPECT_EQ(resource_desc.ViewDimension, D3D11_SRV_DIMENSION_BUFFEREX);
            EXPECT_EQ(resource_desc.BufferEx.NumElements, row.elements);
            EXPECT_EQ(resource_desc.BufferEx.Flags, UINT(D3D11_BUFFEREX_SRV_FLAG_RAW));
        } else {
            EXPECT_EQ(resource_desc.ViewDimension, D3D11_SRV_DIMENSION_BUFFER);
            EXPECT_EQ(resource_desc.Buffer.NumElements, row.elements);
        }
        D3D11_UNORDERED_ACCESS_VIEW_DESC access_desc = {};
        access->GetDesc(&access_desc);
        EXPECT_EQ(access_desc.Format, row.format);
        EXPECT_EQ(access_desc.ViewDimension, D3D11_UAV_DIMENSION_BUFFER);
        EXPECT_EQ(access_desc.Buffer.NumElements, row.elements);
        EXPECT_EQ(access_desc.Buffer.Flags, row.raw ? UINT(D3D11_BUFFER_UAV_FLAG_RAW) : 0u);

        // recreate makes a new buffer of the size, and its views anew.
        ID3D11Buffer *old = buffer.getBuffer();
        // The extra reference keeps the old buffer alive over recreate. Without it the new buffer
        // could be allocated at the freed address and the pointers could compare equal.
        old->AddRef();
        EXPECT_EQ(buffer.recreate(), 1);
        EXPECT_NE(buffer.getBuffer(), old);
        EXPECT_EQ(buffer.getSize(), SIZE);
        EXPECT_NE(buffer.getShaderResourceView(), nullptr);
        old->Release();
    }
}

// The recorder is made before the buffer because the constructor already reports the refusal,
// through setSize.
TEST_F(Buffers, ARefusedBufferFailsItsTransfersAndStaysUsable) {
    LogRecorder log;
    // A staging buffer bound to shaders is refused by the device.
    D3D11Buffer buffer(D3D11_BIND_SHADER_RESOURCE, D3D11_CPU_ACCESS_READ, 0, SIZE);
    EXPECT_EQ(buffer.getBuffer(), nullptr);
    std::vector<unsigned char> bytes(SIZE);
    // The buffer asks for read access, so reading fails on the buffer itself, whereas the write
    // map below fails on the staging copy; the two messages differ accordingly.
    EXPECT_EQ(buffer.getData(bytes.data(), 0), 0);
    EXPECT_EQ(buffer.mapData(D3D11Buffer::MAP_WRITE, 0, 0), nullptr);
    EXPECT_EQ(buffer.getShaderResourceView(), nullptr);
    EXPECT_EQ(buffer.setSize(-8), 0);
    // Checked before the next setSize, whose own report is therefore not part of the list. The
    // missing view adds no message.
    EXPECT_EQ(log.texts("e"), (std::vector<std::string>{
                                  "D3D11Buffer::setSize(): can't create 64 buffer\n",
                                  "D3D11Buffer::getData(): can't map buffer\n",
                                  "D3D11Buffer::mapData(): can't map staging buffer\n",
                                  "D3D11Buffer::setSize(): can't create -8 buffer\n",
                              }));
    // A valid size doesn't help, since the refused pair of bind and access flags belongs to the
    // buffer and stays. The same access without a bind flag, below, is accepted by the same
    // device.
    EXPECT_EQ(buffer.setSize(SIZE / 2), 0);
    D3D11Buffer usable(0, D3D11_CPU_ACCESS_READ, 0, SIZE);
    EXPECT_NE(usable.getBuffer(), nullptr);
}

} // namespace d3d11_buffer_test
