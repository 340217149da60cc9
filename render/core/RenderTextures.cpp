// The built-in textures of the render object: the class textures, the generated lookup and
// noise textures, the colour-correction table, the mipmap textures and the empty deferred and
// shadow textures. They live until the built-in resources go (destroy_builtins), and so does
// the occluder view's texture (RenderFrameView.cpp).

#include "render/core/Render.h"

#include "image/Image.h"
#include "math/MathLib.h"
#include "math/Random.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderManagedTexture.h"
#include "render/core/RenderManager.h"
#include "render/core/RenderState.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureRender.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr int TEXTURES_POINT = Texture::FILTER_POINT;
constexpr int TEXTURES_POINT_CLAMP =
    Texture::FILTER_POINT | Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;
// Bilinear filtering at anisotropy level 1 (the flag 0x8000).
constexpr int TEXTURES_MIPMAP_FLAGS = Texture::FILTER_BILINEAR | 0x8000;

constexpr int TEXTURES_CLASS_SIZE = 4;
constexpr int TEXTURES_ALPHA_FADE_SIZE = 64;
// Values 0 to 254 in 64 buckets of four; a bucket takes a value while it holds at most 64.
constexpr int TEXTURES_ALPHA_FADE_BUCKETS = 64;
constexpr int TEXTURES_ALPHA_FADE_BUCKET_LIMIT = 64;
constexpr int TEXTURES_ENVIRONMENT_SIZE = 32;
constexpr int TEXTURES_NOISE_SIZE = 16;
constexpr int TEXTURES_VCUBE_SIZE = 128;
constexpr int TEXTURES_COLOR_SIZE = 32;
constexpr int TEXTURES_EMPTY_SIZE = 4;

// The light passes of the material pass numbering that sample shadow maps.
constexpr int TEXTURES_PASS_LIGHT_OMNI = 8;
constexpr int TEXTURES_PASS_LIGHT_PROJ = 9;
constexpr int TEXTURES_PASS_LIGHT_WORLD = 10;

// The colour of each of the first twelve mipmap levels; further levels stay black.
constexpr unsigned char TEXTURES_MIPMAP_COLORS[12][3] = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255},
    {127, 0, 0}, {0, 127, 0}, {0, 0, 127}, {127, 127, 0}, {127, 0, 127}, {0, 127, 127},
};

// The column and row of each cube face in the 3 x 2 atlas of the lookup without arrays, and the
// border kept on each side of a cell (4 of 127 texels).
constexpr int TEXTURES_VCUBE_COLUMN[6] = {1, 1, 2, 0, 0, 2};
constexpr int TEXTURES_VCUBE_ROW[6] = {0, 1, 1, 1, 0, 0};
constexpr float TEXTURES_VCUBE_SCALE = 0.9370078f;
constexpr float TEXTURES_VCUBE_BORDER = 0.031496062f;

RenderManager *textures_manager() {
    return engine_globals.render_manager;
}

unsigned char textures_byte(float value) {
    return static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f));
}

void textures_fill_class(Image &image, int value, Texture *&texture, int flags) {
    std::memset(image.getPixels(), value, image.getSize());
    if (texture == nullptr)
        texture = textures_manager()->createTexture(image, flags);
}

/* value^power through the fast base-2 logarithm and exponent. Zero stays zero: the fast
 * logarithm holds only for positive normal numbers, and the exponent of a result below the
 * smallest normal float would wrap into a large or negative one.
 */
float textures_gamma(float value, float power) {
    if (value <= 0.0f)
        return 0.0f;
    float exponent = fast_log2(value) * power;
    if (exponent < -126.0f)
        return 0.0f;
    return fast_exp2(std::min(exponent, 127.0f));
}

/* Brightness and contrast shape a tone curve, saturation moves each channel away from the
 * luminance, and gamma raises the result; the curve and the gamma step are left out where they
 * change nothing.
 */
struct TexturesColorCorrection {
    // The colour settings; brightness and contrast act at 0.85 of their value.
    explicit TexturesColorCorrection(const RenderSettings &settings)
        : brightness(settings.color_brightness * 0.85f), saturation(settings.color_saturation),
          gamma(1.0f / settings.color_gamma) {
        float contrast = settings.color_contrast * 0.85f;
        power = contrast < 0.0f ? contrast + 1.0f : 1.0f / (1.0f - contrast);
        use_curve = !(std::fabs(brightness) < 1e-6f && std::fabs(contrast) < 1e-6f);
        use_gamma = !(std::fabs(gamma - 1.0f) < 1e-6f);
    }

