/* WaterWaves: what the plane water and the mesh water share: four sine waves over the object's
 * local x-y plane (local +z is up), the spacer mask that lets spacers cut the water away, the
 * height and normal queries, the material states of the two water surfaces and the shader
 * parameters both draws set.
 *
 * Wave i is (kx, ky, omega, amplitude); the surface height at a local point (x, y) and game
 * time t is the sum of A_i * sin(omega_i * (kx_i * x - ky_i * y + t)). The accessors present a
 * wave as angle atan2(kx, ky), speed omega / 2pi, length 2pi / (omega * |k|) and height A.
 *
 * Rules of use:
 * - Wave numbers outside 0..3 are logged for the owner's class and change nothing; the getters
 *   answer 0 (the whole vector: zero).
 * - World elements and states bring waves that are checked whole: a value that is not finite
 *   refuses the element or the state and leaves the waves as they were.
 * - Main thread only, except the shader parameters, which the draws set on the render thread.
 */

#pragma once

#include "math/Mat4.h"
#include "math/Vec4.h"

class BoundBox;
class Object;
class RenderState;
class StateReader;
class StateWriter;
class Xml;

class WaterWaves {
public:
    static constexpr int NUM_WAVES = 4;

    // The owner's class names the messages.
    explicit WaterWaves(const char *owner);

    void setSpacerMask(int mask) { spacer_mask = mask; }
    int getSpacerMask() const { return spacer_mask; }

    void setWave(int num, const vec4 &wave);
    vec4 getWave(int num) const;
    void setWaveAngle(int num, float angle);
    float getWaveAngle(int num) const;
    void setWaveSpeed(int num, float speed);
    float getWaveSpeed(int num) const;
    void setWaveLength(int num, float length);
    float getWaveLength(int num) const;
    void setWaveHeight(int num, float height);
    float getWaveHeight(int num) const;

    // The sum of the amplitudes' magnitudes: how far the surface leaves its rest plane.
    float getAmplitude() const;
    // Local height of the surface at (x, y) and its local unit normal.
    float getSurfaceHeight(float x, float y, float time) const;
    vec3 getSurfaceNormal(float x, float y, float time) const;
    // A world point's height above the surface, in local units, and the world-space normal
    // below it (rotated, not normalised again).
    float getHeight(const mat4 &iworld, const vec3 &point) const;
    vec3 getNormal(const mat4 &world, const mat4 &iworld, const vec3 &point) const;

    // The game time the waves run with.
    static float getTime();
    // The object's local x-y plane in the view of a camera with that inverse modelview.
    static vec4 getViewPlane(const mat4 &world, const mat4 &imodelview);

    // The states of surfaces 0 and 1: deferred after the scene, "waves" and "surface".
    void updateMaterials(Object *object) const;
    // "s_water_normal" from the object's modelview and "s_water_plane".
    static void setPlane(RenderState *state, const mat4 &modelview, const vec4 &plane);
    // The plane's and "s_water_tangent", "s_water_binormal", "s_water_waves", "s_water_time".
    void setParameters(RenderState *state, const mat4 &modelview, const vec4 &plane) const;
    // The spacers in view of the renderer's camera that share a bit with the mask reach the
    // shaders.
    void setSpacers(const BoundBox &world_box) const;

    // spacer_mask and wave_0..3, each only when present; 0 after a logged refusal.
    int loadWorld(const Xml *xml);
    void saveWorld(Xml *xml) const;
    void saveState(StateWriter &out) const;
    // 0 for a short or bad stream (logged), the waves unchanged.
    int restoreState(StateReader &in);

private:
    int check(const char *function, int num) const;

    const char *owner;
    int spacer_mask = 1;
    vec4 waves[NUM_WAVES];
};
