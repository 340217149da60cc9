/* Render: the one object through which the engine draws a frame.
 *
 * Render is the graphics-API-independent base of the render object; each back end derives from
 * it and supplies the pure operations (its limits, its frame textures, the built-in textures it
 * makes from images). The base owns and coordinates:
 * - the four companion objects that the back-end constructor creates: the render state, the
 *   frame driver (RenderRenderer), the light passes (RenderLights) and the post effects
 *   (RenderPost);
 * - the quality cache: eighteen bytes that mirror the quality console variables (render_shaders
 *   to render_hdr). The variables are the configuration; the cache is what the renderer runs
 *   with. It follows the variables at construction and when "render_restart" runs, and is
 *   written back into them when the object is destroyed, so the configuration saves what was
 *   in force. The quality getters return the cache;
 * - the render settings (RenderSettings.h) with their files and saved state, the
 *   environment lighting coefficients, the colour table and the lens texture, the statistics
 *   counters and the procedural stamps;
 * - the frame textures: one pool per kind (RenderFramePool.h) and the lists of what this frame
 *   took from them (RenderFrameTextures.cpp);
 * - the frame: beginFrame, update and renderWorld each frame, endFrame at the swap, and
 *   releaseResources when the device is lost;
 * - rendering into a caller's target (renderView and its siblings) and into images;
 * - the GPU family and the shader defines (RenderShaderDefines.cpp);
 * - the console commands "render_info", "render_list", "render_restart" and "render_reload",
 *   which call the virtual operations, so a back end's override is what runs.
 *
 * A projection handed to the render is given for a square view: the render corrects element
 * (0, 0) by the viewport's height over its width before the renderer sees it.
 *
 * Rules of use:
 * - One Render while the engine runs, in the engine's render global; main thread only.
 * - A back-end constructor runs this constructor, creates its four companions into the
 *   protected pointers, initialises the renderer and the light passes, and calls restart so
 *   that its own console variables are taken into account. A back end that keeps quality
 *   settings of its own overrides restart and calls invalidate_shaders when one of them changed
 *   before calling the base, which then rebuilds every shader.
 * - The engine-side services it calls (game, players, splash, profiler, material and render
 *   managers) are reached through RenderHost.
 */

#pragma once

#include "corelib/ConsoleCommand.h"
#include "corelib/Map.h"
#include "corelib/String.h"
#include "math/Mat4.h"
#include "math/MathConstants.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "render/core/RenderFramePool.h"
#include "render/core/RenderSettings.h"
#include "render/core/RenderSharedPtr.h"

class Font;
class Image;
class Material;
class Mesh;
class MeshDynamic;
class Node;
class Query;
class RenderLights;
class RenderPost;
class RenderRenderer;
class RenderState;
class Stream;
class Texture;
class TextureRender;
class Xml;

class Render {
public:
    // What getAPI answers.
    enum {
        API_UNKNOWN = 0,
        API_NULL,
        API_OPENGL,
        API_OPENGLES,
        API_DIRECT3D9,
        API_DIRECT3D11,
        API_DIRECT3D119,
        API_PLAYSTATION3,
    };

    // GPU family codes (findGPU); each vendor's range starts with its unknown code.
    enum {
        GPU_UNKNOWN = 0,
        ATI_UNKNOWN,
        ATI_R300,
        ATI_R400,
        ATI_R500,
        ATI_R600,
        ATI_R700,
        ATI_R800,
        ATI_R900,
        NVIDIA_UNKNOWN,
        NVIDIA_NV40,
        NVIDIA_NV50,
        NVIDIA_NV60,
        NVIDIA_NV70,
        NVIDIA_TEGRA2,
        NVIDIA_TEGRA3,
        NVIDIA_TEGRA4,
        INTEL_UNKNOWN,
        INTEL_HD,
        ARM_UNKNOWN,
        ARM_MALI400,
        IMGTEC_UNKNOWN,
        IMGTEC_SGX530,
        IMGTEC_SGX540,
        QUALCOMM_UNKNOWN,
        QUALCOMM_ADRENO220,
        QUALCOMM_ADRENO225,
        QUALCOMM_ADRENO320,
        QUALCOMM_ADRENO330,
        NUM_GPUS,
    };

    // The quality cache, in the order of its bytes.
    enum {
        QUALITY_SHADERS = 0,
        QUALITY_TEXTURES,
        QUALITY_STEREO,
        QUALITY_ALPHA_FADE,
        QUALITY_REFLECTION,
        QUALITY_TRANSLUCENT,
        QUALITY_DEFERRED,
        QUALITY_PARALLAX,
        QUALITY_LIGHT_PROB,
        QUALITY_OCCLUSION,
        QUALITY_AUXILIARY,
        QUALITY_REFRACTION,
        QUALITY_MOTION_BLUR,
        QUALITY_SCATTERING,
        QUALITY_VOLUMETRIC,
        QUALITY_GLOW,
        QUALITY_DOF,
        QUALITY_HDR,
        NUM_QUALITIES,
    };

    // The modes the quality getters report, as the help texts of their console variables
    // number them: render_shaders and render_textures, render_stereo, render_deferred,
    // render_occlusion, render_hdr.
    enum { QUALITY_LOW = 0, QUALITY_MEDIUM, QUALITY_HIGH };
    enum { STEREO_DISABLED = 0, STEREO_ENABLED, STEREO_HORIZONTAL, STEREO_VERTICAL };
    enum { DEFERRED_DISABLED = 0, DEFERRED_LIGHTING, DEFERRED_SHADING };
    enum { OCCLUSION_DISABLED = 0, OCCLUSION_AMBIENT, OCCLUSION_LIGHT, OCCLUSION_AMBIENT_LIGHT };
    enum { HDR_DISABLED = 0, HDR_LOGARITHMIC, HDR_QUADRATIC };

    // The per-frame statistics counters.
    enum {
        STATISTICS_LIGHTS = 0,
        STATISTICS_SHADOWS,
        STATISTICS_REFLECTIONS,
        STATISTICS_PROCEDURALS,
        STATISTICS_SHADERS,
        STATISTICS_MATERIALS,
        STATISTICS_TRIANGLES,
        STATISTICS_PRIMITIVES,
        STATISTICS_SURFACES,
        STATISTICS_DECALS,
        STATISTICS_DIPS,
        NUM_STATISTICS,
    };

    Render();
    virtual ~Render();
    Render(const Render &) = delete;
    Render &operator=(const Render &) = delete;

    virtual void setDefaults();
    virtual void update();
    virtual void releaseResources();
    virtual void beginFrame();
    virtual void endFrame();

