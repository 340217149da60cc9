#include "render/d3d11/D3D11Query.h"

#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"

#include <cstdint>
#include <cstring>

static_assert(D3D11Query::OCCLUSION == D3D11_QUERY_OCCLUSION);

namespace {

// The largest record a query gives: pipeline statistics, eleven 64-bit counters.
constexpr UINT MAX_DATA_SIZE = sizeof(D3D11_QUERY_DATA_PIPELINE_STATISTICS);

} // namespace

D3D11Query::~D3D11Query() {
    destroy();
}

void D3D11Query::clear() {
    result = 1;
}

void D3D11Query::destroy() {
    if (query)
        query->Release();
    query = nullptr;
    result = 1;
}

// A refused query leaves none: the object then reads as never queried.
void D3D11Query::begin() {
    if (query == nullptr) {
        D3D11_QUERY_DESC desc = {D3D11_QUERY(kind), 0};
        ID3D11Device *device = D3D11Ext::getDevice();
        if (device == nullptr || D3D11Ext::error(device->CreateQuery(&desc, &query))) {
            query = nullptr;
            return;
        }
    }
    D3D11Ext::getContext()->Begin(query);
}

void D3D11Query::end() {
    if (query)
        D3D11Ext::getContext()->End(query);
}

// Errors other than "not yet" count as available, so that no caller waits on them forever.
int D3D11Query::isAvailable() {
    if (query == nullptr)
        return 1;
    return D3D11Ext::getContext()->GetData(query, nullptr, 0, 0) != S_FALSE;
}

// The device takes only the record's own size, which for pipeline statistics is more than the
// one word kept.
int D3D11Query::getResult() {
    if (query == nullptr)
        return result;
    UINT size = query->GetDataSize();
    unsigned char data[MAX_DATA_SIZE] = {};
    if (size < sizeof(uint64_t) || size > MAX_DATA_SIZE)
        return result;
    if (D3D11Ext::getContext()->GetData(query, data, size, 0) == S_OK) {
        uint64_t value = 0;
        memcpy(&value, data, sizeof(value));
        result = int(uint32_t(value));
    }
    return result;
}

int D3D11Query::getData(void *data, int size) {
    if (query == nullptr || data == nullptr || size <= 0)
        return 0;
    return D3D11Ext::getContext()->GetData(query, data, UINT(size), 0) == S_OK;
}
