// Node and object handles from the application's side, over one engine run on the null back
// end: identity and equality of handles, navigation, ownership through every public pointer of
// a handle, conversions and casts, transforms of parented, rotated and scaled nodes against
// GLM, node states through a buffer, the vertex and index accessors of a mesh object over the
// engine's unit box, dynamic meshes built by the application and billboards.

#include "ClientEngine.h"

#include "Velorin/Buffer.h"
#include "Velorin/Engine.h"
#include "Velorin/Gui.h"
#include "Velorin/Node.h"
#include "Velorin/Object.h"
#include "Velorin/ObjectBillboards.h"
#include "Velorin/ObjectMesh.h"
#include "Velorin/ObjectMeshDynamic.h"
#include "Velorin/ObjectMeshSkinned.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Relative to the data folder: set-up appends it to the source tree's data folder and to the run's
// own, while create_object() gets it as it stands, so the sub-folder must be the same in both.
const char *const BOX = "core_render/box.mesh";
// A copy of the box for the case that changes it: objects of one file share its mesh.
const char *const EDITED_BOX = "core_render/edited.mesh";
// Two one-triangle surfaces on a root bone and its child, with two frames.
const char *const TWO_BONES = "client/two_bones.smesh";

// The engine is started once and shared by the cases, so whatever a case changes in a loaded mesh
// or leaves in the folder is there for the next. A case releases the nodes it makes, and edits go
// to EDITED_BOX so that BOX keeps its 24 vertices for the others.
class ClientNodes : public testing::Test {
public:
    static void SetUpTestSuite() {
        folder = new ClientEngineFolder();
        // copy_file() does not make missing directories, so each target folder is created before
        // the first copy into it.
        std::filesystem::create_directories(folder->path + "data/core_render");
        std::filesystem::copy_file(std::string(VELORIN_SOURCE_DIR) + "/data/" + BOX,
                                   folder->path + "data/" + BOX);
        // The second copy is taken from the first one in the run's folder, so this step has to
        // follow it.
        std::filesystem::copy_file(folder->path + "data/" + BOX,
                                   folder->path + "data/" + EDITED_BOX);
        std::filesystem::create_directories(folder->path + "data/client");
        std::filesystem::copy_file(std::string(VELORIN_SOURCE_DIR) +
                                       "/tests/data/bindings/two_bones.smesh",
                                   folder->path + "data/" + TWO_BONES);
        // The files are in place before the engine starts on the folder. The ASSERT returns from
        // this function on failure, which is allowed because it returns void.
        ASSERT_NE(folder->start(), nullptr);
    }
    static void TearDownTestSuite() {
        // The engine is shut down while the folder object it was started from still exists; the
        // pointer is then cleared so that nothing reaches the deleted object.
        Velorin::Engine::shutdown();
        delete folder;
        folder = nullptr;
    }

protected:
    // Static because the suite's set-up and tear-down are static. Cases also use its path to build
    // full file names for save().
    static ClientEngineFolder *folder;
};

ClientEngineFolder *ClientNodes::folder = nullptr;

// A Ptr over a new non-owning handle of the node, for the handle arguments.
Velorin::Ptr<Velorin::Node> nodeOf(Velorin::Node *node) {
    // A Ptr deletes the handle it holds when the last Ptr goes. Wrapping the caller's own pointer
    // would delete the handle the test still uses and releases by hand, so the Ptr gets a fresh
    // one from getNode().
    return Velorin::Ptr<Velorin::Node>(node->getNode());
}

// Both sides hold 16 floats column by column, with the translation in elements 12 to 14, so the
// values pass across without a transpose.
Velorin::mat4 nodeMatrixOf(const glm::mat4 &m) {
    return Velorin::mat4(glm::value_ptr(m));
}

// Compares element by element and returns the largest absolute difference, so one bound covers the
// whole matrix, whichever element is off.
float largestDifference(const Velorin::mat4 &a, const glm::mat4 &b) {
    const float *values = glm::value_ptr(b);
    float largest = 0.0f;
    for (int i = 0; i < 16; i++)
        largest = std::max(largest, std::abs(a.mat[i] - values[i]));
    return largest;
}

