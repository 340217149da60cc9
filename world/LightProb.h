/* LightProb: a light probe, an ellipsoid of space that carries an irradiance environment as
 * nine spherical-harmonic coefficients, each an RGB colour (type 19).
 *
 * The coefficients are stored premultiplied by the basis normalisation constants, in the order
 * constant, y, z, x, xy, yz, xz, 3z^2 - 1, x^2 - y^2, so that evaluating them takes only the
 * polynomial terms. Only x, y and z of each travel in files and states; w is carried along.
 *
 * setImageTexture projects an uncompressed, unpacked cube image onto the coefficients (8-bit
 * and half-float channels are read; other formats count as black); getImageTexture renders the
 * coefficients into a 32 x 32 RGBA16F cube with alpha 1. A uniformly white cube lights a point
 * at the probe's centre white.
 *
 * A point inside the ellipsoid receives the coefficients weighted by (1 - d^2)^2, d its
 * normalised ellipsoid distance; a smaller attenuation widens the full-strength core.
 *
 * Rules of use: addContribution and getColor only read the probe and may run on render
 * workers; everything else on the main thread. A probe starts without shadows.
 */

#pragma once

#include "world/Light.h"

class Image;

class LightProb : public Light {
public:
    static constexpr int NUM_COEFFICIENTS = 9;

    LightProb();
    LightProb(const vec4 &color, const vec3 &radius);

    void setRadius(const vec3 &radius);
    const vec3 &getRadius() const { return radius; }
    void setCoefficients(const vec4 *values);
    const vec4 *getCoefficients() const { return coefficients; }

    // 1, or 0 after logging a bad type or format (the coefficients are then unchanged).
    int setImageTexture(const Image &image);
    void getImageTexture(Image &image) const;

    // Adds the coefficients times the colour, multiplier and weight at a world point to the
    // nine accumulators; returns the weight.
    float addContribution(vec4 *accumulators, const vec3 &point) const;
    // The stored environment in a direction.
    vec3 getColor(const vec3 &direction) const;
    using Light::getColor;

    void renderHandler() override;
    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    vec3 radius = vec3(1.0f);
    vec4 coefficients[NUM_COEFFICIENTS] = {};
};
