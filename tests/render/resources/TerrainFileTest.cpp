#include "render/resources/Terrain.h"
