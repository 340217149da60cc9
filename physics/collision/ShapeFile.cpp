// The base part of a shape's element and saved state, and the size keys of the kinds.
//
// The element: the type and the id always; enabled, continuous and name as arguments, the three
// masks, mass, friction and restitution as child elements, each only where it differs from a
// new shape's; for a shape without a body the transform child: three floats with identity = 1
// for a translation-only shape, else sixteen.
//
// The state, after the kind's sizes: id (int32), enabled and continuous (bytes), name (string),
// the three masks (int32), mass, friction and restitution (float32), then a byte 1 and the
// placement for a shape without a body (a translation-only byte, then three floats when it is
// 1, else sixteen), or a byte 0 alone.
//
// Both readers take everything in before they change anything: a refused element or record
// leaves the shape as it was.

#include "physics/collision/Shape.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/resources/StateStream.h"
#include "world/Node.h"

#include <cmath>

// The base values as a reader collects them before they are applied.
struct Shape::Record {
    int enabled;
    int continuous;
    String name;
    int masks[3];
    float values[3]; // mass, friction, restitution
    int placement;   // 0 none, 1 a position (the translation of transform), 2 a transform
    mat4 transform;
};

namespace {

enum { PLACEMENT_NONE = 0, PLACEMENT_POSITION, PLACEMENT_TRANSFORM };

struct ShapeMaskKey {
    const char *name;
    int fallback;
};

const ShapeMaskKey SHAPE_MASK_KEYS[3] = {
    {"intersection_mask", 1},
    {"collision_mask", 1},
    {"exclusion_mask", 0},
};

// Mass, friction and restitution with the values of a new shape.
const float SHAPE_VALUE_DEFAULTS[3] = {1.0f, 0.5f, 0.5f};

int all_finite(const float *values, int num) {
    for (int i = 0; i < num; i++) {
        if (!std::isfinite(values[i]))
            return 0;
    }
    return 1;
}

const Xml *optional_child(const Xml *xml, const char *name) {
    return xml->isChild(name) ? xml->getChild(name) : nullptr;
}

} // namespace

/******************************************************************************\
 *
 * Size keys of the kinds
 *
\******************************************************************************/

// A key is read into a copy, so a short or long list leaves its values as given (the getter
// logs it); a value that is not finite refuses the whole element.
int Shape::load_sizes(const Xml *xml, const SizeKey *keys, int num_keys, float *values) const {
    for (int k = 0; k < num_keys; values += keys[k++].num) {
        const Xml *child = optional_child(xml, keys[k].name);
        float read[16];
        if (child == nullptr || !child->getFloatArrayData(read, keys[k].num))
            continue;
        if (!all_finite(read, keys[k].num)) {
            Log::error("%s::loadWorld(): bad \"%s\" value\n", getTypeName(), keys[k].name);
            return 0;
        }
        for (int i = 0; i < keys[k].num; i++)
            values[i] = read[i];
    }
    return 1;
}

void Shape::save_sizes(Xml *xml, const SizeKey *keys, int num_keys, const float *values) const {
    for (int k = 0; k < num_keys; values += keys[k++].num) {
        if (keys[k].num == 1)
            xml->addChild(keys[k].name)->setFloatData(values[0]);
        else
            xml->addChild(keys[k].name)->setFloatArrayData(values, keys[k].num);
    }
}

int Shape::saveSizes(Stream &stream, const float *values, int num) const {
    return stream.writeFloatArray(values, num);
}

int Shape::restoreSizes(Stream &stream, float *values, int num) const {
    if (!stream.readFloatArray(values, num)) {
        Log::error("%s::restoreState(): unexpected end of stream\n", getTypeName());
        return 0;
    }
    if (!all_finite(values, num)) {
        Log::error("%s::restoreState(): bad size\n", getTypeName());
        return 0;
    }
    return 1;
}

/******************************************************************************\
 *
 * Element
 *
\******************************************************************************/

void Shape::get_record(Record &record) const {
    record.enabled = enabled;
    record.continuous = continuous;
    record.name = name;
    record.masks[0] = intersection_mask;
    record.masks[1] = collision_mask;
    record.masks[2] = exclusion_mask;
    record.values[0] = mass;
    record.values[1] = friction;
    record.values[2] = restitution;
    record.placement = PLACEMENT_NONE;
    record.transform = transform;
}

void Shape::apply(const Record &record) {
    setEnabled(record.enabled);
    setContinuous(record.continuous);
    setName(record.name.get());
    setIntersectionMask(record.masks[0]);
    setCollisionMask(record.masks[1]);
    setExclusionMask(record.masks[2]);
    setMass(record.values[0]);
    setFriction(record.values[1]);
    setRestitution(record.values[2]);
    if (record.placement == PLACEMENT_POSITION)
        setPosition(record.transform.getColumn3(3));
    else if (record.placement == PLACEMENT_TRANSFORM)
        setTransform(record.transform);
}

