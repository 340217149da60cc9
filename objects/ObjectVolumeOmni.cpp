/*
 * Builds a glowing rectangle's halo on the CPU for the current eye position and appends it to a
 * mesh shared with other halos. The setters clamp their values, and those for size and radius also
 * refresh the bounds; loading and restoring go through the same setters, so they keep the same
 * ranges. Drawing enters through render, which leaves the merging to the base class, and the
 * vertices come from writeHalo by way of write_merged. Because the mesh may already hold other
 * halos, indices and triangle counts are taken relative to what is there.
 */
#include "objects/ObjectVolumeOmni.h"

#include "corelib/Clamp.h"
#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderRenderer.h"
#include "render/resources/StateStream.h"
#include "world/NodeBoxSize.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, ObjectVolumeOmni> volume_omni_creator(Node::OBJECT_VOLUME_OMNI);

// Position, glow centre (three floats each), glow values (two floats).
const MeshDynamicAttribute volume_omni_format[] = {
    {0, MeshDynamic::TYPE_FLOAT, 3},
    {12, MeshDynamic::TYPE_FLOAT, 3},
    {24, MeshDynamic::TYPE_FLOAT, 2},
};

// Width, height and radius; the largest keeps the bounds finite.
float volume_omni_extent(float value) {
    return clampRange(value, 0.0f, NODE_BOX_SIZE_MAX);
}

// Writes the primitives of one halo; quads as (b, b+1, b+2), (b+2, b+3, b), fans as
// (b, b+1, b+2), (b, b+2, b+3).
class VolumeOmniWriter {
public:
    VolumeOmniWriter(MeshDynamic *mesh, float intensity, float radius)
        : mesh(mesh), intensity(intensity), radius(radius) {}

    // The base index is read before the vertices are appended, so the indices name the four about
    // to be written. In a mesh that already holds 36 vertices they are 36, 37, 38, 38, 39, 36.
    void quad(const vec3 (&p)[4], const vec3 (&centres)[4]) {
        int b = mesh->getNumVertex();
        for (int index : {b, b + 1, b + 2, b + 2, b + 3, b})
            mesh->addIndex(index);
        for (int k = 0; k < 4; k++)
            vertex(p[k], centres[k]);
    }

    void fan(const vec3 (&p)[4], const vec3 &centre) {
        int b = mesh->getNumVertex();
        for (int index : {b, b + 1, b + 2, b, b + 2, b + 3})
            mesh->addIndex(index);
        for (const vec3 &point : p)
            vertex(point, centre);
    }

private:
    void vertex(const vec3 &p, const vec3 &centre) {
        mesh->addVertexFloat(0, p.x, p.y, p.z);
        mesh->setVertexFloat(1, centre.x, centre.y, centre.z);
        mesh->setVertexFloat(2, intensity, radius);
    }

    MeshDynamic *mesh;
    float intensity;
    float radius;
};

} // namespace

ObjectVolumeOmni::ObjectVolumeOmni() : ObjectVolumeOmni(1.0f, 1.0f, 1.0f) {}

// The three sizes are assigned directly rather than through the setters, so the bounds are
// computed once, when all of them are known.
ObjectVolumeOmni::ObjectVolumeOmni(float w, float h, float r) : ObjectVolume(OBJECT_VOLUME_OMNI) {
    setAttenuation(1.0f);
    width = volume_omni_extent(w);
    height = volume_omni_extent(h);
    radius = volume_omni_extent(r);
    update_bounds();
}

Node *ObjectVolumeOmni::clone() const {
    auto *omni = new ObjectVolumeOmni(width, height, radius);
    omni->setAttenuation(attenuation);
    return copy(omni);
}

void ObjectVolumeOmni::setSize(float w, float h) {
    if (!node_value_check("ObjectVolumeOmni::setSize", "width", w) ||
        !node_value_check("ObjectVolumeOmni::setSize", "height", h))
        return;
    width = volume_omni_extent(w);
    height = volume_omni_extent(h);
    update_bounds();
}

void ObjectVolumeOmni::setRadius(float r) {
    if (!node_value_check("ObjectVolumeOmni::setRadius", "radius", r))
        return;
    radius = volume_omni_extent(r);
    update_bounds();
}

void ObjectVolumeOmni::setAttenuation(float a) {
    if (!node_value_check("ObjectVolumeOmni::setAttenuation", "attenuation", a))
        return;
    attenuation = clampAtLeast(a, 1e-6f);
}

// Must run after each change of width, height or radius. A 4 by 2 rectangle with radius 1 gets the
// half extents (3, 2, 1).
void ObjectVolumeOmni::update_bounds() {
    vec3 reach(width * 0.5f + radius, height * 0.5f + radius, radius);
    bound_box.set(-reach, reach);
    bound_sphere.set(bound_box);
    update_spatial();
}

RenderSurface *ObjectVolumeOmni::render(int pass, RenderSurface *surface) {
    return render_merged(pass, surface, "object_volume_omni", volume_omni_format, 3);
}

