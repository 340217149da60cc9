// ClutterControls: the clutters' shared settings and their clamps.

#include "objects/ClutterControls.h"

#include "corelib/Clamp.h"
#include "image/Image.h"
#include "world/NodeBoxSize.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Sizes, offsets and scales: the largest keeps the bounds finite.
float clutter_extent(float value) {
    // The range is symmetric, so negative sizes, offsets and scales keep their sign.
    return clampRange(value, -NODE_BOX_SIZE_MAX, NODE_BOX_SIZE_MAX);
}

} // namespace

// A mean and spread that are not finite would reach every copy's transform.
int ClutterControls::check_finite(const char *setter, float mean, float spread) const {
    // Finite pairs leave here, so the name string is built only when there is something to report.
    if (std::isfinite(mean) && std::isfinite(spread))
        return 1;
    std::string function = std::string(owner) + "::" + setter;
    // The mean is checked first, and the spread is looked at only if the mean passes.
    return node_value_check(function.c_str(), "mean", mean) &&
           node_value_check(function.c_str(), "spread", spread);
}

void ClutterControls::setOrientation(int value) {
    // Any non-zero value is stored as 1, so 5 and 1 mean the same. The new value is in place
    // before the cells are cleared.
    parameters.orientation = value != 0;
    clear_cells();
}

void ClutterControls::setVisibleDistance(float value) {
    visible_distance = clampAtLeast(value, 0.0f);
    clear_cells();
}

void ClutterControls::setFadeDistance(float value) {
    fade_distance = clampAtLeast(value, 0.0f);
    clear_cells();
}

void ClutterControls::setSpawnRate(int value) {
    // Zero and negative rates become 1. This is the one setter here that leaves the existing cells
    // alone.
    spawn_rate = std::max(value, 1);
}

void ClutterControls::setSeed(int value) {
    parameters.setSeed(value);
    clear_cells();
}

void ClutterControls::setSizeX(float value) {
    // setSize takes both sizes together, so the other one is passed back as it stands.
    parameters.setSize(clutter_extent(value), parameters.size_y);
    clear_cells();
}

void ClutterControls::setSizeY(float value) {
    parameters.setSize(parameters.size_x, clutter_extent(value));
    clear_cells();
}

void ClutterControls::setStep(float value) {
    parameters.setStep(value);
    clear_cells();
}

void ClutterControls::setDensity(float value) {
    parameters.setDensity(value);
    clear_cells();
}

void ClutterControls::setThreshold(float value) {
    parameters.setThreshold(value);
    clear_cells();
}

void ClutterControls::setAngle(float value) {
    parameters.setAngle(value);
    clear_cells();
}

void ClutterControls::setMinScale(float mean, float spread) {
    // The check has to see the raw arguments: clamping first could turn an infinity into an
    // ordinary limit and hide it. A rejected pair leaves the old scale and the cells as they were.
    if (!check_finite("setMinScale", mean, spread))
        return;
    parameters.setMinScale(clutter_extent(mean), clutter_extent(spread));
    clear_cells();
}

void ClutterControls::setMaxScale(float mean, float spread) {
    if (!check_finite("setMaxScale", mean, spread))
        return;
    parameters.setMaxScale(clutter_extent(mean), clutter_extent(spread));
    clear_cells();
}

void ClutterControls::setOffset(float mean, float spread) {
    if (!check_finite("setOffset", mean, spread))
        return;
    // These fields are written directly, with no setter of parameters in between, so the clamp on
    // this line and the next is what bounds them.
    parameters.offset_mean = clutter_extent(mean);
    parameters.offset_spread = clutter_extent(spread);
    clear_cells();
}

void ClutterControls::setRotation(const vec3 &mean, const vec3 &spread) {
    // All three axes are tested before anything is stored, so a bad z cannot leave a half-updated
    // rotation. Testing stops at the first axis that fails, and the angles are not clamped.
    if (!check_finite("setRotation", mean.x, spread.x) ||
        !check_finite("setRotation", mean.y, spread.y) ||
        !check_finite("setRotation", mean.z, spread.z))
        return;
    parameters.rotation_mean = mean;
    parameters.rotation_spread = spread;
    clear_cells();
}

void ClutterControls::setMaskImageName(const char *name) {
    mask.setName(name);
    clear_cells();
}

int ClutterControls::getMaskImage(Image &image) {
    // With no mask image the caller's image stays untouched and the result is 0; otherwise the
    // caller's image is assigned from the mask's.
    const Image *shared = mask.getShared();
    if (shared == nullptr)
        return 0;
    image = *shared;
    return 1;
}

int ClutterControls::setMaskImage(const Image &image) {
    Image *shared = mask.getShared();
    if (shared == nullptr)
        return 0;
    // Unlike in the other setters, the cells are cleared before the new data is written, and only
    // once there is an image to write to.
    clear_cells();
    *shared = image;
    return 1;
}

void ClutterControls::setMaskFlipX(int value) {
    parameters.flip_x = value != 0;
    clear_cells();
}

void ClutterControls::setMaskFlipY(int value) {
    parameters.flip_y = value != 0;
    clear_cells();
}

void ClutterControls::copy_controls(ClutterControls &clone) const {
    // Copying goes through the clone's own setters, so each value passes the same checks and the
    // clone's cells are cleared. The owner is not copied, and a new setting has to be added to
    // this list by hand.
    clone.setOrientation(parameters.orientation);
    clone.setVisibleDistance(visible_distance);
    clone.setFadeDistance(fade_distance);
    clone.setSpawnRate(spawn_rate);
    clone.setSeed(parameters.seed);
    // Until the next line runs, the clone pairs the new size_x with its own old size_y.
    clone.setSizeX(parameters.size_x);
    clone.setSizeY(parameters.size_y);
    clone.setStep(parameters.step);
    clone.setDensity(parameters.density);
    clone.setThreshold(parameters.threshold);
    clone.setAngle(parameters.angle);
    clone.setMinScale(parameters.min_scale_mean, parameters.min_scale_spread);
    clone.setMaxScale(parameters.max_scale_mean, parameters.max_scale_spread);
    clone.setOffset(parameters.offset_mean, parameters.offset_spread);
    clone.setRotation(parameters.rotation_mean, parameters.rotation_spread);
    // Only the mask's name is handed over; pixels written by setMaskImage are not copied here.
    clone.setMaskImageName(mask.getName());
    clone.setMaskFlipX(parameters.flip_x);
    clone.setMaskFlipY(parameters.flip_y);
}
