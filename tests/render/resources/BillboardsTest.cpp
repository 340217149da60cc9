/*
 * Checks the part of Billboards that needs no graphics device: defaults, bounds, the dirty flag,
 * vertex bytes, depth order and saved states. A subclass plays the back end and keeps the vertices
 * and indices it builds in plain vectors, where the cases can read them. Small helpers build
 * vertices, save or restore state as byte vectors, and turn indices back into billboard numbers.
 * Expected values come from constants worked out by hand, from std::sort, or from a Python script
 * that reads the vertex bytes on its own.
 */
#include "render/resources/Billboards.h"

#include "corelib/Buffer.h"
#include "tests/render/resources/ResourceTestUtil.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace {

using Vertex = Billboards::Vertex;

class CpuBillboards : public Billboards {
public:
    void destroy() override {}
    // What a back end does: rebuild the vertices when dirty, order the indices, draw.
    int render(const vec3 &camera) override {
        // Only this step clears the flag, so a second render with no change in between keeps the
        // vertices already built.
        if (dirty) {
            vertices.resize(4 * size_t(getNumBillboards()));
            create_vertices(vertices.data());
            dirty = 0;
        }
        // The size follows the number of billboards on each call, but the indices are filled only
        // under depth sort. A case that reads them must call setDepthSort(1) first.
        indices.resize(6 * size_t(getNumBillboards()));
        if (depth_sort)
            create_indices(indices.data(), camera);
        // Each billboard is a quad of two triangles, so two billboards return 4.
        return 2 * getNumBillboards();
    }
    int isDirty() const { return dirty; }

    std::vector<Vertex> vertices;
    std::vector<unsigned short> indices;
};

// Builds the vertices without render, so the dirty flag is neither consulted nor cleared. Four
// vertices belong to each billboard, in billboard order.
std::vector<Vertex> vertices(const Billboards &b) {
    std::vector<Vertex> v(4 * size_t(b.getNumBillboards()));
    b.create_vertices(v.data());
    return v;
}

// The bytes also serve as a fingerprint: cases compare two saves to tell whether two sets are
// equal or one set has stayed the same.
std::vector<unsigned char> save(const Billboards &b) {
    Buffer buffer;
    EXPECT_EQ(b.saveState(buffer), 1);
    return std::vector<unsigned char>(buffer.getData(), buffer.getData() + buffer.getSize());
}

// Feeds only the first size bytes to restoreState, which lets a case cut a state short at any
// point; size must not exceed bytes.size(). The seek back to 0 makes reading start at the first
// byte written.
int restore(Billboards &b, const std::vector<unsigned char> &bytes, size_t size) {
    Buffer buffer;
    buffer.write(bytes.data(), 1, size);
    buffer.seekSet(0);
    return b.restoreState(buffer);
}

TEST(Billboards, NewBillboardDefaults) {
    CpuBillboards b;
    EXPECT_EQ(b.getDepthSort(), 0);
    EXPECT_FALSE(b.getBoundBox().isValid());
    EXPECT_FALSE(b.getBoundSphere().isValid());
    EXPECT_EQ(b.addBillboard(2.0f, 3.0f), 0);
    EXPECT_EQ(b.addBillboard(1.0f, 1.0f), 1);
    EXPECT_TRUE(compare(b.getPosition(0), vec3()));
    EXPECT_TRUE(compare(b.getTexCoord(0), vec4(1.0f, 1.0f, 0.0f, 0.0f)));
    EXPECT_EQ(b.getWidth(0), 2.0f);
    EXPECT_EQ(b.getHeight(0), 3.0f);
    EXPECT_EQ(b.getAngle(0), 0.0f);
    EXPECT_FALSE(b.getBoundBox().isValid()) << "adding does not recompute the bounds";
    // Drawn at once: at the origin with its size and the whole texture.
    EXPECT_EQ(b.render(vec3()), 4);
    const Vertex &v = b.vertices[0];
    EXPECT_EQ(v.xyz[0], 0.0f);
    EXPECT_EQ(v.width, 2.0f);
    EXPECT_EQ(v.height, 3.0f);
}

