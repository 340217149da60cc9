// The object module's scenery classes, grass to sky, each with its constructors and rows in
// their registration order, and the particle constants registered between them. Floating
// values are finite; element numbers (particles, forces, deflectors, contacts, billboards,
// waves) name elements the object has.

#include "bindings/object/ObjectInterpreter.h"
#include "bindings/object/ObjectRows.h"
#include "bindings/world/NodeClassTable.h"
#include "objects/ObjectBillboard.h"
#include "objects/ObjectBillboards.h"
#include "objects/ObjectGrass.h"
#include "objects/ObjectGui.h"
#include "objects/ObjectGuiMesh.h"
#include "objects/ObjectParticles.h"
#include "objects/ObjectSky.h"
#include "objects/ObjectVolumeBox.h"
#include "objects/ObjectVolumeOmni.h"
#include "objects/ObjectVolumeProj.h"
#include "objects/ObjectVolumeSphere.h"
#include "objects/ObjectWater.h"
#include "objects/ObjectWaterMesh.h"
#include "objects/WaterWaves.h"
#include "render/resources/Billboards.h"
#include "render/resources/Particles.h"
#include "script/ExternVariable.h"

namespace {

// Fills the script tables of the grass, particle, billboard, volume, GUI, water and sky classes.
// add_scenery_classes passes one row function per class to addNodeClass, with Object's table as
// the base. A row function adds its constructors first and then its rows, through valueRow,
// pairRows and spreadRows or straight through addFunction. Index specs are built once for a group
// and shared by the rows that address the same kind of element. The order of classes, constants
// and rows must hold, as saved states depend on it.
const ExternConstantRow particlesConstants[] = {
    {"OBJECT_PARTICLES_TYPE_BILLBOARD", OBJECT_PARTICLES_TYPE_BILLBOARD},
    {"OBJECT_PARTICLES_TYPE_FLAT", OBJECT_PARTICLES_TYPE_FLAT},
    {"OBJECT_PARTICLES_TYPE_POINT", OBJECT_PARTICLES_TYPE_POINT},
    {"OBJECT_PARTICLES_TYPE_LENGTH", OBJECT_PARTICLES_TYPE_LENGTH},
    {"OBJECT_PARTICLES_TYPE_RANDOM", OBJECT_PARTICLES_TYPE_RANDOM},
    {"OBJECT_PARTICLES_TYPE_ROUTE", OBJECT_PARTICLES_TYPE_ROUTE},
    {"OBJECT_PARTICLES_TYPE_CHAIN", OBJECT_PARTICLES_TYPE_CHAIN},
    {"OBJECT_PARTICLES_EMITTER_POINT", OBJECT_PARTICLES_EMITTER_POINT},
    {"OBJECT_PARTICLES_EMITTER_SPHERE", OBJECT_PARTICLES_EMITTER_SPHERE},
    {"OBJECT_PARTICLES_EMITTER_CYLINDER", OBJECT_PARTICLES_EMITTER_CYLINDER},
    {"OBJECT_PARTICLES_EMITTER_BOX", OBJECT_PARTICLES_EMITTER_BOX},
    {"OBJECT_PARTICLES_EMITTER_RANDOM", OBJECT_PARTICLES_EMITTER_RANDOM},
    {"OBJECT_PARTICLES_EMITTER_SPARK", OBJECT_PARTICLES_EMITTER_SPARK},
    {"OBJECT_PARTICLES_DEFLECTOR_REFLECTOR", OBJECT_PARTICLES_DEFLECTOR_REFLECTOR},
    {"OBJECT_PARTICLES_DEFLECTOR_CLIPPER", OBJECT_PARTICLES_DEFLECTOR_CLIPPER},
};

using Grass = ObjectGrass;

// The grass's own flag pairs take one argument fewer than Object's per-surface ones.
void grassValueRows(ExternClass<Grass> *table) {
    // The stem is part of the script interface, since pairRows builds both names from it:
    // "Thinning" becomes setThinning and then getThinning. The finite check is not written here
    // because valueRow derives it from the member's argument types; a getter without arguments
    // gets none.
    pairRows(table, "SpacerMask", &Grass::setSpacerMask, &Grass::getSpacerMask);
    pairRows(table, "Thinning", &Grass::setThinning, &Grass::getThinning);
    pairRows(table, "Variation", &Grass::setVariation, &Grass::getVariation);
    pairRows(table, "Orientation", &Grass::setOrientation, &Grass::getOrientation);
    // The casts pick the versions without a surface argument. The member's name is overloaded, so
    // the template could not deduce a function type from the bare name and the call would not
    // compile.
    pairRows(table, "Intersection", static_cast<void (Grass::*)(int)>(&Grass::setIntersection),
             static_cast<int (Grass::*)() const>(&Grass::getIntersection));
    pairRows(table, "NumTextures", &Grass::setNumTextures, &Grass::getNumTextures);
    pairRows(table, "ShadowRadius", &Grass::setShadowRadius, &Grass::getShadowRadius);
    pairRows(table, "SpawnRate", &Grass::setSpawnRate, &Grass::getSpawnRate);
    pairRows(table, "Seed", &Grass::setSeed, &Grass::getSeed);
    pairRows(table, "SizeX", &Grass::setSizeX, &Grass::getSizeX);
    pairRows(table, "SizeY", &Grass::setSizeY, &Grass::getSizeY);
    pairRows(table, "Step", &Grass::setStep, &Grass::getStep);
    pairRows(table, "Subdivision", &Grass::setSubdivision, &Grass::getSubdivision);
    pairRows(table, "Density", &Grass::setDensity, &Grass::getDensity);
    pairRows(table, "Threshold", &Grass::setThreshold, &Grass::getThreshold);
    pairRows(table, "Angle", &Grass::setAngle, &Grass::getAngle);
    pairRows(table, "Probability", &Grass::setProbability, &Grass::getProbability);
    // Mean and spread go in through one setter and come out through two getters, so a call adds
    // three rows: setMinHeight, getMinHeightMean, getMinHeightSpread. The four calls here add
    // twelve rows in that rhythm.
    spreadRows(table, "MinHeight", &Grass::setMinHeight, &Grass::getMinHeightMean,
               &Grass::getMinHeightSpread);
    spreadRows(table, "MaxHeight", &Grass::setMaxHeight, &Grass::getMaxHeightMean,
               &Grass::getMaxHeightSpread);
    spreadRows(table, "Aspect", &Grass::setAspect, &Grass::getAspectMean,
               &Grass::getAspectSpread);
    spreadRows(table, "Offset", &Grass::setOffset, &Grass::getOffsetMean,
               &Grass::getOffsetSpread);
}

// No clone of its own: a grass's clone is Object's, typed Object.
void objectGrassRows(ExternClass<Grass> *table) {
    defaultConstructorRows(table);
    grassValueRows(table);
    // The check on argument 1 makes sure the script handed over an image object before the member
    // runs. The getter needs it as well, because it also receives the image as an argument instead
    // of returning one.
    table->addFunction("setMaskImage", &Grass::setMaskImage, nullptr,
                       ExternCheck::object(1, "image"));
    table->addFunction("getMaskImage", &Grass::getMaskImage, nullptr,
                       ExternCheck::object(1, "image"));
    table->addFunction("setMaskImageName", &Grass::setMaskImageName);
    table->addFunction("getMaskImageName", &Grass::getMaskImageName);
    pairRows(table, "MaskFlipX", &Grass::setMaskFlipX, &Grass::getMaskFlipX);
    pairRows(table, "MaskFlipY", &Grass::setMaskFlipY, &Grass::getMaskFlipY);
}

using Particles = ObjectParticles;

// The simulation's switches and rates; the seed keeps its 32 bits both ways.
void particlesSimulationRows(ExternClass<Particles> *table) {
    pairRows(table, "Seed", &Particles::setSeed, &Particles::getSeed);
    pairRows(table, "ParticlesType", &Particles::setParticlesType, &Particles::getParticlesType);
    pairRows(table, "Warming", &Particles::setWarming, &Particles::getWarming);
    pairRows(table, "DepthSort", &Particles::setDepthSort, &Particles::getDepthSort);
    pairRows(table, "VariationX", &Particles::setVariationX, &Particles::getVariationX);
    pairRows(table, "VariationY", &Particles::setVariationY, &Particles::getVariationY);
    pairRows(table, "TextureAtlas", &Particles::setTextureAtlas, &Particles::getTextureAtlas);
    // As with the grass, the casts choose the one-argument setter and the argument-less getter
    // among overloads. The collision pair below needs the same treatment.
    pairRows(table, "Intersection",
             static_cast<void (Particles::*)(int)>(&Particles::setIntersection),
             static_cast<int (Particles::*)() const>(&Particles::getIntersection));
    pairRows(table, "Collision", static_cast<void (Particles::*)(int)>(&Particles::setCollision),
             static_cast<int (Particles::*)() const>(&Particles::getCollision));
    pairRows(table, "Culling", &Particles::setCulling, &Particles::getCulling);
    pairRows(table, "SpawnRate", &Particles::setSpawnRate, &Particles::getSpawnRate);
    pairRows(table, "SpawnScale", &Particles::setSpawnScale, &Particles::getSpawnScale);
    pairRows(table, "SpawnThreshold", &Particles::setSpawnThreshold,
             &Particles::getSpawnThreshold);
    table->addFunction("clearParticles", &Particles::clearParticles);
    table->addFunction("getNumParticles", &Particles::getNumParticles);
    // The spec holds a pointer to the counting member, not a count, so the limit is the number of
    // particles at the time of the call. With 5 particles the numbers 0 to 4 pass and 5 is
    // refused; after clearParticles a script should ask getNumParticles again before it uses a
    // number.
    auto particle = ExternCheck::index(1, "particle number", &Particles::getNumParticles);
    table->addFunction("getParticlePosition", &Particles::getParticlePosition, nullptr, particle);
    table->addFunction("getParticleRadius", &Particles::getParticleRadius, nullptr, particle);
    pairRows(table, "PhysicalMask", &Particles::setPhysicalMask, &Particles::getPhysicalMask);
    pairRows(table, "PhysicalMass", &Particles::setPhysicalMass, &Particles::getPhysicalMass);
    pairRows(table, "LengthStretch", &Particles::setLengthStretch, &Particles::getLengthStretch);
    pairRows(table, "LinearDamping", &Particles::setLinearDamping, &Particles::getLinearDamping);
    pairRows(table, "AngularDamping", &Particles::setAngularDamping,
             &Particles::getAngularDamping);
    pairRows(table, "GrowthDamping", &Particles::setGrowthDamping, &Particles::getGrowthDamping);
    pairRows(table, "Restitution", &Particles::setRestitution, &Particles::getRestitution);
    pairRows(table, "Roughness", &Particles::setRoughness, &Particles::getRoughness);
}

// Rows of the emitter itself. The switches read back under an "is" name, which is why they pass
// the prefix as a last argument; leaving it out would register getEmitterEnabled and scripts
// calling isEmitterEnabled would not find it.
void particlesEmitterRows(ExternClass<Particles> *table) {
    pairRows(table, "EmitterType", &Particles::setEmitterType, &Particles::getEmitterType);
    pairRows(table, "EmitterEnabled", &Particles::setEmitterEnabled,
             &Particles::isEmitterEnabled, "is");
    pairRows(table, "EmitterBased", &Particles::setEmitterBased, &Particles::isEmitterBased,
             "is");
    pairRows(table, "EmitterShift", &Particles::setEmitterShift, &Particles::isEmitterShift,
             "is");
    pairRows(table, "EmitterContinuous", &Particles::setEmitterContinuous,
             &Particles::isEmitterContinuous, "is");
    pairRows(table, "EmitterSequence", &Particles::setEmitterSequence,
             &Particles::getEmitterSequence);
    pairRows(table, "EmitterLimit", &Particles::setEmitterLimit, &Particles::getEmitterLimit);
    pairRows(table, "EmitterSync", &Particles::setEmitterSync, &Particles::getEmitterSync);
    pairRows(table, "EmitterSize", &Particles::setEmitterSize, &Particles::getEmitterSize);
    pairRows(table, "EmitterDirection", &Particles::setEmitterDirection,
             &Particles::getEmitterDirection);
    pairRows(table, "EmitterSpread", &Particles::setEmitterSpread, &Particles::getEmitterSpread);
    pairRows(table, "EmitterVelocity", &Particles::setEmitterVelocity,
             &Particles::getEmitterVelocity);
    // There is no getter to pair with, so the row goes through valueRow alone, which still
    // attaches the finite check if an argument is floating.
    valueRow(table, "addEmitterSpark", &Particles::addEmitterSpark);
}

// What every new particle draws its values from.
void particlesSpreadRows(ExternClass<Particles> *table) {
    using P = Particles;
    // Both getters of a spreadRows call share one template type, so mean and spread must have the
    // same signature. A quantity whose two getters differ in type would not compile here and would
    // need separate valueRow calls.
    spreadRows(table, "Delay", &P::setDelay, &P::getDelayMean, &P::getDelaySpread);
    spreadRows(table, "Period", &P::setPeriod, &P::getPeriodMean, &P::getPeriodSpread);
    spreadRows(table, "Duration", &P::setDuration, &P::getDurationMean, &P::getDurationSpread);
    spreadRows(table, "Life", &P::setLife, &P::getLifeMean, &P::getLifeSpread);
    spreadRows(table, "Velocity", &P::setVelocity, &P::getVelocityMean, &P::getVelocitySpread);
    spreadRows(table, "Angle", &P::setAngle, &P::getAngleMean, &P::getAngleSpread);
    spreadRows(table, "Rotation", &P::setRotation, &P::getRotationMean, &P::getRotationSpread);
    spreadRows(table, "Radius", &P::setRadius, &P::getRadiusMean, &P::getRadiusSpread);
    spreadRows(table, "Growth", &P::setGrowth, &P::getGrowthMean, &P::getGrowthSpread);
    // Gravity is a single value without a spread, hence a plain pair at the end of the group.
    pairRows(table, "Gravity", &P::setGravity, &P::getGravity);
}

// A force is addressed by its number as argument 1, and the same spec guards removal, setters and
// getters. addForce and getNumForces address no existing force and so take no spec.
void particlesForceRows(ExternClass<Particles> *table) {
    using P = Particles;
    auto force = ExternCheck::index(1, "force number", &P::getNumForces);
    table->addFunction("addForce", &P::addForce);
    table->addFunction("removeForce", &P::removeForce, nullptr, force);
    table->addFunction("getNumForces", &P::getNumForces);
    // The getter prefix has to be written out, even where it is "get", because the short form of
    // pairRows accepts no specs. For ForceRadius this gives a setter with the number check
    // followed by the finite check, and a getter with the number check alone.
    pairRows(table, "ForceAttached", &P::setForceAttached, &P::isForceAttached, "is", force);
    pairRows(table, "ForceTransform", &P::setForceTransform, &P::getForceTransform, "get", force);
    pairRows(table, "ForceRadius", &P::setForceRadius, &P::getForceRadius, "get", force);
    pairRows(table, "ForceAttenuation", &P::setForceAttenuation, &P::getForceAttenuation, "get",
             force);
    pairRows(table, "ForceAttractor", &P::setForceAttractor, &P::getForceAttractor, "get", force);
    pairRows(table, "ForceRotator", &P::setForceRotator, &P::getForceRotator, "get", force);
}

// Built like the force rows, but counted by getNumDeflectors: a number valid for a force says
// nothing about a deflector. With 2 deflectors, 0 and 1 pass; with none, each numbered row refuses
// its call.
void particlesDeflectorRows(ExternClass<Particles> *table) {
    using P = Particles;
    auto deflector = ExternCheck::index(1, "deflector number", &P::getNumDeflectors);
    table->addFunction("addDeflector", &P::addDeflector);
    table->addFunction("removeDeflector", &P::removeDeflector, nullptr, deflector);
    table->addFunction("getNumDeflectors", &P::getNumDeflectors);
    // The spec covers the deflector number in argument 1, not the type in argument 2. The types
    // scripts pass are the OBJECT_PARTICLES_DEFLECTOR_* constants, registered before this class.
    pairRows(table, "DeflectorType", &P::setDeflectorType, &P::getDeflectorType, "get",
             deflector);
    pairRows(table, "DeflectorAttached", &P::setDeflectorAttached, &P::isDeflectorAttached, "is",
             deflector);
    pairRows(table, "DeflectorTransform", &P::setDeflectorTransform, &P::getDeflectorTransform,
             "get", deflector);
    pairRows(table, "DeflectorSize", &P::setDeflectorSize, &P::getDeflectorSize, "get",
             deflector);
    pairRows(table, "DeflectorRestitution", &P::setDeflectorRestitution,
             &P::getDeflectorRestitution, "get", deflector);
    pairRows(table, "DeflectorRoughness", &P::setDeflectorRoughness, &P::getDeflectorRoughness,
             "get", deflector);
}

// The contacts of the last step; the object of one stays the engine's.
void particlesContactRows(ExternClass<Particles> *table) {
    using P = Particles;
    // Contacts can be read but not set from a script. The limit is getNumContacts at the time of
    // the call, so a number kept from an earlier step may be refused later, and with no contacts
    // even 0 is refused.
    auto contact = ExternCheck::index(1, "contact number", &P::getNumContacts);
    table->addFunction("getNumContacts", &P::getNumContacts);
    table->addFunction("getContactPoint", &P::getContactPoint, nullptr, contact);
    table->addFunction("getContactNormal", &P::getContactNormal, nullptr, contact);
    table->addFunction("getContactVelocity", &P::getContactVelocity, nullptr, contact);
    table->addFunction("getContactObject", &P::getContactObject, nullptr, contact);
}

// The groups run in registration order, so a new row belongs where the order allows it and not
// simply in the group that fits its subject.
void objectParticlesRows(ExternClass<Particles> *table) {
    defaultConstructorRows(table);
    particlesSimulationRows(table);
    particlesEmitterRows(table);
    particlesSpreadRows(table);
    particlesForceRows(table);
    particlesDeflectorRows(table);
    particlesContactRows(table);
    // Takes the place of Object's clone, which has the same name and argument count, so that a
    // script gets the copy typed as ObjectParticles and can call the rows above on it.
    table->addFunction("clone", &nodeCloneAs<Particles>);
}

// Sizes and distances of the constructors are finite.
template <class T, class... A>
void finiteConstructorRows(ExternClass<T> *table) {
    // The caller names T and then the argument types, as in finiteConstructorRows<B, float,
    // float>. The nullptr means no default arguments, so a script must give them all. The word
    // "template" is required because the type of table depends on T.
    table->template addConstructor<A...>(nullptr, ExternCheck::finite());
}

// Width and height are set together but read one at a time, so the setter and its two getters are
// added separately; pairRows would ask for a getter of the whole size.
void objectBillboardRows(ExternClass<ObjectBillboard> *table) {
    using B = ObjectBillboard;
    finiteConstructorRows<B, float, float>(table);
    valueRow(table, "setSize", &B::setSize);
    table->addFunction("getWidth", &B::getWidth);
    table->addFunction("getHeight", &B::getHeight);
    pairRows(table, "Offset", &B::setOffset, &B::getOffset);
    pairRows(table, "AxisX", &B::setAxisX, &B::getAxisX);
    pairRows(table, "AxisZ", &B::setAxisZ, &B::getAxisZ);
    pairRows(table, "Screen", &B::setScreen, &B::getScreen);
    pairRows(table, "TexCoord", &B::setTexCoord, &B::getTexCoord);
    table->addFunction("clone", &nodeCloneAs<B>);
}

// The set's billboards by number; the number-less position rows of Node move the object.
void objectBillboardsRows(ExternClass<ObjectBillboards> *table) {
    using B = ObjectBillboards;
    // Used by removal and by the numbered pairs below. The limit follows the set: after a fourth
    // billboard is added, number 3 becomes valid.
    auto billboard = ExternCheck::index(1, "billboard number", &B::getNumBillboards);
    defaultConstructorRows(table);
    pairRows(table, "DepthSort", &B::setDepthSort, &B::getDepthSort);
    table->addFunction("clearBillboards", &B::clearBillboards);
    // An amount to reserve, not the number of an existing billboard, so it is checked as a count.
    // The size of one Billboard goes along, letting the check judge the memory the count stands
    // for.
    table->addFunction("allocateBillboards", &B::allocateBillboards, nullptr,
                       ExternCheck::count(1, "billboard", sizeof(Billboards::Billboard)));
    valueRow(table, "addBillboard", &B::addBillboard);
    table->addFunction("removeBillboard", &B::removeBillboard, nullptr, billboard);
    table->addFunction("getNumBillboards", &B::getNumBillboards);
    // The setters take the billboard number first and the value after it. The spec looks at
    // argument 1 in both rows, and valueRow adds the finite check to the setter when the value is
    // floating.
    pairRows(table, "Position", &B::setPosition, &B::getPosition, "get", billboard);
    pairRows(table, "TexCoord", &B::setTexCoord, &B::getTexCoord, "get", billboard);
    pairRows(table, "Width", &B::setWidth, &B::getWidth, "get", billboard);
    pairRows(table, "Height", &B::setHeight, &B::getHeight, "get", billboard);
    pairRows(table, "Angle", &B::setAngle, &B::getAngle, "get", billboard);
    table->addFunction("clone", &nodeCloneAs<B>);
}

// The size has one getter that returns it whole, so a pair is enough here, unlike the billboard
// and the omni volume, which read width and height apart.
void objectVolumeBoxRows(ExternClass<ObjectVolumeBox> *table) {
    sizeConstructorRows(table);
    pairRows(table, "Size", &ObjectVolumeBox::setSize, &ObjectVolumeBox::getSize);
    table->addFunction("clone", &nodeCloneAs<ObjectVolumeBox>);
}

void objectVolumeSphereRows(ExternClass<ObjectVolumeSphere> *table) {
    sizeConstructorRows(table);
    pairRows(table, "Radius", &ObjectVolumeSphere::setRadius, &ObjectVolumeSphere::getRadius);
    table->addFunction("clone", &nodeCloneAs<ObjectVolumeSphere>);
}

// Its float rotation pair hides the node's quaternion pair.
void objectVolumeProjRows(ExternClass<ObjectVolumeProj> *table) {
    using V = ObjectVolumeProj;
    // Three floats, none with a default: a script that passes fewer finds no matching constructor,
    // and a NaN or an infinity in one of them is refused before the object is made.
    finiteConstructorRows<V, float, float, float>(table);
    pairRows(table, "Size", &V::setSize, &V::getSize);
    pairRows(table, "Radius", &V::setRadius, &V::getRadius);
    pairRows(table, "Fov", &V::setFov, &V::getFov);
    pairRows(table, "Step", &V::setStep, &V::getStep);
    pairRows(table, "Velocity", &V::setVelocity, &V::getVelocity);
    pairRows(table, "Rotation", &V::setRotation, &V::getRotation);
    table->addFunction("clone", &nodeCloneAs<V>);
}

// Mixes both styles: the size has one setter and two getters, while radius and attenuation are
// ordinary pairs.
void objectVolumeOmniRows(ExternClass<ObjectVolumeOmni> *table) {
    using V = ObjectVolumeOmni;
    finiteConstructorRows<V, float, float, float>(table);
    valueRow(table, "setSize", &V::setSize);
    table->addFunction("getWidth", &V::getWidth);
    table->addFunction("getHeight", &V::getHeight);
    pairRows(table, "Radius", &V::setRadius, &V::getRadius);
    pairRows(table, "Attenuation", &V::setAttenuation, &V::getAttenuation);
    table->addFunction("clone", &nodeCloneAs<V>);
}

// The GUI that a GUI object shows stays the object's: the Gui class refuses class_append of
// any of its objects.
template <class T>
void guiRow(ExternClass<T> *table) {
    // Shared by both GUI classes, each of which adds it directly after its constructor. There is
    // no setter, so a script can reach the GUI but not replace it through this table.
    table->addFunction("getGui", &T::getGui);
}

// The sizes and the skin folder (0: the default one).
void objectGuiRows(ExternClass<ObjectGui> *table) {
    using G = ObjectGui;
    // The default string has one slot per argument, separated by commas, and an empty slot means
    // the argument is required. ",,0" therefore lets ObjectGui(2.0f, 1.0f) run with 0 as its third
    // argument. The finite check concerns the two floats, not the string.
    table->template addConstructor<float, float, const char *>(",,0", ExternCheck::finite());
    guiRow(table);
    pairRows(table, "Billboard", &G::setBillboard, &G::isBillboard, "is");
    pairRows(table, "Background", &G::setBackground, &G::getBackground);
    pairRows(table, "DepthTest", &G::setDepthTest, &G::getDepthTest);
    pairRows(table, "MouseShow", &G::setMouseShow, &G::getMouseShow);
    pairRows(table, "ControlDistance", &G::setControlDistance, &G::getControlDistance);
    pairRows(table, "PolygonOffset", &G::setPolygonOffset, &G::getPolygonOffset);
    // The physical size and the screen size are separate settings with their own getters; each is
    // set as a whole and read by component.
    valueRow(table, "setPhysicalSize", &G::setPhysicalSize);
    table->addFunction("getPhysicalWidth", &G::getPhysicalWidth);
    table->addFunction("getPhysicalHeight", &G::getPhysicalHeight);
    table->addFunction("setScreenSize", &G::setScreenSize);
    table->addFunction("getScreenWidth", &G::getScreenWidth);
    table->addFunction("getScreenHeight", &G::getScreenHeight);
    table->addFunction("clone", &nodeCloneAs<G>);
}

// The mesh and the skin folder (0: the default one).
void objectGuiMeshRows(ExternClass<ObjectGuiMesh> *table) {
    using G = ObjectGuiMesh;
    // One required slot and one default: the mesh name must be given, the skin folder may be left
    // out. No argument is floating, so no finite check is attached.
    table->template addConstructor<const char *, const char *>(",0");
    guiRow(table);
    table->addFunction("getMeshName", &G::getMeshName);
    pairRows(table, "MouseShow", &G::setMouseShow, &G::getMouseShow);
    pairRows(table, "ControlDistance", &G::setControlDistance, &G::getControlDistance);
    table->addFunction("setScreenSize", &G::setScreenSize);
    table->addFunction("getScreenWidth", &G::getScreenWidth);
    table->addFunction("getScreenHeight", &G::getScreenHeight);
    table->addFunction("clone", &nodeCloneAs<G>);
}

// The waves (four of them) and the surface queries both water classes share.
template <class T>
void waterRows(ExternClass<T> *table) {
    using W = ObjectWaterBase;
    // The limit is a constant instead of a counting member, because the number of waves does not
    // change with the object. Numbers 0 to 3 pass for both water classes.
    auto wave = ExternCheck::index(1, "wave number", WaterWaves::NUM_WAVES);
    pairRows(table, "SpacerMask", &W::setSpacerMask, &W::getSpacerMask);
    pairRows(table, "Wave", &W::setWave, &W::getWave, "get", wave);
    pairRows(table, "WaveAngle", &W::setWaveAngle, &W::getWaveAngle, "get", wave);
    pairRows(table, "WaveSpeed", &W::setWaveSpeed, &W::getWaveSpeed, "get", wave);
    pairRows(table, "WaveLength", &W::setWaveLength, &W::getWaveLength, "get", wave);
    pairRows(table, "WaveHeight", &W::setWaveHeight, &W::getWaveHeight, "get", wave);
    table->addFunction("getHeight", &W::getHeight);
    table->addFunction("getNormal", &W::getNormal);
    // The members above belong to the common base, but the clone has to be typed as the class
    // being registered. This is what T is for: a cloned ObjectWaterMesh keeps its load and save
    // rows for the script.
    table->addFunction("clone", &nodeCloneAs<T>);
}

void objectWaterRows(ExternClass<ObjectWater> *table) {
    defaultConstructorRows(table);
    waterRows(table);
}

// The class's own file rows come before the shared water rows. Calling waterRows earlier would
// shift the position of load and save in the table.
void objectWaterMeshRows(ExternClass<ObjectWaterMesh> *table) {
    defaultAndNameConstructorRows(table);
    table->addFunction("load", &ObjectWaterMesh::load);
    table->addFunction("save", &ObjectWaterMesh::save);
    waterRows(table);
}

void objectSkyRows(ExternClass<ObjectSky> *table) {
    using S = ObjectSky;
    defaultConstructorRows(table);
    pairRows(table, "Spherical", &S::setSpherical, &S::isSpherical, "is");
    pairRows(table, "Simulation", &S::setSimulation, &S::getSimulation);
    pairRows(table, "Size", &S::setSize, &S::getSize);
    pairRows(table, "MinSlices", &S::setMinSlices, &S::getMinSlices);
    pairRows(table, "MaxSlices", &S::setMaxSlices, &S::getMaxSlices);
    pairRows(table, "Distribute", &S::setDistribute, &S::getDistribute);
    pairRows(table, "Humidity", &S::setHumidity, &S::getHumidity);
    pairRows(table, "Transition", &S::setTransition, &S::getTransition);
    pairRows(table, "Extinction", &S::setExtinction, &S::getExtinction);
    // A name is a string, so valueRow finds no floating argument and registers both rows without
    // checks, while the velocity pair after it gets the finite check if it takes a float or
    // vector.
    pairRows(table, "DensityImageName", &S::setDensityImageName, &S::getDensityImageName);
    pairRows(table, "DensityVelocity", &S::setDensityVelocity, &S::getDensityVelocity);
    pairRows(table, "DensityLayer", &S::setDensityLayer, &S::getDensityLayer);
    table->addFunction("clone", &nodeCloneAs<S>);
}

} // namespace

