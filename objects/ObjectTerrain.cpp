#include "objects/ObjectTerrain.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "objects/ObjectTerrainMaterial.h"
#include "objects/RenderSurface.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderManager.h"
#include "render/resources/Terrain.h"

#include <algorithm>
#include <cstring>

namespace {

FactoryCreator<Node, ObjectTerrain> terrain_object_creator(Node::OBJECT_TERRAIN);

const BoundBox terrain_object_empty_box;
const BoundSphere terrain_object_empty_sphere;

Terrain *terrain_object_create_terrain() {
    if (RenderManager *manager = engine_globals.render_manager)
        return manager->createTerrain();
    return new Terrain();
}

// Not a number becomes 0 as well.
float terrain_object_clamp(float distance) {
    return distance > 0.0f ? distance : 0.0f;
}

} // namespace

ObjectTerrain::ObjectTerrain()
    : Object(OBJECT_TERRAIN), terrain(terrain_object_create_terrain()),
      material(std::make_unique<ObjectTerrainMaterial>(this)) {
    material->reset();
    update_surfaces();
}

ObjectTerrain::ObjectTerrain(const char *name) : ObjectTerrain() {
    setTerrainName(name);
    load_terrain();
}

// A clone's terrain outlives it: it must not keep asking the materials that go with it.
ObjectTerrain::~ObjectTerrain() {
    if (terrain->getMaterial() == material.get())
        terrain->setMaterial(nullptr);
    material.reset();
}

void ObjectTerrain::load_terrain() {
    heights_file = terrain->load(terrain_name.get()) ? terrain_name.get() : "";
    height_field_changed();
}

int ObjectTerrain::holds_heights() const {
    return terrain->isLoaded() &&
           (heights_file.empty() || strcmp(heights_file.get(), terrain_name.get()) != 0);
}

// The clone shares the height field; the terrain materials are its own copies.
Node *ObjectTerrain::clone() const {
    ObjectTerrain *object = new ObjectTerrain();
    object->terrain_name = terrain_name;
    object->heights_file = heights_file;
    object->terrain = terrain;
    object->material->copy(*material);
    object->setVisibleDistance(visible_distance);
    object->setShadowDistance(shadow_distance);
    object->setShadowRadius(shadow_radius);
    return copy(object);
}

// Clearing the frusta makes the first query of each kind in the frame look again.
void ObjectTerrain::flush(float ifps) {
    if (!need_flush())
        return;
    if (terrain->isLoaded())
        terrain->update();
    main_frustum.clear();
    shadow_frustum.clear();
    Object::flush(ifps);
}

/******************************************************************************\
*
* Bounds and queries
*
\******************************************************************************/

const BoundBox &ObjectTerrain::getBoundBox() const {
    return terrain->isLoaded() ? terrain->getBoundBox() : terrain_object_empty_box;
}

const BoundSphere &ObjectTerrain::getBoundSphere() const {
    return terrain->isLoaded() ? terrain->getBoundSphere() : terrain_object_empty_sphere;
}

const BoundBox &ObjectTerrain::getBoundBox(int) const {
    return getBoundBox();
}

const BoundSphere &ObjectTerrain::getBoundSphere(int) const {
    return getBoundSphere();
}

const char *ObjectTerrain::getSurfaceName(int surface) const {
    return surface == 0 ? "terrain" : nullptr;
}

int ObjectTerrain::getNumTriangles(int) const {
    return terrain->isLoaded() ? num_triangles : 0;
}

int ObjectTerrain::isLoaded() const {
    return terrain->isLoaded();
}

// A terrain of n samples spans n - 1 steps: the far edge has texture coordinate 1.
int ObjectTerrain::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                                   vec4 &texcoord, int &triangle, int surface) const {
    return getIntersection(p0, p1, point, normal, texcoord, triangle, surface, 1);
}

int ObjectTerrain::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                                   vec4 &texcoord, int &triangle, int, int holes) const {
    vec4 plane;
    if (!terrain->isLoaded() || !terrain->getIntersection(p0, p1, holes, point, plane))
        return 0;
    normal = vec3(plane.x, plane.y, plane.z);
    float step = terrain->getStep();
    texcoord = vec4(point.x / (float(terrain->getSizeX() - 1) * step),
                    point.y / (float(terrain->getSizeY() - 1) * step), 0.0f, 0.0f);
    triangle = 0;
    return 1;
}

