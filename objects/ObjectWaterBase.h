/* ObjectWaterBase: what the water plane (ObjectWater) and the mesh water (ObjectWaterMesh) share
 * as objects: the waves and spacer mask (WaterWaves) with their accessors, the height and normal
 * queries at the game time, the two surfaces "surface" and "volume", the bounds and the handler.
 *
 * Rules of use:
 * - The type refreshes its bounds in update_bounds, which the wave and height setters call.
 * - Main thread only, except the draws of the types.
 */

#pragma once

#include "objects/Object.h"
#include "objects/WaterWaves.h"

class ObjectWaterBase : public Object {
public:
    enum { SURFACE_SURFACE = 0, SURFACE_VOLUME, NUM_SURFACES };

    void setSpacerMask(int mask) { waves.setSpacerMask(mask); }
    int getSpacerMask() const { return waves.getSpacerMask(); }
    void setWave(int num, const vec4 &wave);
    vec4 getWave(int num) const { return waves.getWave(num); }
    void setWaveAngle(int num, float angle) { waves.setWaveAngle(num, angle); }
    float getWaveAngle(int num) const { return waves.getWaveAngle(num); }
    void setWaveSpeed(int num, float speed) { waves.setWaveSpeed(num, speed); }
    float getWaveSpeed(int num) const { return waves.getWaveSpeed(num); }
    void setWaveLength(int num, float length) { waves.setWaveLength(num, length); }
    float getWaveLength(int num) const { return waves.getWaveLength(num); }
    void setWaveHeight(int num, float height);
    float getWaveHeight(int num) const { return waves.getWaveHeight(num); }
    const WaterWaves &getWaves() const { return waves; }

    // A world point's height above the animated surface (negative below), in local units, and
    // the world-space surface normal under it, at the game time.
    float getHeight(const vec3 &point) const;
    vec3 getNormal(const vec3 &point) const;

    virtual void update_bounds() = 0;

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    const BoundBox &getBoundBox(int) const override { return bound_box; }
    const BoundSphere &getBoundSphere(int) const override { return bound_sphere; }
    const char *getSurfaceName(int surface) const override;
    int hasQuery() const override { return 1; }
    void renderHandler() override;

protected:
    ObjectWaterBase(int type, const char *name);

    int get_num_surfaces() const override { return NUM_SURFACES; }
    // The spacer mask and the waves into another water, through its setters.
    void copy_waves(ObjectWaterBase *water) const;

    WaterWaves waves;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