// Two things are told apart here: the address of a handle, which differs from call to call, and
// the node behind it, which operator== compares.
TEST_F(ClientNodes, HandlesOfOneNodeAreEqualAndNavigate) {
    Velorin::ObjectMesh *root = Velorin::ObjectMesh::create_object(BOX);
    Velorin::ObjectMesh *first = Velorin::ObjectMesh::create_object(BOX);
    Velorin::ObjectMesh *second = Velorin::ObjectMesh::create_object(BOX);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getType(), 28);
    EXPECT_STREQ(root->getTypeName(), "ObjectMesh");
    first->setName("first");
    // The order of adding gives the child numbers: "first" becomes 0 and the other 1, which the
    // findChild() and getChild() calls below rely on.
    root->addChild(nodeOf(first));
    root->addChild(nodeOf(second));
    EXPECT_EQ(root->getNumChilds(), 2);
    EXPECT_EQ(root->findChild("first"), 0);
    EXPECT_EQ(root->isChild(nodeOf(second)), 1);

    // Two calls for the same child give two handles at different addresses, hence EXPECT_NE on the
    // pointers and equality on what they point to. Each of them has to be released on its own.
    Velorin::Node *a = root->getChild(0);
    Velorin::Node *b = root->getChild(0);
    Velorin::Node *c = a->getNode();
    Velorin::Node *other = root->getChild(1);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(*a == *b);
    EXPECT_TRUE(*a == *c);
    EXPECT_TRUE(*a == *first);
    EXPECT_TRUE(*a != *other);
    EXPECT_EQ(a->getID(), first->getID());
    EXPECT_STREQ(a->getName(), "first");
    Velorin::Node *parent = a->getParent();
    EXPECT_TRUE(*parent == *root);
    // With two children the valid numbers are 0 and 1, so 2 is the first one past the end and -1
    // the first one before the start. These give null, as does the parent of a node that has none.
    const struct {
        const char *what;
        Velorin::Node *node;
    } nulls[] = {{"parent of the root", root->getParent()},
                 {"child beyond", root->getChild(2)},
                 {"child -1", root->getChild(-1)}};
    for (const auto &n : nulls)
        EXPECT_EQ(n.node, nullptr) << n.what;
    // Handles that do not own leave the nodes and their children as they were.
    for (Velorin::Node *handle : {a, b, c, other, parent})
        Velorin::Node::release(handle);
    EXPECT_EQ(root->getNumChilds(), 2);
    EXPECT_STREQ(first->getName(), "first");

    // Removing a child only detaches it. The node lives on under the handle that created it, which
    // is why it is still released below.
    root->removeChild(nodeOf(second));
    EXPECT_EQ(root->getNumChilds(), 1);
    EXPECT_EQ(root->isChild(nodeOf(second)), 0);
    Velorin::ObjectMesh::release(second);
    // This node is still a child of the root when it is deleted. The count falling from 1 to 0
    // shows that a deleted node leaves its parent's list, so the root is not left with a dangling
    // child.
    Velorin::ObjectMesh::release(first);
    EXPECT_EQ(root->getNumChilds(), 0);
    Velorin::ObjectMesh::release(root);
}

// The handle of a mesh object is a Node, an Object and an ObjectMesh at once: whichever public
// pointer releases it, it goes once, with the node it owns (ASan sees a second delete or a
// leak).
TEST_F(ClientNodes, OwnershipAndConversionsAcrossThePublicClasses) {
    // Each entry ends the life of the same kind of handle through a different static type. In the
    // last one the Ptr is a local of the lambda, so it deletes the handle as the lambda returns.
    const struct {
        const char *what;
        std::function<void(Velorin::ObjectMesh *)> release;
    } releases[] = {
        {"as Node", [](Velorin::ObjectMesh *m) { Velorin::Node::release(m); }},
        {"as Object", [](Velorin::ObjectMesh *m) { Velorin::Object::release(m); }},
        {"as ObjectMesh", [](Velorin::ObjectMesh *m) { Velorin::ObjectMesh::release(m); }},
        {"by the last Ptr<Node>",
         [](Velorin::ObjectMesh *m) { Velorin::Ptr<Velorin::Node> last(m); }},
    };
    for (const auto &r : releases) {
        SCOPED_TRACE(r.what);
        Velorin::ObjectMesh *mesh = Velorin::ObjectMesh::create_object(BOX);
        ASSERT_NE(mesh, nullptr);
        Velorin::Node *as_node = mesh;
        // The C++ type of the created handle is kept through the base pointer, so the cast comes
        // back to the same address.
        EXPECT_EQ(dynamic_cast<Velorin::ObjectMesh *>(as_node), mesh);
        EXPECT_NE(dynamic_cast<Velorin::Object *>(as_node), nullptr);

        // Conversions: new handles that never own.
        Velorin::Node *node = mesh->getNode();
        // getNode() gives a plain Node handle even when the node is a mesh object, so dynamic_cast
        // cannot find the derived class in it. Going back to a derived handle takes
        // create_object(node), which makes another handle.
        EXPECT_EQ(dynamic_cast<Velorin::ObjectMesh *>(node), nullptr);
        Velorin::Object *object = Velorin::Object::create_object(node);
        Velorin::ObjectMesh *again = Velorin::ObjectMesh::create_object(node);
        Velorin::Object *object_again = object->getObject();
        ASSERT_NE(object, nullptr);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(*object == *mesh);
        EXPECT_TRUE(*again == *mesh);
        EXPECT_TRUE(*object_again == *node);
        EXPECT_EQ(object->getNumSurfaces(), 1);
        EXPECT_STREQ(object->getSurfaceName(0), "box");
        EXPECT_EQ(object->findSurface("box"), 0);
        Velorin::Node::release(node);
        Velorin::Object::release(object);
        Velorin::Object::release(object_again);
        Velorin::ObjectMesh::release(again);
        // Four handles on the node have just been released. Reading 24 vertices through the
        // creating handle shows that none of them took the node along.
        EXPECT_EQ(mesh->getNumVertex(0), 24);
        r.release(mesh);
    }
    EXPECT_EQ(Velorin::Object::create_object(nullptr), nullptr);
    // create_object() is overloaded for a file name and for a node, so a bare nullptr would be
    // ambiguous here; the cast picks the node version.
    EXPECT_EQ(Velorin::ObjectMesh::create_object(static_cast<Velorin::Node *>(nullptr)),
              nullptr);

    // Ownership moves between handles: the one that holds it at the end deletes the node.
    Velorin::ObjectMesh *mesh = Velorin::ObjectMesh::create_object(BOX);
    // The new handle starts without ownership, so for now the node still belongs to the handle
    // that created it.
    Velorin::Node *taker = mesh->getNode();
    // The old owner lets go before the new one takes over, so at no time do two handles both mean
    // to delete the node.
    mesh->releaseOwnership();
    taker->grabOwnership();
    Velorin::ObjectMesh::release(mesh);
    // The creating handle is gone, yet the node still answers through the other one. The release
    // that follows is the one that deletes it.
    EXPECT_EQ(taker->getType(), 28);
    Velorin::Node::release(taker);
}

