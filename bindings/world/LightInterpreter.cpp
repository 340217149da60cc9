// The light script module: Light and its five kinds in their registration order, and the
// wrappers that move a probe's coefficients between the probe and script arrays.

#include "bindings/world/LightInterpreter.h"

#include "bindings/world/NodeClassTable.h"
#include "bindings/world/ScriptArrays.h"
#include "math/Vec4.h"
#include "world/LightOmni.h"
#include "world/LightProb.h"
#include "world/LightProj.h"
#include "world/LightSpot.h"
#include "world/LightWorld.h"

namespace {

// Both setter overloads hand this one name to coefficientArray, matching the single script name,
// setCoefficients, that they share.
const char *const SET_COEFFICIENTS = "light_prob_set_coefficients";

// Works through a local copy: all nine elements are read from the script array before the probe is
// touched, so an array that is refused leaves the old coefficients in place.
void light_prob_set_coefficients(LightProb *probe, int array) {
    // Scripts hold vec3 elements while the probe takes vec4, so readCoefficients converts each of
    // the nine on the way in.
    vec4 coefficients[9];
    readCoefficients(coefficientArray(array, SET_COEFFICIENTS), coefficients);
    probe->setCoefficients(coefficients);
}

// a + (b - a) * k per component; k is not clamped, so it may extrapolate.
void light_prob_set_coefficients(LightProb *probe, int first, int second, float k) {
    // Both arrays are fetched before either is converted, so a wrong second array is found before
    // any work on the first. Passing the same array twice is allowed: b - a is then zero, and any
    // finite k gives back that array's values.
    const Vector<Variable> &a_values = coefficientArray(first, SET_COEFFICIENTS);
    const Vector<Variable> &b_values = coefficientArray(second, SET_COEFFICIENTS);
    vec4 a[9], b[9];
    readCoefficients(a_values, a);
    readCoefficients(b_values, b);
    // Mixes in place: a[i] depends on no other element, so overwriting it is harmless to later
    // turns. With a = 2 and b = 6, k = 0.25 gives 2 + 4 * 0.25 = 3, k = 0 gives 2, k = 1 gives 6,
    // and k = 1.5 runs past b to 8.
    for (int i = 0; i < 9; i++)
        a[i] = a[i] + (b[i] - a[i]) * k;
    // The probe is written once, with the finished mix, and never holds the plain first set on the
    // way.
    probe->setCoefficients(a);
}

// Elements past the ninth, and objects the array held, are released.
void light_prob_get_coefficients(LightProb *probe, int array) {
    // Nothing is returned to the script: the result arrives in the array it passed, whose earlier
    // contents are replaced.
    fillCoefficients(array, probe->getCoefficients());
}

// The first eighteen of Light's 47 rows, ahead of the 20 from shadowRows and the 9 from
// distanceRows. All three functions fill the same table, so the order in which the constructor
// calls them is part of the registration order.
void lightRows(ExternClass<Light> *table) {
    const auto finite = ExternCheck::finite();
    table->addFunction("setLightMask", &Light::setLightMask);
    table->addFunction("getLightMask", &Light::getLightMask);
    table->addFunction("setViewportMask", &Light::setViewportMask);
    table->addFunction("getViewportMask", &Light::getViewportMask);
    table->addFunction("setDeferred", &Light::setDeferred);
    table->addFunction("isDeferred", &Light::isDeferred);
    table->addFunction("setColor", &Light::setColor, nullptr, finite);
    table->addFunction("getColor", &Light::getColor);
    table->addFunction("setMultiplier", &Light::setMultiplier, nullptr, finite);
    table->addFunction("getMultiplier", &Light::getMultiplier);
    table->addFunction("setAttenuation", &Light::setAttenuation);
    table->addFunction("getAttenuation", &Light::getAttenuation);
    table->addFunction("setDiffuseScale", &Light::setDiffuseScale);
    table->addFunction("getDiffuseScale", &Light::getDiffuseScale);
    table->addFunction("setSpecularScale", &Light::setSpecularScale);
    table->addFunction("getSpecularScale", &Light::getSpecularScale);
    table->addFunction("setSpecularPower", &Light::setSpecularPower);
    table->addFunction("getSpecularPower", &Light::getSpecularPower);
}

// Shadow and translucent settings sit on Light itself, so a script can set them through a plain
// Light without knowing the kind.
void shadowRows(ExternClass<Light> *table) {
    table->addFunction("setShadow", &Light::setShadow);
    table->addFunction("getShadow", &Light::getShadow);
    table->addFunction("setTranslucent", &Light::setTranslucent);
    table->addFunction("getTranslucent", &Light::getTranslucent);
    table->addFunction("setShadowSize", &Light::setShadowSize);
    table->addFunction("getShadowSize", &Light::getShadowSize);
    table->addFunction("setTranslucentSize", &Light::setTranslucentSize);
    table->addFunction("getTranslucentSize", &Light::getTranslucentSize);
    // The single checked row here, so its check is made in place and not kept in a local as in the
    // neighbouring functions.
    table->addFunction("setShadowOffset", &Light::setShadowOffset, nullptr, ExternCheck::finite());
    table->addFunction("getShadowOffset", &Light::getShadowOffset);
    table->addFunction("setShadowAmbient", &Light::setShadowAmbient);
    table->addFunction("getShadowAmbient", &Light::getShadowAmbient);
    table->addFunction("setShadowBias", &Light::setShadowBias);
    table->addFunction("getShadowBias", &Light::getShadowBias);
    table->addFunction("setShadowSlope", &Light::setShadowSlope);
    table->addFunction("getShadowSlope", &Light::getShadowSlope);
    table->addFunction("setShadowSoftness", &Light::setShadowSoftness);
    table->addFunction("getShadowSoftness", &Light::getShadowSoftness);
    table->addFunction("setTranslucentBias", &Light::setTranslucentBias);
    table->addFunction("getTranslucentBias", &Light::getTranslucentBias);
}

// Closes Light's own rows. The four distance setters share one finite check, which is there to
// keep NaN and infinity out of the distances.
void distanceRows(ExternClass<Light> *table) {
    const auto finite = ExternCheck::finite();
    table->addFunction("setDeferredDistance", &Light::setDeferredDistance, nullptr, finite);
    table->addFunction("getDeferredDistance", &Light::getDeferredDistance);
    table->addFunction("setVisibleDistance", &Light::setVisibleDistance, nullptr, finite);
    table->addFunction("getVisibleDistance", &Light::getVisibleDistance);
    table->addFunction("setShadowDistance", &Light::setShadowDistance, nullptr, finite);
    table->addFunction("getShadowDistance", &Light::getShadowDistance);
    table->addFunction("setFadeDistance", &Light::setFadeDistance, nullptr, finite);
    table->addFunction("getFadeDistance", &Light::getFadeDistance);
    // Typed as Light for callers that hold the abstract class. Each kind registers its own clone,
    // which hides this one because own rows precede copied base rows.
    table->addFunction("clone", &nodeCloneAs<Light>);
}

void lightProbRows(ExternClass<LightProb> *table) {
    // The second argument is a vec3, as it is for LightOmni, while LightSpot and LightProj take a
    // single float in that place.
    table->addConstructor<const vec4 &, const vec3 &>(nullptr, ExternCheck::finite());
    table->addFunction("setRadius", &LightProb::setRadius, nullptr, ExternCheck::finite());
    table->addFunction("getRadius", &LightProb::getRadius);
    // The text "[]" marks the script argument as an array, which reaches the wrapper as an int.
    // The probe is the object the row is called on and has no place in the text.
    table->addFunction("setCoefficients",
                       static_cast<void (*)(LightProb *, int)>(&light_prob_set_coefficients), "[]");
    // Three script arguments against one in the row above, so the count picks the overload. The
    // text marks the first two as arrays and leaves k, the third, as a plain required number.
    table->addFunction(
        "setCoefficients",
        static_cast<void (*)(LightProb *, int, int, float)>(&light_prob_set_coefficients), "[],[]");
    // The array is an argument here too, because the wrapper fills it in place of returning one.
    table->addFunction("getCoefficients", &light_prob_get_coefficients, "[]");
    table->addFunction("setImageTexture", &LightProb::setImageTexture, nullptr,
                       ExternCheck::object(1, "image"));
    // The getter also takes an image from the script, the one to be filled, so it needs the same
    // object check as the setter.
    table->addFunction("getImageTexture", &LightProb::getImageTexture, nullptr,
                       ExternCheck::object(1, "image"));
    table->addFunction("clone", &nodeCloneAs<LightProb>);
}

void lightSpotRows(ExternClass<LightSpot> *table) {
    // No argument text, so both the vec4 and the float must be given.
    table->addConstructor<const vec4 &, float>(nullptr, ExternCheck::finite());
    table->addFunction("setRadius", &LightSpot::setRadius, nullptr, ExternCheck::finite());
    table->addFunction("getRadius", &LightSpot::getRadius);
    table->addFunction("clone", &nodeCloneAs<LightSpot>);
}

void lightOmniRows(ExternClass<LightOmni> *table) {
    // The text ",,0" leaves the first two arguments required and defaults the third to 0, a null
    // name: LightOmni(a, b) means LightOmni(a, b, 0). The commas must match the argument list, or
    // the default would land on another argument.
    table->addConstructor<const vec4 &, const vec3 &, const char *>(",,0", ExternCheck::finite());
    table->addFunction("setRadius", &LightOmni::setRadius, nullptr, ExternCheck::finite());
    table->addFunction("getRadius", &LightOmni::getRadius);
    table->addFunction("setImageTextureName", &LightOmni::setImageTextureName);
    table->addFunction("getImageTextureName", &LightOmni::getImageTextureName);
    table->addFunction("setShadowMask", &LightOmni::setShadowMask);
    table->addFunction("getShadowMask", &LightOmni::getShadowMask);
    table->addFunction("clone", &nodeCloneAs<LightOmni>);
}

void lightProjRows(ExternClass<LightProj> *table) {
    const auto finite = ExternCheck::finite();
    // One more comma than LightOmni's text, as the name is the fourth argument here. LightProj(a,
    // b, c) passes 0 for it, and the three before it stay required.
    table->addConstructor<const vec4 &, float, float, const char *>(",,,0", finite);
    table->addFunction("setRadius", &LightProj::setRadius, nullptr, finite);
    table->addFunction("getRadius", &LightProj::getRadius);
    table->addFunction("setFov", &LightProj::setFov, nullptr, finite);
    table->addFunction("getFov", &LightProj::getFov);
    table->addFunction("setZNear", &LightProj::setZNear, nullptr, finite);
    table->addFunction("getZNear", &LightProj::getZNear);
    // Has no setter beside it: scripts can read the projection but not assign it directly.
    table->addFunction("getProjection", &LightProj::getProjection);
    table->addFunction("setImageTextureName", &LightProj::setImageTextureName);
    table->addFunction("getImageTextureName", &LightProj::getImageTextureName);
    table->addFunction("clone", &nodeCloneAs<LightProj>);
}

void lightWorldRows(ExternClass<LightWorld> *table) {
    // The one kind here built from a vec4 alone. Scattering and the shadow split settings are not
    // constructor arguments and are set through the rows below.
    table->addConstructor<const vec4 &>(nullptr, ExternCheck::finite());
    table->addFunction("setScattering", &LightWorld::setScattering);
    table->addFunction("getScattering", &LightWorld::getScattering);
    table->addFunction("setShadowRange", &LightWorld::setShadowRange);
    table->addFunction("getShadowRange", &LightWorld::getShadowRange);
    table->addFunction("setShadowDistribute", &LightWorld::setShadowDistribute);
    table->addFunction("getShadowDistribute", &LightWorld::getShadowDistribute);
    table->addFunction("setNumShadowSplits", &LightWorld::setNumShadowSplits);
    table->addFunction("getNumShadowSplits", &LightWorld::getNumShadowSplits);
    table->addFunction("clone", &nodeCloneAs<LightWorld>);
}

} // namespace

