/*
 * Sets up a grass object around a Grass resource and passes its parameters, bounds and mask on to
 * it. The constructor links the resource to a material and a world callback that the object
 * deletes itself, and the destructor undoes those links first. Setters for the field size and
 * blade heights also refresh the spatial entry, while mask changes drop the generated cells.
 * flush() requests the mask, updates the resource and clears the stored frustum. The draw code
 * calls update_mask() before it draws, which hands the mask to the world callback or says that it
 * is still loading.
 */
#include "objects/ObjectGrass.h"

#include "corelib/Factory.h"
#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/core/NULLGrass.h"
#include "render/core/RenderManager.h"
#include "render/core/Visualizer.h"
#include "render/resources/Grass.h"

#include <cmath>

namespace {

// A namespace-scope object, so the creator for this node type is constructed during static
// initialisation, before any code asks for it by type.
FactoryCreator<Node, ObjectGrass> grass_object_creator(Node::OBJECT_GRASS);

// Without a render manager a NULLGrass takes the resource's place, so the forwarding methods below
// can call through the pointer without testing it.
Grass *grass_object_create_grass() {
    if (RenderManager *manager = engine_globals.render_manager)
        return manager->createGrass();
    return new NULLGrass();
}

} // namespace

// The grass gets raw pointers to the material and world, so both must stay alive as long as it may
// use them. The world callback receives this object while it is still being constructed.
ObjectGrass::ObjectGrass()
    : Object(OBJECT_GRASS), grass(grass_object_create_grass()),
      material(new ObjectGrassMaterial()), world(new ObjectGrassWorld(this)) {
    grass->setMaterial(material);
    grass->setWorld(world);
    update_surfaces();
}

ObjectGrass::~ObjectGrass() {
    // The grass member is destroyed only after this body has run, so its pointers are reset before
    // the objects they refer to are deleted.
    grass->setMaterial(nullptr);
    grass->setWorld(nullptr);
    delete material;
    delete world;
}

// The frame's first main render keeps its frustum for the shadow passes that follow.
void ObjectGrass::flush(float ifps) {
    if (!need_flush())
        return;
    // The result is not used here; update_mask() fetches the image again when something is drawn.
    if (!mask_name.empty())
        mask.getAsync();
    grass->update();
    // Dropped so that a shadow pass is not limited by the view of an earlier frame; draw_shadow()
    // tests isValid() before it uses the frustum.
    frustum.clear();
    Object::flush(ifps);
}

const BoundBox &ObjectGrass::getBoundBox() const {
    return grass->getBoundBox();
}

const BoundSphere &ObjectGrass::getBoundSphere() const {
    return grass->getBoundSphere();
}

// The surface index is ignored: the single surface fills the whole object.
const BoundBox &ObjectGrass::getBoundBox(int) const {
    return grass->getBoundBox();
}

const BoundSphere &ObjectGrass::getBoundSphere(int) const {
    return grass->getBoundSphere();
}

const char *ObjectGrass::getSurfaceName(int surface) const {
    return surface == 0 ? "grass" : nullptr;
}

// The count comes from the last draw made without a light sphere; light and shadow draws leave it
// alone.
int ObjectGrass::getNumTriangles(int surface) const {
    return surface == 0 ? num_triangles : 0;
}

void ObjectGrass::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(1.0f));
}

// Not a number becomes 0 as well.
void ObjectGrass::setShadowRadius(float radius) {
    shadow_radius = radius > 0.0f ? radius : 0.0f;
}

/******************************************************************************\
 *
 * Grass parameters
 *
\******************************************************************************/

