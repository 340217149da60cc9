/*
 * Implements the back-end-independent half of the state cache: its reset values, the deferred and
 * screen buffers of the current view, and the binding of a material's textures for a pass.
 * setMaterialTextures makes the material current, walks its bindings for the pass, lets
 * select_texture turn each binding's type into a texture and hands the result to the virtual
 * setTexture. The parameter setters go straight to the current shader, with no comparison against
 * cached values, and need a shader to be set.
 */
#include "render/core/RenderState.h"

#include "corelib/Log.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/resources/Shader.h"
#include "render/resources/Texture.h"

RenderState::RenderState() {
    front_face = FRONT_CCW;
    setDeferredTextures(nullptr);
    setScreenTextures(nullptr);
    // A virtual call made in a constructor stays in this class, so an override of reset in a
    // derived class does not run here.
    RenderState::reset();
}

// Texture slots are forgotten, not unbound. A clearTextures that follows finds every slot null and
// calls setTexture for none, so textures that must leave the GPU have to be cleared before the
// reset.
void RenderState::reset() {
    scissor = 0;
    for (unsigned char &mask : buffer_masks)
        mask = BUFFER_ALL;
    depth_func = DEPTH_NONE;
    blend_src = BLEND_NONE;
    blend_dest = BLEND_NONE;
    alpha_to_coverage = 0;
    cull_face = CULL_NONE;
    polygon_mode = POLYGON_FILL;
    polygon_offset_bias = 0.0f;
    polygon_offset_slope = 0.0f;
    shader = nullptr;
    material = nullptr;
    for (auto &stage : textures) {
        for (Texture *&texture : stage)
            texture = nullptr;
    }
}

// Drops buffers left by an earlier view. Until new ones are installed, deferred and screen
// bindings select null, except ambient and light, which fall back to the render's plain textures.
void RenderState::begin() {
    setDeferredTextures(nullptr);
    setScreenTextures(nullptr);
}

void RenderState::end() {
    setDeferredTextures(nullptr);
    setScreenTextures(nullptr);
}

void RenderState::clearTextures() {
    for (int stage = 0; stage < NUM_STAGES; stage++) {
        for (int unit = 0; unit < NUM_UNITS; unit++) {
            // Going through setTexture lets the back end do the unbinding; empty slots among the 6
            // x 16 cost only this test.
            if (textures[stage][unit])
                setTexture(stage, unit, nullptr);
        }
    }
}

void RenderState::apply_default_filter(Texture *texture, int filter, int anisotropy) {
    // The five anisotropy flags, the lowest (1x) without a name of its own.
    constexpr int anisotropy_mask = 0xF8000;
    constexpr int filter_mask = Texture::FILTER_POINT | Texture::FILTER_LINEAR |
                                Texture::FILTER_BILINEAR | Texture::FILTER_TRILINEAR;
    constexpr int mipmap_filters = Texture::FILTER_BILINEAR | Texture::FILTER_TRILINEAR;
    int flags = texture->getFlags();
    // The first test leaves point and linear textures alone. The second avoids a needless
    // setFlags: a bilinear texture under a trilinear setting is rewritten once and matches from
    // then on.
    if ((flags & mipmap_filters) && (flags & filter_mask) != filter) {
        flags = (flags & ~filter_mask) | filter;
        texture->setFlags(flags);
    }
    // Taken from the updated flags, so the second setFlags keeps a filter changed above. Zero bits
    // mean the texture asks for no anisotropy and stays that way; a texture holding 0x8000 under a
    // setting of 0x20000 ends with 0x20000 alone.
    int bits = flags & anisotropy_mask;
    if (bits != 0 && bits != anisotropy)
        texture->setFlags((flags & ~anisotropy_mask) | anisotropy);
}

void RenderState::setDeferredTextures(const RenderDeferredTextures *value) {
    // The struct is copied, so the caller's may go away after the call, but the textures it points
    // to are not owned and must live until they are replaced or cleared. Null gives a struct of
    // null pointers.
    deferred = value ? *value : RenderDeferredTextures{};
}

void RenderState::setScreenTextures(const RenderScreenTextures *value) {
    screen = value ? *value : RenderScreenTextures{};
}

void RenderState::setMaterial(Material *value) {
    // Setting the current material again does not update its expressions. After a reset the same
    // material counts as new and is updated.
    if (value == material)
        return;
    material = value;
    if (material)
        material->update_expressions();
}

/* Each binding takes the unit after the previous one unless it names its own; an entry that is
 * not bound in this pass leaves the running unit where it was. A material with many textures in
 * one pass can run the unit past the last one: such an entry binds nothing, so nothing is
 * written outside the 6 x 16 table, and the following entries go on counting.
 */
