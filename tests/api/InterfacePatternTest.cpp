// The pattern that every exported family is built on, checked on a family of its own: a public
// class with the slots each object family has, an engine object that counts its instances, and
// singletons standing at two shutdown steps.

#include "api/Handle.h"
#include "api/Singleton.h"
#include "engine/ExportHooks.h"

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

struct ProbeObject {
    explicit ProbeObject(int value) : value(value) { alive++; }
    ~ProbeObject() { alive--; }
    int value;
    static inline int alive = 0;
};

class ProbeInterface : public Handle<ProbeInterface, Velorin::Probe, ProbeObject> {
public:
    int getValue() override { return internal->value; }
};

using ProbeHandle = Handle<ProbeInterface, Velorin::Probe, ProbeObject>;

// A family's release static, as the library exports it.
void releaseProbe(Velorin::Probe *probe) {
    delete probe;
}

TEST(InterfaceHandles, TwoLookupsAreTwoHandlesOfOneObject) {
    ProbeObject object(7);
    Velorin::Probe *first = ProbeHandle::wrap(&object);
    Velorin::Probe *second = ProbeHandle::wrap(&object);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(ProbeHandle::same(*first, *second));
    EXPECT_EQ(ProbeHandle::get(first), &object);
    releaseProbe(first);
    EXPECT_EQ(second->getValue(), 7);
    releaseProbe(second);
    EXPECT_EQ(ProbeObject::alive, 1);
    EXPECT_EQ(ProbeHandle::wrap(nullptr), nullptr);
    EXPECT_EQ(ProbeHandle::get(nullptr), nullptr);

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
        object = ProbeHandle::get(handle);
        ASSERT_EQ(ProbeObject::alive, 1);
        if (test.change)
            (handle->*test.change)();
        releaseProbe(handle);
        EXPECT_EQ(ProbeObject::alive, test.alive_after);
        if (ProbeObject::alive)
            delete object;
    }
}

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
        third = third;
        first.clear();
        EXPECT_TRUE(first.isNull());
        EXPECT_EQ(second.getCount(), 2);
        second = Velorin::Ptr<Velorin::Probe>(ProbeHandle::create(6));
        EXPECT_EQ(Velorin::Probe::released, released);
        EXPECT_EQ(ProbeObject::alive, 2);
    }
    EXPECT_EQ(Velorin::Probe::released, released + 2);
    EXPECT_EQ(ProbeObject::alive, 0);
}

std::vector<std::string> deleted;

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
    ProbeConsole *console = ProbeConsole::get();
    ProbeGame *game = ProbeGame::get();
    EXPECT_EQ(ProbeConsole::get(), console);
    EXPECT_EQ(ProbeGame::get(), game);
    EXPECT_EQ(ProbeGame::made, 1);

    deleted.clear();
    export_hooks.stop();
    EXPECT_EQ(deleted, (std::vector<std::string>{"game", "console"}));
    EXPECT_EQ(ProbeGame::getInstance(), nullptr);
    EXPECT_EQ(ProbeConsole::getInstance(), nullptr);

    export_hooks.stop();
    EXPECT_EQ(deleted.size(), 2u);
    ProbeGame::get();
    EXPECT_EQ(ProbeGame::made, 2);
    delete ProbeGame::getInstance();
    EXPECT_EQ(ProbeGame::getInstance(), nullptr);
}

} // namespace
