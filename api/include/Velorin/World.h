/* Velorin::World: the loaded world's nodes, queries and node files, as the application reaches
 * them.
 *
 * getNode finds a live node by id, getNodes lists every live node; the list forms of
 * getIntersection list the nodes inside a frustum, meeting a sphere or a box (of a node type, or
 * of every type), and answer non-zero when they found one. The segment forms answer the first
 * object hit (null on a miss: then the surface index is -1 and the other outputs stay as they
 * were). loadNode gives a new copy of a node file's tree, which the application then owns
 * through the engine; the handle itself does not own it. Every node or object is a new handle
 * that the caller releases.
 *
 * Rules of use:
 * - Valid between Velorin::Engine::init and Velorin::Engine::shutdown; never delete the object.
 * - Main thread only.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Interface.h"
#include "Velorin/Math.h"
#include "Velorin/Vector.h"

namespace Velorin {

class Node;
class Object;

class VELORIN_API World {
public:
    static World *get();

    virtual ~World();

    virtual Node *getNode(int id) = 0;
    virtual void getNodes(Vector<Node *> &nodes) = 0;
    virtual Object *getIntersection(const vec3 &p0, const vec3 &p1, int mask, vec3 &point,
                                    vec3 &normal, vec4 &texcoord, int *surface) = 0;
    virtual Object *getIntersection(const vec3 &p0, const vec3 &p1, int mask, vec3 &point,
                                    vec3 &normal, int *surface) = 0;
    virtual Object *getIntersection(const vec3 &p0, const vec3 &p1, int mask, int *surface) = 0;
    virtual int getIntersection(const mat4 &projection, const mat4 &modelview, int type,
                                Vector<Node *> &nodes) = 0;
    virtual int getIntersection(const mat4 &projection, const mat4 &modelview,
                                Vector<Node *> &nodes) = 0;
    virtual int getIntersection(const vec3 &center, float radius, int type,
                                Vector<Node *> &nodes) = 0;
    virtual int getIntersection(const vec3 &center, float radius, Vector<Node *> &nodes) = 0;
    virtual int getIntersection(const vec3 &min, const vec3 &max, int type,
                                Vector<Node *> &nodes) = 0;
    virtual int getIntersection(const vec3 &min, const vec3 &max, Vector<Node *> &nodes) = 0;
    virtual Node *loadNode(const char *name) = 0;
    virtual const char *getName() = 0;
    virtual int isNode(int id) = 0;
    virtual int clearNode(const char *name) = 0;
    virtual int saveNode(const char *name, const Ptr<Node> &node) = 0;

protected:
    World() = default;
};

} // namespace Velorin