    virtual void renderWorld();
    // Each renders into the current target, which the caller enables before and reads after.
    virtual void renderViewStereo(const mat4 &projection, const mat4 &modelview,
                                  const mat4 *projections, const mat4 *modelviews,
                                  const char *materials, int viewport, int reflection, int flags);
    virtual void renderView(const mat4 &projection, const mat4 &modelview, const char *materials,
                            int viewport, int reflection, int flags);
    virtual void renderNode(const mat4 &projection, const mat4 &modelview, Node *node,
                            const char *materials, int viewport, int reflection, int flags);
    virtual void renderMaterial(const mat4 &projection, const mat4 &modelview, Material *material,
                                Mesh *mesh);
    virtual void renderProcedurals(Vector<Material *> &materials);
    virtual void renderImage2D(const mat4 &projection, const mat4 &modelview, Image &image,
                               int width, int height, const char *materials, int hdr);
    virtual void renderImageCube(const mat4 &projection, const vec3 &position, Image &image,
                                 int size, const char *materials, int hdr);
    // The back buffer; the base makes a 4 x 4 RGB8 image.
    virtual void grabScreen(Image &image);

    virtual int getAPI() const;
    virtual int getGPUName() const;
    virtual int getGPUMemory() const;
    virtual int isATI() const;
    virtual int isNVIDIA() const;
    virtual int isINTEL() const;
    virtual int isARM() const;
    virtual int isIMGTEC() const;
    virtual int isQUALCOMM() const;

    // Hardware features and limits: 0 or null in the base, each back end reports its own.
    virtual int hasDepthTextures() const;
    virtual int getInstancing() const;
    virtual int getTransforming() const;
    virtual int getTessellation() const;
    virtual int getGeometryShader() const;
    virtual int getTexture3D() const;
    virtual int getTextureArray() const;

    virtual int getShaders() const;
    virtual int getTextures() const;
    virtual int getStereo() const;
    virtual int getAlphaFade() const;
    virtual int getReflection() const;
    virtual int getTranslucent() const;
    virtual int getDeferred() const;
    virtual int getParallax() const;
    virtual int getLightProb() const;
    virtual int getOcclusion() const;
    virtual int getAuxiliary() const;
    virtual int getRefraction() const;
    virtual int getMotionBlur() const;
    virtual int getScattering() const;
    virtual int getVolumetric() const;
    virtual int getGlow() const;
    virtual int getDOF() const;
    virtual int getHDR() const;

    virtual int getMaxTextureSize() const;
    virtual int getMaxTextureUnits() const;
    virtual int getMaxTextureRenders() const;
    virtual int getMaxInstances() const;
    virtual int isInstancedSingle() const;
    virtual void *getInstanceData();
    virtual int *getInstanceValues();
    virtual int getMaxBones() const;
    virtual int getMaxSkinnedInstances() const;
    virtual void *getBoneData();
    virtual int getTextureFlags() const;
    virtual int getTextureRenderFlags() const;
    // Filter and anisotropy flags of the textures the render state binds.
    virtual int getTextureFilter() const;
    virtual int getTextureAnisotropy() const;
    // Appends the define list every shader is compiled with; back ends append their own.
    virtual void getShaderDefines(String &defines) const;

    virtual void info() const;
    virtual void list() const;
    virtual void restart();
    virtual void reload();

    // The built-in textures made from images.
    virtual Texture *createOccluderTexture(const Image &image) = 0;
    virtual Texture *createAlphaFadeTexture(const Image &image) = 0;
    virtual Texture *createEnvironmentTexture(const Image &image) = 0;
    virtual Texture *createLightNoiseTexture(const Image &image) = 0;
    virtual Texture *createLightVCubeTexture(const Image &image) = 0;
    virtual Texture *createColorTexture(const Image &image) = 0;

    // The frame textures, one creator per kind.
    virtual Texture *createTextureDeferred(int width, int height) = 0;
    virtual Texture *createTextureDeferredAmbient(int width, int height) = 0;
    virtual Texture *createTextureDeferredLight(int width, int height) = 0;
    virtual TextureRender *createTextureRenderDeferred(int width, int height) = 0;
    virtual TextureRender *createTextureRenderScreen(int width, int height) = 0;
    // 1 when the back end cannot read its deferred buffers.
    virtual int isDeferredUnsupported() const = 0;
    virtual Texture *createTextureScreenLDR(int width, int height) = 0;
    virtual Texture *createTextureScreenHDR(int width, int height) = 0;
    virtual Texture *createTextureOcclusionSample(int width, int height) = 0;
    virtual Texture *createTextureOcclusionAmbient(int width, int height) = 0;
    virtual Texture *createTextureOcclusionLight(int width, int height) = 0;
    virtual Texture *createTextureTransparent(int width, int height) = 0;
    virtual Texture *createTextureVolumetric(int width, int height) = 0;
    virtual Texture *createTextureGlow(int width, int height) = 0;
    virtual Texture *createTextureDOF(int width, int height) = 0;
    virtual Texture *createTextureHDR(int width, int height) = 0;
    virtual TextureRender *createTextureRenderPost(int width, int height) = 0;
    virtual Texture *createTextureShadowDepthOmni(int size) = 0;
    virtual Texture *createTextureShadowDepthProj(int size) = 0;
    virtual TextureRender *createTextureRenderShadowDepthOmni(int size) = 0;
    virtual TextureRender *createTextureRenderShadowDepthProj(int size) = 0;
    virtual Texture *createTextureShadowColorOmni(int size) = 0;
    virtual Texture *createTextureShadowColorProj(int size) = 0;
    virtual TextureRender *createTextureRenderShadowColorOmni(int size) = 0;
    virtual TextureRender *createTextureRenderShadowColorProj(int size) = 0;
    virtual Texture *createTextureReflection2D(int size) = 0;
    virtual Texture *createTextureReflectionCube(int size) = 0;
    virtual TextureRender *createTextureRenderReflection2D(int size) = 0;
    virtual TextureRender *createTextureRenderReflectionCube(int size) = 0;
    virtual Texture *createTextureProcedural(int width, int height, int format) = 0;
    virtual TextureRender *createTextureRenderProcedural(int width, int height) = 0;

    // GPU identification: a pure function of a description text.
    static int findGPU(const char *description);
    static const char *getGPUFamilyName(int gpu);
    static int isUnknownGPU(int gpu);

    RenderState *getState() const { return state; }
    RenderRenderer *getRenderer() const { return renderer; }
    RenderLights *getLights() const { return lights; }
    RenderPost *getPost() const { return post; }

