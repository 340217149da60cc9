/* The settings of the single rows that drive a joint's free motion along or about its axis,
 * shared by the kinds with such a motion (hinge, prismatic, cylindrical).
 *
 * JointLinearSettings: damping, a limit, a motor and a spring along the axis. Distances are not
 * clamped; the limit is off only while its range is the whole line (-1e9 to 1e9), so either end
 * alone turns it on, and from is never above to (setting one end past the other moves the other
 * with it). The motor is on with a force above 0, the spring with a spring above 0.
 *
 * JointAngularSettings: the same about the axis, in degrees within [-180, 180]: the limit is off
 * only for the whole turn (-180 to 180), the motor is on with a torque above 0 and drives the
 * relative spin (radians per second) to angular_velocity, the spring pulls the angle to
 * angular_angle. Angles are relative to angular_offset, the twist between the bodies when the
 * axes were set, which the kind keeps.
 *
 * Both keep their settings in the order of the kinds' file keys and states (get and set, with
 * the velocities, the distance and the offset taken as given), and their keys' names and the
 * values a new joint holds. Setters keep the current value for an argument that is not finite;
 * damping, force, torque and spring below 0 are 0.
 */

#pragma once

class JointLinearSettings {
public:
    enum { NUM_SETTINGS = 7 };

    void setLinearDamping(float damping);
    float getLinearDamping() const { return linear_damping; }
    void setLinearLimitFrom(float from);
    float getLinearLimitFrom() const { return linear_limit_from; }
    void setLinearLimitTo(float to);
    float getLinearLimitTo() const { return linear_limit_to; }
    void setLinearVelocity(float velocity);
    float getLinearVelocity() const { return linear_velocity; }
    void setLinearForce(float force);
    float getLinearForce() const { return linear_force; }
    void setLinearDistance(float distance);
    float getLinearDistance() const { return linear_distance; }
    void setLinearSpring(float spring);
    float getLinearSpring() const { return linear_spring; }

    // The keys "linear_damping", "linear_limit_from", "linear_limit_to", "linear_velocity",
    // "linear_force", "linear_distance", "linear_spring", and a new joint's values.
    static const char *const LINEAR_KEYS[NUM_SETTINGS];
    static const float LINEAR_DEFAULTS[NUM_SETTINGS];
    void get_linear_settings(float *values) const;
    void set_linear_settings(const float *values);
    // Any of the linear rows is on.
    int linear_rows() const {
        return linear_damping_enabled || linear_limit_enabled || linear_motor_enabled ||
               linear_spring_enabled;
    }

protected:
    float linear_damping = 0.0f;
    float linear_limit_from = -1e9f;
    float linear_limit_to = 1e9f;
    float linear_velocity = 0.0f;
    float linear_force = 0.0f;
    float linear_distance = 0.0f;
    float linear_spring = 0.0f;
    unsigned char linear_damping_enabled = 0;
    unsigned char linear_limit_enabled = 0;
    unsigned char linear_motor_enabled = 0;
    unsigned char linear_spring_enabled = 0;
};

class JointAngularSettings {
public:
    enum { NUM_SETTINGS = 8 };

    void setAngularDamping(float damping);
    float getAngularDamping() const { return angular_damping; }
    void setAngularLimitFrom(float from);
    float getAngularLimitFrom() const { return angular_limit_from; }
    void setAngularLimitTo(float to);
    float getAngularLimitTo() const { return angular_limit_to; }
    void setAngularVelocity(float velocity);
    float getAngularVelocity() const { return angular_velocity; }
    void setAngularTorque(float torque);
    float getAngularTorque() const { return angular_torque; }
    void setAngularAngle(float angle);
    float getAngularAngle() const { return angular_angle; }
    void setAngularSpring(float spring);
    float getAngularSpring() const { return angular_spring; }
    float getAngularOffset() const { return angular_offset; }

    // The keys "angular_damping", "angular_limit_from", "angular_limit_to", "angular_velocity",
    // "angular_torque", "angular_angle", "angular_spring", "angular_offset", and a new joint's
    // values.
    static const char *const ANGULAR_KEYS[NUM_SETTINGS];
    static const float ANGULAR_DEFAULTS[NUM_SETTINGS];
    void get_angular_settings(float *values) const;
    void set_angular_settings(const float *values);
    int angular_rows() const {
        return angular_damping_enabled || angular_limit_enabled || angular_motor_enabled ||
               angular_spring_enabled;
    }

protected:
    float angular_damping = 0.0f;
    float angular_limit_from = -180.0f;
    float angular_limit_to = 180.0f;
    float angular_velocity = 0.0f;
    float angular_torque = 0.0f;
    float angular_angle = 0.0f;
    float angular_spring = 0.0f;
    float angular_offset = 0.0f;
    unsigned char angular_damping_enabled = 0;
    unsigned char angular_limit_enabled = 0;
    unsigned char angular_motor_enabled = 0;
    unsigned char angular_spring_enabled = 0;
};

// A setting of at least 0: the value when it is above 0, else 0; a value that is not finite
// changes nothing. Gives whether the setting is now on (not 0).
unsigned char jointSetPositive(float value, float &setting);
// A range of distances whose from is never above its to, not clamped: setting one end moves the
// other when they would cross; a value that is not finite changes nothing. Gives whether the
// range is now a limit (not the whole line).
unsigned char jointSetDistanceFrom(float value, float &from, float &to);
unsigned char jointSetDistanceTo(float value, float &from, float &to);
// The same for a range of degrees within [-180, 180] (the values clamped to it); whether the
// range is now a limit (not the whole turn).
unsigned char jointSetAngleFrom(float value, float &from, float &to);
unsigned char jointSetAngleTo(float value, float &from, float &to);
// A value stored as given unless it is not finite.
void jointSetFinite(float value, float &setting);
