// The frame textures of the render object: its pools, what a frame takes from them, and the
// end of the frame that frees and expires them.

#include "render/core/Render.h"

#include "corelib/ConsoleVariable.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderConsoleVariables.h"
#include "render/core/RenderHost.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

#include <algorithm>

// Hands out the textures and render targets that the passes of a frame draw into, reusing pooled
// ones where it can. The public getters choose a pool and a creator and pass them to a few shared
// helpers, which limit the size and ask the pool for an object that is not in the taken list. An
// object stays taken until it is released or the frame ends. endFrame then expires old objects,
// empties the taken lists, swaps the two luminance pools and ages the records, in that order.
// destroy_frame_textures drops the pools together with whatever still names their textures.
ConsoleVariableBool render_skip_deferred("render_skip_deferred",
                                         "skip deferred pass\n"
                                         "0 is to render deferred pass\n"
                                         "1 is to skip deferred pass\n",
                                         1, 0);

namespace {

// A pooled object that no frame took for longer than this is deleted.
constexpr int FRAME_TEXTURE_EXPIRY = 256;

// The largest shift of a shadow size index: 2^29 still doubles within an int.
constexpr int FRAME_TEXTURE_MAX_SHIFT = 29;

// 2^(index + offset), the shift limited to [0, 29] so that no index overflows it.
int frame_texture_shadow_base(int index, int offset) {
    // Index 3 with offset 6 gives 2^9 = 512. Index 40 with the same offset is held at 2^29, and a
    // negative sum gives 1.
    return 1 << std::clamp(index + offset, 0, FRAME_TEXTURE_MAX_SHIFT);
}

// The size within [1, limit]; a limit of 0 is none.
int frame_texture_clamp(int size, int limit) {
    if (limit > 0 && size > limit)
        return limit;
    // A size of 0 or less becomes 1, so a creator is not asked for an empty texture, for instance
    // when a small size was halved down to 0.
    return std::max(size, 1);
}

// Makes an object available again within the same frame. It stays in its pool with its frame
// stamp, so the next request with the same key can get it. One entry is removed per call, and an
// object that is not in the list, null included, changes nothing.
template <class Object>
void frame_texture_release(Vector<Object *> &taken, Object *object) {
    Object **it = taken.find(object);
    if (it != taken.end())
        taken.remove(int(it - taken.begin()), 1);
}

} // namespace

int Render::clampTextureSize(int size) const {
    return frame_texture_clamp(size, getMaxTextureSize());
}

// Shared path of the getters with a free width and height. The sizes are limited before the key is
// built, so a request for 20000 under a limit of 16384 matches the 16384 texture pooled earlier
// instead of creating another on every call. The result is null when the creator fails.
Texture *Render::get_texture(int pool, int width, int height, TextureCreator create) {
    int limit = getMaxTextureSize();
    width = frame_texture_clamp(width, limit);
    height = frame_texture_clamp(height, limit);
    // The creator runs only when no free texture has this key. It gets the same limited sizes as
    // the key, which keeps the key true to the object.
    return texture_pools[pool].get(taken_textures, engine_globals.frame, {width, height, 0},
                                   [=, this] { return (this->*create)(width, height); });
}

// The same for textures with one size for both sides; the key repeats it as width and height.
Texture *Render::get_square_texture(int pool, int size, SquareTextureCreator create) {
    size = clampTextureSize(size);
    return texture_pools[pool].get(taken_textures, engine_globals.frame, {size, size, 0},
                                   [=, this] { return (this->*create)(size); });
}

// Works as get_texture does, but with the target pools and their own taken list, so taking a
// target never marks a texture as taken.
TextureRender *Render::get_target(int pool, int width, int height, TargetCreator create) {
    int limit = getMaxTextureSize();
    width = frame_texture_clamp(width, limit);
    height = frame_texture_clamp(height, limit);
    return target_pools[pool].get(taken_targets, engine_globals.frame, {width, height, 0},
                                  [=, this] { return (this->*create)(width, height); });
}

// Finds a target to fit an existing texture, reading just its width because these textures are
// square. A null texture, as a failed getter returns, gives a null target, so callers can chain
// the two calls and test the last result.
TextureRender *Render::get_square_target(int pool, const Texture *texture,
                                         SquareTargetCreator create) {
    if (texture == nullptr)
        return nullptr;
    int size = clampTextureSize(texture->getWidth());
    return target_pools[pool].get(taken_targets, engine_globals.frame, {size, size, 0},
                                  [=, this] { return (this->*create)(size); });
}

