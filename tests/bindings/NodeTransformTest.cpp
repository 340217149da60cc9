// The transform rows of Node against glm (in double precision): a table of local matrices
// (rotations x scales 1, 2 and (2, 3, 4) x with and without shear) below a rotated, scaled and
// moved parent. Rotation, scale and direction are read from the local and the world transform;
// setRotation, setDirection and setScale write each of them and keep the position. glm's
// Gram-Schmidt orthonormalization gives R, transpose(R) x M the scale and shear S; the rows must
// agree within 1e-5. Then the edge cases: the 1 +- 1e-6 rule that drops S, shear that
// setRotation at unit scale and setScale drop, a direction parallel to up.

#include "bindings/world/NodeWrappers.h"
#include "tests/math/MathTestUtil.h"
#include "world/NodeDummy.h"

#include <glm/gtc/matrix_transform.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/orthonormalize.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr NodeSpace LOCAL = NodeSpace::LOCAL;
constexpr NodeSpace WORLD = NodeSpace::WORLD;

glm::dmat3 upper(const glm::dmat4 &m) {
    return glm::dmat3(m);
}

glm::dmat4 withPart(const glm::dmat3 &part, const glm::dvec3 &position) {
    glm::dmat4 m(part);
    m[3] = glm::dvec4(position, 1.0);
    return m;
}

// R and S of a 3x3 part, as the rows define them.
glm::dmat3 rotationOf(const glm::dmat3 &m) {
    return glm::orthonormalize(m);
}
glm::dmat3 scaleOf(const glm::dmat3 &m) {
    return glm::transpose(rotationOf(m)) * m;
}

// S, or the identity when its diagonal is 1 within 1e-6.
glm::dmat3 keptScale(const glm::dmat3 &s) {
    bool unit = std::abs(s[0][0] - 1.0) < 1e-6 && std::abs(s[1][1] - 1.0) < 1e-6 &&
                std::abs(s[2][2] - 1.0) < 1e-6;
    return unit ? glm::dmat3(1.0) : s;
}

vec3 toVec3(const glm::dvec3 &v) {
    return vec3(float(v.x), float(v.y), float(v.z));
}

glm::dmat4 toDouble(const mat4 &m) {
    return glm::dmat4(toGlm(m));
}

void expectNear(const glm::dmat4 &actual, const glm::dmat4 &expected, const std::string &what) {
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
            EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5)
                << what << " (" << r << ", " << c << ")";
}

void expectNear(const vec3 &actual, const glm::dvec3 &expected, const std::string &what) {
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(actual[i], expected[i], 1e-5) << what << " " << i;
}

struct Case {
    std::string name;
    glm::dmat4 local;
};

// Rotations x scales x shear, each moved to a position of its own.
std::vector<Case> cases() {
    const glm::dvec3 axes[] = {{0, 0, 1}, {1, 2, 3}, {-1, 0.5, 0.25}};
    const double angles[] = {30.0, -120.0, 175.0};
    const glm::dvec3 scales[] = {{1, 1, 1}, {2, 2, 2}, {2, 3, 4}};
    glm::dmat3 shear(1.0);
    shear[1][0] = 0.3; // x grows with y
    shear[2][1] = -0.2;
    std::vector<Case> table;
    for (int a = 0; a < 3; a++) {
        glm::dmat3 rotation(
            glm::rotate(glm::dmat4(1.0), glm::radians(angles[a]), glm::normalize(axes[a])));
        for (const glm::dvec3 &scale : scales) {
            for (int sheared = 0; sheared < 2; sheared++) {
                glm::dmat3 s = glm::dmat3(glm::scale(glm::dmat4(1.0), scale));
                glm::dmat3 part = rotation * (sheared ? s * shear : s);
                std::string name = "rotation " + std::to_string(a) + " scale (" +
                                   std::to_string(scale.x) + "," + std::to_string(scale.y) + "," +
                                   std::to_string(scale.z) + ")" + (sheared ? " sheared" : "");
                table.push_back({name, withPart(part, glm::dvec3(a + 1.0, -2.0, 0.5 * a))});
            }
        }
    }
    return table;
}

