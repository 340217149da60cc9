/*
 * Holds the sky's parameters, its slice layout and the per-frame step that drives the shared
 * clouds. The setters clamp what they store, so later code can divide and count without checking
 * again. Each flush finds the sun, sets up the three materials, then passes this sky's parameters
 * and the sun's direction to the clouds and steps them. When a step completes, the cloud images
 * are copied into the volume material's textures. The clouds live as long as the count of skies is
 * above zero, and their grids appear only when an image or a step needs them.
 */
#include "objects/ObjectSky.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/core/Material.h"
#include "render/core/Render.h"
#include "render/core/RenderConsoleVariables.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/Visualizer.h"
#include "render/resources/Clouds.h"
#include "world/LightWorld.h"
#include "world/NodeWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

FactoryCreator<Node, ObjectSky> sky_object_creator(Node::OBJECT_SKY);

// The clouds of every sky and the count of skies alive.
Clouds *sky_clouds = nullptr;
int sky_count = 0;

constexpr float SKY_INFINITY = 1e9f;

// Not a number becomes the low end as well.
float sky_clamp(float value, float low, float high) {
    return value >= low ? std::min(value, high) : low;
}

} // namespace

ObjectSky::ObjectSky() : Object(OBJECT_SKY) {
    // The old count is tested, so only the first sky allocates the clouds; the destructor tests
    // the new count and frees them with the last.
    if (sky_count++ == 0)
        sky_clouds = new Clouds();
    bound_box.set(vec3(-SKY_INFINITY), vec3(SKY_INFINITY));
    bound_sphere.set(vec3(0.0f), SKY_INFINITY);
    update_surfaces();
}

ObjectSky::~ObjectSky() {
    if (--sky_count == 0) {
        delete sky_clouds;
        // Reset so that getClouds() answers null and a later sky starts with new clouds.
        sky_clouds = nullptr;
    }
}

Clouds *ObjectSky::getClouds() {
    return sky_clouds;
}

// Existing grids end the test before create() runs, and the answer is then 0. That is what keeps
// create_clouds() from drawing another random number for grids that already have a seed.
int ObjectSky::make_grids() {
    return !sky_clouds->isCreated() && sky_clouds->create(128, 128, 16, 64);
}

// The game's generator seeds the new grids, so that a saved game replays the same clouds.
void ObjectSky::create_clouds() {
    if (make_grids())
        sky_clouds->setSeed(NodeWorld::randomInt(0, 0x7fffffff));
}

// The density offset is the sky's own drift and starts again in the copy.
Node *ObjectSky::clone() const {
    // The copy goes through the setters where they clamp or load; the velocity and the layer have
    // no limits and are assigned directly.
    ObjectSky *sky = new ObjectSky();
    sky->setSpherical(spherical);
    sky->setSimulation(simulation);
    sky->setSize(size);
    sky->setMinSlices(min_slices);
    sky->setMaxSlices(max_slices);
    sky->setDistribute(distribute);
    sky->setHumidity(humidity);
    sky->setTransition(transition);
    sky->setExtinction(extinction);
    // This loads the image again into the clouds that all skies share, not into the copy alone.
    sky->setDensityImageName(density_name.get());
    sky->density_velocity = density_velocity;
    sky->density_layer = density_layer;
    return copy(sky);
}

const char *ObjectSky::getSurfaceName(int surface) const {
    switch (surface) {
    case SURFACE_SPHERE:
        return "sphere";
    case SURFACE_VOLUME:
        return "volume";
    case SURFACE_SHADOW:
        return "shadow";
    default:
        return nullptr;
    }
}

// The sphere sorts first among the transparent surfaces, the clouds next, the shadow last.
int ObjectSky::update_transparent_surface(const vec3 &, int surface) {
    switch (surface) {
    case SURFACE_SPHERE:
        return -128;
    case SURFACE_VOLUME:
        return -127;
    case SURFACE_SHADOW:
        return 127;
    default:
        return 0;
    }
}

int ObjectSky::getNumTriangles(int surface) const {
    return surface >= 0 && surface < NUM_SURFACES ? num_triangles[surface] : 0;
}

void ObjectSky::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(1.0f));
}

/******************************************************************************\
 *
 * Parameters
 *
\******************************************************************************/

void ObjectSky::setSize(const vec3 &s) {
    // An infinite component becomes 1e30 and a NaN becomes 0, so the stored size is finite
    // whatever the caller passes.
    size = vec3(sky_clamp(s.x, 0.0f, 1e30f), sky_clamp(s.y, 0.0f, 1e30f),
                sky_clamp(s.z, 0.0f, 1e30f));
}

// A flat size component divides by 1e-6 instead of 0.
vec3 ObjectSky::size_divisors() const {
    return vec3(std::max(size.x, 1e-6f), std::max(size.y, 1e-6f), std::max(size.z, 1e-6f));
}