Texture *Render::getTextureDeferred(int width, int height) {
    return get_texture(FRAME_DEFERRED, width, height, &Render::createTextureDeferred);
}

// Shares its creator with the deferred, auxiliary and refraction textures but has a pool of its
// own, so each kind is listed and viewed under its own label.
Texture *Render::getTextureDeferredVelocity(int width, int height) {
    return get_texture(FRAME_DEFERRED_VELOCITY, width, height, &Render::createTextureDeferred);
}

Texture *Render::getTextureDeferredAuxiliary(int width, int height) {
    return get_texture(FRAME_DEFERRED_AUXILIARY, width, height, &Render::createTextureDeferred);
}

Texture *Render::getTextureDeferredRefraction(int width, int height) {
    return get_texture(FRAME_DEFERRED_REFRACTION, width, height, &Render::createTextureDeferred);
}

Texture *Render::getTextureDeferredAmbient(int width, int height) {
    return get_texture(FRAME_DEFERRED_AMBIENT, width, height,
                       &Render::createTextureDeferredAmbient);
}

Texture *Render::getTextureDeferredLight(int width, int height) {
    return get_texture(FRAME_DEFERRED_LIGHT, width, height, &Render::createTextureDeferredLight);
}

TextureRender *Render::getTextureRenderDeferred(int width, int height) {
    return get_target(FRAME_TARGET_DEFERRED, width, height, &Render::createTextureRenderDeferred);
}

Texture *Render::getTextureScreenLDR(int width, int height) {
    return get_texture(FRAME_SCREEN_LDR, width, height, &Render::createTextureScreenLDR);
}

Texture *Render::getTextureScreenHDR(int width, int height) {
    return get_texture(FRAME_SCREEN_HDR, width, height, &Render::createTextureScreenHDR);
}

// Any nonzero HDR mode selects the HDR pool. A mode change leaves the textures of the other pool
// unused until they expire.
Texture *Render::getTextureScreen(int width, int height) {
    return getHDR() ? getTextureScreenHDR(width, height) : getTextureScreenLDR(width, height);
}

TextureRender *Render::getTextureRenderScreen(int width, int height) {
    return get_target(FRAME_TARGET_SCREEN, width, height, &Render::createTextureRenderScreen);
}

Texture *Render::getTextureOcclusionSample(int width, int height) {
    return get_texture(FRAME_OCCLUSION_SAMPLE, width, height,
                       &Render::createTextureOcclusionSample);
}

Texture *Render::getTextureOcclusionAmbient(int width, int height) {
    return get_texture(FRAME_OCCLUSION_AMBIENT, width, height,
                       &Render::createTextureOcclusionAmbient);
}

Texture *Render::getTextureOcclusionLight(int width, int height) {
    return get_texture(FRAME_OCCLUSION_LIGHT, width, height, &Render::createTextureOcclusionLight);
}

Texture *Render::getTextureTransparent(int width, int height) {
    return get_texture(FRAME_TRANSPARENT, width, height, &Render::createTextureTransparent);
}

Texture *Render::getTextureVolumetric(int width, int height) {
    return get_texture(FRAME_VOLUMETRIC, width, height, &Render::createTextureVolumetric);
}

Texture *Render::getTextureGlow(int width, int height) {
    return get_texture(FRAME_GLOW, width, height, &Render::createTextureGlow);
}

Texture *Render::getTextureDOF(int width, int height) {
    return get_texture(FRAME_DOF, width, height, &Render::createTextureDOF);
}

Texture *Render::getTextureHDR(int width, int height) {
    return get_texture(FRAME_HDR, width, height, &Render::createTextureHDR);
}

// luminance_current names one of two pools and is swapped in endFrame. What is written here in one
// frame is therefore found by getTextureHDRLuminancePrevious in the next.
Texture *Render::getTextureHDRLuminance(int width, int height) {
    return get_texture(luminance_current, width, height, &Render::createTextureHDR);
}

/* The texture the HDR effect wrote in the last frame, when there is one of that size. A new
 * one has no history yet: it starts as the luminance of a neutral scene, zero in the
 * logarithmic mode (render_hdr 1) and one in the quadratic mode.
 */