int ObjectTerrain::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane,
                                   int &triangle, int) const {
    if (!terrain->isLoaded() || !terrain->getIntersection(p0, p1, 1, point, plane))
        return 0;
    triangle = 0;
    return 1;
}

int ObjectTerrain::getIntersection(const vec3 &p0, const vec3 &p1, int) const {
    vec3 point;
    vec4 plane;
    return terrain->isLoaded() && terrain->getIntersection(p0, p1, 1, point, plane);
}

/* Both lists are kept in object space: the view's frustum and occluder move there through the
 * object-space modelview. The shadow pass looks only as far as the nearest of the distances
 * that limit shadows, and, when the main view of this frame is known, only at what that view
 * widened by the shadow radius sees: farther surfaces cannot throw a visible shadow.
 */
const TerrainRenderList &ObjectTerrain::findSurfaces(int pass, const ObjectTerrainView &view) {
    mat4 modelview = view.modelview * getWorldTransform();
    vec3 camera = getIWorldTransform() * view.camera;
    BoundFrustum frustum(view.frustum, modelview);
    if (pass == Material::PASS_SHADOW) {
        if (shadow_frustum.compare(frustum))
            return shadow_list;
        shadow_frustum = frustum;
        float distance =
            view.distance_scale *
            std::min(visible_distance, std::min(shadow_distance, view.shadow_distance));
        if (main_frustum.isValid()) {
            BoundFrustum widened = main_frustum;
            widened.expand(shadow_radius);
            terrain->findVisible(shadow_list, camera, distance, widened, shadow_frustum);
        } else {
            terrain->findVisible(shadow_list, camera, distance, shadow_frustum);
        }
        return shadow_list;
    }
    if (main_frustum.compare(frustum))
        return main_list;
    main_frustum = frustum;
    float distance = view.distance_scale * visible_distance;
    if (view.occluder != nullptr) {
        occluder = *view.occluder;
        occluder.setTransform(modelview);
        terrain->findVisible(main_list, camera, distance, main_frustum, occluder);
    } else {
        terrain->findVisible(main_list, camera, distance, main_frustum);
    }
    return main_list;
}

/******************************************************************************\
*
* Parameters
*
\******************************************************************************/

void ObjectTerrain::setTerrainName(const char *name) {
    terrain_name = name != nullptr ? name : "";
}

void ObjectTerrain::setVisibleDistance(float distance) {
    visible_distance = terrain_object_clamp(distance);
}

void ObjectTerrain::setShadowDistance(float distance) {
    shadow_distance = terrain_object_clamp(distance);
}

void ObjectTerrain::setShadowRadius(float radius) {
    shadow_radius = terrain_object_clamp(radius);
}

void ObjectTerrain::setLodDistance(float distance) {
    terrain->setLodDistance(distance);
}

float ObjectTerrain::getLodDistance() const {
    return terrain->getLodDistance();
}

void ObjectTerrain::setFlatnessThreshold(int threshold) {
    terrain->setFlatnessThreshold(threshold);
}

int ObjectTerrain::getFlatnessThreshold() const {
    return terrain->getFlatnessThreshold();
}

/******************************************************************************\
*
* The height field
*
\******************************************************************************/

/* A new height field's bounds are its surfaces', which the terrain gathers as it is flushed;
 * but a terrain is flushed only once it is seen, and without bounds it is never seen. So its
 * bounds are gathered at once and the world is told of them.
 */
int ObjectTerrain::height_field_changed() {
    material->reset();
    terrain->update();
    update_spatial();
    return 1;
}

int ObjectTerrain::create(const Image &image, float step, float height) {
    if (!terrain->create(image, step, height))
        return 0;
    heights_file.clear();
    return height_field_changed();
}

int ObjectTerrain::create(int size_x, int size_y, float step, float height) {
    if (!terrain->create(size_x, size_y, step, height))
        return 0;
    heights_file.clear();
    return height_field_changed();
}

int ObjectTerrain::load(const char *name) {
    if (!terrain->load(name))
        return 0;
    heights_file = name;
    return height_field_changed();
}

int ObjectTerrain::save(const char *name) {
    if (!terrain->save(name))
        return 0;
    heights_file = name;
    return 1;
}

int ObjectTerrain::getSizeX() const {
    return terrain->getSizeX();
}

int ObjectTerrain::getSizeY() const {
    return terrain->getSizeY();
}

float ObjectTerrain::getStep() const {
    return terrain->getStep();
}