void ObjectSky::setMinSlices(int slices) {
    // Clamped without regard to max_slices, so a loader can set the two limits in either order.
    min_slices = std::clamp(slices, 0, MAX_SLICES);
}

void ObjectSky::setMaxSlices(int slices) {
    max_slices = std::clamp(slices, 0, MAX_SLICES);
}

void ObjectSky::setDistribute(float value) {
    distribute = sky_clamp(value, 2.0f, 4.0f);
}

void ObjectSky::setHumidity(float value) {
    humidity = sky_clamp(value, 0.0f, 1.0f);
}

void ObjectSky::setTransition(float value) {
    transition = sky_clamp(value, 0.0f, 1.0f);
}

void ObjectSky::setExtinction(float value) {
    extinction = sky_clamp(value, 0.0f, 1.0f);
}

int ObjectSky::setDensityImageName(const char *name) {
    // The grids come before the image because making them resets what the clouds hold.
    create_clouds();
    density_name = name != nullptr ? name : "";
    // The old image is dropped before the new one is tried: a failed load leaves the clouds
    // without an image, not with the previous one. An empty name stops after this and counts as
    // success.
    sky_clouds->setDensityImage(Image());
    if (density_name.empty())
        return 1;
    Image image;
    // Each step runs only if the one before it worked. Any failure falls through to the end, where
    // the name is cleared so that it never names an image the clouds don't have.
    if (!image.load(density_name.get())) {
        Log::error("ObjectSky::setDensityImage(): can't load \"%s\" image\n", density_name.get());
    } else if (!image.convertToFormat(Image::IMAGE_FORMAT_RGB8)) {
        Log::error("ObjectSky::setDensityImage(): can't convert \"%s\" image\n",
                   image.getFormatName());
    } else if (!image.convertToType(Image::IMAGE_3D)) {
        Log::error("ObjectSky::setDensityImage(): can't convert \"%s\" image\n",
                   image.getTypeName());
    } else if (sky_clouds->setDensityImage(image)) {
        return 1;
    }
    density_name.clear();
    return 0;
}

/******************************************************************************\
 *
 * Slices
 *
\******************************************************************************/

int ObjectSky::getNumSlices(float height) const {
    // With size.z 1000 and limits 256 and 512, a height of 1600 gives t = 0.6 and 256 + 153.6, cut
    // to 409 and then down to 384. A height of -1600 gives the same, since only the distance from
    // the middle plane counts.
    float t = sky_clamp(std::max(std::fabs(height) - size.z, 0.0f) / size_divisors().z, 0.0f,
                        1.0f);
    int num = int(float(min_slices) + t * float(max_slices - min_slices));
    // Rounds down to a multiple of 32, so a count below 32 becomes 0 and no slices are made.
    return num & ~31;
}

void ObjectSky::getSliceSteps(int num, float distribute, Vector<float> &steps) {
    steps.clear();
    if (num <= 0)
        return;
    // For num 4 and distribute 2 this adds 4 and 2.25, which lie beyond the edge's far end; the
    // second loop adds 1, 0.5625, 0.25, 0.0625 and 0. The far part takes every second c because
    // detail matters less there. A larger distribute crowds the slices towards the near end.
    for (int c = 2 * num; c > num; c -= 2)
        steps.append(std::pow(float(c) / float(num), distribute));
    for (int c = num; c >= 0; c--)
        steps.append(std::pow(float(c) / float(num), distribute));
}

/******************************************************************************\
 *
 * Per frame
 *
\******************************************************************************/

int ObjectSky::find_sun(vec3 &direction) const {
    // Straight up is the answer when there is no world or no light, so the caller can use the
    // direction even when the result is 0.
    direction = vec3(0.0f, 0.0f, 1.0f);
    NodeWorld *world = NodeWorld::get();
    Vector<Node *> lights;
    vec3 position = getWorldTransform().getColumn3(3);
    if (world == nullptr ||
        !world->getIntersectionNodes(BoundBox(position - vec3(1e-6f), position + vec3(1e-6f)),
                                     LIGHT_WORLD, lights) ||
        lights.size() == 0)
        return 0;
    Node *sun = lights[0];
    for (Node *light : lights) {
        auto *world_light = dynamic_cast<LightWorld *>(light);
        if (world_light != nullptr && world_light->getScattering()) {
            sun = light;
            break;
        }
    }
    // The light's z axis is the direction; it is normalized because the transform may carry a
    // scale.
    direction = normalize(sun->getWorldTransform().getColumn3(2));
    return 1;
}

void ObjectSky::flush(float ifps) {
    if (!need_flush())
        return;
    vec3 sun;
    // The search runs once and serves both steps below: the result switches inscattering, the
    // direction lights the clouds.
    int found = find_sun(sun);
    update_materials(found);
    update_clouds(ifps, sun);
    Object::flush(ifps);
}