// A billboard of 2 x 1 at the origin may turn any way within half the diagonal of a 2 x 2
// square.
TEST(Billboards, BoundsCoverTheTurningSquare) {
    CpuBillboards b;
    b.addBillboard(2.0f, 1.0f);
    b.setPosition(0, vec3());
    // The longer side counts: 2 x 1 is treated as a 2 x 2 square, whose half diagonal is 2 *
    // 1.4142135 / 2 = 1.4142135.
    const float r = 1.4142135f;
    EXPECT_TRUE(b.getBoundBox().compare(BoundBox(vec3(-r), vec3(r))));
    EXPECT_TRUE(b.getBoundSphere().compare(BoundSphere(b.getBoundBox())));
    // The longer side is now 4, so the reach is 2r, about 2.83. Around x = 10 that spans 7.17 to
    // 12.83, so the joint box still takes its lower x, -r, from the first billboard.
    b.addBillboard(1.0f, 4.0f);
    b.setPosition(1, vec3(10.0f, 0.0f, 0.0f));
    EXPECT_TRUE(b.getBoundBox().compare(
        BoundBox(vec3(-r, -2.0f * r, -2.0f * r), vec3(10.0f + 2.0f * r, 2.0f * r, 2.0f * r))));
    // The lower x must move up from -1.41 to 7.17, which shows that removal computes the bounds
    // afresh; a box that only grows would fail here.
    b.removeBillboard(0);
    EXPECT_EQ(b.getNumBillboards(), 1);
    EXPECT_EQ(b.getHeight(0), 4.0f) << "later billboards move down";
    EXPECT_TRUE(b.getBoundBox().compare(BoundBox(vec3(10.0f - 2.0f * r, -2.0f * r, -2.0f * r),
                                                 vec3(10.0f + 2.0f * r, 2.0f * r, 2.0f * r))));
    b.clearBillboards();
    EXPECT_EQ(b.getNumBillboards(), 0);
    EXPECT_FALSE(b.getBoundBox().isValid());
    EXPECT_FALSE(b.getBoundSphere().isValid());
}

// Every change marks the vertex data dirty; the back end rebuilds it once and clears the flag.
TEST(Billboards, ChangesMarkTheVertexDataDirty) {
    CpuBillboards b;
    b.addBillboard(1.0f, 1.0f);
    b.render(vec3());
    ASSERT_EQ(b.isDirty(), 0);
    // The order matters: the setters need billboard 0 to exist, and the removal takes away the
    // second billboard, added by the first entry, so that clearBillboards still has one to clear.
    const std::function<void(Billboards &)> changes[] = {
        [](Billboards &x) { x.addBillboard(1.0f, 1.0f); },
        [](Billboards &x) { x.setPosition(0, vec3(1.0f)); },
        [](Billboards &x) { x.setWidth(0, 2.0f); },
        [](Billboards &x) { x.setHeight(0, 2.0f); },
        [](Billboards &x) { x.setTexCoord(0, vec4(0.5f)); },
        [](Billboards &x) { x.setAngle(0, 45.0f); },
        [](Billboards &x) { x.removeBillboard(x.getNumBillboards() - 1); },
        [](Billboards &x) { x.clearBillboards(); },
    };
    for (const auto &change : changes) {
        change(b);
        EXPECT_EQ(b.isDirty(), 1);
        // Clears the flag again, so the 1 seen in the next round can come only from that round's
        // change.
        b.render(vec3());
        EXPECT_EQ(b.isDirty(), 0);
    }
}

// Returns an empty string when the script accepts the bytes, otherwise its output and exit status,
// so a failed comparison prints the reason. Both streams are temporaries, closed at the end of
// their statements, so the files are complete before the script starts.
std::string oracle(const std::string &text, const void *bytes, size_t size) {
    const std::string base = testing::TempDir() + "billboards_oracle";
    std::ofstream(base + ".txt") << text;
    std::ofstream(base + ".bin", std::ios::binary)
        .write(static_cast<const char *>(bytes), std::streamsize(size));
    ProcessResult r = runProgram({"/usr/bin/python3", scriptPath("grass_oracle.py"), "billboards",
                                  base + ".txt", base + ".bin"},
                                 {.errors_too = true});
    return r.status == 0 ? std::string() : r.output + " (status " + std::to_string(r.status) + ")";
}