    float curve(float t) const {
        float e = brightness < 0.0f ? t * (1.0f + brightness) : t + brightness * (1.0f - t);
        if (e < 0.0f)
            return 0.0f;
        if (e < 0.5f)
            return 0.5f * std::pow(2.0f * e, power);
        if (1.0f - e < 0.0f)
            return 1.0f;
        return 1.0f - 0.5f * std::pow(2.0f * (1.0f - e), power);
    }

    // The corrected colour, each channel at least 0.
    void apply(const float (&in)[3], float (&out)[3]) const {
        float t[3];
        for (int i = 0; i < 3; i++)
            t[i] = use_curve ? curve(in[i]) : in[i];
        float luminance = 0.3f * t[0] + 0.59f * t[1] + 0.11f * t[2];
        for (int i = 0; i < 3; i++) {
            out[i] = std::max(luminance + (t[i] - luminance) * saturation, 0.0f);
            if (use_gamma)
                out[i] = textures_gamma(out[i], gamma);
        }
    }

    float brightness;
    float saturation;
    float gamma;
    float power;
    bool use_curve;
    bool use_gamma;
};

} // namespace

/******************************************************************************\
*
* Class textures
*
\******************************************************************************/

void Render::createClassTextures() {
    if (textures_manager() == nullptr)
        return;
    Image image_2d, image_cube;
    image_2d.create2D(TEXTURES_CLASS_SIZE, TEXTURES_CLASS_SIZE, Image::IMAGE_FORMAT_RGBA8);
    image_cube.createCube(TEXTURES_CLASS_SIZE, TEXTURES_CLASS_SIZE, Image::IMAGE_FORMAT_RGBA8);
    textures_fill_class(image_2d, 0, black_texture_2d, TEXTURES_POINT);
    textures_fill_class(image_cube, 0, black_texture_cube, TEXTURES_POINT_CLAMP);
    textures_fill_class(image_2d, 255, white_texture_2d, TEXTURES_POINT);
    textures_fill_class(image_cube, 255, white_texture_cube, TEXTURES_POINT_CLAMP);
    std::memset(image_2d.getPixels(), 127, image_2d.getSize());
    image_2d.set(3, 255);
    if (gray_texture_2d == nullptr)
        gray_texture_2d = textures_manager()->createTexture(image_2d, TEXTURES_POINT);
}

/******************************************************************************\
*
* Generated textures
*
\******************************************************************************/

/* Each 8 x 8 block receives one value per pass (a, b), so a threshold against the texture fades
 * a block in pixel by pixel; the bucket counters spread the values evenly over the range.
 */
Texture *Render::getAlphaFadeTexture() {
    if (alpha_fade_texture)
        return alpha_fade_texture;
    Image image;
    image.create2D(TEXTURES_ALPHA_FADE_SIZE, TEXTURES_ALPHA_FADE_SIZE, Image::IMAGE_FORMAT_R8);
    unsigned char *pixels = image.getPixels();
    Random random(0);
    int buckets[TEXTURES_ALPHA_FADE_BUCKETS] = {};
    for (int a = 0; a < 8; a++) {
        for (int b = 0; b < 8; b++) {
            for (int y = 0; y < TEXTURES_ALPHA_FADE_SIZE; y += 8) {
                for (int x = 0; x < TEXTURES_ALPHA_FADE_SIZE; x += 8) {
                    int value = random.getInt(0, 255);
                    while (buckets[value / 4] > TEXTURES_ALPHA_FADE_BUCKET_LIMIT)
                        value = random.getInt(0, 255);
                    buckets[value / 4]++;
                    pixels[(y + a) * TEXTURES_ALPHA_FADE_SIZE + x + b] =
                        static_cast<unsigned char>(value);
                }
            }
        }
    }
    alpha_fade_texture = createAlphaFadeTexture(image);
    return alpha_fade_texture;
}