// Three floats with a nonzero identity argument place by position, sixteen (the matrix form of
// node elements) by matrix; a list of another length or a value that is not finite refuses the
// element.
int Shape::load_placement(const Xml *xml, Record &record) const {
    const Xml *child = optional_child(xml, "transform");
    if (child == nullptr)
        return 1;
    int ok = 0;
    if (child->isArg("identity") && child->getIntArg("identity") != 0) {
        vec3 position;
        ok = child->getFloatArrayData(&position.x, 3) && all_finite(&position.x, 3);
        record.placement = PLACEMENT_POSITION;
        record.transform.setIdentity();
        record.transform.setColumn3(3, position);
    } else {
        ok = xml_get_mat4(child, record.transform) && all_finite(record.transform.mat, 16);
        record.placement = PLACEMENT_TRANSFORM;
    }
    if (!ok)
        Log::error("%s::loadWorld(): bad transform\n", getTypeName());
    return ok;
}

int Shape::loadWorld(const Xml *xml) {
    static const SizeKey value_keys[] = {{"mass", 1}, {"friction", 1}, {"restitution", 1}};
    Record record;
    get_record(record);
    if (xml->isArg("enabled"))
        record.enabled = xml->getBoolArg("enabled");
    if (xml->isArg("continuous"))
        record.continuous = xml->getBoolArg("continuous");
    if (xml->isArg("name"))
        record.name = xml->getArg("name");
    for (int i = 0; i < 3; i++) {
        if (const Xml *child = optional_child(xml, SHAPE_MASK_KEYS[i].name))
            record.masks[i] = child->getIntData();
    }
    if (!loadSizes(xml, value_keys, record.values) || !load_placement(xml, record))
        return 0;
    if (xml->isArg("id"))
        setID(xml->getIntArg("id"));
    apply(record);
    return 1;
}

int Shape::saveWorld(Xml *xml) const {
    static const char *const value_keys[] = {"mass", "friction", "restitution"};
    const float values[3] = {mass, friction, restitution};
    xml->setArg("type", getTypeName());
    xml->setIntArg("id", id);
    if (!enabled)
        xml->setBoolArg("enabled", 0);
    if (!continuous)
        xml->setBoolArg("continuous", 0);
    if (!name.empty())
        xml->setArg("name", name.get());
    const int masks[3] = {intersection_mask, collision_mask, exclusion_mask};
    for (int i = 0; i < 3; i++) {
        if (masks[i] != SHAPE_MASK_KEYS[i].fallback)
            xml->addChild(SHAPE_MASK_KEYS[i].name)->setIntData(masks[i]);
    }
    for (int i = 0; i < 3; i++) {
        if (values[i] != SHAPE_VALUE_DEFAULTS[i])
            xml->addChild(value_keys[i])->setFloatData(values[i]);
    }
    if (body == nullptr) {
        Xml *child = xml->addChild("transform");
        if (translation_only) {
            child->setIntArg("identity", 1);
            vec3 position = transform.getColumn3(3);
            child->setFloatArrayData(&position.x, 3);
        } else {
            xml_set_mat4(child, transform);
        }
    }
    return 1;
}

/******************************************************************************\
 *
 * State
 *
\******************************************************************************/

int Shape::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.i32(id);
    out.byte(enabled);
    out.byte(continuous);
    out.text(name.get());
    out.i32(intersection_mask);
    out.i32(collision_mask);
    out.i32(exclusion_mask);
    out.f32(mass);
    out.f32(friction);
    out.f32(restitution);
    out.byte(body == nullptr);
    if (body == nullptr) {
        out.byte(translation_only);
        if (translation_only)
            out.v3(transform.getColumn3(3));
        else
            out.m4(transform);
    }
    return out.ok ? 1 : 0;
}

int Shape::read_record(Stream &stream, Record &record) const {
    StateReader in(stream);
    in.byte(record.enabled);
    in.byte(record.continuous);
    in.text(record.name);
    for (int &mask : record.masks)
        in.i32(mask);
    for (float &value : record.values)
        in.f32(value);
    int placed = 0, position = 0;
    in.byte(placed);
    if (placed != 0)
        in.byte(position);
    if (placed != 0 && position != 0) {
        vec3 translation;
        in.v3(translation);
        record.transform.setIdentity();
        record.transform.setColumn3(3, translation);
        record.placement = PLACEMENT_POSITION;
    } else if (placed != 0) {
        in.m4(record.transform);
        record.placement = PLACEMENT_TRANSFORM;
    }
    if (!in.ok) {
        Log::error("Shape::restoreState(): unexpected end of stream\n");
        return 0;
    }
    int finite_placement =
        record.placement == PLACEMENT_NONE || all_finite(record.transform.mat, 16);
    if (!all_finite(record.values, 3) || !finite_placement) {
        Log::error("Shape::restoreState(): bad value\n");
        return 0;
    }
    return 1;
}

// The id is tried first: a record whose id another live shape holds is not read further.
int Shape::restoreState(Stream &stream) {
    int saved_id = 0;
    if (!stream.readIntArray(&saved_id, 1)) {
        Log::error("Shape::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (saved_id != id && (saved_id < 0 || isInstanceID(saved_id))) {
        Log::error("Shape::restoreState(): can't restore shape identifier\n");
        return 0;
    }
    Record record;
    get_record(record);
    if (!read_record(stream, record))
        return 0;
    setID(saved_id);
    apply(record);
    return 1;
}
