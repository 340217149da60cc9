// The probe's element holds its radii and its 27 coefficient values (x, y, z of each), always;
// its state the radii (3 float32) and the 27 values (float32), then the light's block.

#include "world/LightProb.h"

#include "corelib/Clamp.h"
#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "image/Image.h"
#include "math/Half.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, LightProb> light_prob_creator(Node::LIGHT_PROB);

constexpr int LIGHT_PROB_NUM_VALUES = LightProb::NUM_COEFFICIENTS * 3;
constexpr int LIGHT_PROB_IMAGE_SIZE = 32;

// The nine basis polynomials of a direction, in coefficient order, as the projection weighs
// them (the real SH basis with its constants; xy and yz with the sign the evaluation undoes).
void light_prob_basis(const vec3 &d, float *basis) {
    basis[0] = 0.282095f;
    basis[1] = 0.488603f * d.y;
    basis[2] = 0.488603f * d.z;
    basis[3] = 0.488603f * d.x;
    basis[4] = -1.092548f * d.x * d.y;
    basis[5] = -1.092548f * d.y * d.z;
    basis[6] = 1.092548f * d.x * d.z;
    basis[7] = 0.946176f * d.z * d.z - 0.315392f;
    basis[8] = 0.546274f * (d.x * d.x - d.y * d.y);
}

// The cosine-lobe convolution of each band (pi, 2 pi / 3, pi / 4) and the basis constants
// that the stored coefficients are premultiplied by.
constexpr float LIGHT_PROB_BAND[LightProb::NUM_COEFFICIENTS] = {3.141593f, 2.094395f, 2.094395f,
                                                                2.094395f, 0.785398f, 0.785398f,
                                                                0.785398f, 0.785398f, 0.785398f};
constexpr float LIGHT_PROB_CONSTANT[LightProb::NUM_COEFFICIENTS] = {
    0.282095f, 0.488603f, 0.488603f, 0.488603f, 1.092548f,
    1.092548f, 1.092548f, 0.315392f, 0.546274f};

// The direction through the centre of texel (u, v) of a face, u and v in [-1, 1].
vec3 light_prob_direction(int face, float u, float v) {
    return normalize(cubeTransform(face) * vec3(u, v, -1.0f));
}

// The colour of a texel: 8-bit channels over 255, half channels as floats, black otherwise.
vec3 light_prob_texel(const Image &image, int x, int y, int face) {
    Image::Pixel p = image.getCube(x, y, face);
    if (image.isUCharFormat())
        return vec3(float(p.i[0]), float(p.i[1]), float(p.i[2])) * 0.003921569f;
    if (image.isHalfFormat())
        return vec3(half_to_float(uint16_t(p.i[0])), half_to_float(uint16_t(p.i[1])),
                    half_to_float(uint16_t(p.i[2])));
    return vec3(0.0f);
}

} // namespace

LightProb::LightProb() : Light(LIGHT_PROB) {
    setShadow(0);
    setRadius(radius);
}

LightProb::LightProb(const vec4 &color, const vec3 &radius) : LightProb() {
    setColor(color);
    setRadius(radius);
}

void LightProb::setRadius(const vec3 &value) {
    set_ellipsoid(radius, value);
}

void LightProb::setCoefficients(const vec4 *values) {
    std::copy(values, values + NUM_COEFFICIENTS, coefficients);
}

/* Each texel's weight is its solid angle up to a constant (the face spans [-1, 1]^2 at
 * distance 1). The sums become integrals over the sphere through the total weight: 4 pi per
 * total weight, estimated as T / 0.282095 since the non-constant basis functions sum to zero
 * over the cube. Dividing the convolved irradiance by pi gives the diffuse colour, so a white
 * environment stores the constant term 1 and lights a point white. That is on purpose: white
 * in, white out (a scale of 4 pi / (6 T) would store about 1.856), and the render's environment
 * projection (EnvironmentProjection) normalises the same way, so probes and environment agree.
 */
int LightProb::setImageTexture(const Image &image) {
    if (image.isCombinedFormat() || image.isCompressedFormat()) {
        Log::error("LightProb::setImageTexture(): bad texture format %s\n", image.getFormatName());
        return 0;
    }
    if (image.getType() != Image::IMAGE_CUBE) {
        Log::error("LightProb::setImageTexture(): bad texture type %s\n", image.getTypeName());
        return 0;
    }
    double sums[NUM_COEFFICIENTS][3] = {};
    double total = 0.0;
    int width = image.getWidth(), height = image.getHeight();
    for (int face = 0; face < 6; face++) {
        for (int j = 0; j < height; j++) {
            for (int i = 0; i < width; i++) {
                float u = (i + 0.5f) * 2.0f / width - 1.0f;
                float v = (j + 0.5f) * 2.0f / height - 1.0f;
                float w = 1.0f / std::pow(u * u + v * v + 1.0f, 1.5f);
                vec3 color = light_prob_texel(image, i, j, face);
                float basis[NUM_COEFFICIENTS];
                light_prob_basis(light_prob_direction(face, u, -v), basis);
                for (int k = 0; k < NUM_COEFFICIENTS; k++) {
                    total += basis[k] * w;
                    for (int c = 0; c < 3; c++)
                        sums[k][c] += color[c] * (basis[k] * w) * LIGHT_PROB_BAND[k];
                }
            }
        }
    }
    double n = 4.0 * 0.282095 / total;
    for (int k = 0; k < NUM_COEFFICIENTS; k++) {
        for (int c = 0; c < 3; c++)
            coefficients[k][c] = float(sums[k][c] * n * LIGHT_PROB_CONSTANT[k]);
        coefficients[k].w = 0.0f;
    }
    return 1;
}