// The second-order spherical harmonics of the scaled coefficients, per texel direction.
void Render::make_environment_image(Image &image) const {
    constexpr int size = TEXTURES_ENVIRONMENT_SIZE;
    image.createCube(size, size, Image::IMAGE_FORMAT_RGBA8);
    const vec4 *c = environment_scaled;
    for (int face = 0; face < 6; face++) {
        const mat4 transform = cubeTransform(face);
        unsigned char *pixels = image.getPixels(face, 0);
        for (int j = 0; j < size; j++) {
            for (int k = 0; k < size; k++) {
                float x = (float(k) + 0.5f) * 2.0f / size - 1.0f;
                float y = -((float(j) + 0.5f) * 2.0f / size - 1.0f);
                vec3 d = normalize(transform * vec3(x, y, -1.0f));
                vec4 color = c[0] + c[1] * d.y + c[2] * d.z + c[3] * d.x + c[4] * (-d.x * d.y) +
                             c[5] * (-d.y * d.z) + c[6] * (d.x * d.z) +
                             c[7] * (3.0f * d.z * d.z - 1.0f) + c[8] * (d.x * d.x - d.y * d.y);
                unsigned char *texel = pixels + (j * size + k) * 4;
                for (int channel = 0; channel < 3; channel++)
                    texel[channel] = textures_byte(std::clamp(color[channel], 0.0f, 1.0f) * 255.0f);
                texel[3] = 255;
            }
        }
    }
}

Texture *Render::getEnvironmentTexture() {
    if (environment_texture && !environment_changed)
        return environment_texture;
    environment_changed = 0;
    Image image;
    make_environment_image(image);
    if (environment_texture)
        environment_texture->setImage(image);
    else
        environment_texture = createEnvironmentTexture(image);
    return environment_texture;
}

/* Each texel holds two jittered points of the unit disc, stratified in radius (eight rings)
 * and in angle by the parity of the slice.
 */
Texture *Render::getLightNoiseTexture() {
    if (getTexture3D() == 0 || getShaders() != 2)
        return nullptr;
    if (light_noise_texture)
        return light_noise_texture;
    constexpr int size = TEXTURES_NOISE_SIZE;
    constexpr float turn = 6.2831853f;
    auto disc = [](float t) { return textures_byte((t + 1.0f) * 127.5f); };
    Image image;
    image.create3D(size, size, size, Image::IMAGE_FORMAT_RGBA8);
    unsigned char *pixels = image.getPixels();
    Random random(13);
    for (int z = 0; z < size; z++) {
        float parity = float(z % 2) * 2.0f;
        float angle_0 = (parity + 0.5f) / 4.0f;
        float angle_1 = (parity + 1.5f) / 4.0f;
        for (int x = 0; x < size; x++) {
            for (int y = 0; y < size; y++) {
                int r0 = random.getInt(0, 8);
                int r1 = random.getInt(0, 8);
                int r2 = random.getInt(-512, 512);
                int r3 = random.getInt(-512, 512);
                int r4 = random.getInt(-512, 512);
                int r5 = random.getInt(-512, 512);
                float u = std::sqrt((float(r0) + 0.5f) / 8.0f + float(r2) / 8192.0f);
                float v = std::sqrt((float(r1) + 0.5f) / 8.0f + float(r4) / 8192.0f);
                float a0 = (angle_0 + float(r3) / 4096.0f) * turn;
                float a1 = (angle_1 + float(r5) / 4096.0f) * turn;
                unsigned char *texel = pixels + ((z * size + y) * size + x) * 4;
                texel[0] = disc(std::cos(a0) * u);
                texel[1] = disc(std::sin(a0) * u);
                texel[2] = disc(std::cos(a1) * v);
                texel[3] = disc(std::sin(a1) * v);
            }
        }
    }
    light_noise_texture = createLightNoiseTexture(image);
    return light_noise_texture;
}

/* With texture arrays the shadow maps of omni lights are six layers: a texel holds its face
 * coordinates and the face. Without, they are one 3 x 2 atlas and a texel holds its atlas
 * coordinates.
 */
Texture *Render::getLightVCubeTexture() {
    if (light_vcube_texture)
        return light_vcube_texture;
    constexpr int size = TEXTURES_VCUBE_SIZE;
    constexpr int last = size - 1;
    int arrays = getTextureArray();
    Image image;
    image.createCube(size, size, arrays ? Image::IMAGE_FORMAT_RGBA16 : Image::IMAGE_FORMAT_RG16);
    for (int face = 0; face < 6; face++) {
        for (int y = 0; y < size; y++) {
            for (int x = 0; x < size; x++) {
                if (arrays) {
                    image.setCube(x, y, face, x * 65535 / last, y * 65535 / last, face, 0);
                    continue;
                }
                float u = float(x) / last * TEXTURES_VCUBE_SCALE +
                          float(TEXTURES_VCUBE_COLUMN[face]) + TEXTURES_VCUBE_BORDER;
                float v = float(y) / last * TEXTURES_VCUBE_SCALE + float(TEXTURES_VCUBE_ROW[face]) +
                          TEXTURES_VCUBE_BORDER;
                image.setCube(x, y, face, int(std::floor(u * 65535.0f / 3.0f)),
                              int(std::floor(v * 65535.0f / 2.0f)), 0, 0);
            }
        }
    }
    light_vcube_texture = createLightVCubeTexture(image);
    return light_vcube_texture;
}