// Transforms of a child under a rotated, scaled, moved parent: its world transform is the
// parent's times its own, the inverse is GLM's inverse, and setting the world transform sets
// the local one the parent's inverse gives.
TEST_F(ClientNodes, TransformsOfParentedNodesMatchGlm) {
    Velorin::ObjectMesh *parent = Velorin::ObjectMesh::create_object(BOX);
    Velorin::ObjectMesh *child = Velorin::ObjectMesh::create_object(BOX);
    parent->addChild(nodeOf(child));

    Velorin::mat4 moved;
    moved.setTranslate(Velorin::vec3(1.0f, 2.0f, 3.0f));
    child->setTransform(moved);
    Velorin::mat4 local = child->getTransform();
    // The translation sits in elements 12 to 14. Exact comparison is fine because these small
    // whole numbers have exact float values and are read back without any arithmetic by the test.
    EXPECT_EQ(local.mat[12], 1.0f);
    EXPECT_EQ(local.mat[13], 2.0f);
    EXPECT_EQ(local.mat[14], 3.0f);

    // The rows grow harder: identity, a quarter turn with a move, a skew axis with uniform scale,
    // and a skew axis with a different scale on each axis. Axes need not have unit length here, as
    // they are normalized when the matrix is built.
    const struct {
        glm::vec3 move, axis;
        float degrees;
        glm::vec3 scale;
    } parents[] = {
        {{0, 0, 0}, {0, 0, 1}, 0.0f, {1, 1, 1}},
        {{4, -2, 1}, {0, 0, 1}, 90.0f, {1, 1, 1}},
        {{-3, 5, 2}, {1, 1, 0}, 33.0f, {2, 2, 2}},
        {{0.5f, 0, -7}, {0.3f, -1, 0.2f}, 250.0f, {1, 3, 0.5f}},
    };
    // GLM multiplies on the right, so this is translation times scale times rotation: a point is
    // rotated first, then scaled, then moved. The uneven scale after the rotation skews the
    // matrix, so it cannot be rebuilt from a plain rotation and a scale along the local axes.
    const glm::mat4 child_local = glm::rotate(
        glm::scale(glm::translate(glm::mat4(1.0f), {1, -1, 2}), {0.5f, 1, 2}),
        glm::radians(40.0f), glm::normalize(glm::vec3(1, 0, 1)));
    for (const auto &p : parents) {
        SCOPED_TRACE(p.degrees);
        glm::mat4 parent_world =
            glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), p.move),
                                   glm::radians(p.degrees), glm::normalize(p.axis)),
                       p.scale);
        // The parent has no parent of its own, so its world transform is also its local one.
        parent->setWorldTransform(nodeMatrixOf(parent_world));
        // Set again in every round, since the end of the round before replaced the child's local
        // transform through setWorldTransform().
        child->setTransform(nodeMatrixOf(child_local));
        // For the 90 degree row, the child's origin (1, -1, 2) turns about z to (1, 1, 2) and
        // moves by (4, -2, 1) to (5, -1, 3).
        glm::mat4 world = parent_world * child_local;
        EXPECT_LT(largestDifference(parent->getWorldTransform(), parent_world), 1e-5f);
        EXPECT_LT(largestDifference(child->getWorldTransform(), world), 1e-5f);
        EXPECT_LT(largestDifference(child->getIWorldTransform(), glm::inverse(world)), 1e-5f);
        EXPECT_LT(largestDifference(parent->getIWorldTransform(), glm::inverse(parent_world)),
                  1e-5f);
        // A world transform with no rotation or scale, so the child's local one has to undo the
        // parent's. In the 90 degree row, (7, 8, 9) less the move is (3, 10, 8), and turning that
        // back gives a local position of (10, -3, 8).
        glm::mat4 target = glm::translate(glm::mat4(1.0f), {7, 8, 9});
        child->setWorldTransform(nodeMatrixOf(target));
        EXPECT_LT(largestDifference(child->getWorldTransform(), target), 1e-5f);
        EXPECT_LT(largestDifference(child->getTransform(), glm::inverse(parent_world) * target),
                  1e-5f);
    }
    Velorin::ObjectMesh::release(child);
    Velorin::ObjectMesh::release(parent);
}