    /* The render settings (RenderSettings.h), one accessor pair each; setters clamp as their
     * definitions say, a NaN taking the lower bound. The texture-name setters load their images
     * and return 1, or 0 after logging a failure (the setting is then cleared).
     */
    void setEnabled(int enable) { settings.enabled = enable; }
    int isEnabled() const { return settings.enabled; }
    void setDistanceScale(float value);
    float getDistanceScale() const { return settings.distance_scale; }
    void setLightDistance(float value) { settings.light_distance = value; }
    float getLightDistance() const { return settings.light_distance; }
    void setDecalDistance(float value) { settings.decal_distance = value; }
    float getDecalDistance() const { return settings.decal_distance; }
    void setObjectDistance(float value) { settings.object_distance = value; }
    float getObjectDistance() const { return settings.object_distance; }
    void setClutterDistance(float value) { settings.clutter_distance = value; }
    float getClutterDistance() const { return settings.clutter_distance; }
    void setShadowDistance(float value) { settings.shadow_distance = value; }
    float getShadowDistance() const { return settings.shadow_distance; }
    void setReflectionDistance(float value) { settings.reflection_distance = value; }
    float getReflectionDistance() const { return settings.reflection_distance; }
    void setStereoSeparation(float value);
    float getStereoSeparation() const { return settings.stereo_separation; }
    void setStereoDistance(float value);
    float getStereoDistance() const { return settings.stereo_distance; }
    void setTessellationScale(float value);
    float getTessellationScale() const { return settings.tessellation_scale; }
    void setTessellationFactor(float value);
    float getTessellationFactor() const { return settings.tessellation_factor; }
    void setTessellationDistance(float value);
    float getTessellationDistance() const { return settings.tessellation_distance; }
    void setAnimationStem(float value);
    float getAnimationStem() const { return settings.animation_stem; }
    void setAnimationLeaf(float value);
    float getAnimationLeaf() const { return settings.animation_leaf; }
    void setAnimationScale(float value);
    float getAnimationScale() const { return settings.animation_scale; }
    void setAnimationWind(const vec3 &value) { settings.animation_wind = value; }
    const vec3 &getAnimationWind() const { return settings.animation_wind; }
    void setAmbientColor(const vec4 &value) { settings.ambient_color = value; }
    const vec4 &getAmbientColor() const { return settings.ambient_color; }
    void setReflectionColor(const vec4 &value) { settings.reflection_color = value; }
    const vec4 &getReflectionColor() const { return settings.reflection_color; }
    void setBackgroundColor(const vec4 &value) { settings.background_color = value; }
    const vec4 &getBackgroundColor() const { return settings.background_color; }
    int setEnvironmentTextureName(const char *name);
    const char *getEnvironmentTextureName() const { return settings.environment_texture.get(); }
    void setEnvironmentExposure(float value);
    float getEnvironmentExposure() const { return settings.environment_exposure; }
    void setLightProbMask(int value) { settings.light_prob_mask = value; }
    int getLightProbMask() const { return settings.light_prob_mask; }
    void setLightProbDistance(float value) { settings.light_prob_distance = value; }
    float getLightProbDistance() const { return settings.light_prob_distance; }
    void setLightProbAttenuation(float value);
    float getLightProbAttenuation() const { return settings.light_prob_attenuation; }
    void setLightProbFresnelBias(float value);
    float getLightProbFresnelBias() const { return settings.light_prob_fresnel_bias; }
    void setLightProbFresnelPower(float value);
    float getLightProbFresnelPower() const { return settings.light_prob_fresnel_power; }
    void setLightProbDiffuseScale(float value);
    float getLightProbDiffuseScale() const { return settings.light_prob_diffuse_scale; }
    void setLightProbSpecularScale(float value);
    float getLightProbSpecularScale() const { return settings.light_prob_specular_scale; }
    void setOcclusionAmbientScreenRadius(float value);
    float getOcclusionAmbientScreenRadius() const {
        return settings.occlusion_ambient_screen_radius;
    }
    void setOcclusionAmbientSampleRadius(float value);
    float getOcclusionAmbientSampleRadius() const {
        return settings.occlusion_ambient_sample_radius;
    }
    void setOcclusionAmbientPerspective(float value);
    float getOcclusionAmbientPerspective() const { return settings.occlusion_ambient_perspective; }
    void setOcclusionAmbientAttenuation(float value);
    float getOcclusionAmbientAttenuation() const { return settings.occlusion_ambient_attenuation; }
    void setOcclusionAmbientThreshold(float value);
    float getOcclusionAmbientThreshold() const { return settings.occlusion_ambient_threshold; }
    void setOcclusionAmbientEmitter(float value);
    float getOcclusionAmbientEmitter() const { return settings.occlusion_ambient_emitter; }
    void setOcclusionAmbientReceiver(float value);
    float getOcclusionAmbientReceiver() const { return settings.occlusion_ambient_receiver; }
    void setOcclusionAmbientScale(float value);
    float getOcclusionAmbientScale() const { return settings.occlusion_ambient_scale; }
    void setOcclusionAmbientPower(float value);
    float getOcclusionAmbientPower() const { return settings.occlusion_ambient_power; }
    void setOcclusionLightScreenRadius(float value);
    float getOcclusionLightScreenRadius() const { return settings.occlusion_light_screen_radius; }
    void setOcclusionLightSampleRadius(float value);
    float getOcclusionLightSampleRadius() const { return settings.occlusion_light_sample_radius; }
    void setOcclusionLightPerspective(float value);
    float getOcclusionLightPerspective() const { return settings.occlusion_light_perspective; }
    void setOcclusionLightAttenuation(float value);
    float getOcclusionLightAttenuation() const { return settings.occlusion_light_attenuation; }
    void setOcclusionLightThreshold(float value);
    float getOcclusionLightThreshold() const { return settings.occlusion_light_threshold; }
    void setOcclusionLightEmitter(float value);
    float getOcclusionLightEmitter() const { return settings.occlusion_light_emitter; }
    void setOcclusionLightReceiver(float value);
    float getOcclusionLightReceiver() const { return settings.occlusion_light_receiver; }
    void setOcclusionLightScale(float value);
    float getOcclusionLightScale() const { return settings.occlusion_light_scale; }
    void setOcclusionLightPower(float value);
    float getOcclusionLightPower() const { return settings.occlusion_light_power; }
    void setRefractionDispersion(const vec3 &value) { settings.refraction_dispersion = value; }
    const vec3 &getRefractionDispersion() const { return settings.refraction_dispersion; }
    void setMotionBlurLinearScale(float value);
    float getMotionBlurLinearScale() const { return settings.motion_blur_linear_scale; }
    void setMotionBlurAngularScale(float value);
    float getMotionBlurAngularScale() const { return settings.motion_blur_angular_scale; }
    void setMotionBlurVelocityScale(float value);
    float getMotionBlurVelocityScale() const { return settings.motion_blur_velocity_scale; }
    void setMotionBlurMaxVelocity(float value);
    float getMotionBlurMaxVelocity() const { return settings.motion_blur_max_velocity; }
    void setScatteringSunColor(const vec4 &value);
    const vec4 &getScatteringSunColor() const { return settings.scattering_sun_color; }
    void setScatteringRayColor(const vec4 &value);
    const vec4 &getScatteringRayColor() const { return settings.scattering_ray_color; }
    void setScatteringMieColor(const vec4 &value);
    const vec4 &getScatteringMieColor() const { return settings.scattering_mie_color; }
    void setScatteringInnerAngle(float value);
    float getScatteringInnerAngle() const { return settings.scattering_inner_angle; }
    void setScatteringOuterAngle(float value);
    float getScatteringOuterAngle() const { return settings.scattering_outer_angle; }
    void setScatteringRefractive(float value);
    float getScatteringRefractive() const { return settings.scattering_refractive; }
    void setScatteringDensity(float value);
    float getScatteringDensity() const { return settings.scattering_density; }
    void setScatteringDepolarization(float value);
    float getScatteringDepolarization() const { return settings.scattering_depolarization; }
    void setScatteringTurbidity(float value);
    float getScatteringTurbidity() const { return settings.scattering_turbidity; }
    void setScatteringDirection(const vec3 &value) { settings.scattering_direction = value; }
    const vec3 &getScatteringDirection() const { return settings.scattering_direction; }
    void setScatteringGround(float value) { settings.scattering_ground = value; }
    float getScatteringGround() const { return settings.scattering_ground; }
    void setScatteringAreal(float value);
    float getScatteringAreal() const { return settings.scattering_areal; }
    void setScatteringRayHeight(float value);
    float getScatteringRayHeight() const { return settings.scattering_ray_height; }
    void setScatteringMieHeight(float value);
    float getScatteringMieHeight() const { return settings.scattering_mie_height; }
    void setScatteringGreenstein(float value);
    float getScatteringGreenstein() const { return settings.scattering_greenstein; }
    void setScatteringAngularity(float value);
    float getScatteringAngularity() const { return settings.scattering_angularity; }
    void setScatteringThreshold(float value);
    float getScatteringThreshold() const { return settings.scattering_threshold; }
    void setScatteringEnergy(float value);
    float getScatteringEnergy() const { return settings.scattering_energy; }
    void setScatteringPower(float value);
    float getScatteringPower() const { return settings.scattering_power; }
    void setScatteringSun(float value);
    float getScatteringSun() const { return settings.scattering_sun; }
    void setScatteringRay(float value);
    float getScatteringRay() const { return settings.scattering_ray; }
    void setScatteringMie(float value);
    float getScatteringMie() const { return settings.scattering_mie; }
    void setVolumetricExposure(float value);
    float getVolumetricExposure() const { return settings.volumetric_exposure; }
    void setVolumetricLength(float value);
    float getVolumetricLength() const { return settings.volumetric_length; }
    void setVolumetricAttenuation(float value);
    float getVolumetricAttenuation() const { return settings.volumetric_attenuation; }
    void setGlowThreshold(float value);
    float getGlowThreshold() const { return settings.glow_threshold; }
    void setGlowSmallExposure(float value);
    float getGlowSmallExposure() const { return settings.glow_small_exposure; }
    void setGlowMediumExposure(float value);
    float getGlowMediumExposure() const { return settings.glow_medium_exposure; }
    void setGlowLargeExposure(float value);
    float getGlowLargeExposure() const { return settings.glow_large_exposure; }
    void setDOFFocalDistance(float value);
    float getDOFFocalDistance() const { return settings.dof_focal_distance; }
    void setDOFFarBlurRange(float value);
    float getDOFFarBlurRange() const { return settings.dof_far_blur_range; }
    void setDOFFarBlurRadius(float value);
    float getDOFFarBlurRadius() const { return settings.dof_far_blur_radius; }
    void setDOFFarBlurPower(float value);
    float getDOFFarBlurPower() const { return settings.dof_far_blur_power; }
    void setDOFFarFocalRange(float value);
    float getDOFFarFocalRange() const { return settings.dof_far_focal_range; }
    void setDOFFarFocalScale(float value);
    float getDOFFarFocalScale() const { return settings.dof_far_focal_scale; }
    void setDOFFarFocalPower(float value);
    float getDOFFarFocalPower() const { return settings.dof_far_focal_power; }
    void setDOFNearBlurRange(float value);
    float getDOFNearBlurRange() const { return settings.dof_near_blur_range; }
    void setDOFNearBlurRadius(float value);
    float getDOFNearBlurRadius() const { return settings.dof_near_blur_radius; }
    void setDOFNearBlurPower(float value);
    float getDOFNearBlurPower() const { return settings.dof_near_blur_power; }
    void setDOFNearFocalRange(float value);
    float getDOFNearFocalRange() const { return settings.dof_near_focal_range; }
    void setDOFNearFocalScale(float value);
    float getDOFNearFocalScale() const { return settings.dof_near_focal_scale; }
    void setDOFNearFocalPower(float value);
    float getDOFNearFocalPower() const { return settings.dof_near_focal_power; }
    void setHDRExposure(float value);
    float getHDRExposure() const { return settings.hdr_exposure; }
    void setHDRAdaptation(float value);
    float getHDRAdaptation() const { return settings.hdr_adaptation; }
    void setHDRMinLuminance(float value);
    float getHDRMinLuminance() const { return settings.hdr_min_luminance; }
    void setHDRMaxLuminance(float value);
    float getHDRMaxLuminance() const { return settings.hdr_max_luminance; }
    void setHDRThreshold(float value);
    float getHDRThreshold() const { return settings.hdr_threshold; }
    void setHDRSmallExposure(float value);
    float getHDRSmallExposure() const { return settings.hdr_small_exposure; }
    void setHDRMediumExposure(float value);
    float getHDRMediumExposure() const { return settings.hdr_medium_exposure; }
    void setHDRLargeExposure(float value);
    float getHDRLargeExposure() const { return settings.hdr_large_exposure; }
    void setHDRBrightExposure(float value);
    float getHDRBrightExposure() const { return settings.hdr_bright_exposure; }
    void setHDRCrossEnabled(int enable) { settings.hdr_cross_enabled = enable; }
    int isHDRCrossEnabled() const { return settings.hdr_cross_enabled; }
    void setHDRCrossColor(const vec4 &value) { settings.hdr_cross_color = value; }
    const vec4 &getHDRCrossColor() const { return settings.hdr_cross_color; }
    void setHDRCrossScale(float value);
    float getHDRCrossScale() const { return settings.hdr_cross_scale; }
    void setHDRCrossShafts(int value);
    int getHDRCrossShafts() const { return settings.hdr_cross_shafts; }
    void setHDRCrossLength(float value);
    float getHDRCrossLength() const { return settings.hdr_cross_length; }
    void setHDRCrossAngle(float value) { settings.hdr_cross_angle = value; }
    float getHDRCrossAngle() const { return settings.hdr_cross_angle; }
    void setHDRCrossThreshold(float value);
    float getHDRCrossThreshold() const { return settings.hdr_cross_threshold; }
    void setHDRBokehEnabled(int enable) { settings.hdr_bokeh_enabled = enable; }
    int isHDRBokehEnabled() const { return settings.hdr_bokeh_enabled; }
    void setHDRBokehColor(const vec4 &value) { settings.hdr_bokeh_color = value; }
    const vec4 &getHDRBokehColor() const { return settings.hdr_bokeh_color; }
    void setHDRBokehScale(float value);
    float getHDRBokehScale() const { return settings.hdr_bokeh_scale; }
    void setHDRBokehFarSize(float value);
    float getHDRBokehFarSize() const { return settings.hdr_bokeh_far_size; }
    void setHDRBokehFarPower(float value);
    float getHDRBokehFarPower() const { return settings.hdr_bokeh_far_power; }
    void setHDRBokehNearSize(float value);
    float getHDRBokehNearSize() const { return settings.hdr_bokeh_near_size; }
    void setHDRBokehNearPower(float value);
    float getHDRBokehNearPower() const { return settings.hdr_bokeh_near_power; }
    void setHDRBokehThreshold(float value);
    float getHDRBokehThreshold() const { return settings.hdr_bokeh_threshold; }
    int setHDRBokehTextureName(const char *name);
    const char *getHDRBokehTextureName() const { return settings.hdr_bokeh_texture_name.get(); }
    void setHDRShaftEnabled(int enable) { settings.hdr_shaft_enabled = enable; }
    int isHDRShaftEnabled() const { return settings.hdr_shaft_enabled; }
    void setHDRShaftColor(const vec4 &value) { settings.hdr_shaft_color = value; }
    const vec4 &getHDRShaftColor() const { return settings.hdr_shaft_color; }
    void setHDRShaftScale(float value);
    float getHDRShaftScale() const { return settings.hdr_shaft_scale; }
    void setHDRShaftLength(float value);
    float getHDRShaftLength() const { return settings.hdr_shaft_length; }
    void setHDRShaftAttenuation(float value);
    float getHDRShaftAttenuation() const { return settings.hdr_shaft_attenuation; }
    void setHDRShaftThreshold(float value);
    float getHDRShaftThreshold() const { return settings.hdr_shaft_threshold; }
    void setHDRLensEnabled(int enable) { settings.hdr_lens_enabled = enable; }
    int isHDRLensEnabled() const { return settings.hdr_lens_enabled; }
    void setHDRLensColor(const vec4 &value) { settings.hdr_lens_color = value; }
    const vec4 &getHDRLensColor() const { return settings.hdr_lens_color; }
    void setHDRLensScale(float value);
    float getHDRLensScale() const { return settings.hdr_lens_scale; }
    void setHDRLensLength(float value);
    float getHDRLensLength() const { return settings.hdr_lens_length; }
    void setHDRLensRadius(float value);
    float getHDRLensRadius() const { return settings.hdr_lens_radius; }
    void setHDRLensThreshold(float value);
    float getHDRLensThreshold() const { return settings.hdr_lens_threshold; }
    void setHDRLensDispersion(const vec3 &value) { settings.hdr_lens_dispersion = value; }
    const vec3 &getHDRLensDispersion() const { return settings.hdr_lens_dispersion; }
    int setHDRLensTextureName(const char *name);
    const char *getHDRLensTextureName() const { return settings.hdr_lens_texture_name.get(); }
    void setColorBrightness(float value);
    float getColorBrightness() const { return settings.color_brightness; }
    void setColorContrast(float value);
    float getColorContrast() const { return settings.color_contrast; }
    void setColorSaturation(float value);
    float getColorSaturation() const { return settings.color_saturation; }
    void setColorGamma(float value);
    float getColorGamma() const { return settings.color_gamma; }
    int setColorTextureName(const char *name);
    const char *getColorTextureName() const { return settings.color_texture.get(); }
    void setRenderMaterials(const char *names);
    const char *getRenderMaterials() const { return settings.render_materials.get(); }
    void setCompositeMaterial(const char *names);
    const char *getCompositeMaterial() const { return settings.composite_material.get(); }
    void setPostMaterials(const char *names);
    const char *getPostMaterials() const { return settings.post_materials.get(); }
    void setFadeColor(const vec4 &value) { settings.fade_color = value; }
    const vec4 &getFadeColor() const { return settings.fade_color; }

