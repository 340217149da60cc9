/*
 * Checks keyframed splines against independent answers: glm for interpolation, numpy for nearest
 * points and Python's struct for the saved bytes. Small helpers convert between the engine's types
 * and glm's, and a linear scan finds the expected segment so that the engine's own search is not
 * used to judge itself. Random splines come from fixed seeds, and each test builds its own.
 * Nearest-point queries build a tree on demand, which changes of position or time discard, so the
 * order of setters and queries matters in the tests that look at it. Files are written to
 * temporary paths and removed at the end of their tests.
 */
#include "render/resources/Spline.h"

#include "math/Intersection.h"

#include "tests/render/resources/MeshTestUtil.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdio>
#include <random>
#include <sstream>

namespace {

// Sets the components as given, without normalising, which the file tests rely on for (-1, 0, 1,
// 0). The quat constructor used elsewhere takes an axis and an angle in degrees instead.
quat makeQuat(float x, float y, float z, float w) {
    quat q;
    q.x = x;
    q.y = y;
    q.z = z;
    q.w = w;
    return q;
}

glm::vec3 toGlm(const vec3 &v) {
    return glm::vec3(v.x, v.y, v.z);
}

glm::quat toGlm(const quat &q) {
    // This glm constructor takes w first, while the engine's components are listed with w last.
    return glm::quat(q.w, q.x, q.y, q.z);
}

// A spline of n frames at increasing random times, random positions, unit rotations and
// scales. Consecutive rotations are in the same hemisphere, so that every slerp has one answer.
void randomSpline(Spline &spline, int n, std::mt19937 &rng) {
    // A step of at least 0.1 keeps the times strictly increasing, so expectedSegment() does not
    // divide by zero. Scales start at 0.5, which keeps them away from zero and from mirroring.
    std::uniform_real_distribution<float> coord(-10.0f, 10.0f), step(0.1f, 2.0f),
        unit(-1.0f, 1.0f), scale(0.5f, 2.0f);
    spline.setNumFrames(n);
    float time = coord(rng);
    quat previous = SplineFrame::identity();
    for (int i = 0; i < n; i++) {
        spline.setFrameTime(i, time);
        time += step(rng);
        spline.setFramePosition(i, vec3(coord(rng), coord(rng), coord(rng)));
        quat q = normalize(makeQuat(unit(rng), unit(rng), unit(rng), unit(rng)));
        // q and -q are the same rotation, but a negative dot product puts them on opposite sides
        // for slerp. After (0, 0, 0, 1), the rotation (0, 0, 0.6, -0.8) has the dot product -0.8
        // and is stored as (0, 0, -0.6, 0.8).
        if (q.x * previous.x + q.y * previous.y + q.z * previous.z + q.w * previous.w < 0.0f)
            q = -q;
        spline.setFrameRotation(i, q);
        spline.setFrameScale(i, vec3(scale(rng), scale(rng), scale(rng)));
        // The next frame is compared with the rotation as stored, after any change of sign, so the
        // chain stays consistent from frame to frame.
        previous = q;
    }
}

// The segment and k that the time selects, found independently by a linear scan.
void expectedSegment(const Spline &spline, float t, int &lo, float &k) {
    // Needs at least two frames, because frame lo + 1 is read below.
    int n = spline.getNumFrames();
    lo = 0;
    // The strict comparison leaves a frame's own time in the segment that ends there. With times
    // 0, 1, 2 the time 1 gives lo = 0 and k = 1, and 1.5 gives lo = 1 and k = 0.5. The scan stops
    // at n - 2, the last segment.
    while (lo < n - 2 && t > spline.getFrameTime(lo + 1))
        lo++;
    float t0 = spline.getFrameTime(lo), t1 = spline.getFrameTime(lo + 1);
    // Clamping holds the end frames for times outside the spline: time 5 in the example above
    // gives k = 1, not 4.
    k = std::clamp((t - t0) / (t1 - t0), 0.0f, 1.0f);
}

TEST(SplineTest, EvaluationEqualsGlm) {
    std::mt19937 rng(46);
    Spline spline;
    randomSpline(spline, 20, rng);
    float begin = spline.getFrameTime(0), end = spline.getFrameTime(19);
    // The range reaches one unit past both ends, so the clamped times are tested as well.
    std::uniform_real_distribution<float> time(begin - 1.0f, end + 1.0f);
    for (int i = 0; i < 500; i++) {
        float t = time(rng);
        int lo;
        float k;
        expectedSegment(spline, t, lo, k);
        glm::vec3 p = glm::mix(toGlm(spline.getFramePosition(lo)),
                               toGlm(spline.getFramePosition(lo + 1)), k);
        glm::quat q = glm::slerp(toGlm(spline.getFrameRotation(lo)),
                                 toGlm(spline.getFrameRotation(lo + 1)), k);
        glm::vec3 s =
            glm::mix(toGlm(spline.getFrameScale(lo)), toGlm(spline.getFrameScale(lo + 1)), k);
        // Read from right to left, a point is scaled, then rotated, then moved.
        glm::mat4 m = glm::translate(glm::mat4(1.0f), p) * glm::mat4_cast(q) *
                      glm::scale(glm::mat4(1.0f), s);

        vec3 position = spline.getPosition(t, 0);
        quat rotation = spline.getRotation(t, 0);
        vec3 scaling = spline.getScale(t, 0);
        mat4 transform = spline.getTransform(t, 0);
        for (int c = 0; c < 3; c++) {
            EXPECT_NEAR(position[c], p[c], 1e-5f) << t;
            EXPECT_NEAR(scaling[c], s[c], 1e-5f) << t;
        }
        // The components are copied by name, so the comparison does not depend on how glm orders
        // them in memory.
        const float expected_q[4] = {q.x, q.y, q.z, q.w};
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(rotation[c], expected_q[c], 1e-5f) << t;
        // glm stores its matrices column by column, so this also fixes the element order of the
        // engine's mat array.
        for (int c = 0; c < 16; c++)
            EXPECT_NEAR(transform.mat[c], (&m[0][0])[c], 1e-4f) << t << " element " << c;
    }
}

// Frames at times 0, 1, 2 with positions x = 0, 10, 30: the x of the result tells the time.
TEST(SplineTest, LoopAndSegmentChoice) {
    Spline spline;
    spline.setNumFrames(3);
    // The uneven distances give the two segments different speeds, 10 and 20, so that a wrong
    // segment shows in the velocity too.
    const float xs[3] = {0.0f, 10.0f, 30.0f};
    for (int i = 0; i < 3; i++) {
        spline.setFrameTime(i, float(i));
        spline.setFramePosition(i, vec3(xs[i], 0.0f, 0.0f));
    }
    struct Case {
        float time;
        int loop;
        float x;
    } cases[] = {
        {2.5f, 1, 5.0f},  {-0.5f, 1, 20.0f}, {2.5f, 0, 30.0f}, {-1.0f, 0, 0.0f},
        {1.0f, 0, 10.0f}, {4.25f, 1, 2.5f},  {1.5f, 1, 20.0f},
    };
    // With looping the time wraps over the length 2: 2.5 becomes 0.5 and x = 5, -0.5 becomes 1.5
    // and x = 20, 4.25 becomes 0.25 and x = 2.5. Without it, 2.5 and -1 stay at the end frames, x
    // = 30 and x = 0.
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(spline.getPosition(c.time, c.loop).x, c.x) << c.time << " " << c.loop;
    // An interior frame's time selects the segment ending there with k = 1: the velocity is
    // that of the first segment.
    EXPECT_FLOAT_EQ(spline.getLinearVelocity(1.0f, 0).x, 10.0f);
    EXPECT_FLOAT_EQ(spline.getLinearVelocity(1.5f, 0).x, 20.0f);
}

TEST(SplineTest, DegenerateTimesAndCounts) {
    Spline spline;
    // A spline without frames answers with the identity, frame 0 and time 0 instead of reading a
    // frame that is not there.
    EXPECT_FLOAT_EQ(spline.getScale(1.0f, 1).y, 1.0f);
    EXPECT_FLOAT_EQ(spline.getRotation(1.0f, 1).w, 1.0f);
    EXPECT_EQ(spline.getClosestFrame(vec3(1.0f)), 0);
    EXPECT_FLOAT_EQ(spline.getClosestTime(vec3(1.0f)), 0.0f);
    spline.addFrame();
    spline.addFrame();
    spline.setFramePosition(1, vec3(4.0f, 0.0f, 0.0f));
    // All times 0: no wrap, k = 0, zero velocities, nothing not-a-number.
    for (int loop = 0; loop < 2; loop++) {
        EXPECT_EQ(spline.getPosition(3.0f, loop).x, 0.0f);
        EXPECT_EQ(spline.getLinearVelocity(3.0f, loop).x, 0.0f);
        EXPECT_EQ(spline.getAngularVelocity(3.0f, loop).x, 0.0f);
    }

    // Changing the count resets the frames instead of keeping them: frame 1 had x = 4 before and
    // must read 0 below.
    spline.setNumFrames(5);
    spline.setFrameTime(4, 3.0f);
    spline.setNumFrames(3);
    EXPECT_EQ(spline.getNumFrames(), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(spline.getFrameTime(i), 0.0f);
        EXPECT_EQ(spline.getFramePosition(i).x, 0.0f);
        EXPECT_EQ(spline.getFrameRotation(i).w, 1.0f);
        EXPECT_EQ(spline.getFrameScale(i).z, 1.0f);
    }

    // The refused calls report one line each and change nothing; a getter with a bad number still
    // returns a usable default, here a position at 0.
    LogRecorder log;
    spline.setNumFrames(-1);
    spline.removeFrame(3);
    spline.setFrameTime(-1, 5.0f);
    spline.setFramePosition(3, vec3(1.0f));
    EXPECT_EQ(spline.getFramePosition(7).x, 0.0f);
    EXPECT_EQ(spline.getNumFrames(), 3);
    EXPECT_EQ(log.errors,
              "Spline::setNumFrames(): bad number of frames -1\n"
              "Spline::removeFrame(): bad frame number 3\n"
              "Spline::setFrameTime(): bad frame number -1\n"
              "Spline::setFramePosition(): bad frame number 3\n"
              "Spline::getFramePosition(): bad frame number 7\n");
    // Removing an existing frame adds no reset: the count simply drops from 3 to 2.
    spline.removeFrame(0);
    EXPECT_EQ(spline.getNumFrames(), 2);
}

TEST(SplineTest, VelocitiesAndTheirSigns) {
    Spline spline;
    spline.setNumFrames(2);
    spline.setFrameTime(1, 2.0f);
    spline.setFramePosition(1, vec3(4.0f, -2.0f, 6.0f));
    // A turn of +90 degrees about z from the first frame to the second.
    spline.setFrameRotation(1, quat(vec3(0.0f, 0.0f, 1.0f), 90.0f));
    // The first frame keeps its defaults, time 0 and position 0, so the velocity is (4, -2, 6) / 2
    // = (2, -1, 3).
    vec3 linear = spline.getLinearVelocity(0.5f, 0);
    EXPECT_FLOAT_EQ(linear.x, 2.0f);
    EXPECT_FLOAT_EQ(linear.y, -1.0f);
    EXPECT_FLOAT_EQ(linear.z, 3.0f);
    // The angular velocity is that of rot[lo] * inverse(rot[hi]): -45 degrees per unit of time
    // about z for this positive turn.
    vec3 angular = spline.getAngularVelocity(0.5f, 0);
    EXPECT_NEAR(angular.x, 0.0f, 1e-4f);
    EXPECT_NEAR(angular.y, 0.0f, 1e-4f);
    EXPECT_NEAR(angular.z, -45.0f, 1e-3f);
}

TEST(SplineTest, TreeInvalidation) {
    Spline spline;
    spline.setNumFrames(4);
    for (int i = 0; i < 4; i++)
        spline.setFramePosition(i, vec3(float(i), 0.0f, 0.0f));
    // The query is made for its side effect: it builds the tree that getNodes() shows.
    spline.getClosestFrame(vec3(0.0f));
    EXPECT_FALSE(spline.getNodes().empty());
    // Rotation and scale do not move the curve, so the tree stays valid and must be kept.
    spline.setFrameRotation(1, quat(vec3(1.0f, 0.0f, 0.0f), 30.0f));
    spline.setFrameScale(1, vec3(2.0f));
    EXPECT_FALSE(spline.getNodes().empty());
    spline.setFramePosition(1, vec3(1.0f, 1.0f, 0.0f));
    EXPECT_TRUE(spline.getNodes().empty());
    // The tree has to be built again here; otherwise the check after setFrameTime() would pass on
    // nodes that the position change had already dropped.
    spline.getClosestTime(vec3(0.0f));
    spline.setFrameTime(1, 0.5f);
    EXPECT_TRUE(spline.getNodes().empty());
    // Depth-first storage: inner nodes' children come after them, the left one right after.
    spline.getClosestFrame(vec3(0.0f));
    const std::vector<SplineNode> &nodes = spline.getNodes();
    for (size_t i = 0; i < nodes.size(); i++) {
        // A negative left index marks a leaf, which has no children to check.
        if (nodes[i].left >= 0) {
            EXPECT_EQ(nodes[i].left, int(i) + 1);
            EXPECT_GT(nodes[i].right, nodes[i].left);
        }
    }
}

// numpy projects every point on every segment in double precision; the tree walk must find
// the same nearest segment (or one just as near) and the same time.
TEST(SplineTest, ClosestQueriesEqualExhaustiveProjection) {
    std::mt19937 rng(8113);
    Spline spline;
    randomSpline(spline, 300, rng);
    // Wider than the frames' range of -10 to 10, so that some points can lie outside the whole
    // spline.
    std::uniform_real_distribution<float> coord(-12.0f, 12.0f);
    std::vector<vec3> points(300);
    for (vec3 &p : points)
        p = vec3(coord(rng), coord(rng), coord(rng));

    std::ostringstream input;
    // Nine significant digits are enough to restore any float exactly, so both sides work on the
    // same numbers.
    input.precision(9);
    input << spline.getNumFrames() << "\n";
    for (int i = 0; i < spline.getNumFrames(); i++) {
        const vec3 &p = spline.getFramePosition(i);
        input << spline.getFrameTime(i) << " " << p.x << " " << p.y << " " << p.z << "\n";
    }
    for (const vec3 &p : points)
        input << p.x << " " << p.y << " " << p.z << "\n";
    // g is the projection on each segment, clipped to its ends. With d = (4, 0, 0) and q - a = (1,
    // 3, 0) it is 4 / 16 = 0.25, the distance is 3, and the time lies a quarter of the way between
    // the two frames. Input is the frame count, then time and position per frame, then the points.
    const char *script = R"(
import sys, numpy as np
data = sys.stdin.read().split()
n = int(data[0])
frames = np.array(data[1:1 + 4 * n], dtype=np.float64).reshape(n, 4)
points = np.array(data[1 + 4 * n:], dtype=np.float64).reshape(-1, 3)
t, p = frames[:, 0], frames[:, 1:]
a, d = p[:-1], p[1:] - p[:-1]
for q in points:
    g = np.clip(np.einsum('ij,ij->i', d, q - a) / np.einsum('ij,ij->i', d, d), 0, 1)
    dist = np.linalg.norm(a + g[:, None] * d - q, axis=1)
    s = int(np.argmin(dist))
    print(s, repr(dist[s]), repr(t[s] + g[s] * (t[s + 1] - t[s])))
)";
    ProcessOptions options;
    options.input = input.str();
    ProcessResult result = runProgram({"/usr/bin/python3", "-c", script}, options);
    ASSERT_EQ(result.status, 0) << result.output;
    std::istringstream lines(result.output);
    for (const vec3 &p : points) {
        int segment;
        double distance, time;
        ASSERT_TRUE(lines >> segment >> distance >> time);
        // The returned frame is the first one of the nearest segment, so frame + 1 must exist too.
        int frame = spline.getClosestFrame(p);
        vec3 q;
        getClosestPointOnSegment(p, spline.getFramePosition(frame),
                                 spline.getFramePosition(frame + 1), q);
        // Distances are compared, not segment numbers: a point nearest to a shared frame is
        // equally near to both segments, and rounding in float or double may choose either.
        EXPECT_NEAR(length(q - p), distance, 1e-4);
        // Equally near segments can lie at different times, so the times are compared only when
        // both sides chose the same one.
        if (frame == segment)
            EXPECT_NEAR(spline.getClosestTime(p), time, 1e-4);
    }
}

