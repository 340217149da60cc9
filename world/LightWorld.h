/* LightWorld: a directional light of unlimited extent, the sun (type 23).
 *
 * It lights along its local -z axis everywhere; its bounds span +-1e9 and it never joins
 * sectors or spacers. Its shadows are cascaded: update_splits fits, for the camera of the view
 * being rendered, one orthographic projection around the whole shadowed depth range and one
 * per split (1 to 4 splits), each looking along -z from half the shadow range behind the
 * centre of its part of the view frustum, with the light's x axis as up. Split distances blend
 * the logarithmic N (P / N)^(k / n) toward the even N + (P - N) k / n by the shadow distribute
 * (0 logarithmic, 1 even). Each split's centre snaps to the texel grid of its shadow map along
 * the light's x and y axes, so that shadows do not shimmer as the camera moves.
 *
 * Scattering marks the light as the sun of atmospheric scattering. The shadow range keeps a
 * value greater than 0 (else 0), the distribute is clamped to [0, 1], the split count to
 * [1, 4].
 *
 * Rules of use: the split matrices are valid only after update_splits ran for the current
 * camera; only the first getNumShadowSplits() of the four are. They are not saved.
 */

#pragma once

#include "math/Mat4.h"
#include "world/Light.h"

class LightWorld : public Light {
public:
    static constexpr int MAX_SHADOW_SPLITS = 4;

    LightWorld();
    explicit LightWorld(const vec4 &color);

    void setScattering(int value) { scattering = value; }
    int getScattering() const { return scattering; }
    void setShadowRange(float range);
    float getShadowRange() const { return shadow_range; }
    void setShadowDistribute(float distribute);
    float getShadowDistribute() const { return shadow_distribute; }
    void setNumShadowSplits(int num);
    int getNumShadowSplits() const { return num_shadow_splits; }

    // The splits for the renderer's current camera, shadow distance and world shadow-map size.
    void update_splits();
    // The same for a camera given by its projection and camera-to-world transform.
    void update_splits(const mat4 &camera_projection, const mat4 &camera_imodelview,
                       float shadow_distance, int shadow_map_size);
    // The split distance at the fraction f (0 to 1) of the range from near to far.
    float getSplitDistance(float near, float far, float f) const;

    const mat4 &getProjection() const { return projection; }
    const mat4 &getModelview() const { return modelview; }
    const mat4 *getSplitProjections() const { return split_projections; }
    const mat4 *getSplitModelviews() const { return split_modelviews; }

    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void update_transform() override {}

private:
    int scattering = 0;
    float shadow_range = 1000.0f;
    float shadow_distribute = 0.5f;
    int num_shadow_splits = 4;
    mat4 projection;
    mat4 modelview;
    mat4 split_projections[MAX_SHADOW_SPLITS];
    mat4 split_modelviews[MAX_SHADOW_SPLITS];
};
