// The omni light's element holds its radii (always), its texture name (when it has one) and
// its shadow mask (when not 63); its state the radii (3 float32), the texture name (string)
// and the shadow mask (int32), then the light's block.

#include "world/LightOmni.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

#include <algorithm>

namespace {

FactoryCreator<Node, LightOmni> light_omni_creator(Node::LIGHT_OMNI);

} // namespace

LightOmni::LightOmni() : Light(LIGHT_OMNI) {
    // Sends the default radii through the setter so that the bounds match them from the start; the
    // member initialiser alone would leave the bounds unset.
    setRadius(radius);
}

LightOmni::LightOmni(const vec4 &color, const vec3 &radius, const char *name) : LightOmni() {
    setColor(color);
    setRadius(radius);
    setImageTextureName(name);
}

void LightOmni::setRadius(const vec3 &value) {
    set_ellipsoid(radius, value);
}

Texture *LightOmni::getTexture() {
    Render *render = engine_globals.render;
    // The white cube is only the fallback, and without a render core the fallback is null.
    return texture.get(render != nullptr ? render->getWhiteTextureCube() : nullptr);
}

void LightOmni::renderVisualizer() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderEllipse(radius, getWorldTransform(), getColor());
    // The ellipsoid is drawn for any omni light, while the base adds its arrows only when the
    // shadow flag is set.
    Light::renderVisualizer();
}

Node *LightOmni::clone() const {
    LightOmni *light = new LightOmni(getColor(), radius, getImageTextureName());
    // copyLight knows only the values of Light, so the mask has to be carried over here, as the
    // constructor does for the radii and the texture name.
    light->setShadowMask(shadow_mask);
    copyLight(light);
    return light;
}

// The bounds are refreshed from the current radii even without a radius key.
int LightOmni::loadWorld(const Xml *xml) {
    // Tested before anything is assigned, so a refused radius leaves the light as it was.
    if (!is_finite_child(xml, "radius", "LightOmni::loadWorld"))
        return 0;
    vec3 read = radius;
    // A radius without exactly three numbers is ignored; the reset drops any components the failed
    // read may have written.
    if (xml->isChild("radius") && !xml->getChild("radius")->getFloatArrayData(&read.x, 3))
        read = radius;
    setRadius(read);
    if (xml->isChild("texture"))
        setImageTextureName(xml->getChild("texture")->getData().get());
    if (xml->isChild("shadow_mask"))
        setShadowMask(xml->getChild("shadow_mask")->getIntData());
    return Light::loadWorld(xml);
}

int LightOmni::saveWorld(Xml *xml) const {
    xml->addChild("radius")->setFloatArrayData(&radius.x, 3);
    if (getImageTextureName()[0] != '\0')
        xml->addChild("texture")->setData(getImageTextureName());
    // Bit 0 stands for face 0, so a mask of 62, with that face off, is written, while 63 is left
    // to the default of a new light.
    if (shadow_mask != 63)
        xml->addChild("shadow_mask")->setIntData(shadow_mask);
    return Light::saveWorld(xml);
}

int LightOmni::saveState(Stream &stream) const {
    StateWriter out(stream);
    // The stream carries no keys, so restoreState must read these three values in the same order
    // and widths.
    out.v3(radius);
    out.text(getImageTextureName());
    out.i32(shadow_mask);
    return Light::saveState(stream);
}

int LightOmni::restoreState(Stream &stream) {
    StateReader in(stream);
    vec3 saved_radius;
    String saved_name;
    int saved_mask = 0;
    in.v3(saved_radius);
    in.text(saved_name);
    in.i32(saved_mask);
    // The values wait in locals until all three have arrived, so a short stream changes nothing
    // here.
    if (!in.ok) {
        Log::error("LightOmni::restoreState(): unexpected end of stream\n");
        return 0;
    }
    // The setter rebuilds the bounds, which are not part of the saved state.
    setRadius(saved_radius);
    setImageTextureName(saved_name.get());
    setShadowMask(saved_mask);
    // The base reads on from the same stream, so this block must have been consumed exactly.
    return Light::restoreState(stream);
}