// A child below a rotated, scaled and moved parent.
class NodeTransforms : public testing::Test {
protected:
    NodeTransforms() {
        glm::dmat4 p = glm::translate(glm::dmat4(1.0), glm::dvec3(3.0, -1.0, 2.0)) *
                       glm::rotate(glm::dmat4(1.0), glm::radians(40.0),
                                   glm::normalize(glm::dvec3(0.3, -1.0, 0.5))) *
                       glm::scale(glm::dmat4(1.0), glm::dvec3(1.5, 0.5, 2.5));
        parent.setTransform(fromGlm(glm::mat4(p)));
        parent.addChild(&child);
    }
    // The transform of a space of the child, in double.
    glm::dmat4 transformOf(NodeSpace space) {
        return toDouble(space == LOCAL ? child.getTransform() : child.getWorldTransform());
    }
    void place(const glm::dmat4 &local) { child.setTransform(fromGlm(glm::mat4(local))); }

    // Each setter on the child placed at local: the new 3x3 part, from the part it replaces.
    template <NodeSpace S>
    void checkSetters(const glm::dmat4 &local, const std::string &what) {
        const glm::dquat q =
            glm::angleAxis(glm::radians(65.0), glm::normalize(glm::dvec3(2, -1, 1)));
        const glm::dvec3 dir(0.3, -0.8, 0.2), up(0.1, 1.0, 0.4), scale(0.5, 3.0, 1.25);
        struct Setter {
            const char *name;
            std::function<void()> set;
            std::function<glm::dmat3(const glm::dmat3 &)> part;
        };
        const Setter setters[] = {
            {"setRotation", [&] { node_set_rotation<S>(&child, fromGlm(glm::quat(q))); },
             [&](const glm::dmat3 &m) { return glm::mat3_cast(q) * keptScale(scaleOf(m)); }},
            {"setDirection", [&] { node_set_direction<S>(&child, toVec3(dir), toVec3(up)); },
             [&](const glm::dmat3 &m) {
                 glm::dvec3 z = glm::normalize(-dir);
                 glm::dvec3 x = glm::normalize(glm::cross(up, z));
                 glm::dvec3 y = glm::normalize(glm::cross(z, x));
                 return glm::dmat3(x, y, z) * keptScale(scaleOf(m));
             }},
            {"setScale", [&] { node_set_scale<S>(&child, toVec3(scale)); },
             [&](const glm::dmat3 &m) {
                 return rotationOf(m) * glm::dmat3(glm::scale(glm::dmat4(1.0), scale));
             }},
        };
        for (const Setter &setter : setters) {
            place(local);
            glm::dmat4 before = transformOf(S);
            setter.set();
            glm::dmat4 expected = withPart(setter.part(upper(before)), glm::dvec3(before[3]));
            expectNear(transformOf(S), expected, what + " " + setter.name);
        }
    }

    NodeDummy parent;
    NodeDummy child;
};

template <NodeSpace S>
void checkGetters(Node *node, const glm::dmat4 &m, const std::string &what) {
    glm::dmat3 r = rotationOf(upper(m));
    glm::dmat3 rotation = glm::mat3_cast(glm::dquat(toGlm(node_get_rotation<S>(node))));
    for (int c = 0; c < 3; c++)
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(rotation[c][i], r[c][i], 1e-5) << what << " rotation";
    glm::dmat3 s = scaleOf(upper(m));
    expectNear(node_get_scale<S>(node), glm::dvec3(s[0][0], s[1][1], s[2][2]), what + " scale");
    expectNear(node_get_direction<S>(node), glm::normalize(-glm::dvec3(m[2])), what + " direction");
    Variable position = node_get_position<S>(node);
    ASSERT_EQ(position.getType(), Variable::VEC3);
    expectNear(position.getVec3(), glm::dvec3(m[3]), what + " position");
}

TEST_F(NodeTransforms, GettersReadRotationScaleAndDirectionOfBothSpaces) {
    for (const Case &c : cases()) {
        place(c.local);
        checkGetters<LOCAL>(&child, transformOf(LOCAL), c.name + " local");
        checkGetters<WORLD>(&child, transformOf(WORLD), c.name + " world");
    }
}

