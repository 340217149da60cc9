// The engine.world and engine.editor functions from scripts, over a small world of spacers that
// carry script values and of quads (dynamic mesh objects): the six volume queries against the
// World's own queries for every accepted pair of values, and the pairs they refuse; the
// distinct values of the Variable forms; the segment hits; node files; the update list; the
// trigger sets and cluster instances the rows fill; the editor's registry against its list and
// its player; the checked rows. Objects reach scripts as the object module's class "Object".

#include "tests/bindings/BindingsFixture.h"

#include "math/BoundFrustum.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "objects/ObjectMeshDynamic.h"
#include "players/PlayerSpectator.h"
#include "render/core/Material.h"
#include "render/resources/Mesh.h"
#include "script/ExternClass.h"
#include "world/NodeDummy.h"
#include "world/NodeReference.h"
#include "world/Property.h"
#include "world/WorldCluster.h"
#include "world/WorldSpacer.h"
#include "world/WorldTrigger.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

// A square of side 2 x half in the xy plane, facing +z, whose surface segments hit: it has a
// material and a property that takes part in intersections.
class HitQuad : public ObjectMeshDynamic {
public:
    using ObjectMeshDynamic::getProperty;
    // The surface index is ignored: one material serves every surface of every quad.
    Material *getMaterial(int) const override { return &material(); }
    Property *getProperty(int) const override { return &property(); }

private:
    static Material &material() {
        // Built on the first call and shared by all quads, so a change made through one quad shows
        // on the others.
        static Material shared;
        return shared;
    }
    static Property &property() {
        // The lambda runs once, on the first call, so the property already has its intersection
        // mask when a caller first sees it. It is held by pointer and never deleted, so no
        // destructor runs for it at exit.
        static Property *shared = [] {
            auto *made = new Property();
            // The mask is compared with the one a segment query passes: in the segment test below
            // a query with mask 1 hits the quad and one with mask 2 misses it.
            made->setIntersection(1);
            return made;
        }();
        return *shared;
    }
};

// Returns a new object that the caller owns. The fixture passes it straight to own(), whose id
// list TearDown() deletes from. The corners run counter-clockwise seen from +z, which gives the
// facing.
ObjectMeshDynamic *quad(const vec3 &center, float half) {
    auto *object = new HitQuad();
    // One quad is stored as two triangles over four shared vertices; the mesh export test below
    // reads back 4 vertices and 6 indices.
    object->addQuads(1);
    for (const vec3 &corner : {vec3(-1.0f, -1.0f, 0.0f), vec3(1.0f, -1.0f, 0.0f),
                               vec3(1.0f, 1.0f, 0.0f), vec3(-1.0f, 1.0f, 0.0f)}) {
        object->addVertex(corner * half);
        // Taken from the unit corner and not the scaled one, so the coordinates span 0 to 1
        // whatever half is: corner -1 gives -0.5 + 0.5 = 0 and corner 1 gives 0.5 + 0.5 = 1.
        object->addTexCoord(vec4(corner.x * 0.5f + 0.5f, corner.y * 0.5f + 0.5f, 0.0f, 0.0f));
    }
    // The bounds follow from the vertices, so this comes after the last of them. The vertices stay
    // around the local origin; the transform then carries the square to center.
    object->updateBounds();
    object->setWorldTransform(translate(center));
    return object;
}

// The ids of nodes, in order.
std::string idsOf(const Vector<Node *> &nodes) {
    // Each id is followed by a space, the last one too, exactly as the script function ids() in
    // runList() writes them. The two texts are compared as they are, so both formats must change
    // together. No nodes give an empty string.
    std::string ids;
    for (Node *node : nodes)
        ids += std::to_string(node->getID()) + " ";
    return ids;
}

// Scripts over a world of valued dummies and quads, with a stand-in of Object.
class WorldFunctions : public BindingsFixture {
protected:
    // Lays out seven nodes: five spacers on the x axis at 0 to 4, then two quads at z -3 centred
    // at x 0 and 2.5. The tests address them by position in ids, so the order of creation matters:
    // ids[0] to ids[4] are the spacers, ids[5] is the quad with the value 7 and ids[6] the quad
    // without a value.
    void SetUp() override {
        BindingsFixture::SetUp();
        const Variable values[] = {valueOf(7), valueOf(7), valueOf<const char *>("seven"),
                                   valueOf(vec3(1.0f))};
        for (int i = 0; i < 5; i++) {
            Node *node = own(new WorldSpacer(vec3(0.5f)));
            node->setTransform(translate(vec3(float(i), 0.0f, 0.0f)));
            // There are four values for five spacers; the last one, at x 4, stays without a value
            // so that the Variable queries meet such a node.
            if (i < 4)
                node->setVariable(values[i]);
        }
        own(quad(vec3(0.0f, 0.0f, -3.0f), 1.0f))->setVariable(valueOf(7));
        own(quad(vec3(2.5f, 0.0f, -3.0f), 1.0f));
        // own() enters a spacer in the index before its transform is set, so the world's index is
        // updated once more when the whole scene stands in its place.
        engine.world->updateSpatial();
    }
    // The script goes first, while the nodes its handles name still exist, and the base fixture
    // goes last, after the nodes have been deleted.
    void TearDown() override {
        script.reset();
        for (int id : ids) {
            // Nodes are remembered by id and not by pointer because some tests delete them,
            // directly or through the editor's clearWorld(). Such an id finds nothing here and is
            // passed over, where a kept pointer would be deleted twice.
            if (Node *node = Node::getInstance(id))
                delete node;
        }
        BindingsFixture::TearDown();
    }

