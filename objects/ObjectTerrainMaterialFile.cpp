// The terrain materials' "material" element and saved state.
//
// The element holds one "material" child per terrain material (only the values that differ
// from a new material's), one "surface" child per terrain surface (attributes "x" and "y", the
// flags that are set, the named textures and a "materials" child with the list's length in
// "num" and its indices as text), then the object-wide texture names.
//
// The state: the material count and per material its name, detail, transform, overlap value
// and threshold, diffuse texture name and scale, normal texture name and scale; the surface
// count and per surface x, y, the triplanar and cast-shadow bytes, the three texture names, the
// list's length and indices as bytes; then the object-wide texture names.

#include "objects/ObjectTerrainMaterial.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "objects/ObjectTerrain.h"
#include "render/resources/StateStream.h"
#include "render/resources/Terrain.h"

#include <cmath>

namespace {

const char *const TERRAIN_MATERIAL_SURFACE_KEYS[] = {"diffuse_texture", "normal_texture",
                                                     "mask_texture"};

// A float child through its clamping setter.
void terrain_material_load_float(ObjectTerrainMaterial &material, const Xml *xml, const char *name,
                                 int num, void (ObjectTerrainMaterial::*set)(int, float)) {
    if (xml->isChild(name))
        (material.*set)(num, xml->getChild(name)->getFloatData());
}

void terrain_material_save_float(Xml *xml, const char *name, float value) {
    if (value != 0.5f)
        xml->addChild(name)->setFloatData(value);
}

void terrain_material_save_name(Xml *xml, const char *name, const String &value) {
    if (!value.empty())
        xml->addChild(name)->setData(value.get());
}

} // namespace

/******************************************************************************\
*
* World file
*
\******************************************************************************/

int ObjectTerrainMaterial::loadWorld(const Xml *xml) {
    reset();
    if (!owner->getTerrain()->isLoaded())
        return 0;
    for (int i = 0; i < xml->getNumChilds(); i++) {
        if (xml->getChild(i)->getName() == "material")
            load_material(xml->getChild(i));
    }
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() == "surface" && child->isArg("x") && child->isArg("y"))
            load_surface(child);
    }
    if (xml->isChild("diffuse_texture"))
        setDiffuseTextureName(xml->getChild("diffuse_texture")->getData().get());
    if (xml->isChild("normal_texture"))
        setNormalTextureName(xml->getChild("normal_texture")->getData().get());
    if (xml->isChild("mask_texture"))
        setMaskTextureName(xml->getChild("mask_texture")->getData().get());
    return 1;
}

int ObjectTerrainMaterial::load_material(const Xml *xml) {
    int num = addMaterial();
    if (xml->isChild("name"))
        setMaterialName(num, xml->getChild("name")->getData().get());
    if (xml->isChild("detail"))
        setMaterialDetail(num, xml->getChild("detail")->getIntData());
    if (xml->isChild("transform")) {
        vec4 transform;
        if (xml->getChild("transform")->getFloatArrayData(&transform.x, 4) &&
            std::isfinite(transform.x) && std::isfinite(transform.y) &&
            std::isfinite(transform.z) && std::isfinite(transform.w))
            setMaterialTransform(num, transform);
        else
            Log::error("ObjectTerrainMaterial::loadWorld(): bad \"transform\" value\n");
    }
    terrain_material_load_float(*this, xml, "overlap_value", num,
                                &ObjectTerrainMaterial::setMaterialOverlapValue);
    terrain_material_load_float(*this, xml, "overlap_threshold", num,
                                &ObjectTerrainMaterial::setMaterialOverlapThreshold);
    if (xml->isChild("diffuse_texture"))
        setMaterialDiffuseTextureName(num, xml->getChild("diffuse_texture")->getData().get());
    terrain_material_load_float(*this, xml, "diffuse_scale", num,
                                &ObjectTerrainMaterial::setMaterialDiffuseScale);
    if (xml->isChild("normal_texture"))
        setMaterialNormalTextureName(num, xml->getChild("normal_texture")->getData().get());
    terrain_material_load_float(*this, xml, "normal_scale", num,
                                &ObjectTerrainMaterial::setMaterialNormalScale);
    return num;
}

