// The destroyed-object registry: a listener hears the watched objects of every class that scripts
// can hold when they die, whoever deletes them (Xml children freed by their parent included), and
// nothing of the objects nobody watches; watches pair exactly.

#include "corelib/DestroyListeners.h"

#include "corelib/Buffer.h"
#include "corelib/Dir.h"
#include "corelib/File.h"
#include "corelib/RegExp.h"
#include "corelib/Socket.h"
#include "corelib/Xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Watches objects, destroys them in different ways and checks which addresses the registry
// reports. The fixture registers hear, which appends to this vector, and expectHeard wraps one
// destruction in a watch and unwatch pair. The registry and the vector are shared by the whole
// process, so SetUp clears the vector and tests take out the listeners they add.
std::vector<const void *> heard;

void hear(const void *object) {
    heard.push_back(object);
}

// Listeners that differ in what they do, so that no two share an address.
int ignored[DestroyListeners::MAX_LISTENERS];

template <int N>
void ignore(const void *) {
    // Indexing by N gives each instantiation a different body. Functions with one address would
    // count as the same listener and would not fill separate places.
    ignored[N]++;
}

class DestroyListenersTest : public testing::Test {
protected:
    void SetUp() override {
        heard.clear();
        ASSERT_EQ(DestroyListeners::add(&hear), 1);
    }
    // Also runs after a test that has already removed hear, so a second removal has to be
    // harmless.
    void TearDown() override { DestroyListeners::remove(&hear); }

    // The object dies while watched: the listener hears it exactly once.
    static void expectHeard(const void *object, const std::function<void()> &destroy) {
        // The allocator may reuse an address, so an entry left from an earlier object could be
        // counted for this one.
        heard.clear();
        DestroyListeners::watch(object);
        destroy();
        // The watch belongs to the address and outlives the object, so it is ended after the
        // destruction. The dead object is not touched.
        DestroyListeners::unwatch(object);
        // Counting this address catches a double report and ignores other objects that die along
        // with it.
        EXPECT_EQ(std::count(heard.begin(), heard.end(), object), 1);
    }
};

TEST_F(DestroyListenersTest, EveryClassThatScriptsHoldTellsOfItsDeath) {
    Buffer *buffer = new Buffer();
    expectHeard(buffer, [&] { delete buffer; });
    File *file = new File();
    expectHeard(file, [&] { delete file; });
    Socket *socket = new Socket(Socket::SOCKET_DGRAM);
    expectHeard(socket, [&] { delete socket; });
    Dir *dir = new Dir();
    expectHeard(dir, [&] { delete dir; });
    RegExp *regexp = new RegExp();
    expectHeard(regexp, [&] { delete regexp; });
    Xml *root = new Xml("root");
    expectHeard(root, [&] { delete root; });
}

TEST_F(DestroyListenersTest, XmlChildrenTellWhenTheirParentFreesThem) {
    Xml root("root");
    Xml *child = root.addChild("child");
    Xml *grandchild = child->addChild("grandchild");
    // Two levels down: clearing root frees child, which in turn frees the watched grandchild.
    expectHeard(grandchild, [&] { root.clear(); });
    Xml *again = new Xml("again");
    Xml *kid = again->addChild("kid");
    expectHeard(kid, [&] { delete again; });
    // Here the parser creates the nodes, not addChild() called by the test.
    Xml parsed;
    ASSERT_EQ(parsed.parse("<a><b/></a>"), 1);
    Xml *b = parsed.getChild(0);
    expectHeard(b, [&] { parsed.clear(); });
}

TEST_F(DestroyListenersTest, OnlyWatchedObjectsAreHeard) {
    Buffer *unwatched = new Buffer();
    delete unwatched;
    Buffer *watched = new Buffer();
    DestroyListeners::watch(watched);
    DestroyListeners::watch(watched);
    DestroyListeners::unwatch(watched);
    // Watches are counted: two calls to watch and one to unwatch leave the object watched, and the
    // second unwatch ends it.
    EXPECT_EQ(DestroyListeners::isWatched(watched), 1);
    DestroyListeners::unwatch(watched);
    EXPECT_EQ(DestroyListeners::isWatched(watched), 0);
    delete watched;
    EXPECT_TRUE(heard.empty());
}

TEST_F(DestroyListenersTest, ListenersComeOnceAndGo) {
    // Adding a listener again succeeds without a second entry; otherwise expectHeard below would
    // count two reports.
    EXPECT_EQ(DestroyListeners::add(&hear), 1);
    Buffer *buffer = new Buffer();
    expectHeard(buffer, [&] { delete buffer; });
    DestroyListeners::remove(&hear);
    Buffer *silent = new Buffer();
    DestroyListeners::watch(silent);
    delete silent;
    DestroyListeners::unwatch(silent);
    // The one entry is buffer, left by expectHeard; silent died while watched but after hear was
    // removed.
    EXPECT_EQ(heard.size(), 1u);
}

// Listeners 0 .. MAX_LISTENERS - 1, all different.
template <size_t... N>
std::vector<DestroyListeners::Listener> ignoring(std::index_sequence<N...>) {
    // Expands to &ignore<0>, &ignore<1> and so on, one function for each index.
    return {&ignore<N>...};
}

TEST_F(DestroyListenersTest, AFullRegistryRefusesAListener) {
    std::vector<DestroyListeners::Listener> others =
        ignoring(std::make_index_sequence<DestroyListeners::MAX_LISTENERS>());
    const DestroyListeners::Listener last = others.back();
    // Leaves MAX_LISTENERS - 1 functions, which together with hear fill the registry exactly. With
    // a limit of 8, that would be 7 plus 1.
    others.pop_back();
    // The fixture's listener takes the remaining place.
    for (DestroyListeners::Listener listener : others)
        EXPECT_EQ(DestroyListeners::add(listener), 1);
    EXPECT_EQ(DestroyListeners::add(last), 0);
    // Freeing any one place is enough for the refused listener to be accepted.
    DestroyListeners::remove(others[3]);
    EXPECT_EQ(DestroyListeners::add(last), 1);
    // Empties the places for later tests; others[3] is already gone and is removed a second time
    // here.
    for (DestroyListeners::Listener listener : others)
        DestroyListeners::remove(listener);
    DestroyListeners::remove(last);
}

} // namespace