// The default texture rectangle maps texture (0, 0), (255, 0), (255, 255), (0, 255) to the four
// corners; 90 degrees is stored as 1.5707963; Python's struct reads every field of billboards
// with rectangles that round, clamp and reach past the texture.
TEST(Billboards, VertexBytes) {
    CpuBillboards b;
    b.addBillboard(1.0f, 1.0f);
    b.setAngle(0, 90.0f);
    auto v = vertices(b);
    // Each row holds corner x, corner y, texture x, texture y. Corner y runs against texture y: it
    // is 255 where texture y is 0.
    const unsigned char corners[4][4] = {
        {0, 255, 0, 0}, {255, 255, 255, 0}, {255, 0, 255, 255}, {0, 0, 0, 255}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(v[i].corner[0], corners[i][0]);
        EXPECT_EQ(v[i].corner[1], corners[i][1]);
        EXPECT_EQ(v[i].texcoord[0], corners[i][2]);
        EXPECT_EQ(v[i].texcoord[1], corners[i][3]);
        EXPECT_EQ(v[i].angle, 1.5707963f);
    }

    // The angles also go below zero and past a full turn, as with -30 and 720 degrees.
    const struct {
        vec3 position;
        float width, height, angle;
        vec4 texcoord;
    } cases[] = {
        {vec3(1.0f, 2.0f, 3.0f), 0.5f, 2.0f, -30.0f, vec4(0.5f, 0.25f, 0.25f, 0.5f)},
        {vec3(-4.0f, 0.0f, 7.5f), 3.0f, 1.0f, 720.0f, vec4(0.7f, 0.3f, 0.6f, -0.2f)},
        {vec3(0.0f), 1.0f, 1.0f, 12.5f, vec4(0.002f, 0.998f, 0.001f, 0.0019608f)},
        {vec3(9.0f), 2.0f, 2.0f, 0.0f, vec4(-1.0f, 3.0f, 0.5f, 0.5f)},
    };
    CpuBillboards many;
    std::string text;
    for (const auto &c : cases) {
        int i = many.addBillboard(c.width, c.height);
        many.setPosition(i, c.position);
        many.setAngle(i, c.angle);
        many.setTexCoord(i, c.texcoord);
        char line[256];
        // Nine significant digits carry a float through text without loss, so the script starts
        // from exactly the values given to the setters.
        std::snprintf(line, sizeof(line), "b %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n",
                      c.position.x, c.position.y, c.position.z, c.width, c.height, c.angle,
                      c.texcoord.x, c.texcoord.y, c.texcoord.z, c.texcoord.w);
        text += line;
    }
    auto all = vertices(many);
    EXPECT_EQ(oracle(text, all.data(), sizeof(Vertex) * all.size()), "");
}

// Recovers the billboard numbers from the indices and checks the pattern of each quad on the way.
// Billboard 5 owns vertices 20 to 23 and must appear as 20, 21, 22, 22, 23, 20. The number of
// indices must be a multiple of six.
std::vector<int> drawOrder(const std::vector<unsigned short> &indices) {
    std::vector<int> order;
    for (size_t i = 0; i < indices.size(); i += 6) {
        const int b = indices[i];
        EXPECT_EQ(b % 4, 0);
        const unsigned short quad[6] = {0, 1, 2, 2, 3, 0};
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(indices[i + k], b + quad[k]);
        order.push_back(b / 4);
    }
    return order;
}

