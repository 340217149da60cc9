// The world's volume queries as script functions: the nodes, objects or collider objects whose
// bounds meet a box, a sphere or a frustum that two script values describe, as handles or as
// the distinct script values the found nodes carry.

#include "bindings/world/WorldFunctions.h"

#include "bindings/world/ScriptArrays.h"
#include "engine/World.h"
#include "math/BoundFrustum.h"
#include "objects/Object.h"
#include "script/ScriptError.h"

namespace {

enum class Query { NODES, OBJECTS, COLLISIONS };

// The volume of a query, chosen by the types of its two values: (vec3, vec3) and (dvec3, dvec3)
// a box from the minimum to the maximum, (vec3, float) and (dvec3, double) a sphere of centre
// and radius, (mat4, mat4) and (mat4, dmat4) a frustum of projection and modelview.
struct Volume {
    enum Kind { NONE, BOX, SPHERE, FRUSTUM };

    Volume(const Variable &a, const Variable &b) {
        int ta = a.getType();
        int tb = b.getType();
        if (ta == Variable::VEC3 && tb == Variable::VEC3) {
            setBox(a.getVec3(), b.getVec3());
        } else if (ta == Variable::DVEC3 && tb == Variable::DVEC3) {
            setBox(vec3(a.getDVec3()), vec3(b.getDVec3()));
        } else if (ta == Variable::VEC3 && tb == Variable::FLOAT) {
            setSphere(a.getVec3(), b.getFloat());
        } else if (ta == Variable::DVEC3 && tb == Variable::DOUBLE) {
            setSphere(vec3(a.getDVec3()), float(b.getDouble()));
        } else if (ta == Variable::MAT4 && (tb == Variable::MAT4 || tb == Variable::DMAT4)) {
            kind = FRUSTUM;
            mat4 modelview = tb == Variable::MAT4 ? b.getMat4() : mat4(b.getDMat4());
            frustum = BoundFrustum(a.getMat4(), modelview);
        }
    }
    void setBox(const vec3 &min, const vec3 &max) {
        kind = BOX;
        box = BoundBox(min, max);
    }
    void setSphere(const vec3 &center, float radius) {
        kind = SPHERE;
        sphere = BoundSphere(center, radius);
    }

    Kind kind = NONE;
    BoundBox box;
    BoundSphere sphere;
    BoundFrustum frustum;
};

// The found nodes; the collider tree knows no frustum.
void runQuery(Query query, const char *caller, const Variable &a, const Variable &b, int type,
              NodeList &nodes) {
    Volume volume(a, b);
    if (volume.kind == Volume::NONE ||
        (query == Query::COLLISIONS && volume.kind == Volume::FRUSTUM))
        script_error("%s(): unknown type of arguments (%s,%s)\n", caller,
                     Variable::getTypeName(a.getType()), Variable::getTypeName(b.getType()));
    World *world = scriptWorld(caller);
    switch (query) {
    case Query::NODES:
        if (volume.kind == Volume::BOX)
            world->getIntersectionNodes(volume.box, type, nodes);
        else if (volume.kind == Volume::SPHERE)
            world->getIntersectionNodes(volume.sphere, type, nodes);
        else
            world->getIntersectionNodes(volume.frustum, type, nodes);
        break;
    case Query::OBJECTS:
        if (volume.kind == Volume::BOX)
            world->getIntersectionObjects(volume.box, nodes);
        else if (volume.kind == Volume::SPHERE)
            world->getIntersectionObjects(volume.sphere, nodes);
        else
            world->getIntersectionObjects(volume.frustum, nodes);
        break;
    case Query::COLLISIONS:
        if (volume.kind == Volume::BOX)
            world->getCollisionObjects(volume.box, nodes);
        else
            world->getCollisionObjects(volume.sphere, nodes);
        break;
    }
}

// The found nodes as handles: Node for a node query, Object for the object queries.
int queryHandles(Query query, const char *caller, const Variable &a, const Variable &b, int type,
                 int ret) {
    Vector<Variable> &array = emptyArray(ret);
    NodeList nodes;
    runQuery(query, caller, a, b, type, nodes);
    array.reserve(nodes.size());
    for (Node *node : nodes) {
        if (query == Query::NODES)
            appendObject(array, node);
        else
            appendObject(array, dynamic_cast<Object *>(node));
    }
    return array.size();
}

// The distinct values the found nodes carry, in the order of the nodes; nodes without one add
// nothing. Values are told apart by the script's own equality, so two values it cannot compare
// raise its error, as that comparison does in a script.
int queryValues(Query query, const char *caller, const Variable &a, const Variable &b, int type,
                int ret) {
    Vector<Variable> &array = emptyArray(ret);
    NodeList nodes;
    runQuery(query, caller, a, b, type, nodes);
    for (Node *node : nodes) {
        if (!node->hasVariable())
            continue;
        const Variable &value = node->getVariable();
        bool found = false;
        for (int i = 0; i < array.size() && !found; i++)
            found = array[i] == value;
        if (!found)
            array.append(value);
    }
    return array.size();
}

} // namespace

int world_get_intersection_nodes(const Variable &a, const Variable &b, int type, int ret) {
    return queryHandles(Query::NODES, "world_get_intersection_nodes", a, b, type, ret);
}

int world_get_intersection_nodes_variable(const Variable &a, const Variable &b, int type, int ret) {
    return queryValues(Query::NODES, "world_get_intersection_nodes_variable", a, b, type, ret);
}

int world_get_intersection_objects(const Variable &a, const Variable &b, int ret) {
    return queryHandles(Query::OBJECTS, "world_get_intersection_objects", a, b, -1, ret);
}

int world_get_intersection_objects_variable(const Variable &a, const Variable &b, int ret) {
    return queryValues(Query::OBJECTS, "world_get_intersection_objects_variable", a, b, -1, ret);
}

int world_get_collision_objects(const Variable &a, const Variable &b, int ret) {
    return queryHandles(Query::COLLISIONS, "world_get_collision_objects", a, b, -1, ret);
}

int world_get_collision_objects_variable(const Variable &a, const Variable &b, int ret) {
    return queryValues(Query::COLLISIONS, "world_get_collision_objects_variable", a, b, -1, ret);
}
