// The pattern that every exported family is built on, checked on a family of its own: a public
// class with the slots each object family has, an engine object that counts its instances, and
// singletons standing at two shutdown steps.

#include "api/GuiInterface.h"
#include "api/Handle.h"
#include "api/NodeInterface.h"
#include "api/PackageInterface.h"
#include "platform/Ffp.h"
#include "api/Singleton.h"
#include "engine/ExportHooks.h"

#include "Velorin/Ffp.h"
#include "Velorin/Gui.h"
#include "Velorin/ObjectMesh.h"
#include "gui/WidgetButton.h"
#include "objects/ObjectDummy.h"
#include "objects/ObjectMesh.h"
#include "objects/ObjectMeshSkinned.h"
#include "tests/support/FixedFontGui.h"
#include "world/NodeDummy.h"
#include "Velorin/Interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velorin {

class Probe {
public:
    virtual ~Probe() = default;
    virtual void releaseOwnership() = 0;
    virtual void grabOwnership() = 0;
    virtual int getValue() = 0;

protected:
    // Protected, so only Ptr, a friend, gets here from outside the class. The count is never
    // reset: tests note it at their start and compare the difference.
    static void release(Probe *probe) {
        released++;
        delete probe;
    }
    template <class>
    friend class Ptr;

public:
    static inline int released = 0;
};

} // namespace Velorin

