/* The skinned mesh, dynamic mesh and billboards object handles: ObjectInterface with the engine
 * object of their class, each slot forwarding to the engine method of the same name.
 */

#include "api/MathTypes.h"
#include "api/NodeInterface.h"
#include "api/ObjectGeometry.h"
#include "objects/ObjectBillboards.h"
#include "objects/ObjectMeshDynamic.h"
#include "objects/ObjectMeshSkinned.h"

#include "Velorin/ObjectBillboards.h"
#include "Velorin/ObjectMeshDynamic.h"
#include "Velorin/ObjectMeshSkinned.h"

#include <array>

namespace Velorin {

class ObjectMeshSkinnedInterface
    : public ObjectGeometryInterface<Velorin::ObjectMeshSkinned, ::ObjectMeshSkinned,
                                     ::Node::OBJECT_MESH_SKINNED> {
public:
    using ObjectGeometryInterface::ObjectGeometryInterface;

    void setNumWeights(int num, int weights, int surface) override {
        mesh->setNumWeights(num, weights, surface);
    }
    int getNumWeights(int num, int surface) override { return mesh->getNumWeights(num, surface); }
    void setWeights(int num, const vec4 &weights, int surface) override {
        mesh->setWeights(num, engineOf(weights), surface);
    }
    vec4 getWeights(int num, int surface) override {
        return exportedOf(mesh->getWeights(num, surface));
    }
    void setBones(int num, const ivec4 &bones, int surface) override {
        mesh->setBones(num, std::array<int, 4>{bones.x, bones.y, bones.z, bones.w}, surface);
    }
    ivec4 getBones(int num, int surface) override {
        std::array<int, 4> bones = mesh->getBones(num, surface);
        return ivec4(bones[0], bones[1], bones[2], bones[3]);
    }
    int addLayer() override { return mesh->addLayer(); }
    void removeLayer(int layer) override { mesh->removeLayer(layer); }
    void setNumLayers(int num) override { mesh->setNumLayers(num); }
    int getNumLayers() override { return mesh->getNumLayers(); }
    void setLayer(int layer) override { mesh->setLayer(layer); }
    int getLayer() override { return mesh->getLayer(); }
    void setWeight(float weight) override { mesh->setWeight(weight); }
    float getWeight() override { return mesh->getWeight(); }

    int addBuffer() override { return mesh->addBuffer(); }
    void removeBuffer(int buffer) override { mesh->removeBuffer(buffer); }
    void setNumBuffers(int num) override { mesh->setNumBuffers(num); }
    int getNumBuffers() override { return mesh->getNumBuffers(); }
    void setBuffer(int buffer, int layer) override { mesh->setBuffer(buffer, layer); }
    void getBuffer(int buffer, int layer) override { mesh->getBuffer(buffer, layer); }
    void clearBuffer(int buffer) override { mesh->clearBuffer(buffer); }
    void copyBuffer(int destination, int source) override {
        mesh->copyBuffer(destination, source);
    }
    void inverseBuffer(int destination, int source) override {
        mesh->inverseBuffer(destination, source);
    }
    void lerpBuffer(int destination, int source0, int source1, float weight) override {
        mesh->lerpBuffer(destination, source0, source1, weight);
    }
    void mulBuffer(int destination, int source0, int source1, float weight) override {
        mesh->mulBuffer(destination, source0, source1, weight);
    }

    int setAnimation(const char *name) override { return mesh->setAnimation(name); }
    const char *getAnimation() override { return mesh->getAnimation(); }
    void setAnimationID(int id) override { mesh->setAnimationID(id); }
    int getAnimationID() override { return mesh->getAnimationID(); }
    int getNumFrames() override { return mesh->getNumFrames(); }
    float setFrame(float time, int from, int to) override {
        return mesh->setFrame(time, from, to);
    }
    float getFrameTime() override { return mesh->getFrameTime(); }
    int getFrameFrom() override { return mesh->getFrameFrom(); }
    int getFrameTo() override { return mesh->getFrameTo(); }
    void getFrame() override { mesh->getFrame(); }
    void clearFrame() override { mesh->clearFrame(); }

    int getNumBones() override { return mesh->getNumBones(); }
    int findBone(const char *name) override { return mesh->findBone(name); }
    const char *getBoneName(int bone) override { return mesh->getBoneName(bone); }
    int getBoneParent(int bone) override { return mesh->getBoneParent(bone); }
    int getNumBoneChilds(int bone) override { return mesh->getNumBoneChilds(bone); }
    int getBoneChild(int bone, int child) override { return mesh->getBoneChild(bone, child); }

    void setBoneTransform(int bone, const mat4 &transform) override {
        mesh->setBoneTransform(bone, engineOf(transform));
    }
    mat4 getBoneTransform(int bone) override {
        return exportedOf(mesh->getBoneTransform(bone));
    }
    void setWorldBoneTransform(int bone, const mat4 &transform) override {
        mesh->setWorldBoneTransform(bone, engineOf(transform));
    }
    mat4 getWorldBoneTransform(int bone) override {
        return exportedOf(mesh->getWorldBoneTransform(bone));
    }
    void setFrameBoneTransform(int bone, const mat4 &transform) override {
        mesh->setFrameBoneTransform(bone, engineOf(transform));
    }
    mat4 getFrameBoneTransform(int bone) override {
        return exportedOf(mesh->getFrameBoneTransform(bone));
    }
    int isFrameBoneTransform(int bone) override { return mesh->isFrameBoneTransform(bone); }
    void setBufferBoneTransform(int buffer, int bone, const mat4 &transform) override {
        mesh->setBufferBoneTransform(buffer, bone, engineOf(transform));
    }
    mat4 getBufferBoneTransform(int buffer, int bone) override {
        return exportedOf(mesh->getBufferBoneTransform(buffer, bone));
    }
    int isBufferBoneTransform(int buffer, int bone) override {
        return mesh->isBufferBoneTransform(buffer, bone);
    }

};

ObjectMeshSkinned::~ObjectMeshSkinned() = default;

ObjectMeshSkinned *ObjectMeshSkinned::create_object(Node *node) {
    return convertNode<ObjectMeshSkinnedInterface, ::ObjectMeshSkinned>(
        node, ::Node::OBJECT_MESH_SKINNED);
}

ObjectMeshSkinned *ObjectMeshSkinned::create_object(const char *name) {
    return ownNewObject<ObjectMeshSkinnedInterface>(new ::ObjectMeshSkinned(name));
}

void ObjectMeshSkinned::release(ObjectMeshSkinned *mesh) {
    delete mesh;
}

class ObjectMeshDynamicInterface : public ObjectInterface,
                                   public virtual Velorin::ObjectMeshDynamic {
public:
    ObjectMeshDynamicInterface(::ObjectMeshDynamic *mesh, int owned)
        : ObjectInterface(mesh, owned), mesh(mesh) {}

    int load(const char *name) override { return mesh->load(name); }
    int save(const char *name) override { return mesh->save(name); }
    void clearSurfaces() override { mesh->clearSurfaces(); }
    void updateSurfaces() override { mesh->updateSurfaces(); }
    void addSurface(const char *name) override { mesh->addSurface(name); }
    int getSurfaceBegin(int surface) override { return mesh->getSurfaceBegin(surface); }
    int getSurfaceEnd(int surface) override { return mesh->getSurfaceEnd(surface); }
    void setSurfaceMode(int surface, int mode) override { mesh->setSurfaceMode(mode, surface); }
    int getSurfaceMode(int surface) override { return mesh->getSurfaceMode(surface); }
    void clearVertex() override { mesh->clearVertex(); }
    void allocateVertex(int num) override { mesh->allocateVertex(num); }
    int getNumVertex() override { return mesh->getNumVertex(); }
    void addVertex(const vec3 &vertex) override { mesh->addVertex(engineOf(vertex)); }
    void setVertex(int num, const vec3 &vertex) override {
        mesh->setVertex(num, engineOf(vertex));
    }
    vec3 getVertex(int num) override { return exportedOf(mesh->getVertex(num)); }
    void addTexCoord(const vec4 &texcoord) override { mesh->addTexCoord(engineOf(texcoord)); }
    void setTexCoord(int num, const vec4 &texcoord) override {
        mesh->setTexCoord(num, engineOf(texcoord));
    }
    vec4 getTexCoord(int num) override { return exportedOf(mesh->getTexCoord(num)); }
    void addNormal(const vec3 &normal) override { mesh->addNormal(engineOf(normal)); }
    void setNormal(int num, const vec3 &normal) override {
        mesh->setNormal(num, engineOf(normal));
    }
    vec3 getNormal(int num) override { return exportedOf(mesh->getNormal(num)); }
    void addTangent(const vec4 &tangent) override { mesh->addTangent(engineOf(tangent)); }
    void setTangent(int num, const vec4 &tangent) override {
        mesh->setTangent(num, engineOf(tangent));
    }
    vec4 getTangent(int num) override { return exportedOf(mesh->getTangent(num)); }
    void clearIndices() override { mesh->clearIndices(); }
    void allocateIndices(int num) override { mesh->allocateIndices(num); }
    int getNumIndices() override { return mesh->getNumIndices(); }
    void addIndex(unsigned short index) override { mesh->addIndex(index); }
    void setIndex(int num, unsigned short index) override { mesh->setIndex(num, index); }
    unsigned short getIndex(int num) override {
        return static_cast<unsigned short>(mesh->getIndex(num));
    }
    void addQuads(int num) override { mesh->addQuads(num); }
    void addTriangles(int num) override { mesh->addTriangles(num); }
    void addTriangleFan(int num) override { mesh->addTriangleFan(num); }
    void addTriangleStrip(int num) override { mesh->addTriangleStrip(num); }
    void updateBounds() override { mesh->updateBounds(); }
    void updateNormals() override { mesh->updateNormals(); }
    void updateTangents() override { mesh->updateTangents(); }
    void updateIndices() override { mesh->updateIndices(); }
    void flush() override { mesh->flush(); }

private:
    ::ObjectMeshDynamic *mesh;
};

ObjectMeshDynamic::~ObjectMeshDynamic() = default;

ObjectMeshDynamic *ObjectMeshDynamic::create_object(Node *node) {
    return convertNode<ObjectMeshDynamicInterface, ::ObjectMeshDynamic>(
        node, ::Node::OBJECT_MESH_DYNAMIC);
}

ObjectMeshDynamic *ObjectMeshDynamic::create_object(int mode) {
    return ownNewObject<ObjectMeshDynamicInterface>(new ::ObjectMeshDynamic(mode));
}

void ObjectMeshDynamic::release(ObjectMeshDynamic *mesh) {
    delete mesh;
}

class ObjectBillboardsInterface : public ObjectInterface,
                                  public virtual Velorin::ObjectBillboards {
public:
    ObjectBillboardsInterface(::ObjectBillboards *billboards, int owned)
        : ObjectInterface(billboards, owned), billboards(billboards) {}

    void setDepthSort(int enable) override { billboards->setDepthSort(enable); }
    int getDepthSort() override { return billboards->getDepthSort(); }
    void clearBillboards() override { billboards->clearBillboards(); }
    void allocateBillboards(int num) override { billboards->allocateBillboards(num); }
    int addBillboard(float width, float height) override {
        return billboards->addBillboard(width, height);
    }
    void removeBillboard(int num) override { billboards->removeBillboard(num); }
    int getNumBillboards() override { return billboards->getNumBillboards(); }
    void setPosition(int num, const vec3 &position) override {
        billboards->setPosition(num, engineOf(position));
    }
    vec3 getPosition(int num) override { return exportedOf(billboards->getPosition(num)); }
    void setTexCoord(int num, const vec4 &texcoord) override {
        billboards->setTexCoord(num, engineOf(texcoord));
    }
    vec4 getTexCoord(int num) override { return exportedOf(billboards->getTexCoord(num)); }
    void setWidth(int num, float width) override { billboards->setWidth(num, width); }
    float getWidth(int num) override { return billboards->getWidth(num); }
    void setHeight(int num, float height) override { billboards->setHeight(num, height); }
    float getHeight(int num) override { return billboards->getHeight(num); }
    void setAngle(int num, float angle) override { billboards->setAngle(num, angle); }
    float getAngle(int num) override { return billboards->getAngle(num); }

private:
    ::ObjectBillboards *billboards;
};

ObjectBillboards::~ObjectBillboards() = default;

ObjectBillboards *ObjectBillboards::create_object(Node *node) {
    return convertNode<ObjectBillboardsInterface, ::ObjectBillboards>(
        node, ::Node::OBJECT_BILLBOARDS);
}

ObjectBillboards *ObjectBillboards::create_object() {
    return ownNewObject<ObjectBillboardsInterface>(new ::ObjectBillboards());
}

void ObjectBillboards::release(ObjectBillboards *billboards) {
    delete billboards;
}

} // namespace Velorin
