/*
 * Turns a mesh's attribute list into Direct3D 11 input elements, taking each format from a table
 * by type and component count, and has D3D11Ext make the layout.
 */
#include "render/d3d11/D3D11VertexFormat.h"

#include "render/d3d11/D3D11Ext.h"
#include "render/d3d11/D3D11Functions.h"
#include "render/resources/MeshDynamic.h"

#include <vector>

namespace {

// By component count 1 to 4, for floats, half floats and unsigned bytes.
const DXGI_FORMAT FORMATS[3][4] = {
    {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32B32_FLOAT,
     DXGI_FORMAT_R32G32B32A32_FLOAT},
    {DXGI_FORMAT_R16_FLOAT, DXGI_FORMAT_R16G16_FLOAT, DXGI_FORMAT_UNKNOWN,
     DXGI_FORMAT_R16G16B16A16_FLOAT},
    {DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_R8G8B8A8_UNORM},
};

} // namespace

int D3D11VertexFormat::getFormat(int type, int size) {
    // Keeps both indices inside the table. Type 1 with size 2 reads FORMATS[1][1],
    // DXGI_FORMAT_R16G16_FLOAT.
    if (type < 0 || type > 2 || size < 1 || size > 4)
        return DXGI_FORMAT_UNKNOWN;
    return FORMATS[type][size - 1];
}

ID3D11InputLayout *D3D11VertexFormat::createInputLayout(const MeshDynamicAttribute *attributes,
                                                        int num) {
    std::vector<D3D11_INPUT_ELEMENT_DESC> elements;
    for (int i = 0; i < num; i++) {
        const MeshDynamicAttribute &a = attributes[i];
        // Attribute 3 becomes TEXCOORD2. Attribute 0 takes index 0 explicitly, since i - 1 would
        // wrap to a huge UINT.
        elements.push_back({i == 0 ? "POSITION" : "TEXCOORD", UINT(i == 0 ? 0 : i - 1),
                            DXGI_FORMAT(getFormat(a.type, a.size)), 0, UINT(a.offset),
                            D3D11_INPUT_PER_VERTEX_DATA, 0});
    }
    return D3D11Ext::createInputLayout(elements.data(), num);
}
