// The interface identifiers that the tests name, defined for the test program (the engine
// library keeps its own hidden).

#define NOMINMAX
#include <windows.h>

#include <initguid.h>

#include "render/d3d11/D3D11Functions.h"