// python's struct reads the saved bytes: layout, the first flags 0xFFFF, the change masks,
// the rotation quantisation (1 -> 65535, 0 -> 32767, -1 -> 0).
TEST(SplineTest, SavedBytesReadByPythonStruct) {
    Spline spline;
    spline.setNumFrames(3);
    spline.setFrameRotation(0, makeQuat(0.0f, 0.0f, 0.0f, 1.0f));
    spline.setFrameTime(1, 1.0f);
    spline.setFrameRotation(1, makeQuat(0.0f, 0.0f, 1.0f, 0.0f));
    spline.setFrameTime(2, 2.0f);
    spline.setFramePosition(2, vec3(0.0f, 5.0f, 0.0f));
    // Deliberately not of unit length: z stays 1 as in frame 1, so x is the only rotation
    // component that changes, and its -1 tests the lowest quantised value.
    spline.setFrameRotation(2, makeQuat(-1.0f, 0.0f, 1.0f, 0.0f));
    std::string path = tempPath("bytes.spline");
    ASSERT_EQ(spline.save(path.c_str()), 1);
    // After the magic and a 32-bit count, each frame is a 16-bit mask and a float time, 6 bytes
    // without padding, followed by the fields whose bits are set. Bits 0 to 2 are the position, 3
    // to 6 the rotation in 16-bit values, 7 to 9 the scale.
    const char *script = R"(
import struct, sys
b = open(sys.argv[1], 'rb').read()
o = 8
print(b[:4].decode(), struct.unpack_from('<i', b, 4)[0])
sizes = [4, 4, 4, 2, 2, 2, 2, 4, 4, 4]
while o < len(b):
    flags, t = struct.unpack_from('<Hf', b, o); o += 6
    out = [hex(flags), t]
    for bit in range(10):
        if flags >> bit & 1:
            out.append(struct.unpack_from('<H' if sizes[bit] == 2 else '<f', b, o)[0]); o += sizes[bit]
    print(*out)
)";
    ProcessResult result = runProgram({"/usr/bin/python3", "-c", script, path});
    // Fields equal to the previous frame's are left out. 0x60 is bits 5 and 6, rotation z and w;
    // 0xa is bits 1 and 3, position y and rotation x.
    EXPECT_EQ(result.output,
              "sp02 3\n"
              "0xffff 0.0 0.0 0.0 0.0 32767 32767 32767 65535 1.0 1.0 1.0\n"
              "0x60 1.0 65535 32767\n"
              "0xa 2.0 5.0 0\n");

    Spline loaded(path.c_str());
    ASSERT_EQ(loaded.getNumFrames(), 3);
    EXPECT_FLOAT_EQ(loaded.getFramePosition(2).y, 5.0f);
    // (-1, 0, 1, 0) normalised on reading.
    EXPECT_NEAR(loaded.getFrameRotation(2).x, -0.70710678f, 1e-4f);
    EXPECT_NEAR(loaded.getFrameRotation(2).z, 0.70710678f, 1e-4f);
    EXPECT_FLOAT_EQ(loaded.getFrameTime(2), 2.0f);
    std::remove(path.c_str());
}