Texture *Render::getTextureHDRLuminancePrevious(int width, int height) {
    int previous = luminance_current == FRAME_LUMINANCE_0 ? FRAME_LUMINANCE_1 : FRAME_LUMINANCE_0;
    // The pool does not say whether it reused or created an object, so its size is compared before
    // and after: growth means a new texture with undefined history.
    int pooled = texture_pools[previous].size();
    Texture *texture = get_texture(previous, width, height, &Render::createTextureHDR);
    if (texture && texture_pools[previous].size() > pooled)
        clear_luminance(texture);
    return texture;
}

// Fills the texture through a borrowed post target of the same size, and leaves it as it is when
// no such target can be had.
void Render::clear_luminance(Texture *texture) {
    TextureRender *target = getTextureRenderPost(texture->getWidth(), texture->getHeight());
    if (target == nullptr)
        return;
    // Kept so that the caller's mask can be put back at the end, since the clear sets its own.
    int mask = state->getBufferMask(0);
    target->setColorTexture(0, texture);
    target->enable();
    state->restore();
    state->setBufferMask(0, RenderState::BUFFER_COLOR);
    vec4 color = getHDR() == 1 ? vec4(0.0f) : vec4(1.0f);
    state->clear(RenderState::BUFFER_COLOR, &color, 1.0f, 0);
    target->flush();
    target->disable();
    // Given back at once, so that a post pass of this same frame can take the target instead of
    // creating a second one.
    releaseTextureRender(target);
    state->restore();
    state->setBufferMask(0, mask);
}

TextureRender *Render::getTextureRenderPost(int width, int height) {
    return get_target(FRAME_TARGET_POST, width, height, &Render::createTextureRenderPost);
}

Texture *Render::getTextureShadowDepthOmni(int size) {
    return get_square_texture(FRAME_SHADOW_DEPTH_OMNI, size, &Render::createTextureShadowDepthOmni);
}

Texture *Render::getTextureShadowDepthProj(int size) {
    return get_square_texture(FRAME_SHADOW_DEPTH_PROJ, size, &Render::createTextureShadowDepthProj);
}

TextureRender *Render::getTextureRenderShadowDepthOmni(const Texture *texture) {
    return get_square_target(FRAME_TARGET_SHADOW_DEPTH_OMNI, texture,
                             &Render::createTextureRenderShadowDepthOmni);
}

TextureRender *Render::getTextureRenderShadowDepthProj(const Texture *texture) {
    return get_square_target(FRAME_TARGET_SHADOW_DEPTH_PROJ, texture,
                             &Render::createTextureRenderShadowDepthProj);
}

Texture *Render::getTextureShadowColorOmni(int size) {
    return get_square_texture(FRAME_SHADOW_COLOR_OMNI, size, &Render::createTextureShadowColorOmni);
}

Texture *Render::getTextureShadowColorProj(int size) {
    return get_square_texture(FRAME_SHADOW_COLOR_PROJ, size, &Render::createTextureShadowColorProj);
}

TextureRender *Render::getTextureRenderShadowColorOmni(const Texture *texture) {
    return get_square_target(FRAME_TARGET_SHADOW_COLOR_OMNI, texture,
                             &Render::createTextureRenderShadowColorOmni);
}

TextureRender *Render::getTextureRenderShadowColorProj(const Texture *texture) {
    return get_square_target(FRAME_TARGET_SHADOW_COLOR_PROJ, texture,
                             &Render::createTextureRenderShadowColorProj);
}

Texture *Render::getTextureReflection2D(int size) {
    return get_square_texture(FRAME_REFLECTION_2D, size, &Render::createTextureReflection2D);
}

Texture *Render::getTextureReflectionCube(int size) {
    return get_square_texture(FRAME_REFLECTION_CUBE, size, &Render::createTextureReflectionCube);
}

TextureRender *Render::getTextureRenderReflection2D(const Texture *texture) {
    return get_square_target(FRAME_TARGET_REFLECTION_2D, texture,
                             &Render::createTextureRenderReflection2D);
}

TextureRender *Render::getTextureRenderReflectionCube(const Texture *texture) {
    return get_square_target(FRAME_TARGET_REFLECTION_CUBE, texture,
                             &Render::createTextureRenderReflectionCube);
}

