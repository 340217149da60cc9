/*
 * Keeps a Direct3D 11 buffer together with an optional staging copy and two lazily made views.
 * Transfers pass through mapTarget, which maps either the buffer or the staging copy and remembers
 * which, and end in unmapData, which sends a staged write on to the buffer. The mapped field holds
 * the type of the open mapping, and a new transfer is refused while it is set. Changing the size
 * goes through release, which drops the buffer and all that was derived from it.
 */
#include "render/d3d11/D3D11Buffer.h"

#include "corelib/Log.h"
#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/d3d11/D3D11Release.h"

#include <cstdint>
#include <cstring>

namespace {

// Write is tested first: a value with both bits is a dynamic buffer.
D3D11_USAGE usageOf(int access) {
    if (access & D3D11_CPU_ACCESS_WRITE)
        return D3D11_USAGE_DYNAMIC;
    if (access & D3D11_CPU_ACCESS_READ)
        return D3D11_USAGE_STAGING;
    return D3D11_USAGE_DEFAULT;
}

// Raw views need the buffer's permission; a structured buffer has structured views instead.
UINT miscFlagsOf(int bind, int stride) {
    if (stride)
        return D3D11_RESOURCE_MISC_BUFFER_STRUCTURED;
    if (bind & (D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_SHADER_RESOURCE))
        return D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS;
    return 0;
}

// No initial data is given, so the contents are undefined until something writes them. A failure
// is silent here and left to the caller to report.
ID3D11Buffer *createBuffer(const D3D11_BUFFER_DESC &desc) {
    ID3D11Device *device = D3D11Ext::getDevice();
    ID3D11Buffer *buffer = nullptr;
    if (device == nullptr || FAILED(device->CreateBuffer(&desc, nullptr, &buffer)))
        return nullptr;
    return buffer;
}

// The mapped data of a whole buffer, or null; a null buffer (a refused creation) fails too.
void *mapBuffer(ID3D11Buffer *buffer, D3D11_MAP type) {
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (buffer == nullptr || FAILED(D3D11Ext::getContext()->Map(buffer, 0, type, 0, &mapped)))
        return nullptr;
    return mapped.pData;
}

void unmapBuffer(ID3D11Buffer *buffer) {
    D3D11Ext::getContext()->Unmap(buffer, 0);
}

// CopyResource needs both buffers to have the same size, which holds because the staging copy is
// made with the buffer's size and released with it.
void copyBuffer(ID3D11Buffer *destination, ID3D11Buffer *source) {
    if (destination && source)
        D3D11Ext::getContext()->CopyResource(destination, source);
}

// Size 0 is the whole buffer; the range message names the function.
bool checkSize(const char *function, int &size, int buffer_size) {
    // The size is changed in place, so the caller's later memcpy sees the real count. For a
    // 256-byte buffer, 0 becomes 256 and 300 is refused.
    if (size == 0)
        size = buffer_size;
    if (size < 0 || size > buffer_size) {
        Log::error("D3D11Buffer::%s(): bad size %d for %d buffer\n", function, size, buffer_size);
        return false;
    }
    return true;
}

} // namespace

D3D11Buffer::D3D11Buffer(int bind, int access, int stride, int size)
    : bind(bind), access(access), stride(stride) {
    setSize(size);
}

D3D11Buffer::~D3D11Buffer() {
    release();
}

void D3D11Buffer::release() {
    // Unmapping comes first, since it may still copy the staging data into the buffer and needs
    // both alive. The size goes to 0 at the end so that the next setSize does not take the old
    // size for a match.
    if (mapped)
        unmapData();
    releaseObject(resource_view);
    releaseObject(access_view);
    releaseObject(staging);
    releaseObject(buffer);
    size = 0;
}

