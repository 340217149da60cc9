/* LightProj: a perspective projector with an optional 2D texture (type 22).
 *
 * The light lights the frustum of its projection, looking along its local -z axis: a square
 * perspective projection of the field of view (degrees, clamped to [1, 90]) from the near
 * distance out to the radius. The radius and the near distance keep a value greater than 0 and
 * store 0 for anything else; every change rebuilds the projection and the bounds.
 *
 * The stored near distance is what the getter, the files and the state keep. The projection
 * and the bounds are built from a near distance of at least 1e-6 and, when that does not lie
 * below the radius, from one just under it (and from a radius within [1e-5, 1e9]), so that
 * the matrix is never singular, inverted or filled with NaN.
 *
 * getTexture gives the 2D texture of the image name, or the render core's white 2D texture.
 */

#pragma once

#include "math/Mat4.h"
#include "world/Light.h"
#include "world/LightTexture.h"

class LightProj : public Light {
public:
    // The texture flags of the projected texture.
    static constexpr int TEXTURE_FLAGS = 0xA381;

    LightProj();
    LightProj(const vec4 &color, float radius, float fov, const char *name = nullptr);

    void setRadius(float radius);
    float getRadius() const { return radius; }
    void setFov(float fov);
    float getFov() const { return fov; }
    void setZNear(float znear);
    float getZNear() const { return znear; }
    const mat4 &getProjection() const { return projection; }
    void setImageTextureName(const char *name) { texture.setName(name); }
    const char *getImageTextureName() const { return texture.getName(); }

    Texture *getTexture() override;

    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    void update_projection();

    float radius = 1.0f;
    float fov = 60.0f;
    float znear = 0.001f;
    mat4 projection;
    LightTexture texture{TEXTURE_FLAGS};
};
