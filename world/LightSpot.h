/* LightSpot: a light that fills a sphere of its radius around the node (type 20).
 *
 * The radius keeps a value greater than 0 and stores 0 for anything else; the bounds (a box
 * and a sphere of the radius) follow every change. A spot light starts without shadows.
 */

#pragma once

#include "world/Light.h"

class LightSpot : public Light {
public:
    LightSpot();
    LightSpot(const vec4 &color, float radius);

    void setRadius(float radius);
    float getRadius() const { return radius; }

    void renderVisualizer() override;
    Node *clone() const override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

private:
    float radius = 1.0f;
};