void RenderState::setMaterialTextures(int pass, Material *value) {
    setMaterial(value);
    // A null material binds nothing and leaves the units as they were.
    if (material == nullptr)
        return;
    const Vector<Material::TextureBinding> &bindings = material->getTextureBindings();
    material->visitPassBindings(pass, [&](int num, int unit) {
        int stage = bindings[num].stage;
        Texture *texture = select_texture(bindings[num].type, num, material);
        if (stage < 0 || stage >= NUM_STAGES || unit < 0 || unit >= NUM_UNITS) {
            // Unit 15 is the last one accepted; a binding that reaches unit 16 lands here. The
            // flag lives in the material, so the message is not repeated on every draw.
            if (!material->isUnitOverflowReported()) {
                Log::error("RenderState::setMaterialTextures(): no texture unit %d in stage %d\n",
                           unit, stage);
                material->setUnitOverflowReported();
            }
        } else if (texture) {
            // A null selection skips this call, so the unit keeps whatever was bound there before.
            setTexture(stage, unit, texture);
        }
    });
}

// Works in two steps: the first switch answers from the view's buffers and the material alone, so
// those types resolve even without a render; the second needs the render.
Texture *RenderState::select_texture(int type, int num, const Material *m) const {
    Render *render = engine_globals.render;
    switch (type) {
    case Material::TEXTURE_IMAGE:
        return m->getTexture(num);
    case Material::TEXTURE_DEFERRED_DEPTH:
        return deferred.depth;
    case Material::TEXTURE_DEFERRED_COLOR:
        return deferred.color;
    case Material::TEXTURE_DEFERRED_NORMAL:
        return deferred.normal;
    case Material::TEXTURE_DEFERRED_PARALLAX:
        return deferred.parallax;
    case Material::TEXTURE_SCREEN_DEPTH:
        return screen.depth;
    case Material::TEXTURE_SCREEN_COLOR:
        return screen.color;
    case Material::TEXTURE_LIGHT_IMAGE:
        return m->getLightImage();
    case Material::TEXTURE_LIGHT_COLOR:
        return m->getLightColor();
    case Material::TEXTURE_LIGHT_DEPTH:
        return m->getLightDepth();
    }
    // The other types name the render's own textures.
    if (render == nullptr)
        return nullptr;
    switch (type) {
    case Material::TEXTURE_ALPHA_FADE:
        return render->getAlphaFadeTexture();
    case Material::TEXTURE_ENVIRONMENT:
        return render->getEnvironmentTexture();
    case Material::TEXTURE_DEFERRED_AMBIENT:
        // A missing ambient or light buffer is replaced, by white and black respectively, whereas
        // a missing depth, colour, normal or parallax buffer selects null.
        return deferred.ambient ? deferred.ambient : render->getWhiteTexture2D();
    case Material::TEXTURE_DEFERRED_LIGHT:
        return deferred.light ? deferred.light : render->getBlackTexture2D();
    case Material::TEXTURE_LIGHT_NOISE:
        return render->getLightNoiseTexture();
    case Material::TEXTURE_LIGHT_VCUBE:
        return render->getLightVCubeTexture();
    case Material::TEXTURE_REFLECTION_2D: {
        Texture *texture = m->getReflectionTexture2D();
        return texture ? texture : render->getBlackTexture2D();
    }
    case Material::TEXTURE_REFLECTION_CUBE: {
        Texture *texture = m->getReflectionTextureCube();
        // The fallback is a cube texture here and a 2D one above, so its kind matches the
        // reflection texture it replaces.
        return texture ? texture : render->getBlackTextureCube();
    }
    case Material::TEXTURE_PROCEDURAL: {
        Texture *texture = m->getProceduralTexture(num);
        // A procedural texture is selected only once the render reports it as rendered; before
        // that the binding yields null.
        return render->isProceduralRendered(texture) ? texture : nullptr;
    }
    }
    // Also reached by a type that neither switch lists.
    return nullptr;
}

void RenderState::setShaderParameterBool(int location, int value) {
    shader->setParameterBool(location, value);
}

void RenderState::setShaderParameterInt(int location, const int *value, int count) {
    shader->setParameterInt(location, value, count);
}

void RenderState::setShaderParameterInt(int location, int value) {
    shader->setParameterInt(location, &value, 1);
}

void RenderState::setShaderParameterIVec2(int location, int x, int y) {
    // The array lives only for this call, so the shader has to take the values before it returns.
    // The count is the number of components, here 2.
    const int value[2] = {x, y};
    shader->setParameterInt(location, value, 2);
}

void RenderState::setShaderParameterIVec3(int location, int x, int y, int z) {
    const int value[3] = {x, y, z};
    shader->setParameterInt(location, value, 3);
}

void RenderState::setShaderParameterIVec4(int location, int x, int y, int z, int w) {
    const int value[4] = {x, y, z, w};
    shader->setParameterInt(location, value, 4);
}

void RenderState::setShaderParameterFloat(int location, float value) {
    shader->setParameterFloat(location, &value, 1);
}

void RenderState::setShaderParameterVec2(int location, float x, float y) {
    const float value[2] = {x, y};
    shader->setParameterFloat(location, value, 2);
}

void RenderState::setShaderParameterVec3(int location, float x, float y, float z) {
    const float value[3] = {x, y, z};
    shader->setParameterFloat(location, value, 3);
}

void RenderState::setShaderParameterFloatArray(int location, const float *value, int size,
                                               int count) {
    shader->setParameterFloatArray(location, value, size, count);
}
