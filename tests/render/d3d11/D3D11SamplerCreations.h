/* The sampler states a real device makes, counted through a hook of its method table's
 * CreateSamplerState for as long as a SamplerCreations lives (the count starts at 0).
 *
 * Rules of use: main thread only; one at a time, on a device that outlives it.
 */

#pragma once

#include "render/d3d11/D3D11Functions.h"
#include "tests/support/MethodHook.h"

namespace d3d11_sampler_test {

constexpr int DEVICE_METHODS = 43;

using CreateSamplerFunc = HRESULT(WINAPI *)(ID3D11Device *, const D3D11_SAMPLER_DESC *,
                                            ID3D11SamplerState **);

inline int &creations() {
    static int count = 0;
    return count;
}

inline CreateSamplerFunc &realCreate() {
    static CreateSamplerFunc real = nullptr;
    return real;
}

inline HRESULT WINAPI countCreate(ID3D11Device *device, const D3D11_SAMPLER_DESC *desc,
                                  ID3D11SamplerState **state) {
    creations()++;
    return realCreate()(device, desc, state);
}

class SamplerCreations {
public:
    explicit SamplerCreations(ID3D11Device *device)
        : hook(device, &ID3D11Device::CreateSamplerState,
               reinterpret_cast<const void *>(&countCreate), DEVICE_METHODS) {
        realCreate() = hook.original<CreateSamplerFunc>();
        creations() = 0;
    }

    int count() const { return creations(); }

private:
    MethodHook hook;
};

} // namespace d3d11_sampler_test
