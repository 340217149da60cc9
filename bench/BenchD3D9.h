/* BenchD3D9: what the Direct3D 9 benchmarks share: waiting for the device, as a frame's end
 * does, so that a run's figure holds the device's work and not only the calls that queue it.
 *
 * Rules of use: inside Wine (tools/wine/run MODULE.so), main thread only.
 */

#pragma once

#include "render/d3d9/D3D9Functions.h"

// Returns once the device has done everything queued before; at once without an event query.
inline void finishBenchD3D9(IDirect3DDevice9 *device) {
    IDirect3DQuery9 *query = nullptr;
    if (FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query)))
        return;
    query->Issue(D3DISSUE_END);
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
    }
    query->Release();
}
