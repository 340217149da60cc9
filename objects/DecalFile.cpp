// The decal's part of its node element and of its saved state.
//
// The element holds the masks, offset, times, texture coordinate transform and material name
// as children when they differ from their defaults, the dynamic and two_sided flags as
// attributes of the node element when set, then one "decal" child per piece. The state holds
// decal, light and viewport mask (int32), dynamic, two sided (uint8), offset, life time, fade
// time (float32), texcoord (4 float32), then uint8 1, the material name and uint8 1 with the
// private material's own state (or uint8 0), or uint8 0 without a material; then the node's.

#include "objects/Decal.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "objects/Object.h"
#include "objects/ObjectDecalPiece.h"
#include "objects/ObjectXmlValues.h"
#include "render/core/Material.h"
#include "render/resources/StateStream.h"

#include <cmath>

namespace {

struct DecalIntKey {
    const char *name;
    void (Decal::*set)(int);
    int (Decal::*get)() const;
};

const DecalIntKey DECAL_MASK_KEYS[] = {
    {"decal_mask", &Decal::setDecalMask, &Decal::getDecalMask},
    {"light_mask", &Decal::setLightMask, &Decal::getLightMask},
    {"viewport_mask", &Decal::setViewportMask, &Decal::getViewportMask},
};

const DecalIntKey DECAL_FLAG_KEYS[] = {
    {"dynamic", &Decal::setDynamic, &Decal::isDynamic},
    {"two_sided", &Decal::setTwoSided, &Decal::getTwoSided},
};

struct DecalFloatKey {
    const char *name;
    void (Decal::*set)(float);
    float (Decal::*get)() const;
    float default_value;
};

const DecalFloatKey DECAL_TIME_KEYS[] = {
    {"offset", &Decal::setOffset, &Decal::getOffset, 0.0f},
    {"life_time", &Decal::setLifeTime, &Decal::getLifeTime, -1.0f},
    {"fade_time", &Decal::setFadeTime, &Decal::getFadeTime, 1.0f},
};

const vec4 DECAL_TEXCOORD(1.0f, 1.0f, 0.0f, 0.0f);

int decal_texcoord_is_default(const vec4 &texcoord) {
    for (int i = 0; i < 4; i++) {
        if (!(std::fabs(texcoord[i] - DECAL_TEXCOORD[i]) < 1e-6f))
            return 0;
    }
    return 1;
}

} // namespace

/******************************************************************************\
*
* World file
*
\******************************************************************************/

int Decal::loadWorld(const Xml *xml) {
    for (const DecalIntKey &key : DECAL_MASK_KEYS) {
        if (xml->isChild(key.name))
            (this->*key.set)(xml->getChild(key.name)->getIntData());
    }
    for (const DecalIntKey &key : DECAL_FLAG_KEYS) {
        if (xml->isArg(key.name))
            (this->*key.set)(xml->getBoolArg(key.name));
    }
    for (const DecalFloatKey &key : DECAL_TIME_KEYS) {
        if (xml->isChild(key.name))
            (this->*key.set)(xml->getChild(key.name)->getFloatData());
    }
    objectXmlVector(xml, "texcoord", texcoord);
    if (xml->isChild("material"))
        setMaterial(xml->getChild("material")->getData().get());
    load_pieces(xml);
    return Node::loadWorld(xml);
}

// A piece that cannot be read is dropped; the others still come.
void Decal::load_pieces(const Xml *xml) {
    for (int i = 0; i < xml->getNumChilds(); i++) {
        const Xml *child = xml->getChild(i);
        if (child->getName() != "decal")
            continue;
        auto *piece = new ObjectDecalPiece();
        if (!piece->loadWorld(child)) {
            Log::error("Decal::loadWorld(): can't load ObjectDecal\n");
            delete piece;
            continue;
        }
        piece->setDecal(this);
        piece->getObject()->addObjectDecal(piece, piece->getSurface());
        addObjectDecal(piece);
    }
}

