// The pool behind the exported script values: blocks come from chunks of 128, freed blocks are
// reused, the last value frees every chunk, and values made and dropped on eight threads at once
// leave the pool empty (the tsan preset watches the lock).

#include "api/VariablePool.h"
#include "api/VariableValue.h"

#include "Velorin/Variable.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(InterfaceValuePool, TheLastValueFreesEveryChunk) {
    Velorin::VariablePool &pool = Velorin::variablePool();
    int base_blocks = pool.getNumBlocks();
    ASSERT_EQ(base_blocks, 0) << "values left by an earlier case";
    {
        std::vector<Velorin::Variable> values(300);
        EXPECT_EQ(pool.getNumBlocks(), 300);
        EXPECT_EQ(pool.getNumChunks(), 3);
        // Every second value goes, in a scattered order, and comes back without a new chunk.
        for (size_t i = 0; i < values.size(); i += 2)
            values[i].setString("a text kept out of line by the engine's value");
        std::vector<Velorin::Variable *> more;
        for (int i = 0; i < 200; i++)
            more.push_back(new Velorin::Variable(i));
        EXPECT_EQ(pool.getNumChunks(), 4);
        for (int i = 199; i >= 0; i -= 3)
            delete more[i];
        for (int i = 0; i < 200; i++) {
            if ((199 - i) % 3 != 0)
                delete more[i];
        }
        EXPECT_EQ(pool.getNumBlocks(), 300);
        for (int i = 0; i < 100; i++)
            more[i] = new Velorin::Variable(i);
        EXPECT_EQ(pool.getNumChunks(), 4);
        for (int i = 0; i < 100; i++) {
            EXPECT_EQ(more[i]->getInt(), i);
            delete more[i];
        }
    }
    EXPECT_EQ(pool.getNumBlocks(), 0);
    EXPECT_EQ(pool.getNumChunks(), 0);
}

TEST(InterfaceValuePool, EightThreadsShareThePool) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([t, &wrong] {
            std::vector<Velorin::Variable *> values;
            for (int round = 0; round < 40; round++) {
                for (int i = 0; i < 50; i++)
                    values.push_back(round % 2 ? new Velorin::Variable(t * 1000 + i)
                                               : new Velorin::Variable(std::to_string(i).c_str()));
                for (int i = 0; i < 50; i++) {
                    Velorin::Variable *v = values.back();
                    values.pop_back();
                    int expected = round % 2 ? t * 1000 + 49 - i : int(std::to_string(49 - i).size());
                    if (v->getInt() != expected)
                        wrong[t]++;
                    delete v;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
    EXPECT_EQ(Velorin::variablePool().getNumChunks(), 0);
}

} // namespace
