/* D3D11VertexFormat: input layouts of the engine's own vertex formats (MeshDynamic's list of
 * attributes {offset, type, component count}): attribute 0 is POSITION0 and attribute i
 * TEXCOORD(i - 1), each at its offset in the vertex of slot 0, its format by type and count:
 * floats of 1 to 4 components, half floats of 1, 2 or 4, unsigned bytes of 4 (normalised).
 * Any other pair has no format (DXGI_FORMAT_UNKNOWN), which D3D11Ext::createInputLayout reports.
 *
 * Rules of use: main thread only, with D3D11Ext holding the device; the caller owns the layout.
 */

#pragma once

struct ID3D11InputLayout;
struct MeshDynamicAttribute;

namespace D3D11VertexFormat {

// The DXGI format of a MeshDynamic attribute type and component count; 0 (unknown) for none.
int getFormat(int type, int size);

// A new layout of the attributes, or null after an error.
ID3D11InputLayout *createInputLayout(const MeshDynamicAttribute *attributes, int num);

} // namespace D3D11VertexFormat