    // Every visible distance is multiplied by the distance scale before use; its inverse is
    // kept for the tests that divide by it.
    float getIDistanceScale() const { return idistance_scale; }
    // Advanced by update while the game runs, at the animation scale; 0 after the reset.
    float getAnimationTime() const { return animation_time; }
    // The eye adaptation blend of this frame: the frame time over the adaptation time, in [0, 1].
    float getHDRAdaptationFactor() const;

    // The nine spherical-harmonics coefficients of the environment lighting (rgb in x, y, z);
    // null sets nine zeros. Only the entries from the first one that differs are copied.
    void setEnvironmentCoefficients(const vec4 *coefficients);
    const vec4 *getEnvironmentCoefficients() const { return environment_coefficients; }
    // The coefficients times the environment exposure, w 0: what the shaders receive.
    const vec4 *getEnvironmentScaledCoefficients() const { return environment_scaled; }

    // The 3D colour table. The setter keeps a copy, clearing the colour texture name; an empty
    // image drops the table. The getter copies it out and returns 0 when there is none.
    int setColorTextureImage(const Image &image);
    int getColorTextureImage(Image &image) const;
    const Image *getColorImage() const { return color_image; }

    // Set when the environment coefficients or the colour correction changed; the builders of
    // the environment and colour textures clear them.
    int isEnvironmentChanged() const { return environment_changed; }
    void clearEnvironmentChanged() { environment_changed = 0; }
    int isColorChanged() const { return color_changed; }
    void clearColorChanged() { color_changed = 0; }