int D3D11Buffer::setSize(int new_size) {
    if (new_size == size)
        return 1;
    release();
    size = new_size;
    if (size == 0)
        return 1;
    D3D11_BUFFER_DESC desc = {};
    desc.ByteWidth = UINT(size);
    desc.Usage = usageOf(access);
    desc.BindFlags = UINT(bind);
    desc.CPUAccessFlags = UINT(access);
    desc.MiscFlags = miscFlagsOf(bind, stride);
    desc.StructureByteStride = UINT(stride);
    // A negative size never reaches the device; it ends in the same message as a refused creation.
    buffer = size > 0 ? createBuffer(desc) : nullptr;
    if (buffer == nullptr) {
        Log::error("D3D11Buffer::setSize(): can't create %d buffer\n", size);
        return 0;
    }
    return 1;
}

// A refused staging copy is not reported here: it shows as a failed staging map, as it does
// when there is no buffer to copy to or from.
ID3D11Buffer *D3D11Buffer::getStaging() {
    if (staging == nullptr && buffer) {
        // Both CPU access bits are set so that one copy serves reads and writes alike. It has no
        // bind flags, which staging buffers may not have.
        D3D11_BUFFER_DESC desc = {};
        desc.ByteWidth = UINT(size);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
        staging = createBuffer(desc);
    }
    return staging;
}

// Maps the buffer itself when direct, else the staging copy (made if missing); a failure logs
// the function's message naming the one that was mapped.
void *D3D11Buffer::mapTarget(const char *function, bool direct, int map) {
    // Only the buffer is recorded here. The caller sets mapped once it has the pointer, so a
    // failed map leaves the object unmapped.
    mapped_buffer = direct ? buffer : getStaging();
    void *pointer = mapBuffer(mapped_buffer, D3D11_MAP(map));
    if (pointer == nullptr) {
        Log::error("D3D11Buffer::%s(): can't map %s\n", function,
                   direct ? "buffer" : "staging buffer");
        mapped_buffer = nullptr;
    }
    return pointer;
}

bool D3D11Buffer::canRead() const {
    // Must agree with usageOf: with both bits set the buffer is dynamic, which can't be mapped for
    // reading, so its reads go through the staging copy.
    return (access & D3D11_CPU_ACCESS_READ) && !(access & D3D11_CPU_ACCESS_WRITE);
}

bool D3D11Buffer::canWrite() const {
    return (access & D3D11_CPU_ACCESS_WRITE) != 0;
}

int D3D11Buffer::setData(const void *data, int data_size) {
    if (!checkSize("setData", data_size, size) || !checkUnmapped("setData"))
        return 0;
    bool direct = canWrite();
    // Discard hands out fresh memory, so after a direct write shorter than the buffer the
    // remaining bytes are undefined.
    void *pointer =
        mapTarget("setData", direct, direct ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE);
    if (pointer == nullptr)
        return 0;
    memcpy(pointer, data, size_t(data_size));
    // unmapData does nothing while mapped is 0, so the type must be set before the call; MAP_WRITE
    // also makes it forward a staged write.
    mapped = MAP_WRITE;
    return unmapData();
}

int D3D11Buffer::getData(void *data, int data_size) {
    if (!checkSize("getData", data_size, size) || !checkUnmapped("getData"))
        return 0;
    bool direct = canRead();
    // The copy has to be queued before the map. The map then waits until the GPU has finished it,
    // so this read can stall the caller.
    if (!direct)
        copyBuffer(getStaging(), buffer);
    const void *pointer = mapTarget("getData", direct, D3D11_MAP_READ);
    if (pointer == nullptr)
        return 0;
    memcpy(data, pointer, size_t(data_size));
    mapped = MAP_READ;
    return unmapData();
}

// One mapping at a time: the context refuses a second map of a mapped resource.
bool D3D11Buffer::checkUnmapped(const char *function) const {
    if (mapped)
        Log::error("D3D11Buffer::%s(): buffer is already mapped\n", function);
    return mapped == 0;
}

