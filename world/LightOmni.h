/* LightOmni: a light that fills an ellipsoid of its three radii around the node and may
 * project a cube texture (type 21).
 *
 * Each radius keeps a value of at least 0; the bounds (a box of the radii and a sphere of the
 * largest) follow every change. The shadow mask holds one bit per cube face (bit i for face i,
 * 63 for all six): a face renders a shadow map only when its bit is set. getTexture gives the
 * cube texture of the image name, or the render core's white cube without one.
 */

#pragma once

#include "world/Light.h"
#include "world/LightTexture.h"

class LightOmni : public Light {
public:
    // The texture flags of the projected cube texture.
    static constexpr int TEXTURE_FLAGS = 0xA071;

    LightOmni();
    LightOmni(const vec4 &color, const vec3 &radius, const char *name = nullptr);

    void setRadius(const vec3 &radius);
    const vec3 &getRadius() const { return radius; }
    void setImageTextureName(const char *name) { texture.setName(name); }
    const char *getImageTextureName() const { return texture.getName(); }
    void setShadowMask(int mask) { shadow_mask = mask; }
    int getShadowMask() const { return shadow_mask; }

    Texture *getTexture() override;

    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    vec3 radius = vec3(1.0f);
    LightTexture texture{TEXTURE_FLAGS};
    int shadow_mask = 63;
};
