/* DecalFrustum: the base of the decal types that project through one frustum along their
 * local -z axis (DecalProj's perspective one, DecalOrtho's box).
 *
 * The frustum reaches from znear to the radius and its depth plane fades from 1 at the decal's
 * origin plane to 0 at the radius. The base keeps the radius, znear and the projection, draws
 * the frustum and projects it; each type adds its own shape values, builds the projection and
 * bounds from them and says whether they enclose a volume.
 *
 * Rules of use:
 * - A setter whose value must be greater than 0 goes through set_shape, which logs a refused
 *   value under the setter's own name ("DecalProj::setRadius"); every shape setter rebuilds the
 *   projection after a change.
 * - A type's constructor builds the first projection: the base's runs before the type's values
 *   exist.
 */

#pragma once

#include "math/Mat4.h"
#include "objects/Decal.h"

class DecalFrustum : public Decal {
public:
    float getRadius() const { return radius; }
    float getZNear() const { return znear; }
    const mat4 &getProjection() const { return projection; }

    void renderVisualizer() override;

    void create(Object *object) override;
    void create() override;

protected:
    explicit DecalFrustum(int type) : Decal(type) {}

    // The set_positive rule, then the projection and bounds rebuilt when the value was taken.
    void set_shape(const char *function, const char *name, float value, float &target);
    // The box around the frustum stops at the near plane; past the radius it would turn inside
    // out, so a type keeps it closed there.
    virtual void update_projection() = 0;
    virtual int is_volume() const = 0;

    float radius = 1.0f;
    float znear = 0.001f;
    mat4 projection;
};
