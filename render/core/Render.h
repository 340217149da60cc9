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
 * - the settings this object reads itself (stereo, animation, background colour, post
 *   materials), the statistics counters and the procedural stamps;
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
#include "math/Vec3.h"
#include "math/Vec4.h"

class Image;
class Material;
class Mesh;
class Node;
class RenderLights;
class RenderPost;
class RenderRenderer;
class RenderState;
class Texture;
class TextureRender;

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

    void setEnabled(int value) { enabled = value; }
    int isEnabled() const { return enabled; }

    // Settings; the setters clamp (a NaN takes the lower bound).
    void setStereoSeparation(float separation);
    float getStereoSeparation() const { return stereo_separation; }
    void setStereoDistance(float distance);
    float getStereoDistance() const { return stereo_distance; }
    // Every visible distance is multiplied by the distance scale before use; the scale keeps its
    // inverse for the tests that divide by it.
    void setDistanceScale(float scale);
    float getDistanceScale() const { return distance_scale; }
    float getIDistanceScale() const { return idistance_scale; }
    // The visible distances of lights, decals, objects and clutter objects, stored as given.
    void setLightDistance(float distance) { light_distance = distance; }
    float getLightDistance() const { return light_distance; }
    void setDecalDistance(float distance) { decal_distance = distance; }
    float getDecalDistance() const { return decal_distance; }
    void setObjectDistance(float distance) { object_distance = distance; }
    float getObjectDistance() const { return object_distance; }
    void setClutterDistance(float distance) { clutter_distance = distance; }
    float getClutterDistance() const { return clutter_distance; }
    // The shadow distance that shadow casters cap their own distances with, stored as given.
    void setShadowDistance(float distance) { shadow_distance = distance; }
    float getShadowDistance() const { return shadow_distance; }
    // The shadow-map size of a world light for its shadow size (-1 for the default): half the
    // smaller of the texture size limit and 1024 by default, else 2^(size + 7) with sizes below
    // 1 counted as 1, never above the texture size limit.
    int getWorldShadowSize(int size) const;
    void setAnimationScale(float scale);
    float getAnimationScale() const { return animation_scale; }
    float getAnimationTime() const { return animation_time; }
    void setBackgroundColor(const vec4 &color) { background_color = color; }
    const vec4 &getBackgroundColor() const { return background_color; }
    // A null text clears the list.
    void setPostMaterials(const char *materials);
    const char *getPostMaterials() const { return post_materials.get(); }

    // Sections of the engine profiler, only while render_profiler and the profiler are on.
    void beginProfiler(const char *name);
    void endProfiler();

    void addStatistics(int counter, int value) { statistics[counter] += value; }
    int getStatistics(int counter) const { return statistics[counter]; }

    // The built-in textures that materials bind for missing inputs (null until made).
    Texture *getBlackTexture2D() const { return black_texture_2d; }
    Texture *getBlackTextureCube() const { return black_texture_cube; }
    Texture *getWhiteTexture2D() const { return white_texture_2d; }
    Texture *getWhiteTextureCube() const { return white_texture_cube; }
    Texture *getAlphaFadeTexture() const { return alpha_fade_texture; }
    Texture *getEnvironmentTexture() const { return environment_texture; }
    Texture *getLightNoiseTexture() const { return light_noise_texture; }
    Texture *getLightVCubeTexture() const { return light_vcube_texture; }

    // Procedural textures count as rendered for 64 frames after their last stamp.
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

    // Owned; the base deletes them whenever the built-in resources go.
    Texture *black_texture_2d = nullptr;
    Texture *black_texture_cube = nullptr;
    Texture *white_texture_2d = nullptr;
    Texture *white_texture_cube = nullptr;
    Texture *alpha_fade_texture = nullptr;
    Texture *environment_texture = nullptr;
    Texture *light_noise_texture = nullptr;
    Texture *light_vcube_texture = nullptr;

private:
    void load_qualities(const int *indices, int count);
    int qualities_changed(const int *indices, int count) const;
    int get_quality(int num) const { return quality[num]; }

    // What the rebuild paths share; release frees the GPU objects first (device lost).
    void destroy_builtins(int release);
    void destroy_frame_textures();

    // The projection's element (0, 0) corrected to the viewport's aspect.
    void correct_aspect(mat4 &projection) const;
    void begin_view(const mat4 &projection, const mat4 &modelview);
    void render_stereo(const mat4 &projection, const mat4 &modelview, const char *materials,
                       int viewport, int reflection);
    // Reads the colour texture of a flushed target; the image stays empty when it cannot.
    static int read_target(TextureRender *target, Image &image, int flip);

    signed char quality[NUM_QUALITIES];
    int enabled = 0;

    float stereo_separation = 0.0f;
    float stereo_distance = 1.0f;
    float distance_scale = 1.0f;
    float idistance_scale = 1.0f;
    float light_distance = 1e9f;
    float decal_distance = 1e9f;
    float shadow_distance = 1e9f;
    float object_distance = 1e9f;
    float clutter_distance = 1e9f;
    float animation_scale = 1.0f;
    float animation_time = 0.0f;
    vec4 background_color;
    String post_materials;

    int statistics[NUM_STATISTICS] = {};
    Map<Texture *, int> procedurals;

    ConsoleCommands commands;
};
