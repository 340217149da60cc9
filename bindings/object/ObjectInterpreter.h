/* ObjectInterpreter: the object script module of an engine interpreter.
 *
 * Every engine interpreter creates one, sixth of its twelve modules (after the world, sound,
 * light and decal modules), and the module registers into the owner's Interpreter, in this
 * order: the class Object on the world module's Node; ObjectDummy, ObjectMesh,
 * ObjectMeshCluster, ObjectMeshClutter and ObjectMeshSkinned; the OBJECT_MESH_DYNAMIC_MODE_*
 * constants and ObjectMeshDynamic; the OBJECT_TERRAIN_MATERIAL_* constants, ObjectTerrain and
 * ObjectGrass; the OBJECT_PARTICLES_TYPE_*, _EMITTER_* and _DEFLECTOR_* constants; then
 * ObjectParticles ... ObjectSky. The order is the interface: saved script states and
 * compiled-script caches record it.
 *
 * The class tables (one ExternClass<T> per class and interpreter):
 * - Object has no constructor and no state pair: scripts never make a bare Object, and one
 *   appended while held as Object comes back from a restore as an empty slot. Its references
 *   go through Node's pair (the node id).
 * - Each of the twenty types has its script constructors and the node classes' state pair
 *   (bindings/world/NodeScriptState.h), so the objects scripts made come back whole.
 * - Every type takes Object as its base after its own rows, so its rows hide Object's, which
 *   hide Node's of the same name and count; the per-surface rows of Object take one argument
 *   more than the Node rows of the same name and sit beside them.
 *
 * The module keeps no state of its own: clear, begin, end, the callbacks and the saved state
 * are the base's.
 *
 * Rules of use: main thread only, like every script run; the world module exists first.
 */

#pragma once

#include "platform/EngineInterpreterBase.h"

template <class Type>
class ExternClass;
class ExternClassBase;
class Interpreter;
class Object;

class ObjectInterpreter : public EngineInterpreterBase {
public:
    explicit ObjectInterpreter(EngineInterpreterOwner *owner);

private:
    void add_externs();
    // Object's 85 rows on Node (ObjectClass.cpp).
    ExternClass<Object> *add_object_class(Interpreter *interpreter, ExternClassBase *node);
    // The twenty types with the constants between them: ObjectDummy to ObjectTerrain
    // (ObjectTypeClasses.cpp), then ObjectGrass to ObjectSky (ObjectSceneryClasses.cpp).
    void add_mesh_classes(Interpreter *interpreter, ExternClassBase *object);
    void add_scenery_classes(Interpreter *interpreter, ExternClassBase *object);
};
