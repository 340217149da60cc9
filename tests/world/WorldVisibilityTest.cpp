// Visibility through sectors and portals: the camera inside a sector, outside every sector, in
// overlapping sectors and within a portal's sphere; two chains to one sector; lights behind
// hidden portals and openings; light probes and the debug drawing.

#include "world/WorldVisibility.h"
#include "corelib/ConsoleVariable.h"
#include "math/Occluder.h"
#include "math/Projection.h"
#include "render/core/Visualizer.h"
#include "tests/support/ConsoleVariables.h"
#include "tests/support/VisualizerScene.h"
#include "tests/world/SectorFixture.h"
#include "world/LightOmni.h"
#include "world/LightWorld.h"

#include <algorithm>

namespace {

using Names = std::vector<std::string>;

// A node that counts its visualizer drawings.
class DrawnNode : public BoxNode {
public:
    using BoxNode::BoxNode;
    void renderVisualizer() override { drawn++; }
    int drawn = 0;
};

// Faces along x: the portal's plane is x = const.
mat4 facingX() {
    return rotateY(90.0f);
}

class VisibilityTest : public SectorScene {
protected:
    // A corridor along z of three sectors 4 wide, a (z -2..2), b (2..6) and c (6..10), with
    // 1 by 1 portals between them.
    void corridor() {
        a = sector("a", vec3(0.0f), vec3(4.0f));
        b = sector("b", vec3(0.0f, 0.0f, 4.0f), vec3(4.0f));
        c = sector("c", vec3(0.0f, 0.0f, 8.0f), vec3(4.0f));
        ab = portal("ab", vec3(0.0f, 0.0f, 2.0f), 1.0f, 1.0f);
        bc = portal("bc", vec3(0.0f, 0.0f, 6.0f), 1.0f, 1.0f);
    }
    // The names the pass returns from eye looking at target with a 90 degree view.
    Names look(const vec3 &eye, const vec3 &target) {
        settle();
        BoundFrustum frustum(perspective(90.0f, 1.0f, 0.1f, 1000.0f),
                             lookAt(eye, target, vec3(0.0f, 1.0f, 0.0f)));
        visibility.getVisibleNodes(frustum, mat4_identity, 1e9f, out);
        return names(out);
    }
    template <class Type, class... Args>
    Type *light(const char *name, const vec3 &center, const Args &...args) {
        return own(std::make_unique<Type>(args...), name, translate(center));
    }
    static Names names(const Vector<Node *> &nodes) {
        Names result;
        for (Node *node : nodes)
            result.push_back(node->getName());
        std::sort(result.begin(), result.end());
        return result;
    }
    static Names path(const WorldSector *s) {
        Names result;
        for (int i = 0; i < s->getNumPortalPath(); i++)
            result.push_back(s->getPortalPath(i)->getName());
        return result;
    }
    static Names lights(const WorldSector *s) {
        Names result;
        for (int i = 0; i < s->getNumLights(); i++)
            result.push_back(s->getLight(i)->getName());
        std::sort(result.begin(), result.end());
        return result;
    }

