// The interface identifiers of the Direct3D 9 headers, defined once for the back end (hidden in
// the engine library): every other file only declares them. Those of the system headers stay
// declarations: the Direct3D 11 back end's identifiers come from its own file.

#define NOMINMAX
#include <windows.h>

#include <initguid.h>

#include "render/d3d9/D3D9Functions.h"