// Thinning and the spawn rate change how cells are drawn and made, not what they hold: the
// resource keeps its cells for them.
void ObjectGrass::setThinning(int enable) { grass->setThinning(enable); }
int ObjectGrass::getThinning() const { return grass->getThinning(); }
void ObjectGrass::setVariation(int enable) { grass->setVariation(enable); }
int ObjectGrass::getVariation() const { return grass->getVariation(); }
void ObjectGrass::setOrientation(int enable) { grass->setOrientation(enable); }
int ObjectGrass::getOrientation() const { return grass->getOrientation(); }
void ObjectGrass::setIntersection(int enable) { grass->setIntersection(enable); }
int ObjectGrass::getIntersection() const { return grass->getIntersection(); }
void ObjectGrass::setNumTextures(int num) { grass->setNumTextures(num); }
int ObjectGrass::getNumTextures() const { return grass->getNumTextures(); }
void ObjectGrass::setSpawnRate(int rate) { grass->setSpawnRate(rate); }
int ObjectGrass::getSpawnRate() const { return grass->getSpawnRate(); }
void ObjectGrass::setSeed(int seed) { grass->setSeed(seed); }
int ObjectGrass::getSeed() const { return grass->getSeed(); }
// The object's bounds are those of the grass, so a new size has to be followed by a spatial
// update, or the object would stay filed under its old box.
void ObjectGrass::setSizeX(float size) { grass->setSizeX(size); update_spatial(); }
float ObjectGrass::getSizeX() const { return grass->getSizeX(); }
void ObjectGrass::setSizeY(float size) { grass->setSizeY(size); update_spatial(); }
float ObjectGrass::getSizeY() const { return grass->getSizeY(); }
void ObjectGrass::setStep(float step) { grass->setStep(step); }
float ObjectGrass::getStep() const { return grass->getStep(); }
void ObjectGrass::setSubdivision(int subdivision) { grass->setSubdivision(subdivision); }
int ObjectGrass::getSubdivision() const { return grass->getSubdivision(); }
void ObjectGrass::setDensity(float density) { grass->setDensity(density); }
float ObjectGrass::getDensity() const { return grass->getDensity(); }
void ObjectGrass::setThreshold(float threshold) { grass->setThreshold(threshold); }
float ObjectGrass::getThreshold() const { return grass->getThreshold(); }
void ObjectGrass::setAngle(float angle) { grass->setAngle(angle); }
float ObjectGrass::getAngle() const { return grass->getAngle(); }
void ObjectGrass::setProbability(const vec4 &p) { grass->setProbability(p); }
const vec4 &ObjectGrass::getProbability() const { return grass->getProbability(); }

// Blade heights can change the bounds too, hence the spatial update after the pair is set.
void ObjectGrass::setMinHeight(const vec4 &mean, const vec4 &spread) {
    grass->setMinHeight(mean, spread);
    update_spatial();
}
const vec4 &ObjectGrass::getMinHeightMean() const { return grass->getMinHeightMean(); }
const vec4 &ObjectGrass::getMinHeightSpread() const { return grass->getMinHeightSpread(); }

void ObjectGrass::setMaxHeight(const vec4 &mean, const vec4 &spread) {
    grass->setMaxHeight(mean, spread);
    update_spatial();
}
const vec4 &ObjectGrass::getMaxHeightMean() const { return grass->getMaxHeightMean(); }
const vec4 &ObjectGrass::getMaxHeightSpread() const { return grass->getMaxHeightSpread(); }
void ObjectGrass::setAspect(const vec4 &mean, const vec4 &spread) {
    grass->setAspect(mean, spread);
}
const vec4 &ObjectGrass::getAspectMean() const { return grass->getAspectMean(); }
const vec4 &ObjectGrass::getAspectSpread() const { return grass->getAspectSpread(); }
void ObjectGrass::setOffset(const vec4 &mean, const vec4 &spread) {
    grass->setOffset(mean, spread);
}
const vec4 &ObjectGrass::getOffsetMean() const { return grass->getOffsetMean(); }
const vec4 &ObjectGrass::getOffsetSpread() const { return grass->getOffsetSpread(); }

/******************************************************************************\
 *
 * Mask
 *
\******************************************************************************/

void ObjectGrass::setMaskImageName(const char *name) {
    // The old image is released before the new name is looked up, so a null or empty name ends
    // with no mask at all.
    mask.clear();
    mask_name = name != nullptr ? name : "";
    WorldManager *manager = engine_globals.world_manager;
    if (!mask_name.empty() && manager != nullptr)
        mask = manager->loadStreamImage(mask_name.get());
    // The cells on hand were generated from the previous mask and must be made again.
    grass->clear();
}

int ObjectGrass::setMaskImage(const Image &image) {
    // get() resolves the image at once, unlike the getAsync() of the frame code, so this call may
    // have to wait for the file to be read.
    Image *shared = mask.get();
    if (shared == nullptr)
        return 0;
    grass->clear();
    *shared = image;
    return 1;
}

int ObjectGrass::getMaskImage(Image &image) {
    const Image *shared = mask.get();
    if (shared == nullptr)
        return 0;
    image = *shared;
    return 1;
}

// The flip changes where on the mask a blade looks, so cells made with the earlier value are
// dropped.
void ObjectGrass::setMaskFlipX(int flip) {
    world->setFlipX(flip);
    grass->clear();
}

void ObjectGrass::setMaskFlipY(int flip) {
    world->setFlipY(flip);
    grass->clear();
}

// A refused mask clears the name, so that it is reported once.
int ObjectGrass::update_mask() {
    // No name means no mask: the callback is told so and drawing may go on.
    if (mask_name.empty()) {
        world->setImage(nullptr, nullptr);
        return 1;
    }
    // A null image here means the file is still being read; the caller skips its draw and tries
    // again later.
    const Image *image = mask.getAsync();
    if (image == nullptr)
        return 0;
    // After a refusal the result is still 1; the next call finds the name empty and takes the
    // branch without a mask.
    if (!world->setImage(image, mask_name.get()))
        setMaskImageName(nullptr);
    return 1;
}