// Bypasses get_texture because the format has to be part of the key: two requests of equal size
// but different format must not share a texture.
Texture *Render::getTextureProcedural(int width, int height, int format) {
    int limit = getMaxTextureSize();
    width = frame_texture_clamp(width, limit);
    height = frame_texture_clamp(height, limit);
    return texture_pools[FRAME_PROCEDURAL].get(
        taken_textures, engine_globals.frame, {width, height, format},
        [=, this] { return createTextureProcedural(width, height, format); });
}

// Procedural textures need not be square, so both sides are used, unlike in get_square_target. The
// format plays no part in the choice of target.
TextureRender *Render::getTextureRenderProcedural(const Texture *texture) {
    if (texture == nullptr)
        return nullptr;
    return get_target(FRAME_TARGET_PROCEDURAL, texture->getWidth(), texture->getHeight(),
                      &Render::createTextureRenderProcedural);
}

void Render::releaseTexture(Texture *texture) {
    frame_texture_release(taken_textures, texture);
}

void Render::releaseTextureRender(TextureRender *target) {
    frame_texture_release(taken_targets, target);
}

// Turns a size index into pixels: 0 gives 64, 3 gives 512, and -1 stands for the default of 512.
int Render::getShadowSizeOmni(int size) const {
    int base = size == -1 ? 512 : frame_texture_shadow_base(size, 6);
    if (getTextureArray())
        return clampTextureSize(base);
    // Without texture arrays twice the size must fit the limit. With a limit of 4096, a base of
    // 4096 doubles to 8192, is cut to 4096 and returns 2048. Doubling cannot overflow, as the base
    // is at most 2^29.
    return clampTextureSize(base * 2) / 2;
}

// One step larger than the omni sizes: index 0 gives 128 and index 3 gives 1024, which is also the
// default for -1.
int Render::getShadowSizeProj(int size) const {
    return clampTextureSize(size == -1 ? 1024 : frame_texture_shadow_base(size, 7));
}

// Keeps room for twice the size whether or not texture arrays are in use.
int Render::getShadowSizeWorld(int size) const {
    int base = size == -1 ? 512 : frame_texture_shadow_base(size, 6);
    return clampTextureSize(base * 2) / 2;
}

// Missing support wins over the console variable: setting it to 0 cannot turn the pass on where
// the back end lacks it.
int Render::skipDeferred() const {
    return isDeferredUnsupported() || *render_skip_deferred.get() ? 1 : 0;
}

/* The luminance pools are left out: the previous frame's luminance is wanted however long ago
 * that frame was.
 */
void Render::expire_frame_textures() {
    int frame = engine_globals.frame;
    // An object last taken in frame 100 survives the end of frame 356 (a difference of 256) and is
    // deleted at the end of frame 357.
    for (int pool = 0; pool < NUM_FRAME_TEXTURES; pool++) {
        if (pool != FRAME_LUMINANCE_0 && pool != FRAME_LUMINANCE_1)
            texture_pools[pool].expire(frame, FRAME_TEXTURE_EXPIRY);
    }
    for (RenderFramePool<TextureRender> &pool : target_pools)
        pool.expire(frame, FRAME_TEXTURE_EXPIRY);
}

// Call once per frame after the last pass: pointers taken in this frame may be handed to someone
// else in the next.
void Render::endFrame() {
    expire_frame_textures();
    taken_textures.clear();
    taken_targets.clear();
    luminance_current =
        luminance_current == FRAME_LUMINANCE_0 ? FRAME_LUMINANCE_1 : FRAME_LUMINANCE_0;
    // Must follow the clearing of the taken lists, because it appends the textures that valid
    // records still name. Cleared afterwards, they would be free for other passes to overwrite in
    // the next frame.
    age_frame_records();
    retire_queries();
}

/* The reflection records and procedural stamps name frame textures: they go with them, and
 * so do the materials' current reflection textures, on every path (a material left naming a
 * deleted reflection texture would bind it in the next frame).
 */
void Render::destroy_frame_textures(int release) {
    // A nonzero release makes each object free its GPU side before it is deleted.
    for (RenderFramePool<Texture> &pool : texture_pools)
        pool.clear(release);
    for (RenderFramePool<TextureRender> &pool : target_pools)
        pool.clear(release);
    // The lists hold plain pointers to the objects just deleted, so they are emptied before
    // another request can compare against them.
    taken_textures.clear();
    taken_targets.clear();
    reflections.clear();
    procedurals.clear();
    RenderHost::get()->clearMaterialReflections();
}