    // A string literal needs T spelled out, as in valueOf<const char *>("seven"): deduction from
    // the reference parameter would give the array type char[6].
    template <class T>
    static Variable valueOf(const T &value) {
        Variable ret;
        TypeToVariable<T>::set(ret, value);
        return ret;
    }
    // A node of the test, entered in the spatial index.
    Node *own(Node *node) {
        // Gives the same pointer back, so creation and setup can be chained. The caller may still
        // delete the node itself, since TearDown() looks the id up again.
        ids.push_back(node->getID());
        node->update_spatial();
        return node;
    }
    // main's result, with list a global array, ids (list) the ids of its handles and
    // values (list) its typed values.
    std::string runList(const std::string &body) {
        // The helpers go in as globals beside the body. The script is set up anew on each run, so
        // list starts empty whatever the run before left in it. It is declared as an int array but
        // holds handles as well, which ids() reads through a Node variable.
        return run(*script, body,
                   "int list[0];\nint listSize() { return list.size(); }\n"
                   "string ids(int a[]) { string s = \"\"; for(int i = 0; i < a.size(); i++) {\n"
                   "Node n = a[i]; s += string(n.getID()) + \" \"; } return s; }\n"
                   "string values(int a[]) { string s = \"\"; for(int i = 0; i < a.size(); i++)\n"
                   "s += typeinfo(a[i]) + \"|\"; return s; }\n");
    }
    // The length of list after the last run.
    int listSize() {
        // The interpreter keeps the globals of the last run, also when that run ended in an error.
        // That is what lets a test look at the array after a refused call.
        Variable size;
        script->getInterpreter()->runFunction(size, "listSize");
        return size.getInt();
    }

    std::unique_ptr<EngineInterpreter> script = std::make_unique<EngineInterpreter>();
    // Ids of the nodes that TearDown() deletes, in the order they were passed to own(): the seven
    // of SetUp() first, then those a test adds.
    std::vector<int> ids;
};