TEST_F(NodeTransforms, SettersReplaceThePartAndKeepThePosition) {
    for (const Case &c : cases()) {
        checkSetters<LOCAL>(c.local, c.name + " local");
        checkSetters<WORLD>(c.local, c.name + " world");
    }
}

// The column lengths of the child's local part.
glm::dvec3 columnLengths(const Node &node) {
    glm::dmat3 m = upper(toDouble(node.getTransform()));
    return glm::dvec3(glm::length(m[0]), glm::length(m[1]), glm::length(m[2]));
}

TEST_F(NodeTransforms, ScaleWithinTheUnitToleranceIsDroppedByANewRotation) {
    const quat turn(vec3(0.0f, 1.0f, 0.0f), 30.0f);
    struct Scale {
        vec3 value;
        glm::dvec3 after;
    };
    // 5e-7 from 1 is unit scale: S goes. 2e-6 from 1 on any axis is kept, and so is 2.
    const float in = 5e-7f, out = 2e-6f;
    const Scale scales[] = {
        {vec3(1.0f + in), glm::dvec3(1.0)},
        {vec3(1.0f - in, 1.0f + in, 1.0f), glm::dvec3(1.0)},
        {vec3(1.0f + out, 1.0f, 1.0f), glm::dvec3(1.0 + out, 1.0, 1.0)},
        {vec3(1.0f, 1.0f, 1.0f - out), glm::dvec3(1.0, 1.0, 1.0 - out)},
        {vec3(2.0f), glm::dvec3(2.0)},
    };
    for (const Scale &s : scales) {
        node_set_scale<LOCAL>(&child, s.value);
        node_set_rotation<LOCAL>(&child, turn);
        glm::dvec3 lengths = columnLengths(child);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(lengths[i], s.after[i], 3e-7) << s.after[0] << " axis " << i;
    }
}

TEST_F(NodeTransforms, ShearGoesWithUnitScaleRotationsAndWithSetScale) {
    glm::dmat3 shear(1.0);
    shear[1][0] = 0.5;
    auto sheared = [&](double scale) {
        place(withPart(glm::dmat3(scale) * shear, glm::dvec3(1.0, 2.0, 3.0)));
    };
    auto shearOf = [&]() {
        glm::dmat3 m = upper(toDouble(child.getTransform()));
        return glm::dot(glm::normalize(m[0]), glm::normalize(m[1]));
    };
    sheared(1.0);
    node_set_rotation<LOCAL>(&child, quat(vec3(0.0f, 0.0f, 1.0f), 45.0f));
    EXPECT_NEAR(shearOf(), 0.0, 1e-6) << "unit scale: the shear goes";
    sheared(2.0);
    node_set_rotation<LOCAL>(&child, quat(vec3(0.0f, 0.0f, 1.0f), 45.0f));
    EXPECT_GT(std::abs(shearOf()), 0.1) << "scale 2: S stays, with its shear";
    node_set_scale<LOCAL>(&child, vec3(2.0f, 3.0f, 4.0f));
    EXPECT_NEAR(shearOf(), 0.0, 1e-6) << "setScale drops the shear";
    expectNear(node_get_scale<LOCAL>(&child), glm::dvec3(2.0, 3.0, 4.0), "getScale");
    expectNear(vec3(child.getTransform().getColumn3(3)), glm::dvec3(1.0, 2.0, 3.0), "position");
}

// No special case: the guarded normalization makes the x and y axes zero.
TEST_F(NodeTransforms, ADirectionParallelToUpGivesZeroSideAxes) {
    node_set_direction<LOCAL>(&child, vec3(0.0f, 0.0f, 2.0f), vec3(0.0f, 0.0f, 1.0f));
    const mat4 &m = child.getTransform();
    expectNear(m.getColumn3(0), glm::dvec3(0.0), "x axis");
    expectNear(m.getColumn3(1), glm::dvec3(0.0), "y axis");
    expectNear(m.getColumn3(2), glm::dvec3(0.0, 0.0, -1.0), "z axis");
}

} // namespace