// A node's state, saved into a buffer, brings the node back to it.
TEST_F(ClientNodes, StatesGoThroughABuffer) {
    Velorin::ObjectMesh *node = Velorin::ObjectMesh::create_object(BOX);
    Velorin::mat4 moved;
    moved.setTranslate(Velorin::vec3(-4.0f, 0.25f, 9.0f));
    // Both values differ from what is set after saving, so a restore that did nothing would fail
    // the checks.
    node->setTransform(moved);
    node->setEnabled(0);
    Velorin::Ptr<Velorin::Buffer> buffer(Velorin::Buffer::create_buffer());
    EXPECT_EQ(node->saveState(buffer), 1);
    EXPECT_GT(buffer->getSize(), 0);
    node->setTransform(Velorin::mat4());
    node->setEnabled(1);
    // Saving leaves the buffer's position after the written bytes. Without going back to the
    // start, the restore would begin reading there and not find the state.
    buffer->seekSet(0);
    EXPECT_EQ(node->restoreState(buffer), 1);
    EXPECT_EQ(node->isEnabled(), 0);
    EXPECT_EQ(node->getTransform().mat[12], -4.0f);
    EXPECT_EQ(node->getTransform().mat[13], 0.25f);
    EXPECT_EQ(node->getTransform().mat[14], 9.0f);
    // Without a buffer nothing is written or read.
    EXPECT_EQ(node->saveState(Velorin::Ptr<Velorin::Buffer>()), 0);
    EXPECT_EQ(node->restoreState(Velorin::Ptr<Velorin::Buffer>()), 0);
    Velorin::ObjectMesh::release(node);
}