namespace {

// Slice depth / 2 of a 3D image as a 2D image: the slices of a level lie one after another.
Image sky_middle_slice(const Image &image) {
    Image middle;
    middle.create2D(image.getWidth(), image.getHeight(), image.getFormat());
    // The size of one slice in bytes. With a depth of 16 the copy starts 8 slices in; with a depth
    // of 1 it takes the only slice.
    size_t slice = image.getMipmapSize(0) / size_t(image.getDepth());
    std::memcpy(middle.getPixels(), image.getPixels() + slice * size_t(image.getDepth() / 2),
                slice);
    return middle;
}

void sky_material_state(Material *material, const char *name, int value) {
    // A material that doesn't declare the state is left alone.
    int num = material->findState(name);
    if (num != -1)
        material->setState(num, value);
}

} // namespace

void ObjectSky::update_materials(int found) {
    Render *render = engine_globals.render;
    // Inscattering needs a light, a renderer with scattering on and the console variable that
    // skips it off.
    int inscattering =
        found && render != nullptr && render->getScattering() && !*render_skip_scattering.get();
    if (Material *sphere = getMaterialInherit(SURFACE_SPHERE)) {
        sphere->setBlendFunc(Material::BLEND_SRC_ALPHA, Material::BLEND_ONE_MINUS_SRC_ALPHA);
        sphere->setDownsize(0);
        sphere->setPostScattering(1);
        // The value equals the surface's number, SURFACE_SPHERE; the volume gets 1 and the shadow
        // 2 in the same way.
        sky_material_state(sphere, "surface", 0);
        sky_material_state(sphere, "inscattering", inscattering);
    }
    if (Material *volume = getMaterialInherit(SURFACE_VOLUME)) {
        volume->setBlendFunc(Material::BLEND_SRC_ALPHA, Material::BLEND_ONE_MINUS_SRC_ALPHA);
        volume->setPostScattering(1);
        volume->setTwoSided(1);
        sky_material_state(volume, "surface", 1);
        sky_material_state(volume, "inscattering", inscattering);
    }
    if (Material *shadow = getMaterialInherit(SURFACE_SHADOW)) {
        // This blend multiplies what is on the screen by the quad's alpha and adds no colour: an
        // alpha of 0.3 keeps 30 percent of the light.
        shadow->setBlendFunc(Material::BLEND_ZERO, Material::BLEND_SRC_ALPHA);
        shadow->setDownsize(0);
        shadow->setPostScattering(0);
        sky_material_state(shadow, "surface", 2);
    }
}

// Only a volume material that can draw the sky in the ambient pass drives the clouds.
void ObjectSky::update_clouds(float ifps, const vec3 &sun) {
    Material *volume = getMaterial(SURFACE_VOLUME);
    // A sky that neither simulates nor shows its volume leaves here, so its density offset stands
    // still too.
    if ((!simulation && !isEnabled(SURFACE_VOLUME)) || volume == nullptr ||
        volume->getShader(Material::PASS_AMBIENT, OBJECT_SKY) == nullptr)
        return;
    // Making the grids resets the parameters: they are made first.
    int texture = volume->findTexture("volume");
    if (texture != -1)
        create_clouds();
    vec3 divisors = size_divisors();
    // The offset is counted in fractions of the sky's size: a velocity of 80 along an x size of
    // 8000 adds 0.005 in half a second.
    density_offset += vec3(density_velocity.x / divisors.x, density_velocity.y / divisors.y,
                           density_velocity.z / divisors.z) *
                      ifps;
    // Set again at every flush, just before the step, because another sky may have put its own
    // values into the shared clouds.
    sky_clouds->setHumidity(humidity);
    sky_clouds->setTransition(transition);
    sky_clouds->setExtinction(extinction);
    sky_clouds->setDensityOffset(vec4(density_offset.x, density_offset.y,
                                      float(density_layer) + density_offset.z, 0.0f));
    // The clouds work in the sky's own space. The mat3 drops the translation, which means nothing
    // for a direction.
    vec3 local = mat3(getIWorldTransform()) * sun;
    sky_clouds->setLightDirection(vec4(local.x, local.y, local.z, 0.0f));
    // The order of the tests matters: a simulating sky with a hidden volume still steps the clouds
    // and skips only the copying of images.
    if (texture == -1 || !sky_clouds->update(ifps) || !isEnabled(SURFACE_VOLUME))
        return;
    // The images are the surface's own: the material's textures name no file to write into.
    const Image &image = *sky_clouds->getImage();
    volume->setImageTextureImage(texture, image, 1);
    int density = volume->findTexture("density");
    if (density == -1)
        return;
    volume->setImageTextureImage(density, sky_middle_slice(image), 1);
}