TEST_F(WorldFunctions, QueriesGiveTheNodesOfTheWorldsOwnQueries) {
    // The camera stands at z 10 and looks down -z along x 1. With a 60 degree view it sees about
    // 5.8 units to either side at the spacers (10 x tan 30) and 7.5 at the quads, so all seven
    // nodes lie inside.
    mat4 projection = perspective(60.0f, 1.0f, 0.1f, 100.0f);
    mat4 modelview =
        lookAt(vec3(1.0f, 0.0f, 10.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f));
    BoundFrustum frustum(projection, modelview);
    // Along x the box ends at 2.5, between the spacers at 2 and 3; along z it runs from -4 to 0.5,
    // past the quads at -3.
    BoundBox box(vec3(-0.5f, -1.0f, -4.0f), vec3(2.5f, 1.0f, 0.5f));
    // The farthest spacers, at x 0 and 4, have their centres sqrt(4 + 1), about 2.24, from the
    // sphere's centre. The nearest point of the first quad, (1, 0, -3), is as far, so the radius
    // of 2.5 reaches all seven nodes.
    BoundSphere sphere(vec3(2.0f, 0.0f, -1.0f), 2.5f);
    // These texts repeat the numbers of the C++ volumes above. If one side changes alone, the
    // script and the World are asked about different volumes and the comparison means nothing.
    const char *box_min = "vec3(-0.5f, -1.0f, -4.0f)", *box_max = "vec3(2.5f, 1.0f, 0.5f)";
    const std::string frustum_a = "perspective(60.0f, 1.0f, 0.1f, 100.0f)";
    const std::string frustum_b =
        "lookAt(vec3(1.0f, 0.0f, 10.0f), vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f))";
    struct Pair {
        std::string a, b;
        int volume; // 0 box, 1 sphere, 2 frustum
    };
    // The types of the two values choose the volume: two vectors are the corners of a box, a
    // vector and a number a sphere, two matrices a projection and a modelview. The double rows
    // must give the same nodes as the float rows, and the last row mixes a float projection with a
    // double modelview.
    const Pair pairs[] = {
        {box_min, box_max, 0},
        {std::string("dvec3(") + box_min + ")", std::string("dvec3(") + box_max + ")", 0},
        {"vec3(2.0f, 0.0f, -1.0f)", "2.5f", 1},
        {"dvec3(2.0, 0.0, -1.0)", "2.5", 1},
        {frustum_a, frustum_b, 2},
        {frustum_a, "dmat4(" + frustum_b + ")", 2},
    };
    // Asks the World directly and words the answer as run() prints a string. query is 0 for nodes,
    // 1 for objects and 2 for collisions; type matters for query 0 alone. Query 2 treats anything
    // that is not a box as the sphere, so it must not be called for a frustum.
    auto expected = [&](int query, int volume, int type) {
        Vector<Node *> nodes;
        World *world = engine.world.get();
        if (query == 0)
            volume == 0   ? world->getIntersectionNodes(box, type, nodes)
            : volume == 1 ? world->getIntersectionNodes(sphere, type, nodes)
                          : world->getIntersectionNodes(frustum, type, nodes);
        else if (query == 1)
            volume == 0   ? world->getIntersectionObjects(box, nodes)
            : volume == 1 ? world->getIntersectionObjects(sphere, nodes)
                          : world->getIntersectionObjects(frustum, nodes);
        else if (volume == 0)
            world->getCollisionObjects(box, nodes);
        else
            world->getCollisionObjects(sphere, nodes);
        return "string: \"" + idsOf(nodes) + "\"";
    };
    for (const Pair &pair : pairs) {
        std::string args = pair.a + ", " + pair.b;
        // Once without a type filter, where the spacers count too, and once for the dynamic
        // meshes, which leaves the quads.
        for (int type : {-1, int(Node::OBJECT_MESH_DYNAMIC)}) {
            std::string call = "engine.world.getIntersectionNodes(" + args + ", " +
                               std::to_string(type) + ", list)";
            std::string want = expected(0, pair.volume, type);
            // An empty answer, string: "" with its quotes, is 10 characters long, so more than 12
            // means that ids were found. Without this, two empty lists would agree and the row
            // would show nothing.
            EXPECT_GT(want.size(), 12u) << call << ": the query finds nodes";
            // The appended 1 stands for an old element: if the query added to the array and did
            // not replace its content, the id list would differ.
            EXPECT_EQ(runList("list.append(1); " + call + "; return ids(list);"), want) << call;
        }
        std::string objects = "engine.world.getIntersectionObjects(" + args + ", list)";
        EXPECT_EQ(runList(objects + "; return ids(list);"), expected(1, pair.volume, -1))
            << objects;
        // Collision queries have no frustum form; the next test shows them refusing two matrices.
        if (pair.volume == 2)
            continue;
        std::string collisions = "engine.world.getCollisionObjects(" + args + ", list)";
        EXPECT_EQ(runList(collisions + "; return ids(list);"), expected(2, pair.volume, -1))
            << collisions;
    }
}

// Refused pairs leave the array empty, as does a query that finds nothing; a value that is not
// finite is refused before the array is touched.
TEST_F(WorldFunctions, QueriesRefuseOtherPairsAndEmptyTheirArrayFirst) {
    struct Case {
        const char *call;
        const char *expected;
        // The length of list after the call. It holds two elements before it, so 0 means the call
        // emptied it and 2 that the call was refused before touching it.
        int left = 0;
    };
    // The two types must fit together exactly: an int is no radius, and a dvec3 does not go with a
    // float, though it does with a double. A mat4 with a dmat4 is a valid frustum for the node
    // queries but is still refused by the collision ones. The last two rows are valid volumes far
    // from the scene and return 0 without an error.
    const Case cases[] = {
        {"engine.world.getIntersectionNodes(vec3(0.0f), 1, -1, list)",
         "error: world_get_intersection_nodes(): unknown type of arguments (vec3,int)\n"},
        {"engine.world.getIntersectionNodesVariable(dvec3(0.0), 1.0f, -1, list)",
         "error: world_get_intersection_nodes_variable(): unknown type of arguments "
         "(dvec3,float)\n"},
        {"engine.world.getIntersectionObjects(\"box\", vec3(1.0f), list)",
         "error: world_get_intersection_objects(): unknown type of arguments (string,vec3)\n"},
        {"engine.world.getCollisionObjects(mat4(1.0f), mat4(1.0f), list)",
         "error: world_get_collision_objects(): unknown type of arguments (mat4,mat4)\n"},
        {"engine.world.getCollisionObjectsVariable(mat4(1.0f), dmat4(1.0), list)",
         "error: world_get_collision_objects_variable(): unknown type of arguments "
         "(mat4,dmat4)\n"},
        {"engine.world.getIntersectionObjectsVariable(vec3(0.0f), vec3(1.0f, rcp(0.0f), 1.0f), "
         "list)",
         "error: world_get_intersection_objects_variable(): argument 2 is not finite\n", 2},
        {"engine.world.getIntersectionNodes(vec3(1000.0f), 1.0f, -1, list)", "int: 0"},
        {"engine.world.getCollisionObjects(vec3(1000.0f), vec3(1001.0f), list)", "int: 0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(runList(std::string("list.append(5); list.append(6); return ") + c.call + ";"),
                  c.expected)
            << c.call;
        EXPECT_EQ(listSize(), c.left) << c.call;
    }
}

