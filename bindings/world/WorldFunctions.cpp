// The engine.world and engine.editor functions: their registrations in their order, and the
// wrappers other than the volume queries (WorldQueryFunctions.cpp).

#include "bindings/world/WorldFunctions.h"

#include "bindings/world/LibraryRows.h"
#include "bindings/world/ScriptArrays.h"
#include "bindings/world/WorldInterpreter.h"
#include "editor/Editor.h"
#include "engine/World.h"
#include "image/Image.h"
#include "objects/Object.h"
#include "platform/EngineGlobals.h"
#include "script/ExternChecks.h"
#include "script/ScriptError.h"
#include "world/LightProb.h"

namespace {

// Passes a non-null object straight through, so a caller can chain a member call onto the result.
// For a null one the error text is put together from both names, as in "world_save_nodes(): world
// is NULL".
template <class T>
T *engineObject(T *object, const char *caller, const char *what) {
    if (object == nullptr)
        script_error("%s(): %s is NULL\n", caller, what);
    return object;
}

// ret, emptied, then the exclusion list: both may be the same array.
Object *worldIntersection(const vec3 &p0, const vec3 &p1, int mask, int exclude, int ret) {
    // Emptying comes first, so nothing from an earlier call survives a miss or an error raised
    // further down. If exclude names the same array as ret, it is already empty when read and
    // nothing is excluded.
    Vector<Variable> &array = emptyArray(ret);
    NodeList excluded;
    // An exclude of -1 stands for no exclusion list; the overload without that parameter passes
    // it.
    if (exclude != -1)
        readObjects(exclude, excluded);
    vec3 point, normal;
    vec4 texcoord;
    int surface = -1;
    ObjectBase *hit =
        scriptWorld("world_get_intersection")
            ->getIntersection(p0, p1, mask, excluded, &point, &normal, &texcoord, &surface);
    // On a miss the script sees null and an empty array.
    if (hit == nullptr)
        return nullptr;
    // Scripts read these by position: 0 is the point, 1 the normal, 2 the texture coordinates and
    // 3 the surface. Changing the order of the appends changes what they get.
    array.reserve(4);
    appendValue(array, point);
    appendValue(array, normal);
    appendValue(array, texcoord);
    appendValue(array, surface);
    // The world reports an ObjectBase, while the script function returns an Object. A hit of
    // another kind gives null here although the array has been filled, so the array's length tells
    // a hit from a miss more exactly than the result does.
    return dynamic_cast<Object *>(hit);
}

// Takes the same path as worldIntersection, but asks the editor, has no mask and returns the Node
// as it comes, without a cast. The array gets three values, as there are no texture coordinates:
// point at 0, normal at 1, surface at 2.
Node *editorIntersection(const vec3 &p0, const vec3 &p1, int exclude, int ret) {
    Vector<Variable> &array = emptyArray(ret);
    NodeList excluded;
    if (exclude != -1)
        readObjects(exclude, excluded);
    vec3 point;
    vec4 normal;
    int surface = -1;
    Node *hit = scriptEditor("editor_get_intersection")
                    ->getIntersection(p0, p1, excluded, point, normal, surface);
    if (hit == nullptr)
        return nullptr;
    array.reserve(3);
    appendValue(array, point);
    // The editor delivers the normal in a vec4; the script gets a vec3 of its first three
    // components, the same type the world's intersection hands out.
    appendValue(array, vec3(normal.x, normal.y, normal.z));
    appendValue(array, surface);
    return hit;
}

// The surface numbers of a script array.
void readSurfaces(int id, Vector<int> &surfaces) {
    // Values are added behind whatever surfaces already holds, so callers pass a fresh list. Order
    // and duplicates are kept: 2, 0, 2 arrives as 2, 0, 2.
    for (const Variable &value : scriptArray(id))
        surfaces.append(value.getIntSafe());
}

} // namespace