TEST_F(ClientNodes, MeshObjectAccessorsWorkOnTheObjectsCopy) {
    Velorin::ObjectMesh *mesh = Velorin::ObjectMesh::create_object(EDITED_BOX);
    ASSERT_EQ(mesh->getNumVertex(0), 24);
    int indices = mesh->getNumIndices(0);
    ASSERT_EQ(indices, 36);
    // The indices as loaded, kept to put back the one changed below and to check that appending
    // leaves the first 36 alone.
    std::vector<int> before;
    for (int i = 0; i < indices; i++)
        before.push_back(mesh->getIndex(i, 0));

    // A copy: changing the returned vector changes nothing.
    Velorin::vec3 vertex = mesh->getVertex(3, 0);
    float x = vertex.x;
    vertex.x += 10.0f;
    EXPECT_EQ(mesh->getVertex(3, 0).x, x);
    // The getters widen their result to vec4, filling unused components with 0, so one loop can
    // check positions, normals, texture coordinates and indices alike. The lambdas capture the
    // mesh pointer by value, not the mesh.
    const struct {
        const char *what;
        std::function<void()> set;
        std::function<Velorin::vec4()> get;
        Velorin::vec4 expected;
    } accessors[] = {
        {"vertex", [=] { mesh->setVertex(5, Velorin::vec3(1.5f, -2.0f, 0.25f), 0); },
         [=] {
             Velorin::vec3 v = mesh->getVertex(5, 0);
             return Velorin::vec4(v.x, v.y, v.z, 0.0f);
         },
         Velorin::vec4(1.5f, -2.0f, 0.25f, 0.0f)},
        {"normal", [=] { mesh->setNormal(5, Velorin::vec3(0.0f, 1.0f, 0.0f), 0); },
         [=] {
             Velorin::vec3 v = mesh->getNormal(5, 0);
             return Velorin::vec4(v.x, v.y, v.z, 0.0f);
         },
         Velorin::vec4(0.0f, 1.0f, 0.0f, 0.0f)},
        {"texcoord", [=] { mesh->setTexCoord(5, Velorin::vec4(0.25f, 0.75f, 0.5f, 1.0f), 0); },
         [=] { return mesh->getTexCoord(5, 0); }, Velorin::vec4(0.25f, 0.75f, 0.5f, 1.0f)},
        {"index", [=] { mesh->setIndex(7, 23, 0); },
         [=] { return Velorin::vec4(float(mesh->getIndex(7, 0)), 0.0f, 0.0f, 0.0f); },
         Velorin::vec4(23.0f, 0.0f, 0.0f, 0.0f)},
    };
    // Set and get run in pairs. The changes to vertex 5 are not undone: its position is looked for
    // again in the saved file at the end.
    for (const auto &a : accessors) {
        a.set();
        Velorin::vec4 got = a.get();
        EXPECT_NEAR(got.x, a.expected.x, 1e-3f) << a.what;
        EXPECT_NEAR(got.y, a.expected.y, 1e-3f) << a.what;
        EXPECT_NEAR(got.z, a.expected.z, 1e-3f) << a.what;
        EXPECT_NEAR(got.w, a.expected.w, 1e-3f) << a.what;
    }
    // Put back so that the comparison with the indices as loaded holds at position 7 too.
    mesh->setIndex(7, before[7], 0);

    // A source's surface appended: its vertices after the 24 there, its indices raised by 24.
    Velorin::ObjectMesh *source = Velorin::ObjectMesh::create_object(EDITED_BOX);
    mesh->addMeshSurface(0, Velorin::Ptr<Velorin::ObjectMesh>(
                                Velorin::ObjectMesh::create_object(EDITED_BOX)), 0);
    // 24 + 24 vertices and 36 + 36 indices.
    EXPECT_EQ(mesh->getNumVertex(0), 48);
    ASSERT_EQ(mesh->getNumIndices(0), 72);
    for (int i = 0; i < indices; i++) {
        EXPECT_EQ(mesh->getIndex(i, 0), before[size_t(i)]);
        // The second half starts at index 36. A source index of 0 appears there as 24 and one of
        // 23 as 47, the last of the 48 vertices.
        EXPECT_EQ(mesh->getIndex(indices + i, 0), source->getIndex(i, 0) + 24);
    }
    // As a new surface of its own name, copied from the shared mesh of the file as it is now.
    mesh->addMeshSurface("copy", Velorin::Ptr<Velorin::ObjectMesh>(
                                     Velorin::ObjectMesh::create_object(EDITED_BOX)), 0);
    EXPECT_EQ(mesh->getNumSurfaces(), 2);
    EXPECT_STREQ(mesh->getSurfaceName(1), "copy");
    // Counts come from the source handle rather than from fixed numbers, so they follow what the
    // file's mesh holds at this point.
    EXPECT_EQ(mesh->getNumVertex(1), source->getNumVertex(0));
    EXPECT_EQ(mesh->getNumIndices(1), source->getNumIndices(0));

    // Saved and loaded by a second handle.
    ASSERT_EQ(mesh->save((folder->path + "data/saved.mesh").c_str()), 1);
    Velorin::ObjectMesh *loaded = Velorin::ObjectMesh::create_object("saved.mesh");
    EXPECT_EQ(loaded->getNumSurfaces(), 2);
    EXPECT_EQ(loaded->getNumVertex(0), 48);
    EXPECT_EQ(loaded->getNumIndices(1), mesh->getNumIndices(1));
    // Vertex 5 carries the position set through the accessor above, so this shows that the edited
    // data was written and not the box as first loaded.
    Velorin::vec3 saved = loaded->getVertex(5, 0);
    EXPECT_NEAR(saved.x, 1.5f, 1e-6f);
    EXPECT_NEAR(saved.y, -2.0f, 1e-6f);
    Velorin::ObjectMesh::release(loaded);
    Velorin::ObjectMesh::release(source);
    Velorin::ObjectMesh::release(mesh);
}

TEST_F(ClientNodes, AGuiOfTheApplicationsOwnRunsAFrame) {
    // Two guis from the same path are still two objects, so they compare unequal below.
    Velorin::Gui *gui = Velorin::Gui::create_gui("core/gui/");
    Velorin::Gui *other = Velorin::Gui::create_gui("core/gui/");
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(*gui == *gui);
    EXPECT_TRUE(*gui != *other);
    // The frame runs in this order: enable() with the size, update() with the time step, render(),
    // then disable() to close what enable() opened.
    gui->enable(320, 240);
    gui->update(0.02f);
    gui->render(10, 20, 0, 1);
    gui->disable();
    gui->setMouseCursor(2);
    EXPECT_EQ(gui->getMouseCursor(), 2);
    EXPECT_EQ(gui->hasFocus(), 0);
    gui->removeFocus();
    // destroy() does not take the handle with it; that is still released below, like the other
    // one.
    gui->destroy();
    Velorin::Gui::release(other);
    Velorin::Gui::release(gui);
}