    // The render element of world and settings files: the writer lists the settings that differ
    // from their defaults and removes an element it leaves empty from its document; the reader
    // applies the children present. Both return 1.
    int loadWorld(const Xml *xml);
    int saveWorld(Xml *xml);
    // The settings file, while a world is loaded: 1, or 0 after logging why not.
    int loadSettings(const char *name);
    int saveSettings(const char *name);
    // Every setting and the environment coefficients in a binary record. restoreState reads
    // the whole record before it applies anything: a short or damaged record is refused (0)
    // and changes nothing.
    int saveState(Stream *stream) const;
    int restoreState(Stream *stream);

    // Sections of the engine profiler, only while render_profiler and the profiler are on.
    void beginProfiler(const char *name);
    void endProfiler();

    // The counters add in unsigned arithmetic: a pass may add any value, and a sum past the
    // int range wraps instead of overflowing.
    void addStatistics(int counter, int value) {
        statistics[counter] = int(unsigned(statistics[counter]) + unsigned(value));
    }
    int getStatistics(int counter) const { return statistics[counter]; }

    /* The built-in textures (RenderTextures.cpp), which no file provides. Each is built on
     * the first request after restart, reload, device loss or construction; a creator that
     * fails leaves it null and the next request tries again.
     * - The class textures (black, white and grey 2D, black and white cube) are built together
     *   at the start of a frame; their getters only return them.
     * - The generated ones build on their first call: the alpha fade dither, the environment
     *   lighting cube (rebuilt in place when the environment changed), the light noise (only
     *   with 3D textures at shader quality 2, else null), the light virtual cube lookup and the
     *   colour-correction table (null when no correction is set or without 3D textures;
     *   rebuilt in place when the colour settings changed).
     * - The mipmap textures, one per size, colour each mipmap level to show which is sampled.
     * - The empty deferred and shadow textures stand in for the buffers of passes and lights
     *   that draw nothing: cleared to zero (deferred), to depth 1 and to white (shadows).
     */
    void createClassTextures();
    Texture *getBlackTexture2D() const { return black_texture_2d; }
    Texture *getBlackTextureCube() const { return black_texture_cube; }
    Texture *getWhiteTexture2D() const { return white_texture_2d; }
    Texture *getWhiteTextureCube() const { return white_texture_cube; }
    Texture *getGrayTexture2D() const { return gray_texture_2d; }
    Texture *getAlphaFadeTexture();
    Texture *getEnvironmentTexture();
    Texture *getLightNoiseTexture();
    Texture *getLightVCubeTexture();
    Texture *getColorTexture();
    Texture *getMipmapTexture(int width, int height);
    Texture *getEmptyDeferredTexture();
    Texture *getEmptyShadowDepth2D();
    Texture *getEmptyShadowDepthCube();
    Texture *getEmptyShadowColor2D();
    Texture *getEmptyShadowColorCube();
    // For the light passes 8 (omni: the cube texture), 9 and 10 (projected and world: the 2D
    // one); null for any other pass.
    Texture *getEmptyShadowDepthTexture(int pass);
    Texture *getEmptyShadowColorTexture(int pass);
    // The texture of the lens setting, waiting for its file; resolved at most once a frame.
    Texture *getHDRLensTexture();
    // The occluder view: the renderer's software occlusion buffer (128 x 64 depths) in an
    // R32F texture, drawn into the first cell of the texture view with its label.
    void renderOccluder();

