/* ClutterControls: the settings both clutters (ObjectMeshClutter, WorldClutter) share, with the
 * setters that clamp them and then have the owner drop its cells so that they are generated
 * anew: the orientation, the distances, the spawn rate, the scatter parameters and the mask.
 *
 * Rules of use:
 * - The owner drops its cells in clear_cells; setSpawnRate alone keeps them.
 * - A NaN takes the lower bound, except in the scale, offset and rotation setters, which refuse
 *   values that are not finite with an error under the owner's name and keep theirs. An owner
 *   that refuses more values says so with setters of its own over these.
 * - copy_controls gives another clutter these settings through its setters, as a clone wants.
 */

#pragma once

#include "math/Vec3.h"
#include "objects/ClutterMask.h"
#include "objects/MeshClutterScatter.h"

class Image;

class ClutterControls {
public:
    // The owner's class name, for the errors of the refusing setters.
    explicit ClutterControls(const char *owner) : owner(owner) {}
    virtual ~ClutterControls() = default;
    ClutterControls(const ClutterControls &) = delete;
    ClutterControls &operator=(const ClutterControls &) = delete;

    void setOrientation(int value);
    int getOrientation() const { return parameters.orientation; }
    void setVisibleDistance(float value);
    float getVisibleDistance() const { return visible_distance; }
    void setFadeDistance(float value);
    float getFadeDistance() const { return fade_distance; }
    // Zero and negative rates are stored as 1; the cells stay.
    void setSpawnRate(int value);
    int getSpawnRate() const { return spawn_rate; }
    void setSeed(int value);
    int getSeed() const { return parameters.seed; }
    void setSizeX(float value);
    float getSizeX() const { return parameters.size_x; }
    void setSizeY(float value);
    float getSizeY() const { return parameters.size_y; }
    void setStep(float value);
    float getStep() const { return parameters.step; }
    void setDensity(float value);
    float getDensity() const { return parameters.density; }
    void setThreshold(float value);
    float getThreshold() const { return parameters.threshold; }
    void setAngle(float value);
    float getAngle() const { return parameters.angle; }
    void setMinScale(float mean, float spread);
    float getMinScaleMean() const { return parameters.min_scale_mean; }
    float getMinScaleSpread() const { return parameters.min_scale_spread; }
    void setMaxScale(float mean, float spread);
    float getMaxScaleMean() const { return parameters.max_scale_mean; }
    float getMaxScaleSpread() const { return parameters.max_scale_spread; }
    void setOffset(float mean, float spread);
    float getOffsetMean() const { return parameters.offset_mean; }
    float getOffsetSpread() const { return parameters.offset_spread; }
    void setRotation(const vec3 &mean, const vec3 &spread);
    const vec3 &getRotationMean() const { return parameters.rotation_mean; }
    const vec3 &getRotationSpread() const { return parameters.rotation_spread; }
    void setMaskImageName(const char *name);
    // The mask image fetched at once: getMaskImage copies it out, setMaskImage replaces the
    // image every user of the file shares and regenerates the cells; both 0 without one.
    int getMaskImage(Image &image);
    int setMaskImage(const Image &image);
    void setMaskFlipX(int value);
    int getMaskFlipX() const { return parameters.flip_x; }
    void setMaskFlipY(int value);
    int getMaskFlipY() const { return parameters.flip_y; }

protected:
    virtual void clear_cells() = 0;
    void copy_controls(ClutterControls &clone) const;

    MeshClutterParameters parameters;
    float visible_distance = 1e9f;
    float fade_distance = 0.0f;
    int spawn_rate = 1;
    ClutterMask mask;

private:
    // 0 after an error for a mean or spread that is not finite.
    int check_finite(const char *setter, float mean, float spread) const;

    const char *owner;
};