    WorldVisibility visibility;
    Vector<Node *> out;
    WorldSector *a = nullptr;
    WorldSector *b = nullptr;
    WorldSector *c = nullptr;
    WorldPortal *ab = nullptr;
    WorldPortal *bc = nullptr;
};

TEST_F(VisibilityTest, FromInsideASectorTheWalkNarrowsTheViewPortalByPortal) {
    corridor();
    // d beside b, behind a portal that the view through ab cannot reach, with a light in it.
    WorldSector *d = sector("d", vec3(4.0f, 0.0f, 4.0f), vec3(4.0f));
    portal("bd", vec3(2.0f, 0.0f, 4.0f), 1.0f, 1.0f, facingX());
    box("lamp_d", vec3(4.0f, 0.0f, 4.0f), 0.5f, Node::LIGHT_OMNI);
    box("beyond", vec3(0.0f, 0.0f, 20.0f), 0.5f);
    box("flat", vec3(0.0f, 0.0f, 1.0f), 0.1f)->setSpatial(0);
    box("probe", vec3(0.0f, 0.0f, 1.0f), 0.1f, Node::LIGHT_PROB);
    EXPECT_EQ(look(vec3(0.0f), vec3(0.0f, 0.0f, 10.0f)), Names({"a", "b", "c", "flat"}))
        << "nodes outside every sector are seen only through openings";
    EXPECT_EQ(path(a), Names());
    EXPECT_EQ(path(b), Names({"ab"}));
    EXPECT_EQ(path(c), Names({"ab", "bc"}));
    EXPECT_EQ(path(d), Names({"ab", "bd"}));
    EXPECT_EQ(lights(b), Names({"lamp_d"}));
    EXPECT_EQ(out.size(), 4) << "each sector once";
}

TEST_F(VisibilityTest, LightsRightBehindAHiddenPortalOfTheCameraSectorLightIt) {
    corridor();
    sector("e", vec3(-4.0f, 0.0f, 0.0f), vec3(4.0f));
    portal("ae", vec3(-2.0f, 0.0f, 0.0f), 1.0f, 1.0f, facingX());
    box("lamp_e", vec3(-4.0f, 0.0f, 0.0f), 0.5f, Node::LIGHT_SPOT);
    box("probe_e", vec3(-4.0f, 0.0f, 1.0f), 0.5f, Node::LIGHT_PROB);
    EXPECT_EQ(look(vec3(0.0f), vec3(0.0f, 0.0f, 10.0f)), Names({"a", "b", "c"}));
    EXPECT_EQ(lights(a), Names({"lamp_e"})) << "probes are no lights that shine in";
}

// Outside every sector, a light shines in through a hidden opening when its sphere reaches the
// opening: the sun always, a lamp by the window, never a lamp far from it.
TEST_F(VisibilityTest, OutsideLightsShineInThroughHiddenOpenings) {
    corridor();
    portal("window", vec3(2.0f, 0.0f, 0.0f), 1.0f, 1.0f, facingX());
    light<LightWorld>("sun", vec3(0.0f, 0.0f, 30.0f), vec4(1.0f));
    light<LightOmni>("lamp", vec3(4.0f, 0.0f, 0.0f), vec4(1.0f), vec3(3.0f));
    light<LightOmni>("far_lamp", vec3(0.0f, 0.0f, 40.0f), vec4(1.0f), vec3(3.0f));
    look(vec3(0.0f), vec3(0.0f, 0.0f, 10.0f));
    EXPECT_EQ(lights(a), Names({"lamp", "sun"}));
    // d beside b has an opening on its far side; the search behind the hidden portal bd comes
    // first and takes the lights that reach that opening, each once; the lamp by the window is
    // left to the window.
    sector("d", vec3(4.0f, 0.0f, 4.0f), vec3(4.0f));
    portal("bd", vec3(2.0f, 0.0f, 4.0f), 1.0f, 1.0f, facingX());
    portal("d_out", vec3(6.0f, 0.0f, 4.0f), 1.0f, 1.0f, facingX());
    light<LightOmni>("lamp_d", vec3(7.5f, 0.0f, 6.0f), vec4(1.0f), vec3(2.0f));
    look(vec3(0.0f), vec3(0.0f, 0.0f, 10.0f));
    EXPECT_EQ(lights(b), Names({"lamp_d", "sun"}));
    EXPECT_EQ(lights(a), Names({"lamp"}));
    EXPECT_EQ(lights(c), Names());
}

TEST_F(VisibilityTest, FromOutsideASectorIsEnteredOnlyThroughItsNearestVisibleOpening) {
    corridor();
    portal("door", vec3(0.0f, 0.0f, -2.0f), 1.0f, 1.0f);
    portal("side_door", vec3(2.0f, 0.0f, 0.0f), 1.0f, 1.0f, facingX());
    sector("closed", vec3(10.0f, 0.0f, 0.0f), vec3(4.0f));
    // g reaches into the view, its opening does not.
    WorldSector *g = sector("g", vec3(-8.0f, 0.0f, 0.0f), vec3(8.0f));
    portal("g_door", vec3(-12.0f, 0.0f, 0.0f), 1.0f, 1.0f, facingX());
    box("g_lamp", vec3(-9.0f, 0.0f, 0.0f), 2.5f, Node::LIGHT_OMNI);
    box("g_dim", vec3(-6.0f, 0.0f, 3.0f), 0.5f, Node::LIGHT_OMNI);
    box("closed_lamp", vec3(10.0f, 0.0f, 0.0f), 1.5f, Node::LIGHT_OMNI);
    box("tree", vec3(0.0f, 0.0f, -5.0f), 0.5f);
    box("probe", vec3(1.0f, 0.0f, -5.0f), 0.5f, Node::LIGHT_PROB);
    portal("loose", vec3(0.0f, 0.0f, -6.0f), 1.0f, 1.0f);
    EXPECT_EQ(look(vec3(0.0f, 0.0f, -10.0f), vec3(0.0f)), Names({"a", "b", "c", "g_lamp", "tree"}))
        << "sectors without a visible opening are not entered";
    EXPECT_EQ(path(a), Names({"door"}));
    EXPECT_EQ(path(c), Names({"door", "ab", "bc"}));
    EXPECT_EQ(path(g), Names({"g_door"}));
}

TEST_F(VisibilityTest, ACameraWithinAPortalsSphereEntersWithoutNarrowing) {
    corridor();
    EXPECT_EQ(look(vec3(0.0f, 0.0f, 1.8f), vec3(0.0f, 0.0f, -10.0f)), Names({"a", "b"}))
        << "looking away";
    EXPECT_EQ(path(b), Names());
}

TEST_F(VisibilityTest, TheCameraSectorIsTheFirstOfTheQueryThatHoldsTheCamera) {
    corridor();
    WorldSector *inner = sector("inner", vec3(0.0f, 0.0f, -1.0f), vec3(1.0f));
    settle();
    vec3 eye(0.0f, 0.0f, -1.0f);
    Vector<Node *> found;
    spatial->getNodes(BoundSphere(eye, 1e-6f), Node::WORLD_SECTOR, found);
    ASSERT_EQ(found.size(), 2);
    Node *first = found[0];
    look(eye, vec3(0.0f, 0.0f, 10.0f));
    ASSERT_GT(out.size(), 0);
    EXPECT_EQ(out[0], first);
    EXPECT_EQ(out.find(first == a ? static_cast<Node *>(inner) : a), out.end())
        << "the other sector has no portal to the first";
}

TEST_F(VisibilityTest, ASectorReachedByTwoChainsIsEnteredThroughTheNearestPortal) {
    corridor();
    portal("ab2", vec3(1.2f, 0.0f, 2.0f), 0.5f, 0.5f);
    look(vec3(1.2f, 0.0f, 0.0f), vec3(1.2f, 0.0f, 10.0f));
    EXPECT_EQ(path(b), Names({"ab2"}));
    EXPECT_EQ(std::count(out.begin(), out.end(), static_cast<Node *>(b)), 1);
    look(vec3(-0.5f, 0.0f, 0.0f), vec3(-0.5f, 0.0f, 10.0f));
    EXPECT_EQ(path(b), Names({"ab"}));
}

TEST_F(VisibilityTest, DisabledPortalsAndSectorsAreNeverCrossed) {
    corridor();
    bc->setEnabled(0);
    EXPECT_EQ(look(vec3(0.0f), vec3(0.0f, 0.0f, 10.0f)), Names({"a", "b"}));
    bc->setEnabled(1);
    b->setEnabled(0);
    EXPECT_EQ(look(vec3(0.0f), vec3(0.0f, 0.0f, 10.0f)), Names({"a"}));
}

TEST_F(VisibilityTest, AnEmptyOccluderHidesNothing) {
    corridor();
    box("tree", vec3(0.0f, 0.0f, 30.0f), 0.5f)->setSpatial(0);
    Names plain = look(vec3(0.0f), vec3(0.0f, 0.0f, 10.0f));
    mat4 projection = perspective(90.0f, 1.0f, 0.1f, 1000.0f);
    mat4 modelview = lookAt(vec3(0.0f), vec3(0.0f, 0.0f, 10.0f), vec3(0.0f, 1.0f, 0.0f));
    Occluder occluder(projection, modelview);
    EXPECT_EQ(visibility.getVisibleNodes(BoundFrustum(projection, modelview), occluder,
                                         mat4_identity, 1e9f, out),
              1);
    EXPECT_EQ(names(out), plain);
    EXPECT_EQ(plain, Names({"a", "b", "c", "tree"}));
}

TEST_F(VisibilityTest, WithoutCandidatesNothingIsReturned) {
    EXPECT_EQ(look(vec3(0.0f), vec3(0.0f, 0.0f, 10.0f)), Names());
    EXPECT_EQ(visibility.getVisibleNodes(BoundFrustum(), mat4_identity, 1e9f, out), 0);
}

TEST_F(VisibilityTest, TheDebugDrawingShowsTheCandidatesOfEachKindThatIsSet) {
    VisualizerScene scene;
    corridor();
    auto probe = std::make_unique<DrawnNode>(vec3(0.5f), Node::LIGHT_PROB);
    probe->setWorldTransform(translate(0.0f, 0.0f, 1.0f));
    look(vec3(0.0f), vec3(0.0f, 0.0f, 10.0f));
    auto &lights_shown = consoleVariable<ConsoleVariableBool>("world_show_lights");
    auto &portals_shown = consoleVariable<ConsoleVariableBool>("world_show_portals");
    lights_shown.set(1);
    portals_shown.set(1);
    visibility.renderVisualizer();
    lights_shown.set(0);
    portals_shown.set(0);
    VisualizerScene::Drawn drawn = scene.draw();
    EXPECT_EQ(probe->drawn, 1) << "probes are collected for the drawing alone";
    EXPECT_EQ(drawn.triangles.size(), 2u * 6) << "the quads of the two portals";
    EXPECT_EQ(out.find(probe.get()), out.end());
}

} // namespace
