/* ObjectBase: what the world reads of a scene object (node types 27 to 46).
 *
 * The objects derive from it and give their surfaces, surface flags, materials and properties,
 * and their body, through these accessors; the world's queries and the nodes' body links read
 * an object through them alone.
 *
 * Rules of use:
 * - Every per-surface accessor takes a surface number from 0 to getNumSurfaces() - 1; the
 *   caller ensures it, the accessors do not test the range. They only read.
 * - getBodyRigid gives the object's body when it is a rigid body, the rigid body held by a
 *   fracture body, and null otherwise.
 * - cast gives the object behind a node, or null for a node of another type or class.
 * - clearSurfaceProperties is the surface half of Node::clearProperties: an object must
 *   drop every surface property that a removed library property would leave dangling;
 *   clearSurfaceMaterials does the same for a removed library material.
 * - isEnabled and getProperty have a node form and a surface form: a class that overrides the
 *   surface form brings the node form back with a using-declaration.
 */

#pragma once

#include "math/Vec4.h"
#include "world/Node.h"

class Material;
class WorldSectorBase;

// A segment's hit on a surface, in the object's space: the point, the unit normal and both
// texture coordinate sets (xy and zw).
struct ObjectIntersection {
    vec3 point;
    vec3 normal;
    vec4 texcoord;
};

class ObjectBase : public Node {
public:
    explicit ObjectBase(int type) : Node(type) {}

    static ObjectBase *cast(Node *node) {
        return node != nullptr && node->isObject() ? node->object_base() : nullptr;
    }
    static const ObjectBase *cast(const Node *node) { return cast(const_cast<Node *>(node)); }
    // The body of the object behind a node; null for a node that is no object or has none.
    static BodyBase *bodyOf(const Node *node) {
        const ObjectBase *object = cast(node);
        return object != nullptr ? object->getBody() : nullptr;
    }

    using Node::getProperty;
    using Node::isEnabled;

    ObjectBase *object_base() override { return this; }

    virtual int getNumSurfaces() const = 0;
    virtual int isEnabled(int surface) const = 0;
    // 1 when the surface's intersection flag (bit 5 of its flags) is set.
    virtual int getIntersection(int surface) const = 0;
    virtual int getIntersectionMask(int surface) const = 0;
    // Null when the surface has none.
    virtual Material *getMaterial(int surface) const = 0;
    virtual Property *getProperty(int surface) const = 0;
    // Every surface whose property is the property or a direct child of it gets none; the
    // property manager calls it before it deletes a library property.
    virtual void clearSurfaceProperties(const Property *property) = 0;
    // Every surface whose material is the material or a direct child of it gets none, and so
    // does every decal piece on such a surface; the material manager calls it before it
    // deletes a library material. An object without materials has nothing to drop.
    virtual void clearSurfaceMaterials(const Material *) {}

    // A sector that is disabled, destroyed or rebuilt lets go of a surface it holds: the surface
    // names no sector afterwards if it named that one.
    virtual void releaseSurfaceSector(int, const WorldSectorBase *) {}

    // Null when the object has no body (of that kind).
    virtual BodyBase *getBody() const = 0;
    virtual BodyRigidBase *getBodyRigid() const = 0;

    // Segment queries in the object's space (the world's ray tests). getIntersectionSurfaces
    // fills the list with the surfaces whose bounds the segment p0 .. p1 meets: 1 when any.
    // getSurfaceIntersection tests one surface exactly; given a record, it gives the hit nearest
    // to p0. An object without geometry meets nothing.
    virtual int getIntersectionSurfaces(const vec3 &, const vec3 &, Vector<int> &surfaces) const {
        surfaces.clear();
        return 0;
    }
    virtual int getSurfaceIntersection(const vec3 &, const vec3 &, ObjectIntersection *,
                                       int) const {
        return 0;
    }
};