// Reads the whole index list back, so that one comparison with an expected vector covers both its
// length and its values.
std::vector<int> dynamicIndices(Velorin::ObjectMeshDynamic *mesh) {
    std::vector<int> indices;
    for (int i = 0; i < mesh->getNumIndices(); i++)
        indices.push_back(mesh->getIndex(i));
    return indices;
}

// Index patterns numbered from the vertex count, surfaces whose ranges meet, and the geometry
// saved as a mesh file that a mesh object loads.
TEST_F(ClientNodes, DynamicMeshesTakeTheApplicationsGeometry) {
    Velorin::ObjectMeshDynamic *mesh = Velorin::ObjectMeshDynamic::create_object(0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getType(), 32);
    // Numbers start at the count of vertices present when the pattern is added. A quad after 4
    // vertices is 4, 5, 6, 6, 7, 4, and the second quad of one call starts 4 higher than the
    // first. A fan of n vertices gives n - 2 triangles, so 5 give 3 triangles and 9 indices.
    // addIndex() stores its number as given, even with no vertices there.
    const struct {
        const char *what;
        int vertices_before;
        std::function<void()> add;
        std::vector<int> indices;
    } patterns[] = {
        {"quad from 0", 0, [=] { mesh->addQuads(1); }, {0, 1, 2, 2, 3, 0}},
        {"quad after 4", 4, [=] { mesh->addQuads(1); }, {4, 5, 6, 6, 7, 4}},
        {"two quads", 0, [=] { mesh->addQuads(2); }, {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}},
        {"fan of 5 after 4", 4, [=] { mesh->addTriangleFan(5); }, {4, 5, 6, 4, 6, 7, 4, 7, 8}},
        {"index", 0, [=] { mesh->addIndex(65535); }, {65535}},
    };
    for (const auto &p : patterns) {
        // Both lists are emptied for each row: left-over vertices would shift the numbering and
        // left-over indices would show up in the comparison.
        mesh->clearVertex();
        mesh->clearIndices();
        for (int i = 0; i < p.vertices_before; i++)
            mesh->addVertex(Velorin::vec3(float(i), 0.0f, 0.0f));
        p.add();
        EXPECT_EQ(dynamicIndices(mesh), p.indices) << p.what;
    }

    mesh->clearVertex();
    mesh->clearIndices();
    mesh->clearSurfaces();
    // Indices come before the vertices they name. With none there yet, the quad refers to 0 to 3,
    // the corners added next; called after them it would start at 4.
    mesh->addQuads(1);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto &c : corners) {
        mesh->addVertex(Velorin::vec3(c[0], c[1], 0.0f));
        mesh->addTexCoord(Velorin::vec4(c[0], c[1], 0.0f, 0.0f));
        mesh->addNormal(Velorin::vec3(0.0f, 0.0f, 1.0f));
    }
    // A surface takes the indices added since the one before it: the quad's 6 go to "first", and
    // the triangle's 3, added next, to "second".
    mesh->addSurface("first");
    mesh->addTriangles(1);
    for (int i = 0; i < 3; i++)
        mesh->addVertex(Velorin::vec3(float(i), 2.0f, 0.0f));
    mesh->addSurface("second");
    mesh->updateBounds();
    mesh->flush();
    // The end is one past the last index, so the end of one surface equals the beginning of the
    // next: 0 to 6, then 6 to 9.
    EXPECT_EQ(mesh->getSurfaceBegin(0), 0);
    EXPECT_EQ(mesh->getSurfaceEnd(0), 6);
    EXPECT_EQ(mesh->getSurfaceBegin(1), 6);
    EXPECT_EQ(mesh->getSurfaceEnd(1), 9);
    EXPECT_EQ(mesh->getSurfaceMode(0), 2);
    EXPECT_EQ(mesh->getNumSurfaces(), 2);
    EXPECT_STREQ(mesh->getSurfaceName(1), "second");
    // Corner 2 is (1, 1), and the texture coordinates were given the same values as the positions.
    Velorin::vec4 texcoord = mesh->getTexCoord(2);
    EXPECT_EQ(texcoord.x, 1.0f);
    EXPECT_EQ(texcoord.y, 1.0f);
    // Vertices 0 to 3 are the quad's corners, so vertex 5 is the second of the triangle's three,
    // at (1, 2, 0).
    EXPECT_EQ(mesh->getVertex(5).y, 2.0f);

    ASSERT_EQ(mesh->save((folder->path + "data/dynamic.mesh").c_str()), 1);
    Velorin::ObjectMesh *loaded = Velorin::ObjectMesh::create_object("dynamic.mesh");
    EXPECT_EQ(loaded->getNumSurfaces(), 2);
    EXPECT_STREQ(loaded->getSurfaceName(0), "first");
    EXPECT_EQ(loaded->getNumIndices(1), 3);
    EXPECT_EQ(loaded->getVertex(2, 0).x, 1.0f);

    // Conversions by type, each way.
    const struct {
        const char *what;
        Velorin::Node *node;
        bool dynamic, billboards, mesh;
    } kinds[] = {
        {"dynamic", mesh, true, false, false},
        {"mesh", loaded, false, false, true},
    };
    for (const auto &k : kinds) {
        Velorin::ObjectMeshDynamic *as_dynamic = Velorin::ObjectMeshDynamic::create_object(k.node);
        Velorin::ObjectBillboards *as_billboards =
            Velorin::ObjectBillboards::create_object(k.node);
        Velorin::ObjectMesh *as_mesh = Velorin::ObjectMesh::create_object(k.node);
        EXPECT_EQ(as_dynamic != nullptr, k.dynamic) << k.what;
        EXPECT_EQ(as_billboards != nullptr, k.billboards) << k.what;
        EXPECT_EQ(as_mesh != nullptr, k.mesh) << k.what;
        // For each node two of the three conversions give null, so release() has to accept a null
        // handle here.
        Velorin::ObjectMeshDynamic::release(as_dynamic);
        Velorin::ObjectBillboards::release(as_billboards);
        Velorin::ObjectMesh::release(as_mesh);
    }
    Velorin::ObjectMesh::release(loaded);
    Velorin::ObjectMeshDynamic::release(mesh);
}

