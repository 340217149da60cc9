/*
 * Implements a scene object with a single flat, textured quad, whose box must cover each
 * orientation the quad can take about its free axes. The size, offset and axis setters end in
 * update_bounds, which derives the local box, then the sphere, then refreshes the spatial index.
 * Loading and restoring go through those same setters, so file and stream values get the same
 * clamping as direct calls. In files and states alike the billboard's own fields come first and
 * the Object part follows.
 */
#include "objects/ObjectBillboard.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "render/core/RenderManagedMesh.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, ObjectBillboard> billboard_creator(Node::OBJECT_BILLBOARD);

// Whether some component differs from the default by at least 1e-6: only then is it written.
template <class Vec>
int differs(const Vec &value, const Vec &defaults) {
    // The test is per component and strict about size: an offset of (0, 0, 1e-7) counts as the
    // default and is left out of the file, while (0, 0, 0.001) is written.
    for (int i = 0; i < Vec::Size; i++) {
        if (std::fabs(value[i] - defaults[i]) >= 1e-6f)
            return 1;
    }
    return 0;
}

// An offset outside the finite numbers would poison the bounds and the spatial index; a texture
// rectangle, the drawn vertices (and it would not read back from the file it is written to).
int billboard_finite(const vec3 &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

int billboard_finite(const vec4 &v) {
    return billboard_finite(vec3(v.x, v.y, v.z)) && std::isfinite(v.w);
}

// The child's values, when the element has it; 0 after a logged error when one is not finite.
template <class Vec>
int billboard_load(const Xml *xml, const char *name, int count, Vec &value) {
    if (!xml->isChild(name))
        return 1;
    // Reading into a copy keeps the caller's value intact when the check fails; this matters for
    // texcoord, which is passed as the member itself.
    Vec read = value;
    xml->getChild(name)->getFloatArrayData(&read.x, count);
    if (!billboard_finite(read)) {
        Log::error("ObjectBillboard::loadWorld(): bad %s\n", name);
        return 0;
    }
    value = read;
    return 1;
}

const vec4 DEFAULT_TEXCOORD(1.0f, 1.0f, 0.0f, 0.0f);

} // namespace

ObjectBillboard::ObjectBillboard(float w, float h) : Object(OBJECT_BILLBOARD) {
    // Must run here and not in the Object constructor, where the virtual get_num_surfaces would
    // not yet resolve to this class.
    update_surfaces();
    setSize(w, h);
}

ObjectBillboard::~ObjectBillboard() = default;

Node *ObjectBillboard::clone() const {
    ObjectBillboard *billboard = new ObjectBillboard(width, height);
    billboard->setOffset(offset);
    billboard->setAxisX(axis_x);
    billboard->setAxisZ(axis_z);
    // Neither screen nor texcoord enters the bounds, so both are assigned directly; copy then
    // brings over the surfaces and the rest of the object.
    billboard->screen = screen;
    billboard->texcoord = texcoord;
    return copy(billboard);
}

void ObjectBillboard::setSize(float w, float h) {
    // NaN and infinite sizes become 0: they would poison the bounds.
    width = std::isfinite(w) && w > 0.0f ? std::min(w, MAX_EXTENT) : 0.0f;
    height = std::isfinite(h) && h > 0.0f ? std::min(h, MAX_EXTENT) : 0.0f;
    update_bounds();
}

// Unlike a size, an infinite component is clamped to the extent limit with its sign kept; only NaN
// becomes 0.
void ObjectBillboard::setOffset(const vec3 &o) {
    for (int i = 0; i < 3; i++)
        offset[i] = std::isnan(o[i]) ? 0.0f : std::clamp(o[i], -MAX_EXTENT, MAX_EXTENT);
    update_bounds();
}

void ObjectBillboard::setAxisX(int enable) {
    axis_x = enable != 0;
    update_bounds();
}

void ObjectBillboard::setAxisZ(int enable) {
    axis_z = enable != 0;
    update_bounds();
}

const char *ObjectBillboard::getSurfaceName(int surface) const {
    return surface == 0 ? "billboard" : nullptr;
}