namespace {

// Stands in for an engine object. alive rises in the constructor and falls in the destructor,
// which is how the tests learn whether letting a handle go also deleted the object behind it.
struct ProbeObject {
    explicit ProbeObject(int value) : value(value) { alive++; }
    ~ProbeObject() { alive--; }
    int value;
    static inline int alive = 0;
};

// The handle passes itself to its base as a template argument. Handle derives from Velorin::Probe
// and implements the ownership slots, so a family adds just its own calls, forwarded through
// internal.
class ProbeInterface : public Handle<ProbeInterface, Velorin::Probe, ProbeObject> {
public:
    int getValue() override { return internal->value; }
};

using ProbeHandle = Handle<ProbeInterface, Velorin::Probe, ProbeObject>;

// A family's release static, as the library exports it.
void releaseProbe(Velorin::Probe *probe) {
    // The virtual destructor lets this delete the whole handle through the public type. It
    // bypasses Probe::release, so Probe::released does not move.
    delete probe;
}

TEST(InterfaceHandles, TwoLookupsAreTwoHandlesOfOneObject) {
    ProbeObject object(7);
    Velorin::Probe *first = ProbeHandle::wrap(&object);
    Velorin::Probe *second = ProbeHandle::wrap(&object);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    // The two pointers differ, so comparing handles by address can't tell whether they mean one
    // object; same has to look at what they wrap.
    EXPECT_TRUE(ProbeHandle::same(*first, *second));
    EXPECT_EQ(ProbeHandle::get(first), &object);
    releaseProbe(first);
    EXPECT_EQ(second->getValue(), 7);
    releaseProbe(second);
    // Both handles are gone and the local object still lives: a wrapped object is not the handle's
    // to delete.
    EXPECT_EQ(ProbeObject::alive, 1);
    EXPECT_EQ(ProbeHandle::wrap(nullptr), nullptr);
    EXPECT_EQ(ProbeHandle::get(nullptr), nullptr);

    // The second object also holds 7, so same would wrongly answer true here if it compared values
    // instead of objects.
    ProbeObject other(7);
    Velorin::Probe *third = ProbeHandle::wrap(&other);
    Velorin::Probe *fourth = ProbeHandle::wrap(&object);
    EXPECT_FALSE(ProbeHandle::same(*third, *fourth));
    releaseProbe(third);
    releaseProbe(fourth);
}

// Whether releasing a handle deletes its engine object: the creator's handle does, a lookup's
// does not, and releaseOwnership and grabOwnership turn one into the other.
TEST(InterfaceHandles, OwnershipDecidesWhoDeletesTheObject) {
    // change is the ownership call made before the release, or null for none; alive_after is the
    // number of engine objects left once the handle is gone.
    struct Case {
        const char *name;
        bool created;
        void (Velorin::Probe::*change)();
        int alive_after;
    };
    const Case cases[] = {
        {"created", true, nullptr, 0},
        {"looked up", false, nullptr, 1},
        {"created, ownership released", true, &Velorin::Probe::releaseOwnership, 1},
        {"looked up, ownership grabbed", false, &Velorin::Probe::grabOwnership, 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ProbeObject *object = test.created ? nullptr : new ProbeObject(3);
        Velorin::Probe *handle = test.created ? ProbeHandle::create(3) : ProbeHandle::wrap(object);
        // For a created handle this is the first sight of its object; for a wrapped one it gives
        // back the same pointer. The steps below can then treat both alike.
        object = ProbeHandle::get(handle);
        ASSERT_EQ(ProbeObject::alive, 1);
        if (test.change)
            (handle->*test.change)();
        releaseProbe(handle);
        EXPECT_EQ(ProbeObject::alive, test.alive_after);
        // An object that outlived its handle is deleted here, so the next case starts from zero
        // and its check for exactly one living object holds.
        if (ProbeObject::alive)
            delete object;
    }
}

// Null pointers are built, copied, assigned and destroyed; a count of 0 and an unchanged released
// show that none of these steps reaches Probe::release.
TEST(InterfacePtr, NullHoldsNoCount) {
    int released = Velorin::Probe::released;
    {
        Velorin::Ptr<Velorin::Probe> empty;
        Velorin::Ptr<Velorin::Probe> null(nullptr);
        Velorin::Ptr<Velorin::Probe> copy(null);
        copy = empty;
        EXPECT_EQ(null.getCount(), 0);
        EXPECT_EQ(copy.getCount(), 0);
        EXPECT_TRUE(copy.isNull());
    }
    EXPECT_EQ(Velorin::Probe::released, released);
}

TEST(InterfacePtr, CopiesShareOneCountAndReleaseOnce) {
    int released = Velorin::Probe::released;
    {
        Velorin::Ptr<Velorin::Probe> first(ProbeHandle::create(5));
        Velorin::Ptr<Velorin::Probe> second(first);
        Velorin::Ptr<Velorin::Probe> third;
        third = second;
        EXPECT_EQ(first.getCount(), 3);
        EXPECT_EQ(third->getValue(), 5);
        // Self-assignment must leave the count at 3: clearing first then gives the 2 checked
        // below, held by second and third.
        third = third;
        first.clear();
        EXPECT_TRUE(first.isNull());
        EXPECT_EQ(second.getCount(), 2);
        // second moves to a new object while third still holds the one with value 5, so nothing is
        // released and two objects live. At the end of the block each loses its last pointer,
        // hence released + 2.
        second = Velorin::Ptr<Velorin::Probe>(ProbeHandle::create(6));
        EXPECT_EQ(Velorin::Probe::released, released);
        EXPECT_EQ(ProbeObject::alive, 2);
    }
    EXPECT_EQ(Velorin::Probe::released, released + 2);
    EXPECT_EQ(ProbeObject::alive, 0);
}

// Written by the singletons' destructors, because after the stop no object is left to ask about
// the order.
std::vector<std::string> deleted;

// Each step gives a separate class, with an instance and a made counter of its own.
template <ShutdownStep STEP>
class ProbeSingleton : public Singleton<ProbeSingleton<STEP>, STEP> {
public:
    ProbeSingleton() { made++; }
    ~ProbeSingleton() { deleted.push_back(STEP == ShutdownStep::GAME ? "game" : "console"); }
    static inline int made = 0;
};

using ProbeGame = ProbeSingleton<ShutdownStep::GAME>;
using ProbeConsole = ProbeSingleton<ShutdownStep::CONSOLE>;

// The engine's stop hook deletes the singletons in the order of their steps, whatever the order
// they were made in; a get afterwards builds a new object.
TEST(InterfaceSingletons, ShutdownDeletesThemInStepOrder) {
    EXPECT_EQ(export_hooks.stop, &InterfaceShutdown::run);
    // The console is made first on purpose: its step comes later, so deletion in order of creation
    // would give console, game and fail the check below.
    ProbeConsole *console = ProbeConsole::get();
    ProbeGame *game = ProbeGame::get();
    EXPECT_EQ(ProbeConsole::get(), console);
    EXPECT_EQ(ProbeGame::get(), game);
    EXPECT_EQ(ProbeGame::made, 1);

    deleted.clear();
    export_hooks.stop();
    EXPECT_EQ(deleted, (std::vector<std::string>{"game", "console"}));
    // getInstance only looks, whereas get builds a missing object; testing with get would hide
    // whether the stop had cleared the pointer.
    EXPECT_EQ(ProbeGame::getInstance(), nullptr);
    EXPECT_EQ(ProbeConsole::getInstance(), nullptr);

    // A second stop finds neither probe, so the list stays at two names. The get after it raises
    // made from 1 to 2, which proves a new object.
    export_hooks.stop();
    EXPECT_EQ(deleted.size(), 2u);
    ProbeGame::get();
    EXPECT_EQ(ProbeGame::made, 2);
    // Deleting the object directly must also clear the stored instance, or a later get would hand
    // out a dangling pointer.
    delete ProbeGame::getInstance();
    EXPECT_EQ(ProbeGame::getInstance(), nullptr);
}

} // namespace

namespace {

class ProbePackage : public Velorin::Package {
public:
    ~ProbePackage() override { gone = true; }
    int getNumFiles() override { return 2; }
    const char *getFileName(int num) override { return num ? "b.txt" : "a.txt"; }
    // Gives the name's length as the size, even for a refused file: "a.txt" yields 5 and 1,
    // "b.txt" yields 5 and 0. The two outputs can so be checked separately.
    int selectFile(const char *name, int &size) override {
        size = int(std::string(name).size());
        return name[0] == 'a';
    }
    // Writes a single byte whatever the size, so the buffer must hold at least one; the returned
    // size shows that the argument arrived unchanged.
    int readFile(unsigned char *data, int size) override {
        data[0] = 'x';
        return size;
    }
    bool gone = false;
};

// The engine's view of an application's package: reads forwarded unchanged, writes refused,
// and the application's object left alive when the engine deletes the wrapper.
TEST(InterfacePackages, TheWrapperReadsAndNeverWritesOrDeletes) {
    ProbePackage package;
    ::Package *wrapper = new Velorin::PackageInterface(&package);
    EXPECT_EQ(wrapper->getNumFiles(), 2);
    EXPECT_STREQ(wrapper->getFileName(1), "b.txt");
    int size = 0;
    EXPECT_EQ(wrapper->selectFile("a.txt", size), 1);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(wrapper->selectFile("b.txt", size), 0);
    unsigned char byte = 0;
    EXPECT_EQ(wrapper->readFile(&byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    const unsigned char text[] = "new";
    EXPECT_EQ(wrapper->writeFile("a.txt", text, 3), 0);
    delete wrapper;
    EXPECT_FALSE(package.gone);
}

} // namespace

namespace {

// A back end's layer that keeps what it is asked to draw.
class RecordingFfp : public ::Ffp {
public:
    // Mode 0 counts as enabled; only the -1 set by disable, also the starting value, means off.
    int isEnabled() const override { return mode >= 0; }
    void enable(int m) override { mode = m; }
    void disable() override { mode = -1; }
    // Packs both numbers into one: 800 and 600 give 8000600. This is unambiguous for heights below
    // 10000.
    void setOrtho(int width, int height) override { ortho = width * 10000 + height; }
    void setTransform(const mat4 &m) override { transform = m; }
    void getTransform(mat4 &m) const override { m = transform; }
    void renderLines(const Vertex *vertices, int num_vertices, const unsigned short *indices,
                     int num_indices) override {
        record(vertices, num_vertices, indices, num_indices);
    }
    void renderTriangles(const Vertex *vertices, int num_vertices, const unsigned short *indices,
                         int num_indices) override {
        record(vertices, num_vertices, indices, num_indices);
    }
    void renderScreen() override {}

    int mode = -1, ortho = 0;
    mat4 transform;
    std::vector<int> indices;
    std::vector<Vertex> vertices;

private:
    // Copies the arrays, so a test can compare them after the call has returned. Each batch
    // replaces the one before, lines and triangles alike.
    void record(const Vertex *v, int num_vertices, const unsigned short *i, int num_indices) {
        vertices.assign(v, v + num_vertices);
        indices.assign(i, i + num_indices);
    }
};

// The exported layer over the back end's: the index helpers number from the current vertex
// count, colours pack as R, G, B, A bytes, and the transform crosses both ways.
TEST(InterfaceFfp, BatchesReachTheBackEndsLayer) {
    // No line hands layer to ffp: the test relies on its construction making it the layer that the
    // exported object reaches, so it must exist before the calls below.
    RecordingFfp layer;
    Velorin::Ffp *ffp = Velorin::Ffp::get();
    ffp->enable(3);
    EXPECT_EQ(layer.mode, 3);
    ffp->setOrtho(800, 600);
    EXPECT_EQ(layer.ortho, 8000600);
    Velorin::mat4 moved = Velorin::translate(Velorin::vec3(1, 2, 3)), back;
    ffp->setTransform(moved);
    ffp->getTransform(back);
    EXPECT_TRUE(back == moved);

    struct Case {
        const char *name;
        void (*add)(Velorin::Ffp *ffp);
        int vertices_first;
        std::vector<int> indices;
    };
    // With four vertices already added, one quad gives 0, 1, 2, 2, 3, 0 shifted by 4. addIndex is
    // the exception: 7 and 0 arrive as given although eight vertices exist.
    const Case cases[] = {
        {"quads", [](Velorin::Ffp *f) { f->addQuadIndices(2); }, 0,
         {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}},
        {"quads after four vertices", [](Velorin::Ffp *f) { f->addQuadIndices(1); }, 4,
         {4, 5, 6, 6, 7, 4}},
        {"triangles", [](Velorin::Ffp *f) { f->addTriangleIndices(2); }, 1, {1, 2, 3, 4, 5, 6}},
        {"lines", [](Velorin::Ffp *f) { f->addLineIndices(2); }, 2, {2, 3, 4, 5}},
        {"single", [](Velorin::Ffp *f) { f->addIndex(7); f->addIndex(0); }, 8, {7, 0}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ffp->beginTriangles();
        for (int i = 0; i < test.vertices_first; i++)
            ffp->addVertex(float(i), 0.0f, 0.0f);
        test.add(ffp);
        EXPECT_EQ(ffp->getNumIndices(), int(test.indices.size()));
        // Indices may come before their vertices. Filling up to eight gives every index in the
        // table, 7 at most, a vertex to point at.
        while (ffp->getNumVertices() < 8)
            ffp->addVertex(0.0f, 0.0f, 0.0f);
        ffp->endTriangles();
        EXPECT_EQ(layer.indices, test.indices);
    }

    ffp->beginLines();
    ffp->addLineIndices(1);
    ffp->addVertex(1.0f, 2.0f, 3.0f);
    // The setters change the vertex added last, not the next one: this colour belongs to vertex 0.
    // The word is read as alpha, red, green, blue from the top byte and stored as 10, 20, 30, FF.
    ffp->setColor(0xFF102030u);
    ffp->addVertex(4.0f, 5.0f, 6.0f);
    ffp->setTexCoord(0.5f, 0.25f, 0.0f, 1.0f);
    // Float channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and is stored as 127,
    // 0.25 gives 63.75 and is stored as 63.
    ffp->setColor(1.0f, 0.5f, 0.0f, 0.25f);
    ffp->endLines();
    ASSERT_EQ(layer.vertices.size(), 2u);
    const unsigned char *c0 = layer.vertices[0].color, *c1 = layer.vertices[1].color;
    EXPECT_EQ(std::vector<int>(c0, c0 + 4), (std::vector<int>{0x10, 0x20, 0x30, 0xFF}));
    EXPECT_EQ(std::vector<int>(c1, c1 + 4), (std::vector<int>{255, 127, 0, 63}));
    EXPECT_EQ(layer.vertices[1].texcoord[1], 0.25f);
    EXPECT_EQ(layer.vertices[0].position[2], 3.0f);
    ffp->disable();
    EXPECT_EQ(layer.mode, -1);
}

// The conversions check the node's type: an object handle over any object, a mesh handle only
// over a mesh object; each new handle leaves the node to its owner.
TEST(InterfaceNodes, ConversionsCheckTheNodesType) {
    NodeDummy dummy;
    ObjectDummy object;
    ::ObjectMesh mesh;
    ObjectMeshSkinned skinned;
    // The skinned mesh converts to an object handle but not to a mesh handle, so the mesh check
    // goes by the exact kind of node, not by being some sort of mesh.
    const struct {
        const char *what;
        ::Node *node;
        bool object, mesh;
    } cases[] = {
        {"NodeDummy", &dummy, false, false},
        {"ObjectDummy", &object, true, false},
        {"ObjectMesh", &mesh, true, true},
        {"ObjectMeshSkinned", &skinned, true, false},
    };
    // Taken after the four local nodes exist; the same number after the loop shows that no handle
    // deleted one of them.
    int nodes = ::Node::getNumNodes();
    for (const auto &c : cases) {
        Velorin::Node *handle = Velorin::NodeInterface::wrapNode(c.node);
        Velorin::Object *as_object = Velorin::Object::create_object(handle);
        Velorin::ObjectMesh *as_mesh = Velorin::ObjectMesh::create_object(handle);
        EXPECT_EQ(as_object != nullptr, c.object) << c.what;
        EXPECT_EQ(as_mesh != nullptr, c.mesh) << c.what;
        if (as_object)
            EXPECT_EQ(as_object->getInternal(), c.node) << c.what;
        // In the rows where a conversion is refused, these calls pass null, so release has to
        // accept it.
        Velorin::Object::release(as_object);
        Velorin::ObjectMesh::release(as_mesh);
        Velorin::Node::release(handle);
    }
    EXPECT_EQ(::Node::getNumNodes(), nodes);
    // An owning handle deletes its node, once.
    auto *owned = new NodeDummy();
    Velorin::Node *handle = Velorin::NodeInterface::wrapNode(owned);
    handle->grabOwnership();
    Velorin::Node::release(handle);
    EXPECT_EQ(::Node::getNumNodes(), nodes);
}

// One input focus for every GUI: only the GUI whose widget holds it has it, and only that GUI
// can take it away.
TEST(InterfaceGui, TheFocusBelongsToTheGuiOfItsWidget) {
    FixedFontGui first_gui, second_gui;
    WidgetButton button(&first_gui, "focus");
    first_gui.addChild(&button);
    Velorin::Gui *first = Velorin::GuiInterface::wrap(&first_gui);
    Velorin::Gui *second = Velorin::GuiInterface::wrap(&second_gui);
    EXPECT_EQ(first->hasFocus(), 0);
    ::Gui::setFocus(&button);
    EXPECT_EQ(first->hasFocus(), 1);
    EXPECT_EQ(second->hasFocus(), 0);
    // The button sits in the first GUI, so this call must change nothing; the next line checks the
    // global focus itself, not just a handle's answer.
    second->removeFocus();
    EXPECT_EQ(::Gui::getFocus(), &button);
    first->removeFocus();
    EXPECT_EQ(::Gui::getFocus(), nullptr);
    EXPECT_EQ(first->hasFocus(), 0);
    // button is declared after first_gui and so is destroyed before it; taking it out here keeps
    // the GUI from holding a child that is gone.
    first_gui.removeChild(&button);
    Velorin::Gui::release(second);
    Velorin::Gui::release(first);
}

} // namespace