/******************************************************************************\
*
* Colour correction
*
\******************************************************************************/

// A colour image, when there is one, maps the corrected colour.
void Render::make_color_image(Image &image) const {
    constexpr int size = TEXTURES_COLOR_SIZE;
    const TexturesColorCorrection correction(settings);
    image.create3D(size, size, size, Image::IMAGE_FORMAT_RGBA8);
    unsigned char *texel = image.getPixels();
    for (int z = 0; z < size; z++) {
        for (int y = 0; y < size; y++) {
            for (int x = 0; x < size; x++, texel += 4) {
                const float in[3] = {float(x) / (size - 1), float(y) / (size - 1),
                                     float(z) / (size - 1)};
                float out[3];
                correction.apply(in, out);
                if (color_image) {
                    Image::Pixel p = color_image->get3D(
                        std::min(out[0], 1.0f), std::min(out[1], 1.0f), std::min(out[2], 1.0f));
                    for (int i = 0; i < 3; i++)
                        texel[i] = static_cast<unsigned char>(p.i[i]);
                } else {
                    for (int i = 0; i < 3; i++)
                        texel[i] = textures_byte(out[i] * 255.0f);
                }
                texel[3] = 255;
            }
        }
    }
}

Texture *Render::getColorTexture() {
    if (getTexture3D() == 0)
        return nullptr;
    if (settings.color_brightness == 0.0f && settings.color_contrast == 0.0f &&
        settings.color_saturation == 1.0f && settings.color_gamma == 1.0f && color_image == nullptr)
        return nullptr;
    if (color_texture && !color_changed)
        return color_texture;
    color_changed = 0;
    Image image;
    make_color_image(image);
    if (color_texture)
        color_texture->setImage(image);
    else
        color_texture = createColorTexture(image);
    return color_texture;
}

/******************************************************************************\
*
* Lens
*
\******************************************************************************/

// The handle resolves under its own lock and keeps a texture it gave for the rest of the frame.
Texture *Render::getHDRLensTexture() {
    return hdr_lens_texture.getForce();
}

/******************************************************************************\
*
* Mipmap textures
*
\******************************************************************************/

Texture *Render::getMipmapTexture(int width, int height) {
    for (Texture *texture : mipmap_textures) {
        if (texture->getWidth() == width && texture->getHeight() == height)
            return texture;
    }
    if (textures_manager() == nullptr || width < 1 || height < 1)
        return nullptr;
    Image image;
    int levels = std::bit_width(unsigned(std::max(width, height)));
    if (!image.create2D(width, height, Image::IMAGE_FORMAT_RGBA8, levels))
        return nullptr;
    for (int level = 0; level < std::min(levels, 12); level++) {
        unsigned char *texel = image.getPixels(level);
        unsigned char *end = texel + image.getMipmapSize(level);
        for (; texel < end; texel += 4) {
            std::memcpy(texel, TEXTURES_MIPMAP_COLORS[level], 3);
            texel[3] = 255;
        }
    }
    Texture *texture = textures_manager()->createTexture(image, TEXTURES_MIPMAP_FLAGS);
    if (texture)
        mipmap_textures.append(texture);
    return texture;
}

/******************************************************************************\
*
* Empty deferred and shadow textures
*
\******************************************************************************/

// The render state's defaults and the buffer mask of colour target 0 are put back after.
void Render::clear_empty_texture(TextureRender *target, Texture *texture, int depth, int faces,
                                 const vec4 &color) {
    if (target == nullptr)
        return;
    int mask = state->getBufferMask(0);
    int clear_mask = depth ? RenderState::BUFFER_DEPTH : RenderState::BUFFER_COLOR;
    if (depth)
        target->setDepthTexture(texture);
    else
        target->setColorTexture(0, texture);
    for (int face = 0; face < faces; face++) {
        if (faces > 1)
            target->setLayer(face);
        target->enable();
        state->setBufferMask(0, clear_mask);
        state->clear(clear_mask, &color, 1.0f, 0);
        target->flush();
        target->disable();
    }
    // The pooled target must not keep naming a texture that it does not own.
    if (depth)
        target->setDepthTexture(nullptr);
    else
        target->setColorTexture(0, nullptr);
    releaseTextureRender(target);
    state->restore();
    state->setBufferMask(0, mask);
}

