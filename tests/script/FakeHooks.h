/* A stand-in interpreter for value tests: it knows a few script objects and bound engine objects
 * by id, counts the references values take on them, and answers operator functions through
 * std::function slots. While it exists it is the current VariableHooks.
 */

#pragma once

#include "script/Variable.h"
#include "script/VariableHooks.h"

#include <functional>
#include <map>
#include <string>
#include <tuple>

// Maps keyed by three ints stand in for the interpreter's tables: a test fills the object maps and
// operator slots, lets values work on them, then reads the counts and the list of calls.
// Construction installs the fake through setCurrent() and keeps the hooks it replaced, which the
// destructor puts back, so nested fakes must end in the reverse order of their making. The
// registry queries answer with zero, -1 or a thrown text, so only code that needs no class
// registry can run on it.
class FakeHooks : public VariableHooks {
public:
    using Ids = std::tuple<int, int, int>;
    using Operator = std::function<void(Variable &ret, const Variable &a, const Variable &b)>;

    FakeHooks() { previous = setCurrent(this); }
    ~FakeHooks() override { setCurrent(previous); }
    // A copy would put the previous hooks back a second time from its own destructor.
    FakeHooks(const FakeHooks &) = delete;
    FakeHooks &operator=(const FakeHooks &) = delete;

    // operator[] starts a missing key at zero, so one grab gives 1 and a release with no grab
    // before it gives -1, which a test can see.
    void grabUserObject(int c, int o, int s) override { userCounts[{c, o, s}]++; }
    void releaseUserObject(int c, int o, int s) override {
        // The throw comes before the count changes, so a failed release leaves the reference
        // counted.
        if (releaseError != nullptr) {
            throw releaseError;
        }
        userCounts[{c, o, s}]--;
    }
    void *getUserClassObject(int c, int o, int s) override { return find(userObjects, {c, o, s}); }
    StringStack<256> getUserClassName(int) override { return StringStack<256>("game::Ship"); }
    int isUserClassBase(int, const char *name) override {
        return std::string(name) == "game::Ship" || std::string(name) == "game::Base";
    }
    int hasUserClassOperator(int, int op) override { return operators.count(op) != 0; }
    void user_class_operator(Variable &ret, int, int op, const Variable &left,
                             const Variable &right) override {
        // The call is recorded before the lookup, so an operator with no slot still shows in
        // calls.
        calls.push_back(op);
        auto it = operators.find(op);
        if (it == operators.end()) {
            throw "FakeHooks: no operator\n";
        }
        it->second(ret, left, right);
    }
    void user_class_operator(Variable &ret, int, int op, const Variable &, const Variable &b,
                             const Variable &c) override {
        calls.push_back(op);
        operators.at(op)(ret, b, c);
    }

    void grabExternObject(int t, int o, int s) override { externCounts[{t, o, s}]++; }
    void releaseExternObject(int t, int o, int s) override { externCounts[{t, o, s}]--; }
    void *getExternObject(int t, int o, int s) override { return find(externObjects, {t, o, s}); }
    StringStack<256> getExternClassName(int) override { return StringStack<256>("Node"); }
    int isExternClassBase(int, const char *name) override { return std::string(name) == "Node"; }
    // The null test matters because constructed is null by default and would otherwise match a
    // null object.
    int isConstructedExternObject(void *object) override {
        return object != nullptr && object == constructed;
    }
    ExternClassBase *extern_class(int) const override { throw "FakeHooks: no registries\n"; }
    int getNumExternClasses() const override { return 0; }
    int findExternClass(const TypeInfo &) const override { return -1; }
    int getExternClassID(const char *) const override { return -1; }

    std::map<Ids, void *> userObjects;
    std::map<Ids, void *> externObjects;
    std::map<Ids, int> userCounts;
    std::map<Ids, int> externCounts;
    std::map<int, Operator> operators;
    std::vector<int> calls;
    void *constructed = nullptr;
    const char *releaseError = nullptr;

private:
    // Uses find() and not operator[], so asking for an unknown object adds no entry to the map.
    static void *find(const std::map<Ids, void *> &objects, const Ids &ids) {
        auto it = objects.find(ids);
        return it == objects.end() ? nullptr : it->second;
    }

    VariableHooks *previous;
};

// The text of a script error raised by f, or "" when it raised none.
template <class F>
std::string scriptErrorOf(F f) {
    // Script errors are thrown as const char *; an exception of another type passes through to the
    // test.
    try {
        f();
    } catch (const char *error) {
        return error;
    }
    return "";
}