// Reads the global at each call, so a wrapper works on the world of that moment, whereas the
// member rows keep the pointer given to them at registration.
World *scriptWorld(const char *caller) {
    return engineObject(engine_globals.world, caller, "world");
}

// The editor's counterpart of scriptWorld, also read anew at each call.
Editor *scriptEditor(const char *caller) {
    return engineObject(engine_globals.editor, caller, "editor");
}

// The type is tested before the value is read, since an int and a handle need different getters.
int world_is_node(const Variable &value) {
    if (value.getType() == Variable::INT)
        return Node::isNodeID(value.getInt());
    // The object is requested under Node's type info, and the cast to Node relies on exactly that;
    // the two types have to change together.
    if (value.getType() == Variable::EXTERN_CLASS)
        return Node::isNode(static_cast<Node *>(value.getExternClassObject(classTypeInfo<Node>())));
    // No return follows, so this path depends on script_error not coming back.
    script_error("world_is_node(): unknown type of argument (%s)\n",
                 Variable::getTypeName(value.getType()));
}

// The array is turned into a node list before the world is looked up, so an error over the array
// would come ahead of the one for a missing world.
void world_add_update_nodes(int nodes) {
    NodeList list;
    readObjects(nodes, list);
    scriptWorld("world_add_update_nodes")->addUpdateNodes(list);
}

// Both overloads end in worldIntersection; this one fills in -1 for the list it does not take.
Object *world_get_intersection(const vec3 &p0, const vec3 &p1, int mask, int ret) {
    return worldIntersection(p0, p1, mask, -1, ret);
}

Object *world_get_intersection(const vec3 &p0, const vec3 &p1, int mask, int exclude, int ret) {
    return worldIntersection(p0, p1, mask, exclude, ret);
}

// The loaded nodes stay unowned: the script takes them with class_append, or the editor does.
int world_load_nodes(const char *name, int ret) {
    Vector<Variable> &array = emptyArray(ret);
    NodeList nodes;
    // The nodes are collected in a local list and reach the script's array only after success. A
    // failed load therefore returns 0 with the array empty, even if some nodes had been read by
    // then.
    if (!scriptWorld("world_load_nodes")->loadNodes(name, nodes))
        return 0;
    array.reserve(nodes.size());
    for (Node *node : nodes)
        appendObject(array, node);
    return 1;
}

// The result of saveNodes goes back to the script unchanged.
int world_save_nodes(const char *name, int nodes) {
    NodeList list;
    readObjects(nodes, list);
    return scriptWorld("world_save_nodes")->saveNodes(name, list);
}

Node *editor_get_intersection(const vec3 &p0, const vec3 &p1, int ret) {
    return editorIntersection(p0, p1, -1, ret);
}

Node *editor_get_intersection(const vec3 &p0, const vec3 &p1, int exclude, int ret) {
    return editorIntersection(p0, p1, exclude, ret);
}

// surfaces is the id of a script array, which is copied into a local list before the editor is
// asked for. The object and the image are not tested here; the row that registers this wrapper
// checks both.
int editor_render_light_map_direct(Object *object, int surfaces, int blur, int width, int height,
                                   Image &image) {
    VectorStack<int, 128> list;
    readSurfaces(surfaces, list);
    return scriptEditor("editor_render_light_map_direct")
        ->renderLightMapDirect(object, list, blur, width, height, image);
}

// Differs from the direct form in taking samples and a distance where that one takes blur, which
// moves the image from argument 6 to argument 7 in the checks of its row.
int editor_render_light_map_indirect(Object *object, int surfaces, int samples, float distance,
                                     int width, int height, Image &image) {
    VectorStack<int, 128> list;
    readSurfaces(surfaces, list);
    return scriptEditor("editor_render_light_map_indirect")
        ->renderLightMapIndirect(object, list, samples, distance, width, height, image);
}

int editor_save_mesh(const char *name, int nodes) {
    NodeList list;
    readObjects(nodes, list);
    return scriptEditor("editor_save_mesh")->saveMesh(name, list);
}