float ObjectTerrain::getHeight() const {
    return terrain->getHeight();
}

int ObjectTerrain::getSurfacesX() const {
    return terrain->getSurfacesX();
}

int ObjectTerrain::getSurfacesY() const {
    return terrain->getSurfacesY();
}

void ObjectTerrain::setHeight(int x, int y, float height) {
    terrain->setHeight(x, y, height);
}

float ObjectTerrain::getHeight(int x, int y) {
    return terrain->getHeight(x, y);
}

float ObjectTerrain::getHeight(float x, float y) {
    return terrain->getHeight(x, y);
}

int ObjectTerrain::setHeights(int x, int y, const Image &image) {
    return terrain->setHeights(x, y, image);
}

int ObjectTerrain::getHeights(int x, int y, int width, int height, Image &image) {
    return terrain->getHeights(x, y, width, height, image);
}

void ObjectTerrain::setHole(int x, int y, int hole) {
    terrain->setHole(x, y, hole);
}

int ObjectTerrain::getHole(int x, int y) {
    return terrain->getHole(x, y);
}

int ObjectTerrain::getHole(float x, float y) {
    return terrain->getHole(x, y);
}

int ObjectTerrain::setHoles(int x, int y, const Image &image) {
    return terrain->setHoles(x, y, image);
}

int ObjectTerrain::getHoles(int x, int y, int width, int height, Image &image) {
    return terrain->getHoles(x, y, width, height, image);
}

vec3 ObjectTerrain::getNormal(int x, int y) {
    return terrain->getNormal(x, y);
}

vec3 ObjectTerrain::getNormal(float x, float y) {
    return terrain->getNormal(x, y);
}

int ObjectTerrain::getNormals(int x, int y, int width, int height, Image &image) {
    return terrain->getNormals(x, y, width, height, image);
}

/******************************************************************************\
*
* Terrain surfaces
*
\******************************************************************************/

int ObjectTerrain::check_surface(int x, int y, const char *function) const {
    if (x >= 0 && y >= 0 && x < terrain->getSurfacesX() && y < terrain->getSurfacesY())
        return 1;
    Log::error("ObjectTerrain::%s(): bad surface %d %d\n", function, x, y);
    return 0;
}

void ObjectTerrain::setSurfaceEnabled(int x, int y, int enable) {
    if (check_surface(x, y, "setSurfaceEnabled"))
        terrain->setSurfaceEnabled(x, y, enable);
}

int ObjectTerrain::isSurfaceEnabled(int x, int y) const {
    return check_surface(x, y, "isSurfaceEnabled") && terrain->isSurfaceEnabled(x, y);
}

void ObjectTerrain::setSurfaceFlatnessThreshold(int x, int y, int threshold) {
    if (check_surface(x, y, "setSurfaceFlatnessThreshold"))
        terrain->setSurfaceFlatnessThreshold(x, y, threshold);
}

int ObjectTerrain::getSurfaceFlatnessThreshold(int x, int y) const {
    if (!check_surface(x, y, "getSurfaceFlatnessThreshold"))
        return -1;
    return terrain->getSurfaceFlatnessThreshold(x, y);
}

vec3 ObjectTerrain::getSurfaceBoundMin(int x, int y) const {
    if (!check_surface(x, y, "getSurfaceBoundMin"))
        return vec3(0.0f);
    return terrain->getSurfaceBoundBox(x, y).getMin();
}

vec3 ObjectTerrain::getSurfaceBoundMax(int x, int y) const {
    if (!check_surface(x, y, "getSurfaceBoundMax"))
        return vec3(0.0f);
    return terrain->getSurfaceBoundBox(x, y).getMax();
}

vec3 ObjectTerrain::getSurfaceBoundCenter(int x, int y) const {
    if (!check_surface(x, y, "getSurfaceBoundCenter"))
        return vec3(0.0f);
    return terrain->getSurfaceBoundSphere(x, y).getCenter();
}

float ObjectTerrain::getSurfaceBoundRadius(int x, int y) const {
    if (!check_surface(x, y, "getSurfaceBoundRadius"))
        return 0.0f;
    return terrain->getSurfaceBoundSphere(x, y).getRadius();
}

int ObjectTerrain::getNumMaterials() const {
    return material->getNumMaterials();
}

int ObjectTerrain::getNumSurfaceMaterials(int x, int y) const {
    return material->getNumSurfaceMaterials(x, y);
}