// The list is read whole or not at all: a bad length or index leaves it empty, logged.
int ObjectTerrainMaterial::load_surface(const Xml *xml) {
    int x = xml->getIntArg("x");
    int y = xml->getIntArg("y");
    if (find_surface(x, y, "loadWorld") == nullptr)
        return 0;
    if (xml->isChild("triplanar"))
        setSurfaceTriplanar(x, y, xml->getChild("triplanar")->getBoolData());
    if (xml->isChild("cast_shadow"))
        setSurfaceCastShadow(x, y, xml->getChild("cast_shadow")->getBoolData());
    for (int kind = 0; kind < NUM_SURFACE_TEXTURES; kind++) {
        const char *key = TERRAIN_MATERIAL_SURFACE_KEYS[kind];
        if (xml->isChild(key))
            set_surface_texture_name(x, y, kind, xml->getChild(key)->getData().get(), "loadWorld");
    }
    const Xml *list = xml->isChild("materials") ? xml->getChild("materials") : nullptr;
    if (list == nullptr || !list->isArg("num"))
        return 1;
    int num = list->getIntArg("num");
    if (num < 0 || num > MAX_SURFACE_MATERIALS) {
        Log::error("ObjectTerrainMaterial::loadWorld(): bad number of materials %d\n", num);
        return 0;
    }
    VectorStack<int, MAX_SURFACE_MATERIALS> indices(num);
    if (num > 0 && !list->getIntArrayData(indices.get(), num))
        return 0;
    // A list saved after one of its materials was removed still names it: the stale entry is
    // logged and left out and the surface keeps its other layers, as a restored state does.
    for (int index : indices) {
        if (find_material(index, "loadWorld"))
            addSurfaceMaterial(x, y, index);
    }
    return 1;
}

int ObjectTerrainMaterial::saveWorld(Xml *xml) const {
    for (const auto &m : materials)
        save_material(xml->addChild("material"), *m);
    for (int i = 0; i < int(surfaces.size()); i++)
        save_surface(xml->addChild("surface"), i);
    terrain_material_save_name(xml, "diffuse_texture", diffuse_texture_name);
    terrain_material_save_name(xml, "normal_texture", normal_texture_name);
    terrain_material_save_name(xml, "mask_texture", mask_texture_name);
    return 1;
}

void ObjectTerrainMaterial::save_material(Xml *xml, const MaterialRecord &m) const {
    terrain_material_save_name(xml, "name", m.name);
    if (m.detail != 1)
        xml->addChild("detail")->setIntData(m.detail);
    const vec4 identity(1.0f, 1.0f, 0.0f, 0.0f);
    for (int k = 0; k < 4; k++) {
        if (std::fabs(m.transform[k] - identity[k]) > 1e-6f) {
            xml->addChild("transform")->setFloatArrayData(&m.transform.x, 4);
            break;
        }
    }
    terrain_material_save_float(xml, "overlap_value", m.overlap_value);
    terrain_material_save_float(xml, "overlap_threshold", m.overlap_threshold);
    terrain_material_save_name(xml, "diffuse_texture", m.diffuse_texture_name);
    terrain_material_save_float(xml, "diffuse_scale", m.diffuse_scale);
    terrain_material_save_name(xml, "normal_texture", m.normal_texture_name);
    terrain_material_save_float(xml, "normal_scale", m.normal_scale);
}