TEST_F(ClientNodes, BillboardsAreNumberedInOrder) {
    Velorin::ObjectBillboards *billboards = Velorin::ObjectBillboards::create_object();
    ASSERT_NE(billboards, nullptr);
    EXPECT_EQ(billboards->getType(), 37);
    // Each call returns the number of the new billboard. The widths are 1, 2 and 3, so the width
    // read back for number 2 below is 3.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(billboards->addBillboard(1.0f + float(i), 2.0f), i);
    EXPECT_EQ(billboards->getNumBillboards(), 3);
    billboards->setPosition(1, Velorin::vec3(1.0f, 2.0f, 3.0f));
    billboards->setTexCoord(1, Velorin::vec4(0.0f, 0.0f, 0.5f, 0.5f));
    billboards->setAngle(2, 45.0f);
    billboards->setDepthSort(1);
    EXPECT_EQ(billboards->getPosition(1).z, 3.0f);
    EXPECT_EQ(billboards->getTexCoord(1).z, 0.5f);
    EXPECT_EQ(billboards->getWidth(2), 3.0f);
    EXPECT_EQ(billboards->getHeight(0), 2.0f);
    EXPECT_EQ(billboards->getAngle(2), 45.0f);
    EXPECT_EQ(billboards->getDepthSort(), 1);
    billboards->removeBillboard(0);
    EXPECT_EQ(billboards->getNumBillboards(), 2);
    billboards->clearBillboards();
    EXPECT_EQ(billboards->getNumBillboards(), 0);
    // Numbering starts again from 0 once the list has been cleared.
    EXPECT_EQ(billboards->addBillboard(1.0f, 1.0f), 0);
    Velorin::Node::release(billboards);
}