// In registration order; each member-bound row calls the member on the engine's World.
void WorldInterpreter::add_world_functions(Interpreter *interpreter) {
    // The rows capture the world pointer as it stands now, and every rows.member call below is
    // bound to it. Rows made with rows.add call free or static functions, and the wrappers among
    // them look the world up themselves.
    LibraryRows rows(interpreter, "engine.world", "World", engine_globals.world);
    rows.add("isNode", makeExternFunction(&world_is_node));
    rows.add("getNode", makeExternFunction(&Node::getNode));
    rows.member("isLoaded", &World::isLoaded);
    rows.member("isEditable", &World::isEditable);
    rows.member("setName", &World::setName);
    rows.member("getName", &World::getName);
    rows.member("setDistance", &World::setDistance, ExternCheck::finite());
    rows.member("getDistance", &World::getDistance);
    rows.member("updateSpatial", &World::updateSpatial);
    rows.member("addUpdateNode", &World::addUpdateNode);
    // The string marks which arguments are arrays, one comma-separated place for each argument.
    // Here the only argument is an array, whose id the wrapper receives as an int.
    rows.add("addUpdateNodes", makeExternFunction(&world_add_update_nodes, "[]"));
    rows.member("getNumUpdateNodes", &World::getNumUpdateNodes);
    // Argument 1 is checked against the number that getNumUpdateNodes reports, so the two members
    // have to describe the same list.
    rows.member("getUpdateNode", &World::getUpdateNode,
                ExternCheck::index(1, "node", &World::getNumUpdateNodes));
    using WorldHit = Object *(*)(const vec3 &, const vec3 &, int, int);
    using WorldHitExcluding = Object *(*)(const vec3 &, const vec3 &, int, int, int);
    // world_get_intersection is overloaded, so the WorldHit cast is needed to pick one. In ",,,[]"
    // the two points and the mask take the three empty places and ret is the fourth argument.
    rows.add("getIntersection",
             makeExternCheckedFunction("world_get_intersection", WorldHit(&world_get_intersection),
                                       ",,,[]", ExternCheck::finite()));
    // Registered under the same script name as the row above, but with five arguments: exclude and
    // ret are both arrays, the fourth and the fifth place of ",,,[],[]".
    rows.add("getIntersection",
             makeExternCheckedFunction("world_get_intersection",
                                       WorldHitExcluding(&world_get_intersection), ",,,[],[]",
                                       ExternCheck::finite()));
    // Shared by the volume queries, whose first two arguments are the values that describe the
    // volume; only those two get the finite check. The caller name is passed separately from the
    // script name because errors use the wrapper's name.
    auto query = [&](const char *name, const char *caller, auto function, const char *args) {
        rows.add(name, makeExternCheckedFunction(caller, function, args, ExternCheck::finite(1),
                                                 ExternCheck::finite(2)));
    };
    query("getIntersectionNodes", "world_get_intersection_nodes", &world_get_intersection_nodes,
          ",,,[]");
    query("getIntersectionNodesVariable", "world_get_intersection_nodes_variable",
          &world_get_intersection_nodes_variable, ",,,[]");
    // The object queries take no node type, so ret moves up to the third place and the string is
    // one comma shorter than for the node queries.
    query("getIntersectionObjects", "world_get_intersection_objects",
          &world_get_intersection_objects, ",,[]");
    query("getIntersectionObjectsVariable", "world_get_intersection_objects_variable",
          &world_get_intersection_objects_variable, ",,[]");
    query("getCollisionObjects", "world_get_collision_objects", &world_get_collision_objects,
          ",,[]");
    query("getCollisionObjectsVariable", "world_get_collision_objects_variable",
          &world_get_collision_objects_variable, ",,[]");
    rows.member("clearNode", &World::clearNode);
    rows.member("loadNode", &World::loadNode);
    rows.member("saveNode", &World::saveNode, ExternCheck::object(2, "node"));
    rows.add("loadNodes", makeExternFunction(&world_load_nodes, ",[]"));
    rows.add("saveNodes", makeExternFunction(&world_save_nodes, ",[]"));
    rows.member("addWorld", &World::addWorld);
}