// Each distinct value once, in the order of the nodes, told apart by the script's ==; nodes
// without a value add nothing. Two values that == cannot compare (an int and a string) raise
// its error, as the same comparison in a script does. (This test used to count such a pair as
// two values without a word.)
TEST_F(WorldFunctions, VariableFormsGiveEachDistinctValueOnce) {
    // The expected texts below are built on this error, so it is pinned down first; if the
    // language's rule changes, this line fails and explains the rest.
    EXPECT_EQ(run(*script, "return 7 == \"seven\";"),
              "error: Variable::operator==(): bad operands int and string\n")
        << "the script's == refuses the pair";
    struct Case {
        const char *name;
        float from, to; // the box along x, over the row of valued spacers
        size_t found;   // the nodes it finds
        bool comparable;
    };
    // The bounds pick spacers by their x: -0.9 to 1.2 takes those at 0 and 1, both valued 7, so
    // the script answers one value, "1 int: 7|". 2.6 to 4.5 takes 3 and 4, of which the last has
    // no value; 0.6 to 2.2 takes 1 and 2, an int beside a string.
    const Case cases[] = {
        {"two equal ints", -0.9f, 1.2f, 2, true},
        {"a vector and a node without a value", 2.6f, 4.5f, 2, true},
        {"an int and a string", 0.6f, 2.2f, 2, false},
        {"the whole row", -1.0f, 5.0f, 5, false},
    };
    for (const Case &c : cases) {
        // In y and z the box stays within 1 of the axis, which leaves out the quads at z -3.
        BoundBox box(vec3(c.from, -1.0f, -1.0f), vec3(c.to, 1.0f, 1.0f));
        Vector<Node *> nodes;
        engine.world->getIntersectionNodes(box, -1, nodes);
        // Checked before the values are compared: if the box caught other nodes than intended, the
        // row would no longer test what its name says.
        ASSERT_EQ(size_t(nodes.size()), c.found) << c.name;
        // The fixture's values are ints, a string and a vector: == compares values of one type
        // and refuses a pair of two; each value is compared with the kept ones in turn until
        // one equals it.
        std::vector<std::string> distinct, types;
        // Holds the first comparison error. Once it is set the remaining nodes are skipped, as the
        // script's call ends at its first error.
        std::string refused;
        for (Node *node : nodes) {
            if (!node->hasVariable() || !refused.empty())
                continue;
            std::string type = Variable::getTypeName(node->getVariable().getType());
            std::string value = typeInfo(node->getVariable());
            bool found = false;
            // The inner loop stops at the first equal value or the first refused pair, so a value
            // equal to an early one is never compared with later ones of another type. The kept
            // value is the left operand, which fixes the order of the types in the message: int
            // kept and string new gives "int and string".
            for (size_t k = 0; k < distinct.size() && !found && refused.empty(); k++) {
                if (types[k] != type)
                    refused = "error: Variable::operator==(): bad operands " + types[k] + " and " +
                              type + "\n";
                // Values are compared by their typeinfo text, which begins with the type. After a
                // refused pair found therefore stays false and the new value is still appended
                // below, but the error replaces the whole expected text.
                found = distinct[k] == value;
            }
            if (!found) {
                distinct.push_back(value);
                types.push_back(type);
            }
        }
        EXPECT_EQ(refused.empty(), c.comparable) << c.name;
        // Quotes in the script's string are escaped when it is printed.
        std::string expected = "string: \"" + std::to_string(distinct.size()) + " ";
        for (const std::string &value : distinct)
            expected += std::regex_replace(value, std::regex("\""), "\\\"") + "|";
        expected += "\"";
        if (!refused.empty())
            expected = refused;
        // The bounds are written with two decimals, which is exact for the table above, as 2.6
        // becomes 2.60. A bound with more decimals would be rounded here and differ from the C++
        // box. The finished text must fit the buffer, since snprintf cuts what does not.
        char call[256];
        std::snprintf(
            call, sizeof(call),
            "int n = engine.world.getIntersectionNodesVariable(vec3(%.2ff, -1.0f, -1.0f), "
            "vec3(%.2ff, 1.0f, 1.0f), -1, list);\nreturn string(n) + \" \" + values(list);",
            c.from, c.to);
        EXPECT_EQ(runList(call), expected) << c.name;
    }
    // The sphere reaches both quads, but the second has no value, so one value comes back. It also
    // reaches spacers, which are not objects and add nothing.
    EXPECT_EQ(runList("int n = engine.world.getIntersectionObjectsVariable(vec3(0.0f, 0.0f, "
                      "-3.0f), 4.0f, list);\nreturn string(n) + \" \" + values(list);"),
              "string: \"1 int: 7|\"");
    // This small sphere touches just the quad without a value: the other one ends at x 1, 1.5 away
    // from the centre. An object found without a value gives 0.
    EXPECT_EQ(runList("return engine.world.getCollisionObjectsVariable(vec3(2.5f, 0.0f, -3.0f), "
                      "0.5f, list);"),
              "int: 0");
}