// Depth sort draws farthest first: billboards at distances 1, 5 and 3 go out as 5, 3, 1.
TEST(Billboards, DepthSortDrawsFarthestFirst) {
    CpuBillboards b;
    for (float d : {1.0f, 5.0f, 3.0f})
        b.setPosition(b.addBillboard(1.0f, 1.0f), vec3(d, 0.0f, 0.0f));
    b.setDepthSort(1);
    b.render(vec3());
    // The values are billboard numbers, not distances: number 1 lies at 5, number 2 at 3 and
    // number 0 at 1.
    EXPECT_EQ(drawOrder(b.indices), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(b.getSortPairs().size(), 3);
}

// The sorted order of many billboards is std::sort's descending order of squared distances.
TEST(Billboards, SortedOrderMatchesStdSort) {
    CpuBillboards b;
    // The fixed seed repeats the same positions on every run, so a failure can be reproduced.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
    for (int i = 0; i < 5000; i++)
        b.setPosition(b.addBillboard(1.0f, 1.0f), vec3(coord(rng), coord(rng), coord(rng)));
    const vec3 camera(3.0f, -7.0f, 11.0f);
    std::vector<unsigned short> indices(6 * 5000);
    // Called directly, so the order is built although depth sort was never switched on for this
    // set.
    b.create_indices(indices.data(), camera);
    std::vector<std::pair<float, int>> expected;
    for (int i = 0; i < b.getNumBillboards(); i++)
        expected.push_back({length2(b.getPosition(i) - camera), i});
    std::sort(expected.begin(), expected.end(),
              [](const auto &x, const auto &y) { return x.first > y.first; });
    std::vector<int> order = drawOrder(indices);
    // Distances are compared instead of billboard numbers, because std::sort leaves the order of
    // equal distances open.
    for (size_t i = 0; i < order.size(); i++)
        EXPECT_EQ(length2(b.getPosition(order[i]) - camera), expected[i].first) << i;
}

// A saved state restores to an equal set; every truncation of it, and a negative count, is
// refused without touching the set.
TEST(Billboards, StateRestoresEqualAndRefusesDamage) {
    CpuBillboards b;
    b.setDepthSort(1);
    for (int i = 0; i < 5; i++) {
        b.addBillboard(1.0f + float(i), 2.0f);
        b.setPosition(i, vec3(float(i), -float(i), 0.5f));
        b.setTexCoord(i, vec4(0.5f, 0.5f, 0.25f * float(i % 2), 0.0f));
        b.setAngle(i, 10.0f * float(i));
    }
    const auto bytes = save(b);
    // Five billboards give 1 + 4 + 200 + 40 = 245 bytes. The count is the four-byte integer at
    // offset 1 and the first record starts at offset 5; the edited states below rely on both
    // offsets.
    ASSERT_EQ(bytes.size(), 1u + 4u + 5u * 40u + 40u);

    CpuBillboards copy;
    ASSERT_EQ(restore(copy, bytes, bytes.size()), 1);
    EXPECT_EQ(save(copy), bytes);
    EXPECT_EQ(copy.getDepthSort(), 1);
    // The restored set must be dirty, or a back end would go on drawing the vertices of its former
    // contents.
    EXPECT_EQ(copy.isDirty(), 1);
    EXPECT_TRUE(copy.getBoundBox().compare(b.getBoundBox()));
    EXPECT_TRUE(copy.getBoundSphere().compare(b.getBoundSphere()));
    auto a = vertices(b), c = vertices(copy);
    EXPECT_EQ(std::memcmp(a.data(), c.data(), sizeof(Vertex) * a.size()), 0);

    CpuBillboards other;
    other.addBillboard(7.0f, 7.0f);
    const auto kept = save(other);
    // Tries each length from 0 to 244. Saving after each attempt catches a restore that changes
    // the set before it finds the data too short.
    for (size_t size = 0; size < bytes.size(); size++) {
        EXPECT_EQ(restore(other, bytes, size), 0) << size;
        ASSERT_EQ(save(other), kept) << size;
    }
    auto negative = bytes;
    const int minus = -1;
    // Copied bytewise because offset 1 is not aligned for an int. The length stays complete, so
    // the count alone is wrong.
    std::memcpy(negative.data() + 1, &minus, 4);
    EXPECT_EQ(restore(other, negative, negative.size()), 0);
    EXPECT_EQ(save(other), kept);
}

// Indices are 16-bit: the set stops at MAX_BILLBOARDS, from a script and from a saved state,
// before an index would wrap.
TEST(Billboards, FullSetRefusesMoreWithAnError) {
    CpuBillboards b;
    for (int i = 0; i < Billboards::MAX_BILLBOARDS; i++)
        ASSERT_EQ(b.addBillboard(1.0f, 1.0f), i);
    // Created after the set is full, so the log holds just the message of the one extra call.
    LogRecorder log;
    EXPECT_EQ(b.addBillboard(1.0f, 1.0f), -1);
    EXPECT_EQ(b.getNumBillboards(), Billboards::MAX_BILLBOARDS);
    EXPECT_EQ(log.errors, "Billboards::addBillboard(): can't add more than 16384 billboards\n");
    b.setDepthSort(1);
    b.render(vec3(0.0f));
    // 16384 billboards have 65536 vertices, numbered 0 to 65535, so the last one takes the largest
    // 16-bit value.
    EXPECT_EQ(*std::max_element(b.indices.begin(), b.indices.end()), 65535);

    // The full set's state, with one record more: refused, the set left as it was.
    auto full = save(b);
    const size_t record = 40;
    auto over = full;
    // Repeats the first record right behind the five leading bytes. The source is full, since
    // inserting a range of a vector into itself is not allowed. The count is raised to 16385 to
    // match, leaving the limit as the only ground for refusal.
    over.insert(over.begin() + 5, full.begin() + 5, full.begin() + 5 + record);
    const int count = Billboards::MAX_BILLBOARDS + 1;
    std::memcpy(over.data() + 1, &count, 4);
    CpuBillboards other;
    other.addBillboard(7.0f, 7.0f);
    const auto kept = save(other);
    log.clear();
    EXPECT_EQ(restore(other, over, over.size()), 0);
    EXPECT_EQ(save(other), kept);
    EXPECT_EQ(log.errors, "Billboards::restoreState(): more than 16384 billboards\n");
    // Exactly 16384 is accepted, and the state replaces the billboard already there instead of
    // adding to it.
    EXPECT_EQ(restore(other, full, full.size()), 1);
    EXPECT_EQ(other.getNumBillboards(), Billboards::MAX_BILLBOARDS);
}

} // namespace
