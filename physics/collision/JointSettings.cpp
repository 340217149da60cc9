/*
 * Validates and stores the settings of joints along and about an axis, and derives from them the
 * flags that say which effects are switched on. The free functions hold the rules for non-finite,
 * negative and crossing values, and the setters of both classes go through them, except for the
 * angle, which is checked in place. The array getters and setters move a whole group at once, in
 * the order of the key and default tables.
 */
#include "physics/collision/JointSettings.h"

#include <algorithm>
#include <cmath>

namespace {

// The comparison is exact: the range counts as unlimited only while both ends hold precisely the
// default values, so moving one end is enough to turn the limit on.
unsigned char settingsLinearLimit(float from, float to) {
    return from != -1e9f || to != 1e9f;
}

unsigned char settingsAngularLimit(float from, float to) {
    return from != -180.0f || to != 180.0f;
}

} // namespace

// The flag comes from the stored setting, not the argument. From a setting of 5, the value -3
// stores 0 and returns 0, while NaN keeps 5 and returns 1.
unsigned char jointSetPositive(float value, float &setting) {
    if (std::isfinite(value))
        setting = value > 0.0f ? value : 0.0f;
    return setting != 0.0f;
}

unsigned char jointSetDistanceFrom(float value, float &from, float &to) {
    if (std::isfinite(value)) {
        from = value;
        // The end set last wins and drags the other along, so from never exceeds to: a range of 0
        // to 10 given from = 15 becomes 15 to 15.
        to = std::max(to, from);
    }
    return settingsLinearLimit(from, to);
}

unsigned char jointSetDistanceTo(float value, float &from, float &to) {
    if (std::isfinite(value)) {
        to = value;
        from = std::min(from, to);
    }
    return settingsLinearLimit(from, to);
}

unsigned char jointSetAngleFrom(float value, float &from, float &to) {
    if (std::isfinite(value)) {
        // Clamped, not wrapped, and before the other end is compared: a range of -90 to 90 given
        // from = 200 becomes 180 to 180, which still counts as a limit.
        from = std::clamp(value, -180.0f, 180.0f);
        to = std::max(to, from);
    }
    return settingsAngularLimit(from, to);
}

unsigned char jointSetAngleTo(float value, float &from, float &to) {
    if (std::isfinite(value)) {
        to = std::clamp(value, -180.0f, 180.0f);
        from = std::min(from, to);
    }
    return settingsAngularLimit(from, to);
}

// Keeps zero and negative values, as velocities and distances may have either sign.
void jointSetFinite(float value, float &setting) {
    if (std::isfinite(value))
        setting = value;
}

/******************************************************************************\
 *
 * Along the axis
 *
\******************************************************************************/

const char *const JointLinearSettings::LINEAR_KEYS[NUM_SETTINGS] = {
    "linear_damping", "linear_limit_from", "linear_limit_to", "linear_velocity",
    "linear_force",   "linear_distance",   "linear_spring",
};
// The limits must equal the values settingsLinearLimit compares with, or a joint at its defaults
// would count as limited.
const float JointLinearSettings::LINEAR_DEFAULTS[NUM_SETTINGS] = {0.0f, -1e9f, 1e9f, 0.0f,
                                                                  0.0f, 0.0f,  0.0f};

void JointLinearSettings::setLinearDamping(float damping) {
    linear_damping_enabled = jointSetPositive(damping, linear_damping);
}

void JointLinearSettings::setLinearLimitFrom(float from) {
    linear_limit_enabled = jointSetDistanceFrom(from, linear_limit_from, linear_limit_to);
}

void JointLinearSettings::setLinearLimitTo(float to) {
    linear_limit_enabled = jointSetDistanceTo(to, linear_limit_from, linear_limit_to);
}

void JointLinearSettings::setLinearVelocity(float velocity) {
    jointSetFinite(velocity, linear_velocity);
}

void JointLinearSettings::setLinearForce(float force) {
    linear_motor_enabled = jointSetPositive(force, linear_force);
}