TEST_F(WorldFunctions, IsNodeTakesIdsAndHandles) {
    Node *node = Node::getNode(ids[0]);
    struct Case {
        std::string body;
        const char *expected;
    };
    // An int is taken as an id and a handle as its node. The handle of a deleted node is answered
    // with 0 and not with an error, while values of other types are refused by type name. Whether
    // id 0 exists depends on the run, so that row asks the engine for its expectation.
    const Case cases[] = {
        {"return engine.world.isNode(" + std::to_string(ids[0]) + ");", "int: 1"},
        {"return engine.world.isNode(engine.world.getNode(" + std::to_string(ids[1]) + "));",
         "int: 1"},
        {"NodeDummy d = new NodeDummy(); delete d; return engine.world.isNode(d);", "int: 0"},
        {"return engine.world.isNode(0) + engine.world.isNode(-1);",
         Node::isNodeID(0) ? "int: 1" : "int: 0"},
        {"return engine.world.isNode(\"node\");",
         "error: world_is_node(): unknown type of argument (string)\n"},
        {"return engine.world.isNode(vec3(1.0f));",
         "error: world_is_node(): unknown type of argument (vec3)\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(*script, c.body), c.expected) << c.body;
    EXPECT_EQ(Node::getNode(ids[0]), node);
}

// A hit fills the array with point, normal, texture coordinates and surface, as the World's
// member gives them; a miss, or the hit object excluded, returns no object and an empty array.
TEST_F(WorldFunctions, SegmentHitsFillTheirTuples) {
    // The segment runs down z at x 0.25 and y 0.5. It crosses the first quad, which spans -1 to 1,
    // at (0.25, 0.5, -3), where the texture coordinates are 0.625 and 0.75. The second quad starts
    // at x 1.5 and is out of its way.
    vec3 p0(0.25f, 0.5f, 5.0f), p1(0.25f, 0.5f, -10.0f);
    vec3 point, normal;
    vec4 texcoord;
    int surface = -1;
    ObjectBase *hit = engine.world->getIntersection(p0, p1, 1, Vector<Node *>(), &point, &normal,
                                                    &texcoord, &surface);
    ASSERT_NE(hit, nullptr);
    // The order of this array is the order in which the script finds the elements in list: point,
    // normal, texture coordinates, surface.
    Variable tuple[] = {valueOf(point), valueOf(normal), valueOf(texcoord), valueOf(surface)};
    std::string expected = "string: \"" + std::to_string(hit->getID()) + " ";
    for (const Variable &value : tuple)
        expected += typeInfo(value) + " ";
    expected += "\"";
    const std::string segment = "vec3(0.25f, 0.5f, 5.0f), vec3(0.25f, 0.5f, -10.0f)";
    std::string tuple_text = "string s = string(o.getID()) + \" \"; for(int i = 0; i < "
                             "list.size(); i++) s += typeinfo(list[i]) + \" \"; return s;";
    EXPECT_EQ(runList("Object o = engine.world.getIntersection(" + segment + ", 1, list);\n" +
                      tuple_text),
              expected);
    // The 0 in the exclusion list is skipped. With the quad excluded nothing else on the segment
    // counts as a hit. The script adds the null test of the object to the array's length, so a sum
    // of 0 shows both at once.
    EXPECT_EQ(runList("int excluded[] = (0, engine.world.getNode(" + std::to_string(hit->getID()) +
                      "));\nObject o = engine.world.getIntersection(" + segment +
                      ", 1, excluded, list);\nreturn is_base_class(\"Node\", o) + list.size();"),
              "int: 0");
    // The quad's mask is 1, so mask 2 passes through it. The element appended before the call must
    // be gone afterwards.
    EXPECT_EQ(runList("list.append(1); Object o = engine.world.getIntersection(" + segment +
                      ", 2, list);\nreturn is_base_class(\"Node\", o) + list.size();"),
              "int: 0");
    // The same array is given as the exclusions and as the result, so the row must read the one
    // before it empties the other.
    EXPECT_EQ(runList("list.append(1); Node n = engine.editor.getIntersection(" + segment +
                      ", list, list);\nreturn is_base_class(\"Node\", n) + list.size();"),
              "int: 0");
}

// Lists of nodes written to a node file and read back as new nodes the script may take; 0 and
// deleted elements are left out of every list a script gives.
TEST_F(WorldFunctions, NodeListsGoToFilesAndTheUpdateList) {
    std::string two = "int nodes[] = (engine.world.getNode(" + std::to_string(ids[0]) +
                      "), 0, engine.world.getNode(" + std::to_string(ids[1]) + "));\n";
    // The text reads as saved 1, loaded 1, two elements, then the type of each. The loaded nodes
    // are handed over as plain Node handles that the engine owns; class_append() makes the script
    // their owner, without which delete would be refused.
    EXPECT_EQ(runList(two + "int saved = engine.world.saveNodes(\"bindings/two.node\", nodes);\n"
                            "list.append(3); int loaded = engine.world.loadNodes("
                            "\"bindings/two.node\", list);\n"
                            "string s = string(saved) + loaded + list.size();\n"
                            "foreach(Node n; list) { s += typeof(n); n = class_append(n); "
                            "delete n; } return s;"),
              "string: \"112NodeNode\"");
    // The file does not exist. The array had an element before the call, and the length checked
    // next shows that a failed load empties it too.
    EXPECT_EQ(runList("list.append(3); return engine.world.loadNodes(\"bindings/none.node\", "
                      "list);"),
              "error: Xml::load(): can't open \"bindings/none.node\" file\n"
              "World::loadNodes(): can't open \"bindings/none.node\" file\n");
    EXPECT_EQ(listSize(), 0);
    int listed = engine.world->getNumUpdateNodes();
    // Four elements go in, the two spacers, a 0 and a deleted dummy, and the list grows by two.
    EXPECT_EQ(run(*script, two + "NodeDummy d = new NodeDummy(); nodes.append(d); delete d;\n"
                                 "engine.world.addUpdateNodes(nodes);\n"
                                 "return engine.world.getNumUpdateNodes();"),
              "int: " + std::to_string(listed + 2));
    // A listed node deleted since reads as no node until the next update drops it.
    Node *gone = own(new NodeDummy());
    // Put in the list last, so its entry is the one at getNumUpdateNodes() - 1 in the script
    // below. The entry still counts after the delete.
    engine.world->addUpdateNode(gone);
    delete gone;
    // typeof gives the declared class of a null handle, "Node", and is_base_class() gives 0 for
    // it, hence "Node0".
    EXPECT_EQ(run(*script, "Node n = engine.world.getUpdateNode(engine.world.getNumUpdateNodes() - "
                           "1);\nreturn typeof(n) + is_base_class(\"Node\", n);"),
              "string: \"Node0\"");
}

// Sets of a trigger (each node once, in the set's order) and the instances of a cluster.
TEST_F(WorldFunctions, TriggerSetsAndClusterInstancesComeFromArrays) {
    auto *trigger = static_cast<WorldTrigger *>(own(new WorldTrigger(vec3(1.0f))));
    auto *cluster = static_cast<WorldCluster *>(own(new WorldCluster()));
    Node *reference = own(new NodeReference("bindings/pair.node"));
    // Writes a script expression for a node: its handle, looked up by id and cast to the class
    // whose methods the script calls.
    auto handle = [](Node *node, const char *cls) {
        return std::string("class_cast(\"") + cls + "\", engine.world.getNode(" +
               std::to_string(node->getID()) + "))";
    };
    std::string a = handle(Node::getNode(ids[0]), "Node"),
                b = handle(Node::getNode(ids[1]), "Node");
    // The array holds the second spacer twice and a 0 between, so each set ends with two nodes.
    // The expected order is read from the trigger itself and not from the array, because the set
    // decides it.
    std::string sets = runList("WorldTrigger t = " + handle(trigger, "WorldTrigger") +
                               ";\nint nodes[] = (" + b + ", 0, " + a + ", " + b +
                               ");\nt.setTargetNodes(nodes); t.setExcludeNodes(nodes);\n"
                               "list.append(2); t.getTargetNodes(list); string s = ids(list);\n"
                               "t.getExcludeNodes(list); return s + ids(list);");
    EXPECT_EQ(sets, "string: \"" + idsOf(trigger->getTargetNodes()) +
                        idsOf(trigger->getExcludeNodes()) + "\"");
    EXPECT_EQ(trigger->getTargetNodes().size(), 2);
    // Of the reference, the 0 and the spacer one instance results. It is counted by getNumNodes()
    // and does not appear among the cluster's children.
    EXPECT_EQ(runList("WorldCluster c = " + handle(cluster, "WorldCluster") + ";\nint nodes[] = (" +
                      handle(reference, "Node") + ", 0, " + a +
                      ");\nc.createNodes(nodes); return c.getNumChilds();"),
              "int: 0");
    EXPECT_EQ(cluster->getNumNodes(), 1);
}

// The registry as scripts change it, against the editor's own list; a script-made node that
// the editor deletes reads as null and is not deleted again.
TEST_F(WorldFunctions, EditorRegistryFollowsItsList) {
    Editor &editor = engine.editor;
    // Asking clears the flag, so this call uses up a reload that was already pending. The rows
    // below then see just the change they made themselves.
    editor.needReload();
    Node *a = Node::getNode(ids[0]);
    Node *b = Node::getNode(ids[1]);
    a->setName("first");
    b->setName("second");
    std::string globals = "Node a = engine.world.getNode(" + std::to_string(ids[0]) +
                          ");\nNode b = engine.world.getNode(" + std::to_string(ids[1]) + ");\n";
    auto runEditor = [&](const std::string &body) { return run(*script, body, globals); };
    // Pointers are formatted with the engine's own String::format, so they are spelled as in the
    // logged message. A format with one %p leaves second unused.
    auto error = [](const char *format, const void *first, const void *second = nullptr) {
        return "error: " + std::string(String::format(format, first, second).get());
    };
    struct Case {
        const char *body;
        std::string expected;
        // The editor's nodes in order after the row has run, not before it.
        std::vector<Node *> list;
    };
    // The rows build on each other, so their order matters: a and b are added, swapped, then b is
    // released and a remains. In the findNode row "second" is at index 1 and "none" gives -1, so 1
    // x 10 - 1 = 9. Near the end one node plus a raised reload flag gives 2, and asking again
    // gives 0 because the first question cleared the flag.
    const Case cases[] = {
        {"return engine.editor.addNode(a) + engine.editor.addNode(b);", "int: 2", {a, b}},
        {"return engine.editor.addNode(a);",
         error("Editor::addNode(): %p node is already defined\n", a),
         {a, b}},
        {"return engine.editor.findNode(\"second\") * 10 + engine.editor.findNode(\"none\");",
         "int: 9",
         {a, b}},
        {"return engine.editor.getNodeName(0) + engine.editor.getNodeName(1);",
         "string: \"firstsecond\"",
         {a, b}},
        {"return engine.editor.getNodeByName(\"second\") == b;", "int: 1", {a, b}},
        {"return engine.editor.swapNodes(a, b) + engine.editor.isNode(a);", "int: 2", {b, a}},
        {"return engine.editor.getNode(0) == b;", "int: 1", {b, a}},
        {"return engine.editor.releaseNode(b);", "int: 1", {a}},
        {"return engine.editor.releaseNode(b);",
         error("Editor::releaseNode(): can't find %p node\n", b),
         {a}},
        {"return engine.editor.swapNodes(a, b);",
         error("Editor::swapNodes(): can't find %p and %p nodes\n", a, b),
         {a}},
        {"return engine.editor.getNumNodes() + engine.editor.needReload();", "int: 2", {a}},
        {"return engine.editor.needReload();", "int: 0", {a}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(runEditor(c.body), c.expected) << c.body;
        // A hard stop, because the loop below indexes the expected list up to the editor's count.
        ASSERT_EQ(editor.getNumNodes(), int(c.list.size())) << c.body;
        for (int i = 0; i < editor.getNumNodes(); i++)
            EXPECT_EQ(editor.getNode(i), c.list[size_t(i)]) << c.body << " " << i;
    }
    // removeNode() deletes the node as well, so the script's handle reads as null. releaseNode()
    // above just took b off the list, and b lived on.
    EXPECT_EQ(run(*script, "NodeDummy d = new NodeDummy(); engine.editor.addNode(d);\n"
                           "int removed = engine.editor.removeNode(d);\n"
                           "return string(removed) + is_base_class(\"Node\", d);"),
              "string: \"10\"");
    // The dummy is neither deleted nor removed, so the registry now holds two nodes: a and this
    // one.
    EXPECT_EQ(run(*script, "NodeDummy d = new NodeDummy(); engine.editor.addNode(d); return 1;"),
              "int: 1");
    int nodes = Node::getNumNodes();
    editor.clearWorld();
    // Exactly the two registered nodes go. The spacer b was released earlier and survives with the
    // rest of the scene.
    EXPECT_EQ(Node::getNumNodes(), nodes - 2);
    // The script constructed the dummy that the editor has just deleted. Clearing the script must
    // notice that, and the unchanged count shows that nothing more was deleted.
    script->clear();
    EXPECT_EQ(Node::getNumNodes(), nodes - 2);
}

TEST_F(WorldFunctions, EditorHoldsItsPlayerAndExportsAndLoadsMeshes) {
    // The player lives on the stack, so the editor may refer to it but must never delete it. The
    // clearWorld() at the end of the test makes the editor forget it before it goes out of scope.
    PlayerSpectator player;
    engine.editor.needReload();
    // The three digits are the player read back as the same handle, the flag that reload() raised,
    // and isLoaded() still 0, as the reload has been requested but has not taken place.
    EXPECT_EQ(run(*script, "engine.editor.reload(); Player p = class_cast(\"Player\", "
                           "engine.world.getNode(" +
                               std::to_string(player.getID()) +
                               "));\nengine.editor.setPlayer(p);\n"
                               "return string(engine.editor.getPlayer() == p) + "
                               "engine.editor.needReload() + engine.editor.isLoaded();"),
              "string: \"110\"");
    EXPECT_EQ(engine.editor.getPlayer(), &player);
    // The quad's mesh file, read back as a node the script owns once it appends it.
    EXPECT_EQ(run(*script, "int list[] = (0, engine.world.getNode(" + std::to_string(ids[5]) +
                               "));\n"
                               "int saved = engine.editor.saveMesh(\"bindings/mesh.mesh\", list);\n"
                               "Node n = engine.editor.loadMesh(\"bindings/mesh.mesh\");\n"
                               "string s = string(saved) + n.getTypeName() + "
                               "engine.editor.isNode(n);\n"
                               "n = class_append(n); delete n; return s;"),
              "string: \"1ObjectMesh0\"");
    // The file is read once more without the script or the editor, to check the geometry itself:
    // one surface, four corners and two triangles.
    Mesh mesh;
    ASSERT_EQ(mesh.load("bindings/mesh.mesh"), 1);
    ASSERT_EQ(mesh.getNumSurfaces(), 1);
    EXPECT_EQ(mesh.getSurface(0).num_vertex, 4);
    EXPECT_EQ(mesh.getSurface(0).num_indices, 6);
    engine.editor.clearWorld();
    EXPECT_EQ(engine.editor.getPlayer(), nullptr);
}

TEST_F(WorldFunctions, CheckedRowsRefuseBadArguments) {
    // One past the last valid index of the editor's list. It can be read once, ahead of the table,
    // because the rows that reach the editor are refused and leave its list as it was.
    std::string last = std::to_string(engine.editor.getNumNodes());
    // o: the quad at (0, 0, -3) as an Object, as the object queries hand it out.
    const std::string quad = "int l[0]; engine.world.getIntersectionObjects(vec3(0.0f, 0.0f, "
                             "-3.0f), 0.1f, l);\nObject o = l[0]; l.clear();\n";
    struct Case {
        std::string body;
        std::string expected;
    };
    // Indices are tried at -1 and at the count, the two nearest values outside the range.
    // Arguments are numbered from 1 in the messages, so the value after o, l and 8 is argument 4.
    // A deleted node and a 0 both count as NULL. The last row gets past the object and fails on
    // the array's content, a vec3 where an int is read.
    const Case cases[] = {
        {"engine.world.setDistance(as_float(2143289344)); return 0;",
         "error: World::setDistance(): argument 1 is not finite\n"},
        {"return engine.world.getUpdateNode(-1);", "error: World::getUpdateNode(): bad node -1\n"},
        {"return engine.world.getUpdateNode(engine.world.getNumUpdateNodes());",
         "error: World::getUpdateNode(): bad node " +
             std::to_string(engine.world->getNumUpdateNodes()) + "\n"},
        {"return engine.world.saveNode(\"bindings/x.node\", 0);",
         "error: World::saveNode(): node is NULL\n"},
        {"int l[0]; return engine.world.getIntersection(vec3(0.0f), vec3(rcp(0.0f)), 1, l);",
         "error: world_get_intersection(): argument 2 is not finite\n"},
        {"int l[0]; return engine.editor.getIntersection(vec3(-rcp(0.0f)), vec3(0.0f), l);",
         "error: editor_get_intersection(): argument 1 is not finite\n"},
        {"return engine.editor.getNode(" + last + ");",
         "error: Editor::getNode(): bad node " + last + "\n"},
        {"return engine.editor.getNodeName(-1);", "error: Editor::getNodeName(): bad node -1\n"},
        {"return engine.editor.addNode(0);", "error: Editor::addNode(): node is NULL\n"},
        {"NodeDummy d = new NodeDummy(); delete d; return engine.editor.swapNodes(d, d);",
         "error: Editor::swapNodes(): node is NULL\n"},
        {"return engine.editor.renderLightProb(0, 0.1f, 100.0f, 32);",
         "error: Editor::renderLightProb(): probe is NULL\n"},
        {"int l[0]; Image i = new Image();\n"
         "return engine.editor.renderLightMapDirect(0, l, 1, 64, 64, i);",
         "error: editor_render_light_map_direct(): object is NULL\n"},
        {quad + "return engine.editor.renderLightMapIndirect(o, l, 8, as_float(2143289344), "
                "64, 64, 0);",
         "error: editor_render_light_map_indirect(): argument 4 is not finite\n"},
        {quad + "l.append(\"a\"); l.append(vec3(1.0f)); Image i = new Image();\n"
                "return engine.editor.renderLightMapDirect(o, l, 1, 64, 64, i);",
         "error: Variable::getIntSafe(): can't convert vec3 to int\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(*script, c.body), c.expected) << c.body;
}

} // namespace
