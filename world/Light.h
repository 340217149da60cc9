/* Light: the base of the light node types (LightProb, LightSpot, LightOmni, LightProj,
 * LightWorld).
 *
 * A light adds to its node what every light shares: the light and viewport masks that choose
 * the surfaces and views it lights, its colour and multiplier, attenuation, the scales of its
 * two lighting terms, its distances (deferred, visible, shadow) with one fade distance, and
 * its shadow and translucency settings. The renderer also stores on it, frame by frame, its
 * camera distance and the shadow and translucency textures it borrows from its pool while it
 * shades with the light.
 *
 * Every setter of a clamped value clamps again, so files, saved states and clones (copyLight)
 * pass through the same rules: multiplier in [0, 1000], attenuation in [0.001, 1], shadow
 * ambient in [0, 1]; the scales, biases, softness and distances keep a value greater than 0
 * and store 0 for anything else (NaN included); a negative shadow or translucent size is -1
 * (the renderer's default size).
 *
 * Files: a type reads and writes its own keys first and then calls these, which handle the
 * light's keys and then the node's. A key is written only when its value differs from the
 * default (by 1e-6 per component for the colour and the shadow offset).
 *
 * Rules of use:
 * - Only the subclasses are made: the base has no type id of its own.
 * - The camera distance and the borrowed textures belong to the frame being rendered: they are
 *   never saved, copied or cloned, and the light never creates or frees the textures.
 * - Main thread, except for the renderer's frame values and the faded getters.
 */

#pragma once

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "world/Node.h"

class Texture;

class Light : public Node {
public:
    explicit Light(int type);

    void setLightMask(int mask) { light_mask = mask; }
    int getLightMask() const { return light_mask; }
    void setViewportMask(int mask) { viewport_mask = mask; }
    int getViewportMask() const { return viewport_mask; }
    void setDeferred(int value) { deferred = value != 0; }
    int isDeferred() const { return deferred; }
    void setColor(const vec4 &value) { color = value; }
    const vec4 &getColor() const { return color; }
    void setMultiplier(float value);
    float getMultiplier() const { return multiplier; }
    void setAttenuation(float value);
    float getAttenuation() const { return attenuation; }
    void setDiffuseScale(float value);
    float getDiffuseScale() const { return diffuse_scale; }
    void setSpecularScale(float value);
    float getSpecularScale() const { return specular_scale; }
    void setSpecularPower(float value);
    float getSpecularPower() const { return specular_power; }

    // The light's shadow flag; the renderer's shadow mark of the node stays Node::setShadow.
    void setShadow(int value) { shadow = value != 0; }
    int getShadow() const { return shadow; }
    void setTranslucent(int value) { translucent = value != 0; }
    int getTranslucent() const { return translucent; }
    void setShadowSize(int size);
    int getShadowSize() const { return shadow_size; }
    void setTranslucentSize(int size);
    int getTranslucentSize() const { return translucent_size; }
    void setShadowOffset(const vec3 &offset) { shadow_offset = offset; }
    const vec3 &getShadowOffset() const { return shadow_offset; }
    void setShadowAmbient(float value);
    float getShadowAmbient() const { return shadow_ambient; }
    void setShadowBias(float value);
    float getShadowBias() const { return shadow_bias; }
    void setShadowSlope(float value);
    float getShadowSlope() const { return shadow_slope; }
    void setShadowSoftness(float value);
    float getShadowSoftness() const { return shadow_softness; }
    void setTranslucentBias(float value);
    float getTranslucentBias() const { return translucent_bias; }

    void setDeferredDistance(float distance);
    float getDeferredDistance() const { return deferred_distance; }
    void setVisibleDistance(float distance);
    float getVisibleDistance() const { return visible_distance; }
    void setShadowDistance(float distance);
    float getShadowDistance() const { return shadow_distance; }
    void setFadeDistance(float distance);
    float getFadeDistance() const { return fade_distance; }

    // The renderer's distance from the camera to the light's world bound sphere, this frame.
    void setCameraDistance(float distance) { camera_distance = distance; }
    float getCameraDistance() const { return camera_distance; }

    // The lighting terms faded out beyond the visible distance, and the shadow ambient faded
    // back to 1 (no shadow) beyond the shadow distance, for a camera distance.
    float getFadedDiffuseScale(float distance) const;
    float getFadedSpecularScale(float distance) const;
    float getFadedShadowAmbient(float distance) const;

    // The bounds in the light's own frame, as its type last set them.
    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    float getMinDistance() const override { return -1e9f; }
    float getMaxDistance() const override { return visible_distance + fade_distance; }

    void renderHandler() override;
    void renderVisualizer() override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    // Lights join sectors and spacers by their bound sphere.
    void update_transform() override;

    // The texture the light projects; none in the base.
    virtual Texture *getTexture() { return nullptr; }
    // The textures the renderer borrows while it renders the light's shadows.
    virtual void setTranslucentTexture(Texture *texture) { translucent_texture = texture; }
    virtual Texture *getTranslucentTexture() const { return translucent_texture; }
    virtual void setShadowTexture(Texture *texture) { shadow_texture = texture; }
    virtual Texture *getShadowTexture() const { return shadow_texture; }

protected:
    // The light part of a clone (every value but the frame ones), then the node part.
    void copyLight(Light *light) const;
    // New bounds, and the light's place in the spatial index after them.
    void set_bounds(const BoundBox &box, const BoundSphere &sphere);
    // Ellipsoid radii, each at least 0 (NaN gives 0), with the box of the radii and the
    // sphere of the largest as bounds.
    void set_ellipsoid(vec3 &radius, const vec3 &value);
    // Whether every number of the child's text (when there is the child) lies within the float
    // range; logs "<function>(): bad <name>" otherwise. A number beyond it would be saved as
    // "inf", which reads back as another value.
    static int is_finite_child(const Xml *xml, const char *name, const char *function);

private:
    float visible_fade(float distance) const;
    float shadow_fade(float distance) const;

    int light_mask = 1;
    int viewport_mask = 1;
    unsigned char deferred = 0;
    vec4 color = vec4(1.0f, 1.0f, 1.0f, 1.0f);
    float multiplier = 1.0f;
    float attenuation = 1.0f;
    float diffuse_scale = 1.0f;
    float specular_scale = 1.0f;
    float specular_power = 1.0f;
    unsigned char shadow = 1;
    unsigned char translucent = 0;
    signed char shadow_size = -1;
    signed char translucent_size = -1;
    vec3 shadow_offset = vec3(0.0f, 0.0f, 0.0f);
    float shadow_ambient = 0.0f;
    float shadow_bias = 4.0f;
    float shadow_slope = 4.0f;
    float shadow_softness = 1.0f;
    float translucent_bias = 4.0f;
    float deferred_distance = 1e9f;
    float visible_distance = 1e9f;
    float shadow_distance = 1e9f;
    float fade_distance = 0.0f;

    BoundBox bound_box;
    BoundSphere bound_sphere;
    float camera_distance = 0.0f;
    Texture *translucent_texture = nullptr;
    Texture *shadow_texture = nullptr;
};