void JointLinearSettings::setLinearDistance(float distance) {
    jointSetFinite(distance, linear_distance);
}

void JointLinearSettings::setLinearSpring(float spring) {
    linear_spring_enabled = jointSetPositive(spring, linear_spring);
}

// The caller's array must have room for NUM_SETTINGS floats.
void JointLinearSettings::get_linear_settings(float *values) const {
    const float settings[NUM_SETTINGS] = {
        linear_damping, linear_limit_from, linear_limit_to, linear_velocity,
        linear_force,   linear_distance,   linear_spring,
    };
    std::copy(settings, settings + NUM_SETTINGS, values);
}

// Setting from before to lets a new range replace the old one: going from 0..10 to 20..30 passes
// through 20..20. A reversed pair such as 5 and 2 ends as 2..2, because to is set last.
void JointLinearSettings::set_linear_settings(const float *values) {
    setLinearDamping(values[0]);
    setLinearLimitFrom(values[1]);
    setLinearLimitTo(values[2]);
    setLinearVelocity(values[3]);
    setLinearForce(values[4]);
    setLinearDistance(values[5]);
    setLinearSpring(values[6]);
}

/******************************************************************************\
 *
 * About the axis
 *
\******************************************************************************/

const char *const JointAngularSettings::ANGULAR_KEYS[NUM_SETTINGS] = {
    "angular_damping", "angular_limit_from", "angular_limit_to", "angular_velocity",
    "angular_torque",  "angular_angle",      "angular_spring",   "angular_offset",
};
const float JointAngularSettings::ANGULAR_DEFAULTS[NUM_SETTINGS] = {0.0f, -180.0f, 180.0f, 0.0f,
                                                                    0.0f, 0.0f,    0.0f,   0.0f};

void JointAngularSettings::setAngularDamping(float damping) {
    angular_damping_enabled = jointSetPositive(damping, angular_damping);
}

void JointAngularSettings::setAngularLimitFrom(float from) {
    angular_limit_enabled = jointSetAngleFrom(from, angular_limit_from, angular_limit_to);
}

void JointAngularSettings::setAngularLimitTo(float to) {
    angular_limit_enabled = jointSetAngleTo(to, angular_limit_from, angular_limit_to);
}

void JointAngularSettings::setAngularVelocity(float velocity) {
    jointSetFinite(velocity, angular_velocity);
}

void JointAngularSettings::setAngularTorque(float torque) {
    angular_motor_enabled = jointSetPositive(torque, angular_torque);
}

void JointAngularSettings::setAngularAngle(float angle) {
    // The test comes first because clamp would let NaN through and turn infinity into 180. An
    // angle of 270 is stored as 180, not as -90.
    if (std::isfinite(angle))
        angular_angle = std::clamp(angle, -180.0f, 180.0f);
}

void JointAngularSettings::setAngularSpring(float spring) {
    angular_spring_enabled = jointSetPositive(spring, angular_spring);
}

void JointAngularSettings::get_angular_settings(float *values) const {
    const float settings[NUM_SETTINGS] = {
        angular_damping, angular_limit_from, angular_limit_to, angular_velocity,
        angular_torque,  angular_angle,      angular_spring,   angular_offset,
    };
    std::copy(settings, settings + NUM_SETTINGS, values);
}

// Limits go in as in set_linear_settings, but are also clamped: the pair -270 and 90 is stored as
// -180 and 90, and the limit is on because of the upper end.
void JointAngularSettings::set_angular_settings(const float *values) {
    setAngularDamping(values[0]);
    setAngularLimitFrom(values[1]);
    setAngularLimitTo(values[2]);
    setAngularVelocity(values[3]);
    setAngularTorque(values[4]);
    setAngularAngle(values[5]);
    setAngularSpring(values[6]);
    // The offset has no flag and is not clamped to a half turn, unlike the angle above.
    jointSetFinite(values[7], angular_offset);
}