// The box holds every orientation the shader may give the quad about the free axes.
void ObjectBillboard::update_bounds() {
    float w2 = width * 0.5f;
    float h2 = height * 0.5f;
    const vec3 &o = offset;
    if (axis_x && axis_z) {
        bound_box.set(vec3(o.x - w2, o.y, o.z - h2), vec3(o.x + w2, o.y, o.z + h2));
    } else if (axis_x) {
        // With only x fixed, the quad and its offset swing around the x axis, so y and z grow by
        // the offset's distance from that axis. Width 2, height 4 and offset (5, 3, 4) give a = 5
        // and a box from (4, -6, -7) to (6, 6, 7).
        float a = length(vec2(o.y, o.z));
        bound_box.set(vec3(o.x - w2, -w2 - a, -h2 - a), vec3(o.x + w2, w2 + a, h2 + a));
    } else if (axis_z) {
        float b = length(vec2(o.x, o.z));
        bound_box.set(vec3(-w2 - b, -w2 - b, o.y - h2), vec3(w2 + b, w2 + b, o.y + h2));
    } else {
        // With no fixed axis the reach is half the diagonal plus the offset's length: a 6 by 8
        // quad at offset zero gives r = 5.
        float r = length(vec2(width, height)) * 0.5f + length(o);
        bound_box.set(vec3(-r), vec3(r));
    }
    // The sphere is taken from the finished box, and the spatial index is refreshed last so that
    // it sees both new bounds.
    bound_sphere.set(bound_box);
    update_spatial();
}

int ObjectBillboard::get_axis_mode() const {
    // Packs the two flags into 0 to 3: both axes give 3, x alone 2, z alone 1.
    return (axis_x ? 2 : 0) + (axis_z ? 1 : 0);
}

int ObjectBillboard::loadWorld(const Xml *xml) {
    // Starting from the current size lets a file with only one of the two keys keep the other
    // dimension.
    float w = width;
    float h = height;
    if (xml->isChild("width"))
        w = xml->getChild("width")->getFloatData();
    if (xml->isChild("height"))
        h = xml->getChild("height")->getFloatData();
    setSize(w, h);
    vec3 o = offset;
    if (!billboard_load(xml, "offset", 3, o))
        return 0;
    setOffset(o);
    if (xml->isChild("axis_x"))
        setAxisX(xml->getChild("axis_x")->getBoolData());
    if (xml->isChild("axis_z"))
        setAxisZ(xml->getChild("axis_z")->getBoolData());
    if (xml->isChild("screen"))
        setScreen(xml->getChild("screen")->getBoolData());
    if (!billboard_load(xml, "texcoord", 4, texcoord))
        return 0;
    return Object::loadWorld(xml);
}

int ObjectBillboard::saveWorld(Xml *xml) const {
    xml->addChild("width")->setFloatData(width);
    xml->addChild("height")->setFloatData(height);
    // Optional keys are skipped at their defaults, which works because loadWorld leaves a field
    // alone when its key is absent.
    if (differs(offset, vec3(0.0f)))
        xml->addChild("offset")->setFloatArrayData(&offset.x, 3);
    if (axis_x)
        xml->addChild("axis_x")->setBoolData(1);
    if (axis_z)
        xml->addChild("axis_z")->setBoolData(1);
    if (screen)
        xml->addChild("screen")->setBoolData(1);
    if (differs(texcoord, DEFAULT_TEXCOORD))
        xml->addChild("texcoord")->setFloatArrayData(&texcoord.x, 4);
    return Object::saveWorld(xml);
}

int ObjectBillboard::saveState(Stream &stream) const {
    // The fields carry no tags, so their order and widths must match the reads in restoreState
    // exactly.
    StateWriter out(stream);
    out.f32(width);
    out.f32(height);
    out.v3(offset);
    out.byte(axis_x);
    out.byte(axis_z);
    out.byte(screen);
    out.v4(texcoord);
    if (!out.ok) {
        Log::error("ObjectBillboard::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

int ObjectBillboard::restoreState(Stream &stream) {
    StateReader in(stream);
    float w = 0.0f, h = 0.0f;
    vec3 o;
    unsigned char ax = 0, az = 0, sc = 0;
    vec4 tc;
    in.f32(w);
    in.f32(h);
    in.v3(o);
    in.byte(ax);
    in.byte(az);
    in.byte(sc);
    in.v4(tc);
    if (!in.ok) {
        Log::error("ObjectBillboard::restoreState(): unexpected end of stream\n");
        return 0;
    }
    if (!billboard_finite(o)) {
        Log::error("ObjectBillboard::restoreState(): bad offset\n");
        return 0;
    }
    if (!billboard_finite(tc)) {
        Log::error("ObjectBillboard::restoreState(): bad texcoord\n");
        return 0;
    }
    // Setters run only after every read and check has passed, so a short or bad stream leaves the
    // billboard's own fields unchanged. The size needs no check above, since setSize turns
    // non-finite values into 0.
    setSize(w, h);
    setOffset(o);
    setAxisX(ax);
    setAxisZ(az);
    setScreen(sc);
    texcoord = tc;
    return Object::restoreState(stream);
}
