/*
 * Shows a widget GUI on a mesh by drawing it into a texture. render() draws one surface with that
 * texture and leaves a request; flush() takes the request, updates the GUI and has render_gui()
 * redraw the texture with the mouse picked along the camera's ray. The two meet only in the
 * request flag and the render target. Surface queries go through surface_mesh(), so a missing mesh
 * or a bad surface number gives an empty answer.
 */
#include "objects/ObjectGuiMesh.h"
#include "objects/RenderSurface.h"

#include "corelib/Factory.h"
#include "gui/Gui.h"
#include "objects/ObjectGuiInput.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderManagedMesh.h"
#include "render/core/RenderManager.h"
#include "render/core/RenderRenderer.h"
#include "render/core/RenderState.h"
#include "render/resources/Mesh.h"
#include "render/resources/TextureRender.h"
#include "world/NodeWorld.h"

#include <algorithm>

namespace {

FactoryCreator<Node, ObjectGuiMesh> gui_mesh_object_creator(Node::OBJECT_GUI_MESH);

constexpr int GUI_MESH_FRAGMENT = 4;
constexpr int GUI_MESH_TEXTURE_UNIT = 4;
// The pixel size, on both axes, that create_gui() gives a new GUI before a file, a state or
// clone() sets another.
constexpr int GUI_MESH_SIZE = 512;

// The bound queries return references, so their empty answers must outlive the call.
const BoundBox gui_mesh_no_box;
const BoundSphere gui_mesh_no_sphere;

} // namespace

ObjectGuiMesh::ObjectGuiMesh() : Object(OBJECT_GUI_MESH) {}

ObjectGuiMesh::ObjectGuiMesh(const char *name, const char *path) : ObjectGuiMesh() {
    bind_mesh(name);
    create_gui(path);
}

ObjectGuiMesh::~ObjectGuiMesh() = default;

// A null name is kept as an empty string. The surface list is rebuilt last because its length
// comes from the mesh just bound.
void ObjectGuiMesh::bind_mesh(const char *name) {
    mesh_name = name != nullptr ? name : "";
    RenderManager *manager = engine_globals.render_manager;
    if (manager != nullptr)
        mesh = manager->loadMesh(mesh_name.get(), 0);
    update_surfaces();
}

// Each call replaces the Gui and puts the size back to 512 x 512, so callers that want another
// size must set it afterwards.
void ObjectGuiMesh::create_gui(const char *path) {
    gui_path = path != nullptr ? path : "";
    // Without a folder of its own the GUI takes the engine's default skin.
    const char *skin = gui_path.empty() ? nullptr : gui_path.get();
    RenderManager *manager = engine_globals.render_manager;
    gui.set(manager != nullptr ? manager->createGui(skin) : nullptr);
    setScreenSize(GUI_MESH_SIZE, GUI_MESH_SIZE);
}

Mesh *ObjectGuiMesh::getMesh() const {
    return mesh.getForce();
}

// The range check the surface queries and render() share: with three surfaces, 0 to 2 give the
// mesh, while -1 and 3 give null.
Mesh *ObjectGuiMesh::surface_mesh(int surface) const {
    Mesh *m = getMesh();
    return m != nullptr && surface >= 0 && surface < m->getNumSurfaces() ? m : nullptr;
}

// The copy creates its Gui from the path and has no render target until its own first GUI draw.
// The size is set after construction because the constructor leaves 512 x 512.
Node *ObjectGuiMesh::clone() const {
    ObjectGuiMesh *object = new ObjectGuiMesh(mesh_name.get(), gui_path.get());
    object->setMouseShow(mouse_show);
    object->setControlDistance(control_distance);
    object->setScreenSize(getScreenWidth(), getScreenHeight());
    return copy(object);
}

void ObjectGuiMesh::setControlDistance(float distance) {
    // Not a number fails the comparison and becomes 0; infinity is cut to 1e30, so the pick ray
    // gets a finite length.
    control_distance = distance > 0.0f ? std::min(distance, 1e30f) : 0.0f;
}