TEST(SplineTest, RoundTripAndRefusedFiles) {
    std::mt19937 rng(1);
    Spline spline;
    randomSpline(spline, 50, rng);
    // The extension in capitals must be accepted by both save() and load(); a mixture of cases is
    // refused at the end of this test.
    std::string path = tempPath("round.SPLINE");
    ASSERT_EQ(spline.save(path.c_str()), 1);
    Spline copy;
    copy.copy(&spline);
    Spline loaded(path.c_str());
    ASSERT_EQ(loaded.getNumFrames(), 50);
    for (int i = 0; i < 50; i++) {
        EXPECT_EQ(loaded.getFrameTime(i), copy.getFrameTime(i));
        EXPECT_EQ(loaded.getFramePosition(i).x, copy.getFramePosition(i).x);
        // Rotations pass through 16-bit values and are only close, while times, positions and
        // scales are stored as floats and must come back exactly.
        EXPECT_NEAR(loaded.getFrameRotation(i).y, copy.getFrameRotation(i).y, 1e-4f);
        EXPECT_EQ(loaded.getFrameScale(i).z, copy.getFrameScale(i).z);
    }

    std::vector<unsigned char> bytes = readBytes(path);
    std::string damaged = tempPath("damaged.spline");
    // The cases cut the last frame, cut inside the count field, give -1 as the count, and change
    // the magic. "sp01" read as a little-endian integer is 0x31307073, which is the number in the
    // message.
    struct Case {
        std::string name;
        std::vector<unsigned char> bytes;
        std::string error;
    } cases[] = {
        {"truncated", {bytes.begin(), bytes.end() - 3}, "bad or truncated frames in"},
        {"header only", {bytes.begin(), bytes.begin() + 6}, "bad or truncated frames in"},
        {"negative count", {'s', 'p', '0', '2', 0xff, 0xff, 0xff, 0xff}, "bad or truncated frames in"},
        {"wrong magic", {'s', 'p', '0', '1', 0, 0, 0, 0}, "wrong magic 0x31307073 in"},
    };
    for (const Case &c : cases) {
        writeBytes(damaged, c.bytes);
        LogRecorder log;
        // Filled again before each load, so that 0 frames afterwards shows that a failed load
        // empties the spline instead of leaving the old frames.
        loaded.copy(&spline);
        EXPECT_EQ(loaded.load(damaged.c_str()), 0) << c.name;
        EXPECT_EQ(loaded.getNumFrames(), 0) << c.name;
        EXPECT_EQ(log.errors, "Spline::load_spline(): " + c.error + " \"" + damaged + "\" file\n")
            << c.name;
    }
    LogRecorder log;
    // Cuts the 7 characters of ".SPLINE". No file of the new name is written, yet the error is
    // about the format, so the extension is judged first.
    std::string mixed = path.substr(0, path.size() - 7) + ".Spline";
    EXPECT_EQ(loaded.load(mixed.c_str()), 0);
    EXPECT_EQ(loaded.save("nodot"), 0);
    EXPECT_EQ(log.errors, "Spline::load(): unknown format of \"" + mixed +
                              "\" file\nSpline::save(): unknown format of \"nodot\" file\n");
    std::remove(path.c_str());
    std::remove(damaged.c_str());
}

}  // namespace