void *D3D11Buffer::mapData(int type, int offset, int map_size) {
    if (!checkUnmapped("mapData"))
        return nullptr;
    if (map_size == 0)
        map_size = size;
    // The sum is taken in 64 bits because two large ints could overflow and pass as a small or
    // negative end. map_size serves this check only; the whole buffer is mapped whatever its
    // value.
    if (offset < 0 || map_size < 0 || int64_t(offset) + map_size > size) {
        Log::error("D3D11Buffer::mapData(): bad map range %d %d for %d buffer\n", offset, map_size,
                   size);
        return nullptr;
    }
    void *pointer = nullptr;
    if (type == MAP_READ) {
        // Refreshes the staging copy so the caller reads the buffer's present contents; the write
        // branch makes no such copy.
        if (!canRead())
            copyBuffer(getStaging(), buffer);
        pointer = mapTarget("mapData", canRead(), D3D11_MAP_READ);
    } else if (type == MAP_WRITE) {
        pointer = mapTarget("mapData", canWrite(),
                            canWrite() ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE);
    } else {
        Log::error("D3D11Buffer::mapData(): bad map type %d\n", type);
    }
    if (pointer == nullptr)
        return nullptr;
    mapped = type;
    return static_cast<unsigned char *>(pointer) + offset;
}

int D3D11Buffer::unmapData() {
    if (mapped == 0)
        return 1;
    // The unmap must precede the copy, as a mapped resource can't take part in one. A direct write
    // has mapped_buffer equal to buffer and needs no copy, and a read is never sent back.
    unmapBuffer(mapped_buffer);
    if (mapped == MAP_WRITE && mapped_buffer == staging)
        copyBuffer(buffer, staging);
    mapped = 0;
    mapped_buffer = nullptr;
    return 1;
}

// Structured views count structures, raw ones 32-bit words.
int D3D11Buffer::getElements() const {
    // For 256 bytes, a stride of 64 gives 4 elements and a raw view gives 64 words. The division
    // drops an incomplete last element.
    return stride ? size / stride : size / 4;
}

ID3D11ShaderResourceView *D3D11Buffer::getShaderResourceView() {
    // With no buffer the view is null too, since release clears both. A failed creation also
    // leaves it null, so the next call tries again.
    if (resource_view || buffer == nullptr)
        return resource_view;
    D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
    if (stride) {
        desc.Format = DXGI_FORMAT_UNKNOWN;
        desc.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
        desc.Buffer.FirstElement = 0;
        desc.Buffer.NumElements = UINT(getElements());
    } else {
        // A raw view requires the typeless 32-bit format, the extended buffer dimension and the
        // raw flag together.
        desc.Format = DXGI_FORMAT_R32_TYPELESS;
        desc.ViewDimension = D3D11_SRV_DIMENSION_BUFFEREX;
        desc.BufferEx.FirstElement = 0;
        desc.BufferEx.NumElements = UINT(getElements());
        desc.BufferEx.Flags = D3D11_BUFFEREX_SRV_FLAG_RAW;
    }
    if (D3D11Ext::error(
            D3D11Ext::getDevice()->CreateShaderResourceView(buffer, &desc, &resource_view))) {
        Log::error("ID3D11ShaderResourceView::getShaderResourceView(): can't create shader "
                   "resource view\n");
        resource_view = nullptr;
    }
    return resource_view;
}

ID3D11UnorderedAccessView *D3D11Buffer::getUnorderedAccessView() {
    if (access_view || buffer == nullptr)
        return access_view;
    D3D11_UNORDERED_ACCESS_VIEW_DESC desc = {};
    desc.Format = stride ? DXGI_FORMAT_UNKNOWN : DXGI_FORMAT_R32_TYPELESS;
    desc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    desc.Buffer.FirstElement = 0;
    desc.Buffer.NumElements = UINT(getElements());
    desc.Buffer.Flags = stride ? 0 : D3D11_BUFFER_UAV_FLAG_RAW;
    if (D3D11Ext::error(
            D3D11Ext::getDevice()->CreateUnorderedAccessView(buffer, &desc, &access_view))) {
        Log::error("ID3D11ShaderResourceView::getShaderResourceView(): can't create unordered "
                   "access view\n");
        access_view = nullptr;
    }
    return access_view;
}

int D3D11Buffer::recreate() {
    // The size is saved because release sets it to 0. It is kept even when a creation was refused,
    // so recreate then asks for the same size again.
    int old_size = size;
    release();
    return setSize(old_size);
}
