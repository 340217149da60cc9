/* Velorin::ObjectBillboards: the handle of a set of camera-facing quads (node type 37).
 *
 * create_object (node) gives a non-owning handle over the node of a Node handle, or null when
 * that node is not a billboards object; create_object () makes a new, empty one owned by the
 * handle. addBillboard appends a billboard of that size and answers its number; each billboard
 * has a position, texture coordinates, a width, a height and an angle. With depth sorting on,
 * the billboards are drawn back to front.
 *
 * Rules of use: those of Node (Velorin/Node.h); billboard numbers are the engine's, unchecked.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Math.h"
#include "Velorin/Object.h"

namespace Velorin {

class VELORIN_API ObjectBillboards : public virtual Object {
public:
    static ObjectBillboards *create_object(Node *node);
    static ObjectBillboards *create_object();
    static void release(ObjectBillboards *billboards);

    ~ObjectBillboards() override;

    virtual void setDepthSort(int enable) = 0;
    virtual int getDepthSort() = 0;
    virtual void clearBillboards() = 0;
    virtual void allocateBillboards(int num) = 0;
    virtual int addBillboard(float width, float height) = 0;
    virtual void removeBillboard(int num) = 0;
    virtual int getNumBillboards() = 0;
    virtual void setPosition(int num, const vec3 &position) = 0;
    virtual vec3 getPosition(int num) = 0;
    virtual void setTexCoord(int num, const vec4 &texcoord) = 0;
    virtual vec4 getTexCoord(int num) = 0;
    virtual void setWidth(int num, float width) = 0;
    virtual float getWidth(int num) = 0;
    virtual void setHeight(int num, float height) = 0;
    virtual float getHeight(int num) = 0;
    virtual void setAngle(int num, float angle) = 0;
    virtual float getAngle(int num) = 0;

protected:
    ObjectBillboards() = default;
};

} // namespace Velorin