    /* Frame textures and render targets, one pool per kind. Each getter clamps its sizes, then
     * hands out a pooled object of that size that this frame has not taken yet, or a new one
     * from the kind's creator; null when the creator fails. What a getter returns stays valid
     * until the end of the frame or until it is released, and belongs to the render. endFrame
     * makes everything taken free again and deletes what no frame took for 256 frames.
     * The render-target getters size their target by the given texture (null: no target).
     */
    // The size limited to [1, getMaxTextureSize()]; a back end reporting 0 has no upper limit.
    int clampTextureSize(int size) const;
    Texture *getTextureDeferred(int width, int height);
    Texture *getTextureDeferredVelocity(int width, int height);
    Texture *getTextureDeferredAuxiliary(int width, int height);
    Texture *getTextureDeferredRefraction(int width, int height);
    Texture *getTextureDeferredAmbient(int width, int height);
    Texture *getTextureDeferredLight(int width, int height);
    TextureRender *getTextureRenderDeferred(int width, int height);
    Texture *getTextureScreenLDR(int width, int height);
    Texture *getTextureScreenHDR(int width, int height);
    // The HDR screen texture while HDR is on, else the LDR one.
    Texture *getTextureScreen(int width, int height);
    TextureRender *getTextureRenderScreen(int width, int height);
    Texture *getTextureOcclusionSample(int width, int height);
    Texture *getTextureOcclusionAmbient(int width, int height);
    Texture *getTextureOcclusionLight(int width, int height);
    Texture *getTextureTransparent(int width, int height);
    Texture *getTextureVolumetric(int width, int height);
    Texture *getTextureGlow(int width, int height);
    Texture *getTextureDOF(int width, int height);
    Texture *getTextureHDR(int width, int height);
    // This frame's luminance; at the end of the frame it becomes the previous frame's.
    Texture *getTextureHDRLuminance(int width, int height);
    // The previous frame's luminance; a new one is cleared to the neutral luminance of the
    // HDR mode.
    Texture *getTextureHDRLuminancePrevious(int width, int height);
    TextureRender *getTextureRenderPost(int width, int height);
    Texture *getTextureShadowDepthOmni(int size);
    Texture *getTextureShadowDepthProj(int size);
    TextureRender *getTextureRenderShadowDepthOmni(const Texture *texture);
    TextureRender *getTextureRenderShadowDepthProj(const Texture *texture);
    Texture *getTextureShadowColorOmni(int size);
    Texture *getTextureShadowColorProj(int size);
    TextureRender *getTextureRenderShadowColorOmni(const Texture *texture);
    TextureRender *getTextureRenderShadowColorProj(const Texture *texture);
    Texture *getTextureReflection2D(int size);
    Texture *getTextureReflectionCube(int size);
    TextureRender *getTextureRenderReflection2D(const Texture *texture);
    TextureRender *getTextureRenderReflectionCube(const Texture *texture);
    // Procedural textures match on their image format too.
    Texture *getTextureProcedural(int width, int height, int format);
    TextureRender *getTextureRenderProcedural(const Texture *texture);
    // Gives an object back before the end of the frame; it stays in its pool.
    void releaseTexture(Texture *texture);
    void releaseTextureRender(TextureRender *target);
    // How many textures and targets this frame has taken and not given back.
    int getNumTakenTextures() const { return taken_textures.size(); }
    int getNumTakenTargets() const { return taken_targets.size(); }
    /* Shadow-map sizes for a light's shadow size index (-1: the default). Omni lights get 512
     * by default, else 2^(index + 6); projected lights 1024, else 2^(index + 7). Without
     * texture arrays an omni map, like a world light's, is clamped at twice its size and
     * halved. Indices past the largest texture size are limited before the shift.
     */
    int getShadowSizeOmni(int size) const;
    int getShadowSizeProj(int size) const;
    int getShadowSizeWorld(int size) const;
    // 1 when the deferred passes are skipped: the back end cannot read them, or
    // render_skip_deferred is on.
    int skipDeferred() const;

