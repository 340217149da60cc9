/*
 * Draws, stores and shares a set of sprites that lives in a separate render resource. Drawing
 * hands the shader the object's view-space axes and the set the camera in object space, and keeps
 * the returned triangle count for later queries. Loading and restoring either fill the object's
 * set or swap it for that of a node already present, so the holder that wrote the set has to be
 * read before those that refer to it. Object's own data follows the set in each format.
 */
#include "objects/ObjectBillboards.h"
#include "objects/ObjectSharedData.h"
#include "objects/RenderSurface.h"

#include "corelib/Factory.h"
#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "math/Mat4.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderManager.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cmath>

namespace {

FactoryCreator<Node, ObjectBillboards> billboards_creator(Node::OBJECT_BILLBOARDS);

// Position (3), texture rectangle (4), width, height, angle.
constexpr int BILLBOARD_FLOATS = 10;

// The shader's axis: the column of the modelview, normalised.
void set_axis(RenderState *state, const char *name, vec3 axis) {
    // A shader that does not declare the parameter gives -1, and the axis is then simply not sent.
    int location = state->findShaderParameter(name);
    if (location == -1)
        return;
    float length2 = dot(axis, axis);
    // An axis of (0, 0, 2) has a squared length of 4 and is scaled by 0.5. Below a length of 1e-9
    // the factor stays at 1e9, so a zero axis stays zero instead of dividing by zero.
    axis *= length2 < 1e-18f ? 1e9f : 1.0f / std::sqrt(length2);
    state->setShaderParameterFloat(location, &axis.x, 3);
}

} // namespace

ObjectBillboards::ObjectBillboards()
    : Object(OBJECT_BILLBOARDS), billboards(engine_globals.render_manager->createBillboards()) {
    // While Object's constructor runs, a virtual call cannot reach this class's get_num_surfaces,
    // so the surfaces are set up here.
    update_surfaces();
}

ObjectBillboards::~ObjectBillboards() = default;

Node *ObjectBillboards::clone() const {
    ObjectBillboards *clone = new ObjectBillboards();
    // This replaces the set the constructor has just made. From here on an edit through either
    // object shows in both.
    clone->billboards = billboards;
    return copy(clone);
}

const char *ObjectBillboards::getSurfaceName(int surface) const {
    return surface == 0 ? "billboards" : nullptr;
}

int ObjectBillboards::share(int id) {
    // The lookup asks for the type as well as the id, which is what makes the static_cast below
    // valid. On failure the object keeps the set it had.
    Node *node = ObjectSharedData::find(id, OBJECT_BILLBOARDS);
    if (node == nullptr)
        return 0;
    billboards = static_cast<ObjectBillboards *>(node)->billboards;
    return 1;
}

void ObjectBillboards::renderHandler() {
    if (Visualizer *visualizer = engine_globals.visualizer)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4(1.0f));
}

RenderSurface *ObjectBillboards::render(int pass, RenderSurface *surface) {
    Render *render = engine_globals.render;
    RenderRenderer *renderer = render->getRenderer();
    // The shader has to be set before set_axis looks up its parameters, and the parameters have to
    // be set before flushShader.
    renderer->setShaderSurface(pass, surface, surface->shader, surface->material);
    RenderState *state = render->getState();
    // Culling is off only for this draw; the caller's mode is put back at the end.
    int cull_face = state->getCullFace();
    state->setCullFace(RenderState::CULL_NONE);
    mat4 mv;
    mul4(mv, renderer->getModelview(), getWorldTransform());
    // Columns 0 and 2 of the modelview are the object's x and z axes in view space.
    set_axis(state, "s_billboards_tangent", vec3(mv.m00, mv.m10, mv.m20));
    set_axis(state, "s_billboards_binormal", vec3(mv.m02, mv.m12, mv.m22));
    state->flushShader();
    // The inverse world transform takes the camera into the space the billboard positions are
    // stored in.
    vec3 camera = getIWorldTransform() * vec3(renderer->getCameraPosition());
    num_triangles = billboards->render(camera);
    render->addTriangles(num_triangles);
    render->addSurfaces(1);
    render->addDips(1);
    state->setCullFace(cull_face);
    return surface->next;
}

