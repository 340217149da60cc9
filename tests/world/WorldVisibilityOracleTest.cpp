// Visibility through portals against an independent model: random floor plans of 5 x 5 sectors
// joined by portals along a random spanning tree, with openings to the outside and small nodes
// around the plan, seen from a random place and direction in a sector. The model
// (scripts/portal_oracle.py, shapely) clips the camera's wedge by the polygon of each portal
// chain; every sector and node it says the view meets must be returned, and none that lies
// clearly outside the clipped view. The view is 90 degrees wide and flat enough that the
// portals' tops and bottoms never clip it, so the plan alone decides.

#include "math/Projection.h"
#include "tests/support/Process.h"
#include "tests/world/SectorFixture.h"
#include "world/WorldVisibility.h"

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace {

constexpr int ORACLE_CELLS = 5;
// Cell (i, j) spans i * 4 to (i + 1) * 4 in x and j * 4 to (j + 1) * 4 in z, so the whole plan
// covers 0 to 20 on both axes.
constexpr float ORACLE_SIDE = 4.0f;
constexpr float ORACLE_NEAR = 0.05f;
constexpr int ORACLE_NODES = 80;
constexpr int ORACLE_VIEWS = 8;

// The test parameter seeds one generator that floorPlan and cameraPlace both draw from. Adding,
// removing or reordering a draw therefore changes everything that follows it for that seed.
class VisibilityOracle : public SectorScene, public testing::WithParamInterface<int> {
protected:
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

    static std::string cell(int i, int j) {
        return "s" + std::to_string(i) + "_" + std::to_string(j);
    }

    // A portal in the wall of cell (i, j) on side 0 (+x), 1 (+z), 2 (-x) or 3 (-z), somewhere
    // along the wall.
    void wallPortal(int i, int j, int side) {
        float width = uniform(0.4f, 2.0f);
        // Keeps the portal at least 0.2 away from both ends of the wall, so it never touches a
        // corner. A width of 2 leaves its center 1.2 to 2.8 along the wall.
        float along = uniform(width * 0.5f + 0.2f, ORACLE_SIDE - width * 0.5f - 0.2f);
        float x = i * ORACLE_SIDE, z = j * ORACLE_SIDE;
        // Even sides are walls of constant x, so the position along the wall goes into z and the
        // portal is turned by 90 degrees. Odd sides have constant z and need no turn.
        vec3 center = side % 2 == 0 ? vec3(x + (side == 0 ? ORACLE_SIDE : 0.0f), 0.0f, z + along)
                                    : vec3(x + along, 0.0f, z + (side == 1 ? ORACLE_SIDE : 0.0f));
        std::string name = "p" + std::to_string(num_portals++);
        portals.push_back(portal(name.c_str(), center, width, 2.0f,
                                 side % 2 == 0 ? rotateY(90.0f) : mat4_identity));
    }

    // A random spanning tree of the cells by a depth-first walk.
    void floorPlan() {
        // Cells are packed as i * ORACLE_CELLS + j, so 7 is cell (1, 2). The walk starts at cell
        // (0, 0), which counts as seen from the outset.
        std::set<int> seen = {0};
        std::vector<int> stack = {0};
        while (!stack.empty()) {
            int at = stack.back(), i = at / ORACLE_CELLS, j = at % ORACLE_CELLS;
            std::vector<int> sides;
            const int di[] = {1, 0, -1, 0}, dj[] = {0, 1, 0, -1};
            for (int side = 0; side < 4; side++) {
                int ni = i + di[side], nj = j + dj[side];
                if (ni >= 0 && nj >= 0 && ni < ORACLE_CELLS && nj < ORACLE_CELLS &&
                    !seen.count(ni * ORACLE_CELLS + nj))
                    sides.push_back(side);
            }
            // A dead end steps back to the previous cell, which may still have unseen neighbours.
            // The walk ends once the start itself is popped; by then all 25 cells are joined by 24
            // portals.
            if (sides.empty()) {
                stack.pop_back();
                continue;
            }
            int side = sides[rng() % sides.size()];
            wallPortal(i, j, side);
            int next = (i + di[side]) * ORACLE_CELLS + j + dj[side];
            seen.insert(next);
            stack.push_back(next);
        }
        // Openings to the outside: the side fixes one index at the border and the random one picks
        // the cell along it. Side 2 with along 3 gives the -x wall of cell (0, 3). Two openings
        // may land on the same wall.
        for (int k = 0; k < 4; k++) {
            int along = int(rng() % ORACLE_CELLS), side = int(rng() % 4);
            int i = side == 0 ? ORACLE_CELLS - 1 : side == 2 ? 0 : along;
            int j = side == 1 ? ORACLE_CELLS - 1 : side == 3 ? 0 : along;
            wallPortal(i, j, side);
        }
        for (int i = 0; i < ORACLE_CELLS; i++) {
            for (int j = 0; j < ORACLE_CELLS; j++) {
                vec3 center((i + 0.5f) * ORACLE_SIDE, 0.0f, (j + 0.5f) * ORACLE_SIDE);
                sector(cell(i, j).c_str(), center, vec3(ORACLE_SIDE));
            }
        }
        float extent = ORACLE_CELLS * ORACLE_SIDE;
        for (int k = 0; k < ORACLE_NODES; k++) {
            vec3 p;
            // Draws again until the node lies outside the plan with a margin of 0.3, so that no
            // node touches a sector and each can be seen only through an opening.
            do
                p = vec3(uniform(-12.0f, extent + 12.0f), 0.0f, uniform(-12.0f, extent + 12.0f));
            while (p.x > -0.3f && p.z > -0.3f && p.x < extent + 0.3f && p.z < extent + 0.3f);
            box(("n" + std::to_string(k)).c_str(), p, 0.1f);
        }
    }

    // A place in a cell, not on the edge of any portal's sphere.
    vec3 cameraPlace() {
        for (;;) {
            vec3 eye(uniform(0.5f, ORACLE_CELLS * ORACLE_SIDE - 0.5f), 0.0f,
                     uniform(0.5f, ORACLE_CELLS * ORACLE_SIDE - 0.5f));
            float fx = std::fmod(eye.x, ORACLE_SIDE), fz = std::fmod(eye.z, ORACLE_SIDE);
            // Stays 0.3 away from the cell walls, so the sector that holds the camera is never in
            // doubt.
            bool clear =
                fx > 0.3f && fx < ORACLE_SIDE - 0.3f && fz > 0.3f && fz < ORACLE_SIDE - 0.3f;
            for (const WorldPortal *p : portals) {
                const BoundSphere &bs = p->getWorldBoundSphere();
                // A camera within a portal's sphere enters without narrowing the view. At the very
                // edge of the sphere, rounding could make the model and the engine choose
                // differently, so such places are drawn again.
                clear = clear && std::fabs(length(bs.getCenter() - eye) - bs.getRadius()) > 0.02f;
            }
            if (clear)
                return eye;
        }
    }

    std::string describe(const vec3 &eye, const vec3 &forward) const {
        std::ostringstream text;
        // Nine significant digits are enough to carry a float through text unchanged, so the model
        // works on the same numbers.
        text.precision(9);
        // 45 is half the view's width in degrees and must agree with the projection set up in the
        // test.
        text << "camera " << eye.x << " " << eye.z << " " << forward.x << " " << forward.z << " 45 "
             << ORACLE_NEAR << "\n";
        for (const auto &owned_node : owned) {
            const Node *node = owned_node.get();
            const BoundBox &bb = node->getWorldBoundBox();
            if (const WorldPortal *p = WorldPortal::cast(const_cast<Node *>(node))) {
                vec3 a = p->getWorldTransform() * p->getPoints()[0];
                vec3 b = p->getWorldTransform() * p->getPoints()[1];
                const BoundSphere &bs = p->getWorldBoundSphere();
                text << "portal " << p->getName() << " " << a.x << " " << a.z << " " << b.x << " "
                     << b.z << " " << bs.getCenter().x << " " << bs.getCenter().z << " "
                     << bs.getRadius();
                // The sector names close the line because their number varies: a portal between
                // two cells touches two sectors, an opening just one.
                for (int i = 0; i < p->getNumWorldSectors(); i++)
                    text << " " << p->getWorldSector(i)->getName();
                text << "\n";
            } else {
                text << (node->getType() == Node::WORLD_SECTOR ? "sector " : "node ")
                     << node->getName() << " " << bb.getMin().x << " " << bb.getMin().z << " "
                     << bb.getMax().x << " " << bb.getMax().z << "\n";
            }
        }
        return text.str();
    }

    std::mt19937 rng{unsigned(GetParam())};
    std::vector<WorldPortal *> portals;
    int num_portals = 0;
};

TEST_P(VisibilityOracle, ReturnsWhatTheClippedViewMeetsAndNothingClearlyOutside) {
    floorPlan();
    settle();
    // A portal attached to no sector would lead nowhere and make the comparison meaningless, so
    // the plan is checked before any view is taken.
    for (WorldPortal *p : portals)
        ASSERT_GE(p->getNumWorldSectors(), 1) << p->getName();
    std::string input;
    std::vector<std::set<std::string>> returned;
    for (int view = 0; view < ORACLE_VIEWS; view++) {
        vec3 eye = cameraPlace();
        float angle = uniform(0.0f, 6.2831853f);
        vec3 forward(std::sin(angle), 0.0f, std::cos(angle));
        // The vertical angle is 2 degrees, and tan(1 degree) times this aspect is 1, which gives
        // 45 degrees to each side. Across the plan's diagonal of about 28 the view rises only
        // about 0.5 above the eye, below the portals' tops at 1.
        float aspect = 1.0f / std::tan(1.0f * 3.14159265f / 180.0f);
        BoundFrustum frustum(perspective(2.0f, aspect, ORACLE_NEAR, 200.0f),
                             lookAt(eye, eye + forward, vec3(0.0f, 1.0f, 0.0f)));
        // A fresh object for each view, so nothing it holds carries over from the view before.
        WorldVisibility visibility;
        Vector<Node *> out;
        visibility.getVisibleNodes(frustum, mat4_identity, 1e9f, out);
        returned.emplace_back();
        for (Node *node : out)
            returned.back().insert(node->getName());
        // The scene is written out again for every view, closed by "end", so that a single run of
        // the script answers them all.
        input += describe(eye, forward) + "end\n";
    }
    ProcessOptions options;
    options.input = input;
    options.errors_too = true;
    std::string script = std::string(VELORIN_SOURCE_DIR) + "/tests/world/scripts/portal_oracle.py";
    ProcessResult oracle = runProgram({"/usr/bin/python3", script}, options);
    ASSERT_EQ(oracle.status, 0) << oracle.output;
    std::istringstream lines(oracle.output);
    int view = 0, must = 0, never = 0;
    // Verdicts come in the order of the views, and "end" moves on to the next. Stopping at
    // ORACLE_VIEWS keeps the index into returned within range.
    for (std::string verdict, name; lines >> verdict && view < ORACLE_VIEWS;) {
        if (verdict == "end") {
            view++;
            continue;
        }
        lines >> name;
        bool found = returned[view].count(name) > 0;
        // Any other verdict is read past without a check, which leaves room for borderline names.
        if (verdict == "must") {
            must++;
            EXPECT_TRUE(found) << name << " is seen (view " << view << ")";
        } else if (verdict == "never") {
            never++;
            EXPECT_FALSE(found) << name << " is hidden (view " << view << ")";
        }
    }
    EXPECT_EQ(view, ORACLE_VIEWS) << oracle.output;
    // These totals guard against a test that passes without checking anything. Seeing only the
    // camera's own sector in each view would give 8, which is not enough.
    EXPECT_GT(must, ORACLE_VIEWS) << "the views see beyond their own sectors";
    // More than 160 in total, an average above 20 of the 105 sectors and nodes per view.
    EXPECT_GT(never, ORACLE_VIEWS * 20) << "and walls hide much";
}

// Each seed is a floor plan of its own, so the suite compares 6 plans with 8 views each, 48 views
// in all.
INSTANTIATE_TEST_SUITE_P(Seeds, VisibilityOracle, testing::Values(1, 2, 3, 4, 5, 6));

} // namespace