    /* Per-frame statistics: what the passes drew in this frame, zeroed by beginFrame. */
    void addLights(int num) { addStatistics(STATISTICS_LIGHTS, num); }
    void addShadows(int num) { addStatistics(STATISTICS_SHADOWS, num); }
    void addReflections(int num) { addStatistics(STATISTICS_REFLECTIONS, num); }
    void addProcedurals(int num) { addStatistics(STATISTICS_PROCEDURALS, num); }
    void addShaders(int num) { addStatistics(STATISTICS_SHADERS, num); }
    void addMaterials(int num) { addStatistics(STATISTICS_MATERIALS, num); }
    void addTriangles(int num) { addStatistics(STATISTICS_TRIANGLES, num); }
    void addPrimitives(int num) { addStatistics(STATISTICS_PRIMITIVES, num); }
    void addSurfaces(int num) { addStatistics(STATISTICS_SURFACES, num); }
    void addDecals(int num) { addStatistics(STATISTICS_DECALS, num); }
    void addDips(int num) { addStatistics(STATISTICS_DIPS, num); }
    int getNumLights() const { return statistics[STATISTICS_LIGHTS]; }
    int getNumShadows() const { return statistics[STATISTICS_SHADOWS]; }
    int getNumReflections() const { return statistics[STATISTICS_REFLECTIONS]; }
    int getNumProcedurals() const { return statistics[STATISTICS_PROCEDURALS]; }
    int getNumShaders() const { return statistics[STATISTICS_SHADERS]; }
    int getNumMaterials() const { return statistics[STATISTICS_MATERIALS]; }
    int getNumTriangles() const { return statistics[STATISTICS_TRIANGLES]; }
    int getNumPrimitives() const { return statistics[STATISTICS_PRIMITIVES]; }
    int getNumSurfaces() const { return statistics[STATISTICS_SURFACES]; }
    int getNumDecals() const { return statistics[STATISTICS_DECALS]; }
    int getNumDips() const { return statistics[STATISTICS_DIPS]; }

    /* Occlusion queries (RenderQueries.cpp), pooled per key: the key is what the query tests,
     * chosen by the caller. getQuery issues a query for the key (a free one, or a new one
     * from the render manager; null without one), which the caller begins and ends around
     * its draw. The results come back in issue order: hasQueryResult tells whether the oldest
     * pending query of the key has its result, and getQueryResult takes it (1: visible; 1 as
     * well for a key with nothing pending). Queries of a key that issued none for more than
     * 64 frames are retired at the end of the frame. The render owns every query.
     */
    Query *getQuery(const void *key);
    int hasQueryResult(const void *key);
    int getQueryResult(const void *key);

    /* The shared dynamic mesh (RenderQueries.cpp): objects draw their bounding boxes with it
     * for occlusion queries. Its vertices are 16-byte positions (four floats). It is made
     * through the render manager on first use (null without one) and belongs to the render,
     * which deletes it at reload and on device loss; the next call makes a new one.
     */
    MeshDynamic *getDynamicMesh();

    /* The built-in meshes (RenderMeshes.cpp), centred on the origin: a box of 2 x 2 x 2, a
     * sphere of radius 1 with 18 stacks of 36 slices and a dodecahedron of radius 1, each one
     * surface. Each is made once, through the render manager on first use (null without one),
     * and belongs to the render; on device loss it forgets its GPU objects, which it makes
     * again when next drawn.
     */
    Mesh *getBoxMesh();
    Mesh *getSphereMesh();
    Mesh *getDodecahedronMesh();

    /* Reflection records and procedural stamps (RenderFrameRecords.cpp): what the reflection
     * and procedural passes leave for later frames, keyed by the texture they rendered.
     *
     * A reflection record holds the reflection's second texture (not owned), its matrix,
     * vector, weight and state (-1: the record holds nothing). Every setter creates the record
     * when missing and marks it updated in this frame; without a record the getters answer
     * null, the identity, the zero vector, 1 and -1. A record is valid while its state is not
     * -1 and it was updated less than 64 frames ago. A procedural texture counts as rendered
     * for 64 frames after its last stamp.
     *
     * endFrame resets records that are no longer valid (they stay) and expires old stamps; the
     * textures of valid records and recent stamps stay taken in the next frame, so no pool
     * hands them out, and are never deleted by the pools' expiry. Deleting the frame textures
     * deletes every record and stamp.
     */
    int isReflectionValid(Texture *texture) const;
    void setReflectionTexture(Texture *texture, Texture *value);
    Texture *getReflectionTexture(Texture *texture) const;
    void setReflectionMatrix(Texture *texture, const mat4 &value);
    const mat4 &getReflectionMatrix(Texture *texture) const;
    void setReflectionVector(Texture *texture, const vec4 &value);
    const vec4 &getReflectionVector(Texture *texture) const;
    void setReflectionWeight(Texture *texture, float value);
    float getReflectionWeight(Texture *texture) const;
    void setReflectionState(Texture *texture, int value);
    int getReflectionState(Texture *texture) const;
    void removeReflection(Texture *texture);
    void setProceduralRendered(Texture *texture);
    int isProceduralRendered(Texture *texture) const;
    void removeProcedural(Texture *texture);

protected:
    // Makes the next restart rebuild every shader, whatever the console variables hold.
    void invalidate_shaders();

    int gpu;
    int gpu_memory;
    RenderState *state = nullptr;
    RenderRenderer *renderer = nullptr;
    RenderLights *lights = nullptr;
    RenderPost *post = nullptr;

    // Owned; the base deletes them whenever the built-in resources go. Without texture
    // arrays the empty shadow depth cube is the 2D one.
    Texture *black_texture_2d = nullptr;
    Texture *black_texture_cube = nullptr;
    Texture *white_texture_2d = nullptr;
    Texture *white_texture_cube = nullptr;
    Texture *gray_texture_2d = nullptr;
    Texture *alpha_fade_texture = nullptr;
    Texture *environment_texture = nullptr;
    Texture *light_noise_texture = nullptr;
    Texture *light_vcube_texture = nullptr;
    Texture *color_texture = nullptr;
    Vector<Texture *> mipmap_textures;
    Texture *empty_deferred_texture = nullptr;
    Texture *empty_shadow_depth_2d = nullptr;
    Texture *empty_shadow_depth_cube = nullptr;
    Texture *empty_shadow_color_2d = nullptr;
    Texture *empty_shadow_color_cube = nullptr;
    Texture *occluder_texture = nullptr;

private:
    void load_qualities(const int *indices, int count);
    int qualities_changed(const int *indices, int count) const;
    int get_quality(int num) const { return quality[num]; }

    // What the rebuild paths share; release frees the GPU objects first (device lost).
    void destroy_builtins(int release);
    // The built-in images (RenderTextures.cpp).
    void make_environment_image(Image &image) const;
    void make_color_image(Image &image) const;
    // Clears an empty texture through a pooled target: faces 6 selects each cube face.
    void clear_empty_texture(TextureRender *target, Texture *texture, int depth, int faces,
                             const vec4 &color);
    // Deletes every frame texture; release frees their GPU objects first (device lost).
    void destroy_frame_textures(int release);

    // The projection's element (0, 0) corrected to the viewport's aspect.
    void correct_aspect(mat4 &projection) const;
    void begin_view(const mat4 &projection, const mat4 &modelview);
    void render_stereo(const mat4 &projection, const mat4 &modelview, const char *materials,
                       int viewport, int reflection);
    // Reads the colour texture of a flushed target; the image stays empty when it cannot.
    static int read_target(TextureRender *target, Image &image, int flip);

    // The setting side effects (RenderSettings.cpp, RenderSettingsTextures.cpp).
    void update_environment_scaled();
    void set_color_setting(float &setting, float value, float low, float high);
    void drop_color_image();
    int check_color_image(const char *function, const char *name);
    // The setting readers (RenderSettingsFile.cpp, RenderSettingsState.cpp).
    void load_setting(const RenderSettingInfo &info, const Xml *xml);
    void get_setting(const RenderSettingInfo &info, float *values) const;
    void apply_setting(const RenderSettingInfo &info, const float *values);

