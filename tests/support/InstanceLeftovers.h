/* InstanceLeftovers: a check that every test deletes the engine objects it made.
 *
 * Nodes, bodies, shapes, joints, controls and routes enter their family's registry (Instance)
 * when they are made, and the registry outlives every test. An object that a test forgets is
 * therefore still reachable, so the leak checker never reports it, and it lives on into the
 * tests after it: a collider in every later spatial index, a body in every later island, a
 * solver state holding its pool's chunks. The careless test passes; a later one fails, in an
 * order that only a shuffled run meets.
 *
 * The listener counts each family's live objects before and after every test (fixture made
 * and destroyed in between) and fails the test whose count changed, naming the family.
 *
 * Rules of use:
 * - One file of a test program installs it, once, for the families the program makes:
 *   `const int checked = InstanceLeftovers<Node, Body>::install({"nodes", "bodies"});`
 * - Objects that a suite shares among its cases are made in SetUpTestSuite and deleted in
 *   TearDownTestSuite, outside the count; an engine singleton that keeps objects for the life
 *   of the process makes them before the first test or is left out of the families.
 */

#pragma once

#include "corelib/Instance.h"

#include <gtest/gtest.h>

#include <array>

template <class... Families>
class InstanceLeftovers : public testing::EmptyTestEventListener {
public:
    static constexpr size_t NUM_FAMILIES = sizeof...(Families);
    using Counts = std::array<int, NUM_FAMILIES>;

    static int install(const std::array<const char *, NUM_FAMILIES> &names) {
        testing::UnitTest::GetInstance()->listeners().Append(new InstanceLeftovers(names));
        return 1;
    }

    void OnTestStart(const testing::TestInfo &) override { before = counts(); }

    // Listeners hear the end of a test in the reverse order of their installation, so this
    // failure still belongs to the test and comes before the printer's verdict.
    void OnTestEnd(const testing::TestInfo &) override {
        const Counts after = counts();
        for (size_t i = 0; i < NUM_FAMILIES; i++) {
            if (after[i] != before[i])
                ADD_FAILURE() << "the test leaves " << after[i] - before[i] << " " << names[i]
                              << " behind (" << before[i] << " lived before it, " << after[i]
                              << " after)";
        }
    }

private:
    explicit InstanceLeftovers(const std::array<const char *, NUM_FAMILIES> &names)
        : names(names) {}

    static Counts counts() { return {Instance<Families>::getNumInstances()...}; }

    std::array<const char *, NUM_FAMILIES> names;
    Counts before = {};
};