Texture *Render::getEmptyDeferredTexture() {
    if (empty_deferred_texture == nullptr) {
        empty_deferred_texture = createTextureDeferred(TEXTURES_EMPTY_SIZE, TEXTURES_EMPTY_SIZE);
        if (empty_deferred_texture)
            clear_empty_texture(getTextureRenderDeferred(TEXTURES_EMPTY_SIZE, TEXTURES_EMPTY_SIZE),
                                empty_deferred_texture, 0, 1, vec4(0.0f));
    }
    return empty_deferred_texture;
}

Texture *Render::getEmptyShadowDepth2D() {
    if (empty_shadow_depth_2d == nullptr) {
        empty_shadow_depth_2d = createTextureShadowDepthProj(TEXTURES_EMPTY_SIZE);
        if (empty_shadow_depth_2d && hasDepthTextures())
            clear_empty_texture(getTextureRenderShadowDepthProj(empty_shadow_depth_2d),
                                empty_shadow_depth_2d, 1, 1, vec4(0.0f));
    }
    return empty_shadow_depth_2d;
}

Texture *Render::getEmptyShadowDepthCube() {
    if (getTextureArray() == 0)
        return getEmptyShadowDepth2D();
    if (empty_shadow_depth_cube == nullptr) {
        empty_shadow_depth_cube = createTextureShadowDepthOmni(TEXTURES_EMPTY_SIZE);
        if (empty_shadow_depth_cube && hasDepthTextures())
            clear_empty_texture(getTextureRenderShadowDepthOmni(empty_shadow_depth_cube),
                                empty_shadow_depth_cube, 1, 6, vec4(0.0f));
    }
    return empty_shadow_depth_cube;
}

Texture *Render::getEmptyShadowColor2D() {
    if (empty_shadow_color_2d == nullptr) {
        empty_shadow_color_2d = createTextureShadowColorProj(TEXTURES_EMPTY_SIZE);
        if (empty_shadow_color_2d && hasDepthTextures())
            clear_empty_texture(getTextureRenderShadowColorProj(empty_shadow_color_2d),
                                empty_shadow_color_2d, 0, 1, vec4(1.0f));
    }
    return empty_shadow_color_2d;
}

Texture *Render::getEmptyShadowColorCube() {
    if (empty_shadow_color_cube == nullptr) {
        empty_shadow_color_cube = createTextureShadowColorOmni(TEXTURES_EMPTY_SIZE);
        if (empty_shadow_color_cube && hasDepthTextures())
            clear_empty_texture(getTextureRenderShadowColorOmni(empty_shadow_color_cube),
                                empty_shadow_color_cube, 0, 6, vec4(1.0f));
    }
    return empty_shadow_color_cube;
}

Texture *Render::getEmptyShadowDepthTexture(int pass) {
    if (pass == TEXTURES_PASS_LIGHT_OMNI)
        return getEmptyShadowDepthCube();
    if (pass == TEXTURES_PASS_LIGHT_PROJ || pass == TEXTURES_PASS_LIGHT_WORLD)
        return getEmptyShadowDepth2D();
    return nullptr;
}

Texture *Render::getEmptyShadowColorTexture(int pass) {
    if (pass == TEXTURES_PASS_LIGHT_OMNI)
        return getEmptyShadowColorCube();
    if (pass == TEXTURES_PASS_LIGHT_PROJ || pass == TEXTURES_PASS_LIGHT_WORLD)
        return getEmptyShadowColor2D();
    return nullptr;
}

/******************************************************************************\
*
* Deletion
*
\******************************************************************************/

void Render::destroy_builtins(int release) {
    auto destroy = [release](Texture *&texture) {
        if (texture && release)
            texture->destroy();
        delete texture;
        texture = nullptr;
    };
    if (empty_shadow_depth_cube == empty_shadow_depth_2d)
        empty_shadow_depth_cube = nullptr;
    for (Texture **texture :
         {&black_texture_2d, &black_texture_cube, &white_texture_2d, &white_texture_cube,
          &gray_texture_2d, &alpha_fade_texture, &environment_texture, &light_noise_texture,
          &light_vcube_texture, &color_texture, &empty_deferred_texture, &empty_shadow_depth_2d,
          &empty_shadow_depth_cube, &empty_shadow_color_2d, &empty_shadow_color_cube,
          &occluder_texture})
        destroy(*texture);
    for (Texture *&texture : mipmap_textures)
        destroy(texture);
    mipmap_textures.clear();
}
