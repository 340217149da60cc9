// The projected light's element holds its radius, fov and znear (always) and its texture name
// (when it has one); its state the radius, fov and znear (float32) and the texture name
// (string), then the light's block.

#include "world/LightProj.h"

#include "corelib/Clamp.h"
#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/MathLib.h"
#include "math/Projection.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, LightProj> light_proj_creator(Node::LIGHT_PROJ);

float light_proj_positive(float value) {
    return value > 0.0f ? value : 0.0f;
}

} // namespace

LightProj::LightProj() : Light(LIGHT_PROJ) {
    update_projection();
}

LightProj::LightProj(const vec4 &color, float radius, float fov, const char *name) : LightProj() {
    this->radius = light_proj_positive(radius);
    this->fov = clampRange(fov, 1.0f, 90.0f);
    znear = this->radius * 0.001f;
    update_projection();
    setColor(color);
    setImageTextureName(name);
}

void LightProj::setRadius(float value) {
    radius = light_proj_positive(value);
    update_projection();
}

void LightProj::setFov(float value) {
    fov = clampRange(value, 1.0f, 90.0f);
    update_projection();
}

void LightProj::setZNear(float value) {
    znear = light_proj_positive(value);
    update_projection();
}

// A near distance of 0, or one not below the radius, would make the projection singular or
// turn the frustum inside out, and an infinite radius fills it with NaN: the matrix and the
// box take a far distance in [1e-5, 1e9] and a near distance inside (0, far).
void LightProj::update_projection() {
    float far = clampRange(radius, 1e-5f, 1e9f);
    float near = std::min(std::max(znear, 1e-6f), far * 0.999f);
    projection = perspective(fov, 1.0f, near, far);
    float t = std::tan(fov * 0.5f * MATH_DEG2RAD);
    set_bounds(BoundBox(vec3(-t * far, -t * far, -far), vec3(t * far, t * far, -near)),
               BoundSphere(vec3(0.0f), radius));
}

Texture *LightProj::getTexture() {
    Render *render = engine_globals.render;
    return texture.get(render != nullptr ? render->getWhiteTexture2D() : nullptr);
}

void LightProj::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderFrustum(projection, getWorldTransform(), getColor());
    Light::renderVisualizer();
}

Node *LightProj::clone() const {
    LightProj *light = new LightProj(getColor(), radius, fov, getImageTextureName());
    light->setZNear(znear);
    copyLight(light);
    return light;
}

int LightProj::loadWorld(const Xml *xml) {
    for (const char *name : {"radius", "fov", "znear"}) {
        if (!is_finite_child(xml, name, "LightProj::loadWorld"))
            return 0;
    }
    if (xml->isChild("radius"))
        setRadius(xml->getChild("radius")->getFloatData());
    if (xml->isChild("fov"))
        setFov(xml->getChild("fov")->getFloatData());
    if (xml->isChild("znear"))
        setZNear(xml->getChild("znear")->getFloatData());
    if (xml->isChild("texture"))
        setImageTextureName(xml->getChild("texture")->getData().get());
    return Light::loadWorld(xml);
}

int LightProj::saveWorld(Xml *xml) const {
    xml->addChild("radius")->setFloatData(radius);
    xml->addChild("fov")->setFloatData(fov);
    xml->addChild("znear")->setFloatData(znear);
    if (getImageTextureName()[0] != '\0')
        xml->addChild("texture")->setData(getImageTextureName());
    return Light::saveWorld(xml);
}

int LightProj::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.f32(radius);
    out.f32(fov);
    out.f32(znear);
    out.text(getImageTextureName());
    return Light::saveState(stream);
}

int LightProj::restoreState(Stream &stream) {
    StateReader in(stream);
    float saved[3] = {};
    String saved_name;
    for (float &value : saved)
        in.f32(value);
    in.text(saved_name);
    if (!in.ok) {
        Log::error("LightProj::restoreState(): unexpected end of stream\n");
        return 0;
    }
    radius = light_proj_positive(saved[0]);
    fov = clampRange(saved[1], 1.0f, 90.0f);
    setZNear(saved[2]);
    setImageTextureName(saved_name.get());
    return Light::restoreState(stream);
}
