#include "world/WorldOccluder.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/Occluder.h"
#include "render/resources/StateStream.h"

#include <cmath>

namespace {

FactoryCreator<Node, WorldOccluder> occluder_creator(Node::WORLD_OCCLUDER);

// The six faces as quads (a, b, c, d) of corner numbers, each wound so that
// (P[c] - P[a]) x (P[b] - P[a]) points out of the box: +x, -x, +y, -y, +z, -z.
constexpr unsigned short OCCLUDER_FACES[6][4] = {
    {3, 1, 5, 7}, {0, 2, 6, 4}, {2, 3, 7, 6}, {1, 0, 4, 5}, {4, 6, 7, 5}, {2, 0, 1, 3},
};

// The quad that stands for a box flat along x, y or z, in that order of tests.
constexpr int OCCLUDER_FLAT_FACE[3] = {0, 2, 4};

int occluder_read_floats(const Xml *xml, const char *name, float *values, int num,
                         const char *function) {
    if (!xml->isChild(name))
        return 1;
    float read[3] = {};
    int ok = xml->getChild(name)->getFloatArrayData(read, num);
    for (int i = 0; i < num; i++)
        ok = ok && std::isfinite(read[i]);
    if (!ok) {
        Log::error("%s: bad \"%s\" value\n", function, name);
        return 0;
    }
    for (int i = 0; i < num; i++)
        values[i] = read[i];
    return 1;
}

} // namespace

float occluder_clamp_distance(float distance) {
    return distance > 0.0f ? distance : 0.0f;
}

vec3 occluder_clamp_size(const vec3 &size) {
    auto clamp = [](float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; };
    return vec3(clamp(size.x), clamp(size.y), clamp(size.z));
}

int occluder_load_float(const Xml *xml, const char *name, float &value, const char *function) {
    return occluder_read_floats(xml, name, &value, 1, function);
}

int occluder_load_vec3(const Xml *xml, const char *name, vec3 &value, const char *function) {
    return occluder_read_floats(xml, name, &value.x, 3, function);
}

void occluder_save_size(Xml *xml, const vec3 &size) {
    vec3 offset = size - vec3(1.0f);
    if (std::fabs(offset.x) >= 1e-6f || std::fabs(offset.y) >= 1e-6f ||
        std::fabs(offset.z) >= 1e-6f)
        xml->addChild("size")->setFloatArrayData(&size.x, 3);
}

void occluder_save_distance(Xml *xml, float distance) {
    if (distance != OCCLUDER_DISTANCE)
        xml->addChild("distance")->setFloatData(distance);
}

/******************************************************************************\
*
* WorldOccluder
*
\******************************************************************************/

WorldOccluder::WorldOccluder() : WorldOccluder(vec3(1.0f)) {}

WorldOccluder::WorldOccluder(const vec3 &size) : Node(WORLD_OCCLUDER) {
    setSize(size);
}

WorldOccluder::~WorldOccluder() = default;

void WorldOccluder::setBackFace(int back_face) {
    this->back_face = back_face != 0;
}

void WorldOccluder::setSize(const vec3 &value) {
    size = occluder_clamp_size(value);
    bound_box.set(-size * 0.5f, size * 0.5f);
    bound_sphere.set(bound_box);
    update_spatial();
}

void WorldOccluder::setDistance(float value) {
    distance = occluder_clamp_distance(value);
}

Node *WorldOccluder::clone() const {
    WorldOccluder *node = new WorldOccluder(size);
    node->back_face = back_face;
    node->distance = distance;
    copy(node);
    return node;
}

/******************************************************************************\
*
* Files and state
*
\******************************************************************************/

int WorldOccluder::loadWorld(const Xml *xml) {
    const char *function = "WorldOccluder::loadWorld()";
    int new_back_face = back_face;
    vec3 new_size = size;
    float new_distance = distance;
    if (xml->isChild("back_face"))
        new_back_face = xml->getChild("back_face")->getBoolData();
    if (!occluder_load_vec3(xml, "size", new_size, function) ||
        !occluder_load_float(xml, "distance", new_distance, function))
        return 0;
    setBackFace(new_back_face);
    setSize(new_size);
    setDistance(new_distance);
    return Node::loadWorld(xml);
}

int WorldOccluder::saveWorld(Xml *xml) const {
    xml->addChild("back_face")->setBoolData(back_face);
    occluder_save_size(xml, size);
    occluder_save_distance(xml, distance);
    return Node::saveWorld(xml);
}

int WorldOccluder::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.byte(back_face);
    out.v3(size);
    out.f32(distance);
    return out.ok && Node::saveState(stream);
}

int WorldOccluder::restoreState(Stream &stream) {
    StateReader in(stream);
    unsigned char saved_back_face = 0;
    vec3 saved_size;
    float saved_distance = 0.0f;
    in.byte(saved_back_face);
    in.v3(saved_size);
    in.f32(saved_distance);
    if (!in.ok) {
        Log::error("WorldOccluder::restoreState(): unexpected end of stream\n");
        return 0;
    }
    setBackFace(saved_back_face);
    setSize(saved_size);
    setDistance(saved_distance);
    return Node::restoreState(stream);
}

/******************************************************************************\
*
* Occlusion
*
\******************************************************************************/

int WorldOccluder::getOccluderTriangles(const mat4 &modelview, vec3 points[8],
                                        unsigned short indices[36]) const {
    mat4 m = modelview * getWorldTransform();
    const vec3 &min = bound_box.getMin();
    const vec3 &max = bound_box.getMax();
    for (int k = 0; k < 8; k++) {
        vec3 corner((k & 1) ? max.x : min.x, (k & 2) ? max.y : min.y, (k & 4) ? max.z : min.z);
        mul(points[k], m, corner);
    }
    int num_indices = 0;
    auto add_quad = [&](const unsigned short *quad) {
        for (int corner : {0, 1, 2, 2, 3, 0})
            indices[num_indices++] = quad[corner];
    };
    const float *extent = &size.x;
    for (int axis = 0; axis < 3; axis++) {
        if (extent[axis] < 1e-6f) {
            add_quad(OCCLUDER_FACES[OCCLUDER_FLAT_FACE[axis]]);
            return num_indices;
        }
    }
    for (const unsigned short *face : OCCLUDER_FACES) {
        const vec3 &a = points[face[0]];
        float side = dot(cross(points[face[2]] - a, points[face[1]] - a), a);
        if (back_face ? side > 0.0f : side < 0.0f)
            add_quad(face);
    }
    return num_indices;
}

void WorldOccluder::renderOccluder(const mat4 &modelview, Occluder *occluder) const {
    vec3 points[8];
    unsigned short indices[36];
    int num_indices = getOccluderTriangles(modelview, points, indices);
    occluder->addTriangles(points, 8, indices, num_indices);
}
