/*
 * Wraps one device query whose last answer is kept in result, so callers can read it without
 * waiting for the GPU. begin creates the query when needed, and without a device both begin and
 * end do nothing.
 */
#include "render/d3d9/D3D9Query.h"

#include "render/d3d9/D3D9Ext.h"
#include "render/d3d9/D3D9Functions.h"

D3D9Query::~D3D9Query() {
    release();
}

void D3D9Query::release() {
    if (query) {
        query->Release();
        query = nullptr;
    }
}

void D3D9Query::clear() {
    result = 1;
}

void D3D9Query::destroy() {
    release();
    result = 1;
}

void D3D9Query::begin() {
    IDirect3DDevice9 *device = D3D9Ext::getDevice();
    if (query == nullptr && device)
        device->CreateQuery(D3DQUERYTYPE(type), &query);
    if (query)
        query->Issue(D3DISSUE_BEGIN);
}

void D3D9Query::end() {
    if (query)
        query->Issue(D3DISSUE_END);
}

// S_FALSE alone means the GPU is still working. A missing query or a failed read counts as
// available, so a caller polling here is not held up by a lost device.
int D3D9Query::isAvailable() {
    return query == nullptr || query->GetData(nullptr, 0, D3DGETDATA_FLUSH) != S_FALSE;
}

// The result is a signed count for the engine: a count past its range reads as the largest.
int D3D9Query::getResult() {
    DWORD count = 0;
    if (query && query->GetData(&count, sizeof(count), D3DGETDATA_FLUSH) == S_OK)
        result = count;
    return result > 0x7fffffffu ? 0x7fffffff : int(result);
}

int D3D9Query::getData(void *data, int size) {
    return query && data && size > 0 && query->GetData(data, DWORD(size), D3DGETDATA_FLUSH) == S_OK;
}
