/*
 * Keeps a Gui on a rectangle in the world together with its settings, bounds and picking.
 * create_gui pairs each Gui with a material and replaces the two together. Size and billboard
 * changes go through update_bounds, which also refreshes the spatial data. Picking moves the
 * segment into the rectangle's plane, tests it there and brings the hit back to object space; a
 * billboard needs the player's camera for this, a plain rectangle does not.
 */
#include "objects/ObjectGui.h"

#include "corelib/Factory.h"
#include "gui/Gui.h"
#include "math/Transform.h"
#include "objects/ObjectGuiMaterial.h"
#include "platform/EngineGlobals.h"
#include "render/core/RenderManager.h"
#include "world/NodeWorld.h"

#include <algorithm>
#include <cmath>

namespace {

// Registers the class under its node type, so that the node factory can build it with the default
// constructor.
FactoryCreator<Node, ObjectGui> gui_object_creator(Node::OBJECT_GUI);

// Not a number becomes 0 as well.
float gui_non_negative(float value) {
    // The comparison is false for NaN, which therefore gives 0 like -2 does; infinity is cut to
    // 1e30.
    return value > 0.0f ? std::min(value, 1e30f) : 0.0f;
}

// The segment against the rectangle in its own plane: the hit with its texture coordinates.
int gui_plane_hit(const vec3 &p0, const vec3 &p1, float width, float height, vec3 &point,
                  vec4 &texcoord) {
    float dz = p0.z - p1.z;
    // A segment parallel to the plane counts as a miss, even when it lies in it.
    if (dz == 0.0f)
        return 0;
    // From z = 3 to z = -1 the difference is 4 and t is 0.75, three quarters of the way along.
    float t = p0.z / dz;
    // Written as a negated range so that a NaN fails it too.
    if (!(t >= 0.0f && t <= 1.0f))
        return 0;
    point = p0 + (p1 - p0) * t;
    // The origin is the centre: with width 2, x = 0.5 gives u = 0.75. A zero size gives -1, which
    // fails the range test below without a division by zero.
    float u = width > 0.0f ? point.x / width + 0.5f : -1.0f;
    float v = height > 0.0f ? point.y / height + 0.5f : -1.0f;
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return 0;
    texcoord = vec4(u, v, 0.0f, 0.0f);
    return 1;
}

// The player whose camera looks at a billboard: camera to world.
int gui_camera(mat4 &imodelview) {
    // The call fills in a projection as well, which picking has no use for.
    mat4 projection;
    NodeWorld *world = NodeWorld::get();
    return world != nullptr && world->getCameraPlayer(imodelview, projection);
}

} // namespace

ObjectGui::ObjectGui() : Object(OBJECT_GUI) {
    update_bounds();
    update_surfaces();
}

ObjectGui::ObjectGui(float width, float height, const char *name) : ObjectGui() {
    setPhysicalSize(width, height);
    create_gui(name != nullptr ? name : "");
}

// The gui member outlives this body, so the material is taken out of it before being deleted;
// otherwise the Gui would still point at freed memory.
ObjectGui::~ObjectGui() {
    if (gui.get() != nullptr)
        gui->setMaterial(nullptr);
    delete material;
}

// The old material belongs to the Gui that goes with it.
void ObjectGui::create_gui(const char *path) {
    gui_path = path;
    // Without a folder of its own the GUI takes the engine's default skin.
    RenderManager *manager = engine_globals.render_manager;
    const char *skin = gui_path.empty() ? nullptr : gui_path.get();
    // The Gui is replaced before the old material is deleted, because the old Gui was still using
    // it. With no render manager the Gui is null, and the other methods test for that.
    gui.set(manager != nullptr ? manager->createGui(skin) : nullptr);
    delete material;
    material = new ObjectGuiMaterial(this);
    if (gui.get() != nullptr)
        gui->setMaterial(material);
}

// The copy builds its own Gui from the same path instead of sharing this one. The screen size can
// be set afterwards because the constructor has already run create_gui.
Node *ObjectGui::clone() const {
    ObjectGui *object = new ObjectGui(physical_width, physical_height, gui_path.get());
    object->setBillboard(billboard);
    object->setBackground(background);
    object->setDepthTest(depth_test);
    object->setMouseShow(mouse_show);
    object->setControlDistance(control_distance);
    object->setPolygonOffset(polygon_offset);
    object->setScreenSize(getScreenWidth(), getScreenHeight());
    return copy(object);
}