    // The settings the defines follow between restarts: the window's samples and the define
    // switches (RenderShaderDefines.cpp); everything else they are built from changes only by
    // restart.
    int shader_defines_key() const;

    signed char quality[NUM_QUALITIES];
    // The shader defines as last built, and the key they were built with (-1: build anew).
    String shader_defines;
    int shader_defines_built = -1;
    RenderSettings settings{};
    float idistance_scale = 1.0f;
    float animation_time = 0.0f;
    vec4 environment_coefficients[9];
    vec4 environment_scaled[9];
    int environment_changed = 0;
    int color_changed = 0;
    Image *color_image = nullptr;
    RenderSharedPtr<Texture> hdr_lens_texture;

    int statistics[NUM_STATISTICS] = {};

    // The frame-texture pools (RenderFrameTextures.cpp), in the order the listings print them;
    // the two luminance pools take turns as this frame's and the previous frame's.
    enum {
        FRAME_DEFERRED = 0,
        FRAME_DEFERRED_VELOCITY,
        FRAME_DEFERRED_AUXILIARY,
        FRAME_DEFERRED_REFRACTION,
        FRAME_DEFERRED_AMBIENT,
        FRAME_DEFERRED_LIGHT,
        FRAME_SCREEN_LDR,
        FRAME_SCREEN_HDR,
        FRAME_OCCLUSION_SAMPLE,
        FRAME_OCCLUSION_AMBIENT,
        FRAME_OCCLUSION_LIGHT,
        FRAME_TRANSPARENT,
        FRAME_VOLUMETRIC,
        FRAME_GLOW,
        FRAME_DOF,
        FRAME_HDR,
        FRAME_LUMINANCE_0,
        FRAME_LUMINANCE_1,
        FRAME_SHADOW_DEPTH_OMNI,
        FRAME_SHADOW_DEPTH_PROJ,
        FRAME_SHADOW_COLOR_OMNI,
        FRAME_SHADOW_COLOR_PROJ,
        FRAME_REFLECTION_2D,
        FRAME_REFLECTION_CUBE,
        FRAME_PROCEDURAL,
        NUM_FRAME_TEXTURES,
    };
    enum {
        FRAME_TARGET_DEFERRED = 0,
        FRAME_TARGET_SCREEN,
        FRAME_TARGET_POST,
        FRAME_TARGET_SHADOW_DEPTH_OMNI,
        FRAME_TARGET_SHADOW_DEPTH_PROJ,
        FRAME_TARGET_SHADOW_COLOR_OMNI,
        FRAME_TARGET_SHADOW_COLOR_PROJ,
        FRAME_TARGET_REFLECTION_2D,
        FRAME_TARGET_REFLECTION_CUBE,
        FRAME_TARGET_PROCEDURAL,
        NUM_FRAME_TARGETS,
    };
    using TextureCreator = Texture *(Render::*)(int, int);
    using SquareTextureCreator = Texture *(Render::*)(int);
    using TargetCreator = TextureRender *(Render::*)(int, int);
    using SquareTargetCreator = TextureRender *(Render::*)(int);
    Texture *get_texture(int pool, int width, int height, TextureCreator create);
    Texture *get_square_texture(int pool, int size, SquareTextureCreator create);
    TextureRender *get_target(int pool, int width, int height, TargetCreator create);
    TextureRender *get_square_target(int pool, const Texture *texture, SquareTargetCreator create);
    void expire_frame_textures();
    void clear_luminance(Texture *texture);

    RenderFramePool<Texture> texture_pools[NUM_FRAME_TEXTURES];
    RenderFramePool<TextureRender> target_pools[NUM_FRAME_TARGETS];
    Vector<Texture *> taken_textures;
    Vector<TextureRender *> taken_targets;
    int luminance_current = FRAME_LUMINANCE_0;

    // The reflection records and procedural stamps (RenderFrameRecords.cpp).
    struct ReflectionRecord {
        Texture *texture = nullptr;
        mat4 matrix = mat4_identity;
        vec4 vector = vec4(0.0f);
        float weight = 1.0f;
        int state = -1;
        int frame = -1;
    };
    ReflectionRecord &update_reflection(Texture *texture);
    const ReflectionRecord &find_reflection(Texture *texture) const;
    // Keeps the textures of valid records and recent stamps taken and in their pools.
    void age_frame_records();
    void keep_frame_texture(Texture *texture, int first, int last);
    Map<Texture *, ReflectionRecord> reflections;
    Map<Texture *, int> procedurals;

    // The listings of the frame textures (RenderFrameInfo.cpp): each pool as they name it, in
    // the order they print.
    struct FramePoolInfo {
        const char *label;
        int textures; // 1: a texture pool, 0: a render-target pool
        int pool;
        const char *overlay; // the texture view's label (texture pools)
    };
    static constexpr int NUM_FRAME_POOL_INFO = 33;
    static const FramePoolInfo FRAME_POOL_INFO[NUM_FRAME_POOL_INFO];
    static void list_textures(const char *label, const RenderFramePool<Texture> &pool);
    static void list_targets(const char *label, const RenderFramePool<TextureRender> &pool);
    /* The debug views (RenderFrameView.cpp), drawn at the end of renderWorld: the texture
     * view while render_show_textures is on (the 2D frame textures taken in this frame,
     * render_show_number squared per page) and the occluder view while render_show_occluder
     * is on, through the fixed-function layer and the GUI's font.
     */
    void render_views();
    void render_textures();
    void render_texture_cell(Texture *texture, const char *label, int column, int row, int n,
                             Font *font);
    void render_view_quad(Texture *texture, float x0, float y0, float x1, float y1);

    // The occlusion queries and the shared dynamic mesh (RenderQueries.cpp).
    struct PendingQueries {
        Vector<Query *> queries;
        int frame = 0;
    };
    Query *make_query();
    // Moves the oldest pending query to the free list and returns it.
    Query *take_query(Vector<Query *> &pending);
    void retire_queries();
    // Deletes them; release frees their GPU objects first (device lost).
    void destroy_queries(int release);
    Map<const void *, PendingQueries> queries;
    Vector<Query *> all_queries;
    Vector<Query *> free_queries;
    MeshDynamic *dynamic_mesh = nullptr;

    // The built-in meshes (RenderMeshes.cpp).
    enum { MESH_BOX = 0, MESH_SPHERE, MESH_DODECAHEDRON, NUM_MESHES };
    Mesh *get_mesh(int kind);
    // Device lost: the meshes forget their GPU objects and stay.
    void release_meshes();
    void delete_meshes();
    Mesh *meshes[NUM_MESHES] = {};

    ConsoleCommands commands;
};