void ObjectTerrainMaterial::save_surface(Xml *xml, int index) const {
    const SurfaceRecord &s = *surfaces[size_t(index)];
    xml->setIntArg("x", index % surfaces_x);
    xml->setIntArg("y", index / surfaces_x);
    if (s.triplanar)
        xml->addChild("triplanar")->setBoolData(1);
    if (s.cast_shadow)
        xml->addChild("cast_shadow")->setBoolData(1);
    for (int kind = 0; kind < NUM_SURFACE_TEXTURES; kind++)
        terrain_material_save_name(xml, TERRAIN_MATERIAL_SURFACE_KEYS[kind], s.texture_names[kind]);
    if (s.materials.size() > 0) {
        Xml *list = xml->addChild("materials");
        list->setIntArg("num", s.materials.size());
        list->setIntArrayData(s.materials);
    }
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

int ObjectTerrainMaterial::saveState(Stream &stream) const {
    for (size_t i = 0; i < surfaces.size(); i++) {
        for (int index : surfaces[i]->materials) {
            if (index > 255) {
                Log::error("ObjectTerrainMaterial::saveState(): material %d of surface %d %d "
                           "does not fit the state\n",
                           index, int(i) % surfaces_x, int(i) / surfaces_x);
                return 0;
            }
        }
    }
    StateWriter out(stream);
    out.i32(getNumMaterials());
    for (const auto &m : materials) {
        out.text(m->name.get());
        out.i32(m->detail);
        out.v4(m->transform);
        out.f32(m->overlap_value);
        out.f32(m->overlap_threshold);
        out.text(m->diffuse_texture_name.get());
        out.f32(m->diffuse_scale);
        out.text(m->normal_texture_name.get());
        out.f32(m->normal_scale);
    }
    out.i32(int(surfaces.size()));
    for (size_t i = 0; i < surfaces.size(); i++) {
        const SurfaceRecord &s = *surfaces[i];
        out.i32(int(i) % surfaces_x);
        out.i32(int(i) / surfaces_x);
        out.byte(s.triplanar);
        out.byte(s.cast_shadow);
        for (const String &name : s.texture_names)
            out.text(name.get());
        out.byte(s.materials.size());
        for (int index : s.materials)
            out.byte(index);
    }
    out.text(diffuse_texture_name.get());
    out.text(normal_texture_name.get());
    out.text(mask_texture_name.get());
    return out.ok;
}

// Without a loaded terrain the grid is empty: only a state without surface records (that of
// an empty terrain) restores.
int ObjectTerrainMaterial::restoreState(Stream &stream) {
    reset();
    if (!restore_materials(stream) || !restore_surfaces(stream))
        return 0;
    StateReader in(stream);
    String names[3];
    for (String &name : names)
        in.text(name);
    if (!in.ok) {
        Log::error("ObjectTerrainMaterial::restoreState(): unexpected end of stream\n");
        return 0;
    }
    setDiffuseTextureName(names[0].get());
    setNormalTextureName(names[1].get());
    setMaskTextureName(names[2].get());
    return 1;
}

int ObjectTerrainMaterial::restore_materials(Stream &stream) {
    StateReader in(stream);
    int count = 0;
    in.count(count);
    for (int i = 0; in.ok && i < count; i++) {
        String name, diffuse, normal;
        int detail = 0;
        vec4 transform;
        float overlap_value = 0.0f, overlap_threshold = 0.0f, diffuse_scale = 0.0f,
              normal_scale = 0.0f;
        in.text(name);
        in.i32(detail);
        in.v4(transform);
        in.f32(overlap_value);
        in.f32(overlap_threshold);
        in.text(diffuse);
        in.f32(diffuse_scale);
        in.text(normal);
        in.f32(normal_scale);
        if (!in.ok)
            break;
        int num = addMaterial();
        setMaterialName(num, name.get());
        setMaterialDetail(num, detail);
        setMaterialTransform(num, transform);
        setMaterialOverlapValue(num, overlap_value);
        setMaterialOverlapThreshold(num, overlap_threshold);
        setMaterialDiffuseTextureName(num, diffuse.get());
        setMaterialDiffuseScale(num, diffuse_scale);
        setMaterialNormalTextureName(num, normal.get());
        setMaterialNormalScale(num, normal_scale);
    }
    if (!in.ok)
        Log::error("ObjectTerrainMaterial::restoreState(): unexpected end of stream\n");
    return in.ok;
}

// A record of a surface outside the grid is refused whole.
int ObjectTerrainMaterial::restore_surfaces(Stream &stream) {
    StateReader in(stream);
    int count = 0;
    in.count(count);
    for (int i = 0; in.ok && i < count; i++) {
        int x = 0, y = 0, triplanar = 0, cast_shadow = 0, num = 0;
        String names[NUM_SURFACE_TEXTURES];
        unsigned char indices[MAX_SURFACE_MATERIALS] = {};
        in.i32(x);
        in.i32(y);
        in.byte(triplanar);
        in.byte(cast_shadow);
        for (String &name : names)
            in.text(name);
        in.byte(num);
        for (int k = 0; k < num; k++)
            in.byte(indices[k]);
        if (!in.ok)
            break;
        if (find_surface(x, y, "restoreState") == nullptr)
            return 0;
        setSurfaceTriplanar(x, y, triplanar);
        setSurfaceCastShadow(x, y, cast_shadow);
        for (int kind = 0; kind < NUM_SURFACE_TEXTURES; kind++)
            set_surface_texture_name(x, y, kind, names[kind].get(), "restoreState");
        clearSurfaceMaterials(x, y);
        for (int k = 0; k < num; k++)
            addSurfaceMaterial(x, y, indices[k]);
    }
    if (!in.ok)
        Log::error("ObjectTerrainMaterial::restoreState(): unexpected end of stream\n");
    return in.ok;
}