// In registration order; each member-bound row calls the member on the engine's Editor.
void WorldInterpreter::add_editor_functions(Interpreter *interpreter) {
    // As with the world's rows, the editor pointer is taken at registration for the member rows,
    // while the wrappers fetch it when called.
    LibraryRows rows(interpreter, "engine.editor", "Editor", engine_globals.editor);
    rows.member("reload", &Editor::reload);
    rows.member("isLoaded", &Editor::isLoaded);
    rows.member("needReload", &Editor::needReload);
    rows.member("setPlayer", &Editor::setPlayer);
    rows.member("getPlayer", &Editor::getPlayer);
    using EditorHit = Node *(*)(const vec3 &, const vec3 &, int);
    using EditorHitExcluding = Node *(*)(const vec3 &, const vec3 &, int, int);
    // Without a mask the array ret is the third argument, hence two commas; the cast selects the
    // overload, as in the world's rows.
    rows.add("getIntersection", makeExternCheckedFunction("editor_get_intersection",
                                                          EditorHit(&editor_get_intersection),
                                                          ",,[]", ExternCheck::finite()));
    rows.add("getIntersection",
             makeExternCheckedFunction("editor_get_intersection",
                                       EditorHitExcluding(&editor_get_intersection), ",,[],[]",
                                       ExternCheck::finite()));
    // Check numbers count from 1 in the wrapper's parameter order: object 1, surfaces 2, blur 3,
    // width 4, height 5, image 6. The image check matters because the wrapper takes the image by
    // reference.
    rows.add("renderLightMapDirect",
             makeExternCheckedFunction(
                 "editor_render_light_map_direct", &editor_render_light_map_direct, ",[]",
                 ExternCheck::object(1, "object"), ExternCheck::object(6, "image")));
    // distance is argument 4 and the only float, so it alone has a finite check; the image is
    // argument 7. Adding or moving a parameter means renumbering these.
    rows.add("renderLightMapIndirect",
             makeExternCheckedFunction("editor_render_light_map_indirect",
                                       &editor_render_light_map_indirect, ",[]",
                                       ExternCheck::object(1, "object"), ExternCheck::finite(4),
                                       ExternCheck::object(7, "image")));
    rows.member("renderLightProb", &Editor::renderLightProb, ExternCheck::object(1, "probe"),
                ExternCheck::finite());
    rows.member("loadMesh", &Editor::loadMesh);
    rows.add("saveMesh", makeExternFunction(&editor_save_mesh, ",[]"));
    rows.member("getNumNodes", &Editor::getNumNodes);
    rows.member("findNode", &Editor::findNode);
    rows.member("getNodeName", &Editor::getNodeName,
                ExternCheck::index(1, "node", &Editor::getNumNodes));
    // Uses the same count as getNodeName, so an index accepted by one row is accepted by the
    // other.
    rows.member("getNode", &Editor::getNode, ExternCheck::index(1, "node", &Editor::getNumNodes));
    rows.member("getNodeByName", &Editor::getNodeByName);
    rows.member("isNode", &Editor::isNode);
    rows.member("addNode", &Editor::addNode, ExternCheck::object(1, "node"));
    rows.member("removeNode", &Editor::removeNode, ExternCheck::object(1, "node"));
    rows.member("releaseNode", &Editor::releaseNode, ExternCheck::object(1, "node"));
    // Each of the two nodes has its own check, so an error can point at the argument that is
    // wrong.
    rows.member("swapNodes", &Editor::swapNodes, ExternCheck::object(1, "node"),
                ExternCheck::object(2, "node"));
    // Added without a member binding, so unlike its neighbours it does not go through the editor
    // pointer held by the rows.
    rows.add("clearBuffers", makeExternFunction(&Editor::clearBuffers));
}