void ObjectGui::flush(float ifps) {
    if (!need_flush())
        return;
    if (gui.get() != nullptr)
        gui->update(ifps);
    Object::flush(ifps);
}

const char *ObjectGui::getSurfaceName(int surface) const {
    return surface == 0 ? "gui" : nullptr;
}

/******************************************************************************\
 *
 * Parameters
 *
\******************************************************************************/

void ObjectGui::setBillboard(int value) {
    billboard = value;
    update_bounds();
}

void ObjectGui::setControlDistance(float distance) {
    control_distance = gui_non_negative(distance);
}

void ObjectGui::setPolygonOffset(float offset) {
    polygon_offset = gui_non_negative(offset);
}

void ObjectGui::setPhysicalSize(float width, float height) {
    physical_width = gui_non_negative(width);
    physical_height = gui_non_negative(height);
    update_bounds();
}

// The pixel size lives only in the Gui, so a size given while there is none is not remembered.
void ObjectGui::setScreenSize(int width, int height) {
    if (gui.get() != nullptr)
        gui->setSize(width, height);
}

int ObjectGui::getScreenWidth() const {
    return gui.get() != nullptr ? gui->getWidth() : 0;
}

int ObjectGui::getScreenHeight() const {
    return gui.get() != nullptr ? gui->getHeight() : 0;
}

// A billboard turns freely about its centre, so its bounds hold the rectangle in every turn.
void ObjectGui::update_bounds() {
    float hx = physical_width * 0.5f;
    float hy = physical_height * 0.5f;
    if (billboard) {
        // Half the diagonal: a 3 by 4 rectangle has halves 1.5 and 2, so r is 2.5 and the box
        // reaches 2.5 each way on all axes.
        float r = std::sqrt(hx * hx + hy * hy);
        bound_box.set(vec3(-r), vec3(r));
    } else {
        bound_box.set(vec3(-hx, -hy, 0.0f), vec3(hx, hy, 0.0f));
    }
    bound_sphere.set(bound_box);
    // Comes last, once the box and the sphere both hold their new values.
    update_spatial();
}

/******************************************************************************\
 *
 * Intersection
 *
\******************************************************************************/

mat4 ObjectGui::getRectangleTransform(const mat4 &imodelview) const {
    if (!billboard)
        return getWorldTransform();
    mat4 turn;
    rotation(turn, imodelview);
    // For a billboard only the position is taken from the world transform; the object's own
    // rotation and scale are left out.
    return translate(getWorldTransform().getColumn3(3)) * turn;
}

mat4 ObjectGui::getBillboardTransform(const mat4 &imodelview) const {
    // The inverse world transform brings the placement into object space, where the picking
    // segment is given.
    return getIWorldTransform() * getRectangleTransform(imodelview);
}

int ObjectGui::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                               vec4 &texcoord, int &triangle, int surface) const {
    if (surface != 0)
        return 0;
    mat4 b = mat4_identity;
    mat4 imodelview;
    if (billboard) {
        // Without a camera the direction a billboard faces is unknown, so it can't be hit.
        if (!gui_camera(imodelview))
            return 0;
        b = getBillboardTransform(imodelview);
    }
    mat4 ib = inverse4(b);
    vec3 hit;
    // The hit goes to a local first, so on a miss the caller's outputs are left as they were.
    if (!gui_plane_hit(ib * p0, ib * p1, physical_width, physical_height, hit, texcoord))
        return 0;
    point = b * hit;
    normal = billboard ? b.getColumn3(2) : vec3(0.0f, 0.0f, 1.0f);
    triangle = 0;
    return 1;
}

int ObjectGui::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane,
                               int &triangle, int surface) const {
    vec3 normal;
    vec4 texcoord;
    if (!getIntersection(p0, p1, point, normal, texcoord, triangle, surface))
        return 0;
    // The plane's distance term is 0 because the rectangle, turned or not, passes through the
    // object's origin.
    plane = vec4(normal, 0.0f);
    return 1;
}

int ObjectGui::getIntersection(const vec3 &p0, const vec3 &p1, int surface) const {
    vec3 point, normal;
    vec4 texcoord;
    int triangle;
    return getIntersection(p0, p1, point, normal, texcoord, triangle, surface);
}