void LightProb::getImageTexture(Image &image) const {
    constexpr int size = LIGHT_PROB_IMAGE_SIZE;
    image.createCube(size, size, Image::IMAGE_FORMAT_RGBA16F, 1, 1);
    for (int face = 0; face < 6; face++) {
        for (int j = 0; j < size; j++) {
            for (int i = 0; i < size; i++) {
                float u = (i + 0.5f) * 2.0f / size - 1.0f;
                float v = -((j + 0.5f) * 2.0f / size - 1.0f);
                vec3 d = light_prob_direction(face, u, v);
                vec3 color = getColor(vec3(d.x, -d.y, d.z));
                image.setCube(i, j, face, float_to_half(color.x), float_to_half(color.y),
                              float_to_half(color.z), 0x3C00);
            }
        }
    }
}

vec3 LightProb::getColor(const vec3 &d) const {
    const vec4 *c = coefficients;
    float terms[NUM_COEFFICIENTS] = {1.0f,
                                     -d.y,
                                     d.z,
                                     d.x,
                                     d.x * d.y,
                                     d.y * d.z,
                                     d.x * d.z,
                                     3.0f * d.z * d.z - 1.0f,
                                     d.x * d.x - d.y * d.y};
    vec3 color(0.0f);
    for (int k = 0; k < NUM_COEFFICIENTS; k++)
        color += vec3(c[k]) * terms[k];
    return color;
}

float LightProb::addContribution(vec4 *accumulators, const vec3 &point) const {
    const mat4 &transform = getWorldTransform();
    vec3 v = transform.getColumn3(3) - point;
    float attenuation = getAttenuation();
    float s = attenuation < 1e-18f ? 1e9f : 1.0f / std::sqrt(attenuation);
    vec3 q(0.0f);
    for (int i = 0; i < 3; i++) {
        vec3 axis = normalize(transform.getColumn3(i));
        q += axis * (s * dot(v, axis) / radius[i]);
    }
    float w = clampRange(s * s - length2(q), 0.0f, 1.0f);
    float weight = w * w;
    const vec4 &color = Light::getColor();
    vec4 factor = vec4(color.x, color.y, color.z, 0.0f) * (getMultiplier() * weight);
    for (int k = 0; k < NUM_COEFFICIENTS; k++)
        accumulators[k] += coefficients[k] * factor;
    return weight;
}

void LightProb::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderLightProbHandler(this, 1.0f / 3.0f, vec4(vec3(Light::getColor()), 1.0f));
}

void LightProb::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderEllipse(radius, getWorldTransform(), Light::getColor());
    Light::renderVisualizer();
}

Node *LightProb::clone() const {
    LightProb *light = new LightProb(Light::getColor(), radius);
    light->setCoefficients(coefficients);
    copyLight(light);
    return light;
}

/******************************************************************************\
*
* Files and state
*
\******************************************************************************/

// A coefficient text of another length is reported by the reader; the values it lacks are 0.
// A radius or coefficient beyond the float range refuses the element.
int LightProb::loadWorld(const Xml *xml) {
    if (!is_finite_child(xml, "coefficients", "LightProb::loadWorld") ||
        !is_finite_child(xml, "radius", "LightProb::loadWorld"))
        return 0;
    vec3 read = radius;
    if (xml->isChild("radius") && !xml->getChild("radius")->getFloatArrayData(&read.x, 3))
        read = radius;
    setRadius(read);
    if (xml->isChild("coefficients")) {
        float values[LIGHT_PROB_NUM_VALUES] = {};
        xml->getChild("coefficients")->getFloatArrayData(values, LIGHT_PROB_NUM_VALUES);
        for (int k = 0; k < NUM_COEFFICIENTS; k++)
            coefficients[k] =
                vec4(values[3 * k], values[3 * k + 1], values[3 * k + 2], coefficients[k].w);
    }
    return Light::loadWorld(xml);
}

int LightProb::saveWorld(Xml *xml) const {
    float values[LIGHT_PROB_NUM_VALUES];
    for (int k = 0; k < NUM_COEFFICIENTS; k++) {
        for (int c = 0; c < 3; c++)
            values[3 * k + c] = coefficients[k][c];
    }
    xml->addChild("radius")->setFloatArrayData(&radius.x, 3);
    xml->addChild("coefficients")->setFloatArrayData(values, LIGHT_PROB_NUM_VALUES);
    return Light::saveWorld(xml);
}

int LightProb::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.v3(radius);
    for (const vec4 &coefficient : coefficients)
        out.v3(vec3(coefficient));
    return Light::saveState(stream);
}

int LightProb::restoreState(Stream &stream) {
    StateReader in(stream);
    vec3 saved_radius;
    vec3 saved[NUM_COEFFICIENTS];
    in.v3(saved_radius);
    for (vec3 &value : saved)
        in.v3(value);
    if (!in.ok) {
        Log::error("LightProb::restoreState(): unexpected end of stream\n");
        return 0;
    }
    setRadius(saved_radius);
    for (int k = 0; k < NUM_COEFFICIENTS; k++)
        coefficients[k] = vec4(saved[k], coefficients[k].w);
    return Light::restoreState(stream);
}
