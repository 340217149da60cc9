/* ObjectVolumeSphere: an ellipsoidal volume effect (type 39) with one surface, "volume".
 *
 * The object draws the unit sphere and hands its material's shader the semi-axes, the
 * ellipsoid's equation, the camera in object space and the distance fade; the shader shapes the
 * effect. From inside (the camera within 4 x znear of the surface, measured on the unit sphere
 * scaled by the smallest semi-axis) it draws the back faces, with the depth test passing always
 * except in the wireframe pass, and tells the shader so with w = 0 in the camera parameter.
 *
 * The unit sphere (17 rings of 33 vertices, 960 triangles) is built once, into the mesh that
 * every sphere volume shares and keeps ("object_volume_sphere").
 *
 * Rules of use:
 * - Semi-axes are held within [0, NODE_BOX_SIZE_MAX] and stored as set (setRadius refuses one
 *   that is not finite); the inside test divides by them with at least 1e-6, so a flat
 *   ellipsoid never gives a NaN test.
 * - Main thread only.
 */

#pragma once

#include "corelib/Vector.h"
#include "objects/ObjectVolume.h"

class ObjectVolumeSphere : public ObjectVolume {
public:
    // The shared unit sphere: positions as three floats each, triangles as 16-bit indices.
    struct UnitSphere {
        Vector<float> positions;
        Vector<unsigned short> indices;
    };

    ObjectVolumeSphere();
    explicit ObjectVolumeSphere(const vec3 &radius);

    Node *clone() const override;

    void setRadius(const vec3 &radius);
    const vec3 &getRadius() const { return radius; }

    int getRandomPoint(vec3 &point, vec3 &normal, vec3 &velocity, int surface) override;

    RenderSurface *render(int pass, RenderSurface *surface) override;

    // Whether the object-space point counts as inside for a projection's znear.
    int isInside(const vec3 &point, float znear) const;
    static const UnitSphere &getUnitSphere();

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    void apply_radius(const vec3 &radius);
    void set_parameters(const vec3 &camera, float w, float fade) const;

    vec3 radius = vec3(1.0f);
};
