// The interface identifiers of the DXGI and Direct3D 11 headers, defined once for the back end
// (hidden in the engine library): every other file only declares them. Those of the system
// headers stay declarations.

#define NOMINMAX
#include <windows.h>

#include <initguid.h>

#include "render/d3d11/D3D11Functions.h"
