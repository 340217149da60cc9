/* readShaderConstants: the registers of a shader's named constant as the device holds them,
 * found through the stage's constant table (empty when the stage has no such constant).
 *
 * Rules of use: the Direct3D 9 tests only, under Wine, after D3D9Functions.h.
 */

#pragma once

#include "render/d3d9/D3D9Shader.h"

#include <vector>

inline std::vector<float> readShaderConstants(IDirect3DDevice9 *device, D3D9Shader &shader,
                                              int stage, const char *name, int registers) {
    ID3DXConstantTable *table = shader.getConstantTable(stage);
    D3DXCONSTANT_DESC desc = {};
    UINT count = 1;
    if (table == nullptr ||
        FAILED(table->GetConstantDesc(table->GetConstantByName(nullptr, name), &desc, &count)))
        return {};
    std::vector<float> values(size_t(registers) * 4);
    if (stage == D3D9Shader::VERTEX)
        device->GetVertexShaderConstantF(desc.RegisterIndex, values.data(), UINT(registers));
    else
        device->GetPixelShaderConstantF(desc.RegisterIndex, values.data(), UINT(registers));
    return values;
}
