/* ObjectBillboards: a set of billboards (type 37), particle-like sprites each with a position,
 * a size, a rotation angle and a texture rectangle, drawn as one surface, "billboards", with one
 * call. The set is a Billboards render resource: the object forwards every billboard operation
 * to it and hands it the camera, in object space, when drawing.
 *
 * Clones share the set with their source. A shared set is written once per world file or saved
 * state: the first holder enters it in the editor's save buffers with its node id and writes
 * it; later holders write only a reference to that id, which must name a node read earlier.
 *
 * Rules of use:
 * - The billboard operations are const: they change the shared set, not the object. Their
 *   billboard numbers are not checked (Billboards' rule); files and states are.
 * - Main thread for edits; the set is not locked against the render side.
 */

#pragma once

#include "objects/Object.h"
#include "render/core/RenderPtr.h"
#include "render/resources/Billboards.h"

class ObjectBillboards : public Object {
public:
    ObjectBillboards();
    ~ObjectBillboards() override;

    Node *clone() const override;

    void setDepthSort(int enable) const { billboards->setDepthSort(enable); }
    int getDepthSort() const { return billboards->getDepthSort(); }
    void clearBillboards() const { billboards->clearBillboards(); }
    void allocateBillboards(int num) const { billboards->allocateBillboards(num); }
    int addBillboard(float width, float height) const {
        return billboards->addBillboard(width, height);
    }
    void removeBillboard(int num) const { billboards->removeBillboard(num); }
    int getNumBillboards() const { return billboards->getNumBillboards(); }
    void setPosition(int num, const vec3 &position) const {
        billboards->setPosition(num, position);
    }
    const vec3 &getPosition(int num) const { return billboards->getPosition(num); }
    void setTexCoord(int num, const vec4 &texcoord) const {
        billboards->setTexCoord(num, texcoord);
    }
    const vec4 &getTexCoord(int num) const { return billboards->getTexCoord(num); }
    void setWidth(int num, float width) const { billboards->setWidth(num, width); }
    float getWidth(int num) const { return billboards->getWidth(num); }
    void setHeight(int num, float height) const { billboards->setHeight(num, height); }
    float getHeight(int num) const { return billboards->getHeight(num); }
    void setAngle(int num, float angle) const { billboards->setAngle(num, angle); }
    float getAngle(int num) const { return billboards->getAngle(num); }

    // The set itself, for the holders that share it.
    Billboards *getBillboards() const { return billboards.get(); }

    const BoundBox &getBoundBox() const override { return billboards->getBoundBox(); }
    const BoundSphere &getBoundSphere() const override { return billboards->getBoundSphere(); }
    const BoundBox &getBoundBox(int) const override { return getBoundBox(); }
    const BoundSphere &getBoundSphere(int) const override { return getBoundSphere(); }
    const char *getSurfaceName(int surface) const override;
    int getNumTriangles(int surface) const override { return surface == 0 ? num_triangles : 0; }

    void renderHandler() override;
    RenderSurface *render(int pass, RenderSurface *surface) override;
    using Object::render;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

protected:
    int get_num_surfaces() const override { return 1; }

private:
    // Takes the set of the node with the id when it is a billboards object; 0 otherwise.
    int share(int id);
    int load_billboards(const Xml *xml) const;
    void save_billboards(Xml *xml) const;

    RenderSmartPtr<Billboards> billboards;
    int num_triangles = 0;
};