int Decal::saveWorld(Xml *xml) const {
    for (const DecalIntKey &key : DECAL_MASK_KEYS) {
        if ((this->*key.get)() != 1)
            xml->addChild(key.name)->setIntData((this->*key.get)());
    }
    for (const DecalIntKey &key : DECAL_FLAG_KEYS) {
        if ((this->*key.get)())
            xml->setIntArg(key.name, 1);
    }
    for (const DecalFloatKey &key : DECAL_TIME_KEYS) {
        if ((this->*key.get)() != key.default_value)
            xml->addChild(key.name)->setFloatData((this->*key.get)());
    }
    if (!decal_texcoord_is_default(texcoord))
        xml->addChild("texcoord")->setFloatArrayData(&texcoord.x, 4);
    if (material != nullptr)
        xml->addChild("material")->setData(material->getName());
    return save_pieces(xml) && Node::saveWorld(xml);
}

int Decal::save_pieces(Xml *xml) const {
    for (const ObjectDecalPiece *piece : pieces) {
        if (!piece->saveWorld(xml->addChild("decal"))) {
            Log::error("Decal::saveWorld(): can't save ObjectDecal\n");
            return 0;
        }
    }
    return 1;
}

/******************************************************************************\
*
* State
*
\******************************************************************************/

namespace {

// The fixed part of the decal's block, as it travels; one description serves both directions.
struct DecalRecord {
    int masks[3];
    int flags[2];
    float times[3];
    vec4 texcoord;
};

template <class Transfer, class Record>
void decal_transfer(Transfer &io, Record &record) {
    for (auto &mask : record.masks)
        io.i32(mask);
    for (auto &flag : record.flags)
        io.byte(flag);
    for (auto &time : record.times)
        io.f32(time);
    io.v4(record.texcoord);
}

} // namespace

int Decal::saveState(Stream &stream) const {
    const DecalRecord record{{decal_mask, light_mask, viewport_mask},
                             {dynamic, two_sided},
                             {offset, life_time, fade_time},
                             texcoord};
    StateWriter out(stream);
    decal_transfer(out, record);
    out.byte(material != nullptr);
    if (material != nullptr) {
        out.text(material->getName());
        out.byte(material_inherited);
        if (material_inherited && out.ok && !material->saveState(stream)) {
            Log::error("Decal::saveState(): can't save \"%s\" material\n", material->getName());
            return 0;
        }
    }
    if (!out.ok) {
        Log::error("Decal::saveState(): can't write state\n");
        return 0;
    }
    return Node::saveState(stream);
}

int Decal::restoreState(Stream &stream) {
    DecalRecord record{};
    StateReader in(stream);
    decal_transfer(in, record);
    if (!in.ok) {
        Log::error("Decal::restoreState(): unexpected end of stream\n");
        return 0;
    }
    decal_mask = record.masks[0];
    light_mask = record.masks[1];
    viewport_mask = record.masks[2];
    setDynamic(record.flags[0]);
    setTwoSided(record.flags[1]);
    setOffset(record.times[0]);
    life_time = record.times[1];
    setFadeTime(record.times[2]);
    texcoord = record.texcoord;
    return restore_material(stream) && Node::restoreState(stream);
}

int Decal::restore_material(Stream &stream) {
    StateReader in(stream);
    unsigned char has_material = 0, inherited = 0;
    String name;
    in.byte(has_material);
    if (has_material) {
        in.text(name);
        in.byte(inherited);
    }
    if (!in.ok) {
        Log::error("Decal::restoreState(): unexpected end of stream\n");
        return 0;
    }
    setMaterial(has_material ? name.get() : nullptr);
    if (!inherited)
        return 1;
    if (getMaterialInherit() == nullptr) {
        Log::error("Decal::restoreState(): material is NULL\n");
        return 0;
    }
    if (!material->restoreState(stream)) {
        Log::error("Decal::restoreState(): can't restore \"%s\" material\n", material->getName());
        return 0;
    }
    return 1;
}
