/* Velorin::Render, Velorin::World and Velorin::Editor: singletons without fields over the
 * engine's global renderer, world and editor. Node and object results are new handles that do
 * not own what they name; node lists fill the application's vector.
 */

#include "api/ImageInterface.h"
#include "api/MathTypes.h"
#include "api/NodeInterface.h"
#include "api/Singleton.h"
#include "api/StreamInterface.h"
#include "corelib/Vector.h"
#include "corelib/VectorStack.h"
#include "editor/Editor.h"
#include "engine/World.h"
#include "math/BoundBox.h"
#include "math/BoundFrustum.h"
#include "math/BoundSphere.h"
#include "objects/Object.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"

#include "Velorin/Buffer.h"
#include "Velorin/Editor.h"
#include "Velorin/Node.h"
#include "Velorin/Object.h"
#include "Velorin/Render.h"
#include "Velorin/World.h"

#include <new>

namespace Velorin {

namespace {

// Every node of the list in a new handle; the vector keeps its storage when it has room.
int nodesOut(int found, const ::Vector<::Node *> &nodes, Vector<Node *> &out) {
    // A vector that cannot grow yields 0 even when the engine found nodes, so the caller never
    // reads a partly filled list as a success.
    if (!out.resize(nodes.size()))
        return 0;
    // The loop stores new handles over whatever the slots held and releases nothing, so an
    // application that reuses its vector has to deal with the earlier handles first.
    for (int i = 0; i < nodes.size(); i++)
        out[i] = NodeInterface::wrapNode(nodes[i]);
    // This is the engine's own answer, not the number of handles; the count is the size of out.
    return found;
}

// Takes the base type that the engine's queries return. The cast gives null for a null base and
// also for a hit that is not an Object, so both end as a null handle.
Object *objectOut(ObjectBase *base) {
    ::Object *object = dynamic_cast<::Object *>(base);
    // The 0 marks the handle as not owning, so releasing it leaves the object in the world. When
    // memory runs out the result is null and not an exception.
    return object != nullptr ? new (std::nothrow) ObjectInterface(object, 0) : nullptr;
}

// The engine's view for two of the four integers: the viewport and the reflection; the third
// gives its flags.
::Render *renderer() {
    // Read on each call, so no slot holds on to a renderer that has since been replaced.
    return engine_globals.render;
}

} // namespace

// Every slot follows one pattern: convert the matrices, unwrap the handles, call the renderer. The
// render slots return 1 once the call has been made; 0 means that an image argument was null and
// nothing was rendered.
class RenderInterface : public Render, public Singleton<RenderInterface, ShutdownStep::RENDER> {
public:
    void setEnabled(int enable) override { renderer()->setEnabled(enable); }
    int isEnabled() override { return renderer()->isEnabled(); }
    // Both arrays must hold at least two matrices, since elements 0 and 1 are read
    // unconditionally. They are converted into local arrays that live until the engine call
    // returns. The last integer has no name because it is not used.
    int renderWorld(const mat4 &projection, const mat4 &modelview, const mat4 *projections,
                    const mat4 *modelviews, int a, int b, int c, int) override {
        ::mat4 engine_projections[2] = {engineOf(projections[0]), engineOf(projections[1])};
        ::mat4 engine_modelviews[2] = {engineOf(modelviews[0]), engineOf(modelviews[1])};
        renderer()->renderViewStereo(engineOf(projection), engineOf(modelview),
                                     engine_projections, engine_modelviews, nullptr, a, b, c);
        return 1;
    }
    int renderWorld(const mat4 &projection, const mat4 &modelview, int a, int b, int c,
                    int) override {
        renderer()->renderView(engineOf(projection), engineOf(modelview), nullptr, a, b, c);
        return 1;
    }
    // The node goes through getEngineNode, and not the plain get used for images and buffers.
    int renderNode(const mat4 &projection, const mat4 &modelview, Ptr<Node> node, int a, int b,
                   int c, int) override {
        renderer()->renderNode(engineOf(projection), engineOf(modelview),
                               NodeInterface::getEngineNode(node), nullptr, a, b, c);
        return 1;
    }
    // The engine renders into the image behind the handle, so the application finds the result in
    // the image it passed in. A null handle is caught first because the engine takes a reference.
    int renderImage2D(const mat4 &projection, const mat4 &modelview, Ptr<Image> image, int width,
                      int height, const char *s, int n) override {
        ::Image *target = ImageInterface::get(image.get());
        if (target == nullptr)
            return 0;
        renderer()->renderImage2D(engineOf(projection), engineOf(modelview), *target, width,
                                  height, s, n);
        return 1;
    }
    int renderImageCube(const mat4 &projection, const vec3 &position, Ptr<Image> image, int size,
                        const char *s, int n) override {
        ::Image *target = ImageInterface::get(image.get());
        if (target == nullptr)
            return 0;
        renderer()->renderImageCube(engineOf(projection), engineOf(position), *target, size, s,
                                    n);
        return 1;
    }
    // A null buffer gives 0 without calling the renderer, and && turns any nonzero engine result
    // into 1. restoreState does the same.
    int saveState(Ptr<Buffer> buffer) override {
        ::Stream *stream = StreamInterface::get(buffer.get());
        return stream != nullptr && renderer()->saveState(stream);
    }
    int restoreState(Ptr<Buffer> buffer) override {
        ::Stream *stream = StreamInterface::get(buffer.get());
        return stream != nullptr && renderer()->restoreState(stream);
    }
};

Render::~Render() = default;

Render *Render::get() {
    return Singleton<RenderInterface, ShutdownStep::RENDER>::get();
}

// Queries run on engine types first; nodesOut and objectOut then turn the results into handles.
// The overloads differ in what they report and in the shape they test.
class WorldInterface : public World, public Singleton<WorldInterface, ShutdownStep::WORLD> {
public:
    Node *getNode(int id) override { return NodeInterface::wrapNode(::Node::getNode(id)); }
    // The slot has no result, so the 1 passed to nodesOut is only a placeholder and its answer is
    // dropped.
    void getNodes(Vector<Node *> &nodes) override {
        ::Vector<::Node *> all;
        ::Node::getNodes(all);
        nodesOut(1, all, nodes);
    }
    // The surface pointer goes straight to the engine, so what it holds after a miss is decided
    // there, unlike in the short form below.
    Object *getIntersection(const vec3 &p0, const vec3 &p1, int mask, vec3 &point, vec3 &normal,
                            vec4 &texcoord, int *surface) override {
        ::vec3 engine_point, engine_normal;
        ::vec4 engine_texcoord;
        ObjectBase *hit = world()->getIntersection(engineOf(p0), engineOf(p1), mask,
                                                   &engine_point, &engine_normal,
                                                   &engine_texcoord, surface);
        // On a miss the caller's point, normal and texcoord keep their old values, because the
        // local ones are copied out only after a hit.
        if (hit != nullptr) {
            point = exportedOf(engine_point);
            normal = exportedOf(engine_normal);
            texcoord = vec4(engine_texcoord.x, engine_texcoord.y, engine_texcoord.z,
                            engine_texcoord.w);
        }
        // Null does not strictly mean a miss: a hit that is not an Object has already filled the
        // outputs but still gives no handle.
        return objectOut(hit);
    }
    Object *getIntersection(const vec3 &p0, const vec3 &p1, int mask, vec3 &point, vec3 &normal,
                            int *surface) override {
        ::vec3 engine_point, engine_normal;
        ObjectBase *hit = world()->getIntersection(engineOf(p0), engineOf(p1), mask,
                                                   &engine_point, &engine_normal, surface);
        if (hit != nullptr) {
            point = exportedOf(engine_point);
            normal = exportedOf(engine_normal);
        }
        return objectOut(hit);
    }
    // The empty exclude list selects the engine overload that takes one; no node is left out.
    Object *getIntersection(const vec3 &p0, const vec3 &p1, int mask, int *surface) override {
        ::Vector<::Node *> exclude;
        int found_surface = -1;
        ObjectBase *hit =
            world()->getIntersection(engineOf(p0), engineOf(p1), mask, exclude, &found_surface);
        // The engine writes to a local, so the caller may pass null when the surface does not
        // matter. After a miss the caller reads -1, whatever the engine left in the local.
        if (surface != nullptr)
            *surface = hit != nullptr ? found_surface : -1;
        return objectOut(hit);
    }
    int getIntersection(const mat4 &projection, const mat4 &modelview, int type,
                        Vector<Node *> &nodes) override {
        ::Vector<::Node *> found;
        // The volume is built from the exported arguments for this one query. The sphere and box
        // forms below differ only in this step.
        BoundFrustum frustum(engineOf(projection), engineOf(modelview));
        return nodesOut(world()->getIntersectionNodes(frustum, type, found), found, nodes);
    }
    // The forms without a type pass -1 to the typed form, so the vector handling exists once.
    int getIntersection(const mat4 &projection, const mat4 &modelview,
                        Vector<Node *> &nodes) override {
        return getIntersection(projection, modelview, -1, nodes);
    }
    int getIntersection(const vec3 &center, float radius, int type,
                        Vector<Node *> &nodes) override {
        ::Vector<::Node *> found;
        BoundSphere sphere(engineOf(center), radius);
        return nodesOut(world()->getIntersectionNodes(sphere, type, found), found, nodes);
    }
    int getIntersection(const vec3 &center, float radius, Vector<Node *> &nodes) override {
        return getIntersection(center, radius, -1, nodes);
    }
    int getIntersection(const vec3 &min, const vec3 &max, int type,
                        Vector<Node *> &nodes) override {
        ::Vector<::Node *> found;
        // The corners are passed on in the order given and are not sorted here, so min must really
        // be the lower corner.
        BoundBox box(engineOf(min), engineOf(max));
        return nodesOut(world()->getIntersectionNodes(box, type, found), found, nodes);
    }
    int getIntersection(const vec3 &min, const vec3 &max, Vector<Node *> &nodes) override {
        return getIntersection(min, max, -1, nodes);
    }
    // The handle does not own the loaded node: releasing the handle leaves the node in the engine.
    Node *loadNode(const char *name) override {
        return NodeInterface::wrapNode(world()->loadNode(name));
    }
    const char *getName() override { return world()->getName(); }
    int isNode(int id) override { return ::Node::isNodeID(id); }
    int clearNode(const char *name) override { return world()->clearNode(name); }
    int saveNode(const char *name, const Ptr<Node> &node) override {
        return world()->saveNode(name, NodeInterface::getEngineNode(node));
    }

private:
    static ::World *world() { return engine_globals.world; }
};

World::~World() = default;

World *World::get() {
    return Singleton<WorldInterface, ShutdownStep::WORLD>::get();
}

// Node arguments are unwrapped and node results wrapped around one editor call each; the integer
// results are the editor's own.
class EditorInterface : public Editor, public Singleton<EditorInterface, ShutdownStep::EDITOR> {
public:
    Node *getNode(int num) override { return NodeInterface::wrapNode(editor()->getNode(num)); }
    Node *getNodeByName(const char *name) override {
        return NodeInterface::wrapNode(editor()->getNodeByName(name));
    }
    int getNumNodes() override { return editor()->getNumNodes(); }
    int findNode(const char *name) override { return editor()->findNode(name); }
    int isNode(const Ptr<Node> &node) override {
        return editor()->isNode(NodeInterface::getEngineNode(node));
    }
    // Only the engine node is handed over. This slot does not touch the handle's ownership flag,
    // so a caller that wants the editor to keep the node settles ownership separately.
    int addNode(const Ptr<Node> &node) override {
        return editor()->addNode(NodeInterface::getEngineNode(node));
    }
    int removeNode(const Ptr<Node> &node) override {
        return editor()->removeNode(NodeInterface::getEngineNode(node));
    }
    int releaseNode(const Ptr<Node> &node) override {
        return editor()->releaseNode(NodeInterface::getEngineNode(node));
    }

private:
    static ::Editor *editor() { return engine_globals.editor; }
};

Editor::~Editor() = default;

// Puts the new handle from the virtual getNode straight into a Ptr, so the caller has no raw
// pointer to release.
Ptr<Node> Editor::getNodePtr(int num) {
    return Ptr<Node>(getNode(num));
}

Ptr<Node> Editor::getNodeByNamePtr(const char *name) {
    return Ptr<Node>(getNodeByName(name));
}

Editor *Editor::get() {
    return Singleton<EditorInterface, ShutdownStep::EDITOR>::get();
}

} // namespace Velorin