void ObjectVolumeOmni::writeHalo(MeshDynamic *mesh) {
    RenderRenderer *renderer = engine_globals.render->getRenderer();
    vec3 camera = getIWorldTransform() * vec3(renderer->getCameraPosition());
    float squared = dot(camera, camera);
    // The direction from the rectangle's centre to the eye, in object space. An eye closer than
    // 1e-9 to the centre is scaled by a fixed factor instead of dividing by almost zero; exactly
    // at the centre the result is zero and the next test leaves.
    vec3 d = camera * (squared < 1e-18f ? 1e9f : 1.0f / std::sqrt(squared));
    if (d.z < 1e-6f)
        return;
    float fade = get_fade();
    if (fade < 1e-6f)
        return;
    // d.z is the cosine between +z and the direction to the eye, and the test above keeps it
    // positive for the power. With fade 0.5, d.z 0.5 and attenuation 2 this is 0.25 x 0.25 =
    // 0.0625.
    float intensity = fade * fade * std::pow(d.z, attenuation);
    // The rounded corners are made of straight chords, so they need a margin. Seen head-on, a
    // chord between points 45 degrees apart at 1.414 radii still passes about 1.31 radii from the
    // corner, outside the glow's radius.
    float reach = radius * 1.4142135f;
    float w = width * 0.5f, h = height * 0.5f;
    const vec3 corners[4] = {vec3(-w, -h, 0.0f), vec3(w, -h, 0.0f), vec3(w, h, 0.0f),
                             vec3(-w, h, 0.0f)};
    mat4 modelview;
    mul(modelview, renderer->getModelview(), getWorldTransform());
    vec3 c[4], x[4], y[4], m[4];
    for (int k = 0; k < 4; k++) {
        vec3 e = camera - corners[k];
        // Both offsets are perpendicular to the ray from this corner to the eye, one in the xz
        // plane and one in the yz plane. For e = (1, 1, 5), the first runs along (-5, 0, 1), whose
        // dot product with e is 0.
        vec3 hk = normalize(vec3(-e.z, 0.0f, e.x)) * reach;
        vec3 vk = normalize(vec3(0.0f, e.z, -e.y)) * reach;
        if (hk.x > 0.0f)
            hk = -hk;
        if (vk.y > 0.0f)
            vk = -vk;
        // The offsets point towards negative x and y, so the left and lower corners add them and
        // the right and upper ones subtract them. Each corner thus moves outwards.
        x[k] = modelview * (k == 0 || k == 3 ? corners[k] + hk : corners[k] - hk);
        y[k] = modelview * (k == 0 || k == 1 ? corners[k] + vk : corners[k] - vk);
        c[k] = modelview * corners[k];
    }
    for (int k = 0; k < 4; k++)
        m[k] = c[k] + normalize((x[k] + y[k]) * 0.5f - c[k]) * reach;
    int before = mesh->getNumIndices() / 3;
    VolumeOmniWriter out(mesh, intensity, radius);
    // In the rectangle each vertex is its own glow centre, so the offset from the centre is zero
    // all over it.
    out.quad({c[0], c[1], c[2], c[3]}, {c[0], c[1], c[2], c[3]});
    // In the four bands the outer vertices keep the centres of the inner corners they were moved
    // from, so the offset grows from zero at the rectangle's edge to the full reach.
    out.quad({c[1], c[0], y[0], y[1]}, {c[1], c[0], c[0], c[1]});
    out.quad({c[2], c[1], x[1], x[2]}, {c[2], c[1], c[1], c[2]});
    out.quad({c[3], c[2], y[2], y[3]}, {c[3], c[2], c[2], c[3]});
    out.quad({c[0], c[3], x[3], x[0]}, {c[0], c[3], c[3], c[0]});
    // A corner fan has one centre for all its vertices, which makes the offset radial there.
    out.fan({c[0], x[0], m[0], y[0]}, c[0]);
    out.fan({c[1], y[1], m[1], x[1]}, c[1]);
    out.fan({c[2], x[2], m[2], y[2]}, c[2]);
    out.fan({c[3], y[3], m[3], x[3]}, c[3]);
    num_triangles = mesh->getNumIndices() / 3 - before;
}

// The values start as the current ones, so a missing key keeps its setting. All of them are
// checked before the first setter runs, so a bad number returns 0 with these four fields
// unchanged.
int ObjectVolumeOmni::loadWorld(const Xml *xml) {
    float values[4] = {width, height, radius, attenuation};
    const char *keys[4] = {"width", "height", "radius", "attenuation"};
    for (int i = 0; i < 4; i++) {
        if (!xml->isChild(keys[i]))
            continue;
        values[i] = xml->getChild(keys[i])->getFloatData();
        if (!std::isfinite(values[i])) {
            Log::error("ObjectVolumeOmni::loadWorld(): bad %s\n", keys[i]);
            return 0;
        }
    }
    setSize(values[0], values[1]);
    setRadius(values[2]);
    setAttenuation(values[3]);
    return Object::loadWorld(xml);
}

int ObjectVolumeOmni::saveWorld(Xml *xml) const {
    xml->addChild("width")->setFloatData(width);
    xml->addChild("height")->setFloatData(height);
    xml->addChild("radius")->setFloatData(radius);
    xml->addChild("attenuation")->setFloatData(attenuation);
    return Object::saveWorld(xml);
}

// The floats carry no keys, so their order here must stay the same as in restoreState, with the
// base class's state after them.
int ObjectVolumeOmni::saveState(Stream &stream) const {
    StateWriter out(stream);
    for (float value : {width, height, radius, attenuation})
        out.f32(value);
    if (!out.ok) {
        Log::error("ObjectVolumeOmni::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

// Reads all four floats before applying them, so a short stream or a value that is not finite
// leaves the fields as they were, although the stream has moved on.
int ObjectVolumeOmni::restoreState(Stream &stream) {
    StateReader in(stream);
    float values[4] = {};
    for (float &value : values)
        in.f32(value);
    if (!in.ok) {
        Log::error("ObjectVolumeOmni::restoreState(): unexpected end of stream\n");
        return 0;
    }
    for (float value : values) {
        if (!std::isfinite(value)) {
            Log::error("ObjectVolumeOmni::restoreState(): bad value\n");
            return 0;
        }
    }
    setSize(values[0], values[1]);
    setRadius(values[2]);
    setAttenuation(values[3]);
    return Object::restoreState(stream);
}