// Relies on Node being registered first. The sequence is fixed by copying: Light's own rows, then
// Node's behind them, then the kinds, each of which copies the joined table.
LightInterpreter::LightInterpreter(EngineInterpreterOwner *owner) : EngineInterpreterBase(owner) {
    Interpreter *interpreter = owner->getInterpreter();
    // Made without a state pair or a constructor row, since scripts only meet a plain Light as the
    // base of a node that some kind made.
    auto *light = new ExternClass<Light>();
    lightRows(light);
    shadowRows(light);
    distanceRows(light);
    // Must follow the three row calls, so that Light's clone stands before Node's, and precede the
    // kinds, which would otherwise lack Node's rows.
    light->addBaseClass(interpreter->getExternClass("Node"));
    interpreter->addExternClass("Light", light);
    // addNodeClass takes the finished Light table as base and adds what the abstract class lacks:
    // the state pair and, through the row function, a constructor.
    addNodeClass(interpreter, light, "LightProb", &lightProbRows);
    addNodeClass(interpreter, light, "LightSpot", &lightSpotRows);
    addNodeClass(interpreter, light, "LightOmni", &lightOmniRows);
    addNodeClass(interpreter, light, "LightProj", &lightProjRows);
    addNodeClass(interpreter, light, "LightWorld", &lightWorldRows);
}
