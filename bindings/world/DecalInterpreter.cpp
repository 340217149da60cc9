// The decal script module: Decal and its three kinds in their registration order.

#include "bindings/world/DecalInterpreter.h"

#include "bindings/world/NodeClassTable.h"
#include "objects/DecalOmni.h"
#include "objects/DecalOrtho.h"
#include "objects/DecalProj.h"

namespace {

// Binds Decal's own members, eighteen of its 28 rows, so these rows are written once and reach
// DecalOmni, DecalProj and DecalOrtho when each copies this table as its base.
void decalMaskRows(ExternClass<Decal> *table) {
    // One check serves the three setters that take it: setOffset, setLifeTime and setFadeTime. It
    // is there to keep a NaN or an infinity out of the decal.
    const auto finite = ExternCheck::finite();
    table->addFunction("setDecalMask", &Decal::setDecalMask);
    table->addFunction("getDecalMask", &Decal::getDecalMask);
    table->addFunction("setLightMask", &Decal::setLightMask);
    table->addFunction("getLightMask", &Decal::getLightMask);
    table->addFunction("setViewportMask", &Decal::setViewportMask);
    table->addFunction("getViewportMask", &Decal::getViewportMask);
    table->addFunction("setDynamic", &Decal::setDynamic);
    table->addFunction("isDynamic", &Decal::isDynamic);
    table->addFunction("setTwoSided", &Decal::setTwoSided);
    table->addFunction("getTwoSided", &Decal::getTwoSided);
    table->addFunction("setOffset", &Decal::setOffset, nullptr, finite);
    table->addFunction("getOffset", &Decal::getOffset);
    table->addFunction("setLifeTime", &Decal::setLifeTime, nullptr, finite);
    table->addFunction("getLifeTime", &Decal::getLifeTime);
    table->addFunction("setFadeTime", &Decal::setFadeTime, nullptr, finite);
    table->addFunction("getFadeTime", &Decal::getFadeTime);
    table->addFunction("setTexCoord", &Decal::setTexCoord);
    table->addFunction("getTexCoord", &Decal::getTexCoord);
}

// The pieces on objects go through the decal's virtuals, so each kind builds its own.
void decalPieceRows(ExternClass<Decal> *table) {
    table->addFunction("setMaterial", &Decal::setMaterial);
    table->addFunction("getMaterial", &Decal::getMaterial);
    table->addFunction("getMaterialInherit", &Decal::getMaterialInherit);
    table->addFunction("isMaterialInherited", &Decal::isMaterialInherited);
    table->addFunction("getMaterialName", &Decal::getMaterialName);
    table->addFunction("clear", &Decal::clear);
    // Decal::create is overloaded, so the cast names the signature to bind. Both rows share one
    // script name and differ in argument count: create() lands here, create(object) on the next
    // row.
    table->addFunction("create", static_cast<void (Decal::*)()>(&Decal::create));
    table->addFunction("create", static_cast<void (Decal::*)(Object *)>(&Decal::create), nullptr,
                       ExternCheck::object(1, "object"));
    table->addFunction("release", &Decal::release);
    // A kind's own clone row hides this one, because own rows come before the copied base rows.
    // This row keeps the result typed as plain Decal.
    table->addFunction("clone", &nodeCloneAs<Decal>);
}

void decalOmniRows(ExternClass<DecalOmni> *table) {
    const auto finite = ExternCheck::finite();
    // With nullptr for the argument text there are no defaults, so a script must pass both the
    // number and the name.
    table->addConstructor<float, const char *>(nullptr, finite);
    table->addFunction("setRadius", &DecalOmni::setRadius, nullptr, finite);
    table->addFunction("getRadius", &DecalOmni::getRadius);
    table->addFunction("setZNear", &DecalOmni::setZNear, nullptr, finite);
    table->addFunction("getZNear", &DecalOmni::getZNear);
    table->addFunction("clone", &nodeCloneAs<DecalOmni>);
}

void decalProjRows(ExternClass<DecalProj> *table) {
    const auto finite = ExternCheck::finite();
    // Three numbers, then the name, all required. The numbers are told apart by position alone, so
    // reordering the types or the class's constructor parameters would still compile.
    table->addConstructor<float, float, float, const char *>(nullptr, finite);
    table->addFunction("setRadius", &DecalProj::setRadius, nullptr, finite);
    table->addFunction("getRadius", &DecalProj::getRadius);
    table->addFunction("setFov", &DecalProj::setFov, nullptr, finite);
    table->addFunction("getFov", &DecalProj::getFov);
    table->addFunction("setAspect", &DecalProj::setAspect, nullptr, finite);
    table->addFunction("getAspect", &DecalProj::getAspect);
    table->addFunction("setZNear", &DecalProj::setZNear, nullptr, finite);
    table->addFunction("getZNear", &DecalProj::getZNear);
    table->addFunction("clone", &nodeCloneAs<DecalProj>);
}

void decalOrthoRows(ExternClass<DecalOrtho> *table) {
    const auto finite = ExternCheck::finite();
    // The argument types equal those of DecalProj's constructor, so the class name a script writes
    // is what tells the two calls apart.
    table->addConstructor<float, float, float, const char *>(nullptr, finite);
    table->addFunction("setRadius", &DecalOrtho::setRadius, nullptr, finite);
    table->addFunction("getRadius", &DecalOrtho::getRadius);
    table->addFunction("setWidth", &DecalOrtho::setWidth, nullptr, finite);
    table->addFunction("getWidth", &DecalOrtho::getWidth);
    table->addFunction("setHeight", &DecalOrtho::setHeight, nullptr, finite);
    table->addFunction("getHeight", &DecalOrtho::getHeight);
    table->addFunction("setZNear", &DecalOrtho::setZNear, nullptr, finite);
    table->addFunction("getZNear", &DecalOrtho::getZNear);
    table->addFunction("clone", &nodeCloneAs<DecalOrtho>);
}

} // namespace

// Needs the world module to have registered Node already, since the base is looked up by name.
DecalInterpreter::DecalInterpreter(EngineInterpreterOwner *owner) : EngineInterpreterBase(owner) {
    Interpreter *interpreter = owner->getInterpreter();
    // Built by hand, not through addNodeClass, because that helper attaches the state pair of
    // script-made nodes and scripts cannot construct a plain Decal.
    auto *decal = new ExternClass<Decal>();
    decalMaskRows(decal);
    decalPieceRows(decal);
    // Adding the base copies Node's rows behind Decal's own. It must come after the two row
    // functions, so that Decal's clone precedes Node's and hides it.
    decal->addBaseClass(interpreter->getExternClass("Node"));
    interpreter->addExternClass("Decal", decal);
    // The Decal table is complete by now, Node's rows included. A row added to it after this call
    // would not reach DecalOmni, whose copy is already made.
    addNodeClass(interpreter, decal, "DecalOmni", &decalOmniRows);
    addNodeClass(interpreter, decal, "DecalProj", &decalProjRows);
    addNodeClass(interpreter, decal, "DecalOrtho", &decalOrthoRows);
}
