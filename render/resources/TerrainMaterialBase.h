/* TerrainMaterialBase: what a terrain asks of the scene object that draws it.
 *
 * The terrain knows heights and levels, not materials: while drawing it calls back into the
 * object that owns it to bind each surface's material and to hand the shader the surface
 * position, the lod distance and the pass parameters.
 *
 * Rules of use:
 * - The owner implements every operation and gives the terrain a pointer with setMaterial; the
 *   terrain does not own it. A terrain without one draws every item without these calls.
 * - bindPatchMaterial and bindSurfaceMaterial return 0 to leave the surface out of the pass.
 * - The parameters of a pass are (vertex spacing, height scale / 65535, 1 / surfaces_x,
 *   1 / surfaces_y); the spacing is step for patches, 16 x step for surface-level meshes and
 *   256 x step for the coarse grid.
 */

#pragma once

#include "math/Vec4.h"

class TerrainMaterialBase {
public:
    virtual ~TerrainMaterialBase() = default;

    virtual int bindPatchMaterial(int x, int y) = 0;
    virtual int bindSurfaceMaterial(int x, int y) = 0;
    virtual void setSurfacePosition(float x, float y) = 0;
    virtual void setLodDistance(float distance) = 0;
    virtual void setParameters(const vec4 &parameters) = 0;
};
