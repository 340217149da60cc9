#include "objects/ObjectTerrainMaterial.h"

#include "corelib/Log.h"
#include "objects/ObjectTerrain.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderManager.h"
#include "render/resources/Terrain.h"
#include "render/resources/Texture.h"

#include <algorithm>

namespace {

// Not a number becomes 0 as well.
float terrain_material_saturate(float value) {
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

int terrain_material_flag(int value, int max, const char *function, const char *name) {
    if (value >= 0 && value <= max)
        return 1;
    Log::error("ObjectTerrainMaterial::%s(): bad %s %d\n", function, name, value);
    return 0;
}

} // namespace

ObjectTerrainMaterial::ObjectTerrainMaterial(ObjectTerrain *owner) : owner(owner) {}

ObjectTerrainMaterial::~ObjectTerrainMaterial() = default;

void ObjectTerrainMaterial::clear() {
    surfaces_x = surfaces_y = 0;
    materials.clear();
    surfaces.clear();
    load_texture(diffuse_texture_name, diffuse_texture, "", 0);
    load_texture(normal_texture_name, normal_texture, "", 0);
    load_texture(mask_texture_name, mask_texture, "", 0);
}

void ObjectTerrainMaterial::reset() {
    clear();
    const Terrain *terrain = owner->getTerrain();
    if (!terrain->isLoaded())
        return;
    surfaces_x = terrain->getSurfacesX();
    surfaces_y = terrain->getSurfacesY();
    surfaces.resize(size_t(surfaces_x) * size_t(surfaces_y));
    for (auto &surface : surfaces)
        surface = std::make_unique<SurfaceRecord>();
}

void ObjectTerrainMaterial::copy(const ObjectTerrainMaterial &other) {
    clear();
    surfaces_x = other.surfaces_x;
    surfaces_y = other.surfaces_y;
    for (const auto &m : other.materials)
        materials.push_back(std::make_unique<MaterialRecord>(*m));
    for (const auto &s : other.surfaces)
        surfaces.push_back(std::make_unique<SurfaceRecord>(*s));
    diffuse_texture_name = other.diffuse_texture_name;
    diffuse_texture = other.diffuse_texture;
    normal_texture_name = other.normal_texture_name;
    normal_texture = other.normal_texture;
    mask_texture_name = other.mask_texture_name;
    mask_texture = other.mask_texture;
}

// An empty name drops the handle; without a render manager the handle stays empty.
void ObjectTerrainMaterial::load_texture(String &name, RenderSharedPtr<Texture> &texture,
                                         const char *value, int flags) {
    name = value != nullptr ? value : "";
    texture.clear();
    if (!name.empty() && engine_globals.render_manager != nullptr)
        texture = engine_globals.render_manager->loadTexture(name.get(), flags);
}

/******************************************************************************\
*
* Materials
*
\******************************************************************************/

ObjectTerrainMaterial::MaterialRecord *
ObjectTerrainMaterial::find_material(int num, const char *function) const {
    if (num >= 0 && num < getNumMaterials())
        return materials[size_t(num)].get();
    Log::error("ObjectTerrainMaterial::%s(): bad material number %d\n", function, num);
    return nullptr;
}

int ObjectTerrainMaterial::addMaterial() {
    materials.push_back(std::make_unique<MaterialRecord>());
    return getNumMaterials() - 1;
}

void ObjectTerrainMaterial::removeMaterial(int num) {
    if (find_material(num, "removeMaterial"))
        materials.erase(materials.begin() + num);
}

void ObjectTerrainMaterial::setMaterialName(int num, const char *name) {
    if (MaterialRecord *m = find_material(num, "setMaterialName"))
        m->name = name != nullptr ? name : "";
}

const char *ObjectTerrainMaterial::getMaterialName(int num) const {
    const MaterialRecord *m = find_material(num, "getMaterialName");
    return m != nullptr ? m->name.get() : "";
}

// A mode outside 0..2 would select no shader.
void ObjectTerrainMaterial::setMaterialDetail(int num, int detail) {
    MaterialRecord *m = find_material(num, "setMaterialDetail");
    if (m != nullptr &&
        terrain_material_flag(detail, NUM_DETAILS - 1, "setMaterialDetail", "detail"))
        m->detail = detail;
}

int ObjectTerrainMaterial::getMaterialDetail(int num) const {
    const MaterialRecord *m = find_material(num, "getMaterialDetail");
    return m != nullptr ? m->detail : 0;
}

void ObjectTerrainMaterial::setMaterialTransform(int num, const vec4 &transform) {
    if (MaterialRecord *m = find_material(num, "setMaterialTransform"))
        m->transform = transform;
}

vec4 ObjectTerrainMaterial::getMaterialTransform(int num) const {
    const MaterialRecord *m = find_material(num, "getMaterialTransform");
    return m != nullptr ? m->transform : vec4(1.0f, 1.0f, 0.0f, 0.0f);
}

void ObjectTerrainMaterial::setMaterialOverlapValue(int num, float value) {
    if (MaterialRecord *m = find_material(num, "setMaterialOverlapValue"))
        m->overlap_value = terrain_material_saturate(value);
}

float ObjectTerrainMaterial::getMaterialOverlapValue(int num) const {
    const MaterialRecord *m = find_material(num, "getMaterialOverlapValue");
    return m != nullptr ? m->overlap_value : 0.0f;
}

void ObjectTerrainMaterial::setMaterialOverlapThreshold(int num, float threshold) {
    if (MaterialRecord *m = find_material(num, "setMaterialOverlapThreshold"))
        m->overlap_threshold = terrain_material_saturate(threshold);
}

float ObjectTerrainMaterial::getMaterialOverlapThreshold(int num) const {
    const MaterialRecord *m = find_material(num, "getMaterialOverlapThreshold");
    return m != nullptr ? m->overlap_threshold : 0.0f;
}

void ObjectTerrainMaterial::setMaterialDiffuseTextureName(int num, const char *name) {
    if (MaterialRecord *m = find_material(num, "setMaterialDiffuseTextureName"))
        load_texture(m->diffuse_texture_name, m->diffuse_texture, name, MATERIAL_DIFFUSE_FLAGS);
}

const char *ObjectTerrainMaterial::getMaterialDiffuseTextureName(int num) const {
    const MaterialRecord *m = find_material(num, "getMaterialDiffuseTextureName");
    return m != nullptr ? m->diffuse_texture_name.get() : "";
}

void ObjectTerrainMaterial::setMaterialDiffuseScale(int num, float scale) {
    if (MaterialRecord *m = find_material(num, "setMaterialDiffuseScale"))
        m->diffuse_scale = terrain_material_saturate(scale);
}

float ObjectTerrainMaterial::getMaterialDiffuseScale(int num) const {
    const MaterialRecord *m = find_material(num, "getMaterialDiffuseScale");
    return m != nullptr ? m->diffuse_scale : 0.0f;
}

void ObjectTerrainMaterial::setMaterialNormalTextureName(int num, const char *name) {
    if (MaterialRecord *m = find_material(num, "setMaterialNormalTextureName"))
        load_texture(m->normal_texture_name, m->normal_texture, name, MATERIAL_NORMAL_FLAGS);
}

const char *ObjectTerrainMaterial::getMaterialNormalTextureName(int num) const {
    const MaterialRecord *m = find_material(num, "getMaterialNormalTextureName");
    return m != nullptr ? m->normal_texture_name.get() : "";
}

void ObjectTerrainMaterial::setMaterialNormalScale(int num, float scale) {
    if (MaterialRecord *m = find_material(num, "setMaterialNormalScale"))
        m->normal_scale = terrain_material_saturate(scale);
}

float ObjectTerrainMaterial::getMaterialNormalScale(int num) const {
    const MaterialRecord *m = find_material(num, "getMaterialNormalScale");
    return m != nullptr ? m->normal_scale : 0.0f;
}

/******************************************************************************\
*
* Surfaces
*
\******************************************************************************/

ObjectTerrainMaterial::SurfaceRecord *
ObjectTerrainMaterial::find_surface(int x, int y, const char *function) const {
    if (x >= 0 && y >= 0 && x < surfaces_x && y < surfaces_y)
        return surfaces[size_t(y) * size_t(surfaces_x) + size_t(x)].get();
    Log::error("ObjectTerrainMaterial::%s(): bad surface %d %d\n", function, x, y);
    return nullptr;
}

void ObjectTerrainMaterial::setSurfaceTriplanar(int x, int y, int triplanar) {
    SurfaceRecord *s = find_surface(x, y, "setSurfaceTriplanar");
    if (s != nullptr && terrain_material_flag(triplanar, 1, "setSurfaceTriplanar", "triplanar"))
        s->triplanar = triplanar;
}

int ObjectTerrainMaterial::isSurfaceTriplanar(int x, int y) const {
    const SurfaceRecord *s = find_surface(x, y, "isSurfaceTriplanar");
    return s != nullptr ? s->triplanar : 0;
}

void ObjectTerrainMaterial::setSurfaceCastShadow(int x, int y, int cast) {
    if (SurfaceRecord *s = find_surface(x, y, "setSurfaceCastShadow"))
        s->cast_shadow = cast != 0;
}

int ObjectTerrainMaterial::isSurfaceCastShadow(int x, int y) const {
    const SurfaceRecord *s = find_surface(x, y, "isSurfaceCastShadow");
    return s != nullptr ? s->cast_shadow : 0;
}

// Surface textures stream in and never hold up drawing.
void ObjectTerrainMaterial::set_surface_texture_name(int x, int y, int kind, const char *name,
                                                     const char *function) {
    SurfaceRecord *s = find_surface(x, y, function);
    if (s == nullptr)
        return;
    s->texture_names[kind] = name != nullptr ? name : "";
    s->textures[kind].clear();
    if (!s->texture_names[kind].empty() && engine_globals.render_manager != nullptr) {
        int flags = kind == SURFACE_NORMAL ? SURFACE_NORMAL_FLAGS : SURFACE_DIFFUSE_FLAGS;
        s->textures[kind] =
            engine_globals.render_manager->loadTextureStream(s->texture_names[kind].get(), flags);
    }
}

const char *ObjectTerrainMaterial::get_surface_texture_name(int x, int y, int kind,
                                                            const char *function) const {
    const SurfaceRecord *s = find_surface(x, y, function);
    return s != nullptr ? s->texture_names[kind].get() : "";
}

Texture *ObjectTerrainMaterial::force_surface_texture(int x, int y, int kind,
                                                      const char *function) {
    SurfaceRecord *s = find_surface(x, y, function);
    if (s == nullptr || s->texture_names[kind].empty() || engine_globals.render_manager == nullptr)
        return nullptr;
    return engine_globals.render_manager->forceTextureStream(s->textures[kind].getId());
}

void ObjectTerrainMaterial::setSurfaceDiffuseTextureName(int x, int y, const char *name) {
    set_surface_texture_name(x, y, SURFACE_DIFFUSE, name, "setSurfaceDiffuseTextureName");
}

const char *ObjectTerrainMaterial::getSurfaceDiffuseTextureName(int x, int y) const {
    return get_surface_texture_name(x, y, SURFACE_DIFFUSE, "getSurfaceDiffuseTextureName");
}

void ObjectTerrainMaterial::setSurfaceNormalTextureName(int x, int y, const char *name) {
    set_surface_texture_name(x, y, SURFACE_NORMAL, name, "setSurfaceNormalTextureName");
}

const char *ObjectTerrainMaterial::getSurfaceNormalTextureName(int x, int y) const {
    return get_surface_texture_name(x, y, SURFACE_NORMAL, "getSurfaceNormalTextureName");
}

void ObjectTerrainMaterial::setSurfaceMaskTextureName(int x, int y, const char *name) {
    set_surface_texture_name(x, y, SURFACE_MASK, name, "setSurfaceMaskTextureName");
}

const char *ObjectTerrainMaterial::getSurfaceMaskTextureName(int x, int y) const {
    return get_surface_texture_name(x, y, SURFACE_MASK, "getSurfaceMaskTextureName");
}

int ObjectTerrainMaterial::setSurfaceDiffuseTextureImage(int x, int y, const Image &image) {
    Texture *t = force_surface_texture(x, y, SURFACE_DIFFUSE, "setSurfaceDiffuseTextureImage");
    return t != nullptr && t->setImage(image);
}

int ObjectTerrainMaterial::getSurfaceDiffuseTextureImage(int x, int y, Image &image) {
    Texture *t = force_surface_texture(x, y, SURFACE_DIFFUSE, "getSurfaceDiffuseTextureImage");
    return t != nullptr && t->getImage(image);
}

int ObjectTerrainMaterial::setSurfaceNormalTextureImage(int x, int y, const Image &image) {
    Texture *t = force_surface_texture(x, y, SURFACE_NORMAL, "setSurfaceNormalTextureImage");
    return t != nullptr && t->setImage(image);
}

int ObjectTerrainMaterial::getSurfaceNormalTextureImage(int x, int y, Image &image) {
    Texture *t = force_surface_texture(x, y, SURFACE_NORMAL, "getSurfaceNormalTextureImage");
    return t != nullptr && t->getImage(image);
}

int ObjectTerrainMaterial::setSurfaceMaskTextureImage(int x, int y, const Image &image) {
    Texture *t = force_surface_texture(x, y, SURFACE_MASK, "setSurfaceMaskTextureImage");
    return t != nullptr && t->setImage(image);
}

int ObjectTerrainMaterial::getSurfaceMaskTextureImage(int x, int y, Image &image) {
    Texture *t = force_surface_texture(x, y, SURFACE_MASK, "getSurfaceMaskTextureImage");
    return t != nullptr && t->getImage(image);
}

int ObjectTerrainMaterial::addSurfaceMaterial(int x, int y, int material) {
    SurfaceRecord *s = find_surface(x, y, "addSurfaceMaterial");
    if (s == nullptr || !find_material(material, "addSurfaceMaterial"))
        return -1;
    if (s->materials.size() >= MAX_SURFACE_MATERIALS) {
        Log::error("ObjectTerrainMaterial::addSurfaceMaterial(): surface %d %d has %d materials\n",
                   x, y, MAX_SURFACE_MATERIALS);
        return -1;
    }
    s->materials.append(material);
    return s->materials.size() - 1;
}

void ObjectTerrainMaterial::removeSurfaceMaterial(int x, int y, int num) {
    SurfaceRecord *s = find_surface(x, y, "removeSurfaceMaterial");
    if (s == nullptr)
        return;
    if (num < 0 || num >= s->materials.size()) {
        Log::error("ObjectTerrainMaterial::removeSurfaceMaterial(): bad position %d\n", num);
        return;
    }
    s->materials.remove(num, 1);
}

void ObjectTerrainMaterial::clearSurfaceMaterials(int x, int y) {
    if (SurfaceRecord *s = find_surface(x, y, "clearSurfaceMaterials"))
        s->materials.clear();
}

int ObjectTerrainMaterial::getNumSurfaceMaterials(int x, int y) const {
    const SurfaceRecord *s = find_surface(x, y, "getNumSurfaceMaterials");
    return s != nullptr ? s->materials.size() : 0;
}

int ObjectTerrainMaterial::getSurfaceMaterial(int x, int y, int num) const {
    const SurfaceRecord *s = find_surface(x, y, "getSurfaceMaterial");
    if (s == nullptr)
        return -1;
    if (num < 0 || num >= s->materials.size()) {
        Log::error("ObjectTerrainMaterial::getSurfaceMaterial(): bad position %d\n", num);
        return -1;
    }
    return s->materials[num];
}

/* The overlap value is centred on the threshold band, and the band's reciprocal is bounded so
 * that a zero threshold gives a hard edge instead of an infinity.
 */
int ObjectTerrainMaterial::getSurfaceLayers(int x, int y, Layer layers[MAX_LAYERS]) const {
    for (int i = 0; i < MAX_LAYERS; i++)
        layers[i] = Layer();
    const SurfaceRecord *s = find_surface(x, y, "getSurfaceLayers");
    if (s == nullptr)
        return 0;
    int num = std::min(s->materials.size(), int(MAX_LAYERS));
    for (int i = 0; i < num; i++) {
        int index = s->materials[i];
        if (index < 0 || index >= getNumMaterials())
            continue;
        const MaterialRecord &m = *materials[size_t(index)];
        layers[i].material = index;
        layers[i].detail = m.detail;
        layers[i].overlap_value = m.overlap_value - m.overlap_threshold * 0.5f;
        layers[i].overlap_ithreshold = 1.0f / std::max(m.overlap_threshold, 1e-6f);
        layers[i].diffuse_scale = m.diffuse_scale;
        layers[i].normal_scale = m.normal_scale;
    }
    return num;
}

/******************************************************************************\
*
* Object-wide textures
*
\******************************************************************************/

void ObjectTerrainMaterial::setDiffuseTextureName(const char *name) {
    load_texture(diffuse_texture_name, diffuse_texture, name, SURFACE_DIFFUSE_FLAGS);
}

void ObjectTerrainMaterial::setNormalTextureName(const char *name) {
    load_texture(normal_texture_name, normal_texture, name, SURFACE_NORMAL_FLAGS);
}

void ObjectTerrainMaterial::setMaskTextureName(const char *name) {
    load_texture(mask_texture_name, mask_texture, name, SURFACE_DIFFUSE_FLAGS);
}