// Object's table must already be complete when this runs, since it is the base of the classes
// added here. Scripts see its rows wherever a class below does not add one of the same name and
// argument count.
void ObjectInterpreter::add_scenery_classes(Interpreter *interpreter, ExternClassBase *object) {
    addNodeClass(interpreter, object, "ObjectGrass", &objectGrassRows);
    // The constants sit between grass and particles because that is their place in the
    // registration order. Moving them next to other constants would change the order even though
    // the names stayed the same.
    addExternConstants(interpreter, particlesConstants);
    addNodeClass(interpreter, object, "ObjectParticles", &objectParticlesRows);
    addNodeClass(interpreter, object, "ObjectBillboard", &objectBillboardRows);
    addNodeClass(interpreter, object, "ObjectBillboards", &objectBillboardsRows);
    addNodeClass(interpreter, object, "ObjectVolumeBox", &objectVolumeBoxRows);
    addNodeClass(interpreter, object, "ObjectVolumeSphere", &objectVolumeSphereRows);
    addNodeClass(interpreter, object, "ObjectVolumeProj", &objectVolumeProjRows);
    addNodeClass(interpreter, object, "ObjectVolumeOmni", &objectVolumeOmniRows);
    addNodeClass(interpreter, object, "ObjectGui", &objectGuiRows);
    addNodeClass(interpreter, object, "ObjectGuiMesh", &objectGuiMeshRows);
    addNodeClass(interpreter, object, "ObjectWater", &objectWaterRows);
    addNodeClass(interpreter, object, "ObjectWaterMesh", &objectWaterMeshRows);
    addNodeClass(interpreter, object, "ObjectSky", &objectSkyRows);
}