// A skinned object from its file: bones, conversions by type, weights and bone indices apart
// from each other, layers, buffers and bone transforms through the handle.
TEST_F(ClientNodes, SkinnedMeshObjectsForwardTheirAnimationState) {
    Velorin::ObjectMeshSkinned *skinned = Velorin::ObjectMeshSkinned::create_object(TWO_BONES);
    ASSERT_NE(skinned, nullptr);
    EXPECT_EQ(skinned->getType(), 31);
    ASSERT_EQ(skinned->getNumBones(), 2);
    // A bone without a parent reports -1, the same value findBone() gives for a name it does not
    // know.
    EXPECT_EQ(skinned->getBoneParent(0), -1);
    EXPECT_EQ(skinned->getBoneParent(1), 0);
    EXPECT_EQ(skinned->getNumBoneChilds(0), 1);
    EXPECT_EQ(skinned->getBoneChild(0, 0), 1);
    // The name is read from the file's own bone and looked up again, so the test does not depend
    // on how the bone is called.
    EXPECT_EQ(skinned->findBone(skinned->getBoneName(1)), 1);
    EXPECT_EQ(skinned->findBone("none"), -1);
    EXPECT_EQ(skinned->getNumSurfaces(), 2);
    EXPECT_EQ(skinned->getNumVertex(0), 3);

    Velorin::ObjectMesh *box = Velorin::ObjectMesh::create_object(BOX);
    // A skinned object converts to Object but not to ObjectMesh: the two mesh kinds are separate
    // types that share only the base, whereas the box is both an Object and an ObjectMesh.
    const struct {
        const char *what;
        Velorin::Node *node;
        bool object, mesh, skinned;
    } kinds[] = {{"skinned", skinned, true, false, true}, {"mesh", box, true, true, false}};
    for (const auto &k : kinds) {
        Velorin::Object *as_object = Velorin::Object::create_object(k.node);
        Velorin::ObjectMesh *as_mesh = Velorin::ObjectMesh::create_object(k.node);
        Velorin::ObjectMeshSkinned *as_skinned = Velorin::ObjectMeshSkinned::create_object(k.node);
        EXPECT_EQ(as_object != nullptr, k.object) << k.what;
        EXPECT_EQ(as_mesh != nullptr, k.mesh) << k.what;
        EXPECT_EQ(as_skinned != nullptr, k.skinned) << k.what;
        Velorin::Object::release(as_object);
        Velorin::ObjectMesh::release(as_mesh);
        Velorin::ObjectMeshSkinned::release(as_skinned);
    }
    Velorin::ObjectMesh::release(box);

    // Arguments are the vertex, the value and then the surface. Bone indices and weights use
    // different values in each component, so that mixing up the two stores would show.
    skinned->setBones(1, Velorin::ivec4(1, 0, 1, 0), 0);
    skinned->setWeights(1, Velorin::vec4(0.25f, 0.75f, 0.0f, 0.0f), 0);
    skinned->setNumWeights(1, 2, 0);
    Velorin::ivec4 bones = skinned->getBones(1, 0);
    Velorin::vec4 weights = skinned->getWeights(1, 0);
    EXPECT_EQ(bones.x, 1);
    // The third bone index is still there although the count was set to 2: the count does not
    // clear the entries beyond it.
    EXPECT_EQ(bones.z, 1);
    EXPECT_EQ(weights.x, 0.25f);
    EXPECT_EQ(weights.y, 0.75f);
    EXPECT_EQ(skinned->getNumWeights(1, 0), 2);
    // A vertex has four slots for bones and weights, so a count of 9 is cut down to 4.
    skinned->setNumWeights(1, 9, 0);
    EXPECT_EQ(skinned->getNumWeights(1, 0), 4);

    // The starting count is read rather than assumed. A new layer gets the old count as its
    // number, so with 1 layer at the start it would be number 1 and the count would become 2.
    int layers = skinned->getNumLayers();
    EXPECT_EQ(skinned->addLayer(), layers);
    EXPECT_EQ(skinned->getNumLayers(), layers + 1);
    skinned->setLayer(layers);
    EXPECT_EQ(skinned->getLayer(), layers);
    skinned->setWeight(0.5f);
    EXPECT_EQ(skinned->getWeight(), 0.5f);
    // The layer being removed is the current one, and the count is back to where it started.
    skinned->removeLayer(layers);
    EXPECT_EQ(skinned->getNumLayers(), layers);

    EXPECT_EQ(skinned->addBuffer(), 0);
    EXPECT_EQ(skinned->getNumBuffers(), 1);
    Velorin::mat4 turned;
    turned.setRotateZ(30.0f);
    // Column 3 holds the translation, elements 12 to 14, so the matrix has both a rotation and a
    // move to lose if either were dropped.
    turned.setColumn3(3, Velorin::vec3(0.5f, 0.0f, 1.0f));
    // A buffer keeps a flag for each bone: 0 until a transform is set for it, then 1, and 0 again
    // after clearBuffer().
    EXPECT_EQ(skinned->isBufferBoneTransform(0, 1), 0);
    skinned->setBufferBoneTransform(0, 1, turned);
    EXPECT_EQ(skinned->isBufferBoneTransform(0, 1), 1);
    Velorin::mat4 kept = skinned->getBufferBoneTransform(0, 1);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(kept.mat[i], turned.mat[i], 1e-5f) << i;
    skinned->clearBuffer(0);
    EXPECT_EQ(skinned->isBufferBoneTransform(0, 1), 0);
    // Bone 0 is the root, so no parent bone's transform enters into the value read back.
    skinned->setBoneTransform(0, turned);
    Velorin::mat4 local = skinned->getBoneTransform(0);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(local.mat[i], turned.mat[i], 1e-5f) << i;
    EXPECT_GE(skinned->getNumFrames(), 1);
    Velorin::Node::release(skinned);
}

} // namespace
