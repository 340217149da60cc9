/* Velorin::Object: the handle of a renderable node (objects of node types 27 to 46): its
 * surfaces, their materials and properties.
 *
 * create_object gives an object handle over the node of a Node handle, or null when that node
 * is not an object; the new handle never owns the node, and the application releases it
 * separately from the Node handle. getObject gives another non-owning handle over the same
 * object. Materials and properties are set by name through the engine's managers, which log
 * unknown names.
 *
 * Rules of use: those of Node (Velorin/Node.h); surface numbers are the engine's, unchecked.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Node.h"

namespace Velorin {

class VELORIN_API Object : public virtual Node {
public:
    static Object *create_object(Node *node);
    static void release(Object *object);

    ~Object() override;

    // The node's operations of the same names stay reachable beside the surfaces' ones.
    using Node::getPropertyName;
    using Node::isEnabled;
    using Node::setEnabled;
    using Node::setProperty;

    virtual Object *getObject() = 0;
    virtual int getNumSurfaces() = 0;
    virtual int findSurface(const char *name) = 0;
    virtual const char *getSurfaceName(int surface) = 0;
    virtual void setEnabled(int enable, int surface) = 0;
    virtual int isEnabled(int surface) = 0;
    virtual void setMaterial(const char *name, int surface) = 0;
    virtual const char *getMaterialName(int surface) = 0;
    virtual void setProperty(const char *name, int surface) = 0;
    virtual const char *getPropertyName(int surface) = 0;

protected:
    Object() = default;
};

} // namespace Velorin