void ObjectGuiMesh::setScreenSize(int width, int height) {
    // A size given while there is no Gui is dropped, not remembered.
    if (gui.get() != nullptr)
        gui->setSize(width, height);
}

int ObjectGuiMesh::getScreenWidth() const {
    return gui.get() != nullptr ? gui->getWidth() : 0;
}

int ObjectGuiMesh::getScreenHeight() const {
    return gui.get() != nullptr ? gui->getHeight() : 0;
}

/******************************************************************************\
 *
 * Surfaces
 *
\******************************************************************************/

int ObjectGuiMesh::get_num_surfaces() const {
    Mesh *m = getMesh();
    return m != nullptr ? m->getNumSurfaces() : 0;
}

const BoundBox &ObjectGuiMesh::getBoundBox() const {
    Mesh *m = getMesh();
    return m != nullptr ? m->getBoundBox() : gui_mesh_no_box;
}

const BoundSphere &ObjectGuiMesh::getBoundSphere() const {
    Mesh *m = getMesh();
    return m != nullptr ? m->getBoundSphere() : gui_mesh_no_sphere;
}

const BoundBox &ObjectGuiMesh::getBoundBox(int surface) const {
    Mesh *m = surface_mesh(surface);
    return m != nullptr ? m->getSurface(surface).bound_box : gui_mesh_no_box;
}

const BoundSphere &ObjectGuiMesh::getBoundSphere(int surface) const {
    Mesh *m = surface_mesh(surface);
    return m != nullptr ? m->getSurface(surface).bound_sphere : gui_mesh_no_sphere;
}

int ObjectGuiMesh::findSurface(const char *name) const {
    Mesh *m = getMesh();
    return m != nullptr && name != nullptr ? m->findSurface(name) : -1;
}

const char *ObjectGuiMesh::getSurfaceName(int surface) const {
    Mesh *m = surface_mesh(surface);
    return m != nullptr ? m->getSurface(surface).name : nullptr;
}

int ObjectGuiMesh::getNumTriangles(int surface) const {
    Mesh *m = surface_mesh(surface);
    return m != nullptr ? m->getSurface(surface).num_indices / 3 : 0;
}

int ObjectGuiMesh::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                                   vec4 &texcoord, int &triangle, int surface) const {
    // Without the mesh or the surface the test stops here with 0 and the output arguments stay as
    // the caller left them.
    Mesh *m = surface_mesh(surface);
    return m != nullptr && m->getIntersection(p0, p1, point, normal, texcoord, triangle, surface);
}

int ObjectGuiMesh::getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane,
                                   int &triangle, int surface) const {
    Mesh *m = surface_mesh(surface);
    return m != nullptr && m->getIntersection(p0, p1, point, plane, triangle, surface);
}

int ObjectGuiMesh::getIntersection(const vec3 &p0, const vec3 &p1, int surface) const {
    Mesh *m = surface_mesh(surface);
    return m != nullptr && m->getIntersection(p0, p1, surface);
}

/******************************************************************************\
 *
 * Drawing
 *
\******************************************************************************/

RenderSurface *ObjectGuiMesh::render(int pass, RenderSurface *surface) {
    // Each path returns the next surface, so the caller's walk along the list goes on even when
    // nothing is drawn.
    Render *render = engine_globals.render;
    Mesh *m = surface_mesh(surface->surface);
    if (render == nullptr || m == nullptr)
        return surface->next;
    render->getRenderer()->setShaderSurface(pass, surface, surface->shader, surface->material);
    // Until the first GUI draw there is no target; the empty texture keeps the unit from showing
    // what an earlier draw left in it.
    Texture *shown = texture.get() != nullptr ? texture->getColorTexture(0)
                                              : render->getEmptyDeferredTexture();
    render->getState()->setTexture(GUI_MESH_FRAGMENT, GUI_MESH_TEXTURE_UNIT, shown);
    render->addTriangles(m->render(surface->surface));
    render->addSurfaces(1);
    render->addDips(1);
    // Set again by every drawn surface in every pass; flush() still draws the GUI once for all of
    // them.
    render_request = 1;
    return surface->next;
}