int ObjectBillboards::loadWorld(const Xml *xml) {
    // A reference brings the whole set with it, depth sorting included, so the other elements are
    // read only without one.
    if (xml->isChild("reference")) {
        int id = xml->getChild("reference")->getIntData();
        if (!share(id)) {
            Log::error("ObjectBillboards::loadWorld(): can't find 0x%08x node id\n", id);
            return 0;
        }
    } else {
        if (xml->isChild("depth_sort"))
            setDepthSort(xml->getChild("depth_sort")->getBoolData());
        if (xml->isChild("billboards") && !load_billboards(xml->getChild("billboards")))
            return 0;
    }
    return Object::loadWorld(xml);
}

// The count and the data come from the file: both are checked before anything is appended.
int ObjectBillboards::load_billboards(const Xml *xml) const {
    int num = xml->getIntArg("num_billboards");
    // Billboards already in the set use up part of the limit, because loading appends to them.
    // Checking num first also bounds the product below: two billboards need exactly 20 floats.
    int room = Billboards::MAX_BILLBOARDS - getNumBillboards();
    if (num < 0 || num > room) {
        Log::error("ObjectBillboards::loadWorld(): bad number of billboards %d\n", num);
        return 0;
    }
    Vector<float> data;
    xml->getFloatArrayData(data);
    if (data.size() != num * BILLBOARD_FLOATS) {
        Log::error("ObjectBillboards::loadWorld(): bad billboards data\n");
        return 0;
    }
    // Larger values would overflow the set's bounds.
    for (float value : data) {
        // Written as a negated comparison so that NaN, which fails every comparison, is refused
        // too.
        if (!(std::fabs(value) <= 1e18f)) {
            Log::error("ObjectBillboards::loadWorld(): bad billboards data\n");
            return 0;
        }
    }
    for (int i = 0; i < num; i++) {
        const float *b = data.get() + i * BILLBOARD_FLOATS;
        int index = addBillboard(b[7], b[8]);
        setPosition(index, vec3(b[0], b[1], b[2]));
        setTexCoord(index, vec4(b[3], b[4], b[5], b[6]));
        setAngle(index, b[9]);
    }
    return 1;
}

int ObjectBillboards::saveWorld(Xml *xml) const {
    // Nonzero means this object is the one to write the set; for a later holder the reference is
    // already written and only Object's data remains.
    if (ObjectSharedData::writeElement(xml, billboards.get(), this)) {
        if (getDepthSort())
            xml->addChild("depth_sort")->setBoolData(1);
        if (getNumBillboards() > 0)
            save_billboards(xml->addChild("billboards"));
    }
    return Object::saveWorld(xml);
}

void ObjectBillboards::save_billboards(Xml *xml) const {
    int num = getNumBillboards();
    xml->setIntArg("num_billboards", num);
    Vector<float> data;
    data.resize(num * BILLBOARD_FLOATS);
    for (int i = 0; i < num; i++) {
        float *b = data.get() + i * BILLBOARD_FLOATS;
        const vec3 &p = getPosition(i);
        const vec4 &t = getTexCoord(i);
        // The order is the one load_billboards reads: width at 7, height at 8, angle at 9.
        const float values[BILLBOARD_FLOATS] = {p.x, p.y, p.z, t.x, t.y, t.z, t.w,
                                                getWidth(i), getHeight(i), getAngle(i)};
        std::copy(values, values + BILLBOARD_FLOATS, b);
    }
    xml->setFloatArrayData(data);
}

int ObjectBillboards::saveState(Stream &stream) const {
    StateWriter out(stream);
    if (ObjectSharedData::writeState(out, billboards.get(), this))
        out.ok = out.ok && billboards->saveState(stream);
    // This covers a failed reference as well as a failed set.
    if (!out.ok) {
        Log::error("ObjectBillboards::saveState(): can't save billboards state\n");
        return 0;
    }
    return Object::saveState(stream);
}

int ObjectBillboards::restoreState(Stream &stream) {
    StateReader in(stream);
    int writer = -1;
    if (!ObjectSharedData::readState(in, writer)) {
        // A zero result means a reference or a failed read, so in.ok is tested before the writer's
        // id is used.
        if (!in.ok || !share(writer))
            return 0;
    } else if (!in.ok || !billboards->restoreState(stream)) {
        Log::error("ObjectBillboards::restoreState(): can't restore billboards state\n");
        return 0;
    }
    return Object::restoreState(stream);
}