// One frame late: the GUI is drawn only after a frame that drew the mesh.
void ObjectGuiMesh::flush(float ifps) {
    if (!need_flush())
        return;
    mat4 imodelview, projection;
    NodeWorld *world = NodeWorld::get();
    // The request is tested first, so the camera is asked only when a draw is due. Without a
    // camera or world the request stays set and is served by a later flush.
    if (render_request && gui.get() != nullptr && world != nullptr &&
        world->getCameraPlayer(imodelview, projection)) {
        // A mesh that is no longer drawn sets no new request: its GUI then gets no update time and
        // the texture keeps its last picture.
        render_request = 0;
        gui->update(ifps);
        render_gui(ifps, imodelview, projection);
    }
    Object::flush(ifps);
}

// A missing or resized target is made again; a failure (logged by the manager) leaves none.
int ObjectGuiMesh::update_texture() {
    TextureRender *target = texture.get();
    if (target != nullptr && target->getWidth() == gui->getWidth() &&
        target->getHeight() == gui->getHeight())
        return 1;
    RenderManager *manager = engine_globals.render_manager;
    // After a failure the pointer is null, so the next requested flush tries again.
    texture.set(manager != nullptr ? manager->createTextureRender2D(
                                         gui->getWidth(), gui->getHeight(), TEXTURE_FLAGS)
                                   : nullptr);
    return texture.get() != nullptr;
}

void ObjectGuiMesh::render_gui(float, const mat4 &imodelview, const mat4 &projection) {
    if (!update_texture())
        return;
    // Measured from the camera to the object's origin, not to the nearest point of the mesh. The
    // Gui and the world are not null here, as flush() has checked both.
    float distance = length(imodelview.getColumn3(3) - getWorldTransform().getColumn3(3));
    ObjectGuiInput::dropFocus(gui.get(), distance, control_distance);
    // The target must be enabled before the reset and the clear, or they would act on whatever
    // target was bound before.
    texture->enable();
    if (Render *render = engine_globals.render) {
        RenderState *state = render->getState();
        state->reset();
        state->clear(15 | 16 | 32, nullptr, 1.0f, 0);
    }
    gui->beginFrame(gui->getWidth(), gui->getHeight());
    NodeWorld *world = NodeWorld::get();
    NodeMouse mouse;
    // The mouse is read only when the camera is near enough. A captured mouse does not point at
    // anything in the window, so the GUI is then drawn idle.
    if (distance > control_distance || !world->getMouse(mouse) || mouse.captured) {
        ObjectGuiInput::renderIdle(gui.get());
    } else {
        // The player's projection is for a square view; the window's aspect widens it.
        mat4 p = projection;
        // A 1600 x 900 window scales x by 0.5625. The lower limit of 1 keeps a window without size
        // from dividing by zero.
        p.mat[0] *= float(std::max(mouse.height, 1)) / float(std::max(mouse.width, 1));
        vec4 texcoord;
        Node *hit = ObjectGuiInput::pick(imodelview, p, control_distance, texcoord);
        // On a GUI 512 pixels wide, u = 0.25 is pixel 128. An object standing in front of the mesh
        // is the hit itself, so the GUI behind it gets hit as 0.
        ObjectGuiInput::render(gui.get(), hit == this, int(float(gui->getWidth()) * texcoord.x),
                               int(float(gui->getHeight()) * texcoord.y), mouse_show);
    }
    // The frame ends while the target is still enabled, since disabling it first would send the
    // GUI's last draws elsewhere.
    gui->endFrame();
    texture->flush();
    texture->disable();
}
